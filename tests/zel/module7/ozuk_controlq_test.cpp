// The 100-gigabit control-queue engine on the simulated function: register
// sets per queue type, the default descriptor, buffer sizes and flags, the
// returned length, a full ring, the poll limit, receives with their pending
// count and the double shutdown.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueFault;
using zkt::test::OzukHostTest;

TEST(OzukRegisterSets, TypesShareRecordsAndTheToolsModePicksTheSet)
{
    hw_100g hw = {};
    hw.tools_q_mode = 1;
    ozuk_ctl_q_init_regs(&hw, 4);
    EXPECT_EQ(hw.cq[OZUK_CQ_ADMIN].sq.len, 0x80200u) << "type 4 is the standard set in every mode";
    ozuk_ctl_q_init_regs(&hw, 1);
    EXPECT_EQ(hw.cq[OZUK_CQ_ADMIN].sq.len, 0x80240u) << "type 1 in tools-queue mode: the later call wins";
    EXPECT_EQ(hw.cq[OZUK_CQ_ADMIN].rq.tail, 0x804C0u);
    ozuk_sb_init_regs(&hw);
    const ozuk_cq_record type3 = hw.cq[OZUK_CQ_SIDEBAND];
    hw.cq[OZUK_CQ_SIDEBAND] = ozuk_cq_record{};
    ozuk_ctl_q_init_regs(&hw, 5);
    EXPECT_EQ(memcmp(&type3, &hw.cq[OZUK_CQ_SIDEBAND], sizeof(type3)), 0) << "type 5 is type 3's set";
    const ozuk_cq_record before = hw.cq[OZUK_CQ_TYPE6];
    for (u32 type : {0u, 2u, 3u, 10u})
        ozuk_ctl_q_init_regs(&hw, type);
    EXPECT_EQ(memcmp(&before, &hw.cq[OZUK_CQ_TYPE6], sizeof(before)), 0);
    struct Case {
        u32 type;
        u32 sq_base_low, rq_head;
    } cases[] = {{6, 0x80044, 0x803C4}, {7, 0x80048, 0x803C8}, {8, 0x2300C0, 0x2300E0}, {9, 0x22E638, 0x22E658}};
    for (const Case &c : cases) {
        ozuk_ctl_q_init_regs(&hw, c.type);
        const ozuk_cq_record *cq = ozuk_cq_of_type(&hw, c.type);
        EXPECT_EQ(cq->sq.bal, c.sq_base_low) << c.type;
        EXPECT_EQ(cq->rq.head, c.rq_head) << c.type;
        EXPECT_EQ(cq->sq.len_ena_mask, 0x80000000u);
        EXPECT_EQ(cq->rq.len_mask, 0x3FFu);
    }
    ozuk_aq_desc desc;
    memset(&desc, 0xA5, sizeof(desc));
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0701);
    const u8 *bytes = reinterpret_cast<const u8 *>(&desc);
    const u8 expected[4] = {0x00, 0x20, 0x01, 0x07};
    EXPECT_EQ(memcmp(bytes, expected, 4), 0);
    for (unsigned i = 4; i < 32; i++)
        EXPECT_EQ(bytes[i], 0) << i;
}

class OzukEngine : public zkt::test::OzukOpenedTest {
protected:
    ozuk_cq_record *admin() { return &block().Hw.cq[OZUK_CQ_ADMIN]; }
    u32 Register(u32 offset) { return Model(0).registers().Peek(offset); }
    size_t Sent() { return Model(0).queue(OzukFirmware::kAdmin).log().size(); }
    static ozuk_aq_desc Command(u16 opcode, u16 flags = 0)
    {
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
        desc.flags |= flags;
        return desc;
    }
};

TEST_F(OzukEngine, BufferSizesAndTheirFlags)
{
    std::vector<u8> buffer(4097, 0x5A);
    struct Case {
        u32 size;
        s32 status;
        u16 flags; // as the ring carried them
    } cases[] = {
        {512, OZUK_SUCCESS, 0x1000 | 0x400 | 0x2000},
        {513, OZUK_SUCCESS, 0x1000 | 0x400 | 0x2000 | 0x200},
        {4096, OZUK_SUCCESS, 0x1000 | 0x400 | 0x2000 | 0x200},
        {4097, OZUK_ERR_INVAL_SIZE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const size_t sent = Sent();
        const u32 tail = Register(0x80400);
        ozuk_aq_desc desc = Command(0x0002, OZUK_AQ_FLAG_RD);
        EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, buffer.data(), c.size, nullptr), c.status);
        if (c.status != OZUK_SUCCESS) {
            EXPECT_EQ(Sent(), sent);
            EXPECT_EQ(Register(0x80400), tail) << "nothing placed on the ring";
            continue;
        }
        ASSERT_EQ(Sent(), sent + 1);
        const auto &entry = Model(0).queue(OzukFirmware::kAdmin).log().back();
        EXPECT_EQ(zkt::sim::DescGet16(entry.written, 0), c.flags);
        EXPECT_EQ(zkt::sim::DescGet16(entry.written, 4), c.size);
        EXPECT_EQ(entry.buffer_in.size(), c.size);
    }
    // No buffer of size 0.
    ozuk_aq_desc desc = Command(0x0002);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, buffer.data(), 0, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukEngine, ReturnedLengthBeyondTheBufferCopiesNothing)
{
    QueueFault fault;
    fault.kind = QueueFault::Kind::LongDatalen;
    fault.datalen = 300;
    Model(0).faults().Arm(0x000B, fault);
    std::vector<u8> buffer(32 * 8, 0xEE);
    ozuk_aq_desc desc = Command(0x000B);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, buffer.data(), 256, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(desc.datalen, 300) << "the command completed";
    for (u8 byte : buffer)
        ASSERT_EQ(byte, 0xEE);
    EXPECT_EQ(admin()->sq_last_retval, 0u);
}

