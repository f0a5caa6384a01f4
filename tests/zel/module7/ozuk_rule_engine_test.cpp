// The filter bookkeeping's add and remove engines against the peer's rule
// table: one VSI, a second VSI turning the rule into a list rule, the way
// back, prune lists of VLAN rules, and what is refused.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "sim/blocks/queue_faults.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::OzukFirmware;

constexpr u8 kEngineMac[6] = {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};

class OzukRuleEngine : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        AddPooledVsis({kA, kB});
    }
    static ozuk_filter_request Request(u32 lookup, u16 handle, u16 flag = OZUK_FLTR_RX)
    {
        ozuk_filter_request request = {};
        request.filter.lookup_type = lookup;
        request.filter.filt_act = OZUK_FWD_TO_VSI;
        request.filter.fw_act_flag = flag;
        request.filter.vsi_handle = handle;
        if (lookup == OZUK_SW_LKUP_VLAN)
            request.filter.l_data.vlan_id = 42;
        else
            memcpy(request.filter.l_data.mac_addr, kEngineMac, 6);
        return request;
    }
    s32 Add(u32 lookup, u16 handle)
    {
        ozuk_filter_request request = Request(lookup, handle);
        return ozuk_add_rule_internal(hw(), (u8)lookup, &request);
    }
    s32 Remove(u32 lookup, u16 handle, u16 flag = OZUK_FLTR_RX)
    {
        ozuk_filter_request request = Request(lookup, handle, flag);
        return ozuk_remove_rule_internal(hw(), (u8)lookup, &request);
    }
    size_t Sent(u16 opcode) { return SentTo(0, opcode).size(); }
    u16 Vsi(u16 handle) { return ozuk_get_hw_vsi_num(hw(), handle); }
    static constexpr u16 kA = 1, kB = 2, kC = 3;
};

TEST_F(OzukRuleEngine, SecondVsiMakesAListRuleAndTheLastButOneUndoesIt)
{
    ASSERT_EQ(Add(OZUK_SW_LKUP_MAC, kA), OZUK_SUCCESS);
    ASSERT_EQ(Entries(1).size(), 1u);
    ozuk_filter_record *entry = Entries(1)[0];
    const u16 index = entry->filter.filt_rule_id;
    EXPECT_EQ(firmware().rules.at(index).action, 0x20000u | (u32)Vsi(kA) << 4);
    EXPECT_EQ(firmware().rules.at(index).source, hw()->port_info->lport);

    // The same MAC for the same VSI: refused, nothing sent.
    firmware().ClearCommands();
    EXPECT_EQ(Add(OZUK_SW_LKUP_MAC, kA), -14);
    EXPECT_TRUE(firmware().commands().empty());

    ASSERT_EQ(Add(OZUK_SW_LKUP_MAC, kB), OZUK_SUCCESS);
    EXPECT_EQ(Sent(0x02A1), 1u);
    EXPECT_EQ(Sent(0x02A0), 1u); // the list's set element
    EXPECT_EQ(entry->vsi_count, 2);
    ASSERT_NE(entry->vsi_list_ref, nullptr);
    const u16 list = entry->vsi_list_ref->vsi_list_id;
    EXPECT_EQ(entry->filter.filt_act, (u32)OZUK_FWD_TO_VSI_LIST);
    EXPECT_EQ(firmware().vsi_lists.at(list), (std::set<u16>{Vsi(kA), Vsi(kB)}));
    EXPECT_EQ(firmware().rules.at(index).action, 0x24000u | (u32)list << 4);

    // A VSI already listed: nothing to do.
    firmware().ClearCommands();
    EXPECT_EQ(Add(OZUK_SW_LKUP_MAC, kB), OZUK_SUCCESS);
    EXPECT_TRUE(firmware().commands().empty());

    ASSERT_EQ(Remove(OZUK_SW_LKUP_MAC, kA), OZUK_SUCCESS);
    EXPECT_EQ(entry->vsi_list_ref, nullptr);
    EXPECT_EQ(entry->filter.filt_act, (u32)OZUK_FWD_TO_VSI);
    EXPECT_EQ(entry->filter.vsi_handle, kB);
    EXPECT_EQ(firmware().rules.at(index).action, 0x20000u | (u32)Vsi(kB) << 4);
    EXPECT_EQ(firmware().vsi_lists.count(list), 0u);
    EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->vsi_list_map_head));

    firmware().ClearCommands();
    ASSERT_EQ(Remove(OZUK_SW_LKUP_MAC, kB), OZUK_SUCCESS);
    const std::vector<OzukFirmware::Command> &log = firmware().commands();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].buffer_in.size(), 16u);
    EXPECT_EQ(log[0].buffer_in[14] | log[0].buffer_in[15] << 8, 0); // header length
    EXPECT_TRUE(Entries(1).empty());
    EXPECT_TRUE(firmware().rules.empty());
}

