// The WQ70 family's NVM: the shadow RAM of the flash reached through the
// read register and EEWR under the EEPROM semaphore, its checksum (pointers
// 0x03 and 0x06 to 0x0E), validation, update with the flash commit (twice on
// revision 0 when the second sector is valid), the parameters from EEC and
// the protected-block table.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeWq70NvmEepromMask = 0x1;
constexpr u32 kFlashUpdate = 0x00800000, kSecondSectorValid = 0x02000000, kFlashDone = 0x04000000;
constexpr u32 kCommitPolls = 20000, kCommitWaitMs = 5, kCommitWaitSlowMs = 150;
constexpr u16 kDulmeWq70NvmChecksumWord = 0x3F, kDulmeWq70NvmSum = 0xBABA;
constexpr u16 kChecksumPointers[] = {0x03, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};

u32 DulmeWq70NvmEec(dulme_hw *hw)
{
    return hw->rvals[DULME_RV_EEC];
}

// Runs a generic shadow-RAM access under the EEPROM semaphore.
template <typename Access> s32 UnderEepromSemaphore(dulme_hw *hw, Access access)
{
    if (hw->mac.ops.acquire_swfw_sync(hw, kDulmeWq70NvmEepromMask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    const s32 status = access();
    hw->mac.ops.release_swfw_sync(hw, kDulmeWq70NvmEepromMask);
    return status;
}

// Word 0 through the read slot: a dead NVM fails before any semaphore.
s32 ReadFirstWord(dulme_hw *hw)
{
    u16 word = 0;
    const s32 status = dulme_read_eeprom(hw, 0, &word);
    if (status != DULME_OK)
        DULME_DEBUG("%s: EEPROM read failed\n");
    return status;
}

// Word 0 through the read slot, then under the EEPROM semaphore the computed
// checksum handed to the rest of the operation (a negative one is the result).
template <typename Then> s32 WithChecksum(dulme_hw *hw, Then then)
{
    const s32 status = ReadFirstWord(hw);
    if (status != DULME_OK)
        return status;
    return UnderEepromSemaphore(hw, [&] {
        const s32 computed = hw->eeprom.ops.calc_checksum(hw);
        return computed < 0 ? computed : then((u16)computed);
    });
}

// The update bit is set into EEC as read: an EEC that could not be read is
// not written with its other bits cleared, and a write that did not come
// through starts no commit (the done bit the poll finds is the last one's).
s32 CommitOnce(dulme_hw *hw)
{
    u32 eec = 0;
    s32 status = DULME_READ_REG_STATUS(hw, DulmeWq70NvmEec(hw), &eec);
    if (status == DULME_OK)
        status = DULME_WRITE_REG_STATUS(hw, DulmeWq70NvmEec(hw), eec | kFlashUpdate);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Flash update not started\n");
        return status;
    }
    status = dulme_poll_flash_update_done_WQ70(hw);
    if (status == DULME_OK)
        DULME_DEBUG("%s: Flash update complete\n");
    else
        DULME_DEBUG("%s: Flash update time out\n");
    return status;
}

// The WQ70 NVM's protected blocks: word, kind, pointer, offset, length, mask.
const dulme_nvm_protected_block kWq70Blocks[] = {
    {0x07, 0x8, true, 1, 1, 0x0100, nullptr},     {0x08, 0x8, true, 1, 1, 0x0100, nullptr},
    {0x09, 0x1, true, 1, 3, 0xFFFF, nullptr},     {0x0A, 0x1, true, 1, 3, 0xFFFF, nullptr},
    {0x09, 0x200, true, 0, 0, 0xFFFF, nullptr},   {0x0A, 0x200, true, 0, 0, 0xFFFF, nullptr},
    {0x17, 0x80, true, 0, 0, 0xFFFF, nullptr},    {0x28, 0x800, true, 0, 6, 0xFFFF, nullptr},
    {0x27, 0x400, true, 0, 8, 0xFFFF, nullptr},   {0x30, 0x40, false, 0, 2, 0xFFFF, nullptr},
    {0x33, 0x40, false, 0, 3, 0xFFFF, nullptr},   {0x37, 0x2, true, 0, 6, 0xFFFF, nullptr},
    {0x38, 0x20, false, 0, 1, 0x0003, nullptr},   {0x06, 0x100, true, 7, 1, 0x2000, nullptr},
    {0x00, 0x100, false, 0, 1, 0x0700, nullptr},  {0x04, 0x10, false, 0, 1, 0xFFFF, nullptr},
    {0x0F, 0x10, false, 0, 1, 0xFFFF, nullptr},   {0x05, 0x10, false, 0, 1, 0xFFFF, nullptr},
    {0x06, 0x20, true, 0x11, 3, 0xFFFF, nullptr}, {0x20, 0x1000, true, 0, 0, 0xFFFF, nullptr},
};
static_assert(sizeof(kWq70Blocks) / sizeof(kWq70Blocks[0]) == 20, "the WQ70 table has 20 rows");

} // namespace

s32 dulme_read_eerd_WQ70(dulme_hw *hw, u16 offset, u16 *data)
{
    DULME_TRACE();
    return UnderEepromSemaphore(hw, [&] { return dulme_read_eerd_generic(hw, offset, data); });
}

s32 dulme_read_eerd_buffer_WQ70(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    return UnderEepromSemaphore(hw, [&] { return dulme_read_eerd_buffer_generic(hw, offset, words, data); });
}

