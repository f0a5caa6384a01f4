// Adapter_Oskaland's PHY commands: "LINK RESTART-AUTO-NEG" and "LINK
// GET-PHY-ABILITIES" (the PHY types, FEC options and capability switches
// the firmware reports for a report mode).
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "json_writer.h"
#include "oskaland_words.h"

namespace {

struct ReportMode {
    const char *word;
    u16 mode;
};
constexpr ReportMode kReportModes[] = {{"NVM", 0}, {"NO-MEDIA", 0}, {"MEDIA", 2}, {"SW", 4}, {"SOFTWARE", 4}};
constexpr u16 kDefaultReportMode = 2;

struct NamedBit {
    u8 mask;
    const char *name;
};
constexpr NamedBit kFecOptions[] = {
    {0x01, "10G-BASE-R-FEC-ADVERTISED"}, {0x02, "10G-BASE-R-FEC-REQUESTED"}, {0x04, "RS-528-FEC-REQUESTED"},
    {0x08, "25G-BASE-R-FEC-REQUESTED"},  {0x10, "RS-544-FEC-REQUESTED"},     {0x40, "RS-528-FEC-ADVERTISED"},
    {0x80, "25G-BASE-R-FEC-ADVERTISED"}};
constexpr NamedBit kCapabilitySwitches[] = {
    {0x08, "LINK-MODE"}, {0x10, "AN-MODE"}, {0x20, "QUALIFIED-MODULE"}, {0x40, "LESM-ENABLED"}, {0x80, "AUTO-FEC"}};

const ReportMode *FindReportMode(const std::string &word)
{
    for (const ReportMode &m : kReportModes)
        if (word == m.word)
            return &m;
    return nullptr;
}

} // namespace

u32 Adapter_Oskaland::RestartLink(std::list<std::string> &words, std::string &)
{
    OskalandWords strict({}, OskalandWords::Style::kStrict);
    if (strict.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->AQRestartLink() : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::GetPhyAbilities(std::list<std::string> &words, std::string &result)
{
    OskalandWords read({{"TYPE:", [](const std::string &v) { return FindReportMode(v) != nullptr; }}});
    if (read.Read(*this, words) != 0)
        return 1;
    const u16 mode = read.Has("TYPE:") ? FindReportMode(read.Value("TYPE:"))->mode : kDefaultReportMode;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    ozuk_aqc_get_phy_caps_data caps{};
    const u32 code = queue->GetAQPhyAbilities(false, mode, caps);
    const u8 *bytes = reinterpret_cast<const u8 *>(&caps);
    u64 low = 0, high = 0;
    for (int i = 0; i < 8; i++) {
        low |= static_cast<u64>(bytes[i]) << (8 * i);
        high |= static_cast<u64>(bytes[8 + i]) << (8 * i);
    }
    std::vector<std::string> types, fec;
    for (size_t bit = 0; bit < phyTypeNamesLow.size() && bit < 64; bit++)
        if (low >> bit & 1)
            types.push_back(phyTypeNamesLow[bit]);
    for (size_t bit = 0; bit < phyTypeNamesHigh.size() && bit < 64; bit++)
        if (high >> bit & 1)
            types.push_back(phyTypeNamesHigh[bit]);
    for (const NamedBit &b : kFecOptions)
        if (bytes[34] & b.mask)
            fec.push_back(b.name);
    JSONWriter w;
    w.AddKeyValue("ERROR-CODE", code == 0 ? std::string("NO ERROR") : queue->GetAQErrorCode(static_cast<u16>(code)));
    w.AddKeyValue("PHY-ABILITIES", types);
    w.AddKeyValue("FEC-ABILITIES", fec);
    for (const NamedBit &b : kCapabilitySwitches)
        w.AddKeyValue(b.name, (bytes[16] & b.mask) != 0);
    result = w.GetJsonString();
    return 0;
}
