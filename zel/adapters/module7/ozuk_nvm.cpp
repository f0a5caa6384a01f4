// The NVM layer of the shared code: NVM ownership, the firmware's NVM read,
// update and erase commands, shadow-RAM access checks and buffered reads,
// the software checksum, the firmware's checksum, configuration,
// activation, factory-settings, package and component commands and the
// firmware log; and the start-up read of the shadow-RAM size.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sr_walk.h"

namespace {

constexpr u16 kChecksumWord = 0x3F;
constexpr u16 kAreaAWord = 0x2F;
constexpr u16 kAreaBWord = 0x3E;
constexpr u16 kOzukNvmChecksumBase = 0xBABA;
constexpr u8 kLastCommand = 0x01;
constexpr u8 kPreservation = 0x40;
constexpr u8 kFlashOnly = 0x80;
constexpr u32 kMaxOffset = 0xFFFFFF;

// A read or update descriptor; false for an offset beyond 24 bits.
bool FillAccess(ozuk_aq_desc *desc, u16 opcode, u16 module, u32 offset, u16 length, u8 flags)
{
    if (offset > kMaxOffset)
        return false;
    ozuk_fill_dflt_direct_cmd_desc(desc, opcode);
    ozuk_desc_put16(desc, 16, (u16)offset);
    ozuk_desc_bytes(desc)[18] = (u8)(offset >> 16);
    ozuk_desc_bytes(desc)[19] = flags;
    ozuk_desc_put16(desc, 20, module);
    ozuk_desc_put16(desc, 22, length);
    return true;
}

s32 SimpleCommand(hw_100g *hw, u16 opcode, ozuk_aq_desc *desc)
{
    ozuk_fill_dflt_direct_cmd_desc(desc, opcode);
    return ozuk_aq_send_cmd(hw, desc, nullptr, 0, nullptr);
}

} // namespace

s32 ozuk_init_nvm(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    // Registers that cannot be read give neither a shadow-RAM size nor a
    // blank flash (which would hand the flash to the host): the start-up
    // fails and the NVM record is left as it was.
    u32 gens = 0, fla = 0;
    if (ozuk_rd32_checked(hw, 0xB6100, &gens) != ZEL_SUCCESS || ozuk_rd32_checked(hw, 0xB6108, &fla) != ZEL_SUCCESS) {
        ozuk_debug(hw, 0x80, "NVM init error: NVM registers cannot be read.\n");
        return OZUK_ERR_NVM;
    }
    // 512 << 7 words does not fit 16 bits: the size is held in 32.
    hw->nvm.sr_words = 512u << ((gens >> 5) & 7);
    if (fla & 0x40) {
        hw->nvm.blank_nvm_mode = 0;
        return OZUK_SUCCESS;
    }
    hw->nvm.blank_nvm_mode = 1;
    ozuk_debug(hw, 0x80, "NVM init error: unsupported blank mode.\n");
    return OZUK_ERR_NVM_BLANK_MODE;
}

s32 ozuk_acquire_nvm(hw_100g *hw, u16 access)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (hw->nvm.blank_nvm_mode)
        return OZUK_SUCCESS;
    return ozuk_acquire_res(hw, OZUK_RES_NVM, access, OZUK_NVM_TIMEOUT_MS);
}

void ozuk_release_nvm(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!hw->nvm.blank_nvm_mode)
        ozuk_release_res(hw, OZUK_RES_NVM);
}

s32 ozuk_aq_read_nvm(hw_100g *hw, u16 module, u32 offset, u16 length, void *data, bool last, bool read_shadow_ram,
                     ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u8 flags = last ? kLastCommand : 0;
    if (!read_shadow_ram && module == 0)
        flags |= kFlashOnly;
    ozuk_aq_desc desc;
    if (!FillAccess(&desc, OZUK_AQC_NVM_READ, module, offset, length, flags))
        return OZUK_ERR_PARAM;
    return ozuk_aq_send_cmd(hw, &desc, data, length, details);
}

s32 ozuk_aq_update_nvm(hw_100g *hw, u16 module, u32 offset, u16 length, void *data, bool last, bool preservation,
                       u8 command_flags, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u8 flags = (u8)((last ? kLastCommand : 0) | (preservation ? kPreservation : 0) | command_flags);
    ozuk_aq_desc desc;
    if (!FillAccess(&desc, OZUK_AQC_NVM_UPDATE, module, offset, length, flags))
        return OZUK_ERR_PARAM;
    desc.flags |= OZUK_AQ_FLAG_RD;
    return ozuk_aq_send_cmd(hw, &desc, data, length, details);
}

