// The ZV15 family's link: the serdes (PCS) and copper set-ups, the link
// checks and the PCS speed, the dual-media link check, serdes and copper
// power, the Quillon initialisation scripts, low-power link-up and the
// collision distance.
#include "tavo_osdep.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_ids.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_zv15.h"

namespace {

constexpr u32 kPcsLctlForceSpeedDuplex = 0x0000000Cu; // bits 2, 3: forced 1000 full
constexpr u32 kPcsLctlFsd = 0x00000010u;
constexpr u32 kPcsLctlForceLink = 0x00000020u;
constexpr u32 kPcsLctlAn = 0x00010000u;
constexpr u32 kPcsLctlAnRestart = 0x00020000u;
constexpr u32 kPcsLctlAnTimeout = 0x00040000u;
constexpr u32 kPcsLstatLink = 0x1u;
constexpr u32 kPcsLstatSpeed100 = 0x2u;
constexpr u32 kPcsLstatSpeed1000 = 0x4u;
constexpr u32 kPcsLstatFullDuplex = 0x8u;
constexpr u32 kPcsCfgEnable = 0x8u;

constexpr u32 kCtrlSpd1000 = 0x00000200u;
constexpr u32 kTavoZv15LinkCtrlForceSpeed = 0x00000800u;
constexpr u32 kTavoZv15LinkCtrlForceDuplex = 0x00001000u;
constexpr u32 kPhpmSpdEn = 0x1u;
constexpr u32 kPhpmD0Lplu = 0x2u;
constexpr u32 kPhpmD3Lplu = 0x4u;
constexpr u32 kPhpmGoLinkDisable = 0x20u;

tavo_dev_spec_zv15 &TavoZv15LinkFamily(tavo_hw *hw)
{
    return hw->family_data.zv15;
}

bool SerdesOrSgmii(tavo_hw *hw)
{
    return hw->phy.media_type == tavo_media_type_internal_serdes || TavoZv15LinkFamily(hw).sgmii_active;
}

// SmartSpeed in the PHY power management value by the record's setting.
u32 SmartSpeed(const tavo_hw *hw, u32 phpm)
{
    if (hw->phy.smart_speed == 1)
        return phpm | kPhpmSpdEn;
    if (hw->phy.smart_speed == 2)
        return phpm & ~kPhpmSpdEn;
    return phpm;
}

struct PhyWrite {
    u8 reg;
    u16 value;
};

s32 RunScript(tavo_hw *hw, const PhyWrite *script, size_t count, const char *routine)
{
    for (size_t i = 0; i < count; i++) {
        const s32 status = tavo_write_phy_reg(hw, script[i].reg, script[i].value);
        if (status != TAVO_OK)
            return status;
    }
    const s32 status = tavo_phy_commit(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: Error committing the PHY changes\n");
        return status;
    }
    tavo_msec_delay(1000);
    return TAVO_OK;
}

// The Quillon PHYs (and the family's own PHYs built on them) whose copper
// preparation is the second-generation one.
bool UsesM88Gen2Setup(u32 id)
{
    return TAVO_PHY_IS_M88_GEN2(id) || id == TAVO_ZV15_PHY_VT70Q || id == TAVO_ZV15_PHY_QZT;
}

} // namespace

