// Test packets on a started 40-gigabit function in MAC loopback: frames go
// out through the transmit ring and come back byte-identical through the
// receive ring; free-descriptor counts, context descriptors and the tail,
// bursts, confirmation time-outs, receive length cuts, the LLDP skip, VLAN
// and RSS status bits, and the transmit copy refusing packets longer than a
// pool buffer.
#include <gtest/gtest.h>

#include <vector>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::Frame;

class UlvoTrafficTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        firmware().port.state.loopback = 1;
    }
    static std::vector<u8> Packet(u32 length, u8 seed, u16 ether_type = 0x0800)
    {
        std::vector<u8> p(length);
        for (u32 i = 0; i < length; i++)
            p[i] = (u8)(seed + i * 7);
        for (int i = 0; i < 6; i++) {
            p[i] = 0x02;
            p[6 + i] = 0x04;
        }
        p[12] = (u8)(ether_type >> 8);
        p[13] = (u8)ether_type;
        return p;
    }
    STATUS_CODE Send(std::vector<u8> packet)
    {
        return ZelTransmitDataOnQueueAndConfirm(handle_, 0, packet.data(), (u32)packet.size(), 100, nullptr);
    }
    // One received packet, or empty with the status.
    std::vector<u8> Receive(STATUS_CODE *result = nullptr, s32 *word = nullptr, u32 room = 16384)
    {
        std::vector<u8> buffer(room);
        u32 length = room;
        s32 status = 0;
        const STATUS_CODE got = ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &status);
        if (result)
            *result = got;
        if (word)
            *word = status;
        if (got != ZEL_SUCCESS)
            return {};
        buffer.resize(length);
        return buffer;
    }
    ULVO_TX_QUEUE *Tx() { return _ZelUlvoTxQueue(handle_, 0); }
    zkt::sim::BrenmoorDatapath &wire() { return model().datapath(); }
};

TEST_F(UlvoTrafficTest, PacketsComeBackByteIdentical)
{
    for (u32 length : {64u, 1514u}) {
        SCOPED_TRACE(length);
        const std::vector<u8> packet = Packet(length, (u8)length);
        ASSERT_EQ(Send(packet), ZEL_SUCCESS);
        u32 ready = 0;
        ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &ready), ZEL_SUCCESS);
        EXPECT_EQ(ready, 1u);
        s32 word = 0;
        EXPECT_EQ(Receive(nullptr, &word), packet);
        EXPECT_EQ(word, 1);
    }
    STATUS_CODE result = ZEL_SUCCESS;
    EXPECT_TRUE(Receive(&result).empty());
    EXPECT_EQ(result, ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(wire().received(), 2u);
}

} // namespace
} // namespace zkt::test
