// The shared code's link and PHY commands: link status with the link-status
// event switch, PHY capabilities and configuration, flow control, link
// restart, event mask, MAC configuration, port parameters, MAC loopback, PHY
// debug, the identify LED and the media cage.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_link.h"

namespace {

constexpr u64 kLinkMask = 0x10;

// The result uses the numbering of fc_mode_requested, which ozuk_set_fc looks up in its pause
// table: 0 none, 1 transmit, 2 receive, 3 both.
u8 OzukLinkFlowControlOf(u8 an_info)
{
    const bool rx = an_info & OZUK_AN_RX_PAUSE, tx = an_info & OZUK_AN_TX_PAUSE;
    return rx && tx ? 3 : tx ? 1 : rx ? 2 : 0;
}

// For commands that carry everything in the descriptor and need no data buffer.
s32 SendDirect(hw_100g *hw, ozuk_aq_desc *desc, ozuk_send_details *details)
{
    return ozuk_aq_send_cmd(hw, desc, nullptr, 0, details);
}

} // namespace

void ozuk_copy_phy_caps_to_cfg(port_info_100g *pi, const ozuk_aqc_get_phy_caps_data *caps,
                               ozuk_aqc_set_phy_cfg_data *cfg)
{
    // With a null argument cfg is left untouched and the caller is not told, so callers check
    // their pointers first.
    if (!pi || !caps || !cfg)
        return;
    // Clears the whole structure so that fields without a counterpart in the capabilities are sent
    // as zero and not as stack contents.
    memset(cfg, 0, sizeof(*cfg));
    cfg->phy_type_low = caps->phy_type_low;
    cfg->phy_type_high = caps->phy_type_high;
    cfg->caps = caps->caps;
    cfg->low_power_ctrl_an = caps->low_power_ctrl_an;
    cfg->eee_cap = caps->eee_cap;
    cfg->eeer_value = caps->eeer_value;
    cfg->link_fec_opt = caps->link_fec_options;
    cfg->module_compliance_enforcement = caps->extended_compliance;
    // A firmware that knows the NVM's link default override keeps strict
    // module compliance when the override asks for it.
    ozuk_link_default_override override_rec = {};
    // The order matters: the override is read only when the firmware supports it, and its options
    // count only when that read succeeded. A failed read leaves the compliance value as copied.
    if (ozuk_fw_supports_link_override(pi->hw) && ozuk_get_link_default_override(&override_rec, pi) == OZUK_SUCCESS &&
        (override_rec.options & OZUK_LINK_OVERRIDE_STRICT_MODE))
        cfg->module_compliance_enforcement |= 1;
}

s32 ozuk_aq_get_link_info(port_info_100g *pi, bool lse_enabled, ozuk_link_status *link, ozuk_send_details *details)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_LINK_STATUS);
    ozuk_desc_bytes(&desc)[16] = pi->lport;
    // The value 3 switches link-status events on and 2 switches them off, so even a plain status
    // query sets this state. ozuk_update_link_info passes true and therefore turns the events on.
    ozuk_desc_put16(&desc, 18, lse_enabled ? 3 : 2);
    ozuk_aqc_get_link_status_data data = {};
    const s32 status = ozuk_aq_send_cmd(hw, &desc, &data, sizeof(data), details);
    // Returning here keeps the stored link state and the refresh flag as they were, so a failed
    // query does not replace good values.
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_port_link &phy = pi->phy;
    // The old state has to be saved before the fields below are overwritten through li, which
    // refers to the same link_info.
    phy.link_info_prev = phy.link_info;
    ozuk_link_status &li = phy.link_info;
    li.link_speed = data.link_speed;
    li.phy_type_low = data.phy_type_low;
    li.phy_type_high = data.phy_type_high;
    // The new PHY types are stored before this call, so a media type worked out from the port sees
    // the current ones.
    pi->media_type = ozuk_get_media_type(pi);
    li.link_info = data.link_info;
    li.an_info = data.an_info;
    li.ext_info = data.ext_info;
    li.max_frame_size = data.max_frame_size;
    // One byte carries two values: 0x2B splits into pacing 0x28 and FEC 0x3. The pacing bits stay
    // in place and are not shifted down.
    li.pacing = data.fec_pacing & 0xF8;
    li.fec_info = data.fec_pacing & 0x7;
    li.topo_media_conflict = data.topo_media_conflict;
    phy.fc_mode_now = OzukLinkFlowControlOf(data.an_info);
    // Taken from the descriptor that came back, so it records what the firmware reports and not
    // what was asked for.
    li.lse_ena = ozuk_desc_get16(&desc, 18) & 1;
    ozuk_debug(hw, kLinkMask, "link_speed = 0x%x\n", li.link_speed);
    ozuk_debug(hw, kLinkMask, "phy_type_low = 0x%llx\n", (unsigned long long)li.phy_type_low);
    ozuk_debug(hw, kLinkMask, "phy_type_high = 0x%llx\n", (unsigned long long)li.phy_type_high);
    ozuk_debug(hw, kLinkMask, "media_type = 0x%x\n", pi->media_type);
    ozuk_debug(hw, kLinkMask, "link_info = 0x%x\n", li.link_info);
    ozuk_debug(hw, kLinkMask, "an_info = 0x%x\n", li.an_info);
    ozuk_debug(hw, kLinkMask, "ext_info = 0x%x\n", li.ext_info);
    ozuk_debug(hw, kLinkMask, "lse_ena = 0x%x\n", li.lse_ena);
    ozuk_debug(hw, kLinkMask, "max_frame = 0x%x\n", li.max_frame_size);
    ozuk_debug(hw, kLinkMask, "pacing = 0x%x\n", li.pacing);
    if (link)
        *link = li;
    // Cleared only after a complete update; from then on ozuk_get_link_status answers from the
    // stored state.
    phy.refresh_link_info = 0;
    return OZUK_SUCCESS;
}