TEST_F(OzukEngine, FirmwareErrorsAndTheWriteBackCopy)
{
    QueueFault fault;
    fault.return_code = 0x10C; // only the low byte counts
    Model(0).faults().Arm(0x0004, fault);
    ozuk_aq_desc copy = {};
    ozuk_send_details details = {};
    details.writeback_copy = &copy;
    ozuk_aq_desc desc = Command(0x0004);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, &details), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(admin()->sq_last_retval, 0x0Cu);
    EXPECT_EQ(copy.retval, 0x10C);
    EXPECT_EQ(copy.flags & (OZUK_AQ_FLAG_DD | OZUK_AQ_FLAG_CMP | OZUK_AQ_FLAG_ERR), 0x7);
    desc = Command(0x0004);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(admin()->sq_last_retval, 0u);
}

// A firmware command answered with an error status by the host's faults:
// the send reports the admin queue error once, the next command goes through.
TEST_F(OzukEngine, FirmwareCommandFaultAnswersOnce)
{
    Model(0).injected_faults().AnswerCommand("firmware", 0x0004, 0x0C);
    ozuk_aq_desc desc = Command(0x0004);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(admin()->sq_last_retval, 0x0Cu);
    desc = Command(0x0004);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
}

TEST_F(OzukEngine, FullRingAndHeadOverrunWriteNoTail)
{
    ozuk_cq_ring &sq = admin()->sq;
    // The head register and the ring's indexes as after a wrap: no free slot.
    const u16 clean = sq.clean_idx;
    sq.fill_idx = (u16)((clean + sq.count - 1) % sq.count);
    const u32 tail = Register(0x80400);
    Model(0).registers().Poke(0x80300, clean);
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_FULL);
    EXPECT_EQ(Register(0x80400), tail);
    Model(0).registers().Poke(0x80300, 32);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_FULL);
    EXPECT_EQ(Register(0x80400), tail);
}

// A send whose doorbell write was lost waited out its time-out and left its
// command on the ring, where the next command's doorbell posted it: the
// firmware ran a command its caller had been told failed (a transmit queue
// added behind a failed start, which the next open then met). The slot is
// taken back and the write's failure is the answer; the next command goes
// alone.
TEST_F(OzukEngine, ASendWhoseDoorbellIsLostIsNotPostedByTheNext)
{
    using Access = zkt::sim::Faults::Access;
    ozuk_cq_ring &sq = admin()->sq;
    const u16 fill = sq.fill_idx;
    const size_t sent = Sent();
    Model(0).injected_faults().FailRegisters(0, 0x80400, 0x80403, Access::Write, 1);
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(sq.fill_idx, fill) << "the slot is taken back";
    desc = Command(0x0004);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    ASSERT_EQ(Sent(), sent + 1) << "only the second command reached the firmware";
    EXPECT_EQ(zkt::sim::DescGet16(Model(0).queue(OzukFirmware::kAdmin).log().back().written, 2), 0x0004);
}

