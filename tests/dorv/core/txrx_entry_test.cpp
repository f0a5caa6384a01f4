// The transmit and receive entry points: the queue-based frame around the
// family's operations (queues, test status, stop word, empty slots), the
// user-data refusal, multi-queue receive, the virtual-function traffic test
// with its one retry, the time-sync loop's capability check, and
// transmit-and-receive driving the generic loop over the cabled pair.
#include <gtest/gtest.h>

#include <functional>

#include "cable_test_support.h"
#include "dorv_txrx_tests.h"
#include "function_table.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

constexpr STATUS_CODE kAnswer = 0x1234;

struct Call {
    bool called;
    u32 status, tx, rx, stop;
};
Call g_call;
STATUS_CODE Note(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    g_call = {true, node->CurrentTestStatus, ZelGetCurrentTxQueue(node->AdapterHandle),
              ZelGetCurrentRxQueue(node->AdapterHandle), stop ? *stop : 99u};
    return kAnswer;
}

using TxrxEntryTest = TrafficFixture;

TEST_F(TxrxEntryTest, QueueBasedFrameAroundTheFamilysOperation)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    struct Entry {
        const char *name;
        std::function<void(_ADAPTER_NODE *, bool)> install; // false: empty the slot
        std::function<STATUS_CODE(_ADAPTER_NODE *, _DORV_EVENT *, _DORV_TXRX_PARAMETERS)> run;
        bool sets_transmit_queue;
        bool clears_stop;
    };
    const Entry entries[] = {
        {"transmit",
         [](_ADAPTER_NODE *n, bool on) {
             n->TestTable.TestTransmit = on ? +[](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u8 *, u16,
                                                 u8 *, _DORV_EVENT *s) { return Note(n, s); }
                                            : nullptr;
         },
         [](_ADAPTER_NODE *n, _DORV_EVENT *s, _DORV_TXRX_PARAMETERS p) {
             return DorvTestTransmit(n, nullptr, nullptr, 0, nullptr, s, p);
         },
         true, true},
        {"receive",
         [](_ADAPTER_NODE *n, bool on) {
             n->TestTable.TestReceive = on ? +[](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *,
                                                _DORV_EVENT *s) { return Note(n, s); }
                                           : nullptr;
         },
         [](_ADAPTER_NODE *n, _DORV_EVENT *s, _DORV_TXRX_PARAMETERS p) {
             return DorvTestReceive(n, nullptr, 0, nullptr, s, p);
         },
         false, true},
        {"transmit and receive",
         [](_ADAPTER_NODE *n, bool on) {
             n->TestTable.TestTransmitAndReceive = on ? +[](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *,
                                                           u8 *, u16, u8 *, _DORV_EVENT *s) { return Note(n, s); }
                                                      : nullptr;
         },
         [](_ADAPTER_NODE *n, _DORV_EVENT *s, _DORV_TXRX_PARAMETERS p) {
             return DorvTestTransmitAndReceive(n, nullptr, nullptr, 0, nullptr, s, p);
         },
         true, true},
        {"lock-step",
         [](_ADAPTER_NODE *n, bool on) {
             n->TestTable.TestTransmitAndReceiveLockStep =
                 on ? +[](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *, _DORV_EVENT *s) {
                     return Note(n, s);
                 }
                    : nullptr;
         },
         [](_ADAPTER_NODE *n, _DORV_EVENT *s, _DORV_TXRX_PARAMETERS p) {
             return DorvTestTransmitAndReceiveLockStep(n, nullptr, 0, nullptr, s, p);
         },
         true, false},
        {"incrementing payload",
         [](_ADAPTER_NODE *n, bool on) {
             n->TestTable.TestTransmitAndReceiveIncPayload =
                 on ? +[](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *, u8 *, _DORV_EVENT *s) { return Note(n, s); }
                    : nullptr;
         },
         [](_ADAPTER_NODE *n, _DORV_EVENT *s, _DORV_TXRX_PARAMETERS p) {
             return DorvTestTransmitAndReceiveIncPayload(n, nullptr, s, p);
         },
         true, true},
    };
    _DORV_TXRX_PARAMETERS p = TrafficFixture::LockStepParameters(1);
    p.TxQueueNumber = 1;
    p.RxQueueNumber = 1;
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name);
        ZelSetCurrentTxQueue(node->AdapterHandle, 0);
        ZelSetCurrentRxQueue(node->AdapterHandle, 0);
        e.install(node, true);
        g_call = {};
        _DORV_EVENT stop = 1;
        EXPECT_EQ(e.run(node, &stop, p), kAnswer);
        ASSERT_TRUE(g_call.called);
        EXPECT_EQ(g_call.status, 1u);
        EXPECT_EQ(node->CurrentTestStatus, 0u);
        EXPECT_EQ(g_call.rx, 1u);
        EXPECT_EQ(g_call.tx, e.sets_transmit_queue ? 1u : 0u);
        EXPECT_EQ(g_call.stop, e.clears_stop ? 0u : 1u);
        e.install(node, false);
        EXPECT_EQ(e.run(node, &stop, p), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(node->CurrentTestStatus, 0u);
        EXPECT_EQ(e.run(nullptr, &stop, p), ZEL_INVALID_PARAMETER);
    }
    // User data without data: refused before the adapter or the stop word
    // is touched.
    entries[0].install(node, true);
    g_call = {};
    p.PacketFormat = 0xFFFFFFFFFF020003ull;
    _DORV_EVENT stop = 1;
    u8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(DorvTestTransmit(node, nullptr, nullptr, 0, data, &stop, p), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvTestTransmit(node, nullptr, nullptr, 4, nullptr, &stop, p), ZEL_INVALID_PARAMETER);
    EXPECT_FALSE(g_call.called);
    EXPECT_EQ(stop, 1u);
    EXPECT_EQ(DorvTestTransmit(node, nullptr, nullptr, 4, data, &stop, p), kAnswer);
}

