// The WQ72 family's NVM: the shadow RAM read and written through the
// firmware's host-interface commands (read 0x31, write 0x33, commit 0x36),
// the family's checksum over words 0 to 0x41 and the pointed blocks, its
// validation and update, the parameters from EEC and the protected-block
// table.
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72_api.h"

namespace {

constexpr u32 kEec = 0x10010, kHostData = 0x1580C;
constexpr u32 kDulmeWq72NvmEepromMask = 0x1, kReadMask = 0x401, kTimeoutMs = 500;
constexpr u8 kReadShadowRam = 0x31, kWriteShadowRam = 0x33, kDumpShadowRam = 0x36, kNoChecksum = 0xFF;
constexpr u32 kMaxReadWords = 512;
constexpr u16 kDulmeWq72NvmChecksumWord = 0x3F, kLastSummedWord = 0x41, kDulmeWq72NvmSum = 0xBABA;
constexpr u32 kChunkWords = 256;

// A shadow-RAM command: code, the 16-bit length, the byte address and count
// (big-endian), the data word in host order.
void BuildShadowRamCommand(u32 *words, u8 code, u16 length, u32 byte_address, u16 byte_count, u16 data)
{
    const u8 bytes[16] = {code,
                          (u8)(length >> 8),
                          (u8)length,
                          kNoChecksum,
                          (u8)(byte_address >> 24),
                          (u8)(byte_address >> 16),
                          (u8)(byte_address >> 8),
                          (u8)byte_address,
                          (u8)(byte_count >> 8),
                          (u8)byte_count,
                          0,
                          0,
                          (u8)data,
                          (u8)(data >> 8),
                          0,
                          0};
    memcpy(words, bytes, sizeof(bytes));
}

// The WQ72 NVM's protected blocks: word, kind, pointer, offset, length, mask.
const dulme_nvm_protected_block kWq72Blocks[] = {
    {0x09, 0x1, true, 1, 3, 0xFFFF, nullptr},          {0x0A, 0x1, true, 1, 3, 0xFFFF, nullptr},
    {0x17, 0x80, true, 0, 0, 0xFFFF, nullptr},         {0x28, 0x400, true, 0, 6, 0xFFFF, nullptr},
    {0x27, 0x800, true, 0, 9, 0xFFFF, nullptr},        {0x30, 0x40, false, 0, 7, 0xFFFF, nullptr},
    {0x37, 0x2, true, 0, 6, 0xFFFF, nullptr},          {0x38, 0x20, false, 0, 1, 0x01EF, nullptr},
    {0x20, 0x1000, true, 0, 0, 0xFFFF, nullptr},       {0x01, 0x20, false, 0, 1, 0x8F0A, nullptr},
    {0x06, 0x4000, true, 4, 4, 0xFFFF, nullptr},       {0x06, 0x20, true, 0x10, 2, 0xFFFF, nullptr},
    {0x06, 0x20, true, 0x1C, 1, 0xFFFF, nullptr},      {0x07, 0x8000, true, 2, 1, 0x0008, nullptr},
    {0x08, 0x8000, true, 2, 1, 0x0008, nullptr},       {0x09, 0x10000, true, 4, 2, 0xFFFF, nullptr},
    {0x0A, 0x10000, true, 4, 2, 0xFFFF, nullptr},      {0x09, 0x20000, true, 6, 1, 0xFFFF, nullptr},
    {0x0A, 0x20000, true, 6, 1, 0xFFFF, nullptr},      {0x10, 0x40000, false, 0, 1, 0xFFFF, nullptr},
    {0x2C, 0x80000, false, 0, 1, 0xFFFF, nullptr},     {0x2F, 0x100000, true, 0, 512, 0xFFFF, nullptr},
    {0x06, 0x200000, true, 8, 1, 0x0001, nullptr},     {0x06, 0x2000, true, 0x0A, 1, 0x0020, nullptr},
    {0x06, 0x20, true, 2, 1, 0xFFFF, nullptr},         {0x06, 0x20, true, 0x20, 1, 0xFFFF, nullptr},
    {0x07, 0x8000, true, 0, 2, 0xFFFF, nullptr},       {0x08, 0x8000, true, 0, 2, 0xFFFF, nullptr},
    {0x09, 0x20, true, 0, 1, 0xFFFF, nullptr},         {0x0A, 0x20, true, 0, 1, 0xFFFF, nullptr},
    {0x25, 0x20, false, 0, 2, 0xFFFF, nullptr},
};
static_assert(sizeof(kWq72Blocks) / sizeof(kWq72Blocks[0]) == 31, "the WQ72 table has 31 rows");

// The fixed block sizes of the checksum's pointers (0: the block's first
// word gives its length).
u16 PointerBlockSize(u16 pointer_word)
{
    switch (pointer_word) {
    case 0x06:
        return 0x24;
    case 0x07:
    case 0x08:
        return 8;
    default:
        return 0;
    }
}

} // namespace

