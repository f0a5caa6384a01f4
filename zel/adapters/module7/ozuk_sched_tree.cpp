// The transmit scheduler's mirror of a port's tree: the fixed layer limits,
// the scheduling-element commands, the port build from the firmware's
// default topology, node search, insertion (spilling onto the parent's
// sibling when the parent is full) and removal, and the check against what
// the firmware holds.
#include <stddef.h>
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kOzukSchedTreeDbg = OZUK_SCHED_DBG;
constexpr u32 kBranchHeader = 8;
constexpr u32 kOzukSchedTreeLayerPropBytes = 32;

struct LayerLimits {
    u16 device_cgds, function_cgds, cir, eir;
};
const LayerLimits kLayers[OZUK_SCHED_LAYERS] = {
    {21, 21, 21, 21},       {64, 64, 32, 32},       {128, 128, 32, 32},   {256, 256, 32, 32},    {512, 512, 64, 64},
    {1024, 1024, 128, 128}, {2048, 2048, 256, 256}, {4096, 4096, 512, 512}, {16384, 16384, 1024, 1024},
};

void OzukSchedTreePut16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

u32 LastFirmwareError(hw_100g *hw)
{
    return hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
}

ozuk_sched_element BranchElement(const u8 *buffer, u32 branch, u32 k)
{
    ozuk_sched_element element;
    memcpy(&element, buffer + branch * OZUK_DFLT_BRANCH_BYTES + kBranchHeader + k * sizeof(element), sizeof(element));
    return element;
}

u16 BranchCount(const u8 *buffer, u32 branch)
{
    const u8 *at = buffer + branch * OZUK_DFLT_BRANCH_BYTES + 4;
    return (u16)(at[0] | at[1] << 8);
}

ozuk_sched_node *NewNode(hw_100g *hw, u8 layer)
{
    ozuk_sched_node *node = static_cast<ozuk_sched_node *>(ozuk_calloc(hw, 1, sizeof(ozuk_sched_node)));
    if (!node)
        return nullptr;
    if (layer < OZUK_SCHED_LAYERS && hw->fanout[layer]) {
        node->children = static_cast<ozuk_sched_node **>(ozuk_calloc(hw, hw->fanout[layer], sizeof(ozuk_sched_node *)));
        if (!node->children) {
            ozuk_free(hw, node);
            return nullptr;
        }
    }
    node->layer = layer;
    return node;
}

void FreeTree(port_info_100g *pi)
{
    if (pi->root)
        ozuk_free_sched_node(pi, pi->root);
    pi->root = nullptr;
}

// Follows first children from the root down to a node without children.
ozuk_sched_node *FirstDescendant(ozuk_sched_node *node)
{
    while (node && node->num_children)
        node = node->children[0];
    return node;
}

} // namespace

u8 ozuk_sched_agg_layer(const hw_100g *hw)
{
    const u8 n = (u8)hw->layer_count, e = hw->sw_entry_point_layer;
    return n > 7 && n - 6 > e ? (u8)(n - 6) : e;
}

u8 ozuk_sched_vsi_layer(const hw_100g *hw)
{
    const u8 n = (u8)hw->layer_count, e = hw->sw_entry_point_layer;
    return n > 5 && n - 4 > e ? (u8)(n - 4) : e;
}

u8 ozuk_sched_qgrp_layer(const hw_100g *hw)
{
    return (u8)(hw->layer_count - 2);
}

s32 ozuk_aqc_send_sched_elem_cmd(hw_100g *hw, u16 opcode, u16 count, void *buf, u16 buf_size, u16 *processed,
                                 ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_put16(&desc, 16, count);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS && processed)
        *processed = ozuk_desc_get16(&desc, 18);
    return status;
}

