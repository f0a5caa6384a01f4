// Free-running 32- and 40-bit device counters turned into 64-bit totals,
// and a VSI's REPC counter pair. A counter that cannot be read changes
// nothing: its zeros would pass for a wrap and add nearly the whole width.
#include "ozuk_aq_more.h"
#include "ozuk_common.h"
#include "zel_status.h"

namespace {

void Accumulate(u64 value, u64 width_limit, bool prev_valid, u64 *prev, u64 *cur)
{
    if (prev_valid)
        *cur += value < *prev ? value + width_limit - *prev : value - *prev;
    *prev = value;
}

} // namespace

// A counter read that did not reach the register changes neither the total
// nor the previous value: taken as 0 it would count the whole way round to
// 0, and the next read the whole way back.
void ozuk_stat_update32(hw_100g *hw, u32 reg, bool prev_valid, u64 *prev, u64 *cur)
{
    u32 value = 0;
    if (ozuk_rd32_checked(hw, reg, &value) == ZEL_SUCCESS)
        Accumulate(value, 1ull << 32, prev_valid, prev, cur);
}

void ozuk_stat_update40(hw_100g *hw, u32 reg, bool prev_valid, u64 *prev, u64 *cur)
{
    u32 high = 0, low = 0;
    if (ozuk_rd32_checked(hw, reg + 4, &high) != ZEL_SUCCESS || ozuk_rd32_checked(hw, reg, &low) != ZEL_SUCCESS)
        return;
    Accumulate(((u64)high << 32 | low) & ((1ull << 40) - 1), 1ull << 40, prev_valid, prev, cur);
}

void ozuk_stat_update_repc(hw_100g *hw, u16 vsi_handle, bool prev_valid, ozuk_repc_stats *cur)
{
    if (!cur || !ozuk_is_vsi_valid(hw, vsi_handle))
        return;
    const u32 reg = OZUK_REPC_BASE + 4u * ozuk_get_hw_vsi_num(hw, vsi_handle);
    if (prev_valid) {
        // Not cleared either: the counts stay for the next read.
        u32 value = 0;
        if (ozuk_rd32_checked(hw, reg, &value) != ZEL_SUCCESS)
            return;
        cur->repc_low += value & 0xFFFF;
        cur->repc_high += value >> 16;
    }
    ozuk_wr32(hw, reg, 0);
}
