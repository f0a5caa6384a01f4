// The text parsers of the Jastro test programs: test type, speed, transmit
// port, symbol count, pattern and mode, each a table of exact,
// case-sensitive texts.
#include <cctype>
#include <optional>

#include "jastro_bit_prog.h"

namespace {

struct Entry {
    const char *text;
    u16 code;
};

// A decimal number after leading white space, up to the first non-digit;
// none without a digit or above 32 bits.
std::optional<u64> NumberIn(const std::string &text, size_t from)
{
    size_t i = from;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    u64 value = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++, digits++) {
        value = value * 10 + static_cast<u64>(text[i] - '0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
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
    case 0x84:
        if (StartsWith(text, "SQUARE"))
            if (const auto n = NumberIn(text, 6))
                found = *n == 8 ? 1 : 0;
        break;
    case 0x85: case 0x181: case 0x182: case 0x190:
        if (text == "NONE")
            found = 0;
        else if (StartsWith(text, "1E-"))
            if (const auto n = NumberIn(text, 3))
                found = *n >= 3 && *n <= 9 ? static_cast<u16>(*n - 2) : 0;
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