// The scheduler element and rate-limit profile commands by name.
#define OZUK_SCHED_ELEM_COMMAND(name, opcode)                                                                          \
    s32 name(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done, ozuk_send_details *details)                 \
    {                                                                                                                  \
        return ozuk_aqc_send_sched_elem_cmd(hw, opcode, count, buf, buf_size, done, details);                          \
    }
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_add_sched_elems, OZUK_AQC_ADD_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_cfg_sched_elems, OZUK_AQC_CFG_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_move_sched_elems, OZUK_AQC_MOVE_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_suspend_sched_elems, OZUK_AQC_SUSPEND_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_resume_sched_elems, OZUK_AQC_RESUME_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_delete_sched_elems, OZUK_AQC_DELETE_SCHED_ELEMS)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_add_rl_profile, OZUK_AQC_ADD_RL_PROFILES)
OZUK_SCHED_ELEM_COMMAND(ozuk_aq_remove_rl_profile, OZUK_AQC_REMOVE_RL_PROFILES)
#undef OZUK_SCHED_ELEM_COMMAND

s32 ozuk_aq_query_sched_res(hw_100g *hw, u16 buf_size, void *buf, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_QUERY_SCHED_RES);
    return ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
}

s32 ozuk_sched_add_root_node(port_info_100g *pi, const ozuk_sched_element *info)
{
    if (!pi || !info)
        return OZUK_ERR_PARAM;
    ozuk_sched_node *root = NewNode(pi->hw, 0);
    if (!root)
        return OZUK_ERR_NO_MEMORY;
    root->info = *info;
    pi->root = root;
    return OZUK_SUCCESS;
}

s32 ozuk_aq_get_dflt_topo(hw_100g *hw, u8 lport, void *buf, u16 buf_size, u8 *num_branches,
                          ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_DFLT_TOPO);
    ozuk_desc_bytes(&desc)[16] = lport;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS && num_branches)
        *num_branches = ozuk_desc_bytes(&desc)[17];
    return status;
}

s32 ozuk_aq_query_sched_elems(hw_100g *hw, u16 count, ozuk_sched_element *buf, u16 buf_size, u16 *returned,
                              ozuk_send_details *details)
{
    return ozuk_aqc_send_sched_elem_cmd(hw, OZUK_AQC_QUERY_SCHED_ELEMS, count, buf, buf_size, returned, details);
}

// The three commands below carry the caller's buffer as it is.
s32 ozuk_aq_query_node_to_root(hw_100g *hw, u32 teid, void *buf, u16 buf_size, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_QUERY_NODE_TO_ROOT);
    ozuk_desc_put32(&desc, 16, teid);
    return ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
}

s32 ozuk_aq_cfg_l2_node_cgd(hw_100g *hw, u16 count, void *buf, u16 buf_size, ozuk_send_details *details)
{
    return ozuk_aqc_send_sched_elem_cmd(hw, OZUK_AQC_CFG_L2_NODE_CGD, count, buf, buf_size, nullptr, details);
}

s32 ozuk_aq_get_l2_node_phys_id(hw_100g *hw, u16 count, void *buf, u16 buf_size, ozuk_send_details *details)
{
    return ozuk_aqc_send_sched_elem_cmd(hw, OZUK_AQC_GET_L2_NODE_PHYS_ID, count, buf, buf_size, nullptr, details);
}

s32 ozuk_sched_query_elem(hw_100g *hw, u32 node_teid, ozuk_sched_element *buf)
{
    memset(buf, 0, sizeof(*buf));
    buf->node_teid = node_teid;
    u16 returned = 0;
    const s32 status = ozuk_aq_query_sched_elems(hw, 1, buf, sizeof(*buf), &returned, nullptr);
    if (status != OZUK_SUCCESS || returned != 1)
        ozuk_debug(hw, kOzukSchedTreeDbg, "query element failed\n");
    return status;
}

