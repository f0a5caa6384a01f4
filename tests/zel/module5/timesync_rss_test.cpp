// Time synchronisation, receive-side scaling and the offload mode of a
// started 40-gigabit port in MAC loopback: timestamps latched by the data
// path and read once, the simulated clock under rate and time adjustments,
// the system timer's range, flows spread over the lookup table with the
// hash an independent Python computes, and the offload switches.
#include <memory>
#include <sstream>
#include <string>

#include "feature_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_dcb.h"
#include "zel_rss_data.h"

namespace zkt::test {
namespace {

constexpr u64 kNominal = zkt::sim::BrenmoorTimesync::kNominalIncrement;

class TimesyncTest : public FeatureTest {
protected:
    u64 SystemTime()
    {
        u64 time = 0;
        EXPECT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
        return time;
    }
    u64 Increment() { return (u64)(Reg(0x1E4060) & 0x3F) << 32 | Reg(0x1E4040); }
};

TEST_F(TimesyncTest, TimestampsOfSentAndReceivedFramesAreReadOnce)
{
    ASSERT_EQ(ZelSetOffloadMode(handle_, ULVO_OFFLOAD_TIMESYNC), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x1E4200) & 0x80000000u, 0x80000000u);
    EXPECT_EQ(Reg(0x85020) & 0x80000000u, 0x80000000u);
    // A frame that is no timestamp frame latches nothing.
    ASSERT_EQ(Send(Frame(0x88B5, 1)), ZEL_SUCCESS);
    EXPECT_FALSE(Receive(0).empty());
    u64 stamp = 77;
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &stamp), ULVO_STATUS_NO_TIMESTAMP);
    EXPECT_EQ(stamp, 0u);

    clock().Advance(5000000);
    const u64 before = SystemTime();
    ASSERT_EQ(Send(Frame(0x88F7, 2)), ZEL_SUCCESS);
    EXPECT_FALSE(Receive(0).empty());
    const u64 after = SystemTime();
    u64 tx = 0, rx = 0;
    ASSERT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ZEL_SUCCESS);
    EXPECT_GE(tx, before);
    EXPECT_LE(rx, after);
    EXPECT_LE(tx, rx);
    // Read once: the latches are free again.
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), ULVO_STATUS_NO_TIMESTAMP);
    EXPECT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ULVO_STATUS_NO_TIMESTAMP);
    EXPECT_EQ(tx, 0u);
    EXPECT_EQ(ZelTimesyncClearTxPacketTimestamp(handle_), ULVO_STATUS_NO_TIMESTAMP);
    EXPECT_EQ(ZelTimesyncClearRxPacketTimestamp(handle_), ULVO_STATUS_NO_TIMESTAMP);

    // Slots 1 and 3 latched: the last one read is slot 3's, and both are freed.
    Poke(0x85140, 0xA);
    Poke(0x85040 + 32, 0x1111);
    Poke(0x850C0 + 32, 0x1);
    Poke(0x85040 + 96, 0x3333);
    Poke(0x850C0 + 96, 0x3);
    ASSERT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ZEL_SUCCESS);
    EXPECT_EQ(rx, 0x300003333ull);
    EXPECT_EQ(Reg(0x85140), 0u);
    // A latched slot that cannot be read gives no timestamp of zeros: the
    // read's failure.
    Poke(0x85140, 0x1);
    model().injected_faults().FailRegisters(0, 0x85040, 0x85040, zkt::sim::Faults::Access::Read);
    rx = 77;
    EXPECT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(rx, 0u);
    Poke(0x85140, 0);
    // Switching the offload off clears what is latched.
    ASSERT_EQ(Send(Frame(0x88F7, 3)), ZEL_SUCCESS);
    EXPECT_FALSE(Receive(0).empty());
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x1E4220) & 0x10, 0u);
    EXPECT_EQ(Reg(0x85140), 0u);
    EXPECT_EQ(Reg(0x1E4200) & 0x80000000u, 0u);
}

