// Adapter_Oskaland's PHY commands: "LINK RESTART-AUTO-NEG", "LINK
// GET-VALID-LINK-MODES", "LINK GET-PHY-ABILITIES" (the PHY types, FEC options
// and capability switches the firmware reports for a report mode), "LINK
// SET-PCS-CONFIG" (one speed, mode and FEC choice that must agree) and the
// free-list PHY configuration.
#include <cstring>
#include <initializer_list>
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

// SET-PCS-CONFIG: per speed the PHY-type indexes it takes and the FEC
// options byte of each FEC choice. Two modes of a speed take extra bits
// (special); some choices only those two modes take (specialOnly).
struct FecRule {
    const char *fec;
    u8 options, special;
    bool specialOnly;
};
struct SpeedRule {
    const char *speed;
    u32 firstIndex, lastIndex;
    const char *specialModes[2];
    std::vector<FecRule> fec;
};
const FecRule kNoFec = {"NO", 0, 0, false};
const std::vector<FecRule> kBaseRAndRs528 = {kNoFec,
                                             {"REQUEST-BASE-R", 0x08, 0x80, false},
                                             {"ADVERTISE-BASE-R", 0x00, 0x80, true},
                                             {"REQUEST-RS-528", 0x04, 0x40, false},
                                             {"ADVERTISE-RS-528", 0x00, 0x40, true}};
std::vector<FecRule> With(std::vector<FecRule> rules, const FecRule &more)
{
    rules.push_back(more);
    return rules;
}
const SpeedRule kSpeedRules[] = {
    {"100M", 0, 1, {nullptr, nullptr}, {kNoFec}},
    {"1G", 2, 6, {nullptr, nullptr}, {kNoFec}},
    {"10G", 12, 18, {nullptr, nullptr}, {kNoFec, {"REQUEST-BASE-R", 0x03, 0, false}, {"ADVERTISE-BASE-R", 0x01, 0, false}}},
    {"25G", 19, 29, {"25GBASE-CR1", "25GBASE-KR1"}, kBaseRAndRs528},
    {"50G", 36, 50, {"50GBASE-CR2", "50GBASE-KR2"}, With(kBaseRAndRs528, {"REQUEST-RS-544", 0x10, 0, false})},
    {"100G", 51, 68, {nullptr, nullptr}, {kNoFec, {"REQUEST-RS-528", 0x04, 0, false}, {"REQUEST-RS-544", 0x10, 0, false}}},
};
constexpr u8 kLinkEnabled = 0x08, kModuleQualification = 0x20, kLesm = 0x40, kAutoFec = 0x80;

void Put64(u8 *at, u64 value)
{
    for (int i = 0; i < 8; i++)
        at[i] = static_cast<u8>(value >> (8 * i));
}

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

