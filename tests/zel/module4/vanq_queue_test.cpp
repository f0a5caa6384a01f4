// The iWARP cluster queues on the simulated board: the start's creation
// order and IDs on both ports, starts that build nothing, the reset's tear
// down and rebuild, the control ring's wrap, release leaving no DMA block
// behind, and the queue faults (error codes, late, wrong and missing
// completions, ready bits that never rise, bad QP IDs, send and receive
// waits that find nothing).
#include <algorithm>

#include "sim/blocks/model_log.h"
#include "sim/core/heap_shortage.h"
#include "vanq_queue_test_support.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;
using zkt::sim::VanqEngine;
using VanqQueues = VanqQueueTest;

TEST_F(VanqQueues, StartBuildsTheQueuesInOrderWithThePortsIds)
{
    struct Case {
        u32 port;
        std::vector<std::string> log;
    } cases[] = {
        {0,
         {"create control queue 0", "doorbell 0x01800000", "slot 0: create CQ 0, 32 entries, CE queue 0",
          "doorbell 0x01800000", "slot 1: create CE queue 0", "doorbell 0x01800000",
          "slot 2: create CQ 16, 66 entries, CE queue 0", "doorbell 0x01800000", "slot 3: create QP 16"}},
        {1,
         {"create control queue 1", "doorbell 0x01800001", "slot 0: create CQ 1, 32 entries, CE queue 1",
          "doorbell 0x01800001", "slot 1: create CE queue 1", "doorbell 0x01800001",
          "slot 2: create CQ 18, 66 entries, CE queue 1", "doorbell 0x01800001", "slot 3: create QP 18"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        OpenStarted(c.port);
        EXPECT_EQ(Log(c.port), c.log);
        EXPECT_EQ(adapter(c.port).QueuesStarted, 1);
        const u32 nic = zel::vanq::NicQueueId(c.port);
        EXPECT_EQ(Qp(c.port).QpId, nic);
        EXPECT_EQ(Cq(0, c.port).CqId, c.port);
        EXPECT_EQ(Cq(1, c.port).CqId, nic);
        // Every control CQE the start consumed went back; the NIC CQ got its
        // 66 entries and the receive side 30 posted WQEs.
        EXPECT_EQ(Engine(c.port).cq_credits(c.port), 32u);
        EXPECT_EQ(Engine(c.port).cq_credits(nic), 66u);
        EXPECT_EQ(Engine(c.port).posted_receives(), 30u);
        EXPECT_EQ(data(c.port).ControlQueueProducer, 4u);
        // The start's leftover CE entries were cleared.
        EXPECT_EQ(Engine(c.port).dropped_completions(), 0u);
    }
    // A second start finds the queues built and does nothing.
    const size_t lines = Log(0).size();
    EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(Log(0).size(), lines);
}

TEST_F(VanqQueues, WithoutTransmitReceiveUseAStartBuildsNothing)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_TRUE(Log(0).empty());
    EXPECT_EQ(data(0).QpContexts, nullptr);
    EXPECT_EQ(adapter(0).QueuesStarted, 0);
    // Its reset only stops it.
    EXPECT_EQ(ZelResetAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_TRUE(Log(0).empty());
}

TEST_F(VanqQueues, ReleaseTearsDownInReverseOrderAndFreesEveryBlock)
{
    OpenStarted(0);
    EXPECT_GT(DmaBlocks(), blocks_at_start_);
    Model(0).ClearLog();
    Release(0);
    EXPECT_EQ(Log(0, "destroy"),
              (std::vector<std::string>{"slot 4: destroy QP 16", "slot 5: destroy CQ 16", "slot 6: destroy CQ 0",
                                        "slot 7: destroy CE queue 0"}));
    EXPECT_FALSE(Engine(0).qp_present());
    EXPECT_FALSE(Engine(0).ceq_present());
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(VanqQueues, ResetTearsDownAndRebuilds)
{
    OpenStarted(1);
    void *old_ring = data(1).ControlQueueRing;
    Model(1).ClearLog();
    ASSERT_EQ(ZelResetAdapter(handle(1)), ZEL_SUCCESS);
    const std::vector<std::string> expected = {"slot 4: destroy QP 18",
                                               "slot 5: destroy CQ 18",
                                               "slot 6: destroy CQ 1",
                                               "slot 7: destroy CE queue 1",
                                               "create control queue 1",
                                               "slot 0: create CQ 1, 32 entries, CE queue 1",
                                               "slot 1: create CE queue 1",
                                               "slot 2: create CQ 18, 66 entries, CE queue 1",
                                               "slot 3: create QP 18"};
    std::vector<std::string> actions;
    for (const std::string &line : Log(1)) {
        if (line.find("doorbell") == std::string::npos)
            actions.push_back(line);
    }
    EXPECT_EQ(actions, expected);
    EXPECT_EQ(adapter(1).QueuesStarted, 1);
    EXPECT_NE(data(1).ControlQueueRing, nullptr);
    (void)old_ring;
    EXPECT_EQ(Engine(1).posted_receives(), 30u);
    // The reset left no block of the first build behind.
    Release(1);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(VanqQueues, TheThirtyThirdControlWqeGoesToSlotZero)
{
    OpenStarted(0);
    // The start posted four; fourteen destroy/create pairs make 32.
    for (int i = 0; i < 14; i++) {
        ASSERT_EQ(_ZelVanqDestroyQueuePair(handle(0), 16), ZEL_SUCCESS);
        ASSERT_EQ(_ZelVanqCreateQueuePair(handle(0), 16), ZEL_SUCCESS);
    }
    EXPECT_EQ(data(0).ControlQueueProducer, 0u);
    Model(0).ClearLog();
    // The ring wraps on both sides: the adapter reads the 33rd from slot 0
    // and its completion is found at the control CQ's wrapped index.
    EXPECT_EQ(_ZelVanqDestroyQueuePair(handle(0), 16), ZEL_SUCCESS);
    EXPECT_EQ(Log(0, "slot"), (std::vector<std::string>{"slot 0: destroy QP 16"}));
    EXPECT_EQ(data(0).ControlQueueProducer, 1u);
    EXPECT_EQ(_ZelVanqCreateQueuePair(handle(0), 16), ZEL_SUCCESS);
}

TEST_F(VanqQueues, QueuePairIdsOtherThanThePortsAreRefusedWithoutAPost)
{
    OpenStarted(0);
    const u32 producer = data(0).ControlQueueProducer;
    const size_t lines = Log(0).size();
    for (u32 id : {15u, 17u, 18u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(_ZelVanqCreateQueuePair(handle(0), id), 0xC86A8001u);
        EXPECT_EQ(_ZelVanqDestroyQueuePair(handle(0), id), ZEL_SUCCESS);
    }
    EXPECT_EQ(data(0).ControlQueueProducer, producer);
    EXPECT_EQ(Log(0).size(), lines);
    EXPECT_TRUE(Engine(0).qp_present());
}

// The board's log keeps its most recent lines: the agent opens and closes
// the board for days, and every doorbell used to stay in the log for good.
TEST_F(VanqQueues, TheBoardsLogKeepsItsMostRecentLines)
{
    OpenStarted(0);
    const u32 writes = 2 * (u32)zkt::sim::kModelCommandLogEntries + 10;
    for (u32 i = 0; i < writes; i++)
        ASSERT_EQ(ZelWriteMacRegister32(handle(0), zkt::sim::vanq_engine::kDoorbell, 100 + i), ZEL_SUCCESS);
    const std::vector<std::string> lines = Model(0).log();
    EXPECT_LE(lines.size(), zkt::sim::kModelCommandLogEntries);
    EXPECT_GE(lines.size(), zkt::sim::kModelCommandLogEntries / 2);
    EXPECT_EQ(lines.back(), "port 0: doorbell for queue " + std::to_string(100 + writes - 1) + " without a queue pair");
    // The log goes on as before.
    EXPECT_EQ(_ZelVanqDestroyQueuePair(handle(0), 16), ZEL_SUCCESS);
    EXPECT_NE(Model(0).log().back().find("destroy QP 16"), std::string::npos);
}

// A create whose completion is wrong fails the start with 0xC86A8001 and
// frees the blocks it allocated; what was built before it stays until the
// release, which leaves nothing behind.
TEST_F(VanqQueues, AFailedCreateFreesItsMemory)
{
    struct Case {
        const char *what;
        u32 opcode;
        VanqEngine::ControlFault fault;
        u64 value;
    } cases[] = {
        {"error code 1 on the NIC CQ", VanqEngine::kCreateCq, VanqEngine::ControlFault::ErrorCode, 1},
        {"error code 1 on the CE queue", VanqEngine::kCreateCeq, VanqEngine::ControlFault::ErrorCode, 1},
        {"error code 1 on the QP", VanqEngine::kCreateQp, VanqEngine::ControlFault::ErrorCode, 1},
        {"late QP completion", VanqEngine::kCreateQp, VanqEngine::ControlFault::Late, 5000000},
        {"QP completion with another opcode", VanqEngine::kCreateQp, VanqEngine::ControlFault::WrongOpcode, 0},
        {"no QP completion", VanqEngine::kCreateQp, VanqEngine::ControlFault::Silent, 0},
        {"CE entry of another CQ", VanqEngine::kCreateCq, VanqEngine::ControlFault::ForeignEvent, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        Engine(0).ArmControlFault(c.opcode, c.fault, c.value);
        EXPECT_EQ(ZelStartAdapter(handle(0)), 0xC86A8001u);
        EXPECT_EQ(adapter(0).QueuesStarted, 0);
        switch (c.opcode) {
        case VanqEngine::kCreateCq:
            EXPECT_EQ(Cq(1).Ring, nullptr);
            EXPECT_EQ(Cq(1).HandleMemory, nullptr);
            EXPECT_NE(Cq(0).Ring, nullptr); // built before, kept
            break;
        case VanqEngine::kCreateCeq:
            EXPECT_EQ(data(0).CeqContext->ContextMemory, nullptr);
            EXPECT_EQ(Cq(1).Ring, nullptr); // never reached
            break;
        default:
            // An error code means the adapter did not build the queue pair.
            if (c.fault == VanqEngine::ControlFault::ErrorCode) {
                EXPECT_FALSE(Engine(0).qp_present());
            }
            EXPECT_EQ(Qp().SendRing, nullptr);
            EXPECT_EQ(Qp().ReceiveRing, nullptr);
            EXPECT_EQ(Qp().QpContextMemory, nullptr);
            EXPECT_NE(Cq(1).Ring, nullptr);
            break;
        }
        Release(0);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
        sim_->clock.Advance(10000000); // a late completion lands in freed memory
    }
}

TEST_F(VanqQueues, TheSameFaultThroughTheTopologysCommandFaults)
{
    Model(0).injected_faults().AnswerCommand("control", VanqEngine::kCreateQp, 1);
    ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle(0)), 0xC86A8001u);
    EXPECT_EQ(Qp().QpContextMemory, nullptr);
    // The fault is spent: a second start builds everything, the leftovers of
    // the first taken down before.
    EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_TRUE(Engine(0).qp_present());
    Release(0);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(VanqQueues, ReadyBitsThatNeverRise)
{
    struct Case {
        u32 bit;
        STATUS_CODE start;
    } cases[] = {
        {VanqEngine::kControlQueueReady, ZEL_TIMEOUT_ERROR},
        {VanqEngine::kControlCqReady, ZEL_TIMEOUT_ERROR},
        {VanqEngine::kCeqReady, ZEL_SUCCESS}, // looked for, not counted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        Engine(0).SetNeverReady(c.bit);
        const u64 before = Now();
        EXPECT_EQ(ZelStartAdapter(handle(0)), c.start);
        // Ten polls 10 ms apart.
        EXPECT_GE(Now() - before, 100000000ull);
        if (c.bit == VanqEngine::kControlQueueReady) {
            EXPECT_EQ(data(0).ControlQueueRing, nullptr);
            EXPECT_EQ(data(0).ControlQueueContext, nullptr);
        }
        Engine(0).SetNeverReady(c.bit, false);
        Release(0);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
    }
}

TEST_F(VanqQueues, ReadyBitsRiseAfterTheBoardsDelay)
{
    ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
    // queue-ready-us is the board's; 25 ms takes three polls of each bit.
    Model(0).Configure("queue-ready-us", "25000", nullptr);
    const u64 before = Now();
    EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_GE(Now() - before, 60000000ull);
}

// A send that never completes: the wait gives up after 10,000 rounds of
// 10 us and still gives the buffer back and moves the queue on.
TEST_F(VanqQueues, ASendCompletionThatNeverComes)
{
    OpenStarted(0);
    // The transmit unit stays off, so the adapter keeps the send.
    u8 frame[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u64 before = Now();
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A8001u);
    EXPECT_GE(Now() - before, 100000000ull);
    EXPECT_EQ(FreePoolBuffers(), 32u);
    EXPECT_EQ(Qp().SendCompletionIndex, 1u);
    EXPECT_EQ(Qp().SendProducerIndex, 1u);
    EXPECT_EQ(Qp().OutstandingSends, 0u);
    EXPECT_EQ(Qp().TxBufferSlots[0], ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(Engine(0).pending_sends(), 1u);
}

TEST_F(VanqQueues, ALostOrFailedSendCompletion)
{
    OpenStarted(0);
    ASSERT_EQ(ZelSetTransmitUnit(handle(0), 1), ZEL_SUCCESS);
    u8 frame[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Engine(0).ArmSendFault(1, 0, true);
    Engine(0).ArmSendFault(2, 0x04);
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A8001u);
    // The completion with error bits does not count.
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A8001u);
    EXPECT_EQ(Model(0).sent().size(), 2u);
    EXPECT_EQ(FreePoolBuffers(), 32u);
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), ZEL_SUCCESS);
}

// A CE entry naming another CQ ends the send wait at once, the buffer still
// given back.
TEST_F(VanqQueues, ASendWaitMeetingAnotherCqsEventStopsAtOnce)
{
    OpenStarted(0);
    VANQ_CEQ_CONTEXT &ceq = *data(0).CeqContext;
    const u64 foreign = 1ull << 63 | 0x1234;
    ZelUtoKMemcpy(static_cast<u8 *>(ceq.Ring) + ceq.NextIndex * 8, &foreign, 8);
    u8 frame[64] = {0x02};
    const u64 before = Now();
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A8001u);
    EXPECT_LT(Now() - before, 1000000ull);
    EXPECT_EQ(FreePoolBuffers(), 32u);
    EXPECT_EQ(Qp().SendCompletionIndex, 1u);
}

// A receive wait that finds only send completions leaves them in the ring.
TEST_F(VanqQueues, AReceiveWaitSeeingOnlySendCompletions)
{
    OpenStarted(0);
    ASSERT_EQ(ZelSetTransmitUnit(handle(0), 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
    // Three sends posted without waiting; nothing comes back (no cable).
    u8 packets[3 * 64] = {};
    u32 count = 3;
    ASSERT_EQ(ZelTransmitPackets(handle(0), 0, packets, sizeof(packets), 64, &count), ZEL_SUCCESS);
    auto sends = [&] {
        u32 n = 0;
        for (u32 state : NicStates())
            n += (state & 0x81000000u) == 0x81000000u;
        return n;
    };
    ASSERT_EQ(sends(), 3u);
    u8 buffer[2048];
    u32 length = sizeof(buffer);
    const u64 before = Now();
    EXPECT_EQ(ZelReceiveData(handle(0), buffer, &length, nullptr), 0xC86A8001u);
    EXPECT_GE(Now() - before, 5000000ull); // 500 rounds of 10 us
    EXPECT_EQ(length, sizeof(buffer));
    EXPECT_EQ(sends(), 3u);
    EXPECT_EQ(Qp().ReceiveConsumerIndex, 0u);
}

// Destroys go on after a completion that fails, so that the memory is freed.
TEST_F(VanqQueues, ATeardownWithFailingCompletionsStillFreesEverything)
{
    OpenStarted(0);
    Engine(0).ArmControlFault(VanqEngine::kDestroyQp, VanqEngine::ControlFault::ErrorCode, 7);
    Engine(0).ArmControlFault(VanqEngine::kDestroyCq, VanqEngine::ControlFault::Silent);
    Model(0).ClearLog();
    Release(0);
    EXPECT_EQ(Log(0, "destroy").size(), 4u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(VanqQueues, AResetRunsThePreQueueScriptAndPhyResetOnlyWhenDue)
{
    // The pre-queue script's first write: indexed 0x5004 = 0x00010001.
    struct Case {
        const char *what;
        bool started;
        u8 phy_reset_pending;
        u32 gate; // indexed 0xA0
        bool script;
    } cases[] = {
        {"never started, gate open", false, 0, 0x80, true},
        {"never started, gate closed", false, 0, 0x00, false},
        {"started, nothing pending", true, 0, 0x80, false},
        {"started, PHY reset pending", true, 1, 0x80, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        if (c.started) {
            ASSERT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
        }
        Model(0).SetIndexed(0xA0, c.gate);
        Model(0).SetIndexed(0x5004, 0);
        data(0).PhyResetPending = c.phy_reset_pending;
        ASSERT_EQ(ZelResetAdapter(handle(0)), ZEL_SUCCESS);
        EXPECT_EQ(Model(0).Indexed(0x5004), c.script ? 0x00010001u : 0u);
        EXPECT_EQ(data(0).PhyResetPending, 0);
        // Whatever ran before, the reset ends with the queues built.
        EXPECT_EQ(adapter(0).QueuesStarted, 1);
        EXPECT_TRUE(Engine(0).qp_present());
        Release(0);
    }
}

// The reset's MAC reset reads the control register and writes it back with
// bits cleared, then reads it again and sets the link bits. A read that
// fails is the reset's answer and nothing is written over the register,
// where the reset answered success with the register written as 0 (its
// other bits cleared); a write that fails is the answer too. The adapter is
// left stopped without queues and the next reset builds them again.
TEST_F(VanqQueues, AResetWhoseMacResetFailsAnswersIt)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *what;
        Access access;
        u32 skip;
        u32 control_after; // the control register 0x30 once the reset failed
    } cases[] = {
        {"first read", Access::Read, 0, 0x00330100},
        {"first write", Access::Write, 0, 0x00330100},
        {"second read", Access::Read, 1, 0x00000100},
        {"second write", Access::Write, 1, 0x00000100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenStarted(0);
        data(0).PhyType = 4;
        Model(0).SetWindowRegister(0x30, 0x00330100);
        Model(0).injected_faults().FailRegisters(0, 0x30, 0x33, c.access, 1, c.skip);
        EXPECT_NE(ZelResetAdapter(handle(0)), ZEL_SUCCESS);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(Model(0).WindowRegister(0x30), c.control_after);
        EXPECT_EQ(adapter(0).QueuesStarted, 0);
        EXPECT_EQ(ZelResetAdapter(handle(0)), ZEL_SUCCESS) << "the next reset builds the queues again";
        EXPECT_EQ(adapter(0).QueuesStarted, 1);
        Release(0);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
    }
}

TEST_F(VanqQueues, TheEnginesSettings)
{
    struct Case {
        const char *key, *value;
        bool accepted;
    } cases[] = {
        {"control-late", "0:5000", true},      {"control-late", "0", false},
        {"control-late", "0x40:5", false},     {"control-wrong", "3:2", true},
        {"control-silent", "x", false},        {"control-foreign", "0x16", true},
        {"queue-never-ready", "ce-queue", true}, {"queue-never-ready", "all", false},
        {"send-error", "2:0x10", true},        {"send-error", "2:0", false},
        {"send-lost", "0", false},             {"send-lost", "3", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        std::string error;
        EXPECT_EQ(Model(1).Configure(c.key, c.value, &error), c.accepted) << error;
        EXPECT_EQ(error.empty(), c.accepted);
    }
    // The faults on demand take the control queue by name.
    std::string error;
    EXPECT_TRUE(Model(1).injected_faults().Configure("fault-command", "control:3:1:2", &error)) << error;
    const std::vector<std::string> names = Model(1).Settings();
    for (const char *name : {"control-late", "queue-never-ready", "send-lost"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(VanqQueues, ASettingFaultReachesTheStart)
{
    std::string error;
    ASSERT_TRUE(Model(1).Configure("control-late", "0x16:20000", &error)) << error;
    ASSERT_EQ(Open(1, kVanqTxRx), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle(1)), 0xC86A8001u);
    EXPECT_EQ(data(1).CeqContext->ContextMemory, nullptr);
}

// A start whose transmit slots or receive buffers could not be had fails
// with that status; the next start takes them again before it builds the
// queues, instead of finding the contexts there and answering success for an
// adapter that could then neither send nor receive.
TEST_F(VanqQueues, AStartAfterAFailedResourceAllocationTakesTheResourcesAgain)
{
    struct Case {
        const char *what;
        u32 size, spared;
    } cases[] = {
        {"transmit slots", VANQ_DEFAULT_TX_SLOTS * (u32)sizeof(u32), 0},
        {"receive buffer table", VANQ_DEFAULT_RX_BUFFERS * (u32)sizeof(void *), 1},
    };
    static_assert(VANQ_DEFAULT_TX_SLOTS * sizeof(u32) == VANQ_DEFAULT_RX_BUFFERS * sizeof(void *),
                  "the slots and the receive table share one size: spared counts the slots first");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        {
            zkt::sim::HeapShortage shortage(c.size, c.spared);
            EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_GT(shortage.refused(), 0u);
        }
        EXPECT_EQ(adapter(0).QueuesStarted, 0);
        ASSERT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
        EXPECT_EQ(adapter(0).QueuesStarted, 1);
        EXPECT_NE(Qp().TxBufferSlots, nullptr);
        EXPECT_NE(Qp().ReceiveBuffers, nullptr);
        EXPECT_EQ(Engine(0).posted_receives(), 30u);
        ASSERT_EQ(ZelSetTransmitUnit(handle(0), 1), ZEL_SUCCESS);
        u8 frame[64] = {0x02};
        EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), ZEL_SUCCESS);
        Release(0);
    }
}

// Every DMA block a start asks for, refused in turn: the start answers the
// failure with no queue marked started, the release leaves no block behind,
// and a start once the memory is there builds every queue.
TEST_F(VanqQueues, EachRefusedDmaBlockFailsTheStartAndLeaksNothing)
{
    u32 refused = 0;
    for (u32 spared = 0;; spared++) {
        SCOPED_TRACE(spared);
        ASSERT_LT(spared, 200u) << "the start never stopped asking for memory";
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        Model(0).injected_faults().RefuseAllocations(1, spared);
        const STATUS_CODE status = ZelStartAdapter(handle(0));
        if (status == ZEL_SUCCESS) {
            Model(0).injected_faults().Clear();
            break;
        }
        refused++;
        // A transmit buffer short of the 32 asked for is the pool's own status.
        EXPECT_TRUE(status == ZEL_RESOURCE_ALLOCATION_FAILED || status == ZEL_ALLOCATED_LESS_THAN_REQUESTED ||
                    status == 0xC86A8001u)
            << std::hex << status;
        EXPECT_EQ(adapter(0).QueuesStarted, 0);
        Model(0).injected_faults().Clear();
        ASSERT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
        EXPECT_EQ(adapter(0).QueuesStarted, 1);
        EXPECT_NE(Qp().SendRing, nullptr);
        Release(0);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
    }
    // The CE ring, the transmit buffers and the blocks of each queue.
    EXPECT_GT(refused, 10u);
}

TEST_F(VanqQueues, ReturningEveryCqeGivesTheEntriesBack)
{
    OpenStarted(0);
    ASSERT_EQ(ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
    Model(0).InjectFrame(std::vector<u8>(64, 2));
    Model(0).InjectFrame(std::vector<u8>(64, 3));
    EXPECT_EQ(Engine(0).cq_credits(16), 64u);
    EXPECT_EQ(_ZelVanqReturnAllCqeToHw(handle(0), 16), ZEL_SUCCESS);
    EXPECT_EQ(Engine(0).cq_credits(16), 66u);
    for (u32 state : NicStates())
        EXPECT_EQ(state, 0u);
}

} // namespace

namespace {

// The same faults written in the topology, on both functions of the board.
class VanqQueueTopologyFaults : public zkt::test::VanqQueueTest {
protected:
    std::string BoardSettings() override
    {
        return "  setting fault-command control:0:1\n  setting queue-never-ready ce-queue\n";
    }
};

TEST_F(VanqQueueTopologyFaults, ACreateQpFaultOnEachPort)
{
    for (u32 port : {0u, 1u}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(Open(port, zkt::test::kVanqTxRx), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(handle(port)), 0xC86A8001u);
        EXPECT_EQ(Log(port, "create QP").size(), 1u);
        EXPECT_FALSE(Engine(port).qp_present());
        // The failed CQE stays where it is and is not given back.
        EXPECT_EQ(Engine(port).cq_credits(port), 31u);
        // The fault is spent; the CE queue's ready bit still never rises,
        // which the start looks for but does not count.
        EXPECT_EQ(ZelStartAdapter(handle(port)), ZEL_SUCCESS);
        EXPECT_TRUE(Engine(port).qp_present());
    }
}

} // namespace
