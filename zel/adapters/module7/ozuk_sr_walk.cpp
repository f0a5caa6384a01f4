// The shadow-RAM walks shared by the 100-gigabit shared code and the
// simulator model's copy: range checks, sector-bounded piece reads and the
// software checksum.
#include "ozuk_sr_walk.h"

#include "ozuk_hw.h"

namespace {

// Checks, reads and sums shadow RAM, with offsets and sizes counted in 16-bit words. Device access
// goes through the caller's read function, which ozuk_sr_read_pieces calls with pieces that stay
// inside one sector. ozuk_sr_checksum loads a sector at a time this way and sums it from a buffer.
constexpr u32 kWalkSector = 2048;
constexpr u16 kWalkChecksumWord = 0x3F;
constexpr u32 kWalkAreaWords = 512;
constexpr u16 kWalkChecksumBase = 0xBABA;

} // namespace

s32 ozuk_sr_range_check(u32 sr_words, u32 offset, u16 words)
{
    // Added in 64 bits: in 32 bits, offset 0xFFFFFFFF plus 2 words would wrap to 1 and pass.
    if ((u64)offset + words > sr_words) {
        ozuk_debug(nullptr, 0x80, "NVM error: offset beyond SR lmt.\n");
        return OZUK_ERR_PARAM;
    }
    if (words > kWalkSector) {
        ozuk_debug(nullptr, 0x80, "NVM error: tried to access %d words, limit is %d.\n", words, kWalkSector);
        return OZUK_ERR_PARAM;
    }
    // Compares the sectors of the first and last word. From offset 2040, 8 words end at 2047 and
    // pass; 9 words end at 2048 and are refused. Zero words are left out because the minus 1 would
    // wrap at offset 0.
    if (words && (offset + words - 1) / kWalkSector != offset / kWalkSector) {
        ozuk_debug(nullptr, 0x80, "NVM error: cannot spread over two sectors.\n");
        return OZUK_ERR_PARAM;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_sr_read_pieces(u32 offset, u16 *words, u16 *data, const OzukSrPieceRead &read)
{
    const u32 total = *words;
    u32 done = 0;
    while (done < total) {
        // The first piece runs to the next sector boundary: 100 words at offset 2000 are read as
        // 48 and then 52.
        u32 chunk = offset % kWalkSector ? kWalkSector - offset % kWalkSector : kWalkSector;
        if (chunk > total - done)
            chunk = total - done;
        const s32 status = read(offset, (u16)chunk, data + done, done + chunk >= total);
        if (status != OZUK_SUCCESS) {
            *words = (u16)done;
            return status;
        }
        done += chunk;
        offset += chunk;
    }
    *words = (u16)done;
    return OZUK_SUCCESS;
}

s32 ozuk_sr_checksum(u32 sr_words, u16 area_a, u16 area_b, const OzukSrPieceRead &read, u16 *checksum)
{
    u16 *sector = static_cast<u16 *>(ozuk_calloc(nullptr, kWalkSector, sizeof(u16)));
    if (!sector)
        return OZUK_ERR_NO_MEMORY;
    s32 status = OZUK_SUCCESS;
    u16 sum = 0;
    for (u32 i = 0; status == OZUK_SUCCESS && i < sr_words; i++) {
        if (i % kWalkSector == 0) {
            // A shadow RAM smaller than a sector is read as far as it goes.
            u16 words = (u16)(sr_words - i < kWalkSector ? sr_words - i : kWalkSector);
            status = ozuk_sr_read_pieces(i, &words, sector, read);
            if (status != OZUK_SUCCESS)
                break;
        }
        // Tested after the sector load above, so a left-out word that opens a sector still gets
        // its sector read.
        if (i == kWalkChecksumWord || (i >= area_a && i < area_a + kWalkAreaWords) ||
            (i >= area_b && i < area_b + kWalkAreaWords))
            continue;
        sum = (u16)(sum + sector[i % kWalkSector]);
    }
    if (status == OZUK_SUCCESS)
        *checksum = (u16)(kWalkChecksumBase - sum);
    ozuk_free(nullptr, sector);
    return status;
}