s32 ozuk_sched_query_res_alloc(hw_100g *hw)
{
    if (hw->layer_props)
        return OZUK_SUCCESS;
    u8 *work = static_cast<u8 *>(ozuk_calloc(hw, OZUK_SCHED_LAYERS, kOzukSchedTreeLayerPropBytes));
    if (!work)
        return OZUK_ERR_NO_MEMORY;
    hw->layer_count = OZUK_SCHED_LAYERS;
    hw->phys_layer_count = OZUK_SCHED_LAYERS;
    hw->flat_layers = 0;
    hw->cgd_limit = 8;
    for (u32 k = 0; k < OZUK_SCHED_LAYERS; k++) {
        u8 *record = work + k * kOzukSchedTreeLayerPropBytes;
        record[0] = (u8)(k + 1);
        OzukSchedTreePut16(record + 2, kLayers[k].device_cgds);
        OzukSchedTreePut16(record + 4, kLayers[k].function_cgds);
        OzukSchedTreePut16(record + 10, 8);
        OzukSchedTreePut16(record + 12, kLayers[k].cir);
        OzukSchedTreePut16(record + 14, kLayers[k].eir);
        OzukSchedTreePut16(record + 16, 21);
    }
    for (u32 k = 0; k + 1 < OZUK_SCHED_LAYERS; k++)
        hw->fanout[k] = (u16)(work[(k + 1) * kOzukSchedTreeLayerPropBytes + 10] | work[(k + 1) * kOzukSchedTreeLayerPropBytes + 11] << 8);
    hw->fanout[OZUK_SCHED_LAYERS - 1] = 0;
    void *copy = ozuk_calloc(hw, OZUK_SCHED_LAYERS, kOzukSchedTreeLayerPropBytes);
    if (copy)
        memcpy(copy, work, OZUK_SCHED_LAYERS * kOzukSchedTreeLayerPropBytes);
    ozuk_free(hw, work);
    hw->layer_props = copy;
    return copy ? OZUK_SUCCESS : OZUK_ERR_NO_MEMORY;
}

s32 ozuk_sched_init_port(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    if (!hw->txrx_enabled)
        return OZUK_SUCCESS;
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, 1, OZUK_DFLT_TOPO_BYTES));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    u8 branches = 0;
    s32 status = ozuk_aq_get_dflt_topo(hw, pi->lport, buffer, OZUK_DFLT_TOPO_BYTES, &branches, nullptr);
    if (status == OZUK_SUCCESS && (branches < 1 || branches > 8)) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "num_branches unexpected %d\n", branches);
        status = OZUK_ERR_PARAM;
    }
    const u16 first_count = status == OZUK_SUCCESS ? BranchCount(buffer, 0) : 0;
    if (status == OZUK_SUCCESS && (first_count < 1 || first_count > OZUK_SCHED_LAYERS)) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "num_elems unexpected %d\n", first_count);
        status = OZUK_ERR_PARAM;
    }
    if (status == OZUK_SUCCESS) {
        const ozuk_sched_element last = BranchElement(buffer, 0, first_count - 1u);
        pi->last_teid = first_count > 2 && last.elem_type == OZUK_ELEM_LEAF
                            ? BranchElement(buffer, 0, first_count - 2u).node_teid
                            : last.node_teid;
        const ozuk_sched_element root = BranchElement(buffer, 0, 0);
        status = ozuk_sched_add_root_node(pi, &root);
    }
    // Every branch stops at nine elements, one per layer.
    for (u32 b = 0; b < branches && status == OZUK_SUCCESS; b++) {
        const u16 count = BranchCount(buffer, b) < OZUK_SCHED_LAYERS ? BranchCount(buffer, b) : OZUK_SCHED_LAYERS;
        for (u32 k = 1; k < count && status == OZUK_SUCCESS; k++) {
            if (BranchElement(buffer, 0, k).elem_type == OZUK_ELEM_ENTRY_POINT)
                hw->sw_entry_point_layer = (u8)k;
            const ozuk_sched_element element = BranchElement(buffer, b, k);
            // A later branch's element already in the tree is not added again.
            if (b > 0 && ozuk_sched_find_node_by_teid(pi->root, element.node_teid))
                continue;
            status = ozuk_sched_add_node(pi, (u8)k, &element);
        }
    }
    if (status != OZUK_SUCCESS) {
        FreeTree(pi);
        ozuk_free(hw, buffer);
        return status;
    }
    ozuk_sched_node *leaf = FirstDescendant(pi->root);
    if (leaf && leaf->info.elem_type == OZUK_ELEM_LEAF &&
        ozuk_sched_remove_elems(hw, leaf->parent, leaf->info.node_teid) == OZUK_SUCCESS)
        ozuk_free_sched_node(pi, leaf);
    for (ozuk_sched_node *node = pi->root; node && node->num_children;) {
        node = node->children[0];
        if (node->layer >= hw->sw_entry_point_layer && node->info.elem_type != OZUK_ELEM_TC &&
            node->info.elem_type != OZUK_ELEM_ROOT_PORT) {
            ozuk_free_sched_node(pi, node);
            break;
        }
    }
    pi->port_ready = 1;
    ozuk_init_lock_zkt(&pi->tree_lock);
    for (ozuk_list &list : pi->rl_profiles)
        ozuk_list_init_head(&list);
    ozuk_free(hw, buffer);
    return OZUK_SUCCESS;
}

