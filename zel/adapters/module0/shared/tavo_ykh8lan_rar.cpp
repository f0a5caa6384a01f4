// The chipset LANs' receive addresses: the first in the ordinary receive
// address registers, the others in the shared registers the management
// firmware may lock; the copies of the addresses and of the multicast table
// in the PHY's wake-up page; the destination-address CRC seeds and the
// jumbo-frame workaround of generation 23 on.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_paths.h"
#include "tavo_regs.h"
#include "tavo_ykh8lan.h"

namespace {

constexpr u32 kWakeupAddressFirst = 16; // registers 16 + 4i .. 19 + 4i of page 800
constexpr u32 kWakeupMulticastFirst = 128;
constexpr u16 kWakeupAddressValid = 0x8000;
constexpr u32 kFilterDebugJumboMask = 0x0003C000u; // bits 14-17
constexpr u32 kFilterDebugJumboOn = 0x00038000u;   // bits 15-17
constexpr u16 kRxPathDisable = 0x4000;             // PHY (769, 20) bit 14
constexpr u16 kTlskCtrlBit = 0x0001;               // interconnect register 2 bit 0
constexpr u32 kTlskControl = 2, kTlskHalfDuplex = 16;
constexpr u16 kTlskHalfDuplexMask = 0x0F00;
constexpr u16 kTlskHalfDuplexValue = 0x0B00;
constexpr u16 kSmbusCtrlMask = 0x0FE0;   // PHY (769, 23) bits 5-11
constexpr u16 kModeControlBit = 0x2000;  // PHY (769, 16) bit 13
constexpr u16 kPointerGapMask = 0x0FFC;  // PHY (776, 20) bits 2-11
constexpr u16 kPmJumboBit = 0x0400;      // PHY (770, 17) bit 10

u32 RxAddrLow(u32 index)
{
    return index < 16 ? TAVO_RA + 8 * index : TAVO_RA2 + 8 * (index - 16);
}

void AddressWords(const u8 *addr, u32 *low, u32 *high)
{
    *low = (u32)addr[0] | (u32)addr[1] << 8 | (u32)addr[2] << 16 | (u32)addr[3] << 24;
    *high = (u32)addr[4] | (u32)addr[5] << 8;
    if (*low || *high)
        *high |= TAVO_RAH_AV;
}

void WriteFlushed(tavo_hw *hw, u32 offset, u32 value)
{
    tavo_write_reg(hw, offset, value);
    tavo_write_flush(hw);
}

enum class Shared { Written, FlagNotTaken, ReadsBackDifferent };

// Writes a shared entry under the strict software flag and reads it back.
Shared WriteShared(tavo_hw *hw, u32 base, u32 entry, u32 low, u32 high)
{
    if (tavo_acquire_swflag_ykh8lan(hw) != TAVO_OK)
        return Shared::FlagNotTaken;
    WriteFlushed(hw, base + 8 * entry, low);
    WriteFlushed(hw, base + 8 * entry + 4, high);
    tavo_release_swflag_ykh8lan(hw);
    return tavo_read_reg(hw, base + 8 * entry) == low && tavo_read_reg(hw, base + 8 * entry + 4) == high
               ? Shared::Written
               : Shared::ReadsBackDifferent;
}

s32 RarFailed(tavo_hw *hw, const char *routine, u32 index)
{
    (void)hw;
    TAVO_DEBUGOUT_AS(routine, "%s: Failed to write receive address at index %d\n", (int)index);
    return TAVO_E_CONFIG;
}

} // namespace

s32 tavo_rar_set_wkh2lan(tavo_hw *hw, u8 *addr, u32 index)
{
    TAVO_DEBUGFUNC();
    if (!addr)
        return TAVO_E_PARAM;
    u32 low = 0, high = 0;
    AddressWords(addr, &low, &high);
    if (index == 0) {
        WriteFlushed(hw, RxAddrLow(0), low);
        WriteFlushed(hw, RxAddrLow(0) + 4, high);
        return TAVO_OK;
    }
    if (index < hw->mac.rx_addr_count) {
        const Shared written = WriteShared(hw, TAVO_YKH_SHRA_WKH2, index - 1, low, high);
        if (written == Shared::Written)
            return TAVO_OK;
        // Without the flag nothing was written: the lock register says
        // nothing about the entry then.
        if (written == Shared::ReadsBackDifferent)
            TAVO_DEBUGOUT("%s: SHRA[%d] might be locked by ME - FWSM=0x%8.8x\n", (int)(index - 1),
                          (unsigned)tavo_read_reg(hw, TAVO_FWSM));
    }
    return RarFailed(hw, __func__, index);
}

