// The Ravesk73 equaliser line on the simulated Ravesk register space: tap
// writes compared with the independent packer, reports and their JSON,
// refused requests that touch nothing, and the Ravesk, MLW and Int variants.
#include <gtest/gtest.h>

#include "../shell/json_writer_check.h"
#include "tx_eq_ravesk73.h"
#include "tx_eq_test_support.h"

namespace txeq_ravesk73_test {

using zkt::test::Packed;
using zkt::test::TxEqAdapter;
using Write = zkt::sim::TeskSpace::Write;

// The simulated space keeps registers per port, so pokes, expected writes and the adapter's
// phyPort must all name this one port.
constexpr u32 kPort = 2;

// Builds a force request from the fields the equaliser looks at; others, such as balanceLegEnable,
// keep their defaults unless a test sets them. Taps are narrowed to eight signed bits, so
// arguments must stay within -128 to 127, which the extremes used here, 127 and -63, do. The
// default leg of 0 passes the range check, while -1 stands for a leg that was not given.
PHY_PARAM Force(const char *mode, int cm1, int c0, int c1, s32 leg = 0)
{
    PHY_PARAM param;
    param.modeText = mode;
    param.cm1 = static_cast<s8>(cm1);
    param.c0 = static_cast<s8>(c0);
    param.c1 = static_cast<s8>(c1);
    param.balanceLegCode = leg;
    return param;
}

// Shared by the suites through aliases, because TEST_F takes the fixture's name as the suite name.
// A new adapter is built for each test, so register contents, access logs and armed failures do
// not carry over. Components hold a pointer to it and must stay locals of the test body, which end
// before the fixture does.
struct Fixture : ::testing::Test {
    Fixture() { adapter.phyPort = kPort; }
    // The status text in Python's compact form (empty when it is refused).
    std::string Compact() { return zkt::test::CompactStatus(adapter); }
    TxEqAdapter adapter;
};

using Ravesk73 = Fixture;

TEST_F(Ravesk73, ForcingAModeWritesThePackedTapsAndKeepsTheOtherBits)
{
    struct Case {
        const char *mode;
        u32 reg;
        int cm1, c0, c1;
        // A start of all ones shows that the tap fields are cleared before the new values go in
        // and that the bits around them survive; a start of 0 shows that no other bits get set.
        u32 before;
        const char *packed;
    };
    const Case cases[] = {
        {"10G-KR-INIT", 0x5520, 5, 40, 10, 0, "kr_init_5_40_10_from_0"},
        {"10G-KR-INIT", 0x5520, 5, 40, 10, 0xFFFFFFFF, "kr_init_5_40_10_from_ones"},
        {"10G-KR-PRESET", 0x5524, 3, 30, 7, 0xFFFFFFFF, "kr_preset_3_30_7_from_ones"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packed);
        // A new adapter per case keeps the write log down to this case's single entry; the
        // fixture's own adapter would gather the writes of all three.
        TxEqAdapter fresh;
        fresh.phyPort = kPort;
        TxEqCtrlRavesk73 component(&fresh);
        // Poke sets the register without entering the write log, which the comparison with exactly
        // one write relies on.
        fresh.ravesk.Poke(kPort, c.reg, c.before);
        // The leg of 100 is the highest this class accepts. It is only checked here: no
        // balance-leg write shows up in the log below.
        EXPECT_EQ(component.setTxCoefs(Force(c.mode, c.cm1, c.c0, c.c1, 100)), 0u);
        const u32 value = Packed().at(c.packed);
        // A Write holds port, register, high bit, low bit, the value put into that field and the
        // whole register afterwards. The taps go out as one full-width write, bits 31 to 0, so the
        // last two are equal.
        EXPECT_EQ(fresh.ravesk.writes(), (std::vector<Write>{{kPort, c.reg, 31, 0, value, value}}));
    }
}

TEST_F(Ravesk73, RefusedRequestsAnswerOneWithoutAnyAccess)
{
    TxEqCtrlRavesk73 component(&adapter);
    struct Case {
        const char *why;
        PHY_PARAM param;
        u32 answer;
    };
    // Each request breaks one rule at a time, so a dropped check shows up under its own name. For
    // the sum, 20 + 20 + 24 = 64 is the first refused total; 63 is accepted further down.
    const Case cases[] = {
        {"no mode given", Force("NO_INPUT", 1, 1, 1), 1},
        {"lower-case name", Force("10g-kr-init", 1, 1, 1), 1},
        {"sum 64", Force("10G-KR-INIT", 20, 20, 24), 1},
        {"a tap left at 127", Force("10G-KR-INIT", 127, 10, 10), 1},
        {"balance leg 101", Force("10G-KR-INIT", 1, 1, 1, 101), 1},
        {"balance leg not given", Force("10G-KR-INIT", 1, 1, 1, -1), 1},
        // A negative tap passes the sum check but would spill over its field.
        {"negative tap", Force("10G-KR-INIT", -1, 40, 10), 1},
        {"2.5G mode is not this equaliser's", Force("2.5G-KX", 1, 1, 1), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(component.setTxCoefs(c.param), c.answer);
    }
    // Tap writes keep the other bits of the register, which takes a read first. Counting reads as
    // well as writes proves that the checks run before that read, not just before the write.
    EXPECT_EQ(adapter.ravesk.reads(), 0u);
    EXPECT_TRUE(adapter.ravesk.writes().empty());

    // The bounds themselves pass; a stored mode has no writer here.
    EXPECT_EQ(component.setTxCoefs(Force("10G-KR-INIT", 20, 20, 23, 100)), 0u);
    // This name passes the request checks, so the answer differs from the 1 of an invalid request.
    // The write count stays at the one left by the accepted request before it.
    EXPECT_EQ(component.setTxCoefs(Force("1G-KX-STORED", 1, 1, 1)), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.ravesk.writes().size(), 1u);
}

TEST_F(Ravesk73, ReportHoldsElevenModesInTableOrderWithTheirKeys)
{
    TxEqCtrlRavesk73 component(&adapter);
    // The register holds magnitudes while the report shows the outer taps as negative: a stored
    // cm1 of 5 comes out as -5, and c0 stays 40.
    adapter.ravesk.Poke(kPort, 0x5520, Packed().at("kr_init_holding_5_40"));
    adapter.ravesk.Poke(kPort, 0x5558, 1u << 13);  // DA enable only
    adapter.ravesk.Poke(kPort, 0x550C, 7u << 3);   // observed balance leg 7
    adapter.ravesk.Poke(kPort, 0x5510, 1u << 6);
    ASSERT_EQ(component.getTxCoefs("ignored"), 0u);

    // Builds one mode's expected text. The enabled argument is either empty or a complete fragment
    // with its leading comma, since only the direct-attach and observed optical modes carry that
    // key here.
    auto mode = [](const char *name, const char *taps, const char *enabled, int leg, bool status) {
        return std::string("\"") + name + "\":{" + taps + enabled + ",\"BAL-LEG-CONTROL\":" + std::to_string(leg) +
               ",\"BAL-LEG-STATUS\":" + (status ? "true" : "false") + "}";
    };
    const char *zero = "\"CM1\":0,\"C0\":0,\"C1\":0";
    // Comparing the whole string fixes the order of the modes as well as their keys. The three
    // observed modes share the observed leg 7 and its status bit; the others show the zeros of
    // registers that were not poked.
    const std::string expected =
        "{\"TX-COEFFS\":{" + mode("SFI-10G-DA", zero, ",\"ENABLED\":true", 0, false) + "," +
        mode("10G-OPTICAL-OBSERVED", zero, ",\"ENABLED\":false", 7, true) + "," + mode("SFI-10G-SR", zero, "", 0, false) +
        "," + mode("SFI-10G-LR", zero, "", 0, false) + "," + mode("10G-KR-OBSERVED", zero, "", 7, true) + "," +
        mode("10G-KR-PRESET", zero, "", 0, false) + "," +
        mode("10G-KR-INIT", "\"CM1\":-5,\"C0\":40,\"C1\":0", "", 0, false) + "," +
        mode("1G-OBSERVED", zero, "", 7, true) + "," + mode("1G-KX-STORED", zero, "", 0, false) + "," +
        mode("1G-SX-STORED", zero, "", 0, false) + "," + mode("1G-LX-STORED", zero, "", 0, false) + "}}";
    EXPECT_EQ(Compact(), expected);
}

// Both enable bits are set, one in 0x5558 for direct attach and one in 0x555C for the optical
// override. The override wins, so direct attach must report false although its own bit is on.
TEST_F(Ravesk73, DirectAttachIsDisabledWhileTheOpticalOverrideIsOn)
{
    TxEqCtrlRavesk73 component(&adapter);
    adapter.ravesk.Poke(kPort, 0x5558, 1u << 13);
    adapter.ravesk.Poke(kPort, 0x555C, 1u << 13);
    JSONWriter out;
    ASSERT_EQ(component.get10GSFPCoeffs(out), 0u);
    const std::string text = out.GetJsonString();
    // This text comes straight from the writer, so the pattern has to carry its line ends and
    // indentation. Spelling out the three taps between the name and ENABLED ties the false to
    // direct attach and not to a later mode.
    EXPECT_NE(text.find("\"SFI-10G-DA\":{\r\n        \"CM1\":0,\r\n        \"C0\":0,\r\n        \"C1\":0,\r\n"
                        "        \"ENABLED\":false"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"ENABLED\":true"), std::string::npos);  // the optical mode itself
}

TEST_F(Ravesk73, AFailingReadAnswersItsStatusAndPublishesNothing)
{
    TxEqCtrlRavesk73 component(&adapter);
    adapter.ravesk.FailReads(kPort, 0x51CC, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.getTxCoefs(""), ZEL_HARDWARE_FAILURE);
    // The failure hits one register out of the many a report reads. The status object must still
    // be empty, so modes gathered before the failing read may not be published as a partial
    // report.
    EXPECT_EQ(adapter.Status(), "{\r\n}");
    adapter.ravesk.FailWrites(kPort, 0x5520, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.setTxCoefs(Force("10G-KR-INIT", 1, 1, 1)), ZEL_HARDWARE_FAILURE);
}

using Ravesk73Int = Fixture;

TEST_F(Ravesk73Int, StoredModesAreWrittenAfterTheBalanceLeg)
{
    TxEqCtrlRavesk73Int component(&adapter);
    adapter.ravesk.Poke(kPort, 0x50C0, 0xFFFFFFFF);
    PHY_PARAM param = Force("1G-KX-STORED", 1, 20, 2, 33);
    param.balanceLegEnable = true;
    ASSERT_EQ(component.setTxCoefs(param), 0u);
    const u32 taps = Packed().at("stored_1_20_2_from_ones");
    // The leg code goes into bits 5 to 0 first, then the enable into bit 9, and the taps last. The
    // final member builds up across the first two writes: 33, then 33 | 0x200 = 0x221.
    const std::vector<Write> expected = {
        {kPort, 0x51DC, 5, 0, 33, 33}, {kPort, 0x51DC, 9, 9, 1, 33 | 1u << 9}, {kPort, 0x50C0, 31, 0, taps, taps}};
    EXPECT_EQ(adapter.ravesk.writes(), expected);
}

// A balance leg that did not reach the register is answered, and the taps
// are left alone: a force request must not read as done with half of it
// missing. Classes without a balance-leg writer still force their taps.
TEST_F(Ravesk73Int, AFailedBalanceLegIsAnsweredBeforeTheTaps)
{
    TxEqCtrlRavesk73Int component(&adapter);
    // A code within the request's bound of 100 that the six-bit control
    // field cannot hold is refused as well, before any write: written, it
    // would reach the field's neighbours.
    for (const s32 leg : {64, 100}) {
        EXPECT_EQ(component.setTxCoefs(Force("1G-KX-STORED", 1, 20, 2, leg)), 1u) << leg;
        EXPECT_TRUE(adapter.ravesk.writes().empty()) << leg;
    }
    // Code 33 fits the six-bit field, so this request gets past the range check and fails at the
    // register itself. A failed write is not logged, which is why the log must still be empty.
    adapter.ravesk.FailWrites(kPort, 0x51DC, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.setTxCoefs(Force("1G-KX-STORED", 1, 20, 2, 33)), ZEL_HARDWARE_FAILURE);
    EXPECT_TRUE(adapter.ravesk.writes().empty());
    // The failure on 0x51DC is still armed, so an answer of 0 shows that this class does not write
    // the balance-leg register at all.
    TxEqCtrlRavesk73 plain(&adapter);
    EXPECT_EQ(plain.setTxCoefs(Force("10G-KR-INIT", 1, 1, 1)), 0u);
}

TEST_F(Ravesk73Int, CalibrationCodesAreReportedAsNumbers)
{
    TxEqCtrlRavesk73Int component(&adapter);
    // Three codes share one register, starting at bits 15, 20 and 26. The values differ, so
    // swapped or shifted fields would show: 0x15 is 21, 0x0A is 10 and 0x2A is 42.
    adapter.ravesk.Poke(kPort, 0x552C, 0x15u << 15 | 0x0Au << 20 | 0x2Au << 26);
    ASSERT_EQ(component.GetTxCalibrationData(), 0u);
    EXPECT_EQ(Compact(), "{\"DCC-THERMAL-CODE\":21,\"DCC-BINARY-CODE\":10,\"ICOMP-CODE\":42}");
    adapter.ravesk.FailReads(kPort, 0x552C, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.GetTxCalibrationData(), ZEL_HARDWARE_FAILURE);
}

using Ravesk = Fixture;

// Only device 0x15B0 together with function 1 selects the IXFI set. The other two cases change one
// half of that pair each and must fall back to the KR modes.
TEST_F(Ravesk, TheIxfiAdapterShowsIxfiAndNoPreset)
{
    struct Case {
        u32 device, function;
        const char *modes;
    };
    const Case cases[] = {
        {0x15B0, 1, "\"INITIAL\",\"IXFI\",\"OBSERVED\""},
        {0x15B0, 0, "\"INITIAL\",\"KR-INIT\",\"KR-PRESET\",\"OBSERVED\""},
        {0x1563, 1, "\"INITIAL\",\"KR-INIT\",\"KR-PRESET\",\"OBSERVED\""},
    };
    for (const Case &c : cases) {
        TxEqAdapter fresh;
        fresh.deviceId = c.device;
        fresh.functionNumber = c.function;
        fresh.initialTxffe[0] = 4;
        fresh.initialTxffe[1] = 44;
        fresh.initialTxffe[2] = 9;
        TxEqCtrlRavesk component(&fresh);
        ASSERT_EQ(component.getTxCoefs(""), 0u);
        std::string compact;
        ASSERT_EQ(json_check::Parse(fresh.Status(), &compact), 0);
        std::string keys;
        // Collects the mode names in report order. A quote followed by a colon and an opening
        // brace ends the key of an object; searching back from there finds its opening quote. The
        // enclosing TX-COEFFS key matches too and is left out.
        for (size_t at = compact.find("\":{"); at != std::string::npos; at = compact.find("\":{", at + 1)) {
            const size_t start = compact.rfind('"', at - 1);
            if (compact.substr(start, at - start + 1) != "\"TX-COEFFS\"")
                keys += (keys.empty() ? "" : ",") + compact.substr(start, at - start + 1);
        }
        EXPECT_EQ(keys, c.modes);
        EXPECT_NE(compact.find("\"INITIAL\":{\"CM1\":-4,\"C0\":44,\"C1\":-9}"), std::string::npos) << compact;
    }
}

TEST_F(Ravesk, ForceNamesAndTheirChecks)
{
    TxEqCtrlRavesk component(&adapter);
    const u32 packed = Packed().at("kr_init_5_40_10_from_0");
    for (const char *mode : {"KR-INIT", "IXFI"}) {
        // Without the reset, the second name would find the first one's write still in the log.
        // Both names must lead to the same register and the same packed value.
        adapter.ravesk.Reset();
        ASSERT_EQ(component.setTxCoefs(Force(mode, 5, 40, 10, 500)), 0u) << mode;  // no balance-leg check
        EXPECT_EQ(adapter.ravesk.writes(), (std::vector<Write>{{kPort, 0x5520, 31, 0, packed, packed}})) << mode;
    }
    adapter.ravesk.Reset();
    // Names belong to their class: the Ravesk73 spelling is unknown here and counts as invalid
    // input. In the last of these requests the sum is 5 - 1 + 10 = 14, so only the check for
    // negative taps can refuse it.
    EXPECT_EQ(component.setTxCoefs(Force("10G-KR-INIT", 5, 40, 10)), 1u);
    EXPECT_EQ(component.setTxCoefs(Force("KR-INIT", 20, 20, 24)), 1u);
    EXPECT_EQ(component.setTxCoefs(Force("KR-INIT", 5, -1, 10)), 1u);
    EXPECT_TRUE(adapter.ravesk.writes().empty());

    adapter.deviceId = 0x15B0;
    adapter.functionNumber = 1;
    // The name is valid, but this adapter has no preset mode, so the answer is not the 1 of a bad
    // request. It comes without a register read.
    EXPECT_EQ(component.setTxCoefs(Force("KR-PRESET", 1, 1, 1)), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.ravesk.reads(), 0u);
}

TEST_F(Ravesk, ConstructionAddsASecondStatusObject)
{
    // Positions are taken relative to this count, so the test does not depend on how many objects
    // the adapter already holds.
    const size_t before = adapter.jsonObjList.size();
    TxEqCtrlRavesk component(&adapter);
    ASSERT_EQ(adapter.jsonObjList.size(), before + 3);
    EXPECT_EQ(adapter.jsonObjList[before]->getTag(), "TXEQCTRL");
    EXPECT_EQ(adapter.jsonObjList[before + 1]->getTag(), "TX-STATUS");
    EXPECT_EQ(adapter.jsonObjList[before + 2]->getTag(), "TX-STATUS");
}

using Ravesk73MLW = Fixture;

TEST_F(Ravesk73MLW, TapSumAndBalanceLegBounds)
{
    TxEqCtrlRavesk73MLW component(&adapter);
    struct Case {
        PHY_PARAM param;
        u32 answer;
    };
    // The sum limit of 63 matches Ravesk73, while the balance leg may go up to 500 here. The taps
    // 1, 64 and -63 add up to only 2, so that request must be refused for its single taps and not
    // for its sum.
    const Case cases[] = {
        {Force("10G-KR-INIT", 20, 20, 23), 0}, {Force("10G-KR-INIT", 20, 20, 24), 1},
        {Force("2.5G-KX", 1, 1, 1, 500), 0},   {Force("2.5G-KX", 1, 1, 1, 501), 1},
        {Force("2.5G-KX", 1, 1, 1, -1), 1},    {Force("2.5g-kx", 1, 1, 1), 1},
        {Force("2.5G-KX", 1, 64, 1 - 64), 1},  {Force("1G-KX-STORED", 1, 1, 1), ZEL_NOT_IMPLEMENTED},
    };
    for (const Case &c : cases) {
        // The read count runs on across the cases, so each one compares against its own starting
        // value. Only requests answered with 1 are held to it, since accepted ones may read the
        // register they change.
        const size_t reads = adapter.ravesk.reads();
        SCOPED_TRACE(c.param.modeText + " " + std::to_string(c.param.c1) + " " + std::to_string(c.param.balanceLegCode));
        EXPECT_EQ(component.setTxCoefs(c.param), c.answer);
        if (c.answer == 1) {
            EXPECT_EQ(adapter.ravesk.reads(), reads);
        }
    }
}

TEST_F(Ravesk73MLW, TwoAndAHalfGigabitTapsRoundTrip)
{
    TxEqCtrlRavesk73MLW component(&adapter);
    adapter.ravesk.Poke(kPort, 0x5518, 0xFFFFFFFF);
    adapter.ravesk.Poke(kPort, 0x05520, 1u << 31);
    // The low six bits give the reported leg control of 63 and bit 9 the status of true. The
    // request's own leg of 0 does not replace them, as this class writes only the taps.
    adapter.ravesk.Poke(kPort, 0x51CC, 0x3F | 1u << 9);
    ASSERT_EQ(component.setTxCoefs(Force("2.5G-KX", 5, 40, 10, 0)), 0u);
    const u32 packed = Packed().at("kx2p5_5_40_10_from_ones");
    EXPECT_EQ(adapter.ravesk.writes(), (std::vector<Write>{{kPort, 0x5518, 31, 0, packed, packed}}));
    ASSERT_EQ(component.getTxCoefs(""), 0u);
    const std::string compact = Compact();
    const std::string last =
        "\"2.5G-KX\":{\"CM1\":-5,\"C0\":40,\"C1\":-10,\"ENABLED\":true,\"BAL-LEG-CONTROL\":63,\"BAL-LEG-STATUS\":true}}}";
    // Guards the subtraction below: with a shorter report the unsigned difference would wrap round
    // and substr would throw instead of giving a readable failure.
    ASSERT_GE(compact.size(), last.size());
    EXPECT_EQ(compact.substr(compact.size() - last.size()), last);
    EXPECT_NE(compact.find("\"1G-LX-STORED\""), std::string::npos);
}

TEST_F(Ravesk73MLW, TheIntVariantReachesTheStoredWriters)
{
    const size_t before = adapter.jsonObjList.size();
    TxEqCtrlRavesk73MLWInt component(&adapter);
    EXPECT_EQ(adapter.jsonObjList.size(), before + 3);
    adapter.ravesk.Poke(kPort, 0x50C0, 0xFFFFFFFF);
    // The bound of 500 lets 400 through; the six-bit balance-leg field
    // refuses it before anything is written.
    EXPECT_EQ(component.setTxCoefs(Force("1G-KX-STORED", 1, 20, 2, 400)), 1u);
    EXPECT_EQ(adapter.ravesk.Peek(kPort, 0x50C0), 0xFFFFFFFFu);
    ASSERT_EQ(component.setTxCoefs(Force("1G-KX-STORED", 1, 20, 2, 40)), 0u);
    EXPECT_EQ(adapter.ravesk.Peek(kPort, 0x50C0), Packed().at("stored_1_20_2_from_ones"));
    // Leg 40 fits the six-bit field, so it reaches the register where 400 did not. The mask leaves
    // out the enable bit and anything else above the code.
    EXPECT_EQ(adapter.ravesk.Peek(kPort, 0x51DC) & 0x3F, 40u);
    // The same object must still handle the 2.5G mode, so adding the stored writers may not hide
    // the modes of the MLW class.
    ASSERT_EQ(component.setTxCoefs(Force("2.5G-KX", 5, 40, 10, 0)), 0u);
    ASSERT_EQ(component.getTxCoefs(""), 0u);
    EXPECT_NE(Compact().find("\"2.5G-KX\":{\"CM1\":-5"), std::string::npos);
}

} // namespace txeq_ravesk73_test
