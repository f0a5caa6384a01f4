// The first-generation 10-gigabit MAC (ZV58): its operation set, media and
// link decoding, link set-up, start and check (with the NL PHY's link
// registers and the link-ready check), the resets with the Drovel analog
// block's transmit power-up, start-hardware, flow control, receive packet
// buffers, pools and VLANs, the analog registers, the LAN id and the module
// EEPROM through the NL PHY's I2C bridge.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u32 kCtrl = 0x00000, kRxCacheCtrl = 0x02200, kRxCtrl = 0x03000, kFcttv = 0x03200, kFcrtl = 0x03220,
              kFcrth = 0x03260, kFcrtv = 0x032A0, kRxPbSize = 0x03C00, kRmcs = 0x03D00, kAnalog = 0x04800,
              kAutoc = 0x042A0, kLinks = 0x042A4, kFctrl = 0x05080, kTxCacheCtrl = 0x07200, kVfta = 0x0A000,
              kVlanPool = 0x0A200, kTxPbSize = 0x0CC00, kPcieCtrl = 0x11000, kFixups = 0x110B0;
constexpr u32 kSoftwareReset = 0x04000000, kAutocRestart = 0x1000, kLmsMask = 0xE000, kKxSupported = 0x40000000u,
              kKx4Supported = 0x80000000u, kKxPma = 0x200, kPmaMask = 0x180;

// Device roles (data of the module).
constexpr u16 kBackplaneIds[] = {0x2A00, 0x2A01};
constexpr u16 kSrIds[] = {0x2A02, 0x2A03, 0x2A04};
constexpr u16 kDirectAttachId = 0x2A05, kLrId = 0x2A06, kSfpLomId = 0x2A07;
constexpr u16 kCx4Ids[] = {0x2A08, 0x2A09};
constexpr u16 kCopperIds[] = {0x2A0A, 0x2A0B};
constexpr u16 kLinkReadyId = 0x2A0B;

bool IsFibreId(u16 id)
{
    return Contains(kSrIds, id) || id == kDirectAttachId || id == kLrId || id == kSfpLomId;
}

bool CopperPhy(const dulme_hw *hw)
{
    return hw->phy.type == dulme_phy_tn || hw->phy.type == dulme_phy_cu_unknown;
}

// The physical layers AN control's link mode and PMA bits name.
u64 LayersOfAutoc(u32 autoc)
{
    switch (autoc & kLmsMask) {
    case 0x0000:
    case 0x4000:
        return (autoc & kKxPma) ? 0x200 : 0x400;
    case 0x2000:
        return (autoc & kPmaMask) == 0x100 ? 0x100 : (autoc & kPmaMask) == 0x80 ? 0x80 : 0;
    case 0x8000:
    case 0xC000:
        return (autoc & kKxSupported ? 0x200 : 0) | (autoc & kKx4Supported ? 0x80 : 0);
    default:
        return 0;
    }
}

bool SoftwareReset(dulme_hw *hw)
{
    // A reset bit that could not be set (control unread or unwritten) leaves
    // nothing to poll for.
    if (DULME_SET_REG_BITS(hw, kCtrl, kSoftwareReset) != DULME_OK)
        return false;
    DULME_WRITE_FLUSH(hw);
    // Only a read that was made can show the bit clear.
    for (u32 i = 0; i < 10; i++) {
        ZelDelayMicroseconds(1);
        u32 ctrl = 0;
        if (DULME_READ_REG_STATUS(hw, kCtrl, &ctrl) == DULME_OK && !(ctrl & kSoftwareReset))
            return true;
    }
    DULME_DEBUG("%s: Reset polling failed to complete.\n");
    return false;
}

