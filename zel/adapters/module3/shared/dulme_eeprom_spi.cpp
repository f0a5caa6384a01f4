// The EEPROM parameters from EEC and the bit-banged SPI path: grant, ready,
// word reads and page-burst writes, and the page-size detection.
#include <string.h>

#include <vector>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kSk = 0x1, kCs = 0x2, kDi = 0x4, kDo = 0x8, kReq = 0x40, kGnt = 0x80, kPresent = 0x100,
              kAddressSize = 0x400, kSizeShift = 11, kSizeMask = 0x7800;
constexpr u8 kOpRead = 0x03, kOpWrite = 0x02, kOpWriteEnable = 0x06, kOpReadStatus = 0x05, kOpA8 = 0x08;
constexpr u32 kEepromMask = 0x1;
constexpr u16 kMaxPiece = 256, kDetectWords = 128;

u32 Eec(dulme_hw *hw)
{
    return hw->rvals[DULME_RV_EEC];
}

void WriteEec(dulme_hw *hw, u32 value)
{
    DULME_WRITE_REG(hw, Eec(hw), value);
    DULME_WRITE_FLUSH(hw);
}

void dulme_raise_eeprom_clk(dulme_hw *hw, u32 *eec)
{
    *eec |= kSk;
    WriteEec(hw, *eec);
    ZelDelayMicroseconds(1);
}

void dulme_lower_eeprom_clk(dulme_hw *hw, u32 *eec)
{
    *eec &= ~kSk;
    WriteEec(hw, *eec);
    ZelDelayMicroseconds(1);
}

// The shifts and the standby start from the EEC as read. One that could not
// be read is not written (its request and grant bits would be dropped in
// the middle of the transaction) and its failure is the answer; the access
// then ends with it rather than taking bits that were never clocked.
s32 dulme_shift_out_eeprom_bits(dulme_hw *hw, u32 value, u32 count)
{
    u32 eec = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, Eec(hw), &eec);
    if (read != DULME_OK)
        return read;
    for (u32 mask = 1u << (count - 1); mask; mask >>= 1) {
        eec = (value & mask) ? eec | kDi : eec & ~kDi;
        WriteEec(hw, eec);
        ZelDelayMicroseconds(1);
        dulme_raise_eeprom_clk(hw, &eec);
        dulme_lower_eeprom_clk(hw, &eec);
    }
    eec &= ~kDi;
    WriteEec(hw, eec);
    return DULME_OK;
}

// A bit whose EEC read failed ends the shift: the clock goes low again from
// the value last written, and no word is made of the bits.
s32 dulme_shift_in_eeprom_bits(dulme_hw *hw, u32 count, u16 *data)
{
    u32 eec = 0;
    s32 read = DULME_READ_REG_STATUS(hw, Eec(hw), &eec);
    if (read != DULME_OK)
        return read;
    eec &= ~(kDi | kDo);
    u16 bits = 0;
    for (u32 i = 0; i < count; i++) {
        bits = (u16)(bits << 1);
        dulme_raise_eeprom_clk(hw, &eec);
        u32 now = 0;
        read = DULME_READ_REG_STATUS(hw, Eec(hw), &now);
        if (read == DULME_OK) {
            eec = now & ~kDi;
            if (eec & kDo)
                bits |= 1;
        }
        dulme_lower_eeprom_clk(hw, &eec);
        if (read != DULME_OK)
            return read;
    }
    *data = bits;
    return DULME_OK;
}

s32 dulme_standby_eeprom(dulme_hw *hw)
{
    u32 eec = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, Eec(hw), &eec);
    if (read != DULME_OK)
        return read;
    WriteEec(hw, eec | kCs);
    ZelDelayMicroseconds(1);
    WriteEec(hw, eec & ~kCs);
    ZelDelayMicroseconds(1);
    return DULME_OK;
}

