// The WQ70 family's MAC operations: the MAC reset (twice when the second-reset
// flag asks, SAN MAC entry and WWN prefixes afterwards), the start, LED
// blinking with the link forced up at 10G, the integrated PHY's thermal
// readings and the copper media, physical-layer and link rows.
#include <string.h>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeWq70MacCtrl = 0x00000, kCtrlReset = 0x04000000 | 0x8, kCtrlSoftwareReset = 0x04000000;
constexpr u32 kDulmeWq70MacLedCtl = 0x00200, kRxPbSize0 = 0x03C00, kDulmeWq70MacMacc = 0x04330, kForceLink10G = 0x70001;
constexpr u32 kDulmeWq70MacResetPolls = 10, kSlowPlatformResetMs = 1000, kResetSettleMs = 100;
constexpr u32 kRxPbBytes = 0x60000, kRarEntries = 128;
constexpr u32 kLedModeMask = 0xF, kLedBlink = 0x80, kLedLinkActivity = 0x4;
constexpr u32 kPhyVendorDevice = 30, kPhyPmaDevice = 1;
constexpr u32 kTempCaution = 0xC421, kTempMaxOp = 0xC423, kTemp = 0xC820, kExtendedAbilities = 0x000B;

s32 ResetOnce(dulme_hw *hw)
{
    const u32 mask = hw->phy.phy_semaphore_mask;
    const s32 status = hw->mac.ops.acquire_swfw_sync(hw, mask);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: semaphore failed with %d\n", status);
        return DULME_ERR_SWFW_SYNC;
    }
    // A reset bit that could not be set (control unread or unwritten) leaves
    // nothing to poll for.
    const s32 written = DULME_SET_REG_BITS(hw, kDulmeWq70MacCtrl, kCtrlSoftwareReset);
    DULME_WRITE_FLUSH(hw);
    hw->mac.ops.release_swfw_sync(hw, mask);
    if (written != DULME_OK)
        return written;
    // Only a read that was made can show both bits clear.
    bool done = false;
    for (u32 i = 0; i < kDulmeWq70MacResetPolls && !done; i++) {
        ZelDelayMicroseconds(1);
        u32 ctrl = 0;
        done = DULME_READ_REG_STATUS(hw, kDulmeWq70MacCtrl, &ctrl) == DULME_OK && !(ctrl & kCtrlReset);
    }
    if (hw->mac.slow_platform)
        ZelDelayMilliseconds(kSlowPlatformResetMs);
    if (!done) {
        DULME_DEBUG("%s: Reset polling failed to complete.\n\n");
        return DULME_ERR_RESET_TIMEOUT;
    }
    ZelDelayMilliseconds(kResetSettleMs);
    return DULME_OK;
}

// The SAN MAC address takes the last receive-address entry when valid.
void PlaceSanMac(dulme_hw *hw)
{
    (void)dulme_get_san_mac_addr(hw, hw->mac.san_addr);
    if (dulme_validate_mac_addr(hw->mac.san_addr) != DULME_OK)
        return;
    const u32 last = hw->mac.num_rar_entries - 1;
    (void)dulme_set_rar(hw, last, hw->mac.san_addr, 0, 0x80000000u);
    (void)dulme_clear_vmdq(hw, last, 0xFFFFFFFFu);
    hw->mac.san_mac_rar_index = (u8)last;
    hw->mac.num_rar_entries--;
}

// Thermal readings: the integrated PHY of LAN 0 from WQ70 on, once FWSM
// reported the sensor.
s32 ThermalServed(dulme_hw *hw)
{
    if (hw->mac.type < zel::dulme::kMacWq70)
        return DULME_OP_ABSENT;
    // The LAN function comes from the status register: one that could not
    // be read tells neither function, and the failure is the answer.
    u32 status = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, DULME_STATUS, &status);
    if (read != DULME_OK)
        return read;
    if (status & 0x4)
        return DULME_OP_ABSENT;
    return hw->mac.thermal_sensor_enabled ? DULME_OK : DULME_ERR_UNSUPPORTED_FEATURE;
}

} // namespace

s32 dulme_reset_hw_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_stop_adapter(hw);
    if (status != DULME_OK)
        return status;
    dulme_clear_tx_pending(hw);
    for (;;) {
        status = ResetOnce(hw);
        if (status != DULME_OK)
            return status;
        if (!(hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED))
            break;
        hw->mac.flags &= (u8)~DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    }
    DULME_WRITE_REG(hw, kRxPbSize0, kRxPbBytes);
    (void)dulme_get_mac_addr(hw, hw->mac.perm_addr);
    hw->mac.num_rar_entries = kRarEntries;
    (void)dulme_init_rx_addrs(hw);
    PlaceSanMac(hw);
    (void)dulme_get_wwn_prefix(hw, &hw->mac.wwnn_prefix, &hw->mac.wwpn_prefix);
    if (DULME_READ_REG(hw, hw->rvals[DULME_RV_FWSM]) & 0x1)
        hw->mac.thermal_sensor_enabled = 1;
    return status;
}

