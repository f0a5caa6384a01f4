// Helpers of the module reports: byte reads through an explorer's module
// EEPROM access (page 0) or its cage I2C, bit lists as data, and the vendor
// text fields.
#ifndef AGENT_PHY_MODULE_REPORT_H
#define AGENT_PHY_MODULE_REPORT_H

#include <cstdio>
#include <string>
#include <utility>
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

// Module bytes through the explorer's module EEPROM access (page 0), or,
// for a plain explorer, over the cage I2C at 0xA0, where the first failed
// read ends the reading: no byte is read after it.
class Reader {
public:
    explicit Reader(RegisterExplorer &explorer, bool eeprom = true) : explorer_(explorer), eeprom_(eeprom) {}
    // true with the byte; false leaves it as it was.
    bool Read(u32 offset, u8 &byte)
    {
        if (failed_)
            return false;
        const u32 status = eeprom_ ? explorer_.AccessEEPROMByte(false, offset, 0, byte)
                                   : explorer_.ReadI2CByte(static_cast<u8>(offset), kI2cModuleAddress, byte);
        if (!eeprom_)
            failed_ = status;
        return status == 0;
    }
    bool ThroughEeprom() const { return eeprom_; }
    // The status of the read that ended an I2C reading, else 0.
    u32 Failed() const { return failed_; }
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
    static constexpr u8 kI2cModuleAddress = 0xA0;
    RegisterExplorer &explorer_;
    bool eeprom_;
    u32 failed_ = 0;
};

// A report built through the reader: the caller's text is replaced only
// when no I2C read failed.
template <typename Report> u32 Deliver(Report &report, std::string &text)
{
    std::string built = report.Build();
    if (const u32 status = report.Failed())
        return status;
    text = std::move(built);
    return 0;
}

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
