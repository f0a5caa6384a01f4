// The generic MAC operations every physical-function MAC type starts from:
// the default operation set, hardware start and stop, statistics clearing,
// the PCIe master disable with its completion-time-out table, bus and LAN
// information, the MAC address and its check, LEDs, receive enable, the
// security receive path, relaxed ordering, the transmit-queue toggle, packet
// buffers, the MSI-X count, manageability and the MAC-side link check.
#include <initializer_list>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u32 kCtrl = 0x00000, kCtrlExt = 0x00018, kDulmeGenericEsdp = 0x00020, kLedCtl = 0x00200, kEicr = 0x00800,
              kEimc = 0x00888, kRxctrl = 0x03000, kRtrup2tc = 0x03020, kMacc = 0x04240, kDulmeGenericLinks = 0x042A4,
              kDulmeGenericAutoc = 0x042A0, kRttdqsel = 0x04904, kRttbcnrc = 0x04984, kRal0 = 0x05400, kRah0 = 0x05404,
              kManc = 0x05820, kPfdtxgswc = 0x08220, kSecrxctrl = 0x08D00, kSecrxstat = 0x08D04, kGcrExt = 0x11050;
// These are offsets in PCIe configuration space, read through the PCIe word macros; they are not
// valid for the register macros.
constexpr u32 kPcieDeviceStatus = 0xAA, kPcieLinkStatus = 0xB2, kPcieDeviceControl2 = 0xC8;

// Receive queue registers lie in two banks of 64: queue 63 is at 0x01FE8 and queue 64 starts again
// at 0x0D028. DcaRxctrl splits in the same way, while the transmit helpers below use one
// continuous bank.
u32 Rxdctl(u32 n)
{
    return n < 64 ? 0x01028 + 0x40 * n : 0x0D028 + 0x40 * (n - 64);
}
u32 DcaRxctrl(u32 n)
{
    return n < 64 ? 0x0100C + 0x40 * n : 0x0D00C + 0x40 * (n - 64);
}
u32 Txdctl(u32 n)
{
    return 0x06028 + 0x40 * n;
}
u32 DcaTxctrl(u32 n)
{
    return 0x0600C + 0x40 * n;
}
u32 Rxpbsize(u32 n)
{
    return 0x03C00 + 4 * n;
}
u32 Txpbsize(u32 n)
{
    return 0x0CC00 + 4 * n;
}
u32 Txpbthresh(u32 n)
{
    return 0x04950 + 4 * n;
}

// The read itself is the work: these statistics reset when read, so the value is dropped.
void ReadToClear(dulme_hw *hw, u32 offset)
{
    (void)DULME_READ_REG(hw, offset);
}

void ReadRange(dulme_hw *hw, u32 first, u32 count, u32 step)
{
    for (u32 i = 0; i < count; i++)
        ReadToClear(hw, first + step * i);
}

// Polls the PCIe transaction-pending bit; true once it reads clear. A
// status word that could not be read shows nothing cleared: it counts as a
// test that found the transaction still pending.
bool PendingCleared(dulme_hw *hw)
{
    // The limit follows the completion time-out set in the device. Each test comes after a 100
    // microsecond delay, so the default of 880 polls gives up after about 88 ms.
    const u32 polls = dulme_pcie_timeout_poll(hw);
    for (u32 i = 0; i < polls; i++) {
        ZelDelayMicroseconds(100);
        u16 status = 0;
        if (DULME_READ_PCIE_WORD_STATUS(hw, kPcieDeviceStatus, &status) == DULME_OK && !(status & 0x20))
            return true;
    }
    return false;
}

} // namespace

