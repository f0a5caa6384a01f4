/* The switch host interface's physical-function operations: the PF filler,
 * initialisation and reset, MAC address, DMA mask, fault blocks, DGLORT
 * decoders, VLAN tables, the interrupt moderator chain, the global
 * statistics, and the conversation with the switch manager. */
#include <string.h>

#include "pn40r_hw.h"

#include "zel_debug.h"

// Fills the operation table of a hw_switch_host and holds the functions put there. Some act on
// device registers directly; others build a TLV message and queue it on the mailbox to the switch
// manager, whose replies come back through pn40r_msg_data_pf. Both directions meet in hw: the
// reply handlers store dglort_map and pvid, the glort checks of later requests test against
// dglort_map, and initialisation writes pvid into the queue controls. pn40r_init_ops_pf has to run
// first, since it sets up both the table and the mailbox that the senders use.
#define PN40R_TRACE() ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", __func__)

namespace {

constexpr u32 kModeratorCtrl = 0x12000, kModeratorRun = 0x400;
constexpr u32 kDmaCtrl = 0x20C3, kDmaReset = 0x20000000, kDmaBusy = 0x88;

// Entries are two registers apart, so vector 3 is at 0x12806. Entry 256 lies past the 256 vectors
// and, like entry 0, is repointed by pn40r_update_int_moderator_pf.
u32 Pn40rPfModeratorLink(u32 vector) { return 0x12800 + 2 * vector; }

// The register steps of the reset and the initialisation: each access made
// only while the ones before it were, so that the first failure is kept and
// answered as PN40R_ERR_REGISTER_ACCESS (a reset whose request or queue
// maps never reached the device is no reset done).
struct Pn40rPfSteps {
    hw_switch_host *hw;
    // Goes false at the first failed access and is not set back, so one test after a run of steps
    // covers the whole run.
    bool made = true;
    void Write(u32 reg, u32 value)
    {
        if (made)
            made = pn40r_try_write_reg(hw, reg, value);
    }
    // Answers 0 for a read that failed or was skipped, which looks like a register holding 0; test
    // made before trusting the value.
    u32 Read(u32 reg)
    {
        u32 value = 0;
        if (made)
            made = pn40r_try_read_reg(hw, reg, &value);
        return value;
    }
};

s32 EnqueueToSwitch(hw_switch_host *hw, const u32 *msg)
{
    return hw->mbx.op_table.enqueue_tx(hw, &hw->mbx, msg);
}

// Zeroes the first moderator link, the moderator control and both 2048-entry register ranges, then
// disables the queues, and only then requests the reset. A register failure on the way returns
// before the request is written.
s32 pn40r_reset_hw_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    Pn40rPfSteps steps{hw};
    steps.Write(0x7, 0x55555555);
    steps.Write(Pn40rPfModeratorLink(0), 0);
    steps.Write(kModeratorCtrl, 0);
    for (u32 m = 0; m < 2048 && steps.made; m++) {
        steps.Write(0x2800 + m, 0);
        steps.Write(0x3000 + m, 0);
    }
    if (!steps.made)
        return PN40R_ERR_REGISTER_ACCESS;
    const s32 err = pn40r_disable_queues_generic(hw, 256);
    // Queues that stay busy do not stop the reset: it is counted as forced and goes ahead without
    // the DMA idle test below. Other errors from the queue disable end the call.
    if (err == PN40R_ERR_QUEUES_BUSY)
        hw->forced_reset_count++;
    else if (err)
        return err;
    else {
        // DMA that cannot be read is not taken for idle.
        u32 dma = 0;
        if (!pn40r_try_read_reg(hw, kDmaCtrl, &dma))
            return PN40R_ERR_REGISTER_ACCESS;
        if (dma & kDmaBusy)
            return PN40R_ERR_DMA_PENDING;
    }
    steps.Write(kDmaCtrl, kDmaReset);
    // The value is of no interest. A PCIe read pushes earlier posted writes to the device, so the
    // delay below starts after the reset request has arrived.
    steps.Read(0);
    if (!steps.made)
        return PN40R_ERR_REGISTER_ACCESS;
    pn40r_delay_us(1000);
    const u32 done = steps.Read(0x13000);
    if (!steps.made)
        return PN40R_ERR_REGISTER_ACCESS;
    // Bit 0x100 is the sole proof of success; an access that worked but shows the bit clear gives
    // PN40R_ERR_RESET_FAILED.
    return (done & 0x100) ? PN40R_SUCCESS : PN40R_ERR_RESET_FAILED;
}

