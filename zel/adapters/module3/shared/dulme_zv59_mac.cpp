// The ZV59's MAC side: its PHY operations and PHY identification (falling
// back to the module), the SFP set-up from the EEPROM's init sequence, the
// MAC reset with the saved AN control and the SAN MAC entry, both starts,
// the shared QSFP I2C bus with its request and grant pins, the analog
// registers, the EEPROM read paths, receive DMA, the protected-block table,
// the firmware-version check and the link stop on D3.
#include <initializer_list>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

// Brings the MAC and PHY from reset to a running state while keeping the link configuration across
// resets. The PHY initialisation identifies the PHY or module and then installs the operations
// that fit it. The reset uses the init and SFP hooks, resets the MAC and writes back the AN
// control saved by the first reset. A successful start then arms the laser flap that the link side
// carries out. Access to shared hardware is bracketed: the SFP sequence by the MAC-register
// semaphore, and QSFP I2C by request and grant pins.
constexpr u32 kDulmeZv59MacCtrl = 0x00000, kCtrlSoftwareReset = 0x04000000, kCtrlLinkReset = 0x8, kCtrlExt = 0x00018,
              kDulmeZv59MacEsdp = 0x00020, kDulmeZv59MacAutoc = 0x042A0, kDulmeZv59MacAutoc2 = 0x042A8, kCoreAnalog = 0x14F00;
constexpr u32 kSdp0 = 0x1, kSdp1 = 0x2, kDulmeZv59MacCsrMask = 0x8, kDulmeZv59MacLinkDisableMask = 0x70000000;
// Together these allow the other function about one second (200 times 5 ms) to give up the bus.
constexpr u32 kGrantPolls = 200, kGrantWaitMs = 5;

// The first column is not a unique key: 0x06, 0x09 and 0x0A appear in two rows each, told apart by
// the second column.
const dulme_nvm_protected_block kZv59Blocks[] = {
    {0x07, 0x0008, true, 1, 1, 0x0100, nullptr},  {0x08, 0x0008, true, 1, 1, 0x0100, nullptr},
    {0x09, 0x0001, true, 1, 3, 0xFFFF, nullptr},  {0x0A, 0x0001, true, 1, 3, 0xFFFF, nullptr},
    {0x09, 0x0200, true, 0, 0, 0xFFFF, nullptr},  {0x0A, 0x0200, true, 0, 0, 0xFFFF, nullptr},
    {0x17, 0x0080, true, 0, 0, 0xFFFF, nullptr},  {0x28, 0x0800, true, 0, 6, 0xFFFF, nullptr},
    {0x27, 0x0400, true, 0, 8, 0xFFFF, nullptr},  {0x30, 0x0040, false, 0, 7, 0xFFFF, nullptr},
    {0x37, 0x0002, true, 0, 6, 0xFFFF, nullptr},  {0x38, 0x0020, false, 0, 1, 0x0003, nullptr},
    {0x06, 0x0100, true, 7, 1, 0x2700, nullptr},  {0x06, 0x0020, true, 0x11, 3, 0xFFFF, nullptr},
    {0x20, 0x1000, true, 0, 0, 0xFFFF, nullptr},
};
// Stops the build if a row is added or lost by accident, so a deliberate change must update the 15
// as well.
static_assert(sizeof(kZv59Blocks) / sizeof(kZv59Blocks[0]) == 15, "the ZV59 table has 15 rows");

void DulmeZv59MacFlush(dulme_hw *hw)
{
    DULME_WRITE_FLUSH(hw);
}

