// The ZV15 family's hooks and media: the installer, the MAC and PHY parameter
// set-ups (shared with the JQ40 and JQ63 families), media detection with the
// SFP module, PHY discovery over MDIO or the serial interface, the PHY
// semaphore of each port and the PHY binding by identifier.
#include "tavo_zv15.h"

#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_ids.h"
#include "tavo_phy_paths.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

// These values are the two-bit link-mode field of CTRL_EXT once shifted down, so they can be
// compared with LinkMode() and shifted back up when the mode is rewritten.
constexpr u32 kLinkModeCopper = 0;
constexpr u32 kLinkMode1000BaseKx = 1;
constexpr u32 kLinkModeSgmii = 2;
constexpr u32 kLinkModeSerdes = 3;
// Bit 31 has the same meaning in MDIC and MDICNFG, and so does the five-bit PHY address in bits
// 21-25. One set of masks therefore serves both registers; 0x80200000 means the destination bit
// set and address 1.
constexpr u32 kMdicDestination = 0x80000000u;
constexpr u32 kMdicPhyMask = 0x03E00000u;
constexpr u32 kMdicPhyShift = 21;

// Byte 0 of the module gives one of these identifiers, and byte 6 gives the flag bits below. The
// flags may be combined, so the order in which they are tested decides the media.
constexpr u8 kSfpIdentifierOnBoard = 0x02;
constexpr u8 kSfpIdentifierSfp = 0x03;
constexpr u8 kSfp1000BaseSx = 0x01;
constexpr u8 kSfp1000BaseLx = 0x02;
constexpr u8 kSfp1000BaseT = 0x08;
constexpr u8 kSfp100BaseFx = 0x20;

// The emulation platforms of the family: one for ZV15, ZV16, ZV20 and JQ40,
// two for JQ80.
constexpr u16 kFpgaDeviceIds[] = {0x12D6, 0x12E8, 0x12FC, 0x1306, 0x1307, 0x132A};

u32 LinkMode(u32 ctrl_ext)
{
    // For example, 0x00800000 gives 2, which is SGMII.
    return (ctrl_ext & TAVO_CTRL_EXT_LINK_MODE_MASK) >> TAVO_CTRL_EXT_LINK_MODE_SHIFT;
}

tavo_dev_spec_zv15 &Family(tavo_hw *hw)
{
    return hw->family_data.zv15;
}

// The PHY table of the family: each group's PHY type and routines. A routine
// left empty is not set by the binding.
using PhyRoutine = s32 (*)(tavo_hw *);
using LpluRoutine = s32 (*)(tavo_hw *, bool);
// Adding a PHY takes one constant of this type and one test in GroupOf. An empty entry leaves the
// hook at whatever was installed before, so it does not clear it.
struct PhyGroup {
    tavo_phy_type type;
    PhyRoutine polarity, info, cable_length, force_speed_duplex;
    LpluRoutine d0_lplu, d3_lplu;
};

constexpr PhyGroup kVt70qGroup = {tavo_phy_vt70q,
                                  tavo_check_polarity_m88,
                                  tavo_get_phy_info_m88,
                                  tavo_get_cable_length_m88_gen2,
                                  tavo_phy_force_speed_duplex_m88,
                                  tavo_set_d0_lplu_state_zv20,
                                  tavo_set_d3_lplu_state_zv20};
// Differs from kM88Group only in the cable-length routine. Both carry the type tavo_phy_m88, so
// later tests on phy.type cannot tell them apart and have to look at phy.id.
constexpr PhyGroup kM88Gen2Group = {tavo_phy_m88,
                                    tavo_check_polarity_m88,
                                    tavo_get_phy_info_m88,
                                    tavo_get_cable_length_m88_gen2,
                                    tavo_phy_force_speed_duplex_m88,
                                    nullptr,
                                    nullptr};
constexpr PhyGroup kM88Group = {tavo_phy_m88,
                                tavo_check_polarity_m88,
                                tavo_get_phy_info_m88,
                                tavo_get_cable_length_m88,
                                tavo_phy_force_speed_duplex_m88,
                                nullptr,
                                nullptr};
