// The tv3lan: parameter set-ups and installer, the software/firmware sync of
// the NVM, the PHYs and the interconnect registers, the ZQ83 PHY registers
// with their page selection, reset, hardware bits and initialisation, copper
// link set-up with the per-speed interconnect settings, cable length, NVM
// writes with their bit fixes (made in the caller's words) and the
// counters.
#include <initializer_list>

#include "tavo_jq40_shared.h"
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_zv15.h"

namespace {

constexpr u16 kSerdesDeviceId = 0x1223;

constexpr u16 kSyncNvm = 0x0001;
constexpr u16 kSyncPhy0 = 0x0002;
constexpr u16 kSyncPhy1 = 0x0004;
constexpr u16 kSyncMacCsr = 0x0008;
constexpr u32 kSyncTries = 50;

constexpr u32 kTctlBit24 = 0x01000000u;
constexpr u32 kTctlBit28 = 0x10000000u;
constexpr u32 kTctlExt = 0x00404u;
constexpr u32 kTipg = 0x00410u;
constexpr u32 kMngConfig = 0x01010u;
constexpr u32 kTxdctl0 = 0x03828u, kTxdctl1 = 0x03928u;
constexpr u32 kTarc0 = 0x03840u, kTarc1 = 0x03940u;
constexpr u32 kRfctl = 0x05008u;
constexpr u32 kReg5F04 = 0x05F04u;
constexpr u32 kEecdSizeShift = 11;
constexpr u32 kEecdSizeMask = 0x00007800u;

// Interconnect (tlsk) registers.
constexpr u32 kTlskFifoControl = 0;
constexpr u32 kTlskInbandControl = 2;
[[maybe_unused]] constexpr u32 kTlskMacControl = 4;
constexpr u32 kTlskLoopback = 9;
constexpr u32 kTlskHalfDuplex = 16;
constexpr u32 kTlskStatus = 31;
constexpr u16 kTlskFarEndLoopbackOff = 0x0200;

// ZQ83 registers: page << 5 | register.
constexpr u32 kZq83SpecificControl = 16;
constexpr u32 kZq83Register26 = 26;
constexpr u32 kZq83MacSideControl = 0x55;
constexpr u32 kZq83DspDistance = 0xBA;
constexpr u32 kZq83Kmrn1830 = 0x1830;
constexpr u32 kZq83Kmrn1834 = 0x1834;
constexpr u32 kZq83Kmrn1852 = 0x1852;
constexpr u32 kZq83PageSelect = 22;
constexpr u32 kZq83HighPageSelect = 29;

constexpr u16 tavo_ggzq83_cable_length_table[] = {0, 60, 115, 150, 150, 60, 115, 150, 180, 180, 255};

const char *const kLoopbackError = "%s: Error disabling far-end loopback\n";

u16 PhySyncMask(const tavo_hw *hw)
{
    return hw->bus.func ? kSyncPhy1 : kSyncPhy0;
}

bool IsCopper(const tavo_hw *hw)
{
    return hw->phy.media_type == tavo_media_type_copper;
}

// Over the value read; a register that cannot be read is left as it is.
u8 SetBits(tavo_hw *hw, u32 reg, u32 set, u32 clear = 0)
{
    return tavo_modify_reg(hw, reg, clear, set);
}

// Sets bit 9 of tlsk register 9 (far-end loopback off).
void DisableFarEndLoopback(tavo_hw *hw, const char *routine)
{
    u16 value = 0;
    if (tavo_read_tlsk_reg_tv3lan(hw, kTlskLoopback, &value) != TAVO_OK ||
        tavo_write_tlsk_reg_tv3lan(hw, kTlskLoopback, (u16)(value | kTlskFarEndLoopbackOff)) != TAVO_OK)
        TAVO_DEBUGOUT_AS(routine, kLoopbackError);
}

// One ZQ83 register: the page through its page-select register, then the
// register, all under the PHY sync.
s32 AccessZq83(tavo_hw *hw, u32 offset, u16 *read_data, u16 write_data)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    const u16 page = (u16)((offset & 0xFFFF) >> 5);
    const u32 reg = offset & 0x1F;
    const u32 select = reg < 30 ? kZq83PageSelect : kZq83HighPageSelect;
    status = tavo_write_phy_reg_mdic(hw, select, page);
    if (status == TAVO_OK) {
        if (hw->family_data.tv3lan.page_readback) {
            tavo_usec_delay(200);
            u16 seen = 0;
            tavo_read_phy_reg_mdic(hw, select, &seen);
            if (seen != page) {
                tavo_release_phy(hw);
                return TAVO_E_PHY;
            }
            tavo_usec_delay(200);
        }
        status = read_data ? tavo_read_phy_reg_mdic(hw, reg, read_data) : tavo_write_phy_reg_mdic(hw, reg, write_data);
        if (hw->family_data.tv3lan.page_readback)
            tavo_usec_delay(200);
    }
    tavo_release_phy(hw);
    return status;
}

