// Adapter_Brenmoor's PCIe equalisation on a simulated 40-gigabit function:
// lane texts, the TXFFE sets with CM1 and C1 negative and the final set by
// the forced bit, the forced coefficients under the sum limit and the
// operator's coefficient texts, presets on both sides (lane halves of the
// root port's Secondary PCI Express capability), signal detect, VGA and
// CTLE keys, the VOM figure from the eighth and ninth rounds, and the two
// lane reports.
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "json_writer.h"
#include "sim/core/machine.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

class BrenmoorPcieEqTest : public BrenmoorFamilyTest {
protected:
    static constexpr u32 kAnalog = zkt::sim::BrenmoorHssModel::kAnalog;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        ClearLogs();
    }
    zkt::sim::OndelPcieCore &core() { return model().windows().lcb(); }
    zkt::sim::BrenmoorHssModel &analog() { return model().windows().serdes(); }
    void ClearLogs()
    {
        core().ClearLog();
        analog().ClearLog();
    }
    // Analog writes to PCIe lanes since the logs were cleared.
    size_t AnalogWrites()
    {
        size_t count = 0;
        for (const auto &write : analog().writes())
            count += write.device == kAnalog;
        return count;
    }
    u32 Forced(u32 lane) { return analog().Peek(kAnalog, lane << 12 | 0x114); }
    void SetForced(u32 lane, u32 value) { analog().Poke(kAnalog, lane << 12 | 0x114, value); }
    static u32 Layout(u32 cm1, u32 c0, u32 c1) { return cm1 << 12 | c0 << 6 | c1; }
    zkt::sim::SimFunction &port() { return *zkt::sim::Current()->Function("0005:00:1c.0"); }
    // The pieces appear in the text in this order.
    static void ExpectInOrder(const std::string &text, const std::vector<std::string> &pieces)
    {
        size_t at = 0;
        for (const std::string &piece : pieces) {
            const size_t found = text.find(piece, at);
            ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
            at = found + piece.size();
        }
    }
};

TEST_F(BrenmoorPcieEqTest, LaneTexts)
{
    for (const char *lane : {"8", "", "x", "-1", " 3"}) {
        JSONWriter json;
        std::string text = "kept";
        EXPECT_EQ(adapter_->GetPCIeTxFFEValues(lane, json), 1u) << lane;
        EXPECT_EQ(adapter_->PCIeTXFFEForce(lane, 1, 1, 1), 1u) << lane;
        EXPECT_EQ(adapter_->PCIeEnableForcedTXFFE(lane, true), 1u) << lane;
        EXPECT_EQ(adapter_->PcieRxGetVOM(lane, text), 1u) << lane;
        EXPECT_EQ(adapter_->PCIeTxGetStatus(lane, text), 1u) << lane;
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(json.GetJsonString(), JSONWriter().GetJsonString()) << lane;
    }
    EXPECT_EQ(AnalogWrites(), 0u);
    EXPECT_TRUE(core().writes().empty());
    // "07" is lane 7 here; the operator's command takes one digit only.
    EXPECT_EQ(adapter_->PCIeEnableForcedTXFFE("07", true), 0u);
    EXPECT_EQ(Forced(7), 1u << 18);
    EXPECT_EQ(adapter_->SetPCIeTXFFEForce("07", "C0:40", "NONE", "NONE"), 1u);
    EXPECT_EQ(Forced(7), 1u << 18);
}

