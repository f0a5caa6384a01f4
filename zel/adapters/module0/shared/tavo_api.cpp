// Set-up of a shared-code record: the MAC type from the device ID, the
// generic default tables and the family installer of the MAC type, the four
// parameter set-ups; and the dispatchers that call through the tables with
// their answers for an empty slot.
#include "tavo_api.h"
#include "tavo_phy_access.h"

#include "../gbe_device_ids.h"
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_vf.h"
#include "tavo_ykh8lan.h"
#include "tavo_zv15.h"

namespace {

// The installer of each MAC type. A family's code adds its installer to this
// initialiser when it becomes part of the module; until then its MAC types keep the generic
// defaults, whose null operations do nothing and answer 0.
constexpr auto kInstallers = [] {
    struct Table {
        tavo_family_installer by_type[tavo_num_macs] = {};
    } table;
    table.by_type[tavo_zq62] = tavo_init_function_pointers_zq62;
    for (u32 type = tavo_zq63; type <= tavo_zq64; type++)
        table.by_type[type] = tavo_init_function_pointers_zq63;
    for (u32 type = tavo_zq60; type <= tavo_zq66_b; type++)
        table.by_type[type] = tavo_init_function_pointers_zq60;
    for (u32 type = tavo_zq61; type <= tavo_zq67_b; type++)
        table.by_type[type] = tavo_init_function_pointers_zq61;
    for (u32 type = tavo_zv11; type <= tavo_zv14_b; type++)
        table.by_type[type] = tavo_init_function_pointers_zv11;
    table.by_type[tavo_tv3lan] = tavo_init_function_pointers_tv3lan;
    for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
        table.by_type[type] = tavo_init_function_pointers_ykh8lan;
    for (u32 type = tavo_zv15; type <= tavo_jq84; type++)
        table.by_type[type] = tavo_init_function_pointers_zv15;
    table.by_type[tavo_zv16] = tavo_init_function_pointers_sriov_pf;
    table.by_type[tavo_jq80] = tavo_init_function_pointers_sriov_pf;
    table.by_type[tavo_jq84] = tavo_init_function_pointers_sriov_pf;
    table.by_type[tavo_jq40] = tavo_init_function_pointers_jq40;
    table.by_type[tavo_jq41] = tavo_init_function_pointers_jq40;
    table.by_type[tavo_jq63] = tavo_init_function_pointers_jq63;
    table.by_type[tavo_vfadapt] = tavo_init_function_pointers_vf;
    table.by_type[tavo_vfadapt_jq80] = tavo_init_function_pointers_vf;
    return table;
}();
tavo_family_installer g_installers[tavo_num_macs] = {};
// The table starts as the families that are part of the module.
const bool g_installers_ready = [] {
    for (u32 type = 0; type < tavo_num_macs; type++)
        g_installers[type] = kInstallers.by_type[type];
    return true;
}();

} // namespace

tavo_family_installer tavo_get_family_installer(tavo_mac_type type)
{
    return type < tavo_num_macs ? g_installers[type] : nullptr;
}

tavo_family_installer tavo_replace_family_installer(tavo_mac_type type, tavo_family_installer installer)
{
    if (type == tavo_undefined || type >= tavo_num_macs)
        return nullptr;
    const tavo_family_installer previous = g_installers[type];
    g_installers[type] = installer;
    return previous;
}

s32 tavo_set_mac_type(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const zel::gbe::DeviceIdRow *row = zel::gbe::FindDeviceId(hw->device_id);
    if (!row)
        return TAVO_E_MAC_INIT; // the type stays as it was
    hw->mac.type = (tavo_mac_type)row->mac_type;
    return TAVO_OK;
}