// A send-ring head the engine could not read was once taken for 0: a send
// went out past an overrun check never made, a reclaim walked the ring to
// slot 0 clearing the slots on its way, and after the fill index wrapped
// to 0 a poll took the command for done. A head that cannot be read now
// places nothing, reclaims nothing further and is no completion: the wait
// polls on, and a wait whose polls all fail times out.
TEST_F(OzukEngine, AHeadThatCannotBeReadIsNeitherRoomNorCompletion)
{
    using Access = zkt::sim::Faults::Access;
    ozuk_cq_ring &sq = admin()->sq;
    const auto send = [this] {
        ozuk_aq_desc desc = Command(0x0001);
        return ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr);
    };
    const size_t sent = Sent();
    const u32 tail = Register(0x80400);
    Model(0).injected_faults().FailRegisters(0, 0x80300, 0x80303, Access::Read, 1);
    EXPECT_EQ(send(), (s32)ZEL_OS_IO_FAILURE) << "the overrun check's read";
    EXPECT_EQ(Sent(), sent);
    EXPECT_EQ(Register(0x80400), tail) << "nothing placed on the ring";

    while (sq.clean_idx == 0)
        ASSERT_EQ(send(), OZUK_SUCCESS);
    const u16 clean = sq.clean_idx;
    Model(0).injected_faults().FailRegisters(0, 0x80300, 0x80303, Access::Read, 1);
    ozuk_clean_sq(hw(), admin());
    EXPECT_EQ(sq.clean_idx, clean) << "the reclaim's read";

    // The next send fills the ring's last slot and wraps the fill index to
    // 0; its overrun check and the reclaim of the slot before it read the
    // head three times, then every poll fails.
    while (sq.fill_idx != sq.count - 1)
        ASSERT_EQ(send(), OZUK_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, 0x80300, 0x80303, Access::Read, zkt::sim::Faults::kEvery, 3);
    EXPECT_EQ(send(), OZUK_ERR_AQ_TIMEOUT) << "a poll";
    Model(0).injected_faults().Clear();
    EXPECT_EQ(sq.fill_idx, 0);
    EXPECT_EQ(send(), OZUK_SUCCESS);
}

TEST_F(OzukEngine, PollLimitLeavesTheCallersDescriptorAlone)
{
    QueueFault fault;
    fault.kind = QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(0x0001, fault);
    ozuk_aq_desc desc = Command(0x0001);
    desc.cookie_low = 0x600DF00D;
    const ozuk_aq_desc sent = desc;
    u32 reads = Model(0).bar_reads();
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), admin(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_TIMEOUT);
    EXPECT_EQ(memcmp(&desc, &sent, sizeof(desc)), 0);
    EXPECT_GE(Model(0).bar_reads() - reads, 100000u) << "every poll reads the head";
    EXPECT_LT(Model(0).bar_reads() - reads, 100010u);
}

TEST_F(OzukEngine, ReceivesReportWhatIsPending)
{
    ozuk_received_event event = {};
    u8 payload[16] = {};
    event.buf_len = sizeof(payload);
    event.copy_buf = payload;
    u16 pending = 99;
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, &pending), OZUK_ERR_AQ_NO_WORK);
    EXPECT_EQ(pending, 0);
    zkt::sim::QueueDescriptor posted{};
    zkt::sim::DescPut16(posted, 2, 0x0703);
    zkt::sim::DescPut16(posted, 6, 5);
    zkt::sim::DescPut16(posted, 0, OZUK_AQ_FLAG_ERR);
    auto &queue = Model(0).queue(OzukFirmware::kAdmin);
    ASSERT_TRUE(queue.PostEvent(posted, std::vector<u8>(40, 0x77)));
    ASSERT_TRUE(queue.PostEvent(posted, {1, 2, 3}));
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, &pending), OZUK_SUCCESS);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(event.desc.opcode, 0x0703);
    EXPECT_EQ(event.copied_len, 16) << "cut to the caller's buffer";
    EXPECT_EQ(payload[15], 0x77);
    EXPECT_EQ(admin()->rq_last_retval, 5u);
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, &pending), OZUK_SUCCESS);
    EXPECT_EQ(event.copied_len, 3);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, nullptr), OZUK_ERR_AQ_NO_WORK);
}

// A receive whose head read failed took the head for 0: past slot 0 it
// handed out a slot the firmware had not filled and moved past it, so the
// next real event went unseen by an NVM or link wait. Such a receive now
// answers the read's failure and leaves the ring as it was.
TEST_F(OzukEngine, AReceiveThatCannotReadTheHeadTakesNoSlot)
{
    using Access = zkt::sim::Faults::Access;
    auto &queue = Model(0).queue(OzukFirmware::kAdmin);
    ozuk_received_event event = {};
    for (u16 i = 0; i < 3; i++) {
        zkt::sim::QueueDescriptor plain{};
        zkt::sim::DescPut16(plain, 2, (u16)(0x0100 + i));
        ASSERT_TRUE(queue.PostEvent(plain, {}));
        ASSERT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, nullptr), OZUK_SUCCESS);
    }
    const u16 clean = admin()->rq.clean_idx;
    ASSERT_NE(clean, 0);
    Model(0).injected_faults().FailRegisters(0, admin()->rq.head, admin()->rq.head + 3, Access::Read, 1);
    u16 pending = 7;
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, &pending), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(admin()->rq.clean_idx, clean);
    EXPECT_EQ(pending, 0);
    zkt::sim::QueueDescriptor next{};
    zkt::sim::DescPut16(next, 2, 0x0703);
    ASSERT_TRUE(queue.PostEvent(next, {}));
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), admin(), &event, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0703) << "the next event is the one posted";
}