TEST_F(TimesyncTest, ClockRateAndTimeAdjustmentsMoveTheClockAsComputed)
{
    // The nominal increment: a millisecond of virtual time is one of system
    // time (the simulated clock read beside the virtual one: register
    // accesses take virtual time of their own).
    zkt::sim::BrenmoorTimesync &sim_clock = model().timesync();
    u64 t0 = sim_clock.Now();
    clock().Advance(1000000);
    EXPECT_EQ(sim_clock.Now() - t0, 1000000u);
    EXPECT_GE(SystemTime(), sim_clock.Now() - 1000000) << "the registers show the same clock";

    // One part in a thousand faster.
    ASSERT_EQ(ZelTimesyncAdjustForClockRateError(handle_, 1000, kNominal), ZEL_SUCCESS);
    const u64 faster = kNominal + kNominal / 1000;
    EXPECT_EQ(Increment(), faster);
    t0 = sim_clock.Now();
    clock().Advance(1000000);
    EXPECT_NEAR((double)(sim_clock.Now() - t0), (double)((unsigned __int128)1000000 * faster / kNominal), 1.0);
    // A divisor of 0 changes nothing; a step past 1.5 x the base increment
    // writes exactly the cap. The parameters hold the base period (1600 in
    // unit 1), so the cap is 1.5 x the increment that period gives: 1.5 x
    // the bare 1600 would pin every adjusted clock far below its rate.
    ASSERT_EQ(ZelTimesyncAdjustForClockRateError(handle_, 0, 12345), ZEL_SUCCESS);
    EXPECT_EQ(Increment(), faster);
    ASSERT_EQ(ZelTimesyncAdjustForClockRateError(handle_, 1, kNominal), ZEL_SUCCESS);
    EXPECT_EQ(Increment(), kNominal + kNominal / 2);
    EXPECT_EQ(Increment(), _ZelUlvoTimesyncIncrement(1600) * 3 / 2);

    // Time adjustments: -5 through the adjustment register, 0 writes
    // nothing, a large one through the time registers.
    const struct {
        s64 adjustment;
        u32 register_after; // of 0x1E4280 (set to 0x1234 before)
    } cases[] = {{-5, 0x80000005u}, {7, 7}, {0, 0x1234}, {10000000000ll, 0x1234}, {-3000000000ll, 0x1234}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.adjustment);
        Poke(0x1E4280, 0x1234);
        const u64 v0 = clock().Peek();
        t0 = sim_clock.Now();
        ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)c.adjustment), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0x1E4280), c.register_after);
        // The adjustment, beside the time the register accesses took (which
        // the read-add-write of a large one loses, a few microseconds).
        const s64 ran = (s64)((unsigned __int128)(clock().Peek() - v0) * Increment() / kNominal);
        const bool large = c.adjustment > 0x7FFFFFFF || c.adjustment < -0x7FFFFFFF;
        EXPECT_NEAR((double)(s64)(sim_clock.Now() - t0 - (u64)ran), (double)c.adjustment, large ? 20000.0 : 1.0);
    }
}

// Every time-sync change built from what a register holds (the enable bit
// of the transmit control, the increment a rate adjustment adds to, the
// time a large adjustment adds to) reads it first: a read the OS layer
// cannot make is the answer, and nothing is written from it. Written from
// a failed read, the control would lose its other bits, the clock would
// run at the bare step, and the time would jump to the adjustment alone.
TEST_F(TimesyncTest, ChangesFromARegisterThatCannotBeReadWriteNothing)
{
    zkt::sim::BrenmoorTimesync &sim_clock = model().timesync();
    // The transmit control (offload on), the increment's low half (rate
    // adjustment) and the time's low half (large time adjustment).
    for (const u32 unreadable : {0x1E4200u, 0x1E4040u, 0x1E4100u}) {
        SCOPED_TRACE(testing::Message() << std::hex << unreadable);
        Poke(0x1E4200, 0x1234);
        const u64 increment = Increment();
        const u64 time = sim_clock.Now();
        model().injected_faults().FailRegisters(0, unreadable, unreadable, zkt::sim::Faults::Access::Read, 1);
        STATUS_CODE status = ZEL_SUCCESS;
        if (unreadable == 0x1E4200)
            status = _ZelUlvoSetupTimesyncOffload(handle_, 0, 1);
        else if (unreadable == 0x1E4040)
            status = ZelTimesyncAdjustForClockRateError(handle_, 1000, kNominal);
        else
            status = ZelTimesyncWriteTimeAdjustment(handle_, 10000000000ull);
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_EQ(Reg(0x1E4200), 0x1234u);
        EXPECT_EQ(Increment(), increment);
        EXPECT_LT(sim_clock.Now() - time, 1000000u) << "no jump of the time";
        model().injected_faults().Clear();
    }
}