// Overwrites the whole table, null entries included. A MAC type has to install its own operations
// after this call, or they are lost.
s32 dulme_init_ops_generic(dulme_hw *hw)
{
    DULME_TRACE();
    // The per-type register table may not be set yet at this point, so a fixed offset takes its
    // place.
    const u32 eec = DULME_READ_REG(hw, hw->rvals ? hw->rvals[DULME_RV_EEC] : 0x10010);
    dulme_eeprom_operations &eeprom = hw->eeprom.ops;
    eeprom.init_params = dulme_init_eeprom_params_generic;
    // Bit 0x100 chooses only the read path: the EERD register when it is set, bit-banging when it
    // is clear. The write operations are the same in both cases.
    const bool present = (eec & 0x100) != 0;
    eeprom.read = present ? dulme_read_eerd_generic : dulme_read_eeprom_bit_bang_generic;
    eeprom.read_buffer = present ? dulme_read_eerd_buffer_generic : dulme_read_eeprom_buffer_bit_bang_generic;
    eeprom.write = dulme_write_eeprom_generic;
    eeprom.write_buffer = dulme_write_eeprom_buffer_bit_bang_generic;
    eeprom.validate_checksum = dulme_validate_eeprom_checksum_generic;
    eeprom.update_checksum = dulme_update_eeprom_checksum_generic;
    eeprom.calc_checksum = dulme_calc_eeprom_checksum_generic;
    hw->eeprom.type = dulme_eeprom_uninitialized;
    dulme_flash_operations &flash = hw->flash.ops;
    flash.get_protected_block_size = dulme_get_protected_block_size_generic;
    flash.read_protected_blocks = dulme_read_protected_blocks_generic;
    flash.write_protected_blocks = dulme_write_protected_blocks_generic;
    dulme_mac_operations &mac = hw->mac.ops;
    mac.init_hw = dulme_init_hw_generic;
    // A null entry, here and below, has no generic version. Code that calls through the table
    // directly has to test for it, as the AN control users do by answering DULME_OP_ABSENT.
    mac.reset_hw = nullptr;
    mac.start_hw = dulme_start_hw_generic;
    mac.clear_hw_cntrs = dulme_clear_hw_cntrs_generic;
    mac.get_media_type = nullptr;
    mac.get_supported_physical_layer = nullptr;
    mac.enable_rx_dma = dulme_enable_rx_dma_generic;
    mac.get_mac_addr = dulme_get_mac_addr_generic;
    mac.stop_adapter = dulme_stop_adapter_generic;
    mac.get_bus_info = dulme_get_bus_info_generic;
    mac.set_lan_id = dulme_set_lan_id_multi_port_pcie;
    mac.prot_autoc_read = prot_autoc_read_generic;
    mac.prot_autoc_write = prot_autoc_write_generic;
    mac.led_on = dulme_led_on_generic;
    mac.led_off = dulme_led_off_generic;
    mac.blink_led_start = dulme_blink_led_start_generic;
    mac.blink_led_stop = dulme_blink_led_stop_generic;
    mac.init_led_link_act = dulme_init_led_link_act_generic;
    mac.enable_rx = dulme_enable_rx_generic;
    mac.disable_rx = dulme_disable_rx_generic;
    mac.toggle_txdctl = dulme_toggle_txdctl_generic;
    mac.fc_enable = dulme_fc_enable_generic;
    mac.setup_fc = dulme_setup_fc_generic;
    mac.fc_autoneg = dulme_fc_autoneg;
    mac.acquire_swfw_sync = dulme_acquire_swfw_sync;
    mac.release_swfw_sync = dulme_release_swfw_sync;
    mac.set_rar = dulme_set_rar_generic;
    mac.clear_rar = dulme_clear_rar_generic;
    mac.init_rx_addrs = dulme_init_rx_addrs_generic;
    mac.update_uc_addr_list = dulme_update_uc_addr_list_generic;
    mac.update_mc_addr_list = dulme_update_mc_addr_list_generic;
    mac.enable_mc = dulme_enable_mc_generic;
    mac.disable_mc = dulme_disable_mc_generic;
    mac.insert_mac_addr = nullptr;
    mac.set_vmdq = nullptr;
    mac.clear_vmdq = nullptr;
    mac.clear_vfta = nullptr;
    mac.set_vfta = nullptr;
    mac.set_vlvf = nullptr;
    mac.init_uta_tables = nullptr;
    mac.setup_link = nullptr;
    mac.check_link = nullptr;
    mac.get_link_capabilities = nullptr;
    mac.dmac_config = nullptr;
    mac.dmac_update_tcs = nullptr;
    mac.dmac_config_tcs = nullptr;
    return DULME_OK;
}

// The generic pair takes no semaphore: the read reports locked as false and the write ignores the
// flag. Callers still hand the flag from one to the other, because a replacement pair may depend
// on it.
s32 prot_autoc_read_generic(dulme_hw *hw, bool *locked, u32 *value)
{
    *locked = false;
    // An AN control that could not be read is no value to set bits in and
    // write back: the read's failure is the answer.
    return DULME_READ_REG_STATUS(hw, kDulmeGenericAutoc, value);
}

s32 prot_autoc_write_generic(dulme_hw *hw, u32 value, bool)
{
    DULME_WRITE_REG(hw, kDulmeGenericAutoc, value);
    return DULME_OK;
}

// Once the original link settings are stored, the saved copy answers in place of the register, so
// later changes to the AN control, such as those made for LED blinking, do not show up here.
s32 dulme_read_link_autoc(dulme_hw *hw, u32 *autoc)
{
    if (!hw->mac.orig_link_settings_stored)
        return DULME_READ_REG_STATUS(hw, kDulmeGenericAutoc, autoc);
    *autoc = hw->mac.orig_autoc;
    return DULME_OK;
}

s32 dulme_init_hw_generic(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_reset_hw(hw);
    // An absent module does not prevent the start. The start's result then replaces the status, so
    // this function can return success without a module. The LED setup runs even after a failure.
    if (status == DULME_OK || status == DULME_ERR_MODULE_ABSENT)
        status = dulme_start_hw(hw);
    if (hw->mac.ops.init_led_link_act)
        hw->mac.ops.init_led_link_act(hw);
    if (status != DULME_OK)
        DULME_DEBUG("%s: Failed to initialize HW, STATUS = %d\n", status);
    return status;
}

// Clears the VLAN filter table and the counters, sets up flow control and ends by marking the
// adapter as running. The results of the two clears are ignored; only flow control can make the
// start fail.
s32 dulme_start_hw_generic(dulme_hw *hw)
{
    DULME_TRACE();
    hw->phy.media_type = dulme_get_media_type(hw);
    (void)dulme_clear_vfta(hw);
    (void)dulme_clear_hw_cntrs(hw);
    (void)DULME_MODIFY_REG(hw, kCtrlExt, 0, 0x10000);
    DULME_WRITE_FLUSH(hw);
    const s32 status = dulme_setup_fc(hw);
    // A MAC type without a flow control setup operation is accepted. Any other failure returns
    // before adapter_stopped is cleared, so the adapter still counts as stopped.
    if (status != DULME_OK && status != DULME_OP_ABSENT) {
        DULME_DEBUG("%s: Flow control setup failed, returning %d\n", status);
        return status;
    }
    const u32 type = hw->mac.type;
    if (type == kMacZv59 || type == kMacWq72EmX || type == kMacWq72EmA) {
        // The word starts at 0, so unless capability bit 0x80 is seen, the crosstalk workaround is
        // turned on. dulme_check_mac_link_generic reads this flag before it believes a fibre link.
        u16 caps = 0;
        (void)dulme_get_device_caps(hw, &caps);
        hw->mac.crosstalk_fix = (caps & 0x80) ? 0 : 1;
    } else {
        hw->mac.crosstalk_fix = 0;
    }
    hw->mac.adapter_stopped = 0;
    return DULME_OK;
}

