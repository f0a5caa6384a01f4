// The 100-gigabit large actions on MAC rules (markers and counters) as the
// peer holds them, the marker following a rule to its VSI list, the rollback
// of a MAC added for a failed large action, and the mirror-rule, storm-control
// and resource-query commands.
#include <cstring>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_filters.h"
#include "zel/adapters/module7/ozuk_large_action.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::OzukFirmware;

// Drives the large-action, mirror-rule, storm-control and resource-query calls against the
// simulated firmware and checks both ends: the records the host keeps and the rules, actions and
// commands the peer holds. The fixture adds two VSIs, builds MAC filters that differ in their last
// byte and finds the host's record again by that byte. The first test runs on one growing state,
// so its steps depend on their order: the MAC marked at the start is later refused a counter and
// then gains a second VSI. Commands are cleared or indexed between steps, because the peer's log
// keeps growing.
class OzukLargeAction : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({kA, kB});
    }
    // The last byte is the key EntryOf searches by, so each MAC within a test needs its own value.
    static ozuk_filter_info Mac(u16 handle, u8 last)
    {
        ozuk_filter_info f = {};
        f.lookup_type = OZUK_SW_LKUP_MAC;
        f.filt_act = OZUK_FWD_TO_VSI;
        f.source_id = OZUK_SRC_ID_VSI;
        f.vsi_handle = handle;
        const u8 mac[6] = {0x00, 0x1B, 0x21, 0x44, 0x55, last};
        memcpy(f.l_data.mac_addr, mac, 6);
        return f;
    }
    // Gives the host's own record, not a copy, so a pointer fetched once shows changes made by
    // later calls. Null means no record has that last byte, which is how the rollback is checked.
    ozuk_filter_record *EntryOf(u8 last)
    {
        for (ozuk_filter_record *entry : Entries(OZUK_SW_LKUP_MAC)) {
            if (entry->filter.l_data.mac_addr[5] == last)
                return entry;
        }
        return nullptr;
    }
    // Filters carry the VSI handle, while actions and mirror rules at the peer carry the hardware
    // number, so expected values go through this lookup.
    u16 Vsi(u16 handle) { return ozuk_get_hw_vsi_num(hw(), handle); }
    static constexpr u16 kA = 1, kB = 2;
};

