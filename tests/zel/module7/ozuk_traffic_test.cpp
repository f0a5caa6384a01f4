// Traffic through a 100-gigabit function opened for transmit and receive:
// the open's start (firmware commands in order), frames in MAC loopback sent
// one by one with confirmation and as a loaded burst, received byte for byte,
// counted by the statistics, and the stop's clean-up.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_txrx.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

constexpr INIT_FLAGS kTrafficFlags = 0x80000000;

class OzukTraffic : public OzukHostTest {
protected:
    // A start step the firmware refuses once.
    struct RefusedStep {
        const char *step;
        u16 opcode;
        u32 spared; // earlier commands of that opcode in the open
        STATUS_CODE status;
    };
    // The open for traffic fails with the step's status and leaves no
    // memory, mapping, transmit queue, scheduler branch or switch rule
    // behind; the function then opens again.
    void ExpectAFailedOpenLeavesNothing(const RefusedStep &c)
    {
        SCOPED_TRACE(c.step);
        zkt::sim::PhysicalMemory &memory = sim_->memory;
        const size_t blocks = memory.BlockCount(), mappings = Mappings();
        Model(0).injected_faults().AnswerCommand("firmware", c.opcode, 0x05, 1, c.spared);
        EXPECT_EQ(Open(0, kTrafficFlags), c.status);
        handle_ = nullptr;
        EXPECT_EQ(memory.BlockCount(), blocks);
        EXPECT_EQ(Mappings(), mappings);
        EXPECT_TRUE(Model(0).datapath().tx_queues().empty());
        for (const auto &[teid, element] : Model(0).firmware().sched)
            EXPECT_LT(teid, zkt::sim::OzukFirmware::kFirstAddedTeid) << "the start's scheduler branch stayed";
        EXPECT_TRUE(Model(0).firmware().rules.empty()) << Model(0).firmware().rules.size() << " switch rules stayed";
        ASSERT_EQ(Open(0, kTrafficFlags), ZEL_SUCCESS);
        EXPECT_EQ(block().Started, 1);
        Release();
    }
};

std::vector<u8> Frame(u32 size, u8 seed)
{
    std::vector<u8> frame(size);
    const u8 header[14] = {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03, 0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C, 0x88, 0xB5};
    for (u32 i = 0; i < size; i++)
        frame[i] = i < 14 ? header[i] : (u8)(seed + i * 7);
    return frame;
}

TEST_F(OzukTraffic, OpenStartsTheDataPathAndReleaseUndoesIt)
{
    ASSERT_EQ(Open(0, kTrafficFlags), ZEL_SUCCESS);
    const std::vector<u16> opcodes = Model(0).firmware().Opcodes();
    auto position = [&](u16 opcode) {
        return std::find(opcodes.begin(), opcodes.end(), opcode) - opcodes.begin();
    };
    // LLDP stop, VSI parameters, default VSI rules, queue add, MAC
    // configuration, promiscuous rules, in that order.
    const u16 order[] = {0x0A05, 0x0212, 0x0211, 0x02A0, 0x0C30, 0x0603};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); i++)
        EXPECT_LT(position(order[i - 1]), position(order[i])) << std::hex << order[i];
    EXPECT_LT(position(0x0603), (long)opcodes.size());
    const auto mac = SentTo(0, 0x0603);
    ASSERT_EQ(mac.size(), 1u);
    EXPECT_EQ(zkt::sim::DescGet16(mac[0], 16), 9728);
    EXPECT_EQ(Model(0).datapath().tx_queues().size(), 1u);
    EXPECT_EQ(block().Started, 1);
    EXPECT_EQ(ZelGetTxQueueCount(handle_), 1u);
    EXPECT_TRUE(ZelIsQueueEnabled(handle_, 0, 0));

    Model(0).firmware().ClearCommands();
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_TRUE(Model(0).datapath().tx_queues().empty()) << "the queue leaves the firmware";
    EXPECT_FALSE(ZelIsQueueEnabled(handle_, 0, 0));
    const auto masks = SentTo(0, 0x0613);
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(zkt::sim::DescGet16(masks.back(), 24), 0xFFE);
    EXPECT_EQ(SentTo(0, 0x0C31).size(), 1u);
    EXPECT_FALSE(SentTo(0, 0x040F).empty()) << "the VSI's LAN configuration removed";
    Release();
}