ozuk_sched_node *ozuk_sched_find_node_by_teid(ozuk_sched_node *start, u32 teid)
{
    if (!start)
        return nullptr;
    if (start->info.node_teid == teid)
        return start;
    if (!start->num_children || start->layer >= OZUK_SCHED_LAYERS || start->info.elem_type == OZUK_ELEM_LEAF)
        return nullptr;
    for (u8 i = 0; i < start->num_children; i++) {
        if (start->children[i]->info.node_teid == teid)
            return start->children[i];
    }
    for (u8 i = 0; i < start->num_children; i++) {
        ozuk_sched_node *found = ozuk_sched_find_node_by_teid(start->children[i], teid);
        if (found)
            return found;
    }
    return nullptr;
}

ozuk_sched_node *ozuk_sched_get_node(port_info_100g *pi, u32 teid)
{
    if (!pi)
        return nullptr;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_sched_node *node = ozuk_sched_find_node_by_teid(pi->root, teid);
    ozuk_release_lock_zkt(&pi->tree_lock);
    if (!node)
        ozuk_debug(pi->hw, kOzukSchedTreeDbg, "Node not found for teid=0x%x\n", teid);
    return node;
}

ozuk_sched_node *ozuk_sched_get_tc_node(port_info_100g *pi, u8 tc)
{
    if (!pi || !pi->root)
        return nullptr;
    for (u8 i = 0; i < pi->root->num_children; i++) {
        if (pi->root->children[i]->tc_num == tc)
            return pi->root->children[i];
    }
    return nullptr;
}

s32 ozuk_sched_add_node(port_info_100g *pi, u8 layer, const ozuk_sched_element *element)
{
    if (!pi || !element)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_sched_node *parent = ozuk_sched_find_node_by_teid(pi->root, element->parent_teid);
    if (!parent) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "Parent Node not found for parent_teid=0x%x\n", element->parent_teid);
        return OZUK_ERR_PARAM;
    }
    // A full parent has no place for another child.
    if (parent->layer >= OZUK_SCHED_LAYERS || parent->num_children >= hw->fanout[parent->layer])
        return OZUK_ERR_CFG;
    ozuk_sched_element queried;
    const s32 status = ozuk_sched_query_elem(hw, element->node_teid, &queried);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_sched_node *node = NewNode(hw, layer);
    if (!node)
        return OZUK_ERR_NO_MEMORY;
    node->in_use = 1;
    node->parent = parent;
    parent->children[parent->num_children++] = node;
    node->info = queried;
    return OZUK_SUCCESS;
}

