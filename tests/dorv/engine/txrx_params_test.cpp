// The traffic parameter record and the services of the traffic loops: the
// record's defaults and debug print, the transmit-statistics update, the
// per-thread counters and contexts, the progress callback's pacing, the
// thread count, and a stop word set from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dorv.h"
#include "dorv_test_support.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::SimulatedHostFixture;

class DorvTxrxTest : public SimulatedHostFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHost(zkt::test::PortsTopology()));
        node_ = OpenNode(Location(1, 0, 0));
    }
    _ADAPTER_NODE *node_ = nullptr;
};

std::string Field(const std::string &name, const std::string &value)
{
    std::string label = "TxrxParameters->" + name;
    label.resize(47, '.');
    return label + " " + value + "\n";
}

TEST_F(DorvTxrxTest, InitialisedRecordPrintsItsDefaults)
{
    _DORV_TXRX_PARAMETERS *plain = DorvAllocateTxrxParametersStructure(0);
    ASSERT_NE(plain, nullptr);
    static const _DORV_TXRX_PARAMETERS zero = {};
    EXPECT_EQ(std::memcmp(plain, &zero, sizeof(zero)), 0);
    ZelFreeMemory(plain);

    _DORV_TXRX_PARAMETERS *parameters = DorvAllocateTxrxParametersStructure(1);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->PacketFormat, 0xFFFFFFFFFF020000ull);
    ZelEnableDebugPrint(0x8); // one of the print's two mask bits
    DorvDebugPrintTxrxParametersStructure(parameters);
    ZelFreeMemory(parameters);

    const std::string rule = "------------------------------------------------------\n";
    std::string golden = rule + "           DORV_TXRX_PARAMETERS\n" + rule + "--- Packet tx/rx options ---\n";
    for (const char *name : {"PacketCountLimit", "PacketsToSend", "PacketsToReceive", "PacketSize",
                             "MinRandomPacketSize", "MaxRandomPacketSize", "HwStatErrorThreshold",
                             "PacketPacingMicrosecondValue", "TxQueueNumber", "RxQueueNumber", "TxFifoCfg",
                             "RxFifoCfg"})
        golden += Field(name, "0");
    golden += Field("ExpectedSourceAddress", "00-00-00-00-00-00");
    for (const char *name : {"NumberOfDestinationAddresses", "DiagTestMaxMissingPackets", "EnableOffloads"})
        golden += Field(name, "0");
    golden += "--- Miscellaneous tx/rx options ---\n" + Field("PacketFormat", "0xff020000");
    for (const char *name : {"PacketVerifyPercentage", "BytesPerTransmit", "Threads", "TestComplexity"})
        golden += Field(name, "0");
    golden += Field("ClearStatsCounts", "TRUE");
    for (const char *name : {"StopOnDescWbError", "IgnoreLinkStatus", "UseDorvHardwareStats",
                             "ContinueAfterVerifyError", "ConfirmEveryTransmit", "DontResetAdapter",
                             "DontStartAdapter", "ContinueOnMissingPacket", "AcceptBroadcastPackets",
                             "CalculatePacketDataCrc", "GenerateRandomPacketData", "GenerateRandomPacketSize",
                             "GenerateRandomPayloadData", "GenerateRandomPayloadSize", "SmartEchoDisabled",
                             "TxPacketPacingDisabled", "StopOnHwStatError", "VlanStrippingEnabled",
                             "VlanFilteringEnabled", "AddFabricTag", "EnableCustomProtocolInfo"})
        golden += Field(name, "FALSE");
    golden += "--- Packet/data verification options ---\n";
    for (const char *name : {"VerifyHwGeneratedCrc", "VerifyPacketDataCrc", "VerifyReceiveData",
                             "RestrictToExpectedSource", "EnableThreadedTxrx", "DropBadPackets", "LineLoopback",
                             "DisableK1"})
        golden += Field(name, "FALSE");
    golden += rule;
    EXPECT_EQ(DebugText(), golden);
    EXPECT_EQ(Field("PacketsToSend", "%d"), "TxrxParameters->PacketsToSend.................. %d\n");
}

