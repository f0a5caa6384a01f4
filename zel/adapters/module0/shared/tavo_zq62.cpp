// The ZQ62 family: a fibre-only MAC without PHY whose registers sit at the
// older offsets (the shared code's register access translates them). Its
// parameters and operation tables, reset, hardware initialisation with the
// receiver held on revision 2, link set-up with the flow-control fix-up,
// receive addresses, the LED, the MAC address and the statistics.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

// Installs and implements the hooks through which the shared code drives a ZQ62. The installer at
// the end sets three init_params hooks; when these run they fill in the media type, table sizes,
// NVM geometry and the operation tables, so they must run before reset or initialisation. Reset
// quiets the MAC and restarts it; hardware initialisation then loads the receive addresses,
// empties the multicast table, sets up the link and clears the counters. On revision 2 both paths
// switch PCI memory-write-and-invalidate off around the critical steps and restore it from the
// saved PCI command word.
constexpr u8 kRevision2 = 2;
constexpr u16 kPciCommandMwi = 0x0010;
constexpr u32 kAddressValid = 0x80000000u;
constexpr u32 kVlanEtherType = 0x00038;
constexpr u32 kReceiveControl = 0x00100;
constexpr u32 kFlowControlAddressLow = 0x00C28001;
constexpr u32 kFlowControlAddressHigh = 0x0100;
constexpr u32 kFlowControlType = 0x8808;
constexpr u32 kZq62Counters[] = {0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070,
                                 0x40D8, 0x40DC, 0x40E0, 0x40E4, 0x40E8, 0x40EC};

s32 tavo_get_bus_info_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->bus.type = tavo_bus_type_pci;
    hw->bus.speed = tavo_bus_speed_unknown;
    hw->bus.width = tavo_bus_width_unknown;
    return TAVO_OK;
}

s32 tavo_reset_hw_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // On revision 2 MWI stays off from here until the reset is over. No return lies in between;
    // one added later would have to restore MWI itself.
    const bool revision2 = hw->revision_id == kRevision2;
    if (revision2) {
        TAVO_DEBUGOUT("%s: Disabling MWI on ZQ62 rev 2\n");
        tavo_pci_clear_mwi(hw);
    }
    TAVO_DEBUGOUT("%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, kReceiveControl, 0);
    tavo_write_reg(hw, TAVO_TCTL, 8); // pad short packets
    // Pushes the posted writes out, so that the 10 ms wait starts once the device has them and not
    // while they are still on their way.
    tavo_write_flush(hw);
    tavo_msec_delay(10);
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    TAVO_DEBUGOUT("%s: Issuing a global reset to ZQ62/ZQ63 MAC\n");
    tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    tavo_reload_nvm(hw);
    tavo_msec_delay(2);
    // The mask set before a global reset cannot be counted on after it, so it is written again;
    // the ICR read then discards what is pending.
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    // The saved command word decides: where MWI was off to begin with, it stays off.
    if (revision2 && (hw->bus.pci_command & kPciCommandMwi))
        tavo_pci_set_mwi(hw);
    return TAVO_OK;
}

s32 tavo_setup_link_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_set_default_fc_generic(hw);
    if (status != TAVO_OK)
        return status;
    // The MAC cannot send pause frames: only receive pause remains.
    hw->fc.requested_mode = (tavo_fc_mode)(hw->fc.requested_mode & ~(u32)tavo_fc_tx_pause);
    // Both modes are reduced before the physical interface and the watermarks are set up, so those
    // steps find a mode without transmit pause in hw.
    hw->fc.current_mode = hw->fc.requested_mode;
    TAVO_DEBUGOUT("%s: After fix-ups FlowControl is now = %x\n", (unsigned)hw->fc.current_mode);
    // A missing hook counts as success; a failing one ends the set-up before the flow-control
    // registers are written.
    status = hw->mac.ops.setup_physical_interface ? hw->mac.ops.setup_physical_interface(hw) : TAVO_OK;
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: Initializing Flow Control address, type and timer regs\n");
    tavo_write_reg(hw, TAVO_FCAL, kFlowControlAddressLow);
    tavo_write_reg(hw, TAVO_FCAH, kFlowControlAddressHigh);
    tavo_write_reg(hw, TAVO_FCT, kFlowControlType);
    tavo_write_reg(hw, TAVO_FCTTV, hw->fc.pause_time);
    return tavo_set_fc_watermarks_generic(hw);
}

// Packs the address low byte first into two consecutive array entries: 02:11:22:33:44:55 gives low
// 0x33221102 and high 0x5544, written as 0x80005544 with the valid bit. Index 3 uses entries 6 and
// 7.
s32 tavo_rar_set_zq62(tavo_hw *hw, u8 *address, u32 index)
{
    TAVO_DEBUGFUNC();
    if (!address)
        return TAVO_E_PARAM;
    const u32 low = (u32)address[0] | (u32)address[1] << 8 | (u32)address[2] << 16 | (u32)address[3] << 24;
    u32 high = (u32)address[4] | (u32)address[5] << 8;
    // An all-zero address is written without the valid bit, which is how a slot is emptied.
    if (low || high)
        high |= kAddressValid;
    tavo_write_reg_array(hw, TAVO_RA, 2 * index, low);
    tavo_write_reg_array(hw, TAVO_RA, 2 * index + 1, high);
    return TAVO_OK;
}

