// The simulator model's admin queue: only type 1, the ten-try version check
// at initialisation, a head register at the entry count (-104), error
// events delivered, re-armed and answered with -100, bad sends refused
// before anything reaches the peer, and a failed initialisation that
// leaves both length registers clear.
#include "ozukx_test_support.h"
#include "../debug_capture_support.h"
#include "sim/core/heap_shortage.h"

namespace {

using zkt::sim::DescPut16;
using zkt::sim::QueueDescriptor;
using zkt::sim::QueueFault;
using zkt::test::OzukxHostTest;

class OzukxQueue : public OzukxHostTest {
protected:
    void SetUp() override
    {
        OzukxHostTest::SetUp();
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        peer().ClearCommands();
    }
};

TEST_F(OzukxQueue, OnlyTheAdminQueueType)
{
    for (u32 type : {0u, 2u, 3u, 4u})
        EXPECT_EQ(ozukx_init_ctrlq(hw(), type), OZUK_ERR_PARAM) << type;
    EXPECT_TRUE(peer().commands().empty());
}

TEST_F(OzukxQueue, NineVersionTimeOutsKeepTheQueueTenTakeItDown)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
    struct Case {
        int timeouts;
        STATUS_CODE status;
        u32 length;
    } cases[] = {{9, ZEL_SUCCESS, 32u | 0x80000000u}, {10, 0xC86A0A00u, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeouts);
        Model(kSimulator).faults().Arm(0x0001, QueueFault{QueueFault::Kind::NoWriteBack}, c.timeouts);
        const u64 start = NowMs();
        EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), c.status);
        // Each time-out is 20000 polls of 1 ms, then 100 ms.
        EXPECT_GE(NowMs() - start, (u64)c.timeouts * 20100);
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), c.length);
        EXPECT_EQ(Reg(OZUKX_RQ_LEN), c.length ? c.length : 0u);
        EXPECT_EQ(zel::ozukx::PrivateOf(&adapter())->AdminQueueEnabled, c.status == ZEL_SUCCESS);
        Model(kSimulator).faults().Clear();
        ZelShutdownAdminQ(handle_);
    }
}

TEST_F(OzukxQueue, HeadAtTheEntryCountIsAnOverrunNotAFullRing)
{
    const u32 head = Reg(OZUKX_SQ_HEAD);
    Model(kSimulator).registers().Poke(OZUKX_SQ_HEAD, 32);
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    EXPECT_EQ(ozukx_aq_send_command(hw(), &desc, nullptr, 0, nullptr), OZUK_ERR_AQ_EMPTY);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0A03u);
    EXPECT_TRUE(peer().commands().empty());
    Model(kSimulator).registers().Poke(OZUKX_SQ_HEAD, head);
    ozuk_aq_desc written = {};
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    EXPECT_EQ(ozukx_aq_send_command(hw(), &desc, nullptr, 0, &written), OZUK_SUCCESS);
    EXPECT_EQ(written.opcode, 0x0001);
    EXPECT_NE(written.flags & OZUK_AQ_FLAG_DD, 0);
}

TEST_F(OzukxQueue, BadSendsAreRefusedBeforeTheyReachThePeer)
{
    u8 buffer[8] = {};
    struct Case {
        void *buf;
        u16 size;
        s32 status;
    } cases[] = {{nullptr, 8, OZUK_ERR_PARAM}, {buffer, 0, OZUK_ERR_PARAM}, {buffer, 4097, OZUK_ERR_INVAL_SIZE}};
    for (const Case &c : cases) {
        ozuk_aq_desc desc;
        ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0704);
        EXPECT_EQ(ozukx_aq_send_command(hw(), &desc, c.buf, c.size, nullptr), c.status) << c.size;
    }
    EXPECT_TRUE(peer().commands().empty());
    // A refusal by the firmware is -100 and its return code is kept.
    Model(kSimulator).faults().Arm(0x0001, QueueFault{QueueFault::Kind::ReturnCode, 7});
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0A02u);
    EXPECT_EQ(hw()->aq.sq_last_retval, 7u);
}

// A send whose length register, or whose head register while the ring was
// cleaned and the command polled, could not be read was once answered as
// sent and done: each read is now the send's failure, and a length that
// cannot be read sends nothing.
TEST_F(OzukxQueue, ASendWhoseRegisterReadsFailedIsNotAnsweredAsDone)
{
    using Access = zkt::sim::Faults::Access;
    auto &faults = Model(kSimulator).injected_faults();
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    faults.FailRegisters(0, OZUKX_SQ_LEN, OZUKX_SQ_LEN + 3, Access::Read);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_OS_IO_FAILURE);
    EXPECT_TRUE(peer().commands().empty());
    for (u32 skip : {0u, 1u}) {
        SCOPED_TRACE(skip);
        faults.FailRegisters(0, OZUKX_SQ_HEAD, OZUKX_SQ_HEAD + 3, Access::Read, 1, skip);
        ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
        EXPECT_NE(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
        faults.Clear();
    }
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
}

