// A two-wire I2C master driven by hand over bits of one MAC register: the
// clock output, the data output and the data input line each have a bit.
// An output bit of 1 lets its line go high, 0 pulls it low. A transaction
// works on a shadow of the register, read once at its start: every output
// change writes the whole shadow, every input sample replaces it with the
// value read, so the register's other bits are written back as last read.
// The HSS classes of the 40-gigabit and the Wendrak 10-gigabit SerDes use
// it with their own register and bits.
#ifndef AGENT_PHY_I2C_BITBANG_H
#define AGENT_PHY_I2C_BITBANG_H

#include "zel_status.h"
#include "zel_types.h"

class CAdapter;

struct I2cBusLines {
    u32 reg;
    u32 clock;   // clock output bit
    u32 dataOut; // data output bit
    u32 dataIn;  // data input bit
};

// The lines of the two classes.
inline constexpr I2cBusLines kBrenmoorI2cLines = {0x881B8, 9, 10, 12};
inline constexpr I2cBusLines kWendrakI2cLines = {0x28, 1, 3, 2};

// Status of a transfer a device did not acknowledge.
inline constexpr u32 kI2cNoAcknowledge = ZEL_HARDWARE_FAILURE;

class BitBangI2c {
public:
    BitBangI2c(CAdapter *adapter, const I2cBusLines &lines) : adapter_(adapter), lines_(lines) {}

    // One byte of a device register (8-bit device address, read/write bit
    // 0; only the low 8 bits of each argument count). A device that does
    // not acknowledge ends the transfer with a bus reset and
    // kI2cNoAcknowledge; the value is then left as it was. A bus register
    // that cannot be read is the answer, with no line moved.
    u32 ReadI2C(u32 device, u32 reg, u32 *value);
    u32 WriteI2C(u32 device, u32 reg, u32 value);

    // The primitives, on the transaction's shadow word.
    u32 I2C_SetClk(u32 *shadow, u8 level);
    u32 I2C_SetData(u32 *shadow, u8 level);
    u32 I2C_GetData(u32 *shadow, u8 *bit);
    u32 I2C_Start(u32 *shadow);
    u32 I2C_Stop(u32 *shadow);
    u32 I2C_ClockBitOut(u32 *shadow, u8 bit);
    u32 I2C_ClockBitIn(u32 *shadow, u8 *bit);
    u32 I2C_ClockByteOut(u32 *shadow, u8 byte);
    u32 I2C_ClockByteIn(u32 *shadow, u8 *byte);
    // 0 acknowledged, -1 (as u32) not.
    u32 I2C_GetACK(u32 *shadow);
    u32 I2C_ResetBus(u32 *shadow);

private:
    u32 ReadShadow(u32 *shadow);
    u32 SetLine(u32 *shadow, u32 bit, u8 level);

    CAdapter *adapter_;
    I2cBusLines lines_;
};

#endif
