// The retimer behind a 40-gigabit port, on an I2C bus the adapter drives by
// software through one MAC register per I2C port: finding the I2C port wired
// to this Ethernet port, the checksummed 16-bit register frames, the
// retimer's identity and die numbering, the die hard-reset sequence, the
// CRC-16 of 32-bit words and the EEPROM programming script of WCEEP.
#include <stdio.h>

#include <sstream>

#include "adapter_brenmoor.h"
#include "io_controller.h"
#include "zel_os.h"

namespace {

constexpr u32 kPortSelect = 0x881C0, kBitBang = 0x881AC;
constexpr u32 kEnable = 1u << 8, kDataReleased = 1u << 11, kClockReleased = 1u << 13;
constexpr u32 kI2cPortConflict = 0xC86A2019u, kAdapterNotReady = 0xC86B600Cu;
constexpr u16 kRetimerIdentity = 0x03E5;
constexpr u16 kReloadRegister = 0x000D, kReloadValue = 0xDEAD;
// A script line longer than this is not a register write.
constexpr size_t kLongestLine = 256;

// The checksum of a frame's bytes after the device byte: the complement of
// their sum with the carry added back once.
u8 FrameChecksum(std::initializer_list<u8> bytes)
{
    u32 sum = 0;
    for (u8 byte : bytes)
        sum += byte;
    return static_cast<u8>(~(sum + (sum >> 8)));
}

// One "write <register> <value>" line: a word of at most 16 characters and
// two hexadecimal numbers of 16 bits; false for any other line.
bool ScriptWrite(const std::string &line, u16 *reg, u16 *value)
{
    if (line.size() > kLongestLine)
        return false;
    std::istringstream fields(line);
    std::string word, first, second;
    if (!(fields >> word >> first >> second) || word.size() > 16 || word != "write")
        return false;
    auto number = [](const std::string &text, u16 *out) {
        char *end = nullptr;
        const unsigned long parsed = strtoul(text.c_str(), &end, 16);
        if (text.empty() || text[0] == '-' || *end != '\0' || parsed > 0xFFFF)
            return false;
        *out = static_cast<u16>(parsed);
        return true;
    };
    return number(first, reg) && number(second, value);
}

} // namespace

// A selection register that cannot be read may hold this port's bit: its
// read's failure is the answer rather than a choice made from the others.
u32 Adapter_Brenmoor::RetimerI2cPort(u32 *port)
{
    u32 count = 0;
    for (u32 k = 0; k < 4; k++) {
        u32 select = 0;
        if (const u32 status = ReadMac(kPortSelect + 4 * k, &select); status != ZEL_SUCCESS)
            return status;
        if ((select >> 1) & 0xF & (1u << phyPort)) {
            count++;
            *port = k;
        }
    }
    if (count == 1)
        return ZEL_SUCCESS;
    if (count > 1) {
        char text[96];
        snprintf(text, sizeof text, "Error: I2C Port Conflict %u I2C Ports on a single Ethernet Port\r\n", count);
        Send(text);
    } else {
        Send("Error: Zero I2C ports configured on current Ethernet Port");
    }
    return kI2cPortConflict;
}

// The software takes the bus for a transfer: the enable bit set and both
// lines driven, the control register's other bits kept. A control register
// that could not be read is left alone (the word built on the empty buffer
// would clear those bits) and no transfer starts; the read's status is the
// answer.
u32 Adapter_Brenmoor::TakeBitBangBus(u32 port)
{
    u32 control = 0;
    if (const u32 status = ReadMac(kBitBang + 4 * port, &control); status != ZEL_SUCCESS)
        return status;
    WriteMac(kBitBang + 4 * port, (control | kEnable) & ~(kDataReleased | kClockReleased));
    return ZEL_SUCCESS;
}

// The software gives the bus back: the enable bit cleared, the other bits
// left as read. A control register that could not be read is not written.
u32 Adapter_Brenmoor::ReleaseBitBangBus(u32 port)
{
    u32 control = 0;
    if (const u32 status = ReadMac(kBitBang + 4 * port, &control); status != ZEL_SUCCESS)
        return status;
    return WriteMac(kBitBang + 4 * port, control & ~kEnable);
}

u32 Adapter_Brenmoor::ReadCI2C(u8 device, u16 reg, u16 *value)
{
    u32 port = 0;
    if (const u32 status = RetimerI2cPort(&port); status != ZEL_SUCCESS) {
        if (value)
            *value = 255;
        return status;
    }
    const u8 high = static_cast<u8>(((reg >> 8) * 2 + 1) & 0xFF), low = static_cast<u8>(reg & 0xFF);
    // The same folded checksum as a write's: the retimer checks its requests
    // that way (a sum past 0xFF would otherwise be off by the carry).
    const u8 checksum = FrameChecksum({high, low});
    // The software drives both lines for the transfer.
    if (const u32 status = TakeBitBangBus(port); status != ZEL_SUCCESS) {
        if (value)
            *value = 255;
        return status;
    }
    I2C_Start(port, nullptr);
    for (u8 byte : {device, high, low, checksum})
        I2C_ClockByteOut(port, nullptr, byte);
    I2C_Start(port, nullptr);
    I2C_ClockByteOut(port, nullptr, static_cast<u8>(device | 1));
    u8 answer[3] = {};
    for (u8 &byte : answer) {
        I2C_ClockByteIn(port, nullptr, &byte);
        I2C_SetACK(port, nullptr);
    }
    I2C_ClockBitOut(port, nullptr, 1);
    I2C_Stop(port, nullptr);
    ReleaseBitBangBus(port);
    if (value)
        *value = static_cast<u16>(answer[0] << 8 | answer[1]);
    return ZEL_SUCCESS;
}