// The engine's own send, which the NVM layer takes: a head it could not read
// was taken for 0, so a send went out past an overrun check never made, a
// reclaim walked the ring to slot 0 and, once the fill index wrapped to 0, a
// poll took the command for done. A head that cannot be read now places
// nothing, reclaims nothing further and is no completion.
TEST_F(OzukxQueue, AHeadTheEngineCannotReadIsNeitherRoomNorCompletion)
{
    using Access = zkt::sim::Faults::Access;
    auto &faults = Model(kSimulator).injected_faults();
    ozuk_cq_ring &sq = hw()->aq.sq;
    const auto send = [this] {
        ozuk_aq_desc desc;
        ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
        return ozukx_aq_send_command(hw(), &desc, nullptr, 0, nullptr);
    };
    const u32 tail = Reg(OZUKX_SQ_TAIL);
    faults.FailRegisters(0, OZUKX_SQ_HEAD, OZUKX_SQ_HEAD + 3, Access::Read, 1);
    EXPECT_EQ(send(), (s32)ZEL_OS_IO_FAILURE) << "the overrun check's read";
    EXPECT_TRUE(peer().commands().empty());
    EXPECT_EQ(Reg(OZUKX_SQ_TAIL), tail) << "nothing placed on the ring";

    while (sq.clean_idx == 0)
        ASSERT_EQ(send(), OZUK_SUCCESS);
    ASSERT_EQ(send(), OZUK_SUCCESS);
    const u16 clean = sq.clean_idx; // the last send's slot is not yet reclaimed
    faults.FailRegisters(0, OZUKX_SQ_HEAD, OZUKX_SQ_HEAD + 3, Access::Read, 1);
    ozukx_clean_sq(hw(), &hw()->aq);
    EXPECT_EQ(sq.clean_idx, clean) << "the reclaim's read";

    // The send that fills the last slot wraps the fill index to 0; its
    // overrun check and reclaim read the head, then every poll fails.
    while (sq.fill_idx != sq.count - 1)
        ASSERT_EQ(send(), OZUK_SUCCESS);
    faults.FailRegisters(0, OZUKX_SQ_HEAD, OZUKX_SQ_HEAD + 3, Access::Read, zkt::sim::Faults::kEvery, 3);
    EXPECT_EQ(send(), OZUK_ERR_AQ_TIMEOUT) << "a poll";
    faults.Clear();
    EXPECT_EQ(sq.fill_idx, 0);
    EXPECT_EQ(send(), OZUK_SUCCESS);
}

TEST_F(OzukxQueue, ErrorEventIsDeliveredReArmedAndAnsweredWithMinus100)
{
    QueueDescriptor event{};
    DescPut16(event, 0, OZUK_AQ_FLAG_ERR);
    DescPut16(event, 2, 0x0680);
    DescPut16(event, 6, 0x0005);
    ASSERT_TRUE(admin().PostEvent(event, {}));
    ozuk_aq_desc got = {};
    s32 pending = -1;
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &got, sizeof(got), nullptr, 0, &pending), 0xC86A0A02u);
    EXPECT_EQ(got.opcode, 0x0680) << "the event still arrives";
    EXPECT_EQ(hw()->aq.rq_last_retval, 5u);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &got, sizeof(got), nullptr, 0, &pending), 0xC86A2023u);
    // The slot went back to the firmware: 32 more events fit.
    for (int i = 0; i < 31; i++) {
        QueueDescriptor plain{};
        DescPut16(plain, 2, (u16)(0x0100 + i));
        ASSERT_TRUE(admin().PostEvent(plain, {})) << i;
    }
    ozuk_received_event received = {};
    EXPECT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &received, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(received.desc.opcode, 0x0100);
}

// A receive whose head read failed took the head for 0: past slot 0 it
// handed out a slot the firmware had not filled (its opcode 0) and moved
// past it, so the next real event went unseen. Such a receive now answers
// the read's failure and leaves the ring as it was.
TEST_F(OzukxQueue, AReceiveThatCannotReadTheHeadTakesNoSlot)
{
    using Access = zkt::sim::Faults::Access;
    ozuk_received_event received = {};
    for (u16 i = 0; i < 3; i++) {
        QueueDescriptor plain{};
        DescPut16(plain, 2, (u16)(0x0100 + i));
        ASSERT_TRUE(admin().PostEvent(plain, {}));
        ASSERT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &received, nullptr), OZUK_SUCCESS);
    }
    const u16 clean = hw()->aq.rq.clean_idx;
    ASSERT_NE(clean, 0);
    Model(kSimulator).injected_faults().FailRegisters(0, OZUKX_RQ_HEAD, OZUKX_RQ_HEAD + 3, Access::Read, 1);
    u16 pending = 7;
    EXPECT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &received, &pending), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(hw()->aq.rq.clean_idx, clean);
    EXPECT_EQ(pending, 0);
    QueueDescriptor next{};
    DescPut16(next, 2, 0x0703);
    ASSERT_TRUE(admin().PostEvent(next, {}));
    EXPECT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &received, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(received.desc.opcode, 0x0703) << "the next event is the one posted";
}

