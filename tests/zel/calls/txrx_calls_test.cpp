// The transmit, receive and queue calls' own logic: queue numbers checked
// against the queue counts, the current-queue forms, the default completion
// wait, queue 0 of a family without queue selection, the batch size rules,
// the receive-queue flush, the unit callbacks, the maximum packet size and
// the transmit-buffer pool lookups.
#include <vector>

#include "call_test_support.h"

namespace zkt::test {
namespace {

class TxRxCalls : public OpenAdapterTest {
protected:
    static inline u32 tx_queues = 1;
    static inline u32 rx_queues = 1;
    void UseQueues(u32 tx, u32 rx)
    {
        tx_queues = tx;
        rx_queues = rx;
        ZEL_SET_SLOT(table(), GetTxQueueCount, [](ADAPTER_HANDLE) { return tx_queues; });
        ZEL_SET_SLOT(table(), GetRxQueueCount, [](ADAPTER_HANDLE) { return rx_queues; });
    }
};

TEST_F(TxRxCalls, NamedQueuesBeyondTheCountNeverReachTheFamily)
{
    Record<ZEL_SLOT_TransmitDataOnQueue>(table());
    Record<ZEL_SLOT_ReceiveDataOnQueue>(table());
    Record<ZEL_SLOT_GetCurrentTxQueue>(table());
    u8 packet[60] = {};
    // A family without a queue count has one queue.
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 1, packet, 60, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_TRUE(Recording::calls.empty());
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, packet, 60, nullptr), kForwarded);

    // Transmit calls check the transmit count, receive calls the receive count.
    UseQueues(4, 2);
    Recording::calls.clear();
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 3, packet, 60, nullptr), kForwarded);
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 2, packet, nullptr, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 1, packet, nullptr, nullptr), kForwarded);
    ASSERT_EQ(Recording::calls.size(), 2u);
    EXPECT_EQ(Recording::calls[0].arguments[0], 3u);
    EXPECT_EQ(Recording::calls[1].arguments[0], 1u);

    // The current-queue form makes no range check: the family's current queue goes through.
    Recording::answers[ZEL_SLOT_GetCurrentTxQueue] = 9;
    Recording::calls.clear();
    EXPECT_EQ(ZelTransmitData(handle_, packet, 60, nullptr), kForwarded);
    ASSERT_EQ(Recording::calls.size(), 2u);
    EXPECT_EQ(Recording::calls[1].arguments[0], 9u);

    // The receive-count query answers 1 for a queue out of range and for a missing count.
    u32 filled = 0;
    EXPECT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 2, &filled), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTransmitPackets(handle_, 4, packet, 1, 0, &filled), ZEL_INVALID_PARAMETER);
}

TEST_F(TxRxCalls, ConfirmingTransmitsWaitFiveHundredByDefault)
{
    Record<ZEL_SLOT_TransmitDataOnQueueAndConfirm>(table());
    Record<ZEL_SLOT_TransmitDataAndDescOnQueueAndConfirm>(table());
    u8 packet[60] = {};
    u8 descriptor[16] = {};
    EXPECT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, packet, 60, 0, nullptr), kForwarded);
    EXPECT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, packet, 60, 7, nullptr), kForwarded);
    EXPECT_EQ(ZelTransmitDataAndDescOnQueueAndConfirm(handle_, 0, packet, 60, 0, nullptr, descriptor), kForwarded);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, packet, 60, 0, nullptr), kForwarded);
    ASSERT_EQ(Recording::calls.size(), 4u);
    EXPECT_EQ(Recording::calls[0].arguments[3], 500u);
    EXPECT_EQ(Recording::calls[1].arguments[3], 7u);
    EXPECT_EQ(Recording::calls[2].arguments[3], 500u);
    EXPECT_EQ(Recording::calls[3].arguments[3], 500u);
}