s32 dulme_read_ee_hostif_WQ72(dulme_hw *hw, u16 offset, u16 *data)
{
    DULME_TRACE();
    u32 command[4];
    BuildShadowRamCommand(command, kReadShadowRam, 6, (u32)offset * 2, 2, 0);
    s32 status = dulme_acquire_swfw_semaphore(hw, kReadMask);
    if (status != DULME_OK)
        return status;
    status = dulme_hic_unlocked(hw, command, sizeof(command), kTimeoutMs);
    // A reply that could not be read is no word: its failure is the answer.
    u32 value = 0;
    if (status == DULME_OK)
        status = DULME_READ_REG_STATUS(hw, kHostData, &value);
    if (status == DULME_OK)
        *data = (u16)value;
    dulme_release_swfw_semaphore(hw, kReadMask);
    return status;
}

s32 dulme_read_ee_hostif_buffer_WQ72(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    s32 status = dulme_acquire_swfw_semaphore(hw, kReadMask);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read buffer - semaphore failed\n");
        return status;
    }
    u32 done = 0;
    while (done < words) {
        const u32 count = words - done < kMaxReadWords ? words - done : kMaxReadWords;
        u32 command[4];
        BuildShadowRamCommand(command, kReadShadowRam, 6, (offset + done) * 2, (u16)(count * 2), 0);
        status = dulme_hic_unlocked(hw, command, sizeof(command), kTimeoutMs);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Host interface command failed\n");
            break;
        }
        // Two words a register, the low half first.
        for (u32 i = 0; i < count; i += 2) {
            u32 value = 0;
            status = DULME_READ_REG_STATUS(hw, kHostData + 2 * i, &value);
            if (status != DULME_OK) {
                DULME_DEBUG("%s: Reply word %d not read\n", (int)i);
                break;
            }
            data[done + i] = (u16)value;
            if (i + 1 < count)
                data[done + i + 1] = (u16)(value >> 16);
        }
        if (status != DULME_OK)
            break;
        done += count;
    }
    dulme_release_swfw_semaphore(hw, kReadMask);
    return status;
}

s32 dulme_write_ee_hostif_data_WQ72(dulme_hw *hw, u16 offset, u16 data)
{
    DULME_TRACE();
    u32 command[4];
    BuildShadowRamCommand(command, kWriteShadowRam, 10, (u32)offset * 2, 2, data);
    return dulme_host_interface_command(hw, command, sizeof(command), kTimeoutMs, false);
}

s32 dulme_write_ee_hostif_WQ72(dulme_hw *hw, u16 offset, u16 data)
{
    DULME_TRACE();
    if (dulme_acquire_swfw_semaphore(hw, kDulmeWq72NvmEepromMask) != DULME_OK) {
        DULME_DEBUG("%s: write ee hostif failed to get semaphore");
        return DULME_ERR_SWFW_SYNC;
    }
    const s32 status = dulme_write_ee_hostif_data_WQ72(hw, offset, data);
    dulme_release_swfw_semaphore(hw, kDulmeWq72NvmEepromMask);
    return status;
}

