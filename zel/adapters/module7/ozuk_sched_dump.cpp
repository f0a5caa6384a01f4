// Debug dumps of a port: its record, its scheduler tree with each node's
// element as the firmware reports it, and the firmware's default topology
// of the port, branch by branch.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kOzukSchedDumpDbg = OZUK_SCHED_DBG;
// The element limit also caps how much of a branch is read, while the branch limit only decides
// whether a count is reported as unexpected.
constexpr u8 kMaxBranches = 8, kMaxBranchElems = 9;

const char *ElemTypeName(u8 type)
{
    static const char *const kNames[] = {"undefined", "root port", "tc", "se generic", "sw entry point se", "leaf",
                                         "se padded"};
    // The type comes from the firmware's data, so it is checked against the table's size before it
    // is used as an index.
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "unknown";
}

void PrintElement(hw_100g *hw, u32 index, const ozuk_sched_element &e)
{
    ozuk_info(hw, "\t\telement %d\n", index);
    ozuk_info(hw, "\t\t\tparent TEID %d\n", e.parent_teid);
    ozuk_info(hw, "\t\t\tnode TEID %d\n", e.node_teid);
    ozuk_info(hw, "\t\t\telement type %s\n", ElemTypeName(e.elem_type));
    ozuk_info(hw, "\t\t\tvalid sections\n");
    // Each bit of valid_sections guards the line of its section, so the ID and weight of an absent
    // section are not shown. The generic fields further down are printed in every case.
    if (e.valid_sections & 1)
        ozuk_info(hw, "\t\t\t\t%s\n", "generic section");
    if (e.valid_sections & 2)
        ozuk_info(hw, "\t\t\t\tcir bw:profile id %d, weight %d\n", e.cir_id, e.cir_weight);
    if (e.valid_sections & 4)
        ozuk_info(hw, "\t\t\t\teir bw:profile id %d, weight %d\n", e.eir_id, e.eir_weight);
    if (e.valid_sections & 8)
        ozuk_info(hw, "\t\t\t\tshared bw: rl profile id %d\n", e.srl_id);
    ozuk_info(hw, "\t\t\tgeneric\n");
    // The generic byte holds the mode in bit 0, the priority in bits 1 to 3 and the adjustment in
    // bits 5 and 6. A value of 0x2B prints pss, priority 5 and adjustment 1.
    ozuk_info(hw, "\t\t\t\tscheduling mode %s\n", (e.generic & 1) ? "pss" : "bps");
    ozuk_info(hw, "\t\t\t\tpriority %d\n", (e.generic >> 1) & 7);
    ozuk_info(hw, "\t\t\t\tadjustment value %d\n", (e.generic >> 5) & 3);
}

} // namespace

void ozuk_sched_print_tree(hw_100g *hw, ozuk_sched_node *node)
{
    if (!node)
        return;
    // Children are printed before their parent, so leaves come first and the root last. The
    // recursion follows live child pointers, which is why ozuk_dump_port_topo holds tree_lock
    // around it.
    for (u8 i = 0; i < node->num_children; i++)
        ozuk_sched_print_tree(hw, node->children[i]);
    ozuk_debug(hw, kOzukSchedDumpDbg, "Node Layer: 0x%x Node TEID: 0x%x ", node->layer, node->info.node_teid);
    ozuk_debug(hw, kOzukSchedDumpDbg, "Parent TEID: 0x%x num_children: %d ", node->info.parent_teid, node->num_children);
    ozuk_debug(hw, kOzukSchedDumpDbg, "tc_num :0x%x\n", node->tc_num);
    ozuk_sched_element e = {};
    // The lines above come from the driver's own node, those below from the firmware's answer, so
    // differences between the two show up. A failed query ends only this node's output; the walk
    // goes on.
    if (ozuk_sched_query_elem(hw, node->info.node_teid, &e) != OZUK_SUCCESS)
        return;
    ozuk_debug(hw, kOzukSchedDumpDbg, "elem type 0x%x valid sec 0x%x", e.elem_type, e.valid_sections);
    ozuk_debug(hw, kOzukSchedDumpDbg, "generic 0x%x Flags 0x%x", e.generic, e.flags);
    ozuk_debug(hw, kOzukSchedDumpDbg, "CIR BW Profile id 0x%x alloc 0x%x", e.cir_id, e.cir_weight);
    ozuk_debug(hw, kOzukSchedDumpDbg, "EIR BW Profile id 0x%x alloc 0x%x", e.eir_id, e.eir_weight);
    ozuk_debug(hw, kOzukSchedDumpDbg, "SRL id alloc 0x%x\n\n", e.srl_id);
}