s32 tavo_init_mac_params_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_operations &mac = hw->mac.ops;
    if (hw->device_id == kSerdesDeviceId) {
        hw->phy.media_type = tavo_media_type_internal_serdes;
        mac.check_for_link = tavo_check_for_serdes_link_generic;
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_generic;
    } else {
        hw->phy.media_type = tavo_media_type_copper;
        mac.check_for_link = tavo_check_for_copper_link_generic;
        mac.setup_physical_interface = tavo_setup_copper_link_tv3lan;
    }
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 15;
    hw->mac.mng_firmware_present = true;
    hw->mac.fw_status_present = true;
    hw->mac.mng_subsystem_valid = (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_MODE_MASK) != 0;
    hw->mac.adaptive_ipg = false;
    mac.get_bus_info = tavo_get_bus_info_pcie_generic;
    mac.reset_hw = tavo_reset_hw_tv3lan;
    mac.init_hw = tavo_init_hw_tv3lan;
    mac.setup_link = tavo_setup_link_generic;
    mac.check_mng_mode = tavo_check_mng_mode_generic;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.read_mac_addr = tavo_read_mac_addr_tv3lan;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.blink_led = tavo_blink_led_generic;
    mac.setup_led = tavo_setup_led_generic;
    mac.cleanup_led = tavo_cleanup_led_generic;
    mac.led_on = tavo_led_on_generic;
    mac.led_off = tavo_led_off_generic;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_tv3lan;
    mac.get_link_up_info = tavo_get_link_up_info_tv3lan;
    mac.set_lan_id(hw);
    return TAVO_OK;
}

s32 tavo_init_nvm_params_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // An EEPROM control that could not be read gives no size: every NVM
    // access then answers out of bounds rather than using a guessed part.
    u32 eecd = 0;
    const bool sized = tavo_read_reg_checked(hw, TAVO_EECD, &eecd);
    hw->nvm.opcode_width = 8;
    hw->nvm.delay_usec = 1;
    const bool wide = hw->nvm.override == tavo_nvm_override_spi_large ||
                      (hw->nvm.override != tavo_nvm_override_spi_small && (eecd & TAVO_EECD_ADDR_BITS));
    hw->nvm.page_size = wide ? 32 : 8;
    hw->nvm.address_width = wide ? 16 : 8;
    hw->nvm.type = tavo_nvm_eeprom_spi;
    u32 size = (eecd & kEecdSizeMask) >> kEecdSizeShift;
    if (size > 8)
        size = 8;
    hw->nvm.word_size = sized ? (u16)(1u << (size + 6)) : 0;
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = tavo_acquire_nvm_tv3lan;
    nvm.read = tavo_read_nvm_eerd;
    nvm.release = tavo_release_nvm_tv3lan;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_generic;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.write = tavo_write_nvm_tv3lan;
    return TAVO_OK;
}