// All register writes go through one Pn40rPfSteps, so queue_count and vf_capacity are set only
// when every write was made. throttle_scale is set earlier and may change even if the call fails.
s32 pn40r_init_hw_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    Pn40rPfSteps steps{hw};
    steps.Write(0x38, 0);
    steps.Write(0x30, 0);
    for (u32 i = 1; i < 8; i++)
        steps.Write(0x30 + i, 0xFFFF);
    steps.Write(Pn40rPfModeratorLink(0), 0);
    steps.Write(Pn40rPfModeratorLink(256), 0);
    // Links each vector to the one below it: 255 to 254, and so on down to 1 to 0.
    // pn40r_update_int_moderator_pf can then start the chain at any vector by changing just the
    // entry links.
    for (u32 v = 1; v < 256 && steps.made; v++)
        steps.Write(Pn40rPfModeratorLink(v), v - 1);
    steps.Write(kModeratorCtrl, kModeratorRun);
    for (u32 q = 0; q < 256 && steps.made; q++) {
        steps.Write(0x800C + 64 * q, (8 * q) | 0x50000);
        // pvid is widened before the shift because a u16 promotes to signed int, where a large
        // value shifted by 16 could overflow. A pvid of 5 gives 0x1005003F.
        steps.Write(0x8007 + 64 * q, ((u32)hw->pvid << 16) | 0x1000003F);
        steps.Write(0x8003 + 64 * q, 0x2A20);
        steps.Write(0x4003 + 64 * q, 0xA220);
    }
    // A speed not listed below keeps this value and a throttle scale of 0; it is not treated as an
    // error.
    u32 dma = 0x8111;
    switch (hw->pcie_link.speed) {
    case 5000:
        hw->throttle_scale = 1;
        dma = 0x4008111;
        break;
    case 8000:
        hw->throttle_scale = 0;
        dma = 0x4808111;
        break;
    case 2500:
        hw->throttle_scale = 2;
        dma = 0x3808111;
        break;
    default:
        hw->throttle_scale = 0;
        break;
    }
    steps.Write(0x20C5, 0x300FF6);
    steps.Write(0x20C6, 0x39);
    steps.Write(kDmaCtrl, dma);
    if (!steps.made)
        return PN40R_ERR_REGISTER_ACCESS;
    hw->queue_count = 128;
    // Without ARI a PCI device number has room for eight functions, which leaves seven beside the
    // physical one.
    hw->vf_capacity = pn40r_is_ari_hierarchy_pf(hw) ? 64 : 7;
    return PN40R_SUCCESS;
}

// Compares for equality with the capabilities, so both speed and width must match exactly.
bool pn40r_is_slot_appropriate_pf(hw_switch_host *hw)
{
    return hw->pcie_link.speed == hw->pcie_link_caps.speed && hw->pcie_link.width == hw->pcie_link_caps.width;
}

// The address is spread over two registers, each with a filler byte that must read 0xFF. High
// 0x001122FF and low 0xFF334455 give 00:11:22:33:44:55. Both halves are checked before hw is
// touched, so a bad read leaves the assigned and current addresses as they were.
s32 pn40r_read_mac_addr_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    // In this mode the registers are loaded first with a fixed address, 00:DE:AD:BE:EF:FF, which
    // then passes the same checks as any other.
    if (hw->alt_mode) {
        pn40r_write_reg(hw, 0x29, 0x00DEADFF);
        pn40r_write_reg(hw, 0x28, 0xFFBEEFFF);
    }
    const u32 high = pn40r_read_reg(hw, 0x29);
    if ((high & 0xFF) != 0xFF)
        return PN40R_ERR_INVALID_MAC_ADDR;
    const u32 low = pn40r_read_reg(hw, 0x28);
    if ((low >> 24) != 0xFF)
        return PN40R_ERR_INVALID_MAC_ADDR;
    const u8 mac[6] = {(u8)(high >> 24), (u8)(high >> 16), (u8)(high >> 8), (u8)(low >> 16), (u8)(low >> 8), (u8)low};
    memcpy(hw->assigned_mac, mac, 6);
    memcpy(hw->current_mac, mac, 6);
    return PN40R_SUCCESS;
}