s32 ozuk_update_link_info(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    s32 status = ozuk_aq_get_link_info(pi, true, nullptr, nullptr);
    if (status != OZUK_SUCCESS)
        return status;
    // The module type is read only when the fresh link state reports media. Without media the
    // previous module_type stays in place.
    if (pi->phy.link_info.link_info & OZUK_LINK_INFO_MEDIA) {
        auto *caps = static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(pi->hw, 1, OZUK_PHY_CAPS_SIZE));
        if (!caps)
            return OZUK_ERR_NO_MEMORY;
        // Report mode 2 also makes ozuk_aq_get_phy_caps store the PHY types in the port, so this
        // refreshes them too.
        status = ozuk_aq_get_phy_caps(pi, false, 2, caps, nullptr);
        if (status == OZUK_SUCCESS)
            memcpy(pi->phy.module_type, caps->module_type, sizeof(pi->phy.module_type));
        ozuk_free(pi->hw, caps);
    }
    return status;
}

s32 ozuk_get_link_status(port_info_100g *pi, bool *link_up)
{
    if (!pi || !link_up)
        return OZUK_ERR_PARAM;
    // No command is sent unless the flag is set, so the answer is as recent as the last successful
    // update.
    if (pi->phy.refresh_link_info) {
        const s32 status = ozuk_update_link_info(pi);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(pi->hw, 0x10, "get link status error, status = %d\n", status);
            return status;
        }
    }
    *link_up = pi->phy.link_info.link_info & OZUK_LINK_INFO_UP;
    return OZUK_SUCCESS;
}

s32 ozuk_aq_get_phy_caps(port_info_100g *pi, bool qualified_modules, u8 report_mode,
                         ozuk_aqc_get_phy_caps_data *phy_caps_buf, ozuk_send_details *details)
{
    // Only 0, 2, 4 and 6 pass. Bit 0 is kept free because it carries qualified_modules: mode 4
    // with qualified modules is sent as 5.
    if (!pi || !phy_caps_buf || (report_mode & ~0x6u))
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_PHY_CAPS);
    // The port number is given only in multi-port mode; otherwise the byte stays as the default
    // fill left it.
    if (hw->multi_port_mode)
        ozuk_desc_bytes(&desc)[16] = pi->lport;
    ozuk_desc_put16(&desc, 18, (u16)(report_mode | (qualified_modules ? 1 : 0)));
    const s32 status = ozuk_aq_send_cmd(hw, &desc, phy_caps_buf, OZUK_PHY_CAPS_SIZE, details);
    if (status == OZUK_SUCCESS && report_mode == 2) {
        pi->phy.caps_phy_type_low = phy_caps_buf->phy_type_low;
        pi->phy.caps_phy_type_high = phy_caps_buf->phy_type_high;
    }
    return status;
}