s32 tavo_init_phy_params_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!IsCopper(hw)) {
        hw->phy.type = tavo_phy_none;
        return TAVO_OK;
    }
    hw->phy.addr = 1;
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 100;
    hw->phy.type = tavo_phy_ggzq83;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper_tv3lan;
    tavo_set_phy_access_tv3lan(hw);
    phy.check_polarity = tavo_check_polarity_m88;
    phy.check_reset_block = tavo_check_reset_block_generic;
    phy.commit = tavo_phy_sw_reset_generic;
    phy.get_cfg_done = tavo_get_cfg_done_tv3lan;
    phy.get_info = tavo_get_phy_info_m88;
    phy.reset = tavo_phy_hw_reset_generic;
    phy.set_d3_lplu_state = tavo_set_d3_lplu_state_generic;
    phy.force_speed_duplex = tavo_phy_force_speed_duplex_tv3lan;
    phy.get_cable_length = tavo_get_cable_length_tv3lan;
    phy.cfg_on_link_up = tavo_cfg_on_link_up_tv3lan;
    const s32 status = tavo_get_phy_id(hw);
    if (hw->phy.id != TAVO_PHY_ID_ZQ83)
        return TAVO_E_PHY;
    return status;
}

} // namespace

void tavo_set_phy_access_tv3lan(tavo_hw *hw)
{
    if (!IsCopper(hw))
        return;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.read_reg = tavo_read_phy_reg_ggzq83_tv3lan;
    phy.write_reg = tavo_write_phy_reg_ggzq83_tv3lan;
    phy.acquire = tavo_acquire_phy_tv3lan;
    phy.release = tavo_release_phy_tv3lan;
}

// ---- Software/firmware sync ----

s32 tavo_acquire_swfw_sync_tv3lan(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::AcquireSyncWith(hw, mask, tavo_get_hw_semaphore_generic, __func__, kSyncTries);
}

// The bits go back only under the hardware semaphore; when it cannot be had
// in a bounded time the bits stay and the failure is printed (the same
// release as the ZV15 family's).
void tavo_release_swfw_sync_tv3lan(tavo_hw *hw, u16 mask)
{
    tavo_release_swfw_sync_zv15(hw, mask);
}

s32 tavo_acquire_phy_tv3lan(tavo_hw *hw)
{
    return tavo_acquire_swfw_sync_tv3lan(hw, PhySyncMask(hw));
}

void tavo_release_phy_tv3lan(tavo_hw *hw)
{
    tavo_release_swfw_sync_tv3lan(hw, PhySyncMask(hw));
}

s32 tavo_acquire_mac_csr_tv3lan(tavo_hw *hw)
{
    return tavo_acquire_swfw_sync_tv3lan(hw, kSyncMacCsr);
}

void tavo_release_mac_csr_tv3lan(tavo_hw *hw)
{
    tavo_release_swfw_sync_tv3lan(hw, kSyncMacCsr);
}

s32 tavo_acquire_nvm_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_acquire_swfw_sync_tv3lan(hw, kSyncNvm);
    if (status != TAVO_OK)
        return status;
    status = tavo_acquire_nvm_generic(hw);
    if (status != TAVO_OK)
        tavo_release_swfw_sync_tv3lan(hw, kSyncNvm);
    return status;
}

void tavo_release_nvm_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_release_nvm_generic(hw);
    tavo_release_swfw_sync_tv3lan(hw, kSyncNvm);
}

// ---- Interconnect and PHY registers ----

s32 tavo_read_tlsk_reg_tv3lan(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    s32 status = tavo_acquire_mac_csr_tv3lan(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_read_tlsk_reg_locked(hw, offset, data);
    tavo_release_mac_csr_tv3lan(hw);
    return status;
}

s32 tavo_write_tlsk_reg_tv3lan(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_acquire_mac_csr_tv3lan(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_tlsk_reg_locked(hw, offset, data);
    tavo_release_mac_csr_tv3lan(hw);
    return status;
}

s32 tavo_read_phy_reg_ggzq83_tv3lan(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return AccessZq83(hw, offset, data, 0);
}

s32 tavo_write_phy_reg_ggzq83_tv3lan(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return AccessZq83(hw, offset, nullptr, data);
}

s32 tavo_get_cfg_done_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 bit = hw->bus.func == 1 ? 0x00080000u : 0x00040000u;
    for (u32 i = 0; i < 100; i++) {
        if (tavo_read_reg(hw, kMngConfig) & bit)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: MNG configuration cycle has not completed.\n");
    return TAVO_E_RESET;
}

// ---- Reset and initialisation ----

s32 tavo_reset_hw_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_disable_pcie_master(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    tavo_quiesce_mac_oldmac(hw, __func__);
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    s32 status = tavo_acquire_phy_tv3lan(hw);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: Issuing a global reset to MAC\n");
    tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    tavo_release_phy_tv3lan(hw);
    DisableFarEndLoopback(hw, __func__);
    status = tavo_get_auto_rd_done_generic(hw);
    if (status != TAVO_OK)
        return status;
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    return tavo_check_alt_mac_addr_generic(hw);
}

void tavo_initialize_hw_bits_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.skip_hw_bit_setup)
        return;
    SetBits(hw, kTxdctl0, 1u << 22);
    SetBits(hw, kTxdctl1, 1u << 22);
    SetBits(hw, kTarc0, 0, (0xFu << 27) | (IsCopper(hw) ? 0u : 1u << 20));
    // Bit 28 of the second arbitration follows transmit control's; with
    // transmit control unread it is left as it is.
    u32 tctl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_TCTL, &tctl))
        TAVO_DEBUGOUT("%s: Transmit control cannot be read\n");
    else if (tctl & kTctlBit28)
        SetBits(hw, kTarc1, 0, 1u << 28);
    else
        SetBits(hw, kTarc1, 1u << 28);
    SetBits(hw, kRfctl, (1u << 16) | (1u << 17));
}

