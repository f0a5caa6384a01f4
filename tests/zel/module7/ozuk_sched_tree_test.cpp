// The 100-gigabit transmit scheduler's mirror against the peer's element
// table: the fixed layer limits, the port build from default topologies
// (and their refusals), nodes spilling onto the parent's sibling, the
// per-layer chains, element changes and the tree check.
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_sched.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;

// Checks the mirror of the transmit scheduler's tree against the firmware model's element table,
// from reading the layer limits through building the port to VSIs, queues and rate limits. This
// base fixture enables transmit and receive and reads the limits but leaves the port unbuilt, so
// that a test can first choose the peer's default topology. Two fixtures derive from it and do
// build the port: one pools VSIs, the other hangs two nodes below the TC node. Tests change the
// tree through the module and then compare both sides, mostly with ozuk_sched_is_tree_balanced,
// while Chain gives the nodes of a layer in sibling order.
class OzukSchedTree : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        hw()->txrx_enabled = 1;
        // The fan-outs read here are what the later node additions are measured against, so this
        // has to come before any port build.
        ASSERT_EQ(ozuk_sched_query_res_alloc(hw()), OZUK_SUCCESS);
    }
    void TearDown() override
    {
        // Also runs after tests that never built the port or have already cleared it, so clearing
        // must accept a port without a tree.
        ozuk_sched_clear_port(pi());
        OzukOpenedTest::TearDown();
    }
    port_info_100g *pi() { return hw()->port_info; }
    // A fresh peer topology and a port not built yet.
    void Topology(std::vector<std::vector<u8>> branches)
    {
        // Drops the old mirror and the peer's elements together, so no node of the last build is
        // left on either side. Each inner vector lists one branch's element types from the root
        // (1) down to the leaf (5). Building is left to the caller.
        ozuk_sched_clear_port(pi());
        firmware().sched.clear();
        firmware().sched_branches = std::move(branches);
    }
    // Returns copies of the TEIDs, so a list taken before a node is freed can still be compared
    // afterwards.
    std::vector<u32> Chain(u8 layer)
    {
        std::vector<u32> teids;
        for (ozuk_sched_node *node = pi()->layer_chains[0][layer]; node; node = node->sibling)
            teids.push_back(node->info.node_teid);
        return teids;
    }
};

TEST_F(OzukSchedTree, LayerLimitsAndRoles)
{
    EXPECT_EQ(hw()->layer_count, 9);
    EXPECT_EQ(hw()->cgd_limit, 8);
    // Layers 0 to 7 take eight children per node; layer 8 is the deepest and has a fan-out of 0.
    for (u32 k = 0; k < 8; k++)
        EXPECT_EQ(hw()->fanout[k], 8) << k;
    EXPECT_EQ(hw()->fanout[8], 0);
    // Read as raw 32-byte records: record 8 starts at byte 256. Its first byte counts layers from
    // 1, hence 9 for index 8.
    const u8 *props = static_cast<const u8 *>(hw()->layer_props);
    EXPECT_EQ(props[8 * 32], 9) << "logical layer of record 8";
    // A 16-bit value with the low byte first: 0x00 at offset 12 and 0x04 at offset 13 give 0x0400,
    // which is 1024.
    EXPECT_EQ(props[8 * 32 + 12] | props[8 * 32 + 13] << 8, 1024) << "CIR profiles of layer 8";
    // Written by hand, since the layers of the roles follow from the limits and the entry point
    // and no tree is needed.
    hw()->sw_entry_point_layer = 2;
    EXPECT_EQ(ozuk_sched_agg_layer(hw()), 3);
    EXPECT_EQ(ozuk_sched_vsi_layer(hw()), 5);
    EXPECT_EQ(ozuk_sched_qgrp_layer(hw()), 7);
    hw()->sw_entry_point_layer = 6;
    EXPECT_EQ(ozuk_sched_agg_layer(hw()), 6) << "an entry point deeper than the role's layer";
    EXPECT_EQ(ozuk_sched_vsi_layer(hw()), 6);
}