TEST_F(OzukxQueue, FailedInitialisationClearsBothLengthRegisters)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    Model(kSimulator).faults().Arm(0x0001, QueueFault{QueueFault::Kind::ReturnCode, 1});
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), 0xC86A0A00u);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
    EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
    ozuk_aq_desc desc = {};
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
    // Both outcomes are told in the queue class of the debug output, as on
    // the real adapters.
    const std::string told =
        zkt::test::CaptureDebug(0x200, [&] { EXPECT_EQ(ZelInitializeAdminQ(handle_, 16), ZEL_SUCCESS); });
    EXPECT_NE(told.find("Admin Queue initialized successfully\n"), std::string::npos) << told;
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 16u | 0x80000000u);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 16), 0xC86A0A01u);
}

// Entry counts past the ring's 10-bit length field are refused before the
// queue is set up: 1024 was once taken and announced as length 0, and
// 0x10020 cut to 32.
TEST_F(OzukxQueue, EntryCountsTheRingCannotHoldAreRefused)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    for (const u32 entries : {1024u, 0x10020u}) {
        EXPECT_EQ(ZelInitializeAdminQ(handle_, entries), ZEL_INVALID_PARAMETER) << entries;
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
    }
    ASSERT_EQ(ZelInitializeAdminQ(handle_, 16), ZEL_SUCCESS);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 16u | 0x80000000u);
}

// An admin queue whose DMA blocks are refused in turn. The initialisation answers "failed" with both
// length registers clear and every block it had given back, and the next
// one with the memory there brings the queue up.
TEST_F(OzukxQueue, RefusedSetUpsGiveEveryBlockBack)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    const size_t blocks = sim_->memory.BlockCount();
    u32 refused = 0;
    for (u32 spared = 0;; spared++) {
        SCOPED_TRACE(spared);
        ASSERT_LT(spared, 200u) << "the set-up never stopped asking for memory";
        Model(kSimulator).injected_faults().RefuseAllocations(1, spared);
        const STATUS_CODE status = ZelInitializeAdminQ(handle_, 8);
        Model(kSimulator).injected_faults().Clear();
        if (status == ZEL_SUCCESS)
            break;
        refused++;
        EXPECT_EQ(status, 0xC86A0A00u);
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
        EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks);
    }
    // Two descriptor rings and eight buffers on each side.
    EXPECT_EQ(refused, 18u);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 8u | 0x80000000u);
}

// A firmware that stops answering: each send runs into the time-out
// (20000 polls of 1 ms) and is answered 0xC86A0A04, and its slot stays
// taken; once every slot is, the next send is refused as a full ring
// before anything is placed. With the queue shut down, a receive is
// refused as not initialised.
TEST_F(OzukxQueue, AFirmwareThatStopsAnsweringFillsTheRing)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeAdminQ(handle_, 4), ZEL_SUCCESS);
    Model(kSimulator).faults().Arm(0x0001, QueueFault{QueueFault::Kind::NoWriteBack}, zkt::sim::QueueFaults::kAlways);
    ozuk_aq_desc desc = {};
    for (int sent = 0; sent < 3; sent++) {
        SCOPED_TRACE(sent);
        desc = {};
        desc.opcode = 0x0001;
        const u64 start = NowMs();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log = zkt::test::CaptureDebug(
            0x40240, [&] { status = ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0); });
        EXPECT_EQ(status, 0xC86A0A04u);
        EXPECT_GE(NowMs() - start, 20000u);
        EXPECT_NE(log.find("ERROR: Send Admin Queue timeout\n"), std::string::npos) << log;
    }
    const u32 tail = Reg(OZUKX_SQ_TAIL);
    desc = {};
    desc.opcode = 0x0001;
    STATUS_CODE status = ZEL_SUCCESS;
    std::string log =
        zkt::test::CaptureDebug(0x40240, [&] { status = ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0); });
    EXPECT_EQ(status, 0xC86A0A03u);
    EXPECT_NE(log.find("Error: Control Send Queue is full.\n"), std::string::npos) << log;
    EXPECT_EQ(Reg(OZUKX_SQ_TAIL), tail) << "nothing placed";
    Model(kSimulator).faults().Clear();

    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    ozuk_aq_desc got = {};
    s32 pending = -1;
    log = zkt::test::CaptureDebug(
        0x40240, [&] { status = ZelReceiveAdminQCmd(handle_, &got, sizeof(got), nullptr, 0, &pending); });
    EXPECT_EQ(status, 0xC86A0A02u);
    EXPECT_NE(log.find("Control Receive queue not initialized.\n"), std::string::npos) << log;
    EXPECT_EQ(pending, 0);
}