// Register 0x110B0's fix-up and the AN control saved at the first reset.
void AfterReset(dulme_hw *hw)
{
    (void)DULME_MODIFY_REG(hw, kFixups, ~0xFFDBFDBFu, 0);
    // An AN control that could not be read is neither kept as the original
    // (every later reset would write it back) nor compared with it.
    u32 autoc = 0;
    if (DULME_READ_REG_STATUS(hw, kAutoc, &autoc) != DULME_OK)
        return;
    if (!hw->mac.orig_link_settings_stored) {
        hw->mac.orig_autoc = autoc;
        hw->mac.orig_link_settings_stored = true;
    } else if (autoc != hw->mac.orig_autoc) {
        DULME_WRITE_REG(hw, kAutoc, hw->mac.orig_autoc);
    }
}

void RelaxedOrdering(dulme_hw *hw, bool on)
{
    for (u32 i = 0; i < hw->mac.max_tx_queues && i < 16; i++) {
        (void)DULME_MODIFY_REG(hw, kTxCacheCtrl + 4 * i, on ? 0 : 0x800u, on ? 0x800u : 0);
    }
    for (u32 i = 0; i < hw->mac.max_rx_queues && i < 16; i++) {
        (void)DULME_MODIFY_REG(hw, kRxCacheCtrl + 4 * i, on ? 0 : 0xA000u, on ? 0xA000u : 0);
    }
}

u32 RahOf(u32 index)
{
    return index < 16 ? 0x05404 + 8 * index : 0x0A204 + 8 * index;
}

} // namespace

u32 dulme_get_media_type_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    if (CopperPhy(hw))
        return dulme_media_copper;
    const u16 id = hw->device_id;
    if (Contains(kBackplaneIds, id))
        return dulme_media_backplane;
    if (IsFibreId(id))
        return dulme_media_fiber;
    if (Contains(kCx4Ids, id))
        return dulme_media_cx4;
    if (Contains(kCopperIds, id))
        return dulme_media_copper;
    return dulme_media_unknown;
}

u64 dulme_get_supported_physical_layer_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    (void)dulme_identify_phy(hw);
    u64 layer = 0;
    if (CopperPhy(hw)) {
        u16 ext = 0;
        (void)hw->phy.ops.read_reg(hw, 0x000B, 1, &ext);
        return (ext & 0x4 ? 0x1 : 0) | (ext & 0x20 ? 0x2 : 0) | (ext & 0x80 ? 0x4 : 0);
    }
    // An AN control that could not be read names no layer (its 0 would read
    // as 1G without autonegotiation); the device's role still decides below.
    u32 autoc = 0;
    if (DULME_READ_REG_STATUS(hw, kAutoc, &autoc) == DULME_OK)
        layer = LayersOfAutoc(autoc);
    if (hw->phy.type == dulme_phy_nl) {
        (void)hw->phy.ops.identify_sfp(hw);
        layer = hw->phy.sfp_type == 0 ? 0x8 : hw->phy.sfp_type == 1 ? 0x40 : hw->phy.sfp_type == 2 ? 0x10 : 0;
    }
    const u16 id = hw->device_id;
    if (Contains(kSrIds, id))
        layer = 0x40;
    else if (id == kDirectAttachId)
        layer = 0x8;
    else if (id == kLrId)
        layer = 0x10;
    return layer;
}

s32 dulme_get_link_capabilities_ZV58(dulme_hw *hw, u32 *speed, bool *autoneg)
{
    DULME_TRACE();
    u32 autoc = 0;
    const s32 read = dulme_read_link_autoc(hw, &autoc);
    if (read != DULME_OK)
        return read;
    switch (autoc & kLmsMask) {
    case 0x0000:
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = false;
        return DULME_OK;
    case 0x2000:
        *speed = DULME_LINK_SPEED_10GB_FULL;
        *autoneg = false;
        return DULME_OK;
    case 0x4000:
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = true;
        return DULME_OK;
    case 0x8000:
    case 0xC000:
        *speed = (autoc & kKx4Supported ? DULME_LINK_SPEED_10GB_FULL : 0) |
                 (autoc & kKxSupported ? DULME_LINK_SPEED_1GB_FULL : 0);
        *autoneg = true;
        return DULME_OK;
    default:
        return DULME_ERR_LINK_SPEED;
    }
}