s32 dulme_start_hw_gen2(dulme_hw *hw)
{
    DULME_TRACE();
    // The first register selects the queue and the second acts on the selected one, so the two
    // writes must stay in this order and in pairs.
    for (u32 i = 0; i < hw->mac.max_tx_queues; i++) {
        DULME_WRITE_REG(hw, kRttdqsel, i);
        DULME_WRITE_REG(hw, kRttbcnrc, 0);
    }
    DULME_WRITE_FLUSH(hw);
    // The masks are the ones that dulme_enable_relaxed_ordering_gen2 sets, so a caller that wants
    // relaxed ordering must enable it after this start step, not before.
    for (u32 i = 0; i < hw->mac.max_tx_queues; i++)
        (void)DULME_MODIFY_REG(hw, DcaTxctrl(i), 0x800u, 0);
    for (u32 i = 0; i < hw->mac.max_rx_queues; i++)
        (void)DULME_MODIFY_REG(hw, DcaRxctrl(i), 0xA000u, 0);
    return DULME_OK;
}

void dulme_enable_relaxed_ordering_gen2(dulme_hw *hw)
{
    DULME_TRACE();
    for (u32 i = 0; i < hw->mac.max_tx_queues; i++)
        (void)DULME_MODIFY_REG(hw, DcaTxctrl(i), 0, 0x800u);
    for (u32 i = 0; i < hw->mac.max_rx_queues; i++)
        (void)DULME_MODIFY_REG(hw, DcaRxctrl(i), 0, 0xA000u);
}

// Which registers are read depends on the MAC type, and some tests compare types by order. A new
// type constant placed before or after kMacZv58 therefore changes the set of counters read here.
s32 dulme_clear_hw_cntrs_generic(dulme_hw *hw)
{
    DULME_TRACE();
    const bool zv58 = hw->mac.type == kMacZv58;
    for (u32 offset : {0x04000u, 0x04004u, 0x04008u, 0x04010u})
        ReadToClear(hw, offset);
    // Eight registers in steps of 4 cover 0x03FA0 to 0x03FBC; the other ranges in this function
    // are read in the same way.
    ReadRange(hw, 0x03FA0, 8, 4);
    for (u32 offset : {0x04034u, 0x04038u, 0x04040u, 0x03F60u, 0x03F68u})
        ReadToClear(hw, offset);
    ReadToClear(hw, zv58 ? 0x0CF60 : 0x041A4);
    ReadToClear(hw, zv58 ? 0x0CF68 : 0x041A8);
    // One pass for each of eight indexes: Zv58 has two counters per index and the other types have
    // four, at different bases.
    for (u32 i = 0; i < 8; i++) {
        if (zv58) {
            ReadToClear(hw, 0x0CF00 + 4 * i);
            ReadToClear(hw, 0x0CF20 + 4 * i);
        } else {
            for (u32 base : {0x03F00u, 0x03F20u, 0x04140u, 0x04160u})
                ReadToClear(hw, base + 4 * i);
        }
    }
    if (hw->mac.type > kMacZv58)
        ReadRange(hw, 0x03240, 8, 4);
    ReadRange(hw, 0x0405C, 10, 4);
    for (u32 offset : {0x04088u, 0x0408Cu, 0x04090u, 0x04094u})
        ReadToClear(hw, offset);
    if (zv58)
        ReadRange(hw, 0x03FC0, 8, 4);
    ReadRange(hw, 0x040A4, 6, 4);
    for (u32 offset : {0x0CF90u, 0x040C0u, 0x040C4u})
        ReadToClear(hw, offset);
    ReadRange(hw, 0x040D0, 10, 4);
    // Covers the first 16 per-queue counter sets, whatever the configured number of queues is.
    for (u32 i = 0; i < 16; i++) {
        ReadToClear(hw, 0x01030 + 0x40 * i);
        ReadToClear(hw, 0x06030 + 0x40 * i);
        if (hw->mac.type > kMacZv58) {
            for (u32 offset : {0x01034 + 0x40 * i, 0x01038 + 0x40 * i, 0x08700 + 8 * i, 0x08704 + 8 * i,
                               0x01430 + 0x40 * i})
                ReadToClear(hw, offset);
        } else {
            ReadToClear(hw, 0x01034 + 0x40 * i);
            ReadToClear(hw, 0x06034 + 0x40 * i);
        }
    }
    if ((hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72) && !hw->mac.slow_platform) {
        // An id of 0 means the PHY has not been identified yet. That is done first, since
        // identification may be what provides the read operation tested in the loop below.
        if (hw->phy.id == 0)
            (void)dulme_identify_phy(hw);
        u16 value = 0;
        for (u32 reg : {59408u, 59409u, 59424u, 59425u}) {
            if (hw->phy.ops.read_reg)
                hw->phy.ops.read_reg(hw, reg, 3, &value);
        }
    }
    return DULME_OK;
}

