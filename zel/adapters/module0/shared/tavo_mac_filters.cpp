// Generic receive filters and LEDs: station-address registers and the
// alternate address from the NVM, the multicast hash table, the VLAN filter
// table, the LED defaults from the NVM and the LED modes.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u16 kNvmCompatibility = 0x03;
constexpr u16 kNvmLedSettings = 0x04;
constexpr u16 kNvmAltMacPointer = 0x37;
constexpr u16 kLedDefault = 0x8911;
constexpr u32 kRarLowRegisters = 16; // entries 16 and up sit in the second array
// An entry can be programmed wherever the two register arrays reach; the
// family's entry count only says how many the port initialises and filters
// with, and the module glue bounds what its callers may write.
constexpr u32 kRarEntries = 32;

constexpr u32 kLedModeMask = 0x0F;
constexpr u32 kLedInvert = 0x40;
constexpr u32 kLedBlink = 0x80;
constexpr u32 kLedOn = 0x0E;
constexpr u32 kLedOff = 0x0F;

// The register pair of receive-address entry n: low at dword 2k, high at 2k + 1.
void RarRegisters(u32 index, u32 *base, u32 *dword)
{
    if (index < kRarLowRegisters) {
        *base = TAVO_RA;
        *dword = 2 * index;
    } else {
        *base = TAVO_RA2;
        *dword = 2 * (index - kRarLowRegisters);
    }
}

// The table sizes the hash and the software copy can serve: a power of two
// from 8 to the size of the copy.
bool McastTableSizeValid(u32 size)
{
    return size >= 8 && size <= TAVO_MCAST_TABLE_MAX && (size & (size - 1)) == 0;
}

s32 ReadNvmWord(tavo_hw *hw, u16 offset, u16 *word)
{
    return hw->nvm.ops.read ? hw->nvm.ops.read(hw, offset, 1, word) : TAVO_E_CONFIG;
}

} // namespace

s32 tavo_rar_set_generic(tavo_hw *hw, u8 *address, u32 index)
{
    TAVO_DEBUGFUNC();
    if (!address)
        return TAVO_E_INVALID_ARGUMENT;
    if (index >= kRarEntries) {
        TAVO_DEBUGOUT("%s: Receive address index %u out of range\n", index);
        return TAVO_E_PARAM;
    }
    const u32 low = (u32)address[0] | ((u32)address[1] << 8) | ((u32)address[2] << 16) | ((u32)address[3] << 24);
    u32 high = (u32)address[4] | ((u32)address[5] << 8);
    if (low || high)
        high |= TAVO_RAH_AV;
    u32 base, dword;
    RarRegisters(index, &base, &dword);
    tavo_write_reg_array(hw, base, dword, low);
    tavo_write_flush(hw);
    tavo_write_reg_array(hw, base, dword + 1, high);
    tavo_write_flush(hw);
    return TAVO_OK;
}

void tavo_init_rx_addrs_generic(tavo_hw *hw, u16 rar_count)
{
    TAVO_DEBUGFUNC();
    TAVO_DEBUGOUT("%s: Programming MAC Address into RAR[0]\n");
    tavo_rar_set(hw, hw->mac.addr, 0);
    TAVO_DEBUGOUT("%s: Clearing RAR[1-%u]\n", rar_count ? rar_count - 1u : 0u);
    u8 zero[6] = {};
    for (u32 i = 1; i < rar_count; i++)
        tavo_rar_set(hw, zero, i);
}

s32 tavo_check_alt_mac_addr_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 word = 0;
    s32 status = ReadNvmWord(hw, kNvmCompatibility, &word);
    if (status != TAVO_OK)
        return status;
    // Older parts have no alternate addresses; from the ZV20 on the boot
    // firmware handles them.
    if (hw->mac.type <= tavo_zq67_b || hw->mac.type == tavo_zv13 || hw->mac.type > tavo_zv16)
        return TAVO_OK;
    u16 pointer = 0;
    status = ReadNvmWord(hw, kNvmAltMacPointer, &pointer);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        return status;
    }
    if (pointer == 0x0000 || pointer == 0xFFFF)
        return TAVO_OK;
    pointer = (u16)(pointer + 3 * hw->bus.func);
    u8 address[6];
    for (u16 i = 0; i < 3; i++) {
        status = ReadNvmWord(hw, (u16)(pointer + i), &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        address[2 * i] = (u8)word;
        address[2 * i + 1] = (u8)(word >> 8);
    }
    if (address[0] & 0x01) {
        TAVO_DEBUGOUT("%s: Ignoring Alternate Mac Address with MC bit set\n");
        return TAVO_OK;
    }
    tavo_rar_set(hw, address, 0);
    return TAVO_OK;
}