s32 dulme_start_mac_link_ZV58(dulme_hw *hw, bool wait)
{
    DULME_TRACE();
    // The restart is written over the AUTOC as read: one that could not be
    // read is not written (its link mode would be lost).
    u32 autoc = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kAutoc, &autoc);
    if (read != DULME_OK)
        return read;
    autoc |= kAutocRestart;
    DULME_WRITE_REG(hw, kAutoc, autoc);
    const u32 mode = autoc & kLmsMask;
    if (wait && (mode == 0x8000 || mode == 0xC000)) {
        bool done = false;
        for (u32 i = 0; i < 45 && !done; i++) {
            done = (DULME_READ_REG(hw, kLinks) & 0x80000000u) != 0;
            if (!done)
                ZelDelayMilliseconds(100);
        }
        if (!done) {
            DULME_DEBUG("%s: Autonegotiation did not complete.\n");
            ZelDelayMilliseconds(50);
            return DULME_ERR_AN_TIMEOUT;
        }
    }
    ZelDelayMilliseconds(50);
    return DULME_OK;
}

s32 dulme_setup_mac_link_ZV58(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // The speeds are set in the AN control as read: one that could not be read
    // changes nothing and starts no link, and the read's failure is the answer.
    u32 autoc = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kAutoc, &autoc);
    if (read != DULME_OK)
        return read;
    u32 capabilities = 0;
    bool autoneg = false;
    (void)dulme_get_link_capabilities(hw, &capabilities, &autoneg);
    speed &= capabilities;
    if (!speed)
        return DULME_ERR_LINK_SPEED;
    const u32 mode = autoc & kLmsMask;
    if (mode == 0x8000 || mode == 0xC000) {
        u32 wanted = autoc & ~(kKx4Supported | kKxSupported);
        if (speed & DULME_LINK_SPEED_10GB_FULL)
            wanted |= kKx4Supported;
        if (speed & DULME_LINK_SPEED_1GB_FULL)
            wanted |= kKxSupported;
        if (wanted != autoc)
            DULME_WRITE_REG(hw, kAutoc, wanted);
    }
    return dulme_start_mac_link_ZV58(hw, wait);
}

s32 dulme_setup_copper_link_ZV58(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    const s32 status = dulme_setup_phy_link_speed(hw, speed, wait);
    (void)dulme_start_mac_link_ZV58(hw, wait);
    return status;
}

s32 dulme_validate_link_ready(dulme_hw *hw)
{
    for (u32 i = 0; i < 50; i++) {
        u16 status = 0;
        (void)hw->phy.ops.read_reg(hw, 0x0001, 7, &status);
        if ((status & 0x24) == 0x24)
            return DULME_OK;
        ZelDelayMilliseconds(100);
    }
    DULME_DEBUG("%s: Link was indicated but link is down\n");
    return DULME_ERR_LINK_SPEED;
}

s32 dulme_check_mac_link_ZV58(dulme_hw *hw, u32 *speed, bool *up, bool wait)
{
    DULME_TRACE();
    if (hw->phy.type == dulme_phy_nl) {
        auto phy_up = [hw] {
            u16 link = 0, fault = 0;
            (void)hw->phy.ops.read_reg(hw, 0xC79F, 1, &link);
            (void)hw->phy.ops.read_reg(hw, 0xC79F, 1, &link);
            (void)hw->phy.ops.read_reg(hw, 0xC00C, 1, &fault);
            return (link & 0x1) && !(fault & 0x1);
        };
        bool linked = phy_up();
        for (u32 i = 0; wait && !linked && i < hw->mac.max_link_up_time; i++) {
            ZelDelayMilliseconds(100);
            linked = phy_up();
        }
        if (!linked) {
            *up = false;
            return DULME_OK;
        }
    }
    u32 links = DULME_READ_REG(hw, kLinks);
    for (u32 i = 0; wait && !(links & 0x40000000u) && i < hw->mac.max_link_up_time; i++) {
        ZelDelayMilliseconds(100);
        links = DULME_READ_REG(hw, kLinks);
    }
    *up = (links & 0x40000000u) != 0;
    *speed = (links & 0x20000000u) ? DULME_LINK_SPEED_10GB_FULL : DULME_LINK_SPEED_1GB_FULL;
    if (hw->device_id == kLinkReadyId && *up && dulme_validate_link_ready(hw) != DULME_OK)
        *up = false;
    return DULME_OK;
}

