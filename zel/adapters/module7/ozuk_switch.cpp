// The switch's start-up and teardown: the VSI-context table, the initial
// switch configuration (ports and the default VSI), the port record fill,
// the recipe table and the replay lists' clean-up.
#include "ozuk_adv_rule.h"
#include "ozuk_common.h"

namespace {

// Sets up the switch state at start-up and releases it at teardown. ozuk_get_initial_sw_cfg pages
// through the firmware's switch elements, filling port records through ozuk_init_port_info and
// noting the default VSI. The VSI-context table is indexed by software handle, and a null slot
// means an unused handle. ozuk_init_def_sw_recp creates the recipe table whose lists the filter
// code and its replay work on.
constexpr u16 kSwCfgBuffer = 2048;
constexpr u32 kElementSize = 6;
constexpr u16 kOzukSwitchNoVsi = 0xFF;

void FreeList(hw_100g *hw, ozuk_list *head)
{
    // A head that is still zeroed has a null next pointer and is treated as empty. Entries are
    // freed through their list link, so the link has to be the first member of the record.
    while (head->next && !ozuk_list_empty(head)) {
        ozuk_list *entry = head->next;
        ozuk_list_del(entry);
        ozuk_free(hw, entry);
    }
}

} // namespace

bool ozuk_is_vsi_valid(hw_100g *hw, u16 vsi_handle)
{
    return vsi_handle < OZUK_MAX_VSI && hw->vsi_ctx[vsi_handle] != nullptr;
}

ozuk_vsi_ctx *ozuk_get_vsi_ctx(hw_100g *hw, u16 vsi_handle)
{
    return vsi_handle < OZUK_MAX_VSI ? hw->vsi_ctx[vsi_handle] : nullptr;
}

void ozuk_clear_vsi_ctx(hw_100g *hw, u16 vsi_handle)
{
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (!ctx)
        return;
    // The queue arrays hang off the context, so they are released before the context that holds
    // their pointers.
    for (void *&queues : ctx->lan_q_ctx) {
        ozuk_free(hw, queues);
        queues = nullptr;
    }
    ozuk_free(hw, ctx);
    // Clearing the slot makes ozuk_is_vsi_valid false for the handle and keeps a second call from
    // freeing the context again.
    hw->vsi_ctx[vsi_handle] = nullptr;
}

void ozuk_clear_all_vsi_ctx(hw_100g *hw)
{
    for (u16 handle = 0; handle < OZUK_MAX_VSI; handle++)
        ozuk_clear_vsi_ctx(hw, handle);
}

s32 ozuk_aq_get_sw_cfg(hw_100g *hw, void *buf, u16 buf_size, u16 *cursor, u16 *count, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_SW_CFG);
    // Bytes 18 and 19 carry the cursor both ways: the position to continue from goes out, and the
    // next one comes back. A caller starts with 0 and is finished when 0 returns. On failure
    // neither cursor nor count is changed.
    ozuk_desc_put16(&desc, 18, *cursor);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS) {
        *cursor = ozuk_desc_get16(&desc, 18);
        *count = ozuk_desc_get16(&desc, 20);
    }
    return status;
}

void ozuk_init_port_info(hw_100g *hw, port_info_100g *pi, u16 number, u8 type, u16 sw_id, u16 pf_vf_number,
                         bool is_vf)
{
    if (type != 0 && type != 1) {
        ozuk_debug(hw, 2, "incorrect VSI/port type received\n");
        return;
    }
    pi->lport = (u8)number;
    pi->sw_id = sw_id;
    pi->pf_vf_number = pf_vf_number;
    pi->flags = (u8)((pi->flags & ~OZUK_PORT_FLAG_VF) | (is_vf ? OZUK_PORT_FLAG_VF : 0));
    // Type 0 outside multi-port mode matches neither branch, so the physical port number and flag
    // stay as they were.
    if (type == 0 && hw->multi_port_mode) {
        pi->physical_lport = (u8)number;
        pi->flags |= OZUK_PORT_FLAG_PHYSICAL;
    } else if (type == 1) {
        pi->flags &= (u8)~OZUK_PORT_FLAG_PHYSICAL;
        pi->physical_lport = 0xFF;
    }
    pi->default_port_vsi = 0xFF;
}

