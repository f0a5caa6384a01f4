// Lane facts of the eye measurement on simulated lanes: DAC range and phase
// multiplier per design, the phase-interpolator power-down by firmware age,
// the simple eye metric from the equaliser parameters and the hardware text.
#include <cstring>

#include "sdal_eye.h"
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class SdalSerdesMeasure : public SdalLaneTest {};

TEST_F(SdalSerdesMeasure, DacRangeAndPhaseMultiplierFollowTheDesign)
{
    const struct {
        uint design, reg;
        std::uint16_t value;
        int range, mult;
    } kCases[] = {
        {9, 326, 2, 256, 16},  // 2 x (4, 1, 8, 2)[2]
        {9, 326, 1, 256, 2},   {1, 4, 5, 256, 32}, // ESB 4 bits 0-2 on design 1
        {4, 4, 0xFFF9, 256, 2}, // only bits 0-2 count
        {10, 1030, 3, 512, 8}, {6, 134, 2, 512, 4}, {2, 134, 0, 256, 1}, {3, 134, 5, 256, 1},
    };
    for (const auto &c : kCases) {
        UseDesign(c.design);
        SetEsb(c.design, c.reg, c.value);
        EXPECT_EQ(kelvra_serdes_get_dac_range(sdal_, kLane), c.range) << "design " << c.design;
        EXPECT_EQ(kelvra_serdes_get_phase_multiplier(sdal_, kLane), c.mult) << "design " << c.design << Log();
    }
}

TEST_F(SdalSerdesMeasure, PhaseInterpolatorPowerDownNeedsNewFirmware)
{
    UseDesign(1);
    Verbose(3);
    EXPECT_EQ(kelvra_serdes_power_down_phase_interpolator(sdal_, kLane), 0) << Log();
    EXPECT_EQ(Control(), (Sent{{0x0F, 0x100}}));
    EXPECT_TRUE(Logged("phase interpolator powered down.")) << Log();

    Set("fw-rev", "0x1044");
    UseDesign(1);
    Verbose(3);
    EXPECT_EQ(kelvra_serdes_power_down_phase_interpolator(sdal_, kLane), 0);
    EXPECT_TRUE(Control().empty());
    EXPECT_TRUE(Logged("OLD FIRMWARE, phase interpolator not powered down.")) << Log();
}

TEST_F(SdalSerdesMeasure, SimpleMetricTakesTheSmallestPairDifference)
{
    const struct {
        std::int16_t values[8];
        uint design;
        int metric;
    } kCases[] = {
        {{0, 255, 10, 300, -20, 400, 5, 600}, 1, 1000},  // smallest 255 of 255 steps
        {{0, 511, 0, 1000, 0, 1000, 0, 1000}, 10, 1000}, // 512-step DAC
        {{0, 51, 10, 300, -20, 400, 5, 600}, 1, 200},
        {{100, 50, 0, 300, 0, 300, 0, 300}, 1, -196}, // an inverted pair
        {{0, 2000, 0, 2000, 0, 2000, 0, 2000}, 1, 3921}, // the start value 1000 bounds it
    };
    for (const auto &c : kCases) {
        UseDesign(c.design);
        for (int i = 0; i < 8; i++)
            LaneState().params[(std::uint16_t)(0x40 + i)] = (std::uint16_t)c.values[i];
        EXPECT_EQ(kelvra_serdes_eye_get_simple_metric(sdal_, kLane), c.metric);
    }
}

TEST_F(SdalSerdesMeasure, HardwareTextNamesFirmwareFilesWithTheEngineeringSuffix)
{
    const struct {
        const char *eng;
        const char *serdes_file;
    } kCases[] = {
        {"0x1055", "FW serdes.0x1055_2045.rom\n"}, // engineering id equal to the revision reads 0
        {"0x0012", "FW serdes.0x1055_2045_012.rom\n"},
    };
    for (const auto &c : kCases) {
        Set("fw-eng", c.eng);
        UseDesign(2); // engineering ids are read on processes B and E
        char *text = kelvra_hardware_info_format(sdal_, kLane);
        ASSERT_NE(text, nullptr);
        const std::string s = text;
        sdal_free(sdal_, text, "test");
        EXPECT_LE(s.size(), 250u);
        EXPECT_EQ(s.rfind("SBus_address:   ", 0), 0u) << s;
        EXPECT_NE(s.find("\nSBus_master:    FW sbus_master.0x1055_2045.rom\nSerDes:         (0x"), std::string::npos) << s;
        EXPECT_NE(s.find("; LSB 0x03; "), std::string::npos) << s;
        EXPECT_EQ(s.substr(s.size() - std::strlen(c.serdes_file)), c.serdes_file) << s;
    }
}

} // namespace
} // namespace zkt::test
