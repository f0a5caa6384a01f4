// I2C devices of the link topology and the module EEPROM through the
// firmware, the TLV search in the NVM's preserved-field area with the
// part-number string it holds, and the LLDP persistence words of the NVM.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_i2c_tlv.h"

namespace {

constexpr u16 kPfaPointerWord = 0x40;
constexpr u16 kLldpPointerByte = 0x90;
constexpr u16 kLldpCurrentModule = 0x129;

void FillI2c(ozuk_aq_desc *desc, u16 opcode, const ozuk_link_topo_addr &topo, u16 bus_addr, u16 mem_addr, u8 params)
{
    ozuk_fill_dflt_direct_cmd_desc(desc, opcode);
    u8 *bytes = ozuk_desc_bytes(desc);
    memcpy(bytes + 16, topo.bytes, 6);
    ozuk_desc_put16(desc, 22, mem_addr);
    bytes[24] = params;
    ozuk_desc_put16(desc, 26, (u16)(bus_addr >> 1));
}

// One read of the NVM under read ownership; flash bytes unless the shadow
// RAM is asked for.
s32 ReadNvm(hw_100g *hw, u16 module, u32 offset, u16 length, void *data, bool shadow_ram)
{
    return ozuk_aq_read_nvm(hw, module, offset, length, data, true, shadow_ram, nullptr);
}

} // namespace

s32 ozuk_aq_read_i2c(hw_100g *hw, ozuk_link_topo_addr topo_addr, u16 bus_addr, u16 mem_addr, u8 params, u8 *data,
                     ozuk_send_details *details)
{
    if (!data)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    FillI2c(&desc, OZUK_AQC_READ_I2C, topo_addr, bus_addr, mem_addr, params);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS)
        memcpy(data, ozuk_desc_bytes(&desc) + 16, params & 0xF);
    return status;
}

s32 ozuk_aq_write_i2c(hw_100g *hw, ozuk_link_topo_addr topo_addr, u16 bus_addr, u16 mem_addr, u8 params,
                      const u8 *data, ozuk_send_details *details)
{
    const u8 count = params & 0xF;
    if (count > 4 || (count && !data))
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    FillI2c(&desc, OZUK_AQC_WRITE_I2C, topo_addr, bus_addr, mem_addr, params);
    memcpy(ozuk_desc_bytes(&desc) + 28, data, count);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_sff_eeprom(hw_100g *hw, u16 lport, u8 bus_addr, u16 mem_addr, u8 page, u8 set_page, u8 *data, u8 length,
                       bool write, ozuk_send_details *details)
{
    if (!data || mem_addr >= 256)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SFF_EEPROM);
    desc.flags |= OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_RD;
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[16] = (u8)lport;
    bytes[17] = (lport >> 8) & 1;
    ozuk_desc_put16(&desc, 18, (u16)(((bus_addr >> 1) & 0x7F) | (set_page & 3) << 11 | (write ? 0x8000 : 0)));
    ozuk_desc_put16(&desc, 20, mem_addr);
    ozuk_desc_put16(&desc, 22, (u16)(page << 8));
    return ozuk_aq_send_cmd(hw, &desc, data, length, details);
}