TEST_F(TxRxCalls, QueueZeroOfAFamilyWithoutQueueSelection)
{
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetCurrentTxQueue(nullptr, 0), ZEL_INVALID_ADAPTER_HANDLE);
    // A failure other than "not implemented" stands, also for queue 0.
    ZEL_SET_SLOT(table(), SetCurrentTxQueue, [](ADAPTER_HANDLE, u32) { return ZEL_INVALID_PARAMETER; });
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_INVALID_PARAMETER);

    // Queue 0's record is the current queue's when the family has no per-queue copy.
    static TX_QUEUE_CONTROL record;
    record = {};
    record.DescriptorCount = 256;
    ZEL_SET_SLOT(table(), GetTxControlStructure, [](ADAPTER_HANDLE, TX_QUEUE_CONTROL *out) {
        *out = record;
        return ZEL_SUCCESS;
    });
    TX_QUEUE_CONTROL copy = {};
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 0, &copy), ZEL_SUCCESS);
    EXPECT_EQ(copy.DescriptorCount, 256u);
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 1, &copy), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    RX_QUEUE_CONTROL rx = {};
    EXPECT_EQ(ZelGetRxControlStructureForQueue(handle_, 0, &rx), ZEL_NOT_IMPLEMENTED);
}

TEST_F(TxRxCalls, LoadPacketsSizeRules)
{
    Record<ZEL_SLOT_LoadPackets>(table());
    adapter_->MaxPacketSize = 1514;
    u8 packets[2048] = {};
    u32 count = 0;
    struct Sizes {
        u32 total, packet;
        bool forwarded;
    };
    for (const Sizes &s : std::vector<Sizes>{{1000, 300, false},
                                             {900, 300, true},
                                             {300, 300, true},
                                             {200, 300, false},
                                             {0, 300, false},
                                             {300, 0, false},
                                             {1514, 1514, true},
                                             {1515, 1515, false}}) {
        SCOPED_TRACE(testing::Message() << s.total << "/" << s.packet);
        Recording::calls.clear();
        EXPECT_EQ(ZelLoadPackets(handle_, 0, packets, s.total, s.packet, &count),
                  s.forwarded ? kForwarded : ZEL_INVALID_PARAMETER);
        EXPECT_EQ(Recording::calls.size(), s.forwarded ? 1u : 0u);
    }
    EXPECT_EQ(ZelLoadPackets(handle_, 0, nullptr, 900, 300, &count), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets, 900, 300, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelLoadPackets(handle_, 1, packets, 900, 300, &count), ZEL_INVALID_PARAMETER) << "one queue";
    EXPECT_EQ(ZelLoadPackets(nullptr, 0, packets, 900, 300, &count), ZEL_INVALID_PARAMETER);

    // The family's size slot refreshes the maximum first.
    ZEL_SET_SLOT(table(), GetMaxPacketSize, [](ADAPTER_HANDLE h) {
        _ZelHandleToStructurePtr(h)->MaxPacketSize = 9216;
        return 9216u;
    });
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets, 9000 / 3 * 3, 3000, &count), kForwarded);
    u32 max = 0;
    EXPECT_EQ(ZelGetMaxPacketSize(handle_, &max), ZEL_SUCCESS);
    EXPECT_EQ(max, 9216u);
}

