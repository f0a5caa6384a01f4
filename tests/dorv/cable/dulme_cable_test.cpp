// The 10-gigabit family's cable quality: serial links (the quality table at
// its boundaries, the signal-to-noise ratio from the simulated receiver's
// error and amplitude, the answers without a link or with a reading of 0)
// and the copper PHYs' TDR engines (the 10GBASE-T PHY and the Nerida PHY)
// over a table of cables, through the node's table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "dulme_port_support.h"
#include "traffic_test_support.h"
#include "tests/support/test_paths.h"

namespace {

constexpr u32 kLinks = 0x42A4;
constexpr u8 kEmX = 0; // the ZV59 fibre port

class DulmeCableTest : public zkt::test::DulmePortFixture {
protected:
    // The backplane port with its receiver's readings, its link shown up
    // with the serial bit of LINKS (or down).
    _ADAPTER_NODE *SerialPort(u32 mse, u32 amplitude, bool up = true)
    {
        // The ZV59's Wendrak SerDes measures the error and holds the height.
        Start(kEmX, "  setting serdes-mse " + std::to_string(mse) + "\n  setting serdes-rx-height " +
                        std::to_string(amplitude) + "\n");
        _ADAPTER_NODE *node = Open(kEmX);
        Model(kEmX).registers().Poke(kLinks, up ? 0x40000000u | 3u << 28 | 0x1000u : 0);
        return node;
    }
};

TEST(DulmeSerialQuality, TableBoundariesAreStrict)
{
    const struct {
        u64 layers;
        double snr;
        u32 quality;
    } rows[] = {
        {0x0008, 19.0, 4},   {0x0008, 19.000001, 5}, {0x0800, 17.5, 3}, {0x2000, 16.2, 3},
        {0x0800, 14.0, 0},   {0x0800, 14.5, 1},      {0x0010, 21.0, 4}, {0x0040, 21.5, 5},
        {0x0020, 17.5, 2},   {0x0040, 16.0, 0},      {0x0010, -3.0, 0},
        {0x0808, 15.5, 2}, // both bits of one kind
        {0x0048, 20.0, 5}, // both kinds: direct-attach decides
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.layers) + " " + std::to_string(row.snr));
        u32 quality = 99;
        EXPECT_TRUE(_DorvDulmeSerialQuality(row.layers, row.snr, &quality));
        EXPECT_EQ(quality, row.quality);
    }
    u32 quality = 99;
    EXPECT_FALSE(_DorvDulmeSerialQuality(0x0001, 30.0, &quality)) << "10GBASE-T is neither kind";
    EXPECT_EQ(quality, 99u);
}

TEST_F(DulmeCableTest, QualityFromTheReceiversRatio)
{
    const u32 mse = 1234, amplitude = 100;
    _ADAPTER_NODE *node = SerialPort(mse, amplitude);
    ASSERT_EQ(node->TestTable.GetCableQuality, DorvCableQualitySlot<_DorvDulmeGetCableQualitySerialLink>);
    double snr = 0;
    ASSERT_EQ(_IeeeHssGetSnr(node, &snr), ZEL_SUCCESS);
    // The ratio as an independent reference computes it.
    const std::string program = "import math; print('%.9f' % (10*math.log10((5*" + std::to_string(amplitude) +
                                ")**2/" + std::to_string(mse) + "/6.25)))";
    const std::string text =
        zkt::test::ProgramOutput({"/usr/bin/python3", "-c", program}, zkt::test::UniqueTempPath("snr.txt"));
    ASSERT_FALSE(text.empty());
    const double expected = std::stod(text);
    EXPECT_NEAR(snr, expected, 1e-6);
    EXPECT_NEAR(snr, 10 * std::log10((5.0 * amplitude) * (5.0 * amplitude) / mse / 6.25), 1e-9);
    u64 layers = 0;
    ZelGetSupportedPhysicalLayerType(node->AdapterHandle, &layers);
    ASSERT_NE(layers & 0x2878, 0u) << "a serial port";
    u32 wanted = 0;
    ASSERT_TRUE(_DorvDulmeSerialQuality(layers, snr, &wanted));
    // Through the public entry and the node's table; only the record's
    // status changes.
    u32 quality = 99;
    _DORV_CABLE_QUALITY_RESULT record = {};
    record.Distance = 77;
    EXPECT_EQ(DorvGetCableQuality(node, &quality, &record), ZEL_SUCCESS);
    EXPECT_EQ(quality, wanted);
    EXPECT_EQ(record.Status, 5u);
    EXPECT_EQ(record.Distance, 77u);
    // Without a record the call still answers.
    EXPECT_EQ(_DorvDulmeGetCableQualitySerialLink(node, &quality, nullptr), ZEL_SUCCESS);
}

