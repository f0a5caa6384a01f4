// The first 10-gigabit shared hardware code: MAC and EEPROM reset, optics
// identification, bus information, receive addresses, the multicast table
// and its hash, the VLAN table, flow control, link check and reset,
// clause-45 MDIO through 0x0758/0x0760, LED, MAC loopback, the bad-link
// check and counter clearing. Every register access goes through the family
// record's back reference, so it takes the register path the function table
// holds.
#include <string.h>

#include "kzv5x.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::kzv5x;

namespace {

constexpr u32 kTrace = 0x10000u;
constexpr u32 kShared = 0x40u;
constexpr u32 kLinkAttempts = 8;
constexpr u32 kPollsPerAttempt = 8;
constexpr u32 kMdioPolls = 10;
constexpr u32 kMdioBusy = 0x40000000u;
constexpr u32 kMdioWrite = 0x04000000u;
constexpr u32 kMdioRead = 0x08000000u;
constexpr u32 kBadLinkPauses = 250;

u32 DulmHwRd(dulm_hw *hw, u32 offset)
{
    return _ZelReadMacReg(hw->back, offset);
}

void DulmHwWr(dulm_hw *hw, u32 offset, u32 value)
{
    ZelWriteMacRegister32(hw->back, offset, value);
}

// Bits cleared and set over what a register holds; a register that cannot be
// read is left as it is (false).
bool DulmHwModify(dulm_hw *hw, u32 offset, u32 clear, u32 set)
{
    return ModifyRegister(hw->back, offset, clear, set) == ZEL_SUCCESS;
}

void Trace(const char *routine)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", routine);
}

void ClearRar(dulm_hw *hw)
{
    for (u32 i = 1; i < DULM_RAR_ENTRIES; i++) {
        DulmHwWr(hw, DULM_RAL(i), 0);
        DulmHwWr(hw, DULM_RAH(i), 0);
    }
}

void ClearMta(dulm_hw *hw)
{
    for (u32 i = 0; i < DULM_MTA_ENTRIES; i++)
        DulmHwWr(hw, DULM_MTA(i), 0);
}

void PrintAddress(const char *routine, const char *first, const u8 *a)
{
    ZelMaskedDebugPrint(kShared, first, routine, a[0], a[1], a[2]);
    ZelMaskedDebugPrint(kShared, "%s: %.2X %.2X %.2X\n", routine, a[3], a[4], a[5]);
}

// One MDIO cycle has run when the busy bit is clear; false for a cycle that
// does not finish in ten polls (the access goes on).
bool MdioWait(dulm_hw *hw)
{
    for (u32 i = 0; i < kMdioPolls; i++) {
        ZelDelayMicroseconds(10);
        if (!(DulmHwRd(hw, DULM_MDIRW) & kMdioBusy))
            return true;
    }
    return false;
}

void ReadBusInfo(dulm_hw *hw)
{
    const u32 status = DulmHwRd(hw, DULM_STATUS);
    if (status & DULM_STATUS_PCIX) {
        hw->bus_type = 2;
        static constexpr u32 kSpeeds[] = {2, 3, 4, 5};
        hw->bus_speed = kSpeeds[(status & 0xC000) >> 14];
    } else {
        hw->bus_type = 1;
        hw->bus_speed = (status & 0x800) ? 2 : 1;
    }
    hw->bus_width = (status & 0x1000) ? 2 : 1;
}

} // namespace

u32 dulm_mac_reset(dulm_hw *hw)
{
    Trace(__func__);
    DulmHwWr(hw, DULM_CTRL, DULM_CTRL_RESET_VALUE);
    ZelDelayMilliseconds(1);
    const u32 control = DulmHwRd(hw, DULM_CTRL);
    if (hw->optics_type == DULM_OPTICS_PLD40738) {
        dulm_write_phy_reg(hw, 0, 0, 1, 0x8000);
        (void)dulm_read_phy_reg(hw, 0, 0, 1);
    }
    return control;
}