s32 tavo_setup_init_funcs(tavo_hw *hw, bool init_device)
{
    s32 status = tavo_set_mac_type(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: ERROR: MAC type could not be set properly.\n");
        return status;
    }
    if (!hw->register_base) {
        TAVO_DEBUGOUT("%s: ERROR: Registers not mapped\n");
        return TAVO_E_CONFIG;
    }
    tavo_init_mac_ops_generic(hw);
    tavo_init_phy_ops_generic(hw);
    tavo_init_nvm_ops_generic(hw);
    tavo_init_mbx_ops_generic(hw);
    if (hw->mac.type == tavo_undefined || hw->mac.type >= tavo_num_macs) {
        TAVO_DEBUGOUT("%s: Hardware not supported\n");
        return TAVO_E_CONFIG;
    }
    if (const tavo_family_installer installer = g_installers[hw->mac.type])
        installer(hw);
    else
        TAVO_DEBUGOUT("%s: No family operations for MAC type %u\n", (unsigned)hw->mac.type);
    if (!init_device)
        return TAVO_OK;
    status = tavo_init_mac_params(hw);
    if (status == TAVO_OK)
        status = tavo_init_nvm_params(hw);
    if (status == TAVO_OK)
        status = tavo_init_phy_params(hw);
    if (status == TAVO_OK)
        status = tavo_init_mbx_params(hw);
    return status;
}