// A byte of the receiver's error that cannot be read is no measurement: the
// error figure, the ratio and the cable quality answer the read's failure
// and leave their outputs alone, and the measurement is switched off. The
// statuses were dropped, so a failed high byte left a smaller error and a
// ratio that looked better than the receiver's.
TEST_F(DulmeCableTest, AnUnreadableErrorByteIsNoMeasurement)
{
    constexpr u32 kCoreAnalog = 0x14F00;
    const struct {
        const char *name;
        u32 spared; // byte reads let through first
    } bytes[] = {{"low byte", 0}, {"high byte", 1}};
    for (const auto &b : bytes) {
        SCOPED_TRACE(b.name);
        _ADAPTER_NODE *node = SerialPort(0x4D2, 100);
        zkt::sim::Faults &faults = Model(kEmX).injected_faults();
        // The ratio reads the link state first, whose loopback check reads
        // one analog byte.
        const auto arm = [&](u32 before) {
            faults.FailRegisters(0, kCoreAnalog, kCoreAnalog, zkt::sim::Faults::Access::Read, 1, before + b.spared);
        };
        arm(0);
        u32 mse = 77;
        EXPECT_EQ(_IeeeHssGetMse(node, &mse), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(mse, 77u);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kCoreAnalog), 0u) << "the fault was not reached";
        EXPECT_EQ(Model(kEmX).analog().Peek(1, 0x53), 0x10) << "the measurement is off";
        EXPECT_EQ(Model(kEmX).analog().Peek(1, 0x42), 0x00) << "the measurement is off";
        arm(1);
        double snr = -1;
        EXPECT_EQ(_IeeeHssGetSnr(node, &snr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(snr, -1);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kCoreAnalog), 0u);
        arm(1);
        u32 quality = 99;
        EXPECT_EQ(DorvGetCableQuality(node, &quality, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(quality, 99u);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kCoreAnalog), 0u);
        faults.Clear();
        TearDown();
    }
}

TEST_F(DulmeCableTest, PortOfNeitherKindKeepsItsQuality)
{
    // The ZV59's 10GBASE-T port: a ratio can be measured, but the layer is
    // neither direct-attach, backplane nor optical.
    Start(kEmX, "  setting phy tn\n  setting serdes-mse 1000\n  setting serdes-rx-height 60\n");
    _ADAPTER_NODE *node = Open(kEmX);
    Model(kEmX).registers().Poke(kLinks, 0x40000000u | 3u << 28 | 0x1000u);
    u64 layers = 0;
    ZelGetSupportedPhysicalLayerType(node->AdapterHandle, &layers);
    ASSERT_EQ(layers & 0x2878, 0u);
    u32 quality = 99;
    _DORV_CABLE_QUALITY_RESULT record = {};
    EXPECT_EQ(_DorvDulmeGetCableQualitySerialLink(node, &quality, &record), ZEL_SUCCESS);
    EXPECT_EQ(quality, 99u);
    EXPECT_EQ(record.Status, 5u);
}

TEST_F(DulmeCableTest, NoLinkOrZeroReadings)
{
    const struct {
        u32 mse, amplitude;
        bool up;
        STATUS_CODE answer;
    } rows[] = {
        {1000, 50, false, DORV_NO_LINK},
        {0, 50, true, IEEE_INVALID_MAC_REGISTER},
        {1000, 0, true, IEEE_INVALID_MAC_REGISTER},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer);
        _ADAPTER_NODE *node = SerialPort(row.mse, row.amplitude, row.up);
        u32 quality = 99;
        _DORV_CABLE_QUALITY_RESULT record = {};
        EXPECT_EQ(_DorvDulmeGetCableQualitySerialLink(node, &quality, &record), row.answer);
        EXPECT_EQ(quality, 99u);
        EXPECT_EQ(record.Status, 0u);
        TearDown();
    }
}