s32 ozuk_aq_erase_nvm(hw_100g *hw, u16 module, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u16 length = 0;
    const s32 status = ozuk_aq_read_nvm(hw, 0, 2u * module + 2, 2, &length, true, true, nullptr);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_ERASE);
    ozuk_desc_put16(&desc, 20, module);
    ozuk_desc_put16(&desc, 22, length);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_check_sr_access_params(hw_100g *hw, u32 offset, u16 words)
{
    return ozuk_sr_range_check(hw->nvm.sr_words, offset, words);
}

s32 ozuk_read_sr_aq(hw_100g *hw, u32 offset, u16 words, u16 *data, bool last)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    const s32 status = ozuk_check_sr_access_params(hw, offset, words);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_aq_read_nvm(hw, 0, 2 * offset, (u16)(2 * words), data, last, true, nullptr);
}

s32 ozuk_write_sr_aq(hw_100g *hw, u32 offset, u16 words, const u16 *data, bool last)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    const s32 status = ozuk_check_sr_access_params(hw, offset, words);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_aq_update_nvm(hw, 0, 2 * offset, (u16)(2 * words), const_cast<u16 *>(data), last, false, 0,
                              nullptr);
}

s32 ozuk_read_sr_word_aq(hw_100g *hw, u16 offset, u16 *data)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    return ozuk_read_sr_aq(hw, offset, 1, data, true);
}

s32 __ozuk_read_sr_word(hw_100g *hw, u16 offset, u16 *data)
{
    return ozuk_read_sr_aq(hw, offset, 1, data, true);
}

s32 __ozuk_write_sr_word(hw_100g *hw, u32 offset, const u16 *data)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    return ozuk_write_sr_aq(hw, offset, 1, data, false);
}

s32 __ozuk_write_sr_buf(hw_100g *hw, u32 offset, u16 words, const u16 *data)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u16 *copy = static_cast<u16 *>(ozuk_calloc(hw, words ? words : 1, sizeof(u16)));
    if (!copy)
        return OZUK_ERR_NO_MEMORY;
    memcpy(copy, data, 2u * words); // little-endian host: the words as they are
    const s32 status = ozuk_write_sr_aq(hw, offset, words, copy, false);
    ozuk_free(hw, copy);
    return status;
}

s32 ozuk_read_sr_buf_aq(hw_100g *hw, u32 offset, u16 *words, u16 *data)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    return ozuk_sr_read_pieces(offset, words, data, [hw](u32 at, u16 count, u16 *into, bool last) {
        return ozuk_read_sr_aq(hw, at, count, into, last);
    });
}

s32 ozuk_read_sr_word(hw_100g *hw, u16 offset, u16 *data)
{
    s32 status = ozuk_acquire_nvm(hw, OZUK_RES_READ);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_read_sr_word_aq(hw, offset, data);
    ozuk_release_nvm(hw);
    return status;
}

s32 ozuk_read_sr_word_within(hw_100g *hw, u32 offset, u16 *data)
{
    // Cut to 16 bits the word would be one of the first ones.
    if (offset > 0xFFFFu) {
        ozuk_debug(hw, 0x80, "NVM read error: offset beyond Shadow RAM limit.\n");
        return OZUK_ERR_PARAM;
    }
    return ozuk_read_sr_word(hw, (u16)offset, data);
}

s32 ozuk_read_sr_buf(hw_100g *hw, u32 offset, u16 *words, u16 *data)
{
    s32 status = ozuk_acquire_nvm(hw, OZUK_RES_READ);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_read_sr_buf_aq(hw, offset, words, data);
    ozuk_release_nvm(hw);
    return status;
}

s32 ozuk_calc_sr_checksum(hw_100g *hw, u16 *checksum)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u16 area_a = 0, area_b = 0;
    s32 status = __ozuk_read_sr_word(hw, kAreaAWord, &area_a);
    if (status == OZUK_SUCCESS)
        status = __ozuk_read_sr_word(hw, kAreaBWord, &area_b);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_sr_checksum(hw->nvm.sr_words, area_a, area_b,
                            [hw](u32 at, u16 count, u16 *into, bool last) {
                                return ozuk_read_sr_aq(hw, at, count, into, last);
                            },
                            checksum);
}

