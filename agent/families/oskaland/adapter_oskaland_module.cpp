// Adapter_Oskaland's module report: link management off, the SFP or QSFP
// report of the port's cage by its type, link management on again.
#include <string>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "register_explorer.h"

u32 Adapter_Oskaland::GetModuleInfo(std::list<std::string> &words, std::string &result)
{
    OskalandWords lenient({});
    if (lenient.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = queue->AQEnableLinkManagement(false, false))
        return status;
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    const u16 cage = ownPortMapping.cageType;
    u32 read = 0;
    if (explorer && (cage == 17 || cage == 18))
        read = explorer->GetModuleInfoForSFP(result);
    else if (explorer && (cage == 19 || cage == 20))
        read = explorer->GetModuleInfoForQSFP(result);
    const u32 on = queue->AQEnableLinkManagement(true, false);
    return read != 0 ? read : on;
}
