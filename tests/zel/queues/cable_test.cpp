// The simulated port's cable: without loopback a frame leaves over the cable
// to the port at its other end (a second DMA engine with a receive ring laid
// by hand), or comes back through a loopback plug; a port with the link down
// sends into nothing.
#include "queue_test_support.h"
#include "sim/gigabit/gbe_phy.h"
#include "sim/core/physical_memory.h"

namespace zkt::test {
namespace {

// A bare far-end port: registers, a receive ring of 8 descriptors with 2 KiB
// buffers in DMA memory, the receiver on and promiscuous.
struct FarPort {
    explicit FarPort(zkt::sim::PhysicalMemory &memory) : memory(memory), registers(0x20000)
    {
        phy.SetLink(true, 1000, true);
        engine.Attach(&registers, &memory, &phy, nullptr);
        ring = memory.Allocate(8 * 16, 4096);
        for (u32 i = 0; i < 8; i++) {
            buffers[i] = memory.Allocate(2048, 256);
            memory.Write(ring + 16 * i, &buffers[i], 8);
        }
        registers.Poke(0x2800, (u32)ring);
        registers.Poke(0x2804, (u32)(ring >> 32));
        registers.Poke(0x2808, 8 * 16);
        registers.Poke(0x2818, 7);
        registers.Poke(0x0100, 0x2u | 0x8u | (1u << 26)); // enable, unicast promiscuous, strip CRC
    }
    ~FarPort()
    {
        for (u64 buffer : buffers)
            memory.Free(buffer);
        memory.Free(ring);
    }
    std::vector<u8> Frame(u32 index)
    {
        u32 words[4] = {};
        memory.Read(ring + 16 * index, words, 16);
        std::vector<u8> bytes(words[2] & 0xFFFF);
        if (!bytes.empty())
            memory.Read(buffers[index], bytes.data(), bytes.size());
        return bytes;
    }
    zkt::sim::PhysicalMemory &memory;
    zkt::sim::RegisterFile registers;
    zkt::sim::GbePhy phy;
    zkt::sim::GbeDmaEngine engine;
    u64 ring = 0;
    u64 buffers[8] = {};
};

TEST_F(QueueTest, FramesCrossTheCableToTheFarPort)
{
    OpenLooped();
    SetMacLoopback(false);
    Wait(5000000000ull); // the link is up again after the start's PHY reset
    ASSERT_TRUE(model().phy().link_up());
    FarPort far(sim().memory);
    bool handled = false;
    std::string error;
    ASSERT_TRUE(dma().Configure("cable", "lab-1", &error, &handled)) << error;
    ASSERT_TRUE(far.engine.Configure("cable", "lab-1", &error, &handled)) << error;
    const std::vector<u8> frame = Frame(200, 5);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 200, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(far.registers.Peek(0x2810), 1u) << "the far port used one descriptor";
    EXPECT_EQ(far.Frame(0), frame);
    std::vector<u8> back;
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_RESOURCE_UNAVAILABLE) << "nothing came back";
    // A loopback plug returns the frame to the port itself.
    ASSERT_TRUE(dma().Configure("cable", "loopback", &error, &handled)) << error;
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 200, 0, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(back, frame);
    // With the link down the frame is sent (and counted) but reaches nobody.
    model().phy().SetLink(false);
    const u64 sent = dma().sent_count();
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 200, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(dma().sent_count(), sent + 1);
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_FALSE(dma().Configure("cable", "", &error, &handled));
    EXPECT_TRUE(handled);
}

} // namespace
} // namespace zkt::test
