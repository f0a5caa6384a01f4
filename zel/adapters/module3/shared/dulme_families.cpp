// The initialiser of each MAC type: the generic set, then the family's own
// rows (slot, routine) in order; WQ72 starts from WQ70 and the embedded
// variants from WQ72. A row whose routine a later family issue brings is
// pending and leaves the slot as the generic set filled it.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72_api.h"
#include "dulme_wq72em_api.h"
#include "../dulme_wq72_roles.h"

namespace {

using Apply = void (*)(dulme_hw *);

// Fills the operation tables of a dulme_hw for one MAC type by laying lists of changes over a
// generic set. An initialiser runs the generic routines, stores the sizes with SetQueueCounts and
// lets ApplyRows call the rows in table order, so a later row overwrites an earlier one. WQ72
// first runs the whole WQ70 initialiser and the embedded variants the whole WQ72 one, which is why
// many of their rows replace or empty inherited slots. Steps choose by mac.type, device_id and
// revision_id, so these must be set before an initialiser is called.
struct FamilyRow {
    // The two strings only describe the row; ApplyRows does not read them, so they must be kept in
    // step with the routine by hand.
    const char *slot;
    const char *routine;
    Apply apply; // null: pending
};

// First row of both the ZV59 and the WQ70 table, so the rows after it may replace what it sets.
// WQ72 and the embedded variants receive it through WQ70.
void SetGen2Rows(dulme_hw *hw)
{
    hw->mac.ops.enable_relaxed_ordering = dulme_enable_relaxed_ordering_gen2;
    hw->mac.ops.disable_sec_rx_path = dulme_disable_sec_rx_path_generic;
    hw->mac.ops.enable_sec_rx_path = dulme_enable_sec_rx_path_generic;
    hw->mac.ops.check_link = dulme_check_mac_link_generic;
    hw->mac.ops.setup_rxpba = dulme_set_rxpba_generic;
    hw->mac.ops.get_rtrup2tc = dulme_dcb_get_rtrup2tc_generic;
}

// Takes back two of the slots SetGen2Rows filled when the WQ70 rows ran.
void EmptySecurityPath(dulme_hw *hw)
{
    hw->mac.ops.disable_sec_rx_path = nullptr;
    hw->mac.ops.enable_sec_rx_path = nullptr;
}

// Takes back the bypass row inherited from WQ70. dulme_bypass_rw_generic has pins for ZV59 and
// WQ70 alone and would answer other MAC types with an unsupported device.
void EmptyBypass(dulme_hw *hw)
{
    hw->mac.ops.bypass_rw = nullptr;
    hw->mac.ops.bypass_valid_rd = nullptr;
    hw->mac.ops.bypass_set = nullptr;
    hw->mac.ops.bypass_rd_eep = nullptr;
}

using zel::dulme::RoleOf;
using zel::dulme::Wq72Role;

bool IsCopperRole(Wq72Role role)
{
    return role == Wq72Role::kTenGT || role == Wq72Role::kOneGT;
}

// The embedded variants' PHY and link operations by device role.
void EmbeddedPhy(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    const Wq72Role role = RoleOf(hw->device_id);
    const bool a = hw->mac.type == zel::dulme::kMacWq72EmA;
    mac.get_media_type = dulme_get_media_type_WQ72em;
    mac.setup_sfp = dulme_setup_sfp_modules_WQ72em;
    mac.get_link_capabilities = dulme_get_link_capabilities_WQ72em;
    mac.get_supported_physical_layer = dulme_get_supported_physical_layer_WQ72em;
    hw->phy.ops.init = dulme_init_phy_ops_WQ72em;
    // This is a first choice: the one-gigabit role empties the slot just below, and on WQ72EM_a
    // Wq72EmAFlowControl may replace it again after all rows have run.
    mac.setup_fc = IsCopperRole(role) ? dulme_setup_fc_generic : dulme_setup_fc_WQ72em;
    hw->phy.ops.identify = dulme_identify_phy_wq72em;
    // The one-gigabit role counts as copper, so it has to lose its flow control set-up and PHY
    // power control here, after the common assignments. On WQ72EM_x setup_fc stays null; on
    // WQ72EM_a the firmware routine fills it later.
    if (role == Wq72Role::kOneGT) {
        mac.setup_fc = nullptr;
        hw->phy.ops.set_phy_power = nullptr;
        if (a) {
            hw->phy.ops.identify = dulme_identify_phy_fw;
            hw->phy.ops.get_firmware_version = nullptr;
        }
    }
    // Wq70Phy gave set_phy_power to the whole family. With the one-gigabit case above, this leaves
    // it on the 10GBASE-T role alone.
    if (!IsCopperRole(role))
        hw->phy.ops.set_phy_power = nullptr;
    if (zel::dulme::IsEmulationId(hw->device_id))
        hw->mac.slow_platform = 1;
}

// The WQ72EM_x retimer behind the combined I2C protocol at 0xBE.
void Wq72EmXLink(dulme_hw *hw)
{
    hw->link.addr = 0xBE;
    hw->link.ops.read_link = dulme_read_i2c_combined_generic;
    hw->link.ops.read_link_unlocked = dulme_read_i2c_combined_generic_unlocked;
    hw->link.ops.write_link = dulme_write_i2c_combined_generic;
    hw->link.ops.write_link_unlocked = dulme_write_i2c_combined_generic_unlocked;
    // Clearing setup_eee undoes Wq72EeeAndLeds, so this must run after the WQ72 rows. The other
    // two slots are already null at this point.
    if (RoleOf(hw->device_id) == Wq72Role::kOneGT) {
        hw->mac.ops.setup_fc = nullptr;
        hw->mac.ops.setup_eee = nullptr;
        hw->mac.ops.init_led_link_act = nullptr;
    }
}

// The WQ72EM_a flow control and EEE by medium.
void Wq72EmAFlowControl(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    const Wq72Role role = RoleOf(hw->device_id);
    // The medium is asked directly from the routine EmbeddedPhy put in the get_media_type slot. A
    // medium that is neither fibre nor backplane keeps the setup_fc chosen there.
    const u32 media = dulme_get_media_type_WQ72em(hw);
    if (media == dulme_media_fiber) {
        mac.setup_fc = nullptr;
        mac.fc_autoneg = dulme_fc_autoneg_fiber_wq72em_a;
    } else if (media == dulme_media_backplane) {
        mac.fc_autoneg = dulme_fc_autoneg_backplane_wq72em_a;
        mac.setup_fc = dulme_setup_fc_backplane_wq72em_a;
    }
    // The role is tested after the medium so that it wins: a one-gigabit device reported as fibre
    // has setup_fc emptied above and then set to the firmware routine here.
    if (role == Wq72Role::kOneGT) {
        hw->phy.eee_speeds_supported = DULME_LINK_SPEED_1GB_FULL | DULME_LINK_SPEED_100_FULL;
        // Advertising starts with both supported speeds, 1 Gb and 100 Mb full duplex.
        hw->phy.eee_speeds_advertised = hw->phy.eee_speeds_supported;
        mac.fc_autoneg = dulme_fc_autoneg_sgmii_wq72em_a;
        mac.setup_fc = dulme_fc_autoneg_fw;
        // Replaces the dulme_setup_eee_WQ72 that the WQ72 rows installed.
        mac.setup_eee = dulme_setup_eee_fw;
    }
}

// EEE, and the external copper PHY's LEDs on the embedded 10GBASE-T parts.
void Wq72EeeAndLeds(dulme_hw *hw)
{
    hw->mac.ops.setup_eee = dulme_setup_eee_WQ72;
    const Wq72Role role = RoleOf(hw->device_id);
    // These rows also run while an embedded variant is being set up, and mac.type then already
    // names that variant. A plain WQ72 skips the block and keeps its inherited LED routines.
    if (hw->mac.type == zel::dulme::kMacWq72EmX || hw->mac.type == zel::dulme::kMacWq72EmA) {
        if (role == Wq72Role::kTenGT) {
            hw->mac.ops.led_on = dulme_led_on_t_WQ72em;
            // Without LED control only the one-gigabit WQ72EM_x devices remain; the same role on
            // WQ72EM_a keeps the inherited routines.
            hw->mac.ops.led_off = dulme_led_off_t_WQ72em;
        } else if (role == Wq72Role::kOneGT && hw->mac.type == zel::dulme::kMacWq72EmX) {
            hw->mac.ops.led_on = nullptr;
            hw->mac.ops.led_off = nullptr;
        }
    }
}

// The register window on WQ72EM_x and the WQ72EM_a SGMII devices, the
// firmware's internal-PHY command on the other WQ72EM_a devices.
void SideBand(dulme_hw *hw)
{
    // One flag decides both slots, so reads and writes of a device take the same route.
    const bool firmware = hw->mac.type == zel::dulme::kMacWq72EmA && !zel::dulme::IsWq72EmASgmiiId(hw->device_id);
    hw->mac.ops.read_oxbr_sb_reg = firmware ? dulme_read_oxbr_sb_reg_wq72a : dulme_read_oxbr_sb_reg_wq72;
    hw->mac.ops.write_oxbr_sb_reg = firmware ? dulme_write_oxbr_sb_reg_wq72a : dulme_write_oxbr_sb_reg_wq72;
}

// Overrides the generic routine that FirmwareDriverVersion installed with the WQ70 rows; no
// embedded row changes it back.
void Wq72DriverVersion(dulme_hw *hw)
{
    hw->mac.ops.set_fw_drv_ver = dulme_set_fw_drv_ver_wq72;
}

void Wq72PoolFilters(dulme_hw *hw)
{
    hw->mac.ops.set_ethertype_anti_spoofing = dulme_set_ethertype_anti_spoofing_WQ72;
    hw->mac.ops.set_source_address_pruning = dulme_set_source_address_pruning_WQ72;
}

void Wq72HostifNvm(dulme_hw *hw)
{
    dulme_init_hostif_nvm_ops_WQ72(hw, false);
}

// An embedded variant has already been through Wq72HostifNvm with false; this second call with
// true must come later to have the last word.
void EmbeddedHostifNvm(dulme_hw *hw)
{
    dulme_init_hostif_nvm_ops_WQ72(hw, true);
}

void Wq72Mdd(dulme_hw *hw)
{
    hw->mac.ops.enable_mdd = dulme_enable_mdd_WQ72;
    hw->mac.ops.disable_mdd = dulme_disable_mdd_WQ72;
    hw->mac.ops.mdd_event = dulme_mdd_event_WQ72;
    hw->mac.ops.restore_mdd_vf = dulme_restore_mdd_vf_WQ72;
}

void Wq72Dmac(dulme_hw *hw)
{
    hw->mac.ops.dmac_config = dulme_dmac_config_WQ72;
    hw->mac.ops.dmac_config_tcs = dulme_dmac_config_tcs_WQ72;
    hw->mac.ops.dmac_update_tcs = dulme_dmac_update_tcs_WQ72;
}

void Wq72DisableRx(dulme_hw *hw)
{
    hw->mac.ops.disable_rx = dulme_disable_rx_wq72;
}

// Because the WQ72 reset_hw row is pending, the routine replaced here is still the WQ70 one.
void EmbeddedReset(dulme_hw *hw)
{
    hw->mac.ops.reset_hw = dulme_reset_hw_WQ72em;
    hw->mac.ops.get_bus_info = dulme_get_bus_info_WQ72em;
    hw->bus.type = 4; // internal
}

// Undoes the thermal slots of Wq70Mac and most of IdentityRecords; get_device_caps is deliberately
// not in the list and stays usable. The enabled flag is cleared along with the slots so that the
// two agree.
void EmptyEmbeddedIdentity(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    mac.get_thermal_sensor_data = nullptr;
    mac.init_thermal_sensor_thresh = nullptr;
    mac.get_san_mac_addr = nullptr;
    mac.set_san_mac_addr = nullptr;
    mac.get_wwn_prefix = nullptr;
    mac.get_fcoe_boot_status = nullptr;
    hw->mac.thermal_sensor_enabled = 0;
}

// Acquire and release are switched as a pair, since a lock taken by one scheme must be given back
// by the same one. The init_swfw_sync slot keeps the WQ70 routine.
void EmbeddedSync(dulme_hw *hw)
{
    const bool token = hw->mac.type == zel::dulme::kMacWq72EmA;
    hw->mac.ops.acquire_swfw_sync = token ? dulme_acquire_swfw_sync_WQ72a : dulme_acquire_swfw_sync_WQ72em;
    hw->mac.ops.release_swfw_sync = token ? dulme_release_swfw_sync_WQ72a : dulme_release_swfw_sync_WQ72em;
}

// Among the family tables only Zv59Mac fills these slots, so this clears what the generic set may
// have left in them.
void EmptyProtectedAutoc(dulme_hw *hw)
{
    hw->mac.ops.prot_autoc_read = nullptr;
    hw->mac.ops.prot_autoc_write = nullptr;
}

void FirmwareDriverVersion(dulme_hw *hw)
{
    hw->mac.ops.set_fw_drv_ver = dulme_set_fw_drv_ver_generic;
}

// Used for ZV59 alone; WQ70 brings its own pair in Wq70Mac.
void GenericThermalSensors(dulme_hw *hw)
{
    hw->mac.ops.get_thermal_sensor_data = dulme_get_thermal_sensor_data_generic;
    hw->mac.ops.init_thermal_sensor_thresh = dulme_init_thermal_sensor_thresh_generic;
}

void IdentityRecords(dulme_hw *hw)
{
    hw->mac.ops.get_san_mac_addr = dulme_get_san_mac_addr_generic;
    hw->mac.ops.set_san_mac_addr = dulme_set_san_mac_addr_generic;
    hw->mac.ops.get_wwn_prefix = dulme_get_wwn_prefix_generic;
    hw->mac.ops.get_fcoe_boot_status = dulme_get_fcoe_boot_status_generic;
    hw->mac.ops.get_device_caps = dulme_get_device_caps_generic;
}

void PfMailbox(dulme_hw *hw)
{
    hw->mbx.ops.init_params = dulme_init_mbx_params_pf;
}

// Called straight from the embedded initialiser once its rows are done, so it has no row in a
// table.
void MultispeedFibre(dulme_hw *hw)
{
    hw->mac.ops.setup_mac_link = dulme_setup_mac_link_multispeed_fiber;
}

void Zv58Mac(dulme_hw *hw)
{
    dulme_init_mac_ops_ZV58(hw);
    // SetQueueCounts gives one number to both directions. ZV58 differs, with 32 transmit and 64
    // receive queues, and the row can correct it because rows run after the counts are stored.
    hw->mac.max_rx_queues = 64;
}

const FamilyRow kZv58Rows[] = {
    {"PHY init, I2C EEPROM reads, starts, reset, media, layers, analog, LAN id, receive DMA, pools and VLANs, flow "
     "control, link operations, receive packet buffers; set_vlvf, flap_tx_laser, set_fw_drv_ver, get_rtrup2tc "
     "emptied",
     "ZV58 MAC", Zv58Mac},
};
void Zv59Mac(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    hw->phy.ops.identify = dulme_identify_phy_ZV59;
    hw->phy.ops.init = dulme_init_phy_ops_ZV59;
    mac.reset_hw = dulme_reset_hw_ZV59;
    // Revision 0 has a start routine of its own, so revision_id must be read from the device
    // before this runs.
    mac.start_hw = hw->revision_id != 0 ? dulme_start_hw_ZV59 : dulme_start_hw_rev_0_ZV59;
    mac.get_media_type = dulme_get_media_type_ZV59;
    mac.get_supported_physical_layer = dulme_get_supported_physical_layer_ZV59;
    mac.enable_rx_dma = dulme_enable_rx_dma_ZV59;
    mac.read_analog_reg8 = dulme_read_analog_reg8_ZV59;
    mac.write_analog_reg8 = dulme_write_analog_reg8_ZV59;
    mac.prot_autoc_read = prot_autoc_read_ZV59;
    mac.prot_autoc_write = prot_autoc_write_ZV59;
    mac.setup_sfp = dulme_setup_sfp_modules_ZV59;
    mac.get_link_capabilities = dulme_get_link_capabilities_ZV59;
    hw->eeprom.ops.read = dulme_read_eeprom_ZV59;
    hw->eeprom.ops.read_buffer = dulme_read_eeprom_buffer_ZV59;
    hw->flash.ops.get_protected_blocks = dulme_get_protected_blocks_ZV59;
    dulme_init_mac_link_ops_ZV59(hw);
}

const FamilyRow kZv59Rows[] = {
    {"enable_relaxed_ordering, security path, check_link, setup_rxpba, get_rtrup2tc", "generic second generation",
     SetGen2Rows},
    {"PHY identify and init, reset, starts, media, layers, analog, AN control, SFP set-up, capabilities, EEPROM "
     "reads, protected blocks, link operations",
     "ZV59 MAC", Zv59Mac},
    {"SAN MAC, WWN prefix, FCoE boot status, device capabilities", "generic identity records", IdentityRecords},
    {"set_fw_drv_ver", "dulme_set_fw_drv_ver_generic", FirmwareDriverVersion},
    {"get_thermal_sensor_data, init_thermal_sensor_thresh", "generic thermal sensors", GenericThermalSensors},
    {"insert_mac_addr, VMDq, VLAN filter and pool filters, UTA, anti-spoofing", "receive-address and VLAN tables",
     dulme_init_rx_filter_ops_gen2},
    {"bypass_rw, bypass_valid_rd, bypass_set, bypass_rd_eep", "generic bypass routines",
     dulme_init_bypass_ops_generic},
    {"mailbox init_params", "dulme_init_mbx_params_pf", PfMailbox},
};
// Reads, writes and checksum routines are replaced together, so the validation and update slots
// belong to the same family as calc_checksum. WQ72 later lays its firmware-based set over them.
void Wq70Nvm(dulme_hw *hw)
{
    dulme_eeprom_operations &eeprom = hw->eeprom.ops;
    eeprom.init_params = dulme_init_eeprom_params_WQ70;
    eeprom.read = dulme_read_eerd_WQ70;
    eeprom.read_buffer = dulme_read_eerd_buffer_WQ70;
    eeprom.write = dulme_write_eewr_WQ70;
    eeprom.write_buffer = dulme_write_eewr_buffer_WQ70;
    eeprom.update_checksum = dulme_update_eeprom_checksum_WQ70;
    eeprom.validate_checksum = dulme_validate_eeprom_checksum_WQ70;
    eeprom.calc_checksum = dulme_calc_eeprom_checksum_WQ70;
    hw->flash.ops.get_protected_blocks = dulme_get_protected_blocks_WQ70;
}

void Wq70Sync(dulme_hw *hw)
{
    hw->mac.ops.acquire_swfw_sync = dulme_acquire_swfw_sync_WQ70;
    hw->mac.ops.release_swfw_sync = dulme_release_swfw_sync_WQ70;
    hw->mac.ops.init_swfw_sync = dulme_init_swfw_sync_WQ70;
}

void Wq70Mac(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    mac.reset_hw = dulme_reset_hw_WQ70;
    mac.start_hw = dulme_start_hw_WQ70;
    mac.get_media_type = dulme_get_media_type_WQ70;
    mac.get_supported_physical_layer = dulme_get_supported_physical_layer_WQ70;
    mac.blink_led_start = dulme_blink_led_start_WQ70;
    mac.blink_led_stop = dulme_blink_led_stop_WQ70;
    mac.get_thermal_sensor_data = dulme_get_thermal_sensor_data_WQ70;
    mac.init_thermal_sensor_thresh = dulme_init_thermal_sensor_thresh_WQ70;
    // slow_platform must already be known here. SetQueueCounts derives it from the device ID,
    // which is why it comes before ApplyRows; in the other order an emulated device could receive
    // a link set-up routine.
    mac.setup_link = hw->mac.slow_platform ? nullptr : dulme_setup_mac_link_WQ70;
    // The generic initialisers run earlier, so these assignments remove whatever they put in the
    // reset and analog slots.
    hw->phy.ops.reset = nullptr;
    mac.read_analog_reg8 = nullptr;
    mac.write_analog_reg8 = nullptr;
}

void Wq70Phy(dulme_hw *hw)
{
    hw->phy.ops.init = dulme_init_phy_ops_generic;
    // Set for WQ70 and inherited by all its descendants; EmbeddedPhy removes it again by role.
    hw->phy.ops.set_phy_power = dulme_set_copper_phy_power;
    hw->mac.ops.get_link_capabilities = dulme_get_link_capabilities_WQ70;
}

const FamilyRow kWq70Rows[] = {
    {"enable_relaxed_ordering, security path, check_link, setup_rxpba, get_rtrup2tc", "generic second generation",
     SetGen2Rows},
    {"EEPROM init_params, read, write, checksums; get_protected_blocks", "WQ70 shadow RAM", Wq70Nvm},
    {"acquire_swfw_sync, release_swfw_sync, init_swfw_sync", "WQ70 register semaphore", Wq70Sync},
    {"reset_hw, start_hw, media, physical layer, LED blink, thermal, setup_link", "WQ70 MAC", Wq70Mac},
    {"set_fw_drv_ver", "dulme_set_fw_drv_ver_generic", FirmwareDriverVersion},
    {"SAN MAC, WWN prefix, FCoE boot status, device capabilities", "generic identity records", IdentityRecords},
    {"PHY init, set_phy_power, get_link_capabilities", "WQ70 copper PHY", Wq70Phy},
    {"insert_mac_addr, VMDq, VLAN filter and pool filters, UTA, anti-spoofing", "receive-address and VLAN tables",
     dulme_init_rx_filter_ops_gen2},
    {"bypass_rw, bypass_valid_rd, bypass_set, bypass_rd_eep", "generic bypass routines",
     dulme_init_bypass_ops_generic},
    {"mailbox init_params", "dulme_init_mbx_params_pf", PfMailbox},
};
// Two rows are pending: WQ72 therefore keeps dulme_reset_hw_WQ70 from Wq70Mac, and the
// get_bus_info slot as the earlier initialisers left it.
const FamilyRow kWq72Rows[] = {
    {"set_fw_drv_ver", "dulme_set_fw_drv_ver_wq72", Wq72DriverVersion},
    {"set_ethertype_anti_spoofing, set_source_address_pruning", "WQ72 per-pool filters", Wq72PoolFilters},
    {"EEPROM parameters, reads, writes, checksums; get_protected_blocks", "WQ72 shadow RAM through the firmware",
     Wq72HostifNvm},
    {"enable_mdd, disable_mdd, mdd_event, restore_mdd_vf", "WQ72 malicious-driver detection", Wq72Mdd},
    {"dmac_config, dmac_config_tcs, dmac_update_tcs", "WQ72 DMA coalescing", Wq72Dmac},
    {"reset_hw", "dulme_reset_hw_WQ72", nullptr},
    {"setup_eee; led_on, led_off of the embedded copper parts", "dulme_setup_eee_WQ72, the external PHY's LEDs",
     Wq72EeeAndLeds},
    {"disable_rx", "dulme_disable_rx_wq72", Wq72DisableRx},
    {"get_bus_info", "dulme_get_bus_info_WQ72", nullptr},
};
// Most of these rows take away or replace something from WQ70 or WQ72, so the table has no use
// unless both sets were applied before it.
const FamilyRow kWq72EmRows[] = {
    {"disable_sec_rx_path, enable_sec_rx_path", "emptied", EmptySecurityPath},
    {"prot_autoc_read, prot_autoc_write", "emptied", EmptyProtectedAutoc},
    {"bypass_rw, bypass_valid_rd, bypass_set, bypass_rd_eep", "emptied", EmptyBypass},
    {"media, SFP set-up, capabilities, layers, PHY init and identify, setup_fc, set_phy_power",
     "the embedded PHY operations by device role", EmbeddedPhy},
    {"get_thermal_sensor_data, init_thermal_sensor_thresh, SAN MAC, WWN prefix, FCoE boot status", "emptied",
     EmptyEmbeddedIdentity},
    {"EEPROM reads, writes, checksums through the firmware; WQ70 parameters", "embedded shadow RAM",
     EmbeddedHostifNvm},
    {"reset_hw, get_bus_info", "dulme_reset_hw_WQ72em, dulme_get_bus_info_WQ72em", EmbeddedReset},
    {"read_oxbr_sb_reg, write_oxbr_sb_reg", "register window; WQ72EM_a through the firmware but on SGMII", SideBand},
    {"acquire_swfw_sync, release_swfw_sync", "WQ72EM_x with the I2C multiplexer, WQ72EM_a with the PHY token",
     EmbeddedSync},
};

// The array is taken by reference so that N comes from the table itself: a new row needs no count
// to be changed.
template <u32 N> void ApplyRows(dulme_hw *hw, const FamilyRow (&rows)[N])
{
    for (const FamilyRow &row : rows) {
        if (row.apply)
            row.apply(hw);
    }
}

// The count in queues goes to both the transmit and the receive limit. Rows read or correct these
// fields, so this has to run before ApplyRows.
void SetQueueCounts(dulme_hw *hw, u32 rar, u32 queues, u32 rx_pb_kb)
{
    hw->mac.num_rar_entries = rar;
    hw->mac.max_tx_queues = queues;
    hw->mac.max_rx_queues = queues;
    hw->mac.rx_pb_size = rx_pb_kb;
    hw->mac.mcft_size = 128;
    hw->mac.vft_size = 128;
    hw->mac.rar_highwater = 1;
    hw->mac.max_msix_vectors = dulme_get_pcie_msix_count_generic(hw);
    hw->mac.slow_platform = zel::dulme::IsEmulationId(hw->device_id) ? 1 : 0;
}

} // namespace

