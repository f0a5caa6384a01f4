// The Ravesk eye-height monitor on the simulated monitor and virtual clock:
// decoding of the result words, the quadratic fit against NumPy's, the run's
// sweeps and outputs, the register choice by port and variant, the start
// sequence's fields, the calibration read from firmware RAM, and that a run
// touches no other component's results.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "ehm_fit.h"
#include "json_writer.h"
#include "os_platform.h"
#include "os_process.h"
#include "rx_eye_ctrl_ravesk.h"
#include "sim/core/virtual_clock.h"
#include "sim/ravesk/ravesk_ehm.h"
#include "sim/ravesk/ravesk_fw_ram.h"
#include "tests/support/test_paths.h"
#include "tx_eq_test_support.h"

namespace {

using zkt::sim::RaveskEhmModel;

struct EhmAdapter : zkt::test::TxEqAdapter {
    // A MAC register the Ondel model's MAC device is told to fail fails
    // before the RAM window serves it.
    u32 ReadMac(u32 reg, u32 *value) override
    {
        u32 probe = 0;
        if (const u32 status = ondel.Read(zkt::sim::OndelSerdesModel::kMacDevice, reg, 31, 0, probe))
            return status;
        return ram.ReadMac(reg, *value) ? 0 : TxEqAdapter::ReadMac(reg, value);
    }
    u32 WriteMac(u32 reg, u32 value) override { return ram.WriteMac(reg, value) ? 0 : TxEqAdapter::WriteMac(reg, value); }
    zkt::sim::RaveskFirmwareRam ram;
};

_EHM_PARAMS Record(u32 polls, const std::string &format = "JSON", const std::string &results = "NONE")
{
    return {"NONE", results, format, polls, false, 50, 150, 13, 20, 100};
}

RxFifoStatus Sample(u32 level, double logError, u32 logNcb = 5, u32 nse = 10)
{
    RxFifoStatus s;
    s.level = level;
    s.log_error = static_cast<float>(logError);
    s.log_ncb = logNcb;
    s.nse = nse;
    return s;
}

class RxEyeCtrlRaveskTest : public ::testing::Test {
protected:
    RxEyeCtrlRaveskTest() { zel::os::SetClock(&clock_); }
    ~RxEyeCtrlRaveskTest() override { zel::os::SetClock(nullptr); }

    // The monitor of port 0 (page 0, set A).
    std::string Stored() { return adapter_.selectJsonObj(std::string("RX-EYE-CTRL-EHM"))->GetJsonString(); }

    zkt::sim::VirtualClock clock_;
    OutputCapture out_;
    EhmAdapter adapter_;
    RaveskEhmModel monitor_{adapter_.ravesk, clock_, 0, 0x4000};
};

TEST(RxFifoStatusTest, DecodesWordsAndCountsComparedBits)
{
    struct Case {
        u32 level, nse, logNcb, mantissa, offset;
    } const cases[] = {{0, 0, 0, 0, 0}, {511, 65535, 31, 3, 3}, {100, 7, 5, 1, 1}, {75, 1, 1, 2, 0}};
    for (const Case &c : cases) {
        RxFifoStatus s;
        s.addResult(RaveskEhmModel::Word(c.level, c.nse, c.logNcb, c.mantissa), c.offset, 0);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.nse, c.nse);
        EXPECT_EQ(s.log_ncb, c.logNcb);
        EXPECT_EQ(s.mantissa, c.mantissa);
        EXPECT_EQ(s.exponent, 13 + c.offset);
        const double ncb = std::ldexp(1.0 + c.mantissa / 4.0, static_cast<int>(13 + c.offset + c.logNcb));
        EXPECT_FLOAT_EQ(s.ncb, static_cast<float>(ncb)) << c.level;
        if (c.nse)
            EXPECT_NEAR(s.log_error, std::log10(c.nse / ncb), 1e-5);
        else
            EXPECT_TRUE(std::isinf(s.log_error) && s.log_error < 0);
    }
}