s32 tavo_init_hw_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_initialize_hw_bits_tv3lan(hw);
    if (tavo_id_led_init(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    TAVO_DEBUGOUT("%s: Initializing the IEEE VLAN\n");
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    tavo_zero_mta_oldmac(hw, __func__, false);
    s32 status = tavo_setup_link(hw);
    if (status != TAVO_OK)
        return status;
    DisableFarEndLoopback(hw, __func__);
    for (u32 reg : {kTxdctl0, kTxdctl1})
        SetBits(hw, reg, 0x01410000u, ~0xFE80FFFFu);
    SetBits(hw, TAVO_TCTL, kTctlBit24);
    SetBits(hw, kTctlExt, 0x00010000u, ~0xFFF003FFu);
    SetBits(hw, kTipg, 8, 0x3FFu);
    SetBits(hw, kReg5F04, 0, 1u << 20);
    hw->family_data.tv3lan.page_readback = true;
    u16 tlsk = 0;
    status = tavo_read_tlsk_reg_tv3lan(hw, kTlskStatus, &tlsk);
    if (status == TAVO_OK && (tlsk & 0x0004) && !(tlsk & 0x0008))
        hw->family_data.tv3lan.page_readback = false;
    tavo_clear_hw_cntrs_tv3lan(hw);
    return status;
}

// ---- Link ----

s32 tavo_setup_copper_link_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!SetBits(hw, TAVO_CTRL, TAVO_CTRL_SLU, 0x00000800u | 0x00001000u)) {
        TAVO_DEBUGOUT("%s: Device control cannot be read\n");
        return TAVO_E_CONFIG;
    }
    s32 status = tavo_write_tlsk_reg_tv3lan(hw, 0x84, 0xFFFF); // the access keeps the low 5 bits: register 4
    if (status != TAVO_OK)
        return status;
    u16 value = 0;
    if ((status = tavo_read_tlsk_reg_tv3lan(hw, 0x89, &value)) != TAVO_OK ||
        (status = tavo_write_tlsk_reg_tv3lan(hw, 0x89, (u16)(value | 0x003F))) != TAVO_OK ||
        (status = tavo_read_tlsk_reg_tv3lan(hw, kTlskInbandControl, &value)) != TAVO_OK ||
        (status = tavo_write_tlsk_reg_tv3lan(hw, kTlskInbandControl, (u16)(value | 0x0010))) != TAVO_OK)
        return status;
    status = tavo_copper_link_setup_ggzq83_tv3lan(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

s32 tavo_copper_link_setup_ggzq83_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 value = 0;
    s32 status;
    if (!hw->phy.reset_disable) {
        if ((status = tavo_read_phy_reg(hw, kZq83MacSideControl, &value)) != TAVO_OK ||
            (status = tavo_write_phy_reg(hw, kZq83MacSideControl, (u16)(value | 0x0017))) != TAVO_OK)
            return status;
        if ((status = tavo_read_phy_reg(hw, kZq83SpecificControl, &value)) != TAVO_OK)
            return status;
        value &= (u16)~0x0060;
        if (hw->phy.mdix == 2)
            value |= 0x0020;
        else if (hw->phy.mdix != 1)
            value |= 0x0060;
        value = hw->phy.polarity_correction_off ? (u16)(value | 0x0002) : (u16)(value & ~0x0002);
        if ((status = tavo_write_phy_reg(hw, kZq83SpecificControl, value)) != TAVO_OK)
            return status;
        status = tavo_phy_commit(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error Resetting the PHY\n");
            return status;
        }
    }
    if ((status = tavo_write_tlsk_reg_tv3lan(hw, kTlskFifoControl, 0x0808)) != TAVO_OK ||
        (status = tavo_read_tlsk_reg_tv3lan(hw, kTlskStatus, &value)) != TAVO_OK ||
        (status = tavo_write_tlsk_reg_tv3lan(hw, kTlskStatus, (u16)(value | 0x2000))) != TAVO_OK)
        return status;
    if ((status = tavo_read_phy_reg(hw, kZq83Register26, &value)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kZq83Register26, (u16)(value & ~0x2000))) != TAVO_OK)
        return status;
    if (!SetBits(hw, TAVO_CTRL_EXT, 0, (1u << 22) | (1u << 23)))
        return TAVO_E_CONFIG;
    if ((status = tavo_read_phy_reg(hw, kZq83Kmrn1834, &value)) != TAVO_OK)
        return status;
    if (!tavo_check_mng_mode(hw)) {
        if ((status = tavo_write_phy_reg(hw, kZq83Kmrn1834, (u16)(value | 0x0001))) != TAVO_OK ||
            (status = tavo_read_phy_reg(hw, kZq83Kmrn1830, &value)) != TAVO_OK ||
            (status = tavo_write_phy_reg(hw, kZq83Kmrn1830, (u16)(value & ~0x0800))) != TAVO_OK)
            return status;
    }
    if ((status = tavo_read_phy_reg(hw, kZq83Kmrn1852, &value)) != TAVO_OK)
        return status;
    return tavo_write_phy_reg(hw, kZq83Kmrn1852, (u16)(value | 0x0010));
}