TEST_F(TxRxCalls, FlushReceivesWhatTheQueueHeld)
{
    static u32 filled = 0;
    static u32 count_queries = 0;
    static u32 receives = 0;
    filled = 0;
    count_queries = 0;
    receives = 0;
    ZEL_SET_SLOT(table(), GetReceiveResourceCountOnQueue, [](ADAPTER_HANDLE, u32, u32 *count) {
        count_queries++;
        *count = filled;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), ReceiveDataOnQueue, [](ADAPTER_HANDLE, u32, void *buffer, u32 *size, s32 *status) {
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, nullptr);
        EXPECT_EQ(status, nullptr);
        receives++;
        filled--;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelFlushRxQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(count_queries, 1u) << "an empty queue: one count query";

    filled = 3;
    count_queries = 0;
    EXPECT_EQ(ZelFlushRxQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(receives, 3u);
    EXPECT_EQ(filled, 0u);

    // Packets arriving meanwhile are left: at most as many receives as at the start.
    ZEL_SET_SLOT(table(), ReceiveDataOnQueue, [](ADAPTER_HANDLE, u32, void *, u32 *, s32 *) {
        receives++;
        return ZEL_SUCCESS;
    });
    filled = 2;
    receives = 0;
    EXPECT_EQ(ZelFlushRxQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(receives, 2u);

    // A failing receive ends the flush with its status.
    ZEL_SET_SLOT(table(), ReceiveDataOnQueue, [](ADAPTER_HANDLE, u32, void *, u32 *, s32 *) { return 0xC86B7014u; });
    EXPECT_EQ(ZelFlushRxQueue(handle_, 0), 0xC86B7014u);
    EXPECT_EQ(ZelFlushRxQueue(handle_, 1), ZEL_INVALID_PARAMETER) << "one receive queue";
}

TEST_F(TxRxCalls, UnitCallbacksFollowASuccess)
{
    static std::vector<int> events;
    events.clear();
    const ZEL_EVENT_CALLBACK note = [](void *context) { events.push_back(*(int *)context); };
    int transmit = 2, receive = 3;
    ASSERT_EQ(ZelRegisterEventCallback(handle_, note, ZEL_EVENT_TRANSMIT_UNIT, &transmit), ZEL_SUCCESS);
    ASSERT_EQ(ZelRegisterEventCallback(handle_, note, ZEL_EVENT_RECEIVE_UNIT, &receive), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(events.empty());

    static STATUS_CODE answer = ZEL_SUCCESS;
    ZEL_SET_SLOT(table(), SetTransmitUnit, [](ADAPTER_HANDLE, u8) { return answer; });
    ZEL_SET_SLOT(table(), SetReceiveUnit, [](ADAPTER_HANDLE, u8) { return answer; });
    const std::string log = Logged(ZEL_DEBUG_RESET, [&] {
        EXPECT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(ZelSetReceiveUnit(handle_, 0), ZEL_SUCCESS);
    });
    EXPECT_EQ(events, (std::vector<int>{2, 3}));
    EXPECT_NE(log.find("Calling user-registered start event callback.\n"), std::string::npos);
    answer = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TxRxCalls, ResourceMethodsAndTheTransmitBufferPool)
{
    adapter_->TxResourceMethod = ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK;
    adapter_->RxResourceMethod = ZEL_RESOURCE_METHOD_WRITE_BACK;
    EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, 1), ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK);
    EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, 0), ZEL_RESOURCE_METHOD_WRITE_BACK);
    EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, 2), ZEL_RESOURCE_METHOD_WRITE_BACK);

    ZEL_TX_BUFFER_ENTRY entries[3] = {};
    EXPECT_EQ(ZelGetTxBuffer(handle_, 0), nullptr) << "an empty pool";
    adapter_->TxBufferPool.Entries = entries;
    adapter_->TxBufferPool.Count = 3;
    EXPECT_EQ(ZelGetTxBuffer(handle_, 0), &entries[0]);
    EXPECT_EQ(ZelGetTxBuffer(handle_, 2), &entries[2]);
    EXPECT_EQ(ZelGetTxBuffer(handle_, 3), nullptr);
    EXPECT_EQ(ZelGetTxBuffer(nullptr, 0), nullptr);
    EXPECT_EQ(ZelGetGenericTxControlPointer(handle_), &adapter_->TxBufferPool);
    EXPECT_EQ(ZelGetGenericTxControlPointer(nullptr), nullptr);
    adapter_->TxBufferPool.Entries = nullptr;
    adapter_->TxBufferPool.Count = 0;
}

} // namespace
} // namespace zkt::test
