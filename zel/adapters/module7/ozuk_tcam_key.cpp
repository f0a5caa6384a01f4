// Ternary key encoding, profile TCAM entries of the shadow tables and the
// allocation of a TCAM entry from the firmware.
#include "ozuk_tcam_key.h"

#include "ozuk_common.h"
#include "ozuk_osdep.h"

namespace {

constexpr u16 kTcamResourceBase = 73;

u32 SetBits(const u8 *mask, u16 len)
{
    u32 bits = 0;
    for (u16 i = 0; mask && i < len; i++)
        bits += (u32)__builtin_popcount(mask[i]);
    return bits;
}

u16 AdjustVsig(hw_100g *hw, u8 cdid_bits, u16 vsig)
{
    switch (cdid_bits) {
    case 0:
        return vsig;
    case 2:
        return (u16)((vsig & 0x3FFF) | 0x4000);
    case 4:
        return (u16)((vsig & 0x0FFF) | 0x1000);
    case 8:
        return (u16)(vsig & 0x00FF);
    default:
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Error in profile config\n");
        return vsig;
    }
}

} // namespace

s32 ozuk_set_key(u8 *key, u16 size, const u8 *val, const u8 *upd, const u8 *dc, const u8 *nm, u16 off, u16 len)
{
    if (!key || size % 2)
        return OZUK_ERR_CFG;
    const u16 half = size / 2;
    if ((u32)off + len > half)
        return OZUK_ERR_CFG;
    if (SetBits(nm, len) > 1)
        return OZUK_ERR_CFG;
    for (u16 i = 0; i < len; i++) {
        const u8 v = val ? val[i] : 0, u = upd ? upd[i] : 0xFF, d = dc ? dc[i] : 0, n = nm ? nm[i] : 0;
        if (d & n)
            return OZUK_ERR_CFG;
        u8 &k = key[off + i];
        u8 &inv = key[half + off + i];
        for (u8 bit = 0; bit < 8; bit++) {
            const u8 b = (u8)(1u << bit);
            if (!(u & b))
                continue;
            bool key_bit, inv_bit;
            if (d & b) {
                key_bit = inv_bit = true;
            } else if (n & b) {
                key_bit = inv_bit = false;
            } else {
                key_bit = !(v & b);
                inv_bit = (v & b) != 0;
            }
            k = (u8)(key_bit ? (k | b) : (k & ~b));
            inv = (u8)(inv_bit ? (inv | b) : (inv & ~b));
        }
    }
    return OZUK_SUCCESS;
}

s32 ozuk_tcam_write_entry(hw_100g *hw, u8 blk, u16 idx, u8 prof_id, u8 ptg, u16 vsig, const u8 *upd,
                          const u8 *dc, const u8 *nm)
{
    if (!hw || blk >= OZUK_BLOCKS || !hw->blk[blk].tcam || idx >= hw->blk[blk].tcam_count)
        return OZUK_ERR_PARAM;
    const u16 adjusted = AdjustVsig(hw, hw->blk[blk].cdid_bits, vsig);
    const u8 value[OZUK_TCAM_KEY_VAL_SZ] = {0, 0, ptg, (u8)adjusted, (u8)(adjusted >> 8)};
    auto *entry = reinterpret_cast<ozuk_tcam_entry *>(hw->blk[blk].tcam) + idx;
    const s32 status = ozuk_set_key(entry->key, OZUK_TCAM_KEY_SZ, value, upd, dc, nm, 0, OZUK_TCAM_KEY_VAL_SZ);
    if (status != OZUK_SUCCESS)
        return status;
    entry->addr = idx;
    entry->prof_id = prof_id;
    return OZUK_SUCCESS;
}

s32 ozuk_alloc_tcam_ent(hw_100g *hw, u8 blk, u16 *tcam_idx)
{
    if (blk >= OZUK_BLOCKS || !tcam_idx)
        return OZUK_ERR_PARAM;
    return ozuk_alloc_hw_res(hw, (u16)(kTcamResourceBase + 8 * blk), 1, true, tcam_idx);
}
