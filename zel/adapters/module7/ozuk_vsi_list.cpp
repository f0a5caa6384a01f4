// VSI lists and prune lists: their resources, the set and clear elements
// that fill them in the firmware, and the software map of a list.
#include "ozuk_common.h"
#include "ozuk_switch_rule.h"

namespace {

constexpr u16 kResVsiList = 0x03;
constexpr u16 kResPruneList = 0x04;

// The resource type of a lookup's lists, 0 for a lookup without lists.
u16 ListResource(u32 lkup_type)
{
    switch (lkup_type) {
    case OZUK_SW_LKUP_ETHERTYPE:
    case OZUK_SW_LKUP_MAC:
    case OZUK_SW_LKUP_MAC_VLAN:
    case OZUK_SW_LKUP_PROMISC:
    case OZUK_SW_LKUP_ETHERTYPE_MAC:
    case OZUK_SW_LKUP_PROMISC_VLAN:
    case OZUK_SW_LKUP_LAST:
        return kResVsiList;
    case OZUK_SW_LKUP_VLAN:
        return kResPruneList;
    default:
        return 0;
    }
}

} // namespace

s32 ozuk_aq_alloc_free_vsi_list(hw_100g *hw, u16 *vsi_list_id, u32 lkup_type, u16 opcode)
{
    const u16 type = ListResource(lkup_type);
    if (!type)
        return OZUK_ERR_PARAM;
    u16 buf[3] = {type, 1, opcode == OZUK_AQC_FREE_RES ? *vsi_list_id : (u16)0};
    const s32 status = ozuk_aq_alloc_free_res(hw, 1, buf, sizeof(buf), opcode, nullptr);
    if (status == OZUK_SUCCESS && opcode == OZUK_AQC_ALLOC_RES)
        *vsi_list_id = buf[2];
    return status;
}

s32 ozuk_update_vsi_list_rule(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 vsi_list_id, bool remove,
                              u16 opcode, u32 lkup_type)
{
    if (num_vsi == 0)
        return OZUK_ERR_PARAM;
    u16 type;
    switch (ListResource(lkup_type)) {
    case kResVsiList:
        type = remove ? OZUK_RULE_VSI_LIST_CLEAR : OZUK_RULE_VSI_LIST_SET;
        break;
    case kResPruneList:
        type = remove ? OZUK_RULE_PRUNE_LIST_CLEAR : OZUK_RULE_PRUNE_LIST_SET;
        break;
    default:
        return OZUK_ERR_PARAM;
    }
    for (u16 i = 0; i < num_vsi; i++) {
        if (!ozuk_is_vsi_valid(hw, vsi_handle_arr[i]))
            return OZUK_ERR_PARAM;
    }
    const u16 size = (u16)(8u + 2u * num_vsi);
    u16 *rule = static_cast<u16 *>(ozuk_calloc(hw, size / 2u, sizeof(u16)));
    if (!rule)
        return OZUK_ERR_NO_MEMORY;
    rule[0] = type;
    rule[2] = vsi_list_id;
    rule[3] = num_vsi;
    for (u16 i = 0; i < num_vsi; i++)
        rule[4 + i] = ozuk_get_hw_vsi_num(hw, vsi_handle_arr[i]);
    const s32 status = ozuk_aq_sw_rules(hw, rule, size, 1, opcode);
    ozuk_free(hw, rule);
    return status;
}

s32 ozuk_create_vsi_list_rule(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 *vsi_list_id,
                              u32 lkup_type)
{
    s32 status = ozuk_aq_alloc_free_vsi_list(hw, vsi_list_id, lkup_type, OZUK_AQC_ALLOC_RES);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_update_vsi_list_rule(hw, vsi_handle_arr, num_vsi, *vsi_list_id, false, OZUK_AQC_ADD_SW_RULES,
                                       lkup_type);
    // A list that never got its VSIs is no one's: it is not left allocated.
    if (status != OZUK_SUCCESS)
        ozuk_remove_vsi_list_rule(hw, *vsi_list_id, lkup_type);
    return status;
}

s32 ozuk_remove_vsi_list_rule(hw_100g *hw, u16 vsi_list_id, u32 lkup_type)
{
    return ozuk_aq_alloc_free_vsi_list(hw, &vsi_list_id, lkup_type, OZUK_AQC_FREE_RES);
}

ozuk_vsi_list_map *ozuk_create_vsi_list_map(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 vsi_list_id)
{
    ozuk_vsi_list_map *map = static_cast<ozuk_vsi_list_map *>(ozuk_calloc(hw, 1, sizeof(ozuk_vsi_list_map)));
    if (!map)
        return nullptr;
    map->vsi_list_id = vsi_list_id;
    map->ref_count = 1;
    for (u16 i = 0; i < num_vsi; i++) {
        if (vsi_handle_arr[i] < OZUK_MAX_VSI)
            ozuk_set_bit(vsi_handle_arr[i], map->vsi_map);
    }
    ozuk_list_add(&map->list_entry, &hw->switch_state->vsi_list_map_head);
    return map;
}
