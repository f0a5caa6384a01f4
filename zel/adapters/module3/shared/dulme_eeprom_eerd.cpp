// The register-assisted EEPROM paths (the read register and EEWR) and the
// 16-bit EEPROM checksum with its validation and update.
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

// Moves 16-bit EEPROM words through a command register, one command per word, and computes, checks
// and stores the checksum word. The buffer routines first pass CheckRange, then start a command
// for a word and wait in dulme_poll_eerd_eewr_done before they go on; the single-word forms are
// buffers of one. The checksum routines do not use these paths directly: they go through
// dulme_read_eeprom, dulme_write_eeprom and the calc_checksum slot of hw, so a family can replace
// the calculation.
constexpr u32 kEerd = 0x10014, kEewr = 0x10018, kStart = 0x1, kDone = 0x2, kAddressShift = 2, kDataShift = 16;
constexpr u16 kChecksumWord = 0x3F, kFirstPointer = 0x03, kLastPointer = 0x0E, kSum = 0xBABA;

// The parameters come first because word_size is compared below and has no meaning until they are
// set. Zero words and a null buffer answer a bad argument, a start offset at or past the end an
// access error.
s32 CheckRange(dulme_hw *hw, u16 offset, u16 words, const u16 *data)
{
    // Parameters that could not be read (the WQ70's size in EEC) fail the
    // access; a part without the operation has them fixed.
    const s32 params = dulme_init_eeprom_params(hw);
    if (params != DULME_OK && params != DULME_OP_ABSENT)
        return params;
    if (words == 0) {
        DULME_DEBUG("%s: Invalid EEPROM words\n");
        return DULME_ERR_BAD_ARGUMENT;
    }
    if (offset >= hw->eeprom.word_size) {
        DULME_DEBUG("%s: Invalid EEPROM offset\n");
        return DULME_ERR_EEPROM_ACCESS;
    }
    return data ? DULME_OK : DULME_ERR_BAD_ARGUMENT;
}

} // namespace

s32 dulme_poll_eerd_eewr_done(dulme_hw *hw, u32 which)
{
    DULME_TRACE();
    // Zero selects the read register, any other value the write register. The loop waits 100000
    // times 5 microseconds, so a timeout takes at least half a second.
    const u32 reg = which == 0 ? kEerd : kEewr;
    for (u32 i = 0; i < 100000; i++) {
        if (DULME_READ_REG(hw, reg) & kDone)
            return DULME_OK;
        ZelDelayMicroseconds(5);
    }
    DULME_DEBUG("%s: EEPROM read/write done polling timed out\n");
    return DULME_ERR_EEPROM_ACCESS;
}

