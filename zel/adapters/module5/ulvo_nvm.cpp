// The NVM layer: shadow-RAM start-up, word and buffer reads through the
// shadow-RAM registers or NVM read commands, NVM ownership with its deadline,
// NVM writes, the software checksum and module data.
#include "ulvo_nvm.h"

#include <stdlib.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_osdep.h"

namespace {

constexpr u32 kSrctlStart = 0x40000000u;
constexpr u32 kSrctlDone = 0x80000000u;
constexpr u32 kSrctlAddressShift = 14;
constexpr u64 kAcquirePollLimitUs = 17999999ull;

u32 Sector(u32 word) { return word / ULVO_SR_SECTOR_SIZE_IN_WORDS; }

// The range checks of one NVM read or update command.
s32 CheckNvmRange(hw_40g *hw, u32 offset, u16 words, const char *function, bool write)
{
    const char *what = write ? "write" : "read";
    if (offset + words > hw->nvm.sr_size) {
        ulvo_debug(hw, 0, "%s: NVM %s error: offset beyond Shadow RAM limit.\n", function, what);
        return ULVO_ERR_NVM;
    }
    if (words > ULVO_SR_SECTOR_SIZE_IN_WORDS) {
        ulvo_debug(hw, 0, "%s: NVM %s fail error: cannot %s more than 4KB in a single %s.\n", function, what, what,
                   what);
        return ULVO_ERR_NVM;
    }
    if (Sector(offset) != Sector(offset + words - 1)) {
        ulvo_debug(hw, 0, "%s: NVM %s error: cannot spread over two sectors in a single %s.\n", function, what, what);
        return ULVO_ERR_NVM;
    }
    return ULVO_SUCCESS;
}

u32 ElapsedSince(u32 previous, u32 now)
{
    return now >= previous ? now - previous : (u32)(0x100000000ull - previous + now);
}

} // namespace

s32 ulvo_init_nvm(hw_40g *hw)
{
    // Registers that cannot be read give neither a shadow-RAM size nor a
    // blank flash (which would hand the flash to the host): the read's
    // failure is the answer and the NVM record is left as it was.
    u32 gens = 0, fla = 0;
    s32 read = ulvo_rd32_status(hw, ULVO_GLNVM_GENS, &gens);
    if (read != ULVO_SUCCESS || (read = ulvo_rd32_status(hw, ULVO_GLNVM_FLA, &fla)) != ULVO_SUCCESS)
        return read;
    hw->nvm.sr_size = 512u << ((gens >> 5) & 0x7);
    if (fla & 0x40) {
        hw->nvm.timeout = ULVO_NVM_TIMEOUT;
        hw->nvm.blank_nvm_mode = false;
        return ULVO_SUCCESS;
    }
    hw->nvm.blank_nvm_mode = true;
    ulvo_debug(hw, 0, "NVM init error: unsupported blank mode.\n");
    return ULVO_ERR_BLANK_MODE;
}

s32 ulvo_poll_sr_srctl_done_bit(hw_40g *hw)
{
    for (u32 i = 0; i < ULVO_SRRD_SRCTL_ATTEMPTS; i++) {
        if (ulvo_rd32(hw, ULVO_GLNVM_SRCTL) & kSrctlDone)
            return ULVO_SUCCESS;
        ulvo_usec_delay(5);
    }
    ulvo_debug(hw, 0, "Done bit in GLNVM_SRCTL not set");
    return ULVO_ERR_TIMEOUT;
}

s32 ulvo_read_nvm_word_srctl(hw_40g *hw, u16 offset, u16 *data)
{
    if (offset >= hw->nvm.sr_size) {
        ulvo_debug(hw, 0, "NVM read error: Offset %d beyond Shadow RAM limit %d\n", offset, hw->nvm.sr_size);
        return ULVO_ERR_PARAM;
    }
    s32 status = ulvo_poll_sr_srctl_done_bit(hw);
    if (status == ULVO_SUCCESS) {
        // A start that never reached the control register leaves its done
        // bit from the last word: the data register would hand that word
        // back for this one. The write's failure is the read's.
        status = ulvo_wr32_status(hw, ULVO_GLNVM_SRCTL, (u32)offset << kSrctlAddressShift | kSrctlStart);
        if (status == ULVO_SUCCESS)
            status = ulvo_poll_sr_srctl_done_bit(hw);
        // Nor is a data register that cannot be read a word of 0.
        u32 value = 0;
        if (status == ULVO_SUCCESS && (status = ulvo_rd32_status(hw, ULVO_GLNVM_SRDATA, &value)) == ULVO_SUCCESS)
            *data = (u16)(value >> 16);
    }
    if (status)
        ulvo_debug(hw, 0, "NVM read error: Couldn't access Shadow RAM address: 0x%x\n", offset);
    return status;
}

