// NVM, alternate RAM, OEM mode and debug commands, the bandwidth read from the
// alternate RAM and the PBA string.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"

namespace {

constexpr u32 kMaxNvmOffset = 0xFFFFFFu;
constexpr u32 kAltRamLargeDwords = 128;

void UlvoCommonNvmEnterTrace(const char *function)
{
    ZelMaskedDebugPrint(ULVO_DEBUG_ENTER_MASK, "Entering %s\n", function);
}

// The request of 0x0701-0x0703: last flag, module, length, 24-bit offset.
void FillNvmRequest(ulvo_aq_desc *desc, u8 module, u32 offset, u16 length, bool last_command)
{
    ulvo_desc_put8(desc, 16, last_command ? 1 : 0);
    ulvo_desc_put8(desc, 17, module);
    ulvo_desc_put16(desc, 18, length);
    ulvo_desc_put32(desc, 20, offset & kMaxNvmOffset);
}

void SetBufferFlags(ulvo_aq_desc *desc, bool host_fills, bool large)
{
    desc->flags |= ULVO_AQ_FLAG_BUF;
    if (host_fills)
        desc->flags |= ULVO_AQ_FLAG_RD;
    if (large)
        desc->flags |= ULVO_AQ_FLAG_LB;
}

s32 SendDirect(hw_40g *hw, ulvo_aq_desc *desc, ulvo_asq_cmd_details *details = nullptr)
{
    return ulvo_asq_send_command(hw, desc, nullptr, 0, details);
}

s32 AlternateIndirect(hw_40g *hw, u16 opcode, u32 address, u32 dword_count, void *buffer)
{
    if (!buffer || !dword_count)
        return ULVO_ERR_PARAM;
    if (dword_count * 4 > 0xFFFF)
        return ULVO_ERR_INVALID_SIZE;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    SetBufferFlags(&desc, true, dword_count > kAltRamLargeDwords);
    ulvo_desc_put32(&desc, 16, address);
    ulvo_desc_put32(&desc, 20, dword_count);
    return ulvo_asq_send_command(hw, &desc, buffer, (u16)(dword_count * 4), nullptr);
}

} // namespace

s32 ulvo_aq_read_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, void *data, bool last_command,
                     ulvo_asq_cmd_details *details)
{
    UlvoCommonNvmEnterTrace(__func__);
    if (offset > kMaxNvmOffset || !data || !length)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_read);
    SetBufferFlags(&desc, false, length > ULVO_AQ_LARGE_BUF);
    FillNvmRequest(&desc, module, offset, length, last_command);
    return ulvo_asq_send_command(hw, &desc, data, length, details);
}

s32 ulvo_aq_erase_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, bool last_command,
                      ulvo_asq_cmd_details *details)
{
    UlvoCommonNvmEnterTrace(__func__);
    if (offset > kMaxNvmOffset)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_erase);
    FillNvmRequest(&desc, module, offset, length, last_command);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_update_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, void *data, bool last_command,
                       u8 preservation, ulvo_asq_cmd_details *details)
{
    UlvoCommonNvmEnterTrace(__func__);
    if (offset > kMaxNvmOffset || !data || !length)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_update);
    SetBufferFlags(&desc, true, length > ULVO_AQ_LARGE_BUF);
    FillNvmRequest(&desc, module, offset, length, last_command);
    if (hw->mac_type == ULVO_MAC_SECOND) {
        if (preservation == 1)
            ulvo_desc_bytes(&desc)[16] |= 0x06;
        else if (preservation == 2)
            ulvo_desc_bytes(&desc)[16] |= 0x02;
    }
    return ulvo_asq_send_command(hw, &desc, data, length, details);
}

s32 ulvo_aq_rearrange_nvm(hw_40g *hw, u8 rearrange, ulvo_asq_cmd_details *details)
{
    UlvoCommonNvmEnterTrace(__func__);
    if (!(rearrange & 0x60))
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_update);
    ulvo_desc_put8(&desc, 16, rearrange & 0x60);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_read_nvm_config(hw_40g *hw, u8 flags, u32 field_id, void *data, u16 size, u16 *element_count,
                            ulvo_asq_cmd_details *details)
{
    if (!data || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_config_read);
    SetBufferFlags(&desc, false, size > ULVO_AQ_LARGE_BUF);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 20, (u16)field_id);
    ulvo_desc_put16(&desc, 22, (flags & 0x2) ? (u16)(field_id >> 16) : 0);
    const s32 status = ulvo_asq_send_command(hw, &desc, data, size, details);
    if (!status && element_count)
        *element_count = ulvo_desc_get16(&desc, 18);
    return status;
}

