/* The switch host interface shared code's record operations: register and
 * configuration access, the MAC type, initialisation, the dispatchers, the
 * generic operations of PF and VF, the host-state check and the statistics
 * counters. */
#include "pn40r_device_ids.h"
#include "pn40r_hw.h"

#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pciexp.h"

// Gives the switch host shared code its register access, its choice of PF or VF by device ID, and
// the operations both roles start from. The pn40r_* dispatchers go through hw->mac_op_table, which
// the role's init fills, so pn40r_init_shared_code has to run before them. Starting, stopping and
// the host-state check share queues_started, host_unready and dglort_map in the hw record. The
// statistics half turns free-running hardware counters into running totals, with each stat_counter
// keeping the last raw value as its base.
#define PN40R_TRACE() ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", __func__)

// Hands back the bare value with no status, so a failed read cannot be told from register content.
// Code that decides something on the answer uses pn40r_try_read_reg.
u32 pn40r_read_reg(hw_switch_host *hw, u32 reg)
{
    return _ZelReadMacReg(hw->adapter_handle, reg);
}

bool pn40r_try_read_reg(hw_switch_host *hw, u32 reg, u32 *value)
{
    return ZelReadMacRegister32(hw->adapter_handle, reg, value) == ZEL_SUCCESS;
}

void pn40r_write_reg(hw_switch_host *hw, u32 reg, u32 value)
{
    ZelWriteMacRegister32(hw->adapter_handle, reg, value);
}

bool pn40r_try_write_reg(hw_switch_host *hw, u32 reg, u32 value)
{
    return ZelWriteMacRegister32(hw->adapter_handle, reg, value) == ZEL_SUCCESS;
}

u16 pn40r_read_pci_word(hw_switch_host *hw, u32 offset)
{
    return _ZelReadPciExWord(hw->adapter_handle, offset);
}

void pn40r_delay_us(u32 us)
{
    ZelDelayMicroseconds(us);
}

// Bit 0 of the first byte is the Ethernet group bit, so multicast and broadcast fall out at the
// first test. All zeros is refused as well: 01:00:5E:00:00:01 fails, 02:00:00:00:00:00 passes.
bool pn40r_is_valid_unicast(const u8 *mac)
{
    if (mac[0] & 1)
        return false;
    for (int i = 0; i < 6; i++) {
        if (mac[i])
            return true;
    }
    return false;
}

// On failure hw->mac_type keeps whatever it held before; it is written only when a table row
// matches. Device 0x6A4F, for example, gives type 2, the VF.
s32 pn40r_set_mac_type(hw_switch_host *hw)
{
    PN40R_TRACE();
    if (hw->vendor_id != PN40R_VENDOR_ID) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: Unsupported vendor id: %x\n\n", __func__, hw->vendor_id);
        return PN40R_ERR_NO_MAC_TYPE;
    }
    s32 result = PN40R_ERR_NO_MAC_TYPE;
    for (const pn40r_device_id &row : pn40r_device_ids) {
        if (row.device_id == hw->device_id) {
            hw->mac_type = row.mac_type;
            result = PN40R_SUCCESS;
        }
    }
    if (result != PN40R_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: Unsupported device id: %x\n\n", __func__, hw->device_id);
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: pn40r_set_mac_type found mac: %d, returns: %d\n", __func__,
                        hw->mac_type, result);
    return result;
}

s32 pn40r_init_shared_code(hw_switch_host *hw)
{
    PN40R_TRACE();
    if (pn40r_read_reg(hw, 0x1886A) != 0)
        hw->alt_mode = 1;
    pn40r_set_mac_type(hw);
    // The choice goes by hw->mac_type and not by the return value of the call above. A type that
    // is neither PF nor VF ends here with no operations installed.
    switch (hw->mac_type) {
    case PN40R_MAC_PF:
        return pn40r_init_ops_pf(hw);
    case PN40R_MAC_VF:
        return pn40r_init_ops_vf(hw);
    default:
        return PN40R_ERR_NO_MAC_TYPE;
    }
}

s32 pn40r_init_ops_generic(hw_switch_host *hw)
{
    PN40R_TRACE();
    // The "no map" mark matters to pn40r_get_host_state_generic: while it stands, an open mailbox
    // leads to a map request instead of a ready host.
    hw->dglort_map = PN40R_DGLORT_NO_MAP;
    hw->mac_op_table.get_bus_info = pn40r_get_bus_info_generic;
    return PN40R_SUCCESS;
}

