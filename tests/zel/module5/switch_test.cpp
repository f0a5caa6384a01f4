// Switch, VSI and receive-control commands against the simulated switch:
// switch configuration pages, statistics, VSIs with their properties, VEBs,
// port virtualisers, element deletion, the receive-control access with its
// fallback and the filter control register.
#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_switch.h"

namespace zkt::test {
namespace {

// Fixture for the tests below. A test calls a driver function, then compares three views of it:
// the returned status and outputs, the raw descriptor last put on the queue, and the state the
// simulated switch kept.
class SwitchTest : public BrenmoorTest {
protected:
    // The default device is the second generation; tests that depend on the firmware route for
    // receive control call Rebuild again with the first.
    void SetUp() override { Rebuild("", kSecondGeneration); }
    void Rebuild(const std::string &settings, u16 device)
    {
        Build(settings, device);
        StartAdminQueue();
        // Starting the queue may leave entries in the log, so it is emptied last. Sends() then
        // counts from zero for the test's own commands.
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorSwitch &sw() { return firmware().switch_state; }
    // Needs at least one command since the last ClearLog(), because back() on an empty log is
    // undefined.
    const zkt::sim::QueueDescriptor &LastWritten() { return pf_queue().log().back().written; }
    // Counts descriptors, not driver calls: a command retried five times adds six entries.
    size_t Sends() { return pf_queue().log().size(); }
};

TEST_F(SwitchTest, SwitchConfigurationPagesByNextSeidEvenWhenTheCommandFails)
{
    u8 buffer[48] = {};
    u16 seid = 0;
    // The seid is a cursor, passed in as the start and overwritten with the start of the next
    // page. This buffer has room for two elements, so the first page ends with a non-zero cursor.
    ASSERT_EQ(ulvo_aq_get_switch_config(hw_, buffer, sizeof(buffer), &seid, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(seid, zkt::sim::BrenmoorSwitch::kVsiSeid);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 0), ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF);
    // The error is set after the answer is filled in, so the driver sees a failed command that
    // still carries valid data. The next call must return the error and yet move the cursor on.
    firmware().SetReturnCodeAfterAnswer(0x0200, ULVO_AQ_RC_EIO);
    seid = 0;
    EXPECT_EQ(ulvo_aq_get_switch_config(hw_, buffer, sizeof(buffer), &seid, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(seid, zkt::sim::BrenmoorSwitch::kVsiSeid);
    // Continues from the cursor the failed call stored. One element is left, and a returned seid
    // of 0 marks the end of the list.
    ASSERT_EQ(ulvo_aq_get_switch_config(hw_, buffer, sizeof(buffer), &seid, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(seid, 0);
    EXPECT_EQ(buffer[0], 1);
    // 528 bytes is past the 512-byte mark above which the descriptor must also carry the
    // large-buffer flag.
    std::vector<u8> large(528);
    ASSERT_EQ(ulvo_aq_get_switch_config(hw_, large.data(), (u16)large.size(), &seid, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 0), ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB);
}

TEST_F(SwitchTest, BadSeidsAndOutputsAreRefusedBeforeSending)
{
    u16 index = 0, pv = 0;
    EXPECT_EQ(ulvo_aq_add_statistics(hw_, 0, 1, &index, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_statistics(hw_, 512, 1, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_remove_statistics(hw_, 0, 1, 1, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_pvirt(hw_, 0, 2, 0, &pv), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_get_veb_parameters(hw_, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_delete_element(hw_, 0, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_rx_ctl_read_register(hw_, 0x100, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_get_switch_resource_alloc(hw_, nullptr, nullptr, 1, nullptr), ULVO_ERR_PARAM);
    u8 big[16];
    // The integer division gives 256 + 1 = 257 entries, or 4112 bytes at 16 each. The array holds
    // only 16 bytes, so the size must be refused before the buffer is touched.
    EXPECT_EQ(ulvo_aq_get_switch_resource_alloc(hw_, nullptr, big, 4097 / 16 + 1, nullptr), ULVO_ERR_INVALID_SIZE);
    EXPECT_EQ(Sends(), 0u);
    // The same seid with a valid index pointer succeeds, which shows that the null pointer alone
    // caused the earlier refusal.
    ASSERT_EQ(ulvo_aq_add_statistics(hw_, 512, 7, &index, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(index, 1);
}

TEST_F(SwitchTest, VsisKeepTheirPropertiesAndCountsComeBackAsTheTableSays)
{
    ulvo_vsi_context vsi = {};
    vsi.uplink_seid = zkt::sim::BrenmoorSwitch::kPfSeid;
    vsi.pf_num = 9;
    vsi.vf_num = 3;
    vsi.connection_type = 1;
    vsi.flags = 0x0002;
    // Each byte holds its own index, so a shifted or truncated copy shows up, as in the check of
    // byte 100 below.
    for (u32 i = 0; i < sizeof(vsi.info); i++)
        vsi.info[i] = (u8)i;
    ASSERT_EQ(ulvo_aq_add_vsi(hw_, &vsi, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(LastWritten()[18], 1);
    EXPECT_EQ(LastWritten()[20], 3);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 0x0002);
    EXPECT_EQ(vsi.seid, 513);
    EXPECT_EQ(vsi.vsi_number, 1);
    EXPECT_EQ(vsi.vsis_allocated, 2);
    EXPECT_EQ(vsi.vsis_unallocated, 382);
    EXPECT_EQ(sw().elements().at(513).properties[100], 100);

    // Get: properties back, and the caller's details are not used.
    ulvo_vsi_context got = {};
    got.seid = vsi.seid;
    ulvo_asq_cmd_details details = {};
    details.cookie = 0x1122334455667788ull;
    ASSERT_EQ(ulvo_aq_get_vsi_params(hw_, &got, &details), ULVO_SUCCESS);
    // Both halves of the cookie are non-zero, so a zero here proves it was not copied into the
    // descriptor.
    EXPECT_EQ(zkt::sim::DescGet32(LastWritten(), 12), 0u);
    EXPECT_EQ(memcmp(got.info, vsi.info, sizeof(got.info)), 0);
    EXPECT_EQ(got.vsi_number, 1);

    // Update of an unknown VSI fails but still reports the counts.
    ulvo_vsi_context unknown = {};
    unknown.seid = 999;
    EXPECT_EQ(ulvo_aq_update_vsi_params(hw_, &unknown, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(unknown.vsis_allocated, 2);
    EXPECT_EQ(unknown.vsis_unallocated, 382);
    // A failed add leaves the record alone.
    ulvo_vsi_context orphan = {};
    orphan.uplink_seid = 4444;
    EXPECT_EQ(ulvo_aq_add_vsi(hw_, &orphan, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(orphan.seid, 0);
    EXPECT_EQ(orphan.vsis_allocated, 0);
}

TEST_F(SwitchTest, VebUplinkAndDownlinkCombinations)
{
    // Both seids zero asks for a floating VEB (0x1); exactly one zero is refused. The default port
    // selects 0x2, otherwise 0x4, and 0x10 is set when statistics are off. So 16/512 with default
    // port and no statistics gives 0x2 | 0x10.
    const struct {
        u16 uplink, downlink;
        bool default_port, stats;
        s32 status;
        u16 flags;
        bool floating;
    } cases[] = {
        {0, 0, false, false, ULVO_SUCCESS, 0x1 | 0x4 | 0x10, true},
        {0, 0, true, true, ULVO_SUCCESS, 0x1 | 0x2, true},
        {16, 512, false, true, ULVO_SUCCESS, 0x4, false},
        {16, 512, true, false, ULVO_SUCCESS, 0x2 | 0x10, false},
        {5, 0, false, true, ULVO_ERR_PARAM, 0, false},
        {0, 5, false, true, ULVO_ERR_PARAM, 0, false},
    };
    for (const auto &c : cases) {
        pf_queue().ClearLog();
        u16 veb = 0;
        ASSERT_EQ(ulvo_aq_add_veb(hw_, c.uplink, c.downlink, 0x3, c.default_port, &veb, c.stats, nullptr), c.status)
            << c.uplink << "/" << c.downlink;
        if (c.status) {
            EXPECT_EQ(Sends(), 0u);
            continue;
        }
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 20), c.flags);
        EXPECT_EQ(LastWritten()[22], 0x3);
        ASSERT_NE(veb, 0);
        // Starts as the opposite of the expected answer, so a call that never writes it fails the
        // check.
        bool floating = !c.floating;
        u16 used = 0, free_count = 0, switch_id = 0;
        ASSERT_EQ(ulvo_aq_get_veb_parameters(hw_, veb, &switch_id, &floating, nullptr, &used, &free_count, nullptr),
                  ULVO_SUCCESS);
        EXPECT_EQ(floating, c.floating);
        // Only the sum is fixed: VEBs from earlier rows are not deleted, so the split may change
        // from row to row.
        EXPECT_EQ(used + free_count, 16);
    }
    // Deleting one takes it out of the switch.
    u16 veb = 0;
    ASSERT_EQ(ulvo_aq_add_veb(hw_, 0, 0, 0, false, &veb, true, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_delete_element(hw_, veb, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(sw().elements().count(veb), 0u);
    // An arbitrary marker: the failed query must leave the output as it was.
    u16 used = 77;
    EXPECT_EQ(ulvo_aq_get_veb_parameters(hw_, veb, nullptr, nullptr, nullptr, &used, nullptr, nullptr),
              ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(used, 77);
}

TEST_F(SwitchTest, ReceiveControlGoesThroughTheFirmwareFromApi15ExceptOnTheSecondGeneration)
{
    constexpr u32 kReg = 0x1C0AC0;
    // The sends column is for the write. Five "try again" answers and one success make six; a
    // sixth refusal also stops at six, and the value then goes directly to the register. API 1.12
    // checks that the minor number is compared as a number, 12 being above 5.
    const struct {
        const char *api;
        u16 device;
        int try_again;
        size_t sends;
    } cases[] = {
        {"1.9", kFirstGeneration, 0, 1},
        {"1.5", kFirstGeneration, 5, 6},
        {"1.9", kFirstGeneration, 6, 6},   // six "try again": the direct write
        {"1.4", kFirstGeneration, 0, 0},   // old API: direct
        {"1.9", kSecondGeneration, 0, 0},  // MAC type 3: direct
        {"1.12", kFirstGeneration, 0, 1},
    };
    for (const auto &c : cases) {
        Rebuild(std::string("api-version ") + c.api, c.device);
        firmware().SetReturnCode(0x0207, ULVO_AQ_RC_EAGAIN, c.try_again);
        ulvo_write_rx_ctl(hw_, kReg, 0xA5A5);
        EXPECT_EQ(Sends(), c.sends) << c.api << " " << c.device << " " << c.try_again;
        EXPECT_EQ(model().registers().Peek(kReg), 0xA5A5u);
        // A different value from the one written, so the read cannot pass on what the write left
        // behind.
        model().registers().Poke(kReg, 0x5A5A);
        pf_queue().ClearLog();
        EXPECT_EQ(ulvo_read_rx_ctl(hw_, kReg), 0x5A5Au);
        // The refusals were set for the write opcode 0x0207 only, so a read through the firmware
        // takes one command.
        EXPECT_EQ(Sends(), c.sends ? 1u : 0u);
    }
    // Another failure goes straight to the register.
    firmware().SetReturnCode(0x0206, ULVO_AQ_RC_EIO);
    pf_queue().ClearLog();
    EXPECT_EQ(ulvo_read_rx_ctl(hw_, kReg), 0x5A5Au);
    EXPECT_EQ(Sends(), 1u);
}

TEST_F(SwitchTest, FilterControlIsCheckedThenWrittenKeepingTheHighBits)
{
    // On the first generation a register write can go through the admin queue, so Sends() can
    // reveal one; on the second it would stay zero regardless.
    Rebuild("", kFirstGeneration);
    constexpr u32 kCtl = ULVO_PFQF_CTL_0;
    model().registers().Poke(ULVO_PFQF_FD_SIZE, 0xFFFF0000u | 2560);
    // All 20 low bits start set, so any bit the driver fails to clear is visible, while the top 12
    // must survive.
    model().registers().Poke(kCtl, 0xABC00000u | 0xFFFFF);
    ulvo_filter_control_settings s = {10, 9, 1, 0, 1, true, false, true};
    ASSERT_EQ(ulvo_set_filter_control(hw_, &s), ULVO_SUCCESS);
    EXPECT_EQ(model().registers().Peek(kCtl), 0xABC00000u | 10 | 9 << 5 | 1 << 10 | 1 << 16 | 1 << 17 | 1 << 19);
    // Swaps the on and off fields of the first settings, so bits left over from that write would
    // show.
    s = {3, 2, 0, 1, 0, false, true, false};
    ASSERT_EQ(ulvo_set_filter_control(hw_, &s), ULVO_SUCCESS);
    EXPECT_EQ(model().registers().Peek(kCtl), 0xABC00000u | 3 | 2 << 5 | 1 << 14 | 1 << 18);

    // Out of range: refused before any register is read.
    int reads = 0;
    for (u32 reg : {ULVO_PFQF_FD_SIZE, kCtl})
        model().registers().OnRead(reg, [&reads](u64, u32 value) {
            reads++;
            return value;
        });
    // Each row has a single value out of range. The first two fields stop at 10 and 9, which were
    // accepted above.
    const ulvo_filter_control_settings refused[] = {
        {0, 0, 6, 0, 0, false, false, false},
        {0, 0, 0, 4, 0, false, false, false},
        {11, 0, 0, 0, 0, false, false, false},
        {0, 10, 0, 0, 0, false, false, false},
    };
    for (const auto &r : refused) {
        pf_queue().ClearLog();
        EXPECT_EQ(ulvo_set_filter_control(hw_, &r), ULVO_ERR_PARAM);
        EXPECT_EQ(Sends(), 0u);
    }
    // Must come before the size checks below, which need the size register and would raise the
    // count.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(ulvo_set_filter_control(hw_, nullptr), ULVO_ERR_PARAM);
    // (512 << 1) + (1024 << 1) = 3072 does not fit 2560; 512 + 2048 does.
    s.fcoe_cntx_num = 1;
    s.fcoe_ddp_num = 1;
    EXPECT_EQ(ulvo_validate_filter_settings(hw_, &s), ULVO_ERR_INVALID_SIZE);
    pf_queue().ClearLog();
    EXPECT_EQ(ulvo_set_filter_control(hw_, &s), ULVO_ERR_INVALID_SIZE);
    EXPECT_EQ(Sends(), 0u);
    // Zero still costs 512, as the setting is a shift count. The total is exactly 2560, so a sum
    // equal to the size is accepted.
    s.fcoe_ddp_num = 0;
    EXPECT_EQ(ulvo_validate_filter_settings(hw_, &s), ULVO_SUCCESS);
}

TEST_F(SwitchTest, SwitchConfigurationCarriesTheTagsWithFeatureFlag2)
{
    hw_->switch_tag = 0x88A8;
    hw_->first_tag = 0x8100;
    hw_->second_tag = 0x9100;
    // The pass with the flag runs first, so the second must overwrite the stored tags with zeros.
    for (bool flag : {true, false}) {
        hw_->flags = flag ? hw_->flags | ULVO_HW_FLAG_802_1AD_CAPABLE : hw_->flags & ~ULVO_HW_FLAG_802_1AD_CAPABLE;
        ASSERT_EQ(ulvo_aq_set_switch_config(hw_, 0x4, 0x6, 2, nullptr), ULVO_SUCCESS);
        EXPECT_EQ(sw().switch_tags[0], flag ? 0x88A8 : 0);
        EXPECT_EQ(sw().switch_tags[2], flag ? 0x9100 : 0);
        EXPECT_EQ(sw().switch_mode, 2);
        EXPECT_EQ(sw().switch_valid, 0x6);
    }
    // The first and third switches set bits 0 and 2, giving 0x5; the middle one is off.
    ASSERT_EQ(ulvo_aq_set_port_parameters(hw_, 512, true, false, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(sw().port_flags, 0x5);
    EXPECT_EQ(sw().bad_frame_vsi, 512);
    u8 entries = 0;
    // 33 entries of 16 bytes make 528 and need the large-buffer flag; 32 make exactly 512 and do
    // not.
    std::vector<u8> resources(33 * 16);
    ASSERT_EQ(ulvo_aq_get_switch_resource_alloc(hw_, &entries, resources.data(), 33, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(entries, 3);
    EXPECT_NE(zkt::sim::DescGet16(LastWritten(), 0) & ULVO_AQ_FLAG_LB, 0);
    ASSERT_EQ(ulvo_aq_get_switch_resource_alloc(hw_, &entries, resources.data(), 32, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 0) & ULVO_AQ_FLAG_LB, 0);
}

} // namespace
} // namespace zkt::test