// The order matters: receive is turned off and interrupts are masked, then the queues are flushed,
// and PCIe mastering is disabled last, once the queues have had time to settle.
s32 dulme_stop_adapter_generic(dulme_hw *hw)
{
    DULME_TRACE();
    hw->mac.adapter_stopped = 1;
    dulme_disable_rx(hw);
    // All interrupt causes are masked before the cause register is read, so that the read clears
    // what was pending and nothing new is raised afterwards.
    DULME_WRITE_REG(hw, kEimc, 0xFFFFFFFF);
    (void)DULME_READ_REG(hw, kEicr);
    // The whole control is written with only the flush bit, which also leaves the enable bit
    // 0x02000000 off.
    for (u32 i = 0; i < hw->mac.max_tx_queues; i++)
        DULME_WRITE_REG(hw, Txdctl(i), 0x04000000);
    for (u32 i = 0; i < hw->mac.max_rx_queues; i++) {
        // The stop's purpose is the enable cleared: a control that could not
        // be read still gets the flush with the enable off, as the transmit
        // queues do.
        u32 value = 0;
        (void)DULME_READ_REG_STATUS(hw, Rxdctl(i), &value);
        DULME_WRITE_REG(hw, Rxdctl(i), (value & ~0x02000000u) | 0x04000000u);
    }
    // The flush pushes the queue writes out to the device, so that the 2 ms wait starts after they
    // have arrived.
    DULME_WRITE_FLUSH(hw);
    ZelDelayMilliseconds(2);
    return dulme_disable_pcie_master(hw);
}

u32 dulme_pcie_timeout_poll(dulme_hw *hw)
{
    static constexpr u32 kPolls[16] = {0, 0, 0, 0, 0, 0, 1300, 800, 800, 5200, 20000, 800, 800, 80000, 34000, 0};
    // The low four bits of Device Control 2 select the completion time-out. Entries of 0 fall back
    // to 800 polls, and a tenth is added as margin. Value 6 gives 1300 and so 1430 polls, about
    // 143 ms at the 100 microseconds that PendingCleared waits per poll.
    const u32 value = DULME_READ_PCIE_WORD(hw, kPcieDeviceControl2) & 0xF;
    const u32 polls = kPolls[value] ? kPolls[value] : 800;
    return polls * 11 / 10;
}

s32 dulme_disable_pcie_master(dulme_hw *hw)
{
    DULME_TRACE();
    DULME_WRITE_REG(hw, kCtrl, 0x4);
    // The first test is made without a delay, so an idle device returns at once. After it come up
    // to 800 waits of 100 microseconds, 80 ms in total.
    for (u32 i = 0; i <= 800; i++) {
        if (i)
            ZelDelayMicroseconds(100);
        // Only a status read that was made can show the master requests
        // gone; one that failed counts as a test that found them pending.
        u32 status = 0;
        if (DULME_READ_REG_STATUS(hw, DULME_STATUS, &status) == DULME_OK && !(status & 0x80000))
            return DULME_OK;
    }
    DULME_DEBUG("%s: GIO Master Disable bit didn't clear - requesting resets\n");
    // The flag is set as soon as the first wait fails, even if the function then returns success.
    // dulme_clear_tx_pending does its work only when it is set.
    hw->mac.flags |= DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    // Types ordered after kMacWq70Vf skip the check of the transaction-pending bit and report
    // success; the flag above is all that records the time-out.
    if (hw->mac.type > kMacWq70Vf)
        return DULME_OK;
    if (PendingCleared(hw))
        return DULME_OK;
    DULME_DEBUG("%s: PCIe transaction pending bit also did not clear.\n\n");
    return DULME_ERR_PCIE_BUSY;
}

// Does nothing unless dulme_disable_pcie_master timed out. It sets one bit in each of two
// registers, with flushes and waits between the steps, and then restores both in reverse order.
// The flag itself is left set.
void dulme_clear_tx_pending(dulme_hw *hw)
{
    if (!(hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED))
        return;
    // A register that could not be saved is neither changed nor written
    // back: its saved value would be a guess.
    u32 macc = 0, gcr = 0;
    const bool macc_saved = DULME_READ_REG_STATUS(hw, kMacc, &macc) == DULME_OK;
    if (macc_saved)
        DULME_WRITE_REG(hw, kMacc, macc | 0x8000);
    // The flush makes sure the changed bit is in effect before the 3 ms wait. The poll that
    // follows only gives transactions time to finish; its result does not change the steps after
    // it.
    DULME_WRITE_FLUSH(hw);
    ZelDelayMilliseconds(3);
    (void)PendingCleared(hw);
    const bool gcr_saved = DULME_READ_REG_STATUS(hw, kGcrExt, &gcr) == DULME_OK;
    if (gcr_saved)
        DULME_WRITE_REG(hw, kGcrExt, gcr | 0x40000000);
    DULME_WRITE_FLUSH(hw);
    ZelDelayMicroseconds(20);
    if (gcr_saved)
        DULME_WRITE_REG(hw, kGcrExt, gcr);
    if (macc_saved)
        DULME_WRITE_REG(hw, kMacc, macc);
}

s32 dulme_get_bus_info_generic(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_set_pci_config_data_generic(hw, DULME_READ_PCIE_WORD(hw, kPcieLinkStatus));
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
    return DULME_OK;
}