u32 Adapter_Oskaland::GetValidLinkModes(std::list<std::string> &words, std::string &result)
{
    OskalandWords lenient({});
    if (lenient.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->GetAQPhyAbilitiesNoMedia(result) : ZEL_NOT_IMPLEMENTED;
}

// The index of a PHY-type name: the low table first (0-63), then the high
// one (64 and up); false for a name in neither.
bool Adapter_Oskaland::PhyTypeIndex(const std::string &name, u32 *index) const
{
    for (size_t i = 0; i < phyTypeNamesLow.size() && i < 64; i++) {
        if (phyTypeNamesLow[i] == name) {
            *index = static_cast<u32>(i);
            return true;
        }
    }
    for (size_t i = 0; i < phyTypeNamesHigh.size() && i < 64; i++) {
        if (phyTypeNamesHigh[i] == name) {
            *index = static_cast<u32>(64 + i);
            return true;
        }
    }
    return false;
}

u32 Adapter_Oskaland::SetPhyConfig(std::list<std::string> &words, std::string &)
{
    OskalandWords read({{"SPD:", nullptr}, {"MODE:", nullptr}, {"FEC:", nullptr}, {"AFEC:", nullptr}, {"LESM:", nullptr}});
    if (read.Read(*this, words) != 0)
        return 1;
    const SpeedRule *speed = nullptr;
    for (const SpeedRule &rule : kSpeedRules)
        if (read.Value("SPD:") == rule.speed)
            speed = &rule;
    u32 index = 0;
    if (!speed || !read.Has("MODE:") || !PhyTypeIndex(read.Value("MODE:"), &index) || index < speed->firstIndex ||
        index > speed->lastIndex)
        return 1;
    const std::string &mode = read.Value("MODE:");
    const bool special = (speed->specialModes[0] && mode == speed->specialModes[0]) ||
                         (speed->specialModes[1] && mode == speed->specialModes[1]);
    const FecRule *fec = nullptr;
    for (const FecRule &rule : speed->fec)
        if (read.Value("FEC:") == rule.fec)
            fec = &rule;
    if (!fec || (fec->specialOnly && !special))
        return 1;
    u8 config[24] = {};
    Put64(index < 64 ? config : config + 8, 1ull << (index % 64));
    config[16] = kLinkEnabled | kModuleQualification | (read.Value("LESM:") == "TRUE" ? kLesm : 0) |
                 (read.Value("AFEC:") == "TRUE" ? kAutoFec : 0);
    config[22] = static_cast<u8>(fec->options | (special ? fec->special : 0));
    return SendPhyConfig(config);
}

u32 Adapter_Oskaland::SendPhyConfig(const u8 (&config)[24])
{
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    ozuk_aqc_set_phy_cfg_data record;
    static_assert(sizeof(record) == sizeof(config));
    std::memcpy(&record, config, sizeof(record));
    return queue->AQSetPhyConfigOzuk(record);
}

u32 Adapter_Oskaland::SetPhyConfigRaw(std::list<std::string> &words, std::string &)
{
    OskalandWords read({{"MODE:", nullptr}, {"FEC:", nullptr}, {"EN:", nullptr}, {"AUTO:", nullptr},
                        {"LESM:", nullptr}, {"AFEC:", nullptr}});
    if (read.Read(*this, words) != 0 || read.Value("MODE:").empty() || read.Value("FEC:").empty())
        return 1;
    u8 config[24] = {};
    const std::pair<const char *, u8> switches[] = {{"EN:", kLinkEnabled}, {"AUTO:", kModuleQualification},
                                                    {"LESM:", kLesm}, {"AFEC:", kAutoFec}};
    for (const auto &[prefix, bit] : switches) {
        if (!OskalandWords::IsBool(read.Value(prefix)))
            return 1;
        if (OskalandWords::ToBool(read.Value(prefix)))
            config[16] |= bit;
    }
    auto names = [](const std::string &list) {
        std::vector<std::string> parts(1);
        for (char c : list) {
            if (c == ',')
                parts.emplace_back();
            else
                parts.back() += c;
        }
        return parts;
    };
    for (const std::string &name : names(read.Value("FEC:"))) {
        if (name == "NO") {
            config[22] = 0;
            break;
        }
        const NamedBit *bit = nullptr;
        for (const NamedBit &b : kFecOptions)
            if (name == b.name)
                bit = &b;
        if (!bit)
            return 1;
        config[22] |= bit->mask;
    }
    u64 low = 0, high = 0;
    for (const std::string &name : names(read.Value("MODE:"))) {
        u32 index = 0;
        if (!PhyTypeIndex(name, &index))
            return 1;
        (index < 64 ? low : high) |= 1ull << (index % 64);
    }
    Put64(config, low);
    Put64(config + 8, high);
    return SendPhyConfig(config);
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
    w.AddKeyValue("ERROR-CODE", code == 0 ? std::string("NO ERROR") : queue->ReturnCodeText(code));
    w.AddKeyValue("PHY-ABILITIES", types);
    w.AddKeyValue("FEC-ABILITIES", fec);
    for (const NamedBit &b : kCapabilitySwitches)
        w.AddKeyValue(b.name, (bytes[16] & b.mask) != 0);
    result = w.GetJsonString();
    return 0;
}
