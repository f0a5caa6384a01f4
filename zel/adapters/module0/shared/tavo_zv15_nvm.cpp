// The ZV15 family's NVM: parameters, NVM ownership under the
// software/firmware semaphore, the per-port checksums, the protected-block
// tables and the ID LED default.
#include "tavo_jq40_shared.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u16 kMaskNvm = 0x1;
constexpr u16 kPortSections[4] = {0x0000, 0x0080, 0x00C0, 0x0100};

tavo_nvm_protected_block kZv20Blocks[] = {
    {0x0000, 0x0001, false, 0, 3, 0xFFFF, nullptr},  {0x0080, 0x0001, false, 0, 3, 0xFFFF, nullptr},
    {0x00C0, 0x0001, false, 0, 3, 0xFFFF, nullptr},  {0x0100, 0x0001, false, 0, 3, 0xFFFF, nullptr},
    {0x0024, 0x0008, false, 0, 1, 0x0480, nullptr},  {0x00A4, 0x0008, false, 0, 1, 0x0480, nullptr},
    {0x00E4, 0x0008, false, 0, 1, 0x0480, nullptr},  {0x0124, 0x0008, false, 0, 1, 0x0480, nullptr},
    {0x0030, 0x0040, false, 0, 7, 0xFFFF, nullptr},  {0x0038, 0x0040, false, 0, 4, 0xFFFF, nullptr},
    {0x0037, 0x0002, true, 0, 12, 0xFFFF, nullptr},  {0x003D, 0x0080, true, 0, 0, 0xFFFF, nullptr},
    {0x000F, 0x0100, false, 0, 1, 0x0720, nullptr},  {0x003C, 0x1000, true, 0, 0, 0xFFFF, nullptr},
};

tavo_nvm_protected_block kZv16Blocks[] = {
    {0x0000, 0x0001, false, 0, 3, 0xFFFF, nullptr}, {0x0014, 0x0008, false, 0, 1, 0x0480, nullptr},
    {0x0024, 0x0008, false, 0, 1, 0x0480, nullptr}, {0x0030, 0x0040, false, 0, 7, 0xFFFF, nullptr},
    {0x0038, 0x0040, false, 0, 4, 0xFFFF, nullptr}, {0x0037, 0x0002, true, 0, 3, 0xFFFF, nullptr},
    {0x003D, 0x0080, true, 0, 0, 0xFFFF, nullptr},  {0x0014, 0x0100, false, 0, 1, 0x2000, nullptr},
    {0x0024, 0x0100, false, 0, 1, 0x2000, nullptr}, {0x000F, 0x0100, false, 0, 1, 0x0700, nullptr},
    {0x003C, 0x1000, true, 0, 0, 0xFFFF, nullptr},
};

static_assert(sizeof(kZv20Blocks) / sizeof(kZv20Blocks[0]) == 14, "14 ZV20 rows");
static_assert(sizeof(kZv16Blocks) / sizeof(kZv16Blocks[0]) == 11, "11 ZV16 rows");

} // namespace

namespace tavo_jq {

s32 AcquireSyncWith(tavo_hw *hw, u16 mask, s32 (*get_hw_semaphore)(tavo_hw *), const char *routine, u32 attempts)
{
    const u32 software = mask, firmware = (u32)mask << 16;
    for (u32 attempt = 0; attempt < attempts; attempt++) {
        if (get_hw_semaphore(hw) != TAVO_OK)
            return TAVO_E_SWFW_SYNC;
        // A sync word that cannot be read counts as busy: its 0 would count
        // every resource free, and the claim written from it would clear the
        // bits the other holders own. A claim that never reached the device
        // is not held either; both are tried again.
        u32 sync = 0;
        if (tavo_read_reg_checked(hw, TAVO_SW_FW_SYNC, &sync) && !(sync & (software | firmware)) &&
            tavo_write_reg_checked(hw, TAVO_SW_FW_SYNC, sync | software)) {
            tavo_put_hw_semaphore_generic(hw);
            return TAVO_OK;
        }
        tavo_put_hw_semaphore_generic(hw);
        tavo_msec_delay(5);
    }
    TAVO_DEBUGOUT_AS(routine, "%s: Driver can't access resource, SW_FW_SYNC timeout.\n");
    return TAVO_E_SWFW_SYNC;
}

// Bounded: a semaphore that never comes back is reported, not waited for.
s32 ReleaseSyncWith(tavo_hw *hw, u16 mask, s32 (*get_hw_semaphore)(tavo_hw *), const char *routine)
{
    for (u32 attempt = 0; attempt < TAVO_SWFW_RELEASE_ATTEMPTS; attempt++) {
        if (get_hw_semaphore(hw) != TAVO_OK)
            continue;
        // The give-back clears only its own bits: a sync word that cannot be
        // read is read again, never written back as 0 over the others' bits.
        u32 sync = 0;
        const bool read = tavo_read_reg_checked(hw, TAVO_SW_FW_SYNC, &sync) != 0;
        if (read)
            tavo_write_reg_given_back(hw, TAVO_SW_FW_SYNC, sync & ~(u32)mask);
        tavo_put_hw_semaphore_generic(hw);
        if (read)
            return TAVO_OK;
    }
    TAVO_DEBUGOUT_AS(routine, "%s: Driver can't release resource, SW_FW_SYNC timeout.\n");
    return TAVO_E_SWFW_SYNC;
}

} // namespace tavo_jq

