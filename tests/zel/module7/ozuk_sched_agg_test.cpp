// 100-gigabit scheduler aggregators against the peer's element table: the
// aggregator's nodes per TC and their removal with the support nodes only
// they used, VSIs moved under an aggregator and back, the room a move
// needs, and the member records that follow the VSI.
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_sched.h"

namespace {

using namespace zel::ozuk;

// Drives the aggregator calls of the transmit scheduler on one opened adapter and checks a result
// in up to three places: the mirror tree below the port's root, the aggregator and member records
// kept on the adapter, and the firmware model's element table. SetUp builds the port with two
// pooled VSIs and keeps the TC 0 node; a typical test then gives the VSIs nodes, configures an
// aggregator and moves VSIs under it, in that order. The helpers look at TC 0 only. Node pointers
// point into the mirror, so a test that clears and rebuilds the port has to look them up again.
class OzukSchedAgg : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        // Has to be set before the port is built: with it at 0 the build returns success but makes
        // no tree, and there would be no TC node to find.
        hw()->txrx_enabled = 1;
        // Reads the layer count and the per-layer fan-out that the port build and the room checks
        // depend on. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_EQ(ozuk_sched_query_res_alloc(hw()), OZUK_SUCCESS);
        AddPooledVsis({kA, kB});
        ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
        tc_ = ozuk_sched_get_tc_node(pi(), 0);
    }
    void TearDown() override
    {
        // Runs before the base teardown because it reaches the tree through the adapter's
        // port_info.
        ozuk_sched_clear_port(pi());
        OzukOpenedTest::TearDown();
    }
    port_info_100g *pi() { return hw()->port_info; }
    // Follows the sibling links from the head of TC 0's chain. The chain crosses parents, so this
    // is the number of nodes on the whole layer, and an empty chain gives 0.
    size_t ChainSize(u8 layer)
    {
        size_t n = 0;
        for (ozuk_sched_node *node = pi()->layer_chains[0][layer]; node; node = node->sibling)
            n++;
        return n;
    }
    // Index 0 is TC 0. The handle must belong to a pooled VSI; the result is null once the VSI's
    // nodes have been removed.
    ozuk_sched_node *VsiNode(u16 handle) { return ozuk_get_vsi_ctx(hw(), handle)->vsi_node[0]; }
    // False when the aggregator has no node on TC 0, so a missing aggregator and a VSI placed
    // elsewhere look the same. Id 0 can be asked for as well: its node is found even before
    // aggregator 0 is configured.
    bool Under(u32 agg_id, u16 handle)
    {
        ozuk_sched_node *agg = ozuk_sched_get_agg_node(pi(), tc_, agg_id);
        return agg && ozuk_sched_find_node_in_subtree(hw(), agg, VsiNode(handle));
    }
    // The mirror's parent of the VSI's node is the peer's too.
    bool PeerAgrees(u16 handle)
    {
        ozuk_sched_node *node = VsiNode(handle);
        // at() throws when the peer holds no element with this TEID, so a node known only to the
        // mirror fails the test.
        const auto &record = firmware().sched.at(node->info.node_teid).record;
        u32 parent = 0;
        // The parent's TEID is the first four bytes of the peer's element record.
        memcpy(&parent, record.data(), 4);
        // The whole tree is compared too, so a move that put this VSI right but disturbed another
        // node still shows.
        return parent == node->parent->info.node_teid && ozuk_sched_is_tree_balanced(hw(), pi()->root);
    }
    // The module's debug lines with the log's per-print prefixes taken out.
    template <typename Fn> std::string Dump(Fn &&fn)
    {
        // Matches eight hex digits, a colon, five digits, a colon and a space. With these gone, a
        // line put together from several prints can be searched as one string.
        static const std::regex kPrefix("[0-9a-f]{8}:[0-9]{5}: ");
        return std::regex_replace(DebugOutput(OZUK_DEBUG_MASK, fn), kPrefix, "");
    }
    static constexpr u16 kA = 1, kB = 2;
    static constexpr u32 kAgg = 5;
    // Belongs to the current mirror tree and is stale as soon as the port is cleared.
    ozuk_sched_node *tc_ = nullptr;
};

