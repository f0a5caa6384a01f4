// The simulator model's NVM layer: NVM ownership (always read access), the
// NVM read, update and erase commands in the simulator's layout, the
// firmware checksum, configuration commands, shadow-RAM checks, reads,
// one-word writes, the software checksum and the start-up reads.
#include "../module7/ozuk_common.h"
#include "../module7/ozuk_sr_walk.h"
#include "ozukx_hw.h"
#include "zel_status.h"

namespace {

constexpr u16 kSimChecksumWord = 0x3F;
constexpr u16 kSimAreaAWord = 0x2F;
constexpr u16 kSimAreaBWord = 0x3E;
constexpr u8 kSimLastCommand = 0x01;
constexpr u16 kEraseLength = 0xFFFF;

// A read or update descriptor; false for an offset beyond 24 bits.
bool FillSimAccess(ozuk_aq_desc *desc, u16 opcode, u8 module, u32 offset, u16 length, bool last)
{
    if (offset & 0xFF000000u)
        return false;
    ozukx_fill_dflt_direct_cmd_desc(desc, opcode);
    u8 *b = ozuk_desc_bytes(desc);
    b[16] = last ? kSimLastCommand : 0;
    b[17] = module;
    ozuk_desc_put16(desc, 18, length);
    ozuk_desc_put32(desc, 20, offset);
    return true;
}

// One word for the start-up reads, with its message on failure.
s32 StartupWord(hw_100g_sim *hw, u16 offset, u16 *word, const char *failure)
{
    const s32 status = ozukx_read_sr_word(hw, offset, word);
    if (status != OZUK_SUCCESS)
        ozukx_debug(hw, 0x02, "%s", failure);
    return status;
}

} // namespace

s32 ozukx_aq_read_nvm(hw_100g_sim *hw, u8 module, u32 offset, u16 length, void *data, bool last,
                      ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    if (!FillSimAccess(&desc, OZUK_AQC_NVM_READ, module, offset, length, last))
        return OZUK_ERR_PARAM;
    return ozukx_aq_send_command(hw, &desc, data, length, writeback);
}

s32 ozukx_aq_update_nvm(hw_100g_sim *hw, u8 module, u32 offset, u16 length, void *data, bool last,
                        ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    if (!FillSimAccess(&desc, OZUK_AQC_NVM_UPDATE, module, offset, length, last))
        return OZUK_ERR_PARAM;
    desc.flags |= OZUK_AQ_FLAG_RD;
    return ozukx_aq_send_command(hw, &desc, data, length, writeback);
}

s32 ozukx_aq_erase_nvm(hw_100g_sim *hw, u8 module, ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    FillSimAccess(&desc, OZUK_AQC_NVM_ERASE, module, 0, kEraseLength, false);
    return ozukx_aq_send_command(hw, &desc, nullptr, 0, writeback);
}

s32 ozukx_aq_nvm_checksum(hw_100g_sim *hw, u8 mode, ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CHECKSUM);
    ozuk_desc_bytes(&desc)[16] = mode;
    const s32 status = ozukx_aq_send_command(hw, &desc, nullptr, 0, writeback);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_desc_get16(&desc, 18) == OZUKX_CHECKSUM_BASE ? OZUK_SUCCESS : OZUK_ERR_NVM_CHECKSUM;
}

s32 ozukx_nvm_validate_checksum(hw_100g_sim *hw)
{
    s32 status = ozukx_acquire_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_aq_nvm_checksum(hw, 1, nullptr);
    ozukx_release_nvm(hw);
    return status;
}

s32 ozukx_aq_read_nvm_cfg(hw_100g_sim *hw, u8 flags, u16 field_id, void *data, u16 size, u16 *elements,
                          ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CFG_READ);
    ozuk_desc_bytes(&desc)[16] = flags;
    ozuk_desc_put16(&desc, 20, field_id);
    const s32 status = ozukx_aq_send_command(hw, &desc, data, size, writeback);
    if (status == OZUK_SUCCESS && elements)
        *elements = ozuk_desc_get16(&desc, 18);
    return status;
}