s32 tavo_rar_set_wkh_gwq(tavo_hw *hw, u8 *addr, u32 index)
{
    TAVO_DEBUGFUNC();
    if (!addr)
        return TAVO_E_PARAM;
    u32 low = 0, high = 0;
    AddressWords(addr, &low, &high);
    if (index == 0) {
        WriteFlushed(hw, RxAddrLow(0), low);
        WriteFlushed(hw, RxAddrLow(0) + 4, high);
        return TAVO_OK;
    }
    if (index < hw->mac.rx_addr_count) {
        // The number of shared entries the firmware leaves writable: 0 all,
        // 1 none. A firmware state that cannot be read leaves none: its 0
        // would hand every entry over, the firmware's own among them.
        u32 fwsm = 0;
        const bool known = tavo_read_reg_checked(hw, TAVO_FWSM, &fwsm);
        const u32 writable = (fwsm & TAVO_YKH_FWSM_WLOCK_MAC_MASK) >> TAVO_YKH_FWSM_WLOCK_MAC_SHIFT;
        if (known && writable != 1 && (writable == 0 || index <= writable) &&
            WriteShared(hw, TAVO_YKH_SHRA_GWQ, index - 1, low, high) == Shared::Written)
            return TAVO_OK;
    }
    return RarFailed(hw, __func__, index);
}

void tavo_update_mc_addr_list_wkh2lan(tavo_hw *hw, u8 *list, u32 count)
{
    TAVO_DEBUGFUNC();
    tavo_update_mc_addr_list_generic(hw, list, count);
    if (!hw->phy.ops.write_reg_page || hw->phy.ops.acquire(hw) != TAVO_OK)
        return;
    u16 saved = 0;
    if (tavo_enable_phy_wakeup_reg_access_yqd(hw, &saved) == TAVO_OK) {
        for (u32 k = 0; k < hw->mac.mcast_table_size; k++) {
            const u32 value = hw->mac.mcast_table_copy[k];
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, kWakeupMulticastFirst + 2 * k),
                                       (u16)value);
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, kWakeupMulticastFirst + 2 * k + 1),
                                       (u16)(value >> 16));
        }
        tavo_disable_phy_wakeup_reg_access_yqd(hw, &saved);
    }
    hw->phy.ops.release(hw);
}

void tavo_copy_rx_addrs_to_phy_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.write_reg_page || hw->phy.ops.acquire(hw) != TAVO_OK)
        return;
    u16 saved = 0;
    if (tavo_enable_phy_wakeup_reg_access_yqd(hw, &saved) == TAVO_OK) {
        for (u32 i = 0; i < hw->mac.rx_addr_count; i++) {
            // An entry that cannot be read keeps the PHY's copy of it (not
            // an address of zeros, nor a valid one taken for invalid).
            const u32 first = kWakeupAddressFirst + 4 * i;
            u32 low = 0, high = 0;
            if (!tavo_read_reg_checked(hw, RxAddrLow(i), &low) || !tavo_read_reg_checked(hw, RxAddrLow(i) + 4, &high))
                continue;
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, first), (u16)low);
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, first + 1), (u16)(low >> 16));
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, first + 2), (u16)high);
            hw->phy.ops.write_reg_page(hw, TAVO_YKH_PHY_REG(TAVO_YKH_WAKEUP_PAGE, first + 3),
                                       (high & TAVO_RAH_AV) ? kWakeupAddressValid : 0);
        }
        tavo_disable_phy_wakeup_reg_access_yqd(hw, &saved);
    }
    hw->phy.ops.release(hw);
}