s32 ozuk_update_sr_checksum(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u16 checksum = 0;
    const s32 status = ozuk_calc_sr_checksum(hw, &checksum);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_write_sr_aq(hw, kChecksumWord, 1, &checksum, true);
}

s32 ozuk_validate_sr_checksum(hw_100g *hw, u16 *checksum)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    s32 status = ozuk_acquire_nvm(hw, OZUK_RES_READ);
    if (status != OZUK_SUCCESS)
        return status;
    u16 calculated = 0;
    status = ozuk_calc_sr_checksum(hw, &calculated);
    ozuk_release_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    u16 stored = 0;
    status = ozuk_read_sr_word(hw, kChecksumWord, &stored);
    if (status != OZUK_SUCCESS)
        return status;
    if (checksum)
        *checksum = calculated;
    return calculated == stored ? OZUK_SUCCESS : OZUK_ERR_NVM_CHECKSUM;
}

s32 ozuk_nvm_checksum(hw_100g *hw, bool recalculate, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "ozuk_aq_nvm_checksum\n");
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CHECKSUM);
    ozuk_desc_bytes(&desc)[16] = recalculate ? 2 : 1;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status != OZUK_SUCCESS)
        return status;
    if (desc.retval || (!recalculate && ozuk_desc_get16(&desc, 18) != kOzukNvmChecksumBase))
        return OZUK_ERR_NVM_CHECKSUM;
    return OZUK_SUCCESS;
}

s32 ozuk_nvm_validate_checksum(hw_100g *hw)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CHECKSUM);
    ozuk_desc_bytes(&desc)[16] = 1;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    ozuk_release_nvm(hw);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_desc_get16(&desc, 18) == kOzukNvmChecksumBase ? OZUK_SUCCESS : OZUK_ERR_NVM_CHECKSUM;
}

s32 ozuk_aq_read_nvm_cfg(hw_100g *hw, u8 flags, u16 field_id, void *data, u16 size, u16 *elements,
                         ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CFG_READ);
    ozuk_desc_bytes(&desc)[16] = flags;
    ozuk_desc_put16(&desc, 20, field_id);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, data, size, details);
    if (status == OZUK_SUCCESS && elements)
        *elements = ozuk_desc_get16(&desc, 18);
    return status;
}

s32 ozuk_aq_write_nvm_cfg(hw_100g *hw, u8 flags, void *data, u16 size, u16 elements, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_CFG_WRITE);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = flags;
    ozuk_desc_put16(&desc, 18, elements);
    return ozuk_aq_send_cmd(hw, &desc, data, size, details);
}

s32 ozuk_nvm_write_activate(hw_100g *hw, u8 flags)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_WRITE_ACTIVATE);
    ozuk_desc_bytes(&desc)[19] = flags;
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_nvm_save_factory_settings(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_aq_desc desc;
    return SimpleCommand(hw, OZUK_AQC_NVM_SAVE_FACTORY, &desc);
}

s32 ozuk_aq_nvm_update_empr(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_aq_desc desc;
    return SimpleCommand(hw, OZUK_AQC_NVM_UPDATE_EMPR, &desc);
}

// The package data goes at the caller's length; only an empty one may come
// without a buffer.
s32 ozuk_nvm_set_pkg_data(hw_100g *hw, bool last, u8 *data, u16 length, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!data && length)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_PKG_DATA);
    desc.flags |= OZUK_AQ_FLAG_RD;
    if (last)
        ozuk_desc_bytes(&desc)[19] |= 1;
    return ozuk_aq_send_cmd(hw, &desc, data, length, details);
}

s32 ozuk_nvm_pass_component_tbl(hw_100g *hw, u8 *data, u16 length, u8 transfer_flag, u8 *component_response,
                                u8 *response_code, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!data || !component_response || !response_code)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_NVM_PASS_COMPONENT);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[19] = transfer_flag;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, data, length, details);
    if (status == OZUK_SUCCESS) {
        *component_response = ozuk_desc_bytes(&desc)[16];
        *response_code = ozuk_desc_bytes(&desc)[17];
    }
    return status;
}

s32 ozuk_aq_get_fw_log(hw_100g *hw, u16 size, void *data, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_FW_LOG);
    return ozuk_aq_send_cmd(hw, &desc, data, size, details);
}
