// Adapter_Oskaland's PCIe receive commands: the receive status of one PCIe
// lane, its eye height and width, and its full eye plot. PCIe lane L is
// SerDes 2L + 1 of the SerDes library; the eye scans switch ASPM off on both
// ends of the link first (and leave it off).
#include <list>
#include <string>

#include "adapter_oskaland.h"
#include "json_writer.h"
#include "number_word.h"
#include "oskaland_words.h"
#include "pcie_link.h"
#include "phy_ctrl_status.h"
#include "zel_os.h"

namespace {

constexpr u16 kLastPcieLane = 15;
const char *const kEmptyObject = "{\r\n}";

u16 PcieSerdes(const std::string &lane) { return static_cast<u16>(2 * CheckedDecimal(lane) + 1); }

bool IsPcieLane(const std::string &value)
{
    return ReadDecimal(value, kLastPcieLane);
}

} // namespace

u32 Adapter_Oskaland::PCIeRxGetStatus(std::list<std::string> words, std::string &result)
{
    OskalandWords read({{"L:", IsPcieLane}}, OskalandWords::Style::kLenient, false);
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    if (const u32 status = serdes->PCIeRxGetStatus(PcieSerdes(read.Value("L:")), result))
        return status;
    return result == kEmptyObject ? ZEL_NOT_IMPLEMENTED : 0;
}

// The eye scans of one PCIe lane: "NA" sizes past the negotiated width,
// else ASPM off and the capture (size or plot).
u32 Adapter_Oskaland::PcieEyeScan(const std::list<std::string> &words, std::string &result, bool plot)
{
    // Only the plot takes X-RES; the size scan always runs at 128.
    OskalandWords read = OskalandWords::EyeReader({"L:", IsPcieLane}, {"32", "64", "128"});
    std::list<std::string> taken = words;
    if (!plot)
        taken.remove_if([](const std::string &word) { return word.rfind("X-RES:", 0) == 0; });
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, taken, {"L:"}, serdes))
        return status;
    OskalandWords::Eye eye = {1000000LL, 1000000LL, static_cast<u16>(plot ? 2 : 4), 64};
    if (!read.ReadEye(eye))
        return 1;
    if (!plot)
        eye.xResolution = 128;

    Phy *current = getCurrentPhy();
    PCIeLink *link = current ? current->getPCIeLinkObj() : nullptr;
    if (!link)
        return ZEL_NOT_IMPLEMENTED;
    float speed = 0;
    u32 width = 0;
    std::string aspm = "UNKNOWN";
    if (const u32 status = link->GetLinkStatusRoot(speed, width, aspm))
        return status;
    const u32 lane = static_cast<u32>(CheckedDecimal(read.Value("L:")));
    if (lane >= width) {
        JSONWriter w;
        w.AddKeyValue("EYE-HEIGHT", "NA");
        w.AddKeyValue("EYE-WIDTH", "NA");
        result = w.GetJsonString();
        return 0;
    }
    if (aspm != "DISABLED") {
        if (const u32 status = link->SetPCIeLinkASPMState("DISABLED"))
            return status;
        ZelDelayMilliseconds(1);
    }
    if (const u32 status = serdes->RxGetEyeData(PcieSerdes(read.Value("L:")), eye.minDwell, eye.maxDwell, eye.yStep,
                                                eye.xResolution, true, plot, result))
        return status;
    return result == kEmptyObject ? ZEL_NOT_IMPLEMENTED : 0;
}

u32 Adapter_Oskaland::PCIeRxGetVOM(std::list<std::string> words, std::string &result)
{
    return PcieEyeScan(words, result, false);
}

u32 Adapter_Oskaland::PCIeRxGetEye(std::list<std::string> &words, std::string &result)
{
    return PcieEyeScan(words, result, true);
}
