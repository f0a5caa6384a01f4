// Advanced switch rules on the simulated function with a package's switch
// field vectors: a rule's recipe made and shared, the sample packet carrying
// the rule's values as the rule header, a second VSI turning the rule into a
// VSI-list rule and back, chains of recipes with result indexes, tunnel
// rules with the open port, and what is refused.
#include <set>
#include <tuple>

#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module7/ozuk_adv_rule.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_switch_replay.h"
#include "zel/adapters/module7/ozuk_tunnel.h"

namespace {

using namespace zkt::test::pkg;

// Profile 0 (no tunnel): outer IPv6 words 0-19, UDP 20-21, TCP 22-23,
// outer IPv4 24-39. Profile 1 (UDP tunnel): the tunnel word, outer IPv4
// 1-10, UDP 11-12. Each profile has `free_words` free words from word 40.
std::vector<u8> AdvFieldVectors(u8 free_words)
{
    std::vector<u8> data(4, 0);
    Put16(data, 0, 2);
    auto word = [&](u8 prot, u16 off) {
        data.push_back(prot);
        data.push_back((u8)off);
        data.push_back((u8)(off >> 8));
        data.push_back(0);
    };
    auto free_tail = [&] {
        for (u8 w = 40; w < 48; w++)
            w < 40 + free_words ? word(0xFF, 0x1FF) : word(0, 0);
    };
    for (u16 w = 0; w < 20; w++)
        word(40, (u16)(2 * w));
    word(53, 0), word(53, 2), word(49, 0), word(49, 2);
    for (u16 w = 0; w < 16; w++)
        word(32, (u16)(2 * w));
    free_tail();
    word(52, 12);
    for (u16 w = 0; w < 10; w++)
        word(32, (u16)(2 * w));
    word(53, 0), word(53, 2);
    for (u16 w = 13; w < 40; w++)
        word(0, 0);
    free_tail();
    return data;
}

ozuk_adv_lookup Lookup(u32 type, std::initializer_list<std::pair<u8, u16>> words, u16 mask = 0xFFFF)
{
    ozuk_adv_lookup l = {};
    l.type = type;
    for (const auto &[w, value] : words) {
        l.header_bytes[w] = value;
        l.mask_bytes[w] = mask;
    }
    return l;
}

// Stored in packet byte order: the value's bytes as they stand in memory.
u16 Net(u16 v)
{
    return (u16)(v >> 8 | v << 8);
}

class OzukAdvRules : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        std::vector<Section> sections = {{16, AdvFieldVectors(free_words_)}};
        if (tunnel_labels_) {
            // PF 0's VXLAN entry of the boost TCAM, named by its label.
            sections.push_back({OZUK_SID_LBL_BOOST_TCAM, NamedLabels({{10, "TNL_VXLAN_PF0"}})});
            sections.push_back({OZUK_SID_BOOST_TCAM, BoostTcam({10})});
        }
        const std::vector<u8> image = Package({Buffer(sections)});
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw(), image.data(), (u32)image.size()), OZUK_SUCCESS);
        AddPooledVsis({kA, kB});
    }
    static ozuk_adv_rule_args Args(u16 handle, u32 tunnel = 0)
    {
        ozuk_adv_rule_args args = {};
        args.tunnel_kind = tunnel;
        args.rule_action.filt_act = OZUK_FWD_TO_VSI;
        args.rule_action.vsi_handle = handle;
        args.priority = 5;
        args.rx = 1;
        return args;
    }
    s32 Add(const std::vector<ozuk_adv_lookup> &l, u16 handle, ozuk_rule_ids *ids = nullptr, u32 tunnel = 0)
    {
        ozuk_adv_rule_args args = Args(handle, tunnel);
        return ozuk_add_adv_rule(hw(), l.data(), (u16)l.size(), &args, ids);
    }
    s32 Remove(const std::vector<ozuk_adv_lookup> &l, u16 handle)
    {
        const ozuk_adv_rule_args args = Args(handle);
        return ozuk_rem_adv_rule(hw(), l.data(), (u16)l.size(), &args);
    }
    u16 Vsi(u16 handle) { return ozuk_get_hw_vsi_num(hw(), handle); }
    const zkt::sim::OzukFirmware::Rule &PeerRule(u16 id) { return firmware().rules.at(id); }
    static constexpr u16 kA = 1, kB = 2;
    u8 free_words_ = 8;
    bool tunnel_labels_ = false;
};