s32 tavo_setup_serdes_link_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!SerdesOrSgmii(hw))
        return TAVO_OK;
    tavo_write_reg(hw, TAVO_ZV15_SERDES_CTL, 0x400);
    // Each register is set over its value as read; one that could not be
    // read is not written back as the bits of 0 (link mode, link up, pins).
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_CONFIG;
    ctrl_ext &= ~TAVO_CTRL_EXT_SDP3_DATA;
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    const u32 link_mode = (ctrl_ext & TAVO_CTRL_EXT_LINK_MODE_MASK) >> TAVO_CTRL_EXT_LINK_MODE_SHIFT;

    u32 ctrl = 0;
    u32 pcs = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl) || !tavo_read_reg_checked(hw, TAVO_PCS_LCTL, &pcs))
        return TAVO_E_CONFIG;
    ctrl |= TAVO_CTRL_SLU;
    if (hw->mac.type == tavo_zv15 || hw->mac.type == tavo_zv16)
        ctrl |= TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIN1;
    bool autoneg = hw->mac.autoneg;
    if (link_mode == 2) {
        pcs &= ~kPcsLctlAnTimeout;
        autoneg = true;
    } else {
        if (link_mode == 1)
            autoneg = false;
        if (hw->mac.type == tavo_zv15 || hw->mac.type == tavo_zv16) {
            u16 word = 0;
            const s32 status = tavo_read_nvm(hw, 3, 1, &word);
            if (status != TAVO_OK) {
                TAVO_DEBUGOUT("%s: NVM Read Error\n");
                return status;
            }
            if (word & 0x4000)
                autoneg = false;
        }
        ctrl |= TAVO_CTRL_FD | kCtrlSpd1000 | kTavoZv15LinkCtrlForceSpeed | kTavoZv15LinkCtrlForceDuplex;
        pcs |= kPcsLctlForceSpeedDuplex;
    }
    tavo_write_reg(hw, TAVO_CTRL, ctrl);

    if (autoneg) {
        pcs &= ~(0x1u | kPcsLctlFsd | kPcsLctlForceLink | TAVO_PCS_LCTL_FORCE_FCTRL);
        pcs |= kPcsLctlAn | kPcsLctlAnRestart;
        u32 adv = 0;
        if (!tavo_read_reg_checked(hw, TAVO_PCS_ANADV, &adv))
            return TAVO_E_CONFIG; // no advertisement over the bits of 0, and no restart
        adv &= ~(TAVO_PCS_PAUSE | TAVO_PCS_ASM_DIR);
        if (hw->fc.requested_mode == tavo_fc_rx_pause || hw->fc.requested_mode == tavo_fc_full)
            adv |= TAVO_PCS_PAUSE | TAVO_PCS_ASM_DIR;
        else if (hw->fc.requested_mode == tavo_fc_tx_pause)
            adv |= TAVO_PCS_ASM_DIR;
        tavo_write_reg(hw, TAVO_PCS_ANADV, adv);
        TAVO_DEBUGOUT("%s: Configuring Autoneg:PCS_LCTL=0x%08X\n", (unsigned)pcs);
    } else {
        pcs &= ~(0x1u | kPcsLctlForceLink | kPcsLctlAn);
        pcs |= kPcsLctlFsd | TAVO_PCS_LCTL_FORCE_FCTRL;
        TAVO_DEBUGOUT("%s: Configuring Forced Link:PCS_LCTL=0x%08X\n", (unsigned)pcs);
    }
    tavo_write_reg(hw, TAVO_PCS_LCTL, pcs);
    if (!autoneg && !TavoZv15LinkFamily(hw).sgmii_active)
        tavo_force_mac_fc_generic(hw);
    return TAVO_OK;
}

s32 tavo_setup_copper_link_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return TAVO_E_CONFIG; // link up is not set over the bits of 0
    ctrl |= TAVO_CTRL_SLU;
    ctrl &= ~(kTavoZv15LinkCtrlForceSpeed | kTavoZv15LinkCtrlForceDuplex);
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    const u32 type = hw->mac.type;
    if ((type == tavo_zv20 || type == tavo_jq80 || type == tavo_jq40 || type == tavo_jq41) &&
        !tavo_modify_reg(hw, TAVO_ZV15_PHPM, kPhpmGoLinkDisable, 0))
        return TAVO_E_CONFIG; // the PHY's power settings are not written back as 0
    s32 status = tavo_setup_serdes_link_zv15(hw);
    if (status != TAVO_OK)
        return status;
    if (TavoZv15LinkFamily(hw).sgmii_active && !hw->phy.reset_disable) {
        tavo_msec_delay(300);
        status = tavo_phy_hw_reset(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error resetting the PHY.\n");
            return status;
        }
    }
    switch (hw->phy.type) {
    case tavo_phy_m88:
    case tavo_phy_vt70q:
    case tavo_phy_qzt:
        status = UsesM88Gen2Setup(hw->phy.id) ? tavo_copper_link_setup_m88_gen2(hw) : tavo_copper_link_setup_m88(hw);
        break;
    case tavo_phy_zgq_3:
        status = tavo_copper_link_setup_zgq(hw);
        break;
    case tavo_phy_zv20:
        status = tavo_copper_link_setup_zv17(hw);
        break;
    default:
        return TAVO_E_PHY;
    }
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