TEST_F(TxrxEntryTest, MultiQueueReceiveChoosesItsQueues)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    ASSERT_NE(node->RxQueueTable, nullptr);
    const u32 count = ZelGetRxQueueCount(node->AdapterHandle);
    ASSERT_GE(count, 2u);
    auto *table = static_cast<DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable);
    auto enabled = [&] {
        std::vector<u32> queues;
        for (u32 q = 0; q < count; q++) {
            if (table[q].InUse)
                queues.push_back(q);
        }
        return queues;
    };
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, DORV_NO_RX_QUEUES), ZEL_SUCCESS);
    EXPECT_EQ(DorvMultiQueueReceive(node, nullptr, &stop), ZEL_INVALID_PARAMETER) << "no queue enabled";
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, count), ZEL_INVALID_PARAMETER) << "one past the last";
    EXPECT_TRUE(enabled().empty());
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, 1), ZEL_SUCCESS);
    EXPECT_EQ(enabled(), std::vector<u32>{1});
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, DORV_ALL_RX_QUEUES), ZEL_SUCCESS);
    EXPECT_EQ(enabled().size(), count);
    table[1].PacketCount = 42;
    EXPECT_EQ(DorvGetPacketsCountReceivedOnQueue(node, 1), 42u);
    EXPECT_EQ(DorvGetPacketsCountReceivedOnQueue(node, count), 0u);
    EXPECT_EQ(DorvGetPacketsCountReceivedOnQueue(nullptr, 1), 0u);
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(nullptr, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvMultiQueueReceive(node, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(TxrxEntryTest, VirtualFunctionTrafficRunsTheLockStepAtMostTwice)
{
    // With a loopback plug the first run passes; without one both runs miss
    // their packets.
    struct Case {
        const char *cable;
        STATUS_CODE result;
        size_t runs;
    } cases[] = {{"loopback", ZEL_SUCCESS, 1}, {nullptr, 0xC86A2024u /* transmit timed out */, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cable ? c.cable : "none");
        _ADAPTER_NODE *node =
            OpenLoopedPort(c.cable ? std::string("  setting cable ") + c.cable + "\n" : std::string());
        _DORV_EVENT stop = 0;
        const size_t before = DebugText().size();
        ZelDebugPrintPushMask(0x100000);
        EXPECT_EQ(DorvTestIovTransmitAndReceive(node, &stop), c.result);
        ZelDebugPrintPopMask();
        const std::string log = DebugText().substr(before);
        size_t runs = 0;
        for (size_t at = log.find("Entering _DorvGenericTestTransmitAndReceiveLockStep");
             at != std::string::npos; at = log.find("Entering _DorvGenericTestTransmitAndReceiveLockStep", at + 1))
            runs++;
        EXPECT_EQ(runs, c.runs);
        TearDown();
    }
    installed_ = false;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestIovTransmitAndReceive(nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(TxrxEntryTest, TimeSyncLoopNeedsTheCapability)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TIMESYNC_PARAMETERS t = {};
    t.Parameters = TrafficFixture::LockStepParameters(1);
    _DORV_EVENT stop = 0;
    u32 &capabilities = _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadCapabilities;
    capabilities &= ~DORV_TIMESYNC_CAPABILITY;
    EXPECT_EQ(DorvTestTimesyncLoop(node, &t, &stop), DORV_TIMESYNC_NOT_SUPPORTED);
    capabilities |= DORV_TIMESYNC_CAPABILITY;
    // Master and slave go to their own operations.
    node->TestTable.TestTimesyncMasterMode = [](_ADAPTER_NODE *n, _DORV_TIMESYNC_PARAMETERS *, _DORV_EVENT *s) {
        Note(n, s);
        return (STATUS_CODE)1000;
    };
    node->TestTable.TestTimesyncSlaveMode = [](_ADAPTER_NODE *n, _DORV_TIMESYNC_PARAMETERS *, _DORV_EVENT *s) {
        Note(n, s);
        return (STATUS_CODE)2000;
    };
    EXPECT_EQ(DorvTestTimesyncLoop(node, &t, &stop), 1000u);
    EXPECT_EQ(g_call.status, 1u);
    t.Mode = 1;
    EXPECT_EQ(DorvTestTimesyncLoop(node, &t, &stop), 2000u);
    EXPECT_EQ(DorvTestTimesyncLoop(nullptr, &t, &stop), ZEL_INVALID_PARAMETER);
}

using TxrxCableTest = CableFixture;

TEST_F(TxrxCableTest, TransmitAndReceiveOverTheCableWithAServedResponder)
{
    SetUpPair();
    Served served;
    Serve(&served);
    a_->TestTable.TestTransmitAndReceive = _DorvGenericTestTransmitAndReceive;
    a_->TestTable.TransmitAndReceiveSamePacket = _DorvGenericTransmitAndReceive;
    _DORV_TXRX_PARAMETERS p = TrafficFixture::LockStepParameters(50);
    p.PacketsToReceive = 50;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestTransmitAndReceive(a_, nullptr, b_->PermanentNetAddress, 0, nullptr, &stop, p), ZEL_SUCCESS);
    // The streaming loop ends with its count sent; the echoes that came
    // back by then were checked.
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 50u);
    EXPECT_GT(a_->DiagsStats.PacketsReceived, 0u);
    EXPECT_EQ(a_->DiagsStats.VerificationErrors, 0u);
    served.stop = 1;
    _DorvResponderClose(&served.responder);
    ExpectEchoesToA(SentByB(), a_, b_);
}

} // namespace
} // namespace zkt::test
