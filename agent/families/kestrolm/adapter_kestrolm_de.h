// Adapter_KestrolmDE: the agent's adapter class of the first SoC-integrated
// 10-gigabit family (MAC type 0x30005, or the family's PHY ID). Its SerDes
// lies in the TESK register space behind the access layer's side-band
// access; the Ravesk variant drives it through HSS_Kestrolm and the Ravesk
// PHY's components, the MeroPhy variant (one device ID,
// kestrolm_config.h) through HSS_KestrolmMeroPhy and the MeroPhy PHY.
//
// Port numbers: the MAC port number is the PCI function (functionNumber),
// the component port number (phyPort) is what the HSS object and the PHY
// components copy, the PHY port number (teskPort) is the port of the
// by-port TESK access, swapped with the function-swap bit.
#ifndef AGENT_FAMILIES_ADAPTER_KESTROLM_DE_H
#define AGENT_FAMILIES_ADAPTER_KESTROLM_DE_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hss_base.h"
#include "zkt_adapter.h"

class PhyBuilder;

class Adapter_KestrolmDE : public CZKTAdapter {
public:
    enum E_LINK_SPEED : u32 { Invalid_Speed, Speed100M, Speed1G, Speed10GBP, Speed10GBS, Speed40GBP };

    static constexpr u32 kSecondPortOffset = 0x4000;
    static constexpr u32 kTxCoefficients = 0x5520;
    static constexpr u32 kFunctionSwap = 0x10150, kFunctionSwapBit = 1u << 30;
    static constexpr u32 kMacLinkStatus = 0x42A4;
    static constexpr u32 kNvmVersion = 0x28, kFirmwareVersion = 0x30;

    Adapter_KestrolmDE();
    Adapter_KestrolmDE(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_KestrolmDE() override;

    std::string GetClassName() override { return "Adapter_KestrolmDE"; }

    // TESK access (adapter_kestrolm_de.cpp).
    u32 ReadTesk(u32 accessType, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 ReadTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 accessType, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 WriteTeskByPort(u32 port, u32 offset, u32 msb, u32 lsb, u32 value) override;

    // Faults, link speed and mode (adapter_kestrolm_de_link.cpp).
    u32 getRemoteFault(CFunctionInfo *info) override;
    u32 getLocalFault(CFunctionInfo *info) override;
    u32 GetMACLinkStatus(CFunctionInfo *info, std::list<Linkstatusreq> requests) override;
    u32 GetSupportedLinkSpeeds(std::vector<std::string> &speeds) override;
    u32 SetCurrentLinkSpeed(std::string name) override;
    u32 GetCurrentLinkSpeed(std::string &name) override;
    u32 ForceLinkMode(HSS_SETTING setting);
    u32 SetPMD(std::string name);
    static void LoadLinkSpeedHash();

    // Versions and summary (adapter_kestrolm_de_reports.cpp).
    u32 GetNVMVersion(std::string &text) override;
    u32 GetFirmwareVersion(std::string &text) override;
    u32 GetSummaryStatus(std::string &json) override;
    u32 IsFunctionSwapped(std::string &text) override;

    // Lane operations (adapter_kestrolm_de_lanes.cpp).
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
    u32 GetTrainingCoeffLogs(std::string lane, std::string &json) override;
    u32 SetLoopback(std::string mode, bool enable) override;
    u32 SetTxRxPolarity(std::string direction, bool invert, i32 lane) override;

    // The help tree (adapter_kestrolm_de_help.cpp).
    u32 getHelp(std::string key, std::string &out) override;

    static const std::vector<std::string> s_LinkSpeeds;
    static std::map<std::string, E_LINK_SPEED> s_LinkSpeedHash;

    // Own members, in order.
    std::unique_ptr<PhyBuilder> phyBuilder;
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;

private:
    u32 SideBandPort(u32 accessType) const { return accessType <= 2 ? accessType : 0; }
    u32 ByPortOffset(u32 offset) const { return teskPort == 1 ? offset + kSecondPortOffset : offset; }
    // The 0x42xx copy for port 0, the 0x82xx copy otherwise.
    static u32 CopyOf(u32 port, u32 offset) { return port == 0 ? offset : offset + kSecondPortOffset; }
    // The lane text's value when it is a number below the lane count, by
    // its low 8 bits or, with `whole`, its low 32 bits taken as signed.
    bool LaneOk(const std::string &lane, bool whole = false);
    // Bits 31..lsb of a register by port as lower-case hexadecimal.
    u32 HexRegister(u32 offset, u32 lsb, std::string &text);
    // The text of the tagged result object, emptied; 0xC86A0003 without it.
    u32 TakeResults(const char *tag, std::string &json);
};

// The help tree's keys, in its order.
std::vector<std::string> KestrolmHelpKeys();

#endif