s32 tavo_check_for_link_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type == tavo_media_type_copper)
        return tavo_check_for_copper_link_generic(hw);
    u16 speed = 0, duplex = 0;
    tavo_get_pcs_speed_and_duplex_zv15(hw, &speed, &duplex);
    hw->mac.get_link_status = !hw->mac.serdes_link_up;
    const s32 status = tavo_config_fc_after_link_up_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error configuring flow control\n");
    return status;
}

s32 tavo_get_pcs_speed_and_duplex_zv15(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    const u32 lstat = tavo_read_reg(hw, TAVO_PCS_LSTAT);
    if (!(lstat & kPcsLstatLink)) {
        hw->mac.serdes_link_up = false;
        *speed = 0;
        *duplex = 0;
        return TAVO_OK;
    }
    hw->mac.serdes_link_up = true;
    *speed = (lstat & kPcsLstatSpeed1000) ? 1000 : (lstat & kPcsLstatSpeed100) ? 100 : 10;
    *duplex = (lstat & kPcsLstatFullDuplex) ? 2 : 1;
    if (hw->mac.type == tavo_jq84) {
        const u32 status = tavo_read_reg(hw, TAVO_STATUS);
        if ((status & 0x3000u) == 0x1000u) {
            *speed = 2500;
            *duplex = 2;
            TAVO_DEBUGOUT("%s: 2500 Mbs, ");
            TAVO_DEBUGOUT("%s: Full Duplex\n");
        }
    }
    return TAVO_OK;
}

s32 tavo_get_link_up_info_zv15(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type == tavo_media_type_copper)
        return tavo_get_speed_and_duplex_copper_generic(hw, speed, duplex);
    return tavo_get_pcs_speed_and_duplex_zv15(hw, speed, duplex);
}

s32 tavo_check_for_link_media_swap(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 copper = 0, fiber = 0;
    s32 status = tavo_write_phy_reg(hw, 22, 0);
    if (status == TAVO_OK)
        status = tavo_read_phy_reg(hw, 1, &copper);
    if (status == TAVO_OK)
        status = tavo_write_phy_reg(hw, 22, 1);
    if (status == TAVO_OK)
        status = tavo_read_phy_reg(hw, 1, &fiber);
    if (status != TAVO_OK)
        return status;
    const u8 port = (fiber & 0x4) ? 2 : (copper & 0x4) ? 1 : 0;
    if (port != TavoZv15LinkFamily(hw).media_port) {
        TavoZv15LinkFamily(hw).media_port = port;
        TavoZv15LinkFamily(hw).media_changed = true;
    }
    if (port == 1) {
        status = tavo_write_phy_reg(hw, 22, 0);
        if (status != TAVO_OK)
            return status;
        tavo_check_for_link_zv15(hw);
        return TAVO_OK;
    }
    tavo_check_for_link_zv15(hw);
    return tavo_write_phy_reg(hw, 22, 0);
}

void tavo_power_up_serdes_link_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!SerdesOrSgmii(hw))
        return;
    // Each bit is changed over its register as read; one that could not be
    // read is left as it is.
    tavo_modify_reg(hw, TAVO_ZV15_PCS_CFG, 0, kPcsCfgEnable);
    tavo_modify_reg(hw, TAVO_CTRL_EXT, TAVO_CTRL_EXT_SDP3_DATA, 0);
    tavo_write_flush(hw);
    tavo_msec_delay(1);
}

void tavo_shutdown_serdes_link_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!SerdesOrSgmii(hw) || tavo_enable_mng_pass_thru(hw))
        return;
    tavo_modify_reg(hw, TAVO_ZV15_PCS_CFG, kPcsCfgEnable, 0);
    tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, TAVO_CTRL_EXT_SDP3_DATA);
    tavo_write_flush(hw);
    tavo_msec_delay(1);
}