namespace {

// The Drovel transmitter switched back on after a MAC loopback left it off.
// An analog access that fails ends the power-up with its status: a byte that
// was not read is never the base of a write.
s32 DrovelPowerUp(dulme_hw *hw)
{
    u8 value = 0;
    s32 status = dulme_read_analog_reg8_ZV58(hw, 0x24, &value);
    if (status != DULME_OK || !(value & 0x10))
        return status;
    status = dulme_write_analog_reg8_ZV58(hw, 0x24, (u8)(value & ~0x10));
    for (u32 reg = 0x0B; reg <= 0x0D && status == DULME_OK; reg++) {
        status = dulme_read_analog_reg8_ZV58(hw, reg, &value);
        if (status == DULME_OK)
            status = dulme_write_analog_reg8_ZV58(hw, reg, (u8)(value & 0x0F));
    }
    return status;
}

} // namespace

s32 dulme_reset_hw_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_stop_adapter(hw);
    if (status != DULME_OK)
        return status;
    status = DrovelPowerUp(hw);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Drovel transmit power-up failed\n");
        return status;
    }
    if (!hw->phy.reset_disable) {
        if (hw->phy.ops.init)
            (void)hw->phy.ops.init(hw);
        (void)dulme_reset_phy(hw);
    }
    for (;;) {
        if (!SoftwareReset(hw))
            return DULME_ERR_RESET_TIMEOUT;
        ZelDelayMilliseconds(50);
        if (!(hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED))
            break;
        hw->mac.flags &= (u8)~DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    }
    AfterReset(hw);
    (void)dulme_get_mac_addr(hw, hw->mac.perm_addr);
    return dulme_init_rx_addrs(hw);
}

s32 dulme_reset_hw_rev_0_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_stop_adapter(hw);
    if (status != DULME_OK)
        return status;
    (void)dulme_reset_phy(hw);
    for (u32 pass = 0; pass < 10; pass++) {
        (void)dulme_disable_pcie_master(hw);
        if (!SoftwareReset(hw))
            return DULME_ERR_RESET_TIMEOUT;
    }
    ZelDelayMilliseconds(50);
    if (hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED) {
        hw->mac.flags &= (u8)~DULME_FLAGS_DOUBLE_RESET_REQUIRED;
        if (!SoftwareReset(hw))
            return DULME_ERR_RESET_TIMEOUT;
        ZelDelayMilliseconds(50);
    }
    AfterReset(hw);
    (void)dulme_get_mac_addr(hw, hw->mac.perm_addr);
    return DULME_OK;
}

void dulme_set_pcie_completion_timeout(dulme_hw *hw)
{
    // A PCIe control that could not be read is not written over.
    u32 control = 0;
    if (DULME_READ_REG_STATUS(hw, kPcieCtrl, &control) != DULME_OK)
        return;
    if (!(control & 0xF000)) {
        if (control & 0x40000)
            DULME_SET_PCIE_WORD_BITS(hw, 0xC8, 0x5);
        else
            control |= 0x1000;
    }
    DULME_WRITE_REG(hw, kPcieCtrl, control & ~0x10000u);
}

s32 dulme_start_hw_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 status = dulme_start_hw_generic(hw);
    if (status != DULME_OK)
        return status;
    RelaxedOrdering(hw, false);
    dulme_set_pcie_completion_timeout(hw);
    return DULME_OK;
}

void dulme_enable_relaxed_ordering_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    RelaxedOrdering(hw, true);
}

s32 dulme_enable_rx_dma_ZV58(dulme_hw *hw, u32 value)
{
    DULME_TRACE();
    DULME_WRITE_REG(hw, kRxCtrl, value);
    return DULME_OK;
}

