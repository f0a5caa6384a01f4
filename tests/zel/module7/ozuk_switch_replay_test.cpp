// Filter replay after the peer forgot its rules: every VSI replayed (a
// one-VSI VLAN rule through the VLAN path, with a prune list again), the
// peer's rules and lists back as they were, a handle no rule names
// replaying nothing; replay of everything at once; and the switch dumps.
#include <algorithm>
#include <cstring>
#include <set>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_filters.h"
#include "zel/adapters/module7/ozuk_switch_replay.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"

namespace {

using zkt::sim::OzukFirmware;

class OzukSwitchReplay : public zkt::test::OzukOpenedTest {
protected:
    static constexpr u16 kA = 1, kB = 2;
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({0, kA, kB});
        ozuk_list list;
        ozuk_list_init_head(&list);
        auto push = [&](u32 lookup, u16 handle, u8 tail) {
            auto *r = static_cast<ozuk_filter_request *>(ozuk_calloc(hw(), 1, sizeof(ozuk_filter_request)));
            r->filter = {};
            r->filter.lookup_type = lookup;
            r->filter.filt_act = OZUK_FWD_TO_VSI;
            r->filter.source_id = OZUK_SRC_ID_VSI;
            r->filter.fw_act_flag = OZUK_FLTR_TX;
            r->filter.vsi_handle = handle;
            const u8 mac[6] = {0x00, 0x1B, 0x21, 0x00, 0x00, tail};
            if (lookup == OZUK_SW_LKUP_VLAN)
                r->filter.l_data.vlan_id = tail;
            else
                memcpy(r->filter.l_data.mac_addr, mac, 6);
            ozuk_list_add(&r->list_entry, &list);
        };
        push(OZUK_SW_LKUP_MAC, kA, 1);
        push(OZUK_SW_LKUP_MAC, kB, 2);
        ASSERT_EQ(ozuk_add_mac(hw(), &list), OZUK_SUCCESS);
        ozuk_free_fltr_requests(hw(), &list);
        push(OZUK_SW_LKUP_VLAN, kA, 42); // one VSI, with its prune list
        push(OZUK_SW_LKUP_VLAN, kB, 43); // A and B on one prune list
        push(OZUK_SW_LKUP_VLAN, kA, 43);
        push(OZUK_SW_LKUP_VLAN, kA, 44); // shares VLAN 42's prune list
        ASSERT_EQ(ozuk_add_vlan(hw(), &list), OZUK_SUCCESS);
        ozuk_free_fltr_requests(hw(), &list);
        before_ = Picture();
        firmware().ClearCommands();
    }
    // The peer's rules by recipe and header with the VSIs each reaches, and
    // its VSI and prune lists by their members.
    struct PeerPicture {
        std::multiset<std::tuple<u16, std::vector<u8>, std::set<u16>>> rules;
        std::multiset<std::set<u16>> vsi_lists, prune_lists;
        bool operator==(const PeerPicture &) const = default;
    };
    PeerPicture Picture()
    {
        PeerPicture p;
        for (const auto &[index, rule] : firmware().rules) {
            const u16 target = (u16)((rule.action >> 4) & 0x3FF);
            std::set<u16> reached = {target};
            if (rule.action & OZUK_ACT_VSI_LIST)
                reached = firmware().vsi_lists[target];
            p.rules.insert({rule.recipe, rule.header, reached});
        }
        for (const auto &[id, members] : firmware().vsi_lists)
            p.vsi_lists.insert(members);
        for (const auto &[id, members] : firmware().prune_lists)
            p.prune_lists.insert(members);
        return p;
    }
    void ForgetRules()
    {
        firmware().rules.clear();
        firmware().vsi_lists.clear();
        firmware().prune_lists.clear();
    }
    PeerPicture before_;
};

