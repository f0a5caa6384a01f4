// Generic NVM access: word reads through the EEPROM read register, SPI and
// Microwire serial EEPROMs bit-banged through the EEPROM/flash control
// register under the hardware grant, the checksum, and the reload. Offsets
// and sizes are in 16-bit words.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kEerdPollTimeout = 100000;
constexpr u32 kGrantTimeout = 1000;
constexpr u32 kSpiReadyTimeout = 5000;
constexpr u32 kMicrowireWriteTimeout = 200;

constexpr u16 kSpiRead = 0x03;
constexpr u16 kSpiWrite = 0x02;
constexpr u16 kSpiWriteEnable = 0x06;
constexpr u16 kSpiReadStatus = 0x05;
constexpr u16 kSpiA8 = 0x08;
constexpr u16 kSpiStatusBusy = 0x01;

constexpr u16 kMicrowireRead = 0x6;
constexpr u16 kMicrowireWrite = 0x5;
constexpr u16 kMicrowireEraseWriteEnable = 0x13;
constexpr u16 kMicrowireEraseWriteDisable = 0x10;

s32 Acquire(tavo_hw *hw)
{
    return hw->nvm.ops.acquire ? hw->nvm.ops.acquire(hw) : TAVO_OK;
}

void Release(tavo_hw *hw)
{
    if (hw->nvm.ops.release)
        hw->nvm.ops.release(hw);
}

// Takes the pins and readies the EEPROM; on a failure the pins are given
// back and the failure is answered.
s32 AcquireReady(tavo_hw *hw)
{
    s32 status = Acquire(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_ready_nvm_eeprom(hw);
    if (status != TAVO_OK)
        Release(hw);
    return status;
}

// The SPI opcode for a start word: the ninth byte-address bit rides in the
// opcode on parts with 8 address bits.
u16 SpiOpcode(tavo_hw *hw, u16 opcode, u16 offset)
{
    return (hw->nvm.address_width == 8 && offset >= 128) ? (u16)(opcode | kSpiA8) : opcode;
}

bool IsSpi(const tavo_hw *hw)
{
    return hw->nvm.type == tavo_nvm_eeprom_spi;
}

} // namespace

// Every read and write checks its range first; the message names the routine.
#define TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data)                                                             \
    do {                                                                                                               \
        if (!(data) || (offset) >= (hw)->nvm.word_size || (words) == 0 || (words) > (hw)->nvm.word_size - (offset)) { \
            TAVO_DEBUGOUT("%s: nvm parameter(s) out of bounds\n");                                                   \
            return TAVO_E_NVM;                                                                                         \
        }                                                                                                              \
    } while (0)

s32 tavo_poll_eerd_eewr_done(tavo_hw *hw, int which)
{
    const u32 reg = which == 0 ? TAVO_EERD : TAVO_EEWR;
    for (u32 i = 0; i < kEerdPollTimeout; i++) {
        // A poll that cannot be read tells nothing of the request: it is
        // the request's failure, not a register still busy.
        u32 value = 0;
        if (!tavo_read_reg_checked(hw, reg, &value))
            return TAVO_E_NVM;
        if (value & TAVO_NVM_RW_DONE)
            return TAVO_OK;
        tavo_usec_delay(5);
    }
    return TAVO_E_NVM;
}

s32 tavo_read_nvm_eerd(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data);
    for (u32 i = 0; i < words; i++) {
        // A request that never reached the register would find the last
        // word's done bit and answer that word: it is a read error too.
        // A data read that failed is no word either.
        u32 eerd = 0;
        s32 status =
            tavo_write_reg_checked(hw, TAVO_EERD, ((offset + i) << TAVO_NVM_RW_ADDR_SHIFT) | TAVO_NVM_RW_START)
                ? tavo_poll_eerd_eewr_done(hw, 0)
                : TAVO_E_NVM;
        if (status == TAVO_OK && !tavo_read_reg_checked(hw, TAVO_EERD, &eerd))
            status = TAVO_E_NVM;
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM read error: %d\n", status);
            return status;
        }
        data[i] = (u16)(eerd >> TAVO_NVM_RW_DATA_SHIFT);
    }
    return TAVO_OK;
}