TEST_F(OzukSchedTree, PortBuildFromDefaultTopologies)
{
    // Built: the default leaf and the intermediate nodes from the entry
    // point down are gone from mirror and peer; root and TC stay.
    ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
    EXPECT_EQ(pi()->port_ready, 1);
    EXPECT_EQ(hw()->sw_entry_point_layer, 2);
    // Counted from TEID 0 at the root, the nine elements of the default branch end in leaf 8, so
    // the one before it is 7.
    EXPECT_EQ(pi()->last_teid, 7u) << "the element before the leaf";
    ASSERT_NE(pi()->root, nullptr);
    ASSERT_EQ(pi()->root->num_children, 1);
    ozuk_sched_node *tc = ozuk_sched_get_tc_node(pi(), 0);
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->num_children, 0);
    // Counts the peer's elements: just the root and the TC node are left.
    EXPECT_EQ(firmware().sched.size(), 2u);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    EXPECT_EQ(ozuk_sched_get_tc_node(pi(), 1), nullptr);

    // last_teid is compared for accepted topologies only. In {1, 2, 4, 5} the TEIDs run from 0 to
    // 3 and the element before the leaf gives 2; {1, 5} has only two elements, and there the last
    // one's own TEID, 1, is taken.
    struct Case {
        const char *name;
        std::vector<std::vector<u8>> branches;
        s32 status;
        u32 last_teid;
    } cases[] = {
        {"root and leaf", {{1, 5}}, OZUK_SUCCESS, 1},
        {"ends in a leaf", {{1, 2, 4, 5}}, OZUK_SUCCESS, 2},
        {"two branches", {{1, 2, 4, 3, 5}, {1, 2, 4, 3, 5}}, OZUK_SUCCESS, 3},
        {"no branch", {}, OZUK_ERR_PARAM, 0},
        {"nine branches", std::vector<std::vector<u8>>(9, {1, 2, 5}), OZUK_ERR_PARAM, 0},
        {"empty first branch", {{}}, OZUK_ERR_PARAM, 0},
        {"ten elements", {{1, 2, 4, 3, 3, 3, 3, 3, 3, 5}}, OZUK_ERR_PARAM, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Topology(c.branches);
        // Reset so that a value left by the case before can't pass for this one's result.
        pi()->last_teid = 0;
        ASSERT_EQ(ozuk_sched_init_port(pi()), c.status);
        if (c.status != OZUK_SUCCESS) {
            // A refused topology must leave nothing half built, neither a root nor the ready mark.
            EXPECT_EQ(pi()->root, nullptr) << "no tree remains";
            EXPECT_EQ(pi()->port_ready, 0);
            continue;
        }
        EXPECT_EQ(pi()->last_teid, c.last_teid);
        EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    }
    // Without transmit and receive nothing is built.
    Topology({{1, 2, 4, 3, 5}});
    hw()->txrx_enabled = 0;
    EXPECT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
    EXPECT_EQ(pi()->port_ready, 0);
    // The first build plus seven cases make eight topology reads. The refused ones count as well,
    // since it is the peer's answer that is refused, while the build with txrx_enabled at 0 has
    // sent none.
    EXPECT_TRUE(SentTo(0, OZUK_AQC_GET_DFLT_TOPO).size() == (size_t)std::size(cases) + 1);
}

