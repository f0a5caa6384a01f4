// Switch-rule elements and the peer's rule table: action words and headers
// per lookup and action, the remove element, and rules added, updated and
// removed as the firmware holds them; the held headers decode as frames.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "os_process.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;

constexpr u8 kMac[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
constexpr u8 kGroup[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};

u32 Get32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}

ozuk_filter_info Filter(u32 lookup, u32 act, u16 flag, u16 forward)
{
    ozuk_filter_info f = {};
    f.lookup_type = lookup;
    f.filt_act = act;
    f.fw_act_flag = flag;
    f.forward_id = forward;
    f.src = 7;
    return f;
}

TEST(OzukSwitchRule, ActionWordsAndHeaders)
{
    struct Case {
        const char *name;
        ozuk_filter_info f;
        u8 veb;
        const u8 *mac;
        int vlan, ethertype;
        u32 action;
        u16 type;
        std::vector<u8> header;
    } cases[] = {
        {"rx unicast to VSI", Filter(1, 0, 1, 0x405), 0, kMac, -1, -1, 0x20050, 0,
         {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC, 2, 0, 0, 0, 0, 0, 0x81, 0, 0, 0}},
        {"tx unicast, VEB: loopback only", Filter(1, 0, 2, 9), 1, kMac, -1, -1, 0x20094, 1, {}},
        {"tx multicast, VEB: loopback and LAN", Filter(1, 0, 2, 9), 1, kGroup, -1, -1, 0x2009C, 1, {}},
        {"tx unicast, no VEB: LAN", Filter(1, 1, 2, 3), 0, kMac, -1, -1, 0x2403C, 1, {}},
        {"VLAN to VSI: prune bits, no valid bit", Filter(4, 0, 1, 5), 0, nullptr, 0x123, -1, 0x18052, 0,
         {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x81, 0, 0x01, 0x23}},
        {"VLAN 4096 left out of the header", Filter(4, 0, 1, 5), 0, nullptr, 0x1000, -1, 0x18052, 0,
         {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x81, 0, 0, 0}},
        {"ethertype to queue", Filter(0, 2, 1, 0x7FF), 0, nullptr, -1, 0x88CC, 0x7FF1, 0,
         {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x88, 0xCC, 0, 0}},
        {"queue group of 8", Filter(0, 3, 1, 4), 0, nullptr, -1, 0x0806, 0x18041, 0, {}},
        {"drop", Filter(2, 4, 1, 0), 0, kMac, 10, -1, 0x60000, 0,
         {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC, 2, 0, 0, 0, 0, 0, 0x81, 0, 0, 10}},
        {"default per port: LAN", Filter(10, 0, 1, 2), 0, nullptr, -1, -1, 0x20028, 0, {}},
    };
    cases[7].f.qgroup_size = 8;
    for (Case &c : cases) {
        hw_100g hw = {};
        hw.veb_mode = c.veb;
        if (c.mac)
            memcpy(c.f.lookup_type == 2 ? c.f.l_data.mac_vlan.mac_addr : c.f.l_data.mac_addr, c.mac, 6);
        if (c.vlan >= 0)
            (c.f.lookup_type == 2 ? c.f.l_data.mac_vlan.vlan_id : c.f.l_data.vlan_id) = (u16)c.vlan;
        if (c.ethertype >= 0)
            c.f.l_data.ethertype_mac.ethertype = (u16)c.ethertype;
        u8 rule[OZUK_RULE_LKUP_SIZE];
        memset(rule, 0xEE, sizeof(rule));
        ozuk_fill_sw_rule(&hw, &c.f, rule, OZUK_AQC_ADD_SW_RULES);
        EXPECT_EQ(rule[0] | rule[1] << 8, c.type) << c.name;
        EXPECT_EQ(rule[4] | rule[5] << 8, (int)c.f.lookup_type) << c.name;
        EXPECT_EQ(rule[6] | rule[7] << 8, 7) << c.name;
        EXPECT_EQ(Get32(rule + 8), c.action) << c.name;
        EXPECT_EQ(rule[14] | rule[15] << 8, 16) << c.name;
        if (!c.header.empty()) {
            EXPECT_EQ(std::vector<u8>(rule + 16, rule + 32), c.header) << c.name;
        }
    }
}