constexpr PhyGroup kZv20Group = {tavo_phy_zv20,
                                 tavo_check_polarity_zv17,
                                 tavo_get_phy_info_zv17,
                                 tavo_get_cable_length_zv17,
                                 tavo_phy_force_speed_duplex_zv17,
                                 tavo_set_d0_lplu_state_zv20,
                                 tavo_set_d3_lplu_state_zv20};
constexpr PhyGroup kZgq3Group = {tavo_phy_zgq_3,
                                 tavo_check_polarity_zgq,
                                 tavo_get_phy_info_zgq,
                                 tavo_get_cable_length_zgq_2,
                                 tavo_phy_force_speed_duplex_zgq,
                                 tavo_set_d0_lplu_state_zv15,
                                 tavo_set_d3_lplu_state_generic};
// Only the low-power link-up routines are given. The polarity, information, cable-length and
// forcing hooks keep their earlier values after a QZT PHY is bound.
constexpr PhyGroup kQztGroup = {
    tavo_phy_qzt, nullptr, nullptr, nullptr, nullptr, tavo_set_d0_lplu_state_jq63, tavo_set_d3_lplu_state_jq63};

// The group of a PHY identifier; none for an identifier the family does not
// know. Only the identifiers listed here: another M88-class identifier is a
// PHY this family was never fitted with, and its routines are not assumed.
const PhyGroup *GroupOf(u32 id)
{
    if (id == TAVO_ZV15_PHY_VT70Q)
        return &kVt70qGroup;
    // Tested before the two exact M88 identifiers, so an identifier accepted by both tests would
    // get the gen2 cable-length routine.
    if (TAVO_PHY_IS_M88_GEN2(id))
        return &kM88Gen2Group;
    if (id == TAVO_ZV15_PHY_M88_0CC0 || id == TAVO_ZV15_PHY_M88_0CD0)
        return &kM88Group;
    if (id == TAVO_ZV15_PHY_ZV20_A || id == TAVO_ZV15_PHY_ZV20_B)
        return &kZv20Group;
    if (id == TAVO_ZV15_PHY_ZGQ3_A || id == TAVO_ZV15_PHY_ZGQ3_B)
        return &kZgq3Group;
    if (id == TAVO_ZV15_PHY_QZT)
        return &kQztGroup;
    // tavo_bind_phy_zv15 turns this into TAVO_E_PHY before it changes the PHY type or any hook.
    return nullptr;
}

template <typename Routine> void SetIfGiven(Routine &slot, Routine routine)
{
    if (routine)
        slot = routine;
}

} // namespace

// An exact match against the list. The answer is stored in mac.emulation_device and later makes
// the PHY set-up skip the semaphore and the identifier read.
bool tavo_is_fpga_platform_zv15(u16 device_id)
{
    for (u16 id : kFpgaDeviceIds) {
        if (id == device_id)
            return true;
    }
    return false;
}

// ---- Installer ----

void tavo_init_function_pointers_zv15(tavo_hw *hw)
{
    // Only the set-up entry points are placed here; the working hooks appear when those run. The
    // MAC set-up has to run before the PHY set-up, which reads the media type and the emulation
    // flag that it leaves behind.
    TAVO_DEBUGFUNC();
    hw->mac.ops.init_params = tavo_init_mac_params_zv15;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zv15;
    hw->phy.ops.init_params = tavo_init_phy_params_zv15;
    hw->mbx.ops.init_params = tavo_null_ops_generic;
}

// ---- MAC parameters ----

