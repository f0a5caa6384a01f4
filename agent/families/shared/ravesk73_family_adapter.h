// Ravesk73FamilyAdapter: what the adapter classes of the Ravesk73-based
// SerDes families (Drummet, Marlowen) share: the TESK window of the PHY
// ports (four ports, two per side-band port, the odd ones at +0x4000), the
// lane operations they answer alike (ravesk73_lanes.h), and the internal
// PHY's version reports and the external PHY's part of their summaries.
#ifndef AGENT_FAMILIES_RAVESK73_FAMILY_ADAPTER_H
#define AGENT_FAMILIES_RAVESK73_FAMILY_ADAPTER_H

#include <string>

#include "json_writer.h"
#include "zkt_adapter.h"

class Ravesk73FamilyAdapter : public CZKTAdapter {
public:
    static constexpr u32 kSecondWindow = 0x4000;
    static constexpr u32 kPhyNvmVersion = 0x28, kPhyFirmwareVersion = 0x30;

    using CZKTAdapter::CZKTAdapter;

    u32 SetTXFFEInitial(std::string, std::string, std::string, std::string) override { return ZEL_NOT_IMPLEMENTED; }

    // Lane operations through the current PHY's components
    // (ravesk73_family_adapter.cpp).
    u32 EnableForcedTXFFE(std::string lane, bool enable) override;
    u32 RxGetStatus(std::string lane, std::string &json) override;
    using CAdapter::RxGetStatus;
    u32 RxGetEyeScore(std::string lane, std::string &json) override;
    u32 GetTrainingCoeffLogs(std::string lane, std::string &json) override;
    u32 SetLoopback(std::string mode, bool enable) override;
    u32 SetTxRxPolarity(std::string direction, bool invert, i32 lane) override;

protected:
    // The side-band port and offset of a by-port access on the PHY port.
    u32 ByPortSideBand() const { return teskPort == 2 || teskPort == 3 ? 1 : 0; }
    u32 ByPortOffset(u32 offset) const { return teskPort == 1 || teskPort == 3 ? offset + kSecondWindow : offset; }

    // The summary's version reports, from the e-track ID to the internal
    // PHY's firmware SVN, in order; the first failing one's status.
    u32 AddVersionReports(JSONWriter &writer);
    // With an external PHY, its summary and the companion PHY's lane counts.
    u32 AddExternalPhySummary(JSONWriter &writer);
};

// What each family answers with its own code, named in its class body: the
// TESK access (adapter_<family>.cpp), the version reports and summary
// (_reports.cpp), the lane operations not shared above (_lanes.cpp) and the
// help catalogue (_help.cpp).
#define RAVESK73_FAMILY_OPERATIONS                                                                                     \
    u32 ReadTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 *value) override;                                 \
    u32 ReadTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value) override;                                   \
    u32 WriteTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 value) override;                                 \
    u32 WriteTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 value) override;                                   \
    u32 GetNVMVersion(std::string &text) override;                                                                     \
    u32 GetFirmwareVersion(std::string &text) override;                                                                \
    u32 GetPHYNVMVersion(std::string &text) override;                                                                  \
    u32 GetPHYNVMSteppingVersion(std::string &text) override;                                                          \
    u32 GetPHYFirmwareVersion(std::string &text) override;                                                             \
    u32 GetPHYFirmwareSVNVersion(std::string &text) override;                                                          \
    u32 GetSummaryStatus(std::string &json) override;                                                                  \
    u32 getTTL(_TTL_PARAMS &params, std::string lane, std::string &result) override;                                   \
    using CZKTAdapter::getTTL;                                                                                         \
    u32 SetTXFFEForce(PHY_PARAM params) override;                                                                      \
    u32 TxSetPattern(std::string lane, std::string pattern) override;                                                  \
    using CAdapter::TxSetPattern;                                                                                      \
    u32 TxGetStatus(std::string lane, std::string &json) override;                                                     \
    u32 RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &out) override;                                    \
    u32 getHelp(std::string key, std::string &out) override;

#endif