s32 ozuk_get_pfa_module_tlv(hw_100g *hw, u16 *tlv_offset, u16 *tlv_len, u16 tlv_type)
{
    if (!tlv_offset || !tlv_len)
        return OZUK_ERR_PARAM;
    u16 pointer = 0, length = 0;
    s32 status = ozuk_read_sr_word(hw, kPfaPointerWord, &pointer);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Preserved Field Array pointer.\n");
        return status;
    }
    status = ozuk_read_sr_word(hw, pointer, &length);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read PFA length.\n");
        return status;
    }
    const u32 end = (u32)pointer + length;
    // A TLV word past 0xFFFF lies beyond the shadow RAM and cannot be read;
    // cut to 16 bits it would be one of the first words, taken for a TLV of
    // the array.
    for (u32 at = (u32)pointer + 1; at < end;) {
        u16 type = 0, value_len = 0;
        if (ozuk_read_sr_word_within(hw, at, &type) != OZUK_SUCCESS) {
            ozuk_debug(hw, 2, "Failed to read TLV type.\n");
            return OZUK_ERR_DOES_NOT_EXIST;
        }
        if (ozuk_read_sr_word_within(hw, at + 1, &value_len) != OZUK_SUCCESS) {
            ozuk_debug(hw, 2, "Failed to read TLV length.\n");
            return OZUK_ERR_DOES_NOT_EXIST;
        }
        if (type == tlv_type) {
            if (value_len == 0)
                return OZUK_ERR_INVAL_SIZE;
            *tlv_offset = (u16)at;
            *tlv_len = value_len;
            return OZUK_SUCCESS;
        }
        at += (u32)value_len + 2;
    }
    return OZUK_ERR_DOES_NOT_EXIST;
}

s32 ozuk_read_pba_string(hw_100g *hw, u8 *buf, u32 len)
{
    if (!buf)
        return OZUK_ERR_PARAM;
    u16 offset = 0, tlv_len = 0, size = 0;
    s32 status = ozuk_get_pfa_module_tlv(hw, &offset, &tlv_len, OZUK_SR_PBA_BLOCK_TLV);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read PBA Block TLV.\n");
        return status;
    }
    status = ozuk_read_sr_word_within(hw, (u32)offset + 2, &size);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read PBA Section size.\n");
        return status;
    }
    if (tlv_len < size || size == 0) {
        ozuk_debug(hw, 2, "Invalid PBA Block TLV size.\n");
        return OZUK_ERR_INVAL_SIZE;
    }
    if (len < 2u * (size - 1u) + 1u) {
        ozuk_debug(hw, 2, "Buffer too small for PBA data.\n");
        return OZUK_ERR_PARAM;
    }
    u32 at = 0;
    for (u16 i = 0; i + 1u < size; i++) {
        u16 word = 0;
        status = ozuk_read_sr_word_within(hw, (u32)offset + 3 + i, &word);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, 2, "Failed to read PBA Block word %d.\n", i);
            return status;
        }
        buf[at++] = (u8)(word >> 8);
        buf[at++] = (u8)word;
    }
    buf[at] = 0;
    return OZUK_SUCCESS;
}

s32 ozuk_get_dflt_lldp_persist_status(hw_100g *hw, u32 *status_out)
{
    if (!status_out)
        return OZUK_ERR_BAD_PTR;
    s32 status = ozuk_acquire_nvm(hw, OZUK_RES_READ);
    if (status != OZUK_SUCCESS)
        return status;
    u16 pointer = 0, length = 0;
    u32 word = 0;
    status = ReadNvm(hw, 0, kLldpPointerByte, 2, &pointer, true);
    const u32 offset = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 4096 : (u32)pointer * 2;
    if (status == OZUK_SUCCESS)
        status = ReadNvm(hw, 0, offset + 0x46, 2, &length, false);
    if (status == OZUK_SUCCESS)
        status = ReadNvm(hw, 0, offset + 2u * length + 0x48, 4, &word, false);
    ozuk_release_nvm(hw);
    if (status == OZUK_SUCCESS)
        *status_out = word;
    return status;
}

s32 ozuk_get_cur_lldp_persist_status(hw_100g *hw, u32 *status_out)
{
    if (!status_out)
        return OZUK_ERR_BAD_PTR;
    s32 status = ozuk_acquire_nvm(hw, OZUK_RES_READ);
    if (status != OZUK_SUCCESS)
        return status;
    u32 word = 0;
    status = ReadNvm(hw, kLldpCurrentModule, 2, 4, &word, false);
    ozuk_release_nvm(hw);
    if (status == OZUK_SUCCESS)
        *status_out = word;
    return status;
}