s32 tavo_read_mac_addr_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 high = tavo_read_reg_array(hw, TAVO_RA, 1);
    const u32 low = tavo_read_reg_array(hw, TAVO_RA, 0);
    for (u32 i = 0; i < 4; i++)
        hw->mac.permanent_addr[i] = (u8)(low >> (8 * i));
    for (u32 i = 0; i < 2; i++)
        hw->mac.permanent_addr[4 + i] = (u8)(high >> (8 * i));
    for (u32 i = 0; i < 6; i++)
        hw->mac.addr[i] = hw->mac.permanent_addr[i];
    return TAVO_OK;
}

s32 tavo_get_mac_addr_generic(tavo_hw *hw, u8 *address)
{
    TAVO_DEBUGFUNC();
    if (!address)
        return TAVO_E_INVALID_ARGUMENT;
    const u32 high = tavo_read_reg_array(hw, TAVO_RA, 1);
    const u32 low = tavo_read_reg_array(hw, TAVO_RA, 0);
    for (u32 i = 0; i < 4; i++)
        address[i] = (u8)(low >> (8 * i));
    for (u32 i = 0; i < 2; i++)
        address[4 + i] = (u8)(high >> (8 * i));
    return TAVO_OK;
}

u32 tavo_hash_mc_addr_generic(tavo_hw *hw, u8 *mc_addr)
{
    TAVO_DEBUGFUNC();
    if (!mc_addr)
        return 0;
    const u32 hash_mask = 32u * hw->mac.mcast_table_size - 1u;
    // The shift that leaves the mask's top eight bits.
    u32 bit_shift = 0;
    while (bit_shift < 24 && (hash_mask >> bit_shift) > 0xFF)
        bit_shift++;
    switch (hw->mac.mcast_filter_type) {
    case 1:
        bit_shift += 1;
        break;
    case 2:
        bit_shift += 2;
        break;
    case 3:
        bit_shift += 4;
        break;
    default:
        break;
    }
    if (bit_shift > 8)
        bit_shift = 8; // only a table larger than the hardware has would get here
    return hash_mask & (((u32)mc_addr[4] >> (8 - bit_shift)) | ((u32)mc_addr[5] << bit_shift));
}

void tavo_update_mc_addr_list_generic(tavo_hw *hw, u8 *list, u32 count)
{
    TAVO_DEBUGFUNC();
    const u32 size = hw->mac.mcast_table_size;
    if (!McastTableSizeValid(size)) {
        TAVO_DEBUGOUT("%s: Multicast table size %u not supported\n", size);
        return;
    }
    if (!list)
        count = 0;
    for (u32 &word : hw->mac.mcast_table_copy)
        word = 0;
    for (u32 i = 0; i < count; i++) {
        const u32 hash = tavo_hash_mc_addr_generic(hw, list + 6 * i);
        hw->mac.mcast_table_copy[(hash >> 5) & (size - 1)] |= 1u << (hash & 31);
    }
    for (u32 i = size; i-- > 0;)
        tavo_write_reg_array(hw, TAVO_MTA, i, hw->mac.mcast_table_copy[i]);
    tavo_write_flush(hw);
}

s32 tavo_write_vfta_generic(tavo_hw *hw, u32 index, u32 value)
{
    TAVO_DEBUGFUNC();
    if (index >= TAVO_VLAN_FILTER_SIZE) {
        TAVO_DEBUGOUT("%s: VLAN filter index %u out of range\n", index);
        return TAVO_E_PARAM;
    }
    tavo_write_reg_array(hw, TAVO_VFTA, index, value);
    tavo_write_flush(hw);
    return TAVO_OK;
}

void tavo_clear_vfta_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 i = 0; i < TAVO_VLAN_FILTER_SIZE; i++) {
        tavo_write_reg_array(hw, TAVO_VFTA, i, 0);
        tavo_write_flush(hw);
    }
}

s32 tavo_valid_led_default_generic(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_INVALID_ARGUMENT;
    if (ReadNvmWord(hw, kNvmLedSettings, data) != TAVO_OK || *data == 0x0000 || *data == 0xFFFF)
        *data = kLedDefault;
    return TAVO_OK;
}