s32 ozuk_aq_set_phy_cfg(hw_100g *hw, port_info_100g *pi, ozuk_aqc_set_phy_cfg_data *cfg,
                        ozuk_send_details *details)
{
    if (!cfg || !pi)
        return OZUK_ERR_PARAM;
    // The invalid bit is removed from the caller's own structure, and the command goes ahead
    // instead of failing.
    if (cfg->caps & OZUK_CAPS_INVALID) {
        ozuk_debug(hw, 0x20, "Invalid bit is set in ozuk_aqc_set_phy_cfg_data->caps : 0x%x\n", cfg->caps);
        cfg->caps &= (u8)~OZUK_CAPS_INVALID;
    }
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_PHY_CFG);
    // Marks the buffer as data the firmware reads; the queries above leave this flag off because
    // their buffer is filled by the firmware.
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = pi->lport;
    ozuk_debug(hw, kLinkMask, "phy_type_low = 0x%llx\n", (unsigned long long)cfg->phy_type_low);
    ozuk_debug(hw, kLinkMask, "phy_type_high = 0x%llx\n", (unsigned long long)cfg->phy_type_high);
    ozuk_debug(hw, kLinkMask, "caps = 0x%x\n", cfg->caps);
    ozuk_debug(hw, kLinkMask, "low_power_ctrl_an = 0x%x\n", cfg->low_power_ctrl_an);
    ozuk_debug(hw, kLinkMask, "eee_cap = 0x%x\n", cfg->eee_cap);
    ozuk_debug(hw, kLinkMask, "eeer_value = 0x%x\n", cfg->eeer_value);
    ozuk_debug(hw, kLinkMask, "link_fec_opt = 0x%x\n", cfg->link_fec_opt);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, cfg, sizeof(*cfg), details);
    // last_cfg follows only configurations the firmware accepted.
    if (status == OZUK_SUCCESS)
        pi->phy.last_cfg = *cfg;
    return status;
}

s32 ozuk_set_fc(port_info_100g *pi, u8 *aq_fail_count, bool auto_link_update)
{
    // aq_fail_count tells the caller which step failed: 0 none, 1 reading the capabilities, 2
    // setting the configuration, 3 updating the link state. The parameter and memory errors leave
    // it without a step number.
    if (!pi || !aq_fail_count)
        return OZUK_ERR_PARAM;
    *aq_fail_count = 0;
    ozuk_port_link &phy = pi->phy;
    phy.fc_mode_saved = phy.fc_mode_requested;
    static const u8 kPause[4] = {0, OZUK_CAPS_TX_PAUSE, OZUK_CAPS_RX_PAUSE, OZUK_CAPS_TX_PAUSE | OZUK_CAPS_RX_PAUSE};
    // A requested mode of 4 or more has no table entry and is treated as no pause.
    const u8 pause = phy.fc_mode_requested < 4 ? kPause[phy.fc_mode_requested] : 0;
    auto *caps = static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(pi->hw, 1, OZUK_PHY_CAPS_SIZE));
    if (!caps)
        return OZUK_ERR_NO_MEMORY;
    s32 status = ozuk_aq_get_phy_caps(pi, false, 4, caps, nullptr);
    if (status != OZUK_SUCCESS) {
        *aq_fail_count = 1;
        ozuk_free(pi->hw, caps);
        return status;
    }
    // Clears the two lowest bits and puts the wanted pause bits in, leaving the other capabilities
    // as reported.
    u8 new_caps = (u8)((caps->caps & 0xFC) | pause);
    // When the pause bits already match, no configuration is sent. The comparison comes before the
    // auto-update bit is added, so that bit alone does not cause a new configuration.
    if (new_caps == caps->caps) {
        ozuk_free(pi->hw, caps);
        return OZUK_SUCCESS;
    }
    if (auto_link_update)
        new_caps |= OZUK_CAPS_AUTO_LINK_UPDATE;
    ozuk_aqc_set_phy_cfg_data cfg;
    ozuk_copy_phy_caps_to_cfg(pi, caps, &cfg);
    cfg.caps = new_caps;
    cfg.module_compliance_enforcement = 0;
    // The capabilities are no longer needed once cfg is built; freeing them here covers each path
    // below.
    ozuk_free(pi->hw, caps);
    status = ozuk_aq_set_phy_cfg(pi->hw, pi, &cfg, nullptr);
    if (status != OZUK_SUCCESS) {
        *aq_fail_count = 2;
        return status;
    }
    // Up to ten attempts with 100 ms after each failed one, so a link that cannot be read holds
    // the caller for at least a second. The new configuration stays in effect even if all of them
    // fail.
    for (int retry = 0; retry < 10; retry++) {
        status = ozuk_update_link_info(pi);
        if (status == OZUK_SUCCESS)
            return OZUK_SUCCESS;
        ozuk_msec_delay(100);
    }
    *aq_fail_count = 3;
    return status;
}