s32 ozuk_sched_add_nodes_to_layer(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *parent, u8 layer,
                                  u16 count, u32 *first_teid, u16 *added)
{
    hw_100g *hw = pi->hw;
    *added = 0;
    if (count == 0)
        return OZUK_SUCCESS;
    if (!parent || layer < hw->sw_entry_point_layer || layer >= OZUK_SCHED_LAYERS || !tc_node)
        return OZUK_ERR_PARAM;
    const u16 room = parent->layer < OZUK_SCHED_LAYERS ? hw->fanout[parent->layer] : 0;
    if (parent->num_children + count > room) {
        if (parent == tc_node)
            return OZUK_ERR_CFG;
        u16 here = 0;
        if (room > parent->num_children) {
            const s32 status = ozuk_sched_add_nodes_to_layer(pi, tc_node, parent, layer,
                                                             (u16)(room - parent->num_children), first_teid, &here);
            if (status != OZUK_SUCCESS)
                return status;
            *added = here;
        }
        if (!parent->sibling)
            return OZUK_ERR_PARAM;
        u32 scratch = 0;
        u16 there = 0;
        const s32 status = ozuk_sched_add_nodes_to_layer(pi, tc_node, parent->sibling, layer, (u16)(count - here),
                                                         here ? &scratch : first_teid, &there);
        *added = (u16)(*added + there);
        return status;
    }
    const u32 size = 8u + count * (u32)sizeof(ozuk_sched_element);
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, 1, size));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    memcpy(buffer, &parent->info.node_teid, 4);
    OzukSchedTreePut16(buffer + 4, count);
    ozuk_sched_element *records = reinterpret_cast<ozuk_sched_element *>(buffer + 8);
    for (u16 i = 0; i < count; i++) {
        records[i].parent_teid = parent->info.node_teid;
        records[i].elem_type = OZUK_ELEM_SE_GENERIC;
        records[i].valid_sections = 7;
        records[i].cir_weight = 1;
        records[i].eir_weight = 1;
    }
    u16 groups = 0;
    s32 status = ozuk_aq_add_sched_elems(hw, 1, buffer, (u16)size, &groups, nullptr);
    if (status != OZUK_SUCCESS || groups != 1) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "add node failed FW Error %d\n", LastFirmwareError(hw));
        ozuk_free(hw, buffer);
        return OZUK_ERR_CFG;
    }
    *added = count;
    for (u16 i = 0; i < count; i++) {
        status = ozuk_sched_add_node(pi, layer, &records[i]);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, kOzukSchedTreeDbg, "add nodes in SW DB failed status =%d\n", status);
            // The elements the mirror lacks would stay in the firmware with
            // nothing to delete them: they go now, and the mirror's failure
            // stays the answer.
            for (u16 k = i; k < count; k++)
                (void)ozuk_sched_remove_elems(hw, parent, records[k].node_teid);
            break;
        }
        ozuk_sched_node *node = ozuk_sched_find_node_by_teid(parent, records[i].node_teid);
        if (!node) {
            ozuk_debug(hw, kOzukSchedTreeDbg, "Node is missing for teid =%d\n", records[i].node_teid);
            break;
        }
        node->sibling = nullptr;
        node->tc_num = tc_node->tc_num;
        ozuk_sched_node **link = &pi->layer_chains[node->tc_num % OZUK_SCHED_TCS][layer];
        while (*link)
            link = &(*link)->sibling;
        *link = node;
        if (i == 0 && first_teid)
            *first_teid = records[0].node_teid;
    }
    ozuk_free(hw, buffer);
    return status;
}

void ozuk_sched_unlink_child(ozuk_sched_node *node)
{
    ozuk_sched_node *parent = node->parent;
    for (u8 i = 0; parent && i < parent->num_children; i++) {
        if (parent->children[i] != node)
            continue;
        for (u8 j = i; j + 1 < parent->num_children; j++)
            parent->children[j] = parent->children[j + 1];
        parent->children[--parent->num_children] = nullptr;
        break;
    }
}

bool ozuk_sched_deletes_element(const hw_100g *hw, const ozuk_sched_node *node)
{
    const u8 type = node->info.elem_type;
    return node->parent && node->layer >= hw->sw_entry_point_layer && type != OZUK_ELEM_ROOT_PORT &&
           type != OZUK_ELEM_TC && type != OZUK_ELEM_LEAF;
}

void ozuk_sched_drop_node(port_info_100g *pi, ozuk_sched_node *node)
{
    ozuk_sched_unlink_child(node);
    if (node->layer < OZUK_SCHED_LAYERS) {
        for (ozuk_sched_node **link = &pi->layer_chains[node->tc_num % OZUK_SCHED_TCS][node->layer]; *link;
             link = &(*link)->sibling) {
            if (*link == node) {
                *link = node->sibling;
                break;
            }
        }
    }
    if (pi->root == node)
        pi->root = nullptr;
    ozuk_free(pi->hw, node->children);
    ozuk_free(pi->hw, node);
}