s32 tavo_phy_force_speed_duplex_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    u16 value = 0;
    s32 status;
    if ((status = tavo_read_phy_reg(hw, kZq83SpecificControl, &value)) != TAVO_OK)
        return status;
    value &= (u16)~0x0060;
    if ((status = tavo_write_phy_reg(hw, kZq83SpecificControl, value)) != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: GGZQ83 PSCR: %X\n", (unsigned)value);
    if ((status = tavo_read_phy_reg(hw, 0, &value)) != TAVO_OK)
        return status;
    tavo_phy_force_speed_duplex_setup(hw, &value);
    value |= 0x8000;
    if ((status = tavo_write_phy_reg(hw, 0, value)) != TAVO_OK)
        return status;
    tavo_usec_delay(1);
    if (hw->phy.wait_for_autoneg) {
        TAVO_DEBUGOUT("%s: Waiting for forced speed/duplex link on GGZQ83 phy.\n");
        bool link = false;
        if ((status = tavo_phy_has_link_generic(hw, 20, 100000, &link)) != TAVO_OK)
            return status;
        if (!link && (status = tavo_phy_reset_dsp_generic(hw)) != TAVO_OK)
            return status;
        if ((status = tavo_phy_has_link_generic(hw, 20, 100000, &link)) != TAVO_OK)
            return status;
    }
    if ((status = tavo_read_phy_reg(hw, kZq83MacSideControl, &value)) != TAVO_OK)
        return status;
    value &= (u16)~0x0007;
    value |= (hw->mac.forced_speed_duplex & 0x0C) ? 5 : 4;
    value |= 0x0010;
    return tavo_write_phy_reg(hw, kZq83MacSideControl, value);
}

s32 tavo_cfg_on_link_up_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!IsCopper(hw))
        return TAVO_OK;
    u16 speed = 0, duplex = 0;
    const s32 status = tavo_get_speed_and_duplex_copper_generic(hw, &speed, &duplex);
    if (status != TAVO_OK)
        return status;
    return speed == 1000 ? tavo_cfg_tlsk_1000_tv3lan(hw) : tavo_cfg_tlsk_10_100_tv3lan(hw, duplex);
}

