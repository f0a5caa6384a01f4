// The transmit scheduler's teardown pieces: the removal of nodes that keeps
// what the firmware would not delete, the clean-up of every port and the
// rate limiter's burst size.
#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kMinBurst = 64;
constexpr u32 kMaxBurst = 2047u * 1024u;
constexpr u32 kMaxSmallUnits = 2047u * 64u;
// Marks a burst size counted in units of 1024 bytes; the count is at most 2047 and so stays below
// this bit, which lets the two share one field.
constexpr u16 kKilobyteUnits = 0x800;

// Gives the nearest multiple of unit, a half going up: with unit 64, 95 leaves 31 and gives 64,
// while 96 leaves 32 and gives 128.
u32 RoundTo(u32 bytes, u32 unit)
{
    const u32 rest = bytes % unit;
    return rest < unit / 2 ? bytes - rest : bytes - rest + unit;
}

} // namespace

s32 ozuk_sched_remove_node(port_info_100g *pi, ozuk_sched_node *node)
{
    hw_100g *hw = pi->hw;
    s32 result = OZUK_SUCCESS;
    // From the last child back, so that a child kept does not stop the
    // ones before it.
    for (u8 i = node->num_children; i-- > 0;) {
        const s32 status = ozuk_sched_remove_node(pi, node->children[i]);
        if (result == OZUK_SUCCESS)
            result = status;
    }
    // A child still listed here was kept, so this node must stay as its parent.
    if (node->num_children)
        return result;
    if (ozuk_sched_deletes_element(hw, node)) {
        // On failure the return below skips the drop, so the mirror still shows the element.
        const s32 status = ozuk_sched_remove_elems(hw, node->parent, node->info.node_teid);
        if (status != OZUK_SUCCESS)
            return result == OZUK_SUCCESS ? status : result;
    }
    ozuk_sched_drop_node(pi, node);
    return result;
}

s32 ozuk_sched_remove_sw_nodes(port_info_100g *pi)
{
    if (!pi || !pi->port_ready || !pi->root)
        return OZUK_SUCCESS;
    s32 result = OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    // The TC nodes themselves stay; a failure under one TC does not stop the work on the next.
    for (u8 t = 0; t < pi->root->num_children; t++) {
        ozuk_sched_node *tc = pi->root->children[t];
        for (u8 i = tc->num_children; i-- > 0;) {
            const s32 status = ozuk_sched_remove_node(pi, tc->children[i]);
            if (result == OZUK_SUCCESS)
                result = status;
        }
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return result;
}

void ozuk_sched_cleanup_all(hw_100g *hw)
{
    if (!hw)
        return;
    ozuk_free(hw, hw->layer_props);
    hw->layer_props = nullptr;
    if (hw->port_info) {
        const u32 records = hw->multi_port_mode ? hw->num_ports : 1;
        for (u32 i = 0; i < records && i < OZUK_MAX_PORTS; i++)
            ozuk_sched_clear_port(&hw->port_info[i]);
    }
    hw->layer_count = 0;
    hw->phys_layer_count = 0;
    hw->flat_layers = 0;
    hw->cgd_limit = 0;
}

s32 ozuk_cfg_rl_burst_size(hw_100g *hw, u32 bytes)
{
    if (bytes < kMinBurst || bytes > kMaxBurst)
        return OZUK_ERR_PARAM;
    const u32 small = RoundTo(bytes, 64);
    // The limit is tested after rounding: 1500 bytes become 1472 and are stored as 23, while
    // 131,040 round up to 131,072, pass the limit of 131,008 and are stored as 128 with the
    // kilobyte bit, 0x880.
    if (small <= kMaxSmallUnits) {
        hw->burst_size = (u16)(small / 64);
        return OZUK_SUCCESS;
    }
    hw->burst_size = (u16)(RoundTo(bytes, 1024) / 1024 | kKilobyteUnits);
    return OZUK_SUCCESS;
}
