// The receive filter tables of the shared 10-gigabit code: exact receive
// addresses with their pool bits, the multicast hash table and its shadow,
// secondary unicast addresses with overflow promiscuous mode, the VLAN
// filter table with its 64 pool filters, the unicast hash table and the
// per-pool anti-spoofing bits.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kMta = 0x05200, kMcstctrl = 0x05090, kFctrl = 0x05080, kVfta = 0x0A000, kVlvf = 0x0F100,
              kVlvfb = 0x0F200, kVtctl = 0x051B0, kUta = 0x0F400, kSpoof = 0x08200, kMpsarLo = 0x0A600,
              kMpsarHi = 0x0A604;
constexpr u32 kAddressValid = 0x80000000u, kKeptHigh = 0x7FFF0000u, kMcEnable = 0x4, kUnicastPromisc = 0x200,
              kVlvfEnable = 0x80000000u, kVlvfEntries = 64, kUtaEntries = 128, kMtaShadow = 128;
constexpr u32 kAllPools = 0xFFFFFFFFu;

u32 RalOf(u32 index)
{
    return index <= 15 ? 0x05400 + 8 * index : 0x0A200 + 8 * index;
}

u32 RahOf(u32 index)
{
    return RalOf(index) + 4;
}

bool InRange(dulme_hw *hw, u32 index, const char *routine)
{
    if (index < hw->mac.num_rar_entries)
        return true;
    ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: RAR index %d is out of range.\n\n", routine, (int)index);
    return false;
}

void PrintAddress(const char *routine, const char *head, const u8 *a)
{
    ZelMaskedDebugPrint(DULME_DEBUG_SHARED, head, routine, a[0], a[1], a[2]);
    ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%.2X %.2X %.2X\n", a[3], a[4], a[5]);
}

u32 AddressLow(const u8 *a)
{
    return (u32)a[0] | (u32)a[1] << 8 | (u32)a[2] << 16 | (u32)a[3] << 24;
}

u32 AddressHigh(const u8 *a)
{
    return (u32)a[4] | (u32)a[5] << 8;
}

void ClearEntries(dulme_hw *hw, u32 first, u32 end)
{
    for (u32 i = first; i < end; i++) {
        DULME_WRITE_REG(hw, RalOf(i), 0);
        DULME_WRITE_REG(hw, RahOf(i), 0);
    }
}

} // namespace

s32 dulme_set_rar_generic(dulme_hw *hw, u32 index, u8 *addr, u32 pool, u32 enable)
{
    DULME_TRACE();
    if (!InRange(hw, index, __func__))
        return DULME_ERR_BAD_ARGUMENT;
    (void)dulme_set_vmdq(hw, index, pool);
    // The entry's pool-select bits come from the high word as read: an entry
    // whose high word could not be read is left whole, low word too (a live
    // entry would match the new low half with the old high half).
    u32 high = 0;
    if (DULME_READ_REG_STATUS(hw, RahOf(index), &high) != DULME_OK)
        return DULME_OK;
    DULME_WRITE_REG(hw, RalOf(index), AddressLow(addr));
    DULME_WRITE_REG(hw, RahOf(index), (high & kKeptHigh) | AddressHigh(addr) | (enable ? kAddressValid : 0));
    return DULME_OK;
}

s32 dulme_clear_rar_generic(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (!InRange(hw, index, __func__))
        return DULME_ERR_BAD_ARGUMENT;
    // An entry whose high word could not be read is left whole: a live entry
    // with its low word cleared would still match an address.
    u32 high = 0;
    if (DULME_READ_REG_STATUS(hw, RahOf(index), &high) == DULME_OK) {
        DULME_WRITE_REG(hw, RalOf(index), 0);
        DULME_WRITE_REG(hw, RahOf(index), high & kKeptHigh);
    }
    (void)dulme_clear_vmdq(hw, index, kAllPools);
    return DULME_OK;
}