void dulme_set_pci_config_data_generic(dulme_hw *hw, u16 link_status)
{
    // Type 0 means not yet known and becomes 3; a type set earlier is kept.
    if (hw->bus.type == 0)
        hw->bus.type = 3;
    // The width is in bits 4 to 9 of the link status and the speed in bits 0 to 3. A word of
    // 0x0083 gives width 8 and speed 8000. Values outside the known ones are stored as 0, meaning
    // unknown.
    const u32 width = (link_status >> 4) & 0x3F;
    hw->bus.width = (width == 1 || width == 2 || width == 4 || width == 8) ? width : 0;
    static constexpr u32 kSpeeds[4] = {0, 2500, 5000, 8000};
    const u32 speed = link_status & 0xF;
    hw->bus.speed = speed < 4 ? kSpeeds[speed] : 0;
}

void dulme_set_lan_id_multi_port_pcie(dulme_hw *hw)
{
    // The port number picks the port's PHY, semaphore bits and NVM words:
    // one from a register that could not be read would be port 0's, so the
    // numbers stay as they were.
    u32 status = 0, factps = 0;
    if (DULME_READ_REG_PAIR(hw, DULME_STATUS, &status, hw->rvals[DULME_RV_FACTPS], &factps) == DULME_OK) {
        // lan_id keeps the port number as read, while func is exchanged within its pair when the
        // swap bit is set. Port 1 with the swap bit ends up with lan_id 1 and func 0.
        hw->bus.func = (status >> 2) & 0x3;
        hw->bus.lan_id = (u8)hw->bus.func;
        if (factps & 0x40000000)
            hw->bus.func ^= 0x1;
    }
    u16 word = 0;
    // Only this device id has the instance number in its EEPROM. A failed read keeps the old one.
    if (hw->device_id == kInstanceIdSfpId && dulme_read_eeprom(hw, 0x45, &word) == DULME_OK)
        hw->bus.instance_id = (word >> 4) & 1;
}

s32 dulme_get_mac_addr_generic(dulme_hw *hw, u8 *addr)
{
    DULME_TRACE();
    // An address with words that could not be read is no address: the
    // caller's buffer is left as it was.
    u32 low = 0, high = 0;
    // Success is returned in this case too, so a caller that needs to notice a failed read has to
    // preset the buffer.
    if (DULME_READ_REG_PAIR(hw, kRal0, &low, kRah0, &high) != DULME_OK)
        return DULME_OK;
    // The low register holds the first four bytes, lowest byte first. Low 0x33221100 with high
    // 0x80005544 gives 00:11:22:33:44:55; the upper half of the high register is cut off by the
    // casts.
    for (u32 i = 0; i < 4; i++)
        addr[i] = (u8)(low >> (8 * i));
    addr[4] = (u8)high;
    addr[5] = (u8)(high >> 8);
    return DULME_OK;
}

s32 dulme_validate_mac_addr(const u8 *addr)
{
    DULME_TRACE();
    // The lowest bit of the first byte marks a group address. The broadcast address has it too and
    // is refused here as well.
    if (addr[0] & 0x1) {
        DULME_DEBUG("%s: MAC address is multicast\n");
        return DULME_ERR_BAD_ADDRESS;
    }
    bool zero = true;
    for (u32 i = 0; i < 6; i++)
        zero = zero && addr[i] == 0;
    if (zero) {
        DULME_DEBUG("%s: MAC address is all zeros\n");
        return DULME_ERR_BAD_ADDRESS;
    }
    return DULME_OK;
}

namespace {

// Each LED owns one byte of the control, with its mode in the low four bits. Index 2 with mode 0xE
// clears 0x000F0000 and sets 0x000E0000. The index check keeps the shift inside the 32-bit
// register.
s32 SetLedMode(dulme_hw *hw, u32 index, u32 mode)
{
    if (index > 3)
        return DULME_ERR_RANGE;
    // The other LEDs keep their modes: an LED control that could not be read
    // is not written.
    (void)DULME_MODIFY_REG(hw, kLedCtl, 0xFu << (8 * index), mode << (8 * index));
    DULME_WRITE_FLUSH(hw);
    return DULME_OK;
}

} // namespace

s32 dulme_led_on_generic(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    return SetLedMode(hw, index, 0xE);
}

s32 dulme_led_off_generic(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    return SetLedMode(hw, index, 0xF);
}

s32 dulme_blink_led_start_generic(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 3)
        return DULME_ERR_RANGE;
    u32 led = 0;
    // The control is read before the link is touched, so a failure here leaves both the link and
    // the LEDs unchanged.
    const s32 read = DULME_READ_REG_STATUS(hw, kLedCtl, &led);
    if (read != DULME_OK)
        return read;
    u32 speed = 0;
    bool up = false;
    (void)dulme_check_link(hw, &speed, &up, 0);
    // With the link down, the AN control is changed first: bit 0x1 is set together with the
    // restart bit 0x1000, followed by a flush and a 10 ms wait. dulme_blink_led_stop_generic
    // clears bit 0x1 again.
    if (!up) {
        bool locked = false;
        u32 autoc = 0;
        s32 status = hw->mac.ops.prot_autoc_read ? hw->mac.ops.prot_autoc_read(hw, &locked, &autoc) : DULME_OP_ABSENT;
        if (status != DULME_OK)
            return status;
        autoc |= 0x1000 | 0x1;
        status = hw->mac.ops.prot_autoc_write ? hw->mac.ops.prot_autoc_write(hw, autoc, locked) : DULME_OP_ABSENT;
        if (status != DULME_OK)
            return status;
        DULME_WRITE_FLUSH(hw);
        ZelDelayMilliseconds(10);
    }
    // The mode bits are cleared and the blink bit 0x80 is set. For index 1 that clears 0x0F00 and
    // sets 0x8000.
    led = (led & ~(0xFu << (8 * index))) | (0x80u << (8 * index));
    DULME_WRITE_REG(hw, kLedCtl, led);
    DULME_WRITE_FLUSH(hw);
    return DULME_OK;
}

