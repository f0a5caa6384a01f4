// Test packets on a started 40-gigabit function in MAC loopback: frames go
// out through the transmit ring and come back byte-identical through the
// receive ring; free-descriptor counts, context descriptors and the tail,
// bursts, confirmation time-outs, receive length cuts, the LLDP skip, VLAN
// and RSS status bits, and the transmit copy refusing packets longer than a
// pool buffer.
#include <gtest/gtest.h>

#include <vector>

#include "../oversized_load_support.h"
#include "../tshark_fields.h"
#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_call_records.h"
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
        Open();
    }
    void Open()
    {
        // Set up for loopback traffic: promiscuous reception.
        ASSERT_EQ(Reopen(0x81000000), ZEL_SUCCESS);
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
        // A local ether type: the bytes behind it are no IP header the
        // device would check.
        const std::vector<u8> packet = Packet(length, (u8)length, 0x88B5);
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

// Holds the device's transmit side off the ring: nothing is fetched or
// marked done.
void StopTransmitter(zkt::sim::BrenmoorModel &model, zkt::sim::VirtualClock &clock)
{
    model.registers().Write32(zkt::sim::BrenmoorQueues::kTxEnable, 0);
    clock.Advance(zkt::sim::BrenmoorQueues::kSettleNs);
}

TEST_F(UlvoTrafficTest, FreeDescriptorsContextDescriptorsAndConfirm)
{
    StopTransmitter(model(), clock());
    // A data descriptor without data and without end of packet.
    ZEL_DESCRIPTOR data = {};
    data.Dword[2] = 0x40;
    const u32 tail = model().registers().Peek(0x108000);
    // A context descriptor moves next-to-use but not the tail.
    ZEL_DESCRIPTOR context = {};
    context.Dword[2] = 1;
    ASSERT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &context), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x108000), tail);
    EXPECT_EQ(Tx()->next_to_use, 1u);
    ASSERT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &data), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x108000), 2u);
    // Fill the ring up to five free descriptors: the count is lowered by 2,
    // so 3 are reported and only a descriptor ending a packet is accepted.
    // (The context descriptor in slot 0 counts as free.)
    while (Tx()->next_to_use < 60)
        ASSERT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &data), ZEL_SUCCESS);
    u32 free = 0;
    ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, 3u);
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &data), ZEL_RESOURCE_UNAVAILABLE);
    ZEL_DESCRIPTOR last = data;
    last.Dword[2] |= 0x10;
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &last), ZEL_SUCCESS);
    const std::string text = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &last), ZEL_RESOURCE_UNAVAILABLE) << "2 left";
    });
    EXPECT_NE(text.find("Desc index 1 not clean, TX resources available: 4"), std::string::npos) << text;
    // Confirming with n = 0 gives up after the first poll.
    EXPECT_EQ(_ZelUlvoConfirmTransmit(handle_, Tx(), 0, 0), 0xC86A2024u);
}

// A queue the open counted but gave no ring (only the current queue gets
// one): every transmit and receive call on it is refused, nothing is sent.
TEST_F(UlvoTrafficTest, AQueueWithoutARingRefusesEveryCall)
{
    ASSERT_GT(ZelGetTxQueueCount(handle_), 1u);
    ASSERT_GT(ZelGetRxQueueCount(handle_), 1u);
    ASSERT_EQ(_ZelUlvoTxQueue(handle_, 1)->ring, nullptr);
    ASSERT_EQ(_ZelUlvoRxQueue(handle_, 1)->ring, nullptr);
    std::vector<u8> packet = Packet(64, 1);
    ZEL_DESCRIPTOR desc = {};
    desc.Dword[2] = 0x50;
    u8 buffer[2048];
    u32 length = sizeof(buffer), count = 1, free = 7;
    s32 word = 0;
    const struct {
        const char *call;
        STATUS_CODE status, expected;
    } cases[] = {
        {"free descriptors", _ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 1, &free), ZEL_RESOURCE_UNAVAILABLE},
        {"transmit resources", ZelGetTransmitResourceCountOnQueue(handle_, 1, &free), ZEL_RESOURCE_UNAVAILABLE},
        {"send and confirm",
         ZelTransmitDataAndDescOnQueueAndConfirm(handle_, 1, packet.data(), 64, 100, nullptr, &desc),
         ZEL_RESOURCE_UNAVAILABLE},
        {"load", ZelLoadPackets(handle_, 1, packet.data(), 64, 64, &count), ZEL_INVALID_PARAMETER},
        {"burst", ZelTransmitPackets(handle_, 1, nullptr, 0, 0, &count), ZEL_INVALID_PARAMETER},
        {"receive", ZelReceiveDataAndDescriptorOnQueue(handle_, 1, buffer, &length, &word, &desc),
         ZEL_RESOURCE_UNAVAILABLE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.status, c.expected) << c.call;
    EXPECT_EQ(free, 7u);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(wire().sent().empty());
}