// Layer 2 gets two nodes, a and b, under the TC node; layer 3 is then filled below a until it
// overflows to b.
TEST_F(OzukSchedTree, NodesSpillOntoTheSiblingAndChainsFollow)
{
    ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
    ozuk_sched_node *tc = ozuk_sched_get_tc_node(pi(), 0);
    u32 first = 0;
    u16 added = 0;
    ASSERT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc, tc, 2, 2, &first, &added), OZUK_SUCCESS);
    EXPECT_EQ(added, 2);
    ASSERT_EQ(Chain(2).size(), 2u);
    ozuk_sched_node *a = ozuk_sched_get_node(pi(), Chain(2)[0]);
    ozuk_sched_node *b = ozuk_sched_get_node(pi(), Chain(2)[1]);
    // The spill follows the sibling link, so b has to be the node right after a.
    ASSERT_EQ(a->sibling, b);
    EXPECT_EQ(first, a->info.node_teid);
    // Brings a to 6 of its 8 places, which leaves two for the next request.
    ASSERT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc, a, 3, 6, &first, &added), OZUK_SUCCESS);
    // Five more under a parent with 6 of 8: two there, three under its sibling.
    firmware().ClearCommands();
    ASSERT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc, a, 3, 5, &first, &added), OZUK_SUCCESS);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(a->num_children, 8);
    EXPECT_EQ(b->num_children, 3);
    // Children 0 to 5 were there already, so index 6 is the first of the new nodes.
    EXPECT_EQ(first, a->children[6]->info.node_teid) << "the first created under the starting parent";
    // One add command per parent: two elements under a, three under b.
    EXPECT_EQ(SentTo(0, OZUK_AQC_ADD_SCHED_ELEMS).size(), 2u);
    // 6 + 5 = 11 nodes, held as 8 under a and 3 under b, all in one chain.
    EXPECT_EQ(Chain(3).size(), 11u);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    // The TC node cannot spill: refused before any command.
    firmware().ClearCommands();
    // The TC node has 2 children, and 2 + 7 = 9 exceeds the fan-out of 8. The request is refused
    // as a whole; the six that would fit are not added.
    EXPECT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc, tc, 2, 7, &first, &added), OZUK_ERR_CFG);
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc, tc, 1, 1, &first, &added), OZUK_ERR_PARAM)
        << "above the entry point";
    // A full parent takes no node, whoever asks.
    ozuk_sched_element extra = a->children[0]->info;
    extra.parent_teid = a->info.node_teid;
    EXPECT_EQ(ozuk_sched_add_node(pi(), 3, &extra), OZUK_ERR_CFG);

    // Freeing the head of a chain moves the head to the next node.
    const std::vector<u32> before = Chain(3);
    // Freeing a node of this layer also deletes it in the peer, and its parent loses a child.
    ozuk_free_sched_node(pi(), ozuk_sched_get_node(pi(), before[0]));
    EXPECT_EQ(Chain(3), std::vector<u32>(before.begin() + 1, before.end()));
    EXPECT_FALSE(firmware().sched.count(before[0])) << "deleted in the peer";
    EXPECT_EQ(a->num_children, 7);

    // Element changes: configured, suspended; a difference is found.
    ozuk_sched_element changed = b->info;
    changed.cir_weight = 40;
    ASSERT_EQ(ozuk_sched_update_elem(hw(), b, &changed), OZUK_SUCCESS);
    EXPECT_EQ(b->info.cir_weight, 40);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    ASSERT_EQ(ozuk_sched_suspend_resume_elems(hw(), b->info.node_teid, true), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().sched.at(b->info.node_teid).suspended);
    // Changes one byte in the peer's table behind the mirror's back. The check must now fail,
    // which shows that it really compares the contents of the elements and not just the shape of
    // the tree.
    firmware().sched.at(b->children[0]->info.node_teid).record[14] = 9;
    EXPECT_FALSE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    // No element has this TEID, so the update ends in a configuration error.
    changed.node_teid = 0xBAD;
    EXPECT_EQ(ozuk_sched_update_elem(hw(), b, &changed), OZUK_ERR_CFG);

    ozuk_sched_clear_port(pi());
    EXPECT_EQ(pi()->root, nullptr);
    EXPECT_EQ(pi()->port_ready, 0);
}

// Adds a built port and two pooled VSIs to the tree fixture. The VSIs have contexts but no nodes
// yet; a test gives them nodes with ozuk_sched_cfg_vsi.
class OzukSchedVsi : public OzukSchedTree {
protected:
    void SetUp() override
    {
        OzukSchedTree::SetUp();
        AddPooledVsis({kA, kB});
        ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
        tc_ = ozuk_sched_get_tc_node(pi(), 0);
    }
    ozuk_vsi_ctx *Ctx(u16 handle) { return ozuk_get_vsi_ctx(hw(), handle); }
    // Queue-group nodes (layer 7) and layer-6 nodes under a VSI's node.
    std::pair<size_t, size_t> Below(u16 handle)
    {
        size_t groups = 0, middle = 0;
        // The chains of layers 6 and 7 hold the nodes of all VSIs on TC 0, so those outside this
        // VSI's subtree have to be left out.
        for (u8 layer : {6, 7}) {
            for (u32 teid : Chain(layer)) {
                ozuk_sched_node *node = ozuk_sched_get_node(pi(), teid);
                if (ozuk_sched_find_node_in_subtree(hw(), Ctx(handle)->vsi_node[0], node))
                    (layer == 7 ? groups : middle)++;
            }
        }
        // Queue groups come first: (3, 2) means three nodes on layer 7 and two on layer 6.
        return {groups, middle};
    }
    // A queue the firmware made under the parent, as its queue enable would.
    ozuk_sched_node *AddLeaf(ozuk_sched_node *parent)
    {
        // Keeps counting across tests in the same process, so a leaf's TEID is not used twice.
        static u32 next = 0x9000;
        ozuk_sched_element leaf = {};
        leaf.parent_teid = parent->info.node_teid;
        leaf.node_teid = next++;
        leaf.elem_type = OZUK_ELEM_LEAF;
        // operator[] creates the peer's entry, and it gets the same bytes that go into the mirror
        // node, so the tree check still agrees with the leaf in place.
        memcpy(firmware().sched[leaf.node_teid].record.data(), &leaf, sizeof(leaf));
        EXPECT_EQ(ozuk_sched_add_node(pi(), 8, &leaf), OZUK_SUCCESS);
        // Null if the insertion failed, since the EXPECT above does not stop the function.
        return ozuk_sched_find_node_by_teid(parent, leaf.node_teid);
    }
    static constexpr u16 kA = 1, kB = 2;
    ozuk_sched_node *tc_ = nullptr;
};

