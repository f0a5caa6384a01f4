// Adapter_Oskaland's raw access commands: Ethernet and PCIe wrapper
// registers over the firmware's side band (by SerDes or PCS block, or by
// direct address), the module EEPROM and I2C bytes of the port's cage, and
// the GPIO pins of the IO block and of the expander the link topology names.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "oskaland_words.h"
#include "register_explorer.h"

namespace {

constexpr u32 kDirect = 0xFFFFFFFFu;
constexpr u8 kModuleI2c = 0xA0;
// A register range reads at most this many registers.
constexpr u64 kMostRegisters = 65536;

// Per access mode: the side-band destination and the block codes by "B:"
// value (0: no block word; mode 1 addresses directly).
struct RegMode {
    u32 destination;
    std::vector<u32> blocks;
};
const RegMode kRegModes[] = {
    {2, {8, 7, 6, 5, 4, 3, 2, 1}},
    {2, {}},
    {7, {1, 3, 5, 7, 9, 11, 13, 15, 18, 20, 22, 24, 26, 28, 30, 32}},
    {7, {2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31, 33}},
};

OskalandWords::Check HexDigits(size_t most)
{
    return [most](const std::string &value) { return !value.empty() && value.size() <= most && IsHex(value); };
}

u32 HexValue(const std::string &value) { return static_cast<u32>(CheckedHexDigits(value)); }

std::string HexText(u32 value, const char *format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

RegisterExplorer *ExplorerOf(CAdapter &adapter)
{
    Phy *current = adapter.getCurrentPhy();
    return current ? current->getRegisterExplorer() : nullptr;
}

bool IsModuleI2c(const std::string &value) { return HexDigits(2)(value) && HexValue(value) == kModuleI2c; }

} // namespace

// The words of a register access: 0 with the destination, block code and
// the address and value (or end) words, else 1.
u32 Adapter_Oskaland::ReadRegWords(const std::list<std::string> &words, u32 mode, bool write, OskalandWords &read,
                                   u32 &destination, u32 &block)
{
    if (mode >= std::size(kRegModes) || words.empty() || read.Read(*this, words) != 0)
        return 1;
    const RegMode &m = kRegModes[mode];
    if (!read.Has("A:") || (write && !read.Has("V:")))
        return 1;
    destination = m.destination;
    block = kDirect;
    if (!m.blocks.empty()) {
        if (!read.Has("B:") || HexValue(read.Value("B:")) >= m.blocks.size())
            return 1;
        block = m.blocks[HexValue(read.Value("B:"))];
    }
    return 0;
}

u32 Adapter_Oskaland::RegRead(std::list<std::string> &words, std::string &result, E_REG_ACCESS_MODE mode)
{
    OskalandWords read({{"A:", HexDigits(8)}, {"E:", HexDigits(8)}, {"B:", HexDigits(8)}},
                       OskalandWords::Style::kStrict);
    u32 destination = 0, block = 0;
    if (ReadRegWords(words, mode, false, read, destination, block))
        return 1;
    const u64 first = HexValue(read.Value("A:"));
    const u64 last = read.Has("E:") ? HexValue(read.Value("E:")) : first;
    if (last < first || (last - first) / 4 >= kMostRegisters)
        return 1;
    RegisterExplorer *explorer = ExplorerOf(*this);
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    for (u64 address = first; address <= last; address += 4) {
        u32 value = 0;
        if (const u32 status = explorer->ReadNeighbourDevice(destination, block, static_cast<u32>(address), value))
            return status;
        w.AddKeyValue(HexText(static_cast<u32>(address), "%08X"), HexText(value, "%08X"));
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::RegWrite(std::list<std::string> &words, E_REG_ACCESS_MODE mode)
{
    OskalandWords read({{"A:", HexDigits(8)}, {"V:", HexDigits(8)}, {"B:", HexDigits(8)}},
                       OskalandWords::Style::kStrict);
    u32 destination = 0, block = 0;
    if (ReadRegWords(words, mode, true, read, destination, block))
        return 1;
    RegisterExplorer *explorer = ExplorerOf(*this);
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    return explorer->WriteNeighbourDevice(destination, block, HexValue(read.Value("A:")), HexValue(read.Value("V:")));
}

u32 Adapter_Oskaland::AccessEEPROM(std::list<std::string> &words, std::string &result, bool write)
{
    OskalandWords read({{"P:", HexDigits(8)}, {"O:", HexDigits(1)}, {"E:", HexDigits(8)}, {"V:", HexDigits(1)}},
                       OskalandWords::Style::kStrict, false);
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("P:") || !read.Has("O:"))
        return 1;
    if (write ? (!read.Has("V:") || read.Has("E:")) : read.Has("V:"))
        return 1;
    // P is the byte address, O the selector (the page field of the module
    // EEPROM command), V the byte: its one character's code.
    const u32 first = HexValue(read.Value("P:"));
    const u32 selector = HexValue(read.Value("O:"));
    RegisterExplorer *explorer = ExplorerOf(*this);
    if (write) {
        if (!explorer)
            return ZEL_NOT_IMPLEMENTED;
        u8 byte = static_cast<u8>(read.Value("V:")[0]);
        const u32 status = explorer->AccessEEPROMByte(true, first, selector, byte);
        result = "{\r\n}";
        return status;
    }
    const u32 last = read.Has("E:") ? HexValue(read.Value("E:")) : first;
    if (last < first || last - first >= kMostRegisters)
        return 1;
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    for (u64 address = first; address <= last; address++) {
        u8 byte = 0;
        if (const u32 status = explorer->AccessEEPROMByte(false, static_cast<u32>(address), selector, byte))
            return status;
        w.AddKeyValue(HexText(static_cast<u32>(address), "%X"), HexText(byte, "%X"));
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::AccessGPIO(std::list<std::string> &words, std::string &result, bool write)
{
    auto pin = [](const std::string &value) { return value == "ALL" || OskalandWords::IsU16(value); };
    auto level = [](const std::string &value) { return value == "0" || value == "1"; };
    auto type = [](const std::string &value) { return value == "EXPANDER" || value == "IO"; };
    OskalandWords read({{"P:", pin}, {"V:", level}, {"T:", type}}, OskalandWords::Style::kStrict, false);
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("P:") || !read.Has("T:"))
        return 1;
    const bool expander = read.Value("T:") == "EXPANDER";
    const bool all = read.Value("P:") == "ALL";
    const u16 pins = expander ? 16 : 24;
    if ((!all && CheckedDecimal(read.Value("P:")) >= pins) || (write ? (!read.Has("V:") || all) : read.Has("V:")))
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    u16 handle = 0, part = 0;
    if (!queue || queue->GetPortHandleUsingTopologyAQ(expander ? 3 : 0, 1, handle, part, true, 0) != 0 ||
        part != (expander ? 0x21 : 0))
        return 1;
    JSONWriter w;
    const u16 from = all ? 0 : static_cast<u16>(CheckedDecimal(read.Value("P:")));
    const u16 to = all ? pins : static_cast<u16>(from + 1);
    for (u16 p = from; p < to; p++) {
        bool value = write && read.Value("V:") == "1";
        if (queue->TopologyAQAccessGPIO(p, value, handle, write) != 0)
            return 1;
        w.AddKeyValue(std::to_string(p), value ? "1" : "0");
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::ReadI2C(std::list<std::string> &words, std::string &result)
{
    auto offset = [](const std::string &value) { return value == "ALL" || HexDigits(2)(value); };
    OskalandWords read({{"O:", offset}, {"E:", HexDigits(2)}, {"A:", IsModuleI2c}});
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("O:"))
        return 1;
    JSONWriter w;
    if (read.Value("O:") == "ALL") {
        RegisterExplorer *explorer = ExplorerOf(*this);
        if (!explorer)
            return ZEL_NOT_IMPLEMENTED;
        for (u32 at = 0; at < 256; at += 4) {
            u32 dword = 0;
            if (const u32 status = explorer->ReadI2CByDWord(static_cast<u8>(at), kModuleI2c, dword))
                return status;
            for (u32 i = 0; i < 4; i++)
                w.AddKeyValue(HexText(at + i, "%02X"), HexText(dword >> (8 * i) & 0xFF, "%02X"));
        }
        result = w.GetJsonString();
        return 0;
    }
    const u32 first = HexValue(read.Value("O:"));
    const u32 last = read.Has("E:") ? HexValue(read.Value("E:")) : first;
    if (last < first)
        return 1;
    for (u32 at = first; at <= last; at++) {
        u8 byte = 0;
        if (const u32 status = ReadI2C(static_cast<u8>(at), kModuleI2c, &byte))
            return status;
        w.AddKeyValue(HexText(at, "%02X"), HexText(byte, "%02X"));
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::WriteI2C(std::list<std::string> &words)
{
    OskalandWords read({{"O:", HexDigits(2)}, {"A:", IsModuleI2c}, {"V:", HexDigits(2)}});
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("O:") || !read.Has("V:") ||
        HexValue(read.Value("V:")) == 0)
        return 1;
    return WriteI2C(static_cast<u8>(HexValue(read.Value("O:"))), kModuleI2c, static_cast<u8>(HexValue(read.Value("V:"))));
}