void tavo_power_down_phy_copper_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.ops.check_reset_block && !tavo_enable_mng_pass_thru(hw) && hw->phy.ops.check_reset_block(hw) == TAVO_OK)
        tavo_power_down_phy_copper(hw);
}

s32 tavo_initialize_Q88E1512_phy(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.id != TAVO_ZV15_PHY_Q88E1512)
        return TAVO_OK;
    static const PhyWrite kScript[] = {
        {22, 0x00FF}, {17, 0x214B}, {16, 0x2144}, {17, 0x0C28}, {16, 0x2146}, {17, 0xB233}, {16, 0x214D},
        {17, 0xCC0C}, {16, 0x2159}, {22, 0x00FB}, {7, 0x000D},  {22, 0x0012}, {20, 0x8001}, {22, 0x0000},
    };
    return RunScript(hw, kScript, sizeof(kScript) / sizeof(kScript[0]), __func__);
}

s32 tavo_initialize_Q88E1543_phy(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.id != TAVO_ZV15_PHY_Q88E1543)
        return TAVO_OK;
    static const PhyWrite kScript[] = {
        {22, 0x00FF}, {17, 0x214B}, {16, 0x2144}, {17, 0x0C28}, {16, 0x2146}, {17, 0xB233},
        {16, 0x214D}, {17, 0xDC0C}, {16, 0x2159}, {22, 0x00FB}, {7, 0xC00D},  {22, 0x0012},
        {20, 0x8001}, {22, 0x0001}, {0, 0x9140},  {22, 0x0000},
    };
    return RunScript(hw, kScript, sizeof(kScript) / sizeof(kScript[0]), __func__);
}

s32 tavo_set_d0_lplu_state_zv15(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    u16 data = 0;
    s32 status = tavo_read_phy_reg(hw, 25, &data);
    if (status != TAVO_OK)
        return status;
    if (active) {
        status = tavo_write_phy_reg(hw, 25, (u16)(data | 0x2));
        if (status != TAVO_OK)
            return status;
        status = tavo_read_phy_reg(hw, 16, &data);
        if (status != TAVO_OK)
            return status;
        return tavo_write_phy_reg(hw, 16, (u16)(data & ~0x80));
    }
    status = tavo_write_phy_reg(hw, 25, (u16)(data & ~0x2));
    if (hw->phy.smart_speed == 1 || hw->phy.smart_speed == 2) {
        const s32 read = tavo_read_phy_reg(hw, 16, &data);
        if (read != TAVO_OK)
            return read;
        data = hw->phy.smart_speed == 1 ? (u16)(data | 0x80) : (u16)(data & ~0x80);
        return tavo_write_phy_reg(hw, 16, data);
    }
    return status;
}

s32 tavo_set_d0_lplu_state_zv20(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u32 phpm = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_PHPM, &phpm))
        return TAVO_OK; // the PHY's power settings are not written back as 0
    if (active) {
        phpm |= kPhpmD0Lplu;
        phpm &= ~kPhpmSpdEn;
    } else {
        phpm = SmartSpeed(hw, phpm & ~kPhpmD0Lplu);
    }
    tavo_write_reg(hw, TAVO_ZV15_PHPM, phpm);
    return TAVO_OK;
}

s32 tavo_set_d3_lplu_state_zv20(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u32 phpm = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_PHPM, &phpm))
        return TAVO_OK; // left as it is
    if (active) {
        const u16 adv = hw->phy.advertised_speeds;
        if (adv == 0x0003 || adv == 0x000F || adv == 0x002F) {
            phpm |= kPhpmD3Lplu;
            phpm &= ~kPhpmSpdEn;
        }
    } else {
        phpm = SmartSpeed(hw, phpm & ~kPhpmD3Lplu);
    }
    tavo_write_reg(hw, TAVO_ZV15_PHPM, phpm);
    return TAVO_OK;
}

void tavo_config_collision_dist_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The register's other bits are kept: one that could not be read is not
    // written.
    if (tavo_modify_reg(hw, TAVO_ZV15_COLLISION, 0x000FFC00u, TAVO_COLLISION_DISTANCE << 10))
        tavo_write_flush(hw);
}
