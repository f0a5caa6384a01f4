// The port commands of the transmit/receive steps: link event mask (0x0613),
// MAC configuration (0x0603), PHY capabilities (0x0600) and port parameters
// (0x0203).
#include "ozuk_common.h"
#include "ozuk_txrx.h"

s32 ozuk_txrx_set_event_mask(hw_100g *hw, u8 port, u16 mask)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0613);
    ozuk_desc_bytes(&desc)[16] = port;
    ozuk_desc_put16(&desc, 24, mask);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_txrx_set_mac_cfg(hw_100g *hw, u16 max_frame_size)
{
    if (!max_frame_size)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0603);
    ozuk_desc_put16(&desc, 16, max_frame_size);
    // Outside multi-port mode the command carries two port registers; one
    // that cannot be read would configure the MAC with a 0 in its place, so
    // the OS layer's failure is the answer and nothing is sent.
    if (!hw->multi_port_mode) {
        const struct {
            u32 reg, at;
        } fields[] = {{0x1E37E0, 20}, {0x1E3900, 22}};
        for (const auto &field : fields) {
            u32 value = 0;
            const STATUS_CODE read = ozuk_rd32_checked(hw, field.reg, &value);
            if (read != ZEL_SUCCESS)
                return (s32)read;
            ozuk_desc_put16(&desc, field.at, (u16)value);
        }
    }
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_txrx_get_phy_caps(port_info_100g *pi, u8 report_mode, u8 *buffer, u16 size)
{
    if (!pi || !buffer || (report_mode & ~6u))
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0600);
    if (size > OZUK_AQ_LARGE_BUF)
        desc.flags |= OZUK_AQ_FLAG_LB;
    ozuk_desc_put16(&desc, 18, report_mode);
    if (pi->hw->multi_port_mode)
        ozuk_desc_bytes(&desc)[16] = pi->lport;
    return ozuk_aq_send_cmd(pi->hw, &desc, buffer, size, nullptr);
}

s32 ozuk_txrx_set_port_params(port_info_100g *pi, u16 vsi_num, bool flag0, bool flag1, bool flag2)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0203);
    ozuk_desc_put16(&desc, 16, (u16)((flag0 ? 1 : 0) | (flag1 ? 2 : 0) | (flag2 ? 4 : 0)));
    ozuk_desc_put16(&desc, 18, vsi_num);
    return ozuk_aq_send_cmd(pi->hw, &desc, nullptr, 0, nullptr);
}
