// Adapter_Oskaland's "SUMMARY GET-STATUS": the common adapter's general
// keys, the firmware, NVM, DNL and PHY versions, debug and NVM-security
// state, the PCIe side, and the port mapping (recomputed first).
#include <functional>
#include <string>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "json_writer.h"
#include "pcie_link.h"
#include "phy_ctrl_status.h"

const char *Adapter_Oskaland::CageTypeName(u16 type)
{
    switch (type) {
    case 17: return "SFP+";
    case 18: return "SFP28";
    case 19: return "QSFP+";
    case 20: return "QSFP28";
    default: return "Unknown+";
    }
}

u32 Adapter_Oskaland::GetSummaryStatus(std::string &result)
{
    JSONWriter w;
    if (const u32 status = GetSummaryGeneral(w))
        return status;
    Phy *current = getCurrentPhy();
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    PhyCtrlStatus *serdes = SerdesControl();
    PCIeLink *link = current ? current->getPCIeLinkObj() : nullptr;
    using Reader = std::function<u32(std::string &)>;
    const std::pair<const char *, Reader> readers[] = {
        {"ETRACK-ID", [this](std::string &t) { return GetEtrackId(t); }},
        {"NVM-REVISION", [this](std::string &t) { return GetNVMVersion(t); }},
        {"FIRMWARE-REVISION", [this](std::string &t) { return GetFirmwareVersion(t); }},
        {"DEBUG-MODE", [this](std::string &t) { return GetDebugMode(t); }},
        {"NVM-SECURITY", [this](std::string &t) { return GetNvmSecurityStatus(t); }},
        {"DNL-LIBRARY-VERSION",
         [queue](std::string &t) {
             std::string state;
             return queue ? queue->GetDNLStatus(t, state) : ZEL_NOT_IMPLEMENTED;
         }},
        {"PHY-FW-VERSION",
         [serdes](std::string &t) { return serdes ? serdes->GetDfxPhyFirmwareVersion(t) : ZEL_NOT_IMPLEMENTED; }},
        {"PCIE-PARENT-BDF", [this](std::string &t) { return GetPCIeParentBDF(t); }},
        {"PCIE-DATA-LINK-LAYER-ACTIVE-REPORTING",
         [link](std::string &t) {
             bool capable = false;
             const u32 status = link ? link->GetDataLinkLayerActiveReportingCapability(capable) : ZEL_NOT_IMPLEMENTED;
             t = capable ? "Enabled" : "Disabled";
             return status;
         }},
        {"PCIE-PHY-FW-VERSION",
         [serdes](std::string &t) { return serdes ? serdes->GetD6VersionSDAL(t) : ZEL_NOT_IMPLEMENTED; }},
    };
    for (const auto &[key, read] : readers) {
        std::string text;
        if (read(text) != 0)
            text = "Unknown";
        w.AddKeyValue(key, text);
    }

    GetPortNumberMappingByPF((int)functionNumber);
    const portMapping &map = ownPortMapping;
    w.AddKeyValue("MAC-PORT", map.macPort);
    w.AddKeyValue("PCS-PORT", map.pcsPort);
    w.AddKeyValue("PCS-QUAD", map.pcsQuad);
    w.AddKeyValue("PMD-SERDES-NUMBER", map.pmdSerdesNumber);
    w.AddKeyValue("CAGE-NODE-HANDLE", map.cageNodeHandle);
    w.AddKeyValue("SHARED-CAGE-MAC-PORTS-LIST", map.sharedCagePorts);
    w.AddKeyValue("MUXED-STATUS", map.muxed);
    w.AddKeyValue("BREAKOUT-STATUS", map.breakout);
    w.AddKeyValue("CAGE-TYPE", CageTypeName(map.cageType));
    w.AddKeyValue("LANES-PRIMARY-PHY-LINE", static_cast<int32_t>(lanesPrimaryPhyLine));
    w.AddKeyValue("LANES-PRIMARY-PHY-HOST", static_cast<int32_t>(lanesPrimaryPhyHost));
    if (externalPhyType != 0) {
        if (const u32 status = GetExternalPhySummary(w))
            return status;
    }
    result = w.GetJsonString();
    return 0;
}
