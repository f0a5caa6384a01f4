// The ZV15 family's resets and initialisation, the statistics clearing list,
// the configuration-done wait, the MAC address, and the device services: the
// JQ80 VLAN filter, the receive FIFO flush, the VMDq controls of the physical
// function, Energy Efficient Ethernet and the receive packet buffer sizes.
#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_zv15.h"

namespace {

constexpr u32 kTavoZv15ResetRctl = 0x00100u;
constexpr u32 kCtrlDevRst = 0x20000000u;
constexpr u32 kStatusDevRstSet = 0x00100000u;
constexpr u16 kMaskGlobalReset = 0x100;
constexpr u32 kEecdPres = 0x00000100u;
constexpr u16 kFlushlessDeviceId = 0x1306; // a JQ80 emulation board whose reset is not flushed

constexpr u32 kExtraCounters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8, 0x40EC,
    0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8, 0x40BC, 0x4100, 0x4124, 0x4104,
    0x4108, 0x410C, 0x4110, 0x4118, 0x411C, 0x4120, 0x402C, 0x4128, 0x412C, 0x4130, 0x4134, 0x4138,
};

void MaskInterruptsAndStop(tavo_hw *hw)
{
    TAVO_DEBUGOUT_AS("tavo_reset_hw", "%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, kTavoZv15ResetRctl, 0);
    tavo_write_reg(hw, TAVO_TCTL, 0x8);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
}

u32 VmdqControlRegister(const tavo_hw *hw)
{
    if (hw->mac.type == tavo_zv16)
        return 0x3500;
    if (hw->mac.type == tavo_jq80 || hw->mac.type == tavo_jq84)
        return 0x5ACC;
    return 0;
}

// The scripts that stand in for a missing EEPROM run only when EECD was read
// and reports none: one that could not be read is not taken as "no EEPROM".
bool EepromMayBePresent(tavo_hw *hw)
{
    u32 eecd = 0;
    return !tavo_read_reg_checked(hw, TAVO_EECD, &eecd) || (eecd & kEecdPres) != 0;
}

} // namespace

s32 tavo_set_pcie_completion_timeout(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The PCIe control register holds more than the time-out: one that could
    // not be read is left as it is.
    u32 gcr = 0;
    if (!tavo_read_reg_checked(hw, TAVO_GCR, &gcr))
        return TAVO_OK;
    if (!(gcr & 0x0000F000u) && !(gcr & 0x00040000u))
        gcr |= 0x00001000u;
    gcr &= ~0x00010000u;
    tavo_write_reg(hw, TAVO_GCR, gcr);
    return TAVO_OK;
}

s32 tavo_reset_init_script_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_zv15)
        return TAVO_OK;
    TAVO_DEBUGOUT("%s: Running reset init script for ZV15\n");
    struct Write {
        u32 reg;
        u8 offset;
        u8 data;
    };
    static const Write kScript[] = {
        {0x0024, 0x00, 0x0C}, {0x0024, 0x01, 0x78}, {0x0024, 0x1B, 0x23}, {0x0024, 0x23, 0x15},
        {0x5B48, 0x14, 0x00}, {0x5B48, 0x10, 0x00}, {0x5B44, 0x00, 0xEC}, {0x5B44, 0x61, 0xDF},
        {0x5B44, 0x34, 0x05}, {0x5B44, 0x2F, 0x81}, {0x5B4C, 0x02, 0x47}, {0x5B4C, 0x14, 0x00},
        {0x5B4C, 0x10, 0x00},
    };
    for (const Write &w : kScript)
        tavo_write_8bit_ctrl_reg_generic(hw, w.reg, w.offset, w.data);
    return TAVO_OK;
}