TEST_F(UlvoTrafficTest, ALoadWhoseBufferListDoesNotFitABlockIsAnAllocationFailure)
{
    ExpectOversizedLoadsRefused(handle_);
}

// Bursts and offloaded sends that do not fit: a context descriptor without
// room refuses its packet before the data descriptor is written; a load
// without memory for its buffer list, or a burst behind a tail register out
// of the ring, sends nothing.
TEST_F(UlvoTrafficTest, BurstsAndContextsWithoutRoomSendNothing)
{
    std::vector<u8> packets = Packet(64, 1);
    const std::vector<u8> second = Packet(64, 2), third = Packet(64, 3);
    packets.insert(packets.end(), second.begin(), second.end());
    packets.insert(packets.end(), third.begin(), third.end());
    u32 count = 4;
    {
        // The list of the three packets' buffers (3 x 4 bytes).
        zkt::sim::HeapShortage shortage(3 * sizeof(u32));
        EXPECT_EQ(ZelLoadPackets(handle_, 0, packets.data(), 192, 64, &count), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(_ZelGetTransmitBufferCount(_ZelHandleToStructurePtr(handle_)), 64u) << "no buffer kept";

    // A tail register the device reports out of the ring, twice.
    const u32 tail = model().registers().Peek(0x108000);
    model().registers().Poke(0x108000, 0x1000);
    count = 4;
    const std::string said = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), 0xC86A202Fu);
    });
    EXPECT_NE(said.find("Index was invalid at 4096 re-reading Tail Offset\n"), std::string::npos) << said;
    EXPECT_EQ(model().registers().Peek(0x108000), 0x1000u) << "no tail written";
    model().registers().Poke(0x108000, tail);

    // Fill the ring until a descriptor is refused: two are reported free.
    StopTransmitter(model(), clock());
    ZEL_DESCRIPTOR data = {};
    data.Dword[2] = 0x50;
    while (Tx()->next_to_use < 63 && ZelTransmitDescriptorOnQueue(handle_, 0, &data) == ZEL_SUCCESS) {
    }
    u32 free = 0;
    ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    ASSERT_EQ(free, 2u);

    // Segmentation wants a context descriptor first; there is no room for it.
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    ZEL_PACKET_CONTEXT c = {};
    c.Flags = 0x1 | 0x10;
    c.Layer2Length = 14;
    c.Layer3Length = 20;
    c.IpV4 = 1;
    c.Layer4Length = 20;
    c.Layer4Type = 1;
    c.MaximumSegmentSize = 1000;
    c.PayloadLength = 2000;
    memcpy(adapter->PacketContext, &c, sizeof(c));
    adapter->OffloadMode = 0x2000;
    const u32 next = Tx()->next_to_use;
    const std::string text = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, packets.data(), 64, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    });
    EXPECT_NE(text.find("ERROR: Failed to trensmit context descriptor.\n"), std::string::npos) << text;
    EXPECT_EQ(Tx()->next_to_use, next) << "no data descriptor without its context";
    adapter->OffloadMode = 0;
}