TEST_F(OzukSchedVsi, VsiNodesQueueGroupsAndGrowth)
{
    firmware().ClearCommands();
    // Disabling a VSI that has no node counts as success and sends no command.
    EXPECT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 8, 0, false), OZUK_SUCCESS) << "nothing to suspend";
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 1, 8, 0, true), OZUK_ERR_PARAM) << "no TC node";

    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 8, 0, true), OZUK_SUCCESS);
    ozuk_sched_node *a = Ctx(kA)->vsi_node[0];
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->layer, 5);
    EXPECT_EQ(a->vsi_handle, kA);
    // The first VSI needs the whole path below the TC node: one node on each of layers 2 to 5,
    // then one layer-6 node and one queue group, as 8 queues fit one group of 8.
    for (u8 layer = 2; layer <= 5; layer++)
        EXPECT_EQ(Chain(layer).size(), 1u) << int(layer);
    EXPECT_EQ(Below(kA), (std::pair<size_t, size_t>(1, 1)));
    EXPECT_EQ(Ctx(kA)->lanq_limit[0], 8);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));

    firmware().ClearCommands();
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 4, 0, true), OZUK_SUCCESS);
    EXPECT_TRUE(SentTo(0, OZUK_AQC_ADD_SCHED_ELEMS).empty()) << "a smaller count adds nothing";
    // The limit is the largest number of queues asked for so far; asking for 4 after 8 leaves it
    // at 8.
    EXPECT_EQ(Ctx(kA)->lanq_limit[0], 8);

    // 8 to 16 queues: two queue groups and one layer-6 node more; the
    // queue contexts grow with the first eight kept.
    static_cast<ozuk_q_ctx *>(Ctx(kA)->lan_q_ctx[0])[7].q_teid = 77;
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 16, 0, true), OZUK_SUCCESS);
    // The groups are worked out from the new total, 16 / 8 = 2, and added to the one already
    // there, which makes 3; layer 6 goes from 1 to 2.
    EXPECT_EQ(Below(kA), (std::pair<size_t, size_t>(3, 2)));
    EXPECT_EQ(Ctx(kA)->lanq_count[0], 16);
    // The array is fetched from the context again, because growing may have replaced it.
    EXPECT_EQ(static_cast<ozuk_q_ctx *>(Ctx(kA)->lan_q_ctx[0])[7].q_teid, 77u);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));

    // A second VSI finds room on layer 4 and needs only its own node.
    firmware().ClearCommands();
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    EXPECT_EQ(Chain(4).size(), 1u);
    EXPECT_EQ(Chain(5).size(), 2u);
    // Both VSI nodes hang below the same layer-4 node, which still had room.
    EXPECT_EQ(Ctx(kB)->vsi_node[0]->parent, a->parent);
    // Suspended and resumed.
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, false), OZUK_SUCCESS);
    const u32 b_teid = Ctx(kB)->vsi_node[0]->info.node_teid;
    // Suspending keeps the node in the tree: the peer marks the element suspended and the mirror
    // clears in_use. Enabling again resumes the same TEID and makes no new node.
    EXPECT_TRUE(firmware().sched.at(b_teid).suspended);
    EXPECT_EQ(Ctx(kB)->vsi_node[0]->in_use, 0);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    EXPECT_FALSE(firmware().sched.at(b_teid).suspended);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
}

