// The 100-gigabit filter families against the peer's rule table: unicast
// MACs in bulk, VLAN rules sharing prune lists, promiscuous modes by class,
// the default VSI, and two VSIs taking every family on and off again with
// the peer and the bookkeeping agreeing after each step.
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ozuk_test_support.h"
#include "sim/blocks/queue_faults.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_filters.h"
#include "zel/adapters/module7/ozuk_switch_replay.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::OzukFirmware;

class OzukFilters : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({kA, kB});
        ozuk_list_init_head(&list_);
        // No default VSI yet (the data path's start sets one).
        hw()->port_info->default_rx_vsi = hw()->port_info->default_tx_vsi = 255;
    }
    void TearDown() override
    {
        ozuk_free_fltr_requests(hw(), &list_);
        OzukOpenedTest::TearDown();
    }
    // A request appended to the list under construction.
    ozuk_filter_info &Push(u32 lookup, u16 handle)
    {
        auto *request = static_cast<ozuk_filter_request *>(ozuk_calloc(hw(), 1, sizeof(ozuk_filter_request)));
        request->filter.lookup_type = lookup;
        request->filter.filt_act = OZUK_FWD_TO_VSI;
        request->filter.source_id = OZUK_SRC_ID_VSI;
        request->filter.fw_act_flag = OZUK_FLTR_TX;
        request->filter.vsi_handle = handle;
        ozuk_list_add(&request->list_entry, &list_);
        return request->filter;
    }
    ozuk_filter_info &PushMac(u16 handle, u8 first, u16 tail)
    {
        ozuk_filter_info &f = Push(OZUK_SW_LKUP_MAC, handle);
        const u8 mac[6] = {first, 0x1B, 0x21, 0x00, (u8)(tail >> 8), (u8)tail};
        memcpy(f.l_data.mac_addr, mac, 6);
        return f;
    }
    ozuk_filter_info &PushVlan(u16 handle, u16 vid)
    {
        ozuk_filter_info &f = Push(OZUK_SW_LKUP_VLAN, handle);
        f.l_data.vlan_id = vid;
        return f;
    }
    // Runs an operation on the list built so far and empties it.
    template <typename Fn> s32 Run(Fn &&fn)
    {
        const s32 status = fn(hw(), &list_);
        ozuk_free_fltr_requests(hw(), &list_);
        return status;
    }
    std::vector<u16> SentCounts(u16 opcode)
    {
        std::vector<u16> counts;
        for (const auto &request : SentTo(0, opcode))
            counts.push_back(DescGet16(request, 16));
        return counts;
    }
    u16 Vsi(u16 handle) { return ozuk_get_hw_vsi_num(hw(), handle); }
    std::set<u16> Vsis(std::initializer_list<u16> handles)
    {
        std::set<u16> numbers;
        for (u16 handle : handles)
            numbers.insert(Vsi(handle));
        return numbers;
    }
    // The peer holds exactly the rules of the bookkeeping (plus the default
    // rules the port record names), each with its recipe and action, and
    // each list rule's list holds the map's VSIs.
    void ExpectAgreement(const char *step)
    {
        SCOPED_TRACE(step);
        std::set<u16> expected;
        for (u32 lookup = 0; lookup < OZUK_MAX_RECIPES; lookup++) {
            for (ozuk_filter_record *entry : Entries(lookup)) {
                const ozuk_filter_info &f = entry->filter;
                expected.insert(f.filt_rule_id);
                ASSERT_TRUE(firmware().rules.count(f.filt_rule_id)) << "rule " << f.filt_rule_id;
                const OzukFirmware::Rule &rule = firmware().rules.at(f.filt_rule_id);
                EXPECT_EQ(rule.recipe, lookup);
                EXPECT_EQ(rule.type, f.fw_act_flag & OZUK_FLTR_TX ? 1 : 0);
                if (f.filt_act == OZUK_FWD_TO_VSI) {
                    EXPECT_EQ((rule.action >> 4) & 0x3FF, f.forward_id);
                    EXPECT_FALSE(rule.action & 0x4000);
                    continue;
                }
                ASSERT_EQ(f.filt_act, OZUK_FWD_TO_VSI_LIST);
                ASSERT_NE(entry->vsi_list_ref, nullptr);
                EXPECT_TRUE(rule.action & 0x4000);
                EXPECT_EQ((rule.action >> 4) & 0x3FF, f.forward_id);
                std::set<u16> mapped;
                for (u16 h = ozuk_find_next_bit(entry->vsi_list_ref->vsi_map, OZUK_MAX_VSI, 0); h < OZUK_MAX_VSI;
                     h = ozuk_find_next_bit(entry->vsi_list_ref->vsi_map, OZUK_MAX_VSI, h + 1))
                    mapped.insert(Vsi(h));
                const auto &lists = lookup == OZUK_SW_LKUP_VLAN ? firmware().prune_lists : firmware().vsi_lists;
                ASSERT_TRUE(lists.count(f.forward_id));
                EXPECT_EQ(lists.at(f.forward_id), mapped);
            }
        }
        const port_info_100g *pi = hw()->port_info;
        if (pi->default_rx_vsi != 255)
            expected.insert(pi->default_rx_rule);
        if (pi->default_tx_vsi != 255)
            expected.insert(pi->default_tx_rule);
        std::set<u16> held;
        for (const auto &[index, rule] : firmware().rules)
            held.insert(index);
        EXPECT_EQ(held, expected);
    }
    static constexpr u16 kA = 1, kB = 2;
    ozuk_list list_;
};