s32 ulvo_aq_write_nvm_config(hw_40g *hw, u8 flags, void *data, u16 size, u16 element_count,
                             ulvo_asq_cmd_details *details)
{
    if (!data || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_config_write);
    SetBufferFlags(&desc, true, size > ULVO_AQ_LARGE_BUF);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 18, element_count);
    return ulvo_asq_send_command(hw, &desc, data, size, details);
}

s32 ulvo_aq_nvm_progress(hw_40g *hw, u8 *progress, ulvo_asq_cmd_details *details)
{
    UlvoCommonNvmEnterTrace(__func__);
    if (!progress)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_progress);
    const s32 status = SendDirect(hw, &desc, details);
    *progress = ulvo_desc_bytes(&desc)[16];
    return status;
}

s32 ulvo_aq_nvm_update_in_process(hw_40g *hw, u8 start, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_nvm_update_in_process);
    ulvo_desc_put8(&desc, 16, start);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_min_rollback_rev_update(hw_40g *hw, u8 mode, u8 module, u32 min_revision,
                                    ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_min_rollback_rev_update);
    ulvo_desc_put8(&desc, 16, mode);
    ulvo_desc_put8(&desc, 17, module);
    ulvo_desc_put32(&desc, 20, min_revision);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_oem_post_update(hw_40g *hw, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_oem_post_update);
    const s32 status = SendDirect(hw, &desc, details);
    if (status && hw->asq_last_status == ULVO_AQ_RC_ESRCH)
        return ULVO_ERR_NOT_IMPLEMENTED;
    return status;
}

s32 ulvo_aq_alternate_write(hw_40g *hw, u32 address0, u32 value0, u32 address1, u32 value1)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_write);
    ulvo_desc_put32(&desc, 16, address0);
    ulvo_desc_put32(&desc, 20, value0);
    ulvo_desc_put32(&desc, 24, address1);
    ulvo_desc_put32(&desc, 28, value1);
    return SendDirect(hw, &desc);
}

s32 ulvo_aq_alternate_write_indirect(hw_40g *hw, u32 address, u32 dword_count, void *buffer)
{
    return AlternateIndirect(hw, ulvo_aqc_opc_alternate_write_indirect, address, dword_count, buffer);
}

s32 ulvo_aq_alternate_read(hw_40g *hw, u32 address0, u32 *value0, u32 address1, u32 *value1)
{
    if (!value0)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_read);
    ulvo_desc_put32(&desc, 16, address0);
    ulvo_desc_put32(&desc, 24, address1);
    const s32 status = SendDirect(hw, &desc);
    if (!status) {
        *value0 = ulvo_desc_get32(&desc, 20);
        if (value1)
            *value1 = ulvo_desc_get32(&desc, 28);
    }
    return status;
}

s32 ulvo_aq_alternate_read_indirect(hw_40g *hw, u32 address, u32 dword_count, void *buffer)
{
    return AlternateIndirect(hw, ulvo_aqc_opc_alternate_read_indirect, address, dword_count, buffer);
}

s32 ulvo_aq_alternate_write_done(hw_40g *hw, u8 mode, bool *reset_needed)
{
    if (!reset_needed)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_write_done);
    ulvo_desc_put8(&desc, 16, mode);
    const s32 status = SendDirect(hw, &desc);
    if (!status)
        *reset_needed = (ulvo_desc_bytes(&desc)[16] & 0x2) != 0;
    return status;
}

s32 ulvo_aq_set_oem_mode(hw_40g *hw, u8 oem_mode)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_set_mode);
    ulvo_desc_put16(&desc, 16, oem_mode);
    return SendDirect(hw, &desc);
}

s32 ulvo_aq_alternate_clear(hw_40g *hw)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_clear_port);
    return SendDirect(hw, &desc);
}

s32 ulvo_aq_debug_read_register(hw_40g *hw, u32 address, u64 *value, ulvo_asq_cmd_details *details)
{
    if (!value)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_debug_read_reg);
    ulvo_desc_put32(&desc, 20, address);
    const s32 status = SendDirect(hw, &desc, details);
    if (!status)
        *value = (u64)ulvo_desc_get32(&desc, 24) << 32 | ulvo_desc_get32(&desc, 28);
    return status;
}

