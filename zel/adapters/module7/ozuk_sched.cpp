// The transmit scheduler's start-up and teardown pieces: the port build
// (nothing without transmit and receive), the clean-up of every port, the
// aggregator records and the rate limiter's burst size.
#include "ozuk_common.h"

namespace {

// An aggregator record with its VSI records.
struct AggregatorRecord {
    ozuk_list list_entry;
    ozuk_list agg_vsi_list;
};

constexpr u32 kMinBurst = 64;
constexpr u32 kMaxBurst = 2047u * 1024u;
constexpr u32 kMaxSmallUnits = 2047u * 64u;
constexpr u16 kKilobyteUnits = 0x800;

u32 RoundTo(u32 bytes, u32 unit)
{
    const u32 rest = bytes % unit;
    return rest < unit / 2 ? bytes - rest : bytes - rest + unit;
}

} // namespace

s32 ozuk_sched_init_port(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    if (!pi->hw->txrx_enabled)
        return OZUK_SUCCESS;
    // The tree is built with the transmit and receive path.
    return OZUK_ERR_CFG;
}

void ozuk_sched_cleanup_all(hw_100g *hw)
{
    if (!hw)
        return;
    ozuk_free(hw, hw->layer_props);
    hw->layer_props = nullptr;
    hw->layer_count = 0;
    if (!hw->port_info)
        return;
    const u32 records = hw->multi_port_mode ? OZUK_MAX_PORTS : 1;
    for (u32 i = 0; i < records; i++) {
        hw->port_info[i].port_ready = 0;
        hw->port_info[i].root = nullptr;
    }
}

void ozuk_sched_clear_agg(hw_100g *hw)
{
    if (!hw->agg_list.next)
        return;
    while (!ozuk_list_empty(&hw->agg_list)) {
        AggregatorRecord *agg = reinterpret_cast<AggregatorRecord *>(hw->agg_list.next);
        while (agg->agg_vsi_list.next && !ozuk_list_empty(&agg->agg_vsi_list)) {
            ozuk_list *vsi = agg->agg_vsi_list.next;
            ozuk_list_del(vsi);
            ozuk_free(hw, vsi);
        }
        ozuk_list_del(&agg->list_entry);
        ozuk_free(hw, agg);
    }
}

s32 ozuk_cfg_rl_burst_size(hw_100g *hw, u32 bytes)
{
    if (bytes < kMinBurst || bytes > kMaxBurst)
        return OZUK_ERR_PARAM;
    const u32 small = RoundTo(bytes, 64);
    if (small <= kMaxSmallUnits) {
        hw->burst_size = (u16)(small / 64);
        return OZUK_SUCCESS;
    }
    hw->burst_size = (u16)(RoundTo(bytes, 1024) / 1024 | kKilobyteUnits);
    return OZUK_SUCCESS;
}