s32 tavo_init_nvm_params_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // An EEPROM control that could not be read gives no size: every NVM
    // access then answers out of bounds rather than using a guessed part.
    u32 eecd = 0;
    const bool sized = tavo_read_reg_checked(hw, TAVO_EECD, &eecd);
    u32 size = (eecd & TAVO_EECD_SIZE_MASK) >> TAVO_EECD_SIZE_SHIFT;
    size += 6;
    if (size > 15)
        size = 15;
    hw->nvm.word_size = sized ? (u16)(1u << size) : 0;
    const u32 type = hw->mac.type;
    if (type >= tavo_jq40) {
        hw->nvm.type = tavo_nvm_flash_hw;
    } else {
        hw->nvm.opcode_width = 8;
        hw->nvm.delay_usec = 1;
        hw->nvm.type = tavo_nvm_eeprom_spi;
        bool large;
        switch (hw->nvm.override) {
        case tavo_nvm_override_spi_large:
            large = true;
            break;
        case tavo_nvm_override_spi_small:
            large = false;
            break;
        default:
            large = (eecd & TAVO_EECD_ADDR_BITS) != 0;
            break;
        }
        hw->nvm.address_width = large ? 16 : 8;
        hw->nvm.page_size = large ? 32 : 8;
        if (hw->nvm.word_size == 0x8000)
            hw->nvm.page_size = 128;
    }
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = tavo_acquire_nvm_zv15;
    nvm.release = tavo_release_nvm_zv15;
    nvm.read = hw->nvm.word_size == 0x8000 ? tavo_read_nvm_spi : tavo_read_nvm_eerd;
    nvm.write = tavo_write_nvm_spi;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_zv15;
    if (type == tavo_zv16) {
        nvm.get_protected_blocks = tavo_get_protected_blocks_zv16;
    } else if (type >= tavo_zv20 && type <= tavo_jq84) {
        nvm.get_protected_blocks = tavo_get_protected_blocks_zv20;
        if (type == tavo_zv20) {
            nvm.validate = tavo_validate_nvm_checksum_zv20;
            nvm.update = tavo_update_nvm_checksum_zv20;
        } else {
            nvm.validate = tavo_validate_nvm_checksum_jq80;
            nvm.update = tavo_update_nvm_checksum_jq80;
        }
    }
    return TAVO_OK;
}

// ---- Ownership ----

s32 tavo_acquire_nvm_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_acquire_swfw_sync_zv15(hw, kMaskNvm);
    if (status != TAVO_OK)
        return status;
    if (hw->mac.type == tavo_jq80) {
        const u32 eecd = tavo_read_reg(hw, TAVO_EECD);
        if (eecd & 0x00038000u) {
            tavo_write_reg(hw, TAVO_EECD, eecd | 0x00040000u);
            TAVO_DEBUGOUT("%s: Nvm bit banging access error detected and cleared.\n");
        }
    }
    if (hw->mac.type == tavo_zv20) {
        const u32 eecd = tavo_read_reg(hw, TAVO_EECD);
        if (eecd & 0x00008000u) {
            tavo_write_reg(hw, TAVO_EECD, eecd | 0x00008000u);
            TAVO_DEBUGOUT("%s: Nvm bit banging access error detected and cleared.\n");
        }
    }
    status = tavo_acquire_nvm_generic(hw);
    if (status != TAVO_OK)
        tavo_release_swfw_sync_zv15(hw, kMaskNvm);
    return status;
}