s32 dulme_start_hw_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    (void)dulme_set_phy_power(hw, 1);
    s32 status = dulme_start_hw_generic(hw);
    if (status == DULME_OK)
        status = dulme_start_hw_gen2(hw);
    return status;
}

s32 dulme_blink_led_start_WQ70(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 3)
        return DULME_ERR_RANGE;
    u32 speed = 0;
    bool up = false;
    (void)dulme_check_link(hw, &speed, &up, false);
    // The MAC and LED controls change over their values as read: one that
    // could not be read is left as it is (the other LEDs keep their modes).
    if (!up)
        (void)DULME_MODIFY_REG(hw, kDulmeWq70MacMacc, 0, kForceLink10G);
    (void)DULME_MODIFY_REG(hw, kDulmeWq70MacLedCtl, kLedModeMask << (8 * index), kLedBlink << (8 * index));
    DULME_WRITE_FLUSH(hw);
    return DULME_OK;
}

s32 dulme_blink_led_stop_WQ70(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 3)
        return DULME_ERR_RANGE;
    (void)DULME_MODIFY_REG(hw, kDulmeWq70MacLedCtl, (kLedModeMask | kLedBlink) << (8 * index),
                           kLedLinkActivity << (8 * index));
    (void)DULME_MODIFY_REG(hw, kDulmeWq70MacMacc, kForceLink10G, 0);
    DULME_WRITE_FLUSH(hw);
    return DULME_OK;
}

s32 dulme_init_thermal_sensor_thresh_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 served = ThermalServed(hw);
    if (served != DULME_OK)
        return served;
    memset(&hw->mac.thermal_sensor_data, 0, sizeof(hw->mac.thermal_sensor_data));
    u16 caution = 0, max_op = 0;
    s32 status = dulme_read_phy_reg(hw, kTempCaution, kPhyVendorDevice, &caution);
    if (status != DULME_OK)
        return status;
    status = dulme_read_phy_reg(hw, kTempMaxOp, kPhyVendorDevice, &max_op);
    if (status == DULME_OK) {
        dulme_thermal_diode_data &sensor = hw->mac.thermal_sensor_data.sensor[0];
        sensor.location = 1;
        sensor.caution_thresh = (u8)(caution >> 8);
        sensor.max_op_thresh = (u8)(max_op >> 8);
    }
    return status;
}

s32 dulme_get_thermal_sensor_data_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 served = ThermalServed(hw);
    if (served != DULME_OK)
        return served;
    u16 value = 0;
    const s32 status = dulme_read_phy_reg(hw, kTemp, kPhyVendorDevice, &value);
    if (status == DULME_OK)
        hw->mac.thermal_sensor_data.sensor[0].temp = (u8)(value >> 8);
    return status;
}

u32 dulme_get_media_type_WQ70(dulme_hw *)
{
    DULME_TRACE();
    return dulme_media_copper;
}

u64 dulme_get_supported_physical_layer_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    u16 abilities = 0;
    (void)dulme_read_phy_reg(hw, kExtendedAbilities, kPhyPmaDevice, &abilities);
    u64 layers = 0;
    if (abilities & 0x4)
        layers |= DULME_PHYSICAL_LAYER_10GBASE_T;
    if (abilities & 0x20)
        layers |= DULME_PHYSICAL_LAYER_1000BASE_T;
    if (abilities & 0x80)
        layers |= DULME_PHYSICAL_LAYER_100BASE_TX;
    if (hw->mac.type == zel::dulme::kMacWq72)
        layers |= DULME_PHYSICAL_LAYER_2500BASE_T | DULME_PHYSICAL_LAYER_5GBASE_T;
    return layers;
}

s32 dulme_get_link_capabilities_WQ70(dulme_hw *hw, u32 *speed, bool *autoneg)
{
    DULME_TRACE();
    if (hw->mac.slow_platform) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = false;
        return DULME_OK;
    }
    return dulme_get_copper_link_capabilities_generic(hw, speed, autoneg);
}

s32 dulme_setup_mac_link_WQ70(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    return dulme_setup_phy_link_speed(hw, speed, wait);
}