TEST_F(TimesyncTest, SystemTimerTakesPeriodsWithinHalfTheBase)
{
    _ZelUlvoSetupTimeSyncDefaults(handle_);
    const struct {
        u64 value;
        u32 exponent;
        STATUS_CODE status;
        u64 period; // in the base's unit, for the increment
    } cases[] = {
        {1600, 1, ZEL_SUCCESS, 1600}, {2400, 1, ZEL_SUCCESS, 2400}, {800, 1, ZEL_SUCCESS, 800},
        {2401, 1, ZEL_INVALID_PARAMETER, 0}, {799, 1, ZEL_INVALID_PARAMETER, 0},
        {2, 2, ZEL_SUCCESS, 2000}, // 2 in the next unit up: 2000
        {3, 2, ZEL_INVALID_PARAMETER, 0},
        {1600, 0, ZEL_INVALID_PARAMETER, 0}, // a unit below the base's is not brought to it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Poke(0x1E4040, 0xABCD);
        Poke(0x1E4060, 0);
        EXPECT_EQ(ZelTimesyncSetupSystemTimer(handle_, TIMESYNC_TIME{c.value, c.exponent}), c.status);
        EXPECT_EQ(Increment(), c.status == ZEL_SUCCESS ? _ZelUlvoTimesyncIncrement(c.period) : 0xABCDu)
            << "nothing changes on a refusal";
    }
    EXPECT_EQ(_ZelUlvoTimesyncIncrement(1600), kNominal);
}

class RssTest : public FeatureTest {};

TEST_F(RssTest, FlowsLandOnTheQueuesTheTableNamesWithThePythonHash)
{
    u32 queues = 0, size = 0;
    ASSERT_EQ(_ZelUlvoGetRssHwSpecs(handle_, &queues, &size), ZEL_SUCCESS);
    EXPECT_EQ(queues, 8u);
    EXPECT_EQ(size, 512u);
    for (u32 q = 1; q < 8; q++)
        SetUpQueue(q);
    ASSERT_EQ(ZelSetOffloadMode(handle_, ULVO_OFFLOAD_RSS), ZEL_SUCCESS);
    // The second generation fills the key and table through the firmware.
    ASSERT_NE(LastCommand(0x0B02), nullptr);
    ASSERT_NE(LastCommand(0x0B03), nullptr);
    EXPECT_EQ(Reg(0x1C0AC0) & 0x10000, 0x10000u) << "a 512-entry table";
    EXPECT_EQ(Reg(0x245900), 0x80000000u);
    EXPECT_EQ(Reg(0x245980), 0x7A1Eu);
    EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 0, 0)) << "receive queue 0 is given up";
    for (u32 index : {0u, 9u, 510u})
        EXPECT_EQ(_ZelGetQueueFromRDTable(handle_, index), index % 8);

    std::string key_hex;
    for (u32 i = 0; i < ZEL_RSS_KEY_BYTES; i++) {
        char byte[3];
        snprintf(byte, sizeof(byte), "%02x", ZelRssRandomKey[i]);
        key_hex += byte;
    }
    std::vector<std::string> inputs;
    for (u16 port = 1000; port < 1016; port++) {
        char input[32];
        snprintf(input, sizeof(input), "0a0102030a040506%04x0050", port);
        inputs.push_back(input);
    }
    std::vector<std::string> arguments = {key_hex};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    int exit_status = -1;
    std::istringstream hashes(Python("toeplitz.py", arguments, &exit_status));
    ASSERT_EQ(exit_status, 0);
    u32 landed = 0;
    for (u16 port = 1000; port < 1016; port++) {
        SCOPED_TRACE(port);
        std::vector<u8> frame = Frame(0x0800, (u8)port, 74);
        const u8 ip[] = {0x45, 0, 0, 60, 0, 1, 0, 0, 64, 6, 0, 0, 10, 1, 2, 3, 10, 4, 5, 6};
        const u8 tcp[] = {(u8)(port >> 8), (u8)port, 0, 80, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x10, 0x10, 0};
        std::copy(std::begin(ip), std::end(ip), frame.begin() + 14);
        std::copy(std::begin(tcp), std::end(tcp), frame.begin() + 34);
        zkt::sim::TxOffload sums;
        sums.ip_checksum = sums.l4_checksum = true;
        frame = zkt::sim::ApplyTxOffload(frame, sums).at(0);
        u32 hash = 0;
        ASSERT_TRUE(hashes >> hash);
        ASSERT_TRUE(model().datapath().Inject(frame));
        // Entry hash mod 512 names queue (hash mod 512) mod 8; queue 0 has
        // no ring any more, so its flows go to the lowest queue that has one.
        const u32 expected = hash % 512 % 8 ? hash % 512 % 8 : 1;
        EXPECT_EQ(Receive(expected), frame);
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->LastRssHash, hash);
        landed |= 1u << expected;
    }
    EXPECT_GT(__builtin_popcount(landed), 3) << "the flows spread";

    // Off: the hash enables go.
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x245900), 0u);
    EXPECT_EQ(Reg(0x245980), 0u);
}

