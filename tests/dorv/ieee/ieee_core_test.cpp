// The public IEEE test-mode calls on the simulated gigabit port: routing,
// the traffic states against the stop word (pcap and virtual clock), the
// one-call run stopped from another thread, lanes and logarithms.
#include <atomic>
#include <thread>

#include "ieee_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

class IeeeCoreTest : public IeeeFixture {};

constexpr u32 kQuillon = 0x01410CC0u;

TEST_F(IeeeCoreTest, NullArgumentsAnswerOne)
{
    IEEE_ADAPTER_SETTINGS settings = {};
    _DORV_EVENT stop = 1;
    EXPECT_EQ(IeeeSetupTest(nullptr, 16, &settings), 1u);
    EXPECT_EQ(IeeeStopTest(nullptr), 1u);
    EXPECT_EQ(IeeeTransmitReceive(nullptr, &settings, &stop), 1u);
    EXPECT_EQ(DorvPerformIeeeTest(nullptr, 16, &stop, 0, 0, 0), 1u);
    EXPECT_EQ(DorvPerformIeeeHssTest(nullptr, 58, 0, 0, &stop), 1u);
    EXPECT_EQ(DorvSetIeeeHssLanes(nullptr, 1), 1u);
}

TEST_F(IeeeCoreTest, QuillonGigabitTestModeOneAndStop)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    IEEE_ADAPTER_SETTINGS settings = {};
    const u16 before = Phy().Peek(9);
    ASSERT_EQ(IeeeSetupTest(node, 16, &settings), ZEL_SUCCESS);
    EXPECT_EQ(Phy().Peek(9), (u16)((before & 0xFF) | 0x3B00));
    EXPECT_EQ(settings.TestMode, 16u);
    EXPECT_EQ(settings.SpeedDuplex, 32u);
    EXPECT_EQ(settings.TxRxState, 0u);
    EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
    EXPECT_EQ(Phy().Peek(9) & 0xE000, 0);
    EXPECT_EQ(Phy().Peek(9) & 0x1FFF, (before & 0xFF) | 0x1B00);
    // Setting 0 ends the test through the stop routine.
    ASSERT_EQ(IeeeSetupTest(node, 17, &settings), ZEL_SUCCESS);
    EXPECT_EQ(Phy().Peek(9) & 0xE000, 0x4000);
    EXPECT_EQ(IeeeSetupTest(node, 0, &settings), ZEL_SUCCESS);
    EXPECT_EQ(Phy().Peek(9) & 0xE000, 0);
}

TEST_F(IeeeCoreTest, ModuleWithoutRoutinesAndSettingZero)
{
    StartHost(PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    IEEE_ADAPTER_SETTINGS settings = {};
    EXPECT_EQ(IeeeSetupTest(node, 16, &settings), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(IeeeStopTest(node), ZEL_NOT_IMPLEMENTED);
    // Setting 0 ends the test through the stop routine, and its failure is
    // the answer: a port whose test mode could not be ended is no success.
    EXPECT_EQ(IeeeSetupTest(node, 0, &settings), ZEL_NOT_IMPLEMENTED);
}

TEST_F(IeeeCoreTest, SendStateWithStopAlreadySetSendsOneFrameOfTheBuiltLength)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    struct Case {
        u32 size, header, data;
    };
    // A size below the builder's smallest frame, or below the headers of the
    // header kind (Ethernet, IPv6 and TCP: 74 bytes), still gets a buffer
    // the built frame fits in (the sanitizer catches an overflow).
    const Case cases[] = {{512, 0, 10}, {10, 0, 6}, {60, DORV_HDR_ETHII_IPV6_TCP, 1}};
    std::vector<u32> built;
    for (const Case &c : cases) {
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.TxRxState = IEEE_TXRX_SEND_PACKETS;
        settings.PacketSize = c.size;
        settings.PacketHeader = c.header;
        settings.PacketData = c.data;
        _DORV_EVENT stop = 1;
        EXPECT_EQ(IeeeTransmitReceive(node, &settings, &stop), ZEL_SUCCESS);
        built.push_back(settings.PacketSize);
    }
    EXPECT_EQ(built[2], 74u) << "the frame keeps its headers whole";
    const std::vector<Frame> frames = Sent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), 512u);
    std::string expected = "512\n";
    for (size_t i = 1; i < frames.size(); i++) {
        EXPECT_EQ(frames[i].size(), built[i]);
        expected += std::to_string(frames[i].size()) + "\n";
    }
    // tshark agrees on the frames' lengths.
    const std::string lengths = ProgramOutput(
        {"/usr/bin/tshark", "-r", scratch_.file("port.pcap"), "-T", "fields", "-e", "frame.len"},
        scratch_.file("tshark.txt"));
    EXPECT_EQ(lengths, expected);
}

