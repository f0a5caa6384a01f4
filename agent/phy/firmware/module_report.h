// Helpers of the module reports: byte reads through an explorer's module
// EEPROM access (page 0), bit lists as data, and the vendor text fields.
#ifndef AGENT_PHY_MODULE_REPORT_H
#define AGENT_PHY_MODULE_REPORT_H

#include <cstdio>
#include <string>
#include <vector>

#include "json_writer.h"
#include "register_explorer.h"

namespace module_report {

// One bit of a code byte: the text when set and, where it has one, the
// text when clear.
struct BitText {
    u8 bit;
    const char *set;
    const char *clear = nullptr;
};

// A vendor text field: its key, its bytes, and whether they are written as
// hex digits.
struct TextField {
    const char *key;
    u32 first, last;
    bool hex;
};

class Reader {
public:
    explicit Reader(RegisterExplorer &explorer) : explorer_(explorer) {}
    // true with the byte; false leaves it as it was.
    bool Read(u32 offset, u8 &byte) { return explorer_.AccessEEPROMByte(false, offset, 0, byte) == 0; }
    // Bytes first to last as characters, or as two upper-case hex digits
    // each; a failed read drops what was gathered before it.
    std::string Text(u32 first, u32 last, bool hex = false)
    {
        std::string text;
        for (u32 offset = first; offset <= last; offset++) {
            u8 byte = 0;
            if (!Read(offset, byte)) {
                text.clear();
                continue;
            }
            if (hex) {
                char digits[4];
                std::snprintf(digits, sizeof(digits), "%02X", byte);
                text += digits;
            } else {
                text += static_cast<char>(byte);
            }
        }
        return text;
    }

private:
    RegisterExplorer &explorer_;
};

// Appends the texts of the byte's bits in the table's order.
template <size_t N> void Gather(std::vector<std::string> &list, u8 byte, const BitText (&bits)[N])
{
    for (const BitText &row : bits) {
        if (byte & (1u << row.bit))
            list.push_back(row.set);
        else if (row.clear)
            list.push_back(row.clear);
    }
}

// A list member from one byte: added when it has entries (or always); a
// failed read gives one empty entry.
template <size_t N>
void AddList(JSONWriter &json, bool read, u8 byte, const char *key, const BitText (&bits)[N], bool always = false)
{
    std::vector<std::string> list;
    if (read)
        Gather(list, byte, bits);
    else
        list.push_back("");
    if (always || !list.empty())
        json.AddKeyValue(key, list);
}

} // namespace module_report

#endif
