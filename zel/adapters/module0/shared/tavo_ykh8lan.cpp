// The chipset LAN generations' operation set-up: the maker's device data the
// family keys on, the MAC, NVM and PHY parameter routines that fill the
// record's operation tables per generation, and the bus information.
#include "tavo_ykh8lan.h"

#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_ids.h"
#include "tavo_phy_paths.h"
#include "tavo_ykh8lan_nvm.h"

// Chooses, from the MAC type and the PHY ID found, which routines drive a chipset LAN part.
// tavo_init_function_pointers_ykh8lan installs the set-up hooks, so mac.type must be known by
// then. The MAC set-up writes common defaults first and lets later generations overwrite them,
// which makes the order of its assignments matter. Both PHY set-ups install register accessors
// first, use them to identify the PHY, and then add the operations that fit the type found. An
// unrecognised PHY ends in TAVO_E_PHY.
const u16 tavo_ykh_fpga_device_ids[2] = {TAVO_YKH_FPGA_TUNING_DEVICE_ID, 0x12CEu};
const u16 tavo_ykh_zgq3_mng_device_ids[2] = {0x1231u, 0x1233u};
const u16 tavo_ykh_gwq_lp_device_ids[4] = {0x1284u, 0x1285u, 0x1286u, 0x1287u};

namespace {

constexpr u32 kYkh8RxAddrCount = 6;
constexpr u32 kRxAddrCount = 7;
constexpr u32 kWkh2RxAddrCount = 5;
constexpr u32 kGwqRxAddrCount = 12;
constexpr u16 kMulticastRegisters = 32;
constexpr u32 kPhyIdAttempts = 100;
constexpr u16 kAutonegMaskFast = 0x0F;
constexpr u16 kAutonegMaskAll = 0x2F;
constexpr u32 kRevisionConfigWord = 8;
// A VLAN-tagged standard frame with its FCS: the frame size the platform
// latency values are computed for until the module sets another.
constexpr u32 kDefaultMaxFrameSize = 1522;

// The fast-Ethernet PHYs of the YKH parts: the three ZFQ IDs and one more.
bool IsFastEthernetPhy(u32 id)
{
    return id == TAVO_PHY_ID_ZFQ || id == TAVO_PHY_ID_ZFQ_2 || id == TAVO_PHY_ID_ZFQ_3 || id == TAVO_PHY_ID_ZFQ_4;
}

// The PHY table entries both PHY set-ups share.
void CommonPhyOps(tavo_hw *hw)
{
    // This runs before the PHY is probed. Address 1 is a starting value: the YKH set-up goes on to
    // call tavo_determine_phy_address, while the WKH set-up makes no such call itself.
    tavo_phy_info &phy = hw->phy;
    phy.addr = 1;
    phy.reset_delay_usec = 100;
    phy.ops.acquire = tavo_acquire_swflag_ykh8lan;
    phy.ops.release = tavo_release_swflag_ykh8lan;
    phy.ops.check_reset_block = tavo_check_reset_block_ykh8lan;
    phy.ops.get_cfg_done = tavo_get_cfg_done_ykh8lan;
    phy.ops.reset = tavo_phy_hw_reset_ykh8lan;
    phy.ops.power_up = tavo_power_up_phy_copper;
    phy.ops.power_down = tavo_power_down_phy_copper_ykh8lan;
}

} // namespace

bool tavo_is_fpga_platform_ykh8lan(u16 device_id)
{
    return device_id == tavo_ykh_fpga_device_ids[0] || device_id == tavo_ykh_fpga_device_ids[1];
}

void tavo_init_function_pointers_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->mac.ops.init_params = tavo_init_mac_params_ykh8lan;
    hw->nvm.ops.init_params = tavo_init_nvm_params_ykh8lan;
    // Generations are compared by their order in the enumeration, here and in the MAC set-up, so a
    // new type must be placed in sequence to get the right branch.
    if (hw->mac.type <= tavo_ykh10lan)
        hw->phy.ops.init_params = tavo_init_phy_params_ykh8lan;
    else
        hw->phy.ops.init_params = tavo_init_phy_params_wkhlan;
}

