// The copper link-status variants. LDRV decodes the PHY's clause-45 status
// registers read through the adapter's MDIO; TRVQ adds a second
// "LINK-STATUS" writer and the MAC's EEE state; YSKA asks the Halvik PHY
// through TQM7740 and writes "Timeout", "Execution error" or "None" where a
// mailbox reading failed. Each registers a writer tagged "LINK-STATUS" at
// construction and writes to the adapter's first writer of that tag.
#ifndef AGENT_PHY_BASE_T_LINK_STATUS_VARIANTS_H
#define AGENT_PHY_BASE_T_LINK_STATUS_VARIANTS_H

#include <string>

#include "base_t_link.h"

class JSONWriter;

class BaseTLinkStatusLDRV : public BaseTLinkStatus {
public:
    // Each getter whose register read fails answers that read's status and
    // writes nothing of that register; getPhyLinkUpStatus answers 0 (down).
    explicit BaseTLinkStatusLDRV(CAdapter *adapter);
    u32 GetLocalReceiverStatus() override;
    u32 GetRemoteReceiverStatus() override;
    u32 GetPhysicalLayerStatus() override;
    u32 GetPMDSignalAllPairs() override;
    u32 GetLinkPartnerFWRevision() override;
    u32 GetMDIXConnectionState() override;
    u32 GetCDRScheme() override;
    u32 GetMDIConnectionState() override;
    u32 GetRFITrainingEventCount() override;
    u32 GetEnergyDetect() override;
    u32 GetLinkPulseDetected() override;
    u32 GetANCapabilities() override;
    u32 getPhyLinkUpStatus() override;

protected:
    // The MDIO read's status; 0 with the value in *value.
    u32 Read(u32 mmd, u32 reg, u16 *value);
    JSONWriter &Out();
    // Writes one bool key of a register bit.
    u32 Flag(const char *key, u32 mmd, u32 reg, u32 bit);
    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
};

class BaseTLinkStatusTRVQ : public BaseTLinkStatusLDRV {
public:
    // Registers a second "LINK-STATUS" writer after the LDRV one.
    explicit BaseTLinkStatusTRVQ(CAdapter *adapter);
    u32 GetEEEAbilities() override;

private:
    CAdapter *ownAdapter_;
    u32 ownPort_;
    std::string ownTag_;
};

class BaseTLinkStatusYSKA : public BaseTLinkStatus {
public:
    explicit BaseTLinkStatusYSKA(CAdapter *adapter);
    ~BaseTLinkStatusYSKA() override;
    u32 GetLocalReceiverStatus() override;
    u32 GetRemoteReceiverStatus() override;
    u32 GetPhysicalLayerStatus() override;
    u32 GetPMDSignalAllPairs() override;
    u32 GetMDIXConnectionState() override;
    u32 GetEnergyDetect() override;
    u32 GetANCapabilities() override;
    u32 GetLimitedReachMode() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetLineFaultsReplaced() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetPauseFrameMode() override;
    u32 BaseTGetLowerTemperatureWarning() override;
    u32 BaseTGetUpperTemperatureWarning() override;
    u32 BaseTGetCurrentTemperature() override;
    u32 BaseTGet1588Mode() override;
    u32 BaseTGetCurrentVoltage() override;
    u32 BaseTGetCurrentJumboPktInfo() override;
    u32 BaseTGetCurrentMSConfig() override;
    u32 BaseTGetEEEMode() override;
    u32 GetLpANCapabilities() override;
    u32 GetMacLinkSpeed() override;
    u32 getPhyLinkUpStatus() override;
    u32 GetPhyLinkStatus() override;
    u32 GetFrameType() override;
    u32 GetEEEStatistics() override;
    u32 GetSuccessfulFastRetrainCounter() override;
    u32 GetSubLfRfStatus() override;

    // The text of a failed mailbox reading.
    static std::string ErrorText(u32 status);

private:
    JSONWriter &Out();
    void Current();
    u32 TemperatureWarning(bool upper);
    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
    JSONWriter *writer_;
};

#endif