void tavo_clear_hw_cntrs_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_hw_cntrs_base_generic(hw);
    // The values are thrown away: these reads are made for their effect on the counters.
    for (u32 reg : kZq62Counters)
        tavo_read_reg(hw, reg);
}

s32 tavo_init_hw_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const bool revision2 = hw->revision_id == kRevision2;
    tavo_write_reg(hw, kVlanEtherType, 0);
    if (hw->mac.ops.clear_vfta)
        hw->mac.ops.clear_vfta(hw);
    // The receiver is held in reset while the receive addresses are written, and let go again
    // below. The same flag guards both halves, so they must stay paired.
    if (revision2) {
        TAVO_DEBUGOUT("%s: Disabling MWI on ZQ62 rev 2.0\n");
        tavo_pci_clear_mwi(hw);
        tavo_write_reg(hw, kReceiveControl, 1); // receiver held in reset
        tavo_write_flush(hw);
        tavo_msec_delay(5);
    }
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    if (revision2) {
        tavo_write_reg(hw, kReceiveControl, 0);
        tavo_write_flush(hw);
        tavo_msec_delay(1);
        if (hw->bus.pci_command & kPciCommandMwi)
            tavo_pci_set_mwi(hw);
    }
    TAVO_DEBUGOUT("%s: Zeroing the MTA\n");
    for (u32 i = 0; i < hw->mac.mcast_table_size; i++)
        tavo_write_reg_array(hw, TAVO_MTA, i, 0);
    // A link failure does not keep the counters from being cleared; it is returned afterwards.
    const s32 status = tavo_setup_link_zq62(hw);
    tavo_clear_hw_cntrs_zq62(hw);
    return status;
}

s32 tavo_led_on_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_write_reg(hw, TAVO_CTRL, tavo_read_reg(hw, TAVO_CTRL) | TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIO0);
    return TAVO_OK;
}

// Drives the pin low but keeps it an output, so off is a driven level and not a floating pin.
s32 tavo_led_off_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    ctrl &= ~TAVO_CTRL_SWDPIN0;
    ctrl |= TAVO_CTRL_SWDPIO0;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    return TAVO_OK;
}

// NVM words 0-2, low byte first; the same address for every port.
s32 tavo_read_mac_addr_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u16 i = 0; i < 3; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        // A word of 0x1102 yields the bytes 0x02 and 0x11, in that order.
        hw->mac.permanent_addr[2 * i] = (u8)word;
        hw->mac.permanent_addr[2 * i + 1] = (u8)(word >> 8);
    }
    // Copied only once all three words were read, so an NVM error leaves the address in use
    // untouched.
    for (int i = 0; i < 6; i++)
        hw->mac.addr[i] = hw->mac.permanent_addr[i];
    return TAVO_OK;
}

s32 tavo_init_mac_params_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.media_type = tavo_media_type_fiber;
    // Initialisation takes its loop bound and its receive address count from these two fields.
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 15;
    tavo_mac_operations &mac = hw->mac.ops;
    mac.get_bus_info = tavo_get_bus_info_zq62;
    mac.set_lan_id = tavo_set_lan_id_multi_port_pci;
    mac.reset_hw = tavo_reset_hw_zq62;
    mac.init_hw = tavo_init_hw_zq62;
    mac.setup_link = tavo_setup_link_zq62;
    mac.setup_physical_interface = tavo_setup_fiber_serdes_link_generic;
    mac.check_for_link = tavo_check_for_fiber_link_generic;
    mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.read_mac_addr = tavo_read_mac_addr_zq62;
    mac.rar_set = tavo_rar_set_zq62;
    mac.led_on = tavo_led_on_zq62;
    mac.led_off = tavo_led_off_zq62;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zq62;
    return TAVO_OK;
}

s32 tavo_init_nvm_params_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_nvm_info &nvm = hw->nvm;
    // Six address bits reach 2^6 = 64 words, which is the word_size below; the two must change
    // together.
    nvm.address_width = 6;
    nvm.delay_usec = 50;
    nvm.opcode_width = 3;
    nvm.type = tavo_nvm_eeprom_microwire;
    nvm.word_size = 64;
    nvm.ops.read = tavo_read_nvm_microwire;
    nvm.ops.release = tavo_stop_nvm;
    nvm.ops.write = tavo_write_nvm_microwire;
    nvm.ops.update = tavo_update_nvm_checksum_generic;
    nvm.ops.validate = tavo_validate_nvm_checksum_generic;
    return TAVO_OK;
}

s32 tavo_init_phy_params_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.type = tavo_phy_none;
    return TAVO_OK;
}

} // namespace

void tavo_init_function_pointers_zq62(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->mac.ops.init_params = tavo_init_mac_params_zq62;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zq62;
    hw->phy.ops.init_params = tavo_init_phy_params_zq62;
}
