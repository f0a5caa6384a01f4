// Adapter_Quenwick: the link mode of a lane decoded from the port's MAC
// registers or its TESK link-mode field, and the transmit-FFE register that
// the mode selects.
#include <iterator>
#include <string>

#include "adapter_quenwick.h"

namespace {

constexpr u32 kPortStatus = 0x8C260, kPortControl = 0x8C200;
constexpr u32 kAutoDetected = 1u << 29;
constexpr u32 kTeskModeRegister = 0x8C8, kTeskModeHigh = 14, kTeskModeLow = 11;
const char *const kInvalid = "Invalid";

struct ModeText {
    const char *speed;
    const char *mode;
};

// Port control bits 26:24 → texts, for the detected mode 2.
struct SubMode {
    u32 value;
    ModeText text;
};
constexpr SubMode kSubModes[] = {{3, {"10GS", "KR"}}, {4, {"40GP", "CR4/KR4"}}, {5, {"20G", "KR2"}}};

// The detected mode (bits 23:22); mode 2 looks at bits 26:24.
constexpr ModeText kDetected[] = {{"1G", "KX"}, {"10GP", "KX4"}, {nullptr, nullptr}, {"AN", "AN"}};

// The TESK field's values. A row with `control` set reads the port control
// register: bits 26:24 equal to `match` give `matched`, else `text`.
struct TeskMode {
    ModeText text;
    bool control;
    u32 match;
    ModeText matched;
};
constexpr TeskMode kTeskModes[] = {
    {{"10GS", "KR"}, false, 0, {}},     {{"40GP", "KR4"}, false, 0, {}},
    {{"10GS", "SFI"}, false, 0, {}},    {{"40GP", "CR4"}, true, 3, {"10GS", "CR1"}},
    {{"40GP", "XLAUI"}, false, 0, {}},  {{"40GP", "XLPPI"}, true, 5, {"20G", "KR2"}},
    {{"10GP", "KX4"}, false, 0, {}},    {{"10GP", "XAUI"}, false, 0, {}},
    {{"1G", "KX"}, false, 0, {}},       {{"1G", "BX"}, false, 0, {}},
};

u32 Bits(u32 value, u32 high, u32 low)
{
    return (value >> low) & ((1u << (high - low + 1)) - 1);
}

void Assign(const ModeText &text, std::string &speed, std::string &mode)
{
    speed = text.speed;
    mode = text.mode;
}

// The transmit-FFE register by mode text; any other text takes the last.
struct TxffeRow {
    const char *mode;
    u32 address;
};
constexpr TxffeRow kTxffe[] = {{"KX", 0x828}, {"KR", 0x82C}};
constexpr u32 kTxffeOther = 0x820;

} // namespace

u32 Adapter_Quenwick::GetCurrentLinkMode(u16 lane, std::string &speed, std::string &mode)
{
    const u32 offset = 4 * phyPort;
    u32 portStatus = 0, control = 0;
    u32 status = ReadMac(kPortStatus + offset, &portStatus);
    if (status != 0)
        return status;
    if (portStatus & kAutoDetected) {
        if ((status = ReadMac(kPortControl + offset, &control)) != 0)
            return status;
        const ModeText &detected = kDetected[Bits(control, 23, 22)];
        if (detected.speed) {
            Assign(detected, speed, mode);
            return 0;
        }
        Assign({kInvalid, kInvalid}, speed, mode);
        for (const SubMode &row : kSubModes)
            if (row.value == Bits(control, 26, 24))
                Assign(row.text, speed, mode);
        return 0;
    }
    // A field whose data read failed is no mode: its empty buffer would
    // decode as KR and pick that transmit-FFE register.
    u32 field = 0;
    status = ReadTeskField((u32)lane << 12 | kTeskModeRegister, kTeskModeHigh, kTeskModeLow, &field);
    if (status != 0)
        return status;
    if (field >= std::size(kTeskModes)) {
        Assign({kInvalid, kInvalid}, speed, mode);
        return 0;
    }
    const TeskMode &row = kTeskModes[field];
    if (!row.control) {
        Assign(row.text, speed, mode);
        return 0;
    }
    if ((status = ReadMac(kPortControl + offset, &control)) != 0)
        return status;
    Assign(Bits(control, 26, 24) == row.match ? row.matched : row.text, speed, mode);
    return 0;
}

u32 Adapter_Quenwick::GetTxffeAddress(u16 lane, u32 &address)
{
    std::string speed, mode;
    const u32 status = GetCurrentLinkMode(lane, speed, mode);
    if (status != 0)
        return status;
    address = kTxffeOther;
    for (const TxffeRow &row : kTxffe)
        if (mode == row.mode)
            address = row.address;
    return 0;
}