s32 tavo_get_link_up_info_tv3lan(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    if (!IsCopper(hw))
        return tavo_get_speed_and_duplex_fiber_serdes_generic(hw, speed, duplex);
    const s32 status = tavo_get_speed_and_duplex_copper_generic(hw, speed, duplex);
    if (status == TAVO_OK)
        tavo_cfg_on_link_up_tv3lan(hw);
    return status;
}

namespace {

s32 ConfigureTlskSpeed(tavo_hw *hw, bool gigabit, u16 duplex)
{
    s32 status = tavo_write_tlsk_reg_tv3lan(hw, kTlskHalfDuplex, gigabit ? 0x0000 : 0x0004);
    if (status != TAVO_OK)
        return status;
    if (!SetBits(hw, kTipg, gigabit ? 8u : 9u, 0x3FFu))
        return TAVO_E_CONFIG;
    // The register reads stable once two reads in a row agree.
    u16 first = 0, second = 0;
    for (u32 i = 0; i < 5; i++) {
        if ((status = tavo_read_phy_reg(hw, kZq83Kmrn1830, &first)) != TAVO_OK ||
            (status = tavo_read_phy_reg(hw, kZq83Kmrn1830, &second)) != TAVO_OK)
            return status;
        if (first == second)
            break;
    }
    const bool set = !gigabit && duplex == 1;
    return tavo_write_phy_reg(hw, kZq83Kmrn1830, set ? (u16)(second | 0x0800) : (u16)(second & ~0x0800));
}

} // namespace

s32 tavo_cfg_tlsk_1000_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return ConfigureTlskSpeed(hw, true, 2);
}

s32 tavo_cfg_tlsk_10_100_tv3lan(tavo_hw *hw, u16 duplex)
{
    TAVO_DEBUGFUNC();
    return ConfigureTlskSpeed(hw, false, duplex);
}

s32 tavo_get_cable_length_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    u16 value = 0;
    const s32 status = tavo_read_phy_reg(hw, kZq83DspDistance, &value);
    if (status != TAVO_OK)
        return status;
    const u32 code = value & 0x7;
    if (code > 5)
        return TAVO_E_PHY;
    hw->phy.cable_length_min = tavo_ggzq83_cable_length_table[code];
    hw->phy.cable_length_max = tavo_ggzq83_cable_length_table[code + 5];
    hw->phy.cable_length = (u16)((hw->phy.cable_length_min + hw->phy.cable_length_max) / 2);
    return TAVO_OK;
}

void tavo_power_down_phy_copper_tv3lan(tavo_hw *hw)
{
    if (tavo_check_mng_mode(hw) || tavo_check_reset_block(hw) != TAVO_OK)
        return;
    tavo_power_down_phy_copper(hw);
}

s32 tavo_read_mac_addr_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_check_alt_mac_addr_generic(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_read_mac_addr_generic(hw);
}

// ---- NVM writes and counters ----

void tavo_validate_nvm_bits_tv3lan(tavo_hw *, u16 offset, u16 words, u16 *data)
{
    if (!data)
        return;
    for (u32 i = 0; i < words; i++) {
        if (offset + i == 0x19)
            data[i] |= 0x1000;
        else if (offset + i == 0x1B)
            data[i] &= (u16)~0x03C0;
    }
}

// The bit fixes are made in the caller's words, so the caller's image stays
// what the NVM holds.
s32 tavo_write_nvm_tv3lan(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_NVM;
    tavo_validate_nvm_bits_tv3lan(hw, offset, words, data);
    return tavo_write_nvm_spi(hw, offset, words, data);
}

void tavo_clear_hw_cntrs_tv3lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_family_counters(hw, TAVO_COUNTERS_PCIE);
}

void tavo_init_function_pointers_tv3lan(tavo_hw *hw)
{
    if (hw->mac.type != tavo_tv3lan)
        return;
    hw->mac.ops.init_params = tavo_init_mac_params_tv3lan;
    hw->nvm.ops.init_params = tavo_init_nvm_params_tv3lan;
    hw->phy.ops.init_params = tavo_init_phy_params_tv3lan;
}
