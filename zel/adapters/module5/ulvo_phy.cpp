// PHY and link commands: abilities, configuration, MAC configuration,
// autonegotiation restart, link status with its caching, interrupt mask,
// advertisement registers, PHY debug and activities and the PHY registers.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"

namespace {

constexpr u32 kAbilitiesTries = 500;

enum : u16 {
    kOpGetPhyAbilities = 0x0600,
    kOpSetPhyConfig = 0x0601,
    kOpSetMacConfig = 0x0603,
    kOpRestartAn = 0x0605,
    kOpGetLinkStatus = 0x0607,
    kOpSetPhyIntMask = 0x0613,
    kOpSetLocalAdvt = 0x0614,
    kOpGetLocalAdvt = 0x0615,
    kOpGetPartnerAdvt = 0x0616,
    kOpSetPhyDebug = 0x0622,
    kOpRunPhyActivity = 0x0626,
    kOpSetPhyRegister = 0x0628,
    kOpGetPhyRegister = 0x0629,
};

s32 SendDirect(hw_40g *hw, ulvo_aq_desc *desc, ulvo_asq_cmd_details *details)
{
    return ulvo_asq_send_command(hw, desc, nullptr, 0, details);
}

// Descriptor of the PHY-register commands: select, device, page change and
// the MDIO interface when the firmware can take it.
void FillPhyRegister(hw_40g *hw, ulvo_aq_desc *desc, u16 opcode, u8 phy_select, u8 device_address,
                     bool page_change, bool set_mdio, u8 mdio_number, u32 reg)
{
    ulvo_fill_default_direct_cmd_desc(desc, opcode);
    ulvo_desc_put8(desc, 16, phy_select);
    ulvo_desc_put8(desc, 17, device_address);
    u8 command_flags = page_change ? 0 : 0x01;
    if (set_mdio && phy_select == ULVO_AQ_PHY_REG_ACCESS_EXTERNAL) {
        if (hw->flags & ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED)
            command_flags |= (u8)(0x02 | ((mdio_number << 2) & 0x0C));
        else
            ulvo_debug(hw, 0, "MDIO I/F number selection not supported by current FW version.\n");
    }
    ulvo_desc_put8(desc, 18, command_flags);
    ulvo_desc_put32(desc, 20, reg);
}

} // namespace

s32 ulvo_aq_get_phy_capabilities(hw_40g *hw, bool qualified_modules, bool report_init,
                                 ulvo_aq_get_phy_abilities_resp *abilities, ulvo_asq_cmd_details *details)
{
    if (!abilities)
        return ULVO_ERR_PARAM;
    s32 status = ULVO_SUCCESS;
    for (u32 tries = 0; tries < kAbilitiesTries; tries++) {
        ulvo_aq_desc desc;
        ulvo_fill_default_direct_cmd_desc(&desc, kOpGetPhyAbilities);
        desc.flags |= ULVO_AQ_FLAG_BUF;
        if (ULVO_PHY_ABILITIES_SIZE > ULVO_AQ_LARGE_BUF)
            desc.flags |= ULVO_AQ_FLAG_LB;
        ulvo_desc_put32(&desc, 16, (qualified_modules ? 0x1u : 0) | (report_init ? 0x2u : 0));
        status = ulvo_asq_send_command(hw, &desc, abilities, ULVO_PHY_ABILITIES_SIZE, details);
        if (hw->asq_last_status == ULVO_AQ_RC_EIO)
            return ULVO_ERR_UNKNOWN_PHY;
        if (hw->asq_last_status != ULVO_AQ_RC_EAGAIN)
            break;
        ulvo_msec_delay(1);
        status = ULVO_ERR_TIMEOUT;
    }
    if (status || !report_init)
        return status;
    if (hw->mac_type == ULVO_MAC_FIRST && hw->api_maj_ver == 1 && hw->api_min_ver > 6)
        return ulvo_aq_get_link_info(hw, true, nullptr, nullptr);
    hw->phy_types = (u64)abilities->phy_type | (u64)abilities->phy_type_ext << 32;
    return status;
}