s32 tavo_reset_hw_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_disable_pcie_master_generic(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    tavo_set_pcie_completion_timeout(hw);
    MaskInterruptsAndStop(hw);
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    TAVO_DEBUGOUT("%s: Issuing a global reset to MAC\n");
    tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    if (tavo_get_auto_rd_done_generic(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Auto Read Done did not complete\n");
    if (!EepromMayBePresent(hw))
        tavo_reset_init_script_zv15(hw);
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    return tavo_check_alt_mac_addr_generic(hw);
}

s32 tavo_reset_hw_zv20(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    bool global = hw->family_data.zv15.global_device_reset;
    hw->family_data.zv15.global_device_reset = false;
    if (hw->mac.type == tavo_zv20)
        global = false;
    u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    if (tavo_disable_pcie_master_generic(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    MaskInterruptsAndStop(hw);
    bool mask_taken = false;
    if (global && tavo_acquire_swfw_sync_zv15(hw, kMaskGlobalReset) == TAVO_OK)
        mask_taken = true;
    if (mask_taken && !(tavo_read_reg(hw, TAVO_STATUS) & kStatusDevRstSet))
        ctrl |= kCtrlDevRst;
    else
        ctrl |= TAVO_CTRL_RST;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    if (hw->device_id != kFlushlessDeviceId)
        tavo_write_flush(hw);
    tavo_msec_delay(5);
    if (tavo_get_auto_rd_done_generic(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Auto Read Done did not complete\n");
    tavo_modify_reg(hw, TAVO_STATUS, 0, kStatusDevRstSet); // an unread status is not written as 0
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    if (tavo_reset_mdicnfg_zv20(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Could not reset MDICNFG based on EEPROM\n");
    const s32 status = tavo_check_alt_mac_addr_generic(hw);
    if (mask_taken)
        tavo_release_swfw_sync_zv15(hw, kMaskGlobalReset);
    return status;
}

s32 tavo_get_cfg_done_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 bit = hw->bus.func <= 3 ? 0x00040000u << hw->bus.func : 0x00040000u;
    u32 polls = 0;
    for (; polls < 100; polls++) {
        if (tavo_read_reg(hw, TAVO_ZV15_MNG_EEC) & bit)
            break;
        tavo_msec_delay(1);
    }
    if (polls == 100)
        TAVO_DEBUGOUT("%s: MNG configuration cycle has not completed.\n");
    if (!EepromMayBePresent(hw) && hw->phy.type == tavo_phy_zgq_3)
        tavo_phy_init_script_zgq3(hw);
    return TAVO_OK;
}

s32 tavo_init_hw_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_id_led_init(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    TAVO_DEBUGOUT("%s: Initializing the IEEE VLAN\n");
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    TAVO_DEBUGOUT("%s: Zeroing the MTA\n");
    for (u32 i = 0; i < hw->mac.mcast_table_size; i++)
        tavo_write_reg_array(hw, TAVO_MTA, i, 0);
    TAVO_DEBUGOUT("%s: Zeroing the UTA\n");
    for (u32 i = 0; i < hw->mac.unicast_table_size; i++)
        tavo_write_reg_array(hw, 0xA000, i, 0);
    const s32 status = tavo_setup_link(hw);
    hw->family_data.zv15.mtu = 1500;
    tavo_clear_hw_cntrs_zv15(hw);
    return status;
}

void tavo_clear_hw_cntrs_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_hw_cntrs_base_generic(hw);
    for (u32 offset : kExtraCounters)
        tavo_read_reg(hw, offset);
    if (hw->phy.media_type == tavo_media_type_internal_serdes || hw->family_data.zv15.sgmii_active)
        tavo_read_reg(hw, 0x4228);
}

s32 tavo_read_mac_addr_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_check_alt_mac_addr_generic(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_read_mac_addr_generic(hw);
}

s32 tavo_write_vfta_jq80(tavo_hw *hw, u32 index, u32 value)
{
    TAVO_DEBUGFUNC();
    for (int i = 0; i < 10; i++)
        tavo_write_reg_array(hw, TAVO_VFTA, index, value);
    tavo_write_flush(hw);
    return TAVO_OK;
}

void tavo_clear_vfta_jq80(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 index = 0; index < TAVO_VLAN_FILTER_SIZE; index++) {
        for (int i = 0; i < 10; i++)
            tavo_write_reg_array(hw, TAVO_VFTA, index, 0);
        tavo_write_flush(hw);
    }
}

void tavo_rx_fifo_flush_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Each register is changed over its value as read and put back as read:
    // one that could not be read is neither changed nor put back as 0 (a
    // receive control of 0 would leave reception off).
    u32 rfctl = 0;
    if (!tavo_read_reg_checked(hw, 0x5008, &rfctl))
        return;
    rfctl |= 0x00010000u;
    tavo_write_reg(hw, 0x5008, rfctl);
    if (hw->mac.type != tavo_zv15 || !(tavo_read_reg(hw, TAVO_MANC) & 0x00020000u))
        return;
    u32 rxdctl[4] = {};
    bool saved[4] = {};
    for (u32 i = 0; i < 4; i++) {
        saved[i] = tavo_read_reg_checked(hw, 0x2828 + 0x100 * i, &rxdctl[i]);
        if (saved[i])
            tavo_write_reg(hw, 0x2828 + 0x100 * i, rxdctl[i] & ~0x02000000u);
    }
    u32 ms = 0;
    for (; ms < 10; ms++) {
        tavo_msec_delay(1);
        u32 enabled = 0;
        for (u32 i = 0; i < 4; i++)
            enabled |= tavo_read_reg(hw, 0x2828 + 0x100 * i);
        if (!(enabled & 0x02000000u))
            break;
    }
    if (ms == 10)
        TAVO_DEBUGOUT("%s: Queue disable timed out after 10ms\n");
    tavo_write_reg(hw, 0x5008, rfctl & ~0x00040000u);
    u32 rlpml = 0;
    const bool rlpml_saved = tavo_read_reg_checked(hw, 0x5004, &rlpml);
    if (rlpml_saved)
        tavo_write_reg(hw, 0x5004, 0);
    u32 rctl = 0;
    const bool rctl_saved = tavo_read_reg_checked(hw, kTavoZv15ResetRctl, &rctl);
    if (rctl_saved) {
        tavo_write_reg(hw, kTavoZv15ResetRctl, (rctl & ~0x6u) | 0x20u);
        tavo_write_reg(hw, kTavoZv15ResetRctl, (rctl & ~0x4u) | 0x22u);
    }
    tavo_write_flush(hw);
    tavo_msec_delay(2);
    for (u32 i = 0; i < 4; i++) {
        if (saved[i])
            tavo_write_reg(hw, 0x2828 + 0x100 * i, rxdctl[i]);
    }
    if (rctl_saved)
        tavo_write_reg(hw, kTavoZv15ResetRctl, rctl);
    tavo_write_flush(hw);
    if (rlpml_saved)
        tavo_write_reg(hw, 0x5004, rlpml);
    tavo_write_reg(hw, 0x5008, rfctl);
    tavo_read_reg(hw, 0x40AC);
    tavo_read_reg(hw, 0x40A0);
    tavo_read_reg(hw, 0x4010);
}

void tavo_vmdq_set_replication_pf(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    // The register's other bits are kept: one that could not be read is not
    // written.
    tavo_modify_reg(hw, 0x581C, enable ? 0 : 0x40000000u, enable ? 0x40000000u : 0);
}

void tavo_vmdq_set_loopback_pf(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    const u32 reg = VmdqControlRegister(hw);
    if (!reg)
        return;
    tavo_modify_reg(hw, reg, enable ? 0 : 0x80000000u, enable ? 0x80000000u : 0);
}

void tavo_vmdq_set_anti_spoofing_pf(tavo_hw *hw, bool enable, u32 pf)
{
    TAVO_DEBUGFUNC();
    const u32 reg = VmdqControlRegister(hw);
    if (!reg)
        return;
    // Every pool but the function's own is checked; the other bits are kept.
    const u32 own = (1u << (pf & 31)) | (1u << ((pf + 7) & 31));
    if (enable)
        tavo_modify_reg(hw, reg, own, 0xFFFFu & ~own);
    else
        tavo_modify_reg(hw, reg, 0xFFFFu, 0);
}

s32 tavo_set_eee_jq80(tavo_hw *hw, bool adv1g, bool adv100m)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type < tavo_jq80 || hw->phy.media_type != tavo_media_type_copper)
        return TAVO_OK;
    // The advertisement and control words are changed as read: one that
    // cannot be read is not written back as the bits of 0.
    u32 ipcnfg = 0, eeer = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_EEE_ADV, &ipcnfg) || !tavo_read_reg_checked(hw, TAVO_ZV15_EEE_CTL, &eeer)) {
        TAVO_DEBUGOUT("%s: EEE registers cannot be read, nothing changed\n");
        return TAVO_E_CONFIG;
    }
    if (!hw->family_data.zv15.eee_disable) {
        const u32 eee_status = tavo_read_reg(hw, TAVO_ZV15_EEE_STATUS);
        ipcnfg = adv1g ? ipcnfg | 0x8u : ipcnfg & ~0x8u;
        ipcnfg = adv100m ? ipcnfg | 0x4u : ipcnfg & ~0x4u;
        eeer |= 0x00070000u;
        if (eee_status & 0x00800000u)
            TAVO_DEBUGOUT("%s: LPI Clock Stop Bit should not be set!\n");
    } else {
        ipcnfg &= ~0xCu;
        eeer &= ~0x00070000u;
    }
    tavo_write_reg(hw, TAVO_ZV15_EEE_ADV, ipcnfg);
    tavo_write_reg(hw, TAVO_ZV15_EEE_CTL, eeer);
    tavo_read_reg(hw, TAVO_ZV15_EEE_ADV);
    tavo_read_reg(hw, TAVO_ZV15_EEE_CTL);
    return TAVO_OK;
}