// Only the upper half of the mask reaches the device: a 48-bit mask writes 0x0000FFFF.
void pn40r_set_dma_mask_pf(hw_switch_host *hw, u64 mask) { pn40r_write_reg(hw, 0x381C, (u32)(mask >> 32)); }

s32 pn40r_get_fault_pf(hw_switch_host *hw, int type, fault_record *fault)
{
    PN40R_TRACE();
    // The type doubles as the register offset of its block, so any other number would read
    // unrelated registers.
    if (type != 0x8 && type != 0x10 && type != 0x1C)
        return PN40R_ERR_PARAM;
    const u32 block = (u32)type;
    const u32 status = pn40r_read_reg(hw, block + 3);
    // With bit 0x8000 clear no fault is recorded in this block, and the caller gets
    // PN40R_ERR_PARAM, the same answer as for a bad type.
    if (!(status & 0x8000))
        return PN40R_ERR_PARAM;
    // A fault whose words could not all be read stays latched: released, it
    // would be gone with an address or information never read.
    u32 low = 0, high = 0, info = 0;
    if (!pn40r_try_read_reg(hw, block, &low) || !pn40r_try_read_reg(hw, block + 1, &high) ||
        !pn40r_try_read_reg(hw, block + 2, &info))
        return PN40R_ERR_REGISTER_ACCESS;
    fault->address = (u64)high << 32 | low;
    fault->info = info;
    pn40r_write_reg(hw, block + 3, 0x8000);
    fault->code = (u8)status;
    // Bit 0x4000 means the physical function, reported as 0. Otherwise the six-bit index is moved
    // up by one to keep 0 free: a status of 0x8500 gives function 6.
    fault->function = (status & 0x4000) ? 0 : (u8)(((status >> 8) & 0x3F) + 1);
    return PN40R_SUCCESS;
}

// Works in three passes: glort tags on the queues, traffic class in each queue control, then the
// decoder pair. The decoder is written last, so a failed queue control read returns before it
// changes.
s32 pn40r_configure_dglort_map_pf(hw_switch_host *hw, const dglort_map_cfg *cfg)
{
    PN40R_TRACE();
    if (!cfg || cfg->index > 7 || cfg->rss_width > 7 || cfg->class_width > 3 || cfg->vsi_width > 6 ||
        cfg->first_vsi > 64 || cfg->queue_width > 8 || cfg->first_queue > 255)
        return PN40R_ERR_PARAM;
    u32 q = cfg->first_queue;
    // With vsi_width 0, queue_width 1, rss_width 2 and class_width 1 there are 2 glorts of 8
    // queues each: from first_queue 0, queues 0 to 7 get glort and 8 to 15 get glort + 1. The
    // bound of 256 cuts off wider layouts.
    const u32 glorts = 1u << (cfg->vsi_width + cfg->queue_width);
    const u32 per_glort = 1u << (cfg->rss_width + cfg->class_width);
    for (u32 j = 0; j < glorts && q < 256; j++) {
        for (u32 k = 0; k < per_glort && q < 256; k++, q++) {
            pn40r_write_reg(hw, 0x800D + 64 * q, (u32)(u16)(cfg->glort + j));
            pn40r_write_reg(hw, 0x400E + 64 * q, (u32)(u16)(cfg->glort + j));
        }
    }
    // Only the class bits change: a queue control that could not be read is
    // not written back, or its owner and default VLAN would go as 0.
    const u32 classes = 1u << cfg->class_width;
    // Classes are interleaved, so each class steps through the queues by the number of classes. In
    // the example above span is 8: class 0 takes queues 0, 2 up to 14 and class 1 takes 1, 3 up to
    // 15.
    const u32 span = 1u << (cfg->rss_width + cfg->queue_width + cfg->vsi_width);
    for (u32 c = 0; c < classes; c++) {
        u32 queue = cfg->first_queue + c;
        for (u32 n = 0; n < span && queue < 256; n++, queue += classes) {
            u32 txqctl = 0;
            if (!pn40r_try_read_reg(hw, 0x8007 + 64 * queue, &txqctl))
                return PN40R_ERR_REGISTER_ACCESS;
            pn40r_write_reg(hw, 0x8007 + 64 * queue, (txqctl & ~0x380u) | (c << 7));
        }
    }
    u32 decoder = (u32)cfg->rss_width << 24 | (u32)cfg->first_queue << 16 | (u32)cfg->class_width << 14 |
                  (u32)cfg->first_vsi << 7 | (u32)cfg->vsi_width << 4 | cfg->queue_width;
    if (cfg->rss_inner)
        decoder += 0x8000000;
    // Each width bit drops one low bit from the mask in the upper half, so a run of glorts shares
    // one decoder: a shift of 1 gives 0xFFFE0000. The remainder keeps the shift below 32, beyond
    // which it is undefined in C++. Index 0 gets an empty mask.
    const u32 shift = (u32)(cfg->queue_width + cfg->vsi_width + cfg->shared_width) % 32;
    const u32 mask = cfg->index == 0 ? 0 : 0xFFFF0000u << shift;
    pn40r_write_reg(hw, 0x38 + cfg->index, decoder);
    pn40r_write_reg(hw, 0x30 + cfg->index, (u32)cfg->glort | mask);
    return PN40R_SUCCESS;
}

