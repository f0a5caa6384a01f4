// The text parsers of the Jastro test programs: test type, speed, transmit
// port, symbol count, pattern and mode, each a table of exact,
// case-sensitive texts.
#include <cctype>
#include <optional>

#include "jastro_bit_prog.h"
#include "number_word.h"

namespace {

struct Entry {
    const char *text;
    u16 code;
};

// The decimal number of a text after leading white space, read up to the
// first non-digit by the number-word reader. `digits` says whether there is
// one; `value` holds it when it fits 32 bits.
struct TextNumber {
    bool digits = false;
    std::optional<u64> value;
};

TextNumber NumberAt(const std::string &text, size_t from)
{
    size_t i = from;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    TextNumber number;
    number.digits = i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    if (!number.digits)
        return number;
    constexpr NumberForm kLeadingDigits{NumberForm::Base::Decimal, false, false, true};
    const NumberWord word = ReadNumberWord(std::string_view(text).substr(i), kLeadingDigits);
    if (word.AtMost(0xFFFFFFFFull))
        number.value = word.magnitude;
    return number;
}

// The number of a text when it has one of at most 32 bits.
std::optional<u64> NumberIn(const std::string &text, size_t from)
{
    return NumberAt(text, from).value;
}

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

u32 Answer(u16 *out, std::optional<u16> code)
{
    *out = code.value_or(0);
    return code ? 0 : 1;
}

std::optional<u16> Exact(const std::string &text, std::initializer_list<Entry> table)
{
    for (const Entry &e : table)
        if (text == e.text)
            return e.code;
    return std::nullopt;
}

// A prefix followed by a number, looked up in (number, code) pairs.
std::optional<u16> PrefixNumber(const std::string &text, const char *prefix,
                                std::initializer_list<std::pair<u64, u16>> table)
{
    if (!StartsWith(text, prefix))
        return std::nullopt;
    const auto number = NumberIn(text, std::char_traits<char>::length(prefix));
    if (!number)
        return std::nullopt;
    for (const auto &[n, code] : table)
        if (*number == n)
            return code;
    return std::nullopt;
}

} // namespace

u32 JastroBitProg::GetBERTestType(const std::string &text, u16 *code)
{
    return Answer(code, Exact(text, {{"EXT", 0x181}, {"INT", 0x190}, {"MANUAL", 0x124}}));
}

u32 JastroBitProg::GetSpeed(const std::string &text, u16 *code)
{
    return Answer(code, Exact(text, {{"1G", 1}, {"1G-BOOST", 2}, {"10GS", 5}, {"40G", 6}, {"25GS", 7}, {"50G", 8},
                                     {"100G", 9}}));
}

u32 JastroBitProg::GetTxPort(const std::string &text, u16 *lane)
{
    *lane = 0;
    const auto port = NumberIn(text, 0);
    if (!port)
        return 1;
    const u32 mapped = LaneOfPort(static_cast<u32>(*port));
    if (mapped > 0xFFFF)
        return 1;
    *lane = static_cast<u16>(mapped);
    return 0;
}

u32 JastroBitProg::GetSymbol(const std::string &text, u16 *code)
{
    std::optional<u16> found;
    if (StartsWith(text, "2POWER")) {
        const auto number = NumberIn(text.substr(6, 2), 0);
        const std::pair<u64, u16> table[] = {{10, 1}, {13, 2}, {16, 3}, {20, 4}, {23, 5},
                                             {26, 6}, {30, 7}, {33, 8}, {36, 9}, {40, 10}};
        for (const auto &[n, c] : table)
            if (number && *number == n)
                found = c;
    }
    return Answer(code, found);
}

u32 JastroBitProg::GetDFXPattern(const std::string &text, u16 *code)
{
    std::optional<u16> found = PrefixNumber(text, "PRBS", {{7, 7}, {9, 0}, {11, 1}, {23, 2}, {31, 3}});
    if (!found)
        found = PrefixNumber(text, "SQUARE", {{1, 16}, {2, 17}, {4, 18}, {8, 19}});
    if (!found && StartsWith(text, "ONES"))
        found = 20;
    if (!found && StartsWith(text, "ZEROS"))
        found = 21;
    return Answer(code, found);
}

u32 JastroBitProg::GetMode(u16 testType, const std::string &text, u16 *code)
{
    std::optional<u16> found;
    switch (testType) {
    // These modes take any number: one too long for 32 bits is one of the
    // "other" numbers, code 0, not a text without one.
    case 0x84:
        if (StartsWith(text, "SQUARE"))
            if (const TextNumber n = NumberAt(text, 6); n.digits)
                found = n.value == 8u ? 1 : 0;
        break;
    case 0x85: case 0x181: case 0x182: case 0x190:
        if (text == "NONE")
            found = 0;
        else if (StartsWith(text, "1E-"))
            if (const TextNumber n = NumberAt(text, 3); n.digits)
                found = n.value && *n.value >= 3 && *n.value <= 9 ? static_cast<u16>(*n.value - 2) : 0;
        break;
    case 0x380:
        if (StartsWith(text, "Sort"))
            found = 1;
        else if (StartsWith(text, "Class"))
            found = 0;
        break;
    default:
        break;
    }
    return Answer(code, found);
}
