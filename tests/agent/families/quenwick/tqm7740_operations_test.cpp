// The Halvik PHY operations against the simulated PHY: speed numberings,
// status by speed, IEEE test modes, skew, SNR margins, EEE mode and
// statistics, loopback, voltages and the SerDes window.
#include <gtest/gtest.h>

#include <cmath>

#include "quenwick_family_support.h"

namespace tqm7740_operations_test {

using zkt::sim::HalvikPhy;
using T = TQM7740;

// Opens a fresh adapter for each test and sets the simulated PHY's state directly, so the
// operations are called without going through the agent's commands.
class Tqm7740Operations : public zkt::test::QuenwickFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    // The speed is in the PHY's own numbering, where 6 is 10G, 3 is 5G, 1 is 2.5G, 4 is 1G and 2
    // is 100M; the operations give and take other codes.
    void Link(bool up, u8 speed)
    {
        phy().link.up = up;
        phy().link.speed = speed;
    }
    // Number of MDIO writes logged so far; the same count before and after a call shows that the
    // call wrote nothing.
    size_t Writes() { return model().mdio().written().size(); }
};

TEST_F(Tqm7740Operations, LinkStatusSpeedCodes)
{
    // Each pair is the PHY's number and the code the operation returns. 0, 5 and 7 stand for no
    // known speed and all become 6.
    const std::pair<u8, u8> cases[] = {{1, 4}, {2, 1}, {3, 5}, {4, 2}, {6, 3}, {0, 6}, {5, 6}, {7, 6}};
    for (auto [phySpeed, code] : cases) {
        SCOPED_TRACE(int(phySpeed));
        Link(true, phySpeed);
        u8 link = 0, speed = 0;
        EXPECT_EQ(T::TQM774x_get_link_status(0, &link, &speed), 0u);
        EXPECT_EQ(link, 1);
        EXPECT_EQ(speed, code);
    }
    Link(false, 6);
    // Starts at 1 so that the 0 checked below must have been written by the call.
    u8 link = 1, speed = 0;
    T::TQM774x_get_link_status(0, &link, &speed);
    EXPECT_EQ(link, 0);
}