TEST_F(BrenmoorPcieEqTest, NegotiatedForcedAndFinalCoefficients)
{
    core().Poke(0, 0x7580 + 4 * 3, Layout(5, 40, 10));
    core().Poke(0, 0x75C0 + 4 * 3, Layout(7, 30, 2));
    for (bool forced : {false, true}) {
        SetForced(3, Layout(1, 50, 12) | (forced ? 1u << 18 : 0));
        JSONWriter json;
        ASSERT_EQ(adapter_->GetPCIeTxFFEValues("3", json), 0u);
        ASSERT_EQ(adapter_->GetPCIePartnerTxFFEValues("3", json), 0u);
        ExpectInOrder(json.GetJsonString(),
                      {"\"NEGOTIATED-CM1\":-5", "\"NEGOTIATED-C0\":40", "\"NEGOTIATED-C1\":-10", "\"FORCED-CM1\":-1",
                       "\"FORCED-C0\":50", "\"FORCED-C1\":-12",
                       forced ? "\"FINAL-CM1\":-1" : "\"FINAL-CM1\":-5", forced ? "\"FINAL-C0\":50" : "\"FINAL-C0\":40",
                       forced ? "\"FINAL-C1\":-12" : "\"FINAL-C1\":-10",
                       forced ? "\"IS-FORCED-TXFFE\":true" : "\"IS-FORCED-TXFFE\":false", "\"PARTNER-CM1\":-7",
                       "\"PARTNER-C0\":30", "\"PARTNER-C1\":-2"});
    }
}

TEST_F(BrenmoorPcieEqTest, ForcedCoefficientsStayWithinTheSum)
{
    const struct {
        u32 before;
        i8 cm1, c0, c1;
        u32 status, after;
    } cases[] = {
        {Layout(10, 40, 10), 20, -1, -1, 1, Layout(10, 40, 10)}, // 20 + 40 + 10 = 70: nothing written
        {Layout(10, 40, 10), 13, -1, -1, 0, Layout(13, 40, 10)}, // sum 63
        {Layout(10, 40, 10), 0, 60, 125, 1, Layout(0, 40, 10)},  // CM1 written, then C0 refused
        {Layout(10, 40, 10) | 1u << 18, 3, 30, 5, 0, Layout(3, 30, 5) | 1u << 18},
        {Layout(30, 30, 30), 1, 1, 1, 1, Layout(30, 30, 30)}, // already above the limit
        {Layout(0, 0, 0), 125, 125, 125, 0, Layout(0, 0, 0)},
    };
    for (const auto &c : cases) {
        SetForced(2, c.before);
        ClearLogs();
        EXPECT_EQ(adapter_->PCIeTXFFEForce("2", c.cm1, c.c0, c.c1), c.status) << int(c.cm1) << "," << int(c.c0);
        EXPECT_EQ(Forced(2), c.after) << int(c.cm1) << "," << int(c.c0);
        if (c.after == c.before) {
            EXPECT_EQ(AnalogWrites(), 0u) << int(c.cm1) << "," << int(c.c0);
        }
    }
}

TEST_F(BrenmoorPcieEqTest, OperatorCoefficientTexts)
{
    const struct {
        const char *lane, *first, *second, *third;
        u32 status, after;
    } cases[] = {
        {"3", "CM1:-10", "C0:40", "NONE", 0, Layout(10, 40, 1)},
        {"3", "NONE", "NONE", "NONE", 0, Layout(2, 20, 1)},
        {"3", "CM1:0", "C1:-63", "C0:0", 0, Layout(0, 0, 63)},
        {"3", "CM1:-63", "NONE", "NONE", 1, Layout(2, 20, 1)}, // checked against the C0 and C1 it finds
        {"3", "C0:1", "C0:30", "NONE", 0, Layout(2, 30, 1)}, // a later text with the same key wins
        {"3", "::C1::-4:", "", "C0", 0, Layout(2, 20, 4)},  // empty pieces dropped; a key alone sets nothing
        {"3", "CM1:10", "NONE", "NONE", 1, Layout(2, 20, 1)}, // positive pre-cursor
        {"3", "CM1:-64", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"3", "C0:64", "NONE", "NONE", 1, Layout(2, 20, 1)},
        // Numbers past the range and trailing characters are refused, not
        // taken modulo 256 (-319 would pass as -63) or cut at the letter.
        {"3", "CM1:-319", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"3", "C0:40x", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"3", "C0:-", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"8", "C0:40", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"x", "C0:40", "NONE", "NONE", 1, Layout(2, 20, 1)},
        {"3", "C0:40", "CM1:-30", "NONE", 1, Layout(30, 20, 1)}, // CM1 written, C0 then over the sum
    };
    for (const auto &c : cases) {
        SetForced(3, Layout(2, 20, 1));
        EXPECT_EQ(adapter_->SetPCIeTXFFEForce(c.lane, c.first, c.second, c.third), c.status)
            << c.lane << " " << c.first << " " << c.second << " " << c.third;
        EXPECT_EQ(Forced(3), c.after) << c.lane << " " << c.first << " " << c.second << " " << c.third;
    }
}

