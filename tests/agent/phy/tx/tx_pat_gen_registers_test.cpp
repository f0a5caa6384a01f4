// The register-level pattern generators on the simulated Ravesk register
// space: write sequences compared with a data file, the link forced up for
// every code, messages, failing writes, and the generators that
// only answer.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "traffic_library.h"
#include "link_ctrl.h"
#include "phy.h"
#include "tx_eq_test_support.h"
#include "tx_pat_gen_phy.h"
#include "tx_pat_gen_registers.h"

namespace txpat_registers_test {

using zkt::test::Logged;
using zkt::test::TxEqAdapter;

// A link control that counts the link being forced up.
class CountingLinkCtrl : public LinkCtrl {
public:
    using LinkCtrl::LinkCtrl;
    u32 forceLinkUp() override
    {
        ++forced;
        return ZEL_HARDWARE_FAILURE;  // not looked at
    }
    int forced = 0;
};

struct Ravesk73Pattern : ::testing::Test {
    Ravesk73Pattern()
    {
        auto *phy = new Phy("RAVESK73");
        link = phy->own(new CountingLinkCtrl(&adapter));
        phy->setLinkCtrl(link);
        adapter.addPhy(phy);
    }
    struct PortOne : TxEqAdapter {
        PortOne() { phyPort = 1; }
    } adapter;
    CountingLinkCtrl *link = nullptr;
    TxPatGenRavesk73MLW generator{&adapter};
};

PHY_PARAM Code(u32 code)
{
    PHY_PARAM param;
    param.patternCode = code;
    return param;
}

TEST_F(Ravesk73Pattern, SupportedCodesForceTheLinkUpThenWriteTheirSequence)
{
    struct Case {
        u32 code;
        const char *text;
        const char *sequence;
    };
    const Case cases[] = {
        {57, "PATTERN:SQUARE8\r\n", "ravesk73_square8_port1"},
        {59, "PATTERN:PRBS9\r\n", "ravesk73_prbs9_port1"},
        {62, "PATTERN:PRBS31\r\n", "ravesk73_prbs31_port1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        adapter.ravesk.ClearLog();
        const int before = link->forced;
        OutputCapture output;
        EXPECT_EQ(generator.setTxPattern(Code(c.code)), 0u);
        EXPECT_EQ(link->forced, before + 1);
        EXPECT_EQ(output.channel->All(), c.text);
        const auto expected = zkt::test::ExpectedWrites("tx_pattern_writes.txt", c.sequence);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Logged(adapter.ravesk), expected);
    }
    EXPECT_EQ(adapter.ravesk.Peek(1, 0x4E50), 0x13u);  // PRBS31 selected, bit 4 set
    OutputCapture output;
    EXPECT_EQ(generator.setTxPattern(Code(56)), 0u);
    EXPECT_EQ(output.channel->All(), "PATTERN:HIGHFREQ\r\n");
    EXPECT_EQ(adapter.ravesk.Peek(1, 0x4E3C), 1u);
}

TEST_F(Ravesk73Pattern, AnUnsupportedCodeForcesTheLinkUpAndWritesNoPattern)
{
    // The link is forced up before the code is looked at, as for every
    // request; the code without a pattern is only said, and answered 0.
    OutputCapture output;
    EXPECT_EQ(generator.setTxPattern(Code(60)), 0u);
    EXPECT_EQ(output.channel->All(), "Pattern not supported\r\n");
    EXPECT_EQ(link->forced, 1);
    EXPECT_TRUE(adapter.ravesk.writes().empty());
}

TEST_F(Ravesk73Pattern, AFailingWriteIsAnsweredAfterTheSequenceRan)
{
    adapter.ravesk.FailWrites(1, 0x4E3C, ZEL_HARDWARE_FAILURE);
    OutputCapture output;
    EXPECT_EQ(generator.setTxPattern(Code(57)), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(adapter.ravesk.Peek(1, 0x4E08), 1u << 24);
}

TEST(MeroPhyPattern, KnownPatternsWriteTheirSequenceOthersOnlySayNo)
{
    struct Case {
        u32 pattern;
        const char *text;
        const char *sequence;
    };
    const Case cases[] = {
        {22, "PATTERN:RESET\r\n", "merophy_reset"},
        {7, "PATTERN:HF\r\n", "merophy_hf"},
        {3, "Pattern not supported\r\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        TxEqAdapter adapter;
        TxPatGenMeroPhy generator(&adapter);
        OutputCapture output;
        EXPECT_EQ(generator.setTxPattern(static_cast<_tdHSS_Patterns>(c.pattern)), 0u);
        EXPECT_EQ(output.channel->All(), c.text);
        EXPECT_EQ(Logged(adapter.ravesk),
                  c.sequence ? zkt::test::ExpectedWrites("tx_pattern_writes.txt", c.sequence)
                             : std::vector<zkt::test::WriteStep>{});
    }
    TxEqAdapter adapter;
    TxPatGenMeroPhy generator(&adapter);
    adapter.ravesk.FailWrites(2, 0x104, 0xC86A0005);
    OutputCapture output;
    EXPECT_EQ(generator.setTxPattern(HSS_PATTERN_PRBS11), 0xC86A0005u);
    EXPECT_EQ(adapter.ravesk.writes().size(), 8u);  // the other writes still went out
}

// The library's IEEE set-up as a recording fake: each request and a
// scripted answer.
struct IeeeSetupRecord {
    const void *node;
    u32 setting;
    const void *settings;
};
std::vector<IeeeSetupRecord> g_ieeeSetups;
u32 g_ieeeSetupAnswer = 0;
STATUS_CODE RecordIeeeSetup(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    g_ieeeSetups.push_back({node, setting, settings});
    return g_ieeeSetupAnswer;
}

TEST(Or4223Pattern, TheCodeGoesToTheIeeeSetUpWithTheAdaptersNodeAndSettings)
{
    TxEqAdapter adapter;
    TxPatGenOR4223 generator(&adapter);
    g_ieeeSetups.clear();
    Traffic().ieeeSetupTest = RecordIeeeSetup;
    struct Case {
        u32 code;
        u32 answer;
    };
    // 0 ends the test mode; a failed set-up is answered, not hidden.
    const Case cases[] = {{0, 0}, {4, 0}, {2, ZEL_HARDWARE_FAILURE}};
    for (const Case &c : cases) {
        g_ieeeSetupAnswer = c.answer;
        EXPECT_EQ(generator.setTxPattern(Code(c.code)), c.answer);
    }
    Traffic() = DefaultTraffic();
    ASSERT_EQ(g_ieeeSetups.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_ieeeSetups[i].setting, cases[i].code);
        EXPECT_EQ(g_ieeeSetups[i].node, &adapter.adapterNode);
        EXPECT_EQ(g_ieeeSetups[i].settings, &adapter.ieeeSettings);
    }
    EXPECT_TRUE(adapter.ravesk.writes().empty());
}

TEST(AnsweringPatterns, RaveskTakesAnythingAndMwlOnlySpeaks)
{
    TxEqAdapter adapter;
    TxPatGenRavesk ravesk(&adapter);
    TxPatGenRaveskMwl mwl(&adapter);
    OutputCapture output;
    EXPECT_EQ(ravesk.setTxPattern(HSS_PATTERN_ONES), 0u);
    EXPECT_EQ(ravesk.setTxPattern(static_cast<_tdHSS_Patterns>(99)), 0u);
    EXPECT_EQ(output.channel->All(), "");
    EXPECT_EQ(mwl.setTxPattern(HSS_PATTERN_ONES), 0u);
    EXPECT_EQ(mwl.setTxPattern(static_cast<_tdHSS_Patterns>(99)), 0u);
    EXPECT_EQ(output.channel->All(), "PATTERN:ONES\r\nPattern not supported\r\n");
    EXPECT_EQ(ravesk.setTxPattern(PHY_PARAM{}), ZEL_NOT_IMPLEMENTED);  // other forms stay the base's
    EXPECT_TRUE(adapter.ravesk.writes().empty());
}

} // namespace txpat_registers_test
