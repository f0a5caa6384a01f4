// A whole firmware reset and the replay that follows it: with MAC rules on
// two VSIs (one shared address on a VSI list), RSS configurations on a
// package from the builder and an aggregator holding a VSI with its own
// limit, the peer forgets its switch, scheduler and classification state;
// the host builds its port tree and tables anew as after a reset, replays
// every VSI and the rest, and the peer's rule table, VSI lists, RSS tables
// and scheduler elements are what they were, table by table.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_filters.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_rss.h"
#include "zel/adapters/module7/ozuk_sched.h"
#include "zel/adapters/module7/ozuk_switch_replay.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"

namespace {

using zkt::sim::OzukPkgStore;

class OzukResetReplay : public zkt::test::OzukOpenedTest {
protected:
    static constexpr u16 kA = 1, kB = 2;
    static constexpr u32 kAgg = 5;
    static constexpr u16 kHandles[] = {0, kA, kB};

    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        hw()->txrx_enabled = 1;
        ASSERT_EQ(ozuk_sched_query_res_alloc(hw()), OZUK_SUCCESS);
        AddPooledVsis({0, kA, kB});
        const std::vector<u8> image = BuilderPackage();
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw(), image.data(), (u32)image.size()), OZUK_SUCCESS);
        BuildPort();
    }
    void TearDown() override
    {
        ozuk_sched_clear_port(hw()->port_info);
        OzukOpenedTest::TearDown();
    }
    // The port's tree with the VSIs' nodes, as the host builds it at open
    // and again after a reset.
    void BuildPort()
    {
        ASSERT_EQ(ozuk_sched_init_port(hw()->port_info), OZUK_SUCCESS);
        for (u16 handle : {kA, kB})
            ASSERT_EQ(ozuk_sched_cfg_vsi(hw()->port_info, handle, 0, 1, 0, true), OZUK_SUCCESS);
    }
    void AddMacRules()
    {
        ozuk_list list;
        ozuk_list_init_head(&list);
        auto push = [&](u16 handle, u8 tail, u8 first = 0x00) {
            auto *r = static_cast<ozuk_filter_request *>(ozuk_calloc(hw(), 1, sizeof(ozuk_filter_request)));
            r->filter.lookup_type = OZUK_SW_LKUP_MAC;
            r->filter.filt_act = OZUK_FWD_TO_VSI;
            r->filter.source_id = OZUK_SRC_ID_VSI;
            r->filter.fw_act_flag = OZUK_FLTR_TX;
            r->filter.vsi_handle = handle;
            const u8 mac[6] = {first, 0x1B, 0x21, 0x00, 0x00, tail};
            memcpy(r->filter.l_data.mac_addr, mac, 6);
            ozuk_list_add(&r->list_entry, &list);
        };
        push(kA, 1);
        push(kB, 2);
        push(kA, 3, 0x01);
        push(kB, 3, 0x01); // one multicast address on both: a VSI list
        ASSERT_EQ(ozuk_add_mac(hw(), &list), OZUK_SUCCESS);
        ozuk_free_fltr_requests(hw(), &list);
    }

    // The peer's state, table by table: rules by recipe and header with the
    // VSIs each reaches, the VSI lists by members, the RSS block's tables,
    // and the scheduler's elements as a tree of their data parts (TEIDs
    // left out) below the root.
    struct Tables {
        std::multiset<std::tuple<u16, std::vector<u8>, std::set<u16>>> rules;
        std::multiset<std::set<u16>> vsi_lists;
        std::vector<u8> xlt1, tcam, es;
        std::vector<u16> xlt2;
        std::string sched;
        size_t rl_profiles = 0;
    };
    std::string Subtree(u32 teid)
    {
        std::multiset<std::string> children;
        for (const auto &[id, element] : firmware().sched) {
            u32 parent = 0;
            memcpy(&parent, element.record.data(), 4);
            if (parent == teid && id != teid)
                children.insert(Subtree(id));
        }
        const auto &record = firmware().sched.at(teid).record;
        std::string text;
        for (size_t i = 8; i < record.size(); i++) {
            char two[4];
            snprintf(two, sizeof(two), "%02x", record[i]);
            text += two;
        }
        text += "(";
        for (const std::string &child : children)
            text += child + ",";
        return text + ")";
    }
    Tables Picture()
    {
        Tables t;
        for (const auto &[index, rule] : firmware().rules) {
            const u16 target = (u16)((rule.action >> 4) & 0x3FF);
            t.rules.insert({rule.recipe, rule.header,
                            rule.action & OZUK_ACT_VSI_LIST ? firmware().vsi_lists[target] : std::set<u16>{target}});
        }
        for (const auto &[id, members] : firmware().vsi_lists)
            t.vsi_lists.insert(members);
        const OzukPkgStore::Block &rss = firmware().pkg_store().blocks[3];
        t.xlt1 = rss.xlt1;
        t.xlt2 = rss.xlt2;
        t.tcam = rss.tcam;
        t.es = rss.es;
        t.sched = firmware().sched.count(0) ? Subtree(0) : "";
        t.rl_profiles = firmware().rl_profiles.size();
        return t;
    }
};

