// Adapter_PalmgateNS's "LINK GET-TTL": the words turned into a time-to-link
// parameter record for the time-to-link component of the PHY concerned, or,
// for the link-down method PHY-RESET on the internal PHY, the Jastro
// firmware's restart timed by the firmware itself.
#include <string>

#include "adapter_palmgate.h"
#include "jastro_bit_prog.h"
#include "json_writer.h"
#include "palmgate_words.h"
#include "ttl_ctrl.h"

namespace {

constexpr u32 kRefused = 1;
constexpr int kCompletionAttempts = 10;

} // namespace

u32 Adapter_PalmgateNS::LinkGetTTL(std::list<std::string> &words, std::string &out)
{
    _TTL_PARAMS params = LinkTtlDefaults();
    params.laneText = "NONE";
    const auto linkDown = [&params](const std::string &method) -> u32 {
        if (method != "AN-RESTART" && method != "PHY-RESET")
            return kRefused;
        params.linkDownMethod = method == "AN-RESTART" ? LINKDOWN_AN_RESTART : LINKDOWN_PHY_RESET;
        return 0;
    };
    const PalmgateWords read(PalmgateWords::TimeToLinkKeys(*this, params, linkDown), PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;

    const u32 type = getCurrentPhyType();
    if (type == PHY_TYPE_LDRV || type == PHY_TYPE_QLLN) {
        // The external PHYs measure with their own fixed values; only the
        // initial wait comes from the words.
        params.laneText = "L1";
        params.timeoutMs = type == PHY_TYPE_LDRV ? 15000 : 5000;
        params.linkDownMethod = LINKDOWN_AN_RESTART;
        params.glitchDurationMs = 0;
        params.glitchSampleIntervalMs = type == PHY_TYPE_LDRV ? 1000 : 1;
        params.pollIntervalMs = 0;
        Phy *current = getCurrentPhy();
        TtlCtrl *ttl = current ? current->getTtlCtrlObj() : nullptr;
        return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
    }
    Phy *jastro = selectPhy("JASTRO");
    if (params.linkDownMethod != LINKDOWN_PHY_RESET) {
        TtlCtrl *ttl = jastro ? jastro->getTtlCtrlObj() : nullptr;
        return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
    }

    // The firmware path: link management off, the firmware's restart, its
    // completion and time to link, and link management on again, whatever
    // happened in between.
    JastroBitProg *bitProg = jastro ? jastro->getBitProgInterface() : nullptr;
    if (!bitProg)
        return ZEL_NOT_IMPLEMENTED;
    std::list<std::string> management = {"PHY:JASTRO", "SIDE:LINE", "ALL:TRUE", "EN:FALSE"};
    EnableLinkManagement(management);
    u32 status = bitProg->RestartAn(true);
    u32 ttl = 0;
    if (status == 0) {
        status = JastroBitProg::kIncomplete;
        for (int attempt = 0; attempt < kCompletionAttempts; attempt++) {
            if (bitProg->isBitProgComplete()) {
                status = bitProg->ReadTTLFromDram(&ttl);
                break;
            }
        }
    }
    management.back() = "EN:TRUE";
    EnableLinkManagement(management);
    if (status != 0)
        return status;
    JSONWriter w;
    w.AddKeyValue("TTL", ttl);
    out = w.GetJsonString();
    return 0;
}