s32 tavo_acquire_nvm_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The request goes over the control register as read: a value that
    // cannot be read is not written back as 0 (the clock, chip select and
    // size bits cleared). A re-read that fails counts as no grant yet, and the
    // request is withdrawn from the last value read.
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd)) {
        TAVO_DEBUGOUT("%s: Could not acquire NVM grant\n");
        return TAVO_E_NVM;
    }
    u32 last = eecd | TAVO_EECD_REQ;
    tavo_write_reg(hw, TAVO_EECD, last);
    for (u32 i = 0; i < kGrantTimeout; i++) {
        if (tavo_read_reg_checked(hw, TAVO_EECD, &eecd)) {
            if (eecd & TAVO_EECD_GNT)
                return TAVO_OK;
            last = eecd;
        }
        tavo_usec_delay(5);
    }
    tavo_write_reg(hw, TAVO_EECD, last & ~TAVO_EECD_REQ);
    TAVO_DEBUGOUT("%s: Could not acquire NVM grant\n");
    return TAVO_E_NVM;
}

void tavo_release_nvm_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_stop_nvm(hw);
    // The request is withdrawn over the value read; one that cannot be read
    // after a few tries is left as it is rather than written as 0.
    u32 eecd = 0;
    if (tavo_read_reg_given_back(hw, TAVO_EECD, &eecd))
        tavo_write_reg(hw, TAVO_EECD, eecd & ~TAVO_EECD_REQ);
}

void tavo_raise_eec_clk(tavo_hw *hw, u32 *eecd)
{
    *eecd |= TAVO_EECD_SK;
    tavo_write_reg(hw, TAVO_EECD, *eecd);
    tavo_write_flush(hw);
    tavo_usec_delay(hw->nvm.delay_usec);
}

void tavo_lower_eec_clk(tavo_hw *hw, u32 *eecd)
{
    *eecd &= ~TAVO_EECD_SK;
    tavo_write_reg(hw, TAVO_EECD, *eecd);
    tavo_write_flush(hw);
    tavo_usec_delay(hw->nvm.delay_usec);
}

void tavo_shift_out_eec_bits(tavo_hw *hw, u16 data, u16 count)
{
    u32 eecd = tavo_read_reg(hw, TAVO_EECD);
    if (IsSpi(hw))
        eecd |= TAVO_EECD_DO;
    else
        eecd &= ~TAVO_EECD_DO;
    for (u32 mask = count ? 1u << (count - 1) : 0; mask; mask >>= 1) {
        if (data & mask)
            eecd |= TAVO_EECD_DI;
        else
            eecd &= ~TAVO_EECD_DI;
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(hw->nvm.delay_usec);
        tavo_raise_eec_clk(hw, &eecd);
        tavo_lower_eec_clk(hw, &eecd);
    }
    eecd &= ~TAVO_EECD_DI;
    tavo_write_reg(hw, TAVO_EECD, eecd);
    tavo_write_flush(hw);
}

u16 tavo_shift_in_eec_bits(tavo_hw *hw, u16 count)
{
    u32 eecd = tavo_read_reg(hw, TAVO_EECD);
    eecd &= ~(TAVO_EECD_DO | TAVO_EECD_DI);
    u16 data = 0;
    for (u16 i = 0; i < count; i++) {
        data = (u16)(data << 1);
        tavo_raise_eec_clk(hw, &eecd);
        eecd = tavo_read_reg(hw, TAVO_EECD);
        eecd &= ~TAVO_EECD_DI;
        if (eecd & TAVO_EECD_DO)
            data |= 1;
        tavo_lower_eec_clk(hw, &eecd);
    }
    return data;
}

void tavo_standby_nvm(tavo_hw *hw)
{
    u32 eecd = tavo_read_reg(hw, TAVO_EECD);
    if (hw->nvm.type == tavo_nvm_eeprom_microwire) {
        eecd &= ~(TAVO_EECD_CS | TAVO_EECD_SK);
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(hw->nvm.delay_usec);
        tavo_raise_eec_clk(hw, &eecd);
        eecd |= TAVO_EECD_CS;
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(hw->nvm.delay_usec);
        tavo_lower_eec_clk(hw, &eecd);
    } else if (IsSpi(hw)) {
        // A deselect pulse.
        eecd |= TAVO_EECD_CS;
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(hw->nvm.delay_usec);
        eecd &= ~TAVO_EECD_CS;
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(hw->nvm.delay_usec);
    }
}

