// The packet context the diagnostics library writes when it builds a frame,
// read by the 40-gigabit transmit path: a segmentation context cuts a TCP
// frame into MSS-sized segments on the simulated wire, a tunnel context
// carries the outer IP and tunnel lengths, and the stored record keeps the
// values the library wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ulvo_port_support.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class UlvoPacketContextTest : public UlvoPortFixture {
protected:
    // Builds the stack (innermost header first) at this frame size through
    // the library's builder, which hands its context record to the adapter.
    std::vector<u8> BuildStack(_ADAPTER_NODE *node, const std::vector<u32> &kinds, u32 size, u32 mss = 0)
    {
        DorvClearProtocolInfo(node);
        for (u32 kind : kinds) {
            _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, kind);
            EXPECT_NE(entry, nullptr) << kind;
            if (entry && kind == DORV_HDR_TCP)
                entry->Tcp.MaximumSegmentSize = mss;
        }
        _DORV_TXRX_PARAMETERS parameters = {};
        parameters.PacketFormat = DORV_FORMAT_WORD(DORV_HDR_CUSTOM, DORV_DATA_SEQUENTIAL);
        parameters.PacketSize = size;
        parameters.MinRandomPacketSize = 60;
        parameters.MaxRandomPacketSize = size;
        std::vector<u8> frame(DORV_PACKET_BUFFER_BYTES);
        frame.resize(DorvBuildProtocolPacket(node, &parameters, nullptr, 0, frame.data()));
        return frame;
    }
    // The port opened and started with its queues.
    _ADAPTER_NODE *StartedPort()
    {
        _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0x81000000u);
        EXPECT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
        zkt::sim::Current()->clock.Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        return node;
    }
    static ZEL_PACKET_CONTEXT Stored(_ADAPTER_NODE *node)
    {
        ZEL_PACKET_CONTEXT stored;
        std::memcpy(&stored, _ZelHandleToStructurePtr(node->AdapterHandle)->PacketContext, sizeof(stored));
        return stored;
    }
    static STATUS_CODE Send(_ADAPTER_NODE *node, std::vector<u8> &frame)
    {
        return ZelTransmitDataOnQueueAndConfirm(node->AdapterHandle, 0, frame.data(), (u32)frame.size(), 100, nullptr);
    }
};

TEST_F(UlvoPacketContextTest, SegmentationCutsTheFrameAtTheLibrarysSegmentSize)
{
    _ADAPTER_NODE *node = StartedPort();
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x2000), ZEL_SUCCESS);
    // 14 + 20 + 20 header bytes and 2,500 bytes of payload.
    std::vector<u8> frame = BuildStack(node, {DORV_HDR_TCP, DORV_HDR_IPV4, DORV_HDR_ETHII}, 2554, 1000);
    ASSERT_EQ(frame.size(), 2554u);
    const ZEL_PACKET_CONTEXT written = Stored(node);
    ASSERT_EQ(written.MaximumSegmentSize, 1000u);
    ASSERT_EQ(written.PayloadLength, 2500u);

    const size_t before = Model().datapath().sent().size();
    ASSERT_EQ(Send(node, frame), ZEL_SUCCESS);
    const std::vector<zkt::sim::Frame> &sent = Model().datapath().sent();
    ASSERT_EQ(sent.size() - before, 3u) << "three segments, not the whole frame";
    const size_t sizes[] = {54 + 1000, 54 + 1000, 54 + 500};
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(sent[before + i].size(), sizes[i]) << "segment " << i;

    // The transmit reads the record without changing what it holds.
    const ZEL_PACKET_CONTEXT after = Stored(node);
    EXPECT_EQ(after.MaximumSegmentSize, 1000u);
    EXPECT_EQ(after.PayloadLength, 2500u);
    EXPECT_EQ(after.Layer4Length, written.Layer4Length);
    EXPECT_EQ(after.ContextChanged, 0) << "the transmit took the change";
    ZelSetOffloadMode(node->AdapterHandle, 0);
}

TEST_F(UlvoPacketContextTest, TunnelContextCarriesTheOuterLengths)
{
    _ADAPTER_NODE *node = StartedPort();
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x1 | 0x4), ZEL_SUCCESS);
    // TCP in IPv4 in Ethernet inside VXLAN over UDP in an outer IPv4 frame.
    std::vector<u8> frame = BuildStack(node,
                                       {DORV_HDR_TCP, DORV_HDR_IPV4, DORV_HDR_ETHII, DORV_HDR_VXLAN, DORV_HDR_UDP,
                                        DORV_HDR_IPV4, DORV_HDR_ETHII},
                                       300);
    ASSERT_FALSE(frame.empty());
    const ZEL_PACKET_CONTEXT written = Stored(node);
    ASSERT_EQ(written.FirstIpV4Length, 20);
    ASSERT_EQ(written.TunnelLength, 8 + 8 + 14) << "UDP, VXLAN and the inner Ethernet header";

    ASSERT_EQ(Send(node, frame), ZEL_SUCCESS);
    // The context descriptor went into the ring just before the data one.
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(node->AdapterHandle, 0);
    ASSERT_NE(q, nullptr);
    const u32 slot = (q->next_to_use + q->descriptor_count - 2) % q->descriptor_count;
    ZEL_DESCRIPTOR image;
    auto *context = static_cast<ZEL_DESCRIPTOR *>(
        _ZelFetchGenericDescriptor((u8 *)q->ring + 16 * (size_t)slot, &image, 0, 1));
    const u64 qword0 = ZelDescriptorQword(context, 0);
    EXPECT_EQ(qword0 & 0x3, 3u) << "outer IPv4 with its checksum";
    EXPECT_EQ((qword0 >> 2) & 0x7F, 20u / 4) << "outer IP header length, 4-byte units";
    EXPECT_EQ((qword0 >> 12) & 0x7F, 30u / 2) << "tunnel length, 2-byte units";
    EXPECT_EQ(Stored(node).TunnelLength, 30);
    ZelSetOffloadMode(node->AdapterHandle, 0);
}

} // namespace
} // namespace zkt::test