TEST_F(OzukResetReplay, EverythingComesBackTableByTable)
{
    AddMacRules();
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), kA, 0x1800, 0), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), kB, 0x1800, 0), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_add_rss_cfg(hw(), kB, 0x61800, OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_UDP), OZUK_SUCCESS);
    port_info_100g *pi = hw()->port_info;
    ASSERT_EQ(ozuk_cfg_agg(pi, kAgg, OZUK_AGG_TYPE_AGG, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_agg_bw_lmt_per_tc(pi, kAgg, 0, OZUK_MAX_BW, 10000), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_move_vsi_to_agg(pi, kAgg, kA, 0x01), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_vsi_bw_lmt_per_tc(pi, kA, 0, OZUK_MAX_BW, 20000), OZUK_SUCCESS);
    const Tables before = Picture();
    ASSERT_EQ(before.rules.size(), 3u);
    ASSERT_EQ(before.vsi_lists.size(), 1u);
    ASSERT_EQ(before.rl_profiles, 2u);
    ASSERT_FALSE(before.sched.empty());
    const OzukPkgStore::Block loaded = [&] {
        OzukPkgStore fresh;
        fresh.active = firmware().pkg_store().active;
        fresh.ForgetUpdates();
        return fresh.blocks[3];
    }();
    ASSERT_NE(before.tcam, loaded.tcam) << "the configurations wrote profiles";
    ASSERT_NE(before.xlt2, loaded.xlt2) << "and VSI groups";

    firmware().ForgetAfterReset();
    const Tables forgotten = Picture();
    EXPECT_TRUE(forgotten.rules.empty());
    EXPECT_EQ(forgotten.tcam, loaded.tcam);
    EXPECT_EQ(forgotten.xlt2, loaded.xlt2);
    EXPECT_EQ(forgotten.sched, "") << "until the default topology is asked for again";
    EXPECT_EQ(forgotten.rl_profiles, 0u);

    // The host after a reset: the port tree and the classification mirror
    // built anew, its bookkeeping kept; then the replay.
    ozuk_sched_clear_port(pi);
    BuildPort();
    ozuk_clear_hw_tbls(hw());
    ozuk_fill_blk_tbls(hw());
    for (u16 handle : kHandles)
        ASSERT_EQ(ozuk_replay_vsi(hw(), handle), OZUK_SUCCESS) << handle;
    ozuk_replay_post(hw());
    const Tables after = Picture();
    EXPECT_TRUE(after.rules == before.rules) << "the rule table";
    EXPECT_TRUE(after.vsi_lists == before.vsi_lists) << "the VSI lists";
    EXPECT_EQ(after.xlt1, before.xlt1);
    EXPECT_EQ(after.xlt2, before.xlt2) << "the VSI groups";
    EXPECT_EQ(after.tcam, before.tcam) << "the RSS profiles' TCAM entries";
    EXPECT_EQ(after.es, before.es) << "their extraction sequences";
    EXPECT_EQ(after.sched, before.sched) << "the aggregator with its VSI and both limits";
    EXPECT_EQ(after.rl_profiles, before.rl_profiles);
}

} // namespace