// A package whose labels name a VXLAN boost TCAM entry of this PF.
class OzukAdvTunnelRules : public OzukAdvRules {
protected:
    OzukAdvTunnelRules() { tunnel_labels_ = true; }
};

// IPv6 source words 4-6 and the UDP destination port.
std::vector<u8> ExpectedUdpIpv6Header()
{
    std::vector<u8> p(64, 0);
    p[12] = 0x86, p[13] = 0xDD;
    const u8 ip[] = {0x60, 0, 0, 0, 0, 0x08, 0x11, 0};
    std::copy(std::begin(ip), std::end(ip), p.begin() + 14);
    p[14 + 8] = 0x20, p[14 + 9] = 0x01; // word 4
    p[14 + 10] = 0x0D, p[14 + 11] = 0xB8;
    p[14 + 12] = 0x00, p[14 + 13] = 0x07;
    p[54 + 2] = 0x12, p[54 + 3] = 0x34; // destination port
    p[58] = 0x00, p[59] = 0x08;
    return p;
}

const std::vector<ozuk_adv_lookup> kUdpIpv6 = {
    Lookup(OZUK_IPV6_OFOS, {{4, Net(0x2001)}, {5, Net(0x0DB8)}, {6, Net(0x0007)}}),
    Lookup(OZUK_UDP_ILOS, {{1, Net(0x1234)}}),
};

TEST_F(OzukAdvRules, RuleMakesItsRecipeAndCarriesTheSamplePacket)
{
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(kUdpIpv6, kA, &ids), OZUK_SUCCESS);
    EXPECT_GE(ids.recipe_id, 10) << "a recipe of its own after the firmware's";
    EXPECT_EQ(ids.vsi_handle, kA);
    const auto &recipe = firmware().recipes.at((u8)ids.recipe_id);
    EXPECT_EQ(recipe[16], 0x80 | ids.recipe_id) << "one group: a root";
    EXPECT_EQ(recipe[17], 0) << "the switch ID word";
    EXPECT_EQ(std::vector<u8>(recipe.begin() + 18, recipe.begin() + 22), (std::vector<u8>{4, 5, 6, 21}));
    EXPECT_EQ(recipe[37], 5) << "the rule's priority";
    EXPECT_EQ(firmware().profile_recipes[0], 1ull << ids.recipe_id) << "mapped to the plain profile";
    EXPECT_EQ(firmware().profile_recipes[1], 0u) << "not to the tunnel profile";

    const auto &rule = PeerRule(ids.rule_id);
    EXPECT_EQ(rule.type, OZUK_RULE_LKUP_RX);
    EXPECT_EQ(rule.recipe, ids.recipe_id);
    EXPECT_EQ(rule.source, hw()->port_info->lport);
    EXPECT_EQ(rule.action, (u32)Vsi(kA) << 4 | 0x2000C);
    EXPECT_EQ(rule.header, ExpectedUdpIpv6Header());

    // The same words with other masks: the same recipe, another rule.
    std::vector<ozuk_adv_lookup> masked = kUdpIpv6;
    masked[1].mask_bytes[1] = Net(0xFF00);
    ozuk_rule_ids other = {};
    const size_t recipes = firmware().recipes.size();
    ASSERT_EQ(Add(masked, kB, &other), OZUK_SUCCESS);
    EXPECT_EQ(other.recipe_id, ids.recipe_id);
    EXPECT_NE(other.rule_id, ids.rule_id);
    EXPECT_EQ(firmware().recipes.size(), recipes);
    EXPECT_EQ(PeerRule(other.rule_id).header[54 + 2], 0x12) << "only the masked byte";
    EXPECT_EQ(PeerRule(other.rule_id).header[54 + 3], 0x00);
}

