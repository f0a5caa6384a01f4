// RSS hash configurations on the simulated function: the two profiles of a
// configuration (IDs checked against a Python computation) with the VSI's
// group in the peer's tables, a configuration replacing the VSI's old one
// over the same headers, a second VSI sharing both profiles, removal,
// reporting, replay and the virtual function's hash types.
#include <fstream>
#include <iterator>
#include <sstream>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_hw_prof.h"
#include "zel/adapters/module7/ozuk_rss.h"

namespace {

class OzukRss : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({2, 3});
    }
    // The IDs of block 3's flow profiles in list order.
    std::vector<u64> Profiles()
    {
        std::vector<u64> ids;
        ozuk_list *head = &hw()->blk[3].flow_profiles;
        for (ozuk_list *at = head->next; at != head; at = at->next)
            ids.push_back(reinterpret_cast<ozuk_flow_profile *>(at)->id);
        return ids;
    }
    size_t Nodes()
    {
        size_t n = 0;
        for (ozuk_list *at = hw()->rss_configs.next; at != &hw()->rss_configs; at = at->next)
            n++;
        return n;
    }
    u16 GroupOf(u16 handle)
    {
        u16 vsig = 0;
        EXPECT_EQ(ozuk_vsig_find_vsi(hw(), 3, ozuk_get_hw_vsi_num(hw(), handle), &vsig), OZUK_SUCCESS);
        return vsig;
    }
};

TEST_F(OzukRss, AConfigurationBecomesTwoProfilesInThePeer)
{
    // A package from the builder is adopted first.
    const std::vector<u8> image = BuilderPackage();
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(ozuk_copy_and_init_pkg(hw(), image.data(), (u32)image.size()), OZUK_SUCCESS);

    ASSERT_EQ(ozuk_add_rss_cfg(hw(), 2, 0x1800, 0), OZUK_SUCCESS);
    int status = -1;
    std::istringstream ids(Python("rss_profile_id.py", {"0x1800"}, &status));
    ASSERT_EQ(status, 0);
    u64 plain = 0, tunnelled = 0;
    ids >> std::hex >> plain >> tunnelled;
    EXPECT_EQ(plain, 0x0000000400001800ull);
    EXPECT_EQ(Profiles(), (std::vector<u64>{plain, tunnelled}));
    EXPECT_EQ(Nodes(), 1u);
    EXPECT_EQ(ozuk_get_rss_cfg(hw(), 2, OZUK_FLOW_HDR_IPV4), 0x1800u);

    // The VSI's group holds both profiles; the peer puts the VSI in it and
    // holds every enabled TCAM entry of the group as the shadow does.
    const u16 group = GroupOf(2);
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw(), 2);
    const auto &peer = firmware().pkg_store().blocks[3];
    EXPECT_EQ(peer.xlt2[hw_vsi], group);
    ozuk_list *head = &static_cast<ozuk_vsig_slot *>(hw()->blk[3].vsig_slots)[group & 0x1FFF].prop_lst;
    size_t profiles = 0, entries = 0;
    for (ozuk_list *at = head->next; at != head; at = at->next, profiles++) {
        const auto *p = reinterpret_cast<const ozuk_vsig_profile *>(at);
        for (u8 i = 0; i < p->tcam_count; i++) {
            if (!p->tcam[i].in_use)
                continue;
            const size_t at_entry = 13u * p->tcam[i].tcam_idx;
            EXPECT_TRUE(std::equal(peer.tcam.begin() + (long)at_entry + 2, peer.tcam.begin() + (long)at_entry + 13,
                                   hw()->blk[3].tcam + at_entry + 2));
            entries++;
        }
    }
    EXPECT_EQ(profiles, 2u);
    EXPECT_GT(entries, 0u);
}