// The queue's host records refused in turn (seven entries, so that the
// sizes are the queue's own): the send details array, then the slot
// records of the send and of the receive side. Each refusal answers
// "failed" with both lengths clear and no DMA block kept (the sanitizer's
// leak check sees a host record kept); the next initialisation works.
TEST_F(OzukxQueue, RefusedHostRecordsGiveEveryBlockBack)
{
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    const size_t blocks = sim_->memory.BlockCount();
    const struct {
        const char *name;
        u32 size, spared;
    } cases[] = {
        {"send details", 7 * (u32)sizeof(ozuk_aq_desc *), 0},
        {"send slot records", 7 * (u32)sizeof(ozuk_dma_block), 0},
        {"receive slot records", 7 * (u32)sizeof(ozuk_dma_block), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        STATUS_CODE status = ZEL_SUCCESS;
        u32 refused = 0;
        {
            zkt::sim::HeapShortage shortage(c.size, c.spared);
            status = ZelInitializeAdminQ(handle_, 7);
            refused = shortage.refused();
        }
        EXPECT_EQ(refused, 1u);
        EXPECT_EQ(status, 0xC86A0A00u);
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
        EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks);
        EXPECT_EQ(zel::ozukx::PrivateOf(&adapter())->AdminQueueEnabled, 0);
    }
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 7), ZEL_SUCCESS);
    EXPECT_EQ(Reg(OZUKX_SQ_LEN), 7u | 0x80000000u);
}

// A doorbell write that never reached the model once left the command on
// the ring: it timed out after 20 seconds, and the next command's doorbell
// posted both, so the firmware ran a command its caller had been told had
// failed. The send now fails at once and takes its slot back.
TEST_F(OzukxQueue, ALostDoorbellTakesTheCommandBack)
{
    using Access = zkt::sim::Faults::Access;
    ozuk_cq_ring &sq = hw()->aq.sq;
    const u16 fill = sq.fill_idx;
    Model(kSimulator).injected_faults().FailRegisters(0, OZUKX_SQ_TAIL, OZUKX_SQ_TAIL + 3, Access::Write, 1);
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0001);
    const u64 start = NowMs();
    EXPECT_EQ(ozukx_aq_send_command(hw(), &desc, nullptr, 0, nullptr), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(NowMs() - start, 0u) << "no wait for a command never posted";
    EXPECT_EQ(sq.fill_idx, fill);
    ozukx_fill_dflt_direct_cmd_desc(&desc, 0x0008);
    ozuk_desc_put16(&desc, 16, OZUK_RES_NVM);
    ozuk_desc_put16(&desc, 18, OZUK_RES_READ);
    EXPECT_EQ(ozukx_aq_send_command(hw(), &desc, nullptr, 0, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().Opcodes(), std::vector<u16>{0x0008}) << "the failed command never ran";
}

// A ring register write of the initialisation that never reached the
// device (the base low alone was read back) once left the queue up over
// registers never written, and the initialisation answered success: now
// it fails with both length registers clear, and the next one works.
TEST_F(OzukxQueue, ARingWriteThatIsLostFailsTheInitialisation)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    const struct {
        const char *write;
        u32 reg, skip;
    } cases[] = {
        {"send head", OZUKX_SQ_HEAD, 0},         {"send tail", OZUKX_SQ_TAIL, 0},
        {"send length", OZUKX_SQ_LEN, 0},        {"send base high", OZUKX_SQ_BAH, 0},
        {"send length enabled", OZUKX_SQ_LEN, 1}, {"receive head", OZUKX_RQ_HEAD, 0},
        {"receive tail", OZUKX_RQ_TAIL, 0},      {"receive length", OZUKX_RQ_LEN, 0},
        {"receive base high", OZUKX_RQ_BAH, 0},  {"receive length enabled", OZUKX_RQ_LEN, 1},
        {"receive tail armed", OZUKX_RQ_TAIL, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.write);
        Model(kSimulator).injected_faults().FailRegisters(0, c.reg, c.reg + 3, Access::Write, 1, c.skip);
        EXPECT_EQ(ZelInitializeAdminQ(handle_, 8), 0xC86A0A00u);
        Model(kSimulator).injected_faults().Clear();
        EXPECT_EQ(Reg(OZUKX_SQ_LEN), 0u);
        EXPECT_EQ(Reg(OZUKX_RQ_LEN), 0u);
        ASSERT_EQ(ZelInitializeAdminQ(handle_, 8), ZEL_SUCCESS);
        ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    }
}

} // namespace