s32 ulvo_read_nvm_buffer_srctl(hw_40g *hw, u16 offset, u16 *words, u16 *data)
{
    s32 status = ULVO_SUCCESS;
    u16 i = 0;
    for (; i < *words; i++) {
        // A word past the last a 16-bit word number reaches is beyond the
        // shadow RAM; cut to 16 bits it would be the first words again.
        const u32 word = (u32)offset + i;
        if (word > 0xFFFFu) {
            ulvo_debug(hw, 0, "NVM read error: Offset %d beyond Shadow RAM limit %d\n", word, hw->nvm.sr_size);
            status = ULVO_ERR_PARAM;
            break;
        }
        status = ulvo_read_nvm_word_srctl(hw, (u16)word, &data[i]);
        if (status)
            break;
    }
    *words = i;
    return status;
}

s32 ulvo_acquire_nvm(hw_40g *hw, u32 access)
{
    if (hw->nvm.blank_nvm_mode)
        return ULVO_SUCCESS;
    u64 time_left = 0;
    s32 status = ulvo_aq_request_resource(hw, ULVO_NVM_RESOURCE_ID, (u16)access, 0, &time_left, nullptr);
    u32 reading = ulvo_rd32(hw, ULVO_GLVFGEN_TIMER);
    hw->nvm.hw_semaphore_timeout = time_left * 1000 + reading;
    if (status == ULVO_ERR_RESOURCE_DENIED) {
        ulvo_release_nvm(hw);
        ulvo_msec_delay(10);
        status = ulvo_aq_request_resource(hw, ULVO_NVM_RESOURCE_ID, (u16)access, 0, &time_left, nullptr);
    }
    if (status == ULVO_SUCCESS)
        return ULVO_SUCCESS;
    ulvo_debug(hw, 0, "NVM acquire type %d failed time_left=%llu ret=%d aq_err=%d\n", access,
               (unsigned long long)time_left, status, hw->asq_last_status);
    if (time_left == 0)
        return status;
    u64 elapsed = 0;
    while (elapsed <= kAcquirePollLimitUs && time_left) {
        ulvo_msec_delay(10);
        const u32 now = ulvo_rd32(hw, ULVO_GLVFGEN_TIMER);
        elapsed += ElapsedSince(reading, now);
        reading = now;
        status = ulvo_aq_request_resource(hw, ULVO_NVM_RESOURCE_ID, (u16)access, 0, &time_left, nullptr);
        if (status == ULVO_SUCCESS) {
            hw->nvm.hw_semaphore_timeout = time_left * 1000 + now;
            return ULVO_SUCCESS;
        }
    }
    hw->nvm.hw_semaphore_timeout = 0;
    ulvo_debug(hw, 0, "NVM acquire timed out, wait %llu ms before trying again. status=%d aq_err=%d\n",
               (unsigned long long)time_left, status, hw->asq_last_status);
    return status;
}

void ulvo_release_nvm(hw_40g *hw)
{
    if (hw->nvm.blank_nvm_mode)
        return;
    s32 status = ulvo_aq_release_resource(hw, ULVO_NVM_RESOURCE_ID, 0, nullptr);
    u32 waited_ms = 0;
    while (status == ULVO_ERR_ADMIN_QUEUE_TIMEOUT && waited_ms < hw->asq_cmd_timeout / 1000) {
        ulvo_msec_delay(1);
        waited_ms++;
        status = ulvo_aq_release_resource(hw, ULVO_NVM_RESOURCE_ID, 0, nullptr);
    }
}

s32 ulvo_read_nvm_aq(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data, bool last_command)
{
    const s32 status = CheckNvmRange(hw, offset, words, __func__, false);
    if (status)
        return status;
    ulvo_asq_cmd_details details = {};
    details.wb_desc = &hw->nvm_wb_desc;
    return ulvo_aq_read_nvm(hw, module_pointer, 2 * offset, (u16)(2 * words), data, last_command, &details);
}

