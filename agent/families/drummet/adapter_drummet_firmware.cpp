// Adapter_Drummet's firmware operations: the lane firmware's execution
// tracker and ALEF data through the current PHY's firmware-status
// component ("FW-STATUS"), the chipset's debug mode, the link firmware's
// management through the admin queue and its keys in "LINK-STATUS", the
// admin-queue version, and the EMP reset.
#include "adapter_drummet.h"
#include "family_lanes.h"
#include "fw_status.h"
#include "json_writer.h"
#include "zel_adapter.h"

namespace {

// The component's operation, then the "FW-STATUS" text (whatever the
// component answered), emptied.
template <typename Operation> u32 DrummetFwReading(CAdapter &adapter, std::string &json, Operation operation)
{
    FwStatus *status = CurrentComponent(adapter, &Phy::getFwStatusObj);
    const u32 result = status ? operation(*status) : ZEL_NOT_IMPLEMENTED;
    TakeFamilyResults(adapter, "FW-STATUS", json);
    return result;
}

template <typename Operation> u32 DrummetFwControl(CAdapter &adapter, Operation operation)
{
    FwStatus *status = CurrentComponent(adapter, &Phy::getFwStatusObj);
    return status ? operation(*status) : ZEL_NOT_IMPLEMENTED;
}

void AddLinkStatusKey(CAdapter &adapter, const char *key, bool value)
{
    if (JSONWriter *writer = adapter.selectJsonObj("LINK-STATUS"))
        writer->AddKeyValue(key, value);
}

} // namespace

u32 Adapter_Drummet::EnableExecTracker(bool on)
{
    return DrummetFwControl(*this, [&](FwStatus &fw) { return fw.EnableExecTracker(on); });
}

u32 Adapter_Drummet::ExecTrackerSetCaptureMode(bool logUntilFull)
{
    return DrummetFwControl(*this, [&](FwStatus &fw) { return fw.ExecTrackerCaptureMode(logUntilFull); });
}

u32 Adapter_Drummet::ClearExecTracker()
{
    return DrummetFwControl(*this, [](FwStatus &fw) { return fw.ClearExecTracker(); });
}

u32 Adapter_Drummet::ExecTrackerGetStatus(std::string &json)
{
    return DrummetFwReading(*this, json, [](FwStatus &fw) { return fw.ExecTrackerGetStatus(); });
}

u32 Adapter_Drummet::ExecTrackerOutput(std::string &json)
{
    return DrummetFwReading(*this, json, [](FwStatus &fw) { return fw.ExecTrackerOutput(); });
}

u32 Adapter_Drummet::GetALEFData(std::string &json)
{
    return DrummetFwReading(*this, json, [](FwStatus &fw) { return fw.GetALEFData(); });
}

u32 Adapter_Drummet::GetDebugMode(std::string &text)
{
    u32 word = 0;
    const u32 status = ReadMac(kDebugMode, &word);
    text = status != 0 ? "NA" : (word & 1) ? "Enabled" : "Disabled";
    return status;
}

// The command's answer is passed on, and a refused command leaves the
// queue's management flag as it was, so that the management status never
// reports what the firmware did not take.
u32 Adapter_Drummet::AQPhyLinkManage(bool on)
{
    if (!adminQ)
        return ZEL_NOT_IMPLEMENTED;
    const u8 before = adminQ->portLinkManaged;
    const u32 status = adminQ->SetPhyDebug(AQ_PHY_NO_RESET, on);
    if (status != 0)
        adminQ->portLinkManaged = before;
    return status;
}

u32 Adapter_Drummet::AQPhyLinkManageAllPorts(u8 on)
{
    if (!adminQ)
        return ZEL_NOT_IMPLEMENTED;
    const u8 port = adminQ->portLinkManaged, all = adminQ->allPortsLinkManaged;
    const u32 status = adminQ->SetPhyDebugAllPorts(AQ_PHY_NO_RESET, on != 0);
    if (status != 0) {
        adminQ->portLinkManaged = port;
        adminQ->allPortsLinkManaged = all;
    }
    return status;
}

u32 Adapter_Drummet::GetAQLinkFWManagementStatus()
{
    aqLinkFwManaged = adminQ && adminQ->portLinkManaged;
    AddLinkStatusKey(*this, "LINK-FIRMWARE-MANAGEMENT", aqLinkFwManaged);
    return 0;
}

u32 Adapter_Drummet::GetAdminqStatus()
{
    AddLinkStatusKey(*this, "ADMINQ-ACCESS", adminQAccess);
    return 0;
}

std::string Adapter_Drummet::AQVer()
{
    return adminQ ? adminQ->GetVersion() : std::string();
}

// The request register first; a request that did not reach the chipset
// resets nothing.
u32 Adapter_Drummet::EMPReset()
{
    if (const u32 status = WriteMac(kEmpResetRequest, 1))
        return status;
    return ZelResetAdapterEx(Handle(), 4);
}