s32 tavo_set_eee_jq84(tavo_hw *hw, bool adv1g, bool adv100m)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type != tavo_media_type_copper ||
        (hw->phy.id != TAVO_ZV15_PHY_Q88E1512 && hw->phy.id != TAVO_ZV15_PHY_Q88E1543))
        return TAVO_OK;
    u16 data = 0;
    s32 status;
    if (!hw->family_data.zv15.eee_disable) {
        status = tavo_write_phy_reg(hw, 22, 18);
        if (status != TAVO_OK)
            return status;
        status = tavo_read_phy_reg(hw, 0, &data);
        if (status != TAVO_OK)
            return status;
        status = tavo_write_phy_reg(hw, 0, (u16)(data | 0x1));
        if (status != TAVO_OK)
            return status;
        status = tavo_write_phy_reg(hw, 22, 0);
        if (status != TAVO_OK)
            return status;
        status = tavo_read_xmdio_reg(hw, 60, 7, &data);
        if (status != TAVO_OK)
            return status;
        data = adv1g ? (u16)(data | 0x4) : (u16)(data & ~0x4);
        data = adv100m ? (u16)(data | 0x2) : (u16)(data & ~0x2);
        return tavo_write_xmdio_reg(hw, 60, 7, data);
    }
    status = tavo_read_xmdio_reg(hw, 60, 7, &data);
    if (status != TAVO_OK)
        return status;
    return tavo_write_xmdio_reg(hw, 60, 7, (u16)(data & ~0x6));
}

s32 tavo_get_eee_status_jq84(tavo_hw *hw, bool *status_out)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.id != TAVO_ZV15_PHY_Q88E1512 && hw->phy.id != TAVO_ZV15_PHY_Q88E1543)
        return TAVO_OK;
    u16 data = 0;
    const s32 status = tavo_read_xmdio_reg(hw, 1, 3, &data);
    if (status == TAVO_OK && status_out)
        *status_out = (data & 0x0C00) != 0;
    return status;
}

const u16 tavo_zv20_rxpbs_table[TAVO_ZV20_RXPBS_ENTRIES] = {36, 72, 144, 1, 2, 4, 8, 16, 35, 70, 140};

u16 tavo_rxpbs_adjust_zv20(u32 index)
{
    return index < TAVO_ZV20_RXPBS_ENTRIES ? tavo_zv20_rxpbs_table[index] : 0;
}