s32 dulme_blink_led_stop_generic(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 3)
        return DULME_ERR_RANGE;
    bool locked = false;
    u32 autoc = 0;
    s32 status = hw->mac.ops.prot_autoc_read ? hw->mac.ops.prot_autoc_read(hw, &locked, &autoc) : DULME_OP_ABSENT;
    if (status != DULME_OK)
        return status;
    // This runs whether or not the start had to change the link, so stopping a blink also restarts
    // autonegotiation on a link that was up all the time.
    autoc = (autoc & ~0x1u) | 0x1000;
    status = hw->mac.ops.prot_autoc_write ? hw->mac.ops.prot_autoc_write(hw, autoc, locked) : DULME_OP_ABSENT;
    if (status != DULME_OK)
        return status;
    // Clears the blink bit together with the mode and sets mode 0x4, the one
    // dulme_init_led_link_act_generic searches for. The mode the LED had before blinking is not
    // remembered.
    status = DULME_MODIFY_REG(hw, kLedCtl, 0x8Fu << (8 * index), 0x4u << (8 * index));
    DULME_WRITE_FLUSH(hw);
    return status;
}

s32 dulme_init_led_link_act_generic(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 led = DULME_READ_REG(hw, kLedCtl);
    for (u32 i = 0; i < 4; i++) {
        // The first LED in mode 0x4 wins: a control of 0x00000400 gives index 1. Without any such
        // LED, the default of the MAC type below is used.
        if (((led >> (8 * i)) & 0xF) == 0x4) {
            hw->mac.led_link_act = (u8)i;
            return DULME_OK;
        }
    }
    hw->mac.led_link_act = (hw->mac.type == kMacWq72EmX || hw->mac.type == kMacWq72EmA) ? 1 : 2;
    return DULME_OK;
}

void dulme_disable_rx_generic(dulme_hw *hw)
{
    u32 rxctrl = DULME_READ_REG(hw, kRxctrl);
    // Returning early when receive is already off protects set_lben: a second disable would find
    // the switch bit cleared by the first one and forget that it has to be restored.
    if (!(rxctrl & 0x1))
        return;
    // The switch control bit is turned off before receive is, and its old state is remembered in
    // set_lben for dulme_enable_rx_generic. Zv58 does not go through this step.
    if (hw->mac.type != kMacZv58) {
        const u32 swc = DULME_READ_REG(hw, kPfdtxgswc);
        if (swc & 0x1) {
            DULME_WRITE_REG(hw, kPfdtxgswc, swc & ~0x1u);
            hw->mac.set_lben = 1;
        } else {
            hw->mac.set_lben = 0;
        }
    }
    DULME_WRITE_REG(hw, kRxctrl, rxctrl & ~0x1u);
}

void dulme_enable_rx_generic(dulme_hw *hw)
{
    (void)DULME_MODIFY_REG(hw, kRxctrl, 0, 0x1);
    // The remembered bit is dropped only after the register was changed, so a failed restore is
    // tried again at the next enable.
    if (hw->mac.type != kMacZv58 && hw->mac.set_lben && DULME_MODIFY_REG(hw, kPfdtxgswc, 0, 0x1) == DULME_OK)
        hw->mac.set_lben = 0;
}

s32 dulme_enable_rx_dma_generic(dulme_hw *hw, u32 regval)
{
    // Only bit 0 of the value is used; the rest is not written anywhere.
    if (regval & 0x1)
        dulme_enable_rx(hw);
    else
        dulme_disable_rx(hw);
    return DULME_OK;
}

s32 dulme_disable_sec_rx_path_generic(dulme_hw *hw)
{
    DULME_TRACE();
    (void)DULME_MODIFY_REG(hw, kSecrxctrl, 0, 0x2);
    // Waits at most 4000 times 10 microseconds, 40 ms, for the path to report itself stopped. A
    // time-out is only logged and success is returned, so callers cannot tell the two apart.
    for (u32 i = 0; i < 4000; i++) {
        if (DULME_READ_REG(hw, kSecrxstat) & 0x1)
            return DULME_OK;
        ZelDelayMicroseconds(10);
    }
    DULME_DEBUG("%s: Rx unit being enabled before security path fully disabled.  Continuing with init.\n");
    return DULME_OK;
}

s32 dulme_enable_sec_rx_path_generic(dulme_hw *hw)
{
    DULME_TRACE();
    (void)DULME_MODIFY_REG(hw, kSecrxctrl, 0x2u, 0);
    // The flush makes the cleared disable bit reach the device before the caller goes on.
    DULME_WRITE_FLUSH(hw);
    return DULME_OK;
}

s32 dulme_toggle_txdctl_generic(dulme_hw *hw, u32 pool)
{
    DULME_TRACE();
    if (pool > 63)
        return DULME_ERR_RANGE;
    static constexpr u32 kQueuesPerPool[4] = {0, 8, 4, 2};
    // The low two bits of the register give the pool layout, which sets the queues per pool: 1, 2
    // and 3 mean 8, 4 and 2 queues. Layout 0 has no pools and is refused. Pool 5 in layout 2 owns
    // queues 20 to 23.
    const u32 per_pool = kQueuesPerPool[DULME_READ_REG(hw, kGcrExt) & 0x3];
    if (per_pool == 0)
        return DULME_ERR_BAD_CONFIG;
    const u32 first = pool * per_pool;
    // A pool whose queues pass the last transmit queue would write past its registers.
    if (first + per_pool > hw->mac.max_tx_queues)
        return DULME_ERR_RANGE;
    // Each queue has its enable bit set and then cleared, with a flush after both steps so that
    // the device sees two separate changes. The queues are left disabled.
    for (u32 q = first; q < first + per_pool; q++) {
        (void)DULME_MODIFY_REG(hw, Txdctl(q), 0, 0x02000000);
        DULME_WRITE_FLUSH(hw);
        (void)DULME_MODIFY_REG(hw, Txdctl(q), 0x02000000u, 0);
        DULME_WRITE_FLUSH(hw);
    }
    return DULME_OK;
}