s32 tavo_init_mac_params_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 type = hw->mac.type;
    // Comes first because the choice of setup_physical_interface below depends on phy.media_type.
    tavo_get_media_type_zv15(hw);

    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 16;
    // The receive address count starts at 16 and is raised by type: 24 for ZV16 and ZV20, 32 for
    // JQ80 and JQ84. ZV15 alone gets no unicast table.
    hw->mac.unicast_table_size = type == tavo_zv15 ? 0 : 128;
    if (type == tavo_zv16 || type == tavo_zv20)
        hw->mac.rx_addr_count = 24;
    else if (type == tavo_jq80 || type == tavo_jq84)
        hw->mac.rx_addr_count = 32;
    // This and the other range tests on the type rely on the order of the enumerators, so a new
    // MAC type has to be placed with these comparisons in mind.
    if (type >= tavo_jq80)
        Family(hw).eee_disable = false;
    if (type >= tavo_jq40)
        Family(hw).clear_semaphore_once = true;
    hw->mac.mng_firmware_present = true;
    hw->mac.fw_status_present = true;
    // A mode field other than zero counts as a valid management subsystem.
    hw->mac.mng_subsystem_valid = (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_MODE_MASK) != 0;

    tavo_mac_operations &mac = hw->mac.ops;
    mac.get_bus_info = tavo_get_bus_info_pcie_generic;
    mac.reset_hw = type <= tavo_zv16 ? tavo_reset_hw_zv15 : tavo_reset_hw_zv20;
    if (type == tavo_jq40 || type == tavo_jq41)
        mac.init_hw = tavo_init_hw_jq40;
    else if (type == tavo_jq63)
        mac.init_hw = tavo_init_hw_jq63;
    else
        mac.init_hw = tavo_init_hw_zv15;
    mac.setup_link = tavo_setup_link_generic;
    // JQ63 gets its copper set-up whatever media was detected; the other types choose between
    // copper and serdes.
    if (type == tavo_jq63)
        mac.setup_physical_interface = tavo_setup_copper_link_jq63;
    else
        mac.setup_physical_interface = hw->phy.media_type == tavo_media_type_copper ? tavo_setup_copper_link_zv15
                                                                                   : tavo_setup_serdes_link_zv15;
    mac.shutdown_serdes = tavo_shutdown_serdes_link_zv15;
    mac.power_up_serdes = tavo_power_up_serdes_link_zv15;
    mac.check_for_link = tavo_check_for_link_zv15;
    mac.read_mac_addr = tavo_read_mac_addr_zv15;
    mac.config_collision_dist = tavo_config_collision_dist_zv15;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    if (type == tavo_jq80 || type == tavo_jq84) {
        mac.write_vfta = tavo_write_vfta_jq80;
        mac.clear_vfta = tavo_clear_vfta_jq80;
    } else {
        mac.write_vfta = tavo_write_vfta_generic;
        mac.clear_vfta = tavo_clear_vfta_generic;
    }
    if (type >= tavo_zv20)
        mac.validate_mdi_setting = tavo_validate_mdi_setting_crossover_generic;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.blink_led = tavo_blink_led_generic;
    mac.setup_led = tavo_setup_led_generic;
    mac.cleanup_led = tavo_cleanup_led_generic;
    mac.led_on = tavo_led_on_generic;
    mac.led_off = tavo_led_off_generic;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zv15;
    mac.get_link_up_info = tavo_get_link_up_info_zv15;
    mac.get_thermal_sensor_data = tavo_get_thermal_sensor_data_generic;
    mac.init_thermal_sensor_thresh = tavo_init_thermal_sensor_thresh_generic;
    // Acquire and release are installed as a pair from the same family, because both must work on
    // the same semaphore. tavo_acquire_phy_zv15 and tavo_release_phy_zv15 go through these two
    // hooks.
    if (type == tavo_jq40 || type == tavo_jq41) {
        mac.acquire_swfw_sync = tavo_acquire_swfw_sync_jq40;
        mac.release_swfw_sync = tavo_release_swfw_sync_jq40;
    } else if (type == tavo_jq63) {
        mac.acquire_swfw_sync = tavo_acquire_swfw_sync_jq63;
        mac.release_swfw_sync = tavo_release_swfw_sync_jq63;
    } else {
        mac.acquire_swfw_sync = tavo_acquire_swfw_sync_zv15;
        mac.release_swfw_sync = tavo_release_swfw_sync_zv15;
    }
    hw->mac.emulation_device = tavo_is_fpga_platform_zv15(hw->device_id);
    // This hook is optional; nothing in this routine installs it, so it runs only if it was set
    // beforehand.
    if (mac.set_lan_id)
        mac.set_lan_id(hw);
    return TAVO_OK;
}

