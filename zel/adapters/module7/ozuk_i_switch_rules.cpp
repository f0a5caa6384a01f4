// Batches of the access layer's switch-rule requests turned into the shared
// code's filter records and added or removed by filter family.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_filters.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_ops.h"
#include "ozuk_switch_rule.h"

namespace {

using namespace zel::ozuk;

constexpr STATUS_CODE kOzukISwitchRulesAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kOzukISwitchRulesNoMemory = 0xC86A2013u;
constexpr u32 kLookupOfKind[4] = {OZUK_SW_LKUP_MAC, OZUK_SW_LKUP_MAC_VLAN, OZUK_SW_LKUP_VLAN,
                                  OZUK_SW_LKUP_ETHERTYPE_MAC};

struct Family {
    s32 (*add)(hw_100g *, ozuk_list *);
    s32 (*remove)(hw_100g *, ozuk_list *);
};
const Family kFamilies[4] = {{ozuk_add_mac, ozuk_remove_mac},
                             {ozuk_add_mac_vlan, ozuk_remove_mac_vlan},
                             {ozuk_add_vlan, ozuk_remove_vlan},
                             {ozuk_add_eth_mac, ozuk_remove_eth_mac}};

u16 Get16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}

} // namespace

STATUS_CODE _ZelOzukFillFilterInfo(const OZUK_SWITCH_RULE_REQUEST *request, ozuk_filter_info *info)
{
    if (!request || !info || request->Kind > 3 || request->Action > 4 || request->Source > 0xFFFF)
        return 1;
    if ((request->Action <= 1 && request->ForwardId > 0x3FF) ||
        ((request->Action == 2 || request->Action == 3) && request->ForwardId > 0x7FF))
        return 1;
    memset(info, 0, sizeof(*info));
    info->lookup_type = kLookupOfKind[request->Kind];
    info->filt_act = request->Action;
    info->fw_act_flag = (u16)request->ActionFlags;
    info->src = (u16)request->Source;
    const u8 *data = request->Lookup;
    switch (request->Kind) {
    case OZUK_RULE_MAC:
        memcpy(info->l_data.mac_addr, data, 6);
        break;
    case OZUK_RULE_MAC_VLAN:
        memcpy(info->l_data.mac_vlan.mac_addr, data, 6);
        info->l_data.mac_vlan.vlan_id = Get16(data + 6);
        break;
    case OZUK_RULE_VLAN:
        info->l_data.vlan_id = Get16(data);
        break;
    default:
        info->l_data.ethertype_mac.ethertype = Get16(data);
        memcpy(info->l_data.ethertype_mac.mac_addr, data + 2, 6);
        break;
    }
    if (request->Action != 4)
        info->forward_id = (u16)request->ForwardId;
    // The filter families work on VSI handles: a rule forwarding to a VSI
    // names it by its forward ID.
    info->source_id = OZUK_SRC_ID_VSI;
    info->vsi_handle = request->Action == 0 ? (u16)request->ForwardId : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukApplySwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count, u8 add)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!requests || !count)
        return 1;
    // The rules' commands go out under a tools-queue reference of their own.
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    auto *entries = static_cast<ozuk_filter_request *>(ozuk_calloc(hw, count, sizeof(ozuk_filter_request)));
    if (!entries)
        return kOzukISwitchRulesNoMemory;
    ozuk_list lists[4];
    for (ozuk_list &list : lists)
        ozuk_list_init_head(&list);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < count && status == ZEL_SUCCESS; i++) {
        if (requests[i].Kind > 3) {
            status = 1;
            break;
        }
        status = _ZelOzukFillFilterInfo(&requests[i], &entries[i].filter);
        entries[i].status = requests[i].Status;
        if (status == ZEL_SUCCESS)
            insert_tail_list(&entries[i].list_entry, &lists[requests[i].Kind]);
    }
    if (status == ZEL_SUCCESS) {
        for (u32 kind = 0; kind < 4; kind++) {
            if (ozuk_list_empty(&lists[kind]))
                continue;
            const s32 result = add ? kFamilies[kind].add(hw, &lists[kind]) : kFamilies[kind].remove(hw, &lists[kind]);
            if (result != OZUK_SUCCESS)
                status = kOzukISwitchRulesAqFailed;
        }
        for (u32 i = 0; i < count; i++) {
            requests[i].RuleIndex = entries[i].filter.filt_rule_id;
            requests[i].Status = entries[i].status;
        }
    }
    ozuk_free(hw, entries);
    return status;
}

STATUS_CODE _ZelOzukAddSwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count)
{
    return _ZelOzukApplySwitchRules(handle, requests, count, 1);
}

STATUS_CODE _ZelOzukRemoveSwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count)
{
    return _ZelOzukApplySwitchRules(handle, requests, count, 0);
}

STATUS_CODE _ZelOzukAddSwitchRule(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *request)
{
    return _ZelOzukApplySwitchRules(handle, request, 1, 1);
}

STATUS_CODE _ZelOzukRemoveSwitchRule(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *request)
{
    return _ZelOzukApplySwitchRules(handle, request, 1, 0);
}