// The family's transmit counter: what it answers decides who counts.
TEST_F(DorvTxrxTest, TransmitStatisticsCountOnceWhereverTheyAreCounted)
{
    static STATUS_CODE family_answer;
    static u32 family_calls;
    const DorvUpdateTxStatsSlot family = [](_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *) {
        family_calls++;
        return family_answer;
    };
    struct Case {
        u8 use_hardware;
        bool slot;
        STATUS_CODE answer;
        STATUS_CODE expected;
        u64 counted; // by the library
        u32 calls;   // of the family
    } cases[] = {
        {0, true, ZEL_SUCCESS, ZEL_SUCCESS, 1, 0},
        {1, false, ZEL_SUCCESS, ZEL_SUCCESS, 1, 0},
        {1, true, ZEL_SUCCESS, ZEL_SUCCESS, 0, 1},
        {1, true, ZEL_NOT_IMPLEMENTED, ZEL_SUCCESS, 1, 1},
        {1, true, ZEL_HARDWARE_FAILURE, ZEL_HARDWARE_FAILURE, 0, 1},
        {2, true, ZEL_SUCCESS, ZEL_SUCCESS, 1, 0}, // a boolean counts only as 1
    };
    for (const Case &c : cases) {
        _DORV_TXRX_PARAMETERS parameters = {};
        parameters.UseDorvHardwareStats = c.use_hardware;
        node_->TestTable.UpdateTxStats = c.slot ? family : nullptr;
        family_answer = c.answer;
        family_calls = 0;
        node_->DiagsStats.PacketsSent = 0;
        EXPECT_EQ(_DorvUpdateTxStats(node_, &parameters), c.expected);
        EXPECT_EQ(node_->DiagsStats.PacketsSent, c.counted);
        EXPECT_EQ(family_calls, c.calls);
    }
    _DORV_TXRX_PARAMETERS parameters = {};
    EXPECT_EQ(_DorvUpdateTxStats(nullptr, &parameters), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvUpdateTxStats(node_, nullptr), ZEL_INVALID_PARAMETER);
}

void CountingThread(void *argument)
{
    auto *record = static_cast<_DORV_THREAD_RECORD *>(argument);
    _DORV_THREAD_CONTEXT &context = record->Node->ThreadContexts[record->Index];
    context.PacketsSent += 10 * (record->Index + 1);
    context.PacketsReceived += record->Index + 1;
    context.VerificationErrors += record->Index; // the second and third thread saw corruption
}

