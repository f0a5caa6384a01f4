// Bit-banged I2C of the shared 10-gigabit code through the MAC's I2C control
// register (its bits from the register-value table): line primitives with
// clock stretching, bits, bytes and acknowledges, start, stop and bus clear,
// byte read (retried) and write with or without the PHY semaphore, the
// combined 16-bit register protocol with its ones-complement checksum, and
// the module EEPROM pages at 0xA0 and 0xA2.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u32 kDataUs = 3, kRiseUs = 1, kFallUs = 1, kHighUs = 4, kLowUs = 5, kStartSetupUs = 5, kStartHoldUs = 4,
              kStopSetupUs = 4, kBusFreeUs = 5, kStretchTries = 500;

// `fault`, when given, is the I2C operation's record of the first control
// register access the OS layer could not make (DULME_OK while there is none):
// a line that could not be read reads low, which would pass for an
// acknowledge and zero bits, so the operation ends with that status instead.
struct Lines {
    dulme_hw *hw;
    u32 reg, clk_in, clk_out, data_in, data_out, data_oe_n, bb_en, clk_oe_n;
    s32 *fault;
};

Lines LinesOf(dulme_hw *hw, s32 *fault = nullptr)
{
    const u32 *v = hw->rvals;
    return {hw,
            v[DULME_RV_I2C_CTL],
            v[DULME_RV_I2C_CLK_IN],
            v[DULME_RV_I2C_CLK_OUT],
            v[DULME_RV_I2C_DATA_IN],
            v[DULME_RV_I2C_DATA_OUT],
            v[DULME_RV_I2C_DATA_OE_N],
            v[DULME_RV_I2C_BB_EN],
            v[DULME_RV_I2C_CLK_OE_N],
            fault};
}

s32 Fault(const Lines &l)
{
    return l.fault ? *l.fault : DULME_OK;
}

void Record(const Lines &l, s32 status)
{
    if (status != DULME_OK && l.fault && *l.fault == DULME_OK) {
        DULME_DEBUG("%s: I2C control register access failed\n");
        *l.fault = status;
    }
}

// The status of a step, unless a control register access failed on the way.
s32 Ended(const Lines &l, s32 status)
{
    return Fault(l) != DULME_OK ? Fault(l) : status;
}

u32 ReadCtl(const Lines &l)
{
    u32 value = 0;
    Record(l, DULME_READ_REG_STATUS(l.hw, l.reg, &value));
    return value;
}

void WriteCtl(const Lines &l, u32 value, bool flush = true)
{
    Record(l, DULME_WRITE_REG_STATUS(l.hw, l.reg, value));
    if (flush)
        DULME_WRITE_FLUSH(l.hw);
}

bool dulme_get_i2c_data(const Lines &l, u32 *ctl)
{
    if (l.data_oe_n) {
        *ctl |= l.data_oe_n;
        WriteCtl(l, *ctl);
        ZelDelayMicroseconds(kRiseUs);
    }
    return (*ctl & l.data_in) != 0;
}

s32 dulme_set_i2c_data(const Lines &l, u32 *ctl, bool high)
{
    *ctl = high ? (*ctl | l.data_out) : (*ctl & ~l.data_out);
    *ctl &= ~l.data_oe_n;
    WriteCtl(l, *ctl);
    ZelDelayMicroseconds(kDataUs);
    if (!high)
        return DULME_OK;
    if (l.data_oe_n) {
        *ctl |= l.data_oe_n;
        WriteCtl(l, *ctl);
    }
    *ctl = ReadCtl(l);
    if (dulme_get_i2c_data(l, ctl) != high) {
        DULME_DEBUG("%s: Error - I2C data was not set to %X.\n\n", (unsigned)high);
        return DULME_ERR_I2C_TRANSFER;
    }
    return DULME_OK;
}

void dulme_raise_i2c_clk(const Lines &l, u32 *ctl)
{
    if (l.clk_oe_n) {
        *ctl |= l.clk_oe_n;
        WriteCtl(l, *ctl, false);
    }
    for (u32 i = 0; i < kStretchTries; i++) {
        *ctl |= l.clk_out;
        WriteCtl(l, *ctl);
        ZelDelayMicroseconds(kRiseUs);
        if ((ReadCtl(l) & l.clk_in) || Fault(l) != DULME_OK)
            break; // a device holding the clock low stretches it; a clock not read back is no stretch
    }
}

void dulme_lower_i2c_clk(const Lines &l, u32 *ctl)
{
    *ctl &= ~(l.clk_out | l.clk_oe_n);
    WriteCtl(l, *ctl);
    ZelDelayMicroseconds(kFallUs);
}