s32 dulme_read_eerd_buffer_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    const s32 status = CheckRange(hw, offset, words, data);
    if (status != DULME_OK)
        return status;
    // A command the OS layer could not write starts no read: the done bit
    // and data the poll then finds are the previous word's. A data read that
    // was not made is no word either.
    for (u32 i = 0; i < words; i++) {
        // The word address sits above the start and done bits: offset 0x10 with i = 2 gives 0x12
        // << 2 | 1 = 0x49.
        s32 access = DULME_WRITE_REG_STATUS(hw, kEerd, ((offset + i) << kAddressShift) | kStart);
        if (access != DULME_OK) {
            DULME_DEBUG("%s: Eeprom read command not written\n");
            return access;
        }
        if (dulme_poll_eerd_eewr_done(hw, 0) != DULME_OK) {
            DULME_DEBUG("%s: Eeprom read timed out\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
        u32 value = 0;
        access = DULME_READ_REG_STATUS(hw, kEerd, &value);
        if (access != DULME_OK) {
            DULME_DEBUG("%s: Eeprom read data not read\n");
            return access;
        }
        data[i] = (u16)(value >> kDataShift);
    }
    return DULME_OK;
}

s32 dulme_read_eerd_generic(dulme_hw *hw, u16 offset, u16 *data)
{
    return dulme_read_eerd_buffer_generic(hw, offset, 1, data);
}

s32 dulme_write_eewr_buffer_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    const s32 status = CheckRange(hw, offset, words, data);
    if (status != DULME_OK)
        return status;
    // A command the OS layer could not write starts nothing: the done bit the
    // poll then finds is the previous word's, and the word was never written.
    for (u32 i = 0; i < words; i++) {
        // The first poll keeps a command from being written over one still running, the second
        // holds the return until this word is done. Writing 0xBEEF to word 0x3F sends 0xBEEF00FD.
        // A failure leaves the earlier words of the buffer written.
        if (dulme_poll_eerd_eewr_done(hw, 1) != DULME_OK ||
            DULME_WRITE_REG_STATUS(hw, kEewr, ((u32)data[i] << kDataShift) | ((offset + i) << kAddressShift) | kStart) !=
                DULME_OK ||
            dulme_poll_eerd_eewr_done(hw, 1) != DULME_OK) {
            DULME_DEBUG("%s: Eeprom write EEWR timed out\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
    }
    return DULME_OK;
}

s32 dulme_write_eewr_generic(dulme_hw *hw, u16 offset, u16 data)
{
    return dulme_write_eewr_buffer_generic(hw, offset, 1, &data);
}

// The result shares its type with the error codes: a checksum is 0 to 0xFFFF, so callers test for
// a negative value before they narrow it to 16 bits.
s32 dulme_calc_eeprom_checksum_generic(dulme_hw *hw)
{
    DULME_TRACE();
    u16 sum = 0;
    u16 word = 0;
    // The loop stops at word 0x3E, as the checksum word cannot be part of its own sum.
    for (u16 i = 0; i < kChecksumWord; i++) {
        if (dulme_read_eeprom(hw, i, &word) != DULME_OK) {
            DULME_DEBUG("%s: EEPROM read failed\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
        sum = (u16)(sum + word);
    }
    for (u16 i = kFirstPointer; i <= kLastPointer; i++) {
        u16 pointer = 0, length = 0;
        if (dulme_read_eeprom(hw, i, &pointer) != DULME_OK) {
            DULME_DEBUG("%s: EEPROM read failed\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
        // Both values mark a pointer without a section. The pointer word itself was already added
        // by the first loop.
        if (pointer == 0 || pointer == 0xFFFF)
            continue;
        if (dulme_read_eeprom(hw, pointer, &length) != DULME_OK) {
            DULME_DEBUG("%s: EEPROM read failed\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
        if (length == 0 || length == 0xFFFF)
            continue;
        // The length word is left out of the sum: pointer 0x100 with length 3 adds words 0x101 to
        // 0x103. The 32-bit counter can pass 0xFFFF, so the loop still ends when pointer plus
        // length does.
        for (u32 j = (u32)pointer + 1; j <= (u32)pointer + length; j++) {
            if (dulme_read_eeprom(hw, j, &word) != DULME_OK) {
                DULME_DEBUG("%s: EEPROM read failed\n");
                return DULME_ERR_EEPROM_ACCESS;
            }
            sum = (u16)(sum + word);
        }
    }
    // The stored word brings the total to 0xBABA modulo 0x10000: a sum of 0x1234 gives 0xA886.
    return (u16)(kSum - sum);
}

s32 dulme_validate_eeprom_checksum_generic(dulme_hw *hw, u16 *checksum)
{
    DULME_TRACE();
    u16 word = 0;
    // One word is read as a probe, its value unused, so that an unreachable EEPROM fails before
    // the long calculation.
    s32 status = dulme_read_eeprom(hw, 0, &word);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read failed\n");
        return status;
    }
    const s32 computed = hw->eeprom.ops.calc_checksum ? hw->eeprom.ops.calc_checksum(hw) : DULME_OP_ABSENT;
    if (computed < 0 || computed == DULME_OP_ABSENT)
        return computed;
    status = dulme_read_eeprom(hw, kChecksumWord, &word);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read failed\n");
        return status;
    }
    // The caller gets the computed value even when the comparison below fails; null means it is
    // not wanted.
    if (checksum)
        *checksum = (u16)computed;
    return word == (u16)computed ? DULME_OK : DULME_ERR_BAD_CHECKSUM;
}

s32 dulme_update_eeprom_checksum_generic(dulme_hw *hw)
{
    DULME_TRACE();
    u16 word = 0;
    const s32 status = dulme_read_eeprom(hw, 0, &word);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read failed\n");
        return status;
    }
    const s32 computed = hw->eeprom.ops.calc_checksum ? hw->eeprom.ops.calc_checksum(hw) : DULME_OP_ABSENT;
    if (computed < 0 || computed == DULME_OP_ABSENT)
        return computed;
    return dulme_write_eeprom(hw, kChecksumWord, (u16)computed);
}