s32 ulvo_aq_set_phy_config(hw_40g *hw, const ulvo_aq_phy_config *config, ulvo_asq_cmd_details *details)
{
    if (!config)
        return ULVO_ERR_PARAM;
    if (hw->slow_platform)
        return ULVO_SUCCESS;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetPhyConfig);
    memcpy(ulvo_desc_bytes(&desc) + 16, config, sizeof(*config));
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_set_mac_config(hw_40g *hw, u16 max_frame_size, bool crc_enable, u16 pacing, bool drop,
                           ulvo_asq_cmd_details *details)
{
    if (max_frame_size == 0)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetMacConfig);
    ulvo_desc_put16(&desc, 16, max_frame_size);
    u8 params = (u8)((pacing & 0xF) << 3);
    if (crc_enable)
        params |= 0x04;
    if (drop) {
        if (hw->flags & ULVO_HW_FLAG_DROP_MODE)
            params |= 0x80;
        else
            ulvo_debug(hw, 0, "This FW api version does not support drop mode.\n");
    }
    ulvo_desc_put8(&desc, 18, params);
    ulvo_desc_put16(&desc, 22, 0x7FFF);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_set_link_restart_an(hw_40g *hw, bool enable_link, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRestartAn);
    ulvo_desc_put8(&desc, 16, enable_link ? 6 : 2);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_get_link_info(hw_40g *hw, bool enable_lse, ulvo_link_status *link, ulvo_asq_cmd_details *details)
{
    ulvo_link_status *info = &hw->link_info;
    if (hw->slow_platform) {
        // Emulation platforms have a fixed link and no command for it.
        info->phy_type = 18;
        hw->media_type = ulvo_get_media_type(hw);
        info->link_speed = 4;
        info->an_info = 0x80;
        return ULVO_SUCCESS;
    }
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetLinkStatus);
    ulvo_desc_put16(&desc, 16, enable_lse ? 3 : 2);
    const s32 status = SendDirect(hw, &desc, details);
    if (status)
        return status;

    hw->link_info_old = *info;
    info->phy_type = ulvo_desc_get8(&desc, 18);
    hw->media_type = ulvo_get_media_type(hw);
    info->link_speed = ulvo_desc_get8(&desc, 19);
    info->link_info = ulvo_desc_get8(&desc, 20);
    info->an_info = ulvo_desc_get8(&desc, 21);
    info->ext_info = ulvo_desc_get8(&desc, 22);
    info->loopback = ulvo_desc_get8(&desc, 23) & 0x7;
    info->max_frame_size = ulvo_desc_get16(&desc, 24);
    const u8 config = ulvo_desc_get8(&desc, 26);
    info->fec_info = config & 0x03;
    info->crc_enable = (config >> 2) & 0x1;
    info->pacing = config & 0x78; // bits 3-6, kept where the firmware puts them
    info->lse_enable = ulvo_desc_get16(&desc, 16) & ULVO_AQ_LSE_ENABLE;

    const bool tx_pause = info->an_info & 0x20, rx_pause = info->an_info & 0x40;
    hw->fc_current_mode = tx_pause && rx_pause ? ULVO_FC_FULL
                          : rx_pause           ? ULVO_FC_RX_PAUSE
                          : tx_pause           ? ULVO_FC_TX_PAUSE
                                               : ULVO_FC_NONE;

    // Firmware before 4.40 reports this PHY type for what is PHY type 22.
    if (hw->mac_type == ULVO_MAC_FIRST && (hw->fw_maj_ver < 4 || (hw->fw_maj_ver == 4 && hw->fw_min_ver < 40)) &&
        info->phy_type == 14)
        info->phy_type = 22;
    if ((hw->flags & ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE) && hw->mac_type != ULVO_MAC_SECOND)
        hw->phy_types = (u64)ulvo_desc_get8(&desc, 31) << 32 | ulvo_desc_get32(&desc, 27);

    ulvo_debug(hw, 0, "%s: phy_type = 0x%x\n", __func__, info->phy_type);
    ulvo_debug(hw, 0, "%s: media_type = 0x%x\n", __func__, hw->media_type);
    ulvo_debug(hw, 0, "%s: link_speed = 0x%x\n", __func__, info->link_speed);
    ulvo_debug(hw, 0, "%s: link_info = 0x%x\n", __func__, info->link_info);
    ulvo_debug(hw, 0, "%s: an_info = 0x%x\n", __func__, info->an_info);
    ulvo_debug(hw, 0, "%s: ext_info = 0x%x\n", __func__, info->ext_info);
    ulvo_debug(hw, 0, "%s: loopback = 0x%x\n", __func__, info->loopback);
    ulvo_debug(hw, 0, "%s: lse_enable = 0x%x\n", __func__, info->lse_enable);
    ulvo_debug(hw, 0, "%s: max_frame = 0x%x\n", __func__, info->max_frame_size);
    ulvo_debug(hw, 0, "%s: pacing = 0x%x\n", __func__, info->pacing);

    if (link)
        *link = *info;
    hw->get_link_info = false;
    return ULVO_SUCCESS;
}