// Followed by the chain sizes of layers 2 (entry layer) and 3 (aggregators): adding 7 gives 1 and
// 1, adding 8 gives 1 and 2, removing 8 gives 1 and 1, and removing 7 gives 0 and 0.
TEST_F(OzukSchedAgg, NodesAndTheirRemovalUpToTheEntryLayer)
{
    // On an empty TC the aggregator needs an entry-layer node of its own.
    ASSERT_EQ(ozuk_cfg_agg(pi(), 7, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ozuk_agg_record *agg = ozuk_find_agg_record(hw(), 7);
    ASSERT_NE(agg, nullptr);
    EXPECT_EQ(agg->tc_bitmap, 0x01u);
    EXPECT_EQ(agg->replay_tcs, 0x01u);
    EXPECT_EQ(agg->agg_kind, OZUK_AGG_TYPE_AGG);
    ozuk_sched_node *node = ozuk_sched_get_agg_node(pi(), tc_, 7);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->layer, ozuk_sched_agg_layer(hw()));
    EXPECT_EQ(ChainSize(2), 1u);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    // Bitmap 0x03 asks for TC 0 and TC 1. TC 0 is done before TC 1 fails, so the error comes back
    // with the record and the TC 0 node in place, and aggregator 8 has to be removed like any
    // other.
    EXPECT_EQ(ozuk_cfg_agg(pi(), 8, OZUK_AGG_TYPE_AGG, 0x03), OZUK_ERR_CFG) << "TC 1 has no TC node";
    EXPECT_EQ(ozuk_find_agg_record(hw(), 8)->tc_bitmap, 0x01u) << "TC 0 kept: no roll-back";
    EXPECT_EQ(ChainSize(3), 2u) << "the second shares the entry-layer node";
    EXPECT_EQ(ChainSize(2), 1u);

    // Removing the only child of the entry-layer node takes that node too;
    // the shared one stays while another child hangs below it.
    EXPECT_EQ(ozuk_rm_agg_cfg(pi(), 99), OZUK_ERR_DOES_NOT_EXIST);
    ASSERT_EQ(ozuk_rm_agg_cfg(pi(), 8), OZUK_SUCCESS);
    EXPECT_EQ(ChainSize(2), 1u);
    EXPECT_EQ(ozuk_find_agg_record(hw(), 8), nullptr);
    // Read before the removal, since afterwards no node is left to take the TEID from.
    const u32 entry_teid = pi()->layer_chains[0][2]->info.node_teid;
    ASSERT_EQ(ozuk_rm_agg_cfg(pi(), 7), OZUK_SUCCESS);
    EXPECT_EQ(ChainSize(2), 0u);
    EXPECT_EQ(ChainSize(3), 0u);
    EXPECT_FALSE(firmware().sched.count(entry_teid)) << "deleted in the peer";
    // Also proves that the record left by the partly failed call for aggregator 8 is gone.
    EXPECT_TRUE(ozuk_list_empty(&hw()->agg_list));
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
}

// The stages build on one another: each starts from the places where the one before left the two
// VSIs, so a stage can't be reordered or dropped alone.
TEST_F(OzukSchedAgg, VsisMoveUnderAnAggregatorAndBack)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 8, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    EXPECT_EQ(ozuk_move_vsi_to_agg(pi(), 6, kA, 0x01), OZUK_ERR_PARAM) << "no such aggregator";
    EXPECT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, 700, 0x01), OZUK_ERR_PARAM) << "no such VSI";

    // Forgets the set-up's commands, so that the count below covers the move alone.
    firmware().ClearCommands();
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, OZUK_AQC_MOVE_SCHED_ELEMS).size(), 1u);
    EXPECT_TRUE(Under(kAgg, kA));
    EXPECT_FALSE(Under(kAgg, kB));
    EXPECT_TRUE(PeerAgrees(kA));
    // The member record belongs to the aggregator's record and is looked up by VSI handle. It has
    // TC bitmaps of its own, apart from the aggregator's.
    ozuk_agg_member *member = ozuk_find_agg_member(ozuk_find_agg_record(hw(), kAgg), kA);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->tc_bitmap, 0x01u);
    EXPECT_EQ(member->replay_tcs, 0x01u);
    EXPECT_EQ(ozuk_rm_agg_cfg_tc(pi(), ozuk_find_agg_record(hw(), kAgg), 1, true), OZUK_SUCCESS)
        << "a TC the aggregator is not in";

    // The only free VSI parent has 7 of 8 children: one short of the
    // fan-out is full for a move, and nothing is sent.
    ozuk_sched_node *parent = VsiNode(kA)->parent;
    u32 first = 0;
    u16 added = 0;
    // Adds six bare nodes on the VSI layer beside A's node: 1 + 6 = 7 children. They carry no VSI
    // and serve only to use up the room.
    ASSERT_EQ(ozuk_sched_add_nodes_to_layer(pi(), tc_, parent, 5, 6, &first, &added), OZUK_SUCCESS);
    ASSERT_EQ(parent->num_children, 7);
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kB, 0x01), OZUK_ERR_AQ_FULL);
    EXPECT_TRUE(SentTo(0, OZUK_AQC_MOVE_SCHED_ELEMS).empty());
    EXPECT_EQ(ozuk_find_agg_member(ozuk_find_agg_record(hw(), kAgg), kB), nullptr) << "no TC, no record";
    // Frees from the end of the array, which leaves the earlier children in their places. A's node
    // was the first child, at index 0, and is the one that remains; the moves below need the room
    // this gives back.
    while (parent->num_children > 1)
        ozuk_free_sched_node(pi(), parent->children[parent->num_children - 1]);

    // Bitmap 0: the VSI goes back to aggregator 0, the node goes, the
    // records stay.
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_sched_get_agg_node(pi(), tc_, kAgg), nullptr);
    // Aggregator 0 has not been configured at this point, yet its node is found: it is the one the
    // VSIs were first built under.
    EXPECT_TRUE(Under(0, kA));
    EXPECT_TRUE(PeerAgrees(kA));
    ozuk_agg_record *agg = ozuk_find_agg_record(hw(), kAgg);
    ASSERT_NE(agg, nullptr);
    EXPECT_EQ(agg->tc_bitmap, 0u);
    ASSERT_NE(ozuk_find_agg_member(agg, kA), nullptr);
    EXPECT_EQ(ozuk_find_agg_member(agg, kA)->tc_bitmap, 0u);

    // Back in; associating with aggregator 0 drops the member record there.
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    // Taken just before aggregator 0 is configured, so an equal count afterwards shows that no
    // second node was made for it.
    const size_t agg_layer_nodes = ChainSize(3);
    ASSERT_EQ(ozuk_cfg_agg(pi(), 0, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    EXPECT_EQ(ChainSize(3), agg_layer_nodes) << "aggregator 0 takes the node that was there";
    EXPECT_EQ(ozuk_find_agg_record(hw(), 0)->tc_bitmap, 0x01u);
    ASSERT_EQ(ozuk_sched_assoc_vsi_to_agg(pi(), 0, kA, 0x01), OZUK_SUCCESS);
    EXPECT_TRUE(Under(0, kA));
    EXPECT_EQ(ozuk_find_agg_member(ozuk_find_agg_record(hw(), 0), kA), nullptr);
    EXPECT_TRUE(PeerAgrees(kA));
    // The same through the locked form: the move back succeeded, so the
    // member record it dropped on purpose is no failure to report.
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), 0, kA, 0x01), OZUK_SUCCESS);
    EXPECT_TRUE(Under(0, kA));
    EXPECT_EQ(ozuk_find_agg_member(ozuk_find_agg_record(hw(), 0), kA), nullptr);
    EXPECT_TRUE(PeerAgrees(kA));

    // Removing the VSI's LAN nodes deletes its member record.
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kB, 0x01), OZUK_SUCCESS);
    // B was set up for one queue but has no queue leaf in the tree; with a leaf below it the
    // removal would be refused as in use.
    ASSERT_EQ(ozuk_rm_vsi_lan_cfg(pi(), kB), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_find_agg_member(ozuk_find_agg_record(hw(), kAgg), kB), nullptr);

    // Removing the aggregator: its node goes, so does the record.
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    // A is still under the aggregator here. It has to be moved out to aggregator 0 before the node
    // can go, which the next check confirms.
    ASSERT_EQ(ozuk_rm_agg_cfg(pi(), kAgg), OZUK_SUCCESS);
    EXPECT_TRUE(Under(0, kA));
    EXPECT_EQ(ozuk_find_agg_record(hw(), kAgg), nullptr);
    EXPECT_TRUE(PeerAgrees(kA));
}