// The open for traffic applies default link settings from the port's
// capabilities; the firmware-activation reset stops the data path and starts
// it again on queue 0; the release puts the link back to every speed.
TEST_F(OzukTraffic, LinkDefaultsActivationResetAndTheReleasesLinkReset)
{
    std::string error;
    ASSERT_TRUE(Model(0).Configure("phy-caps", "0x13", &error)) << error << " (autonegotiation capable)";
    // Flash access (the activation writes) on the admin queue itself: with
    // the register window's tools queue the activation ends without a restart.
    ASSERT_EQ(Open(0, kTrafficFlags | OZUK_FLAG_FLASH | OZUK_FLAG_KEEP_ADMIN_QUEUE), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 0);
    u32 capabilities = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 0x4000u) << "the default port reports 100 Gb/s only";
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, capabilities);
    EXPECT_EQ(settings.ForcedSpeedDuplex, capabilities);

    // Activation: stop (queue disabled), EMP reset, admin queue back, start
    // again (queue added) with queue 0 current.
    Model(0).firmware().ClearCommands();
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapterEx(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).emp_resets(), 1u);
    const std::vector<u16> opcodes = Model(0).firmware().Opcodes();
    const auto stop = std::find(opcodes.begin(), opcodes.end(), 0x0C31);
    ASSERT_NE(stop, opcodes.end()) << "the data path stopped first";
    EXPECT_NE(std::find(stop, opcodes.end(), 0x0C30), opcodes.end()) << "and started again";
    EXPECT_EQ(block().Started, 1);
    EXPECT_TRUE(ZelIsQueueEnabled(handle_, 0, 0));
    EXPECT_EQ(ZelGetCurrentTxQueue(handle_), 0u);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);

    // Release: the link reset asks for every PHY type the port has.
    Model(0).firmware().ClearCommands();
    Release();
    const auto configs = SentTo(0, 0x0601);
    ASSERT_FALSE(configs.empty()) << "the link is reset on release";
    const zkt::sim::OzukLinkPeer::Port &port = Model(0).firmware().link.ports[0];
    ASSERT_TRUE(port.configured);
    u64 low = 0;
    memcpy(&low, port.cfg.data(), sizeof(low));
    EXPECT_EQ(low & port.phy_low, port.phy_low) << std::hex << low;
}

TEST_F(OzukTraffic, QueuesWithoutTheirValidBitRefuseTheOpen)
{
    Model(0).datapath().Configure("queues", "invalid", nullptr);
    Model(0).registers().Poke(0x1D2580, 0x00030000);
    EXPECT_EQ(Open(0, kTrafficFlags), 0xC86A0006u);
}

// A queue-allocation register that cannot be read answers 0xDEADBEEF, whose
// bit 31 once passed for the valid bit: the open for traffic succeeded on a
// queue range decoded from it. The unreadable register is the open's
// failure now.
TEST_F(OzukTraffic, AnUnreadableQueueAllocationRefusesTheOpen)
{
    const struct {
        const char *ring;
        u8 device;
        u32 reg;
    } cases[] = {{"transmit", 0, 0x1D2580}, {"receive", 1, 0x1D2500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ring);
        Model(c.device).SetDeadRegister(c.reg);
        EXPECT_EQ(Open(c.device, kTrafficFlags), 0xC86A2006u);
    }
}

// A start that fails after the VSI set-up (the transmit queue, the MAC
// configuration or the promiscuous rules refused) fails the open for
// traffic. A refused MAC configuration was answered with success, leaving
// an open adapter that never started, its rings and queue with the firmware
// and never given back. The failed open gives back the rings, the queue,
// the VSI's rules and its scheduler branch, so that the function opens
// again.
TEST_F(OzukTraffic, AStartThatFailsAfterTheVsiSetUpFailsTheOpenAndLeavesNothingBehind)
{
    const RefusedStep steps[] = {
        {"transmit queue", 0x0C30, 0, 0xC86A0006u},
        {"MAC configuration", 0x0603, 0, 0xC86A0A02u},
        {"promiscuous rules", 0x02A0, 2, 0xC86A0A02u},
    };
    for (const RefusedStep &c : steps)
        ExpectAFailedOpenLeavesNothing(c);
}

// A VSI set-up that fails fails the open for traffic with 0xC86A0A02. One
// that failed at the receive default-VSI rule or the port parameters left
// the default rules it had set with the firmware: the VSI stayed the port's
// default with no rings behind it, and each failed open added rules again.
TEST_F(OzukTraffic, AFailedVsiSetUpFailsTheOpenAndLeavesNoDefaultRule)
{
    const RefusedStep steps[] = {
        {"VSI parameters", 0x0212, 0, 0xC86A0A02u},  {"VSI update", 0x0211, 0, 0xC86A0A02u},
        {"VSI scheduler", 0x0401, 0, 0xC86A0A02u},   {"default TX rule", 0x02A0, 0, 0xC86A0A02u},
        {"default RX rule", 0x02A0, 1, 0xC86A0A02u}, {"port parameters", 0x0203, 0, 0xC86A0A02u},
    };
    for (const RefusedStep &c : steps)
        ExpectAFailedOpenLeavesNothing(c);
}