TEST_F(OzukRss, ConfigurationsReplaceShareAndGo)
{
    const u32 tcp = OZUK_FLOW_HDR_TCP;
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), 2, 0x1800, tcp), OZUK_SUCCESS);
    const u64 old_id = ozuk_rss_prof_id(0x1800, OZUK_FLOW_HDR_IPV4 | tcp, 1);
    ASSERT_EQ(Profiles().front(), old_id);
    // Same headers, other fields: the old profiles lose their only VSI.
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), 2, 0x19800, 0), OZUK_SUCCESS);
    const u64 id = ozuk_rss_prof_id(0x19800, OZUK_FLOW_HDR_IPV4 | tcp, 1);
    EXPECT_EQ(Profiles(), (std::vector<u64>{id, id | 1ull << 63}));
    EXPECT_EQ(ozuk_search_prof_id(hw(), 3, old_id), nullptr) << "its hardware profile is gone too";
    EXPECT_EQ(ozuk_get_rss_cfg(hw(), 2, OZUK_FLOW_HDR_IPV4 | tcp), 0x19800u);
    EXPECT_EQ(Nodes(), 1u);

    // A second VSI reuses both profiles and joins the node.
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), 3, 0x19800, 0), OZUK_SUCCESS);
    EXPECT_EQ(Profiles().size(), 2u);
    EXPECT_EQ(Nodes(), 1u);
    EXPECT_EQ(GroupOf(3), GroupOf(2));
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), 3, 0x19800, 0), OZUK_SUCCESS) << "again: nothing to do";

    // Removing: unknown → -15; VSI 2 leaves, the profiles stay for VSI 3.
    EXPECT_EQ(ozuk_rem_rss_cfg(hw(), 2, 0x6000, 0), OZUK_ERR_DOES_NOT_EXIST);
    ASSERT_EQ(ozuk_rem_rss_cfg(hw(), 2, 0x19800, 0), OZUK_SUCCESS);
    EXPECT_EQ(Profiles().size(), 2u);
    EXPECT_EQ(ozuk_get_rss_cfg(hw(), 2, OZUK_FLOW_HDR_IPV4 | tcp), 0u);
    EXPECT_EQ(ozuk_get_rss_cfg(hw(), 3, OZUK_FLOW_HDR_IPV4 | tcp), 0x19800u);
    ASSERT_EQ(ozuk_rem_vsi_rss_cfg(hw(), 3), OZUK_SUCCESS);
    EXPECT_TRUE(Profiles().empty());
    EXPECT_EQ(Nodes(), 1u) << "the list is the caller's";
    ozuk_rem_vsi_rss_list(hw(), 3);
    EXPECT_EQ(Nodes(), 0u);

    struct Refusal {
        const char *name;
        u16 vsi;
        u64 fields;
        u32 hdrs;
        s32 status;
    };
    const Refusal kRefusals[] = {
        {"no fields", 2, 0, 0, OZUK_ERR_PARAM},
        {"invalid VSI", 700, 0x1800, 0, OZUK_ERR_PARAM},
        {"Ethernet address", 2, 0x1, 0, OZUK_ERR_PARAM},
        {"IPv4 with IPv6", 2, 0x1800, OZUK_FLOW_HDR_IPV6, OZUK_ERR_CFG},
        {"TCP with UDP", 2, 0x18000, OZUK_FLOW_HDR_UDP, OZUK_ERR_CFG},
    };
    for (const Refusal &r : kRefusals)
        EXPECT_EQ(ozuk_add_rss_cfg(hw(), r.vsi, r.fields, r.hdrs), r.status) << r.name;
}

TEST_F(OzukRss, ReplayAndHashTypes)
{
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_replay_rss_cfg(hw(), 2), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().commands().empty()) << "nothing recorded, nothing sent";
    EXPECT_EQ(ozuk_replay_rss_cfg(hw(), 700), OZUK_ERR_PARAM);

    EXPECT_EQ(ozuk_add_avf_rss_cfg(hw(), 2, 1ull << 37), OZUK_ERR_CFG);
    EXPECT_EQ(ozuk_add_avf_rss_cfg(hw(), 2, 0), OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_add_avf_rss_cfg(hw(), 2, 1ull << 30), OZUK_SUCCESS);
    std::vector<std::pair<u64, u32>> nodes;
    for (ozuk_list *at = hw()->rss_configs.next; at != &hw()->rss_configs; at = at->next) {
        const auto *e = reinterpret_cast<const ozuk_rss_entry *>(at);
        nodes.push_back({e->hashed_flds, e->packet_hdr});
    }
    EXPECT_EQ(nodes, (std::vector<std::pair<u64, u32>>{{0x1800, OZUK_FLOW_HDR_IPV4},
                                                       {0x61800, OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_UDP}}))
        << "the addresses first, then with the UDP ports";

    // Replay re-adds what the VSI has; with its profiles in place nothing
    // changes.
    const std::vector<u64> before = Profiles();
    EXPECT_EQ(ozuk_replay_rss_cfg(hw(), 2), OZUK_SUCCESS);
    EXPECT_EQ(Profiles(), before);
}

} // namespace