TEST(EhmFitTest, UsableSampleCountsAndFailures)
{
    OutputCapture out;
    // A parabola through the samples with a real -12 crossing.
    auto curve = [](double x) { return -0.002 * x * x + 0.1 * x - 2.0; };
    std::list<RxFifoStatus> eight, seven;
    for (u32 level = 100; level < 108; ++level)
        eight.push_back(Sample(level, curve(level)));
    seven = eight;
    seven.pop_back();
    // Eight usable samples fit; the crossing is where the curve is -12.
    const double fitted = FitEhmSamples(eight, {});
    const double a = -0.002, b = 0.1, c = -2.0 + 12;
    const double expected = std::min((-b + std::sqrt(b * b - 4 * a * c)) / (2 * a),
                                     (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a));
    // The samples hold single-precision ratios.
    EXPECT_NEAR(fitted, expected, 1e-2);
    // Seven, or eight with one not counted (log_ncb 0) or without errors
    // (nse 0, log10 of 0), are not enough; those samples are left out.
    auto noCount = eight, noErrors = eight;
    noCount.front().log_ncb = 0;
    noErrors.front().nse = 0;
    noErrors.front().log_error = -INFINITY;
    for (const auto *samples : {&seven, &noCount, &noErrors}) {
        out.Clear();
        EXPECT_EQ(FitEhmSamples(*samples, {}), 0.0);
        EXPECT_EQ(out.Text(), "Warning: Not enough data for fit\r\n");
    }
    // nse 0 beside eight usable samples: a finite crossing, not infinity.
    noErrors.push_back(Sample(108, curve(108)));
    EXPECT_TRUE(std::isfinite(FitEhmSamples(noErrors, {})));

    // Singular system (one level only) and a curve that never reaches -12:
    // a warning and crossing 0 instead of an infinite or NaN level.
    std::list<RxFifoStatus> oneLevel(8, Sample(90, -5)), flat;
    for (u32 level = 60; level < 68; ++level)
        flat.push_back(Sample(level, 0.001 * level * level));
    out.Clear();
    EXPECT_EQ(FitEhmSamples(oneLevel, {}), 0.0);
    EXPECT_EQ(out.Text(), "Warning: Divided by 0\r\nWarning: Fit failed: 0 0\r\n");
    out.Clear();
    EXPECT_EQ(FitEhmSamples(flat, {false, true}), 0.0);
    EXPECT_EQ(out.Text(), "Warning: Fit failed: 0.00 0.00\r\n");
}

// An error ratio that hardly changes over the sweep (a closed eye, a
// saturated monitor) fits a curve whose far root lies beyond any int: the
// truncated roots of the warning saturate instead of ending the agent.
TEST(EhmFitTest, FarRootOfANearlyFlatCurveIsWarnedSaturated)
{
    OutputCapture out;
    std::list<RxFifoStatus> samples;
    for (u32 level = 52; level < 150; ++level)
        samples.push_back(Sample(level, static_cast<float>(-1.07 + 1e-6 * level)));
    const double crossing = FitEhmSamples(samples, {});
    // The near root is the crossing, below 0, so the fit is reported failed.
    EXPECT_TRUE(std::isfinite(crossing) && crossing < 0) << crossing;
    const std::string text = out.Text();
    EXPECT_EQ(text.rfind("Warning: Fit failed: -", 0), 0u) << text;
    EXPECT_NE(text.find(" 2147483647\r\n"), std::string::npos) << text;
}