s32 ulvo_write_nvm_aq(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data, bool last_command)
{
    const s32 status = CheckNvmRange(hw, offset, words, __func__, true);
    if (status)
        return status;
    ulvo_asq_cmd_details details = {};
    details.wb_desc = &hw->nvm_wb_desc;
    return ulvo_aq_update_nvm(hw, module_pointer, 2 * offset, (u16)(2 * words), data, last_command, 0, &details);
}

s32 ulvo_read_nvm_buffer_aq(hw_40g *hw, u16 offset, u16 *words, u16 *data)
{
    const u32 wanted = *words;
    u32 read = 0;
    u32 at = offset;
    s32 status = ULVO_SUCCESS;
    do {
        const u32 remaining = wanted - read;
        u32 chunk;
        if (at % ULVO_SR_SECTOR_SIZE_IN_WORDS) {
            const u32 left_in_sector = ULVO_SR_SECTOR_SIZE_IN_WORDS - at % ULVO_SR_SECTOR_SIZE_IN_WORDS;
            chunk = remaining < left_in_sector ? remaining : left_in_sector;
        } else {
            chunk = remaining < ULVO_SR_SECTOR_SIZE_IN_WORDS ? remaining : ULVO_SR_SECTOR_SIZE_IN_WORDS;
        }
        const bool last = read + chunk >= wanted;
        status = ulvo_read_nvm_aq(hw, 0, at, (u16)chunk, data + read, last);
        if (status)
            break;
        read += chunk;
        at += chunk;
    } while (read < wanted);
    *words = (u16)read;
    return status;
}

s32 ulvo_read_nvm_word_aq(hw_40g *hw, u16 offset, u16 *data)
{
    return ulvo_read_nvm_aq(hw, 0, offset, 1, data, true);
}

s32 __ulvo_read_nvm_word(hw_40g *hw, u16 offset, u16 *data)
{
    if (hw->flags & ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE)
        return ulvo_read_nvm_word_aq(hw, offset, data);
    return ulvo_read_nvm_word_srctl(hw, offset, data);
}

s32 __ulvo_read_nvm_buffer(hw_40g *hw, u16 offset, u16 *words, u16 *data)
{
    if (hw->flags & ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE)
        return ulvo_read_nvm_buffer_aq(hw, offset, words, data);
    return ulvo_read_nvm_buffer_srctl(hw, offset, words, data);
}

s32 ulvo_read_nvm_word(hw_40g *hw, u16 offset, u16 *data)
{
    return __ulvo_read_nvm_word(hw, offset, data);
}

s32 ulvo_read_nvm_word_within(hw_40g *hw, u32 word, u16 *data)
{
    // A word past 0xFFFF lies beyond the shadow RAM; cut to 16 bits it
    // would be one of the first words.
    if (word > 0xFFFFu)
        return ULVO_ERR_PARAM;
    return ulvo_read_nvm_word(hw, (u16)word, data);
}

s32 ulvo_read_nvm_buffer(hw_40g *hw, u16 offset, u16 *words, u16 *data)
{
    if (!(hw->flags & ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE))
        return ulvo_read_nvm_buffer_srctl(hw, offset, words, data);
    s32 status = ulvo_acquire_nvm(hw, ULVO_RESOURCE_READ);
    if (status)
        return status;
    status = ulvo_read_nvm_buffer_aq(hw, offset, words, data);
    ulvo_release_nvm(hw);
    return status;
}

s32 __ulvo_write_nvm_word(hw_40g *hw, u32 offset, void *data)
{
    return ulvo_write_nvm_aq(hw, 0, offset, 1, data, false);
}

s32 __ulvo_write_nvm_buffer(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data)
{
    return ulvo_write_nvm_aq(hw, module_pointer, offset, words, data, false);
}