// The copper ports: ZV59 with the 10GBASE-T PHY (PHY type 2) or the Nerida
// PHY (type 3), WQ70 with its Nerida PHY (MAC type 0x30003, whose link is
// reset around the measurement).
constexpr u8 kZv59 = 0, kWq70 = 1;

class DulmeCopperCableTest : public zkt::test::DulmePortFixture {
protected:
    _ADAPTER_NODE *CopperPort(u8 device, const std::string &phy, const std::string &cable)
    {
        Start(device, "  setting phy " + phy + "\n" + cable);
        return Open(device);
    }
};

struct CopperCable {
    const char *name;
    const char *settings;
    STATUS_CODE answer;
    u32 quality, status, distance, faulty;
    u32 pairStatus[4], pairDistance[4];
};

// Measures the cable through the public entry and checks the result row.
void ExpectCable(_ADAPTER_NODE *node, const CopperCable &c)
{
    u32 quality = 77;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), c.answer);
    EXPECT_EQ(quality, c.quality);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.Distance, c.distance);
    EXPECT_EQ(result.FaultyPairs, c.faulty);
    for (u32 k = 0; k < 4; k++) {
        EXPECT_EQ(result.Pairs[k].PairStatus, c.pairStatus[k]) << k;
        EXPECT_EQ(result.Pairs[k].PairDistance, c.pairDistance[k]) << k;
    }
}

#define PAIRS(a, b, c, d) "  setting tdr-pairs " a "," b "," c "," d "\n"

TEST_F(DulmeCopperCableTest, TenGigabitCopperPhyCables)
{
    const CopperCable cables[] = {
        {"good", PAIRS("good", "good", "good", "good"), 0, 9, 0, 0, 0, {}, {}},
        // The nearest of the faults is the cable's; metres are the
        // decimetre words / 10.
        {"open and short", PAIRS("good", "open@20", "good", "short@12"), 0, 0, 1, 12, 2, {0, 2, 0, 1}, {0, 20, 0, 12}},
        {"mismatch reads good", PAIRS("mismatch@40", "good", "good", "good"), 0, 9, 0, 0, 0, {}, {}},
        {"never finishes", "  setting tdr-finish never\n", DORV_CABLE_DIAGNOSTIC_FAILURE, 77, 0, 300, 0, {}, {}},
    };
    for (const CopperCable &c : cables) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = CopperPort(kZv59, "tn", c.settings);
        ASSERT_EQ(node->TestTable.GetCableQuality, DorvCableQualitySlot<_DorvDulmeGetCableQuality>);
        const u32 phy_resets = Model(kZv59).phy().resets();
        ExpectCable(node, c);
        if (c.answer == ZEL_SUCCESS) {
            EXPECT_GT(Model(kZv59).phy().resets(), phy_resets) << "the PHY is reset after the measurement";
        }
        TearDown();
    }
}