TEST_F(OzukEngine, ShutdownTwiceAndSendsOnADeadRing)
{
    ozuk_cq_record *cq = &hw()->cq[OZUK_CQ_SIDEBAND];
    EXPECT_EQ(ozuk_shutdown_sq(hw(), cq), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_shutdown_sq(hw(), cq), OZUK_ERR_NOT_READY);
    EXPECT_EQ(ozuk_shutdown_rq(hw(), cq), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_shutdown_rq(hw(), cq), OZUK_ERR_NOT_READY);
    EXPECT_EQ(Register(0x22FD00), 0u);
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), cq, &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_EMPTY);
    ozuk_received_event event = {};
    EXPECT_EQ(ozuk_clean_rq_elem(hw(), cq, &event, nullptr), OZUK_ERR_AQ_EMPTY);
    // A queue that is up again answers.
    cq->rq_slots = cq->sq_slots = 8;
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 5), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 3), OZUK_ERR_NOT_READY) << "types 3 and 5 share the record";
    EXPECT_EQ(Register(0x22FD00), 0x80000008u);
    EXPECT_EQ(ozuk_sq_send_cmd(hw(), cq, &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(Model(0).queue(OzukFirmware::kSideband).log().size(), 1u);
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 0), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 10), OZUK_ERR_PARAM);
    cq = &hw()->cq[OZUK_CQ_TYPE6];
    cq->sq_slot_size = 0;
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 6), OZUK_ERR_CFG);
}

// A ring whose memory runs out part-way gives back everything it took: the
// descriptor ring, the slot buffers made so far and (ordinary memory, which
// the leak check at exit watches) the details and buffer arrays; a failed
// receive ring takes its send ring down with it.
TEST_F(OzukEngine, FailedRingSetUpLeavesNothingBehind)
{
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    ozuk_cq_record *cq = &hw()->cq[OZUK_CQ_TYPE6];
    cq->rq_slots = cq->sq_slots = 8;
    const size_t blocks = memory.BlockCount();
    for (u64 pages : {0ull, 4ull, 10ull}) {
        SCOPED_TRACE(pages);
        memory.SetBudget(memory.used() + pages * 4096);
        EXPECT_EQ(ozuk_init_ctrlq(hw(), 6), OZUK_ERR_NO_MEMORY);
        EXPECT_EQ(memory.BlockCount(), blocks);
        EXPECT_EQ(cq->sq.count, 0);
        EXPECT_EQ(cq->rq.count, 0);
        EXPECT_EQ(cq->sq.slot_bufs, nullptr);
        EXPECT_EQ(cq->sq.slot_details, nullptr);
    }
    memory.SetBudget(512ull << 20);
    EXPECT_EQ(ozuk_init_ctrlq(hw(), 6), OZUK_SUCCESS);
    EXPECT_EQ(memory.BlockCount(), blocks + 2 + 16);
    ozuk_shutdown_ctrlq(hw(), 6);
    EXPECT_EQ(memory.BlockCount(), blocks);
}

TEST_F(OzukEngine, DriverVersionTextEndsAtAZeroOrAHighByte)
{
    struct Case {
        const char *text;
        size_t sent;
    } cases[] = {{"zkt-1.0\0tail", 7}, {"abc\x81" "def", 3}, {"0123456789012345678901234567890123456789", 32}};
    for (const Case &c : cases) {
        u8 version[64] = {1, 2, 3, 4};
        memcpy(version + 4, c.text, strlen(c.text) + 1);
        ASSERT_EQ(ozuk_aq_send_driver_ver(hw(), version, nullptr), OZUK_SUCCESS) << c.text;
        const std::vector<u8> &got = firmware().driver_version;
        ASSERT_EQ(got.size(), 4 + c.sent) << c.text;
        EXPECT_EQ(memcmp(got.data(), version, 4 + c.sent), 0);
        EXPECT_EQ(zkt::sim::DescGet16(firmware().commands().back().request, 0), 0x2000 | 0x1000 | 0x400);
    }
    EXPECT_EQ(ozuk_aq_send_driver_ver(hw(), nullptr, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukEngine, InterfaceVersionCheck)
{
    struct Case {
        u8 major, minor;
        bool goes_on;
    } cases[] = {{2, 0, false}, {1, 8, true}, {1, 7, true}, {1, 3, true}, {1, 2, true}, {0, 9, true}};
    for (const Case &c : cases) {
        hw()->api_major = c.major;
        hw()->api_minor = c.minor;
        EXPECT_EQ(ozuk_aq_ver_check(hw()), c.goes_on) << int(c.major) << "." << int(c.minor);
    }
}

} // namespace