// A setting is checked twice: on the node, where it takes effect, and in the bw_saved entry for
// the TC, from which a replay restores it. Going back to a default must clear the matching flag in
// bw_kinds, or a replay would bring the old limit back.
TEST_F(OzukSchedAgg, LimitsWeightsAndPrioritiesAreSavedForReplay)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ozuk_agg_record *agg = ozuk_find_agg_record(hw(), kAgg);
    ozuk_sched_node *node = ozuk_sched_get_agg_node(pi(), tc_, kAgg);

    ASSERT_EQ(ozuk_cfg_agg_bw_lmt_per_tc(pi(), kAgg, 0, OZUK_MAX_BW, 10000), OZUK_SUCCESS);
    // Profile ID 0 is the default profile, so a non-zero ID means that the node has a limit of its
    // own. OZUK_MAX_BW acts on the EIR side and OZUK_MIN_BW on the CIR side.
    EXPECT_NE(node->info.eir_id, 0);
    EXPECT_EQ(agg->bw_saved[0].eir, 10000u);
    EXPECT_TRUE(agg->bw_saved[0].bw_kinds & OZUK_BW_KIND_EIR);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    ASSERT_EQ(ozuk_cfg_agg_bw_dflt_lmt_per_tc(pi(), kAgg, 0, OZUK_MAX_BW), OZUK_SUCCESS);
    EXPECT_FALSE(agg->bw_saved[0].bw_kinds & OZUK_BW_KIND_EIR);
    EXPECT_EQ(ozuk_cfg_agg_bw_lmt_per_tc(pi(), 9, 0, OZUK_MAX_BW, 10000), OZUK_ERR_PARAM) << "no such aggregator";
    EXPECT_EQ(ozuk_cfg_agg_bw_shared_lmt(pi(), 9, 10000), OZUK_ERR_PARAM);
    // Takes no TC: the limit goes to the aggregator as a whole and is read back here from TC 0,
    // the only TC it is in.
    ASSERT_EQ(ozuk_cfg_agg_bw_shared_lmt(pi(), kAgg, 20000), OZUK_SUCCESS);
    EXPECT_NE(node->info.srl_id, 0);
    EXPECT_EQ(agg->bw_saved[0].srl, 20000u);
    ASSERT_EQ(ozuk_cfg_agg_bw_no_shared_lmt(pi(), kAgg), OZUK_SUCCESS);
    EXPECT_FALSE(agg->bw_saved[0].bw_kinds & OZUK_BW_KIND_SHARED);

    // Indexed by TC. Bitmap 0xFF names all eight TCs, but only TC 0 has a node, so the 30 is used
    // and the zeros reach no node.
    const u8 weights[8] = {30, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(ozuk_cfg_agg_bw_alloc(pi(), kAgg, 0xFF, OZUK_MIN_BW, weights), OZUK_SUCCESS) << "TCs without a node skipped";
    EXPECT_EQ(node->info.cir_weight, 30);
    EXPECT_EQ(agg->bw_saved[0].cir_weight, 30);
    EXPECT_EQ(ozuk_cfg_agg_bw_alloc(pi(), 9, 0x01, OZUK_MIN_BW, weights), OZUK_ERR_PARAM);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));

    // Priorities: only members under the aggregator's node; the result is
    // the last VSI's.
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    // Runs parallel to the handle list: entry i is the priority of handle i, so 3 is for A and 5
    // for B.
    const u8 prio[2] = {3, 5};
    const u16 a_only[1] = {kA}, a_then_b[2] = {kA, kB};
    ASSERT_EQ(ozuk_cfg_agg_vsi_priority_per_tc(pi(), kAgg, 1, a_only, prio, 0), OZUK_SUCCESS);
    // The priority sits in bits 1 to 3 of the generic byte: 3 is stored as 6, and (6 >> 1) & 7
    // gives 3 again. The saved copy holds the plain 3.
    EXPECT_EQ((VsiNode(kA)->info.generic >> 1) & 7, 3);
    EXPECT_EQ(ozuk_get_vsi_ctx(hw(), kA)->bw_saved[0].generic, 3);
    EXPECT_TRUE(ozuk_get_vsi_ctx(hw(), kA)->bw_saved[0].bw_kinds & OZUK_BW_KIND_PRIO);
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    EXPECT_EQ(ozuk_cfg_agg_vsi_priority_per_tc(pi(), kAgg, 2, a_then_b, prio, 0), OZUK_ERR_PARAM)
        << "B has no member record";
    EXPECT_EQ(ozuk_cfg_agg_vsi_priority_per_tc(pi(), kAgg, 0, a_only, prio, 0), OZUK_ERR_PARAM) << "empty list";
    // The list holds a single handle, so the count must be refused before the list is read.
    EXPECT_EQ(ozuk_cfg_agg_vsi_priority_per_tc(pi(), kAgg, 9, a_only, prio, 0), OZUK_ERR_PARAM)
        << "more than the node's fan-out";
    // Priority 0 is the default; it clears the saved flag and is not kept as a value to replay.
    const u8 zero[1] = {0};
    ASSERT_EQ(ozuk_cfg_agg_vsi_priority_per_tc(pi(), kAgg, 1, a_only, zero, 0), OZUK_SUCCESS);
    EXPECT_FALSE(ozuk_get_vsi_ctx(hw(), kA)->bw_saved[0].bw_kinds & OZUK_BW_KIND_PRIO);
}

