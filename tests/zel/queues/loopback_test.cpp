// Test packets through the simulated port in MAC loopback: frames back
// byte-identical with both descriptor kinds, the free-descriptor count by
// each method, the end-of-packet rule with three free descriptors, the
// confirmation time-out, error frames and their status words, VLAN tags,
// oversized packets and lengths a corrupt descriptor claims, and the blast path.
#include "queue_test_support.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

TEST_F(QueueTest, LoopedFramesComeBackByteIdenticalAndAreCounted)
{
    for (u32 type : {0u, 1u}) {
        SCOPED_TRACE(type);
        OpenLooped();
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, type), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetRxDescriptorType(handle_, type), ZEL_SUCCESS);
        ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
        const u64 sent_before = dma().sent_count();
        const u32 kPackets = 100; // more than the rings hold, so both wrap
        u64 octets = 0;
        for (u32 n = 0; n < kPackets; n++) {
            const u32 length = 60 + (n * 97) % 1455;
            const std::vector<u8> sent = Frame(length, (u8)n);
            octets += length + 4;
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)sent.data(), length, 0, nullptr), ZEL_SUCCESS) << n;
            u32 ready = 0;
            ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
            EXPECT_EQ(ready, 1u);
            std::vector<u8> back;
            s32 status = -1;
            ASSERT_EQ(ReceiveOne(0, &back, &status), ZEL_SUCCESS) << n;
            EXPECT_EQ(back, sent) << n;
            EXPECT_EQ(status, 1) << "complete, no errors";
        }
        std::vector<u8> none;
        EXPECT_EQ(ReceiveOne(0, &none, nullptr), ZEL_RESOURCE_UNAVAILABLE);
        // Every pool entry is free again once the frames are confirmed.
        EXPECT_EQ(_ZelGetTransmitBufferCount(&adapter()), 64u);
        ADAPTER_STATISTICS statistics = {};
        ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
        EXPECT_EQ(statistics.Counter[42], kPackets) << "received total";
        EXPECT_EQ(statistics.Counter[43], kPackets) << "transmitted total";
        EXPECT_EQ(statistics.Counter[29], kPackets) << "good packets transmitted";
        EXPECT_EQ(statistics.Counter[26], kPackets) << "good packets received";
        EXPECT_EQ(statistics.Counter[31], octets) << "good octets transmitted";
        EXPECT_EQ(statistics.Counter[30], octets) << "good octets received";
        EXPECT_EQ(statistics.Counter[0], 0u) << "no CRC errors";
        u64 buckets = 0;
        for (u32 i = 20; i <= 25; i++)
            buckets += statistics.Counter[i];
        EXPECT_EQ(buckets, kPackets);
        EXPECT_EQ(dma().sent_count() - sent_before, kPackets);
        Release();
    }
}

TEST_F(QueueTest, FreeDescriptorsByEachMethod)
{
    struct Case {
        u32 method;
        const char *name;
    };
    const Case cases[] = {{1, "write-back scan"}, {2, "head/tail"}, {4, "head write-back"}, {0, "default"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, c.method, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); // the head write-back is turned on at set-up
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
        SetMacLoopback(true);
        // Transmit unit still off: the frames wait in the ring.
        u32 free = 0;
        ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
        EXPECT_EQ(free, 31u);
        std::vector<u8> frame = Frame(128, 3);
        for (u32 n = 0; n < 5; n++)
            ASSERT_EQ(ZelTransmitData(handle_, frame.data(), 128, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
        EXPECT_EQ(free, 26u);
        EXPECT_EQ(_ZelGetTransmitBufferCount(&adapter()), 59u);
        // The unit goes on: the port sends them, the count frees their entries.
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0x3810), 5u);
        ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
        EXPECT_EQ(free, 31u);
        EXPECT_EQ(_ZelGetTransmitBufferCount(&adapter()), 64u);
        u32 through_slot = 0;
        ASSERT_EQ(ZelGetTransmitResourceCount(handle_, &through_slot), ZEL_SUCCESS);
        EXPECT_EQ(through_slot, 31u) << "the smaller of free descriptors and free pool entries";
        Release();
    }
}

