// Adapter_Marlowen: the agent's adapter class of the second SoC-integrated
// 10-gigabit family (MAC type 0x30006). Its SerDes lies in the TESK register
// space behind the access layer's side-band access: four PHY ports, two per
// side-band port, the odd ones at +0x4000. HSS_Marlowen and the
// Ravesk73MLW PHY's components drive it; an external PHY, when one is
// detected, sits beside the internal one.
//
// Port numbers: the MAC port number is the PCI function (functionNumber),
// the component port number (phyPort) is what the PHY components copy, the
// PHY port number (teskPort) is the port of the by-port TESK access,
// swapped between 0 and 1 by the function-swap bit.
#ifndef AGENT_FAMILIES_ADAPTER_MARLOWEN_H
#define AGENT_FAMILIES_ADAPTER_MARLOWEN_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "zkt_adapter.h"

class PhyBuilder;

class Adapter_Marlowen : public CZKTAdapter {
public:
    static constexpr u32 kSecondWindow = 0x4000;
    static constexpr u32 kFunctionSwap = 0x15FEC, kFunctionSwapBit = 1u << 30;
    static constexpr u32 kPhyNvmVersion = 0x28, kPhyFirmwareVersion = 0x30;
    static constexpr const char *kInternalTag = "RAVESK73_MLW";

    Adapter_Marlowen();
    Adapter_Marlowen(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Marlowen() override;

    std::string GetClassName() override { return "Adapter_Marlowen"; }

    // TESK access and the function swap (adapter_marlowen.cpp).
    u32 ReadTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 ReadTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 WriteTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 IsFunctionSwapped(std::string &text) override;
    u32 SetTXFFEInitial(std::string, std::string, std::string, std::string) override { return ZEL_NOT_IMPLEMENTED; }

    // Versions and summary (adapter_marlowen_reports.cpp).
    u32 GetNVMVersion(std::string &text) override;
    u32 GetFirmwareVersion(std::string &text) override;
    u32 GetPHYNVMVersion(std::string &text) override;
    u32 GetPHYNVMSteppingVersion(std::string &text) override;
    u32 GetPHYFirmwareVersion(std::string &text) override;
    u32 GetPHYFirmwareSVNVersion(std::string &text) override;
    u32 GetSummaryStatus(std::string &json) override;

    // Lane operations (adapter_marlowen_lanes.cpp).
    u32 getTTL(_TTL_PARAMS &params, std::string side, std::string &result) override;
    using CZKTAdapter::getTTL;
    u32 SetTXFFEForce(PHY_PARAM params) override;
    u32 EnableForcedTXFFE(std::string lane, bool enable) override;
    u32 TxSetPattern(std::string lane, std::string pattern) override;
    using CAdapter::TxSetPattern;
    u32 TxGetStatus(std::string lane, std::string &json) override;
    u32 RxGetStatus(std::string lane, std::string &json) override;
    using CAdapter::RxGetStatus;
    u32 RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &out) override;
    u32 RxGetEyeScore(std::string lane, std::string &json) override;
    u32 GetTrainingCoeffLogs(std::string lane, std::string &json) override;
    u32 SetLoopback(std::string mode, bool enable) override;
    u32 SetTxRxPolarity(std::string direction, bool invert, i32 lane) override;

    // The help catalogue (adapter_marlowen_help.cpp).
    u32 getHelp(std::string key, std::string &out) override;

    // Own members, in order.
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    std::unique_ptr<PhyBuilder> phyBuilder;

private:
    // The side-band port and offset of a by-port access on the PHY port.
    u32 ByPortSideBand() const { return teskPort == 2 || teskPort == 3 ? 1 : 0; }
    u32 ByPortOffset(u32 offset) const { return teskPort == 1 || teskPort == 3 ? offset + kSecondWindow : offset; }
    // Register 0x30 as decimal text, 0 when its read failed.
    u32 PhyFirmwareDigits(std::string &digits);
    // A 1,024-byte version text of the access layer.
    u32 AccessLayerText(STATUS_CODE (*get)(ADAPTER_HANDLE, char *), std::string &text);
};

// The help catalogue's keys, in its order.
std::vector<std::string> MarlowenHelpKeys();

#endif