TEST_F(BrenmoorPcieEqTest, PresetsOnBothSides)
{
    const u16 secondary = port().config().FindExtendedCapability(0x0019);
    ASSERT_NE(secondary, 0);
    core().Poke(0, 0x320C + 2 * 3, 0x0900);
    core().Poke(0, 0x320C + 2 * 2, 0xF0FF); // only bits 11:8
    port().config().Set(secondary + 0x0C + 2 * 2, 4, 0x00050004); // lanes 2 and 3
    for (const auto &[lane, own, partner] : std::vector<std::tuple<const char *, const char *, const char *>>{
             {"3", "\"PRESET-TXFFE\":9", "\"PARTNER-PRESET-TXFFE\":5"},
             {"2", "\"PRESET-TXFFE\":0", "\"PARTNER-PRESET-TXFFE\":4"}}) {
        JSONWriter json;
        ASSERT_EQ(adapter_->GetPCIePresetValues(lane, json), 0u);
        ASSERT_EQ(adapter_->GetPCIePartnerPresetValues(lane, json), 0u);
        ExpectInOrder(json.GetJsonString(), {own, partner});
    }
    // Without a Secondary PCI Express capability the partner's preset is 0.
    port().config().Set(0x100, 4, port().config().Get(0x100, 4) & 0xFFFFF);
    JSONWriter json;
    ASSERT_EQ(adapter_->GetPCIePartnerPresetValues("3", json), 0u);
    ExpectInOrder(json.GetJsonString(), {"\"PARTNER-PRESET-TXFFE\":0"});
}

TEST_F(BrenmoorPcieEqTest, ReceiverDetectVgaAndCtle)
{
    core().Poke(0, 0x7168, 1u << 3);
    for (const char *lane : {"0", "3", "7"}) {
        JSONWriter json;
        ASSERT_EQ(adapter_->PCIeGetRxDetect(lane, json), 0u);
        ExpectInOrder(json.GetJsonString(),
                      {std::string("\"SIGNAL-DETECT\":") + (std::string(lane) == "3" ? "true" : "false")});
    }
    // VGA: gain 1 = 0x15, gain 1 stable, even gain 2 = 0x22, odd = 0x33,
    // short channel, state 5, gain 2 stable, even stable, odd clear.
    const u32 vga = 0x15 | 1u << 8 | 0x22u << 9 | 0x33u << 17 | 1u << 25 | 5u << 26 | 1u << 29 | 1u << 30;
    analog().Poke(kAnalog, 0x1000 | 0x7F4, vga);
    JSONWriter common, even, odd;
    ASSERT_EQ(adapter_->PCIeRxGetVGA("1", common, even, odd), 0u);
    ExpectInOrder(common.GetJsonString(), {"\"VGA-GAIN-1\":21", "\"VGA-GAIN-1-STABLE\":1", "\"VGA-GAIN-2-STABLE\":1",
                                           "\"VGA-SHORT-CH\":1", "\"VGA-FSM-STATE\":5"});
    ExpectInOrder(even.GetJsonString(), {"\"VGA-GAIN-2\":34", "\"VGA-2-STABLE\":1"});
    ExpectInOrder(odd.GetJsonString(), {"\"VGA-GAIN-2\":51", "\"VGA-2-STABLE\":0"});

    // CTLE: the short channel from either register also sets the bypass.
    const struct {
        u32 vga, channel, tuning, lowPass;
        std::vector<std::string> keys;
    } cases[] = {
        {0, 0, 0x1F3, 5u << 2, {"\"CTLE-SHORT-CH\":0", "\"CTLE-LPF-R1-SEL\":5", "\"CTLE-BP\":0", "\"CTLE-TUNE\":499"}},
        {1u << 25, 0, 0x10, 0, {"\"CTLE-SHORT-CH\":1", "\"CTLE-LPF-R1-SEL\":0", "\"CTLE-BP\":1", "\"CTLE-TUNE\":16"}},
        {0, 2, 0x400, 0x1C, {"\"CTLE-SHORT-CH\":1", "\"CTLE-LPF-R1-SEL\":7", "\"CTLE-BP\":1", "\"CTLE-TUNE\":0"}},
    };
    for (const auto &c : cases) {
        analog().Poke(kAnalog, 0x2000 | 0x7F4, c.vga);
        analog().Poke(kAnalog, 0x2000 | 0xA7C, c.channel);
        analog().Poke(kAnalog, 0x2000 | 0xA24, c.tuning);
        analog().Poke(kAnalog, 0x2000 | 0xA18, c.lowPass);
        JSONWriter json;
        ASSERT_EQ(adapter_->PCIeRxGetCtle("2", json), 0u);
        ExpectInOrder(json.GetJsonString(), c.keys);
    }
}

