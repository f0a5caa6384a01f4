// A port's DCB configuration: reading the CEE configuration and the LLDP
// MIBs into its records, setting the local MIB, DCB start-up, MIB-change
// events, the DCBX status and the TC nodes taken from the port's ETS.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_dcb.h"
#include "ozuk_sched.h"
#include "zel_status.h"

namespace {

constexpr u8 kSwLldp = 0x08;
constexpr u8 kFwNoSuchElement = 2;
constexpr u8 kPrioUnset = 15;

u32 LastFwReturn(hw_100g *hw) { return hw->cq[OZUK_CQ_ADMIN].sq_last_retval; }

void SetSwLldp(port_info_100g *pi, bool on)
{
    pi->dcb.status = (u8)(on ? pi->dcb.status | kSwLldp : pi->dcb.status & ~kSwLldp);
}

void SetStatus(port_info_100g *pi, u8 status) { pi->dcb.status = (u8)((pi->dcb.status & ~7u) | (status & 7u)); }

/* The three applications the CEE answer may carry, in the order they are
 * appended: the priority field in the u16 at byte 14, the status field in
 * the u32 at byte 16. */
struct CeeApp {
    u16 protocol_id;
    u8 selector;
    u8 prio_shift;
    u8 status_shift;
};
constexpr CeeApp kCeeApps[] = {{0x8906, 1, 0, 8}, {0x0CBC, 2, 3, 11}, {0x8914, 1, 8, 16}};

void CeeToRecord(const u8 *resp, ozuk_dcb_config *cfg)
{
    const u8 tcs = resp[0];
    cfg->dcbx_kind = OZUK_DCBX_KIND_CEE;
    cfg->ets.maxtcs = tcs;
    const u32 tlv_status = (u32)resp[16] | (u32)resp[17] << 8 | (u32)resp[18] << 16 | (u32)resp[19] << 24;
    cfg->tlv_errors = tlv_status;
    for (u32 i = 0; i < 4; i++) {
        cfg->ets.prio_to_tc[2 * i] = resp[1 + i] & 0x0F;
        cfg->ets.prio_to_tc[2 * i + 1] = resp[1 + i] >> 4;
    }
    for (u32 i = 0; i < 8; i++) {
        cfg->ets.tc_bw[i] = resp[5 + i];
        if (cfg->ets.prio_to_tc[i] == kPrioUnset) {
            cfg->ets.tc_tsa[i] = 0;
            cfg->ets.prio_to_tc[i] = (u8)(tcs - 1);
        } else {
            cfg->ets.tc_tsa[i] = 2;
        }
    }
    cfg->pfc.pfccap = 8;
    cfg->pfc.pfcena = resp[13];
    const u16 prios = (u16)(resp[14] | resp[15] << 8);
    u32 count = 0;
    for (const CeeApp &app : kCeeApps) {
        const u32 st = (tlv_status >> app.status_shift) & 7;
        if ((st & 3) != 3 || (st & 4))
            continue;
        cfg->app[count].protocol_id = app.protocol_id;
        cfg->app[count].selector = app.selector;
        cfg->app[count].priority = (prios >> app.prio_shift) & 7;
        count++;
    }
    cfg->app_count = count;
}

// The DCBX status for a decision: one that cannot be read is no status at
// all (its zeros would read as an agent not started), so nothing is decided.
bool ReadDcbxStatus(hw_100g *hw, u8 *dcbx)
{
    u32 value = 0;
    if (ozuk_rd32_checked(hw, OZUK_DCBX_STATUS_REG, &value) != ZEL_SUCCESS)
        return false;
    *dcbx = (u8)(value & 7);
    return true;
}

} // namespace

s32 ozuk_aq_get_dcb_cfg(hw_100g *hw, u8 mib_type, u8 bridge_type, ozuk_dcb_config *dcbcfg)
{
    u8 *mib = (u8 *)ozuk_calloc(hw, 1, OZUK_LLDP_MIB_SIZE);
    if (!mib)
        return OZUK_ERR_NO_MEMORY;
    s32 status = ozuk_aq_get_lldp_mib(hw, bridge_type, mib_type, mib, OZUK_LLDP_MIB_SIZE, nullptr, nullptr, nullptr);
    if (status == OZUK_SUCCESS)
        status = ozuk_lldp_to_dcb_cfg(mib, dcbcfg);
    ozuk_free(hw, mib);
    return status;
}

s32 ozuk_get_ieee_or_cee_dcb_cfg(port_info_100g *pi, u8 dcbx_mode)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_dcb_config *local = dcbx_mode == OZUK_DCBX_KIND_IEEE  ? &pi->dcb.local_dcb
                             : dcbx_mode == OZUK_DCBX_KIND_CEE ? &pi->dcb.desired_dcb
                                                               : nullptr;
    s32 status = OZUK_SUCCESS;
    if (local) {
        status = ozuk_aq_get_dcb_cfg(pi->hw, 0, 0, local);
        if (status != OZUK_SUCCESS)
            return status;
    }
    const s32 remote = ozuk_aq_get_dcb_cfg(pi->hw, 1, 0, &pi->dcb.remote_dcb);
    return LastFwReturn(pi->hw) == kFwNoSuchElement ? status : remote;
}