TEST_F(OzukSchedVsi, QueueParentsPrioritiesAndRemoval)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 16, 0, true), OZUK_SUCCESS);
    // The last two arguments are the TC and the owner; a group is offered only to its own owner.
    ozuk_sched_node *first = ozuk_sched_get_free_qparent(pi(), kA, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->layer, 7);
    EXPECT_EQ(ozuk_sched_get_free_qparent(pi(), kA, 0, 1), nullptr) << "no group of that owner";
    EXPECT_EQ(ozuk_sched_get_free_qparent(pi(), kB, 0, 0), nullptr) << "a VSI without a node";
    // A full group and one of another owner are passed over.
    std::vector<ozuk_sched_node *> leaves;
    // Eight leaves reach the group's fan-out, so the next search has to answer with another group.
    for (int i = 0; i < 8; i++)
        leaves.push_back(AddLeaf(first));
    ozuk_sched_node *second = ozuk_sched_get_free_qparent(pi(), kA, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Changed in the mirror only, for one search, and put back at once. The check asks just that
    // this group is not offered; it does not ask for another one to be found.
    second->owner = 1;
    EXPECT_NE(ozuk_sched_get_free_qparent(pi(), kA, 0, 0), second);
    second->owner = 0;

    // Queue priorities: leaves only.
    const u32 leaf_teid = leaves[0]->info.node_teid, group_teid = first->info.node_teid;
    const u8 prio[2] = {5, 2};
    const u32 both[2] = {leaf_teid, leaves[1]->info.node_teid};
    ASSERT_EQ(ozuk_cfg_vsi_q_priority(pi(), 2, both, prio), OZUK_SUCCESS);
    // The priority is in bits 1 to 3 of byte 10: 5 is stored as 10, and (10 >> 1) & 7 gives 5.
    EXPECT_EQ((firmware().sched.at(leaf_teid).record[10] >> 1) & 7, 5);
    // Bit 0 of byte 9 marks the generic section, which holds the priority, as valid.
    EXPECT_EQ(firmware().sched.at(leaf_teid).record[9] & 1, 1);
    EXPECT_EQ(ozuk_cfg_vsi_q_priority(pi(), 1, &group_teid, prio), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_cfg_vsi_q_priority(pi(), 0, both, prio), OZUK_ERR_PARAM);

    // A VSI with a queue is not removed; once its queues are gone it is.
    EXPECT_EQ(ozuk_rm_vsi_lan_cfg(pi(), kA), OZUK_ERR_IN_USE);
    for (ozuk_sched_node *leaf : leaves) {
        // Read before the node is freed, because the erase in the peer's table still needs it.
        const u32 teid = leaf->info.node_teid;
        ozuk_free_sched_node(pi(), leaf); // the queue disable deletes the leaf
        firmware().sched.erase(teid);
    }
    ASSERT_EQ(ozuk_rm_vsi_lan_cfg(pi(), kA), OZUK_SUCCESS);
    EXPECT_EQ(Ctx(kA)->vsi_node[0], nullptr);
    EXPECT_EQ(Ctx(kA)->lanq_limit[0], 0);
    // Only A had nodes, so its removal empties these layers completely.
    EXPECT_TRUE(Chain(5).empty());
    EXPECT_TRUE(Chain(7).empty());
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    EXPECT_EQ(ozuk_rm_vsi_lan_cfg(pi(), 768), OZUK_ERR_PARAM);
}