s32 ozuk_get_initial_sw_cfg(hw_100g *hw)
{
    // Without multi-port mode one port record is in use, whatever num_ports says.
    const u32 expected = hw->multi_port_mode ? hw->num_ports : 1;
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, kSwCfgBuffer, 1));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    u16 cursor = 0;
    u32 port = 0;
    s32 status;
    do {
        u16 count = 0;
        status = ozuk_aq_get_sw_cfg(hw, buffer, kSwCfgBuffer, &cursor, &count, nullptr);
        if (status != OZUK_SUCCESS)
            break;
        // The firmware's count never reaches past the buffer.
        if (count > kSwCfgBuffer / kElementSize)
            count = kSwCfgBuffer / kElementSize;
        for (u16 i = 0; i < count; i++) {
            const u8 *e = buffer + i * kElementSize;
            // Elements are three little-endian words. Word 0 holds the type in its top 2 bits and
            // the number in its low 10: 0x8005 is type 2, number 5. In word 2, bit 15 marks a VF
            // and the rest is the function number, so 0x8003 is VF 3.
            const u16 word0 = (u16)(e[0] | e[1] << 8);
            const u16 swid = (u16)(e[2] | e[3] << 8);
            const u16 word2 = (u16)(e[4] | e[5] << 8);
            const u8 type = (u8)(word0 >> 14);
            const u16 number = word0 & 0x3FF;
            if (type == 0 || type == 1) {
                // Tested before the record is chosen, so a surplus port is not written past the
                // expected records.
                if (port == expected) {
                    ozuk_debug(hw, 2, "more ports than expected\n");
                    ozuk_free(hw, buffer);
                    return OZUK_ERR_CFG;
                }
                port_info_100g *pi = hw->multi_port_mode ? &hw->port_info[port] : hw->port_info;
                ozuk_init_port_info(hw, pi, number, type, swid, word2 & 0x7FFF, (word2 & 0x8000) != 0);
                port++;
            } else if (type == 2) {
                if (hw->fw_vsi_num != kOzukSwitchNoVsi)
                    ozuk_debug(hw, 2, "fw_vsi_num %d -> %d\n", hw->fw_vsi_num, number);
                // If several VSI elements are reported, the last one stands.
                hw->fw_vsi_num = number;
            }
        }
    } while (cursor != 0);
    ozuk_free(hw, buffer);
    // Comes before the status is returned, so a failed command that left no default VSI known is
    // reported as OZUK_ERR_CFG instead of its own error.
    if (hw->fw_vsi_num == kOzukSwitchNoVsi) {
        ozuk_debug(hw, 2, "physical port and/or default VSI not found\n");
        return OZUK_ERR_CFG;
    }
    // A default VSI is a software handle too: one beyond the table is refused.
    if (hw->fw_vsi_num >= OZUK_MAX_VSI) {
        ozuk_debug(hw, 2, "default VSI %d out of range\n", hw->fw_vsi_num);
        // Put back to the no-VSI mark so that the refused number is not used later.
        hw->fw_vsi_num = kOzukSwitchNoVsi;
        return OZUK_ERR_CFG;
    }
    return status;
}

s32 ozuk_init_def_sw_recp(hw_100g *hw)
{
    ozuk_recipe_record *recipes =
        static_cast<ozuk_recipe_record *>(ozuk_calloc(hw, OZUK_MAX_RECIPES, sizeof(ozuk_recipe_record)));
    if (!recipes)
        return OZUK_ERR_NO_MEMORY;
    // Each recipe starts as its own root. List heads must be initialised before use, because walks
    // such as the one in ozuk_dump_sw_rules end on meeting the head again and do not test for
    // null.
    for (u32 i = 0; i < OZUK_MAX_RECIPES; i++) {
        recipes[i].root_recipe = (u8)i;
        ozuk_list_init_head(&recipes[i].filt_rules);
        ozuk_list_init_head(&recipes[i].filt_replay_rules);
        ozuk_list_init_head(&recipes[i].rg_list);
        ozuk_init_lock_zkt(&recipes[i].filt_rule_lock);
    }
    hw->switch_state->recipe_list = recipes;
    return OZUK_SUCCESS;
}

void ozuk_rm_sw_replay_rule_info(hw_100g *hw, ozuk_switch_state *sw)
{
    if (!hw || !sw || !sw->recipe_list)
        return;
    for (u32 i = 0; i < OZUK_MAX_RECIPES; i++) {
        ozuk_recipe_record &recipe = sw->recipe_list[i];
        ozuk_list *head = &recipe.filt_replay_rules;
        if (!head->next || ozuk_list_empty(head))
            continue;
        // Advanced recipes keep a different record type on their lists, which has its own release
        // function; the plain records are freed one by one.
        if (recipe.is_advanced)
            ozuk_rem_adv_rule_info(hw, head);
        else
            FreeList(hw, head);
    }
}

void ozuk_rm_all_sw_replay_rule_info(hw_100g *hw)
{
    ozuk_rm_sw_replay_rule_info(hw, hw->switch_state);
}