s32 ozuk_get_dcb_cfg(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    u8 resp[OZUK_CEE_CFG_SIZE] = {};
    const s32 status = ozuk_aq_get_cee_dcb_cfg(pi->hw, resp, nullptr);
    if (status == OZUK_SUCCESS) {
        CeeToRecord(resp, &pi->dcb.local_dcb);
        return ozuk_get_ieee_or_cee_dcb_cfg(pi, OZUK_DCBX_KIND_CEE);
    }
    if (LastFwReturn(pi->hw) == kFwNoSuchElement) {
        pi->dcb.local_dcb.dcbx_kind = OZUK_DCBX_KIND_IEEE;
        return ozuk_get_ieee_or_cee_dcb_cfg(pi, OZUK_DCBX_KIND_IEEE);
    }
    return status;
}

s32 ozuk_set_dcb_cfg(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    u8 *mib = (u8 *)ozuk_calloc(pi->hw, 1, OZUK_LLDP_MIB_SIZE);
    if (!mib)
        return OZUK_ERR_NO_MEMORY;
    const u8 mib_type = pi->dcb.local_dcb.app_kind == 1 ? 2 : 0;
    u16 len = 0;
    ozuk_dcb_cfg_to_lldp(mib, &len, &pi->dcb.local_dcb);
    const s32 status = ozuk_aq_set_lldp_mib(pi->hw, mib_type, mib, len, nullptr);
    ozuk_free(pi->hw, mib);
    return status;
}

s32 ozuk_init_dcb(hw_100g *hw, bool enable_mib_change)
{
    if (!hw->func_caps.common_cap.dcb)
        return OZUK_ERR_NOT_SUPPORTED;
    port_info_100g *pi = hw->port_info;
    SetSwLldp(pi, true);
    u8 dcbx = 0;
    if (!ReadDcbxStatus(hw, &dcbx))
        return OZUK_ERR_NOT_READY;
    SetStatus(pi, dcbx);
    if (dcbx <= 2) {
        const s32 status = ozuk_get_dcb_cfg(pi);
        if (status != OZUK_SUCCESS)
            return status;
        SetSwLldp(pi, false);
    } else if (dcbx == OZUK_DCBX_STATUS_DIS) {
        return OZUK_ERR_NOT_READY;
    }
    if (!enable_mib_change)
        return OZUK_SUCCESS;
    const s32 status = ozuk_aq_cfg_lldp_mib_change(hw, true, nullptr);
    if (status != OZUK_SUCCESS)
        SetSwLldp(pi, true);
    return status;
}

s32 ozuk_cfg_lldp_mib_change(hw_100g *hw, bool ena_mib)
{
    if (!hw->func_caps.common_cap.dcb)
        return OZUK_ERR_NOT_SUPPORTED;
    port_info_100g *pi = hw->port_info;
    u8 dcbx = 0;
    if (!ReadDcbxStatus(hw, &dcbx))
        return OZUK_ERR_NOT_READY;
    SetStatus(pi, dcbx);
    if (dcbx == OZUK_DCBX_STATUS_DIS)
        return OZUK_ERR_NOT_READY;
    const s32 status = ozuk_aq_cfg_lldp_mib_change(hw, ena_mib, nullptr);
    if (status == OZUK_SUCCESS)
        SetSwLldp(pi, !ena_mib);
    return status;
}

s32 ozuk_update_port_tc_tree_cfg(port_info_100g *pi, const u8 *port_ets)
{
    if (!pi || !pi->root || !port_ets)
        return OZUK_ERR_PARAM;
    u32 teids[8];
    for (u32 j = 0; j < 8; j++)
        memcpy(&teids[j], port_ets + 32 + 4 * j, 4);
    ozuk_sched_node *root = pi->root;
    for (u32 c = 0; c < root->num_children; c++) {
        bool listed = false;
        for (u32 j = 0; j < 8; j++)
            listed = listed || teids[j] == root->children[c]->info.node_teid;
        if (!listed)
            root->children[c]->in_use = 0;
    }
    for (u8 j = 0; j < 8; j++) {
        if (teids[j] == 0xFFFFFFFFu)
            continue;
        ozuk_sched_node *found = nullptr;
        for (u32 c = 0; c < root->num_children && !found; c++)
            if (root->children[c]->info.node_teid == teids[j])
                found = root->children[c];
        if (found) {
            found->tc_num = j;
            found->in_use = 1;
            continue;
        }
        ozuk_sched_element elem = {};
        s32 status = ozuk_sched_query_elem(pi->hw, teids[j], &elem);
        if (status != OZUK_SUCCESS)
            return status;
        status = ozuk_sched_add_node(pi, 1, &elem);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_sched_node *added = ozuk_sched_find_node_by_teid(root, teids[j]);
        if (added)
            added->tc_num = j;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_query_port_ets(port_info_100g *pi, void *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = ozuk_aq_query_port_ets(pi, buf, buf_size, details);
    if (status == OZUK_SUCCESS)
        status = ozuk_update_port_tc_tree_cfg(pi, (const u8 *)buf);
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