s32 dulme_init_rx_addrs_generic(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_mac_info &mac = hw->mac;
    if (dulme_validate_mac_addr(mac.addr) != DULME_OK) {
        (void)dulme_get_mac_addr(hw, mac.addr);
        PrintAddress(__func__, "%s:  Keeping Current RAR0 Addr =%.2X %.2X %.2X ", mac.addr);
    } else {
        DULME_DEBUG("%s: Overriding MAC Address in RAR[0]\n");
        PrintAddress(__func__, "%s:  New MAC Addr =%.2X %.2X %.2X ", mac.addr);
        (void)dulme_set_rar(hw, 0, mac.addr, 0, 1);
    }
    (void)dulme_clear_vmdq(hw, 0, kAllPools);
    mac.overflow_promisc = 0;
    mac.rar_used_count = 1;
    DULME_DEBUG("%s: Clearing RAR[1-%d]\n", (int)mac.num_rar_entries - 1);
    ClearEntries(hw, 1, mac.num_rar_entries);
    mac.mta_in_use = 0;
    DULME_WRITE_REG(hw, kMcstctrl, mac.mc_filter_type);
    DULME_DEBUG("%s:  Clearing MTA\n");
    for (u32 i = 0; i < mac.mcft_size; i++)
        DULME_WRITE_REG(hw, kMta + 4 * i, 0);
    (void)dulme_init_uta_tables(hw);
    return DULME_OK;
}

void dulme_add_uc_addr(dulme_hw *hw, u8 *addr, u32 pool)
{
    DULME_TRACE();
    dulme_mac_info &mac = hw->mac;
    ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s:  UC Addr = %.2X %.2X %.2X %.2X %.2X %.2X\n", __func__, addr[0],
                        addr[1], addr[2], addr[3], addr[4], addr[5]);
    if (mac.rar_used_count < mac.num_rar_entries) {
        const u32 entry = mac.rar_used_count;
        (void)dulme_set_rar(hw, entry, addr, pool, kAddressValid);
        DULME_DEBUG("%s: Added a secondary address to RAR[%d]\n", (int)entry);
        mac.rar_used_count++;
    } else {
        mac.overflow_promisc++;
    }
    DULME_DEBUG("%s: dulme_add_uc_addr Complete\n");
}

s32 dulme_update_uc_addr_list_generic(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next)
{
    DULME_TRACE();
    dulme_mac_info &mac = hw->mac;
    const u32 old_overflow = mac.overflow_promisc;
    const u32 used = mac.rar_used_count;
    mac.rar_used_count = 1;
    mac.overflow_promisc = 0;
    DULME_DEBUG("%s: Clearing RAR[1-%d]\n", (int)used);
    ClearEntries(hw, 1, used);
    u8 *cursor = list;
    for (u32 i = 0; i < count; i++) {
        DULME_DEBUG("%s:  Adding the secondary addresses:\n");
        u32 pool = 0;
        u8 *addr = next(hw, &cursor, &pool);
        dulme_add_uc_addr(hw, addr, pool);
    }
    if (!mac.user_set_promisc) {
        if (mac.overflow_promisc && !old_overflow) {
            DULME_DEBUG("%s:  Entering address overflow promisc mode\n");
            (void)DULME_MODIFY_REG(hw, kFctrl, 0, kUnicastPromisc);
        } else if (!mac.overflow_promisc && old_overflow) {
            DULME_DEBUG("%s:  Leaving address overflow promisc mode\n");
            (void)DULME_MODIFY_REG(hw, kFctrl, kUnicastPromisc, 0);
        }
    }
    DULME_DEBUG("%s: dulme_update_uc_addr_list_generic Complete\n");
    return DULME_OK;
}

u32 dulme_mta_vector(dulme_hw *hw, const u8 *addr)
{
    u32 vector = 0;
    switch (hw->mac.mc_filter_type) {
    case 0:
        vector = (u32)addr[4] >> 4 | (u32)addr[5] << 4;
        break;
    case 1:
        vector = (u32)addr[4] >> 3 | (u32)addr[5] << 5;
        break;
    case 2:
        vector = (u32)addr[4] >> 2 | (u32)addr[5] << 6;
        break;
    case 3:
        vector = (u32)addr[4] | (u32)addr[5] << 8;
        break;
    default:
        DULME_DEBUG("%s: MC filter type param set incorrectly\n");
        break;
    }
    return vector & 0xFFF;
}