s32 ozukx_aq_write_nvm_cfg(hw_100g_sim *hw, u8 flags, void *data, u16 size, u16 elements, ozuk_aq_desc *writeback)
{
    ozukx_debug(hw, 1, "%s", __func__);
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CFG_WRITE);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = flags;
    ozuk_desc_put16(&desc, 18, elements);
    return ozukx_aq_send_command(hw, &desc, data, size, writeback);
}

s32 ozukx_acquire_nvm(hw_100g_sim *hw)
{
    ozukx_debug(hw, 1, "%s", __func__);
    if (hw->nvm.blank_nvm_mode)
        return OZUK_SUCCESS;
    return ozukx_acquire_res(hw, OZUK_RES_NVM, OZUK_RES_READ);
}

void ozukx_release_nvm(hw_100g_sim *hw)
{
    ozukx_debug(hw, 1, "%s", __func__);
    if (!hw->nvm.blank_nvm_mode)
        ozukx_release_res(hw, OZUK_RES_NVM);
}

s32 ozukx_check_sr_access_params(hw_100g_sim *hw, u32 offset, u16 words)
{
    return ozuk_sr_range_check(hw->nvm.sr_size, offset, words);
}

s32 ozukx_read_sr_aq(hw_100g_sim *hw, u32 offset, u16 words, u16 *data, bool last)
{
    ozukx_debug(hw, 1, "%s", __func__);
    const s32 status = ozukx_check_sr_access_params(hw, offset, words);
    if (status != OZUK_SUCCESS)
        return status;
    return ozukx_aq_read_nvm(hw, 0, 2 * offset, (u16)(2 * words), data, last, nullptr);
}

s32 ozukx_read_sr_word_aq(hw_100g_sim *hw, u16 offset, u16 *data)
{
    ozukx_debug(hw, 1, "%s", __func__);
    return ozukx_read_sr_aq(hw, offset, 1, data, true);
}

s32 __ozukx_read_sr_word(hw_100g_sim *hw, u16 offset, u16 *data)
{
    return ozukx_read_sr_word_aq(hw, offset, data);
}

s32 ozukx_read_sr_buf_aq(hw_100g_sim *hw, u32 offset, u16 *words, u16 *data)
{
    ozukx_debug(hw, 1, "%s", __func__);
    return ozuk_sr_read_pieces(offset, words, data, [hw](u32 at, u16 count, u16 *into, bool last) {
        return ozukx_read_sr_aq(hw, at, count, into, last);
    });
}

s32 ozukx_read_sr_word(hw_100g_sim *hw, u16 offset, u16 *data)
{
    s32 status = ozukx_acquire_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_read_sr_word_aq(hw, offset, data);
    ozukx_release_nvm(hw);
    return status;
}

s32 ozukx_read_sr_buf(hw_100g_sim *hw, u32 offset, u16 *words, u16 *data)
{
    s32 status = ozukx_acquire_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_read_sr_buf_aq(hw, offset, words, data);
    ozukx_release_nvm(hw);
    return status;
}

s32 ozukx_write_sr_aq(hw_100g_sim *hw, u32 offset, const u16 *data, bool last)
{
    ozukx_debug(hw, 1, "%s", __func__);
    const s32 status = ozukx_check_sr_access_params(hw, offset, 1);
    if (status != OZUK_SUCCESS)
        return status;
    u16 word = *data;
    return ozukx_aq_update_nvm(hw, 0, 2 * offset, 2, &word, last, nullptr);
}

s32 __ozukx_write_sr_word(hw_100g_sim *hw, u32 offset, const u16 *data)
{
    ozukx_debug(hw, 1, "%s", __func__);
    return ozukx_write_sr_aq(hw, offset, data, false);
}