s32 ulvo_aq_set_phy_int_mask(hw_40g *hw, u16 mask, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetPhyIntMask);
    ulvo_desc_put16(&desc, 24, mask);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_set_local_advt_reg(hw_40g *hw, u64 value, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetLocalAdvt);
    ulvo_desc_put32(&desc, 16, (u32)value);
    ulvo_desc_put16(&desc, 20, (u16)(value >> 32));
    return SendDirect(hw, &desc, details);
}

namespace {

s32 GetAdvertisement(hw_40g *hw, u16 opcode, u64 *value, ulvo_asq_cmd_details *details)
{
    if (!value)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    const s32 status = SendDirect(hw, &desc, details);
    if (!status)
        *value = (u64)ulvo_desc_get16(&desc, 20) << 32 | ulvo_desc_get32(&desc, 16);
    return status;
}

} // namespace

// The local register reads back in the partner read's layout on the opcode
// between the write and the partner read.
s32 ulvo_aq_get_local_advt_reg(hw_40g *hw, u64 *value, ulvo_asq_cmd_details *details)
{
    return GetAdvertisement(hw, kOpGetLocalAdvt, value, details);
}

s32 ulvo_aq_get_partner_advt(hw_40g *hw, u64 *value, ulvo_asq_cmd_details *details)
{
    return GetAdvertisement(hw, kOpGetPartnerAdvt, value, details);
}

s32 ulvo_aq_set_phy_debug(hw_40g *hw, u8 flags, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetPhyDebug);
    ulvo_desc_put8(&desc, 16, flags);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_run_phy_activity(hw_40g *hw, u16 activity, u32 command, u32 *status_out, u32 *data0, u32 *data1,
                             ulvo_asq_cmd_details *details)
{
    if (!status_out || !data0 || !data1)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRunPhyActivity);
    ulvo_desc_put16(&desc, 17, activity);
    ulvo_desc_put32(&desc, 20, command);
    const s32 status = SendDirect(hw, &desc, details);
    if (!status) {
        *status_out = ulvo_desc_get32(&desc, 20);
        *data0 = ulvo_desc_get32(&desc, 24);
        *data1 = ulvo_desc_get32(&desc, 28);
    }
    return status;
}

s32 ulvo_aq_set_phy_register_ext(hw_40g *hw, u8 phy_select, u8 device_address, bool page_change, bool set_mdio,
                                 u8 mdio_number, u32 reg, u32 value, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    FillPhyRegister(hw, &desc, kOpSetPhyRegister, phy_select, device_address, page_change, set_mdio, mdio_number,
                    reg);
    ulvo_desc_put32(&desc, 24, value);
    return SendDirect(hw, &desc, details);
}

s32 ulvo_aq_get_phy_register_ext(hw_40g *hw, u8 phy_select, u8 device_address, bool page_change, bool set_mdio,
                                 u8 mdio_number, u32 reg, u32 *value, ulvo_asq_cmd_details *details)
{
    if (!value)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    FillPhyRegister(hw, &desc, kOpGetPhyRegister, phy_select, device_address, page_change, set_mdio, mdio_number,
                    reg);
    const s32 status = SendDirect(hw, &desc, details);
    if (!status)
        *value = ulvo_desc_get32(&desc, 24);
    return status;
}