// The aggregator-level defaults of a VSI: every limit of the aggregator node
// it was moved under goes back to the default profiles; a VSI under no
// aggregator has nothing to change, and a refused element update stops the
// walk with the firmware's refusal.
TEST_F(OzukSchedAgg, VsisAggregatorLimitsGoBackToTheDefaults)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    ozuk_sched_node *node = ozuk_sched_get_agg_node(pi(), tc_, kAgg);
    // Puts a CIR and a shared limit on the aggregator, and is called again before the fault case
    // because the reset in between removes both. An ASSERT that fails in here leaves only the
    // lambda, not the test.
    const auto limit = [&] {
        ASSERT_EQ(ozuk_cfg_agg_bw_lmt_per_tc(pi(), kAgg, 0, OZUK_MIN_BW, 20000), OZUK_SUCCESS);
        ASSERT_EQ(ozuk_cfg_agg_bw_shared_lmt(pi(), kAgg, 30000), OZUK_SUCCESS);
        ASSERT_NE(node->info.cir_id, 0);
        ASSERT_NE(node->info.srl_id, 0);
    };
    limit();
    EXPECT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(pi(), kB), OZUK_SUCCESS) << "B is under no aggregator";
    // The call for B returned success, so this is what shows that it left the aggregator's limits
    // alone.
    EXPECT_NE(node->info.cir_id, 0);
    ASSERT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(pi(), kA), OZUK_SUCCESS);
    EXPECT_EQ(node->info.cir_id, 0);
    EXPECT_EQ(node->info.eir_id, 0);
    EXPECT_EQ(node->info.srl_id, 0);
    // Within mask 0xC, bit 0x4 marks the EIR section and bit 0x8 the shared one. They exclude each
    // other, so dropping the shared limit has to bring the EIR section back.
    EXPECT_EQ(node->info.valid_sections & 0xC, 0x4) << "EIR back on its default profile";
    EXPECT_TRUE(ozuk_sched_is_tree_balanced(hw(), pi()->root));
    EXPECT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(pi(), OZUK_MAX_VSI), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(nullptr, kA), OZUK_ERR_PARAM);

    limit();
    // Injected after limit(), whose own configure commands would otherwise use up the fault. It
    // answers a single command: the same call succeeds when repeated below.
    Model(0).injected_faults().AnswerCommand("firmware", OZUK_AQC_CFG_SCHED_ELEMS, 0x05);
    EXPECT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(pi(), kA), OZUK_ERR_CFG);
    EXPECT_NE(node->info.cir_id, 0) << "the refused update leaves the limit";
    ASSERT_EQ(ozuk_sched_set_agg_bw_dflt_lmt(pi(), kA), OZUK_SUCCESS);
    EXPECT_EQ(node->info.cir_id, 0);
}