TEST_F(QueueTest, HeadWriteBackPastTheRingCountsNothingFree)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 4, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x3838), (u32)tx(0).HeadWriteBackPhysicalAddress | 1u);
    const u32 bad = tx(0).DescriptorCount;
    ZelUtoKMemcpy(tx(0).HeadWriteBack, &bad, 4);
    u32 free = 99;
    ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, 0u);
}

TEST_F(QueueTest, WithThreeFreeOnlyTheEndOfPacketIsSent)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    // Queue 1 has 8 descriptors; with the unit off nothing completes.
    ASSERT_EQ(tx(1).DescriptorCount, 8u);
    std::vector<u8> frame = Frame(80, 9);
    for (u32 n = 0; n < 4; n++)
        ASSERT_EQ(ZelTransmitDataOnQueue(handle_, 1, frame.data(), 80, nullptr), ZEL_SUCCESS);
    u32 free = 0;
    ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 1, &free), ZEL_SUCCESS);
    ASSERT_EQ(free, 3u);
    u32 middle = 0; // no end-of-packet bit
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 1, frame.data(), 80, &middle), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(tx(1).NextToUse, 4u) << "nothing written";
    u32 last = 1;
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 1, frame.data(), 80, &last), ZEL_SUCCESS);
    EXPECT_EQ(tx(1).NextToUse, 5u);
    EXPECT_EQ(regs().Peek(TxBlock(1) + 0x18), 5u);
    ASSERT_EQ(_ZelKzq6xGetTransmitDescriptorCountOnQueue(handle_, 1, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, 2u);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 1, frame.data(), 80, &last), ZEL_RESOURCE_UNAVAILABLE);
    // A bare descriptor goes to the queue named, not the current one.
    ZEL_DESCRIPTOR bare = {};
    bare.Dword[2] = 0x0B000000u;
    ASSERT_EQ(ZelTransmitDescriptorOnQueue(handle_, 2, &bare), ZEL_SUCCESS);
    EXPECT_EQ(tx(2).NextToUse, 1u);
    EXPECT_EQ(tx(0).NextToUse, 0u);
    // Queue numbers past the count, and packets larger than a pool buffer.
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 4, frame.data(), 80, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    std::vector<u8> huge(adapter().TxBufferPool.BufferSize + 1, 0x5A);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, huge.data(), (u32)huge.size(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTransmitDataAndDescriptorOnQueue(handle_, 0, huge.data(), (u32)huge.size(), nullptr, &bare),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(tx(0).NextToUse, 0u);
    EXPECT_EQ(_ZelGetTransmitBufferCount(&adapter()), 64u - 5u);
}

TEST_F(QueueTest, ConfirmationTimesOutWhileTheUnitIsOff)
{
    OpenLooped();
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 0), ZEL_SUCCESS);
    std::vector<u8> frame = Frame(64, 2);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 64, 25, nullptr), KZQ6X_TRANSMIT_TIMED_OUT);
    EXPECT_STREQ(ZelGetStatusCodeDescription(KZQ6X_TRANSMIT_TIMED_OUT), "Transmit packet timed out");
    EXPECT_EQ(dma().sent_count(), 0u);
    // Once the unit is on the waiting frame leaves and a confirm finds it.
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(dma().sent_count(), 1u);
    EXPECT_EQ(_ZelKzq6xConfirmTransmit(handle_, &tx(0), 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xConfirmTransmit(handle_, &tx(0), 0, 0), KZQ6X_TRANSMIT_TIMED_OUT) << "zero tries";
}

