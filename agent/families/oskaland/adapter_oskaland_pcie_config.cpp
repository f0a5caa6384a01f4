// Adapter_Oskaland's "REG RPCIE" and "REG WPCIE": configuration-space dwords
// of the adapter ("S:UP") or of the root port above it ("S:DOWN") by
// capability name. Writes into the root port's type-1 header by "C:RAW"
// (command, BARs, bus numbers, windows) are refused.
#include <map>
#include <string>

#include "adapter_oskaland.h"
#include "command_checks.h"
#include "number_word.h"

namespace {

// Dwords 0 to 15 of a bridge: its type-1 header.
constexpr u32 kHeaderDwords = 16;

bool HexNumber(const std::string &text, u32 &value)
{
    u64 number = 0;
    if (text.size() > 8 || !ReadHexDigits(text, 0xFFFFFFFFu, &number))
        return false;
    value = static_cast<u32>(number);
    return true;
}

} // namespace

u32 Adapter_Oskaland::AccessPCIe(std::list<std::string> &words, std::string &result, bool write)
{
    std::map<std::string, std::string> values;
    for (const std::string &word : words) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos || word.find(':', colon + 1) != std::string::npos)
            return 1;
        const std::string prefix = word.substr(0, colon + 1), value = word.substr(colon + 1);
        const bool known = prefix == "O:" || prefix == "C:" || prefix == "S:" || (prefix == "E:" && !write) ||
                           (prefix == "V:" && write);
        if (!known)
            return 1;
        u32 number = 0;
        if ((prefix == "O:" || prefix == "E:" || prefix == "V:") && !HexNumber(value, number))
            return 1;
        if (prefix == "S:" && value != "DOWN" && value != "UP")
            return 1;
        values[prefix] = value;
    }
    if (!values.count("O:") || !values.count("C:") || !values.count("S:") || (write && !values.count("V:")))
        return 1;
    u32 first = 0, last = 0;
    HexNumber(values["O:"], first);
    last = first;
    if (values.count("E:"))
        HexNumber(values["E:"], last);
    if (last < first)
        return 1;
    const bool downstream = values["S:"] == "DOWN";
    if (write && downstream && values["C:"] == "RAW" && first < kHeaderDwords)
        return 1;
    std::string io = write ? values["V:"] : std::string();
    const u32 status = AccessPCIeConfigSpace(values["C:"], first, last, io, write, downstream);
    result = io;
    return status;
}