TEST_F(BrenmoorPcieEqTest, VomFromTheEighthAndNinthRounds)
{
    // Readings (0x630, 0x634) in steps of 1/8 above bit 8. Round 8: a = 48,
    // b = 8, f = (21 * 48 - 18 * 8) / 40 = 21.6, sample (21.6 - 40) * 40 / 3;
    // round 9 has a <= b and gives 0. Rounds out of the pair count nothing.
    auto reading = [](double value) { return static_cast<u32>(value * 8) << 8; };
    std::vector<std::pair<u32, u32>> readings(16, {reading(100), reading(1)});
    readings[7] = {reading(48), reading(8)};
    readings[8] = {reading(5), reading(5)};
    analog().pcieReadings = readings;
    analog().pcieSamples = 0;
    const u64 before = zkt::sim::Current()->clock.Peek();
    std::string json;
    ASSERT_EQ(adapter_->PcieRxGetVOM("4", json), 0u);
    EXPECT_GE(zkt::sim::Current()->clock.Peek() - before, 8000000000ull) << "sixteen rounds of 500 ms";
    const double expected = ((21.0 * 48 - 18.0 * 8) / 40 - 40) * 40 / 3 * 0.5;
    const size_t at = json.find("\"VOM\":");
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_NEAR(std::stod(json.substr(at + 6)), expected, 1e-3) << json;
    EXPECT_EQ(analog().Peek(kAnalog, 0x4000 | 0x664), 0x21060Fu);
    EXPECT_EQ(analog().Peek(kAnalog, 0x4000 | 0x638), 3u);
}

TEST_F(BrenmoorPcieEqTest, LaneReports)
{
    std::string tx;
    ASSERT_EQ(adapter_->PCIeTxGetStatus("1", tx), 0u);
    ExpectInOrder(tx, {"\"NEGOTIATED-CM1\"", "\"IS-FORCED-TXFFE\"", "\"PARTNER-CM1\"", "\"PARTNER-C1\"",
                       "\"PRESET-TXFFE\"", "\"PARTNER-PRESET-TXFFE\"", "\"FULL-SWING-COEFF\"",
                       "\"PARTNER-LOW-FREQ-COEFF\""});
    core().Poke(0, 0x7168, 0x2);
    std::string rx;
    ASSERT_EQ(adapter_->PcieRxGetStatus("1", rx), 0u);
    ExpectInOrder(rx, {"\"Common\":{", "\"SIGNAL-DETECT\":true", "\"Even-Bits\":{", "\"Odd-Bits\":{"});
}

} // namespace