// A restart whose transmit buffers cannot be had fails with 0xC86A2013 and
// leaves the adapter stopped; a buffer pool that got nothing holds nothing.
// Once memory is there the start succeeds, and the release leaves nothing
// behind.
TEST_F(OzukTraffic, ARestartWithoutBufferMemoryFailsAndHoldsNone)
{
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    ASSERT_EQ(Open(0, kTrafficFlags), ZEL_SUCCESS);
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    const size_t stopped = memory.BlockCount();
    for (u32 spared : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(spared);
        Model(0).injected_faults().RefuseAllocations(1, spared);
        EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A2013u);
        EXPECT_EQ(block().Started, 0);
        EXPECT_EQ(memory.BlockCount(), stopped);
        Model(0).injected_faults().Clear();
    }
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(block().Started, 1);
    Release();
    EXPECT_EQ(memory.BlockCount(), 0u);
    EXPECT_TRUE(Model(0).datapath().tx_queues().empty());
}

TEST_F(OzukTraffic, FramesComeBackInMacLoopbackByteForByte)
{
    ASSERT_EQ(Open(0, kTrafficFlags), ZEL_SUCCESS);
    Model(0).datapath().SetMacLoopback(true);
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    u64 stats[OZUK_STAT_COUNT] = {};
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, stats, sizeof(stats)), ZEL_SUCCESS);
    EXPECT_EQ(stats[0], 0u) << "right after a clear";
    EXPECT_EQ(stats[93], 0u);

    const u32 sizes[] = {60, 64, 1514, 9000, 127};
    u64 bytes = 0;
    for (u32 i = 0; i < sizeof(sizes) / sizeof(sizes[0]); i++) {
        std::vector<u8> frame = Frame(sizes[i], (u8)i);
        bytes += sizes[i] + 4;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS)
            << sizes[i];
        std::vector<u8> received(9728);
        u32 length = (u32)received.size();
        s32 status = 0;
        ASSERT_EQ(ZelReceiveData(handle_, received.data(), &length, &status), ZEL_SUCCESS) << sizes[i];
        ASSERT_EQ(length, sizes[i]);
        received.resize(length);
        EXPECT_EQ(received, frame);
        EXPECT_EQ(status & 1, 1);
    }
    u32 filled = 9;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &filled), ZEL_SUCCESS);
    EXPECT_EQ(filled, 0u);

    ASSERT_EQ(ZelGetAdapterStatistics(handle_, stats, sizeof(stats)), ZEL_SUCCESS);
    EXPECT_EQ(stats[0], bytes) << "transmitted bytes of the port";
    EXPECT_EQ(stats[1], 5u) << "unicast frames sent";
    EXPECT_EQ(stats[6], bytes) << "received bytes of the port";
    EXPECT_EQ(stats[7], 5u);
    EXPECT_EQ(stats[87], bytes) << "the VSI's transmitted bytes";
    EXPECT_EQ(stats[93], bytes) << "the VSI's received bytes";
    EXPECT_EQ(stats[65] + stats[66] + stats[67] + stats[68] + stats[69] + stats[70] + stats[71], 5u);
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, stats, sizeof(stats)), ZEL_SUCCESS);
    EXPECT_EQ(stats[0], 0u);
    EXPECT_EQ(stats[93], 0u);
}

TEST_F(OzukTraffic, ABurstLoadedOnceGoesOutOnOneDoorbell)
{
    ASSERT_EQ(Open(0, kTrafficFlags), ZEL_SUCCESS);
    Model(0).datapath().SetMacLoopback(true);
    constexpr u32 kPackets = 4, kSize = 256;
    std::vector<u8> packets;
    for (u32 i = 0; i < kPackets; i++) {
        const std::vector<u8> frame = Frame(kSize, (u8)(0x40 + i));
        packets.insert(packets.end(), frame.begin(), frame.end());
    }
    u32 count = 20;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), kSize, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(Model(0).datapath().sent().size(), 20u);
    for (u32 i = 0; i < 20; i++) {
        std::vector<u8> received(kSize);
        u32 length = kSize;
        s32 status = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, received.data(), &length, &status), ZEL_SUCCESS) << i;
        EXPECT_EQ(received, Frame(kSize, (u8)(0x40 + i % kPackets))) << i;
    }
}

} // namespace