TEST_F(RxEyeCtrlRaveskTest, MeasuringRunAgreesWithNumpy)
{
    RxEyeCtrlRavesk eye(&adapter_);
    const u64 began = clock_.Peek();
    EXPECT_EQ(eye.runEhm(Record(7)), 0u);
    // Two sweeps of seven one-second polls and 200 ms of start waits each.
    EXPECT_EQ(clock_.Peek() - began >= 2 * 7200'000'000ull, true);
    EXPECT_LT(clock_.Peek() - began, 2 * 7200'000'000ull + 1'000'000ull);
    ASSERT_EQ(eye.negativeSamples().size(), 56u);
    ASSERT_EQ(eye.positiveSamples().size(), 56u);
    EXPECT_EQ(eye.negativeSamples().front().level, 150u);
    EXPECT_EQ(eye.positiveSamples().front().level, 50u);

    const std::string file = zkt::test::UniqueTempPath("ehm_samples");
    std::ofstream samples(file);
    samples.precision(17);
    for (const auto *side : {&eye.negativeSamples(), &eye.positiveSamples()}) {
        for (const RxFifoStatus &s : *side)
            if (s.log_ncb && s.nse)
                samples << s.level << ' ' << static_cast<double>(s.log_error) << ' ';
        samples << '\n';
    }
    samples.close();
    const std::string result = zkt::test::UniqueTempPath("ehm_samples.out");
    const std::string script = "import numpy as np\n"
                               "out = open('" + result + "', 'w')\n"
                               "for line in open('" + file + "'):\n"
                               "    v = np.array(line.split(), dtype=float)\n"
                               "    a, b, c = np.polyfit(v[0::2], v[1::2], 2)\n"
                               "    r = np.sqrt(b * b - 4 * a * (c + 12))\n"
                               "    print(repr(min((r - b) / (2 * a), (-b - r) / (2 * a))), file=out)\n";
    ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", {"-c", script}), 0);
    std::ifstream numbers(result);
    double negative = 0, positive = 0;
    numbers >> negative >> positive;
    EXPECT_NEAR(eye.negativeCrossing(), negative, std::fabs(negative) * 1e-9);
    EXPECT_NEAR(eye.positiveCrossing(), positive, std::fabs(positive) * 1e-9);
    // The model's eye reaches 10^-12 at 7.03 sigma inside its edge, below
    // the sampled levels.
    EXPECT_NEAR(eye.negativeCrossing(), monitor_.negative.height - 7.0345 * monitor_.negative.sigma, 2.0);
    EXPECT_NEAR(eye.positiveCrossing(), monitor_.positive.height - 7.0345 * monitor_.positive.sigma, 2.0);
    EXPECT_EQ(out_.Text().find("Fit failed"), std::string::npos);

    const std::string text = out_.Text();
    EXPECT_NE(text.find("start = 50 end = 150 min = 13 max = 20 err = 100 interval = 7\r\nNegative polling.......\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"10^-12 BER at Negative(mv)\":"), std::string::npos);
    EXPECT_NE(text.find("Positive polling.......\r\n"), std::string::npos);
    // Each plot is its own object under its name.
    const std::string stored = Stored();
    for (const char *plot : {"\"Negative Plot\":{", "\"Positive Plot\":{", "\"Negative Errors Plot\":{",
                             "\"Positive Errors Plot\":{", "\"CurveFit Values\":{"})
        EXPECT_NE(stored.find(plot), std::string::npos) << plot;
    std::string compact;
    EXPECT_EQ(json_check::Parse(stored, &compact), 0) << stored;
}

TEST_F(RxEyeCtrlRaveskTest, NoPollsAndResultOutputs)
{
    RxEyeCtrlRavesk eye(&adapter_);
    EXPECT_EQ(eye.runEhm(Record(0)), 0u);
    const std::string text = out_.Text();
    EXPECT_EQ(text.find("Warning: Not enough data for fit\r\n", text.find("Warning: Not enough data for fit\r\n") + 1) !=
                  std::string::npos,
              true);
    EXPECT_EQ(eye.negativeCrossing(), 0.0);
    EXPECT_EQ(eye.positiveCrossing(), 0.0);
    std::string compact;
    ASSERT_EQ(json_check::Parse(Stored(), &compact), 0);
    EXPECT_EQ(compact, "{\"Negative Plot\":{},\"Positive Plot\":{},\"Negative Errors Plot\":{},"
                       "\"Positive Errors Plot\":{},\"CurveFit Values\":{\"10^-12 BER at Negative(mv)\":0,"
                       "\"10^-12 BER at Positive(mv)\":0}}");

    // A short measurement, then results-only runs in each format.
    EXPECT_EQ(eye.runEhm(Record(1)), 0u);
    ASSERT_EQ(eye.negativeSamples().size(), 8u);
    struct Case {
        const char *format, *selector;
        std::string expectedStart;
    } const cases[] = {
        {"HUMAN", "NEG", "Negative Results:\r\nMon_level = 150 Log_error = "},
        {"HUMAN", "POS-E", "Positive Errors:\r\nMon_level = 50 nse = "},
        {"HUMAN", "NEG-CF", "10^-12 BER at Negative(mv): "},
        {"JSON", "VTQM-TOOLS", "-150,"},
        {"HUMAN", "VTQM-TOOLS", ""},
        {"human", "NEG", "{\r\n    \"-150\":"},
        {"", "POS-CF", "{\r\n    \"10^-12 BER at Positive(mv)\":"},
        {"HUMAN", "OTHER", ""},
        {"JSON", "OTHER", ""},
    };
    for (const Case &c : cases) {
        out_.Clear();
        EXPECT_EQ(eye.runEhm(Record(0, c.format, c.selector)), 0u);
        EXPECT_EQ(out_.Text().substr(0, c.expectedStart.size()), c.expectedStart) << c.format << c.selector;
        if (c.expectedStart.empty()) {
            EXPECT_EQ(out_.Text(), "") << c.format << c.selector;
        }
    }
    // VTQM-TOOLS: negatives in order, then positives reversed.
    out_.Clear();
    eye.runEhm(Record(0, "JSON", "VTQM-TOOLS"));
    std::vector<std::string> lines;
    std::istringstream text2(out_.Text());
    for (std::string line; std::getline(text2, line);)
        lines.push_back(line.substr(0, line.find(',')));
    const std::vector<std::string> levels = {"-150", "-149", "-148", "-147", "-146", "-145", "-144", "-143",
                                             "57",   "56",   "55",   "54",   "53",   "52",   "51",   "50"};
    EXPECT_EQ(lines, levels);
    out_.Clear();
    eye.runEhm(Record(0, "JSON", "VTQM-TOOLS-JSON"));
    EXPECT_NE(out_.Text().find("\"MON_LEVEL\":[-150,-149,"), std::string::npos) << out_.Text();
    EXPECT_NE(out_.Text().find(",51,50]"), std::string::npos);
}