TEST_F(QueueTest, ErrorFramesReportTheirStatus)
{
    struct Case {
        u32 type;
        bool vlan;
        u32 status;
    };
    const Case cases[] = {
        {0, false, 0x43u},
        {1, false, 0x43u},
        {0, true, 0x43u | (0x0123u << 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type * 10 + c.vlan);
        OpenLooped();
        ASSERT_EQ(ZelSetRxDescriptorType(handle_, c.type), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetStoreBadPacket(handle_, 1), ZEL_SUCCESS);
        SetRegisterBits(0x5000, 0, 1u << 8); // IP checksum checked on receive
        if (c.vlan)
            SetRegisterBits(0x0000, 0, 1u << 30); // tags stripped into the descriptor
        std::vector<u8> frame = Ipv4Frame(true, 40);
        frame[14 + 10] = 0xDE; // a wrong IP checksum
        std::vector<u8> expected = frame;
        if (c.vlan)
            zkt::sim::InsertVlanTag(frame, 0x0123);
        dma().Receive(frame, zkt::sim::GbeDmaEngine::kCrcError);
        std::vector<u8> back;
        s32 status = 0;
        ASSERT_EQ(ReceiveOne(0, &back, &status), ZEL_SUCCESS);
        EXPECT_EQ((u32)status, c.status);
        EXPECT_EQ(back, expected);
        // Without storing bad frames the receiver drops it and counts a CRC error.
        ASSERT_EQ(ZelSetStoreBadPacket(handle_, 0), ZEL_SUCCESS);
        dma().Receive(frame, zkt::sim::GbeDmaEngine::kCrcError);
        EXPECT_EQ(ReceiveOne(0, &back, &status), ZEL_RESOURCE_UNAVAILABLE);
        ADAPTER_STATISTICS statistics = {};
        ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
        EXPECT_EQ(statistics.Counter[0], 2u) << "CRC errors";
        EXPECT_EQ(statistics.Counter[26], 0u) << "no good packets";
        Release();
    }
}

TEST_F(QueueTest, VlanTagInsertedOnTheWire)
{
    OpenLooped();
    const std::vector<u8> frame = Frame(100, 4);
    u32 flags = 1u | 4u | (0x0064u << 16); // end of packet, insert tag 100
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 100, 0, &flags), ZEL_SUCCESS);
    const std::vector<zkt::sim::Frame> sent = dma().SentFrames();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 104u);
    EXPECT_EQ(sent[0][12], 0x81);
    EXPECT_EQ(sent[0][13], 0x00);
    EXPECT_EQ(sent[0][14] << 8 | sent[0][15], 100);
    // Received without tag stripping the tag stays in the frame.
    std::vector<u8> back;
    s32 status = 0;
    ASSERT_EQ(ReceiveOne(0, &back, &status), ZEL_SUCCESS);
    EXPECT_EQ(back, sent[0]);
    EXPECT_EQ(status, 1);
    // With the VLAN filter on, ID 40 is dropped and ID 100 passes.
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsVlanIdEnabled(handle_, 40), 0);
    EXPECT_EQ(ZelIsVlanIdEnabled(handle_, 100), 1);
    flags = 1u | 4u | (40u << 16);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 100, 0, &flags), ZEL_SUCCESS);
    EXPECT_EQ(ReceiveOne(0, &back, &status), ZEL_RESOURCE_UNAVAILABLE);
    flags = 1u | 4u | (100u << 16);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 100, 0, &flags), ZEL_SUCCESS);
    ASSERT_EQ(ReceiveOne(0, &back, &status), ZEL_SUCCESS);
    EXPECT_EQ(back, frame) << "VLAN mode strips the tag into the descriptor";
    EXPECT_EQ((u32)status, 1u | (100u << 16));
}

