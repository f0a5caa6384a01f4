// Streaming traffic on the simulated gigabit port in MAC loopback: ring
// transmit calls against the ring's size with the frames counted by tshark,
// several destinations, the two-worker forms with their results, the receive
// loop until stopped and the multi-queue receive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/heap_shortage.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using StreamingTest = TrafficFixture;

std::vector<u32> g_asked;
ZEL_SLOT_FUNCTION g_transmit_packets;

STATUS_CODE RecordingTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 count, s32 value, u32 *sent)
{
    g_asked.push_back(*sent);
    using Send = STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *, u32, s32, u32 *);
    return reinterpret_cast<Send>(g_transmit_packets)(handle, queue, packets, count, value, sent);
}

// The frames of a capture, counted by tshark.
u32 CountFrames(const std::string &pcap, const std::string &scratch)
{
    const std::string numbers =
        ProgramOutput({"/usr/bin/tshark", "-r", pcap, "-T", "fields", "-e", "frame.number"}, scratch);
    u32 count = 0;
    for (char c : numbers)
        count += c == '\n' ? 1 : 0;
    return count;
}

TEST_F(StreamingTest, RingTransmitAsksForWholeRingsThenTheRest)
{
    const std::string pcap = scratch_.file("ring.pcap");
    _ADAPTER_NODE *node = OpenLoopedPort("  setting pcap " + pcap + "\n");
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1000);
    StartLooped(node, &p);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 ring = 0;
    ASSERT_EQ(ZelGetTxResourceAllocationAmount(handle, &ring), ZEL_SUCCESS);
    // The port's ring holds fewer descriptors than the packets to send.
    ASSERT_GT(ring, 1u);
    ASSERT_LT(ring, 1000u);
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_transmit_packets = table->Slot[ZEL_SLOT_TransmitPackets];
    ZEL_SET_SLOT(table, TransmitPackets, RecordingTransmitPackets);
    g_asked.clear();
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTransmitSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 1000u);
    ASSERT_GE(g_asked.size(), 2u);
    for (size_t i = 0; i + 1 < g_asked.size(); i++)
        EXPECT_EQ(g_asked[i], 0xFFFFFFFFu) << i;
    EXPECT_LE(g_asked.back(), ring) << "the rest, once it fits the ring";
    EXPECT_GT(g_asked.back(), 0u);
    Fault("pcap", scratch_.file("after.pcap"));
    EXPECT_EQ(CountFrames(pcap, scratch_.file("numbers.txt")), 1000u);
}

u32 g_failed_sends = 0;
STATUS_CODE FailingTransmit(ADAPTER_HANDLE, u32, void *, u32, u32, void *)
{
    g_failed_sends++;
    return 0xC86A2014u;
}