TEST_F(RxEyeCtrlRaveskTest, MoncalRunRestartsAutonegotiationAndKeepsSamples)
{
    RxEyeCtrlRavesk eye(&adapter_);
    eye.runEhm(Record(1));
    JSONWriter &other = *new JSONWriter("OTHER-COMPONENT");
    adapter_.addJsonObj(&other);
    other.AddKeyValue("KEPT", 1u);
    adapter_.getJsonObjectList().front()->AddKeyValue("FIRST", 2u);
    const u64 began = clock_.Peek();
    out_.Clear();
    _EHM_PARAMS moncal = Record(7);
    moncal.mode = "MONCAL";
    EXPECT_EQ(eye.runEhm(moncal), 0u);
    EXPECT_EQ(out_.Text(), "RESET MONCAL\r\nRESTART AUTONEG\r\n");
    EXPECT_EQ(clock_.Peek() - began >= 6'000'000'000ull, true);
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x420C) >> 31, 1u);
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x4F14) >> 30 & 1, 0u);
    EXPECT_EQ(eye.negativeSamples().size(), 8u);
    EXPECT_EQ(Stored(), "{\r\n}");
    // Other components' results, and the adapter's first object, stay.
    EXPECT_NE(other.GetJsonString().find("KEPT"), std::string::npos);
    EXPECT_NE(adapter_.getJsonObjectList().front()->GetJsonString().find("FIRST"), std::string::npos);
    eye.runEhm(Record(0, "JSON", "NEG"));
    EXPECT_NE(adapter_.getJsonObjectList().front()->GetJsonString().find("FIRST"), std::string::npos);
}