// The saved settings live in the aggregator records and VSI contexts, not in the tree, so they
// outlast clearing the port. The order after the loss is: build the port, give the VSIs their
// nodes, run the pre-init, then replay.
TEST_F(OzukSchedAgg, ReplayRecreatesAggregatorsAndLimitsThePeerForgot)
{
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg_bw_lmt_per_tc(pi(), kAgg, 0, OZUK_MAX_BW, 10000), OZUK_SUCCESS);
    const u8 weights[8] = {30};
    ASSERT_EQ(ozuk_cfg_agg_bw_alloc(pi(), kAgg, 0x01, OZUK_MIN_BW, weights), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi(), kAgg, kA, 0x01), OZUK_SUCCESS);
    // A limit of the VSI itself, beside the aggregator's 10000, so that the replay has to restore
    // both levels.
    ASSERT_EQ(ozuk_cfg_vsi_bw_lmt_per_tc(pi(), kA, 0, OZUK_MAX_BW, 20000), OZUK_SUCCESS);

    // A VSI no aggregator lists and an untouched queue replay to nothing.
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_replay_vsi_agg(hw(), kB), OZUK_SUCCESS);
    ozuk_q_ctx fresh = {};
    // Names a node that exists, so it is the empty saved bandwidth that leaves nothing to send.
    fresh.q_teid = VsiNode(kB)->info.node_teid;
    EXPECT_EQ(ozuk_sched_replay_q_bw(pi(), &fresh), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(ozuk_replay_vsi_agg(hw(), 700), OZUK_ERR_PARAM);
    // Only a CIR weight saved: one configure command carrying it.
    ozuk_bw_saved weight_only = {};
    // Sets the weight together with its flag in bw_kinds; a weight alone needs no rate-limit
    // profile, hence the single command in total.
    ozuk_set_clear_cir_bw_alloc(&weight_only, 12);
    ASSERT_EQ(ozuk_sched_replay_node_bw(hw(), VsiNode(kB), &weight_only), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, OZUK_AQC_CFG_SCHED_ELEMS).size(), 1u);
    EXPECT_EQ(firmware().commands().size(), 1u);
    EXPECT_EQ(VsiNode(kB)->info.cir_weight, 12);

    // The peer forgets everything; the port is built anew with the VSIs.
    ozuk_sched_clear_port(pi());
    // With mirror and peer both empty, a node found from here on was made by the rebuild or the
    // replay.
    firmware().sched.clear();
    firmware().rl_profiles.clear();
    ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
    // The old pointer went with the cleared tree, and Under() starts its search from this one.
    tc_ = ozuk_sched_get_tc_node(pi(), 0);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kA, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_cfg_vsi(pi(), kB, 0, 1, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_get_agg_node(pi(), tc_, kAgg), nullptr);

    // The record still lists TC 0 from before the loss although the rebuilt tree has no such node.
    // Clearing the bitmap makes the record match the tree before the replay starts.
    ozuk_sched_replay_agg_vsi_preinit(hw());
    EXPECT_EQ(ozuk_find_agg_record(hw(), kAgg)->tc_bitmap, 0u);
    ASSERT_EQ(ozuk_sched_replay_tc_node_bw(pi()), OZUK_SUCCESS);
    // One call for the VSI restores the aggregator's node with its limit and weight, the VSI's
    // place under it and the VSI's own limit.
    ASSERT_EQ(ozuk_replay_vsi_agg(hw(), kA), OZUK_SUCCESS);
    ozuk_sched_node *agg_node = ozuk_sched_get_agg_node(pi(), tc_, kAgg);
    ASSERT_NE(agg_node, nullptr);
    EXPECT_NE(agg_node->info.eir_id, 0);
    EXPECT_EQ(agg_node->info.cir_weight, 30);
    EXPECT_TRUE(Under(kAgg, kA));
    EXPECT_FALSE(Under(kAgg, kB));
    EXPECT_NE(VsiNode(kA)->info.eir_id, 0) << "the VSI's own limit";
    EXPECT_TRUE(PeerAgrees(kA));

    // Already as requested: the aggregator pass sends nothing.
    firmware().ClearCommands();
    ozuk_sched_replay_agg(hw());
    EXPECT_TRUE(firmware().commands().empty());
}

