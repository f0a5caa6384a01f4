// The Ondel transmit-lane control on the simulated Ondel SerDes and its MAC
// registers: forced-mode write sequences compared with a data file, names
// and lanes refused before any access, polarity and the mode reports.
#include <gtest/gtest.h>

#include "../shell/json_writer_check.h"
#include "tx_eq_test_support.h"
#include "tx_link_ctrl_ondel.h"

namespace txlink_ondel_test {

using zkt::test::TxEqAdapter;

using Step = zkt::test::WriteStep;
using zkt::test::Logged;

// Looks up the sequence recorded under the given name in the Ondel data file; case names must
// match the names used there.
std::vector<Step> ExpectedWrites(const std::string &name)
{
    return zkt::test::ExpectedWrites("ondel_forced_mode_writes.txt", name);
}

using zkt::test::OndelAdapter;

std::string Compact(TxEqAdapter &adapter)
{
    return zkt::test::CompactStatus(adapter);
}

TEST(TxLinkCtrlOndel, ForcedModeWriteSequences)
{
    struct Case {
        const char *name;
        u8 quadOfLane1;
        const char *lane;
        bool enable;
        const char *mode;
    };
    // All cases drive lane 1 and move it between quads, so the register address has to come from
    // the adapter's lane map and not from the lane number. The release case passes a mode name
    // too, yet expects its own sequence.
    const Case cases[] = {
        {"kr_lane_on_quad5", 5, "1", true, "KR"},
        {"kr_lane_on_quad2", 2, "1", true, "KR"},
        {"release_lane_on_quad0", 0, "1", false, "KR"},
        {"cr4_lane_on_quad1", 1, "1", true, "CR4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OndelAdapter adapter;
        adapter.hss.physicalLanes[1] = c.quadOfLane1;
        // The quad number forms the upper part of the address: quad 5 gives 0x5814 and quad 0
        // gives 0x0814. The register is set up before the request reaches it.
        adapter.ondel.Define(zkt::sim::OndelSerdesModel::kSide, (c.quadOfLane1 << 12) | 0x814, 0xFFFFFFFF);
        TxLinkCtrlOndel component(&adapter);
        EXPECT_EQ(component.SetForcedMode(c.lane, c.enable, c.mode), 0u);
        const std::vector<Step> expected = ExpectedWrites(c.name);
        // An empty expectation would match a component that writes nothing, so it has to fail here
        // rather than pass below.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Logged(adapter.ondel), expected);
    }
}

TEST(TxLinkCtrlOndel, RefusedRequestsTouchNothing)
{
    OndelAdapter adapter;
    TxLinkCtrlOndel component(&adapter);
    adapter.ondel.Poke(0, 0x814, 0x2A);
    // Taken after construction and the poke, so only accesses made by the refused calls can change
    // it.
    const u32 reads = adapter.ondel.reads();
    // The texts cover no digits, no text, trailing characters, a sign and a plain number beyond
    // the last lane. The four methods must agree on all of them.
    for (const char *lane : {"a", "", "1a", "-1", "10"}) {
        SCOPED_TRACE(lane);
        EXPECT_EQ(component.SetForcedMode(lane, true, "KR"), 1u);
        EXPECT_EQ(component.SetTxPolarity(lane, true), 1u);
        EXPECT_EQ(component.GetTxPolarity(lane), 1u);
        EXPECT_EQ(component.GetForcedModeStatus(lane), 1u);
    }
    EXPECT_TRUE(adapter.ondel.writes().empty());
    EXPECT_EQ(adapter.ondel.reads(), reads);
    EXPECT_EQ(adapter.ondel.Peek(0, 0x814), 0x2Au);
    EXPECT_EQ(adapter.Status(), "{\r\n}");
}

TEST(TxLinkCtrlOndel, UnknownModeNamesReleaseTheForcedModeAndAnswerOne)
{
    // Names match exactly: "kr" and a mode code are unknown. The lane's
    // forced mode is cleared and released, and the caller hears invalid
    // input; a failing release write is answered with its own status.
    struct Case {
        const char *mode;
        u32 failWrites;
        u32 answer;
    };
    const Case cases[] = {{"kr", 0, 1}, {"5", 0, 1}, {"kr", 0xC86A0005, 0xC86A0005}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        OndelAdapter adapter;
        TxLinkCtrlOndel component(&adapter);
        // 0x2A has bits 1, 3 and 5 set, that is the force bit plus part of the mode field above
        // it, so both have something to clear.
        adapter.ondel.Poke(0, 0x814, 0x2A);
        if (c.failWrites)
            adapter.ondel.FailWrites(0, 0x814, c.failWrites);
        EXPECT_EQ(component.SetForcedMode("0", true, c.mode), c.answer);
        // With the write failing, the register keeps its old value, so the sequence and the final
        // zero below do not apply.
        if (c.failWrites)
            continue;
        // From 0x2A, clearing bits 31 to 2 leaves 0x2, the force bit alone. The second write drops
        // that bit, and the third writes 0 to the mode field in bits 5 to 2. The mode is thus
        // cleared before the force is released.
        const std::vector<zkt::sim::TeskSpace::Write> expected = {
            {0, 0x814, 31, 2, 0, 0x2}, {0, 0x814, 1, 1, 0, 0}, {0, 0x814, 5, 2, 0, 0}};
        EXPECT_EQ(adapter.ondel.writes(), expected);
        EXPECT_EQ(adapter.ondel.Peek(0, 0x814), 0u);
    }
}

TEST(TxLinkCtrlOndel, AFailingAccessEndsTheForcedModeRequest)
{
    OndelAdapter adapter;
    TxLinkCtrlOndel component(&adapter);
    // The request clears the lane's register before it reads this MAC register, so the failure
    // strikes midway. The earlier write is not undone; a caller that gets an error cannot assume
    // the lane is unchanged.
    adapter.ondel.FailReads(zkt::sim::OndelSerdesModel::kMacDevice, 0x8C004, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.SetForcedMode("0", true, "SFI"), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(adapter.ondel.writes().size(), 1u);  // the clear before it stays
    adapter.ondel.FailWrites(0, 0x814, 0xC86A0005);
    EXPECT_EQ(component.SetForcedMode("0", false, ""), 0xC86A0005u);
}

TEST(TxLinkCtrlOndel, PolarityRoundTripsAndLanesAreEightBit)
{
    OndelAdapter adapter;
    TxLinkCtrlOndel component(&adapter);
    // Hides the Step alias of the enclosing namespace within this test; here it is a polarity
    // request and its expected report.
    struct Step {
        const char *lane;
        bool normal;
        const char *report;
    };
    // Lane text 260 is lane 4 (quad 2), as is 4; lane 5 shares the quad.
    const Step steps[] = {{"260", false, "{\"INVERT-POLARITY\":true}"},
                          {"4", true, "{\"INVERT-POLARITY\":false}"},
                          {"5", false, "{\"INVERT-POLARITY\":true}"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.lane);
        // Clears the previous step's key, so that the report can only come from this step's read.
        adapter.selectJsonObj(std::string("TX-STATUS"))->clear();
        ASSERT_EQ(component.SetTxPolarity(step.lane, step.normal), 0u);
        // Bit 25 is set for normal polarity and clear for inverted, so the register and the
        // reported INVERT-POLARITY have opposite senses. Quad 2 places the register at 0x2008.
        EXPECT_EQ(adapter.ondel.Peek(0, 0x2008), step.normal ? 1u << 25 : 0u);
        ASSERT_EQ(component.GetTxPolarity(step.lane), 0u);
        EXPECT_EQ(Compact(adapter), step.report);
    }
}

TEST(TxLinkCtrlOndel, QuadPolarityAndForcedStatusReports)
{
    OndelAdapter adapter;
    TxLinkCtrlOndel component(&adapter);
    // This call takes a quad number instead of lane text: quad 3 leads to 0x3008, where a clear
    // bit 25 reads as inverted.
    adapter.ondel.Poke(0, 0x3008, 0);
    // Bit 1 is the force bit. Lane 1 sits on quad 0 by default, so its status is read from here,
    // and so is that of lane 0 further down.
    adapter.ondel.Poke(0, 0x0814, 2);
    ASSERT_EQ(component.GetTxPolarityImproved(3), 0u);
    ASSERT_EQ(component.GetForcedModeStatus("1"), 0u);
    // Nothing clears the status object between the two calls, so both keys are gathered in it in
    // call order.
    EXPECT_EQ(Compact(adapter), "{\"INVERT-POLARITY\":true,\"FORCE-MODE\":true}");
    // An unreadable forced-mode register is answered with its status, not
    // with 1, which would read as an invalid lane.
    adapter.ondel.FailReads(0, 0x0814, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.GetForcedModeStatus("0"), ZEL_HARDWARE_FAILURE);
    adapter.ondel.FailReads(0, 0x3008, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.GetTxPolarityImproved(3), ZEL_HARDWARE_FAILURE);
}

TEST(TxLinkCtrlOndel, PcsAndPmdModes)
{
    struct Case {
        const char *why;
        TxEqAdapter::ModeAnswer pcs, pmd;
        u32 answer;
        const char *json;
    };
    // A PMD type of UsePCSMode is replaced by the PCS type just read, while other types are
    // reported as they are. The link mode is written out before the forced mode is asked for, so a
    // failure of the second leaves the PCS keys in place and a failure of the first leaves
    // nothing. Either failure is answered with 1, not with the adapter's own 5.
    const Case cases[] = {
        {"forced type follows the PCS", {0, "KR", "10GBASE-R"}, {0, "FORCED", "UsePCSMode"}, 0,
         "{\"PCS-MODE\":\"KR\",\"PCS-TYPE\":\"10GBASE-R\",\"PMD-MODE\":\"FORCED\",\"PMD-TYPE\":\"10GBASE-R\"}"},
        {"own forced type", {0, "KR", "10GBASE-R"}, {0, "FORCED", "KX"}, 0,
         "{\"PCS-MODE\":\"KR\",\"PCS-TYPE\":\"10GBASE-R\",\"PMD-MODE\":\"FORCED\",\"PMD-TYPE\":\"KX\"}"},
        {"forced mode unreadable", {0, "KR", "10GBASE-R"}, {5, "", ""}, 1,
         "{\"PCS-MODE\":\"KR\",\"PCS-TYPE\":\"10GBASE-R\"}"},
        {"link mode unreadable", {5, "", ""}, {0, "x", "y"}, 1, "{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        OndelAdapter adapter;
        TxLinkCtrlOndel component(&adapter);
        adapter.currentLinkMode = c.pcs;
        adapter.txForceMode = c.pmd;
        EXPECT_EQ(component.GetPcsPmdModeType("7"), c.answer);
        EXPECT_EQ(Compact(adapter), c.json);
        // The lane text must reach the adapter unchanged. This holds in the failing cases too,
        // since the link mode is asked for first.
        EXPECT_EQ(adapter.modeLanes.front(), "7");
    }
}

} // namespace txlink_ondel_test