// A tail write that never reached the device sends nothing: answered as
// success the caller would count a packet that never left. The write's
// failure is the answer, next to use stays and the pool buffer goes back.
TEST_F(UlvoTrafficTest, ATailThatWasNotWrittenSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = 0x108000; // queue 0's transmit tail
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    const u32 buffers = _ZelGetTransmitBufferCount(adapter);
    const u32 next = Tx()->next_to_use;
    const u32 tail = model().registers().Peek(kTail);
    std::vector<u8> packet = Packet(64, 5);
    model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Write, 1);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, packet.data(), 64, nullptr), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(Tx()->next_to_use, next);
    EXPECT_EQ(model().registers().Peek(kTail), tail);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter), buffers) << "the pool buffer given back";
    EXPECT_EQ(Send(packet), ZEL_SUCCESS);
    EXPECT_EQ(Receive(), packet);
}

// A burst whose one tail write never reached the device sends none of its
// packets: answered as success the caller would count frames that never left.
// The write's failure is the answer, the count is 0, the ring is as free as
// before (no descriptor the device never took looks busy) and the prepared
// burst goes out when it is sent again.
TEST_F(UlvoTrafficTest, ABurstWhoseTailWriteFailedSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = 0x108000; // queue 0's transmit tail
    std::vector<u8> packets = Packet(64, 1);
    const std::vector<u8> second = Packet(64, 2);
    packets.insert(packets.end(), second.begin(), second.end());
    const u32 next = Tx()->next_to_use;
    const u32 tail = model().registers().Peek(kTail);
    u32 free = 0;
    ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    const size_t sent = wire().sent().size();

    model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Write, 1);
    u32 count = 4;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(model().registers().Peek(kTail), tail);
    EXPECT_EQ(Tx()->next_to_use, next);
    EXPECT_EQ(wire().sent().size(), sent);
    u32 after = 0;
    ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 0, &after), ZEL_SUCCESS);
    EXPECT_EQ(after, free) << "no unsent descriptor left in the ring";

    count = 4;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(wire().sent().size(), sent + 4);
    EXPECT_EQ(wire().sent()[sent], Frame(packets.begin(), packets.begin() + 64));
    EXPECT_EQ(wire().sent()[sent + 3], second);
}

// A burst laid out or sent from a transmit tail that could not be read: the
// read once answered 0, so with the tail elsewhere the load laid its
// descriptors where the burst never copies from, or the burst copied them to
// where the device does not look, and stale slots went out under a success.
// The read's failure is the answer, nothing goes out, the load gives its
// buffers back, and the next burst sends what it is given.
TEST_F(UlvoTrafficTest, ABurstOverATailThatCannotBeReadSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = 0x108000; // queue 0's transmit tail
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    std::vector<u8> packets = Packet(64, 1);
    const std::vector<u8> second = Packet(64, 2);
    packets.insert(packets.end(), second.begin(), second.end());
    // Three single sends move the tail off 0, where a read answered as 0 would land.
    for (u8 seed = 10; seed < 13; seed++) {
        ASSERT_EQ(Send(Packet(64, seed)), ZEL_SUCCESS);
        ASSERT_EQ(Receive(), Packet(64, seed));
    }
    const struct {
        const char *read;
        u32 skip; // tail reads let through before the one that fails
    } kCases[] = {{"the load's", 0}, {"the burst's", 1}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.read);
        const u32 tail = model().registers().Peek(kTail);
        ASSERT_NE(tail, 0u);
        const u32 next = Tx()->next_to_use;
        const u32 buffers = _ZelGetTransmitBufferCount(adapter);
        const size_t sent = wire().sent().size();
        model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Read, 1, c.skip);
        u32 count = 4;
        EXPECT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count),
                  ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(wire().sent().size(), sent);
        EXPECT_EQ(model().registers().Peek(kTail), tail);
        EXPECT_EQ(Tx()->next_to_use, next);
        if (c.skip == 0) {
            EXPECT_EQ(_ZelGetTransmitBufferCount(adapter), buffers) << "the loaded buffers given back";
        }

        count = 4;
        ASSERT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
        ASSERT_EQ(wire().sent().size(), sent + 4);
        EXPECT_EQ(wire().sent()[sent], Frame(packets.begin(), packets.begin() + 64));
        EXPECT_EQ(wire().sent()[sent + 1], second);
        EXPECT_EQ(wire().sent()[sent + 2], Frame(packets.begin(), packets.begin() + 64));
        EXPECT_EQ(wire().sent()[sent + 3], second);
        for (int k = 0; k < 4; k++)
            Receive();
    }
}

