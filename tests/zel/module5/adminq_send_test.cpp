// The send and receive paths of the admin queue on the simulated firmware:
// return codes, parameter errors, asynchronous sends, command details,
// receive events across the ring's wrap and the bounded event copy.
#include "brenmoor_test_support.h"

namespace zkt::test {
namespace {

class AdminQueueSendTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        StartAdminQueue();
        pf_queue().ClearLog();
    }
    s32 Version(ulvo_asq_cmd_details *details = nullptr, ulvo_aq_desc *out = nullptr)
    {
        ulvo_aq_desc desc;
        ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_get_version);
        const s32 status = ulvo_asq_send_command(hw_, &desc, nullptr, 0, details);
        if (out)
            *out = desc;
        return status;
    }
    // An event on the PF receive ring, as the firmware posts it.
    bool Event(u16 opcode, const std::vector<u8> &payload, u16 datalen)
    {
        zkt::sim::QueueDescriptor desc{};
        zkt::sim::DescPut16(desc, 2, opcode);
        zkt::sim::DescPut32(desc, 16, opcode * 3u);
        return pf_queue().PostEvent(desc, payload, datalen);
    }
};

TEST_F(AdminQueueSendTest, ReturnCodesBecomeStatusesByTheirLowByte)
{
    struct Case {
        u16 code;
        s32 status;
        u32 last;
    };
    const Case cases[] = {
        {0x0100, ULVO_SUCCESS, 0},
        {12, ULVO_ERR_NOT_READY, 12},
        {8, ULVO_ERR_ADMIN_QUEUE_ERROR, 8},
        {0x010A, ULVO_ERR_ADMIN_QUEUE_ERROR, 10},
    };
    for (const Case &c : cases) {
        firmware().SetReturnCode(ulvo_aqc_opc_get_version, c.code);
        ulvo_aq_desc desc;
        EXPECT_EQ(Version(nullptr, &desc), c.status) << c.code;
        EXPECT_EQ(hw_->asq_last_status, c.last) << c.code;
        EXPECT_EQ(desc.retval, c.code) << "the firmware's descriptor stays with the caller";
    }
    EXPECT_EQ(Version(), ULVO_SUCCESS) << "the knob answered once each";
}

TEST_F(AdminQueueSendTest, ParameterErrorsAnswerBeforeAnythingIsSent)
{
    u8 big[4097] = {};
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_driver_version);
    EXPECT_EQ(ulvo_asq_send_command(hw_, &desc, big, sizeof(big), nullptr), ULVO_ERR_INVALID_SIZE);
    ulvo_asq_cmd_details postpone_only = {};
    postpone_only.postpone = 1;
    EXPECT_EQ(Version(&postpone_only), ULVO_ERR_PARAM);
    EXPECT_TRUE(pf_queue().log().empty());

    // The head moved out of range: the next send refuses to use the ring.
    firmware().MoveHeadOutOfRange(1);
    EXPECT_EQ(Version(), ULVO_ERR_ADMIN_QUEUE_TIMEOUT);
    EXPECT_EQ(Version(), ULVO_ERR_ADMIN_QUEUE_FULL);

    ulvo_shutdown_asq(hw_);
    EXPECT_EQ(Version(), ULVO_ERR_QUEUE_EMPTY);
}

TEST_F(AdminQueueSendTest, AZeroByteSendLeavesTheCallersLengthAndAddress)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_set_pf_context);
    desc.datalen = 0x1234;
    desc.params.generic.addr_high = 0xAABBCCDD;
    desc.params.generic.addr_low = 0x11223344;
    EXPECT_EQ(ulvo_asq_send_command(hw_, &desc, nullptr, 0, nullptr), ULVO_SUCCESS);
    const auto &written = pf_queue().log().back().written;
    EXPECT_EQ(zkt::sim::DescGet16(written, 4), 0x1234);
    EXPECT_EQ(zkt::sim::DescGet32(written, 24), 0xAABBCCDDu);
    EXPECT_EQ(zkt::sim::DescGet32(written, 28), 0x11223344u);
}

TEST_F(AdminQueueSendTest, DetailsSetCookieFlagsAndWriteBackAndAnAsyncSlotIsReclaimedLater)
{
    static int callbacks;
    static u16 callback_opcode;
    callbacks = 0;
    ulvo_aq_desc wb = {};
    ulvo_asq_cmd_details details = {};
    details.cookie = 0x0102030405060708ull;
    details.flags_dis = ULVO_AQ_FLAG_SI;
    details.flags_ena = ULVO_AQ_FLAG_EI;
    details.wb_desc = &wb;
    details.async = 1;
    details.callback = [](hw_40g *, ulvo_aq_desc *desc) {
        callbacks++;
        callback_opcode = desc->opcode;
    };
    const u16 slot = hw_->asq.next_to_use;
    EXPECT_EQ(Version(&details), ULVO_SUCCESS);
    const auto &written = pf_queue().log().back().written;
    EXPECT_EQ(zkt::sim::DescGet16(written, 0), ULVO_AQ_FLAG_EI);
    EXPECT_EQ(zkt::sim::DescGet32(written, 8), 0x01020304u);
    EXPECT_EQ(zkt::sim::DescGet32(written, 12), 0x05060708u);
    EXPECT_EQ(callbacks, 0) << "not cleaned yet";
    EXPECT_EQ(hw_->asq.next_to_clean, slot) << "the async slot stays in the ring";
    EXPECT_EQ(wb.opcode, ulvo_aqc_opc_get_version) << "the ring copy as it stood";

    // The next send cleans the finished slot and runs its callback.
    EXPECT_EQ(Version(), ULVO_SUCCESS);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(callback_opcode, ulvo_aqc_opc_get_version);
    EXPECT_EQ(hw_->asq.next_to_clean, (u16)((slot + 1) % hw_->asq.count));
}