void tavo_stop_nvm(tavo_hw *hw)
{
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd))
        return; // the pins stay as they are rather than over 0

    if (IsSpi(hw)) {
        eecd |= TAVO_EECD_CS; // deselect
        tavo_lower_eec_clk(hw, &eecd);
    } else if (hw->nvm.type == tavo_nvm_eeprom_microwire) {
        eecd &= ~(TAVO_EECD_CS | TAVO_EECD_DI);
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_raise_eec_clk(hw, &eecd);
        tavo_lower_eec_clk(hw, &eecd);
    }
}

s32 tavo_ready_nvm_eeprom(tavo_hw *hw)
{
    // The pins are set over the value read; without it nothing is driven.
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd))
        return TAVO_E_NVM;
    if (hw->nvm.type == tavo_nvm_eeprom_microwire) {
        eecd &= ~(TAVO_EECD_DI | TAVO_EECD_SK);
        tavo_write_reg(hw, TAVO_EECD, eecd);
        eecd |= TAVO_EECD_CS;
        tavo_write_reg(hw, TAVO_EECD, eecd);
        return TAVO_OK;
    }
    if (IsSpi(hw)) {
        eecd &= ~(TAVO_EECD_CS | TAVO_EECD_SK);
        tavo_write_reg(hw, TAVO_EECD, eecd);
        tavo_write_flush(hw);
        tavo_usec_delay(1);
        for (u32 i = 0; i < kSpiReadyTimeout; i++) {
            tavo_shift_out_eec_bits(hw, kSpiReadStatus, hw->nvm.opcode_width);
            const u16 status = tavo_shift_in_eec_bits(hw, 8);
            if (!(status & kSpiStatusBusy))
                return TAVO_OK;
            tavo_usec_delay(5);
            tavo_standby_nvm(hw);
        }
        TAVO_DEBUGOUT("%s: SPI NVM Status error\n");
        return TAVO_E_NVM;
    }
    return TAVO_OK;
}

s32 tavo_read_nvm_microwire(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data);
    const s32 status = AcquireReady(hw);
    if (status != TAVO_OK)
        return status;
    for (u32 i = 0; i < words; i++) {
        tavo_shift_out_eec_bits(hw, kMicrowireRead, hw->nvm.opcode_width);
        tavo_shift_out_eec_bits(hw, (u16)(offset + i), hw->nvm.address_width);
        data[i] = tavo_shift_in_eec_bits(hw, 16);
        tavo_standby_nvm(hw);
    }
    Release(hw);
    return TAVO_OK;
}

s32 tavo_write_nvm_microwire(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data);
    const s32 status = AcquireReady(hw);
    if (status != TAVO_OK)
        return status;
    const u16 enable_bits = (u16)(hw->nvm.opcode_width + 2);
    const u16 padding = hw->nvm.address_width > 2 ? (u16)(hw->nvm.address_width - 2) : 0;
    tavo_shift_out_eec_bits(hw, kMicrowireEraseWriteEnable, enable_bits);
    tavo_shift_out_eec_bits(hw, 0, padding);
    tavo_standby_nvm(hw);
    for (u32 i = 0; i < words; i++) {
        tavo_shift_out_eec_bits(hw, kMicrowireWrite, hw->nvm.opcode_width);
        tavo_shift_out_eec_bits(hw, (u16)(offset + i), hw->nvm.address_width);
        tavo_shift_out_eec_bits(hw, data[i], 16);
        tavo_standby_nvm(hw);
        bool done = false;
        for (u32 poll = 0; poll < kMicrowireWriteTimeout; poll++) {
            if (tavo_read_reg(hw, TAVO_EECD) & TAVO_EECD_DO) {
                done = true;
                break;
            }
            tavo_usec_delay(50);
        }
        if (!done) {
            TAVO_DEBUGOUT("%s: NVM Write did not complete\n");
            Release(hw);
            return TAVO_E_NVM;
        }
        tavo_standby_nvm(hw);
    }
    tavo_shift_out_eec_bits(hw, kMicrowireEraseWriteDisable, enable_bits);
    tavo_shift_out_eec_bits(hw, 0, padding);
    Release(hw);
    return TAVO_OK;
}