// Common tail of the unicast and multicast updates, which check the address type first. Bit 15 of
// vid is masked off before the range check and is not sent.
s32 pn40r_update_xc_addr_pf(hw_switch_host *hw, u16 glort, const u8 *mac, u16 vid, bool add, u8 flags)
{
    if (!pn40r_glort_valid_pf(hw, glort) || (vid & 0x7FFF) > 4095)
        return PN40R_ERR_PARAM;
    /* MAC bytes 2 to 5 from the most significant byte down, then bytes 0 and 1,
     * VLAN, glort, flags and action, packed into three little-endian words. */
    const u32 words[3] = {
        (u32)mac[2] << 24 | (u32)mac[3] << 16 | (u32)mac[4] << 8 | mac[5],
        (u32)mac[0] << 8 | mac[1] | (u32)(vid & 0x7FFF) << 16,
        (u32)glort | (u32)flags << 16 | (u32)(add ? 0 : 1) << 24,
    };
    // One word of message header, one of attribute header and three of payload; a larger payload
    // needs a larger array.
    u32 msg[5];
    pn40r_tlv_msg_init(msg, PN40R_PF_MSG_ID_UPDATE_MAC_FWD_RULE);
    pn40r_tlv_attr_put_le_struct(msg, PN40R_PF_ATTR_ID_MAC_UPDATE, words, sizeof(words));
    return EnqueueToSwitch(hw, msg);
}

s32 pn40r_update_uc_addr_pf(hw_switch_host *hw, u16 glort, const u8 *mac, u16 vid, bool add, u8 flags)
{
    PN40R_TRACE();
    if (!pn40r_is_valid_unicast(mac))
        return PN40R_ERR_PARAM;
    return pn40r_update_xc_addr_pf(hw, glort, mac, vid, add, flags);
}

s32 pn40r_update_mc_addr_pf(hw_switch_host *hw, u16 glort, const u8 *mac, u16 vid, bool add)
{
    PN40R_TRACE();
    // The lowest bit of the first byte marks a group address in Ethernet, so unicast addresses are
    // refused here.
    if (!(mac[0] & 1))
        return PN40R_ERR_PARAM;
    return pn40r_update_xc_addr_pf(hw, glort, mac, vid, add, 0);
}

s32 pn40r_request_lport_map_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    if (hw->alt_mode) {
        /* Answer on the switch manager's behalf. */
        const u32 peer = hw->mbx.window_base ^ hw->mbx.window_len;
        const u32 hdr = pn40r_read_reg(hw, peer);
        if ((hdr & 0xFFF) == 1) {
            pn40r_write_reg(hw, peer + 1, PN40R_PF_MSG_ID_LPORT_MAP | 0x10000 | (8u << 20));
            pn40r_write_reg(hw, peer + 2, PN40R_PF_ATTR_ID_LPORT_MAP | (4u << 20));
            pn40r_write_reg(hw, peer + 3, 0xFF007000);
            // The header goes last, so the three message words are already in place when its low
            // 12 bits move from 1 to 4.
            pn40r_write_reg(hw, peer, (hdr & ~0xFFFu) | 4);
        }
    }
    u32 msg[1];
    pn40r_tlv_msg_init(msg, PN40R_PF_MSG_ID_LPORT_MAP);
    return EnqueueToSwitch(hw, msg);
}