TEST_F(OzukFilters, UnicastMacsGoInBulk)
{
    for (u16 i = 0; i < 129; i++)
        PushMac(kA, 0x00, i);
    ASSERT_EQ(Run(ozuk_add_mac), OZUK_SUCCESS);
    EXPECT_EQ(SentCounts(0x02A0), (std::vector<u16>{128, 1}));
    const auto sent = firmware().commands();
    EXPECT_EQ(sent[0].buffer_in.size(), 4096u);
    EXPECT_EQ(sent[1].buffer_in.size(), 32u);
    ASSERT_EQ(Entries(OZUK_SW_LKUP_MAC).size(), 129u);
    EXPECT_EQ(firmware().rules.size(), 129u);
    ExpectAgreement("129 unicast MACs");
    ozuk_filter_record *last = Entries(OZUK_SW_LKUP_MAC).back();
    EXPECT_EQ(last->filter.l_data.mac_addr[5], 128);
    EXPECT_EQ(firmware().rules.at(last->filter.filt_rule_id).header[5], 128);
    EXPECT_EQ(firmware().rules.at(last->filter.filt_rule_id).source, Vsi(kA)) << "a transmit rule";

    // A bridge-mode change re-sends every transmit unicast rule: in VEB mode
    // unicast rules stop going to the LAN.
    const bool lan_before = firmware().rules.at(last->filter.filt_rule_id).action & 0x8;
    hw()->veb_mode = !hw()->veb_mode;
    firmware().ClearCommands();
    ASSERT_EQ(ozuk_update_sw_rule_bridge_mode(hw()), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, 0x02A1).size(), 129u);
    EXPECT_EQ((bool)(firmware().rules.at(last->filter.filt_rule_id).action & 0x8), !lan_before);
    EXPECT_EQ(lan_before, (bool)hw()->veb_mode) << "before the change VEB mode was the opposite";

    // An existing unicast MAC: -14 before any bulk command, the multicast
    // element ahead of it already added.
    firmware().ClearCommands();
    PushMac(kB, 0x01, 1);
    PushMac(kA, 0x00, 200);
    PushMac(kB, 0x00, 5);
    EXPECT_EQ(Run(ozuk_add_mac), -14);
    EXPECT_EQ(SentCounts(0x02A0), (std::vector<u16>{1}));
    EXPECT_EQ(firmware().rules.size(), 130u);

    struct Bad {
        const char *name;
        u32 lookup;
        u32 source;
        u8 first;
        u16 handle;
    } bad[] = {{"zero MAC", OZUK_SW_LKUP_MAC, OZUK_SRC_ID_VSI, 0, 0},
               {"logical-port source", OZUK_SW_LKUP_MAC, OZUK_SRC_ID_LPORT, 2, 1},
               {"wrong lookup", OZUK_SW_LKUP_MAC_VLAN, OZUK_SRC_ID_VSI, 2, 1},
               {"handle 768", OZUK_SW_LKUP_MAC, OZUK_SRC_ID_VSI, 2, 1}};
    for (const Bad &b : bad) {
        firmware().ClearCommands();
        ozuk_filter_info &f = PushMac(kA, b.first, b.handle);
        f.lookup_type = b.lookup;
        f.source_id = b.source;
        if (!b.first)
            memset(f.l_data.mac_addr, 0, 6);
        if (!strcmp(b.name, "handle 768"))
            f.vsi_handle = 768;
        EXPECT_EQ(Run(ozuk_add_mac), OZUK_ERR_PARAM) << b.name;
        EXPECT_TRUE(firmware().commands().empty()) << b.name;
    }
    // A unicast rule is removed only by its owner.
    PushMac(kB, 0x00, 7).fw_act_flag = OZUK_FLTR_TX;
    EXPECT_EQ(Run(ozuk_remove_mac), OZUK_ERR_DOES_NOT_EXIST);
    PushMac(kA, 0x00, 7);
    EXPECT_EQ(Run(ozuk_remove_mac), OZUK_SUCCESS);
    ExpectAgreement("one removed");
}