TEST_F(OzukAdvRules, SecondVsiMakesAListRuleThatKeepsItsHeader)
{
    ozuk_rule_ids first = {}, second = {};
    ASSERT_EQ(Add(kUdpIpv6, kA, &first), OZUK_SUCCESS);
    const auto before = PeerRule(first.rule_id);
    ASSERT_EQ(Add(kUdpIpv6, kB, &second), OZUK_SUCCESS);
    EXPECT_EQ(second.rule_id, first.rule_id) << "the same rule";
    EXPECT_EQ(second.vsi_handle, kB);
    ASSERT_EQ(firmware().rules.size(), 1u);
    const auto &rule = PeerRule(first.rule_id);
    EXPECT_TRUE(rule.action & OZUK_ACT_VSI_LIST);
    const u16 list = (u16)(rule.action >> 4 & 0x3FF);
    EXPECT_EQ(firmware().vsi_lists.at(list), (std::set<u16>{Vsi(kA), Vsi(kB)}));
    // The update carries the rule's recipe, source, direction and packet.
    EXPECT_EQ(rule.header, before.header);
    EXPECT_EQ(rule.recipe, before.recipe);
    EXPECT_EQ(rule.source, before.source);
    EXPECT_EQ(rule.type, before.type);
    EXPECT_EQ(Add(kUdpIpv6, kB), OZUK_SUCCESS) << "a VSI already listed";

    ASSERT_EQ(Remove(kUdpIpv6, kA), OZUK_SUCCESS);
    EXPECT_EQ(PeerRule(first.rule_id).action, (u32)Vsi(kB) << 4 | 0x2000C) << "back to the one VSI";
    EXPECT_EQ(PeerRule(first.rule_id).header, before.header);
    EXPECT_EQ(firmware().vsi_lists.count(list), 0u) << "the list freed";
    ASSERT_EQ(Remove(kUdpIpv6, kB), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
    EXPECT_EQ(Remove(kUdpIpv6, kB), OZUK_SUCCESS) << "no such rule";
    EXPECT_TRUE(ozuk_list_empty(&ozuk_recipe_of(hw(), first.recipe_id)->filt_rules));
}

TEST_F(OzukAdvRules, RemovalByIdAndForAVsi)
{
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(kUdpIpv6, kA, &ids), OZUK_SUCCESS);
    ASSERT_EQ(Add(kUdpIpv6, kB), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_rem_adv_rule_for_vsi(hw(), kA), OZUK_SUCCESS);
    EXPECT_EQ(PeerRule(ids.rule_id).action, (u32)Vsi(kB) << 4 | 0x2000C);
    ozuk_rule_ids unknown = ids;
    unknown.rule_id = (u16)(ids.rule_id + 1);
    EXPECT_EQ(ozuk_rem_adv_rule_by_id(hw(), &unknown), OZUK_ERR_PARAM);
    unknown = {63, 0, kB};
    EXPECT_EQ(ozuk_rem_adv_rule_by_id(hw(), &unknown), OZUK_ERR_PARAM) << "a recipe never made";
    ids.vsi_handle = kB;
    ASSERT_EQ(ozuk_rem_adv_rule_by_id(hw(), &ids), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
}

TEST_F(OzukAdvRules, FiveWordsMakeAChainWithAResultPerGroup)
{
    const std::vector<ozuk_adv_lookup> five = {
        Lookup(OZUK_IPV6_OFOS, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {8, 5}}),
    };
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(five, kA, &ids), OZUK_SUCCESS);
    const auto &root = firmware().recipes.at((u8)ids.recipe_id);
    EXPECT_EQ(root[16], 0x80 | ids.recipe_id);
    EXPECT_EQ(root[18], 40) << "the first group's result index: the first free word";
    EXPECT_EQ(root[19], 41);
    EXPECT_EQ(root[20], 0x80);
    u64 set = 0;
    for (unsigned i = 0; i < 8; i++)
        set |= (u64)root[4 + i] << (8 * i);
    EXPECT_EQ(__builtin_popcountll(set), 3) << "two groups and the root";
    for (u8 id = 0; id < 64; id++) {
        if (!(set & (1ull << id)) || id == ids.recipe_id)
            continue;
        const auto &sub = firmware().recipes.at(id);
        EXPECT_EQ(sub[16], 0) << "not a root";
        EXPECT_TRUE(sub[32] & 0x80) << "a result";
    }
    EXPECT_EQ(firmware().profile_recipes[0], set);
    const ozuk_recipe_record &r = *ozuk_recipe_of(hw(), ids.recipe_id);
    EXPECT_TRUE(r.multi_recipe);
    EXPECT_EQ(r.result_slots, (1ull << 40) | (1ull << 41));
    // The same words again reuse the chain.
    const size_t recipes = firmware().recipes.size();
    ozuk_rule_ids again = {};
    ASSERT_EQ(Add(five, kB, &again), OZUK_SUCCESS);
    EXPECT_EQ(again.recipe_id, ids.recipe_id);
    EXPECT_EQ(firmware().recipes.size(), recipes);
}