s32 pn40r_get_host_state_pf(hw_switch_host *hw, bool *ready)
{
    PN40R_TRACE();
    // While bit 0x2000 is clear the call succeeds without writing *ready, so the caller must give
    // it a value beforehand.
    if (!(pn40r_read_reg(hw, 0x20C4) & 0x2000))
        return PN40R_SUCCESS;
    return pn40r_get_host_state_generic(hw, ready);
}

void pn40r_update_hw_stats_pf(hw_switch_host *hw, switch_host_stats *stats)
{
    PN40R_TRACE();
    u32 owner = pn40r_read_reg(hw, 0x8007) & 0x7F;
    u32 deltas[PN40R_GLOBAL_COUNTERS];
    // The counters are read between two reads of the owner field of queue 0. If the owner changed
    // meanwhile, the deltas may mix two owners and are read again; nothing is stored until both
    // reads agree.
    for (;;) {
        for (u32 i = 0; i < PN40R_GLOBAL_COUNTERS; i++)
            deltas[i] = pn40r_read_hw_stats_32b(hw, 0x3800 + i, &stats->global[i]);
        const u32 again = pn40r_read_reg(hw, 0x8007) & 0x7F;
        if (again == owner)
            break;
        owner = again;
    }
    // The top bit keeps the marker of owner 0, 0x80000000, distinct from the 0 that a rebind
    // leaves.
    const u32 marker = owner | 0x80000000u;
    const bool bound = stats->global[0].snapshot_high == marker;
    for (u32 i = 0; i < PN40R_GLOBAL_COUNTERS; i++) {
        // On the first pass after a rebind or a change of owner only the baseline moves, so
        // traffic from before is not added to the totals.
        if (bound)
            stats->global[i].count += deltas[i];
        stats->global[i].snapshot_low += deltas[i];
    }
    stats->global[0].snapshot_high = marker;
    pn40r_update_hw_stats_q(hw, stats->queues, 0, hw->queue_count);
}

// Clearing the marker makes the update that follows take a fresh baseline for the global counters;
// their accumulated counts are kept.
void pn40r_rebind_hw_stats_pf(hw_switch_host *hw, switch_host_stats *stats)
{
    PN40R_TRACE();
    for (stat_counter &counter : stats->global)
        counter.snapshot_high = 0;
    pn40r_unbind_hw_stats_q(stats->queues, 0, hw->queue_count);
    pn40r_update_hw_stats_pf(hw, stats);
}

/* Switch-manager replies. */
s32 pn40r_msg_lport_map_pf(hw_switch_host *hw, u32 **results, switch_mailbox * /*mbx*/)
{
    u32 value = 0;
    const s32 err = pn40r_tlv_attr_get_value(results[PN40R_PF_ATTR_ID_LPORT_MAP], &value, 4);
    if (err)
        return err;
    const u32 mask = value >> 16;
    const u32 glort = value & 0xFFFF;
    // The mask must be non-zero, cover every glort bit and be one unbroken run up to bit 15.
    // Adding its lowest set bit carries such a run out of 16 bits: 0xFF00 + 0x0100 = 0x10000
    // passes, while 0xF0F0 + 0x0010 = 0xF100 is refused.
    if (!mask || (glort & ~mask) || ((mask + (mask & (0u - mask))) & 0xFFFF) != 0)
        return PN40R_ERR_PARAM;
    hw->dglort_map = value;
    return PN40R_SUCCESS;
}

s32 pn40r_msg_update_pvid_pf(hw_switch_host *hw, u32 **results, switch_mailbox * /*mbx*/)
{
    u32 value = 0;
    const s32 err = pn40r_tlv_attr_get_value(results[PN40R_PF_ATTR_ID_UPDATE_PVID], &value, 4);
    if (err)
        return err;
    if (!pn40r_glort_valid_pf(hw, value & 0xFFFF) || (value >> 16) > 4095)
        return PN40R_ERR_PARAM;
    // Only stored here; pn40r_init_hw_pf is what writes it into the queue controls.
    hw->pvid = (u16)(value >> 16);
    return PN40R_SUCCESS;
}