// A monitor register that cannot be read or written ends the run with the
// access's status: a sweep of a monitor that never answered has no eye, and
// reporting crossings of 0 with success would pass off a failure as a
// measurement. The polling stops at the failure, the monitor is still
// switched off, and nothing is printed or stored.
TEST_F(RxEyeCtrlRaveskTest, AFailingMonitorAccessEndsTheRunWithItsStatus)
{
    struct Case {
        const char *why;
        bool mlw, write;
        u32 offset;
        const char *mode;
        u64 longestMs;
    } const cases[] = {
        {"FIFO status unreadable", false, false, 0x4F20, "NONE", 1300},
        {"start sequence refused", false, true, 0x4EA4, "NONE", 300},
        {"by port, FIFO data unreadable", true, false, 0x4F30, "NONE", 1300},
        {"calibration reset refused", false, true, 0x4F14, "MONCAL", 6100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EhmAdapter adapter;
        RaveskEhmModel monitor{adapter.ravesk, clock_, 0, 0x4000};
        std::unique_ptr<RxEyeCtrlRavesk> eye(c.mlw ? new RxEyeCtrlRavesk73MLW(&adapter)
                                                   : new RxEyeCtrlRavesk(&adapter));
        ASSERT_EQ(eye->runEhm(Record(2)), 0u) << "the monitor answers before the fault";
        if (c.write)
            adapter.ravesk.FailWrites(0, c.offset, ZEL_HARDWARE_FAILURE);
        else
            adapter.ravesk.FailReads(0, c.offset, ZEL_HARDWARE_FAILURE);
        out_.Clear();
        _EHM_PARAMS record = Record(7);
        record.mode = c.mode;
        const u64 began = clock_.Peek();
        EXPECT_EQ(eye->runEhm(record), ZEL_HARDWARE_FAILURE);
        EXPECT_LE(clock_.Peek() - began, c.longestMs * 1'000'000ull);
        EXPECT_EQ(out_.Text().find("BER at"), std::string::npos) << out_.Text();
        EXPECT_EQ(adapter.selectJsonObj(std::string("RX-EYE-CTRL-EHM"))->GetJsonString(), "{\r\n}");
        if (std::string(c.mode) == "NONE") {
            EXPECT_EQ(adapter.ravesk.Peek(0, 0x4F14) >> 30 & 1, 0u) << "switched off";
        }
        adapter.ravesk.FailReads(0, c.offset, 0);
        adapter.ravesk.FailWrites(0, c.offset, 0);
        // The next run starts without the old failure.
        EXPECT_EQ(eye->runEhm(Record(0)), 0u);
    }
}

TEST_F(RxEyeCtrlRaveskTest, RegisterSetsPagesAndFields)
{
    struct Case {
        u32 port;
        bool mlw;
        u32 device, control;
    } const cases[] = {{0, false, 0, 0x4F14}, {1, false, 0, 0x8F14}, {2, false, 1, 0x4F14},
                       {3, false, 1, 0x8F14}, {3, true, 3, 0x4F14}, {1, true, 1, 0x4F14}};
    for (const Case &c : cases) {
        adapter_.phyPort = c.port;
        std::unique_ptr<RxEyeCtrlRavesk> eye(c.mlw ? new RxEyeCtrlRavesk73MLW(&adapter_)
                                                   : new RxEyeCtrlRavesk(&adapter_));
        eye->initEhm();
        adapter_.ravesk.ClearLog();
        // Values wider than their fields are cut, never spilling over.
        eye->startEhm(0x3FF, 0x2FF, 13, 0x3F, 0x1FFFF);
        for (const auto &w : adapter_.ravesk.writes())
            EXPECT_EQ(w.device, c.device) << c.port;
        const u32 control = adapter_.ravesk.Peek(c.device, c.control);
        EXPECT_EQ(control >> 10 & 3, 1u) << c.port;       // min 13: its two low bits
        EXPECT_EQ(control >> 5 & 0x1F, 0x1Fu);
        EXPECT_EQ(control >> 12 & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(control & 1, 0u);                        // first above second
        EXPECT_EQ(control >> 28 & 1, 0u);
        EXPECT_EQ(control >> 30 & 3, 1u);                  // enabled, bit 31 untouched
        EXPECT_EQ(adapter_.ravesk.Peek(c.device, c.control + 8), 0x1FFu << 9 | 0xFFu);
        for (auto reg : {adapter_.ravesk.writes().front(), adapter_.ravesk.writes().back()})
            EXPECT_EQ(reg.offset & 0xF000, c.control & 0xF000);
        adapter_.ravesk.Reset();
    }
}

TEST_F(RxEyeCtrlRaveskTest, CalibrationFromFirmwareRam)
{
    adapter_.phyPort = 1;
    RxEyeCtrlRavesk73 eye(&adapter_);
    adapter_.ravesk.Poke(0, 0x905C, 0x1000);
    adapter_.ram.Store(0x1018, 0x100);   // stride
    adapter_.ram.Store(0x1014, 0x2000);  // first lane block
    for (u32 i = 0; i < 21; ++i)
        adapter_.ram.Store(0x2100 + 4 * i, (i == 0 ? 0x1FFu : i) | (i == 1 ? 0x1F6u : 25u) << 16);
    EXPECT_EQ(eye.getCalibrationData(), 0u);
    ASSERT_EQ(eye.calibration().size(), 21u);
    EXPECT_EQ(eye.calibration().front().first, -1);
    EXPECT_FLOAT_EQ(eye.calibration().front().second, 0.025f);
    EXPECT_FLOAT_EQ(std::next(eye.calibration().begin())->second, -0.010f);
    out_.Clear();
    eye.runEhm(Record(0, "JSON", "MONCAL-DATA"));
    EXPECT_EQ(out_.Text().substr(0, 23), "mon,slc\r\n-1,0.025\r\n1,-0");
    EXPECT_EQ(out_.Text().find("Warning"), std::string::npos);
    // More than five zero monitor values: not usable.
    for (u32 i = 0; i < 21; ++i)
        adapter_.ram.Store(0x2100 + 4 * i, i < 6 ? 0 : 1);
    eye.getCalibrationData();
    out_.Clear();
    eye.runEhm(Record(0, "JSON", "MONCAL-DATA"));
    EXPECT_NE(out_.Text().find("Warning:MonCal Data is not available\r\n"), std::string::npos);

    // A pointer or a RAM word that cannot be read: its status, and no table
    // read from wherever the failed read pointed.
    for (u32 i = 0; i < 21; ++i)
        adapter_.ram.Store(0x2100 + 4 * i, 1);
    adapter_.ravesk.FailReads(0, 0x905C, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(eye.getCalibrationData(), ZEL_HARDWARE_FAILURE);
    EXPECT_TRUE(eye.calibration().empty());
    adapter_.ravesk.FailReads(0, 0x905C, 0);
    adapter_.ondel.FailReads(zkt::sim::OndelSerdesModel::kMacDevice, 0x83248, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(eye.getCalibrationData(), ZEL_HARDWARE_FAILURE);
    EXPECT_TRUE(eye.calibration().empty());
    out_.Clear();
    eye.runEhm(Record(0, "JSON", "MONCAL-DATA"));
    EXPECT_EQ(out_.Text(), "mon,slc\r\nWarning:MonCal Data is not available\r\n");
    adapter_.ondel.FailReads(zkt::sim::OndelSerdesModel::kMacDevice, 0x83248, 0);
    EXPECT_EQ(eye.getCalibrationData(), 0u);
    EXPECT_EQ(eye.calibration().size(), 21u);
}

} // namespace

namespace {

TEST_F(RxEyeCtrlRaveskTest, StartSequenceAndPolls)
{
    RxEyeCtrlRavesk eye(&adapter_);
    eye.initEhm();
    adapter_.ravesk.ClearLog();
    eye.startEhm(50, 60, 13, 20, 100);
    using W = std::tuple<u32, u32, u32, u32>;  // offset, msb, lsb, value
    const std::vector<W> expected = {
        {0x4E50, 2, 0, 3},   {0x4EA4, 31, 0, 0x30880000}, {0x4A00, 3, 3, 0},   {0x4A00, 5, 5, 0},
        {0x4A00, 9, 9, 0},   {0x4A00, 11, 11, 0},         {0x4010, 3, 3, 1},   {0x4010, 4, 4, 1},
        {0x4A04, 8, 8, 1},   {0x4F1C, 17, 9, 0},          {0x4F1C, 17, 9, 50}, {0x4F1C, 8, 0, 0},
        {0x4F1C, 8, 0, 60},  {0x4F14, 0, 0, 1},           {0x4F14, 9, 5, 20},  {0x4F14, 11, 10, 1},
        {0x5A60, 9, 9, 1},   {0x4F14, 28, 28, 0},         {0x4F14, 27, 12, 100}, {0x4F14, 30, 30, 0},
        {0x4F14, 30, 30, 1},
    };
    std::vector<W> writes;
    for (const auto &w : adapter_.ravesk.writes())
        writes.emplace_back(w.offset, w.msb, w.lsb, w.value);
    EXPECT_EQ(writes, expected);

    // Before the monitor delivered anything: nothing is read or popped.
    adapter_.ravesk.ClearLog();
    const u32 reads = adapter_.ravesk.reads();
    EXPECT_EQ(eye.pollEhm(), 0u);
    EXPECT_EQ(adapter_.ravesk.reads(), reads + 1);
    EXPECT_TRUE(adapter_.ravesk.writes().empty());
    // Three words in the FIFO: all eight registers are read and popped; the
    // five empty ones stand as level 0 without a count, outside the fit.
    clock_.Advance(3 * monitor_.word_ns);
    EXPECT_EQ(eye.pollEhm(), 0u);
    EXPECT_EQ(adapter_.ravesk.writes().size(), 8u);
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x4F20) >> 20 & 7, 0u);
    // The sweep's eleven levels end at the second one with the done bit.
    clock_.Advance(20 * monitor_.word_ns);
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x4F20), 1u << 18 | 1u);
    EXPECT_EQ(eye.pollEhm(), 0u);
    clock_.Advance(20 * monitor_.word_ns);
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x4F20), 1u);
    EXPECT_EQ(monitor_.produced(), 11u);
}

