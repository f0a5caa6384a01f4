// Helpers of the device models' topology settings: a refusal with its reason
// and unsigned numbers (decimal, 0x hexadecimal or 0 octal; no sign, blank
// or value past 64 bits), plain, up to a limit, or as a size with an
// optional K or M.
#ifndef ZKT_SIM_MODEL_SETTINGS_H
#define ZKT_SIM_MODEL_SETTINGS_H

#include <charconv>
#include <cstdint>

#include <string>
#include <vector>

namespace zkt::sim {

// Sets the reason (when asked for) and answers false.
inline bool RefuseSetting(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

// The number at the start of text: decimal, 0x hexadecimal or 0 octal, no
// sign or blank, within 64 bits; where it stops, or null when there is none
// or it is past 64 bits.
inline const char *ReadSettingDigits(const std::string &text, std::uint64_t *value)
{
    const char *at = text.data();
    const char *end = at + text.size();
    int base = 10;
    if (end - at > 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        base = 16;
        at += 2;
    } else if (end - at > 1 && at[0] == '0') {
        base = 8;
    }
    const auto [stop, failure] = std::from_chars(at, end, *value, base);
    return failure == std::errc() ? stop : nullptr;
}

// The whole text as a number no larger than max.
inline bool ParseSettingNumber(const std::string &text, unsigned long max, unsigned long *value)
{
    std::uint64_t number = 0;
    const char *stop = ReadSettingDigits(text, &number);
    if (!stop || stop != text.data() + text.size() || number > max)
        return false;
    *value = static_cast<unsigned long>(number);
    return true;
}

// Adds a part's setting names to a model kind's list, each name once.
template <size_t N> void AppendSettings(std::vector<std::string> *names, const char *const (&more)[N])
{
    for (const char *name : more) {
        bool known = false;
        for (const std::string &have : *names)
            known = known || have == name;
        if (!known)
            names->emplace_back(name);
    }
}

// Offers a setting to a model's parts in order: the first part that knows the
// key answers it (`*handled` set) and the later ones are not asked.
template <typename... Parts>
bool ConfigureParts(const std::string &key, const std::string &value, std::string *error, bool *handled,
                    Parts &...parts)
{
    bool accepted = false;
    *handled = false;
    (void)((accepted = parts.Configure(key, value, error, handled), *handled) || ...);
    return accepted;
}

// The whole text as a 64-bit number.
inline bool ParseSettingU64(const std::string &text, std::uint64_t *value)
{
    std::uint64_t number = 0;
    const char *stop = ReadSettingDigits(text, &number);
    if (!stop || stop != text.data() + text.size())
        return false;
    *value = number;
    return true;
}

// A size: a number, optionally followed by K (KiB) or M (MiB); no sign, and
// none past 64 bits once scaled.
inline bool ParseSettingSize(const std::string &text, std::uint64_t *value)
{
    std::uint64_t number = 0;
    const char *stop = ReadSettingDigits(text, &number);
    if (!stop)
        return false;
    const std::string rest(stop, text.data() + text.size());
    const std::uint64_t scale = rest == "K" ? 1024 : rest == "M" ? 1024 * 1024 : rest.empty() ? 1 : 0;
    if (scale == 0 || number > UINT64_MAX / scale)
        return false;
    *value = number * scale;
    return true;
}

// "a:b[:c]..." as count numbers; false when a part is missing or not a number.
inline bool SplitSettingNumbers(const std::string &value, std::uint64_t *numbers, size_t count)
{
    size_t start = 0;
    for (size_t i = 0; i < count; i++) {
        const size_t colon = i + 1 < count ? value.find(':', start) : std::string::npos;
        if (i + 1 < count && colon == std::string::npos)
            return false;
        if (!ParseSettingU64(value.substr(start, colon == std::string::npos ? std::string::npos : colon - start),
                             &numbers[i]))
            return false;
        start = colon + 1;
    }
    return true;
}

} // namespace zkt::sim

#endif