s32 tavo_read_nvm_spi(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data);
    const s32 status = AcquireReady(hw);
    if (status != TAVO_OK)
        return status;
    tavo_standby_nvm(hw);
    tavo_shift_out_eec_bits(hw, SpiOpcode(hw, kSpiRead, offset), hw->nvm.opcode_width);
    tavo_shift_out_eec_bits(hw, (u16)(offset * 2), hw->nvm.address_width);
    for (u32 i = 0; i < words; i++) {
        const u16 word = tavo_shift_in_eec_bits(hw, 16);
        data[i] = (u16)((word >> 8) | (word << 8)); // the low byte comes first
    }
    Release(hw);
    return TAVO_OK;
}

s32 tavo_write_nvm_spi(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    TAVO_NVM_BOUNDS_OR_RETURN(hw, offset, words, data);
    if (hw->nvm.page_size == 0) {
        TAVO_DEBUGOUT("%s: NVM page size not set\n");
        return TAVO_E_CONFIG;
    }
    u16 written = 0;
    while (written < words) {
        const s32 status = AcquireReady(hw);
        if (status != TAVO_OK)
            return status;
        tavo_standby_nvm(hw);
        tavo_shift_out_eec_bits(hw, kSpiWriteEnable, hw->nvm.opcode_width);
        tavo_standby_nvm(hw);
        const u16 start = (u16)(offset + written);
        tavo_shift_out_eec_bits(hw, SpiOpcode(hw, kSpiWrite, start), hw->nvm.opcode_width);
        tavo_shift_out_eec_bits(hw, (u16)(start * 2), hw->nvm.address_width);
        while (written < words) {
            const u16 word = data[written];
            tavo_shift_out_eec_bits(hw, (u16)((word >> 8) | (word << 8)), 16);
            written++;
            if ((((u32)offset + written) * 2) % hw->nvm.page_size == 0) {
                tavo_standby_nvm(hw); // the page is full
                break;
            }
        }
        tavo_msec_delay(hw->nvm.write_delay_ms);
        Release(hw);
    }
    return TAVO_OK;
}

s32 tavo_validate_nvm_checksum_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 checksum = 0;
    for (u16 i = 0; i <= TAVO_NVM_CHECKSUM_REG; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        checksum = (u16)(checksum + word);
    }
    if (checksum != TAVO_NVM_SUM) {
        TAVO_DEBUGOUT("%s: NVM Checksum Invalid\n");
        return TAVO_E_NVM;
    }
    return TAVO_OK;
}

s32 tavo_update_nvm_checksum_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 checksum = 0;
    for (u16 i = 0; i < TAVO_NVM_CHECKSUM_REG; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error while updating checksum.\n");
            return status;
        }
        checksum = (u16)(checksum + word);
    }
    checksum = (u16)(TAVO_NVM_SUM - checksum);
    const s32 status = tavo_write_nvm(hw, TAVO_NVM_CHECKSUM_REG, 1, &checksum);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: NVM Write Error while updating checksum.\n");
    return status;
}

void tavo_reload_nvm_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_usec_delay(10);
    // The extended control holds the link mode besides the reload bit: one
    // that cannot be read is not written as the reload bit over 0.
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return;
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext | TAVO_CTRL_EXT_EE_RST);
    tavo_write_flush(hw);
}

// ---- The NVM defaults ----

s32 tavo_null_read_nvm(tavo_hw *, u16, u16, u16 *)
{
    return TAVO_OK;
}

s32 tavo_null_write_nvm(tavo_hw *, u16, u16, u16 *)
{
    return TAVO_OK;
}

void tavo_null_nvm_generic(tavo_hw *) {}

void tavo_init_nvm_ops_generic(tavo_hw *hw)
{
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.init_params = tavo_null_ops_generic;
    nvm.acquire = tavo_null_ops_generic;
    nvm.read = tavo_null_read_nvm;
    nvm.release = tavo_null_nvm_generic;
    nvm.reload = tavo_reload_nvm_generic;
    nvm.update = tavo_null_ops_generic;
    nvm.valid_led_default = tavo_null_led_default;
    nvm.validate = tavo_null_ops_generic;
    nvm.write = tavo_null_write_nvm;
    nvm.get_protected_block_size = tavo_get_protected_block_size_generic;
    nvm.get_protected_blocks = nullptr;
    nvm.read_protected_blocks = tavo_read_protected_blocks_generic;
    nvm.write_protected_blocks = tavo_write_protected_blocks_generic;
}