TEST_F(OzukSchedVsi, VsiAndQueueLimitsAreSavedForReplay)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 8, 0, true), OZUK_SUCCESS);
    ozuk_sched_node *a = Ctx(kA)->vsi_node[0];
    // A reference to what a replay will read, so the checks below see it change along with the
    // node.
    ozuk_bw_saved &saved = Ctx(kA)->bw_saved[0];
    ASSERT_EQ(ozuk_cfg_vsi_bw_lmt_per_tc(pi(), kA, 0, OZUK_MIN_BW, 20000), OZUK_SUCCESS);
    EXPECT_NE(a->info.cir_id, 0);
    EXPECT_EQ(saved.cir, 20000u);
    ASSERT_EQ(ozuk_cfg_vsi_bw_dflt_lmt_per_tc(pi(), kA, 0, OZUK_MIN_BW), OZUK_SUCCESS);
    EXPECT_EQ(a->info.cir_id, 0);
    EXPECT_EQ(saved.bw_kinds & OZUK_BW_KIND_CIR, 0u);
    EXPECT_EQ(ozuk_cfg_vsi_bw_lmt_per_tc(pi(), kB, 0, OZUK_MIN_BW, 20000), OZUK_ERR_PARAM) << "no VSI node";

    ASSERT_EQ(ozuk_cfg_vsi_bw_shared_lmt(pi(), kA, 7000), OZUK_SUCCESS);
    // Within mask 0xC, 0x8 alone means that the shared section is in use and the EIR section is
    // off; the two can't be valid together. The saved flags on the next line follow the same rule.
    EXPECT_EQ(a->info.valid_sections & 0xC, 0x8);
    EXPECT_EQ(saved.bw_kinds & (OZUK_BW_KIND_SHARED | OZUK_BW_KIND_EIR), OZUK_BW_KIND_SHARED);
    ASSERT_EQ(ozuk_cfg_vsi_bw_no_shared_lmt(pi(), kA), OZUK_SUCCESS);
    EXPECT_EQ(saved.bw_kinds & OZUK_BW_KIND_SHARED, 0u);
    const u8 weights[8] = {30};
    // Bitmap 0x3 names TC 0 and TC 1; the TC without a node is skipped without an error.
    // OZUK_MAX_BW picks the EIR weight.
    ASSERT_EQ(ozuk_cfg_vsi_bw_alloc(pi(), kA, 0x3, OZUK_MAX_BW, weights), OZUK_SUCCESS) << "TC 1 has no node";
    EXPECT_EQ(a->info.eir_weight, 30);
    EXPECT_EQ(saved.eir_weight, 30);

    // A queue's limit, and a queue-group limit named by a queue's TEID.
    ozuk_sched_node *group = ozuk_sched_get_free_qparent(pi(), kA, 0, 0);
    ozuk_sched_node *leaf = AddLeaf(group);
    ozuk_q_ctx *queues = static_cast<ozuk_q_ctx *>(Ctx(kA)->lan_q_ctx[0]);
    // Ties queue handle 2 to the leaf: the limit call finds the queue's node through the TEID in
    // its context.
    queues[2].q_teid = leaf->info.node_teid;
    ASSERT_EQ(ozuk_cfg_q_bw_lmt(pi(), kA, 0, 2, OZUK_MAX_BW, 9000), OZUK_SUCCESS);
    EXPECT_NE(leaf->info.eir_id, 0);
    EXPECT_EQ(queues[2].bw_saved.eir, 9000u);
    // With 8 queues the handles run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(ozuk_cfg_q_bw_lmt(pi(), kA, 0, 8, OZUK_MAX_BW, 9000), OZUK_ERR_PARAM) << "no such queue handle";
    EXPECT_EQ(ozuk_cfg_q_bw_lmt(pi(), kA, 0, 3, OZUK_MAX_BW, 9000), OZUK_ERR_PARAM) << "TEID 0 is no leaf";
    // The type decides which node gets the limit: with OZUK_AGG_TYPE_QG the leaf's TEID only
    // points the way, and the group above it receives the CIR profile while the leaf keeps 0.
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt_per_tc(pi(), leaf->info.node_teid, OZUK_AGG_TYPE_QG, 0, OZUK_MIN_BW, 3000),
              OZUK_SUCCESS);
    EXPECT_NE(group->info.cir_id, 0);
    EXPECT_EQ(leaf->info.cir_id, 0);
    EXPECT_EQ(ozuk_sched_set_node_bw_lmt_per_tc(pi(), 0xBAD, OZUK_AGG_TYPE_Q, 0, OZUK_MIN_BW, 3000), OZUK_ERR_PARAM);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    // Takes the queue away on both sides, as a queue disable would, before the fixture clears the
    // port.
    const u32 teid = leaf->info.node_teid;
    ozuk_free_sched_node(pi(), leaf);
    firmware().sched.erase(teid);
}