TEST_F(RssTest, FirstGenerationFillsThroughRegisters)
{
    Start("", kFirstGeneration);
    ASSERT_EQ(ZelSetOffloadMode(handle_, ULVO_OFFLOAD_RSS), ZEL_SUCCESS);
    EXPECT_EQ(LastCommand(0x0B02), nullptr);
    EXPECT_EQ(LastCommand(0x0B03), nullptr);
    EXPECT_EQ(Reg(0x245900), 0x80000000u);
    for (u32 i = 0; i < 13; i++) {
        const u8 *b = ZelRssRandomKey + 4 * i;
        EXPECT_EQ(Reg(0x244800 + 0x80 * i), (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
    }
    EXPECT_EQ(Reg(0x240000), 0x03020100u);
    EXPECT_EQ(Reg(0x240000 + 0x80 * 127), 0x07060504u);
    // Without RSS in the device capabilities.
    hw_->dev_caps.rss = false;
    u32 queues = 0, size = 0;
    EXPECT_EQ(_ZelUlvoGetRssHwSpecs(handle_, &queues, &size), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelUlvoSetupRss(handle_, 1), ZEL_NOT_IMPLEMENTED);
}

// The large-table bit is set over what the RSS control holds (its FCoE and
// other bits stay); a control that can be read neither through the
// firmware nor through the registers stops the set-up with that failure
// before anything is written.
TEST_F(RssTest, SetUpOverAnUnreadableControlWritesNothing)
{
    for (const u16 device : {kFirstGeneration, kSecondGeneration}) {
        SCOPED_TRACE(testing::Message() << std::hex << device);
        Start("", device);
        Poke(0x1C0AC0, 0x40000);
        Poke(0x245900, 0x1234);
        firmware().SetReturnCode(0x0206, ULVO_AQ_RC_EIO, -1);
        model().injected_faults().FailRegisters(0, 0x1C0AC0, 0x1C0AC0, zkt::sim::Faults::Access::Read, 1);
        EXPECT_NE(_ZelUlvoSetupRss(handle_, 1), ZEL_SUCCESS);
        firmware().SetReturnCode(0x0206, 0, 0);
        EXPECT_EQ(Reg(0x1C0AC0), 0x40000u);
        EXPECT_EQ(Reg(0x245900), 0x1234u) << "no hash enabled";
    }
}

// The second generation's set-up stops at the first refused step with its
// message; the offload switch passes the status on with its own line.
TEST_F(RssTest, SecondGenerationSetUpStopsAtARefusedStep)
{
    struct Case {
        const char *name;
        u16 refused; // the opcode the firmware refuses, 0 for none
        bool short_heap;
        STATUS_CODE status;
        const char *said;
    };
    const Case cases[] = {
        {"key refused", 0x0B02, false, 0xC86A0A02u, "ERROR: failed to setup RSS Key (SC "},
        {"table refused", 0x0B03, false, 0xC86A0A02u, "ERROR: failed to setup RSS LUT (SC "},
        // The table's 512 bytes cannot be had: too little space, as the
        // other short buffers of the module answer.
        {"no room for the table", 0, true, ZEL_NOT_ENOUGH_SPACE, "_ZelUlvoSetOffloadMode fail on _ZelUlvoSetupRss \n"},
        {"VSI unread", 0x0212, false, 0xC86A0A02u, "Error - failed to setup VSI loopback (SC "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        if (c.refused)
            firmware().SetReturnCode(c.refused, 13);
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] {
            std::unique_ptr<zkt::sim::HeapShortage> shortage;
            if (c.short_heap)
                shortage = std::make_unique<zkt::sim::HeapShortage>(512);
            status = ZelSetOffloadMode(handle_, ULVO_OFFLOAD_RSS);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("_ZelUlvoSetOffloadMode fail on _ZelUlvoSetupRss \n"), std::string::npos);
    }
}

TEST_F(RssTest, OffloadSwitchesFollowWhatIsAddedAndRemoved)
{
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->OffloadCapabilities, ULVO_OFFLOAD_CAPABILITIES);
    const bool rss_on = true, ts_on = true;
    const struct {
        const char *name;
        u32 from, to;
        bool rss, timesync;
        int crc; // the MAC configuration sent: -1 none, 0 CRC kept, 1 stripped
    } cases[] = {
        {"RSS added", 0, ULVO_OFFLOAD_RSS, rss_on, false, 1},
        {"only RSS removed", ULVO_OFFLOAD_RSS | ULVO_OFFLOAD_TIMESYNC, ULVO_OFFLOAD_TIMESYNC, false, ts_on, -1},
        {"RSS added, timesync removed", ULVO_OFFLOAD_TIMESYNC, ULVO_OFFLOAD_RSS, rss_on, false, 1},
        {"CRC kept", 0, 0x10, false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetOffloadMode(handle_, c.from), ZEL_SUCCESS);
        pf_queue().ClearLog();
        const u64 before = clock().Peek();
        ASSERT_EQ(ZelSetOffloadMode(handle_, c.to), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0x245900) == 0x80000000u, c.rss);
        EXPECT_EQ((Reg(0x1E4200) & 0x80000000u) != 0, c.timesync);
        const auto *mac = LastCommand(0x0603);
        EXPECT_EQ(mac != nullptr, c.crc >= 0);
        if (mac) {
            EXPECT_EQ(zkt::sim::DescGet16(mac->written, 16), 9728);
            EXPECT_EQ((mac->written[18] & 0x04) != 0, c.crc == 1);
            EXPECT_GE(clock().Peek() - before, 100000000ull) << "100 ms for the MAC";
        }
    }
}

