// Fixture of the data-path tests: the simulated gigabit port opened with
// transmit and receive, started (rings laid), both units on and MAC loopback
// set in the receive control register; frame builders and a look at the
// module's queue records.
#ifndef ZKT_TESTS_ZEL_QUEUES_QUEUE_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_QUEUES_QUEUE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "sim/gigabit/gbe_dma_rings.h"
#include "sim/blocks/packets.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module0/kzq6x_queue.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

constexpr u32 kRctl = 0x0100;
constexpr u32 kTctl = 0x0400;
constexpr u32 kMacLoopback = 0x40; // receive control bits 7:6 = 01

class QueueTest : public GbeAdapterTest {
protected:
    // Opens with transmit and receive, starts, and switches on the units and
    // MAC loopback.
    void OpenLooped()
    {
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        SetMacLoopback(true);
    }
    void SetMacLoopback(bool on)
    {
        u32 rctl = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle_, kRctl, &rctl), ZEL_SUCCESS);
        rctl = (rctl & ~0xC0u) | (on ? kMacLoopback : 0);
        ASSERT_EQ(ZelWriteMacRegister32(handle_, kRctl, rctl), ZEL_SUCCESS);
    }
    void SetRegisterBits(u32 offset, u32 clear, u32 set)
    {
        u32 value = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle_, offset, &value), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMacRegister32(handle_, offset, (value & ~clear) | set), ZEL_SUCCESS);
    }
    zkt::sim::GbeDmaEngine &dma() { return model().dma(); }
    KZQ6X_PRIVATE &block() { return *zel::module0::PrivateOf(&adapter()); }
    TX_QUEUE_CONTROL &tx(u32 queue) { return block().TxQueues[queue]; }
    RX_QUEUE_CONTROL &rx(u32 queue) { return block().RxQueues[queue]; }

    // A frame to this port's own address (it passes the receive-address filter).
    static std::vector<u8> Frame(u32 length, u8 seed)
    {
        std::vector<u8> frame(length);
        const u8 own[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
        for (u32 i = 0; i < length; i++)
            frame[i] = i < 6 ? own[i] : i < 12 ? (u8)(0x10 + i) : (u8)(seed + i * 7);
        if (length >= 14) {
            frame[12] = 0x88;
            frame[13] = 0xB5; // a local experimental EtherType
        }
        return frame;
    }

    // An IPv4 frame to this port with a TCP or UDP payload; checksums left 0.
    static std::vector<u8> Ipv4Frame(bool tcp, u32 payload, u8 seed = 1)
    {
        const u32 l4 = tcp ? 20 : 8;
        std::vector<u8> f = Frame(14 + 20 + l4 + payload, seed);
        f[12] = 0x08;
        f[13] = 0x00;
        u8 *ip = &f[14];
        const u32 total = 20 + l4 + payload;
        const u8 header[20] = {0x45, 0, (u8)(total >> 8), (u8)total, 0x12, 0x34, 0x40, 0, 64, (u8)(tcp ? 6 : 17), 0, 0,
                               192, 0, 2, 1, 192, 0, 2, 2};
        std::copy(header, header + 20, ip);
        u8 *l = ip + 20;
        std::fill(l, l + l4, 0);
        l[0] = 0x30;
        l[1] = 0x39; // source port 12345
        l[2] = 0x00;
        l[3] = 0x50; // destination port 80
        if (tcp) {
            l[4] = 0x00;
            l[5] = 0x00;
            l[6] = 0x10;
            l[7] = 0x00; // sequence 4096
            l[12] = 0x50; // header length 20
            l[13] = 0x18; // PSH, ACK
            l[14] = 0xFF;
            l[15] = 0xFF; // window
        } else {
            l[4] = (u8)((8 + payload) >> 8);
            l[5] = (u8)(8 + payload);
        }
        return f;
    }

    // The packet context for the frames of Ipv4Frame.
    void SetPacketContext(bool tcp, u32 payload, u32 mss = 0)
    {
        PACKET_CONTEXT_INFO context = {};
        context.ProtocolFlags = (u16)(0x2 | (tcp ? 0x10 : 0x20));
        context.MacHeaderLength = 14;
        context.IpHeaderLength = 20;
        context.IpVersion = 1;
        context.L4HeaderLength = tcp ? 20 : 8;
        context.L4Type = tcp ? 1 : 0;
        context.L4HeaderStart = 34;
        context.L4ChecksumOffset = (u16)(34 + (tcp ? 16 : 6));
        context.MaximumSegmentSize = mss;
        context.PayloadLength = (u16)payload;
        context.IpChecksumOffset = 10;
        memcpy(adapter().PacketContext, &context, sizeof(context));
    }

    // Receives one frame from a queue; its status word and the call's status.
    STATUS_CODE ReceiveOne(u32 queue, std::vector<u8> *frame, s32 *status, u32 capacity = 16384)
    {
        frame->assign(capacity, 0);
        u32 size = capacity;
        s32 word = 0;
        const STATUS_CODE result = ZelReceiveDataOnQueue(handle_, queue, frame->data(), &size, &word);
        frame->resize(result == ZEL_SUCCESS ? size : 0);
        if (status)
            *status = word;
        return result;
    }

};

} // namespace zkt::test

#endif
