// Adapter_PalmgateNS's PHY abilities and configuration: "LINK
// GET-VALID-LINK-MODES", "GET-PHY-ABILITIES", "SET-PCS-CONFIG" (a speed, a
// PHY type and a FEC choice checked against each other, then sent as the
// firmware's 24-byte configuration), "SET-FEC-REQUESTED" and "SET-PMD" (the
// QLLN PHY's).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "palmgate_words.h"

namespace {

constexpr u32 kRefused = 1;
constexpr char kEmptyObject[] = "{\r\n}";
constexpr u8 kConfigFlags = 0x28, kLesmFlag = 0x40, kAutoFecFlag = 0x80;
constexpr u32 kHighIndex = 64;

struct ReportMode {
    const char *word;
    u16 mode;
};
constexpr ReportMode kReportModes[] = {{"NVM", 0}, {"NO-MEDIA", 0}, {"MEDIA", 2}, {"SW", 4}, {"SOFTWARE", 4}};

struct NamedBit {
    unsigned bit;
    const char *name;
};
constexpr NamedBit kFecAbilities[] = {{0, "10G-BASE-R-FEC-ADVERTISED"}, {1, "10G-BASE-R-FEC-REQUESTED"},
                                      {2, "RS-528-FEC-REQUESTED"},      {3, "25G-BASE-R-FEC-REQUESTED"},
                                      {4, "RS-544-FEC-REQUESTED"},      {6, "RS-528-FEC-ADVERTISED"},
                                      {7, "25G-BASE-R-FEC-ADVERTISED"}};
constexpr NamedBit kAbilityFlags[] = {
    {3, "LINK-MODE"}, {4, "AN-MODE"}, {5, "QUALIFIED-MODULE"}, {6, "LESM-ENABLED"}, {7, "AUTO-FEC"}};

// The FEC choices in the order of a speed's row.
enum Fec { kNo, kRequestBaseR, kAdvertiseBaseR, kRequestRs528, kAdvertiseRs528, kRequestRs544, kFecChoices };
constexpr const char *kFecWords[kFecChoices] = {"NO",           "REQUEST-BASE-R",   "ADVERTISE-BASE-R",
                                                "REQUEST-RS-528", "ADVERTISE-RS-528", "REQUEST-RS-544"};

// A FEC choice's options byte at a speed: for any PHY type of the speed,
// and what a CR or KR type adds; kNever refuses the choice, kCrKrOnly
// refuses it for the other types.
constexpr int kNever = -1, kCrKrOnly = -2;
struct FecOption {
    int any;
    u8 crKr;
};
struct SpeedRow {
    const char *word;
    u32 firstIndex, lastIndex;
    const char *cr, *kr; // the speed's CR and KR type names, or none
    FecOption fec[kFecChoices];
};
// The 50G range starts at 36, past "40G-XLAUI" (35), a 40-gigabit type.
constexpr SpeedRow kSpeeds[] = {
    {"100M", 0, 1, nullptr, nullptr, {{0, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}}},
    {"1G", 2, 6, nullptr, nullptr, {{0, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}}},
    {"10G", 12, 18, nullptr, nullptr, {{0, 0}, {0x03, 0}, {0x01, 0}, {kNever, 0}, {kNever, 0}, {kNever, 0}}},
    {"25G", 19, 29, "25GBASE-CR1", "25GBASE-KR1",
     {{0, 0}, {0x08, 0x80}, {kCrKrOnly, 0x80}, {0x04, 0x40}, {kCrKrOnly, 0x40}, {kNever, 0}}},
    {"50G", 36, 50, "50GBASE-CR2", "50GBASE-KR2",
     {{0, 0}, {0x08, 0x80}, {kCrKrOnly, 0x80}, {0x04, 0x40}, {kCrKrOnly, 0x40}, {0x10, 0}}},
    {"100G", 51, 68, nullptr, nullptr, {{0, 0}, {kNever, 0}, {kNever, 0}, {0x04, 0}, {kNever, 0}, {0x10, 0}}},
};

// The FEC options of a choice for a PHY type at a speed; false when refused.
bool FecOptions(const SpeedRow &speed, Fec fec, const std::string &mode, u8 &options)
{
    const FecOption &option = speed.fec[fec];
    const bool crKr = (speed.cr && mode == speed.cr) || (speed.kr && mode == speed.kr);
    if (option.any == kNever || (option.any == kCrKrOnly && !crKr))
        return false;
    options = (u8)((option.any >= 0 ? option.any : 0) | (crKr ? option.crKr : 0));
    return true;
}

template <size_t N> const char *const *FindWord(const char *const (&words)[N], const std::string &word)
{
    return std::find_if(std::begin(words), std::end(words), [&](const char *w) { return word == w; });
}

// The words of the QLLN PHY's FEC and PMD handlers: "PHY:" only for "QLLN",
// "SIDE:LINE", and words without a colon (also empty ones) as value words;
// any other word with a colon is refused.
u32 ReadValueWords(CAdapter &adapter, const std::list<std::string> &words, std::vector<std::string> &values)
{
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(adapter, {"QLLN"})}, {"SIDE:", PalmgateWords::SideLine()}},
                             PalmgateWords::Others::kRefuse, [&values](const std::string &word) -> u32 {
                                 if (word.find(':') != std::string::npos)
                                     return kRefused;
                                 values.push_back(word);
                                 return 0;
                             });
    if (const u32 status = read.Read(words))
        return status;
    return values.empty() ? kRefused : 0;
}

} // namespace