// The switch-rule glue hands each request's status back to its caller, so
// every MAC request learns its own result, the unicast ones added in bulk
// too: recorded, refused on its own, or caught by the failure that ended
// the bulk add.
TEST_F(OzukFilters, EveryMacRequestLearnsItsOwnResult)
{
    zkt::sim::QueueFault refused;
    refused.return_code = 5;
    struct Case {
        const char *name;
        std::function<void()> push;
        s32 result;
        std::vector<s32> statuses;
        u32 short_bytes = 0;
    } cases[] = {
        {"all new", [&] { PushMac(kA, 0x01, 1), PushMac(kA, 0x00, 10), PushMac(kB, 0x00, 11); }, OZUK_SUCCESS,
         {0, 0, 0}},
        {"an existing unicast MAC", [&] { PushMac(kB, 0x01, 2), PushMac(kA, 0x00, 10); }, -14, {0, -14}},
        {"a free handle", [&] { PushMac(9, 0x00, 12); }, OZUK_ERR_PARAM, {OZUK_ERR_PARAM}},
        {"the bulk add refused",
         [&] {
             PushMac(kA, 0x00, 13), PushMac(kB, 0x00, 14);
             Model(0).faults().Arm(0x02A0, refused);
         },
         OZUK_ERR_AQ_ERROR, {OZUK_ERR_AQ_ERROR, OZUK_ERR_AQ_ERROR}},
        {"no memory for the rule elements", [&] { PushMac(kA, 0x00, 15), PushMac(kA, 0x00, 16), PushMac(kB, 0x00, 17); },
         OZUK_ERR_NO_MEMORY, {OZUK_ERR_NO_MEMORY, OZUK_ERR_NO_MEMORY, OZUK_ERR_NO_MEMORY}, 3 * OZUK_RULE_LKUP_SIZE},
    };
    for (const Case &c : cases) {
        c.push();
        for (ozuk_list *at = list_.next; at != &list_; at = at->next)
            reinterpret_cast<ozuk_filter_request *>(at)->status = 77;
        s32 result;
        {
            std::optional<zkt::sim::HeapShortage> shortage;
            if (c.short_bytes)
                shortage.emplace(c.short_bytes);
            result = ozuk_add_mac(hw(), &list_);
            if (shortage) {
                EXPECT_EQ(shortage->refused(), 1u) << c.name;
            }
        }
        EXPECT_EQ(result, c.result) << c.name;
        std::vector<s32> statuses;
        for (ozuk_list *at = list_.next; at != &list_; at = at->next)
            statuses.push_back(reinterpret_cast<ozuk_filter_request *>(at)->status);
        EXPECT_EQ(statuses, c.statuses) << c.name;
        ozuk_free_fltr_requests(hw(), &list_);
    }
    EXPECT_EQ(Entries(OZUK_SW_LKUP_MAC).size(), 4u) << "the two multicast MACs and the first two unicast ones";
}