TEST_F(OzukAdvTunnelRules, TunnelRuleWritesTheOpenPortIntoItsPacket)
{
    const std::vector<ozuk_adv_lookup> vxlan = {
        Lookup(OZUK_IPV4_OFOS, {{8, Net(0xC0A8)}, {9, Net(0x0001)}}),
        Lookup(OZUK_UDP_ILOS, {{1, Net(53)}}),
    };
    ASSERT_EQ(hw()->tunnels.count, 1) << "the package's label gave a tunnel slot";
    EXPECT_EQ(Add(vxlan, kA, nullptr, 2), OZUK_ERR_CFG) << "no open tunnel port";
    // The port opened through the package's boost TCAM entry.
    ASSERT_EQ(ozuk_create_tunnel(hw(), OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    const std::vector<u8> &entry = firmware().pkg_store().boost_tcam[OZUK_SID_BOOST_TCAM][10];
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry[4 + 35], 0xB5);
    EXPECT_EQ(entry[4 + 36], 0x12);
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(vxlan, kA, &ids, 2), OZUK_SUCCESS);
    EXPECT_EQ(firmware().profile_recipes[1], 1ull << ids.recipe_id) << "the tunnel profile only";
    EXPECT_EQ(firmware().profile_recipes[0], 0u);
    const std::vector<u8> &h = PeerRule(ids.rule_id).header;
    ASSERT_EQ(h.size(), 92u);
    EXPECT_EQ(h[34 + 2], 0x12);
    EXPECT_EQ(h[34 + 3], 0xB5) << "port 4789 big-endian";
    EXPECT_EQ(h[14 + 16], 0xC0);
    EXPECT_EQ(h[14 + 19], 0x01);
    EXPECT_EQ(h[84 + 3], 53) << "the inner UDP destination";
    ASSERT_EQ(ozuk_rem_adv_rule(hw(), vxlan.data(), 2, std::array<ozuk_adv_rule_args, 1>{Args(kA, 2)}.data()),
              OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
    // With the port closed again a tunnel rule has no port to match.
    ASSERT_EQ(ozuk_destroy_tunnel(hw(), 4789, false), OZUK_SUCCESS);
    EXPECT_EQ(Add(vxlan, kA, nullptr, 2), OZUK_ERR_CFG);
}

TEST_F(OzukAdvRules, RefusedRules)
{
    ozuk_adv_lookup all = {};
    all.type = OZUK_IPV6_OFOS;
    for (u16 w = 0; w < 20; w++)
        all.mask_bytes[w] = 0xFFFF;
    const ozuk_adv_lookup one_more = Lookup(OZUK_UDP_ILOS, {{1, 1}});
    struct Case {
        const char *name;
        std::vector<ozuk_adv_lookup> lookups;
        u32 action;
        u16 handle;
        s32 status;
    };
    const Case kCases[] = {
        {"no lookup", {}, OZUK_FWD_TO_VSI, kA, OZUK_ERR_PARAM},
        {"21 words", {all, one_more}, OZUK_FWD_TO_VSI, kA, OZUK_ERR_PARAM},
        {"type 15", {Lookup(OZUK_PROTOCOL_LAST, {{0, 1}})}, OZUK_FWD_TO_VSI, kA, OZUK_ERR_CFG},
        {"only zero masks", {one_more, Lookup(OZUK_IPV6_OFOS, {{0, 1}}, 0)}, OZUK_FWD_TO_VSI, kA, OZUK_ERR_CFG},
        {"a VSI-list action", kUdpIpv6, OZUK_FWD_TO_VSI_LIST, kA, OZUK_ERR_CFG},
        {"an unknown VSI", kUdpIpv6, OZUK_FWD_TO_VSI, 77, OZUK_ERR_PARAM},
        {"a protocol no profile has", {Lookup(OZUK_MAC_IL, {{0, 1}, {1, 1}})}, OZUK_FWD_TO_VSI, kA, OZUK_ERR_CFG},
        // Five groups do not fit the root's four lookups: refused before
        // any recipe is made.
        {"17 words", {Lookup(OZUK_IPV6_OFOS, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
                                               {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}})},
         OZUK_FWD_TO_VSI, kA, OZUK_ERR_MAX_LIMIT},
    };
    for (const Case &c : kCases) {
        const size_t recipes = firmware().recipes.size();
        ozuk_adv_rule_args args = Args(c.handle);
        args.rule_action.filt_act = c.action;
        EXPECT_EQ(ozuk_add_adv_rule(hw(), c.lookups.data(), (u16)c.lookups.size(), &args, nullptr), c.status)
            << c.name;
        EXPECT_EQ(firmware().recipes.size(), recipes) << c.name << ": no recipe made";
    }
    ozuk_adv_rule_args args = Args(kA);
    EXPECT_EQ(ozuk_rem_adv_rule(hw(), kUdpIpv6.data(), 2, &args), OZUK_ERR_PARAM) << "no recipe for the words";
}