// Runs an I2C byte access on the QSFP bus shared with the other function:
// request on SDP pin 0, grant on pin 1, the request cleared afterwards.
template <typename Access> s32 OnSharedBus(dulme_hw *hw, Access access)
{
    // Without a shared bus the access runs directly and no pin is touched.
    if (!hw->phy.qsfp_shared_i2c_bus)
        return access();
    // The request and its release are written over the pin word read, which
    // also holds the laser and rate-select pins: a word that could not be
    // read is never that base. No request is made over an unread word; the
    // release falls back on the word the request wrote.
    u32 esdp = 0;
    s32 status = DULME_READ_REG_STATUS(hw, kDulmeZv59MacEsdp, &esdp);
    if (status != DULME_OK)
        return status;
    esdp |= kSdp0;
    DULME_WRITE_REG(hw, kDulmeZv59MacEsdp, esdp);
    DulmeZv59MacFlush(hw);
    status = DULME_ERR_I2C_TRANSFER;
    for (u32 i = 0; i < kGrantPolls; i++) {
        u32 pins = 0;
        // A grant counts only when the read succeeded and pin 1 is set. A failed read just uses up
        // one poll.
        if (DULME_READ_REG_STATUS(hw, kDulmeZv59MacEsdp, &pins) == DULME_OK && (pins & kSdp1)) {
            status = DULME_OK;
            break;
        }
        ZelDelayMilliseconds(kGrantWaitMs);
    }
    // The access runs only with the grant held. After a timeout the caller gets
    // DULME_ERR_I2C_TRANSFER and the bus is not used.
    if (status == DULME_OK)
        status = access();
    else
        DULME_DEBUG("%s: Driver can't access resource, acquiring I2C bus timeout.\n");
    (void)DULME_READ_REG_STATUS(hw, kDulmeZv59MacEsdp, &esdp);
    // The request is withdrawn after a timeout as well as after an access, since otherwise the
    // other function could be kept off the bus. Starting from the word just read again keeps pin
    // changes made during the access.
    DULME_WRITE_REG(hw, kDulmeZv59MacEsdp, esdp & ~kSdp0);
    DulmeZv59MacFlush(hw);
    return status;
}

s32 ResetMacOnce(dulme_hw *hw)
{
    // A link reset is the default. The software reset is chosen instead only if the link is up and
    // no full reset is forced.
    u32 reset = kCtrlLinkReset;
    if (!hw->force_full_reset) {
        u32 speed = 0;
        bool up = false;
        (void)dulme_check_link(hw, &speed, &up, false);
        if (up)
            reset = kCtrlSoftwareReset;
    }
    // A reset bit that could not be set (control unread or unwritten) leaves
    // nothing to poll for.
    const s32 written = DULME_SET_REG_BITS(hw, kDulmeZv59MacCtrl, reset);
    if (written != DULME_OK)
        return written;
    DulmeZv59MacFlush(hw);
    s32 status = DULME_ERR_RESET_TIMEOUT;
    // Only a read that was made can show both bits clear.
    for (u32 i = 0; i < 10; i++) {
        ZelDelayMicroseconds(1);
        u32 ctrl = 0;
        // Both reset bits are tested, whichever was requested, and they get 10 polls 1 microsecond
        // apart.
        if (DULME_READ_REG_STATUS(hw, kDulmeZv59MacCtrl, &ctrl) == DULME_OK &&
            !(ctrl & (kCtrlSoftwareReset | kCtrlLinkReset))) {
            status = DULME_OK;
            break;
        }
    }
    if (status != DULME_OK)
        DULME_DEBUG("%s: Reset polling failed to complete.\n");
    // The 50 ms pause follows a timeout too, so the registers are not touched straight after the
    // reset request.
    ZelDelayMilliseconds(50);
    return status;
}

} // namespace

s32 dulme_identify_phy_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_identify_phy_generic(hw);
    if (status != DULME_OK) {
        // On copper media there is no module to fall back on, so the PHY failure is final. For
        // other media the module lookup replaces the status.
        if (dulme_get_media_type(hw) == dulme_media_copper)
            return status;
        status = dulme_identify_module_generic(hw);
    }
    // Finding nothing is not a failure: the type becomes none and DULME_OK is returned, even if
    // the lookup reported an error.
    if (hw->phy.type == dulme_phy_unknown) {
        hw->phy.type = dulme_phy_none;
        return DULME_OK;
    }
    if (hw->phy.type == dulme_phy_sfp_unsupported)
        return DULME_ERR_MODULE_UNSUPPORTED;
    return status;
}