// A refused MAC configuration ends the offload switch before anything else
// changes: the caller hears 0xC86A2026, the CRC-strip bit and RSS stay off.
TEST_F(RssTest, ARefusedMacConfigurationEndsTheOffloadSwitch)
{
    const struct {
        const char *name;
        u32 mode;
    } cases[] = {{"CRC stripped (with RSS)", ULVO_OFFLOAD_RSS}, {"CRC kept", 0x10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        const u32 link_control = Reg(0x1E2000), mac_config = Reg(0x1E3560);
        firmware().SetReturnCode(0x0603, 13);
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] { status = ZelSetOffloadMode(handle_, c.mode); });
        EXPECT_EQ(status, 0xC86A2026u);
        EXPECT_NE(said.find("Error - failed to set mac config (SC "), std::string::npos) << said;
        EXPECT_EQ(Reg(0x1E2000), link_control);
        EXPECT_EQ(Reg(0x1E3560), mac_config);
        EXPECT_NE(Reg(0x245900), 0x80000000u) << "RSS is not switched on";
        EXPECT_EQ(LastCommand(0x0B02), nullptr);
    }
}

TEST_F(RssTest, OpenStopsTheLldpAgentForLoopbackTraffic)
{
    EXPECT_FALSE(firmware().traffic.lldp_running);
    for (INIT_FLAGS flags : {0x80000000u, 0x11000000u}) {
        firmware().traffic.lldp_running = true;
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        EXPECT_TRUE(firmware().traffic.lldp_running) << "only with queues for loopback traffic: " << std::hex << flags;
    }
}

} // namespace
} // namespace zkt::test