// After the firmware forgot its switch state, the VSI replay brings back
// the recipes, their profile maps, the rules and their VSI lists.
TEST_F(OzukAdvRules, ReplayAfterAResetBringsThePeerBack)
{
    const std::vector<ozuk_adv_lookup> five = {
        Lookup(OZUK_IPV6_OFOS, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {8, 5}}),
    };
    AddPooledVsis({0}); // the replay starts with handle 0
    ASSERT_EQ(Add(kUdpIpv6, kA), OZUK_SUCCESS);
    ASSERT_EQ(Add(kUdpIpv6, kB), OZUK_SUCCESS);
    ASSERT_EQ(Add(five, kB), OZUK_SUCCESS);
    using RuleView = std::tuple<u16, u16, u16, std::vector<u8>, std::set<u16>>;
    const auto picture = [&] {
        std::multiset<RuleView> rules;
        for (const auto &[index, rule] : firmware().rules) {
            const u16 target = (u16)(rule.action >> 4 & 0x3FF);
            const std::set<u16> reached =
                rule.action & OZUK_ACT_VSI_LIST ? firmware().vsi_lists.at(target) : std::set<u16>{target};
            rules.insert({rule.type, rule.recipe, rule.source, rule.header, reached});
        }
        return std::make_tuple(rules, firmware().recipes, firmware().profile_recipes);
    };
    const auto before = picture();
    ASSERT_EQ(std::get<0>(before).size(), 2u);
    firmware().ForgetSwitch();
    for (u16 handle : {(u16)0, kA, kB})
        ASSERT_EQ(ozuk_replay_vsi(hw(), handle), OZUK_SUCCESS) << handle;
    ozuk_replay_post(hw());
    const auto after = picture();
    EXPECT_TRUE(std::get<0>(after) == std::get<0>(before)) << "the rules and their VSIs";
    EXPECT_TRUE(std::get<1>(after) == std::get<1>(before)) << "the recipes";
    EXPECT_EQ(std::get<2>(after), std::get<2>(before)) << "the profiles' recipe sets";
    for (u32 r = 0; r < OZUK_MAX_RECIPES; r++)
        EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->recipe_list[r].filt_replay_rules));
    // The replayed rules are known again: removing them empties the table.
    ASSERT_EQ(Remove(kUdpIpv6, kA), OZUK_SUCCESS);
    ASSERT_EQ(Remove(kUdpIpv6, kB), OZUK_SUCCESS);
    ASSERT_EQ(Remove(five, kB), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
}