void ReleaseData(const Lines &l, u32 *ctl)
{
    *ctl = ReadCtl(l);
    *ctl |= l.data_out | l.data_oe_n;
    WriteCtl(l, *ctl);
}

s32 dulme_clock_out_i2c_bit(const Lines &l, bool bit)
{
    if (Fault(l) != DULME_OK)
        return Fault(l);
    u32 ctl = ReadCtl(l);
    if (dulme_set_i2c_data(l, &ctl, bit) != DULME_OK) {
        DULME_DEBUG("%s: I2C data was not set to %X\n\n", (unsigned)bit);
        return Ended(l, DULME_ERR_I2C_TRANSFER);
    }
    dulme_raise_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kHighUs);
    dulme_lower_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kLowUs);
    return Ended(l, DULME_OK);
}

bool dulme_clock_in_i2c_bit(const Lines &l)
{
    u32 ctl = ReadCtl(l);
    if (l.data_oe_n) {
        ctl |= l.data_out | l.data_oe_n;
        WriteCtl(l, ctl);
    }
    dulme_raise_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kHighUs);
    ctl = ReadCtl(l);
    const bool bit = dulme_get_i2c_data(l, &ctl);
    dulme_lower_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kLowUs);
    return bit;
}

s32 dulme_clock_out_i2c_byte(const Lines &l, u8 byte)
{
    s32 status = DULME_OK;
    for (int i = 7; i >= 0 && status == DULME_OK; i--)
        status = dulme_clock_out_i2c_bit(l, (byte >> i) & 1);
    u32 ctl = 0;
    ReleaseData(l, &ctl);
    return Ended(l, status);
}

u8 dulme_clock_in_i2c_byte(const Lines &l)
{
    u8 byte = 0;
    for (int i = 7; i >= 0 && Fault(l) == DULME_OK; i--)
        byte = (u8)(byte | (dulme_clock_in_i2c_bit(l) ? 1u << i : 0u));
    return byte;
}

s32 dulme_get_i2c_ack(const Lines &l)
{
    u32 ctl = ReadCtl(l);
    if (l.data_oe_n) {
        ctl |= l.data_out | l.data_oe_n;
        WriteCtl(l, ctl);
    }
    dulme_raise_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kHighUs);
    bool acked = false;
    for (u32 i = 0; i < 10 && !acked; i++) {
        ctl = ReadCtl(l);
        acked = !dulme_get_i2c_data(l, &ctl);
        ZelDelayMicroseconds(1);
    }
    dulme_lower_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kLowUs);
    if (Fault(l) != DULME_OK)
        return Fault(l); // a data line not read back is no acknowledge
    if (!acked) {
        DULME_DEBUG("%s: I2C ack was not received.\n");
        return DULME_ERR_I2C_TRANSFER;
    }
    return DULME_OK;
}

s32 dulme_out_i2c_byte_ack(const Lines &l, u8 byte)
{
    const s32 status = dulme_clock_out_i2c_byte(l, byte);
    return status == DULME_OK ? dulme_get_i2c_ack(l) : status;
}

// A byte in followed by the master's acknowledge (a 0 bit).
u8 dulme_in_i2c_byte_ack(const Lines &l)
{
    const u8 byte = dulme_clock_in_i2c_byte(l);
    (void)dulme_clock_out_i2c_bit(l, false);
    return byte;
}

void dulme_i2c_start(const Lines &l)
{
    u32 ctl = ReadCtl(l) | l.bb_en;
    (void)dulme_set_i2c_data(l, &ctl, true);
    dulme_raise_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kStartSetupUs);
    (void)dulme_set_i2c_data(l, &ctl, false);
    ZelDelayMicroseconds(kStartHoldUs);
    dulme_lower_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kLowUs);
}

void dulme_i2c_stop(const Lines &l)
{
    u32 ctl = ReadCtl(l);
    (void)dulme_set_i2c_data(l, &ctl, false);
    dulme_raise_i2c_clk(l, &ctl);
    ZelDelayMicroseconds(kStopSetupUs);
    (void)dulme_set_i2c_data(l, &ctl, true);
    ZelDelayMicroseconds(kBusFreeUs);
    if (l.bb_en | l.data_oe_n | l.clk_oe_n) {
        ctl = (ctl & ~l.bb_en) | l.data_oe_n | l.clk_oe_n;
        WriteCtl(l, ctl);
    }
}

bool TakeSemaphore(dulme_hw *hw, bool lock)
{
    return !lock || hw->mac.ops.acquire_swfw_sync(hw, hw->phy.phy_semaphore_mask) == DULME_OK;
}