TEST_F(OzukSwitchReplay, EveryVsiReplayedBringsThePeerBack)
{
    // VLANs 42 and 44 share one prune list: replaying the first of them must
    // not take the VSI from the list the second one is replayed from.
    ASSERT_EQ(before_.prune_lists.size(), 2u);
    ASSERT_EQ(before_.rules.size(), 5u);
    ForgetRules();
    ASSERT_TRUE(ozuk_is_vsi_valid(hw(), 0));
    ASSERT_EQ(ozuk_replay_vsi(hw(), 0), OZUK_SUCCESS);
    // Handle 9 is named by no rule: nothing is sent.
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_replay_vsi_all_fltr(hw(), 9), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().commands().empty());
    for (u16 handle : {kA, kB})
        ASSERT_EQ(ozuk_replay_vsi(hw(), handle), OZUK_SUCCESS) << handle;
    ozuk_replay_post(hw());
    EXPECT_TRUE(Picture() == before_);
    EXPECT_EQ(firmware().prune_lists.size(), 2u) << "the one-VSI VLAN rule went through the VLAN path";
    for (u32 r = 0; r < OZUK_MAX_RECIPES; r++)
        EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->recipe_list[r].filt_replay_rules));
    EXPECT_EQ(ozuk_replay_vsi(hw(), 700), OZUK_ERR_PARAM);
}

TEST_F(OzukSwitchReplay, ReplayListsFreedForTheSwitchGiven)
{
    // The first VSI replay moves every recipe's rules to its replay list.
    ForgetRules();
    ASSERT_EQ(ozuk_replay_vsi(hw(), 0), OZUK_SUCCESS);
    auto replay_entries = [&] {
        size_t entries = 0;
        for (u32 r = 0; r < OZUK_MAX_RECIPES; r++) {
            const ozuk_list *head = &hw()->switch_state->recipe_list[r].filt_replay_rules;
            for (const ozuk_list *at = head->next; at && at != head; at = at->next)
                entries++;
        }
        return entries;
    };
    ASSERT_GT(replay_entries(), 0u);
    ozuk_rm_sw_replay_rule_info(hw(), nullptr);
    EXPECT_GT(replay_entries(), 0u) << "no switch, nothing freed";
    ozuk_rm_sw_replay_rule_info(hw(), hw()->switch_state);
    EXPECT_EQ(replay_entries(), 0u);
}

TEST_F(OzukSwitchReplay, EverythingAtOnce)
{
    ForgetRules();
    ASSERT_EQ(ozuk_replay_all_fltr(hw()), OZUK_SUCCESS);
    EXPECT_TRUE(Picture() == before_);
    EXPECT_EQ(firmware().rules.size(), 5u) << "both VLAN rules of the shared prune list are back";
}

TEST_F(OzukSwitchReplay, Dumps)
{
    std::string log = DebugOutput(0x40, [&] { ozuk_dump_sw_rules(hw(), 5); });
    EXPECT_NE(log.find("\tDump for this lookup type hasn't been implemented yet\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dump MAC"), std::string::npos);
    log = DebugOutput(0x40, [&] { ozuk_dump_sw_rules(hw(), OZUK_SW_LKUP_MAC); });
    EXPECT_NE(log.find("\tDump MAC hash list of lookup type 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tmac: 00:1b:21:00:00:02, vsi_count = 1, fw_act_flag = 2, lb_en = 1"), std::string::npos)
        << log;
    log = DebugOutput(0x40, [&] { ozuk_dump_sw_rules(hw(), OZUK_SW_LKUP_VLAN); });
    EXPECT_NE(log.find("\tvlan_id = 42, vsi_count = 1, vsi_list_id = "), std::string::npos) << log;
    EXPECT_NE(log.find("\tvlan_id = 43, vsi_count = 2, vsi_list_id = "), std::string::npos) << log;

    log = DebugOutput(0x40, [&] { EXPECT_EQ(ozuk_dump_sw_cfg(hw()), OZUK_SUCCESS); });
    EXPECT_NE(log.find("\tphy_port = 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tvsi_num = 8\n"), std::string::npos) << log;
    firmware().default_vsi_type = 3;
    log = DebugOutput(0x40, [&] { EXPECT_EQ(ozuk_dump_sw_cfg(hw()), OZUK_ERR_CFG); });
    EXPECT_NE(log.find("\tincorrect vsi/port type\n"), std::string::npos) << log;
}

} // namespace