s32 dulme_init_phy_ops_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->device_id == kZv59QsfpId) {
        // The flag and the two I2C hooks must be in place before identification below, so that
        // module reads made through them use the request and grant pins.
        hw->phy.qsfp_shared_i2c_bus = true;
        // Set up over the pin word read; an unread word is not written over
        // (it would clear the laser and rate-select pins with it).
        u32 esdp = 0;
        if (DULME_READ_REG_STATUS(hw, kDulmeZv59MacEsdp, &esdp) == DULME_OK) {
            // Sets bit 8 and clears bits 0, 9, 16 and 17, keeping the rest of the word. Clearing
            // bit 0 also means that no bus request is left pending.
            DULME_WRITE_REG(hw, kDulmeZv59MacEsdp, (esdp | 0x100) & 0xFFFCFDFE);
            DulmeZv59MacFlush(hw);
        } else {
            DULME_DEBUG("%s: SDP register not read, bus pins not set up\n");
        }
        hw->phy.ops.read_i2c_byte = dulme_read_i2c_byte_ZV59;
        hw->phy.ops.write_i2c_byte = dulme_write_i2c_byte_ZV59;
    }
    const s32 status = hw->phy.ops.identify ? hw->phy.ops.identify(hw) : DULME_OP_ABSENT;
    // Must follow identification, because the media type depends on the PHY type found there.
    dulme_init_mac_link_ops_ZV59(hw);
    // Once sfp_type is something other than 0xFFFF, the PHY reset hook is removed, and
    // dulme_reset_hw_ZV59 then skips that step.
    if (hw->phy.sfp_type != 0xFFFF)
        hw->phy.ops.reset = nullptr;
    // Has to come after the link operations are chosen, since it replaces the setup_link installed
    // by that call.
    if (dulme_get_media_type(hw) == dulme_media_copper) {
        hw->mac.ops.setup_link = dulme_setup_copper_link_ZV59;
        hw->mac.ops.get_link_capabilities = dulme_get_copper_link_capabilities_generic;
    }
    if (hw->phy.type == dulme_phy_tn) {
        hw->phy.ops.setup_link = dulme_setup_phy_link_tnx;
        hw->phy.ops.check_link = dulme_check_phy_link_tnx;
        hw->phy.ops.get_firmware_version = dulme_get_phy_firmware_version_tnx;
    } else if (hw->phy.type == dulme_phy_aq) {
        hw->phy.ops.get_firmware_version = dulme_get_phy_firmware_version_generic;
    }
    // The identification status is returned last, so the operations are installed even when it
    // reports an error.
    return status;
}

s32 dulme_setup_sfp_modules_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->phy.sfp_type == 0xFFFF)
        return DULME_OK;
    // The link operations are chosen again here because the module now present may need different
    // ones from those picked earlier.
    dulme_init_mac_link_ops_ZV59(hw);
    hw->phy.ops.reset = nullptr;
    u16 list = 0, data = 0;
    s32 status = dulme_get_sfp_init_sequence_offsets(hw, &list, &data);
    // A module without an init sequence needs no set-up, so this counts as success and nothing is
    // written.
    if (status == DULME_ERR_NO_MODULE_SEQUENCE)
        return DULME_OK;
    if (status != DULME_OK)
        return status;
    if (hw->mac.ops.acquire_swfw_sync(hw, kDulmeZv59MacCsrMask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    // Starts one word after data and writes each word to the analog register until 0xFFFF. With
    // data at 0x300, the words come from 0x301, 0x302 and so on, and the end mark itself is not
    // written.
    for (u16 at = (u16)(data + 1);; at++) {
        u16 word = 0;
        if (dulme_read_eeprom(hw, at, &word) != DULME_OK) {
            // The semaphore must go back on this path too. The delay comes after the release, so
            // the semaphore is not held while waiting.
            hw->mac.ops.release_swfw_sync(hw, kDulmeZv59MacCsrMask);
            ZelDelayMilliseconds(hw->eeprom.semaphore_delay);
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
            return DULME_ERR_PHY;
        }
        if (word == 0xFFFF)
            break;
        DULME_WRITE_REG(hw, kCoreAnalog, word);
        DulmeZv59MacFlush(hw);
    }
    hw->mac.ops.release_swfw_sync(hw, kDulmeZv59MacCsrMask);
    ZelDelayMilliseconds(hw->eeprom.semaphore_delay);
    // Sets bits 13 and 14 of the link mode over the saved AUTOC, so mode 0x0000 becomes 0x6000,
    // 10G serial. The semaphore was released above, and false tells the write that it is not held.
    status = hw->mac.ops.prot_autoc_write(hw, hw->mac.orig_autoc | 0x6000, false);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: sfp module setup not complete\n");
        return DULME_ERR_MODULE_SETUP_PENDING;
    }
    return DULME_OK;
}