void GiveSemaphore(dulme_hw *hw, bool lock)
{
    if (lock)
        hw->mac.ops.release_swfw_sync(hw, hw->phy.phy_semaphore_mask);
}

// Runs the steps in order, stopping at the first failure.
template <typename... Steps> s32 Sequence(Steps... steps)
{
    s32 status = DULME_OK;
    ((status == DULME_OK ? (status = steps(), 0) : 0), ...);
    return status;
}

} // namespace

u8 dulme_ones_comp_byte_add(u8 a, u8 b)
{
    const u32 sum = (u32)a + b;
    return (u8)((sum & 0xFF) + (sum >> 8));
}

bool dulme_is_sfp_probe(dulme_hw *hw, u8 offset, u8 address)
{
    return address == 0xA0 && offset == 0 && hw->phy.sfp_type == DULME_SFP_TYPE_NOT_PRESENT;
}

void dulme_i2c_bus_clear(dulme_hw *hw)
{
    DULME_TRACE();
    const Lines l = LinesOf(hw);
    dulme_i2c_start(l);
    u32 ctl = ReadCtl(l);
    (void)dulme_set_i2c_data(l, &ctl, true);
    for (u32 i = 0; i < 9; i++) {
        dulme_raise_i2c_clk(l, &ctl);
        ZelDelayMicroseconds(kHighUs);
        dulme_lower_i2c_clk(l, &ctl);
        ZelDelayMicroseconds(kLowUs);
    }
    dulme_i2c_start(l);
    dulme_i2c_stop(l);
}

s32 dulme_read_i2c_byte_generic_int(dulme_hw *hw, u8 offset, u8 address, u8 *data, bool lock)
{
    DULME_TRACE();
    *data = 0;
    s32 fault = DULME_OK;
    const Lines l = LinesOf(hw, &fault);
    const u32 tries = (hw->mac.type >= kMacWq72 && !dulme_is_sfp_probe(hw, offset, address)) ? 3 : 10;
    for (u32 attempt = 1;; attempt++) {
        if (!TakeSemaphore(hw, lock))
            return DULME_ERR_SWFW_SYNC;
        u8 byte = 0;
        s32 status = Sequence([&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, address); }, [&] { return dulme_out_i2c_byte_ack(l, offset); },
                                    [&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, (u8)(address | 1)); },
                                    [&] {
                                        byte = dulme_clock_in_i2c_byte(l);
                                        return dulme_clock_out_i2c_bit(l, true);
                                    });
        if (status == DULME_OK) {
            dulme_i2c_stop(l);
            if (fault == DULME_OK) {
                GiveSemaphore(hw, lock);
                *data = byte;
                return DULME_OK;
            }
        }
        dulme_i2c_bus_clear(hw);
        if (fault != DULME_OK) {
            // A control register access that failed is not the bus: no retry.
            GiveSemaphore(hw, lock);
            DULME_DEBUG("%s: I2C byte read error.\n");
            return fault;
        }
        if (lock) {
            GiveSemaphore(hw, lock);
            ZelDelayMilliseconds(100);
        }
        if (attempt >= tries) {
            DULME_DEBUG("%s: I2C byte read error.\n");
            return status;
        }
        DULME_DEBUG("%s: I2C byte read error - Retrying.\n");
    }
}

s32 dulme_write_i2c_byte_generic_int(dulme_hw *hw, u8 offset, u8 address, u8 data, bool lock)
{
    DULME_TRACE();
    s32 fault = DULME_OK;
    const Lines l = LinesOf(hw, &fault);
    if (!TakeSemaphore(hw, lock))
        return DULME_ERR_SWFW_SYNC;
    s32 status = Sequence([&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, address); }, [&] { return dulme_out_i2c_byte_ack(l, offset); },
                          [&] { return dulme_out_i2c_byte_ack(l, data); });
    if (status == DULME_OK) {
        dulme_i2c_stop(l);
        status = fault;
    }
    if (status != DULME_OK) {
        dulme_i2c_bus_clear(hw);
        DULME_DEBUG("%s: I2C byte write error.\n");
    }
    GiveSemaphore(hw, lock);
    return status;
}

s32 dulme_read_i2c_byte_generic(dulme_hw *hw, u8 offset, u8 address, u8 *data)
{
    return dulme_read_i2c_byte_generic_int(hw, offset, address, data, true);
}

s32 dulme_read_i2c_byte_generic_unlocked(dulme_hw *hw, u8 offset, u8 address, u8 *data)
{
    return dulme_read_i2c_byte_generic_int(hw, offset, address, data, false);
}