TEST_F(OzukFilters, VlanRulesSharePruneLists)
{
    PushVlan(kA, 4096);
    EXPECT_EQ(Run(ozuk_add_vlan), OZUK_ERR_PARAM);
    PushVlan(kA, 42);
    PushVlan(kA, 43);
    ASSERT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS);
    ASSERT_EQ(Entries(OZUK_SW_LKUP_VLAN).size(), 2u);
    ozuk_filter_record *v42 = Entries(OZUK_SW_LKUP_VLAN)[0], *v43 = Entries(OZUK_SW_LKUP_VLAN)[1];
    EXPECT_EQ(v42->vsi_list_ref, v43->vsi_list_ref) << "the second VLAN reuses the VSI's prune list";
    EXPECT_EQ(v42->vsi_list_ref->ref_count, 2);
    EXPECT_EQ(firmware().prune_lists.size(), 1u);
    ExpectAgreement("two VLANs, one prune list");
    // A second VSI on a rule whose list is shared: the rule gets a list of
    // its own with both VSIs; the shared list keeps serving the other rule.
    PushVlan(kB, 42);
    ASSERT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS);
    EXPECT_NE(v42->vsi_list_ref, v43->vsi_list_ref);
    EXPECT_EQ(v43->vsi_list_ref->ref_count, 1);
    EXPECT_EQ(v42->vsi_count, 2);
    EXPECT_EQ(firmware().prune_lists.at(v42->filter.forward_id), Vsis({kA, kB}));
    ExpectAgreement("VLAN 42 for both");
    PushVlan(kA, 42);
    EXPECT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS) << "already listed";
    // Removing B keeps the prune list with A; removing A removes the rule.
    PushVlan(kB, 42);
    ASSERT_EQ(Run(ozuk_remove_vlan), OZUK_SUCCESS);
    EXPECT_EQ(firmware().prune_lists.at(v42->filter.forward_id), Vsis({kA}));
    ExpectAgreement("VLAN 42 for A again");
    ozuk_remove_vsi_fltr(hw(), kA);
    EXPECT_TRUE(Entries(OZUK_SW_LKUP_VLAN).empty());
    EXPECT_TRUE(firmware().rules.empty());
    ExpectAgreement("all gone");
}

// A VLAN rule whose prune-list map cannot be allocated: the add fails with
// no memory, and neither the peer nor the bookkeeping keeps a rule that a
// later removal could not find (a list rule without its map can never be
// removed). Once memory is back the same VLANs are added and removed.
TEST_F(OzukFilters, VlanRuleWithoutItsMapIsTakenBack)
{
    const u32 map_size = sizeof(ozuk_vsi_list_map);
    ASSERT_NE(map_size, sizeof(ozuk_filter_record));
    ASSERT_NE(map_size, sizeof(ozuk_filter_request));
    // A new rule with a new prune list.
    {
        zkt::sim::HeapShortage shortage(map_size);
        PushVlan(kA, 42);
        EXPECT_EQ(Run(ozuk_add_vlan), OZUK_ERR_NO_MEMORY);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_TRUE(Entries(OZUK_SW_LKUP_VLAN).empty());
    EXPECT_TRUE(firmware().rules.empty());
    EXPECT_TRUE(firmware().prune_lists.empty());
    // A second VSI on a rule whose prune list is shared with another rule.
    PushVlan(kA, 42);
    PushVlan(kA, 43);
    ASSERT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS);
    ozuk_filter_record *v42 = Entries(OZUK_SW_LKUP_VLAN)[0];
    {
        zkt::sim::HeapShortage shortage(map_size);
        PushVlan(kB, 42);
        EXPECT_EQ(Run(ozuk_add_vlan), OZUK_ERR_NO_MEMORY);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(v42->vsi_list_ref->ref_count, 2) << "VLAN 42 stays on the shared list";
    EXPECT_EQ(v42->vsi_count, 1);
    EXPECT_EQ(firmware().prune_lists.size(), 1u) << "the new list was freed";
    ExpectAgreement("shared list kept");
    PushVlan(kB, 42);
    ASSERT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS);
    ExpectAgreement("VLAN 42 for both");
    ozuk_remove_vsi_fltr(hw(), kB);
    ozuk_remove_vsi_fltr(hw(), kA);
    EXPECT_TRUE(Entries(OZUK_SW_LKUP_VLAN).empty());
    EXPECT_TRUE(firmware().rules.empty());
}