// Gives the rate-limit tests a built port and two nodes on the same layer, so that two users of
// one profile can be tested without any VSI.
class OzukSchedBw : public OzukSchedTree {
protected:
    void SetUp() override
    {
        OzukSchedTree::SetUp();
        ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
        tc_ = ozuk_sched_get_tc_node(pi(), 0);
        u32 first = 0;
        u16 added = 0;
        ASSERT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc_, tc_, 2, 2, &first, &added), OZUK_SUCCESS);
        a_ = tc_->children[0];
        b_ = tc_->children[1];
    }
    // The firmware's record of a profile ID on a layer.
    const std::array<u8, 12> *Profile(u8 layer, u16 id)
    {
        // The firmware's table counts layers from 1, so mirror layer 2 is looked up as 3. The
        // pointer is null if there is no such profile and holds only until the profile is removed.
        const auto found = firmware().rl_profiles.find({(u8)(layer + 1), id});
        return found == firmware().rl_profiles.end() ? nullptr : &found->second;
    }
    // Decodes the peer's copy of an element rather than the mirror's, so the checks see what was
    // actually sent.
    ozuk_sched_element Held(ozuk_sched_node *node)
    {
        ozuk_sched_element e;
        memcpy(&e, firmware().sched.at(node->info.node_teid).record.data(), sizeof(e));
        return e;
    }
    ozuk_sched_node *tc_ = nullptr, *a_ = nullptr, *b_ = nullptr;
};

TEST_F(OzukSchedBw, ProfileEncodingAgreesWithAPythonModel)
{
    // The first twelve rates are accepted and include both ends, 500 and 100000000; the last two
    // lie one beyond each end and must be refused.
    const std::vector<u32> rates = {500,       1000,     10000,    100000,    1000000, 10000000,
                                    25000000,  100000000, 777,     123456,    5555555, 99999999,
                                    499,       100000001};
    std::vector<std::string> arguments;
    for (u32 rate : rates)
        arguments.push_back(std::to_string(rate));
    int exit_status = -1;
    // The script gets all rates in a single run and answers with one line per rate in the same
    // order.
    std::istringstream model(Python("rl_profile_encoding.py", arguments, &exit_status));
    ASSERT_EQ(exit_status, 0);
    for (u32 rate : rates) {
        SCOPED_TRACE(rate);
        std::string line;
        // Read before the refused rates are told apart, so that lines and rates stay paired.
        ASSERT_TRUE(std::getline(model, line));
        u16 encode = 0, multiplier = 0, wakeup = 0;
        const bool ok = ozuk_sched_encode_rate(rate, &encode, &multiplier, &wakeup);
        // Made for refused rates as well, so both the bare encoding and the call on a node have to
        // turn them down.
        const s32 status = ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_MIN_BW, rate);
        if (line.find("refused") != std::string::npos) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(status, OZUK_ERR_PARAM);
            continue;
        }
        char text[48];
        snprintf(text, sizeof(text), "%u %u %u 0x%04X", rate, encode, multiplier, wakeup);
        EXPECT_EQ(line, text);
        // What the module sent for the node's new profile.
        ASSERT_EQ(status, OZUK_SUCCESS);
        const std::array<u8, 12> *sent = Profile(2, a_->info.cir_id);
        ASSERT_NE(sent, nullptr);
        // The profile record holds 16-bit values, low byte first: burst size at 4, multiplier at
        // 6, wakeup at 8 and encode at 10.
        EXPECT_EQ((*sent)[6] | (*sent)[7] << 8, multiplier);
        EXPECT_EQ((*sent)[8] | (*sent)[9] << 8, wakeup);
        EXPECT_EQ((*sent)[10] | (*sent)[11] << 8, encode);
        EXPECT_EQ((*sent)[4] | (*sent)[5] << 8, hw()->burst_size);
        EXPECT_EQ((*sent)[1], 0) << "a CIR profile";
    }
    // Profiles left without a node are swept by the next limit.
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_MIN_BW, OZUK_BW_DEFAULT), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_MIN_BW, 2000), OZUK_SUCCESS);
    // Only b's new profile is left; those that a used one after another in the loop are gone.
    EXPECT_EQ(firmware().rl_profiles.size(), 1u);
    // Burst sizes on both sides of the unit change.
    ASSERT_EQ(ozuk_cfg_rl_burst_size(hw(), 131040), OZUK_SUCCESS);
    // 131008 is 2047 * 64, the most that eleven bits hold in units of 64, hence 0x07FF. 131040 no
    // longer fits; in units of 1024 it is about 127.97, rounded to 128 (0x80), and with the unit
    // bit 0x800 that makes 0x0880.
    EXPECT_EQ(hw()->burst_size, 0x0880);
    ASSERT_EQ(ozuk_cfg_rl_burst_size(hw(), 131008), OZUK_SUCCESS);
    EXPECT_EQ(hw()->burst_size, 0x07FF);
}