u32 dulm_identify_xpak_vendor(dulm_hw *hw)
{
    Trace(__func__);
    for (u32 i = 0; i < kXpakVendorLetters; i++) {
        if (dulm_read_phy_reg(hw, kXpakVendorRegister + i, 0, 1) != (u8)kXpakMakerName[i])
            return DULM_OPTICS_W3817;
    }
    return DULM_OPTICS_PLD40518;
}

void dulm_identify_phy(dulm_hw *hw)
{
    Trace(__func__);
    u32 type = DULM_OPTICS_NONE;
    if (hw->device_id == kXpakDeviceId)
        type = dulm_identify_xpak_vendor(hw);
    else if (hw->device_id == kW3926DeviceId)
        type = DULM_OPTICS_W3926;
    else if (hw->device_id == kPld40738DeviceId)
        type = DULM_OPTICS_PLD40738;
    static const char *const kMessages[] = {
        "%s: Unknown physical layer module\n", "%s: Identified W3817 optics\n", "%s: Identified W3926 optics\n",
        "%s: Identified PLD40518 optics\n",    "%s: Identified PLD40738 optics\n",
    };
    ZelMaskedDebugPrint(kShared, kMessages[type], "dulm_identify_phy");
    hw->optics_type = type;
}

u8 dulm_init_hw(dulm_hw *hw)
{
    Trace(__func__);
    ZelMaskedDebugPrint(kShared, "%s: Issuing a global reset to MAC\n", __func__);
    dulm_mac_reset(hw);
    ZelMaskedDebugPrint(kShared, "%s: Issuing an EE reset to MAC\n", __func__);
    DulmHwWr(hw, DULM_CTRL_EXT, 0x2000);
    ZelDelayMilliseconds(10);
    if (!dulm_get_eeprom_data(hw))
        return 0;
    hw->device_id = dulm_get_ee_device_id(hw);
    dulm_identify_phy(hw);
    dulm_init_rx_addrs(hw);
    if (!mac_addr_valid(hw->mac_addr)) {
        ZelMaskedDebugPrint(kShared, "%s: MAC address invalid after dulm_init_rx_addrs\n", __func__);
        return 0;
    }
    hw->adapter_stopped = 0;
    ReadBusInfo(hw);
    ZelMaskedDebugPrint(kShared, "%s: Zeroing the MTA\n", __func__);
    ClearMta(hw);
    dulm_clear_vfta(hw);
    dulm_clear_hw_cntrs(hw);
    const u8 result = dulm_setup_fc(hw);
    dulm_check_for_link(hw);
    return result;
}

u8 dulm_adapter_stop(dulm_hw *hw)
{
    Trace(__func__);
    if (hw->adapter_stopped) {
        ZelMaskedDebugPrint(kShared, "%s: Exiting because the adapter is already stopped!!!\n", __func__);
        return 0;
    }
    hw->adapter_stopped = 1;
    ZelMaskedDebugPrint(kShared, "%s: Masking off all interrupts\n", __func__);
    DulmHwWr(hw, DULM_IMC, 0xFFFFFFFFu);
    DulmHwModify(hw, DULM_RCTL, 0x2u, 0);
    DulmHwModify(hw, DULM_TCTL, 0x2u, 0);
    ZelDelayMilliseconds(10);
    ZelMaskedDebugPrint(kShared, "%s: Issuing a global reset to MAC\n", __func__);
    dulm_mac_reset(hw);
    ZelMaskedDebugPrint(kShared, "%s: Masking off all interrupts\n", __func__);
    DulmHwWr(hw, DULM_IMC, 0xFFFFFFFFu);
    (void)DulmHwRd(hw, DULM_ICR);
    return 0;
}