TEST_F(AdminQueueSendTest, ACommandThatTimedOutIsReclaimedOnceTheHeadMoves)
{
    firmware().SwallowCommands(1);
    EXPECT_EQ(Version(), ULVO_ERR_ADMIN_QUEUE_TIMEOUT);
    const u16 stuck = hw_->asq.next_to_clean;
    // The firmware had this command (its doorbell was written): the next
    // doorbell lets it answer both.
    EXPECT_EQ(Version(), ULVO_SUCCESS);
    EXPECT_EQ(Version(), ULVO_SUCCESS);
    EXPECT_NE(hw_->asq.next_to_clean, stuck);
}

// A doorbell write that never reached the device once left the command on
// the ring unposted: a waiting send timed out after 500 ms, and the next
// command's doorbell posted both, so the firmware ran a command its caller
// had been told had failed. The send now fails at once with the OS layer's
// failure and takes its slot back, waiting or not.
TEST_F(AdminQueueSendTest, ALostDoorbellTakesTheCommandBack)
{
    using Access = zkt::sim::Faults::Access;
    for (const bool async : {false, true}) {
        pf_queue().ClearLog();
        const u16 slot = hw_->asq.next_to_use;
        model().injected_faults().FailRegisters(0, hw_->asq.tail, hw_->asq.tail + 3, Access::Write, 1);
        ulvo_asq_cmd_details details = {};
        details.async = async;
        details.callback = [](hw_40g *, ulvo_aq_desc *) { ADD_FAILURE() << "a command never posted answered"; };
        const u64 start = clock().Peek();
        EXPECT_EQ(Version(&details), (s32)ZEL_HARDWARE_FAILURE) << async;
        EXPECT_LT(clock().Peek() - start, 50000u) << "not one 50 us poll for a command never posted";
        EXPECT_EQ(hw_->asq.next_to_use, slot) << async;
        EXPECT_EQ(Version(), ULVO_SUCCESS) << async;
        EXPECT_EQ(Opcodes(), std::vector<u16>{ulvo_aqc_opc_get_version}) << async << ": the failed command never ran";
    }
}

// A head register that cannot be read says nothing about the firmware's
// progress. Taken as head 0 it once made the command sent into the last slot
// (next_to_use wrapping to 0) count as completed, handing the caller its own
// descriptor as the firmware's answer, and made the cleaning reclaim slots
// up to 0, past the real head. The reads start failing at the head check,
// in the cleaning, or only while the send polls.
TEST_F(AdminQueueSendTest, AnUnreadableHeadIsNeitherACompletionNorAFreedSlot)
{
    const u32 head_reg = hw_->asq.head;
    const u16 last = (u16)(hw_->asq.count - 1);
    for (u32 spared : {0u, 1u, 3u, 6u}) {
        model().injected_faults().Clear();
        for (int i = 0; i < 3 * hw_->asq.count && (i < hw_->asq.count || hw_->asq.next_to_use != last); i++)
            ASSERT_EQ(Version(), ULVO_SUCCESS);
        ASSERT_EQ(hw_->asq.next_to_use, last);
        const u16 cleaned = hw_->asq.next_to_clean;
        firmware().SwallowCommands(1);
        model().injected_faults().FailRegisters(0, head_reg, head_reg, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery, spared);
        ulvo_aq_desc desc;
        ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_get_version);
        const s32 status = ulvo_asq_send_command(hw_, &desc, nullptr, 0, nullptr);
        EXPECT_NE(status, ULVO_SUCCESS) << spared;
        if (spared > 0) {
            EXPECT_EQ(status, ULVO_ERR_ADMIN_QUEUE_TIMEOUT) << spared;
        }
        const u16 ntc = hw_->asq.next_to_clean;
        EXPECT_TRUE(ntc == cleaned || ntc == last) << spared << " cleaned up to " << ntc;
        firmware().SwallowCommands(0);
    }
    model().injected_faults().Clear();
    EXPECT_EQ(Version(), ULVO_SUCCESS) << "the ring goes on once the head reads again";
}