TEST_F(StreamingTest, TransmitTestToBroadcastAndItsFailures)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(4);
    p.GenerateRandomPacketSize = 1; // the per-packet form
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 200;
    StartLooped(node, &p);
    Engine().ClearSentFrames();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTestTransmit(node, &p, nullptr, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    const auto frames = Engine().SentFrames();
    ASSERT_EQ(frames.size(), 4u);
    for (const auto &frame : frames)
        EXPECT_EQ(frame[0] & frame[1] & frame[2] & frame[3] & frame[4] & frame[5], 0xFF) << "a null destination is broadcast";
    EXPECT_EQ(node->CurrentTestStatus, 5u);
    // Every send failing: the loop gives up after 500 in a row with the
    // transmit's status instead of running for ever.
    ZEL_SET_SLOT(FunctionsOf(node), TransmitDataOnQueueAndConfirm, FailingTransmit);
    node->DiagsStats = {};
    g_failed_sends = 0;
    EXPECT_EQ(_DorvTransmit(node, &p, node->PermanentNetAddress, 0, nullptr, &stop), 0xC86A2014u);
    EXPECT_EQ(g_failed_sends, 500u);
    EXPECT_EQ(_DorvGenericTestTransmit(nullptr, &p, nullptr, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

// The per-thread lock-step worker run to its end on this thread, sending to
// the port's own address: the result it left.
STATUS_CODE RunLockStepWorker(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop)
{
    DORV_LOCKSTEP_THREAD_CONTEXT context = {};
    context.Node = node;
    context.Parameters = p;
    context.Destination = node->PermanentNetAddress;
    context.Stop = stop;
    _DorvGenericTransmitReceiveThread(&context);
    return context.Result;
}

TEST_F(StreamingTest, PerThreadLockStepWorker)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
    StartLooped(node, &p);
    ASSERT_EQ(_DorvCheckForValidLinkState(node), 1);
    ASSERT_EQ(node->CachedLinkState.LoopbackMode, 1u);
    _DORV_THREAD_RECORD *records = _DorvAllocateAndInitializeThreadContexts(node, nullptr, 1);
    ASSERT_NE(records, nullptr);
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(RunLockStepWorker(node, &p, &stop), ZEL_SUCCESS);
    EXPECT_EQ(node->ThreadContexts[0].PacketsSent, 5u);
    EXPECT_EQ(node->ThreadContexts[0].PacketsReceived, 5u);
    _DorvFreeThreadContexts(node, records, 1);
}

// With VLAN stripping and filtering on, the worker's round tags each packet
// with an ID the filter table enables, as the lock-step does, and judges
// the received tag: untagged packets would judge nothing. A filter table
// that turns out to hold the ID disabled while the packet got through fails
// the round with the VLAN code.
namespace thread_vlan {
u32 g_id_checks;
u8 EnabledForTheSenderOnly(ADAPTER_HANDLE, u32)
{
    return ++g_id_checks == 1 ? 1 : 0;
}
} // namespace thread_vlan

TEST_F(StreamingTest, PerThreadLockStepWorkerTagsItsPackets)
{
    for (bool leaking_filter : {false, true}) {
        SCOPED_TRACE(leaking_filter ? "a disabled ID got through" : "healthy");
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
        StartLooped(node, &p);
        p.VlanStrippingEnabled = 1;
        p.VlanFilteringEnabled = 1;
        ASSERT_EQ(ZelSetupVlanFiltering(node->AdapterHandle, 1), ZEL_SUCCESS);
        if (leaking_filter) {
            thread_vlan::g_id_checks = 0;
            FunctionsOf(node)->Slot[ZEL_SLOT_IsVlanIdEnabled] =
                reinterpret_cast<ZEL_SLOT_FUNCTION>(thread_vlan::EnabledForTheSenderOnly);
        }
        Engine().ClearSentFrames();
        _DORV_THREAD_RECORD *records = _DorvAllocateAndInitializeThreadContexts(node, nullptr, 1);
        ASSERT_NE(records, nullptr);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(RunLockStepWorker(node, &p, &stop), leaking_filter ? DORV_VLAN_VALIDATION_FAILED : ZEL_SUCCESS);
        const std::vector<zkt::sim::Frame> sent = Engine().SentFrames();
        ASSERT_EQ(sent.size(), leaking_filter ? 1u : 5u);
        for (const zkt::sim::Frame &frame : sent)
            EXPECT_EQ(frame[12] << 8 | frame[13], 0x8100) << "the packet carries its VLAN tag";
        _DorvFreeThreadContexts(node, records, 1);
        TearDown();
    }
}

TEST_F(StreamingTest, SeveralDestinationsInTurn)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
    p.VerifyReceiveData = 0;
    p.NumberOfDestinationAddresses = 3;
    StartLooped(node, &p);
    Engine().ClearSentFrames();
    u8 destination[6] = {0x02, 0x5A, 0x10, 0x00, 0x00, 0x01};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTransmitAndReceive(node, &p, destination, 0, nullptr, &stop), ZEL_SUCCESS);
    std::vector<u8> third_bytes;
    for (const auto &frame : Engine().SentFrames())
        third_bytes.push_back(frame[2]);
    EXPECT_EQ(third_bytes, (std::vector<u8>{0x10, 0x11, 0x12, 0x10, 0x11}));
}

