// The Ondel equaliser on the simulated Ondel SerDes: lanes mapped to quads,
// kept taps and the address message, the force switch, the reports with
// their forced, trained and initial final taps, the Improved forms by quad,
// and refused requests that write nothing.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "../shell/json_writer_check.h"
#include "tx_eq_ondel.h"
#include "tx_eq_test_support.h"

namespace txeq_ondel_test {

using zkt::test::Packed;
using zkt::test::TxEqAdapter;
using Write = zkt::sim::TeskSpace::Write;

// Lanes 0..9 sit on quads 0,0,1,1,2,2,3,3,4,5.
constexpr u32 kQuad1Forced = 0x1834;
constexpr u32 kQuad2Forced = 0x2834;

using zkt::test::OndelAdapter;

struct Ondel : ::testing::Test {
    std::string Compact() { return zkt::test::CompactStatus(adapter); }
    static PHY_PARAM Taps(u8 lane, int cm1, int c0, int c1)
    {
        PHY_PARAM param;
        param.lane = lane;
        param.cm1 = static_cast<s8>(cm1);
        param.c0 = static_cast<s8>(c0);
        param.c1 = static_cast<s8>(c1);
        return param;
    }
    OndelAdapter adapter;
    TxEqCtrlOndel component{&adapter};
};

TEST_F(Ondel, KeptTapsAreRewrittenAfterTheAddressMessage)
{
    adapter.ondel.Poke(0, kQuad2Forced, 3u << 1 | 30u << 6 | 7u << 13);
    OutputCapture output;
    ASSERT_EQ(component.setTxCoefs(Taps(4, 127, 127, 127)), 0u);
    EXPECT_EQ(output.channel->All(), "Calculated Coef addr: 2834 \r\n");
    const u32 value = 3u << 1 | 30u << 6 | 7u << 13;
    const std::vector<Write> expected = {
        {0, kQuad2Forced, 5, 1, 3, value}, {0, kQuad2Forced, 12, 6, 30, value}, {0, kQuad2Forced, 18, 13, 7, value}};
    EXPECT_EQ(adapter.ondel.writes(), expected);
}

TEST_F(Ondel, RefusedForceRequestsWriteNothing)
{
    struct Case {
        const char *why;
        u32 current;
        PHY_PARAM param;
        bool message;
    };
    const Case cases[] = {
        {"lane not below the lane count", 0, Taps(10, 1, 1, 1), false},
        {"current taps above 63", 20u << 1 | 40u << 6 | 10u << 13, Taps(0, 1, 1, 1), true},
        {"requested sum 64", 0, Taps(0, 20, 20, 24), true},
        // Fields that would spill over: a negative tap, a pre-cursor above 31.
        // A negative tap is refused rather than skipped: skipping it would
        // answer success for a set of taps that was only partly written.
        {"negative tap", 0, Taps(0, -1, 40, 10), true},
        {"pre-cursor 32", 0, Taps(0, 32, 10, 0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        adapter.ondel.Poke(0, 0x834, c.current);
        OutputCapture output;
        EXPECT_EQ(component.setTxCoefs(c.param), 1u);
        EXPECT_EQ(output.channel->All().empty(), !c.message);
    }
    EXPECT_TRUE(adapter.ondel.writes().empty());
}

TEST_F(Ondel, FailingAccessesEndTheWritesWithTheirStatus)
{
    struct Case {
        const char *why;
        bool failRead;
        size_t writesBefore;  // writes done before the failing one
    };
    const Case cases[] = {
        {"current taps unreadable", true, 0},
        {"first field write refused", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        OndelAdapter fresh;
        TxEqCtrlOndel ondel(&fresh);
        if (c.failRead)
            fresh.ondel.FailReads(0, kQuad1Forced, 0xC86A0005);
        else
            fresh.ondel.FailWrites(0, kQuad1Forced, 0xC86A0005);
        EXPECT_EQ(ondel.setTxCoefs(Taps(2, 1, 30, 2)), 0xC86A0005u);
        EXPECT_EQ(fresh.ondel.writes().size(), c.writesBefore);
        EXPECT_EQ(ondel.setTxCoefsImproved(1, TXFFE_COEF{-1, 30, -2, 0, 0}), c.failRead ? 0u : 0xC86A0005u);
    }
}

TEST_F(Ondel, ImprovedForcedTapsShowAsForcedAndFinal)
{
    TXFFE_COEF coefficients = {-5, 40, -10, 0, 0};
    ASSERT_EQ(component.setTxCoefsImproved(1, coefficients), 0u);
    const u32 packed = Packed().at("ondel_forced_5_40_10");
    EXPECT_EQ(adapter.ondel.writes(), (std::vector<Write>{{0, kQuad1Forced, 18, 0, packed, packed}}));
    ASSERT_EQ(component.getTxCoefs("2"), 0u);
    EXPECT_EQ(Compact(), "{\"INITIAL-CM1\":0,\"INITIAL-C0\":0,\"INITIAL-C1\":0,\"IS-FORCED-TXFFE\":true,"
                         "\"FORCED-CM1\":-5,\"FORCED-C0\":40,\"FORCED-C1\":-10,"
                         "\"FINAL-CM1\":-5,\"FINAL-C0\":40,\"FINAL-C1\":-10}");
}

TEST_F(Ondel, FinalTapsFollowTheForceBitAndTheModesTraining)
{
    const u32 codes = Packed().at("ondel_codes_3_40_8");
    const u32 divisor100 = Packed().at("ondel_divisor_100");
    struct Case {
        const char *why;
        bool trained;
        u32 divisor;
        const char *final;
    };
    const Case cases[] = {
        {"trained: observed codes converted", true, divisor100, "\"FINAL-CM1\":-2,\"FINAL-C0\":25,\"FINAL-C1\":-5}"},
        {"untrained: the initial taps", false, divisor100, "\"FINAL-CM1\":-1,\"FINAL-C0\":33,\"FINAL-C1\":-6}"},
        // A zero divisor has nothing to convert with (it would divide by zero).
        {"trained, divisor 0", true, 0, "\"FINAL-CM1\":null,\"FINAL-C0\":null,\"FINAL-C1\":null}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        OndelAdapter fresh;
        TxEqCtrlOndel ondel(&fresh);
        fresh.hss.modeTrained = c.trained;
        fresh.hss.initialOffset = 0x820;
        fresh.ondel.Poke(0, 0x3820, 1u | 33u << 7 | 6u << 14);
        fresh.ondel.Poke(0, 0x38CC, codes);
        fresh.ondel.Poke(0, 0x38DC, c.divisor);
        ASSERT_EQ(ondel.getTxCoefs("6"), 0u);
        std::string compact;
        ASSERT_EQ(json_check::Parse(fresh.Status(), &compact), 0);
        EXPECT_NE(compact.find("\"IS-FORCED-TXFFE\":false"), std::string::npos);
        EXPECT_EQ(compact.substr(compact.find("\"FINAL-CM1\"")), c.final);
    }
}

TEST_F(Ondel, LaneTextsAreReadAsTheirLowByte)
{
    adapter.ondel.Poke(0, 0x282C, 9u << 7);
    // 260 & 0xFF = lane 4, quad 2; the SerDes object is asked about lane 4,
    // not about the text 260, which it would refuse as beyond its lanes.
    ASSERT_EQ(component.getTxCoefs("260"), 0u);
    EXPECT_EQ(adapter.hss.lanesAsked, std::vector<std::string>{"4"});
    EXPECT_NE(Compact().find("\"INITIAL-C0\":9"), std::string::npos);
    adapter.hss.lanesAsked.clear();
    EXPECT_EQ(component.getTxCoefs("10"), 1u);  // not below the lane count
    EXPECT_TRUE(adapter.hss.lanesAsked.empty());
}

TEST_F(Ondel, ReportFailuresAnswerTheirStatusKeepingWhatWasAdded)
{
    // A failing read is answered with the access status rather than 1, which
    // would tell the caller the lane was invalid; so is the SerDes object's
    // refusal of the initial-tap offset.
    adapter.hss.status = 1;
    EXPECT_EQ(component.getTxCoefs("0"), 1u);
    adapter.hss.status = ZEL_NOT_IMPLEMENTED;
    EXPECT_EQ(component.getTxCoefs("0"), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.Status(), "{\r\n}");
    adapter.hss.status = 0;
    adapter.ondel.FailReads(0, 0x834, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.getTxCoefs("0"), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(Compact(), "{\"INITIAL-CM1\":0,\"INITIAL-C0\":0,\"INITIAL-C1\":0}");
    adapter.ondel.FailReads(0, 0x834, 0);
    adapter.ondel.FailReads(0, 0x8DC, 0xC86A0005);
    EXPECT_EQ(component.getTxCoefs("0"), 0xC86A0005u);
}

TEST_F(Ondel, ForceSwitchChecksTheLaneText)
{
    for (const char *lane : {"3a", "", "-1", "10", "99999999999"}) {
        SCOPED_TRACE(lane);
        EXPECT_EQ(component.setForceTxCoefs(lane, true), 1u);
    }
    EXPECT_TRUE(adapter.ondel.writes().empty());
    adapter.ondel.Poke(0, kQuad1Forced, 0x7FFFE);
    ASSERT_EQ(component.setForceTxCoefs("3", true), 0u);
    EXPECT_EQ(adapter.ondel.Peek(0, kQuad1Forced), 0x7FFFFu);
    ASSERT_EQ(component.setForceTxCoefs("3", false), 0u);
    EXPECT_EQ(adapter.ondel.Peek(0, kQuad1Forced), 0x7FFFEu);
    adapter.ondel.FailWrites(0, kQuad1Forced, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.setForceTxCoefs("3", true), ZEL_HARDWARE_FAILURE);
}

TEST_F(Ondel, ImprovedFormsByQuad)
{
    adapter.hss.initialOffset = 0x818;
    adapter.ondel.Poke(0, 0x2818, 2u | 50u << 7 | 4u << 14);
    adapter.ondel.Poke(0, 0x2834, 1u | 1u << 1 | 45u << 6 | 3u << 13);
    adapter.ondel.Poke(0, 0x28CC, Packed().at("ondel_codes_3_40_8"));
    adapter.ondel.Poke(0, 0x28DC, Packed().at("ondel_divisor_100"));
    ASSERT_EQ(component.getTxCoefsImproved(2), 0u);
    EXPECT_EQ(adapter.quadsAsked, std::vector<u16>{2});
    EXPECT_EQ(Compact(), "{\"INITIAL-CM1\":-2,\"INITIAL-C0\":50,\"INITIAL-C1\":-4,"
                         "\"FORCED-CM1\":-1,\"FORCED-C0\":45,\"FORCED-C1\":-3,"
                         "\"OBSERVED-CM1\":-2,\"OBSERVED-C0\":25,\"OBSERVED-C1\":-5}");

    adapter.txffeStatus = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(component.getTxCoefsImproved(2), ZEL_HARDWARE_FAILURE);
    adapter.txffeStatus = 0;
    adapter.ondel.FailReads(0, 0x28CC, 0xC86A0005);
    EXPECT_EQ(component.getTxCoefsImproved(2), 0xC86A0005u);
}

TEST_F(Ondel, ImprovedWritesRefuseValuesOutsideTheirFields)
{
    const TXFFE_COEF refused[] = {
        {5, 40, -10, 0, 0},   // a positive pre-cursor
        {-5, 40, 10, 0, 0},   // a positive post-cursor
        {-32, 40, -10, 0, 0}, // pre-cursor magnitude beyond five bits
        {-5, 128, -10, 0, 0}, // main beyond seven bits
        {-5, 40, -64, 0, 0},  // post-cursor magnitude beyond six bits
    };
    for (const TXFFE_COEF &coefficients : refused) {
        SCOPED_TRACE(coefficients.pre);
        EXPECT_EQ(component.setTxCoefsImproved(1, coefficients), 1u);
    }
    EXPECT_TRUE(adapter.ondel.writes().empty());
}

} // namespace txeq_ondel_test