TEST_F(OzukSchedAgg, TreeAndDefaultTopologyDumps)
{
    ASSERT_EQ(ozuk_cfg_agg(pi(), kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ozuk_sched_node *agg_node = ozuk_sched_get_agg_node(pi(), tc_, kAgg);
    // Nothing without the scheduler bit in the adapter's mask.
    hw()->debug_mask = 0;
    // Dump() opens the log's mask, so the silence here comes from the adapter's own debug_mask.
    EXPECT_EQ(Dump([&] { EXPECT_EQ(ozuk_dump_port_topo(pi()), OZUK_SUCCESS); }).find("Node Layer"), std::string::npos);
    hw()->debug_mask = OZUK_SCHED_DBG;
    const std::string tree = Dump([&] { ozuk_dump_port_topo(pi()); });
    char agg_line[80];
    // The trailing space ends the number, so that TEID 0x1 does not match a line for 0x10.
    snprintf(agg_line, sizeof(agg_line), "Node Layer: 0x3 Node TEID: 0x%x ", agg_node->info.node_teid);
    const size_t agg_at = tree.find(agg_line), root_at = tree.find("Node Layer: 0x0 ");
    ASSERT_NE(agg_at, std::string::npos) << tree;
    ASSERT_NE(root_at, std::string::npos);
    EXPECT_LT(agg_at, root_at) << "children before their parents";
    // Searched from the aggregator's line onwards. Sections 0x7 contain the EIR bit 0x4 but not
    // the shared bit 0x8, as on a node with no limits set.
    EXPECT_NE(tree.find("elem type 0x3 valid sec 0x7generic 0x0 Flags 0x0CIR BW Profile id 0x0 alloc 0x1", agg_at),
              std::string::npos)
        << tree;

    // The default topology, branch by branch, each element decoded.
    firmware().sched_branches.push_back(firmware().sched_branches[0]);
    // The branch was doubled because a single one prints a CHECK line of its own, as the odd case
    // below shows. push_back may be given a reference into its own vector.
    const std::string topo = Dump([&] { EXPECT_EQ(ozuk_dump_port_dflt_topo(pi()), OZUK_SUCCESS); });
    EXPECT_NE(topo.find("scheduler tree topology for port 0\n\tbranch 0\n"), std::string::npos) << topo;
    EXPECT_NE(topo.find("\t\telement 0\n\t\t\tparent TEID 0\n\t\t\tnode TEID 0\n\t\t\telement type root port\n"
                        "\t\t\tvalid sections\n\t\t\tgeneric\n\t\t\t\tscheduling mode bps\n"),
              std::string::npos)
        << topo;
    EXPECT_NE(topo.find("element type tc\n\t\t\tvalid sections\n\t\t\t\tgeneric section\n"
                        "\t\t\t\tcir bw:profile id 0, weight 1\n\t\t\t\teir bw:profile id 0, weight 1\n"),
              std::string::npos);
    EXPECT_NE(topo.find("\tbranch 1\n"), std::string::npos);
    EXPECT_EQ(topo.find("CHECK:"), std::string::npos) << "two branches of nine elements";
    // Counts outside the expected ranges are reported, not refused; a
    // refused read is a configuration error.
    firmware().sched_branches = {{1}};
    const std::string odd = Dump([&] { EXPECT_EQ(ozuk_dump_port_dflt_topo(pi()), OZUK_SUCCESS); });
    EXPECT_NE(odd.find("CHECK: num_branches unexpected 1\n"), std::string::npos) << odd;
    EXPECT_NE(odd.find("CHECK: num_elems unexpected 1\n"), std::string::npos);
    firmware().sched_branches.assign(19, {1, 2});
    EXPECT_EQ(ozuk_dump_port_dflt_topo(pi()), OZUK_ERR_CFG) << "more branches than the buffer holds";
}

TEST_F(OzukSchedAgg, PortDumpInBothPortModes)
{
    pi()->media_type = 4;
    pi()->sw_id = 0x10;
    pi()->default_tx_vsi = 8;
    pi()->pf_vf_number = 3;
    const u8 mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    memcpy(pi()->mac_addr, mac, 6);
    // One expected dump: head and kind are the two pieces of text that depend on the mode and the
    // flags; the rest is the same for both cases.
    struct Case {
        u8 multi_port;
        u8 flags;
        const char *head; // what comes before "virt_port"
        const char *kind;
    };
    const Case cases[] = {{0, 0, "", "\tpf_num = 3\n"},
                          {1, OZUK_PORT_FLAG_VF | OZUK_PORT_FLAG_PHYSICAL, "\tphys_port = 2\n", "\tvf_num = 3\n"}};
    // Put back after the loop so that the teardown finds the adapter as it was. The loop uses only
    // EXPECT, so a failing case still reaches the restore.
    const u8 saved_mode = hw()->multi_port_mode, saved_flags = pi()->flags, saved_phys = pi()->physical_lport;
    for (const Case &c : cases) {
        hw()->multi_port_mode = c.multi_port;
        pi()->flags = c.flags;
        // Set in both cases, so a missing phys_port line in the first is due to the port mode and
        // not to the value.
        pi()->physical_lport = 2;
        const std::string text = Dump([&] { EXPECT_EQ(ozuk_dump_port_info(pi()), OZUK_SUCCESS); });
        char expected[400];
        // Compared as one block, so the order of the lines counts too. swid is printed in decimal:
        // 0x10 appears as 16.
        snprintf(expected, sizeof(expected),
                 "%s\tvirt_port = %d\n\tswid = 16\n\tdflt_vsi = 8\n%s\tlast_node_teid = %u\n\tmedia_type = 4\n"
                 "\tmac_addr: 00:1a:2b:3c:4d:5e\n",
                 c.head, pi()->lport, c.kind, pi()->last_teid);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        if (!c.multi_port) {
            EXPECT_EQ(text.find("phys_port"), std::string::npos);
        }
    }
    hw()->multi_port_mode = saved_mode;
    pi()->flags = saved_flags;
    pi()->physical_lport = saved_phys;
    EXPECT_EQ(ozuk_dump_port_info(nullptr), OZUK_ERR_PARAM);
}

} // namespace