s32 tavo_init_mac_params(tavo_hw *hw)
{
    if (!hw->mac.ops.init_params) {
        TAVO_DEBUGOUT("%s: mac.init_mac_params was NULL\n");
        return TAVO_E_CONFIG;
    }
    const s32 status = hw->mac.ops.init_params(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: MAC Initialization Error\n");
    return status;
}

s32 tavo_init_nvm_params(tavo_hw *hw)
{
    hw->nvm.write_delay_ms = 10;
    if (!hw->nvm.ops.init_params) {
        TAVO_DEBUGOUT("%s: nvm.init_nvm_params was NULL\n");
        return TAVO_E_CONFIG;
    }
    const s32 status = hw->nvm.ops.init_params(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: NVM Initialization Error\n");
    return status;
}

s32 tavo_init_phy_params(tavo_hw *hw)
{
    if (!hw->phy.ops.init_params) {
        TAVO_DEBUGOUT("%s: phy.init_phy_params was NULL\n");
        return TAVO_E_CONFIG;
    }
    const s32 status = hw->phy.ops.init_params(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: PHY Initialization Error\n");
    return status;
}

s32 tavo_init_mbx_params(tavo_hw *hw)
{
    if (!hw->mbx.ops.init_params) {
        TAVO_DEBUGOUT("%s: mbx.init_mbx_params was NULL\n");
        return TAVO_E_CONFIG;
    }
    const s32 status = hw->mbx.ops.init_params(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Mailbox Initialization Error\n");
    return status;
}

u32 tavo_ltr2ns(u16 value)
{
    // Value in bits 0-9, scale (powers of 32 ns) in bits 10-12.
    return (u32)(value & 0x3FF) << (5 * ((value >> 10) & 0x7));
}

// ---- Generic MAC defaults and the null operations ----

void tavo_init_mac_ops_generic(tavo_hw *hw)
{
    tavo_mac_operations &mac = hw->mac.ops;
    mac.init_params = tavo_null_ops_generic;
    mac.id_led_init = nullptr;
    mac.blink_led = tavo_null_ops_generic;
    mac.check_mng_mode = tavo_null_mng_mode;
    mac.check_for_link = tavo_null_ops_generic;
    mac.cleanup_led = tavo_null_ops_generic;
    mac.clear_hw_cntrs = tavo_null_mac_generic;
    mac.clear_vfta = tavo_null_mac_generic;
    mac.get_bus_info = tavo_null_ops_generic;
    mac.set_lan_id = tavo_set_lan_id_multi_port_pcie;
    mac.get_link_up_info = tavo_null_link_info;
    mac.led_on = tavo_null_ops_generic;
    mac.led_off = tavo_null_ops_generic;
    mac.update_mc_addr_list = tavo_null_update_mc;
    mac.reset_hw = tavo_null_ops_generic;
    mac.init_hw = tavo_null_ops_generic;
    mac.shutdown_serdes = nullptr;
    mac.power_up_serdes = nullptr;
    mac.setup_link = tavo_null_ops_generic;
    mac.setup_physical_interface = tavo_null_ops_generic;
    mac.setup_led = tavo_null_ops_generic;
    mac.write_vfta = tavo_null_write_vfta;
    mac.config_collision_dist = tavo_config_collision_dist_generic;
    mac.rar_set = tavo_rar_set_generic;
    mac.read_mac_addr = tavo_read_mac_addr_generic;
    mac.validate_mdi_setting = tavo_validate_mdi_setting_generic;
    mac.get_mac_addr = tavo_get_mac_addr_generic;
    mac.set_obff_timer = tavo_null_set_obff_timer;
    mac.get_thermal_sensor_data = nullptr;
    mac.init_thermal_sensor_thresh = nullptr;
    mac.acquire_swfw_sync = nullptr;
    mac.release_swfw_sync = nullptr;
}

s32 tavo_null_ops_generic(tavo_hw *)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

void tavo_null_mac_generic(tavo_hw *) {}

s32 tavo_null_link_info(tavo_hw *, u16 *, u16 *)
{
    return TAVO_OK;
}

bool tavo_null_mng_mode(tavo_hw *)
{
    return false;
}

s32 tavo_null_set_obff_timer(tavo_hw *, u32)
{
    return TAVO_OK;
}

s32 tavo_null_rar_set(tavo_hw *, u8 *, u32)
{
    return TAVO_OK;
}

s32 tavo_null_write_vfta(tavo_hw *, u32, u32)
{
    return TAVO_OK;
}

void tavo_null_update_mc(tavo_hw *, u8 *, u32) {}

s32 tavo_null_led_default(tavo_hw *, u16 *)
{
    return TAVO_OK;
}

s32 tavo_null_mac_addr(tavo_hw *, u8 *)
{
    return TAVO_OK;
}

// ---- Dispatchers ----

#define TAVO_CALL_OR(table, slot, empty, ...) ((table).ops.slot ? (table).ops.slot(hw __VA_OPT__(, ) __VA_ARGS__) : (empty))
#define TAVO_CALL_IF(table, slot, ...)                                                                               \
    do {                                                                                                               \
        if ((table).ops.slot)                                                                                          \
            (table).ops.slot(hw __VA_OPT__(, ) __VA_ARGS__);                                                           \
    } while (0)

s32 tavo_get_bus_info(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, get_bus_info, TAVO_OK);
}

void tavo_clear_vfta(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->mac, clear_vfta);
}

s32 tavo_write_vfta(tavo_hw *hw, u32 index, u32 value)
{
    return TAVO_CALL_OR(hw->mac, write_vfta, TAVO_OK, index, value);
}

void tavo_update_mc_addr_list(tavo_hw *hw, u8 *list, u32 count)
{
    TAVO_CALL_IF(hw->mac, update_mc_addr_list, list, count);
}

s32 tavo_check_for_link(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, check_for_link, TAVO_E_CONFIG);
}

bool tavo_check_mng_mode(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, check_mng_mode, false);
}

s32 tavo_reset_hw(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, reset_hw, TAVO_E_CONFIG);
}

s32 tavo_init_hw(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, init_hw, TAVO_E_CONFIG);
}

s32 tavo_setup_link(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, setup_link, TAVO_E_CONFIG);
}

s32 tavo_get_speed_and_duplex(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    return TAVO_CALL_OR(hw->mac, get_link_up_info, TAVO_E_CONFIG, speed, duplex);
}

s32 tavo_setup_led(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, setup_led, TAVO_OK);
}

s32 tavo_cleanup_led(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, cleanup_led, TAVO_OK);
}

s32 tavo_blink_led(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, blink_led, TAVO_OK);
}

s32 tavo_id_led_init(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, id_led_init, TAVO_OK);
}