u32 tavo_calc_rx_da_crc(const u8 addr[6])
{
    u32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < 6; i++) {
        crc ^= addr[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

// PHY register read-modify-write whose read failure is ignored (the write
// goes on with what was read) and whose write failure is returned.
s32 PhyUpdate(tavo_hw *hw, u32 offset, u16 clear, u16 set)
{
    u16 data = 0;
    tavo_read_phy_reg(hw, offset, &data);
    return tavo_write_phy_reg(hw, offset, (u16)((data & ~clear) | set));
}

s32 TlskUpdate(tavo_hw *hw, u32 offset, u16 clear, u16 set)
{
    u16 data = 0;
    s32 status = tavo_read_tlsk_reg_generic(hw, offset, &data);
    if (status != TAVO_OK)
        return status;
    return tavo_write_tlsk_reg_generic(hw, offset, (u16)((data & ~clear) | set));
}

s32 JumboSettings(tavo_hw *hw, bool enable)
{
    if (enable) {
        for (u32 i = 0; i < hw->mac.rx_addr_count; i++) {
            // The seed is the address's CRC: an entry that cannot be read
            // would seed the filter with another address.
            u32 high = 0, low = 0;
            if (!tavo_read_reg_checked(hw, RxAddrLow(i) + 4, &high))
                return TAVO_E_CONFIG;
            if (!(high & TAVO_RAH_AV))
                continue;
            if (!tavo_read_reg_checked(hw, RxAddrLow(i), &low))
                return TAVO_E_CONFIG;
            const u8 addr[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high,
                                (u8)(high >> 8)};
            tavo_write_reg(hw, TAVO_YKH_RX_ADDR_CRC + 4 * i, tavo_calc_rx_da_crc(addr));
        }
        tavo_copy_rx_addrs_to_phy_ykh8lan(hw);
    }
    // The receive control and the filter debug word keep their other bits:
    // one that cannot be read is not written and the set-up stops there.
    if (!tavo_modify_reg(hw, TAVO_YKH_FILTER_DEBUG, kFilterDebugJumboMask, enable ? kFilterDebugJumboOn : 0) ||
        !tavo_modify_reg(hw, TAVO_YKH_RCTL, TAVO_YKH_RCTL_STRIP_CRC, enable ? TAVO_YKH_RCTL_STRIP_CRC : 0))
        return TAVO_E_CONFIG;
    s32 status = TlskUpdate(hw, kTlskControl, kTlskCtrlBit, enable ? kTlskCtrlBit : 0);
    if (status == TAVO_OK)
        status = TlskUpdate(hw, kTlskHalfDuplex, kTlskHalfDuplexMask, kTlskHalfDuplexValue);
    if (status == TAVO_OK)
        status = PhyUpdate(hw, TAVO_YKH_PHY_CTRL_SMBUS, kSmbusCtrlMask, enable ? (u16)(0x37 << 5) : 0);
    if (status == TAVO_OK)
        status = PhyUpdate(hw, TAVO_YKH_TLSK_MODE_CONTROL, kModeControlBit, enable ? 0 : kModeControlBit);
    if (status == TAVO_OK)
        status = PhyUpdate(hw, TAVO_YKH_RX_POINTER_GAP, kPointerGapMask, (u16)((enable ? 0x1F : 8) << 2));
    if (status == TAVO_OK)
        status = tavo_write_phy_reg(hw, TAVO_YKH_PHY_TX_CONFIG, enable ? 0xF100 : 0x7E00);
    if (status == TAVO_OK)
        status = PhyUpdate(hw, TAVO_YKH_PM_CONTROL, kPmJumboBit, enable ? kPmJumboBit : 0);
    return status;
}

} // namespace

s32 tavo_wvq_jumbo_workaround_ykh8lan(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type < tavo_wkh2lan)
        return TAVO_OK;
    u16 rx_control = 0;
    tavo_read_phy_reg(hw, TAVO_YKH_PHY_RX_CONTROL, &rx_control);
    s32 status = tavo_write_phy_reg(hw, TAVO_YKH_PHY_RX_CONTROL, (u16)(rx_control | kRxPathDisable));
    if (status != TAVO_OK)
        return status;
    status = JumboSettings(hw, enable);
    if (status != TAVO_OK)
        return status; // the receive path stays off
    return tavo_write_phy_reg(hw, TAVO_YKH_PHY_RX_CONTROL, (u16)(rx_control & ~kRxPathDisable));
}