u32 Adapter_PalmgateNS::GetValidLinkModes(std::list<std::string> &words, std::string &out)
{
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)}, {"SIDE:", PalmgateWords::SideLine()}});
    if (const u32 status = read.Read(words))
        return status;
    AdminQueueCtrlStatus *queue = CurrentQueue();
    return queue ? queue->GetAQPhyAbilitiesNoMedia(out) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::GetPhyAbilities(std::list<std::string> &words, std::string &out)
{
    u16 mode = 2;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"TYPE:", [&mode](const std::string &type) -> u32 {
                                   for (const ReportMode &m : kReportModes) {
                                       if (type == m.word) {
                                           mode = m.mode;
                                           return 0;
                                       }
                                   }
                                   return kRefused;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    ozuk_aqc_get_phy_caps_data record{};
    const u32 code = queue->GetAQPhyAbilities(false, mode, record);
    if (code != 0)
        std::memset(&record, 0, sizeof(record));
    std::vector<std::string> types, fecs;
    for (size_t bit = 0; bit < 64 && bit < phyTypeNamesLow.size(); bit++) {
        if (record.phy_type_low >> bit & 1)
            types.push_back(phyTypeNamesLow[bit]);
    }
    for (size_t bit = 0; bit < 64 && bit < phyTypeNamesHigh.size(); bit++) {
        if (record.phy_type_high >> bit & 1)
            types.push_back(phyTypeNamesHigh[bit]);
    }
    for (const NamedBit &fec : kFecAbilities) {
        if (record.link_fec_options >> fec.bit & 1)
            fecs.push_back(fec.name);
    }
    JSONWriter w;
    w.AddKeyValue("ERROR-CODE", code == 0 ? std::string("NO ERROR") : queue->ReturnCodeText(code));
    w.AddKeyValue("PHY-ABILITIES", types);
    w.AddKeyValue("FEC-ABILITIES", fecs);
    for (const NamedBit &flag : kAbilityFlags)
        w.AddKeyValue(flag.name, (record.caps >> flag.bit & 1) != 0);
    out = w.GetJsonString();
    return out == kEmptyObject ? ZEL_NOT_IMPLEMENTED : 0;
}

u32 Adapter_PalmgateNS::SetPhyConfig(std::list<std::string> &words, std::string &)
{
    std::string mode, speed, fec, autoFec, lesm;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"MODE:", PalmgateWords::Store(mode)},
                              {"SPD:", PalmgateWords::Store(speed)},
                              {"FEC:", PalmgateWords::Store(fec)},
                              {"AFEC:", PalmgateWords::Store(autoFec)},
                              {"LESM:", PalmgateWords::Store(lesm)}});
    if (const u32 status = read.Read(words))
        return status;
    if (externalPhyType == PHY_TYPE_QLLN) {
        Phy *current = getCurrentPhy();
        LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
        return link ? link->SetPCSConfig(speed, "NA", "NA", fec, mode) : ZEL_NOT_IMPLEMENTED;
    }
    const SpeedRow *row = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                       [&](const SpeedRow &r) { return speed == r.word; });
    const char *const *fecWord = FindWord(kFecWords, fec);
    if (row == std::end(kSpeeds) || fecWord == std::end(kFecWords))
        return kRefused;

    ozuk_aqc_set_phy_cfg_data record{};
    u32 index = 0;
    // "RESERVED" names no PHY type, though it stands in the lists.
    const auto low = std::find(phyTypeNamesLow.begin(), phyTypeNamesLow.end(), mode);
    const auto high = std::find(phyTypeNamesHigh.begin(), phyTypeNamesHigh.end(), mode);
    if (mode == "RESERVED") {
        return kRefused;
    } else if (low != phyTypeNamesLow.end() && low - phyTypeNamesLow.begin() < 64) {
        index = (u32)(low - phyTypeNamesLow.begin());
        record.phy_type_low = 1ull << index;
    } else if (high != phyTypeNamesHigh.end() && high - phyTypeNamesHigh.begin() < 64) {
        const u32 bit = (u32)(high - phyTypeNamesHigh.begin());
        record.phy_type_high = 1ull << bit;
        index = kHighIndex + bit;
    } else {
        return kRefused;
    }
    u8 options = 0;
    if (index < row->firstIndex || index > row->lastIndex ||
        !FecOptions(*row, (Fec)(fecWord - std::begin(kFecWords)), mode, options))
        return kRefused;
    record.caps = (u8)(kConfigFlags | (lesm == "TRUE" ? kLesmFlag : 0) | (autoFec == "TRUE" ? kAutoFecFlag : 0));
    record.link_fec_opt = options;
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->AQSetPhyConfigOzuk(record) : ZEL_NOT_IMPLEMENTED;
}

// The value word decides: "TRUE" requests FEC, "FALSE" withdraws it.
u32 Adapter_PalmgateNS::SetFecRequested(std::list<std::string> &words)
{
    std::vector<std::string> values;
    if (const u32 status = ReadValueWords(*this, words, values))
        return status;
    const std::string &value = values.back();
    if (!PalmgateWords::IsBool(value))
        return kRefused;
    QuillonPortText();
    Phy *current = getCurrentPhy();
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->SetFECRequested(value == "TRUE") : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::SetPMD(std::list<std::string> &words)
{
    std::vector<std::string> values;
    if (const u32 status = ReadValueWords(*this, words, values))
        return status;
    if (AdminQueueCtrlStatus *queue = JastroQueue())
        queue->AQEnableLinkManagement(false, true);
    QuillonPortText();
    Phy *current = getCurrentPhy();
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->SetPMD(values.back()) : ZEL_NOT_IMPLEMENTED;
}