void dulme_set_rxpba_ZV58(dulme_hw *hw, int count, u32, int strategy)
{
    if (!count)
        return;
    for (u32 i = 0; i < 8; i++) {
        const u32 size = strategy == 1 ? (i < 4 ? 0x14000u : 0xC000u) : 0x10000u;
        DULME_WRITE_REG(hw, kRxPbSize + 4 * i, size);
        DULME_WRITE_REG(hw, kTxPbSize + 4 * i, 0xA000);
    }
}

s32 dulme_fc_enable_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_fc_info &fc = hw->fc;
    const s32 checked = dulme_fc_check_settings(hw, __func__);
    if (checked != DULME_OK)
        return checked;
    u32 speed = 0;
    bool up = false;
    (void)dulme_check_link(hw, &speed, &up, false);
    if (up && speed == DULME_LINK_SPEED_1GB_FULL) {
        if (fc.requested_mode == dulme_fc_full)
            fc.requested_mode = dulme_fc_tx_pause;
        else if (fc.requested_mode == dulme_fc_rx_pause)
            fc.requested_mode = dulme_fc_none;
    }
    dulme_fc_autoneg(hw);
    // The pause bits are set over the filter control and RMCS as read: a
    // register that could not be read writes nothing, and the read's failure
    // is the answer.
    u32 fctrl = 0, rmcs = 0;
    const s32 read = DULME_READ_REG_PAIR(hw, kFctrl, &fctrl, kRmcs, &rmcs);
    if (read != DULME_OK)
        return read;
    fctrl &= ~0xC000u;
    rmcs &= ~0x18u;
    switch (fc.current_mode) {
    case dulme_fc_none:
        break;
    case dulme_fc_rx_pause:
        fctrl |= 0x8000;
        break;
    case dulme_fc_tx_pause:
        rmcs |= 0x8;
        break;
    case dulme_fc_full:
        fctrl |= 0x8000;
        rmcs |= 0x8;
        break;
    default:
        DULME_DEBUG("%s: Flow control param set incorrectly\n");
        return DULME_ERR_BAD_CONFIG;
    }
    DULME_WRITE_REG(hw, kFctrl, fctrl | 0x2000);
    DULME_WRITE_REG(hw, kRmcs, rmcs);
    for (u32 i = 0; i < DULME_DCB_MAX_TRAFFIC_CLASS; i++) {
        const bool on = (fc.current_mode & dulme_fc_tx_pause) && fc.high_water[i];
        DULME_WRITE_REG(hw, kFcrtl + 8 * i, on ? fc.low_water[i] << 10 | 0x80000000u : 0);
        DULME_WRITE_REG(hw, kFcrth + 8 * i, on ? fc.high_water[i] << 10 | 0x80000000u : 0);
    }
    for (u32 i = 0; i < 4; i++)
        DULME_WRITE_REG(hw, kFcttv + 4 * i, fc.pause_time * 0x00010001u);
    DULME_WRITE_REG(hw, kFcrtv, fc.pause_time / 2);
    return DULME_OK;
}

s32 dulme_set_vmdq_ZV58(dulme_hw *hw, u32 index, u32 pool)
{
    DULME_TRACE();
    if (index >= hw->mac.num_rar_entries) {
        DULME_DEBUG("%s: RAR index %d is out of range.\n", (int)index);
        return DULME_ERR_BAD_ARGUMENT;
    }
    // The entry's address and valid bit come from the word as read: one that
    // could not be read is left as it is.
    (void)DULME_MODIFY_REG(hw, RahOf(index), 0x3C0000u, (pool & 0xF) << 18);
    return DULME_OK;
}

s32 dulme_clear_vmdq_ZV58(dulme_hw *hw, u32 index, u32)
{
    DULME_TRACE();
    if (index >= hw->mac.num_rar_entries) {
        DULME_DEBUG("%s: RAR index %d is out of range.\n", (int)index);
        return DULME_ERR_BAD_ARGUMENT;
    }
    const u32 rah = DULME_READ_REG(hw, RahOf(index));
    if (rah & 0x3C0000)
        DULME_WRITE_REG(hw, RahOf(index), rah & ~0x3C0000u);
    return DULME_OK;
}

