// Reading and writing hexadecimal configuration-space dumps.
#include "sim/core/config_dump.h"

#include <ctype.h>
#include <stdio.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace zkt::sim {

namespace {

// Converts between configuration-space bytes and a text form with a function line, rows of an
// offset and bytes, and a blank line to end each function. ReadConfigDumpFile loads a file and
// passes its text to ParseConfigDumps, with the path as the origin for error messages. The parser
// goes line by line and keeps a pointer to the function being filled. FormatConfigDump writes rows
// in the layout the parser reads.
bool IsHex(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isxdigit((unsigned char)c))
            return false;
    }
    return true;
}

// Hexadecimal digits read whole into 32 bits.
bool HexValue(const std::string &text, u32 *value)
{
    const char *end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, *value, 16);
    // Both tests matter: nine digits such as 100000000 overflow 32 bits and set the failure, while
    // trailing characters leave stop short of the end.
    return failure == std::errc() && stop == end;
}

} // namespace

bool ParseConfigDumps(const std::string &text, const std::string &origin, std::vector<ConfigDump> *dumps,
                      std::string *error)
{
    std::istringstream input(text);
    std::string line;
    int number = 0;
    ConfigDump *current = nullptr;
    auto fail = [&](const std::string &problem) {
        if (error)
            *error = origin + ":" + std::to_string(number) + ": " + problem;
        // Returns false so that callers can report and leave in one statement; dumps then still
        // holds what was parsed before the bad line.
        return false;
    };
    dumps->clear();
    while (std::getline(input, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            // Bytes after a blank line need a new function line first.
            current = nullptr;
            continue;
        }
        const size_t blank = line.find(' ');
        const std::string first = line.substr(0, blank);
        PciAddress address;
        // A first word with a dot that does not parse as an address falls through to the offset
        // check and is reported there.
        if (first.find('.') != std::string::npos && PciAddress::Parse(first, &address)) {
            dumps->push_back(ConfigDump{address, blank == std::string::npos ? "" : line.substr(blank + 1), {}});
            // push_back may move the vector's elements, so the pointer is taken anew after each
            // one.
            current = &dumps->back();
            continue;
        }
        if (first.size() < 3 || first.back() != ':' || !IsHex(first.substr(0, first.size() - 1)))
            return fail("expected a function such as 01:00.0 or an offset such as 40:");
        if (!current)
            return fail("bytes before any function line");
        u32 offset = 0;
        if (!HexValue(first.substr(0, first.size() - 1), &offset))
            return fail("offset " + first + " beyond 0xfff");
        std::istringstream bytes(blank == std::string::npos ? "" : line.substr(blank + 1));
        for (std::string byte; bytes >> byte;) {
            if (byte.size() != 2 || !IsHex(byte))
                return fail("bad byte \"" + byte + "\"");
            if (offset >= ConfigSpace::kSize)
                return fail("bytes beyond offset 0xfff");
            // Rows may skip ahead, and the gap reads as zero: after 16 bytes at 00:, a row at 40:
            // grows the vector to 65 and leaves 16 to 63 zero.
            if (current->bytes.size() <= offset)
                current->bytes.resize(offset + 1, 0);
            u32 value = 0;
            // Cannot fail here, as the byte was checked to be exactly two hexadecimal digits.
            HexValue(byte, &value);
            current->bytes[offset++] = (u8)value;
        }
    }
    for (const ConfigDump &dump : *dumps) {
        // The size is the highest offset reached plus one, so zero-filled gaps count towards the
        // 64. Text without any function passes with an empty list.
        if (dump.bytes.size() < 64) {
            if (error)
                *error = origin + ": function " + dump.address.ToString() + " has fewer than 64 bytes";
            return false;
        }
    }
    return true;
}

bool ReadConfigDumpFile(const std::string &path, std::vector<ConfigDump> *dumps, std::string *error)
{
    std::ifstream file(path);
    if (!file) {
        if (error)
            *error = path + ": cannot read the dump file";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return ParseConfigDumps(text.str(), path, dumps, error);
}

std::string FormatConfigDump(const PciAddress &address, const std::string &title, const u8 *bytes, size_t length)
{
    std::string text = address.ToString() + " " + title + "\n";
    char item[8];
    for (size_t offset = 0; offset < length; offset += 16) {
        // Offsets take two digits up to f0: and three from 100: on; the parser accepts both.
        snprintf(item, sizeof(item), offset < 0x100 ? "%02zx:" : "%03zx:", offset);
        text += item;
        // The second test shortens the last row: 20 bytes make rows of 16 and 4.
        for (size_t i = offset; i < offset + 16 && i < length; i++) {
            snprintf(item, sizeof(item), " %02x", bytes[i]);
            text += item;
        }
        text += "\n";
    }
    // The closing blank line lets several formatted functions be joined into one dump.
    return text + "\n";
}

} // namespace zkt::sim