s32 pn40r_msg_err_pf(hw_switch_host *hw, u32 **results, switch_mailbox * /*mbx*/)
{
    // Decoded into a local first, so a malformed reply leaves the last recorded error intact.
    switch_error_record record;
    const s32 err = pn40r_tlv_attr_get_le_struct(results[PN40R_PF_ATTR_ID_ERR], &record, sizeof(record));
    if (!err)
        hw->last_switch_error = record;
    return err;
}

} // namespace

// Pairs each message id with its attribute table and handler. The handlers index results by
// attribute id and rely on that table being the right one. The PN40R_TLV_TABLE_END entry has to
// stay last.
const msg_handler_entry pn40r_msg_data_pf[] = {
    {PN40R_PF_MSG_ID_XCAST_MODES, pn40r_err_msg_attr, pn40r_msg_err_pf},
    {PN40R_PF_MSG_ID_UPDATE_MAC_FWD_RULE, pn40r_err_msg_attr, pn40r_msg_err_pf},
    {PN40R_PF_MSG_ID_LPORT_MAP, pn40r_lport_map_msg_attr, pn40r_msg_lport_map_pf},
    {PN40R_PF_MSG_ID_LPORT_CREATE, pn40r_err_msg_attr, pn40r_msg_err_pf},
    {PN40R_PF_MSG_ID_LPORT_DELETE, pn40r_err_msg_attr, pn40r_msg_err_pf},
    {PN40R_PF_MSG_ID_UPDATE_PVID, pn40r_update_pvid_msg_attr, pn40r_msg_update_pvid_pf},
    {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error},
};

// The upper half of dglort_map is the mask and the lower half the value to match: 0xFF007000
// accepts glorts 0x7000 to 0x70FF.
bool pn40r_glort_valid_pf(hw_switch_host *hw, u32 glort)
{
    return (glort & (hw->dglort_map >> 16)) == (hw->dglort_map & 0xFFFF);
}

bool pn40r_is_ari_hierarchy_pf(hw_switch_host *hw)
{
    return (pn40r_read_pci_word(hw, 0x190) & 0x10) != 0;
}

s32 pn40r_update_xcast_mode_pf(hw_switch_host *hw, u16 glort, u8 mode)
{
    PN40R_TRACE();
    if (mode > 3 || !pn40r_glort_valid_pf(hw, glort))
        return PN40R_ERR_PARAM;
    u32 msg[3];
    pn40r_tlv_msg_init(msg, PN40R_PF_MSG_ID_XCAST_MODES);
    // Mode sits above the glort in one word: mode 3 for glort 0x7005 is sent as 0x00037005.
    pn40r_tlv_attr_put_value(msg, PN40R_PF_ATTR_ID_XCAST_MODE, (u32)mode << 16 | glort, 4);
    return EnqueueToSwitch(hw, msg);
}

s32 pn40r_update_lport_state_pf(hw_switch_host *hw, u16 glort, u16 count, bool enable)
{
    PN40R_TRACE();
    // No ports means nothing to ask for, so this succeeds before the glort is even checked.
    if (!count)
        return PN40R_SUCCESS;
    if (!pn40r_glort_valid_pf(hw, glort))
        return PN40R_ERR_PARAM;
    u32 msg[3];
    if (enable) {
        pn40r_tlv_msg_init(msg, PN40R_PF_MSG_ID_LPORT_CREATE);
    } else {
        // Mode 3 is requested for the glort before the delete is queued, while the port still
        // exists for the manager.
        pn40r_update_xcast_mode_pf(hw, glort, 3);
        pn40r_tlv_msg_init(msg, PN40R_PF_MSG_ID_LPORT_DELETE);
    }
    pn40r_tlv_attr_put_value(msg, PN40R_PF_ATTR_ID_PORT, (u32)count << 16 | glort, 4);
    return EnqueueToSwitch(hw, msg);
}