s32 tavo_init_mac_params_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    const tavo_mac_type type = mac.type;
    hw->phy.media_type = tavo_media_type_copper;
    mac.mcast_table_size = kMulticastRegisters;
    // This count is provisional: tavo_wkh2lan lowers it from 7 to 5 below, and types from
    // tavo_wkh_gwq on raise it to 12.
    mac.rx_addr_count = type == tavo_ykh8lan ? kYkh8RxAddrCount : kRxAddrCount;
    mac.mng_firmware_present = true;
    mac.fw_status_present = true;
    mac.mng_subsystem_valid = false;
    mac.adaptive_ipg = true;
    // A size set before this call is kept. Zero gives the default, 1522 = 1500 payload + 14 header
    // + 4 VLAN tag + 4 FCS.
    if (mac.max_frame_size == 0)
        mac.max_frame_size = kDefaultMaxFrameSize;

    mac.ops.get_bus_info = tavo_get_bus_info_ykh8lan;
    mac.ops.set_lan_id = tavo_set_lan_id_single_port;
    mac.ops.setup_link = tavo_setup_link_ykh8lan;
    mac.ops.setup_physical_interface = tavo_setup_copper_link_ykh8lan;
    mac.ops.check_for_link = tavo_check_for_copper_link_ykh8lan;
    mac.ops.get_link_up_info = tavo_get_link_up_info_ykh8lan;
    mac.ops.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    // Reset, init, counters, LEDs and manageability mode by generation.
    tavo_install_mac_ops_ykh8lan(hw);

    if (type <= tavo_ykh10lan) {
        mac.ops.blink_led = tavo_blink_led_generic;
        mac.ops.id_led_init = tavo_id_led_init_generic;
        mac.ops.setup_led = tavo_setup_led_generic;
    } else {
        // The address count and setter apply to this one type, whereas the multicast routine below
        // applies from this type on.
        if (type == tavo_wkh2lan) {
            mac.rx_addr_count = kWkh2RxAddrCount;
            mac.ops.rar_set = tavo_rar_set_wkh2lan;
        }
        if (type >= tavo_wkh2lan)
            mac.ops.update_mc_addr_list = tavo_update_mc_addr_list_wkh2lan;
        // Starts at zero so that the value is defined even if the read stores nothing; its status
        // is not looked at.
        u16 revision = 0;
        tavo_read_pci_cfg(hw, kRevisionConfigWord, &revision);
        // Types before tavo_wkh_twq keep only the low four bits: a word of 0x0021 gives revision
        // 0x21 from tavo_wkh_twq on, but 0x01 before it.
        hw->revision_id = type >= tavo_wkh_twq ? (u8)(revision & 0xFF) : (u8)(revision & 0x0F);
    }
    // Must come after the common assignments, since it replaces the address count and the copper
    // link set-up made there.
    if (type >= tavo_wkh_gwq) {
        mac.rx_addr_count = kGwqRxAddrCount;
        mac.ops.rar_set = tavo_rar_set_wkh_gwq;
        mac.ops.setup_physical_interface = tavo_setup_copper_link_wkh_gwq;
        mac.ops.set_obff_timer = tavo_set_obff_timer_wkh_gwq;
    }
    if (type == tavo_ykh8lan)
        tavo_set_tlsk_lock_loss_workaround_ykh8lan(hw, true);
    // The flag is only ever set here; for other devices it keeps the value it had.
    if (tavo_is_fpga_platform_ykh8lan(hw->device_id))
        mac.emulation_device = true;
    return TAVO_OK;
}

// The PHY kind is not known at first, so accessors are tried out: the zgq pair, then the yqd pair
// if no address is found. The ID read afterwards decides the remaining operations.
s32 tavo_init_phy_params_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    CommonPhyOps(hw);
    phy.ops.get_cable_length = tavo_get_cable_length_zgq_2;
    phy.ops.read_reg = tavo_read_phy_reg_zgq;
    phy.ops.write_reg = tavo_write_phy_reg_zgq;
    phy.ops.set_d0_lplu_state = tavo_set_d0_lplu_state_ykh8lan;
    phy.ops.set_d3_lplu_state = tavo_set_d3_lplu_state_ykh8lan;

    s32 status = tavo_determine_phy_address(hw);
    if (status != TAVO_OK) {
        phy.ops.read_reg = tavo_read_phy_reg_yqd;
        phy.ops.write_reg = tavo_write_phy_reg_yqd;
        status = tavo_determine_phy_address(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Cannot determine PHY addr. Erroring out\n");
            return status;
        }
    }
    // Cleared so that the loop does not judge an ID left from an earlier set-up.
    phy.id = 0;
    // Waits 1 ms before each read, up to 100 reads, for a PHY that does not yet give a known ID. A
    // failed read ends the set-up at once; an ID still unknown after the last try matches no
    // branch below and gives TAVO_E_PHY.
    for (u32 attempt = 0; tavo_get_phy_type_from_id(phy.id) == tavo_phy_unknown && attempt < kPhyIdAttempts;
         attempt++) {
        tavo_msec_delay(1);
        status = tavo_get_phy_id(hw);
        if (status != TAVO_OK)
            return status;
    }
    if (IsFastEthernetPhy(phy.id)) {
        phy.type = tavo_phy_zfq;
        phy.autoneg_speed_mask = kAutonegMaskFast;
        phy.ops.get_info = tavo_get_phy_info_zfq;
        phy.ops.check_polarity = tavo_check_polarity_zfq;
        phy.ops.force_speed_duplex = tavo_phy_force_speed_duplex_zfq;
    } else if (phy.id == TAVO_PHY_ID_YQD) {
        phy.type = tavo_phy_yqd;
        phy.autoneg_speed_mask = kAutonegMaskAll;
        // Set again because the address may have been found with the zgq pair, which would
        // otherwise stay installed.
        phy.ops.read_reg = tavo_read_phy_reg_yqd;
        phy.ops.write_reg = tavo_write_phy_reg_yqd;
        phy.ops.commit = tavo_phy_sw_reset_generic;
        phy.ops.get_info = tavo_get_phy_info_m88;
        phy.ops.check_polarity = tavo_check_polarity_m88;
        phy.ops.force_speed_duplex = tavo_phy_force_speed_duplex_m88;
    } else if (phy.id == TAVO_PHY_ID_ZGQ_3) {
        phy.type = tavo_phy_zgq_3;
        phy.autoneg_speed_mask = kAutonegMaskAll;
        phy.ops.read_reg_locked = tavo_read_phy_reg_zgq_locked;
        phy.ops.write_reg_locked = tavo_write_phy_reg_zgq_locked;
        phy.ops.get_info = tavo_get_phy_info_zgq;
        phy.ops.check_polarity = tavo_check_polarity_zgq;
        phy.ops.force_speed_duplex = tavo_phy_force_speed_duplex_zgq;
    } else {
        return TAVO_E_PHY;
    }
    return TAVO_OK;
}