s32 dulme_acquire_eeprom(dulme_hw *hw)
{
    if (dulme_acquire_swfw_semaphore(hw, kEepromMask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    // The request is set in the EEC as read: one that could not be read is
    // not written over (its other bits would be lost), and the failure is
    // the answer. A grant test whose read failed finds no grant and keeps
    // the value last read for the request's withdrawal.
    u32 eec = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, Eec(hw), &eec);
    if (read != DULME_OK) {
        dulme_release_swfw_semaphore(hw, kEepromMask);
        return read;
    }
    eec |= kReq;
    WriteEec(hw, eec);
    for (u32 i = 0; i < 1000; i++) {
        u32 now = 0;
        if (DULME_READ_REG_STATUS(hw, Eec(hw), &now) == DULME_OK)
            eec = now;
        else
            eec &= ~kGnt;
        if (eec & kGnt) {
            WriteEec(hw, eec & ~(kCs | kSk));
            ZelDelayMicroseconds(1);
            return DULME_OK;
        }
        ZelDelayMicroseconds(5);
    }
    WriteEec(hw, eec & ~kReq);
    DULME_DEBUG("%s: Could not acquire EEPROM grant\n");
    dulme_release_swfw_semaphore(hw, kEepromMask);
    return DULME_ERR_EEPROM_ACCESS;
}

s32 dulme_ready_eeprom(dulme_hw *hw)
{
    for (u32 i = 0; i < 1000; i++) {
        u16 status = 0;
        s32 access = dulme_shift_out_eeprom_bits(hw, kOpReadStatus, 8);
        if (access == DULME_OK)
            access = dulme_shift_in_eeprom_bits(hw, 8, &status);
        if (access != DULME_OK)
            return access;
        if (!(status & 0x1))
            return DULME_OK;
        ZelDelayMicroseconds(5);
        access = dulme_standby_eeprom(hw);
        if (access != DULME_OK)
            return access;
    }
    DULME_DEBUG("%s: SPI EEPROM Status error\n");
    return DULME_ERR_EEPROM_ACCESS;
}

void dulme_release_eeprom(dulme_hw *hw)
{
    u32 eec = (DULME_READ_REG(hw, Eec(hw)) | kCs) & ~kSk;
    WriteEec(hw, eec);
    ZelDelayMicroseconds(1);
    DULME_WRITE_REG(hw, Eec(hw), eec & ~kReq);
    dulme_release_swfw_semaphore(hw, kEepromMask);
    ZelDelayMilliseconds(hw->eeprom.semaphore_delay);
}

u8 Opcode(dulme_hw *hw, u8 base, u32 word)
{
    return hw->eeprom.address_bits == 8 && word >= 128 ? (u8)(base | kOpA8) : base;
}

u16 Swap(u16 value)
{
    return (u16)(value >> 8 | value << 8);
}

// The parameters before a checked access: their failure is the access's (a
// part without the operation has them fixed).
s32 Params(dulme_hw *hw)
{
    const s32 status = dulme_init_eeprom_params(hw);
    return status == DULME_OP_ABSENT ? DULME_OK : status;
}

// Checks a buffer access against the EEPROM; pieces of at most 256 words.
template <typename Piece> s32 InPieces(dulme_hw *hw, u16 offset, u16 words, u16 *data, Piece piece)
{
    if (words == 0)
        return DULME_ERR_BAD_ARGUMENT;
    if ((u32)offset + words > hw->eeprom.word_size)
        return DULME_ERR_EEPROM_ACCESS;
    for (u32 done = 0; done < words; done += kMaxPiece) {
        const u16 count = (u16)(words - done < kMaxPiece ? words - done : kMaxPiece);
        const s32 status = piece((u16)(offset + done), count, data + done);
        if (status != DULME_OK)
            return status;
    }
    return DULME_OK;
}

} // namespace

s32 dulme_init_eeprom_params_generic(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_eeprom_info &eeprom = hw->eeprom;
    if (eeprom.type != dulme_eeprom_uninitialized)
        return DULME_OK;
    // An EEC the OS layer could not read says nothing of the EEPROM: the
    // parameters stay unset, to be read at the next access, rather than an
    // EEPROM taken as absent for good.
    u32 eec = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, Eec(hw), &eec);
    if (read != DULME_OK) {
        DULME_DEBUG("%s: EEC not read\n");
        return read;
    }
    eeprom.type = dulme_eeprom_none;
    eeprom.semaphore_delay = 10;
    eeprom.word_page_size = 0;
    if (eec & kPresent) {
        eeprom.type = dulme_eeprom_spi;
        eeprom.word_size = 1u << (((eec & kSizeMask) >> kSizeShift) + 6);
    }
    eeprom.address_bits = (eec & kAddressSize) ? 16 : 8;
    DULME_DEBUG("%s: Eeprom params: type = %d, size = %d, address bits: %d\n", (int)eeprom.type,
                (int)eeprom.word_size, (int)eeprom.address_bits);
    return DULME_OK;
}

s32 dulme_read_eeprom_buffer_bit_bang(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    s32 status = dulme_acquire_eeprom(hw);
    if (status != DULME_OK)
        return status;
    status = dulme_ready_eeprom(hw);
    for (u16 i = 0; status == DULME_OK && i < words; i++) {
        const u32 word = (u32)offset + i;
        u16 bits = 0;
        status = dulme_standby_eeprom(hw);
        if (status == DULME_OK)
            status = dulme_shift_out_eeprom_bits(hw, Opcode(hw, kOpRead, word), 8);
        if (status == DULME_OK)
            status = dulme_shift_out_eeprom_bits(hw, word * 2, hw->eeprom.address_bits);
        if (status == DULME_OK)
            status = dulme_shift_in_eeprom_bits(hw, 16, &bits);
        if (status == DULME_OK)
            data[i] = Swap(bits);
    }
    dulme_release_eeprom(hw);
    return status;
}