s32 dulme_reset_hw_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    // The adapter is stopped before anything is reset, and if that fails the hardware is left as
    // it is.
    s32 status = dulme_stop_adapter(hw);
    if (status != DULME_OK)
        return status;
    dulme_clear_tx_pending(hw);
    status = hw->phy.ops.init ? hw->phy.ops.init(hw) : DULME_OK;
    // The SFP set-up status replaces the one from PHY initialisation. Neither ends the reset: the
    // MAC is still reset, and the status is returned at the end.
    if (hw->phy.sfp_setup_needed) {
        status = hw->mac.ops.setup_sfp ? hw->mac.ops.setup_sfp(hw) : DULME_OK;
        hw->phy.sfp_setup_needed = 0;
    }
    if (!hw->phy.reset_disable && hw->phy.ops.reset)
        (void)hw->phy.ops.reset(hw);
    // Read before the reset, because the link mode in use now may have to survive it.
    const u32 kept = DULME_READ_REG(hw, kDulmeZv59MacAutoc);
    // Runs at most twice: the double-reset flag is cleared before the second pass, which then
    // leaves the loop.
    for (;;) {
        const s32 reset = ResetMacOnce(hw);
        if (reset != DULME_OK)
            status = reset;
        if (!(hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED))
            break;
        hw->mac.flags &= (u8)~DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    }
    const u32 autoc = DULME_READ_REG(hw, kDulmeZv59MacAutoc);
    u32 autoc2 = DULME_READ_REG(hw, kDulmeZv59MacAutoc2);
    if (autoc2 & kDulmeZv59MacLinkDisableMask) {
        autoc2 &= ~kDulmeZv59MacLinkDisableMask;
        DULME_WRITE_REG(hw, kDulmeZv59MacAutoc2, autoc2);
        DulmeZv59MacFlush(hw);
    }
    // The first reset records the hardware's own settings, with the link-disable bits already
    // cleared from AUTOC2. Later resets restore from this record instead of replacing it.
    if (!hw->mac.orig_link_settings_stored) {
        hw->mac.orig_autoc = autoc;
        hw->mac.orig_autoc2 = autoc2;
        hw->mac.orig_link_settings_stored = true;
    } else {
        // With management on multispeed fibre, or with wake-on-LAN, the link mode from before the
        // reset is kept. If the saved mode is 0x6000 and the link was in 0x4000, the saved value
        // takes 0x4000 and keeps its other bits.
        if ((hw->phy.multispeed_fiber && dulme_mng_enabled(hw)) || hw->wol_enabled)
            hw->mac.orig_autoc = (hw->mac.orig_autoc & ~0xE000u) | (kept & 0xE000u);
        // Written only if the reset really changed the value, because a write through the hook can
        // restart the link.
        if (autoc != hw->mac.orig_autoc) {
            const s32 written = hw->mac.ops.prot_autoc_write(hw, hw->mac.orig_autoc, false);
            if (written != DULME_OK)
                return written;
        }
        // Only the upper half of AUTOC2 is compared and restored. The lower half keeps what the
        // hardware holds after the reset.
        if ((autoc2 & 0xFFFF0000u) != (hw->mac.orig_autoc2 & 0xFFFF0000u))
            DULME_WRITE_REG(hw, kDulmeZv59MacAutoc2, (hw->mac.orig_autoc2 & 0xFFFF0000u) | (autoc2 & 0xFFFFu));
    }
    (void)dulme_get_mac_addr(hw, hw->mac.perm_addr);
    // Set back to 128 on every reset, since a valid SAN address lowers the count below and
    // repeated resets would otherwise lose an entry each time.
    hw->mac.num_rar_entries = 128;
    (void)dulme_init_rx_addrs(hw);
    (void)dulme_get_san_mac_addr(hw, hw->mac.san_addr);
    if (dulme_validate_mac_addr(hw->mac.san_addr) == DULME_OK) {
        // The SAN address takes the last entry, index 127. Lowering the count to 127 then keeps
        // ordinary address handling away from it.
        const u32 last = hw->mac.num_rar_entries - 1;
        (void)dulme_set_rar(hw, last, hw->mac.san_addr, 0, 0x80000000u);
        (void)dulme_clear_vmdq(hw, last, 0xFFFFFFFFu);
        hw->mac.san_mac_rar_index = (u8)last;
        hw->mac.num_rar_entries--;
    }
    (void)dulme_get_wwn_prefix(hw, &hw->mac.wwnn_prefix, &hw->mac.wwpn_prefix);
    return status;
}

