// FwStatus: the firmware-status role of a PHY (the lane firmware's ALEF data
// and its execution tracker) with its "not implemented" defaults, and
// FwStatusRavesk73, which decodes the Ravesk73 lane firmware's TESK
// registers into "FW-STATUS": the ALEF data field by field into labelled
// texts, and the tracker's ring of 30 states, its capture mode, enable bit
// and the lane's link mode.
#ifndef AGENT_PHY_FW_STATUS_H
#define AGENT_PHY_FW_STATUS_H

#include <string>

#include "phy_component.h"

#define FW_STATUS_SLOTS(X)                                                                                             \
    X(u32, GetALEFData, (), ZEL_NOT_IMPLEMENTED)                                                                       \
    X(u32, ClearExecTracker, (), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, ExecTrackerCaptureMode, (bool /*logUntilFull*/), ZEL_NOT_IMPLEMENTED)                                       \
    X(u32, EnableExecTracker, (bool), ZEL_NOT_IMPLEMENTED)                                                             \
    X(u32, ExecTrackerOutput, (), ZEL_NOT_IMPLEMENTED)                                                                 \
    X(u32, ExecTrackerGetStatus, (), ZEL_NOT_IMPLEMENTED)

class FwStatus : public PhyComponentObject {
public:
    // Registers "FWSTATUS".
    explicit FwStatus(CAdapter *adapter);
    FW_STATUS_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 FW_STATUS_SLOTS(PHY_COUNT_SLOT) == 6, "the firmware status has 6 operations");

class FwStatusRavesk73 : public FwStatus {
public:
    // Registers "FW-STATUS", which receives all output.
    explicit FwStatusRavesk73(CAdapter *adapter);

    // The two raw registers, then the four decoded groups; 0.
    u32 GetALEFData() override;
    // Keeps bits 31..29 of 0x4EBC, clears the ring and pointer.
    u32 ClearExecTracker() override;
    u32 ExecTrackerCaptureMode(bool logUntilFull) override;
    // Bit 1 of 0x5054, then an autonegotiation restart of the current PHY.
    u32 EnableExecTracker(bool enable) override;
    // "FW-PTR" and the 30 "FW-STATES" in ring order.
    u32 ExecTrackerOutput() override;
    // "CAPTURE-MODE", "EXEC-TRACKER-ENABLED", "CURRENT-LINK-MODE".
    u32 ExecTrackerGetStatus() override;

    // "FLX-MASK-ST20-VALUE" (0x5054) and "AMP-CAL1-VALUE" (0x002C) as
    // "0x" hexadecimal; the status of the second read.
    u32 GetALEFRegisters();
    u32 GetALEFDataLaneConfiguration();
    u32 GetALEFDataCommonConfiguration();
    u32 GetALEFDataLaneConfigurationOverrides();
    u32 GetALEFDataLaneStatus();

    // One decoded field: its key, bits and labels (value 0 first; a counter
    // has none and shows value/denominator).
    struct FieldLabels {
        const char *key;
        unsigned msb, lsb;
        const char *const *labels;
        const char *denominator;
    };

private:
    u32 Decode(const char *group, u32 reg, const FieldLabels *fields, size_t count);
    u32 Read(u32 reg, u32 &value, unsigned msb = 31, unsigned lsb = 0);
    u32 Write(u32 reg, u32 value);
    JSONWriter *Out();

    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "FW-STATUS";
};

#endif