TEST(OzukSwitchRule, RemoveAndUpdateElements)
{
    hw_100g hw = {};
    ozuk_filter_info f = Filter(1, 0, 1, 5);
    f.filt_rule_id = 0x123;
    u8 rule[OZUK_RULE_LKUP_SIZE];
    memset(rule, 0xEE, sizeof(rule));
    ozuk_fill_sw_rule(&hw, &f, rule, OZUK_AQC_REMOVE_SW_RULES);
    const u8 remove[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x23, 0x01, 0, 0};
    EXPECT_EQ(memcmp(rule, remove, 16), 0);
    EXPECT_EQ(rule[16], 0xEE); // nothing past the 16 bytes
    ozuk_fill_sw_rule(&hw, &f, rule, OZUK_AQC_UPDATE_SW_RULES);
    EXPECT_EQ(rule[14] | rule[15] << 8, 0);
    // An unknown action writes no element fields.
    f.filt_act = 5;
    memset(rule, 0xEE, sizeof(rule));
    ozuk_fill_sw_rule(&hw, &f, rule, OZUK_AQC_ADD_SW_RULES);
    EXPECT_EQ(rule[0], 0xEE);
    EXPECT_EQ(ozuk_aq_sw_rules(&hw, rule, sizeof(rule), 1, 0x02A3), OZUK_ERR_PARAM);
}

class OzukRuleTable : public zkt::test::OzukOpenedTest {
protected:
    std::vector<u8> Add(ozuk_filter_info f)
    {
        std::vector<u8> rule(OZUK_RULE_LKUP_SIZE);
        ozuk_fill_sw_rule(hw(), &f, rule.data(), OZUK_AQC_ADD_SW_RULES);
        EXPECT_EQ(ozuk_aq_sw_rules(hw(), rule.data(), (u16)rule.size(), 1, OZUK_AQC_ADD_SW_RULES), OZUK_SUCCESS);
        return rule;
    }
};

TEST_F(OzukRuleTable, AddUpdateRemoveAsTheFirmwareHoldsThem)
{
    ozuk_filter_info mac = Filter(2, 0, 1, 16);
    memcpy(mac.l_data.mac_vlan.mac_addr, kMac, 6);
    mac.l_data.mac_vlan.vlan_id = 100;
    ozuk_filter_info ether = Filter(0, 0, 2, 16);
    ether.l_data.ethertype_mac.ethertype = 0x88F7;
    const std::vector<u8> first = Add(mac);
    const std::vector<u8> second = Add(ether);
    const u16 mac_index = (u16)(first[12] | first[13] << 8);
    const u16 ether_index = (u16)(second[12] | second[13] << 8);
    ASSERT_NE(mac_index, ether_index);
    ASSERT_EQ(firmware().rules.size(), 2u);
    const OzukFirmware::Rule &held = firmware().rules.at(mac_index);
    EXPECT_EQ(held.type, 0);
    EXPECT_EQ(held.recipe, 2);
    EXPECT_EQ(held.source, 7);
    EXPECT_EQ(held.action, 0x20100u);
    EXPECT_EQ(held.header, std::vector<u8>(first.begin() + 16, first.end()));
    EXPECT_EQ(firmware().rules.at(ether_index).type, 1);

    // Update to a VSI list keeps the header; an unknown index is refused.
    mac.filt_act = OZUK_FWD_TO_VSI_LIST;
    mac.forward_id = 3;
    mac.filt_rule_id = mac_index;
    std::vector<u8> rule(OZUK_RULE_LKUP_SIZE);
    ozuk_fill_sw_rule(hw(), &mac, rule.data(), OZUK_AQC_UPDATE_SW_RULES);
    rule[12] = (u8)mac_index;
    rule[13] = (u8)(mac_index >> 8);
    ASSERT_EQ(ozuk_aq_sw_rules(hw(), rule.data(), 16, 1, OZUK_AQC_UPDATE_SW_RULES), OZUK_SUCCESS);
    EXPECT_EQ(firmware().rules.at(mac_index).action, 0x24030u);
    EXPECT_EQ(firmware().rules.at(mac_index).header.size(), 16u);

    ozuk_filter_info gone = mac;
    gone.filt_rule_id = 0x7FF;
    ozuk_fill_sw_rule(hw(), &gone, rule.data(), OZUK_AQC_REMOVE_SW_RULES);
    EXPECT_EQ(ozuk_aq_sw_rules(hw(), rule.data(), OZUK_RULE_REMOVE_SIZE, 1, OZUK_AQC_REMOVE_SW_RULES),
              OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw()->cq[OZUK_CQ_ADMIN].sq_last_retval, 2u);
    EXPECT_EQ(firmware().rules.size(), 2u);
    for (u16 index : {mac_index, ether_index}) {
        gone.filt_rule_id = index;
        ozuk_fill_sw_rule(hw(), &gone, rule.data(), OZUK_AQC_REMOVE_SW_RULES);
        EXPECT_EQ(ozuk_aq_sw_rules(hw(), rule.data(), OZUK_RULE_REMOVE_SIZE, 1, OZUK_AQC_REMOVE_SW_RULES),
                  OZUK_SUCCESS);
    }
    EXPECT_TRUE(firmware().rules.empty());
}