void dulme_set_rxpba_generic(dulme_hw *hw, int count, u32 headroom, int strategy)
{
    // Zero or negative counts are treated as one buffer, which also avoids dividing by zero below;
    // anything above eight is cut to eight.
    if (count <= 0)
        count = 1;
    const u32 buffers = (u32)count > 8 ? 8 : (u32)count;
    // The subtraction is unsigned, so headroom must not exceed rx_pb_size.
    u32 space = hw->mac.rx_pb_size - headroom;
    u32 i = 0;
    if (strategy == 1 || strategy == 0) {
        if (strategy == 1) {
            // The weighted strategy gives the first half of the buffers five eighths of the space.
            // With 512 and 8 buffers, the first four get 80 each and the remaining 192 is shared
            // as 48 each. A single buffer has no first half and gets everything from the even
            // split below.
            const u32 size = (space * 5) / (buffers * 4);
            space -= size * (buffers / 2);
            for (; i < buffers / 2; i++)
                DULME_WRITE_REG(hw, Rxpbsize(i), size << 10);
        }
        const u32 size = space / (buffers - i);
        for (; i < buffers; i++)
            DULME_WRITE_REG(hw, Rxpbsize(i), size << 10);
    }
    // The transmit space of 0x28000 bytes is split evenly, and the threshold is 10 KB less than
    // one share. Eight buffers get 0x5000 bytes each with a threshold of 10.
    const u32 tx_size = 0x28000 / buffers;
    const u32 threshold = tx_size / 1024 - 10;
    for (i = 0; i < buffers; i++) {
        DULME_WRITE_REG(hw, Txpbsize(i), tx_size);
        DULME_WRITE_REG(hw, Txpbthresh(i), threshold);
    }
    // The index carries on from the loop above, so the unused buffers up to the eighth are zeroed
    // and keep no size from an earlier layout.
    for (; i < 8; i++) {
        DULME_WRITE_REG(hw, Rxpbsize(i), 0);
        DULME_WRITE_REG(hw, Txpbsize(i), 0);
        DULME_WRITE_REG(hw, Txpbthresh(i), 0);
    }
}

u16 dulme_get_pcie_msix_count_generic(dulme_hw *hw)
{
    u32 word = 0, maximum = 1;
    switch (hw->mac.type) {
    case kMacZv58:
        word = 0x62;
        maximum = 19;
        break;
    case kMacZv59:
    case kMacWq70:
    case kMacWq72:
    case kMacWq72EmX:
    case kMacWq72EmA:
        word = 0x72;
        maximum = 64;
        break;
    default:
        return 1;
    }
    // The field holds the table size minus one, hence the added 1: 0x3F means 64 vectors. The
    // limit also catches a word of 0xFFFF, which would otherwise count as 2048.
    const u32 count = (DULME_READ_PCIE_WORD(hw, word) & 0x7FF) + 1;
    return (u16)(count > maximum ? maximum : count);
}

void dulme_dcb_get_rtrup2tc_generic(dulme_hw *hw, u8 *map)
{
    // A map that could not be read would report every priority in class 0.
    u32 value = 0;
    if (DULME_READ_REG_STATUS(hw, kRtrup2tc, &value) != DULME_OK)
        return;
    // Each priority takes three bits, priority 0 lowest. A value of 0x00FAC688 maps every priority
    // to the class of the same number.
    for (u32 i = 0; i < 8; i++)
        map[i] = (u8)((value >> (3 * i)) & 0x7);
}

// The callers power the PHY down, stop the link on D3 or drive the lasers
// only without manageability firmware: firmware that registers which could
// not be read do not rule out counts as there, and its link is left alone.
bool dulme_mng_present(dulme_hw *hw)
{
    // Types ordered before kMacZv59 are answered without reading a register.
    if (hw->mac.type < kMacZv59)
        return false;
    u32 fwsm = 0;
    return DULME_READ_REG_STATUS(hw, hw->rvals[DULME_RV_FWSM], &fwsm) != DULME_OK || (fwsm & 0x4) != 0;
}

bool dulme_mng_enabled(dulme_hw *hw)
{
    // Each test, in order, can rule the firmware out; one whose register
    // could not be read cannot.
    const bool factps_counts = hw->mac.type >= kMacZv58 && hw->mac.type <= kMacWq70;
    const struct {
        u32 reg, mask, enabled;
        bool counts;
    } tests[] = {
        {hw->rvals[DULME_RV_FWSM], 0xE, 0x4, true},
        {kManc, 0x20000, 0x20000, true},
        {hw->rvals[DULME_RV_FACTPS], 0x20000000, 0, factps_counts},
    };
    // One register that was read and does not match is enough to answer false. If none can be
    // read, the answer is true. The table looks up its offsets even for a test that does not
    // count, so rvals must be set.
    for (const auto &test : tests) {
        u32 value = 0;
        if (!test.counts || DULME_READ_REG_STATUS(hw, test.reg, &value) != DULME_OK)
            continue;
        if ((value & test.mask) != test.enabled)
            return false;
    }
    return true;
}