s32 dulme_set_vfta_ZV58(dulme_hw *hw, u32 vlan, u32 pool, bool on, bool)
{
    DULME_TRACE();
    if (vlan > 4095)
        return DULME_ERR_RANGE;
    // The pool-index table: bank by VLAN bits 4:3, register by bits 11:5,
    // nibble by bits 2:0.
    const u32 bank = (vlan >> 3) & 0x3, reg = kVlanPool + 0x200 * bank + 4 * (vlan >> 5), shift = 4 * (vlan & 0x7);
    // A table word that could not be read is not written over (the other
    // VLANs' entries would be lost); the read's failure is the answer.
    const s32 pooled = DULME_MODIFY_REG(hw, reg, 0xFu << shift, (pool & 0xF) << shift);
    if (pooled != DULME_OK)
        return pooled;
    const u32 vfta = kVfta + 4 * (vlan >> 5), bit = 1u << (vlan & 0x1F);
    return DULME_MODIFY_REG(hw, vfta, on ? 0 : bit, on ? bit : 0);
}

s32 dulme_clear_vfta_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    for (u32 i = 0; i < hw->mac.vft_size; i++)
        DULME_WRITE_REG(hw, kVfta + 4 * i, 0);
    for (u32 bank = 0; bank < 4; bank++) {
        for (u32 i = 0; i < hw->mac.vft_size; i++)
            DULME_WRITE_REG(hw, kVlanPool + 0x200 * bank + 4 * i, 0);
    }
    return DULME_OK;
}

s32 dulme_read_analog_reg8_ZV58(dulme_hw *hw, u32 reg, u8 *value)
{
    DULME_TRACE();
    return dulme_read_analog_reg8_through(hw, kAnalog, __func__, reg, value);
}

s32 dulme_write_analog_reg8_ZV58(dulme_hw *hw, u32 reg, u8 value)
{
    DULME_TRACE();
    return dulme_write_analog_reg8_through(hw, kAnalog, __func__, reg, value);
}

void dulme_set_lan_id_multi_port_pcie_ZV58(dulme_hw *hw)
{
    dulme_set_lan_id_multi_port_pcie(hw);
    u16 pointer = 0, control2 = 0;
    (void)dulme_read_eeprom(hw, 0x06, &pointer);
    if (pointer == 0 || pointer == 0xFFFF)
        return;
    (void)dulme_read_eeprom(hw, (u16)(pointer + 5), &control2);
    if ((control2 & 0x3) == 0x2 && !(control2 & 0x8))
        hw->bus.func = 0;
}