// A frame taken whose descriptor could not be handed back (the receive
// tail write failed) was once answered as a clean receive, the controller
// a descriptor short without a word: the failure is the answer, the frame
// is still copied out and the ring moves on, so the next frame comes from
// the next descriptor.
TEST_F(UlvoTrafficTest, AReceiveWhoseTailWriteFailedAnswersTheFailure)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = 0x128000; // queue 0's receive tail
    const std::vector<u8> first = Packet(90, 7), second = Packet(70, 8);
    ASSERT_TRUE(wire().Inject(first));
    ASSERT_TRUE(wire().Inject(second));
    model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Write, 1);
    std::vector<u8> buffer(2048);
    u32 length = (u32)buffer.size();
    s32 word = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &word), ZEL_HARDWARE_FAILURE);
    buffer.resize(length);
    EXPECT_EQ(buffer, first) << "the frame is the caller's all the same";
    EXPECT_EQ(Receive(), second);
}

TEST_F(UlvoTrafficTest, BurstsOfLoadedPackets)
{
    // The whole ring asked for: descriptor count - 2 go out, two packets
    // alternating, with one tail write.
    std::vector<u8> packets = Packet(64, 1);
    const std::vector<u8> second = Packet(64, 2);
    packets.insert(packets.end(), second.begin(), second.end());
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 62u);
    EXPECT_EQ(model().registers().Peek(0x108000), 62u);
    ASSERT_EQ(wire().sent().size(), 62u);
    EXPECT_EQ(wire().sent()[0], Frame(packets.begin(), packets.begin() + 64));
    EXPECT_EQ(wire().sent()[1], second);
    // Every descriptor is done again; the buffers come back with the count,
    // but for the references of the two prepared descriptors not sent.
    u32 free = 0;
    ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, 62u);
    EXPECT_EQ(_ZelGetTransmitBufferCount(_ZelHandleToStructurePtr(handle_)), 62u);
    // A packet longer than a pool buffer is refused before it is copied.
    const std::vector<u8> huge = Packet(9729, 3);
    count = 1;
    EXPECT_EQ(ZelLoadPackets(handle_, 0, (void *)huge.data(), (u32)huge.size(), (u32)huge.size(), &count),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Send(huge), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(wire().sent().size(), 62u);
}

TEST_F(UlvoTrafficTest, ReceiveCutsLldpAndVlan)
{
    // A packet longer than the caller's buffer is cut to it.
    const std::vector<u8> long_one = Packet(1514, 9);
    ASSERT_TRUE(wire().Inject(long_one));
    EXPECT_EQ(Receive(nullptr, nullptr, 100), std::vector<u8>(long_one.begin(), long_one.begin() + 100));

    // LLDP frames are passed over: one before a test frame, and five in a
    // row (the fifth is returned).
    const std::vector<u8> lldp = Packet(60, 4, 0x88CC), test = Packet(80, 5);
    ASSERT_TRUE(wire().Inject(lldp));
    ASSERT_TRUE(wire().Inject(test));
    EXPECT_EQ(Receive(), test);
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(wire().Inject(Packet(60, (u8)(10 + i), 0x88CC)));
    EXPECT_EQ(Receive(), Packet(60, 14, 0x88CC));
    // The sixth is read by the next call, which then finds nothing after it.
    STATUS_CODE result = ZEL_SUCCESS;
    Receive(&result);
    EXPECT_EQ(result, ZEL_RESOURCE_UNAVAILABLE);

    // A tagged frame: the tag in the status word's upper half.
    std::vector<u8> tagged = Packet(64, 6);
    zkt::sim::InsertVlanTag(tagged, 0x0123);
    ASSERT_TRUE(wire().Inject(tagged));
    s32 word = 0;
    EXPECT_EQ(Receive(nullptr, &word), Packet(64, 6));
    EXPECT_EQ((u32)word, 0x01230001u);
}