/* Dispatchers: an empty entry answers "not implemented" unless noted. */
#define PN40R_DISPATCH(entry, ...)                                                                                     \
    (hw->mac_op_table.entry ? hw->mac_op_table.entry(hw __VA_OPT__(, ) __VA_ARGS__) : PN40R_ERR_NOT_IMPLEMENTED)

s32 pn40r_reset_hw(hw_switch_host *hw) { return PN40R_DISPATCH(reset_hw); }
s32 pn40r_init_hw(hw_switch_host *hw) { return PN40R_DISPATCH(init_hw); }
s32 pn40r_start_hw(hw_switch_host *hw) { return PN40R_DISPATCH(start_hw); }
s32 pn40r_stop_hw(hw_switch_host *hw) { return PN40R_DISPATCH(stop_hw); }
s32 pn40r_get_bus_info(hw_switch_host *hw) { return PN40R_DISPATCH(get_bus_info); }
s32 pn40r_read_mac_addr(hw_switch_host *hw) { return PN40R_DISPATCH(read_mac_addr); }
s32 pn40r_configure_dglort_map(hw_switch_host *hw, const dglort_map_cfg *cfg)
{
    return PN40R_DISPATCH(configure_dglort_map, cfg);
}
s32 pn40r_get_fault(hw_switch_host *hw, int type, fault_record *fault) { return PN40R_DISPATCH(get_fault, type, fault); }

// An empty entry means that the slot is not judged, so the answer is true rather than an error.
bool pn40r_is_slot_appropriate(hw_switch_host *hw)
{
    return hw->mac_op_table.is_slot_appropriate ? hw->mac_op_table.is_slot_appropriate(hw) : true;
}

s32 pn40r_update_vlan(hw_switch_host *hw, u32 vid, u32 vsi, u32 set)
{
    // The arguments are narrowed to the entry's widths. vsi keeps its low 8 bits, and set is true
    // only if its low byte is nonzero, so 0x100 counts as false.
    return PN40R_DISPATCH(update_vlan, vid, (u8)vsi, (bool)(u8)set);
}

s32 pn40r_update_uc_addr(hw_switch_host *hw, u32 glort, const u8 *mac, u32 vid, u32 add, u32 flags)
{
    return PN40R_DISPATCH(update_uc_addr, (u16)glort, mac, (u16)vid, (bool)(u8)add, (u8)flags);
}

s32 pn40r_update_mc_addr(hw_switch_host *hw, u32 glort, const u8 *mac, u32 vid, u32 add)
{
    return PN40R_DISPATCH(update_mc_addr, (u16)glort, mac, (u16)vid, (bool)(u8)add);
}

// Unlike the PN40R_DISPATCH calls, a missing entry is no error here: the statistics stay as they
// are and the caller sees success.
s32 pn40r_update_hw_stats(hw_switch_host *hw, switch_host_stats *stats)
{
    if (hw->mac_op_table.update_hw_stats)
        hw->mac_op_table.update_hw_stats(hw, stats);
    return PN40R_SUCCESS;
}

void pn40r_rebind_hw_stats(hw_switch_host *hw, switch_host_stats *stats)
{
    if (hw->mac_op_table.rebind_hw_stats)
        hw->mac_op_table.rebind_hw_stats(hw, stats);
}

s32 pn40r_set_dma_mask(hw_switch_host *hw, u64 mask)
{
    if (hw->mac_op_table.set_dma_mask)
        hw->mac_op_table.set_dma_mask(hw, mask);
    return PN40R_SUCCESS;
}

/* Generic operations. */
s32 pn40r_start_hw_generic(hw_switch_host *hw)
{
    PN40R_TRACE();
    // From here on a cleared transmit enable on queue 0 is taken by the host-state check as a
    // reason to ask for a reset.
    hw->queues_started = 1;
    return PN40R_SUCCESS;
}

s32 pn40r_stop_hw_generic(hw_switch_host *hw)
{
    PN40R_TRACE();
    return pn40r_disable_queues_generic(hw, hw->queue_count);
}