s32 dulme_init_ops_ZV58(dulme_hw *hw)
{
    dulme_init_phy_ops_generic(hw);
    dulme_init_ops_generic(hw);
    SetQueueCounts(hw, 16, 32, 512);
    // Applied last, as the only row replaces generic slots and raises the receive queue count from
    // 32 to 64.
    ApplyRows(hw, kZv58Rows);
    return DULME_OK;
}

s32 dulme_init_ops_ZV59(dulme_hw *hw)
{
    dulme_init_phy_ops_generic(hw);
    dulme_init_ops_generic(hw);
    SetQueueCounts(hw, 128, 128, 512);
    ApplyRows(hw, kZv59Rows);
    return DULME_OK;
}

// Also the base of WQ72 and the embedded variants, so a row added to kWq70Rows reaches them too
// unless one of their own rows overrides it.
s32 dulme_init_ops_WQ70(dulme_hw *hw)
{
    dulme_init_phy_ops_generic(hw);
    dulme_init_ops_generic(hw);
    SetQueueCounts(hw, 128, 128, 384);
    ApplyRows(hw, kWq70Rows);
    return DULME_OK;
}

s32 dulme_init_ops_WQ72(dulme_hw *hw)
{
    dulme_init_ops_WQ70(hw);
    // The figures equal those the WQ70 initialiser just stored. A WQ72 value changed here would
    // come too late for Wq70Mac, which has already read slow_platform.
    SetQueueCounts(hw, 128, 128, 384);
    ApplyRows(hw, kWq72Rows);
    return DULME_OK;
}

// The set both embedded variants start from: the WQ72 set with the embedded
// MAC's rows and the multispeed fibre operations.
static s32 dulme_init_ops_WQ72EM(dulme_hw *hw)
{
    dulme_init_ops_WQ72(hw);
    // Has to follow the WQ72 set: run earlier, the emptied bypass and security slots would be
    // filled again by the WQ70 rows.
    ApplyRows(hw, kWq72EmRows);
    MultispeedFibre(hw);
    return DULME_OK;
}

s32 dulme_init_ops_WQ72EM_x(dulme_hw *hw)
{
    dulme_init_ops_WQ72EM(hw);
    // Cleared for all WQ72EM_x roles, while WQ72EM_a keeps the inherited slot.
    hw->mac.ops.init_led_link_act = nullptr;
    Wq72EmXLink(hw);
    return DULME_OK;
}

s32 dulme_init_ops_WQ72EM_a(dulme_hw *hw)
{
    dulme_init_ops_WQ72EM(hw);
    // Must come after the rows, since EmbeddedPhy sets setup_fc and Wq72EeeAndLeds sets setup_eee,
    // and either would overwrite the choices made here.
    Wq72EmAFlowControl(hw);
    return DULME_OK;
}
