// A switch host interface PF opened with transmit and receive and started:
// 128 transmit queues with 32-descriptor rings, receive queue 0 with 128,
// optionally in switch loopback. Helpers read the queue records, the pool
// and the model's registers.
#ifndef ZKT_TESTS_ZEL_MODULE6_PN40R_TXRX_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE6_PN40R_TXRX_TEST_SUPPORT_H

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pn40r_test_support.h"
#include "zel/adapters/module6/pn40r_txrx.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

class Pn40rTxRxTest : public Pn40rHostTest {
protected:
    void SetUp() override
    {
        Pn40rHostTest::SetUp();
        open_flags_ = ZEL_INIT_TXRX;
        handle_ = Open(kPf);
        ASSERT_NE(handle_, nullptr);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    zkt::sim::Pn40rModel &model() { return Model(kPf); }
    pn40r_tx_queue &Tx(u32 queue) { return *_ZelPn40rTxQueue(handle_, queue); }
    pn40r_rx_queue &Rx(u32 queue) { return *_ZelPn40rRxQueue(handle_, queue); }
    // Frames sent come back to the receive queue the switch picks.
    void SwitchLoopback()
    {
        LINK_SETTINGS settings = adapter().LinkSettings;
        settings.LoopbackMode = 6;
        ZelResetLink(handle_, &settings, nullptr);
        ASSERT_TRUE(model().reg(1) & 0x4);
    }
    ZEL_TX_BUFFER_ENTRY &Pool(u32 index)
    {
        return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter().TxBufferPool.Entries)[index];
    }
    u32 FreePoolBuffers() { return _ZelGetTransmitBufferCount(&adapter()); }
    // Transmit descriptor slot i of a queue as four words.
    ZEL_DESCRIPTOR TxSlot(u32 queue, u32 slot)
    {
        ZEL_DESCRIPTOR d = {};
        ZelKtoUMemcpy(&d, static_cast<u8 *>(Tx(queue).ring) + 16 * slot, 16);
        return d;
    }
    void PutTxSlot(u32 queue, u32 slot, const ZEL_DESCRIPTOR &d)
    {
        ZelUtoKMemcpy(static_cast<u8 *>(Tx(queue).ring) + 16 * slot, &d, 16);
    }
    // A receive write-back placed in slot i of a queue (as the hardware
    // leaves it), with its buffer's first bytes.
    void PutRxWriteBack(u32 queue, u32 slot, const ZEL_DESCRIPTOR &d, const std::vector<u8> &data = {})
    {
        ZelUtoKMemcpy(static_cast<u8 *>(Rx(queue).ring) + 32 * slot, &d, 32);
        const size_t bytes = data.size() < PN40R_MAX_PACKET_BYTES ? data.size() : PN40R_MAX_PACKET_BYTES;
        if (bytes)
            ZelUtoKMemcpy(Rx(queue).buffers[slot], data.data(), bytes);
    }

    ADAPTER_HANDLE handle_ = nullptr;
};

// A UDP datagram from 10.0.0.1 port 4000 to 10.0.0.2 port 5000, 60 bytes,
// with a good IPv4 header checksum and a good UDP checksum (the engine's
// checksum insertion, on in every descriptor the module builds, fills in
// the same).
inline std::vector<u8> Pn40rUdpFrame(u8 last_address_byte = 2)
{
    std::vector<u8> frame = {0x02, 0x5A, 0x1E, 0x64, 0x00, 0x01, 0x02, 0x5A, 0x1E, 0x64, 0x00, 0x00, 0x08, 0x00};
    u8 ip[] = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 17, 0, 0, 10, 0, 0, 1, 10, 0, 0, last_address_byte};
    u8 udp[] = {0x0F, 0xA0, 0x13, 0x88, 0, 8, 0, 0};
    // The complemented one's-complement sum of a start and the 16-bit words.
    const auto checksum = [](u32 sum, std::initializer_list<std::pair<const u8 *, size_t>> runs, u8 *out) {
        for (const auto &[bytes, length] : runs)
            for (size_t i = 0; i < length; i += 2)
                sum += (u32)bytes[i] << 8 | bytes[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        out[0] = (u8)(~sum >> 8);
        out[1] = (u8)~sum;
    };
    checksum(0, {{ip, sizeof(ip)}}, &ip[10]);
    // The pseudo-header: the addresses, the protocol and the UDP length.
    checksum(17 + 8, {{ip + 12, 8}, {udp, sizeof(udp)}}, &udp[6]);
    frame.insert(frame.end(), ip, ip + sizeof(ip));
    frame.insert(frame.end(), udp, udp + sizeof(udp));
    frame.resize(60, 0);
    return frame;
}

} // namespace zkt::test

#endif