TEST_F(RxEyeCtrlRaveskTest, MlwVariantReportsByPortWithRealRoots)
{
    adapter_.phyPort = 1;
    RaveskEhmModel byPort(adapter_.ravesk, clock_, 1, 0x4000);
    // An eye so open that most levels see no error: those samples stay in
    // the lists but out of the fit, and too few remain for it.
    byPort.negative = byPort.positive = {160.0, 2.0};
    RxEyeCtrlRavesk73MLW eye(&adapter_);
    _EHM_PARAMS record = Record(2);
    record.verbose = true;
    EXPECT_EQ(eye.runEhm(record), 0u);
    const std::string text = out_.Text();
    EXPECT_EQ(text.find("(Port = 1)\r\ninitEhm\r\n"), text.find("Output Format: JSON\r\n") + 21) << text;
    EXPECT_EQ(text.find("(Page = "), std::string::npos);
    EXPECT_NE(text.find("stopEhm()\r\n"), std::string::npos);
    EXPECT_NE(text.find("level=150 nse="), std::string::npos);
    EXPECT_EQ(eye.negativeSamples().size(), 16u);
    EXPECT_EQ(eye.negativeSamples().back().nse, 0u);
    EXPECT_NE(text.find("Warning: Not enough data for fit\r\n"), std::string::npos);
    EXPECT_EQ(eye.negativeCrossing(), 0.0);
    // Only the port's own block was touched.
    EXPECT_EQ(adapter_.ravesk.Peek(0, 0x4F14), 0u);
    EXPECT_EQ(adapter_.ravesk.Peek(1, 0x4F14) >> 30 & 1, 0u);
}

} // namespace