s32 dulme_write_ee_hostif_buffer_WQ72(dulme_hw *hw, u16 offset, u16 words, u16 *data)
{
    DULME_TRACE();
    s32 status = dulme_acquire_swfw_semaphore(hw, kDulmeWq72NvmEepromMask);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM write buffer - semaphore failed\n");
        return status;
    }
    for (u32 i = 0; i < words; i++) {
        status = dulme_write_ee_hostif_data_WQ72(hw, (u16)(offset + i), data[i]);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Eeprom buffered write failed\n");
            break;
        }
    }
    dulme_release_swfw_semaphore(hw, kDulmeWq72NvmEepromMask);
    return status;
}

s32 dulme_update_flash_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    u32 command[1];
    const u8 bytes[4] = {kDumpShadowRam, 0, 0, kNoChecksum};
    memcpy(command, bytes, sizeof(bytes));
    return dulme_host_interface_command(hw, command, sizeof(command), kTimeoutMs, false);
}

s32 dulme_checksum_ptr_wq72(dulme_hw *hw, u16 pointer, u16 size, u16 *sum, u16 *image, u32 image_size)
{
    DULME_TRACE();
    u16 chunk[kChunkWords];
    const u16 *words = chunk;
    u32 available = kChunkWords;
    if (image) {
        // The block's first word must lie inside the image.
        if (pointer >= image_size)
            return DULME_ERR_RANGE;
        words = image + pointer;
        available = image_size - pointer;
    } else {
        const s32 status = dulme_read_eeprom_buffer(hw, pointer, kChunkWords, chunk);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Failed to read EEPROM image\n");
            return status;
        }
    }
    u32 first = 0, length = size;
    if (size == 0) {
        length = words[0];
        if (length == 0 || length == 0xFFFF || (u32)pointer + length >= hw->eeprom.word_size)
            return DULME_OK;
        first = 1;
    }
    if (image && first + length > available)
        return DULME_ERR_RANGE;
    u32 base = 0; // the block index of chunk[0]
    for (u32 i = first; i < first + length; i++) {
        if (!image && i - base == kChunkWords) {
            base = i;
            const u32 left = first + length - i;
            const s32 status =
                dulme_read_eeprom_buffer(hw, pointer + base, left < kChunkWords ? left : kChunkWords, chunk);
            if (status != DULME_OK) {
                DULME_DEBUG("%s: Failed to read EEPROM image\n");
                return status;
            }
        }
        *sum = (u16)(*sum + words[i - base]);
    }
    return DULME_OK;
}

s32 dulme_calc_checksum_WQ72(dulme_hw *hw, u16 *image, u32 size)
{
    DULME_TRACE();
    (void)dulme_init_eeprom_params(hw);
    u16 local[kLastSummedWord + 1];
    const u16 *words = image;
    if (image) {
        // Every summed word must be inside the image (words 0 to 0x41).
        if (size <= kLastSummedWord)
            return DULME_ERR_RANGE;
    } else {
        const s32 status = dulme_read_eeprom_buffer(hw, 0, kLastSummedWord + 1, local);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Failed to read EEPROM image\n");
            return status;
        }
        words = local;
    }
    u16 sum = 0;
    for (u16 i = 0; i <= kLastSummedWord; i++) {
        if (i != kDulmeWq72NvmChecksumWord)
            sum = (u16)(sum + words[i]);
    }
    for (u16 i = 0x02; i <= 0x0E; i++) {
        if (i == 0x04 || i == 0x05)
            continue;
        const u16 pointer = words[i];
        if (pointer == 0 || pointer == 0xFFFF || pointer >= hw->eeprom.word_size)
            continue;
        const s32 status = dulme_checksum_ptr_wq72(hw, pointer, PointerBlockSize(i), &sum, image, size);
        if (status != DULME_OK)
            return status;
    }
    return (u16)(kDulmeWq72NvmSum - sum);
}