TEST_F(OzukLargeAction, MarkersAndCountersOnMacRules)
{
    ozuk_filter_info f = Mac(kA, 1);
    EXPECT_EQ(ozuk_add_mac_with_sw_marker(hw(), &f, 0xFFFF), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty());

    ASSERT_EQ(ozuk_add_mac_with_sw_marker(hw(), &f, 0x1234), OZUK_SUCCESS);
    ozuk_filter_record *marked = EntryOf(1);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->marker_id, 0x1234);
    const u16 marker_action = marked->large_act_index;
    const auto updates = SentTo(0, 0x02A1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(DescGet16(updates[0], 16), 2) << "the large action and its rule in one command";
    // Three action words make 52 bytes here. The counter's large action below has two words, and
    // its buffer is four bytes shorter at 48.
    EXPECT_EQ(firmware().commands().back().buffer_in.size(), 52u);
    // The rule no longer forwards by itself: its action holds the large action's index from bit 4
    // up, with 2 in the low bits. Index 3 would give 0x32.
    EXPECT_EQ(firmware().rules.at(marked->filter.filt_rule_id).action, (u32)marker_action << 4 | 2);
    // The first word forwards to the VSI, its number shifted left by 3. The last carries the
    // marker the same way: 0x1234 << 3 is 0x91A0, and with 0x380005 it becomes 0x3891A5.
    EXPECT_EQ(firmware().large_actions.at(marker_action),
              (std::vector<u32>{(u32)Vsi(kA) << 3 | 0x10000, 0xD, 0x1234u << 3 | 0x380005}));

    firmware().ClearCommands();
    // Repeating the same marker answers -14 and must not undo the existing MAC. The log was
    // cleared just before, so the empty check below covers this call and the refused counter
    // together.
    EXPECT_EQ(ozuk_add_mac_with_sw_marker(hw(), &f, 0x1234), -14);
    EXPECT_NE(EntryOf(1), nullptr) << "the MAC is kept";
    EXPECT_EQ(ozuk_add_mac_with_counter(hw(), &f), OZUK_ERR_PARAM) << "a counter on a marked MAC";
    EXPECT_TRUE(SentTo(0, 0x02A1).empty());

    ozuk_filter_info g = Mac(kA, 2);
    ASSERT_EQ(ozuk_add_mac_with_counter(hw(), &g), OZUK_SUCCESS);
    ozuk_filter_record *counted = EntryOf(2);
    ASSERT_NE(counted, nullptr);
    EXPECT_NE(counted->counter_index, 0xFF);
    EXPECT_EQ(firmware().commands().back().buffer_in.size(), 48u);
    EXPECT_EQ(firmware().large_actions.at(counted->large_act_index),
              (std::vector<u32>{(u32)Vsi(kA) << 3 | 0x10000, (u32)counted->counter_index << 3 | 7}));
    EXPECT_EQ(ozuk_add_mac_with_counter(hw(), &g), -14);
    EXPECT_EQ(ozuk_add_mac_with_sw_marker(hw(), &g, 7), OZUK_ERR_PARAM) << "a marker on a counted MAC";

    // A second VSI on the marked MAC: the rule forwards to a list, and the
    // marker's large action follows it there.
    ozuk_list list;
    ozuk_list_init_head(&list);
    ozuk_filter_request request = {};
    request.filter = Mac(kB, 1);
    ozuk_list_add(&request.list_entry, &list);
    // Set only around this add, which puts a second VSI on a unicast MAC that another VSI already
    // has, and cleared before the later adds.
    hw()->shared_unicast = 1;
    ASSERT_EQ(ozuk_add_mac(hw(), &list), OZUK_SUCCESS);
    hw()->shared_unicast = 0;
    EXPECT_EQ(marked->vsi_count, 2);
    EXPECT_EQ(firmware().rules.at(marked->filter.filt_rule_id).action, (u32)marker_action << 4 | 2);
    // Only the large action's forward word changes, the rule still points at the same index. Bit
    // 0x2000 is now set beside 0x10000 and the number is the list's: list 5 would give 0x12028.
    EXPECT_EQ(firmware().large_actions.at(marker_action)[0], (u32)marked->filter.forward_id << 3 | 0x12000);

    // A new MAC whose large action the peer refuses is taken out again.
    zkt::sim::QueueFault fault;
    fault.return_code = 14;
    Model(0).faults().Arm(0x02A1, fault);
    ozuk_filter_info h = Mac(kB, 3);
    // Counted before the call, so the check at the end shows that the peer's rule is gone as well
    // as the host's record.
    const size_t rules = firmware().rules.size();
    EXPECT_EQ(ozuk_add_mac_with_sw_marker(hw(), &h, 9), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(EntryOf(3), nullptr);
    EXPECT_EQ(firmware().rules.size(), rules);
}

TEST_F(OzukLargeAction, MirrorRulesStormControlAndResourceQueries)
{
    const ozuk_mir_rule_buf elements[] = {{5, 1, 0}, {7, 0, 0}};
    // 0xFFFF asks for a new rule. The successful call stores the peer's ID here, and the later
    // update and delete pass it on.
    u16 rule_id = 0xFFFF;
    struct Refused {
        u16 type;
        const ozuk_mir_rule_buf *list;
        u16 count;
        s32 status;
    } refused[] = {{6, elements, 2, OZUK_ERR_PARAM}, {7, nullptr, 1, OZUK_ERR_PARAM}, {1, nullptr, 0, OZUK_ERR_PARAM},
                   {2, elements, 0, OZUK_ERR_PARAM}, {3, nullptr, 0, OZUK_ERR_OUT_OF_RANGE},
                   {0, nullptr, 0, OZUK_ERR_OUT_OF_RANGE}, {8, nullptr, 0, OZUK_ERR_OUT_OF_RANGE}};
    // Types 6 and 7 are refused when a list or a count comes with them, types 1 and 2 when either
    // is lacking. Types 3, 0 and 8 are out of range whatever else is given.
    for (const Refused &r : refused)
        EXPECT_EQ(ozuk_aq_add_update_mir_rule(hw(), r.type, Vsi(kA), r.count, r.list, nullptr, &rule_id), r.status)
            << r.type;
    // 768 is one past the highest VSI number, 767. List entries are checked before anything is
    // sent, as the empty log shows.
    const ozuk_mir_rule_buf far[] = {{768, 1, 0}};
    EXPECT_EQ(ozuk_aq_add_update_mir_rule(hw(), 1, Vsi(kA), 1, far, nullptr, &rule_id), OZUK_ERR_OUT_OF_RANGE);
    EXPECT_TRUE(firmware().commands().empty());

    ASSERT_EQ(ozuk_aq_add_update_mir_rule(hw(), 1, Vsi(kA), 2, elements, nullptr, &rule_id), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(SentTo(0, 0x0260)[0], 16), 0) << "a new rule is sent without an ID";
    ASSERT_TRUE(firmware().mirror_rules.count(rule_id));
    // The second field of an element becomes bit 15 of the VSI word: {5, 1, 0} is sent as 0x8005,
    // {7, 0, 0} as plain 7.
    EXPECT_EQ(firmware().mirror_rules.at(rule_id).vsis, (std::vector<u16>{0x8005, 7}));
    EXPECT_EQ(firmware().mirror_rules.at(rule_id).destination, Vsi(kA));
    const ozuk_mir_rule_buf more[] = {{9, 1, 0}};
    ASSERT_EQ(ozuk_aq_add_update_mir_rule(hw(), 2, Vsi(kA), 1, more, nullptr, &rule_id), OZUK_SUCCESS);
    // An update sends the ID with bit 7 set to mark it as given, so ID 3 would go out as 0x83. The
    // rule count staying at 1 shows that no second rule was made.
    EXPECT_EQ(DescGet16(SentTo(0, 0x0260)[1], 16), rule_id | 0x80);
    EXPECT_EQ(firmware().mirror_rules.size(), 1u);
    EXPECT_EQ(ozuk_aq_delete_mir_rule(hw(), 64, false, nullptr), OZUK_ERR_OUT_OF_RANGE);
    ASSERT_EQ(ozuk_aq_delete_mir_rule(hw(), rule_id, true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(DescGet16(SentTo(0, 0x0261)[0], 20), 1) << "allocation kept";
    EXPECT_TRUE(firmware().mirror_rules.empty());

    // Thresholds are 19 bits wide.
    ASSERT_EQ(ozuk_aq_set_storm_ctrl(hw(), 0xFFFFFFFF, 0x80001, 3), OZUK_SUCCESS);
    // 0xFFFFFFFF is cut to 0x7FFFF, and 0x80001 loses bit 19 and leaves 1.
    EXPECT_EQ(firmware().storm[0], 0x7FFFFu);
    EXPECT_EQ(firmware().storm[1], 1u);
    firmware().storm[0] = 0xFFF80005; // the answer is masked too
    u32 bcast = 0, ctl = 0;
    // An output the caller does not want may be null.
    ASSERT_EQ(ozuk_aq_get_storm_ctrl(hw(), &bcast, nullptr, &ctl), OZUK_SUCCESS);
    EXPECT_EQ(bcast, 5u);
    EXPECT_EQ(ctl, 3u);

    // Three counters, read back two at a time through the cursor.
    std::vector<u16> counters(3);
    for (u16 &counter : counters)
        ASSERT_EQ(ozuk_alloc_vlan_res_counter(hw(), &counter), OZUK_SUCCESS);
    std::vector<u8> table(1280);
    u16 entries = 0;
    EXPECT_EQ(ozuk_aq_get_res_alloc(hw(), &entries, table.data(), 1279, nullptr), OZUK_ERR_INVAL_SIZE);
    EXPECT_EQ(ozuk_aq_get_res_alloc(hw(), &entries, nullptr, 1280, nullptr), OZUK_ERR_BAD_PTR);
    ASSERT_EQ(ozuk_aq_get_res_alloc(hw(), &entries, table.data(), 1280, nullptr), OZUK_SUCCESS);
    EXPECT_GE(entries, 1);
    u16 ids[2] = {}, cursor = 0;
    // Two 16-bit entries need 4 bytes, so a size of 3 does not match the count.
    EXPECT_EQ(ozuk_aq_get_res_descs(hw(), 2, ids, 3, 0x01, false, &cursor, nullptr), OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_aq_get_res_descs(hw(), 2, ids, 4, 0x01, false, &cursor, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ids[0], counters[0]);
    EXPECT_EQ(ids[1], counters[1]);
    // The cursor moved on in the first call, so this one resumes at the third counter. Only one is
    // left, hence no check of ids[1].
    ASSERT_EQ(ozuk_aq_get_res_descs(hw(), 2, ids, 4, 0x01, false, &cursor, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ids[0], counters[2]);
    EXPECT_EQ(DescGet16(SentTo(0, 0x020A).back(), 18), counters[2]) << "the cursor given";
    for (u16 counter : counters)
        EXPECT_EQ(ozuk_free_vlan_res_counter(hw(), counter), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().allocated_ids[0x01].empty());
}

} // namespace