void dulme_set_mta(dulme_hw *hw, const u8 *addr)
{
    DULME_TRACE();
    hw->mac.mta_in_use++;
    const u32 vector = dulme_mta_vector(hw, addr);
    DULME_DEBUG("%s:  bit-vector = 0x%03X\n", vector);
    hw->mac.mta_shadow[(vector >> 5) & 0x7F] |= 1u << (vector & 0x1F);
}

s32 dulme_update_mc_addr_list_generic(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next, bool clear)
{
    DULME_TRACE();
    dulme_mac_info &mac = hw->mac;
    mac.num_mc_addrs = count;
    mac.mta_in_use = 0;
    if (clear) {
        DULME_DEBUG("%s:  Clearing MTA\n");
        for (u32 &word : mac.mta_shadow)
            word = 0;
    }
    u8 *cursor = list;
    for (u32 i = 0; i < count; i++) {
        DULME_DEBUG("%s:  Adding the multicast addresses:\n");
        u32 pool = 0;
        dulme_set_mta(hw, next(hw, &cursor, &pool));
    }
    for (u32 i = 0; i < mac.mcft_size && i < kMtaShadow; i++)
        DULME_WRITE_REG(hw, kMta + 4 * i, mac.mta_shadow[i]);
    if (mac.mta_in_use)
        DULME_WRITE_REG(hw, kMcstctrl, mac.mc_filter_type | kMcEnable);
    DULME_DEBUG("%s: dulme_update_mc_addr_list_generic Complete\n");
    return DULME_OK;
}

s32 dulme_enable_mc_generic(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->mac.mta_in_use)
        DULME_WRITE_REG(hw, kMcstctrl, hw->mac.mc_filter_type | kMcEnable);
    return DULME_OK;
}

s32 dulme_disable_mc_generic(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->mac.mta_in_use)
        DULME_WRITE_REG(hw, kMcstctrl, hw->mac.mc_filter_type);
    return DULME_OK;
}

s32 dulme_insert_mac_addr_generic(dulme_hw *hw, u8 *addr, u32 pool)
{
    DULME_TRACE();
    dulme_mac_info &mac = hw->mac;
    const u32 low = AddressLow(addr), high = AddressHigh(addr);
    u32 free_entry = ~0u, entry = ~0u;
    for (u32 i = 0; i < mac.rar_highwater; i++) {
        const u32 rah = DULME_READ_REG(hw, RahOf(i));
        if (!(rah & kAddressValid)) {
            if (free_entry == ~0u)
                free_entry = i;
        } else if ((rah & 0xFFFF) == high && DULME_READ_REG(hw, RalOf(i)) == low) {
            entry = i;
            break;
        }
    }
    if (entry != ~0u) {
        (void)dulme_set_vmdq(hw, entry, pool);
    } else if (free_entry != ~0u) {
        entry = free_entry;
        (void)dulme_set_rar(hw, entry, addr, pool, kAddressValid);
    } else if (mac.rar_highwater < mac.num_rar_entries) {
        entry = mac.rar_highwater++;
        (void)dulme_set_rar(hw, entry, addr, pool, kAddressValid);
    } else {
        return DULME_ERR_BAD_ADDRESS;
    }
    if (entry == 0)
        (void)dulme_clear_vmdq(hw, 0, 0);
    return (s32)entry;
}

s32 dulme_set_vmdq_generic(dulme_hw *hw, u32 index, u32 pool)
{
    DULME_TRACE();
    if (!InRange(hw, index, __func__))
        return DULME_ERR_BAD_ARGUMENT;
    const u32 reg = pool < 32 ? kMpsarLo + 8 * index : kMpsarHi + 8 * index;
    // The other pools' bits come from the word as read.
    (void)DULME_MODIFY_REG(hw, reg, 0, 1u << (pool % 32));
    return DULME_OK;
}

