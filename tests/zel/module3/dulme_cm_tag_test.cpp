// The CM-tag offload on the wire: with the offload on, the module marks the
// data descriptors and the simulated port puts the tag (the EtherType the
// module set up and the queue's flow identifier, 0xFF for queue 0) after the
// MAC addresses; without it, or on
// the ZV58 that has none, frames leave as given.
#include <vector>

#include "dulme_queue_support.h"
#include "zel/adapters/module3/dulme_setups.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace dulme_queue {

constexpr u32 kCmTagMode = 0x80000;

class DulmeCmTagTest : public DulmeQueueTest {
protected:
    void Watch(u8 device)
    {
        Model(device).dma().OnQueueFrame([this](bool sent, u32, const std::vector<u8> &frame) {
            if (sent)
                sent_.push_back(frame);
        });
    }
    void Send(const std::vector<u8> &frame)
    {
        u32 flags = 1;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, &flags), ZEL_SUCCESS);
    }
    std::vector<std::vector<u8>> sent_;
};

TEST_F(DulmeCmTagTest, TaggedOnlyWhileTheOffloadIsOn)
{
    for (u8 device : {u8{0}, u8{1}, u8{3}}) {
        SCOPED_TRACE(device);
        OpenWithTraffic(device);
        MacLoopback();
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
        Watch(device);
        const std::vector<u8> frame = PatternFrame(64, 3);
        // The offloads ride on a packet context.
        DULME_PACKET_CONTEXT c = {};
        c.MacHeaderLength = 14;
        c.PayloadLength = 50;
        ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &c), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetOffloadMode(handle_, kCmTagMode), ZEL_SUCCESS);
        Send(frame);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        Send(frame);
        ASSERT_EQ(sent_.size(), 2u);
        std::vector<u8> tagged(frame);
        const u8 tag[4] = {0x88, 0x86, 0x00, 0xFF};
        tagged.insert(tagged.begin() + 12, tag, tag + 4);
        EXPECT_EQ(sent_[0], tagged);
        EXPECT_EQ(sent_[1], frame);
        sent_.clear();
        Model(device).dma().OnQueueFrame(nullptr);
        Release();
    }
    // The ZV58 has no CM tag.
    OpenWithTraffic(2);
    EXPECT_EQ(_ZelDulmeSetupCmTagOffload(handle_, 1), 0xC86A2026u);
    EXPECT_EQ(_ZelDulmeSetupCmTagOffload(handle_, 0), ZEL_SUCCESS);
}

} // namespace dulme_queue
} // namespace zkt::test