s32 dulme_start_hw_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_start_hw_generic(hw);
    // The laser flap is armed only after both start steps succeed, and the flap routine clears the
    // flag once it has run.
    if (status == DULME_OK) {
        status = dulme_start_hw_gen2(hw);
        if (status == DULME_OK)
            hw->mac.laser_flap_pending = true;
    }
    return status;
}

s32 dulme_start_hw_rev_0_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    hw->phy.media_type = dulme_get_media_type(hw);
    if (hw->phy.ops.identify)
        (void)hw->phy.ops.identify(hw);
    (void)dulme_init_rx_addrs(hw);
    (void)dulme_clear_vfta(hw);
    (void)dulme_clear_hw_cntrs(hw);
    DULME_WRITE_REG(hw, kCtrlExt, DULME_READ_REG(hw, kCtrlExt) | 0x10000);
    DulmeZv59MacFlush(hw);
    DULME_WRITE_REG(hw, 0x02F08, 0);
    DulmeZv59MacFlush(hw);
    for (u32 i = 0; i < hw->mac.max_tx_queues; i++) {
        // The queue index must be written first, because the value write that follows carries no
        // queue number of its own.
        DULME_WRITE_REG(hw, 0x04904, i);
        DULME_WRITE_REG(hw, 0x04984, 0);
    }
    DulmeZv59MacFlush(hw);
    DULME_SET_PCIE_WORD_BITS(hw, 0xC8, 0x5);
    hw->mac.adapter_stopped = 0;
    return DULME_OK;
}

s32 dulme_read_i2c_byte_ZV59(dulme_hw *hw, u8 offset, u8 address, u8 *data)
{
    DULME_TRACE();
    // The lambda captures by reference, which is sound because OnSharedBus runs it before
    // returning. A failed bus request is returned in place of the read's status.
    return OnSharedBus(hw, [&] { return dulme_read_i2c_byte_generic(hw, offset, address, data); });
}

s32 dulme_write_i2c_byte_ZV59(dulme_hw *hw, u8 offset, u8 address, u8 data)
{
    DULME_TRACE();
    return OnSharedBus(hw, [&] { return dulme_write_i2c_byte_generic(hw, offset, address, data); });
}

s32 dulme_read_analog_reg8_ZV59(dulme_hw *hw, u32 reg, u8 *value)
{
    DULME_TRACE();
    return dulme_read_analog_reg8_through(hw, kCoreAnalog, __func__, reg, value);
}