namespace {

// Both control registers are those of queue 0; the next queue's lie 64 words further on, so queue
// 3's transmit control is at 0x8006 + 192 = 0x80C6.
constexpr u32 kTxDmaCtrl = 0x8006, kRxQueueCtrl = 0x4006, kTxEnable = 0x4000, kRxEnable = 0x1;

// All ones has the enable bit set but is what a PCIe device that no longer answers reads as, so it
// does not count as busy and does not use up the wait.
bool TxBusy(u32 value) { return value != 0xFFFFFFFFu && (value & kTxEnable); }
bool RxBusy(u32 value) { return value != 0xFFFFFFFFu && (value & kRxEnable); }

} // namespace

// Works in two passes: the enables of all queues are cleared first, then each queue is waited for,
// so that the queues drain side by side. On an error return some queues may already be disabled.
s32 pn40r_disable_queues_generic(hw_switch_host *hw, u16 count)
{
    PN40R_TRACE();
    // Cleared before anything can fail, so that the host-state check does not take the enables
    // cleared below for a lost queue and ask for a reset.
    hw->queues_started = 0;
    if (!hw->reg_base)
        return PN40R_SUCCESS;
    if (count == 0) {
        pn40r_read_reg(hw, 0);
        pn40r_delay_us(1);
        return PN40R_SUCCESS;
    }
    // A control register that cannot be read is not written back with its
    // other bits cleared, an enable that cannot be cleared is not waited
    // for, and a poll that cannot be read does not count as a stopped
    // queue: each fails the disable.
    u32 tx = 0, rx = 0, flushed = 0;
    for (u32 q = 0; q < count; q++) {
        if (!pn40r_try_read_reg(hw, kTxDmaCtrl + 64 * q, &tx) ||
            ZelWriteMacRegister32(hw->adapter_handle, kTxDmaCtrl + 64 * q, tx & ~kTxEnable) != ZEL_SUCCESS ||
            !pn40r_try_read_reg(hw, kRxQueueCtrl + 64 * q, &rx) ||
            ZelWriteMacRegister32(hw->adapter_handle, kRxQueueCtrl + 64 * q, rx & ~kRxEnable) != ZEL_SUCCESS)
            return PN40R_ERR_REGISTER_ACCESS;
    }
    // A read makes the device take the posted writes before it, so the delay starts once the
    // disables have arrived.
    if (!pn40r_try_read_reg(hw, 0, &flushed))
        return PN40R_ERR_REGISTER_ACCESS;
    pn40r_delay_us(1);
    // One budget serves all queues together. The 1000th busy poll gives up, after 999 waits of 1
    // us, however many queues are left.
    u32 budget = 1000;
    for (u32 q = 0; q < count;) {
        if (!pn40r_try_read_reg(hw, kTxDmaCtrl + 64 * q, &tx) || !pn40r_try_read_reg(hw, kRxQueueCtrl + 64 * q, &rx))
            return PN40R_ERR_REGISTER_ACCESS;
        if (TxBusy(tx) || RxBusy(rx)) {
            if (--budget == 0)
                return PN40R_ERR_QUEUES_BUSY;
            pn40r_delay_us(1);
            continue;
        }
        q++;
    }
    return PN40R_SUCCESS;
}

namespace {

// The PCIe width field is the lane count itself; widths other than 1, 2, 4 and 8 are reported as
// 0, unknown.
u32 LinkWidth(u32 bits)
{
    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
        return bits;
    default:
        return 0;
    }
}

u32 LinkSpeed(u32 bits)
{
    switch (bits) {
    case 1:
        return 2500;
    case 2:
        return 5000;
    case 3:
        return 8000;
    default:
        return 0;
    }
}

// Moves the PCIe payload codes 0, 1 and 2 (128, 256 and 512 bytes) up to 1, 2 and 3, which leaves
// 0 free for "unknown".
u32 Payload(u32 bits) { return bits <= 2 ? bits + 1 : 0; }

} // namespace

// Capabilities and current state are decoded alike, from different words. A link status of 0x1083
// gives width (0x1083 >> 4) & 0x3F = 8 and speed code 3, which is 8000.
s32 pn40r_get_bus_info_generic(hw_switch_host *hw)
{
    PN40R_TRACE();
    const u16 link_caps = pn40r_read_pci_word(hw, 0x7C);
    hw->pcie_link_caps.width = LinkWidth((link_caps >> 4) & 0x3F);
    hw->pcie_link_caps.speed = LinkSpeed(link_caps & 0xF);
    hw->pcie_link_caps.payload = Payload(pn40r_read_pci_word(hw, 0x74) & 0x7);
    const u16 link_status = pn40r_read_pci_word(hw, 0x82);
    hw->pcie_link.width = LinkWidth((link_status >> 4) & 0x3F);
    hw->pcie_link.speed = LinkSpeed(link_status & 0xF);
    hw->pcie_link.payload = Payload((pn40r_read_pci_word(hw, 0x78) >> 5) & 0x7);
    return PN40R_SUCCESS;
}