// ---- Media ----

bool tavo_sgmii_active_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return Family(hw).sgmii_active;
}

// Tells whether an SGMII PHY is reached over MDIO, from the destination bit: in MDIC on ZV15 and
// ZV16, in MDICNFG on the later types listed. A type outside the list, such as JQ63, counts as not
// on MDIO.
bool tavo_sgmii_uses_mdio_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    switch (hw->mac.type) {
    case tavo_zv15:
    case tavo_zv16:
        return (tavo_read_reg(hw, TAVO_MDIC) & kMdicDestination) != 0;
    case tavo_zv20:
    case tavo_jq80:
    case tavo_jq84:
    case tavo_jq40:
    case tavo_jq41:
        return (tavo_read_reg(hw, TAVO_ZV15_MDICNFG) & kMdicDestination) != 0;
    default:
        return false;
    }
}

s32 tavo_get_media_type_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Both flags are cleared first so that a repeated detection does not keep the result of a
    // module that was there before.
    Family(hw).sgmii_active = false;
    Family(hw).module_plugged = false;
    // The link mode decides the media: one that could not be read decides
    // nothing (it is not taken as mode 0, copper).
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_CONFIG;
    const u32 link_mode = LinkMode(ctrl_ext);
    if (link_mode == kLinkMode1000BaseKx) {
        hw->phy.media_type = tavo_media_type_internal_serdes;
        return TAVO_OK;
    }
    if (link_mode == kLinkModeCopper) {
        hw->phy.media_type = tavo_media_type_copper;
        return TAVO_OK;
    }
    // SGMII over MDIO is settled here as copper. SGMII without MDIO and the serdes mode go on to
    // ask the module itself.
    if (link_mode == kLinkModeSgmii && tavo_sgmii_uses_mdio_zv15(hw)) {
        hw->phy.media_type = tavo_media_type_copper;
        Family(hw).sgmii_active = true;
        return TAVO_OK;
    }
    const s32 status = tavo_set_sfp_media_type_zv15(hw);
    // When the module cannot be read or is not recognised, the link mode decides alone: SGMII
    // gives copper with SGMII active, serdes gives internal serdes. The probe's status is passed
    // on, so an unrecognised module still returns TAVO_OK while a failed read returns its error
    // with a media type already chosen.
    if (status != TAVO_OK || hw->phy.media_type == tavo_media_type_unknown) {
        hw->phy.media_type = tavo_media_type_internal_serdes;
        if (link_mode == kLinkModeSgmii) {
            hw->phy.media_type = tavo_media_type_copper;
            Family(hw).sgmii_active = true;
        }
        return status;
    }
    if (Family(hw).eth_flags & kSfp100BaseFx)
        return TAVO_OK; // the link mode stays as it is
    // Brings the link mode into line with the module. For a 1000BASE-T module found in serdes
    // mode, wanted is 2, so the field changes from 0x00C00000 to 0x00800000 and the other bits
    // stay as read.
    const u32 wanted = hw->phy.media_type == tavo_media_type_copper ? kLinkModeSgmii : kLinkModeSerdes;
    // The link mode is written over the register as read; one that could not
    // be read is left alone rather than written back as the bits of 0.
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_CONFIG;
    ctrl_ext = (ctrl_ext & ~TAVO_CTRL_EXT_LINK_MODE_MASK) | (wanted << TAVO_CTRL_EXT_LINK_MODE_SHIFT);
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    return TAVO_OK;
}