// The moderator is stopped while its links change and restarted afterwards. The search runs down
// from 255 to the highest vector whose register reads 0, or ends at 0 if none does, so the chain
// skips the unused vectors above it.
s32 pn40r_update_int_moderator_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    pn40r_write_reg(hw, kModeratorCtrl, 0);
    u32 v = 255;
    while (v > 0 && pn40r_read_reg(hw, 0x11003 + 4 * v) != 0)
        v--;
    pn40r_write_reg(hw, Pn40rPfModeratorLink(256), v);
    // With virtual functions present, entry 0 is left as it is and only entry 256 follows the new
    // top vector.
    if (!hw->vf_count)
        pn40r_write_reg(hw, Pn40rPfModeratorLink(0), v);
    pn40r_write_reg(hw, kModeratorCtrl, kModeratorRun);
    return PN40R_SUCCESS;
}

// vid packs a range: the first VLAN in the low 15 bits and the number of further VLANs in the
// upper 16. 0x0003001E means 30 to 33, which touches bits 30 and 31 of word 0 and bits 0 and 1 of
// word 1.
s32 pn40r_update_vlan_pf(hw_switch_host *hw, u32 vid, u8 vsi, bool set)
{
    PN40R_TRACE();
    const u32 first = vid & 0x7FFF;
    const u32 len = vid >> 16;
    /* A range that runs past VLAN 4095 would reach into the next VSI's table. */
    if (vsi > 64 || first > 4095 || len > 4095 || first + len > 4095)
        return PN40R_ERR_PARAM;
    // Each VSI has 128 words of 32 bits, one bit for each of the 4096 VLANs.
    const u32 table = 0x14000 + 128u * vsi;
    const u32 last = first + len;
    for (u32 word = first / 32; word <= last / 32; word++) {
        u32 bits = 0;
        for (u32 id = word * 32; id < word * 32 + 32; id++) {
            if (id >= first && id <= last)
                bits |= 1u << (id % 32);
        }
        // A word that could not be read is not written: taken as 0 it would
        // lose every other VLAN of the word.
        u32 old = 0;
        if (!pn40r_try_read_reg(hw, table + word, &old))
            return PN40R_ERR_REGISTER_ACCESS;
        // Keeps only the bits that really have to flip, so the xor serves both setting and
        // clearing, and a word already in the wanted state is not written.
        const u32 changed = set ? bits & ~old : bits & old;
        if (changed)
            pn40r_write_reg(hw, table + word, old ^ changed);
    }
    return PN40R_SUCCESS;
}

s32 pn40r_init_ops_pf(hw_switch_host *hw)
{
    PN40R_TRACE();
    // The generic defaults come first so that the assignments below override them; called later,
    // it could replace them.
    pn40r_init_ops_generic(hw);
    switch_host_mac_ops &ops = hw->mac_op_table;
    ops.reset_hw = pn40r_reset_hw_pf;
    ops.init_hw = pn40r_init_hw_pf;
    ops.start_hw = pn40r_start_hw_generic;
    ops.stop_hw = pn40r_stop_hw_generic;
    ops.get_host_state = pn40r_get_host_state_pf;
    ops.request_lport_map = pn40r_request_lport_map_pf;
    ops.is_slot_appropriate = pn40r_is_slot_appropriate_pf;
    ops.update_vlan = pn40r_update_vlan_pf;
    ops.read_mac_addr = pn40r_read_mac_addr_pf;
    ops.update_uc_addr = pn40r_update_uc_addr_pf;
    ops.update_mc_addr = pn40r_update_mc_addr_pf;
    ops.update_xcast_mode = pn40r_update_xcast_mode_pf;
    ops.update_int_moderator = pn40r_update_int_moderator_pf;
    ops.update_lport_state = pn40r_update_lport_state_pf;
    ops.update_hw_stats = pn40r_update_hw_stats_pf;
    ops.rebind_hw_stats = pn40r_rebind_hw_stats_pf;
    ops.configure_dglort_map = pn40r_configure_dglort_map_pf;
    ops.set_dma_mask = pn40r_set_dma_mask_pf;
    ops.get_fault = pn40r_get_fault_pf;
    pn40r_init_iov_ops_pf(hw);
    hw->msix_vector_count = pn40r_get_pcie_msix_count_generic(hw);
    // Hands the reply table to the mailbox, and its result becomes the result of the whole setup.
    return pn40r_sm_mbx_init(hw, &hw->mbx, pn40r_msg_data_pf);
}