TEST_F(OzukRuleEngine, VlanRuleKeepsItsPruneListToTheLastVsi)
{
    ASSERT_EQ(Add(OZUK_SW_LKUP_VLAN, kA), OZUK_SUCCESS);
    ASSERT_EQ(Add(OZUK_SW_LKUP_VLAN, kB), OZUK_SUCCESS);
    ozuk_filter_record *entry = Entries(4)[0];
    const u16 list = entry->vsi_list_ref->vsi_list_id;
    EXPECT_EQ(firmware().prune_lists.at(list), (std::set<u16>{Vsi(kA), Vsi(kB)}));
    ASSERT_EQ(Remove(OZUK_SW_LKUP_VLAN, kA), OZUK_SUCCESS);
    EXPECT_EQ(entry->vsi_count, 1);
    ASSERT_NE(entry->vsi_list_ref, nullptr);
    EXPECT_EQ(firmware().prune_lists.at(list), (std::set<u16>{Vsi(kB)}));
    EXPECT_EQ(firmware().rules.size(), 1u);
    ASSERT_EQ(Remove(OZUK_SW_LKUP_VLAN, kB), OZUK_SUCCESS);
    EXPECT_TRUE(Entries(4).empty());
    EXPECT_TRUE(firmware().rules.empty());
    EXPECT_TRUE(firmware().prune_lists.empty());
    EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->vsi_list_map_head));
}

// A list the rule has stopped using, which the firmware will not free, is
// only reported: its map goes all the same. Kept on the rule, it would take
// a later VSI into a list no rule forwards to (a MAC rule back on its one
// VSI), or leave a VLAN rule without VSIs that no removal can take out.
TEST_F(OzukRuleEngine, AListTheFirmwareKeepsLeavesTheRuleAsIfFreed)
{
    AddPooledVsis({kC});
    zkt::sim::QueueFault refused;
    refused.return_code = 5;
    // Both rules serve A and B; the VLAN rule keeps its list until B, its
    // last VSI, goes, the MAC rule gives it up when B leaves A alone.
    struct Case {
        u32 lookup;
        bool remove_a_first;
    } cases[] = {{OZUK_SW_LKUP_MAC, false}, {OZUK_SW_LKUP_VLAN, true}};
    for (const Case &c : cases) {
        ASSERT_EQ(Add(c.lookup, kA), OZUK_SUCCESS) << c.lookup;
        ASSERT_EQ(Add(c.lookup, kB), OZUK_SUCCESS) << c.lookup;
        if (c.remove_a_first) {
            ASSERT_EQ(Remove(c.lookup, kA), OZUK_SUCCESS);
        }
        Model(0).faults().Arm(OZUK_AQC_FREE_RES, refused);
        std::string log;
        s32 status = 0;
        log = DebugOutput(OZUK_DEBUG_MASK, [&] { status = Remove(c.lookup, kB); });
        EXPECT_EQ(status, OZUK_SUCCESS) << c.lookup;
        EXPECT_NE(log.find("Failed to remove VSI list"), std::string::npos) << c.lookup;
        EXPECT_TRUE(ozuk_list_empty(&hw()->switch_state->vsi_list_map_head)) << c.lookup;
        if (c.lookup == OZUK_SW_LKUP_VLAN) {
            EXPECT_TRUE(Entries(4).empty());
            EXPECT_TRUE(firmware().rules.empty());
            continue;
        }
        // A third VSI makes a list of its own, which the rule forwards to.
        ASSERT_EQ(Add(c.lookup, kC), OZUK_SUCCESS);
        ozuk_filter_record *entry = Entries(1)[0];
        ASSERT_NE(entry->vsi_list_ref, nullptr);
        const u16 list = entry->vsi_list_ref->vsi_list_id;
        EXPECT_EQ(firmware().vsi_lists.at(list), (std::set<u16>{Vsi(kA), Vsi(kC)}));
        EXPECT_EQ(firmware().rules.at(entry->filter.filt_rule_id).action, 0x24000u | (u32)list << 4);
        ASSERT_EQ(Remove(c.lookup, kA), OZUK_SUCCESS);
        ASSERT_EQ(Remove(c.lookup, kC), OZUK_SUCCESS);
        EXPECT_TRUE(Entries(1).empty());
    }
}

TEST_F(OzukRuleEngine, RefusedRequestsLeaveEverythingAsItWas)
{
    ASSERT_EQ(Add(OZUK_SW_LKUP_MAC, kA), OZUK_SUCCESS);
    firmware().ClearCommands();
    struct Case {
        const char *name;
        bool add;
        u16 handle;
        u16 flag;
        s32 status;
    } cases[] = {
        {"add for a free handle", true, 9, OZUK_FLTR_RX, OZUK_ERR_PARAM},
        {"add beyond the table", true, OZUK_MAX_VSI, OZUK_FLTR_RX, OZUK_ERR_PARAM},
        {"remove for a free handle", false, 9, OZUK_FLTR_RX, OZUK_ERR_PARAM},
        {"remove a match of the other direction", false, kA, OZUK_FLTR_TX, OZUK_ERR_DOES_NOT_EXIST},
    };
    for (const Case &c : cases) {
        ozuk_filter_request request = Request(OZUK_SW_LKUP_MAC, c.handle, c.flag);
        const s32 status = c.add ? ozuk_add_rule_internal(hw(), 1, &request)
                                 : ozuk_remove_rule_internal(hw(), 1, &request);
        EXPECT_EQ(status, c.status) << c.name;
    }
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(Entries(1).size(), 1u);
    EXPECT_EQ(firmware().rules.size(), 1u);
    // A queue rule takes no second VSI.
    ozuk_filter_request queue = Request(OZUK_SW_LKUP_MAC, kB);
    queue.filter.filt_act = OZUK_FWD_TO_Q;
    EXPECT_EQ(ozuk_add_rule_internal(hw(), 1, &queue), -2);
}

} // namespace