s32 dulme_clear_vmdq_generic(dulme_hw *hw, u32 index, u32 pool)
{
    DULME_TRACE();
    if (!InRange(hw, index, __func__))
        return DULME_ERR_BAD_ARGUMENT;
    const u32 lo_reg = kMpsarLo + 8 * index, hi_reg = kMpsarHi + 8 * index;
    u32 lo = DULME_READ_REG(hw, lo_reg), hi = DULME_READ_REG(hw, hi_reg);
    if (!lo && !hi)
        return DULME_OK;
    if (pool == kAllPools) {
        if (lo)
            DULME_WRITE_REG(hw, lo_reg, 0);
        if (hi)
            DULME_WRITE_REG(hw, hi_reg, 0);
        lo = hi = 0;
    } else if (pool < 32) {
        lo &= ~(1u << pool);
        DULME_WRITE_REG(hw, lo_reg, lo);
    } else {
        hi &= ~(1u << (pool % 32));
        DULME_WRITE_REG(hw, hi_reg, hi);
    }
    if (lo || hi)
        return DULME_OK;
    if (index != 0 && index != hw->mac.san_mac_rar_index)
        (void)dulme_clear_rar(hw, index);
    return DULME_OK;
}

s32 dulme_set_vmdq_san_mac_generic(dulme_hw *hw, u32 pool)
{
    DULME_TRACE();
    const u32 index = hw->mac.san_mac_rar_index;
    DULME_WRITE_REG(hw, kMpsarLo + 8 * index, pool < 32 ? 1u << pool : 0);
    DULME_WRITE_REG(hw, kMpsarHi + 8 * index, pool < 32 ? 0 : 1u << (pool % 32));
    return DULME_OK;
}

s32 dulme_clear_vfta_generic(dulme_hw *hw)
{
    DULME_TRACE();
    for (u32 i = 0; i < hw->mac.vft_size; i++)
        DULME_WRITE_REG(hw, kVfta + 4 * i, 0);
    for (u32 slot = 0; slot < kVlvfEntries; slot++) {
        DULME_WRITE_REG(hw, kVlvf + 4 * slot, 0);
        DULME_WRITE_REG(hw, kVlvfb + 8 * slot, 0);
        DULME_WRITE_REG(hw, kVlvfb + 8 * slot + 4, 0);
    }
    return DULME_OK;
}

s32 dulme_find_vlvf_slot(dulme_hw *hw, u32 vlan, bool bypass)
{
    if (vlan == 0)
        return 0;
    s32 first_empty = 0;
    for (u32 slot = kVlvfEntries - 1; slot > 0; slot--) {
        // A slot that could not be read is neither the VLAN's nor free.
        u32 entry = 0;
        if (DULME_READ_REG_STATUS(hw, kVlvf + 4 * slot, &entry) != DULME_OK)
            continue;
        if (entry == (vlan | kVlvfEnable))
            return (s32)slot;
        if (!entry && !first_empty && !bypass)
            first_empty = (s32)slot;
    }
    if (first_empty)
        return first_empty;
    if (!bypass)
        DULME_DEBUG("%s: No space in VLVF.\n\n");
    return DULME_ERR_NO_ROOM;
}

