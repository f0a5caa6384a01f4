// The two-wire bus driven by software through the I2C bit-bang register: line
// levels with their settling waits, bits and bytes, the acknowledge with
// clock stretching, start, stop and bus recovery, and the byte read and write
// transactions under the bus's semaphore bit.
#include "tavo_osdep.h"
#include "tavo_regs.h"
#include "tavo_zv15.h"

namespace {

constexpr u16 kBusMask = 0x2; // SW_FW_SYNC bit of the bus
constexpr u32 kReadAttempts = 9;
constexpr u32 kStretchPolls = 10;

s32 AcquireBus(tavo_hw *hw)
{
    const s32 status = hw->mac.ops.acquire_swfw_sync ? hw->mac.ops.acquire_swfw_sync(hw, kBusMask)
                                                     : tavo_acquire_swfw_sync_zv15(hw, kBusMask);
    return status == TAVO_OK ? TAVO_OK : TAVO_ERR_SWFW_SYNC;
}

void ReleaseBus(tavo_hw *hw)
{
    if (hw->mac.ops.release_swfw_sync)
        hw->mac.ops.release_swfw_sync(hw, kBusMask);
    else
        tavo_release_swfw_sync_zv15(hw, kBusMask);
}

} // namespace

// ---- Lines ----

s32 tavo_set_i2c_data(tavo_hw *hw, u32 *i2cctl, bool data)
{
    TAVO_DEBUGFUNC();
    if (data)
        *i2cctl |= TAVO_I2C_DATA_OUT;
    else
        *i2cctl &= ~TAVO_I2C_DATA_OUT;
    *i2cctl &= ~TAVO_I2C_DATA_OE_N;
    *i2cctl |= TAVO_I2C_CLK_OE_N;
    tavo_write_reg(hw, TAVO_ZV15_I2CPARAMS, *i2cctl);
    tavo_write_flush(hw);
    tavo_usec_delay(3);
    *i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    if (data != tavo_get_i2c_data(i2cctl)) {
        TAVO_DEBUGOUT("%s: Error - I2C data was not set to %X.\n", (unsigned)data);
        return TAVO_ERR_I2C;
    }
    return TAVO_OK;
}

bool tavo_get_i2c_data(u32 *i2cctl)
{
    return (*i2cctl & TAVO_I2C_DATA_IN) != 0;
}

void tavo_raise_i2c_clk(tavo_hw *hw, u32 *i2cctl)
{
    TAVO_DEBUGFUNC();
    *i2cctl &= ~TAVO_I2C_CLK_OE_N;
    *i2cctl |= TAVO_I2C_CLK_OUT;
    tavo_write_reg(hw, TAVO_ZV15_I2CPARAMS, *i2cctl);
    tavo_write_flush(hw);
    tavo_usec_delay(1);
}

void tavo_lower_i2c_clk(tavo_hw *hw, u32 *i2cctl)
{
    TAVO_DEBUGFUNC();
    *i2cctl &= ~(TAVO_I2C_CLK_OUT | TAVO_I2C_CLK_OE_N);
    tavo_write_reg(hw, TAVO_ZV15_I2CPARAMS, *i2cctl);
    tavo_write_flush(hw);
    tavo_usec_delay(1);
}

// ---- Bits and bytes ----

s32 tavo_clock_out_i2c_bit(tavo_hw *hw, bool data)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    if (tavo_set_i2c_data(hw, &i2cctl, data) != TAVO_OK) {
        TAVO_DEBUGOUT("%s: I2C data was not set to %X\n", (unsigned)data);
        return TAVO_ERR_I2C;
    }
    tavo_raise_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(4);
    tavo_lower_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(5);
    return TAVO_OK;
}

void tavo_clock_in_i2c_bit(tavo_hw *hw, bool *data)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    tavo_raise_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(4);
    i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    *data = tavo_get_i2c_data(&i2cctl);
    tavo_lower_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(5);
}

s32 tavo_clock_out_i2c_byte(tavo_hw *hw, u8 data)
{
    TAVO_DEBUGFUNC();
    s32 status = TAVO_OK;
    for (int i = 7; i >= 0; i--) {
        status = tavo_clock_out_i2c_bit(hw, ((data >> i) & 1) != 0);
        if (status != TAVO_OK)
            break;
    }
    // The data line is released for the acknowledge.
    const u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS) | TAVO_I2C_DATA_OE_N;
    tavo_write_reg(hw, TAVO_ZV15_I2CPARAMS, i2cctl);
    tavo_write_flush(hw);
    return status;
}

void tavo_clock_in_i2c_byte(tavo_hw *hw, u8 *data)
{
    TAVO_DEBUGFUNC();
    u8 value = 0;
    for (int i = 7; i >= 0; i--) {
        bool bit = false;
        tavo_clock_in_i2c_bit(hw, &bit);
        value = (u8)(value | (bit ? 1u << i : 0u));
    }
    *data = value;
}