s32 dulme_calc_eeprom_checksum_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    return dulme_calc_checksum_WQ72(hw, nullptr, 0);
}

s32 dulme_update_eeprom_checksum_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    u16 word = 0;
    s32 status = dulme_read_eeprom(hw, 0, &word);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read failed\n");
        return status;
    }
    const s32 computed = dulme_calc_eeprom_checksum_WQ72(hw);
    if (computed < 0)
        return computed;
    status = dulme_write_ee_hostif_WQ72(hw, kDulmeWq72NvmChecksumWord, (u16)computed);
    if (status != DULME_OK)
        return status;
    return dulme_update_flash_WQ72(hw);
}

s32 dulme_validate_eeprom_checksum_WQ72(dulme_hw *hw, u16 *checksum)
{
    DULME_TRACE();
    u16 word = 0;
    s32 status = dulme_read_eeprom(hw, 0, &word);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: EEPROM read failed\n");
        return status;
    }
    const s32 computed =
        hw->eeprom.ops.calc_checksum ? hw->eeprom.ops.calc_checksum(hw) : dulme_calc_eeprom_checksum_WQ72(hw);
    if (computed < 0)
        return computed;
    u16 stored = 0;
    status = dulme_read_ee_hostif_WQ72(hw, kDulmeWq72NvmChecksumWord, &stored);
    if (status != DULME_OK)
        return status;
    if (checksum)
        *checksum = (u16)computed;
    if (stored != (u16)computed) {
        DULME_DEBUG("%s: Invalid EEPROM checksum\n");
        return DULME_ERR_BAD_CHECKSUM;
    }
    return DULME_OK;
}

s32 dulme_init_eeprom_params_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->eeprom.type == dulme_eeprom_uninitialized) {
        hw->eeprom.semaphore_delay = 10;
        hw->eeprom.type = dulme_flash;
        const u32 field = (DULME_READ_REG(hw, kEec) >> 11) & 0xF;
        hw->eeprom.word_size = 1u << (field + 6);
        DULME_DEBUG("%s: Eeprom params: type = %d, size = %d\n", (int)hw->eeprom.type, (int)hw->eeprom.word_size);
    }
    return DULME_OK;
}

s32 dulme_get_protected_blocks_WQ72(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size)
{
    DULME_TRACE();
    if (!count)
        return DULME_ERR_BAD_ARGUMENT;
    return dulme_get_protected_blocks_from_table(hw, kWq72Blocks, (u16)(sizeof(kWq72Blocks) / sizeof(kWq72Blocks[0])),
                                                 blocks, count, kinds, image, size);
}

void dulme_init_hostif_nvm_ops_WQ72(dulme_hw *hw, bool embedded)
{
    dulme_eeprom_operations &eeprom = hw->eeprom.ops;
    eeprom.init_params = embedded ? dulme_init_eeprom_params_WQ70 : dulme_init_eeprom_params_WQ72;
    eeprom.read = dulme_read_ee_hostif_WQ72;
    eeprom.read_buffer = dulme_read_ee_hostif_buffer_WQ72;
    eeprom.write = dulme_write_ee_hostif_WQ72;
    eeprom.write_buffer = dulme_write_ee_hostif_buffer_WQ72;
    eeprom.update_checksum = dulme_update_eeprom_checksum_WQ72;
    eeprom.validate_checksum = dulme_validate_eeprom_checksum_WQ72;
    eeprom.calc_checksum = dulme_calc_eeprom_checksum_WQ72;
    hw->flash.ops.get_protected_blocks = dulme_get_protected_blocks_WQ72;
}
