// Adapter_Quenwick: the agent's adapter class of the copper family, a
// 40-gigabit controller whose board may carry an external Halvik copper PHY
// reached through TQM7740. It builds the internal "ONDEL_BNQ" PHY object and,
// on the Halvik board, the external "YSKA" one; its MAC registers are direct,
// its PHY registers go to the Halvik PHY, and the TESK, analog PCIe and PCIe
// LCB windows sit on MAC register pairs.
//
// Its overrides of the adapter interface, in slot order, and the file of
// each: the destructor, getAdminqStatus, ReadMac, WriteMac, ReadPhy, WritePhy,
// ReadTesk, WriteTesk, ReadAnalogPCIe, WriteAnalogPCIe, GetSummaryStatus
// (adapter_quenwick.cpp); SetZKTPattern; ClearEEEStat; GetCurrentLinkMode
// (adapter_quenwick_link_mode.cpp); GetDebugMode, ExecutePCIeLCB
// (adapter_quenwick.cpp); PciePerformEqImproved, PCIeClearAERErrors,
// PCIeClearPhyLogicErrors, PCIeClear; getHelp; PCIeTxGetStatus,
// PCIeRxGetStatus, PCIeRxGetVOM, PCIeLinkGetStatus, PCIeLinkSetCurrentSpeed,
// PCIeDisableLBErrCnt, PCIeLinkRetrain, PCIeLinkSetCurrentWidth,
// PCIeLinkSetCurrentASPMState; AdvertizedCapability, SetLimitedReachMode,
// SetPausedFrameMode, ReplaceLineFaults; LinkGetStatus;
// LinkGetAdvancedStatus; TxGetStatus, RxGetStatus, RxGetVOM;
// RxGetSNRMarginStatus; LinkGetTTL, RestartLink, LinkGetStats; TxSetPattern;
// SetPhyConfig; SetTxffeForce; EnableLinkManagement; SoftReset;
// SystemGetStatus; SystemSetLowTempWarning, SystemSetUpperTempWarning,
// SystemSet1588Mode, SetJumboPkt, SetMSConfig, SetMDIX, SetPCSLoopback,
// SetEEEMode, TriggerFastRetrain, SetFRCapabilities, SetSubLfRfStatus;
// GetPCIeLinkCapabilities; GetTxffeAddress (adapter_quenwick_link_mode.cpp).
// Operations not declared below keep the common adapter's answer.
#ifndef AGENT_FAMILIES_ADAPTER_QUENWICK_H
#define AGENT_FAMILIES_ADAPTER_QUENWICK_H

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "family_test_modes.h"
#include "zkt_adapter.h"

class JSONWriter;
class PCIeLink;
class PCIeRx;
class PhyBuilder;

class Adapter_Quenwick : public CZKTAdapter, public CopperFamilyTestModes {
public:
    static constexpr u32 kInternalPhyType = 4, kExternalPhyType = 13;
    static constexpr const char *kInternalTag = "ONDEL_BNQ";
    static constexpr const char *kExternalTag = "YSKA";
    static constexpr u32 kTeskAddress = 0xA4038, kTeskData = 0xA403C;
    static constexpr u32 kAnalogAddress = 0xBA000, kAnalogData = 0xBA004;
    static constexpr u32 kLcbControl = 0x9C4C0, kLcbData = 0x9C4C4;
    static constexpr u32 kLcbTries = 5, kLcbWaitMs = 500;
    static constexpr STATUS_CODE kLcbStaysBusy = 0xC86B8013u;
    // ReadPhy/WritePhy when the PHY did not answer the MDIO frames.
    static constexpr STATUS_CODE kPhyTimedOut = 0xC86A0004u;

    Adapter_Quenwick();
    Adapter_Quenwick(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Quenwick() override;

    std::string GetClassName() override;

    bool getAdminqStatus() override;
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadPhy(u32 device, u32 reg, u16 *value) override;
    u32 WritePhy(u32 device, u32 reg, u16 value) override;
    u32 ReadTesk(u32 port, u32 address, u32 high, u32 low, u32 *value) override;
    u32 WriteTesk(u32 port, u32 address, u32 high, u32 low, u32 value) override;
    u32 ReadAnalogPCIe(u32 address, u32 *value) override;
    u32 WriteAnalogPCIe(u32 address, u32 value) override;
    u32 GetSummaryStatus(std::string &json) override;
    u32 GetCurrentLinkMode(u16 lane, std::string &speed, std::string &mode) override;
    using CZKTAdapter::GetCurrentLinkMode;
    u32 GetDebugMode(std::string &mode) override;
    u32 ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode) override;
    using CZKTAdapter::ExecutePCIeLCB;
    u32 GetTxffeAddress(u16 lane, u32 &address) override;
    // Link commands (adapter_quenwick_link.cpp).
    u32 LinkGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 LinkGetTTL(std::list<std::string> &words, std::string &out) override;
    u32 LinkGetStats(std::list<std::string> &words, std::string &out) override;
    using CZKTAdapter::LinkGetStats;
    u32 RestartLink(std::list<std::string> &words, std::string &out) override;
    u32 EnableLinkManagement(std::list<std::string> &words) override;
    u32 SetPhyConfig(std::list<std::string> &words, std::string &out) override;
    // PCIe commands (adapter_quenwick_pcie.cpp).
    u32 PCIeLinkGetStatus(std::list<std::string> words, std::string &out) override;
    u32 PCIeRxGetStatus(std::list<std::string> words, std::string &out) override;
    u32 PCIeRxGetVOM(std::list<std::string> words, std::string &out) override;
    u32 PCIeTxGetStatus(std::list<std::string> words, std::string &out) override;
    using CZKTAdapter::PCIeLinkGetStatus;
    using CZKTAdapter::PCIeRxGetStatus;
    using CZKTAdapter::PCIeRxGetVOM;
    using CZKTAdapter::PCIeTxGetStatus;
    u32 PCIeLinkRetrain() override;
    u32 PCIeClearAERErrors() override;
    u32 PCIeClearPhyLogicErrors() override;
    u32 PCIeClear(std::list<std::string> &words) override;
    u32 PCIeLinkSetCurrentSpeed(std::list<std::string> &words) override;
    u32 PCIeLinkSetCurrentWidth(std::list<std::string> &words) override;
    u32 PCIeLinkSetCurrentASPMState(std::list<std::string> &words) override;
    u32 PciePerformEqImproved(std::list<std::string> &words) override;
    u32 PCIeDisableLBErrCnt(std::list<std::string> &words) override;
    u32 GetPCIeLinkCapabilities(JSONWriter &writer) override;
    // SerDes transmit and receive commands (adapter_quenwick_serdes.cpp).
    u32 RxGetVOM(std::list<std::string> &words, std::string &out) override;
    u32 TxGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 RxGetStatus(std::list<std::string> &words, std::string &out) override;
    using CZKTAdapter::RxGetStatus;
    using CZKTAdapter::RxGetVOM;
    using CZKTAdapter::TxGetStatus;
    u32 TxSetPattern(std::list<std::string> &words, std::string &out) override;
    using CZKTAdapter::TxSetPattern;
    u32 SetZKTPattern(std::string speed, std::string pattern) override;
    using CZKTAdapter::SetZKTPattern;
    u32 SetTxffeForce(std::list<std::string> &words) override;
    // Splits the text at blanks and runs TxSetPattern with the words.
    u32 ResetTestModes(std::string text) override;
    // The help catalogue (adapter_quenwick_help.cpp).
    u32 getHelp(std::string key, std::string &out) override;