TEST_F(OzukFilters, PromiscuousModesByClass)
{
    struct Case {
        u8 mode;
        u16 vid;
        std::vector<std::pair<u16, u8>> filters; // (type, first MAC byte) in order
    } cases[] = {
        {0x81, 7, {{1, 0x02}}},
        {0xC0, 7, {{0, 0x00}, {1, 0x00}}},
        {0x3F, 0, {{0, 0x02}, {1, 0x02}, {0, 0x03}, {1, 0x03}, {0, 0xFF}, {1, 0xFF}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        const std::map<u16, OzukFirmware::Rule> before = firmware().rules;
        ASSERT_EQ(ozuk_set_vsi_promisc(hw(), kA, c.mode, c.vid), OZUK_SUCCESS);
        std::vector<std::pair<u16, u8>> added;
        for (const auto &[index, rule] : firmware().rules) {
            if (!before.count(index)) {
                added.emplace_back(rule.type, rule.header[0]);
                EXPECT_EQ(rule.recipe, c.mode & 0xC0 ? OZUK_SW_LKUP_PROMISC_VLAN : OZUK_SW_LKUP_PROMISC);
                EXPECT_EQ(rule.source, rule.type ? Vsi(kA) : hw()->port_info->lport);
                EXPECT_EQ(((rule.header[14] & 0x0F) << 8 | rule.header[15]), c.mode & 0xC0 ? c.vid : 0);
            }
        }
        EXPECT_EQ(added, c.filters);
    }
    ExpectAgreement("promiscuous");
    u8 mode = 0;
    u16 vid = 9;
    ASSERT_EQ(ozuk_get_vsi_promisc(hw(), kA, &mode, &vid), OZUK_SUCCESS);
    EXPECT_EQ(mode, 0x3F);
    EXPECT_EQ(vid, 0);
    ASSERT_EQ(ozuk_get_vsi_vlan_promisc(hw(), kA, &mode, &vid), OZUK_SUCCESS);
    EXPECT_EQ(mode, 0x02 | 0x80 | 0x01 | 0x40) << "unicast-class rules with VLAN 7 both ways";
    // Clearing 0x01 leaves the 0x02 filter.
    ASSERT_EQ(ozuk_clear_vsi_promisc(hw(), kA, 0x01, 0), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_get_vsi_promisc(hw(), kA, &mode, &vid), OZUK_SUCCESS);
    EXPECT_EQ(mode, 0x3E);
    ASSERT_EQ(ozuk_clear_vsi_promisc(hw(), kA, 0xFF, 7), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_get_vsi_vlan_promisc(hw(), kA, &mode, &vid), OZUK_SUCCESS);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(ozuk_set_vsi_promisc(hw(), 768, 0x01, 0), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_get_vsi_promisc(hw(), 768, &mode, &vid), OZUK_ERR_PARAM);
    ExpectAgreement("cleared");
}

TEST_F(OzukFilters, DefaultVsiPerDirectionAndPerPort)
{
    port_info_100g *pi = hw()->port_info;
    ASSERT_EQ(ozuk_cfg_dflt_vsi(pi, kA, true, OZUK_FLTR_TX), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_dflt_vsi(pi, kA, true, OZUK_FLTR_RX), OZUK_SUCCESS);
    EXPECT_EQ(pi->default_tx_vsi, Vsi(kA));
    EXPECT_EQ(pi->default_rx_vsi, Vsi(kA));
    const OzukFirmware::Rule &rx = firmware().rules.at(pi->default_rx_rule);
    EXPECT_EQ(rx.recipe, OZUK_SW_LKUP_DFLT);
    EXPECT_EQ(rx.source, pi->lport);
    EXPECT_EQ(firmware().rules.at(pi->default_tx_rule).source, Vsi(kA));
    ExpectAgreement("both directions");
    ASSERT_EQ(ozuk_cfg_dflt_vsi(pi, kA, false, OZUK_FLTR_RX), OZUK_SUCCESS);
    EXPECT_EQ(pi->default_rx_vsi, 255);
    EXPECT_EQ(pi->default_rx_rule, 5);
    EXPECT_EQ(firmware().rules.size(), 1u);
    ASSERT_EQ(ozuk_cfg_dflt_vsi(pi, kA, false, OZUK_FLTR_TX), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().rules.empty());
    EXPECT_EQ(ozuk_cfg_dflt_vsi(pi, 768, true, OZUK_FLTR_RX), OZUK_ERR_PARAM);
    // Per logical port: set, then cleared through the VSI's clean-up.
    ASSERT_EQ(ozuk_cfg_dflt_vsi_per_port(hw(), kB, true, pi), OZUK_SUCCESS);
    EXPECT_EQ(pi->default_port_vsi, Vsi(kB));
    EXPECT_EQ(firmware().rules.at(pi->default_port_rule).recipe, OZUK_SW_LKUP_DFLT_LPORT);
    EXPECT_EQ(ozuk_cfg_dflt_vsi_per_port(hw(), kB, true, nullptr), OZUK_ERR_PARAM);
    hw()->multi_port_mode = 1;
    ozuk_remove_vsi_fltr(hw(), kB);
    hw()->multi_port_mode = 0;
    EXPECT_EQ(pi->default_port_vsi, 255);
    EXPECT_TRUE(firmware().rules.empty());
}

TEST_F(OzukFilters, TwoVsisTakeEveryFamilyOnAndOff)
{
    const u8 group[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x07};
    for (u16 handle : {kA, kB}) {
        PushMac(handle, 0x00, handle);
        memcpy(PushMac(handle, 0x01, 0).l_data.mac_addr, group, 6); // shared multicast
    }
    ASSERT_EQ(Run(ozuk_add_mac), OZUK_SUCCESS);
    ExpectAgreement("MACs");
    for (u16 handle : {kA, kB}) {
        ozuk_filter_info &f = Push(OZUK_SW_LKUP_MAC_VLAN, handle);
        const u8 mac[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, (u8)handle};
        memcpy(f.l_data.mac_vlan.mac_addr, mac, 6);
        f.l_data.mac_vlan.vlan_id = 100 + handle;
    }
    ASSERT_EQ(Run(ozuk_add_mac_vlan), OZUK_SUCCESS);
    ExpectAgreement("MAC-VLANs");
    PushVlan(kA, 300);
    PushVlan(kB, 300);
    ASSERT_EQ(Run(ozuk_add_vlan), OZUK_SUCCESS);
    ExpectAgreement("VLAN");
    for (u16 handle : {kA, kB}) {
        ozuk_filter_info &f = Push(OZUK_SW_LKUP_ETHERTYPE, handle);
        f.l_data.ethertype_mac.ethertype = 0x88F7;
        f.fw_act_flag = OZUK_FLTR_RX;
    }
    ASSERT_EQ(Run(ozuk_add_eth_mac), OZUK_SUCCESS);
    ExpectAgreement("ethertype");
    ASSERT_EQ(ozuk_set_vsi_promisc(hw(), kA, 0x05, 0), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_set_vsi_promisc(hw(), kB, 0x04, 0), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, kA, true, OZUK_FLTR_RX), OZUK_SUCCESS);
    ExpectAgreement("promiscuous and default");
    // Shared rules are list rules with both VSIs.
    EXPECT_EQ(firmware().vsi_lists.size(), 3u) << "multicast MAC, ethertype, multicast promiscuous";
    EXPECT_EQ(firmware().prune_lists.size(), 1u);

    // The headers the peer holds decode as the frames they match.
    std::set<std::string> decoded;
    for (const std::string &line : DecodedRuleHeaders())
        decoded.insert(line);
    EXPECT_TRUE(decoded.count("00:1b:21:00:00:01\t0\t0x8100")) << "unicast MAC of A";
    EXPECT_TRUE(decoded.count("01:00:5e:00:00:07\t0\t0x8100"));
    EXPECT_TRUE(decoded.count("00:1b:21:0a:0b:02\t102\t0x8100")) << "MAC and VLAN of B";
    EXPECT_TRUE(decoded.count("02:00:00:00:00:00\t300\t0x8100")) << "VLAN";
    EXPECT_TRUE(decoded.count("02:00:00:00:00:00\t\t0x88f7")) << "ethertype, no VLAN tag";

    ozuk_remove_vsi_fltr(hw(), kB);
    ExpectAgreement("B gone");
    for (u32 lookup = 0; lookup < OZUK_MAX_RECIPES; lookup++) {
        for (ozuk_filter_record *entry : Entries(lookup))
            EXPECT_FALSE(ozuk_vsi_uses_fltr(entry, kB)) << lookup;
    }
    EXPECT_TRUE(firmware().vsi_lists.empty()) << "every shared rule went back to A alone";
    ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, kA, false, OZUK_FLTR_RX), OZUK_SUCCESS);
    ozuk_remove_vsi_fltr(hw(), kA);
    ExpectAgreement("A gone");
    EXPECT_TRUE(firmware().rules.empty());
    EXPECT_TRUE(firmware().prune_lists.empty());
    for (u32 lookup = 0; lookup < OZUK_MAX_RECIPES; lookup++)
        EXPECT_TRUE(Entries(lookup).empty()) << lookup;
    EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->vsi_list_map_head));
}

} // namespace
namespace {

// A device outside multi-port mode has one port record even when it counts
// several logical ports: the walks over the ports for the default VSI and
// for the rule dump stay on that record instead of reading past it.
TEST_F(OzukFilters, OnePortRecordWhateverTheLogicalPortCount)
{
    port_info_100g *pi = hw()->port_info;
    ASSERT_EQ(hw()->multi_port_mode, 0);
    ASSERT_EQ(ozuk_cfg_dflt_vsi_per_port(hw(), kB, true, pi), OZUK_SUCCESS);
    const u8 num_ports = hw()->num_ports;
    hw()->num_ports = 5;
    ozuk_dump_sw_rules(hw(), OZUK_SW_LKUP_DFLT_LPORT);
    ozuk_remove_vsi_fltr(hw(), kB);
    hw()->num_ports = num_ports;
    EXPECT_EQ(pi->default_port_vsi, 255);
    EXPECT_TRUE(firmware().rules.empty());
}

// A shared multicast MAC whose switch to a VSI list the firmware refuses:
// the list made for it goes again, the rule keeps its one VSI, and the next
// try builds the list afresh.
TEST_F(OzukFilters, ARefusedSwitchToAListLeavesNoListBehind)
{
    PushMac(kA, 0x01, 7);
    ASSERT_EQ(Run(ozuk_add_mac), OZUK_SUCCESS);
    ASSERT_EQ(firmware().rules.size(), 1u);
    const auto before = firmware().rules.begin()->second.action;
    zkt::sim::QueueFault fault;
    fault.return_code = 5;
    Model(0).faults().Arm(0x02A1, fault);
    PushMac(kB, 0x01, 7);
    EXPECT_NE(Run(ozuk_add_mac), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().vsi_lists.empty()) << "no orphan VSI list";
    EXPECT_EQ(firmware().rules.begin()->second.action, before);
    PushMac(kB, 0x01, 7);
    ASSERT_EQ(Run(ozuk_add_mac), OZUK_SUCCESS);
    EXPECT_EQ(firmware().vsi_lists.size(), 1u);
}

} // namespace