u16 pn40r_get_pcie_msix_count_generic(hw_switch_host *hw)
{
    PN40R_TRACE();
    // The MSI-X table size field holds the count less one: 0x0FF means 256 vectors. Larger tables
    // are cut to 256, so 0x3FF also gives 256.
    const u32 count = (u32)(pn40r_read_pci_word(hw, 0xB2) & 0x7FF) + 1;
    return (u16)(count > 256 ? 256 : count);
}

// host_unready is a latch: a disabled or unreadable transmit queue 0 sets it, and only an open
// mailbox together with a known dglort map clears it. While it is set, an enabled queue alone does
// not make the host ready. The mailbox is processed on each call, before its state is judged.
s32 pn40r_get_host_state_generic(hw_switch_host *hw, bool *ready)
{
    PN40R_TRACE();
    const u32 txdctl = pn40r_read_reg(hw, kTxDmaCtrl);
    switch_mailbox *mbx = &hw->mbx;
    if (mbx->op_table.process)
        mbx->op_table.process(hw, mbx);
    if (txdctl == 0xFFFFFFFFu || !(txdctl & kTxEnable)) {
        hw->host_unready = 1;
    } else if (!hw->host_unready) {
        *ready = true;
        return PN40R_SUCCESS;
    }
    *ready = false;
    // With the device not answering, the register says nothing about the queue, so the host is not
    // ready but no reset is asked for.
    if (txdctl == 0xFFFFFFFFu)
        return PN40R_SUCCESS;
    if (hw->queues_started && !(txdctl & kTxEnable))
        return PN40R_ERR_RESET_REQUESTED;
    if (mbx->retry_budget == 0)
        return PN40R_ERR_RESET_REQUESTED;
    // A mailbox still connecting is no failure; the caller simply finds the host not ready and
    // asks again.
    if (mbx->state != PN40R_MBX_OPEN)
        return PN40R_SUCCESS;
    if (hw->dglort_map != PN40R_DGLORT_NO_MAP) {
        hw->host_unready = 0;
        *ready = true;
        return PN40R_SUCCESS;
    }
    // *ready stays false even if the request succeeds; a later call finds the map and releases the
    // latch.
    if (hw->mac_op_table.request_lport_map)
        return hw->mac_op_table.request_lport_map(hw);
    return PN40R_SUCCESS;
}

/* Statistics. */
/* A counter read that did not reach the register changes nothing: taken as
 * a raw value of 0 it would count the whole way round from the base to 0,
 * and the next read the whole way back. */
u32 pn40r_read_hw_stats_32b(hw_switch_host *hw, u32 reg, stat_counter *stat)
{
    u32 value = 0;
    const bool read = pn40r_try_read_reg(hw, reg, &value);
    // Unsigned subtraction carries over a counter wrap: a base of 0xFFFFFFFB and a value of 5 give
    // 10. The base itself is moved by the caller.
    const u32 delta = read ? value - stat->snapshot_low : 0;
    // The per-queue updates keep their owner marker in snapshot_high. Zero never equals a marker,
    // so with no register window mapped the current sample is not counted.
    if (!hw->reg_base)
        stat->snapshot_high = 0;
    return delta;
}

u64 pn40r_read_hw_stats_48b(hw_switch_host *hw, u32 reg, stat_counter *stat)
{
    u32 high = 0;
    u32 low = 0;
    u32 previous = 0;
    if (!pn40r_try_read_reg(hw, reg + 1, &high))
        return 0;
    // The two halves are separate registers. If the high word changed around the low read, the low
    // word may belong to either side of the carry, so the pair is read again.
    do {
        previous = high;
        if (!pn40r_try_read_reg(hw, reg, &low) || !pn40r_try_read_reg(hw, reg + 1, &high))
            return 0;
    } while (high != previous);
    /* The low words' difference is taken whole, so that a borrow reaches the
     * high part. */
    const u64 delta = ((u64)(u32)(high - stat->snapshot_high) << 32) + (u64)low - (u64)stat->snapshot_low;
    // Masking to 48 bits makes the counter's own wrap come out right: from 0xFFFFFFFFFFFF to 0 is
    // a delta of 1.
    return delta & 0xFFFFFFFFFFFFull;
}