TEST_F(DulmeCopperCableTest, NeridaPhyCables)
{
    // Words and pairs run pair D first: pair A's distance is word 3.
    const CopperCable cables[] = {
        {"good", PAIRS("good", "good", "good", "good"), 0, 9, 0, 0, 0, {}, {}},
        {"open and short", PAIRS("good", "open@20", "good", "short@12"), 0, 0, 1, 12, 2, {1, 0, 2, 0}, {12, 0, 20, 0}},
        // Codes 5 (mismatch) and 6 (busy) fail the check but are good pairs.
        {"mismatch and busy", PAIRS("mismatch@40", "busy", "good", "good"), 0, 9, 0, 0, 0, {}, {}},
        // A test error before any fault fails the measurement.
        {"test error first", PAIRS("good", "good", "good", "error"), DORV_CABLE_DIAGNOSTIC_FAILURE, 0, 3, 0, 1,
         {3, 0, 0, 0}, {0, 0, 0, 0}},
        // After a fault it is only that pair's status.
        {"test error after a short", PAIRS("error", "good", "good", "short@30"), 0, 0, 1, 30, 1, {1, 0, 0, 3},
         {30, 0, 0, 0}},
        // A fault farther than the starting distance is still the cable's.
        {"open beyond 100 m", PAIRS("open@150", "good", "good", "good"), 0, 0, 2, 150, 1, {0, 0, 0, 2},
         {0, 0, 0, 150}},
        {"never finishes", "  setting tdr-finish never\n", DORV_CABLE_DIAGNOSTIC_FAILURE, 77, 0, 100, 0, {}, {}},
    };
    for (const CopperCable &c : cables) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = CopperPort(kZv59, "aq", c.settings);
        ASSERT_EQ(node->TestTable.GetCableQuality, DorvCableQualitySlot<_DorvDulmeGetCableQualityAq>);
        ExpectCable(node, c);
        TearDown();
    }
}

// A PHY whose MDIO data cannot be read gives no measurement, on both PHYs: a
// failed read answers 0, an idle engine and a status without faults, which
// used to make the cable good.
TEST_F(DulmeCopperCableTest, APhyThatCannotBeReadIsNoGoodCable)
{
    constexpr u32 kMdioData = 0x4260;
    for (const char *phy : {"tn", "aq"}) {
        SCOPED_TRACE(phy);
        _ADAPTER_NODE *node = CopperPort(kZv59, phy, PAIRS("good", "good", "good", "good"));
        zkt::sim::Faults &faults = Model(kZv59).injected_faults();
        faults.FailRegisters(0, kMdioData, kMdioData, zkt::sim::Faults::Access::Read, 0xFFFFFFFFu);
        u32 quality = 77;
        _DORV_CABLE_QUALITY_RESULT result = {};
        EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), DORV_CABLE_DIAGNOSTIC_FAILURE);
        EXPECT_NE(quality, 9u);
        EXPECT_LT(faults.RegisterFaultsLeft(0, kMdioData), 0xFFFFFFFFu) << "the fault was not reached";
        faults.Clear();
        TearDown();
    }
}

TEST_F(DulmeCopperCableTest, Wq70ResetsItsLinkAroundTheMeasurement)
{
    _ADAPTER_NODE *node = CopperPort(kWq70, "aq", PAIRS("good", "good", "good", "good"));
    const u32 before = Model(kWq70).device_resets();
    u32 quality = 0;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(_DorvDulmeGetCableQualityAq(node, &quality, &result), ZEL_SUCCESS);
    EXPECT_EQ(quality, 9u);
    // Bit 3 of the control register before and after, besides the adapter
    // reset of the check itself.
    EXPECT_GE(Model(kWq70).device_resets() - before, 2u);
}

TEST(NeridaPairs, CodesOfTheStatusWord)
{
    const u16 words[4] = {10, 20, 30, 40};
    const struct {
        u16 status;
        STATUS_CODE answer;
        u32 quality, cable, distance, faulty;
    } rows[] = {
        {0x0000, 0, 9, 0, 0, 0},
        {0x5656, 0, 9, 0, 0, 0},                           // codes 5 and 6 only
        {0x7004, 0, 0, 1, 10, 2},                          // short at word 0, open at word 3: the short is nearer
        {0x0047, 0, 0, 2, 10, 2},                          // open at word 0 and short at word 1
        {0x0002, DORV_CABLE_DIAGNOSTIC_FAILURE, 0, 3, 10, 1}, // test error first
        {0x0307, 0, 0, 2, 10, 1},                          // open, then a test error at word 2
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        u32 quality = 77;
        _DORV_CABLE_QUALITY_RESULT result = {};
        result.Distance = 100;
        EXPECT_EQ(_DorvNeridaPairsToResult(row.status, words, &quality, &result), row.answer);
        EXPECT_EQ(quality, row.quality);
        EXPECT_EQ(result.Status, row.cable);
        EXPECT_EQ(result.Distance, row.distance);
        EXPECT_EQ(result.FaultyPairs, row.faulty);
    }
}

} // namespace