namespace {

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// DEBUG:ON adds the trace of each step; every line of the quiet run still
// comes once and in its order, and the results stored are the same. The
// progress line of a sweep ("Negative polling" and a dot a poll) is the one
// the trace lines break up: its words come once.
TEST_F(RxEyeCtrlRaveskTest, DebugRunKeepsEveryLineOfTheQuietRun)
{
    for (const char *format : {"JSON", "HUMAN"}) {
        for (const char *results : {"NONE", "NEG", "POS-E", "NEG-CF"}) {
            SCOPED_TRACE(std::string(format) + " " + results);
            EhmAdapter quietAdapter, debugAdapter;
            RaveskEhmModel quietModel{quietAdapter.ravesk, clock_, 0, 0x4000};
            RaveskEhmModel debugModel{debugAdapter.ravesk, clock_, 0, 0x4000};
            RxEyeCtrlRavesk quiet(&quietAdapter), debug(&debugAdapter);
            out_.Clear();
            ASSERT_EQ(quiet.runEhm(Record(2, format, results)), 0u);
            const std::string quietText = out_.Text();
            const std::vector<std::string> quietLines = Lines(quietText);
            out_.Clear();
            _EHM_PARAMS record = Record(2, format, results);
            record.verbose = true;
            ASSERT_EQ(debug.runEhm(record), 0u);
            const std::string debugText = out_.Text();
            const std::vector<std::string> debugLines = Lines(debugText);
            EXPECT_GE(debugLines.size(), quietLines.size());
            const auto count = [](const std::string &text, const std::string &part) {
                size_t n = 0;
                for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
                    n++;
                return n;
            };
            for (const std::string progress : {"Negative polling", "Positive polling"})
                EXPECT_EQ(count(debugText, progress), count(quietText, progress)) << progress;
            size_t at = 0;
            for (const std::string &line : quietLines) {
                if (line.find(" polling") != std::string::npos)
                    continue;
                while (at < debugLines.size() && debugLines[at] != line)
                    at++;
                ASSERT_LT(at, debugLines.size()) << "lost or out of order: " << line;
                at++;
            }
            EXPECT_EQ(quiet.negativeSamples().size(), debug.negativeSamples().size());
            EXPECT_EQ(quiet.negativeCrossing(), debug.negativeCrossing());
            EXPECT_EQ(quiet.positiveCrossing(), debug.positiveCrossing());
            EXPECT_EQ(quietAdapter.selectJsonObj(std::string("RX-EYE-CTRL-EHM"))->GetJsonString(),
                      debugAdapter.selectJsonObj(std::string("RX-EYE-CTRL-EHM"))->GetJsonString());
        }
    }
}

} // namespace