// The receive length is the smallest of the caller's room, the length the
// descriptor gives and the maximum packet size. With a maximum frame
// register below 4 the size is 0 and bounded nothing: a descriptor giving
// 16000 bytes had that many copied out of a 9728-byte buffer, reading past
// it into the memory beside it. The copy ends where the buffer does.
TEST_F(UlvoTrafficTest, AReceiveLengthPastItsBufferIsCutToTheBuffer)
{
    model().registers().Poke(ULVO_MAX_FRAME, 0);
    u32 size = 1;
    ASSERT_EQ(ZelGetMaxPacketSize(handle_, &size), ZEL_SUCCESS);
    ASSERT_EQ(size, 0u);
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle_, 0);
    ZEL_DESCRIPTOR image = {};
    ZelSetDescriptorQword(&image, 1, 0x3ull | (16000ull << 38)); // done, end of packet
    _ZelReturnGenericDescriptor(q->ring, &image, 0, 1);
    std::vector<u8> buffer(16384);
    u32 length = (u32)buffer.size();
    s32 status = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &status), ZEL_SUCCESS);
    EXPECT_EQ(length, _ZelUlvoRxBufferSize());
}

// Frames from the wire as the device classifies them: the RSS hash under
// the key in the registers (checked against a Python Toeplitz) with the
// class of the packet type, and the checksum error bits.
TEST_F(UlvoTrafficTest, WireFramesCarryTheirHashTypeAndChecksumErrors)
{
    // An IPv4 TCP frame with good checksums, 10.1.2.3:4660 to 10.4.5.6:80.
    Frame frame = Packet(74, 3);
    const u8 ip[] = {0x45, 0, 0, 60, 0, 1, 0, 0, 64, 6, 0, 0, 10, 1, 2, 3, 10, 4, 5, 6};
    const u8 tcp[] = {0x12, 0x34, 0, 80, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x10, 0x10, 0, 0, 0, 0, 0};
    std::copy(std::begin(ip), std::end(ip), frame.begin() + 14);
    std::copy(std::begin(tcp), std::end(tcp), frame.begin() + 34);
    zkt::sim::TxOffload sums;
    sums.ip_checksum = sums.l4_checksum = true;
    frame = zkt::sim::ApplyTxOffload(frame, sums).at(0);

    std::string key_hex;
    for (u32 i = 0; i < 13; i++) {
        const u32 word = 0x6D5A56DAu * (i + 1) ^ 0x255B0EC2u;
        model().registers().Poke(0x244800 + 0x80 * i, word);
        for (u32 b = 0; b < 4; b++) {
            char byte[3];
            snprintf(byte, sizeof(byte), "%02x", (word >> (8 * b)) & 0xFF);
            key_hex += byte;
        }
    }
    model().registers().Poke(0x245900, 0x80000000);
    model().registers().Poke(0x245980, 0x7A1E);
    int exit_status = -1;
    const std::string expected =
        Python("toeplitz.py", {key_hex, "0a0102030a04050612340050"}, &exit_status);
    ASSERT_EQ(exit_status, 0) << expected;

    const struct {
        size_t corrupt; // byte changed behind the checksums (0: none)
        u32 word;       // the receive status word
    } cases[] = {
        {0, 1u | 0x800000u},             // TCP over IPv4 (packet type 26), hashed
        {14 + 8, 1u | 0x40 | 0x800000u}, // the IP header (its TTL): IP checksum error
        {60, 1u | 0x20 | 0x800000u},     // the payload: TCP checksum error
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.corrupt);
        Frame sent = frame;
        if (c.corrupt)
            sent[c.corrupt] ^= 0x55;
        ASSERT_TRUE(wire().Inject(sent));
        s32 word = 0;
        EXPECT_EQ(Receive(nullptr, &word), sent);
        EXPECT_EQ((u32)word, c.word);
        if (!c.corrupt) {
            EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->LastRssHash, (u32)std::stoul(expected));
        }
    }

    // Hashing off for every class: no RSS status, no class bits.
    model().registers().Poke(0x245900, 0);
    model().registers().Poke(0x245980, 0);
    ASSERT_TRUE(wire().Inject(frame));
    s32 word = 0;
    EXPECT_EQ(Receive(nullptr, &word), frame);
    EXPECT_EQ(word, 1);
}