s32 ozukx_calc_sr_checksum(hw_100g_sim *hw, u16 *checksum)
{
    ozukx_debug(hw, 1, "%s", __func__);
    u16 area_a = 0, area_b = 0;
    s32 status = __ozukx_read_sr_word(hw, kSimAreaAWord, &area_a);
    if (status == OZUK_SUCCESS)
        status = __ozukx_read_sr_word(hw, kSimAreaBWord, &area_b);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_sr_checksum(hw->nvm.sr_size, area_a, area_b,
                            [hw](u32 at, u16 count, u16 *into, bool last) {
                                return ozukx_read_sr_aq(hw, at, count, into, last);
                            },
                            checksum);
}

s32 ozukx_validate_sr_checksum(hw_100g_sim *hw, u16 *checksum)
{
    ozukx_debug(hw, 1, "%s", __func__);
    s32 status = ozukx_acquire_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    u16 calculated = 0;
    status = ozukx_calc_sr_checksum(hw, &calculated);
    ozukx_release_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    u16 stored = 0;
    status = ozukx_read_sr_word(hw, kSimChecksumWord, &stored);
    if (status != OZUK_SUCCESS)
        return status;
    if (checksum)
        *checksum = calculated;
    return calculated == stored ? OZUK_SUCCESS : OZUK_ERR_NVM_CHECKSUM;
}

s32 ozukx_update_sr_checksum(hw_100g_sim *hw)
{
    ozukx_debug(hw, 1, "%s", __func__);
    u16 checksum = 0;
    const s32 status = ozukx_calc_sr_checksum(hw, &checksum);
    if (status != OZUK_SUCCESS)
        return status;
    return ozukx_write_sr_aq(hw, kSimChecksumWord, &checksum, true);
}

s32 ozukx_init_nvm(hw_100g_sim *hw)
{
    ozukx_debug(hw, 1, "%s", __func__);
    // Registers that cannot be read give neither a shadow-RAM size nor a
    // blank flash: the start-up fails and the NVM record is left as it was.
    u32 gens = 0, fla = 0;
    if (ozukx_rd32_checked(hw, 0xB6100, &gens) != ZEL_SUCCESS || ozukx_rd32_checked(hw, 0xB6108, &fla) != ZEL_SUCCESS) {
        ozukx_debug(hw, 0x80, "NVM init error: NVM registers cannot be read.\n");
        return OZUK_ERR_NVM;
    }
    hw->nvm.sr_size = 512u << ((gens >> 5) & 7);
    if (!(fla & 0x40)) {
        hw->nvm.blank_nvm_mode = 1;
        ozukx_debug(hw, 0x80, "NVM init error: unsupported blank mode.\n");
        return OZUK_ERR_NVM_BLANK_MODE;
    }
    hw->nvm.blank_nvm_mode = 0;
    u16 low = 0, high = 0, pointer = 0;
    s32 status = StartupWord(hw, 0x18, &hw->nvm.nvm_ver, "Failed to read DEV starter version.\n");
    if (status == OZUK_SUCCESS)
        status = StartupWord(hw, 0x2D, &low, "Failed to read EETRACK lo.\n");
    if (status == OZUK_SUCCESS)
        status = StartupWord(hw, 0x2E, &high, "Failed to read EETRACK hi.\n");
    if (status != OZUK_SUCCESS)
        return status;
    hw->nvm.eetrack = (u32)high << 16 | low;
    status = StartupWord(hw, 0x17, &pointer, "Failed to read BOOT_CONFIG_PTR.\n");
    if (status == OZUK_SUCCESS)
        status = StartupWord(hw, (u16)(pointer + 0x83), &high, "Failed to read OEM_VER hi.\n");
    if (status == OZUK_SUCCESS)
        status = StartupWord(hw, (u16)(pointer + 0x84), &low, "Failed to read OEM_VER lo.\n");
    if (status != OZUK_SUCCESS)
        return status;
    hw->nvm.oem_ver = (u32)high << 16 | low;
    return OZUK_SUCCESS;
}