TEST_F(StreamingTest, TwoWorkersEndAfterTheCountWithTheReceiverVerdict)
{
    struct Case {
        const char *name;
        bool ring; // ring transmit-and-receive, else free-running
        const char *corrupt;
        STATUS_CODE result;
    };
    const Case cases[] = {
        {"free-running", false, nullptr, ZEL_SUCCESS},
        {"free-running, corrupted frame", false, "40:100", DORV_VALIDATION_FAILED},
        {"ring", true, nullptr, ZEL_SUCCESS},
        {"ring, corrupted frame", true, "40:100", DORV_VALIDATION_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases)
            TearDown();
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(300);
        p.Threads = 2;
        StartLooped(node, &p);
        node->DiagsStats = {};
        if (c.corrupt)
            Fault("corrupt-frame", c.corrupt);
        _DORV_EVENT stop = 0;
        const STATUS_CODE status =
            c.ring ? _DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop)
                   : _DorvGenericTransmitAndReceive(node, &p, node->PermanentNetAddress, 0, nullptr, &stop);
        EXPECT_EQ(status, c.result);
        EXPECT_EQ(stop, 1u) << "the caller gets the stop word set";
        if (!c.corrupt) {
            // Without a stop word of the caller's the workers still end.
            EXPECT_EQ(c.ring ? _DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0,
                                                                        nullptr, nullptr)
                             : _DorvGenericTransmitAndReceive(node, &p, node->PermanentNetAddress, 0, nullptr,
                                                              nullptr),
                      ZEL_SUCCESS);
        }
        EXPECT_GE(node->DiagsStats.PacketsSent, 300u);
        if (!c.corrupt) {
            EXPECT_GT(node->DiagsStats.GoodPackets, 0u);
        }
    }
}

TEST_F(StreamingTest, OneLoopRingTransmitAndReceive)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(300);
    StartLooped(node, &p);
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
              ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 300u);
    EXPECT_GT(node->DiagsStats.GoodPackets, 0u);
    EXPECT_EQ(node->DiagsStats.BadPackets, 0u);
    // Stopped before the loop: the sender verdict.
    stop = 1;
    p.IgnoreLinkStatus = 1;
    EXPECT_EQ(_DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
              DORV_SENDER_TEST_FAILED);
}

// Without verification the ring loop takes each frame into a buffer of its
// own. One it could not have left every frame on the receive ring, and the
// loop still counted its sends to the end and answered success: it is no
// memory, before any frame is sent.
TEST_F(StreamingTest, ARingLoopWithoutItsReceiveBufferSendsNothing)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(300);
    p.VerifyReceiveData = 0;
    StartLooped(node, &p);
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    {
        // The frame to send is the loop's first buffer, the receive buffer its second.
        zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES, 1);
        EXPECT_EQ(_DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                  ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(_DorvGenericTransmitAndReceiveSamePacket(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
              ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 300u);
}

// Stops a loop once the node counted three good frames.
struct StopAtThree {
    _ADAPTER_NODE *node;
    _DORV_EVENT *stop;
};
void StopAtThreeGood(void *raw)
{
    auto *s = static_cast<StopAtThree *>(raw);
    if (s->node->DiagsStats.GoodPackets >= 3)
        *s->stop = 1;
}

TEST_F(StreamingTest, ReceiveLoopCountsEveryFrameUntilStopped)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(0);
    p.VerifyReceiveData = 0;
    StartLooped(node, &p);
    std::vector<u8> packet(16384, 0);
    const u32 length = _DorvBuildPacket(node, &p, node->PermanentNetAddress, 0, nullptr, packet.data());
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    StopAtThree context = {node, &stop};
    ASSERT_EQ(DorvRegisterTxRxCallback(node, StopAtThreeGood, 1, &context), ZEL_SUCCESS);
    EXPECT_EQ(_DorvReceive(node, &p, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.GoodPackets, 3u);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 3u);
    DorvUnregisterTxRxCallback(node);
}

TEST_F(StreamingTest, MultiQueueReceiveCountsPerQueue)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(0);
    StartLooped(node, &p);
    auto *table = static_cast<DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable);
    ASSERT_NE(table, nullptr);
    table[0].InUse = 1;
    std::vector<u8> packet(16384, 0);
    const u32 length = _DorvBuildPacket(node, &p, node->PermanentNetAddress, 0, nullptr, packet.data());
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    _DORV_EVENT stop = 0;
    std::atomic<bool> done{false};
    // The test's own thread stops the loop once the four frames are counted.
    std::thread stopper([&] {
        while (!done) {
            if (std::atomic_ref<u64>(table[0].PacketCount).load() >= 4)
                std::atomic_ref<u32>(stop).store(1);
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(_DorvGenericMultiQueueReceive(node, &stop), ZEL_SUCCESS);
    done = true;
    stopper.join();
    EXPECT_EQ(table[0].PacketCount, 4u);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 0u);
}

} // namespace
} // namespace zkt::test
