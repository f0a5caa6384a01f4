// Adapter_Tirhaven: the agent's adapter class of the second PCIe-LTSSM
// family (a WQ72 function, MAC type 0x30004, or the family's PHY
// identifier). Its PCIe core's LCB registers and its analog PCIe registers
// are reached through two address/data pairs of MAC registers; the LTSSM
// logger, the error latches, the device counters and the exit-arc names
// are OndelPcieAdapter's over those windows.
#ifndef AGENT_FAMILIES_ADAPTER_TIRHAVEN_H
#define AGENT_FAMILIES_ADAPTER_TIRHAVEN_H

#include <boost/property_tree/ptree.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ondel_pcie_adapter.h"
#include "zkt_adapter.h"

class PhyBuilder;

class Adapter_Tirhaven : public OndelPcieAdapter<CZKTAdapter> {
public:
    static constexpr u32 kLcbAddress = 0x11788, kLcbData = 0x11734;
    static constexpr u32 kAnalogAddress = 0x3F000, kAnalogData = 0x3F004;
    static constexpr u32 kLcbAddressBits = 0x7F00000;
    // How often a failing LCB address-register access is tried.
    static constexpr u32 kLcbTries = 5;
    static constexpr u32 kFamilyPhyType = 9;
    static constexpr const char *kFamilyPhyTag = "TRVQ";
    // EEPROM word 0 holding this device ID marks an NVM with security
    // disabled and host debug access enabled.
    static constexpr u16 kDebugAccessMarker = 0x2A5E;

    Adapter_Tirhaven();
    Adapter_Tirhaven(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Tirhaven() override;

    std::string GetClassName() override;

    // Register windows.
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode) override;
    using CZKTAdapter::ExecutePCIeLCB;
    u32 ReadAnalogPCIe(u32 address, u32 *value) override;
    u32 WriteAnalogPCIe(u32 address, u32 value) override;

    // The transmitter's full swing and low frequency, its own and the
    // partner's, and the operator's forced coefficients.
    u32 GetTxEqData(std::string lane, JSONWriter &json) override;
    u32 GetPartnerTxEqData(std::string lane, JSONWriter &json) override;
    u32 SetPCIeTXFFEForce(std::string lane, std::string first, std::string second, std::string third) override;

    // The copper side: time to link (adapter_tirhaven_ttl.cpp), the
    // component form, one pair's receive status and the summary.
    u32 getTTL(u64 timeoutMs, u64 stableMs) override;
    u32 getTTL(_TTL_PARAMS &params, std::string side, std::string &result) override;
    u32 RxGetStatus(std::string pair, std::string &json) override;
    using CZKTAdapter::RxGetStatus;
    u32 GetSummaryStatus(std::string &json) override;

    // The help catalogue (adapter_tirhaven_help.cpp).
    u32 getHelp(std::string key, std::string &out) override;

    // Power management of the function.
    u32 PMEnable(bool enable) override;
    u32 GetPowerState(std::string &state) override;

    // Own fields, in declaration order.
    std::unique_ptr<PhyBuilder> phyBuilder;
    boost::property_tree::ptree exitArcNames;

private:
    const OndelPcieProfile &PcieProfile() const override;
    boost::property_tree::ptree &ExitArcTree() override { return exitArcNames; }
};

// The catalogue's help keys, in its order.
std::vector<std::string> TirhavenHelpKeys();

#endif