s32 dulme_write_eeprom_buffer_bit_bang(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    s32 status = dulme_acquire_eeprom(hw);
    if (status != DULME_OK)
        return status;
    status = dulme_ready_eeprom(hw);
    const u16 page = hw->eeprom.word_page_size;
    for (u16 i = 0; status == DULME_OK && i < words;) {
        const u32 first = (u32)offset + i;
        status = dulme_standby_eeprom(hw);
        if (status == DULME_OK)
            status = dulme_shift_out_eeprom_bits(hw, kOpWriteEnable, 8);
        if (status == DULME_OK)
            status = dulme_standby_eeprom(hw);
        if (status == DULME_OK)
            status = dulme_shift_out_eeprom_bits(hw, Opcode(hw, kOpWrite, first), 8);
        if (status == DULME_OK)
            status = dulme_shift_out_eeprom_bits(hw, first * 2, hw->eeprom.address_bits);
        while (status == DULME_OK) {
            const u32 word = (u32)offset + i;
            status = dulme_shift_out_eeprom_bits(hw, Swap(data[i]), 16);
            i++;
            if (page == 0 || (word & (page - 1u)) == page - 1u || i >= words)
                break;
        }
        // The burst is programmed when the chip select rises.
        const s32 standby = dulme_standby_eeprom(hw);
        if (status == DULME_OK)
            status = standby;
        ZelDelayMilliseconds(10);
    }
    dulme_release_eeprom(hw);
    return status;
}

s32 dulme_read_eeprom_buffer_bit_bang_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    const s32 params = Params(hw);
    if (params != DULME_OK)
        return params;
    if (!data)
        return DULME_ERR_BAD_ARGUMENT;
    return InPieces(hw, offset, words, data, [hw](u16 at, u16 count, u16 *part) {
        return dulme_read_eeprom_buffer_bit_bang(hw, at, count, part);
    });
}

s32 dulme_read_eeprom_bit_bang_generic(dulme_hw *hw, u16 offset, u16 *data)
{
    DULME_TRACE();
    const s32 params = Params(hw);
    if (params != DULME_OK)
        return params;
    if (offset >= hw->eeprom.word_size)
        return DULME_ERR_EEPROM_ACCESS;
    return dulme_read_eeprom_buffer_bit_bang(hw, offset, 1, data);
}

s32 dulme_write_eeprom_buffer_bit_bang_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    const s32 params = Params(hw);
    if (params != DULME_OK)
        return params;
    if (!data)
        return DULME_ERR_BAD_ARGUMENT;
    if (words == 0)
        return DULME_ERR_BAD_ARGUMENT;
    if ((u32)offset + words > hw->eeprom.word_size)
        return DULME_ERR_EEPROM_ACCESS;
    if (hw->eeprom.word_page_size == 0 && words > kDetectWords) {
        // The detection overwrites 128 words; keep them so that a write that
        // does not complete can put them back.
        std::vector<u16> kept(kDetectWords);
        s32 status = dulme_read_eeprom_buffer_bit_bang(hw, offset, kDetectWords, kept.data());
        if (status != DULME_OK)
            return status;
        status = dulme_detect_eeprom_page_size_generic(hw, offset);
        if (status == DULME_OK)
            status = InPieces(hw, offset, words, data, [hw](u16 at, u16 count, u16 *part) {
                return dulme_write_eeprom_buffer_bit_bang(hw, at, count, part);
            });
        if (status != DULME_OK) {
            const u16 page = hw->eeprom.word_page_size;
            hw->eeprom.word_page_size = 0;
            (void)dulme_write_eeprom_buffer_bit_bang(hw, offset, kDetectWords, kept.data());
            hw->eeprom.word_page_size = page;
        }
        return status;
    }
    return InPieces(hw, offset, words, data, [hw](u16 at, u16 count, u16 *part) {
        return dulme_write_eeprom_buffer_bit_bang(hw, at, count, part);
    });
}

s32 dulme_write_eeprom_generic(dulme_hw *hw, u16 offset, u16 data)
{
    DULME_TRACE();
    const s32 params = Params(hw);
    if (params != DULME_OK)
        return params;
    if (offset >= hw->eeprom.word_size)
        return DULME_ERR_EEPROM_ACCESS;
    return dulme_write_eeprom_buffer_bit_bang(hw, offset, 1, &data);
}

s32 dulme_detect_eeprom_page_size_generic(dulme_hw *hw, u16 offset)
{
    DULME_TRACE();
    u16 pattern[kDetectWords];
    for (u16 i = 0; i < kDetectWords; i++)
        pattern[i] = i;
    hw->eeprom.word_page_size = kDetectWords;
    s32 status = dulme_write_eeprom_buffer_bit_bang(hw, offset, kDetectWords, pattern);
    hw->eeprom.word_page_size = 0;
    if (status != DULME_OK)
        return status;
    u16 first = 0;
    status = dulme_read_eeprom_buffer_bit_bang(hw, offset, 1, &first);
    if (status != DULME_OK)
        return status;
    hw->eeprom.word_page_size = (u16)(kDetectWords - first);
    DULME_DEBUG("%s: Detected EEPROM page size = %d words.", (int)hw->eeprom.word_page_size);
    return DULME_OK;
}