// The send state's frame buffer (the builder's whole packet buffer) comes from
// the library's heap: refused, the state answers 0xC86A2013 and sends nothing.
TEST_F(IeeeCoreTest, SendStateWithoutAFrameBufferSendsNothing)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.TxRxState = IEEE_TXRX_SEND_PACKETS;
    settings.PacketSize = 777;
    _DORV_EVENT stop = 1;
    {
        zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES);
        EXPECT_EQ(IeeeTransmitReceive(node, &settings, &stop), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(settings.PacketSize, 777u) << "nothing was built";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(IeeeCoreTest, UnitStatesWithStopSetReturnWithoutWaiting)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    for (u32 state : {0u, 1u, 2u, 4u, 5u}) {
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.TxRxState = state;
        _DORV_EVENT stop = 1;
        const u64 start = Clock().Peek();
        EXPECT_EQ(IeeeTransmitReceive(node, &settings, &stop), ZEL_SUCCESS) << state;
        EXPECT_EQ(MsSince(start), 0u) << state;
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(IeeeCoreTest, OneCallRunEndsWhenAnotherThreadStops)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    _DORV_EVENT stop = 0;
    const u64 start = Clock().Peek();
    std::atomic<bool> finished{false};
    // The other thread stores 1 once the test has run 20 ms of virtual time.
    std::thread stopper([&] {
        while (!finished.load() && Clock().Peek() < start + 20000000ull)
            std::this_thread::yield();
        std::atomic_ref<u32>(stop).store(1);
    });
    const STATUS_CODE status = DorvPerformIeeeTest(node, 10, &stop, 1, 2, 3);
    finished = true;
    stopper.join();
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_GE(MsSince(start), 20u);
    // Setting 10 sends 512-byte frames until stopped.
    const std::vector<Frame> frames = Sent();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].size(), 512u);
}

TEST_F(IeeeCoreTest, LanesOnlyOnTenGigabitPorts)
{
    _ADAPTER_NODE *node = OpenPort(kQuillon);
    u8 lanes[4] = {9, 9, 9, 9};
    EXPECT_EQ(IeeeHssSetLanes(&node->AdapterHandle, 0x01000001), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvGetIeeeHssLanes(node, lanes), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(lanes[0], 9);
    // A 10 GbE pattern setting on a gigabit port is not this port's: the
    // run does nothing and still stops the port.
    _DORV_EVENT stop = 1;
    EXPECT_EQ(DorvPerformIeeeHssTest(node, 58, 0x12345678, 0x9ABCDEF0, &stop), ZEL_SUCCESS);
}

TEST(IeeeLogTest, LogarithmsAgreeWithPython)
{
    const ScratchDir scratch;
    const std::string python = ProgramOutput(
        {"/usr/bin/python3", "-c", "import math; print('%.9f %.9f %.9f' % (math.log10(1000), math.log(0.01), math.log(7e5)))"},
        scratch.file("py.txt"));
    double log10_1000 = 0, ln_small = 0, ln_big = 0;
    ASSERT_EQ(std::sscanf(python.c_str(), "%lf %lf %lf", &log10_1000, &ln_small, &ln_big), 3) << python;
    EXPECT_NEAR(_IeeeLog10(1000), log10_1000, 1e-6);
    EXPECT_NEAR(_IeeeLog(0.01), ln_small, 1e-6);
    EXPECT_NEAR(_IeeeLog(7e5), ln_big, 1e-6);
    for (double bad : {0.0, -5.0}) {
        EXPECT_EQ(_IeeeLog10(bad), -1e308);
        EXPECT_EQ(_IeeeLog(bad), -1e308);
        EXPECT_EQ(_IeeeLogNumerical(bad), -1e37);
    }
}

} // namespace
} // namespace zkt::test