s32 ulvo_aq_debug_write_register(hw_40g *hw, u32 address, u64 value, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_debug_write_reg);
    ulvo_desc_put32(&desc, 20, address);
    ulvo_desc_put32(&desc, 24, (u32)(value >> 32));
    ulvo_desc_put32(&desc, 28, (u32)value);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_debug_modify_register(hw_40g *hw, u32 address, u32 mask0, u32 mask1, u32 *value,
                                  ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_debug_modify_reg);
    ulvo_desc_put32(&desc, 16, address);
    ulvo_desc_put32(&desc, 24, mask0);
    ulvo_desc_put32(&desc, 28, mask1);
    const s32 status = SendDirect(hw, &desc, details);
    if (!status && value)
        *value = ulvo_desc_get32(&desc, 20);
    return status;
}

s32 ulvo_aq_debug_dump(hw_40g *hw, u8 cluster, u8 table, u32 start_index, u16 size, void *buffer,
                       u16 *returned_size, u8 *next_table, u32 *next_index, ulvo_asq_cmd_details *details)
{
    if (!buffer || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_debug_dump_internals);
    SetBufferFlags(&desc, false, size > ULVO_AQ_LARGE_BUF);
    ulvo_desc_put8(&desc, 16, cluster);
    ulvo_desc_put8(&desc, 17, table);
    ulvo_desc_put32(&desc, 20, start_index);
    desc.datalen = size;
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, size, details);
    if (!status) {
        if (returned_size)
            *returned_size = desc.datalen;
        if (next_table)
            *next_table = ulvo_desc_bytes(&desc)[17];
        if (next_index)
            *next_index = ulvo_desc_get32(&desc, 20);
    }
    return status;
}

s32 ulvo_read_bw_from_alt_ram(hw_40g *hw, u32 *max_bw, u32 *min_bw, bool *min_valid, bool *max_valid)
{
    // One alternate read; the outputs come from the answer whatever its status.
    const u32 base = 64u * hw->pf_id;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_alternate_read);
    ulvo_desc_put32(&desc, 16, base + 15);
    ulvo_desc_put32(&desc, 24, base + 14);
    const s32 status = SendDirect(hw, &desc);
    const u32 max_value = ulvo_desc_get32(&desc, 20), min_value = ulvo_desc_get32(&desc, 28);
    if (max_bw)
        *max_bw = max_value;
    if (min_bw)
        *min_bw = min_value;
    if (max_valid)
        *max_valid = (max_value & 0x80000000u) != 0;
    if (min_valid)
        *min_valid = (min_value & 0x80000000u) != 0;
    return status;
}

s32 ulvo_read_pba_string(hw_40g *hw, u8 *text, u32 size)
{
    if (!text)
        return ULVO_ERR_PARAM;
    u16 flags = 0;
    s32 status = ulvo_read_nvm_word(hw, 0x15, &flags);
    if (status || flags != 0xFAFA) {
        ulvo_debug(hw, 0, "%s: Failed to read PBA flags or flag is invalid.\n", __func__);
        return status;
    }
    u16 pointer = 0, block_size = 0;
    status = ulvo_read_nvm_word(hw, 0x16, &pointer);
    if (status) {
        ulvo_debug(hw, 0, "%s: Failed to read PBA Block pointer.\n", __func__);
        return status;
    }
    status = ulvo_read_nvm_word(hw, pointer, &block_size);
    if (status) {
        ulvo_debug(hw, 0, "%s: Failed to read PBA Block size.\n", __func__);
        return status;
    }
    // A size word of 0 holds no data words.
    const u32 data_words = block_size ? block_size - 1u : 0;
    if (size < 2 * data_words + 1) {
        ulvo_debug(hw, 0, "%s: Buffer to small for PBA data.\n", __func__);
        return ULVO_ERR_PARAM;
    }
    u32 at = 0;
    for (u32 i = 0; i < data_words; i++) {
        u16 word = 0;
        // A block word past 0xFFFF lies beyond the shadow RAM; cut to 16
        // bits it would be one of the first words, taken for the part number.
        status = ulvo_read_nvm_word_within(hw, (u32)pointer + 1 + i, &word);
        if (status) {
            ulvo_debug(hw, 0, "%s: Failed to read PBA Block word %d.\n", __func__, i);
            return status;
        }
        text[at++] = (u8)(word >> 8);
        text[at++] = (u8)word;
    }
    text[at] = 0;
    return ULVO_SUCCESS;
}