s32 tavo_led_on(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, led_on, TAVO_OK);
}

s32 tavo_led_off(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, led_off, TAVO_OK);
}

void tavo_config_collision_dist(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->mac, config_collision_dist);
}

s32 tavo_rar_set(tavo_hw *hw, u8 *address, u32 index)
{
    return TAVO_CALL_OR(hw->mac, rar_set, TAVO_OK, address, index);
}

s32 tavo_validate_mdi_setting(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, validate_mdi_setting, TAVO_OK);
}

s32 tavo_get_mac_addr(tavo_hw *hw, u8 *address)
{
    return TAVO_CALL_OR(hw->mac, get_mac_addr, TAVO_OK, address);
}

void tavo_clear_hw_cntrs(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->mac, clear_hw_cntrs);
}

s32 tavo_set_obff_timer(tavo_hw *hw, u32 timer)
{
    return TAVO_CALL_OR(hw->mac, set_obff_timer, TAVO_OK, timer);
}

void tavo_power_up_fiber_serdes_link(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->mac, power_up_serdes);
}

void tavo_shutdown_fiber_serdes_link(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->mac, shutdown_serdes);
}

s32 tavo_get_thermal_sensor_data(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, get_thermal_sensor_data, TAVO_OK);
}

s32 tavo_init_thermal_sensor_thresh(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->mac, init_thermal_sensor_thresh, TAVO_OK);
}

s32 tavo_read_mac_addr(tavo_hw *hw)
{
    return hw->mac.ops.read_mac_addr ? hw->mac.ops.read_mac_addr(hw) : tavo_read_mac_addr_generic(hw);
}

s32 tavo_check_polarity(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, check_polarity, TAVO_OK);
}

s32 tavo_check_reset_block(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, check_reset_block, TAVO_OK);
}

s32 tavo_acquire_phy(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, acquire, TAVO_OK);
}

s32 tavo_cfg_on_link_up(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, cfg_on_link_up, TAVO_OK);
}

s32 tavo_get_cable_length(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, get_cable_length, TAVO_OK);
}

s32 tavo_get_phy_info(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, get_info, TAVO_OK);
}

s32 tavo_phy_hw_reset(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, reset, TAVO_OK);
}

s32 tavo_phy_commit(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->phy, commit, TAVO_OK);
}

s32 tavo_read_phy_reg(tavo_hw *hw, u32 offset, u16 *data)
{
    return TAVO_CALL_OR(hw->phy, read_reg, TAVO_OK, offset, data);
}

s32 tavo_write_phy_reg(tavo_hw *hw, u32 offset, u16 data)
{
    return TAVO_CALL_OR(hw->phy, write_reg, TAVO_OK, offset, data);
}

void tavo_release_phy(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->phy, release);
}

void tavo_power_down_phy(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->phy, power_down);
}

s32 tavo_set_d0_lplu_state(tavo_hw *hw, bool active)
{
    return TAVO_CALL_OR(hw->phy, set_d0_lplu_state, TAVO_OK, active);
}

s32 tavo_set_d3_lplu_state(tavo_hw *hw, bool active)
{
    return TAVO_CALL_OR(hw->phy, set_d3_lplu_state, TAVO_OK, active);
}

s32 tavo_power_up_phy(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->phy, power_up);
    return tavo_setup_link(hw);
}

s32 tavo_validate_nvm_checksum(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->nvm, validate, TAVO_E_CONFIG);
}

s32 tavo_update_nvm_checksum(tavo_hw *hw)
{
    return TAVO_CALL_OR(hw->nvm, update, TAVO_E_CONFIG);
}

void tavo_reload_nvm(tavo_hw *hw)
{
    TAVO_CALL_IF(hw->nvm, reload);
}

s32 tavo_read_nvm(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    return TAVO_CALL_OR(hw->nvm, read, TAVO_E_CONFIG, offset, words, data);
}

s32 tavo_write_nvm(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    return TAVO_CALL_OR(hw->nvm, write, TAVO_OK, offset, words, data);
}