s32 dulme_write_i2c_byte_generic(dulme_hw *hw, u8 offset, u8 address, u8 data)
{
    return dulme_write_i2c_byte_generic_int(hw, offset, address, data, true);
}

s32 dulme_write_i2c_byte_generic_unlocked(dulme_hw *hw, u8 offset, u8 address, u8 data)
{
    return dulme_write_i2c_byte_generic_int(hw, offset, address, data, false);
}

s32 dulme_read_i2c_combined_generic_int(dulme_hw *hw, u8 address, u16 reg, u16 *value, bool lock)
{
    DULME_TRACE();
    s32 fault = DULME_OK;
    const Lines l = LinesOf(hw, &fault);
    const u8 high = (u8)((reg >> 7) | 1), low = (u8)reg;
    const u8 checksum = (u8)~dulme_ones_comp_byte_add(high, low);
    for (u32 attempt = 1;; attempt++) {
        if (!TakeSemaphore(hw, lock))
            return DULME_ERR_SWFW_SYNC;
        u8 first = 0, second = 0;
        s32 status = Sequence(
            [&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, address); }, [&] { return dulme_out_i2c_byte_ack(l, high); },
            [&] { return dulme_out_i2c_byte_ack(l, low); }, [&] { return dulme_out_i2c_byte_ack(l, checksum); },
            [&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, (u8)(address | 1)); },
            [&] {
                first = dulme_in_i2c_byte_ack(l);
                second = dulme_in_i2c_byte_ack(l);
                (void)dulme_clock_in_i2c_byte(l); // the device's checksum
                return dulme_clock_out_i2c_bit(l, false);
            });
        if (status == DULME_OK) {
            dulme_i2c_stop(l);
            if (fault == DULME_OK) {
                GiveSemaphore(hw, lock);
                *value = (u16)(first << 8 | second);
                return DULME_OK;
            }
        }
        dulme_i2c_bus_clear(hw);
        GiveSemaphore(hw, lock);
        if (fault != DULME_OK) {
            // A control register access that failed is not the bus: no retry.
            DULME_DEBUG("%s: I2C byte read combined error.\n");
            return fault;
        }
        if (attempt >= 3) {
            DULME_DEBUG("%s: I2C byte read combined error.\n");
            return DULME_ERR_I2C_TRANSFER;
        }
        DULME_DEBUG("%s: I2C byte read combined error - Retrying.\n");
    }
}

s32 dulme_write_i2c_combined_generic_int(dulme_hw *hw, u8 address, u16 reg, u16 value, bool lock)
{
    DULME_TRACE();
    s32 fault = DULME_OK;
    const Lines l = LinesOf(hw, &fault);
    const u8 high = (u8)((reg >> 7) & 0xFE), low = (u8)reg, value_high = (u8)(value >> 8), value_low = (u8)value;
    const u8 checksum =
        (u8)~dulme_ones_comp_byte_add(dulme_ones_comp_byte_add(dulme_ones_comp_byte_add(high, low), value_high),
                                      value_low);
    if (!TakeSemaphore(hw, lock))
        return DULME_ERR_SWFW_SYNC;
    s32 status =
        Sequence([&] { return dulme_i2c_start(l), dulme_out_i2c_byte_ack(l, address); }, [&] { return dulme_out_i2c_byte_ack(l, high); },
                 [&] { return dulme_out_i2c_byte_ack(l, low); }, [&] { return dulme_out_i2c_byte_ack(l, value_high); },
                 [&] { return dulme_out_i2c_byte_ack(l, value_low); }, [&] { return dulme_out_i2c_byte_ack(l, checksum); });
    if (status == DULME_OK) {
        dulme_i2c_stop(l);
        status = fault;
    }
    if (status != DULME_OK)
        dulme_i2c_bus_clear(hw);
    GiveSemaphore(hw, lock);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: I2C byte write combined error.\n");
        return fault != DULME_OK ? fault : DULME_ERR_I2C_TRANSFER;
    }
    return DULME_OK;
}

s32 dulme_read_i2c_eeprom_generic(dulme_hw *hw, u8 offset, u8 *data)
{
    DULME_TRACE();
    return dulme_read_i2c_byte(hw, offset, 0xA0, data);
}

s32 dulme_write_i2c_eeprom_generic(dulme_hw *hw, u8 offset, u8 data)
{
    DULME_TRACE();
    return dulme_write_i2c_byte(hw, offset, 0xA0, data);
}

s32 dulme_read_i2c_sff8472_generic(dulme_hw *hw, u8 offset, u8 *data)
{
    DULME_TRACE();
    return dulme_read_i2c_byte(hw, offset, 0xA2, data);
}