s32 tavo_id_led_init_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 data = 0;
    const s32 status = hw->nvm.ops.valid_led_default ? hw->nvm.ops.valid_led_default(hw, &data)
                                                     : tavo_valid_led_default_generic(hw, &data);
    if (status != TAVO_OK)
        return status;
    // The word read is the one the clean-up puts back: an unread one is not
    // kept (the clean-up would write 0, every LED's mode wiped), and the
    // modes derived from it are left as they were.
    u32 ledctl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_LEDCTL, &ledctl))
        return TAVO_E_CONFIG;
    hw->mac.led_config_default = ledctl;
    hw->mac.led_config_mode1 = ledctl;
    hw->mac.led_config_mode2 = ledctl;
    for (u32 i = 0; i < 4; i++) {
        const u32 code = (data >> (4 * i)) & 0xF;
        const u32 shift = 8 * i;
        const u32 field = 0xFFu << shift;
        if (code >= 4 && code <= 6)
            hw->mac.led_config_mode1 = (hw->mac.led_config_mode1 & ~field) | (kLedOn << shift);
        else if (code >= 7 && code <= 9)
            hw->mac.led_config_mode1 = (hw->mac.led_config_mode1 & ~field) | (kLedOff << shift);
        if (code == 2 || code == 5 || code == 8)
            hw->mac.led_config_mode2 = (hw->mac.led_config_mode2 & ~field) | (kLedOn << shift);
        else if (code == 3 || code == 6 || code == 9)
            hw->mac.led_config_mode2 = (hw->mac.led_config_mode2 & ~field) | (kLedOff << shift);
    }
    return TAVO_OK;
}

s32 tavo_setup_led_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.ops.setup_led != tavo_setup_led_generic)
        return TAVO_E_CONFIG;
    if (hw->phy.media_type == tavo_media_type_fiber) {
        // The word read is kept as the one the clean-up puts back: an unread
        // one would be kept and written as 0, so nothing is set up.
        u32 ledctl = 0;
        if (!tavo_read_reg_checked(hw, TAVO_LEDCTL, &ledctl))
            return TAVO_E_CONFIG;
        hw->mac.led_config_default = ledctl;
        ledctl &= ~(kLedInvert | kLedBlink | kLedModeMask);
        ledctl |= kLedOff;
        tavo_write_reg(hw, TAVO_LEDCTL, ledctl);
    } else if (hw->phy.media_type == tavo_media_type_copper) {
        tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_mode1);
    }
    return TAVO_OK;
}

s32 tavo_cleanup_led_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_default);
    return TAVO_OK;
}

s32 tavo_blink_led_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ledctl;
    if (hw->phy.media_type == tavo_media_type_fiber) {
        ledctl = kLedBlink | kLedOn; // LED 0 on and blinking
    } else {
        ledctl = hw->mac.led_config_mode2;
        for (u32 i = 0; i < 4; i++) {
            const u32 shift = 8 * i;
            const u32 mode = (hw->mac.led_config_mode2 >> shift) & kLedModeMask;
            const bool inverted = ((hw->mac.led_config_default >> shift) & kLedInvert) != 0;
            if ((mode == kLedOn && !inverted) || (mode == kLedOff && inverted)) {
                ledctl &= ~((kLedBlink | kLedModeMask) << shift);
                ledctl |= (kLedBlink | kLedOn) << shift;
            }
        }
    }
    tavo_write_reg(hw, TAVO_LEDCTL, ledctl);
    return TAVO_OK;
}

s32 tavo_led_on_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type == tavo_media_type_copper) {
        tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_mode2);
    } else if (hw->phy.media_type == tavo_media_type_fiber) {
        // The pin is set over the control word as read; an unread word is
        // left alone rather than written back as the bits of 0.
        u32 control = 0;
        if (tavo_read_reg_checked(hw, TAVO_CTRL, &control))
            tavo_write_reg(hw, TAVO_CTRL, (control & ~TAVO_CTRL_SWDPIN0) | TAVO_CTRL_SWDPIO0);
    }
    return TAVO_OK;
}

s32 tavo_led_off_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type == tavo_media_type_copper) {
        tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_mode1);
    } else if (hw->phy.media_type == tavo_media_type_fiber) {
        u32 control = 0;
        if (tavo_read_reg_checked(hw, TAVO_CTRL, &control))
            tavo_write_reg(hw, TAVO_CTRL, control | TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIO0);
    }
    return TAVO_OK;
}
