// Adapter_Drummet: the agent's adapter class of the chipset-integrated
// 10-gigabit family, opened through the 40-gigabit module (MAC type
// 0x50003). Its SerDes lies in the TESK register space behind the module's
// side-band window: four PHY ports, two per side-band port, the odd ones at
// +0x4000; the PHY port comes from the port word 0x1C0480 + 4 x MAC port.
// The link firmware is driven through the admin queue (CAdminQ), whose link
// management init turns on. HSS_Drummet and the Ravesk73 PHY's components
// drive the lanes; an external PHY, when one is detected, sits beside the
// internal one.
//
// Port numbers: the MAC port number is the PCI function (functionNumber),
// the component port number (phyPort) is what the PHY components copy, the
// PHY port number (teskPort) is the port of the by-port TESK access.
#ifndef AGENT_FAMILIES_ADAPTER_DRUMMET_H
#define AGENT_FAMILIES_ADAPTER_DRUMMET_H

#include <memory>
#include <string>
#include <vector>

#include "admin_queue_access.h"
#include "cadminq.h"
#include "ravesk73_family_adapter.h"

class PhyBuilder;

class Adapter_Drummet : public Ravesk73FamilyAdapter, public AdminQueueRegisterAccess {
public:
    static constexpr u32 kPortWords = 0x1C0480, kDebugMode = 0x78E8C, kEmpResetRequest = 0xB818C;
    // A TESK register still busy in the fabric reads this; read again after
    // a pause, five reads at the most.
    static constexpr u32 kNotReady = 0xDEADBEEF, kTeskReads = 5, kTeskRetryUs = 500;
    static constexpr u32 kAdminQueueEntries = 4;
    static constexpr const char *kInternalTag = "RAVESK73";

    Adapter_Drummet();
    Adapter_Drummet(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Drummet() override;

    std::string GetClassName() override { return "Adapter_Drummet"; }

    // The TESK access, versions and summary, lane operations and help
    // catalogue each family has (adapter_drummet*.cpp); the other lane
    // operations are Ravesk73FamilyAdapter's.
    RAVESK73_FAMILY_OPERATIONS
    // The PHY port (adapter_drummet.cpp), the MAC port (_reports.cpp) and the
    // DFX mode (_lanes.cpp).
    u32 GetPHYPortNumber(std::string &text) override;
    u32 GetMACPortNumber(std::string &text) override;
    u32 SetDfxMode(std::string lane, std::string mode) override;

    // Firmware, admin queue, debug mode and EMP reset
    // (adapter_drummet_firmware.cpp).
    u32 GetAQLinkFWManagementStatus() override;
    std::string AQVer() override;
    u32 GetAdminqStatus() override;
    // ADMINQ ON and OFF clear the flag GetAdminqStatus reports.
    void SetAdminQueueRegisterAccess(bool adminQueue) override { adminQAccess = adminQueue; }
    u32 GetALEFData(std::string &json) override;
    u32 AQPhyLinkManage(bool on) override;
    u32 AQPhyLinkManageAllPorts(u8 on) override;
    u32 GetDebugMode(std::string &text) override;
    u32 EMPReset() override;
    u32 ClearExecTracker() override;
    u32 ExecTrackerSetCaptureMode(bool logUntilFull) override;
    u32 EnableExecTracker(bool on) override;
    u32 ExecTrackerOutput(std::string &json) override;
    u32 ExecTrackerGetStatus(std::string &json) override;

    // Own members, in order.
    std::unique_ptr<CAdminQ> adminQ;
    bool adminQAccess = false;
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    std::unique_ptr<PhyBuilder> phyBuilder;

private:
    void init();
    // Register 0x30 as decimal text (0 when it was not read).
    std::string PhyFirmwareDigits();
};

// The NVM text with its hexadecimal minor written in decimal.
std::string DrummetNvmText(const std::string &text);

// The help catalogue's keys, in its order.
std::vector<std::string> DrummetHelpKeys();

#endif