void tavo_release_nvm_zv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_release_nvm_generic(hw);
    tavo_release_swfw_sync_zv15(hw, kMaskNvm);
}

s32 tavo_acquire_swfw_sync_zv15(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::AcquireSyncWith(hw, mask, tavo_get_hw_semaphore_generic, __func__);
}

s32 tavo_release_swfw_sync_checked_zv15(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ReleaseSyncWith(hw, mask, tavo_get_hw_semaphore_generic, __func__);
}

void tavo_release_swfw_sync_zv15(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    tavo_release_swfw_sync_checked_zv15(hw, mask);
}

// ---- Checksums ----

s32 tavo_validate_nvm_checksum_with_offset(tavo_hw *hw, u16 offset)
{
    TAVO_DEBUGFUNC();
    u16 sum = 0;
    for (u16 i = offset; i < offset + TAVO_NVM_CHECKSUM_REG + 1; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        sum = (u16)(sum + word);
    }
    if (sum != TAVO_NVM_SUM) {
        TAVO_DEBUGOUT("%s: NVM Checksum Invalid\n");
        return TAVO_E_NVM;
    }
    return TAVO_OK;
}

s32 tavo_update_nvm_checksum_with_offset(tavo_hw *hw, u16 offset)
{
    TAVO_DEBUGFUNC();
    u16 sum = 0;
    for (u16 i = offset; i < offset + TAVO_NVM_CHECKSUM_REG; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error while updating checksum.\n");
            return status;
        }
        sum = (u16)(sum + word);
    }
    u16 checksum = (u16)(TAVO_NVM_SUM - sum);
    const s32 status = tavo_write_nvm(hw, (u16)(offset + TAVO_NVM_CHECKSUM_REG), 1, &checksum);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: NVM Write Error while updating checksum.\n");
    return status;
}

s32 tavo_validate_nvm_checksum_jq80(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u16 section : kPortSections) {
        const s32 status = tavo_validate_nvm_checksum_with_offset(hw, section);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 tavo_update_nvm_checksum_jq80(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u16 section : kPortSections) {
        const s32 status = tavo_update_nvm_checksum_with_offset(hw, section);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 tavo_validate_nvm_checksum_zv20(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 compatibility = 0;
    s32 status = tavo_read_nvm(hw, 3, 1, &compatibility);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        return status;
    }
    const size_t sections = (compatibility & 0x8000) ? 4 : 1;
    for (size_t i = 0; i < sections; i++) {
        status = tavo_validate_nvm_checksum_with_offset(hw, kPortSections[i]);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 tavo_update_nvm_checksum_zv20(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 compatibility = 0;
    s32 status = tavo_read_nvm(hw, 3, 1, &compatibility);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error while updating checksum compatibility bit.\n");
        return status;
    }
    if (!(compatibility & 0x8000)) {
        compatibility |= 0x8000;
        status = tavo_write_nvm(hw, 3, 1, &compatibility);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Write Error while updating checksum compatibility bit.\n");
            return status;
        }
    }
    return tavo_update_nvm_checksum_jq80(hw);
}

// ---- Protected blocks and the LED default ----

template <size_t N>
static s32 ProtectedBlocks(tavo_hw *hw, tavo_nvm_protected_block (&table)[N], tavo_nvm_protected_block *blocks,
                           u16 *count, u32 type_mask, u16 *image, u32 image_size_words)
{
    if (!count)
        return TAVO_E_INVALID_ARGUMENT;
    return tavo_get_protected_blocks_from_table(hw, table, (u16)N, blocks, count, type_mask, image, image_size_words);
}

s32 tavo_get_protected_blocks_zv16(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 *count, u32 type_mask,
                                   u16 *image, u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    return ProtectedBlocks(hw, kZv16Blocks, blocks, count, type_mask, image, image_size_words);
}

s32 tavo_get_protected_blocks_zv20(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 *count, u32 type_mask,
                                   u16 *image, u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    return ProtectedBlocks(hw, kZv20Blocks, blocks, count, type_mask, image, image_size_words);
}

s32 tavo_valid_led_default_zv15(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_read_nvm(hw, 4, 1, data);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        *data = 0xFFFF;
    }
    if (*data == 0x0000 || *data == 0xFFFF)
        *data = hw->phy.media_type == tavo_media_type_internal_serdes ? 0x1118 : 0x8911;
    return status;
}
