// The hand-driven I2C master: conditions, bits, bytes, acknowledge sampling,
// the bus reset, and whole register reads and writes.
#include "i2c_bitbang.h"

#include "adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kNoAck = 0xFFFFFFFFu;

} // namespace

// The bus register a transfer starts from: every line it drives is written
// with the register's other bits as read, so a register that cannot be read
// ends the transfer before any line moves.
u32 BitBangI2c::ReadShadow(u32 *shadow)
{
    return adapter_->ReadMac(lines_.reg, shadow);
}

u32 BitBangI2c::SetLine(u32 *shadow, u32 bit, u8 level)
{
    *shadow = level ? *shadow | (1u << bit) : *shadow & ~(1u << bit);
    return adapter_->WriteMac(lines_.reg, *shadow);
}

u32 BitBangI2c::I2C_SetClk(u32 *shadow, u8 level)
{
    return SetLine(shadow, lines_.clock, level);
}

u32 BitBangI2c::I2C_SetData(u32 *shadow, u8 level)
{
    return SetLine(shadow, lines_.dataOut, level);
}

u32 BitBangI2c::I2C_GetData(u32 *shadow, u8 *bit)
{
    adapter_->ReadMac(lines_.reg, shadow);
    *bit = (*shadow >> lines_.dataIn) & 1;
    return 0;
}

u32 BitBangI2c::I2C_Start(u32 *shadow)
{
    I2C_SetData(shadow, 1);
    I2C_SetClk(shadow, 1);
    ZelDelayMicroseconds(5);
    I2C_SetData(shadow, 0);
    ZelDelayMicroseconds(4);
    I2C_SetClk(shadow, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 BitBangI2c::I2C_Stop(u32 *shadow)
{
    I2C_SetData(shadow, 0);
    I2C_SetClk(shadow, 1);
    ZelDelayMicroseconds(4);
    I2C_SetData(shadow, 1);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 BitBangI2c::I2C_ClockBitOut(u32 *shadow, u8 bit)
{
    I2C_SetData(shadow, bit);
    I2C_SetClk(shadow, 1);
    ZelDelayMicroseconds(4);
    I2C_SetClk(shadow, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 BitBangI2c::I2C_ClockBitIn(u32 *shadow, u8 *bit)
{
    I2C_SetClk(shadow, 1);
    ZelDelayMicroseconds(4);
    I2C_GetData(shadow, bit);
    I2C_SetClk(shadow, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 BitBangI2c::I2C_ClockByteOut(u32 *shadow, u8 byte)
{
    for (int i = 7; i >= 0; i--)
        I2C_ClockBitOut(shadow, (byte >> i) & 1);
    I2C_SetData(shadow, 1);
    return 0;
}

u32 BitBangI2c::I2C_ClockByteIn(u32 *shadow, u8 *byte)
{
    *byte = 0;
    for (int i = 0; i < 8; i++) {
        u8 bit = 0;
        I2C_ClockBitIn(shadow, &bit);
        *byte = (u8)((*byte << 1) | bit);
    }
    return 0;
}

u32 BitBangI2c::I2C_GetACK(u32 *shadow)
{
    I2C_SetClk(shadow, 1);
    ZelDelayMicroseconds(4);
    u8 bit = 0;
    I2C_GetData(shadow, &bit);
    ZelDelayMicroseconds(1);
    for (int more = 0; bit && more < 9; more++) {
        I2C_GetData(shadow, &bit);
        ZelDelayMicroseconds(1);
    }
    I2C_SetClk(shadow, 0);
    ZelDelayMicroseconds(5);
    return bit ? kNoAck : 0;
}

u32 BitBangI2c::I2C_ResetBus(u32 *shadow)
{
    I2C_SetData(shadow, 1);
    for (int i = 0; i < 9; i++) {
        I2C_SetClk(shadow, 1);
        ZelDelayMicroseconds(4);
        I2C_SetClk(shadow, 0);
        ZelDelayMicroseconds(5);
    }
    return I2C_Stop(shadow);
}

u32 BitBangI2c::ReadI2C(u32 device, u32 reg, u32 *value)
{
    u32 shadow = 0;
    if (const u32 status = ReadShadow(&shadow))
        return status;
    const u8 address = (u8)device;
    u8 byte = 0;
    // A missing acknowledge ends the transfer: the bus is reset and the
    // caller told, rather than handed a byte nobody sent.
    const bool done = I2C_Start(&shadow) == 0 && I2C_ClockByteOut(&shadow, address) == 0 &&
                      I2C_GetACK(&shadow) == 0 && I2C_ClockByteOut(&shadow, (u8)reg) == 0 &&
                      I2C_GetACK(&shadow) == 0 && I2C_Start(&shadow) == 0 &&
                      I2C_ClockByteOut(&shadow, (u8)(address | 1)) == 0 && I2C_GetACK(&shadow) == 0 &&
                      I2C_ClockByteIn(&shadow, &byte) == 0 && I2C_ClockBitOut(&shadow, 1) == 0 &&
                      I2C_Stop(&shadow) == 0;
    if (!done) {
        I2C_ResetBus(&shadow);
        return kI2cNoAcknowledge;
    }
    *value = byte;
    return 0;
}

u32 BitBangI2c::WriteI2C(u32 device, u32 reg, u32 value)
{
    u32 shadow = 0;
    if (const u32 status = ReadShadow(&shadow))
        return status;
    const bool done = I2C_Start(&shadow) == 0 && I2C_ClockByteOut(&shadow, (u8)device) == 0 &&
                      I2C_GetACK(&shadow) == 0 && I2C_ClockByteOut(&shadow, (u8)reg) == 0 &&
                      I2C_GetACK(&shadow) == 0 && I2C_ClockByteOut(&shadow, (u8)value) == 0 &&
                      I2C_GetACK(&shadow) == 0 && I2C_Stop(&shadow) == 0;
    if (!done) {
        I2C_ResetBus(&shadow);
        return kI2cNoAcknowledge;
    }
    return 0;
}