s32 ulvo_calc_nvm_checksum(hw_40g *hw, u16 *checksum)
{
    ulvo_virt_mem memory = {};
    s32 status = ulvo_allocate_virt_mem(hw, &memory, ULVO_SR_SECTOR_SIZE_IN_WORDS * sizeof(u16));
    if (status)
        return status;
    u16 *words = static_cast<u16 *>(memory.va);
    u16 vpd = 0, pcie_alt = 0;
    u16 sum = 0;
    if (__ulvo_read_nvm_word(hw, ULVO_SR_VPD_PTR, &vpd) || __ulvo_read_nvm_word(hw, ULVO_SR_PCIE_ALT_AUTO_LOAD_PTR, &pcie_alt)) {
        status = ULVO_ERR_NVM_CHECKSUM;
    } else {
        for (u32 i = 0; i < hw->nvm.sr_size; i++) {
            if (i % ULVO_SR_SECTOR_SIZE_IN_WORDS == 0) {
                // Shadow RAMs of 512 and 1024 words end inside the first chunk.
                const u32 left = hw->nvm.sr_size - i;
                u16 count = (u16)(left < ULVO_SR_SECTOR_SIZE_IN_WORDS ? left : ULVO_SR_SECTOR_SIZE_IN_WORDS);
                if (__ulvo_read_nvm_buffer(hw, (u16)i, &count, words)) {
                    status = ULVO_ERR_NVM_CHECKSUM;
                    break;
                }
            }
            if (i == ULVO_SR_SW_CHECKSUM_WORD)
                continue;
            if (i >= vpd && i < (u32)vpd + ULVO_SR_VPD_MODULE_MAX_SIZE)
                continue;
            if (i >= pcie_alt && i < (u32)pcie_alt + ULVO_SR_PCIE_ALT_MODULE_MAX_SIZE)
                continue;
            sum = (u16)(sum + words[i % ULVO_SR_SECTOR_SIZE_IN_WORDS]);
        }
    }
    if (status == ULVO_SUCCESS)
        *checksum = (u16)(ULVO_SR_SW_CHECKSUM_BASE - sum);
    ulvo_free_virt_mem(hw, &memory);
    return status;
}

s32 ulvo_update_nvm_checksum(hw_40g *hw)
{
    u16 checksum = 0;
    s32 status = ulvo_calc_nvm_checksum(hw, &checksum);
    if (status)
        return status;
    return ulvo_write_nvm_aq(hw, 0, ULVO_SR_SW_CHECKSUM_WORD, 1, &checksum, true);
}

s32 ulvo_validate_nvm_checksum(hw_40g *hw, u16 *checksum)
{
    u16 computed = 0, stored = 0;
    const s32 status = ulvo_calc_nvm_checksum(hw, &computed);
    ulvo_read_nvm_word(hw, ULVO_SR_SW_CHECKSUM_WORD, &stored);
    if (status)
        return status;
    if (checksum)
        *checksum = computed;
    return computed != stored ? ULVO_ERR_NVM_CHECKSUM : ULVO_SUCCESS;
}

s32 ulvo_read_nvm_module_data(hw_40g *hw, u8 module_pointer, u16 module_offset, u16 data_offset, u16 words,
                              u16 *data)
{
    u16 pointer = 0;
    s32 status;
    if (module_pointer) {
        status = ulvo_read_nvm_word(hw, module_pointer, &pointer);
        if (status) {
            ulvo_debug(hw, 0, "Reading nvm word failed.Error code: %d.\n", status);
            return ULVO_ERR_NVM;
        }
        if (pointer == 0xFFFF || pointer == 0x7FFF) {
            ulvo_debug(hw, 0, "Pointer not initialized.\n");
            return ULVO_ERR_BAD_PTR;
        }
        if (pointer & 0x8000) {
            ulvo_debug(hw, 0, "Reading nvm data failed. Pointer points outside of the Shared RAM mapped area.\n");
            return ULVO_ERR_PARAM;
        }
    }
    // The sums are word numbers of the shadow RAM: one past 16 bits lies
    // beyond it and is refused, where cut to 16 bits it would read the
    // first words instead.
    const u32 inner_at = (u32)pointer + module_offset;
    if (inner_at > 0xFFFFu) {
        ulvo_debug(hw, 0, "Reading nvm data failed. Pointer points outside of the Shared RAM mapped area.\n");
        return ULVO_ERR_PARAM;
    }
    u16 inner = 0;
    status = ulvo_read_nvm_word(hw, (u16)inner_at, &inner);
    if (status) {
        ulvo_debug(hw, 0, "Reading nvm word failed.Error code: %d.\n", status);
        return ULVO_ERR_NVM;
    }
    const u32 data_at = inner_at + inner + data_offset;
    if (data_at > 0xFFFFu) {
        ulvo_debug(hw, 0, "Reading nvm data failed. Pointer points outside of the Shared RAM mapped area.\n");
        return ULVO_ERR_PARAM;
    }
    u16 count = words;
    status = ulvo_read_nvm_buffer(hw, (u16)data_at, &count, data);
    if (status)
        ulvo_debug(hw, 0, "Reading nvm buffer failed.Error code: %d.\n", status);
    return status;
}