// The accessors are installed before the workarounds and the ID reads. If this fails, the table
// stays partly filled, so the result must be checked before the PHY is used.
s32 tavo_init_phy_params_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    CommonPhyOps(hw);
    phy.ops.set_page = tavo_set_page_zgq;
    phy.ops.read_reg = tavo_read_phy_reg_ekw;
    phy.ops.read_reg_locked = tavo_read_phy_reg_ekw_locked;
    phy.ops.read_reg_page = tavo_read_phy_reg_page_ekw;
    phy.ops.write_reg = tavo_write_phy_reg_ekw;
    phy.ops.write_reg_locked = tavo_write_phy_reg_ekw_locked;
    phy.ops.write_reg_page = tavo_write_phy_reg_page_ekw;
    phy.ops.set_d0_lplu_state = tavo_set_lplu_state_wkhlan;
    phy.ops.set_d3_lplu_state = tavo_set_lplu_state_wkhlan;
    phy.autoneg_speed_mask = kAutonegMaskAll;
    // Zero means not yet identified. It is cleared before the workaround call, so a nonzero ID
    // afterwards comes from that call and the reads below are skipped.
    phy.id = 0;

    s32 status = tavo_init_phy_workarounds_wkhlan(hw);
    if (status != TAVO_OK)
        return status;
    if (phy.id == 0) {
        // This type first tries the MDIO speed already in force and changes to slow mode only if
        // the ID is unusable; the later types go to slow mode straight away.
        if (hw->mac.type == tavo_wkhlan) {
            status = tavo_get_phy_id(hw);
            if (status != TAVO_OK)
                return status;
            // 0xFFFFFFF0 is all ones with the low four bits clear. Like zero it is taken as no
            // valid ID, even though the read itself succeeded.
            if (phy.id == 0 || phy.id == 0xFFFFFFF0u) {
                status = tavo_set_mdio_slow_mode_ekw(hw);
                if (status == TAVO_OK)
                    status = tavo_get_phy_id(hw);
            }
        } else {
            status = tavo_set_mdio_slow_mode_ekw(hw);
            if (status == TAVO_OK)
                status = tavo_get_phy_id(hw);
        }
        // Catches a failure of either the slow-mode change or the ID read that follows it.
        if (status != TAVO_OK)
            return status;
    }
    phy.type = tavo_get_phy_type_from_id(phy.id);
    switch (phy.type) {
    case tavo_phy_ekw:
        phy.ops.check_polarity = tavo_check_polarity_m88;
        phy.ops.force_speed_duplex = tavo_phy_force_speed_duplex_m88;
        phy.ops.get_cable_length = tavo_get_cable_length_m88;
        phy.ops.get_info = tavo_get_phy_info_m88;
        break;
    case tavo_phy_zv17:
    case tavo_phy_zv17_b:
    case tavo_phy_zv17_c:
        // The three zv17 types share one set of operations and, unlike tavo_phy_ekw, also get a
        // commit operation.
        phy.ops.check_polarity = tavo_check_polarity_zv17;
        phy.ops.force_speed_duplex = tavo_phy_force_speed_duplex_zv17;
        phy.ops.get_cable_length = tavo_get_cable_length_zv17;
        phy.ops.get_info = tavo_get_phy_info_zv17;
        phy.ops.commit = tavo_phy_sw_reset_generic;
        break;
    default:
        return TAVO_E_PHY;
    }
    return TAVO_OK;
}

s32 tavo_get_bus_info_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_get_bus_info_pcie_generic(hw);
    // A width of zero is replaced by 1 whatever the status, so after this call the width is never
    // zero; the generic routine's status is still passed on.
    if (hw->bus.width == 0)
        hw->bus.width = 1;
    return status;
}