// Reads the module over I2C and sets the media type, sgmii_active, module_plugged and eth_flags.
// If a read fails the media type is left untouched, and the caller chooses one from the link mode.
s32 tavo_set_sfp_media_type_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_PHY; // the module cannot be reached without the I2C enable
    // Lowers the module's power-down line and turns on I2C. The flush pushes the write out before
    // the first byte is requested.
    tavo_write_reg(hw, TAVO_CTRL_EXT, (ctrl_ext & ~TAVO_CTRL_EXT_SDP3_DATA) | TAVO_CTRL_EXT_I2C_ENABLED);
    tavo_write_flush(hw);

    u8 identifier = 0;
    s32 status = TAVO_OK;
    // Up to three tries, with 100 ms after each failure, so a module that does not answer costs at
    // least 300 ms here.
    for (u32 attempt = 0; attempt < 3; attempt++) {
        status = tavo_read_sfp_data_byte(hw, 0, &identifier);
        if (status == TAVO_OK)
            break;
        tavo_msec_delay(100);
    }
    // The flags are fetched only once the identifier has been read; both reads must succeed for
    // the module to be classified.
    if (status == TAVO_OK)
        status = tavo_read_sfp_data_byte(hw, 6, &Family(hw).eth_flags);
    if (status == TAVO_OK) {
        // An unfamiliar identifier is not an error: the status stays TAVO_OK, the media becomes
        // unknown and module_plugged stays false.
        if (identifier != kSfpIdentifierOnBoard && identifier != kSfpIdentifierSfp) {
            hw->phy.media_type = tavo_media_type_unknown;
        } else {
            Family(hw).module_plugged = true;
            const u8 flags = Family(hw).eth_flags;
            // The first match wins: flags 0x09 (SX and 1000BASE-T) give internal serdes without
            // SGMII. 100BASE-FX differs from SX and LX in that SGMII is marked active although the
            // media is internal serdes.
            if (flags & (kSfp1000BaseSx | kSfp1000BaseLx)) {
                hw->phy.media_type = tavo_media_type_internal_serdes;
            } else if (flags & kSfp100BaseFx) {
                Family(hw).sgmii_active = true;
                hw->phy.media_type = tavo_media_type_internal_serdes;
            } else if (flags & kSfp1000BaseT) {
                Family(hw).sgmii_active = true;
                hw->phy.media_type = tavo_media_type_copper;
            } else {
                hw->phy.media_type = tavo_media_type_unknown;
                TAVO_DEBUGOUT("%s: PHY module has not been recognized\n");
            }
        }
    }
    // The register goes back as it was, the module powered.
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext & ~TAVO_CTRL_EXT_SDP3_DATA);
    return status;
}

// ---- PHY parameters ----