u32 Adapter_Brenmoor::WriteCI2C(u8 device, u16 reg, u16 value)
{
    u32 port = 0;
    if (const u32 status = RetimerI2cPort(&port); status != ZEL_SUCCESS)
        return status;
    const u8 bytes[4] = {static_cast<u8>(((reg >> 8) * 2) & 0xFF), static_cast<u8>(reg & 0xFF),
                         static_cast<u8>(value >> 8), static_cast<u8>(value & 0xFF)};
    const u8 checksum = FrameChecksum({bytes[0], bytes[1], bytes[2], bytes[3]});
    if (const u32 status = TakeBitBangBus(port); status != ZEL_SUCCESS)
        return status;
    I2C_Start(port, nullptr);
    I2C_ClockByteOut(port, nullptr, device);
    for (u8 byte : bytes)
        I2C_ClockByteOut(port, nullptr, byte);
    I2C_ClockByteOut(port, nullptr, checksum);
    I2C_Start(port, nullptr);
    I2C_ClockByteOut(port, nullptr, static_cast<u8>(device | 1));
    u8 ignored = 0;
    I2C_ClockByteIn(port, nullptr, &ignored);
    I2C_ClockBitOut(port, nullptr, 1);
    I2C_Stop(port, nullptr);
    ReleaseBitBangBus(port);
    return ZEL_SUCCESS;
}

u32 Adapter_Brenmoor::Orrimo_Get_HW_ID(u32)
{
    u16 value = 0;
    ReadCI2C(0, 0x19F, &value);
    return (value & 0x10) ? (value & 0x17) : 18;
}

u32 Adapter_Brenmoor::Orrimo_Get_Die_From_Slice(u32 slice)
{
    const u32 id = Orrimo_Get_HW_ID(slice);
    const u32 base = slice & ~0xFFu, low = slice & 0xFF;
    switch (id) {
    case 16:
    case 20: return base;
    case 17: return base | (low < 8 ? 1 : 0);
    case 18: return base | (low < 4 ? 1 : 0);
    case 19: return base | (low < 5 ? 1 : 0);
    default: Send("HW ID not valid, cannot return die\r\n"); return base;
    }
}

u32 Adapter_Brenmoor::cs4224_hard_reset_die(u32 die)
{
    const u8 device = static_cast<u8>(die & 0xFF);
    const u16 head[][2] = {{0x000F, 0x0060}, {0x020E, 0x0004}, {0x0210, 0x0005}};
    for (const auto &w : head)
        WriteCI2C(device, w[0], w[1]);
    // Each step writes the register of both halves of a block (+0x800).
    const u16 steps[][2] = {{0x004, 0xFFFF}, {0x235, 0}, {0x000, 3}, {0x001, 7},
                            {0x000, 0},      {0x001, 0}, {0x004, 0}};
    for (u16 base = 0x1000; base <= 0x4000; base += 0x1000) {
        for (const auto &step : steps) {
            WriteCI2C(device, static_cast<u16>(base + step[0]), step[1]);
            WriteCI2C(device, static_cast<u16>(base + 0x800 + step[0]), step[1]);
            ZelDelayMilliseconds(50);
        }
    }
    WriteCI2C(device, kReloadRegister, kReloadValue);
    ZelDelayMilliseconds(2000);
    return ZEL_SUCCESS;
}

u16 Adapter_Brenmoor::CalculateChecksum(u32 word, u16 crc)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        crc = static_cast<u16>(crc ^ (((word >> shift) & 0xFF) << 8));
        for (int bit = 0; bit < 8; bit++)
            crc = static_cast<u16>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

u32 Adapter_Brenmoor::WriteOrrimoEEPROM(u32 device, const std::string &source)
{
    const u8 address = static_cast<u8>(device & 0xFF);
    u16 identity = 0;
    ReadCI2C(address, 0, &identity);
    if (identity != kRetimerIdentity) {
        char text[96];
        snprintf(text, sizeof text, "ERROR: Did't detect Orrimo DevID In Register 0.  Expected 0x03E5, Found %X\r\n",
                 identity);
        Send(text);
        return kAdapterNotReady;
    }
    const bool routed = adminQRegisterAccess;
    adminQRegisterAccess = false;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        u16 reg = 0, value = 0;
        if (ScriptWrite(line, &reg, &value))
            WriteCI2C(address, reg, value);
    }
    adminQRegisterAccess = routed;
    ZelDelayMilliseconds(1000);
    WriteCI2C(address, kReloadRegister, kReloadValue);
    return ZEL_SUCCESS;
}
