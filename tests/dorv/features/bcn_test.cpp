// The BCN tests on a simulated ZV16 port in MAC loopback: BCN frames
// steered queue by queue by an Ethertype filter that the receive descriptor
// names, and the congestion-management tag inserted on transmit.
#include <gtest/gtest.h>

#include "dorv_filter_tests.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class Bcn : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenLooped()
    {
        _ADAPTER_NODE *node = OpenZv16();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        // The receive rings are set up with the advanced descriptors that
        // carry the matching filter.
        ZelSetRxDescriptorType(node->AdapterHandle, 1);
        StartLooped(node, &p);
        return node;
    }
};

TEST_F(Bcn, ReceiveFindsEachFrameOnItsQueue)
{
    _ADAPTER_NODE *node = OpenLooped();
    const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
    ASSERT_GE(queues, 4u);
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    ZelEnableDebugPrint(0x800000);
    const size_t before = DebugText().size();
    EXPECT_EQ(_DorvGenericTestBcnRx(node, &p, 3, nullptr), ZEL_SUCCESS);
    const std::string log = DebugText().substr(before);
    EXPECT_TRUE(Has(log, "BCN Rx test passed: Packets filtered correctly.\n")) << log;
    for (u32 q = 0; q < queues; q++)
        EXPECT_TRUE(Has(log, "BCN Test Rx Passed: Packet " + std::to_string(q) + " was received on expected queue. " +
                                 std::to_string(q) + "\n"))
            << q;
    EXPECT_EQ(Engine().sent_count(), queues);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 0u);
}

TEST_F(Bcn, TransmitInsertsTheQueuesTag)
{
    _ADAPTER_NODE *node = OpenZv16();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(3);
    p.EnableOffloads = 0x80000; // the congestion-management tag
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestBcnTx, node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "BCN Tx test passed: CM tag inserted correctly.\n"));
    const std::vector<zkt::sim::Frame> sent = Engine().SentFrames();
    ASSERT_EQ(sent.size(), 6u) << "three packets on each of the first two queues";
    EXPECT_EQ(zkt::sim::Frame(sent[0].begin() + 16, sent[0].begin() + 20), zkt::sim::Frame({0x88, 0x86, 0x00, 0xFF}));
    EXPECT_EQ(zkt::sim::Frame(sent[3].begin() + 16, sent[3].begin() + 20), zkt::sim::Frame({0x88, 0x86, 0x00, 0xFE}));
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

TEST_F(Bcn, TransmitWithoutTheTagFails)
{
    _ADAPTER_NODE *node = OpenZv16();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(3); // no tag asked for
    STATUS_CODE status = 0;
    const std::string log = RunLogged(_DorvGenericTestBcnTx, node, &p, &status);
    EXPECT_EQ(status, 0x486B701Au);
    EXPECT_TRUE(Has(log, "BCN tag not inserted correctly.\n")) << log;
    EXPECT_EQ(Engine().sent_count(), 2u) << "a failing queue ends its packets; the next queue is still tested";
}

} // namespace
} // namespace zkt::test
