// The YSKA copper link control: every setting through the Halvik PHY
// interface, words checked against their lists before any PHY access.
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "adapter.h"
#include "base_t_link_ctrl_variants.h"
#include "tqm7740_api_cmdhandler.h"

namespace {

// 0 when the interface's result has no failure in its low 16 bits, else 1.
u32 Outcome(u32 result)
{
    return (result & 0xFFFF) ? 1 : 0;
}

// Speed words of a comma list → flags; false at the first word outside them.
template <size_t N> bool Flags(const std::string &list, const char *const (&words)[N], u8 (&flags)[N])
{
    for (u8 &flag : flags)
        flag = 0;
    for (const std::string &word : BaseTWords(list)) {
        size_t found = N;
        for (size_t k = 0; k < N; k++)
            if (word == words[k])
                found = k;
        if (found == N)
            return false;
        flags[found] = 1;
    }
    return true;
}

constexpr const char *kAnWords[] = {"10G", "5G", "2.5G", "1G", "100M"};
constexpr const char *kFrWords[] = {"10G", "5G", "2.5G"};

// Two-choice words: the word and the two values it sends.
struct Choice {
    const char *word;
    u8 first;
    u8 second;
};
constexpr Choice kMsChoices[] = {{"AUTO", 0, 0}, {"MASTER", 1, 1}, {"SLAVE", 1, 0}};
constexpr Choice kMdixChoices[] = {{"AUTO", 0, 0}, {"NOSWAP", 1, 0}, {"SWAP", 1, 1}};

template <size_t N> const Choice *FindChoice(const Choice (&choices)[N], const std::string &word)
{
    for (const Choice &choice : choices)
        if (word == choice.word)
            return &choice;
    return nullptr;
}

// EEE speed words → which of the four modes (10G, 5G, 2.5G, 1G/100M) they set.
struct EeeSpeed {
    const char *word;
    int slot;
};
constexpr EeeSpeed kEeeSpeeds[] = {{"10G", 0}, {"5G", 1}, {"2.5G", 2}, {"1G", 3}, {"100M", 3}};
struct EeeMode {
    const char *word;
    u8 mode;
};
constexpr EeeMode kEeeModes[] = {{"NO-EEE", 0}, {"IEEE-EEE", 1}};

// A decimal integer with an optional sign, the whole text.
bool Integer(const std::string &text, long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && !std::isspace((unsigned char)text[0]);
}

} // namespace

BaseTLinkCtrlYSKA::BaseTLinkCtrlYSKA(CAdapter *adapter) : BaseTLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
}

u32 BaseTLinkCtrlYSKA::Current()
{
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    return port_;
}

u32 BaseTLinkCtrlYSKA::SetANCapabilities(std::string list)
{
    u8 f[std::size(kAnWords)];
    if (!Flags(list, kAnWords, f))
        return 1;
    TQM7740::TQM774x_set_speed_advertisement(Current(), f[0], f[1], f[2], f[3], f[4]);
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetFRCapabilities(std::string list)
{
    u8 f[std::size(kFrWords)];
    if (!Flags(list, kFrWords, f))
        return 1;
    TQM7740::TQM774x_set_FR_advertisement(Current(), f[0], f[1], f[2]);
    return 0;
}

u32 BaseTLinkCtrlYSKA::restartAn()
{
    TQM7740::TQM774x_restart_autoneg(Current());
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetPausedFrameMode(bool on)
{
    return Outcome(TQM7740::TQM774x_set_pause_frame_mode(Current(), on));
}

u32 BaseTLinkCtrlYSKA::ReplaceLineFaults(bool)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 BaseTLinkCtrlYSKA::SetLimitedReachMode(std::string mode, std::string kind)
{
    const bool valid = (mode == "ENABLE" || mode == "DISABLE") && (kind == "DYNAMIC" || kind == "FORCED");
    return valid ? ZEL_NOT_IMPLEMENTED : 1;
}

u32 BaseTLinkCtrlYSKA::Set1588Mode(bool on)
{
    return Outcome(TQM7740::TQM774x_set_1588(Current(), on));
}

u32 BaseTLinkCtrlYSKA::SoftReset()
{
    TQM7740::TQM774x_soft_reset(Current());
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetJumboPkt(bool on)
{
    return Outcome(TQM7740::TQM774x_set_JumboPacket_enable(Current(), on, on));
}

u32 BaseTLinkCtrlYSKA::SetMSConfig(std::string word)
{
    const Choice *choice = FindChoice(kMsChoices, word);
    if (!choice)
        return 1;
    TQM7740::TQM774x_set_ForcedMSConfig(Current(), choice->first, choice->second);
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetMDIX(std::string word)
{
    const Choice *choice = FindChoice(kMdixChoices, word);
    if (!choice)
        return 1;
    TQM7740::TQM774x_set_ForceMDIX(Current(), choice->first, choice->second);
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetPCSLoopback(std::string number)
{
    long type = 0;
    if (!Integer(number, &type) || type < 0 || type > 5)
        return 1;
    TQM7740::TQM774x_set_PCS_loopback(Current(), (u8)type, type != 0);
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetLowerTemperatureWarning(s16 level, s16 margin, s16 enable)
{
    return Outcome(TQM7740::TQM774x_set_lower_temp_warning_level(Current(), level, margin, enable));
}

u32 BaseTLinkCtrlYSKA::SetUpperTemperatureWarning(s16 level, s16 margin, s16 enable)
{
    return Outcome(TQM7740::TQM774x_set_upper_temp_warning_level(Current(), level, margin, enable));
}

u32 BaseTLinkCtrlYSKA::SetEeeMode(std::string speeds, std::string modes, u16 threshold)
{
    const std::vector<std::string> speedWords = BaseTWords(speeds), modeWords = BaseTWords(modes);
    std::vector<u8> modeValues;
    for (const std::string &word : modeWords) {
        const EeeMode *found = nullptr;
        for (const EeeMode &mode : kEeeModes)
            if (word == mode.word)
                found = &mode;
        if (!found)
            return 1;
        modeValues.push_back(found->mode);
    }
    if (speedWords.size() != modeWords.size())
        return 1;
    u8 slots[4] = {};
    for (size_t k = 0; k < speedWords.size(); k++) {
        const EeeSpeed *found = nullptr;
        for (const EeeSpeed &speed : kEeeSpeeds)
            if (speedWords[k] == speed.word)
                found = &speed;
        if (!found)
            return 1;
        slots[found->slot] = modeValues[k];
    }
    return Outcome(TQM7740::TQM774x_setup_EEE_mode(Current(), slots[3], slots[2], slots[1], slots[0], threshold));
}

u32 BaseTLinkCtrlYSKA::ClearEEEStat()
{
    return Outcome(TQM7740::TQM774x_Clear_EEE_Stat(Current()));
}

u32 BaseTLinkCtrlYSKA::TriggerFastRetrain()
{
    TQM7740::TQM774x_trigger_fast_retrain(Current());
    return 0;
}

u32 BaseTLinkCtrlYSKA::SetSubLfRfStatus(std::string word)
{
    const u32 port = Current();
    return Outcome(word == "TRUE" ? TQM7740::TQM774x_set_sub_lf_rf(port) : TQM7740::TQM774x_clear_sub_lf_rf(port));
}