s32 dulme_read_i2c_phy_ZV58(dulme_hw *hw, u8 address, u8 offset, u8 *value)
{
    DULME_TRACE();
    // The LAN function picks the PHY semaphore: a status register that could
    // not be read tells neither, and no semaphore is taken on a guess.
    u32 device_status = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, DULME_STATUS, &device_status);
    if (read != DULME_OK)
        return read;
    const u32 mask = (device_status & 0x4) ? 0x4 : 0x2;
    if (dulme_acquire_swfw_semaphore(hw, mask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    s32 status = DULME_ERR_PHY;
    if (hw->phy.type == dulme_phy_nl) {
        // A failed MDIO access ends the transfer with its status: a command
        // not given, a status not read or a byte not read is no module byte.
        status = hw->phy.ops.write_reg_mdi(hw, 0xC30A, 1, (u16)(address << 8 | offset | 0x100));
        u16 state = 3;
        for (u32 i = 0; i < 100 && status == DULME_OK; i++) {
            status = hw->phy.ops.read_reg_mdi(hw, 0xC30C, 1, &state);
            if (status != DULME_OK || (state & 0x3) != 3)
                break;
            ZelDelayMilliseconds(10);
        }
        if (status != DULME_OK) {
            DULME_DEBUG("%s: PHY I2C bridge access failed.\n");
        } else if ((state & 0x3) != 1) {
            DULME_DEBUG("%s: EEPROM read did not pass.\n");
            status = DULME_ERR_MODULE_ABSENT;
        } else {
            u16 data = 0;
            status = hw->phy.ops.read_reg_mdi(hw, 0xC30B, 1, &data);
            if (status == DULME_OK)
                *value = (u8)(data >> 8);
        }
    }
    dulme_release_swfw_semaphore(hw, mask);
    return status;
}

s32 dulme_read_i2c_eeprom_ZV58(dulme_hw *hw, u8 offset, u8 *value)
{
    return dulme_read_i2c_phy_ZV58(hw, 0xA0, offset, value);
}

s32 dulme_read_i2c_sff8472_ZV58(dulme_hw *hw, u8 offset, u8 *value)
{
    return dulme_read_i2c_phy_ZV58(hw, 0xA2, offset, value);
}

s32 dulme_init_phy_ops_ZV58(dulme_hw *hw)
{
    DULME_TRACE();
    (void)dulme_identify_phy(hw);
    dulme_phy_operations &phy = hw->phy.ops;
    if (dulme_get_media_type(hw) == dulme_media_copper) {
        hw->mac.ops.setup_link = dulme_setup_copper_link_ZV58;
        hw->mac.ops.get_link_capabilities = dulme_get_copper_link_capabilities_generic;
    }
    if (hw->phy.type == dulme_phy_tn) {
        phy.setup_link = dulme_setup_phy_link_tnx;
        phy.check_link = dulme_check_phy_link_tnx;
        phy.get_firmware_version = dulme_get_phy_firmware_version_tnx;
    } else if (hw->phy.type == dulme_phy_nl) {
        phy.reset = dulme_reset_phy_nl;
        const s32 status = phy.identify_sfp ? phy.identify_sfp(hw) : DULME_OP_ABSENT;
        if (status != DULME_OK)
            return status;
        u16 list = 0, data = 0;
        if (hw->phy.sfp_type == 0xFFFF || dulme_get_sfp_init_sequence_offsets(hw, &list, &data) != DULME_OK)
            return DULME_ERR_MODULE_UNSUPPORTED;
    }
    return DULME_OK;
}

void dulme_init_mac_ops_ZV58(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    hw->phy.ops.init = dulme_init_phy_ops_ZV58;
    hw->phy.ops.read_i2c_eeprom = dulme_read_i2c_eeprom_ZV58;
    hw->phy.ops.read_i2c_sff8472 = dulme_read_i2c_sff8472_ZV58;
    mac.start_hw = dulme_start_hw_ZV58;
    mac.enable_relaxed_ordering = dulme_enable_relaxed_ordering_ZV58;
    mac.reset_hw = hw->revision_id != 0 ? dulme_reset_hw_ZV58 : dulme_reset_hw_rev_0_ZV58;
    mac.set_vlvf = nullptr;
    mac.flap_tx_laser = nullptr;
    mac.set_fw_drv_ver = nullptr;
    mac.get_rtrup2tc = nullptr;
    mac.get_media_type = dulme_get_media_type_ZV58;
    mac.get_supported_physical_layer = dulme_get_supported_physical_layer_ZV58;
    mac.read_analog_reg8 = dulme_read_analog_reg8_ZV58;
    mac.write_analog_reg8 = dulme_write_analog_reg8_ZV58;
    mac.set_lan_id = dulme_set_lan_id_multi_port_pcie_ZV58;
    mac.enable_rx_dma = dulme_enable_rx_dma_ZV58;
    mac.set_vmdq = dulme_set_vmdq_ZV58;
    mac.clear_vmdq = dulme_clear_vmdq_ZV58;
    mac.set_vfta = dulme_set_vfta_ZV58;
    mac.clear_vfta = dulme_clear_vfta_ZV58;
    mac.fc_enable = dulme_fc_enable_ZV58;
    mac.check_link = dulme_check_mac_link_ZV58;
    mac.setup_link = dulme_setup_mac_link_ZV58;
    mac.get_link_capabilities = dulme_get_link_capabilities_ZV58;
    mac.setup_rxpba = dulme_set_rxpba_ZV58;
}