s32 dulme_set_vlvf_generic(dulme_hw *hw, u32 vlan, u32 pool, bool on, u32 *vfta_delta, u32 vfta, bool bypass)
{
    DULME_TRACE();
    if (vlan > 4095 || pool > 63)
        return DULME_ERR_RANGE;
    u32 vtctl = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kVtctl, &vtctl);
    if (read != DULME_OK)
        return read;
    if (!(vtctl & 0x1))
        return DULME_OK;
    const s32 slot = dulme_find_vlvf_slot(hw, vlan, bypass);
    if (slot < 0)
        return slot;
    const u32 word_reg = kVlvfb + 4 * (2 * (u32)slot + pool / 32);
    const u32 other_reg = kVlvfb + 4 * (2 * (u32)slot + 1 - pool / 32);
    // The other pools' bits come from the words as read: a word that could
    // not be read is not written over, nor taken as no pool.
    u32 bits = 0, other = 0;
    const s32 word_read = DULME_READ_REG_STATUS(hw, word_reg, &bits);
    if (word_read != DULME_OK)
        return word_read;
    bits |= 1u << (pool % 32);
    if (!on) {
        bits &= ~(1u << (pool % 32));
        const s32 other_read = bits ? DULME_OK : DULME_READ_REG_STATUS(hw, other_reg, &other);
        if (other_read != DULME_OK)
            return other_read;
        if (!bits && !other) {
            if (*vfta_delta)
                DULME_WRITE_REG(hw, kVfta + 4 * (vlan / 32), vfta);
            DULME_WRITE_REG(hw, kVlvf + 4 * (u32)slot, 0);
            DULME_WRITE_REG(hw, word_reg, 0);
            return DULME_OK;
        }
        // Other pools still use the VLAN: it stays in the filter table.
        *vfta_delta = 0;
    }
    DULME_WRITE_REG(hw, word_reg, bits);
    DULME_WRITE_REG(hw, kVlvf + 4 * (u32)slot, vlan | kVlvfEnable);
    return DULME_OK;
}

s32 dulme_set_vfta_generic(dulme_hw *hw, u32 vlan, u32 pool, bool on, bool bypass)
{
    DULME_TRACE();
    if (vlan > 4095 || pool > 63)
        return DULME_ERR_RANGE;
    const u32 reg = kVfta + 4 * (vlan / 32), bit = 1u << (vlan % 32);
    // The word's other VLANs come from it as read.
    u32 old = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, reg, &old);
    if (read != DULME_OK)
        return read;
    u32 delta = (on != ((old & bit) != 0)) ? bit : 0;
    const u32 word = old ^ delta;
    const s32 status = dulme_set_vlvf(hw, vlan, pool, on, &delta, word, bypass);
    if (status != DULME_OK && !bypass)
        return status;
    if (delta)
        DULME_WRITE_REG(hw, reg, word);
    return DULME_OK;
}

s32 dulme_init_uta_tables_generic(dulme_hw *hw)
{
    DULME_TRACE();
    DULME_DEBUG("%s:  Clearing UTA\n");
    for (u32 i = 0; i < kUtaEntries; i++)
        DULME_WRITE_REG(hw, kUta + 4 * i, 0);
    return DULME_OK;
}

namespace {

void SetSpoofBit(dulme_hw *hw, bool enable, int pool, u32 shift)
{
    if (hw->mac.type == zel::dulme::kMacZv58 || pool < 0)
        return;
    const u32 reg = kSpoof + 4 * ((u32)pool / 8), bit = 1u << ((u32)pool % 8 + shift);
    (void)DULME_MODIFY_REG(hw, reg, enable ? 0 : bit, enable ? bit : 0);
}

} // namespace

void dulme_set_mac_anti_spoofing_generic(dulme_hw *hw, bool enable, int pool)
{
    SetSpoofBit(hw, enable, pool, 0);
}

void dulme_set_vlan_anti_spoofing_generic(dulme_hw *hw, bool enable, int pool)
{
    SetSpoofBit(hw, enable, pool, 8);
}

void dulme_init_rx_filter_ops_gen2(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    mac.insert_mac_addr = dulme_insert_mac_addr_generic;
    mac.set_vmdq = dulme_set_vmdq_generic;
    mac.set_vmdq_san_mac = dulme_set_vmdq_san_mac_generic;
    mac.clear_vmdq = dulme_clear_vmdq_generic;
    mac.clear_vfta = dulme_clear_vfta_generic;
    mac.set_vfta = dulme_set_vfta_generic;
    mac.set_vlvf = dulme_set_vlvf_generic;
    mac.init_uta_tables = dulme_init_uta_tables_generic;
    mac.set_mac_anti_spoofing = dulme_set_mac_anti_spoofing_generic;
    mac.set_vlan_anti_spoofing = dulme_set_vlan_anti_spoofing_generic;
}
