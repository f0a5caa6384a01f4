// Further admin commands of the hardware core: the alternate structure
// (read, write, write done, clear), the RSS key and lookup table of a VSI,
// and the MAC addresses the firmware manages.
#include <string.h>

#include "ozuk_aq_more.h"
#include "ozuk_common.h"

namespace {

constexpr u8 kMacRecordSize = 8;

void RssVsiWord(hw_100g *hw, ozuk_aq_desc *desc, u16 vsi_handle, u16 mask)
{
    ozuk_desc_put16(desc, 16, (u16)((ozuk_get_hw_vsi_num(hw, vsi_handle) & mask) | 0x8000));
}

s32 RssKey(hw_100g *hw, u16 opcode, u16 vsi_handle, u8 *key)
{
    if (!key || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    if (opcode == OZUK_AQC_SET_RSS_KEY)
        desc.flags |= OZUK_AQ_FLAG_RD;
    RssVsiWord(hw, &desc, vsi_handle, 0x3FF);
    return ozuk_aq_send_cmd(hw, &desc, key, OZUK_RSS_KEY_SIZE, nullptr);
}

s32 RssLut(hw_100g *hw, bool set, u16 vsi_handle, u8 lut_type, u8 *lut, u16 lut_size)
{
    if (!lut || !ozuk_is_vsi_valid(hw, vsi_handle) || lut_type > 2)
        return OZUK_ERR_PARAM;
    u16 code = 0;
    if (set && lut_type != 0) {
        if (lut_size == 128)
            code = 0;
        else if (lut_size == 512)
            code = 1;
        else if (lut_size == 2048 && lut_type == 1)
            code = 2;
        else
            return OZUK_ERR_PARAM;
    }
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, set ? OZUK_AQC_SET_RSS_LUT : OZUK_AQC_GET_RSS_LUT);
    if (set)
        desc.flags |= OZUK_AQ_FLAG_RD;
    RssVsiWord(hw, &desc, vsi_handle, 0x1FF);
    ozuk_desc_put16(&desc, 18, (u16)((lut_type & 3) | code << 2));
    return ozuk_aq_send_cmd(hw, &desc, lut, lut_size, nullptr);
}

} // namespace

s32 ozuk_aq_alternate_write(hw_100g *hw, u32 reg_addr0, u32 reg_val0, u32 reg_addr1, u32 reg_val1)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ALT_WRITE);
    ozuk_desc_put32(&desc, 16, reg_addr0);
    ozuk_desc_put32(&desc, 20, reg_val0);
    ozuk_desc_put32(&desc, 24, reg_addr1);
    ozuk_desc_put32(&desc, 28, reg_val1);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_aq_alternate_read(hw_100g *hw, u32 reg_addr0, u32 *reg_val0, u32 reg_addr1, u32 *reg_val1)
{
    if (!reg_val0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ALT_READ);
    ozuk_desc_put32(&desc, 16, reg_addr0);
    ozuk_desc_put32(&desc, 24, reg_addr1);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    if (status == OZUK_SUCCESS) {
        *reg_val0 = ozuk_desc_get32(&desc, 20);
        if (reg_val1)
            *reg_val1 = ozuk_desc_get32(&desc, 28);
    }
    return status;
}

s32 ozuk_aq_alternate_write_done(hw_100g *hw, u8 bios_mode, bool *reset_needed)
{
    if (!reset_needed)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ALT_WRITE_DONE);
    ozuk_desc_bytes(&desc)[16] = bios_mode;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    if (status == OZUK_SUCCESS)
        *reset_needed = (ozuk_desc_bytes(&desc)[16] & 0x2) != 0;
    return status;
}

s32 ozuk_aq_alternate_clear(hw_100g *hw)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ALT_CLEAR);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_aq_set_rss_key(hw_100g *hw, u16 vsi_handle, const u8 *key)
{
    return RssKey(hw, OZUK_AQC_SET_RSS_KEY, vsi_handle, const_cast<u8 *>(key));
}

s32 ozuk_aq_get_rss_key(hw_100g *hw, u16 vsi_handle, u8 *key)
{
    return RssKey(hw, OZUK_AQC_GET_RSS_KEY, vsi_handle, key);
}

s32 ozuk_aq_set_rss_lut(hw_100g *hw, u16 vsi_handle, u8 lut_type, u8 *lut, u16 lut_size)
{
    return RssLut(hw, true, vsi_handle, lut_type, lut, lut_size);
}

s32 ozuk_aq_get_rss_lut(hw_100g *hw, u16 vsi_handle, u8 lut_type, u8 *lut, u16 lut_size)
{
    return RssLut(hw, false, vsi_handle, lut_type, lut, lut_size);
}

s32 ozuk_aq_manage_mac_read(hw_100g *hw, void *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!hw->num_ports || !hw->port_info)
        return OZUK_ERR_NOT_READY;
    if (!buf || buf_size < (hw->multi_port_mode ? OZUK_MANAGE_MAC_MULTI_PORT_SIZE : kMacRecordSize))
        return OZUK_ERR_BUF_TOO_SHORT;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_MANAGE_MAC_READ);
    if (hw->multi_port_mode) {
        ozuk_desc_bytes(&desc)[18] = 0xFF;
        ozuk_desc_bytes(&desc)[19] = 1;
    }
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status != OZUK_SUCCESS)
        return status;
    if (!(ozuk_desc_bytes(&desc)[16] & 0x10)) {
        ozuk_debug(hw, 0x100, "got invalid MAC address\n");
        return OZUK_ERR_CFG;
    }
    const u8 count = ozuk_desc_bytes(&desc)[20];
    const u8 *records = static_cast<const u8 *>(buf);
    for (u32 i = 0; i < count && (i + 1) * kMacRecordSize <= buf_size; i++) {
        const u8 *record = records + i * kMacRecordSize;
        if (record[1] != 0)
            continue;
        port_info_100g *pi = hw->port_info;
        if (hw->multi_port_mode) {
            pi = nullptr;
            // All 21 records, as every walk over the ports in this mode:
            // record 20 is enabled whatever the device's port count.
            for (u32 p = 0; p < OZUK_MAX_PORTS; p++) {
                if ((hw->ena_lports & 1u << p) && hw->port_info[p].lport == record[0]) {
                    pi = &hw->port_info[p];
                    break;
                }
            }
            if (!pi)
                continue;
        }
        memcpy(pi->mac_addr, record + 2, 6);
        memcpy(pi->perm_addr, record + 2, 6);
        if (!hw->multi_port_mode)
            break;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_aq_manage_mac_write(hw_100g *hw, const u8 *mac, u8 pf_num, u8 flags, ozuk_send_details *details)
{
    if (!mac)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_MANAGE_MAC_WRITE);
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[17] = flags;
    if (hw->multi_port_mode) {
        bytes[16] = pf_num;
        bytes[17] |= 0x04;
    }
    bytes[18] = mac[1];
    bytes[19] = mac[0];
    bytes[20] = mac[5];
    bytes[21] = mac[4];
    bytes[22] = mac[3];
    bytes[23] = mac[2];
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}
