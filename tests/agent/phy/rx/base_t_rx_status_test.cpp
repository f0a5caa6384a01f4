// The copper receive-status components of the LDRV and TRVQ PHYs over a
// simulated LDRV PHY: margin, skew, power, PMD and polarity decodings, the
// pair texts refused, and where the TRVQ component's keys go.
#include <gtest/gtest.h>

#include "base_t_rx_status_variants.h"
#include "copper_test_support.h"
#include "tests/vendor/python_process.h"

namespace base_t_rx_status_test {

using zkt::test::CopperMdioAdapter;

// One key and value as the writer shows it.
std::string One(const std::string &pair)
{
    // The pair comes in already rendered, string quotes included. Every getter result is compared
    // with this whole object, so a key left over from an earlier getter fails the comparison as
    // surely as a wrong value does.
    return "{\r\n    " + pair + "\r\n}";
}

class CopperRxStatus : public ::testing::Test {
protected:
    CopperMdioAdapter adapter;
    // Declared after the adapter because it keeps the adapter's address: members are built in this
    // order and destroyed in reverse.
    BaseTRxStatusPhyLDRV ldrv{&adapter};
};

TEST_F(CopperRxStatus, MarginsOfEachForm)
{
    struct Case {
        u16 raw;
        const char *value;
    };
    // The margin is (raw - 0x8000) / 10: 0x8064 is 100 above and gives 10, 0x7FF6 is 10 below and
    // gives -1. A whole number shows no decimal, and a raw value out of range gives the quoted
    // text NA instead of a number.
    const Case cases[] = {{0x8064, "10"}, {0x8000, "0"}, {0x81FF, "51.1"}, {0x7FF6, "-1"},
                          {0x7FFF, "-0.1"}, {0x0000, "\"NA\""}, {0x9000, "\"NA\""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        // Pair 2 of the two margin blocks: the operating margins start at 0x85 for pair 0, so 0x85
        // + 2 = 0x87.
        adapter.phy.Poke(1, 0x87, c.raw);
        adapter.phy.Poke(1, 0x8B, c.raw);
        EXPECT_EQ(ldrv.GetSNROperatingMargin("2"), 0u);
        EXPECT_EQ(adapter.Json("RX-STATUS"), One(std::string("\"SNR-OP-MARGIN\":") + c.value));
        EXPECT_EQ(ldrv.GetSNRMinimumOperatingMargin("2"), 0u);
        EXPECT_EQ(adapter.Json("RX-STATUS"), One(std::string("\"SNR-MIN-OP-MARGIN\":") + c.value));
    }
}

// A PMA/PMD register the PHY cannot read: the getter answers the read's
// status with nothing written, where the failed read's 0xFFFF was decoded
// as a "NA" margin, a skew of 127, +19.9 dB, a detected signal or a
// reversed pair. Another pair's register still reads.
TEST_F(CopperRxStatus, ReadFailureIsTheReadsStatus)
{
    using Getter = u32 (BaseTRxStatusPhyLDRV::*)(std::string);
    using R = BaseTRxStatusPhyLDRV;
    // The margin and power rows name the register of that one pair. 0x0A and 0x82 hold a bit for
    // each pair, and 0x92 holds the skews of pairs 2 and 3.
    const struct {
        u16 reg;
        Getter get;
        const char *pair;
    } cases[] = {{0x87, &R::GetSNROperatingMargin, "2"}, {0x8B, &R::GetSNRMinimumOperatingMargin, "2"},
                 {0x92, &R::GetSkewDelay, "3"},          {0x90, &R::GetRxSignalPower, "3"},
                 {0x0A, &R::GetPMDSignal, "0"},          {0x82, &R::GetMDIPairPolarity, "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reg);
        // The key is the device number above the 16-bit register, 0x10087 for 1.0x87. Assigning
        // replaces the set, so one register at a time fails.
        adapter.phy.failing_reads = {1u << 16 | c.reg};
        EXPECT_EQ((ldrv.*c.get)(c.pair), CopperMdioAdapter::kReadFailed);
        EXPECT_EQ(adapter.Json("RX-STATUS"), "{\r\n}");
    }
    adapter.phy.failing_reads = {1u << 16 | 0x87};
    adapter.phy.Poke(1, 0x88, 0x8064);
    EXPECT_EQ(ldrv.GetSNROperatingMargin("3"), 0u);
    EXPECT_EQ(adapter.Json("RX-STATUS"), One("\"SNR-OP-MARGIN\":10"));
}

TEST_F(CopperRxStatus, SkewPowerSignalAndPolarity)
{
    // Pair A is the reference: nothing read or written.
    EXPECT_EQ(ldrv.GetSkewDelay("0"), 0u);
    EXPECT_EQ(adapter.Json("RX-STATUS"), "{\r\n}");
    // Each skew is one byte: pair 1 is the high byte of 0x91 (0x7F = 127), pair 2 the low byte of
    // 0x92 (0x34 = 52) and pair 3 its high byte (0x12 = 18).
    adapter.phy.Poke(1, 0x91, 0x7F00);
    adapter.phy.Poke(1, 0x92, 0x1234);
    const std::pair<const char *, const char *> skews[] = {{"1", "127"}, {"2", "52"}, {"3", "18"}};
    for (auto [pair, value] : skews) {
        EXPECT_EQ(ldrv.GetSkewDelay(pair), 0u);
        EXPECT_EQ(adapter.Json("RX-STATUS"), One(std::string("\"SKEW-DELAY-TO-PAIR-A\":") + value)) << pair;
    }

    // The power is (raw - 0x8000) * 20 / 32768 dB, cut to one decimal and not rounded: 0x8800
    // gives 1.25 and shows +1.2, 0xFFFF gives 19.999 and shows +19.9. The sign survives the cut,
    // so 0x7FFF shows -0.0.
    const std::pair<u16, const char *> powers[] = {
        {0x8800, "+1.2 dB"}, {0x6000, "-5.0 dB"}, {0x7FFF, "-0.0 dB"}, {0x8000, "+0.0 dB"}, {0x0000, "-20.0 dB"},
        {0xFFFF, "+19.9 dB"}};
    for (auto [raw, text] : powers) {
        adapter.phy.Poke(1, 0x8D + 3, raw);
        EXPECT_EQ(ldrv.GetRxSignalPower("3"), 0u);
        EXPECT_EQ(adapter.Json("RX-STATUS"), One(std::string("\"RX-SIGNAL-POWER\":\"") + text + "\"")) << raw;
    }

    // Signal detection of pair n is bit n + 1, so bit 3 belongs to pair 2 and pair 0 reads the
    // clear bit 1.
    adapter.phy.Poke(1, 0x0A, 1u << 3);
    EXPECT_EQ(ldrv.GetPMDSignal("2"), 0u);
    EXPECT_EQ(adapter.Json("RX-STATUS"), One("\"PMD-SIGNAL-DETECTED\":true"));
    EXPECT_EQ(ldrv.GetPMDSignal("0"), 0u);
    EXPECT_EQ(adapter.Json("RX-STATUS"), One("\"PMD-SIGNAL-DETECTED\":false"));
    // Polarity of pair n is bit 8 + n; a set bit means reversed.
    adapter.phy.Poke(1, 0x82, 1u << 9);
    EXPECT_EQ(ldrv.GetMDIPairPolarity("1"), 0u);
    EXPECT_EQ(adapter.Json("RX-STATUS"), One("\"POLARITY\":\"REVERSED\""));
    EXPECT_EQ(ldrv.GetMDIPairPolarity("03"), 0u) << "digits with the value 3";
    EXPECT_EQ(adapter.Json("RX-STATUS"), One("\"POLARITY\":\"NORMAL\""));
    // The LDRV PHY does not report PMD detection per pair this way.
    EXPECT_EQ(ldrv.GetPMDSignalDetected("0"), ZEL_NOT_IMPLEMENTED);
}

// The margin and power texts over a sweep of raw values, against python3's
// own computation with exact fractions.
TEST_F(CopperRxStatus, MarginAndPowerTextsMatchAnIndependentComputation)
{
    std::vector<std::string> raws;
    // The counter has to be wider than the register: after 65475 the next step is 65572, which a
    // 16-bit counter would wrap to 36 and never finish.
    for (u32 raw = 0; raw <= 0xFFFF; raw += 97)
        raws.push_back(std::to_string(raw));
    // Both sides of the margin's limits and of the zero point, which a stride of 97 can step over.
    for (u32 edge : {0x6FFFu, 0x7000u, 0x7FFFu, 0x8000u, 0x8001u, 0x81FFu, 0x8FFFu, 0x9000u, 0xFFFFu})
        raws.push_back(std::to_string(edge));
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("copper_rx_texts.py", raws, "tests/agent/phy/"));
    // Cuts out what lies between the first colon and the closing line, quotes included.
    auto value = [](const std::string &json) {
        const size_t colon = json.find(':');
        return json.substr(colon + 1, json.rfind("\r\n}") - colon - 1);
    };
    for (const std::string &raw : raws) {
        const u16 v = (u16)std::stoul(raw);
        adapter.phy.Poke(1, 0x85, v);
        adapter.phy.Poke(1, 0x8D, v);
        ASSERT_EQ(ldrv.GetSNROperatingMargin("0"), 0u);
        const std::string margin = value(adapter.Json("RX-STATUS"));
        ASSERT_EQ(ldrv.GetRxSignalPower("0"), 0u);
        const std::string power = value(adapter.Json("RX-STATUS"));
        // The script's lines are read in the order of raws. The power loses its quotes here while
        // a margin of NA keeps them; 0x8000 compares as: 0 +0.0 dB.
        EXPECT_EQ(margin + " " + power.substr(1, power.size() - 2), python.ReadLine()) << raw;
    }
    EXPECT_EQ(python.Wait(), 0);
}

TEST_F(CopperRxStatus, PairTextsOutsideZeroToThreeAreRefused)
{
    using Op = u32 (BaseTRxStatusPhy::*)(std::string);
    // Pointers to the base class's methods still reach the LDRV overrides through virtual
    // dispatch, so one table serves all six.
    const Op ops[] = {&BaseTRxStatusPhy::GetSNROperatingMargin, &BaseTRxStatusPhy::GetSNRMinimumOperatingMargin,
                      &BaseTRxStatusPhy::GetSkewDelay,          &BaseTRxStatusPhy::GetRxSignalPower,
                      &BaseTRxStatusPhy::GetPMDSignal,          &BaseTRxStatusPhy::GetMDIPairPolarity};
    // Only digits count as a pair: a sign or a leading blank is refused even where the number
    // itself would be in range, and the last text does not fit 32 bits.
    for (const char *pair : {"4", "", "A", "-1", "+1", " 1", "99999999999"}) {
        for (Op op : ops)
            EXPECT_EQ((ldrv.*op)(pair), 1u) << '"' << pair << '"';
    }
    EXPECT_EQ(adapter.Json("RX-STATUS"), "{\r\n}");
}

TEST_F(CopperRxStatus, TrvqWritesToTheFirstWriterOfTheTag)
{
    // A separate adapter keeps the fixture's LDRV component out of the writer count below.
    CopperMdioAdapter trvqAdapter;
    BaseTRxStatusPhyTRVQ trvq(&trvqAdapter);
    u32 writers = 0;
    // The null answer past the last writer ends the loop.
    for (u32 index = 0; JSONWriter *w = trvqAdapter.selectJsonObj(index); index++)
        writers += w->getTag() == "RX-STATUS";
    EXPECT_EQ(writers, 2u);
    trvqAdapter.phy.Poke(1, 0x82, 1u << 8);
    EXPECT_EQ(trvq.GetMDIPairPolarity("0"), 0u);
    EXPECT_EQ(trvqAdapter.Json("RX-STATUS"), One("\"POLARITY\":\"REVERSED\""));
}

TEST_F(CopperRxStatus, BaseAnswersNotImplemented)
{
    // The pair text is a valid one, so this answer comes from the base methods themselves and not
    // from a refused pair.
    BaseTRxStatusPhy base(&adapter);
    EXPECT_EQ(base.GetSNROperatingMargin("0"), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetPMDSignalDetected("0"), ZEL_NOT_IMPLEMENTED);
}

} // namespace base_t_rx_status_test