void dulm_init_rx_addrs(dulm_hw *hw)
{
    Trace(__func__);
    if (mac_addr_valid(hw->mac_addr)) {
        ZelMaskedDebugPrint(kShared, "%s: Overriding MAC Address in RAR[0]\n", __func__);
        PrintAddress(__func__, "%s:  New MAC Addr =%.2X %.2X %.2X ", hw->mac_addr);
        dulm_rar_set(hw, hw->mac_addr, 0);
    } else {
        dulm_get_ee_mac_addr(hw, hw->mac_addr);
        PrintAddress(__func__, "%s:  Keeping Permanent MAC Addr =%.2X %.2X %.2X ", hw->mac_addr);
    }
    ZelMaskedDebugPrint(kShared, "%s: Clearing RAR[1-15]\n", __func__);
    ClearRar(hw);
}

u8 mac_addr_valid(const u8 *address)
{
    Trace(__func__);
    if (address[0] & 1) {
        ZelMaskedDebugPrint(kShared, "%s: MAC address is multicast\n", __func__);
        return 0;
    }
    static const u8 kZero[6] = {};
    if (memcmp(address, kZero, sizeof(kZero)) == 0) {
        ZelMaskedDebugPrint(kShared, "%s: MAC address is all zeros\n", __func__);
        return 0;
    }
    return 1;
}

void dulm_rar_set(dulm_hw *hw, const u8 *a, u32 index)
{
    DulmHwWr(hw, DULM_RAL(index), (u32)a[0] | (u32)a[1] << 8 | (u32)a[2] << 16 | (u32)a[3] << 24);
    DulmHwWr(hw, DULM_RAH(index), (u32)a[4] | (u32)a[5] << 8 | 0x80000000u);
}

u32 dulm_hash_mc_addr(dulm_hw *hw, const u8 *a)
{
    Trace(__func__);
    u32 hash = 0;
    switch (hw->mc_filter_type) {
    case 0:
        hash = (u32)(a[4] >> 4) | (u32)a[5] << 4;
        break;
    case 1:
        hash = (u32)(a[4] >> 3) | (u32)a[5] << 5;
        break;
    case 2:
        hash = (u32)(a[4] >> 2) | (u32)a[5] << 6;
        break;
    case 3:
        hash = (u32)a[4] | (u32)a[5] << 8;
        break;
    default:
        ZelMaskedDebugPrint(kShared, "%s: MC filter type param set incorrectly\n", __func__);
        break;
    }
    return hash & 0xFFF;
}

void dulm_mc_addr_list_update(dulm_hw *hw, const u8 *list, u32 count, u32 gap)
{
    Trace(__func__);
    hw->num_mc_addrs = count;
    ZelMaskedDebugPrint(kShared, "%s:  Clearing RAR[1-15]\n", __func__);
    ClearRar(hw);
    ZelMaskedDebugPrint(kShared, "%s:  Clearing MTA\n", __func__);
    ClearMta(hw);
    u32 rar_used = 1;
    for (u32 k = 0; k < count; k++) {
        const u8 *a = list + (size_t)k * (6 + gap);
        ZelMaskedDebugPrint(kShared, "%s:  Adding the multicast addresses:\n", __func__);
        ZelMaskedDebugPrint(kShared, "%s:  MC Addr #%d =%.2X %.2X %.2X %.2X %.2X %.2X\n", __func__, k, a[0], a[1],
                            a[2], a[3], a[4], a[5]);
        if (rar_used < DULM_RAR_ENTRIES) {
            dulm_rar_set(hw, a, rar_used++);
            ZelMaskedDebugPrint(kShared, "%s: Added a multicast address to RAR[%d]\n", __func__, k);
            continue;
        }
        const u32 hash = dulm_hash_mc_addr(hw, a);
        ZelMaskedDebugPrint(kShared, "%s:  Hash value = 0x%03X\n", __func__, hash);
        DulmHwModify(hw, DULM_MTA(hash >> 5), 0, 1u << (hash & 0x1F));
    }
    ZelMaskedDebugPrint(kShared, "%s: MC Update Complete\n", __func__);
}

void dulm_clear_vfta(dulm_hw *hw)
{
    for (u32 i = 0; i < DULM_VFTA_ENTRIES; i++)
        DulmHwWr(hw, DULM_VFTA(i), 0);
}

void dulm_write_vfta(dulm_hw *hw, u32 index, u32 value)
{
    DulmHwWr(hw, DULM_VFTA(index), value);
}