s32 tavo_get_i2c_ack(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    tavo_raise_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(4);
    // A slave may hold the clock low (clock stretching) for a while.
    u32 poll = 0;
    for (; poll < kStretchPolls; poll++) {
        tavo_usec_delay(1);
        i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
        if (i2cctl & TAVO_I2C_CLK_IN)
            break;
    }
    if (poll == kStretchPolls)
        return TAVO_ERR_I2C; // the clock is left high for the bus clear
    // The acknowledge clock ends low whatever the slave answered.
    const bool acknowledged = !tavo_get_i2c_data(&i2cctl);
    if (!acknowledged)
        TAVO_DEBUGOUT("%s: I2C ack was not received.\n");
    tavo_lower_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(5);
    return acknowledged ? TAVO_OK : TAVO_ERR_I2C;
}

// ---- Conditions ----

void tavo_i2c_start(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    tavo_set_i2c_data(hw, &i2cctl, true);
    tavo_raise_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(5);
    tavo_set_i2c_data(hw, &i2cctl, false);
    tavo_usec_delay(4);
    tavo_lower_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(5);
}

void tavo_i2c_stop(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    tavo_set_i2c_data(hw, &i2cctl, false);
    tavo_raise_i2c_clk(hw, &i2cctl);
    tavo_usec_delay(4);
    tavo_set_i2c_data(hw, &i2cctl, true);
    tavo_usec_delay(5);
}

void tavo_i2c_bus_clear(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 i2cctl = tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS);
    tavo_i2c_start(hw);
    tavo_set_i2c_data(hw, &i2cctl, true);
    for (int i = 0; i < 9; i++) {
        tavo_raise_i2c_clk(hw, &i2cctl);
        tavo_usec_delay(4);
        tavo_lower_i2c_clk(hw, &i2cctl);
        tavo_usec_delay(5);
    }
    tavo_i2c_start(hw);
    tavo_i2c_stop(hw);
}

s32 tavo_set_i2c_bb(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_write_reg(hw, TAVO_CTRL_EXT, tavo_read_reg(hw, TAVO_CTRL_EXT) | TAVO_CTRL_EXT_I2C_ENABLED);
    tavo_write_flush(hw);
    tavo_write_reg(hw, TAVO_ZV15_I2CPARAMS,
                   tavo_read_reg(hw, TAVO_ZV15_I2CPARAMS) | TAVO_I2C_BB_EN | TAVO_I2C_DATA_OE_N | TAVO_I2C_CLK_OE_N);
    tavo_write_flush(hw);
    return TAVO_OK;
}

// ---- Transactions ----

s32 tavo_write_i2c_byte_generic(tavo_hw *hw, u8 byte_offset, u8 dev_addr, u8 data)
{
    TAVO_DEBUGFUNC();
    if (AcquireBus(hw) != TAVO_OK)
        return TAVO_ERR_SWFW_SYNC;
    tavo_i2c_start(hw);
    s32 status = tavo_clock_out_i2c_byte(hw, dev_addr);
    if (status == TAVO_OK)
        status = tavo_get_i2c_ack(hw);
    if (status == TAVO_OK)
        status = tavo_clock_out_i2c_byte(hw, byte_offset);
    if (status == TAVO_OK)
        status = tavo_get_i2c_ack(hw);
    if (status == TAVO_OK)
        status = tavo_clock_out_i2c_byte(hw, data);
    if (status == TAVO_OK)
        status = tavo_get_i2c_ack(hw);
    if (status == TAVO_OK) {
        tavo_i2c_stop(hw);
    } else {
        tavo_i2c_bus_clear(hw);
        TAVO_DEBUGOUT("%s: I2C byte write error.\n");
    }
    ReleaseBus(hw);
    return status;
}

s32 tavo_read_i2c_byte_generic(tavo_hw *hw, u8 byte_offset, u8 dev_addr, u8 *data)
{
    TAVO_DEBUGFUNC();
    s32 status = TAVO_OK;
    for (u32 attempt = 1; attempt <= kReadAttempts; attempt++) {
        if (AcquireBus(hw) != TAVO_OK)
            return TAVO_ERR_SWFW_SYNC;
        tavo_i2c_start(hw);
        status = tavo_clock_out_i2c_byte(hw, dev_addr);
        if (status == TAVO_OK)
            status = tavo_get_i2c_ack(hw);
        if (status == TAVO_OK)
            status = tavo_clock_out_i2c_byte(hw, byte_offset);
        if (status == TAVO_OK)
            status = tavo_get_i2c_ack(hw);
        if (status == TAVO_OK) {
            tavo_i2c_start(hw);
            status = tavo_clock_out_i2c_byte(hw, (u8)(dev_addr | 0x1));
        }
        if (status == TAVO_OK)
            status = tavo_get_i2c_ack(hw);
        if (status == TAVO_OK) {
            tavo_clock_in_i2c_byte(hw, data);
            status = tavo_clock_out_i2c_bit(hw, true);
        }
        if (status == TAVO_OK) {
            tavo_i2c_stop(hw);
            ReleaseBus(hw);
            return TAVO_OK;
        }
        ReleaseBus(hw);
        tavo_msec_delay(100);
        tavo_i2c_bus_clear(hw);
        if (attempt < kReadAttempts)
            TAVO_DEBUGOUT("%s: I2C byte read error - Retrying.\n");
        else
            TAVO_DEBUGOUT("%s: I2C byte read error.\n");
    }
    return status;
}