TEST_F(OzukRuleTable, HeldHeadersDecodeAsFrames)
{
    ozuk_filter_info mac = Filter(2, 0, 1, 16);
    memcpy(mac.l_data.mac_vlan.mac_addr, kMac, 6);
    mac.l_data.mac_vlan.vlan_id = 0x0ABC;
    ozuk_filter_info ether = Filter(8, 0, 1, 16);
    ether.l_data.ethertype_mac.ethertype = 0x88CC;
    memcpy(ether.l_data.ethertype_mac.mac_addr, kGroup, 6);
    Add(mac);
    Add(ether);
    const std::vector<std::string> lines = DecodedRuleHeaders();
    ASSERT_EQ(lines.size(), 2u);
    const std::string &first = lines[0], &second = lines[1];
    EXPECT_EQ(first, "00:1b:21:aa:bb:cc\t2748\t0x8100");
    EXPECT_EQ(second.substr(0, 18), "01:00:5e:00:00:01\t");
    EXPECT_NE(second.find("0x88cc"), std::string::npos) << second;
}

} // namespace

namespace {

class OzukVsiLists : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({kFirst, kSecond});
    }
    static constexpr u16 kFirst = 3, kSecond = 700;
};

TEST_F(OzukVsiLists, ListsAndPruneListsFilledAndEmptiedInTheFirmware)
{
    const u16 both[] = {kFirst, kSecond};
    const u16 vsi_first = ozuk_get_hw_vsi_num(hw(), kFirst), vsi_second = ozuk_get_hw_vsi_num(hw(), kSecond);
    struct Case {
        u32 lookup;
        bool prune;
    } cases[] = {{OZUK_SW_LKUP_MAC, false}, {OZUK_SW_LKUP_VLAN, true}};
    for (const Case &c : cases) {
        u16 id = 0xFFFF;
        ASSERT_EQ(ozuk_create_vsi_list_rule(hw(), both, 2, &id, c.lookup), OZUK_SUCCESS) << c.lookup;
        const u8 *sent = firmware().commands()[firmware().commands().size() - 2].buffer_in.data();
        EXPECT_EQ(sent[0], c.prune ? 0x04 : 0x03) << c.lookup; // the resource type
        auto &lists = c.prune ? firmware().prune_lists : firmware().vsi_lists;
        EXPECT_EQ(lists.at(id), (std::set<u16>{vsi_first, vsi_second})) << c.lookup;
        ASSERT_EQ(ozuk_update_vsi_list_rule(hw(), &kSecond, 1, id, true, OZUK_AQC_UPDATE_SW_RULES, c.lookup),
                  OZUK_SUCCESS);
        EXPECT_EQ(lists.at(id), (std::set<u16>{vsi_first})) << c.lookup;
        ASSERT_EQ(ozuk_remove_vsi_list_rule(hw(), id, c.lookup), OZUK_SUCCESS);
        const OzukFirmware::Command &freed = firmware().commands().back();
        EXPECT_EQ(zkt::sim::DescGet16(freed.request, 2), 0x0209);
        EXPECT_EQ(freed.buffer_in, (std::vector<u8>{(u8)(c.prune ? 4 : 3), 0, 1, 0, (u8)id, (u8)(id >> 8)}));
        EXPECT_EQ(lists.count(id), 0u) << c.lookup;
    }
}

TEST_F(OzukVsiLists, BadListRequestsSendNothing)
{
    const u16 with_free[] = {kFirst, 5};
    const u16 beyond[] = {OZUK_MAX_VSI};
    u16 id = 0;
    struct Case {
        const char *name;
        const u16 *handles;
        u16 count;
        u32 lookup;
    } cases[] = {
        {"no VSIs", with_free, 0, OZUK_SW_LKUP_MAC},
        {"lookup without lists", with_free, 1, OZUK_SW_LKUP_DFLT},
        {"a free handle", with_free, 2, OZUK_SW_LKUP_MAC},
        {"a handle beyond the table", beyond, 1, OZUK_SW_LKUP_VLAN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ozuk_update_vsi_list_rule(hw(), c.handles, c.count, 1, false, OZUK_AQC_ADD_SW_RULES, c.lookup),
                  OZUK_ERR_PARAM)
            << c.name;
    EXPECT_EQ(ozuk_aq_alloc_free_vsi_list(hw(), &id, OZUK_SW_LKUP_DFLT_LPORT, OZUK_AQC_ALLOC_RES), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty());
}

TEST_F(OzukVsiLists, MapRecordsTheHandles)
{
    const u16 both[] = {kFirst, kSecond};
    ozuk_vsi_list_map *map = ozuk_create_vsi_list_map(hw(), both, 2, 9);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->vsi_list_id, 9);
    EXPECT_EQ(map->ref_count, 1);
    EXPECT_EQ(ozuk_find_next_bit(map->vsi_map, OZUK_MAX_VSI, 0), kFirst);
    EXPECT_EQ(ozuk_find_next_bit(map->vsi_map, OZUK_MAX_VSI, kFirst + 1), kSecond);
    EXPECT_EQ(hw()->switch_state->vsi_list_map_head.next, &map->list_entry);
    // The release of the adapter frees the linked map.
}

} // namespace