// A control register that cannot be read is not written over: flow control
// is then not set up (false).
u8 dulm_setup_fc(dulm_hw *hw)
{
    Trace(__func__);
    u32 control = 0;
    if (ZelReadMacRegister32(hw->back, DULM_CTRL, &control) != ZEL_SUCCESS)
        return 0;
    control &= ~(DULM_CTRL_RX_PAUSE | DULM_CTRL_TX_PAUSE);
    switch (hw->fc) {
    case 0:
        control |= DULM_CTRL_NO_FLOW_CONTROL;
        break;
    case 1:
        control |= DULM_CTRL_RX_PAUSE;
        break;
    case 2:
        control |= DULM_CTRL_TX_PAUSE;
        break;
    case 3:
        control |= DULM_CTRL_RX_PAUSE | DULM_CTRL_TX_PAUSE;
        break;
    default:
        ZelMaskedDebugPrint(kShared, "%s: Flow control param set incorrectly\n", __func__);
        break;
    }
    DulmHwWr(hw, DULM_CTRL, control);
    if ((hw->fc == 2 || hw->fc == 3) && hw->fc_pause_time)
        DulmHwWr(hw, DULM_PAP, hw->fc_pause_time);
    if (hw->fc & 0x2) {
        DulmHwWr(hw, DULM_FCRTL, hw->fc_low_water | (hw->fc_send_xon ? 0x80000000u : 0));
        DulmHwWr(hw, DULM_FCRTH, hw->fc_high_water);
    } else {
        DulmHwWr(hw, DULM_FCRTL, 0);
        DulmHwWr(hw, DULM_FCRTH, 0);
    }
    return 1;
}

void dulm_check_for_link(dulm_hw *hw)
{
    Trace(__func__);
    const u32 xpcss = DulmHwRd(hw, DULM_XPCSS);
    const u32 status = DulmHwRd(hw, DULM_STATUS);
    if ((xpcss & DULM_XPCSS_ALIGNED) && (status & DULM_STATUS_LU)) {
        hw->link_up = 1;
        return;
    }
    if (status & DULM_STATUS_LU)
        ZelMaskedDebugPrint(kShared, "%s: XPCSS Not Aligned while Status:LU is set.\n", __func__);
    hw->link_up = dulm_link_reset(hw);
}

// Each of the eight attempts raises the link reset and then polls the link
// and the lane alignment up to eight times.
u8 dulm_link_reset(dulm_hw *hw)
{
    Trace(__func__);
    for (u32 attempt = 0; attempt < kLinkAttempts; attempt++) {
        DulmHwModify(hw, DULM_CTRL, 0, DULM_CTRL_LRST);
        for (u32 poll = 0; poll < kPollsPerAttempt; poll++) {
            ZelDelayMicroseconds(13);
            const u32 status = DulmHwRd(hw, DULM_STATUS);
            if ((status & DULM_STATUS_LU) && (DulmHwRd(hw, DULM_XPCSS) & DULM_XPCSS_ALIGNED))
                return 1;
        }
    }
    return 0;
}

u8 dulm_check_for_bad_link(dulm_hw *hw)
{
    if (hw->optics_type != DULM_OPTICS_PLD40738)
        return 0;
    // Counts that could not be read are no counts: they tell nothing about
    // the link and are not kept as the next check's base.
    u32 lfc = 0, rfc = 0;
    if (ZelReadMacRegister32(hw->back, DULM_LFC, &lfc) != ZEL_SUCCESS ||
        ZelReadMacRegister32(hw->back, DULM_RFC, &rfc) != ZEL_SUCCESS)
        return 0;
    u8 bad = 0;
    if (lfc > hw->last_lfc + kBadLinkPauses || rfc > hw->last_rfc + kBadLinkPauses) {
        ZelMaskedDebugPrint(kShared, "%s: BAD LINK! too many LFC/RFC since last check\n", __func__);
        bad = 1;
    }
    hw->last_lfc = lfc;
    hw->last_rfc = rfc;
    return bad;
}