s32 tavo_init_phy_params_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_operations &phy = hw->phy.ops;
    phy.read_i2c_byte = tavo_read_i2c_byte_generic;
    phy.write_i2c_byte = tavo_write_i2c_byte_generic;
    // Without copper media there is no PHY to drive. Only the I2C hooks are set, and the reset,
    // semaphore and register hooks are left alone.
    if (hw->phy.media_type != tavo_media_type_copper) {
        hw->phy.type = tavo_phy_none;
        return TAVO_OK;
    }
    // The speeds the PHY may advertise are set with its routines (step 8).
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper_zv15;
    phy.acquire = tavo_acquire_phy_zv15;
    phy.release = tavo_release_phy_zv15;
    phy.check_reset_block = tavo_check_reset_block_generic;
    phy.commit = tavo_phy_sw_reset_generic;
    phy.get_cfg_done = tavo_get_cfg_done_zv15;
    hw->phy.reset_delay_usec = 100;

    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_PHY;
    // The I2C enable follows the way the PHY is attached: on for SGMII, off otherwise. The reset
    // routine is chosen by the same flag.
    if (Family(hw).sgmii_active) {
        phy.reset = tavo_phy_hw_reset_sgmii_zv15;
        ctrl_ext |= TAVO_CTRL_EXT_I2C_ENABLED;
    } else {
        phy.reset = tavo_phy_hw_reset_generic;
        ctrl_ext &= ~TAVO_CTRL_EXT_I2C_ENABLED;
    }
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    // Must come before the access routines are chosen: on ZV20 it may set the MDICNFG destination
    // bit, which tavo_set_phy_access_zv15 reads to decide between MDIO and the serial interface.
    tavo_reset_mdicnfg_zv20(hw);

    tavo_set_phy_access_zv15(hw);

    s32 status;
    if (hw->mac.emulation_device) {
        // An emulation platform gets do-nothing semaphore hooks in place of the ones set above,
        // and its PHY address is determined without tavo_get_phy_id_zv15.
        phy.acquire = tavo_null_ops_generic;
        phy.release = tavo_null_phy_generic;
        tavo_determine_phy_address(hw);
        status = TAVO_OK;
    } else {
        status = tavo_get_phy_id_zv15(hw);
    }

    // Binding goes by whatever phy.id now holds, even if the identification failed. An unknown
    // identifier ends the set-up here; otherwise the identification's status is kept for the final
    // return.
    const s32 bound = tavo_bind_phy_zv15(hw);
    if (bound != TAVO_OK)
        return bound;

    const u32 id = hw->phy.id;
    if (hw->phy.type == tavo_phy_m88) {
        if (id == TAVO_ZV15_PHY_M88_0C90) {
            // Register 22 is written before register 16 is read, and bits 7-9 of the result are
            // the mode: 0x0100 gives 2 and 0x0180 gives 3. Either value replaces the
            // check_for_link hook that the MAC set-up installed, so the MAC set-up must not run
            // after this.
            s32 st = tavo_write_phy_reg(hw, 22, 2);
            if (st != TAVO_OK)
                return st;
            u16 data = 0;
            st = tavo_read_phy_reg(hw, 16, &data);
            if (st != TAVO_OK)
                return st;
            const u16 mode = (u16)((data >> 7) & 0x7);
            if (mode == 2 || mode == 3)
                hw->mac.ops.check_for_link = tavo_check_for_link_media_swap;
        }
        if (id == TAVO_ZV15_PHY_Q88E1512) {
            const s32 st = tavo_initialize_Q88E1512_phy(hw);
            if (st != TAVO_OK)
                return st;
        }
        if (id == TAVO_ZV15_PHY_Q88E1543)
            return tavo_initialize_Q88E1543_phy(hw);
    }
    return status;
}

void tavo_set_phy_access_zv15(tavo_hw *hw)
{
    const u32 type = hw->mac.type;
    tavo_phy_operations &phy = hw->phy.ops;
    // This test comes before those on the MAC type, so an SGMII PHY off MDIO uses the serial
    // routines on every type. The flag and the destination bit must be settled by now.
    if (Family(hw).sgmii_active && !tavo_sgmii_uses_mdio_zv15(hw)) {
        phy.read_reg = tavo_read_phy_reg_sgmii_zv15;
        phy.write_reg = tavo_write_phy_reg_sgmii_zv15;
    } else if (type >= tavo_zv20 && type <= tavo_jq84) {
        phy.read_reg = tavo_read_phy_reg_zv20;
        phy.write_reg = tavo_write_phy_reg_zv20;
    } else if (type == tavo_jq40 || type == tavo_jq41) {
        phy.read_reg = tavo_read_phy_reg_vt70q;
        phy.write_reg = tavo_write_phy_reg_vt70q;
    } else if (type == tavo_jq63) {
        // Clause-22 registers under the PHY semaphore, and the 2.5-gigabit
        // PHY's clause-45 registers (device in bits 16-23) as well.
        phy.read_reg = tavo_read_phy_reg_qzt;
        phy.write_reg = tavo_write_phy_reg_qzt;
    } else {
        phy.read_reg = tavo_read_phy_reg_zgq;
        phy.write_reg = tavo_write_phy_reg_zgq;
    }
}