TEST_F(QueueTest, LengthsAreBoundedByTheBuffers)
{
    OpenLooped();
    // A descriptor claiming more than its buffer: the copy stops at the buffer.
    const RX_QUEUE_CONTROL &r = rx(0);
    ZEL_DESCRIPTOR corrupt = {};
    corrupt.Dword[0] = (u32)r.BufferPhysicalAddresses[0];
    corrupt.Dword[1] = (u32)(r.BufferPhysicalAddresses[0] >> 32);
    corrupt.Dword[2] = 0xFFFF; // length
    corrupt.Dword[3] = 0x03;   // done, end of packet
    ZelUtoKMemcpy(r.Ring, &corrupt, 16); // one 16-byte descriptor
    regs().Poke(0x2810, 1); // as if the port had written it
    std::vector<u8> back(70000);
    u32 size = (u32)back.size();
    s32 status = 0;
    ASSERT_EQ(ZelReceiveData(handle_, back.data(), &size, &status), ZEL_SUCCESS);
    EXPECT_EQ(size, 16384u);
    // A caller's smaller buffer bounds the copy; length 0 just hands the descriptor back.
    const std::vector<u8> frame = Frame(300, 6);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 300, 0, nullptr), ZEL_SUCCESS);
    std::vector<u8> small(100, 0xEE);
    size = 100;
    ASSERT_EQ(ZelReceiveData(handle_, small.data(), &size, &status), ZEL_SUCCESS);
    EXPECT_EQ(size, 100u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), frame.begin()));
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 300, 0, nullptr), ZEL_SUCCESS);
    size = 0;
    small.assign(100, 0xEE);
    ASSERT_EQ(ZelReceiveData(handle_, small.data(), &size, &status), ZEL_SUCCESS);
    EXPECT_EQ(small, std::vector<u8>(100, 0xEE));
    EXPECT_EQ(ReceiveOne(0, &small, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    // A long frame without long-packet acceptance is dropped and counted as oversize.
    SetRegisterBits(kRctl, 1u << 5, 0);
    const std::vector<u8> jumbo = Frame(3000, 7);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)jumbo.data(), 3000, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ReceiveOne(0, &small, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    ADAPTER_STATISTICS statistics = {};
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
    EXPECT_EQ(statistics.Counter[35], 1u);
    // Accepted, it arrives whole in one 16 KiB buffer.
    SetRegisterBits(kRctl, 0, 1u << 5);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)jumbo.data(), 3000, 0, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ReceiveOne(0, &small, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(small, jumbo);
}

TEST_F(QueueTest, BlastTransmitSendsThePreloadedRing)
{
    OpenLooped();
    regs().Poke(0x1000, (20u << 16) | 32u); // packet-buffer split: packets up to 20 KiB - 17
    // Three distinct packets into ten descriptors: entries 0, 1, 2, 0, 1, 2, ...
    std::vector<u8> packets;
    for (u8 p = 0; p < 3; p++) {
        const std::vector<u8> one = Frame(64, (u8)(p * 50));
        packets.insert(packets.end(), one.begin(), one.end());
    }
    u32 count = 10;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 10u);
    for (u32 k = 0; k < 10; k++)
        EXPECT_EQ(tx(0).BufferIndexes[k], k % 3) << k;
    const auto *entries = static_cast<const ZEL_TX_BUFFER_ENTRY *>(adapter().TxBufferPool.Entries);
    EXPECT_EQ(entries[0].ReferenceCount, 4u);
    EXPECT_EQ(entries[2].ReferenceCount, 3u);
    EXPECT_EQ(dma().sent_count(), 0u) << "loading writes no tail";
    u32 sent = 10;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &sent), ZEL_SUCCESS);
    EXPECT_EQ(sent, 10u);
    EXPECT_EQ(dma().sent_count(), 10u);
    const std::vector<zkt::sim::Frame> frames = dma().SentFrames();
    for (u32 k = 0; k < 10; k++)
        EXPECT_TRUE(std::equal(frames[k].begin(), frames[k].end(), packets.begin() + 64 * (k % 3))) << k;
    u32 ready = 0;
    ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 10u);
    ASSERT_EQ(ZelFlushRxQueue(handle_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 0u);
}

} // namespace
} // namespace zkt::test