TEST_F(DorvTxrxTest, ThreadContextsAndTheirTotals)
{
    const u8 mac[6] = {0x02, 0x5A, 0x10, 0x00, 0x00, 0x07};
    std::memcpy(node_->PermanentNetAddress, mac, sizeof(mac));
    ZEL_SPIN_LOCK lock;
    _DORV_THREAD_RECORD *records = _DorvAllocateAndInitializeThreadContexts(node_, &lock, 3);
    ASSERT_NE(records, nullptr);
    ASSERT_NE(node_->ThreadContexts, nullptr);
    for (u32 i = 0; i < 3; i++) {
        const _DORV_THREAD_CONTEXT &context = node_->ThreadContexts[i];
        EXPECT_EQ(records[i].Node, node_);
        EXPECT_NE(context.TransmitBuffer, nullptr);
        EXPECT_NE(context.ReceiveBuffer, nullptr);
        EXPECT_NE(context.PacketInfo, nullptr);
        EXPECT_EQ(context.MacAddress[2], 0x10 + i) << "byte 2 counts the thread";
        EXPECT_EQ(context.MacAddress[5], 0x07);
    }
    ASSERT_EQ(ZelAcquireSpinLock(&lock), ZEL_SUCCESS) << "the caller's lock is ready";
    ZelReleaseSpinLock(&lock);

    // The transmit update counts into the first context and the node.
    _DORV_TXRX_PARAMETERS parameters = {};
    ASSERT_EQ(_DorvUpdateTxStats(node_, &parameters), ZEL_SUCCESS);
    EXPECT_EQ(node_->ThreadContexts[0].PacketsSent, 1u);

    EXPECT_EQ(_DorvCreateAndWaitForThreads(CountingThread, records, 3), ZEL_SUCCESS);
    EXPECT_EQ(node_->DiagsStats.PacketsSent, 1u + 10 + 20 + 30);
    EXPECT_EQ(node_->DiagsStats.PacketsReceived, 6u);
    EXPECT_EQ(node_->DiagsStats.VerificationErrors, 3u) << "the threads' corruption reaches the node";
    // No threads: the three counters are 0.
    _DorvUpdateThreadTxrxStats(node_, 0);
    EXPECT_EQ(node_->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(node_->DiagsStats.PacketsReceived, 0u);
    EXPECT_EQ(node_->DiagsStats.VerificationErrors, 0u);

    _DorvFreeThreadContexts(node_, records, 3);
    EXPECT_EQ(node_->ThreadContexts, nullptr);
    EXPECT_EQ(_DorvAllocateAndInitializeThreadContexts(nullptr, nullptr, 2), nullptr);
}

TEST_F(DorvTxrxTest, ProgressCallbackWaitsForItsInterval)
{
    static u32 calls;
    calls = 0;
    const DORV_PROGRESS_CALLBACK count = [](void *) { calls++; };
    _DorvDetermineAndRunTxRxCallback(node_); // none registered
    EXPECT_EQ(calls, 0u);
    ASSERT_EQ(DorvRegisterTxRxCallback(node_, count, 100, nullptr), ZEL_SUCCESS);
    _DorvDetermineAndRunTxRxCallback(node_);
    EXPECT_EQ(calls, 1u) << "due at once after registration";
    const std::pair<u32, u32> steps[] = {{50, 1}, {49, 1}, {1, 2}, {99, 2}, {150, 3}};
    for (const auto &[wait_ms, expected] : steps) {
        Clock().Advance(wait_ms * 1000000ull);
        _DorvDetermineAndRunTxRxCallback(node_);
        EXPECT_EQ(calls, expected) << "after " << wait_ms << " ms more";
    }
    // An interval of 0 never calls.
    node_->CallbackInterval = 0;
    Clock().Advance(1000000000ull);
    _DorvDetermineAndRunTxRxCallback(node_);
    EXPECT_EQ(calls, 3u);
    DorvUnregisterTxRxCallback(node_);
}

TEST_F(DorvTxrxTest, ThreadCountIsTheSmallestLimit)
{
    static u32 tx_queues, rx_queues;
    ADAPTER_FUNCTION_TABLE *table = zkt::test::FunctionsOf(node_);
    ZEL_SET_SLOT(table, GetTxQueueCount, [](ADAPTER_HANDLE) { return tx_queues; });
    ZEL_SET_SLOT(table, GetRxQueueCount, [](ADAPTER_HANDLE) { return rx_queues; });
    const u32 processors = ZelGetLogicalCpuCount();
    ASSERT_GE(processors, 2u);
    struct Case {
        u8 threaded;
        u32 threads, tx, rx;
        u32 expected;
    } cases[] = {
        {1, 8, 4, 2, 2},
        {1, 8, 1, 4, 1},
        {1, 3, 4, 4, std::min(3u, processors)},
        {1, 1000, 1000, 1000, processors},
        {1, 1, 4, 4, 1},
        {1, 0, 4, 4, 1},
        {0, 8, 4, 4, 1},
        {1, 8, 0, 4, 1}, // no transmit queue: still one thread
    };
    for (const Case &c : cases) {
        _DORV_TXRX_PARAMETERS parameters = {};
        parameters.EnableThreadedTxrx = c.threaded;
        parameters.Threads = c.threads;
        tx_queues = c.tx;
        rx_queues = c.rx;
        EXPECT_EQ(DorvGetTxrxThreadCount(node_, &parameters), c.expected)
            << c.threads << " threads, " << c.tx << "/" << c.rx << " queues";
    }
    EXPECT_EQ(DorvGetTxrxThreadCount(nullptr, nullptr), 1u);
}

// A caller's thread stops a test that would otherwise wait for ever: the
// link wait on a port whose state needs a link that never comes.
TEST_F(DorvTxrxTest, StopWordSetFromAnotherThreadEndsTheWait)
{
    ADAPTER_FUNCTION_TABLE *table = zkt::test::FunctionsOf(node_);
    ZEL_SET_SLOT(table, GetLinkState, [](ADAPTER_HANDLE, LINK_STATE *state) {
        state->LinkEstablished = 0;
        state->LoopbackMode = 0;
        return ZEL_SUCCESS;
    });
    _DORV_EVENT stop = 0;
    const u64 start = Clock().Peek();
    std::atomic<bool> set{false};
    std::thread caller([&] {
        while (Clock().Peek() < start + 1000000000ull)
            std::this_thread::yield();
        std::atomic_ref<u32>(stop).store(DORV_STOP_REQUESTED, std::memory_order_relaxed);
        set = true;
    });
    EXPECT_EQ(_DorvPollForValidLinkState(node_, &stop, 0xFFFFFFFFu, 0), 0);
    caller.join();
    EXPECT_TRUE(set);
    EXPECT_EQ(stop, DORV_STOP_REQUESTED) << "a test never clears a stop request";
}

} // namespace