TEST_F(UlvoTrafficTest, RssClassesAndHeadWriteBack)
{
    // Filter status 3 carries the RSS hash; the packet type gives the class.
    struct Case {
        u32 packet_type;
        u32 bits;
    };
    const Case cases[] = {{23, 0x1000000}, {26, 0x800000}, {89, 0x2800000}, {92, 0x1800000}, {1, 0x7800000}};
    for (const Case &c : cases) {
        ZEL_DESCRIPTOR d = {};
        d.Dword[1] = 0xCAFE0000u + c.packet_type; // RSS hash
        const u64 q1 = 0x3ull | 3ull << 12 | (u64)c.packet_type << 30;
        d.Dword[2] = (u32)q1;
        d.Dword[3] = (u32)(q1 >> 32);
        s32 status = 1;
        ASSERT_EQ(_ZelUlvoCheckRssInRxDesc(handle_, 0, &d, &status), ZEL_SUCCESS);
        EXPECT_EQ((u32)status, 1u | c.bits) << c.packet_type;
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->LastRssHash, 0xCAFE0000u + c.packet_type);
    }
    ZEL_DESCRIPTOR plain = {};
    plain.Dword[2] = 0x3;
    s32 status = 1;
    EXPECT_EQ(_ZelUlvoCheckRssInRxDesc(handle_, 0, &plain, &status), 0xC86A0005u);
    EXPECT_EQ(status, 1);

    // Head write-back: queue 1 set up with it counts from the head the
    // device writes and releases the buffers behind it.
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, ULVO_RESOURCE_HEAD_WB, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 1), ZEL_SUCCESS);
    clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
    std::vector<u8> packet = Packet(64, 7);
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 1, packet.data(), 64, 100, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelTransmitDataOnQueue(handle_, 1, packet.data(), 64, nullptr), ZEL_SUCCESS);
    u32 free = 0;
    const std::string text = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 1, &free), ZEL_SUCCESS);
    });
    EXPECT_NE(text.find("Using Head-Writeback"), std::string::npos) << text;
    EXPECT_NE(text.find("Tail >= Head. Tail = 2, Head = 2, Count = 64, returning 64 resources"), std::string::npos)
        << text;
    EXPECT_EQ(free, 62u);
    EXPECT_EQ(_ZelUlvoTxQueue(handle_, 1)->buffer_of_descriptor[1], ZEL_NO_TRANSMIT_BUFFER) << "released";
    // A head beyond the ring in the write-back memory counts nothing free.
    const u32 beyond = 64;
    ZelUtoKMemcpy(_ZelUlvoTxQueue(handle_, 1)->head, &beyond, sizeof(beyond));
    const std::string invalid = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        ASSERT_EQ(_ZelUlvoGetTransmitDescriptorCountOnQueue(handle_, 1, &free), ZEL_SUCCESS);
    });
    EXPECT_EQ(free, 0u);
    EXPECT_NE(invalid.find("Invalid value read from head writeback: Head = 0x40, Descriptor count = 0x40\n"),
              std::string::npos)
        << invalid;
    // A head one past the tail: one descriptor free, none reported, so a
    // load or a burst has no room.
    const u32 head = model().registers().Peek(ULVO_QTX_TAIL(1)) + 1;
    ZelUtoKMemcpy(_ZelUlvoTxQueue(handle_, 1)->head, &head, sizeof(head));
    u32 count = 4;
    EXPECT_EQ(ZelLoadPackets(handle_, 1, packet.data(), 64, 64, &count), ZEL_RESOURCE_UNAVAILABLE);
    count = 4;
    const size_t sent = wire().sent().size();
    EXPECT_EQ(ZelTransmitPackets(handle_, 1, packet.data(), 64, 64, &count), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(wire().sent().size(), sent);
}

