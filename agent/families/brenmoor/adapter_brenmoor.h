// Adapter_Brenmoor: the agent's adapter class of the 40-gigabit family. Its
// MAC registers go through the firmware's admin queue while
// adminQRegisterAccess is set (PHY registers only on firmware 6 or later);
// the SerDes (TESK), analog PCIe and PCIe LCB windows are built on its own
// ReadMac/WriteMac. It owns its CAdminQ, builds its SerDes object and PHY
// objects at construction, and answers the ADMINQ command's queue requests,
// the link reports over the admin queue and the family's help catalogue.
#ifndef AGENT_FAMILIES_ADAPTER_BRENMOOR_H
#define AGENT_FAMILIES_ADAPTER_BRENMOOR_H

#include <boost/property_tree/ptree.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin_queue_access.h"
#include "cadminq.h"
#include "family_test_modes.h"
#include "hss_brenmoor.h"
#include "ondel_pcie_adapter.h"
#include "retimer_eeprom.h"
#include "zkt_adapter.h"

class CFunctionInfo;
class PhyBuilder;

class Adapter_Brenmoor : public OndelPcieAdapter<CZKTAdapter>,
                         public AdminQueueAccess,
                         public BrenmoorFamilyAccess,
                         public FortyGigFamilyTestBits,
                         public RetimerEepromWriter {
public:
    // Flags value that makes the external PHY a QLLN part whatever the probe finds.
    static constexpr u32 kForceQlln = 0xFF00FF00u;

    Adapter_Brenmoor();
    Adapter_Brenmoor(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Brenmoor() override;

    std::string GetClassName() override;

    // Admin-queue reports and controls (adapter_brenmoor_aq.cpp).
    u32 GetAQLinkFWManagementStatus() override;
    bool getAdminqStatus() override;
    u32 AQGetLinkStatus() override;
    u32 AQGetLinkStatus(CFunctionInfo *info);
    void AQPhyAbility(CFunctionInfo *info);
    u32 AQPhyReset(CFunctionInfo *info, bool external, bool mode);
    std::vector<std::string> AQDmpPhy(u32 index, u32 count);
    u32 AQModInternal(u8 table, u16 index, u16 value);
    void AQWriteReg(u32 address, u64 value);
    u32 AQReadReg(u32 address);
    u32 AdminQCommand(const char *text);
    u32 showAdminQ();
    u32 initAdminQ(u32 entries);
    std::string AQVer() override;
    u32 AQPhyLinkManage(bool manage) override;
    u32 AQPhyLinkManageAllPorts(u8 manage) override;
    u32 AQRestartAN(u8 enableLink) override;
    // The internal-data cluster of the adapter's port.
    AQ_Clusters PortCluster() const;
    // The adapter's result object of that tag, made when missing.
    JSONWriter &ResultWriter(const std::string &tag);

    // Register primitives.
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadPhy(u32 device, u32 reg, u16 *value) override;
    u32 WritePhy(u32 device, u32 reg, u16 value) override;
    u32 ReadTesk(u32 port, u32 offset, u32 high, u32 low, u32 *value) override;
    u32 WriteTesk(u32 port, u32 offset, u32 high, u32 low, u32 value) override;
    u32 ReadAnalogPCIe(u32 address, u32 *value) override;
    u32 WriteAnalogPCIe(u32 address, u32 value) override;
    u32 ReadI2C(u8 offset, u8 device, u8 *value) override;
    u32 WriteI2C(u8 offset, u8 device, u8 value) override;
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode) override;
    using CZKTAdapter::ExecutePCIeLCB;

    // Resets, power, versions, modes.
    u32 ResetHW() override;
    u32 ResetSW() override;
    u32 ResetPCS() override;
    u32 EMPReset() override;
    u32 ResetAdapter();
    u32 PMEnable(bool enable) override;
    u32 GetPowerState(std::string &text) override;
    u32 EnableTxRx(bool enable) override;
    u32 GetFirmwareVersion(std::string &text) override;
    u32 GetNVMVersion(std::string &text) override;
    u32 GetDebugMode(std::string &text) override;
    u32 GetPhysicalLane();

    // Ethernet link mode and forcing (adapter_brenmoor_link.cpp).
    u32 GetCurrentLinkMode(std::string lane, std::string &speed, std::string &mode) override;
    u32 GetTxForceMode(std::string lane, std::string &speed, std::string &mode) override;
    using CZKTAdapter::GetCurrentLinkMode;
    using CZKTAdapter::GetTxForceMode;
    u32 SetLinkMode(_tdHSSMode mode) override;
    u32 SetCurrentLinkSpeed(std::string speed) override;
    u32 SetForceKX4(std::string lane, bool on) override;
    u32 SetForceKX(std::string lane, bool on) override;
    u32 SetLoopback(std::string kind, bool on) override;
    u32 SetFecRequested(std::string fec, bool on) override;
    u32 SetPCSConfig(std::string a, std::string b, std::string c, std::string d, std::string e) override;
    u32 ClearFecCounters(std::string lane) override;
    using CZKTAdapter::ClearFecCounters;
    using CZKTAdapter::SetFecRequested;
    u32 EnableForcedTXFFE(std::string lane, bool on) override;
    u32 TxSetForceMode(std::string lane, bool on, std::string mode) override;
    u32 SetTXFFEForce(PHY_PARAM param) override;
    u32 SetTxRxPolarity(std::string direction, bool invert, i32 lane) override;
    u32 GetInterruptMonitor(std::string &json) override;
    u32 getTTL(_TTL_PARAMS &params, std::string lane, std::string &out) override;
    using CZKTAdapter::getTTL;
    // The physical lane of a lane text below the family SerDes object's
    // lane count; false for any other text.
    bool PhysicalLaneOf(const std::string &lane, u32 *physical) const;

    // Ethernet SerDes status and test patterns (adapter_brenmoor_serdes.cpp).
    u32 TxGetStatus(std::string lane, std::string &out) override;
    u32 RxGetStatus(std::string lane, std::string &out) override;
    u32 RxGetVOM(std::string lane, std::string &out) override;
    u32 RxGetEyeScore(std::string lane, std::string &out) override;
    u32 GetTrainingCoeffLogs(std::string lane, std::string &out) override;
    using CZKTAdapter::TxGetStatus;
    using CZKTAdapter::RxGetStatus;
    using CZKTAdapter::RxGetVOM;
    u32 GetSummaryStatus(std::string &out) override;
    u32 GetTxEqData(std::string lane, JSONWriter &out) override;
    u32 GetPartnerTxEqData(std::string lane, JSONWriter &out) override;
    u32 TxGetValidPatterns(std::vector<std::string> &names) override;
    u32 TxSetPattern(std::string lane, std::string pattern) override;
    using CZKTAdapter::TxSetPattern;
    u32 SetZKTPattern(std::string pattern) override;
    using CZKTAdapter::SetZKTPattern;
    // The lane text names a lane of the current PHY's selected side.
    bool ValidPhyLane(const std::string &lane);

    // IEEE conformance test set-up (adapter_brenmoor_ieee.cpp): the test
    // fields cleared with link management back on, or one test setting
    // written into the PHY.
    u32 DisableTestBits(_ADAPTER_NODE *node) override;
    u32 SetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
    // The PHY vendor the access layer reports.
    virtual u32 PhyVendor(ADAPTER_HANDLE handle, u16 *vendor);
    // Keeps the bits of a PHY register, writing nothing when it cannot be read.
    u32 KeepPhyBits(u32 device, u32 reg, u16 keep);

    // The operator's forced coefficients (adapter_brenmoor_pcie.cpp).
    u32 SetPCIeTXFFEForce(std::string lane, std::string first, std::string second, std::string third) override;

    // The PCIe link, the root port, the LTSSM logger, error latches, device
    // counters and exit-arc names are OndelPcieAdapter's; the family's profile
    // of them is in adapter_brenmoor_pcie.cpp.

    // Help catalogue (adapter_brenmoor_help.cpp).
    u32 getHelp(std::string key, std::string &out) override;

    // AdminQueueAccess: what the ADMINQ command asks of the family.
    u32 ResizeAdminQueue(u32 entries) override;
    void SetAdminQueueRegisterAccess(bool adminQueue) override;
    u32 AdminQueueReadRegister(u32 address) override;
    u32 AdminQueueWriteRegister(u32 address, u32 value) override;
    u32 AdminQueueDumpPhy(u32 address, u32 count) override;
    u32 AdminQueueModifyPhy(u8 a, u16 b, u16 c) override;
    void AdminQueuePhyAbility(CFunctionInfo *record) override;
    u32 AdminQueueLinkStatus(CFunctionInfo *record) override;
    u32 AdminQueuePhyReset(CFunctionInfo *record, bool external, bool hard) override;

    // The retimer on the I2C bus wired to this port, driven bit by bit
    // (adapter_brenmoor_retimer.cpp).
    u32 ReadCI2C(u8 device, u16 reg, u16 *value) override;
    u32 WriteCI2C(u8 device, u16 reg, u16 value) override;
    u32 Orrimo_Get_HW_ID(u32 slice);
    u32 Orrimo_Get_Die_From_Slice(u32 slice);
    u32 cs4224_hard_reset_die(u32 die);
    static u16 CalculateChecksum(u32 word, u16 crc);
    u32 WriteOrrimoEEPROM(u32 device, const std::string &source) override;
    // The I2C port whose port-selection mask holds this port: 0 and the
    // port, or 0xC86A2019 with the error sent when none or several do, or
    // the failure of a selection register that cannot be read.
    u32 RetimerI2cPort(u32 *port);
    // Sets the bit-bang enable of I2C port `port` and drives both lines;
    // the control register's read status (nothing written on a failure).
    u32 TakeBitBangBus(u32 port);
    // Clears the bit-bang enable, nothing written when the register cannot be read.
    u32 ReleaseBitBangBus(u32 port);

    // BrenmoorFamilyAccess: the SerDes object's view of the link status.
    u32 GetLinkStatus(BrenmoorLinkStatus &reply) override;

    // The firmware major version of a version text ("FW:6.01 API:1.9 ...")
    // is 6 or more; false when the text has no such word.
    static bool FirmwareAtLeast6(const std::string &text);

    // Own fields, in declaration order.
    std::unique_ptr<CAdminQ> adminQ;
    double fwVersion = 0.0;
    bool adminQRegisterAccess = false;
    bool fwAtLeast6 = false;
    boost::property_tree::ptree exitArcNames;
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    std::unique_ptr<PhyBuilder> phyBuilder;
    bool hssPhyKindSet = false;

private:
    // One LCB access (read, or write of value).
    u32 Lcb(u32 address, u32 &value, bool write);
    const OndelPcieProfile &PcieProfile() const override;
    boost::property_tree::ptree &ExitArcTree() override { return exitArcNames; }
    // The TESK read through the gated window (old firmware, low offsets).
    u32 ReadTeskGated(u32 offset, u32 low, u32 mask, u32 *value);
    void Send(const std::string &text);
    // The LCB window's access after the busy check; the routing flag is
    // restored by the caller.
    u32 LcbAccess(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode);
};

// The value of a lane text of decimal digits (values past 32 bits read as
// 0xFFFFFFFF); false for an empty text or one with another character.
bool LaneTextValue(const std::string &lane, u32 *value);

// The diagnostics library's calls the test patterns make: forcing the
// port's link mode and setting up an IEEE test (the 40-gigabit family and
// the copper family on the same controller). Tests may replace them.
struct BrenmoorIeeeCalls {
    STATUS_CODE (*forceLinkMode)(ADAPTER_HANDLE handle, u32 mode, u32 port);
    STATUS_CODE (*setupTest)(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
};
BrenmoorIeeeCalls &BrenmoorIeee();
const BrenmoorIeeeCalls &DefaultBrenmoorIeee();

// The keys of the help catalogue, in catalogue order.
std::vector<std::string> BrenmoorHelpKeys();

#endif