s32 ozuk_aq_set_link_restart_an(port_info_100g *pi, bool link_enabled, ozuk_send_details *details)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_RESTART_AN);
    ozuk_desc_bytes(&desc)[16] = pi->lport;
    // Bit 1 is set in both cases and bit 2 enables the link: 6 restarts with the link enabled, 2
    // without it.
    ozuk_desc_bytes(&desc)[18] = link_enabled ? 6 : 2;
    return SendDirect(pi->hw, &desc, details);
}

s32 ozuk_aq_set_event_mask(hw_100g *hw, u8 port, u16 mask, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_EVENT_MASK);
    ozuk_desc_bytes(&desc)[16] = port;
    ozuk_desc_put16(&desc, 24, mask);
    return SendDirect(hw, &desc, details);
}

s32 ozuk_aq_set_mac_cfg(hw_100g *hw, u16 max_frame_size, ozuk_send_details *details)
{
    // Checked before the registers are touched, so a zero frame size costs no hardware access.
    if (max_frame_size == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_MAC_CFG);
    ozuk_desc_put16(&desc, 16, max_frame_size);
    if (!hw->multi_port_mode) {
        // The command carries the two MAC settings as the registers hold
        // them: one that cannot be read would set the MAC's field to zero.
        u32 first = 0, second = 0;
        if (ozuk_rd32_checked(hw, 0x1E37E0, &first) != ZEL_SUCCESS ||
            ozuk_rd32_checked(hw, 0x1E3900, &second) != ZEL_SUCCESS)
            return OZUK_ERR_NOT_READY;
        // Only the low 16 bits of each register go into the command.
        ozuk_desc_put16(&desc, 20, (u16)first);
        ozuk_desc_put16(&desc, 22, (u16)second);
    }
    return SendDirect(hw, &desc, details);
}

s32 ozuk_aq_set_port_params(port_info_100g *pi, u16 vsi_num, bool flag0, bool flag1, bool flag2,
                            ozuk_send_details *details)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_PORT_PARAMS);
    ozuk_desc_put16(&desc, 18, vsi_num);
    // Each flag has its own bit, so flag0 and flag2 together give 1 | 4 = 5.
    ozuk_desc_put16(&desc, 16, (u16)((flag0 ? 1 : 0) | (flag1 ? 2 : 0) | (flag2 ? 4 : 0)));
    return SendDirect(pi->hw, &desc, details);
}

s32 ozuk_aq_set_mac_loopback(hw_100g *hw, bool ena, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_MAC_LB);
    ozuk_desc_bytes(&desc)[16] = ena ? 1 : 0;
    return SendDirect(hw, &desc, details);
}

// Mind the argument order: byte3 comes before byte2, although they are stored in numerical order
// below.
s32 ozuk_aq_set_phy_debug(hw_100g *hw, u8 byte0, u8 byte3, u8 byte2, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_PHY_DEBUG);
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[16] = byte0;
    bytes[17] = hw->multi_port_mode ? 1 : 0;
    bytes[18] = byte2;
    bytes[19] = byte3;
    return SendDirect(hw, &desc, details);
}

s32 ozuk_aq_set_port_id_led(port_info_100g *pi, bool mode_before, ozuk_send_details *details)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_PORT_ID_LED);
    u8 *bytes = ozuk_desc_bytes(&desc);
    // The port number and the 1 that goes with it are set together, and only in multi-port mode.
    if (pi->hw->multi_port_mode) {
        bytes[16] = pi->lport;
        bytes[17] = 1;
    }
    // The mode is inverted on its way out: true sends 0, false sends 1.
    bytes[18] = mode_before ? 0 : 1;
    return SendDirect(pi->hw, &desc, details);
}

bool ozuk_is_media_cage_present(port_info_100g *pi)
{
    if (!pi)
        return false;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_LINK_TOPO);
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[16] = pi->lport;
    bytes[17] |= 1;
    bytes[18] |= 0x6;
    // The command's success is the answer itself. Any failure, including one of the command queue,
    // reads as no cage.
    return SendDirect(pi->hw, &desc, nullptr) == OZUK_SUCCESS;
}
