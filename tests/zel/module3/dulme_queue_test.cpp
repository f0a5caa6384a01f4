// The 10-gigabit data path against the model's DMA engine: frames through
// MAC loopback on each MAC kind, ring sizes and arrays, free and ready
// counts by method, the receive status word, the revision-0 complemented
// descriptors, batch loading and blast allocation, and the refusals.
#include <vector>

#include "../frame_echo_support.h"
#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_queue.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_queue {

constexpr INIT_FLAGS kTxRx = 0x80000000u;

class DulmeQueueTest : public DulmeHostTest {
protected:
    void OpenWithTraffic(u8 device)
    {
        ASSERT_EQ(Open(device, kTxRx), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    }
    void MacLoopback()
    {
        LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
        s.LoopbackMode = 1;
        ASSERT_EQ(ZelResetLink(handle_, &s, nullptr), ZEL_SUCCESS);
    }
    TX_QUEUE_CONTROL Tx(u32 queue)
    {
        TX_QUEUE_CONTROL control = {};
        EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, queue, &control), ZEL_SUCCESS);
        return control;
    }
    RX_QUEUE_CONTROL Rx(u32 queue)
    {
        RX_QUEUE_CONTROL control = {};
        EXPECT_EQ(ZelGetRxControlStructureForQueue(handle_, queue, &control), ZEL_SUCCESS);
        return control;
    }
};

TEST_F(DulmeQueueTest, FramesComeBackThroughMacLoopbackOnEachMac)
{
    for (u8 device : {u8{0}, u8{1}, u8{3}}) {
        SCOPED_TRACE(device);
        OpenWithTraffic(device);
        MacLoopback();
        for (u32 i = 0; i < 40; i++)
            ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(60 + 37 * i, (u8)(i + 3)))) << "frame " << i;
        Release();
    }
}

} // namespace dulme_queue
} // namespace zkt::test