s32 dulme_check_mac_link_generic(dulme_hw *hw, u32 *speed, bool *up, bool wait)
{
    const u32 type = hw->mac.type;
    // With the workaround on, a fibre link is believed only if the pin for the type shows a module
    // in place. An empty cage reports link down and speed 0 without looking at the link register.
    if (hw->mac.crosstalk_fix) {
        const u32 media = dulme_get_media_type(hw);
        if (media == dulme_media_fiber || media == dulme_media_fiber_qsfp) {
            const u32 esdp = DULME_READ_REG(hw, kDulmeGenericEsdp);
            bool full = false;
            if (type == kMacZv59)
                full = (esdp & 0x4) != 0;
            else if (type == kMacWq72EmX || type == kMacWq72EmA)
                full = (esdp & 0x1) != 0;
            if (!full) {
                *up = false;
                *speed = 0;
                return DULME_OK;
            }
        }
    }
    // The register is read twice and the second value is the one used; the first only serves to
    // log a change.
    const u32 first = DULME_READ_REG(hw, kDulmeGenericLinks);
    u32 links = DULME_READ_REG(hw, kDulmeGenericLinks);
    if (first != links)
        DULME_DEBUG("%s: LINKS changed from %08X to %08X\n", first, links);
    if (!wait) {
        *up = (links & 0x40000000) != 0;
    } else if (links & 0x40000000) {
        *up = true;
    } else {
        // Polls every 100 ms, up to max_link_up_time times. links is refreshed each time, so the
        // speed below is decoded from the last value read.
        for (u32 i = 0; i < hw->mac.max_link_up_time; i++) {
            *up = false;
            ZelDelayMilliseconds(100);
            links = DULME_READ_REG(hw, kDulmeGenericLinks);
            if (links & 0x40000000) {
                *up = true;
                break;
            }
        }
    }
    const bool non_standard = (links & 0x08000000) != 0;
    // Bits 28 and 29 give the speed and bit 27 selects the non-standard variant. 0x70000000 is 10G
    // with the link up, while 0x78000000 is 2.5G from kMacWq72 on. The speed is decoded even when
    // the link is down, so callers must look at up first.
    switch ((links >> 28) & 0x3) {
    case 3:
        *speed = (type >= kMacWq72 && non_standard) ? DULME_LINK_SPEED_2_5GB_FULL : DULME_LINK_SPEED_10GB_FULL;
        break;
    case 2:
        *speed = DULME_LINK_SPEED_1GB_FULL;
        break;
    case 1:
        *speed = (type == kMacWq72 && non_standard) ? DULME_LINK_SPEED_5GB_FULL : DULME_LINK_SPEED_100_FULL;
        break;
    default:
        *speed = Contains(kFirmwarePhyIds, hw->device_id) ? DULME_LINK_SPEED_10_FULL : 0;
        break;
    }
    return DULME_OK;
}

// Tries the requested speeds from the highest down until one brings the link up. Any failing setup
// or link check ends the search at once with its status.
s32 dulme_setup_mac_link_multispeed_fiber(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    u32 capabilities = 0;
    bool autoneg = false;
    s32 status = dulme_get_link_capabilities(hw, &capabilities, &autoneg);
    if (status != DULME_OK)
        return status;
    // Speeds the port cannot do are dropped. If nothing remains, no step runs and the function
    // returns success without setting up a link.
    speed &= capabilities;
    u32 highest = 0;
    bool up = false;
    u32 link_speed = 0;
    const u32 steps[2] = {DULME_LINK_SPEED_10GB_FULL, DULME_LINK_SPEED_1GB_FULL};
    for (u32 step : steps) {
        if (!(speed & step))
            continue;
        if (!highest)
            highest = step;
        const u32 media = dulme_get_media_type(hw);
        // A rate select is made only for these two media; QSFP goes on without one, and any other
        // medium is just logged.
        if (media == dulme_media_fiber || media == dulme_media_fiber_fixed)
            dulme_set_rate_select_speed(hw, step);
        else if (media != dulme_media_fiber_qsfp)
            DULME_DEBUG("%s: Unexpected media type.\n");
        ZelDelayMilliseconds(40);
        status = dulme_setup_mac_link(hw, step, wait);
        if (status != DULME_OK)
            return status;
        dulme_flap_tx_laser(hw);
        // 10G gets five checks 100 ms apart and 1G gets one, so a fallback to 1G starts only after
        // about half a second.
        const u32 tries = step == DULME_LINK_SPEED_10GB_FULL ? 5 : 1;
        for (u32 i = 0; i < tries; i++) {
            ZelDelayMilliseconds(100);
            status = dulme_check_link(hw, &link_speed, &up, 0);
            if (status != DULME_OK)
                return status;
            if (up)
                break;
        }
        if (up)
            break;
    }
    // Neither speed came up, so the port is set back to 10G. The call passes 10G alone, which
    // makes this condition false inside it, so the recursion goes one level deep at most.
    if (!up && highest == DULME_LINK_SPEED_10GB_FULL && (speed & DULME_LINK_SPEED_1GB_FULL))
        return dulme_setup_mac_link_multispeed_fiber(hw, DULME_LINK_SPEED_10GB_FULL, wait);
    hw->phy.autoneg_advertised = speed & (DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL);
    return status;
}