void ozuk_free_sched_node(port_info_100g *pi, ozuk_sched_node *node)
{
    hw_100g *hw = pi->hw;
    while (node->num_children)
        ozuk_free_sched_node(pi, node->children[0]);
    if (ozuk_sched_deletes_element(hw, node) &&
        ozuk_sched_remove_elems(hw, node->parent, node->info.node_teid) != OZUK_SUCCESS)
        ozuk_debug(hw, kOzukSchedTreeDbg, "remove node failed\n");
    ozuk_sched_drop_node(pi, node);
}

s32 ozuk_sched_remove_elems(hw_100g *hw, ozuk_sched_node *parent, u32 teid)
{
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, 1, 12));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    memcpy(buffer, &parent->info.node_teid, 4);
    OzukSchedTreePut16(buffer + 4, 1);
    memcpy(buffer + 8, &teid, 4);
    u16 processed = 0;
    const s32 status = ozuk_aq_delete_sched_elems(hw, 1, buffer, 12, &processed, nullptr);
    if (status != OZUK_SUCCESS || processed != 1)
        ozuk_debug(hw, kOzukSchedTreeDbg, "remove node failed FW error %d\n", LastFirmwareError(hw));
    ozuk_free(hw, buffer);
    return status;
}

s32 ozuk_sched_suspend_resume_elems(hw_100g *hw, u32 teid, bool suspend)
{
    u32 word = teid;
    u16 processed = 0;
    const s32 status =
        suspend ? ozuk_aq_suspend_sched_elems(hw, 1, &word, sizeof(word), &processed, nullptr)
                : ozuk_aq_resume_sched_elems(hw, 1, &word, sizeof(word), &processed, nullptr);
    if (status != OZUK_SUCCESS || processed != 1)
        ozuk_debug(hw, kOzukSchedTreeDbg, "suspend/resume failed\n");
    return status;
}

s32 ozuk_sched_update_elem(hw_100g *hw, ozuk_sched_node *node, ozuk_sched_element *element)
{
    ozuk_sched_element sent = *element;
    sent.parent_teid = 0;
    sent.elem_type = 0;
    sent.flags = 0;
    u16 configured = 0;
    const s32 status =
        ozuk_aq_cfg_sched_elems(hw, 1, &sent, sizeof(sent), &configured, nullptr);
    if (status != OZUK_SUCCESS || configured != 1) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "Config sched elem error\n");
        return OZUK_ERR_CFG;
    }
    // The data part only: the TEIDs stay as they were.
    memcpy(reinterpret_cast<u8 *>(&node->info) + 8, reinterpret_cast<const u8 *>(element) + 8, 16);
    return OZUK_SUCCESS;
}

bool ozuk_sched_is_tree_balanced(hw_100g *hw, ozuk_sched_node *node)
{
    if (!node)
        return true;
    for (u8 i = 0; i < node->num_children; i++) {
        if (!ozuk_sched_is_tree_balanced(hw, node->children[i]))
            return false;
    }
    ozuk_sched_element held;
    if (ozuk_sched_query_elem(hw, node->info.node_teid, &held) != OZUK_SUCCESS)
        return false;
    if (memcmp(&held, &node->info, sizeof(held)) != 0) {
        ozuk_debug(hw, kOzukSchedTreeDbg, "Node mismatch for teid=0x%x\n", node->info.node_teid);
        return false;
    }
    return true;
}

void ozuk_sched_clear_port(port_info_100g *pi)
{
    if (!pi || !pi->port_ready)
        return;
    pi->port_ready = 0;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    for (u32 k = 0; k < pi->hw->layer_count && k < OZUK_SCHED_LAYERS; k++) {
        while (pi->rl_profiles[k].next && !ozuk_list_empty(&pi->rl_profiles[k])) {
            ozuk_list *at = pi->rl_profiles[k].next;
            ozuk_rl_profile_entry *entry = ozuk_rl_entry_of(at);
            entry->prof_refs = 0;
            if (ozuk_sched_del_rl_profile(pi->hw, entry) != OZUK_SUCCESS) {
                ozuk_debug(pi->hw, kOzukSchedTreeDbg, "Remove rl profile failed\n");
                ozuk_list_del(at);
                ozuk_free(pi->hw, entry);
            }
        }
    }
    FreeTree(pi);
    ozuk_release_lock_zkt(&pi->tree_lock);
}