s32 dulme_write_analog_reg8_ZV59(dulme_hw *hw, u32 reg, u8 value)
{
    DULME_TRACE();
    return dulme_write_analog_reg8_through(hw, kCoreAnalog, __func__, reg, value);
}

s32 dulme_read_eeprom_ZV59(dulme_hw *hw, u16 offset, u16 *data)
{
    DULME_TRACE();
    // The register read path serves SPI parts up to word 0x3FFF. From 0x4000 on, or with another
    // EEPROM type, the word is read by bit-banging.
    if (hw->eeprom.type == dulme_eeprom_spi && offset < 0x4000)
        return dulme_read_eerd_generic(hw, offset, data);
    return dulme_read_eeprom_bit_bang_generic(hw, offset, data);
}

s32 dulme_read_eeprom_buffer_ZV59(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    // The whole range must fit: offset 0x3FFE with 2 words ends at 0x4000 and takes the register
    // path, while 0x3FFF with 2 words is bit-banged entirely. The sum is 32 bits wide, so a high
    // offset cannot wrap round to a small one.
    if (hw->eeprom.type == dulme_eeprom_spi && (u32)offset + words <= 0x4000)
        return dulme_read_eerd_buffer_generic(hw, offset, words, data);
    return dulme_read_eeprom_buffer_bit_bang_generic(hw, offset, words, data);
}

s32 dulme_enable_rx_dma_ZV59(dulme_hw *hw, u32 value)
{
    DULME_TRACE();
    (void)dulme_disable_sec_rx_path(hw);
    // Only bit 0 of the value counts. The security receive path is disabled before receive is
    // switched and enabled again afterwards, in both directions.
    if (value & 0x1)
        dulme_enable_rx(hw);
    else
        dulme_disable_rx(hw);
    (void)dulme_enable_sec_rx_path(hw);
    return DULME_OK;
}

s32 dulme_get_protected_blocks_ZV59(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size)
{
    DULME_TRACE();
    if (!count)
        return DULME_ERR_BAD_ARGUMENT;
    return dulme_get_protected_blocks_from_table(hw, kZv59Blocks, (u16)(sizeof(kZv59Blocks) / sizeof(kZv59Blocks[0])),
                                                 blocks, count, kinds, image, size);
}

s32 dulme_verify_fw_version_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    // Only plain fibre is checked. Other media, fixed fibre and QSFP included, pass without an
    // EEPROM read.
    if (dulme_get_media_type(hw) != dulme_media_fiber)
        return DULME_OK;
    u16 at = 0x0F, pointer = 0;
    // Follows two pointers to the version word. If word 0x0F holds 0x100, word 0x104 is read. If
    // that holds 0x200, the version is at 0x207. A pointer of 0 or 0xFFFF is reported as too old,
    // the same as a failed read.
    for (u16 step : {4, 7}) {
        if (dulme_read_eeprom(hw, at, &pointer) != DULME_OK) {
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
            return DULME_ERR_NVM_TOO_OLD;
        }
        if (pointer == 0 || pointer == 0xFFFF)
            return DULME_ERR_NVM_TOO_OLD;
        at = (u16)(pointer + step);
    }
    u16 version = 0;
    if (dulme_read_eeprom(hw, at, &version) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
        return DULME_ERR_NVM_TOO_OLD;
    }
    // Version 5 is still refused and 6 is the first one accepted.
    return version > 5 ? DULME_OK : DULME_ERR_NVM_TOO_OLD;
}

void dulme_stop_mac_link_on_d3_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    u16 word = 0;
    (void)dulme_read_eeprom(hw, 1, &word);
    // The link is stopped only if nothing needs it in D3: no management, no wake-on-LAN, and bit 1
    // set in EEPROM word 1. The bits written, 28 and 30, lie within the link-disable mask, which
    // the MAC reset and the pipeline reset clear again.
    if (!dulme_mng_present(hw) && !hw->wol_enabled && (word & 0x2))
        DULME_WRITE_REG(hw, kDulmeZv59MacAutoc2, DULME_READ_REG(hw, kDulmeZv59MacAutoc2) | 0x50000000);
}