// A rule that drops or goes to a queue takes no second VSI, and a second
// rule of the same words that drops or goes to a queue does not join a VSI
// rule: both give -2 and leave the rule as it was. A drop is refused too,
// although the joining rules name only queue actions for the newcomer: as
// a VSI it would turn the drop into forwarding.
TEST_F(OzukAdvRules, JoiningARuleOfAnotherKindOfAction)
{
    struct Case {
        const char *name;
        u32 existing, added;
    };
    const Case kCases[] = {
        {"a VSI rule, then a drop", OZUK_FWD_TO_VSI, OZUK_DROP_PACKET},
        {"a VSI rule, then a queue", OZUK_FWD_TO_VSI, OZUK_FWD_TO_Q},
        {"a VSI rule, then a queue group", OZUK_FWD_TO_VSI, OZUK_FWD_TO_QGRP},
        {"a drop, then a VSI", OZUK_DROP_PACKET, OZUK_FWD_TO_VSI},
        {"a queue, then a VSI", OZUK_FWD_TO_Q, OZUK_FWD_TO_VSI},
    };
    for (const Case &c : kCases) {
        ozuk_adv_rule_args args = Args(kA);
        args.rule_action.filt_act = c.existing;
        ozuk_rule_ids first = {}, second = {};
        ASSERT_EQ(ozuk_add_adv_rule(hw(), kUdpIpv6.data(), 2, &args, &first), OZUK_SUCCESS) << c.name;
        const u32 action = PeerRule(first.rule_id).action;
        args = Args(kB);
        args.rule_action.filt_act = c.added;
        EXPECT_EQ(ozuk_add_adv_rule(hw(), kUdpIpv6.data(), 2, &args, &second), OZUK_ERR_NOT_IMPL) << c.name;
        EXPECT_EQ(second.rule_id, first.rule_id) << c.name << ": the query names the rule";
        EXPECT_EQ(PeerRule(first.rule_id).action, action) << c.name;
        EXPECT_TRUE(firmware().vsi_lists.empty()) << c.name;
        ASSERT_EQ(ozuk_rem_adv_rule_by_id(hw(), &first), OZUK_SUCCESS) << c.name;
        EXPECT_TRUE(firmware().rules.empty()) << c.name;
    }
}