TEST_F(Tqm7740Operations, StatusReadsChooseTheRegisterBySpeed)
{
    // 10G: the multi-gigabit registers; 1G: 1000BASE-T status and the PHY's
    // own; 100M: its status register, or no such status (12).
    phy().Poke(1, 0xA811, 1u << 13 | 1u << 11);
    // The values differ between the speeds: local status reads 1 at 10G but 0 at 1G, and remote
    // status the other way round, so reading the register of the wrong speed changes the answer.
    phy().Poke(1, 0xA812, 0);
    phy().Poke(7, 0xFFEA, 1u << 12);
    phy().Poke(7, 0x913F, 0x00F0);
    phy().Poke(7, 0x913D, 1u << 5);
    phy().Poke(7, 0x9001, 1u << 9);
    using Op = u32 (*)(u32, u8 *);
    struct Case {
        const char *name;
        Op op;
        u8 phySpeed;
        // 12 means the speed is known but has no such status; 7 means the PHY's speed number
        // itself is not known, as for 0, 5 and 7.
        u32 result;
        u8 value; // 0xEE: untouched
    };
    const Case cases[] = {
        {"local 10G", T::TQM774x_get_local_rx_status, 6, 0, 1},
        {"PMA 10G", T::TQM774x_get_PMA_rx_status, 6, 0, 1},
        {"remote 10G", T::TQM774x_get_remote_rx_status, 6, 0, 0},
        {"pcs 5G", T::TQM774x_get_pcs_rx_status, 3, 0, 0},
        {"local 1G", T::TQM774x_get_local_rx_status, 4, 0, 0},
        {"PMA 1G all ones", T::TQM774x_get_PMA_rx_status, 4, 0, 1},
        {"remote 1G", T::TQM774x_get_remote_rx_status, 4, 0, 1},
        {"pcs 1G", T::TQM774x_get_pcs_rx_status, 4, 0, 1},
        {"local 100M", T::TQM774x_get_local_rx_status, 2, 0, 0},
        {"pcs 100M", T::TQM774x_get_pcs_rx_status, 2, 0, 1},
        {"PMA 100M", T::TQM774x_get_PMA_rx_status, 2, 12, 0xEE},
        {"remote 100M", T::TQM774x_get_remote_rx_status, 2, 12, 0xEE},
        {"PMA speed 0", T::TQM774x_get_PMA_rx_status, 0, 7, 0xEE},
        {"PMA speed 5", T::TQM774x_get_PMA_rx_status, 5, 7, 0xEE},
        {"local speed 7", T::TQM774x_get_local_rx_status, 7, 7, 0xEE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Link(true, c.phySpeed);
        u8 value = 0xEE;
        EXPECT_EQ(c.op(0, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
    // Clears one of the four PMA bits that were set above, so a test for any bit set would still
    // answer 1.
    phy().Poke(7, 0x913F, 0x00E0);
    Link(true, 4);
    u8 value = 1;
    EXPECT_EQ(T::TQM774x_get_PMA_rx_status(0, &value), 0u);
    EXPECT_EQ(value, 0) << "1 only when all four bits are set";
}

TEST_F(Tqm7740Operations, IeeeTestModes)
{
    struct Case {
        const char *name;
        u8 mode, speedClass, tone;
        bool linkUp;
        u8 phySpeed;
        u32 result;
        // The speed bits start as 0xF before each case, so 0xF afterwards means that the operation
        // did not write them.
        u16 pmaSpeed, testModeRegister; // 1.0000 b5..2 and 1.0084 after
    };
    // Tones 1 and 2 are stored as they are, but 3 is stored as 4 and 5 as 6, while 0 is taken as
    // 1. Mode 7 needs a link at the requested speed: it answers 10 at another speed and 11 with no
    // link, in both cases before the speed is written. Mode 9 is refused with 8 after the speed
    // bits have already changed. Mode 0 sets them to 0, whatever speed is asked for.
    const Case cases[] = {
        {"mode 4 tone 3 at 10G", 4, 3, 3, true, 6, 0, 0, 4u << 13 | 4u << 10},
        {"mode 4 tone 1 at 5G", 4, 5, 1, true, 6, 0, 7, 4u << 13 | 1u << 10},
        {"mode 4 tone 0 at 2.5G", 4, 4, 0, true, 6, 0, 6, 4u << 13 | 1u << 10},
        {"mode 4 tone 5", 4, 3, 5, true, 6, 0, 0, 4u << 13 | 6u << 10},
        {"mode 7 at 2.5G, link at 10G", 7, 4, 0, true, 6, 10, 0xF, 0},
        {"mode 7, link down", 7, 4, 0, false, 1, 11, 0xF, 0},
        {"mode 7 at 2.5G, link at 2.5G", 7, 4, 0, true, 1, 0, 6, 7u << 13},
        {"mode 9 at 5G", 9, 5, 0, true, 6, 8, 7, 0},
        {"mode 0 at 5G", 0, 5, 0, true, 6, 0, 0, 0},
        {"class 1", 1, 1, 0, true, 6, 7, 0xF, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both registers are put back for each case, as an accepted case leaves its speed and mode
        // in them.
        phy().Poke(1, 0x0000, 0xF << 2);
        phy().Poke(1, 0x0084, 0);
        Link(c.linkUp, c.phySpeed);
        EXPECT_EQ(T::TQM774x_set_IEEE_TestMode(0, c.mode, c.speedClass, c.tone), c.result);
        EXPECT_EQ((phy().Peek(1, 0) >> 2) & 0xF, c.pmaSpeed);
        EXPECT_EQ(phy().Peek(1, 0x0084), c.testModeRegister);
    }
    // 1000BASE-T: modes 1 to 4 through its control registers; 5 writes nothing.
    EXPECT_EQ(T::TQM774x_set_IEEE_TestMode(0, 3, 2, 0), 0u);
    // Mode 3 goes into bits 15..13, which makes the whole register 0x7300. The control register
    // below loses its autonegotiation bit 0x1000 during the test and gets it back with mode 0,
    // where it reads 0x1140.
    EXPECT_EQ(phy().Peek(7, 0xFFE9), 0x1300 | 3u << 13);
    EXPECT_EQ(phy().Peek(7, 0xFFE0), 0x0140);
    // Unlike mode 9 at 5G, which changes the speed bits before it is refused, a bad 1000BASE-T
    // mode must leave the write count as it was.
    const size_t before = Writes();
    EXPECT_EQ(T::TQM774x_set_IEEE_TestMode(0, 5, 2, 0), 8u);
    EXPECT_EQ(Writes(), before);
    EXPECT_EQ(T::TQM774x_set_IEEE_TestMode(0, 0, 2, 0), 0u);
    EXPECT_EQ(phy().Peek(7, 0xFFE0), 0x1140);
    EXPECT_EQ(phy().Peek(7, 0xFFE9), 0x0300);
}

TEST_F(Tqm7740Operations, SkewIsSevenBitTwosComplement)
{
    // Each skew takes seven bits of a byte: 0x40 is 64 - 128 = -64, 0x7F is -1 and 0x3F is 63. The
    // second value is in the low byte of 1.0092 and the third in the high byte.
    phy().Poke(1, 0x0091, 0x40 << 8);
    phy().Poke(1, 0x0092, 0x3F << 8 | 0x7F);
    s16 skew[3] = {};
    EXPECT_EQ(T::TQM774x_get_skew(0, skew), 0u);
    EXPECT_EQ(skew[0], -64);
    EXPECT_EQ(skew[1], -1);
    EXPECT_EQ(skew[2], 63);
}

TEST_F(Tqm7740Operations, SnrMarginsRefreshAndRange)
{
    // Fills four consecutive registers, one raw margin for each pair, starting at the given
    // address.
    auto set = [this](u16 first, std::array<u16, 4> raw) {
        for (u16 k = 0; k < 4; k++)
            phy().Poke(1, first + k, raw[k]);
    };
    float margin[4] = {};
    set(0x0085, {0x8064, 0x8000, 0x7FF6, 0x807F});
    // The raw value is tenths of a decibel around 0x8000: 0x8064 is 100 above it and gives 10.0,
    // 0x7FF6 is 10 below and gives -1.0. 0x807F gives 12.7, one step under the 0x8080 used as
    // stale below.
    EXPECT_EQ(T::TQM774x_get_snr_margin(0, margin), 0u);
    EXPECT_FLOAT_EQ(margin[0], 10.0f);
    EXPECT_FLOAT_EQ(margin[1], 0.0f);
    EXPECT_FLOAT_EQ(margin[2], -1.0f);
    EXPECT_FLOAT_EQ(margin[3], 12.7f);
    // All four stale: a refresh command first, then the refreshed values.
    set(0x0085, {0x8080, 0x8080, 0x8080, 0x8080});
    // Emptied so that the single entry expected below can only be the refresh command.
    mailbox().ClearLog();
    set(0x0089, {0x8032, 0x8032, 0x8032, 0x8032});
    // The stale values are in the current margins at 0x0085, while the minimum margins at 0x0089
    // hold 0x8032, which is 5.0. The minimum read is still expected to send the refresh, and the
    // next read then finds the current margins filled in.
    EXPECT_EQ(T::TQM774x_get_min_snr_margin(0, margin), 0u);
    ASSERT_EQ(mailbox().log().size(), 1u);
    EXPECT_EQ(mailbox().log()[0].code, 0x8030);
    EXPECT_EQ(mailbox().log()[0].args[0], 1u);
    EXPECT_FLOAT_EQ(margin[0], 5.0f);
    EXPECT_EQ(T::TQM774x_get_snr_margin(0, margin), 0u);
    EXPECT_FLOAT_EQ(margin[3], 10.0f);
    // Out of range (-12.8 dB): 9, the outputs untouched.
    set(0x0085, {0x8080, 0x8080, 0x8080, 0x8080});
    mailbox().SetSnrOutOfRange(true);
    // A marker no margin register could give, so any write to the output on this failing path
    // would show.
    margin[0] = 42;
    EXPECT_EQ(T::TQM774x_get_snr_margin(0, margin), T::kSnrOutOfRange);
    EXPECT_FLOAT_EQ(margin[0], 42.0f);
    // A refresh the firmware refuses gives its result.
    set(0x0085, {0x8080, 0x8080, 0x8080, 0x8080});
    // The out-of-range setting is still on, so this also shows that a failed refresh is what the
    // caller gets, not the range error.
    mailbox().FailCode(0x8030);
    EXPECT_EQ(T::TQM774x_get_snr_margin(0, margin), T::kFirmwareError);
}

TEST_F(Tqm7740Operations, EeeModeStatisticsAndVoltages)
{
    mailbox().ClearLog();
    EXPECT_EQ(T::TQM774x_setup_EEE_mode(0, 1, 0, 0, 1, 0), 0u);
    ASSERT_EQ(mailbox().log().size(), 1u);
    EXPECT_EQ(mailbox().log()[0].code, 0x8009);
    // The caller passes no latency; the 0x0480 comes from the operation itself and is read back
    // below as autogreenLatency.
    EXPECT_EQ(mailbox().log()[0].args, (std::array<u16, 5>{0x0005, 0, 0, 0x0480, 0}));
    // The four modes all differ (3, 2, 1, 0), so two speeds swapped on the way to the firmware or
    // back would show.
    EXPECT_EQ(T::TQM774x_setup_EEE_mode(0, 3, 2, 1, 0, 100), 0u);
    T::EeeModeStruct mode{};
    EXPECT_EQ(T::TQM774x_get_EEE_mode(0, &mode), 0u);
    EXPECT_EQ(mode.mode1G100M, 3u);
    EXPECT_EQ(mode.mode2p5G, 2u);
    EXPECT_EQ(mode.mode5G, 1u);
    EXPECT_EQ(mode.mode10G, 0u);
    EXPECT_EQ(mode.autogreenThreshold, 100u);
    EXPECT_EQ(mode.autogreenLatency, 0x0480u);

    auto &state = mailbox().state;
    // The two halves differ in each of these three counters, so joining the 16-bit words in the
    // wrong order gives another number.
    state.eee_tx_count = 0x00010002;
    state.eee_rx_count = 0x00030004;
    state.eee_tx_duration = 0x00050006;
    state.eee_rx_duration = 7;
    T::EeeStatisticsStruct stats{};
    EXPECT_EQ(T::TQM774x_get_EEE_Statistics(0, &stats), 0u);
    EXPECT_EQ(stats.txCount, 0x00010002u);
    EXPECT_EQ(stats.rxCount, 0x00030004u);
    EXPECT_EQ(stats.txDuration, 0x00050006u);
    EXPECT_EQ(stats.rxDuration, 7u);
    // The second command fails: 5, the counts of the first kept.
    stats = {};
    // With the 1, the command for the counts still succeeds and the one for the durations fails,
    // which leaves txDuration at the 0 set just before. Without it, as further down, the first
    // command already fails.
    mailbox().FailCode(0x801B, 1);
    EXPECT_EQ(T::TQM774x_get_EEE_Statistics(0, &stats), T::kSecondStatsFailed);
    EXPECT_EQ(stats.txCount, 0x00010002u);
    EXPECT_EQ(stats.txDuration, 0u);
    mailbox().FailCode(0x801B);
    EXPECT_EQ(T::TQM774x_get_EEE_Statistics(0, &stats), T::kFirstStatsFailed);

    // The raw unit is a tenth of a millivolt: 33000 becomes 3.3 V. 65535 has to come out as
    // 6.5535, so the word is read as unsigned; the temperature below is signed.
    state.voltages = {10000, 33000, 0, 65535};
    float volts[4] = {};
    EXPECT_EQ(T::TQM774x_get_voltage(0, volts), 0u);
    EXPECT_FLOAT_EQ(volts[0], 1.0f);
    EXPECT_FLOAT_EQ(volts[1], 3.3f);
    EXPECT_FLOAT_EQ(volts[3], 6.5535f);
    state.temperature = -5;
    s16 temperature = 0;
    EXPECT_EQ(T::TQM774x_get_temperature(0, &temperature), 0u);
    EXPECT_EQ(temperature, -5);
}

TEST_F(Tqm7740Operations, PcsLoopbackTypes)
{
    struct Case {
        u8 type, enable;
        u32 result;
        u16 pcs, control; // 3.0000 and 7.FFE0 after, from 0x4000 | 0x003C and 0x4000
    };
    // Both loopbacks are cleared before the type is looked at, so type 6 answers 4 with the
    // loopback bits already gone. Types 3, 4 and 5 then set bit 14 of 3.0000 with speed bits 0, 7
    // or 8; types 1 and 2 use 7.FFE0, where 0x2000 and 0x0040 select 100M and 1000M.
    const Case cases[] = {
        {6, 1, 4, 0x003C, 0x0000},
        {3, 0, 0, 0x003C, 0x0000},
        {3, 1, 0, 0x4000, 0x0000},
        {4, 1, 0, 0x4000 | 7 << 2, 0x0000},
        {5, 1, 0, 0x4000 | 8 << 2, 0x0000},
        {1, 1, 0, 0x003C, 0x6000},
        {2, 1, 0, 0x003C, 0x4040},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "," + std::to_string(c.enable));
        // Each case starts with both loopbacks on, so the clearing is visible even in rows that
        // turn on another one.
        phy().Poke(3, 0, 0x4000 | 0x003C);
        phy().Poke(7, 0xFFE0, 0x4000);
        EXPECT_EQ(T::TQM774x_set_PCS_loopback(0, c.type, c.enable), c.result);
        EXPECT_EQ(phy().Peek(3, 0), c.pcs);
        EXPECT_EQ(phy().Peek(7, 0xFFE0), c.control);
    }
}

TEST_F(Tqm7740Operations, AdvertisementsAndSettings)
{
    // One or two bits are set in each partner register, and some neighbouring fields are checked
    // to be 0, so a field read from the wrong bit is noticed.
    phy().Poke(7, 0x0021, 1u << 11 | 1u << 3);
    phy().Poke(7, 0xFFEA, 1u << 10);
    phy().Poke(7, 0x003F, 1u << 1);
    T::AutonegAdvStruct partner{};
    EXPECT_EQ(T::TQM774x_get_lp_advertisement(0, &partner), 0u);
    EXPECT_EQ(partner.adv10G, 1);
    EXPECT_EQ(partner.fr2p5G, 1);
    EXPECT_EQ(partner.adv1GHalf, 1);
    EXPECT_EQ(partner.adv1GFull, 0);
    EXPECT_EQ(partner.eeeAt5G, 1);
    EXPECT_EQ(partner.adv5G, 0);

    // The arguments run from 10G down to 100M, so this asks for 10G, 2.5G and 1G; the one 1G flag
    // sets both the half and the full-duplex advertisement.
    EXPECT_EQ(T::TQM774x_set_speed_advertisement(0, 1, 0, 1, 1, 0), 0u);
    EXPECT_EQ(T::TQM774x_set_FR_advertisement(0, 0, 1, 0), 0u);
    T::AutonegAdvStruct local{};
    EXPECT_EQ(T::TQM774x_get_ld_advertisement(0, &local), 0u);
    EXPECT_EQ(local.adv10G, 1);
    EXPECT_EQ(local.adv5G, 0);
    EXPECT_EQ(local.adv2p5G, 1);
    EXPECT_EQ(local.adv1GHalf, 1);
    EXPECT_EQ(local.adv1GFull, 1);
    EXPECT_EQ(local.adv100MFull, 0);
    EXPECT_EQ(local.fr5G, 1);

    // Forced master/slave and MDI crossover: the second field only with force.
    EXPECT_EQ(T::TQM774x_set_ForcedMSConfig(0, 1, 1), 0u);
    // 0x1800 is the force bit together with the master bit. The second call drops force but still
    // passes 1 for master, and both bits have to end up clear.
    EXPECT_EQ(phy().Peek(7, 0xFFE9) & 0x1800, 0x1800);
    EXPECT_EQ(T::TQM774x_set_ForcedMSConfig(0, 0, 1), 0u);
    EXPECT_EQ(phy().Peek(7, 0xFFE9) & 0x1800, 0);
    EXPECT_EQ(T::TQM774x_set_ForceMDIX(0, 0, 1), 0u);
    EXPECT_EQ(phy().Peek(7, 0x900E) & 0x80, 0);

    // The SerDes transmit filter round-trips through the firmware.
    EXPECT_EQ(T::TQM774x_set_SERDES_tx_filter_values(0, -1, 2, -3, 4, -5), 0u);
    s8 f[5] = {};
    EXPECT_EQ(T::TQM774x_get_SERDES_tx_filter_values(0, &f[0], &f[1], &f[2], &f[3], &f[4]), 0u);
    // Widened to int so that a mismatch prints as numbers; the alternating signs show that
    // negative values survive the trip through 16-bit arguments.
    EXPECT_EQ(std::vector<int>(f, f + 5), (std::vector<int>{-1, 2, -3, 4, -5}));
}

TEST_F(Tqm7740Operations, SerdesWindowShowsItsRegistersOnlyInside)
{
    // The value the operation has to put back after it has used the window; it is checked once the
    // call returns.
    phy().Poke(30, 0x4111, 0x0001);
    phy().Poke(3, 0xA040, 0x0010); // outside the window
    u16 speed = 0;
    EXPECT_EQ(T::TQM774x_get_SERDES_link_speed(0, &speed), 0u);
    EXPECT_EQ(speed, 6u) << "the window's register reads 0";
    EXPECT_EQ(phy().Peek(30, 0x4111), 0x0001) << "restored";
    // The values are 1 for bit 4, 3 for the bits from 1 up and 1 for bit 0, which makes 0x17 in
    // 1.D0E1.
    EXPECT_EQ(T::TQM774x_setup_SERDES_tx_PRBS_gen(0, 1, 3, 1), 0u);
    EXPECT_EQ(phy().Peek(1, 0xD0E1), 0u) << "written inside the window only";
    // Opens the window by hand, as the registers written by the operation cannot be seen while it
    // is closed.
    phy().Poke(30, 0x4110, 0x2004);
    EXPECT_EQ(phy().Peek(1, 0xD0E1), 1u << 4 | 3u << 1 | 1u);
    EXPECT_EQ(phy().Peek(1, 0xD118), 0x0352);
    // Bit 15 of 1.D0DA is the flag and its other bits are the upper half of the count: 0x0001 <<
    // 16 | 0x0002 gives 0x00010002. 1.D0D9 supplies the lock.
    phy().Poke(1, 0xD0DA, 0x8001);
    phy().Poke(1, 0xD0DB, 0x0002);
    phy().Poke(1, 0xD0D9, 1);
    // Closes the window again, so the status call has to open it itself to find the values just
    // poked.
    phy().Poke(30, 0x4110, 0);
    u8 locked = 0, flag = 0;
    u32 count = 0;
    EXPECT_EQ(T::TQM774x_get_SERDES_PRBS_status(0, &locked, &flag, &count), 0u);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(count, 0x00010002u);
}

} // namespace tqm7740_operations_test