s32 ozuk_dump_port_info(port_info_100g *pi)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    // The physical port number is printed only in multi-port mode; the other fields are printed
    // for every port.
    if (hw->multi_port_mode)
        ozuk_info(hw, "\tphys_port = %d\n", pi->physical_lport);
    ozuk_info(hw, "\tvirt_port = %d\n", pi->lport);
    ozuk_info(hw, "\tswid = %d\n", pi->sw_id);
    ozuk_info(hw, "\tdflt_vsi = %d\n", pi->default_tx_vsi);
    ozuk_info(hw, "\t%s_num = %d\n", (pi->flags & OZUK_PORT_FLAG_VF) ? "vf" : "pf", pi->pf_vf_number);
    ozuk_info(hw, "\tlast_node_teid = %d\n", pi->last_teid);
    ozuk_info(hw, "\tmedia_type = %d\n", pi->media_type);
    const u8 *mac = pi->mac_addr;
    ozuk_info(hw, "\tmac_addr: %02x:%02x:%02x:%02x:%02x:%02x\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return OZUK_SUCCESS;
}

s32 ozuk_dump_port_topo(port_info_100g *pi)
{
    // A null port, one that is not ready, or a cleared debug bit counts as success with no output.
    // The mask is tested up front because the walk sends a firmware query for each node.
    if (!pi || !pi->port_ready || !(pi->hw->debug_mask & kOzukSchedDumpDbg))
        return OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_sched_print_tree(pi->hw, pi->root);
    ozuk_release_lock_zkt(&pi->tree_lock);
    return OZUK_SUCCESS;
}

// Reads the default topology from the firmware and does not touch the driver's tree, so it takes
// no lock. The caller must pass a valid port.
s32 ozuk_dump_port_dflt_topo(port_info_100g *pi)
{
    hw_100g *hw = pi->hw;
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, 1, OZUK_DFLT_TOPO_BYTES));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    u8 num_branches = 0;
    if (ozuk_aq_get_dflt_topo(hw, pi->lport, buffer, OZUK_DFLT_TOPO_BYTES, &num_branches, nullptr) != OZUK_SUCCESS) {
        ozuk_free(hw, buffer);
        return OZUK_ERR_CFG;
    }
    // Odd counts are only reported here. What keeps the reads inside the buffer is the condition
    // of the loop below.
    if (num_branches < 2 || num_branches > kMaxBranches)
        ozuk_info(hw, "CHECK: num_branches unexpected %d\n", num_branches);
    ozuk_info(hw, "scheduler tree topology for port %d\n", pi->lport);
    // Only the branches the buffer holds are read, however many are claimed.
    for (u32 b = 0; b < num_branches && (b + 1) * OZUK_DFLT_BRANCH_BYTES <= OZUK_DFLT_TOPO_BYTES; b++) {
        const u8 *branch = buffer + b * OZUK_DFLT_BRANCH_BYTES;
        // A branch has its element count at bytes 4 and 5, low byte first, and its elements from
        // byte 8 on, packed one after another.
        const u16 num_elems = (u16)(branch[4] | branch[5] << 8);
        ozuk_info(hw, "\tbranch %d\n", b);
        if (num_elems < 2 || num_elems > kMaxBranchElems)
            ozuk_info(hw, "CHECK: num_elems unexpected %d\n", num_elems);
        // The claimed count is capped: a branch that claims 20 elements prints the first 9.
        for (u32 k = 0; k < num_elems && k < kMaxBranchElems; k++) {
            ozuk_sched_element e;
            // Copied out instead of cast in place, since the byte buffer promises no alignment for
            // the element. The copy also relies on ozuk_sched_element having exactly the
            // firmware's layout and size.
            memcpy(&e, branch + 8 + k * sizeof(e), sizeof(e));
            PrintElement(hw, k, e);
        }
    }
    ozuk_free(hw, buffer);
    return OZUK_SUCCESS;
}