TEST_F(OzukSchedBw, SharedProfilesAndExclusiveLimits)
{
    // One profile for two nodes; it goes with its last user.
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_MIN_BW, 1000), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_MIN_BW, 1000), OZUK_SUCCESS);
    // The same rate on the same layer finds the existing profile, so both nodes carry one ID and
    // the peer holds one record.
    EXPECT_EQ(a_->info.cir_id, b_->info.cir_id);
    EXPECT_EQ(firmware().rl_profiles.size(), 1u);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_MIN_BW, OZUK_BW_DEFAULT), OZUK_SUCCESS);
    EXPECT_EQ(a_->info.cir_id, 0);
    // b still uses the profile, so it must outlast a's return to the default.
    EXPECT_EQ(firmware().rl_profiles.size(), 1u);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_MIN_BW, OZUK_BW_DEFAULT), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rl_profiles.empty());
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));

    // EIR after a shared limit: the shared section goes first.
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_SHARED_BW, 5000), OZUK_SUCCESS);
    EXPECT_EQ(Held(a_).valid_sections & 0xC, 0x8);
    // This lower-level call only writes a profile ID and refuses the conflict. The next call, one
    // level up, clears the shared section itself before it sets the EIR limit.
    EXPECT_EQ(ozuk_sched_cfg_node_bw_lmt(hw(), a_, OZUK_MAX_BW, 3), OZUK_ERR_CFG) << "EIR beside a shared limit";
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, OZUK_MAX_BW, 2000), OZUK_SUCCESS);
    EXPECT_EQ(Held(a_).valid_sections & 0xC, 0x4);
    EXPECT_EQ(Held(a_).srl_id, 0);
    EXPECT_NE(Held(a_).eir_id, 0);
    // A shared limit after a non-default EIR: EIR back to the default first.
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_MAX_BW, 3000), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_SHARED_BW, 4000), OZUK_SUCCESS);
    EXPECT_EQ(Held(b_).valid_sections & 0xC, 0x8);
    EXPECT_EQ(Held(b_).eir_id, 0);
    ASSERT_EQ(ozuk_sched_set_node_bw_lmt(pi(), b_, OZUK_SHARED_BW, OZUK_BW_DEFAULT), OZUK_SUCCESS);
    EXPECT_EQ(Held(b_).valid_sections & 0xC, 0x4) << "EIR back to the default profile";
    // 0 names none of the limit kinds, so it is refused.
    EXPECT_EQ(ozuk_sched_set_node_bw_lmt(pi(), a_, 0, 1000), OZUK_ERR_PARAM);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));

    // The TC node's limits and weights are saved for replay.
    ASSERT_EQ(ozuk_cfg_tc_node_bw_lmt(pi(), 0, OZUK_MIN_BW, 10000), OZUK_SUCCESS);
    EXPECT_EQ(pi()->tc_bw_saved[0].cir, 10000u);
    // Compared as a whole, not by one bit, so an extra flag would show. The flags add up: CIR,
    // then CIR and EIR weight, and once the CIR limit is back at its default the weight's flag is
    // left alone.
    EXPECT_EQ(pi()->tc_bw_saved[0].bw_kinds, OZUK_BW_KIND_CIR);
    ASSERT_EQ(ozuk_cfg_tc_node_bw_alloc(pi(), 0, OZUK_MAX_BW, 40), OZUK_SUCCESS);
    EXPECT_EQ(Held(tc_).eir_weight, 40);
    EXPECT_EQ(pi()->tc_bw_saved[0].bw_kinds, OZUK_BW_KIND_CIR | OZUK_BW_KIND_EIR_WT);
    ASSERT_EQ(ozuk_cfg_tc_node_bw_dflt_lmt(pi(), 0, OZUK_MIN_BW), OZUK_SUCCESS);
    EXPECT_EQ(pi()->tc_bw_saved[0].bw_kinds, OZUK_BW_KIND_EIR_WT);
    EXPECT_EQ(ozuk_cfg_tc_node_bw_lmt(pi(), 1, OZUK_MIN_BW, 10000), OZUK_ERR_PARAM) << "no TC 1 node";
    // TC numbers run from 0 to 7, so 8 is out of range, while TC 1 above is a legal number without
    // a node; both end in the same error.
    EXPECT_EQ(ozuk_cfg_tc_node_bw_lmt(pi(), 8, OZUK_MIN_BW, 10000), OZUK_ERR_PARAM);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
}

} // namespace