bool dulm_write_phy_reg_done(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 value)
{
    const u32 base = reg | device << 16 | phy_address << 21;
    DulmHwWr(hw, DULM_MDIRD, value);
    DulmHwWr(hw, DULM_MDIRW, base | kMdioBusy);
    const bool addressed = MdioWait(hw);
    DulmHwWr(hw, DULM_MDIRW, base | kMdioBusy | kMdioWrite);
    return MdioWait(hw) && addressed;
}

void dulm_write_phy_reg(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 value)
{
    (void)dulm_write_phy_reg_done(hw, reg, phy_address, device, value);
}

bool dulm_read_phy_reg_done(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 *value)
{
    const u32 base = reg | device << 16 | phy_address << 21;
    DulmHwWr(hw, DULM_MDIRW, base | kMdioBusy);
    const bool addressed = MdioWait(hw);
    DulmHwWr(hw, DULM_MDIRW, base | kMdioBusy | kMdioRead);
    const bool read = MdioWait(hw);
    *value = (u16)(DulmHwRd(hw, DULM_MDIRD) >> 16);
    return addressed && read;
}

u16 dulm_read_phy_reg(dulm_hw *hw, u32 reg, u32 phy_address, u32 device)
{
    u16 value = 0;
    (void)dulm_read_phy_reg_done(hw, reg, phy_address, device, &value);
    return value;
}

void dulm_led_on(dulm_hw *hw)
{
    DulmHwModify(hw, DULM_CTRL, DULM_CTRL_LED_OFF, 0);
}

void dulm_led_off(dulm_hw *hw)
{
    DulmHwModify(hw, DULM_CTRL, 0, DULM_CTRL_LED_OFF);
}

u8 dulm_set_mac_loopback(dulm_hw *hw)
{
    return DulmHwModify(hw, DULM_LOOPBACK_SELECT, 0, 0x400) && DulmHwModify(hw, DULM_CTRL, 0, DULM_CTRL_LOOPBACK);
}

u8 dulm_set_loopback_mode(dulm_hw *hw, u32 mode)
{
    Trace(__func__);
    switch (mode) {
    case DULM_LBM_NONE:
        ZelMaskedDebugPrint(kShared, "%s: Removing loopback mode.\n", __func__);
        return DulmHwModify(hw, DULM_CTRL, DULM_CTRL_LOOPBACK, 0) ? 1 : 0;
    case DULM_LBM_MAC:
        ZelMaskedDebugPrint(kShared, "%s: Setting mac loopback mode.\n", __func__);
        return dulm_set_mac_loopback(hw);
    case DULM_LBM_INVALID:
        ZelMaskedDebugPrint(kShared,
                            "%s: Loopback mode \"dulm_lbm_invalid\" specified - not setting loopback.\n", __func__);
        return 0;
    default:
        ZelMaskedDebugPrint(kShared, "%s: Invalid loopback mode 0x%x specified.\n", __func__, mode);
        return 0;
    }
}

// Statistics register of register-view entry i: 0x2000-0x2048 every 4
// bytes, 0x2050-0x2080 every 8, 0x2100-0x2148 every 4, 0x2150, then
// 0x2170-0x21D8 every 8.
u32 dulm_stat_register(u32 i)
{
    if (i < 19)
        return 0x2000 + 4 * i;
    if (i < 26)
        return 0x2050 + 8 * (i - 19);
    if (i < 45)
        return 0x2100 + 4 * (i - 26);
    if (i == 45)
        return 0x2150;
    return 0x2170 + 8 * (i - 46);
}

// Reading the 60 statistics registers clears them.
void dulm_clear_hw_cntrs(dulm_hw *hw)
{
    Trace(__func__);
    if (hw->adapter_stopped) {
        ZelMaskedDebugPrint(kShared, "%s: Exiting because the adapter is stopped!!!\n", __func__);
        return;
    }
    for (u32 i = 0; i < DULM_REGISTER_VIEW; i++)
        (void)DulmHwRd(hw, dulm_stat_register(i));
}
