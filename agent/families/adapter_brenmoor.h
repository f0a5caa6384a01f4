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
#include <memory>
#include <string>
#include <vector>

#include "admin_queue_access.h"
#include "cadminq.h"
#include "hss_brenmoor.h"
#include "zkt_adapter.h"

class CFunctionInfo;

class Adapter_Brenmoor : public CZKTAdapter, public AdminQueueAccess, public BrenmoorFamilyAccess {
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
    bool hssPhyKindSet = false;

private:
    // The TESK read through the gated window (old firmware, low offsets).
    u32 ReadTeskGated(u32 offset, u32 low, u32 mask, u32 *value);
    void Send(const std::string &text);
    // The LCB window's access after the busy check; the routing flag is
    // restored by the caller.
    u32 LcbAccess(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode);
};

// Stand-in of the PHY factory until the family's PHY objects land: a PHY of
// the given tag without components.
Phy *CreateBrenmoorStandInPhy(CAdapter *adapter, const std::string &tag);

// The number of entries of the help catalogue.
size_t BrenmoorHelpEntryCount();

#endif