// An IPv4 frame with TCP (or UDP) and a payload, its checksums zero.
Frame Ipv4Frame(bool tcp, u32 payload)
{
    const u32 l4 = tcp ? 20 : 8;
    Frame f(14 + 20 + l4 + payload, 0);
    for (int i = 0; i < 6; i++) {
        f[i] = 0x02;
        f[6 + i] = 0x04;
    }
    f[12] = 0x08;
    const u32 ip_total = 20 + l4 + payload;
    u8 *ip = f.data() + 14;
    ip[0] = 0x45;
    ip[2] = (u8)(ip_total >> 8);
    ip[3] = (u8)ip_total;
    ip[8] = 64;
    ip[9] = tcp ? 6 : 17;
    const u8 addresses[8] = {10, 0, 0, 1, 10, 0, 0, 2};
    memcpy(ip + 12, addresses, 8);
    u8 *l4h = ip + 20;
    l4h[0] = 0x12, l4h[1] = 0x34, l4h[2] = 0x56, l4h[3] = 0x78;
    if (tcp) {
        l4h[6] = 0x10; // sequence 4096
        l4h[12] = 0x50;
        l4h[13] = 0x18; // PSH, ACK
        l4h[15] = 0xFF;
    } else {
        l4h[4] = (u8)((8 + payload) >> 8);
        l4h[5] = (u8)(8 + payload);
    }
    for (u32 i = 0; i < payload; i++)
        l4h[l4 + i] = (u8)(i * 13);
    return f;
}

TEST_F(UlvoTrafficTest, TransmitOffloadsSeenByAnIndependentReader)
{
    const std::string capture = scratch_.file("wire.pcap");
    Build("pcap " + capture, kSecondGeneration);
    Open();
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    auto send = [&](bool tcp, u32 payload, u32 mode, u32 mss) {
        Frame frame = Ipv4Frame(tcp, payload);
        ZEL_PACKET_CONTEXT c = {};
        c.Flags = (u16)(0x1 | (tcp ? 0x10 : 0x20));
        c.Layer2Length = 14;
        c.Layer3Length = 20;
        c.IpV4 = 1;
        c.Layer4Length = (u16)(tcp ? 20 : 8);
        c.Layer4Type = (u16)(tcp ? 1 : 0);
        c.MaximumSegmentSize = mss;
        c.PayloadLength = (u16)payload;
        c.ContextChanged = 1;
        memcpy(adapter->PacketContext, &c, sizeof(c));
        adapter->OffloadMode = mode;
        ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(), (u32)frame.size(), 100, nullptr),
                  ZEL_SUCCESS);
    };
    send(true, 200, 0x1 | 0x4, 0);       // checksums inserted
    send(false, 300, 0x1 | 0x8, 0);      // UDP
    send(true, 2500, 0x2000, 1000);      // segmentation: three segments, checksums on
    send(true, 10, 0, 0);                // no offload: the zero checksums stay
    model().datapath().ClosePcap();

    const std::vector<std::string> lines =
        TsharkFields(capture, {"frame.len", "ip.len", "ip.checksum.status", "tcp.checksum.status",
                               "udp.checksum.status", "tcp.seq_raw", "tcp.len"});
    ASSERT_EQ(lines.size(), 6u);
    struct Expected {
        const char *frame_length, *ip_length, *good, *sequence, *tcp_length;
    };
    const Expected expected[] = {
        {"254", "240", "1", "4096", "200"},   {"342", "328", "1", "", ""},
        {"1054", "1040", "1", "4096", "1000"}, {"1054", "1040", "1", "5096", "1000"},
        {"554", "540", "1", "6096", "500"},    {"64", "50", "0", "4096", "10"},
    };
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> f = Split(lines[i]);
        ASSERT_GE(f.size(), 3u);
        EXPECT_EQ(f[0], expected[i].frame_length);
        EXPECT_EQ(f[1], expected[i].ip_length);
        EXPECT_EQ(f[2], expected[i].good) << "IP checksum";
        const bool tcp = *expected[i].sequence;
        ASSERT_GE(f.size(), tcp ? 7u : 5u);
        EXPECT_EQ(f[tcp ? 3 : 4], expected[i].good) << "layer-4 checksum";
        if (tcp) {
            EXPECT_EQ(f[5], expected[i].sequence);
            EXPECT_EQ(f[6], expected[i].tcp_length);
        }
    }
}

