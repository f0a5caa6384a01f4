// Signal detection on simulated lanes: the sticky flag and its reset, turning
// detection off, the threshold field and its limits, electrical-idle
// calibration where the firmware supports it, and the PON rate selection.
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class SdalSerdesSignal : public SdalLaneTest {};

TEST_F(SdalSerdesSignal, StickyFlagReadsOnceAfterReset)
{
    UseDesign(2);
    Scpu().SetLossOfSignal(kLane, true);
    Scpu().SetLossOfSignal(kLane, false); // the signal came back; the flag stays
    // A read with 0 leaves the flag set. The first read with 1 still reports the old loss and
    // clears the flag afterwards, so only the second one returns 1.
    EXPECT_EQ(kelvra_serdes_get_signal_ok(sdal_, kLane, 0), 0);
    EXPECT_EQ(kelvra_serdes_get_signal_ok(sdal_, kLane, 1), 0);
    EXPECT_EQ(kelvra_serdes_get_signal_ok(sdal_, kLane, 1), 1);
    EXPECT_EQ(kelvra_serdes_get_signal_ok_live(sdal_, kLane), 1);
}

TEST_F(SdalSerdesSignal, InitialisationByThreshold)
{
    // The threshold is masked, not clamped: on design 1, 20 & 15 = 4, sent as 4 << 8 | 0x40 =
    // 0x440. With the mask 57, 40 passes unchanged and becomes 0x2840. Only -1 turns detection
    // off; -2 leaves it on with a threshold of 0.
    const struct {
        const char *name;
        uint sdrev;
        int threshold;
        Sent sent;
    } kCases[] = {
        {"off", 1, -1, {{0x20, 0}}},
        {"max 15 keeps the low bits", 1, 20, {{0x20, 0x20}, {0x20, 0x440}}},
        {"negative programs 0", 1, -2, {{0x20, 0x20}, {0x20, 0x40}}},
        {"process E allows 57", 10, 40, {{0x20, 0x20}, {0x20, (40 & 57) << 8 | 0x40}}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        UseDesign(c.sdrev);
        // The sticky bit is set by hand first, since otherwise the check that it was cleared could
        // pass without any work being done.
        Scpu().SetLsb(kLane, 0, 38, (std::uint16_t)(Scpu().Lsb(kLane, 0, 38) | 0x10));
        EXPECT_EQ(kelvra_serdes_initialize_signal_ok(sdal_, kLane, c.threshold), 0) << Log();
        EXPECT_EQ(Control(), c.sent);
        EXPECT_EQ(Scpu().Lsb(kLane, 0, 38) & 0x10, 0) << "the sticky flag is cleared";
    }
}

TEST_F(SdalSerdesSignal, CalibrationOnlyWhereTheFirmwareSupportsIt)
{
    UseDesign(1); // firmware 0x1055: no calibration support
    EXPECT_EQ(sdal_serdes_has_eid_cal_support(sdal_, kLane), 0);
    // The calls return 0 without support as well, just as a real launch does further down, so only
    // the empty interrupt list proves that nothing was started.
    EXPECT_EQ(kelvra_serdes_set_ei_calibration_threshold(sdal_, kLane, 9), 0);
    EXPECT_EQ(kelvra_serdes_launch_ei_calibration(sdal_, kLane, 1), 0);
    EXPECT_EQ(kelvra_serdes_get_ei_calibration_status(sdal_, kLane), 0);
    EXPECT_TRUE(Control().empty());

    // The revision has to be set before UseDesign so that the lane is set up with it.
    Set("fw-rev", "0x108C"); // 140 on a process-E SerDes
    UseDesign(10);
    EXPECT_EQ(sdal_serdes_has_eid_cal_support(sdal_, kLane), 1);
    EXPECT_EQ(kelvra_serdes_initialize_signal_ok(sdal_, kLane, 5), 0) << Log();
    // With calibration support the threshold travels in interrupt 0x2E, as 5 << 8 | 0x10 = 0x510,
    // and the second 0x20 word of the older sequence is not sent. Both threshold getters must then
    // report this 5.
    EXPECT_EQ(Control(), (Sent{{0x2E, 0x510}, {0x20, 0x20}}));
    EXPECT_EQ(kelvra_serdes_get_ei_calibration_threshold(sdal_, kLane), 5);
    EXPECT_EQ(kelvra_serdes_get_signal_ok_threshold(sdal_, kLane), 5);
    EXPECT_EQ(kelvra_serdes_get_ei_calibration_status(sdal_, kLane), 0);
    EXPECT_EQ(kelvra_serdes_launch_ei_calibration(sdal_, kLane, 1), 0);
    EXPECT_EQ(kelvra_serdes_get_ei_calibration_status(sdal_, kLane), 1);
}

TEST_F(SdalSerdesSignal, ThresholdLimitsByProcessAndBuild)
{
    const struct {
        uint sdrev;
        const char *build;
        int min, max;
    } kCases[] = {{1, "0x2045", 0, 15}, {10, "0x2045", 11, 57}, {2, "0x2045", 0, 255},
                  {2, "8269", 0, 15},   {2, "8519", 0, 31},     {7, "0x2045", 0, 15}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.sdrev);
        Set("fw-build", c.build);
        UseDesign(c.sdrev);
        // No case expects -1, so a limit the call failed to write would be noticed.
        int min = -1, max = -1;
        kelvra_serdes_get_ei_limits(sdal_, kLane, &min, &max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

TEST_F(SdalSerdesSignal, PonRateSelectionOnlyOnDesign9)
{
    UseDesign(9);
    EXPECT_EQ(kelvra_serdes_pon_set_rate_select(sdal_, kLane, 6), 0);
    // Only the low two bits of the selection survive: 6 & 3 = 2.
    EXPECT_EQ(kelvra_serdes_pon_get_rate_select(sdal_, kLane), 2);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    UseDesign(2);
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_pon_get_rate_select(sdal_, kLane), -1);
    EXPECT_EQ(kelvra_serdes_pon_set_rate_select(sdal_, kLane, 1), -1);
    EXPECT_TRUE(Logged("Rate selection is only supported for PON SerDes.")) << Log();
    EXPECT_TRUE(Logged("Rate selection is supported only for PON SerDes.")) << Log();
    // Unlike the rate calls, this query answers 0 on other lanes instead of failing with -1.
    EXPECT_EQ(kelvra_serdes_get_burst_mode(sdal_, kLane), 0);
}

TEST_F(SdalSerdesSignal, GroupReadReportsEachLane)
{
    UseDesign(2);
    Scpu().SetLossOfSignal(2, true);
    auto list = Lanes({1, 2});
    EXPECT_EQ(kelvra_parallel_serdes_get_signal_ok(sdal_, list.data(), 1), 0);
    // One return value cannot tell which lane lost its signal, so each list entry carries its own
    // result.
    EXPECT_EQ(list[0].results, 1u);
    EXPECT_EQ(list[1].results, 0u);
    EXPECT_EQ(Scpu().Lsb(2, 0, 38) & 0x10, 0) << "reset clears the set flag";
}

} // namespace
} // namespace zkt::test
