// The PCIe link component's upstream-port operations.
#include "pcie_link.h"

#include "adapter.h"

namespace {

constexpr u32 kPcieCapability = 0x10;
constexpr u32 kLinkCapabilities = 3, kLinkControlStatus = 4, kLinkControl2Status2 = 12;
constexpr u32 kRetrainLink = 1u << 5;
constexpr u32 kLinkActiveReporting = 1u << 20;
constexpr u32 kLinkActive = 1u << 29;
// Write-one-to-clear status bits read back with their word: Link Bandwidth
// Management and Link Autonomous Bandwidth Status (dword 4), Link
// Equalization Request (dword 12). A read-modify-write writes them as 0 so
// that it does not clear them on the way.
constexpr u32 kWriteOneToClear[13] = {0, 0, 0, 0, 0xC0000000u, 0, 0, 0, 0, 0, 0, 0, 0x00200000u};

constexpr float kSpeeds[] = {2.5f, 5.0f, 8.0f, 16.0f};
constexpr int kWidths[] = {1, 2, 4, 8, 12, 16, 32};

float SpeedOfCode(u32 code)
{
    return code >= 1 && code <= 4 ? kSpeeds[code - 1] : 0.0f;
}

} // namespace

const char *PCIeAspmText(u32 code)
{
    static const char *const kTexts[] = {"DISABLED", "L0S", "L1", "L0S-AND-L1"};
    return kTexts[code & 3];
}

u32 PCIeLink::ReadRoot(u32 dword, u32 &value)
{
    return adapter_->ReadPCIeConfigSpaceParent(kPcieCapability, dword, value);
}

u32 PCIeLink::WriteRoot(u32 dword, u32 value)
{
    if (dword < sizeof(kWriteOneToClear) / sizeof(kWriteOneToClear[0]))
        value &= ~kWriteOneToClear[dword];
    return adapter_->WritePCIeConfigSpaceParent(kPcieCapability, dword, value);
}

u32 PCIeLink::GetLinkStatusRoot(float &speed, u32 &width, std::string &aspm)
{
    u32 word = 0;
    const u32 status = ReadRoot(kLinkControlStatus, word);
    if (status != 0)
        return status;
    aspm = PCIeAspmText(word & 3);
    width = (word >> 20) & 0x3F;
    speed = SpeedOfCode((word >> 16) & 0xF);
    return 0;
}

u32 PCIeLink::RetrainLink()
{
    u32 word = 0;
    const u32 status = ReadRoot(kLinkControlStatus, word);
    if (status != 0)
        return status;
    return WriteRoot(kLinkControlStatus, word | kRetrainLink);
}

u32 PCIeLink::GetDataLinkLayerActiveReportingCapability(bool &capable)
{
    u32 word = 0;
    const u32 status = ReadRoot(kLinkCapabilities, word);
    if (status == 0)
        capable = (word & kLinkActiveReporting) != 0;
    return status;
}

u32 PCIeLink::GetDataLinkLayerStatus(bool &active)
{
    u32 word = 0;
    const u32 status = ReadRoot(kLinkControlStatus, word);
    if (status == 0)
        active = (word & kLinkActive) != 0;
    return status;
}

u32 PCIeLink::GetRootCapability(bool &linkActiveReporting, std::list<float> &speeds, std::list<int> &widths,
                                std::list<std::string> &aspmStates)
{
    u32 word = 0;
    const u32 status = ReadRoot(kLinkCapabilities, word);
    if (status != 0)
        return status;
    const u32 maxSpeed = word & 0xF;
    if (maxSpeed >= 1 && maxSpeed <= 4) {
        for (u32 code = 1; code <= maxSpeed; code++)
            speeds.push_back(kSpeeds[code - 1]);
    } else {
        speeds.push_back(0.0f);
    }
    const int maxWidth = (int)((word >> 4) & 0x3F);
    bool standard = false;
    for (int width : kWidths)
        standard = standard || width == maxWidth;
    if (standard) {
        for (int width : kWidths) {
            if (width <= maxWidth)
                widths.push_back(width);
        }
    } else {
        widths.push_back(0);
    }
    const u32 aspm = (word >> 10) & 3;
    if (aspm != 0)
        aspmStates.push_back(PCIeAspmText(aspm));
    aspmStates.push_back("NO-SUPPORT");
    linkActiveReporting = (word & kLinkActiveReporting) != 0;
    return 0;
}

u32 PCIeLink::RootOffers(float speed, u32 width)
{
    bool capable = false;
    std::list<float> speeds;
    std::list<int> widths;
    std::list<std::string> aspm;
    const u32 status = GetRootCapability(capable, speeds, widths, aspm);
    if (status != 0)
        return status;
    bool offered = false;
    if (speed != 0) {
        for (float each : speeds)
            offered = offered || each == speed;
    } else {
        for (int each : widths)
            offered = offered || (u32)each == width;
    }
    return offered ? 0 : 1;
}

u32 PCIeLink::SetPCIeLinkSpeed(float speed)
{
    u32 code = 0;
    for (u32 i = 0; i < 4; i++) {
        if (speed == kSpeeds[i])
            code = i + 1;
    }
    if (code == 0)
        return 1;
    u32 status = RootOffers(speed, 0);
    if (status != 0)
        return status;
    u32 word = 0;
    if ((status = ReadRoot(kLinkControl2Status2, word)) != 0)
        return status;
    if ((status = WriteRoot(kLinkControl2Status2, (word & ~0xFu) | code)) != 0)
        return status;
    return RetrainLink();
}

u32 PCIeLink::SetAspmBothEnds(const std::string &state, const std::function<u32(const WordChange &)> &modifyAdapter)
{
    const bool disable = state == "DISABLED";
    if (!disable && state != "L1")
        return 1;
    const WordChange change = [disable](u32 word) { return disable ? word & ~3u : (word & ~1u) | 2u; };
    auto upstreamSide = [&] {
        u32 word = 0;
        const u32 status = ReadRoot(kLinkControlStatus, word);
        return status != 0 ? status : WriteRoot(kLinkControlStatus, change(word));
    };
    u32 status = disable ? modifyAdapter(change) : upstreamSide();
    if (status == 0)
        status = disable ? upstreamSide() : modifyAdapter(change);
    return status;
}