s32 dulme_write_eewr_WQ70(dulme_hw *hw, u16 offset, u16 data)
{
    DULME_TRACE();
    return UnderEepromSemaphore(hw, [&] { return dulme_write_eewr_generic(hw, offset, data); });
}

s32 dulme_write_eewr_buffer_WQ70(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    return UnderEepromSemaphore(hw, [&] { return dulme_write_eewr_buffer_generic(hw, offset, words, data); });
}

s32 dulme_calc_eeprom_checksum_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    u16 sum = 0, word = 0;
    auto read = [&](u32 index, u16 *value) {
        if (dulme_read_eerd_generic(hw, (u16)index, value) == DULME_OK)
            return true;
        DULME_DEBUG("%s: EEPROM read failed\n");
        return false;
    };
    for (u16 i = 0; i < kDulmeWq70NvmChecksumWord; i++) {
        if (!read(i, &word))
            return DULME_ERR_EEPROM_ACCESS;
        sum = (u16)(sum + word);
    }
    const u32 size = hw->eeprom.word_size;
    for (u16 at : kChecksumPointers) {
        u16 pointer = 0, length = 0;
        if (!read(at, &pointer))
            return DULME_ERR_EEPROM_ACCESS;
        if (pointer == 0 || pointer == 0xFFFF || pointer >= size)
            continue;
        if (!read(pointer, &length))
            return DULME_ERR_EEPROM_ACCESS;
        if (length == 0 || length == 0xFFFF || (u32)pointer + length >= size)
            continue;
        for (u32 j = (u32)pointer + 1; j <= (u32)pointer + length; j++) {
            if (!read(j, &word))
                return DULME_ERR_EEPROM_ACCESS;
            sum = (u16)(sum + word);
        }
    }
    return (u16)(kDulmeWq70NvmSum - sum);
}

s32 dulme_validate_eeprom_checksum_WQ70(dulme_hw *hw, u16 *checksum)
{
    DULME_TRACE();
    return WithChecksum(hw, [&](u16 computed) {
        u16 stored = 0;
        const s32 read = dulme_read_eerd_generic(hw, kDulmeWq70NvmChecksumWord, &stored);
        if (read != DULME_OK)
            return read;
        s32 result = DULME_OK;
        if (stored != computed) {
            DULME_DEBUG("%s: Invalid EEPROM checksum\n");
            result = DULME_ERR_BAD_CHECKSUM;
        }
        if (checksum)
            *checksum = computed;
        return result;
    });
}

s32 dulme_update_eeprom_checksum_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    return WithChecksum(hw, [&](u16 computed) {
        s32 result = dulme_write_eewr_generic(hw, kDulmeWq70NvmChecksumWord, computed);
        if (result == DULME_OK)
            result = dulme_update_flash_WQ70(hw);
        return result;
    });
}

s32 dulme_poll_flash_update_done_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 wait = hw->mac.slow_platform ? kCommitWaitSlowMs : kCommitWaitMs;
    for (u32 i = 0; i < kCommitPolls; i++) {
        if (DULME_READ_REG(hw, DulmeWq70NvmEec(hw)) & kFlashDone)
            return DULME_OK;
        ZelDelayMilliseconds(wait);
    }
    DULME_DEBUG("%s: Flash update status polling timed out\n");
    return DULME_ERR_EEPROM_ACCESS;
}

s32 dulme_update_flash_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    if (dulme_poll_flash_update_done_WQ70(hw) != DULME_OK) {
        DULME_DEBUG("%s: Flash update time out\n");
        return DULME_ERR_EEPROM_ACCESS;
    }
    s32 status = CommitOnce(hw);
    if (hw->mac.type != zel::dulme::kMacWq70 || hw->revision_id != 0)
        return status;
    // Revision 0 commits the second sector as well.
    if (DULME_READ_REG(hw, DulmeWq70NvmEec(hw)) & kSecondSectorValid)
        return CommitOnce(hw);
    status = dulme_poll_flash_update_done_WQ70(hw);
    DULME_DEBUG(status == DULME_OK ? "%s: Flash update complete\n" : "%s: Flash update time out\n");
    return status;
}

s32 dulme_init_eeprom_params_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->eeprom.type == dulme_eeprom_uninitialized) {
        // The size comes from EEC: one that could not be read leaves the
        // parameters unset, to be read at the next access, rather than a
        // size of 64 words that would refuse the rest of the shadow RAM.
        u32 eec = 0;
        const s32 read = DULME_READ_REG_STATUS(hw, DulmeWq70NvmEec(hw), &eec);
        if (read != DULME_OK)
            return read;
        hw->eeprom.semaphore_delay = 10;
        hw->eeprom.type = dulme_flash;
        const u32 field = (eec >> 11) & 0xF;
        hw->eeprom.word_size = 1u << (field + 6);
        DULME_DEBUG("%s: Eeprom params: type = %d, size = %d\n", (int)hw->eeprom.type, (int)hw->eeprom.word_size);
    }
    return DULME_OK;
}

s32 dulme_get_protected_blocks_WQ70(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size)
{
    DULME_TRACE();
    if (!count)
        return DULME_ERR_BAD_ARGUMENT;
    return dulme_get_protected_blocks_from_table(hw, kWq70Blocks, (u16)(sizeof(kWq70Blocks) / sizeof(kWq70Blocks[0])),
                                                 blocks, count, kinds, image, size);
}