s32 tavo_get_protected_block_size(tavo_hw *hw, tavo_nvm_protected_block *block, u16 *image, u32 image_size_words)
{
    return TAVO_CALL_OR(hw->nvm, get_protected_block_size, TAVO_E_CONFIG, block, image, image_size_words);
}

s32 tavo_get_protected_blocks(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 *count, u32 type_mask, u16 *image,
                              u32 image_size_words)
{
    return TAVO_CALL_OR(hw->nvm, get_protected_blocks, TAVO_E_CONFIG, blocks, count, type_mask, image,
                        image_size_words);
}

s32 tavo_read_protected_blocks(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                               u32 image_size_words)
{
    return TAVO_CALL_OR(hw->nvm, read_protected_blocks, TAVO_E_CONFIG, blocks, count, image, image_size_words);
}

s32 tavo_write_protected_blocks(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                                u32 image_size_words)
{
    return TAVO_CALL_OR(hw->nvm, write_protected_blocks, TAVO_E_CONFIG, blocks, count, image, image_size_words);
}

// ---- Direct entries ----

s32 tavo_write_8bit_ctrl_reg(tavo_hw *hw, u32 reg, u32 offset, u8 data)
{
    return tavo_write_8bit_ctrl_reg_generic(hw, reg, offset, data);
}

s32 tavo_disable_pcie_master(tavo_hw *hw)
{
    return tavo_disable_pcie_master_generic(hw);
}

void tavo_update_adaptive(tavo_hw *hw)
{
    tavo_update_adaptive_generic(hw);
}

void tavo_reset_adaptive(tavo_hw *hw)
{
    tavo_reset_adaptive_generic(hw);
}

s32 tavo_force_mac_fc(tavo_hw *hw)
{
    return tavo_force_mac_fc_generic(hw);
}

u32 tavo_hash_mc_addr(tavo_hw *hw, u8 *mc_addr)
{
    return tavo_hash_mc_addr_generic(hw, mc_addr);
}

s32 tavo_read_pba_num(tavo_hw *hw, u32 *pba_num)
{
    return tavo_read_pba_num_generic(hw, pba_num);
}

s32 tavo_read_pba_length(tavo_hw *hw, u32 *pba_num_size)
{
    return tavo_read_pba_length_generic(hw, pba_num_size);
}

s32 tavo_read_pba_string(tavo_hw *hw, u8 *pba_num, u32 pba_num_size)
{
    return tavo_read_pba_string_generic(hw, pba_num, pba_num_size);
}

s32 tavo_mng_enable_host_if(tavo_hw *hw)
{
    return tavo_mng_enable_host_if_generic(hw);
}

s32 tavo_mng_write_cmd_header(tavo_hw *hw, tavo_host_mng_command_header *header)
{
    return tavo_mng_write_cmd_header_generic(hw, header);
}

s32 tavo_mng_host_if_write(tavo_hw *hw, u8 *buffer, u16 length, u16 offset, u8 *sum)
{
    return tavo_mng_host_if_write_generic(hw, buffer, length, offset, sum);
}

s32 tavo_mng_write_dhcp_info(tavo_hw *hw, u8 *buffer, u16 length)
{
    return tavo_mng_write_dhcp_info_generic(hw, buffer, length);
}

bool tavo_enable_tx_pkt_filtering(tavo_hw *hw)
{
    return tavo_enable_tx_pkt_filtering_generic(hw);
}

s32 tavo_check_downshift(tavo_hw *hw)
{
    return tavo_check_downshift_generic(hw);
}

s32 tavo_read_tlsk_reg(tavo_hw *hw, u32 offset, u16 *data)
{
    return tavo_read_tlsk_reg_generic(hw, offset, data);
}

s32 tavo_write_tlsk_reg(tavo_hw *hw, u32 offset, u16 data)
{
    return tavo_write_tlsk_reg_generic(hw, offset, data);
}