// The speeds the copper PHY may advertise, then the PHY's type and its
// polarity, PHY information, cable-length, forcing and low-power link-up
// routines by the identifier read; -2 for an identifier the family does not
// know. Nothing is written to the PHY or the MAC.
s32 tavo_bind_phy_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Set before the lookup, so the mask is in place even when the identifier is unknown. JQ63
    // adds bit 7 (0x80) to the common 0x2F.
    hw->phy.autoneg_speed_mask = hw->mac.type == tavo_jq63 ? 0xAF : 0x2F;
    const PhyGroup *group = GroupOf(hw->phy.id);
    if (!group)
        return TAVO_E_PHY;
    tavo_phy_operations &ops = hw->phy.ops;
    hw->phy.type = group->type;
    SetIfGiven(ops.check_polarity, group->polarity);
    SetIfGiven(ops.get_info, group->info);
    SetIfGiven(ops.get_cable_length, group->cable_length);
    SetIfGiven(ops.force_speed_duplex, group->force_speed_duplex);
    SetIfGiven(ops.set_d0_lplu_state, group->d0_lplu);
    SetIfGiven(ops.set_d3_lplu_state, group->d3_lplu);
    return TAVO_OK;
}

// Finds the PHY's address by one of three ways (fixed, from the MDIO register, or by search),
// stores it in phy.addr and then has tavo_get_phy_id read the identifier.
s32 tavo_get_phy_id_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type == tavo_jq84)
        tavo_get_phy_id(hw);
    if (!Family(hw).sgmii_active) {
        // A PHY not attached by SGMII is taken to be at address 1.
        hw->phy.addr = 1;
        return tavo_get_phy_id(hw);
    }
    if (tavo_sgmii_uses_mdio_zv15(hw)) {
        u32 reg;
        switch (hw->mac.type) {
        case tavo_zv15:
        case tavo_zv16:
            reg = TAVO_MDIC;
            break;
        case tavo_zv20:
        case tavo_jq80:
        case tavo_jq84:
        case tavo_jq40:
        case tavo_jq41:
            reg = TAVO_ZV15_MDICNFG;
            break;
        default:
            return TAVO_E_PHY;
        }
        // An address that could not be read is not taken as address 0.
        u32 value = 0;
        if (!tavo_read_reg_checked(hw, reg, &value))
            return TAVO_E_PHY;
        // For example, 0x80200000 masked gives 0x00200000, and shifted by 21 gives address 1.
        hw->phy.addr = (value & kMdicPhyMask) >> kMdicPhyShift;
        return tavo_get_phy_id(hw);
    }

    // Over the serial interface: power the module and look for the Quillon
    // OUI at addresses 1 to 7.
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_PHY;
    // Lowers the module's power-down line and gives it 300 ms before the first register read. The
    // value as read is kept in ctrl_ext for the end.
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext & ~TAVO_CTRL_EXT_SDP3_DATA);
    tavo_write_flush(hw);
    tavo_msec_delay(300);
    s32 status = TAVO_OK;
    u32 address = 1;
    // An unreadable address does not stop the search. Register 2 holds the upper half of the
    // identifier, so 0x0141 matches identifiers such as 0x01410CC0. On a match the loop ends with
    // phy.addr at that address.
    for (; address < 8; address++) {
        hw->phy.addr = address;
        u16 id1 = 0;
        status = tavo_read_phy_reg_sgmii_zv15(hw, 2, &id1);
        if (status == TAVO_OK) {
            TAVO_DEBUGOUT("%s: Vendor ID 0x%08X read at address %u\n", (unsigned)id1, (unsigned)address);
            if (id1 == 0x0141)
                break;
        } else {
            TAVO_DEBUGOUT("%s: PHY address %u was unreadable\n", (unsigned)address);
        }
    }
    // The counter reaches 8 only when no address matched. The status is set here because the last
    // read may have succeeded with another vendor's value.
    if (address == 8) {
        hw->phy.addr = 0;
        status = TAVO_E_PHY;
    } else {
        status = tavo_get_phy_id(hw);
    }
    // Reached by both outcomes, so the power-down line returns to its earlier state whether or not
    // a PHY was found.
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    return status;
}

// ---- The PHY semaphore of each port ----