// A VSI rule the firmware took but whose forwarding update it refused is
// taken out of the switch again: left there it would forward with no record
// to remove it by, and a later add of the same words would not find it.
// The same holds for the VSI list a refused join made.
TEST_F(OzukAdvRules, ARefusedForwardingUpdateLeavesNoRuleBehind)
{
    zkt::sim::QueueFault fault;
    fault.return_code = 5;
    Model(0).faults().Arm(OZUK_AQC_UPDATE_SW_RULES, fault);
    ozuk_rule_ids ids = {};
    EXPECT_NE(Add(kUdpIpv6, kA, &ids), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty()) << "no orphan rule in the switch";
    ASSERT_EQ(Add(kUdpIpv6, kA, &ids), OZUK_SUCCESS) << "the same words again";
    EXPECT_EQ(firmware().rules.size(), 1u);
    // A second VSI whose switch to the list is refused: the list made for
    // it goes again and the rule keeps forwarding to its one VSI.
    const u32 action = PeerRule(ids.rule_id).action;
    Model(0).faults().Arm(OZUK_AQC_UPDATE_SW_RULES, fault);
    EXPECT_NE(Add(kUdpIpv6, kB), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().vsi_lists.empty()) << "no orphan VSI list";
    EXPECT_EQ(PeerRule(ids.rule_id).action, action);
    // Without memory for the list's map the rule goes back to its one VSI
    // too: a list rule without its map could never be removed.
    {
        zkt::sim::HeapShortage shortage(sizeof(ozuk_vsi_list_map));
        EXPECT_EQ(Add(kUdpIpv6, kB), OZUK_ERR_NO_MEMORY);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_TRUE(firmware().vsi_lists.empty());
    EXPECT_EQ(PeerRule(ids.rule_id).action, action);
    ASSERT_EQ(Add(kUdpIpv6, kB), OZUK_SUCCESS) << "the second VSI again";
    EXPECT_EQ(firmware().vsi_lists.size(), 1u);
    ASSERT_EQ(Remove(kUdpIpv6, kA), OZUK_SUCCESS);
    ASSERT_EQ(Remove(kUdpIpv6, kB), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
}

// A VSI list the rule has stopped using, which the firmware will not free,
// is only reported: kept on the rule, its map would take a later VSI into a
// list the rule does not forward to.
TEST_F(OzukAdvRules, AListTheFirmwareKeepsIsDroppedFromTheRule)
{
    constexpr u16 kC = 3;
    AddPooledVsis({kC});
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(kUdpIpv6, kA, &ids), OZUK_SUCCESS);
    ASSERT_EQ(Add(kUdpIpv6, kB), OZUK_SUCCESS);
    zkt::sim::QueueFault refused;
    refused.return_code = 5;
    Model(0).faults().Arm(OZUK_AQC_FREE_RES, refused);
    s32 status = 0;
    const std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] { status = Remove(kUdpIpv6, kB); });
    EXPECT_EQ(status, OZUK_SUCCESS);
    EXPECT_NE(log.find("Failed to remove VSI list"), std::string::npos);
    EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->vsi_list_map_head));
    ASSERT_EQ(Add(kUdpIpv6, kC), OZUK_SUCCESS);
    const u32 action = PeerRule(ids.rule_id).action;
    ASSERT_TRUE(action & 0x4000) << std::hex << action;
    EXPECT_EQ(firmware().vsi_lists.at((u16)(action >> 4 & 0x3FF)), (std::set<u16>{Vsi(kA), Vsi(kC)}));
    ASSERT_EQ(Remove(kUdpIpv6, kA), OZUK_SUCCESS);
    ASSERT_EQ(Remove(kUdpIpv6, kC), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
}

// A chain's sub-recipe extracts four words of its own but is no root: a
// rule naming it would never be matched. When the recipes are read back
// from the firmware (the firmware keeps them while the program forgets
// its own records), a rule of exactly those four words gets a root.
TEST_F(OzukAdvRules, ARuleNeverLandsOnASubRecipeReadBack)
{
    const std::vector<ozuk_adv_lookup> five = {
        Lookup(OZUK_IPV6_OFOS, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 5}}),
    };
    const std::vector<ozuk_adv_lookup> first_group = {
        Lookup(OZUK_IPV6_OFOS, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}),
    };
    ASSERT_EQ(Add(five, kA), OZUK_SUCCESS);
    ozuk_forget_adv_recipes(hw());
    ozuk_rule_ids ids = {};
    ASSERT_EQ(Add(first_group, kB, &ids), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().recipes.at((u8)ids.recipe_id)[16] & 0x80) << "recipe " << ids.recipe_id << " is a root";
    EXPECT_EQ(PeerRule(ids.rule_id).recipe, ids.recipe_id);
}

class OzukAdvRulesOneFreeWord : public OzukAdvRules {
protected:
    OzukAdvRulesOneFreeWord() { free_words_ = 1; }
};

TEST_F(OzukAdvRulesOneFreeWord, TwoGroupsNeedTwoResultSlots)
{
    const std::vector<ozuk_adv_lookup> five = {
        Lookup(OZUK_IPV6_OFOS, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {8, 5}}),
    };
    const size_t recipes = firmware().recipes.size();
    EXPECT_EQ(Add(five, kA), OZUK_ERR_MAX_LIMIT);
    EXPECT_EQ(firmware().recipes.size(), recipes);
    EXPECT_EQ(Add(kUdpIpv6, kA), OZUK_SUCCESS) << "one group needs no result";
}

} // namespace