// A TCP frame inside a UDP tunnel (outer IPv4, UDP to port 4789, an 8-byte
// tunnel header): the tunnel context makes the device checksum the outer IP
// header and the inner IP and TCP headers; tshark checks all three.
TEST_F(UlvoTrafficTest, TunnelledFramesGetOuterAndInnerChecksums)
{
    const std::string capture = scratch_.file("tunnel.pcap");
    Build("pcap " + capture, kSecondGeneration);
    Open();
    const Frame inner = Ipv4Frame(true, 100);
    const u32 outer_total = 20 + 8 + 8 + (u32)inner.size();
    Frame frame(14 + 20 + 8 + 8, 0);
    for (int i = 0; i < 6; i++) {
        frame[i] = 0x02;
        frame[6 + i] = 0x06;
    }
    frame[12] = 0x08;
    const u8 outer_ip[20] = {0x45, 0, (u8)(outer_total >> 8), (u8)outer_total, 0, 7, 0, 0, 64, 17, 0, 0,
                             192, 168, 1, 1, 192, 168, 1, 2};
    std::copy(std::begin(outer_ip), std::end(outer_ip), frame.begin() + 14);
    const u32 udp_length = outer_total - 20;
    const u8 udp[8] = {0xC0, 0x00, 0x12, 0xB5, (u8)(udp_length >> 8), (u8)udp_length, 0, 0}; // no UDP checksum
    std::copy(std::begin(udp), std::end(udp), frame.begin() + 34);
    frame[42] = 0x08; // tunnel header: identifier valid, identifier 0
    frame.insert(frame.end(), inner.begin(), inner.end());

    // An IP header, TCP, a UDP tunnel (bit 12; bit 11 clear); the tunnel
    // length counts UDP, tunnel header and the inner Ethernet header.
    ZEL_PACKET_CONTEXT c = {};
    c.Flags = (u16)(0x1 | 0x10 | 0x1000);
    c.Layer2Length = 14;
    c.Layer3Length = 20;
    c.IpV4 = 1;
    c.Layer4Length = 20;
    c.Layer4Type = 1;
    c.PayloadLength = 100;
    c.FirstIpV4Length = 20;
    c.TunnelLength = 8 + 8 + 14;
    c.ContextChanged = 1;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    memcpy(adapter->PacketContext, &c, sizeof(c));
    adapter->OffloadMode = 0x1 | 0x4;
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(), (u32)frame.size(), 100, nullptr),
              ZEL_SUCCESS);
    model().datapath().ClosePcap();

    const std::vector<std::string> lines =
        TsharkFields(capture, {"ip.checksum.status", "tcp.checksum.status", "vxlan.vni"});
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> f = Split(lines[0]);
    ASSERT_EQ(f.size(), 3u) << lines[0];
    EXPECT_EQ(f[0], "1,1") << "outer and inner IP checksums";
    EXPECT_EQ(f[1], "1") << "inner TCP checksum";
    EXPECT_EQ(f[2], "0") << "decoded as a tunnel";
}

// The port on a cable: without loopback a frame goes to the cable's other
// end (here a test's end), which the port also hears from; a loopback plug
// sends it back.
TEST_F(UlvoTrafficTest, CableCarriesFramesBothWays)
{
    struct Far : zkt::sim::CableEnd {
        std::vector<Frame> heard;
        void FromCable(const Frame &frame, u8) override { heard.push_back(frame); }
    } far;
    Build("cable c40", kSecondGeneration);
    Open();
    firmware().port.state.loopback = 0;
    zkt::sim::PlugCable(&far, "c40");
    const std::vector<u8> out = Packet(128, 9, 0x88B5);
    ASSERT_EQ(Send(out), ZEL_SUCCESS);
    ASSERT_EQ(far.heard.size(), 1u);
    EXPECT_EQ(far.heard[0], out);
    STATUS_CODE result = ZEL_SUCCESS;
    EXPECT_TRUE(Receive(&result).empty()) << "nothing comes back without loopback";

    const std::vector<u8> back = Packet(200, 4, 0x88B5);
    zkt::sim::CablePeer(&far, "c40")->FromCable(back, 0);
    EXPECT_EQ(Receive(), back);
    zkt::sim::UnplugCable(&far);

    Build("cable loopback", kSecondGeneration);
    Open();
    firmware().port.state.loopback = 0;
    ASSERT_EQ(Send(out), ZEL_SUCCESS);
    EXPECT_EQ(Receive(), out) << "the plug sends it back";
}

} // namespace
} // namespace zkt::test