    // The Halvik PHY's settings and status commands
    // (adapter_quenwick_phy_commands.cpp).
    u32 ClearEEEStat(std::list<std::string> &words) override;
    u32 AdvertizedCapability(std::list<std::string> &words, std::string &out) override;
    u32 SetLimitedReachMode(std::list<std::string> &words, std::string &out) override;
    u32 SetPausedFrameMode(std::list<std::string> &words, std::string &out) override;
    u32 ReplaceLineFaults(std::list<std::string> &words, std::string &out) override;
    u32 LinkGetAdvancedStatus(std::list<std::string> &words, std::string &out) override;
    u32 RxGetSNRMarginStatus(std::list<std::string> &words, std::string &out) override;
    u32 SoftReset(std::list<std::string> &words) override;
    u32 SystemGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 SystemSetLowTempWarning(std::list<std::string> &words) override;
    u32 SystemSetUpperTempWarning(std::list<std::string> &words) override;
    u32 SystemSet1588Mode(std::list<std::string> &words) override;
    u32 SetJumboPkt(std::list<std::string> &words) override;
    u32 SetMSConfig(std::list<std::string> &words) override;
    u32 SetMDIX(std::list<std::string> &words) override;
    u32 SetPCSLoopback(std::list<std::string> &words) override;
    u32 SetEEEMode(std::list<std::string> &words) override;
    u32 TriggerFastRetrain(std::list<std::string> &words) override;
    u32 SetFRCapabilities(std::list<std::string> &words, std::string &out) override;
    u32 SetSubLfRfStatus(std::list<std::string> &words) override;
    // Makes the "YSKA" PHY object current: 0xC86A0003 when there is none.
    u32 SelectYska(Phy **phy);

    // Own fields, in order.
    bool adminqAccess = false;
    std::vector<u8> laneMap;
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    std::unique_ptr<PhyBuilder> phyBuilder;

private:
    // The echoed and the indirect TESK reads; `dataStatus`, when given, receives the status
    // of the data register read (the paths answer another access's status).
    u32 ReadTeskEchoed(u32 address, u32 low, u32 mask, u32 *value, u32 *dataStatus = nullptr);
    u32 ReadTeskIndirect(u32 address, u32 low, u32 mask, u32 *value, u32 *dataStatus = nullptr);
    // A TESK field read whose answer is the data register read's failure when
    // it failed, else the read path's status (for callers that use the value).
    u32 ReadTeskField(u32 address, u32 high, u32 low, u32 *value);
    u32 LcbAccess(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode);
    // The PCIe link component of the current PHY, and an operation on it
    // (0xC86A0003 when there is none).
    PCIeLink *CurrentPcieLink();
    u32 WithPcieLink(const std::function<u32(PCIeLink &)> &operation);
    // The words of the per-lane PCIe readings: "A:HOST" and a lane below the
    // root port's current width, which is required.
    u32 PcieLaneWords(const std::list<std::string> &words, u8 &lane);
    // The status handlers' words ("PHY:", "SIDE:", "L:"); 1 for an empty list.
    u32 ReadLaneWords(std::list<std::string> &words, int &lane);
    // The internal PHY's SerDes lane for a lane word: the lane-map entry of
    // the PHY port; 1 for a lane outside the PHY's lane count or a port the
    // map does not hold.
    u32 InternalLane(int lane, u16 &serdesLane);
    // The tagged writer's text into out, the writer cleared.
    u32 TakeTagged(const char *tag, std::string &out);
    u32 PcieRxReading(const std::list<std::string> &words, std::string &out, u32 (PCIeRx::*reading)(u8, JSONWriter &));
};

// The catalogue's help keys, in its order.
std::vector<std::string> QuenwickHelpKeys();

#endif
