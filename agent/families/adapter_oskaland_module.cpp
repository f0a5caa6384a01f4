// Adapter_Oskaland's module report: link management off, the SFP or QSFP
// report of the port's cage by its type, link management on again.
#include <string>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "register_explorer.h"

namespace {

// A keyword's word split at every ':'; false unless it gives two parts.
bool SplitWord(const std::string &word, std::string &value)
{
    const size_t colon = word.find(':');
    if (colon == std::string::npos || word.find(':', colon + 1) != std::string::npos)
        return false;
    value = word.substr(colon + 1);
    return true;
}

} // namespace

// The "PHY:" and "SIDE:" words of a lenient handler; 1 for a malformed or
// refused one, other words are skipped.
u32 Adapter_Oskaland::ApplyPhyAndSideWords(const std::list<std::string> &words)
{
    for (const std::string &word : words) {
        std::string value;
        if (word.rfind("PHY:", 0) == 0) {
            if (!SplitWord(word, value) || setCurrentPhy(value) != 0)
                return 1;
        } else if (word.rfind("SIDE:", 0) == 0) {
            if (!SplitWord(word, value) || value != "LINE")
                return 1;
        }
    }
    return 0;
}

u32 Adapter_Oskaland::GetModuleInfo(std::list<std::string> &words, std::string &result)
{
    if (const u32 status = ApplyPhyAndSideWords(words))
        return status;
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