TEST_F(AdminQueueSendTest, EventsArePendingAcrossTheRingsWrap)
{
    ulvo_shutdown_arq(hw_);
    hw_->num_arq_entries = 4;
    ASSERT_EQ(ulvo_init_arq(hw_), ULVO_SUCCESS);
    u8 message[64];
    ulvo_arq_event_info event = {};
    event.msg_buf = message;
    event.buf_len = sizeof(message);
    u16 pending = 99;
    EXPECT_EQ(ulvo_clean_arq_element(hw_, &event, &pending), ULVO_ERR_ADMIN_QUEUE_NO_WORK);
    EXPECT_EQ(pending, 0);

    // Three of four slots are posted; the fourth opens after a clean.
    for (u16 i = 0; i < 3; i++)
        ASSERT_TRUE(Event((u16)(0x0701 + i), {1, 2, 3}, 3));
    EXPECT_FALSE(Event(0x0704, {}, 0)) << "no posted buffer left";
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, &pending), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0701);
    EXPECT_EQ(event.msg_len, 3);
    EXPECT_EQ(pending, 2);
    ASSERT_TRUE(Event(0x0704, {9}, 1)); // into slot 3: the write position wraps to 0
    EXPECT_FALSE(Event(0x0705, {}, 0)) << "slot 0 is posted again only after the next clean";
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, &pending), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0702);
    EXPECT_EQ(pending, 2) << "slots 2 and 3, counted across the wrap";
    ASSERT_TRUE(Event(0x0705, {}, 0)); // into slot 0
    std::vector<u16> seen;
    while (ulvo_clean_arq_element(hw_, &event, &pending) == ULVO_SUCCESS)
        seen.push_back(event.desc.opcode);
    EXPECT_EQ(seen, (std::vector<u16>{0x0703, 0x0704, 0x0705}));
    EXPECT_EQ(pending, 0);
}

TEST_F(AdminQueueSendTest, AnEventCarryingAnErrorIsStillDelivered)
{
    zkt::sim::QueueDescriptor desc{};
    zkt::sim::DescPut16(desc, 0, ULVO_AQ_FLAG_ERR);
    zkt::sim::DescPut16(desc, 2, 0x0703);
    zkt::sim::DescPut16(desc, 6, 5);
    ASSERT_TRUE(pf_queue().PostEvent(desc, {}));
    ulvo_arq_event_info event = {};
    EXPECT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(event.desc.opcode, 0x0703);
    EXPECT_EQ(hw_->arq_last_status, 5u);
}

// A firmware reporting more bytes than the slot's buffer holds: the copy
// stops at the slot's buffer, never reading past the DMA block.
TEST_F(AdminQueueSendTest, AnEventCopyIsBoundedByTheSlotsBuffer)
{
    std::vector<u8> payload(hw_->arq_buf_size, 0xA5);
    ASSERT_TRUE(Event(0x0702, payload, 0xFFFF));
    std::vector<u8> message(0x10000, 0);
    ulvo_arq_event_info event = {};
    event.msg_buf = message.data();
    event.buf_len = 0xFFFF;
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.datalen, 0xFFFF);
    EXPECT_EQ(event.msg_len, hw_->arq_buf_size);
    EXPECT_EQ(message[hw_->arq_buf_size - 1], 0xA5);
    EXPECT_EQ(message[hw_->arq_buf_size], 0);

    // The caller's smaller buffer bounds it too.
    ASSERT_TRUE(Event(0x0702, payload, 100));
    event.buf_len = 10;
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(event.msg_len, 10);
}

TEST_F(AdminQueueSendTest, TheDescriptorDumpFollowsTheDebugMask)
{
    u8 buffer[20];
    for (u8 i = 0; i < sizeof(buffer); i++)
        buffer[i] = i;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0002);
    desc.datalen = sizeof(buffer);
    hw_->debug_mask = 0;
    EXPECT_EQ(DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { ulvo_debug_aq(hw_, ULVO_DEBUG_AQ, &desc, buffer, 20); })
                  .find("AQ CMD"),
              std::string::npos);
    hw_->debug_mask = ULVO_DEBUG_AQ;
    const std::string text =
        DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { ulvo_debug_aq(hw_, ULVO_DEBUG_AQ, &desc, buffer, 20); });
    EXPECT_NE(text.find("AQ CMD: opcode 0x0002, flags 0x2000, datalen 0x0014, retval 0x0000\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\t0x0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t0x0010  10 11 12 13 00 00 00 00 00 00 00 00 00 00 00 00\n"), std::string::npos) << text;
    hw_->debug_mask = ULVO_DEBUG_AQ_DESCRIPTOR;
    const std::string plain =
        DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { ulvo_debug_aq(hw_, ULVO_DEBUG_AQ, &desc, buffer, 20); });
    EXPECT_EQ(plain.find("AQ CMD Buffer:"), std::string::npos) << "the buffer needs its own bit";
}

TEST_F(AdminQueueSendTest, ResumeRewindsAndIdleStopsBothRings)
{
    EXPECT_EQ(Version(), ULVO_SUCCESS);
    EXPECT_NE(hw_->asq.next_to_use, 0);
    ulvo_idle_aq(hw_);
    EXPECT_FALSE(ulvo_check_asq_alive(hw_));
    EXPECT_EQ(ulvo_resume_aq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->asq.next_to_use, 0);
    EXPECT_TRUE(ulvo_check_asq_alive(hw_));
    EXPECT_EQ(Version(), ULVO_SUCCESS);
}

} // namespace
} // namespace zkt::test
