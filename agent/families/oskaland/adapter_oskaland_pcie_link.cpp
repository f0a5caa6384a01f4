// Adapter_Oskaland's PCIe link report: the root port's capabilities and the
// link's current state from the root port, the adapter's timers, own link
// capabilities, equalisation phases, lanes, retimers, counters and AER
// lists from its link-control block and configuration space.
#include <cstdio>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "json_writer.h"
#include "pcie_link.h"
#include "pcie_link_report.h"

namespace {

// A float as at most nine significant digits, no trailing zeros or point.
std::string FloatText(float value, const char *unit)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*g%s", 9, static_cast<double>(value), unit);
    return text;
}

// The adapter's own link capability fields (link-capabilities register).
const std::vector<float> kOwnSpeeds[5] = {{}, {2.5f}, {2.5f, 5}, {2.5f, 5, 8}, {2.5f, 5, 8, 16}};
const char *const kL0sExit[8] = {"0ns to 64ns",   "64ns to 128ns", "128ns to 256ns", "256ns to 512ns",
                                 "512ns to 1us",  "1us to 2us",    "2us to 4us",     "> 4us"};
const char *const kL1Exit[8] = {"0us to 1us",   "1us to 2us",   "2us to 4us",   "4us to 8us",
                                "8us to 16us",  "16us to 32us", "32us to 64us", "> 64us"};

std::vector<int> OwnWidths(u32 code)
{
    switch (code) {
    case 1: return {1};
    case 4: return {1, 4};
    case 8: return {1, 4, 8};
    case 16: return {1, 4, 8, 16};
    default: return {};
    }
}

// The replay timer's field scaled to the current speed; -1 at an unknown one.
float ScaledReplay(float field, float speed)
{
    const struct {
        float speed, factor;
    } kScales[] = {{16, 0.5f}, {8, 1}, {5, 2}, {2.5f, 4}};
    for (const auto &scale : kScales) {
        if (speed == scale.speed)
            return field * scale.factor;
    }
    return -1;
}

} // namespace

u32 Adapter_Oskaland::GetPCIeLinkCapabilities(JSONWriter &writer)
{
    Phy *current = getCurrentPhy();
    PCIeLink *link = current ? current->getPCIeLinkObj() : nullptr;
    if (!link)
        return ZEL_NOT_IMPLEMENTED;
    u32 word = 0;
    if (const u32 status = link->GetLinkCapability(word))
        return status;
    const u32 speedCode = word & 0xF;
    writer.AddKeyValue("SUPPORTED-LINK-SPEEDS", speedCode <= 4 ? kOwnSpeeds[speedCode] : std::vector<float>{});
    const std::vector<int> widths = OwnWidths((word >> 4) & 0x3F);
    writer.AddKeyValue("SUPPORTED-LINK-WIDTHS", std::vector<int32_t>(widths.begin(), widths.end()));
    std::vector<std::string> aspm;
    if (const u32 code = (word >> 10) & 3)
        aspm.push_back(PCIeAspmText(code));
    aspm.push_back("NO-SUPPORT");
    writer.AddKeyValue("SUPPORTED-ASPM-STATES", aspm);
    writer.AddKeyValue("L0S-EXIT-LATENCY", kL0sExit[(word >> 12) & 7]);
    writer.AddKeyValue("L1-EXIT-LATENCY", kL1Exit[(word >> 15) & 7]);
    return 0;
}

u32 Adapter_Oskaland::PCIeLinkGetStatus(std::list<std::string> words, std::string &result)
{
    for (const std::string &word : words) {
        if (word == "A:JTAG")
            return ZEL_NOT_IMPLEMENTED;
        if (word != "A:HOST")
            return 1;
    }
    Phy *current = getCurrentPhy();
    PCIeLink *link = current ? current->getPCIeLinkObj() : nullptr;
    if (!link)
        return ZEL_NOT_IMPLEMENTED;

    JSONWriter w;
    if (const u32 status = AddPcieRootCapability(*link, w))
        return status;

    // A failed read of the current link is reported as no link at all.
    float speed = 0;
    u32 width = 0;
    std::string aspm;
    if (link->GetLinkStatusRoot(speed, width, aspm) != 0) {
        speed = 0;
        width = 0;
        aspm.clear();
    }
    w.AddKeyValue("SPEED", FloatText(speed, " GT/s"));
    w.AddKeyValue("LINK-WIDTH", width);
    w.AddKeyValue("CURRENT-ASPM-STATE", aspm);

    float replay = 0, ack = 0;
    if (const u32 status = link->GetReplayTimer(replay))
        return status;
    w.AddKeyValue("REPLAY-TIMER", FloatText(ScaledReplay(replay, speed), " us"));
    if (const u32 status = link->GetLinkACKTimer(ack))
        return status;
    w.AddKeyValue("ACK-TIMER", FloatText(ack, " cycles"));
    if (const u32 status = GetPCIeLinkCapabilities(w))
        return status;

    // The remaining reads, each adding its key; the first failure ends the report.
    if (const u32 status = AddPcieDeviceReport(*link, w, true))
        return status;
    result = w.GetJsonString();
    return 0;
}