static u16 PhySemaphoreMask(const tavo_hw *hw)
{
    // One bit per port: functions 0 to 3 give 0x02, 0x04, 0x20 and 0x40. The bits are not a simple
    // shift of the function number, and a number above 3 falls back to the mask of function 0.
    switch (hw->bus.func) {
    case 1:
        return 0x04;
    case 2:
        return 0x20;
    case 3:
        return 0x40;
    default:
        return 0x02;
    }
}

// Takes this port's PHY bit through the MAC's hook, or through the ZV15 routine when no hook is
// installed yet. A successful call must be matched by tavo_release_phy_zv15.
s32 tavo_acquire_phy_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.ops.acquire_swfw_sync)
        return tavo_acquire_swfw_sync_zv15(hw, PhySemaphoreMask(hw));
    return hw->mac.ops.acquire_swfw_sync(hw, PhySemaphoreMask(hw));
}

// Works out the mask again from bus.func, so the function number and the hooks must not change
// while the semaphore is held.
void tavo_release_phy_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.ops.release_swfw_sync)
        tavo_release_swfw_sync_zv15(hw, PhySemaphoreMask(hw));
    else
        hw->mac.ops.release_swfw_sync(hw, PhySemaphoreMask(hw));
}

s32 tavo_phy_hw_reset_sgmii_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    TAVO_DEBUGOUT("%s: Soft resetting SGMII attached PHY...\n");
    // With no write routine installed the reset is skipped and reported as done.
    if (!hw->phy.ops.write_reg)
        return TAVO_OK;
    s32 status = tavo_write_phy_reg(hw, 27, 0x8084);
    if (status != TAVO_OK)
        return status;
    // The commit runs only after register 27 was written. A Q88E1512 is then initialised again,
    // which depends on phy.id having been read earlier.
    status = tavo_phy_commit(hw);
    if (status == TAVO_OK && hw->phy.id == TAVO_ZV15_PHY_Q88E1512)
        status = tavo_initialize_Q88E1512_phy(hw);
    return status;
}

// ---- EMI registers and the MDICNFG reset ----

s32 __tavo_access_emi_reg(tavo_hw *hw, u16 address, u16 *data, bool read)
{
    TAVO_DEBUGFUNC();
    // Indirect access: register 16 selects the address and register 17 carries the data, so the
    // address has to go first and nothing may change register 16 in between. If the first write
    // fails, data is left alone.
    s32 status = tavo_write_phy_reg(hw, 16, address);
    if (status != TAVO_OK)
        return status;
    return read ? tavo_read_phy_reg(hw, 17, data) : tavo_write_phy_reg(hw, 17, *data);
}

s32 tavo_read_emi_reg(tavo_hw *hw, u16 address, u16 *data)
{
    TAVO_DEBUGFUNC();
    return __tavo_access_emi_reg(hw, address, data, true);
}

s32 tavo_reset_mdicnfg_zv20(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Applies only to ZV20 with SGMII active; in other cases it succeeds without touching the NVM
    // or the register.
    if (hw->mac.type != tavo_zv20 || !Family(hw).sgmii_active)
        return TAVO_OK;
    // Start of the port's NVM section: 0, 0x80, 0xC0 and 0x100 for functions 0 to 3. With the
    // offset 0x24, function 1 reads word 0xA4.
    const u16 section = hw->bus.func == 0 ? 0 : (u16)(0x40 * hw->bus.func + 0x40);
    u16 word = 0;
    const s32 status = tavo_read_nvm(hw, (u16)(section + 0x24), 1, &word);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        return status;
    }
    // The bits are set over the register as read; one that could not be read
    // is not written back as the bits of 0.
    u32 mdicnfg = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_MDICNFG, &mdicnfg))
        return TAVO_E_PHY;
    // Word bit 2 sets register bit 31, the MDIO destination, and word bit 3 sets bit 30. A word of
    // 0x000C sets both. A clear word bit leaves the register bit as it was, so nothing is cleared
    // here.
    if (word & 0x0004)
        mdicnfg |= 0x80000000u;
    if (word & 0x0008)
        mdicnfg |= 0x40000000u;
    tavo_write_reg(hw, TAVO_ZV15_MDICNFG, mdicnfg);
    return TAVO_OK;
}