void pn40r_update_hw_base_48b(stat_counter *stat, u64 delta)
{
    if (!delta)
        return;
    // The carry goes into the high word: low 0xFFFFFFF0 plus 0x20 leaves low 0x10 and high one
    // more.
    const u64 sum = (u64)stat->snapshot_low + delta;
    stat->snapshot_low = (u32)sum;
    stat->snapshot_high += (u32)(sum >> 32);
}

// A hardware queue can change owner between updates, so the owner is read before and after the
// counters and the sample repeated until both agree. The deltas are added to the totals only if
// the last update saw the same owner; otherwise they just move the base.
void pn40r_update_hw_stats_tx_q(hw_switch_host *hw, queue_stats *q, u16 queue)
{
    const u32 owner_reg = 0x8007 + 64u * queue;
    u32 owner = pn40r_read_reg(hw, owner_reg) & 0x7F;
    u32 packets = 0;
    u64 bytes = 0;
    for (;;) {
        packets = pn40r_read_hw_stats_32b(hw, 0x8009 + 64u * queue, &q->tx_packets);
        if (packets)
            bytes = pn40r_read_hw_stats_48b(hw, 0x800A + 64u * queue, &q->tx_bytes);
        const u32 again = pn40r_read_reg(hw, owner_reg) & 0x7F;
        if (again == owner)
            break;
        owner = again;
    }
    // Bit 31 keeps owner 0 distinct from the 0 that means unbound.
    const u32 marker = owner | 0x80000000u;
    if (q->tx_packets.snapshot_high == marker) {
        q->tx_packets.count += packets;
        q->tx_bytes.count += bytes;
    }
    q->tx_packets.snapshot_low += packets;
    pn40r_update_hw_base_48b(&q->tx_bytes, bytes);
    q->tx_packets.snapshot_high = marker;
}

void pn40r_update_hw_stats_rx_q(hw_switch_host *hw, queue_stats *q, u16 queue)
{
    const u32 owner_reg = 0x4006 + 64u * queue;
    // The owner sits in bits 2 to 8, clear of the enable in bit 0, so switching the queue on or
    // off does not look like a new owner. A register value of 0x15 gives owner 5 and marker
    // 0x80000005.
    u32 owner = pn40r_read_reg(hw, owner_reg) & 0x1FC;
    u32 drops = 0;
    u32 packets = 0;
    u64 bytes = 0;
    for (;;) {
        drops = pn40r_read_hw_stats_32b(hw, 0x400B + 64u * queue, &q->rx_drops);
        packets = pn40r_read_hw_stats_32b(hw, 0x400A + 64u * queue, &q->rx_packets);
        if (packets)
            bytes = pn40r_read_hw_stats_48b(hw, 0x400C + 64u * queue, &q->rx_bytes);
        const u32 again = pn40r_read_reg(hw, owner_reg) & 0x1FC;
        if (again == owner)
            break;
        owner = again;
    }
    const u32 marker = (owner >> 2) | 0x80000000u;
    // The marker in rx_packets stands for drops, packets and bytes together.
    if (q->rx_packets.snapshot_high == marker) {
        q->rx_drops.count += drops;
        q->rx_packets.count += packets;
        q->rx_bytes.count += bytes;
    }
    q->rx_drops.snapshot_low += drops;
    q->rx_packets.snapshot_low += packets;
    pn40r_update_hw_base_48b(&q->rx_bytes, bytes);
    q->rx_packets.snapshot_high = marker;
}

void pn40r_update_hw_stats_q(hw_switch_host *hw, queue_stats *q, u16 first, u16 count)
{
    for (u32 i = 0; i < count; i++) {
        // q is indexed from 0 whatever the first hardware queue is: with first 8, q[2] belongs to
        // queue 10.
        pn40r_update_hw_stats_tx_q(hw, &q[i], (u16)(first + i));
        pn40r_update_hw_stats_rx_q(hw, &q[i], (u16)(first + i));
    }
}

// Clearing the markers keeps the totals but makes the next update only set new bases, so what the
// hardware counted in between is not added.
void pn40r_unbind_hw_stats_q(queue_stats *q, u16 /*first*/, u16 count)
{
    for (u32 i = 0; i < count; i++) {
        q[i].tx_packets.snapshot_high = 0;
        q[i].rx_packets.snapshot_high = 0;
    }
}
