// The Quillon PHYs' pattern generator against the simulated PHY: the names
// with their "PATTERN:" lines, PRBS enabled on lane 0 (or on the PCI
// function's lane behind an internal PHY of type 15), the pattern selected
// on the requested lane and side, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "quillon_test_support.h"
#include "tests/agent/shell/function_info_capture.h"
#include "tx_pat_gen_osml.h"

namespace {

class TxPatGenOsmlTest : public zkt::test::QllnPhyTest {
protected:
    // The PRBS control register of a lane: pattern 3:0, enables 5:4.
    u16 Prbs(unsigned side, unsigned lane) { return adapter_.quillon.Peek(side, 0xF100 + lane * 0x10); }
    OutputCapture capture_;
};

TEST_F(TxPatGenOsmlTest, PatternsReachTheRequestedLaneAndSide)
{
    TxPatGenQLLN generator(&adapter_);
    At("", false);
    EXPECT_EQ(generator.selectTxPattern("0", "SQUARE8"), 0u);
    EXPECT_EQ(capture_.Text(), "PATTERN:SQUARE8\r\n");
    EXPECT_EQ(Prbs(3, 0) & 0x3F, 0x3Fu) << "enabled, square wave selected";

    // Behind an internal PHY of type 15 the PCI function's lane is enabled.
    adapter_.internalPhyType = 15;
    adapter_.functionNumber = 1;
    capture_.Clear();
    EXPECT_EQ(generator.selectTxPattern("2", "PRBS9"), 0u);
    EXPECT_EQ(capture_.Text(), "PATTERN:PRBS9\r\n");
    EXPECT_EQ(Prbs(3, 1) & 0x30, 0x30u);
    EXPECT_EQ(Prbs(3, 2) & 0x0F, 2u);
    EXPECT_EQ(Prbs(3, 2) & 0x30, 0u);

    At("", true);
    adapter_.internalPhyType = 0;
    EXPECT_EQ(generator.selectTxPattern("3", "PRBS7"), 0u);
    EXPECT_EQ(Prbs(4, 3) & 0x0F, 1u);
    EXPECT_EQ(Prbs(4, 0) & 0x30, 0x30u);

    // The lane word counts as its low eight bits: 257 is lane 1.
    EXPECT_EQ(generator.selectTxPattern("257", "PRBS9"), 0u);
    EXPECT_EQ(Prbs(4, 1) & 0x0F, 2u);
    EXPECT_EQ(generator.selectTxPattern("260", "PRBS7"), 1u);
}

// A PRBS enable the PHY did not take selects no pattern, and a selection
// it did not take is a failure: neither is answered as a running pattern.
TEST_F(TxPatGenOsmlTest, AnUntakenEnableOrSelectionAnswersOne)
{
    TxPatGenOSML generator(&adapter_);
    At("", false);
    PHY_PARAM request;
    request.lane = 2;
    request.prbsSelect = 2;
    const struct {
        const char *what;
        bool write;
        unsigned reg;
    } cases[] = {{"enable register unreadable", false, 0xF100}, {"enable register unwritable", true, 0xF100},
                 {"lane's pattern unwritable", true, 0xF120}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        adapter_.quillon.ClearFailures();
        adapter_.quillon.Poke(3, 0xF120, 0);
        if (c.write)
            adapter_.quillon.FailWrite(3, c.reg);
        else
            adapter_.quillon.FailRead(3, c.reg);
        EXPECT_EQ(generator.setTxPattern(request), 1u);
        EXPECT_EQ(Prbs(3, 2) & 0x0F, 0u) << "no pattern selected";
    }
    adapter_.quillon.ClearFailures();
    EXPECT_EQ(generator.setTxPattern(request), 0u);
    EXPECT_EQ(Prbs(3, 2) & 0x0F, 2u);
}

TEST_F(TxPatGenOsmlTest, UnknownNamesAndLanesAreRefused)
{
    TxPatGenOSML generator(&adapter_);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(generator.selectTxPattern("0", "prbs9"), 1u);
    EXPECT_EQ(capture_.Text(), "Error: Pattern is not supported\r\n");
    capture_.Clear();
    for (const char *lane : {"9", "4", "", "x"})
        EXPECT_EQ(generator.selectTxPattern(lane, "PRBS9"), 1u) << lane;
    EXPECT_EQ(capture_.Text(), "");
    EXPECT_TRUE(adapter_.quillon.Log().empty());
    // The internal variant's longer table.
    TxPatGenOSMLInt internal(&adapter_);
    EXPECT_EQ(internal.selectTxPattern("1", "ZEROES"), 0u);
    EXPECT_EQ(capture_.Text(), "PATTERN:ALL-ZERO\r\n");
    EXPECT_EQ(generator.selectTxPattern("1", "ZEROES"), 1u);
    adapter_.externalPhyType = 7;
    EXPECT_EQ(generator.selectTxPattern("1", "PRBS31"), 0xC86A0003u);
}

} // namespace
