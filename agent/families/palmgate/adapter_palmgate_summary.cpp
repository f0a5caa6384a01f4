// Adapter_PalmgateNS's "SUMMARY GET-STATUS" (the general keys, versions,
// debug and DNL state, the Jastro firmware's versions and the line lanes)
// and "LANE GET-STATUS" (the LDRV PHY's host-side lanes).
#include <functional>
#include <string>
#include <utility>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "jastro_bit_prog.h"
#include "json_writer.h"
#include "link_status.h"

u32 Adapter_PalmgateNS::GetSummaryStatus(std::string &out)
{
    JSONWriter w;
    GetSummaryGeneral(w);
    AdminQueueCtrlStatus *queue = JastroQueue();
    using Reader = std::function<u32(std::string &)>;
    const std::pair<const char *, Reader> readers[] = {
        {"ETRACK-ID", [this](std::string &t) { return GetEtrackId(t); }},
        {"NVM-REVISION", [this](std::string &t) { return GetNVMVersion(t); }},
        {"FIRMWARE-REVISION", [this](std::string &t) { return GetFirmwareVersion(t); }},
        {"DEBUG-MODE", [this](std::string &t) { return GetDebugMode(t); }},
        // This family has no NVM security report of its own.
        {"NVM-SECURITY", [this](std::string &t) { return CAdapter::GetNvmSecurityStatus(t); }},
        {"DNL-LIBRARY-VERSION",
         [queue](std::string &t) {
             std::string state;
             return queue ? queue->GetDNLStatus(t, state) : ZEL_NOT_IMPLEMENTED;
         }},
    };
    for (const auto &[key, read] : readers) {
        std::string text;
        if (read(text) != 0)
            text = "Unknown";
        w.AddKeyValue(key, text);
    }
    std::string bdf;
    u32 status = GetPCIeParentBDF(bdf);
    w.AddKeyValue("PCIE-PARENT-BDF", status == 0 ? bdf : std::string("Unknown"));

    Phy *jastro = selectPhy("JASTRO");
    if (JastroBitProg *bitProg = jastro ? jastro->getBitProgInterface() : nullptr) {
        std::string versions[5];
        status = bitProg->getVersions(versions[0], versions[1], versions[2], versions[3], versions[4]);
        const char *const keys[] = {"PHY-FW-RELEASE-DATE", "PHY-FW-VERSION", "BITPROG-VERSION", "CPI-VERSION",
                                    "COMMON-CALIBRATIONS-VERSION"};
        for (size_t i = 0; i < std::size(keys); i++)
            w.AddKeyValue(keys[i], versions[i]);
    }
    w.AddKeyValue("LANES-PRIMARY-PHY-LINE", static_cast<int32_t>(lanesPrimaryPhyLine));
    if (phyNodePartNumber == kQuillonPart)
        w.AddKeyValue("EXTERNAL-PHY-TYPE", "QLLN");
    else if (phyNodePartNumber == kLdrvPart)
        w.AddKeyValue("EXTERNAL-PHY-TYPE", "LDRV");
    out = w.GetJsonString();
    return status;
}

// Without an LDRV PHY there is no lane report to ask for.
u32 Adapter_PalmgateNS::GetLaneSummary(std::string &out)
{
    Phy *ldrv = selectPhy("LDRV");
    LinkStatus *status = ldrv ? ldrv->getLinkStatusObj() : nullptr;
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = status->LaneGetStatusHostSide();
    if (JSONWriter *lanes = selectJsonObj("LANE-STATUS"))
        out = lanes->GetJsonString();
    return result;
}
