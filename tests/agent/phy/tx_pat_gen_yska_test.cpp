// The YSKA generator over the recording Halvik PHY interface stand-in: the
// calls per speed class and test mode, and requests refused before any PHY
// access.
#include <gtest/gtest.h>

#include "tqm7740.h"
#include "tx_eq_test_support.h"
#include "tx_pat_gen_yska.h"

namespace txpat_yska_test {

using zkt::test::TxEqAdapter;
using Call = TQM7740::Call;

struct Yska : ::testing::Test {
    Yska() { TQM7740::Reset(); }
    ~Yska() override { TQM7740::Reset(); }
    Call Ieee(unsigned mode, unsigned speedClass, unsigned tone) const
    {
        return {"IEEE_TestMode", const_cast<TxEqAdapter *>(&adapter), {0, mode, speedClass, tone}};
    }
    Call Wave(const char *name, unsigned enable) const
    {
        return {name, const_cast<TxEqAdapter *>(&adapter), {0, enable}};
    }
    TxEqAdapter adapter;
    TxPatGenYSKA generator{&adapter};
};

TEST_F(Yska, EachSpeedClassReachesItsCall)
{
    struct Case {
        float gbps;
        u8 mode, tone;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases = {
        {10, 4, 3, {Ieee(4, 3, 3)}},
        {2.5f, 6, 0, {Ieee(6, 4, 0)}},
        {5, 0, 2, {Ieee(0, 5, 0)}},
        {1, 4, 0, {Ieee(4, 2, 0)}},
        {0.1f, 2, 0, {Wave("CLAUSE_9_1_x", 1)}},
        {0.1f, 3, 0, {Wave("CLAUSE_9_1_8_Duty_Cycle", 1)}},
        {0.1f, 0, 0, {Wave("CLAUSE_9_1_8_Duty_Cycle", 0), Wave("CLAUSE_9_1_x", 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.gbps) + " mode " + std::to_string(c.mode));
        TQM7740::Calls().clear();
        EXPECT_EQ(generator.setTxPattern(TEST_MODE_PARAM{c.gbps, c.mode, c.tone}), 0u);
        EXPECT_EQ(TQM7740::Calls(), c.calls);
    }
}

TEST_F(Yska, RequestsTheSpeedDoesNotHaveAreRefusedBeforeAnyAccess)
{
    const TEST_MODE_PARAM refused[] = {
        {10, 4, 0},     // test mode 4 without a dual tone
        {5, 4, 6},      // dual tone beyond 5
        {0.1f, 5, 0},   // 100 Mb/s has modes up to 4
        {25, 1, 0},     // no such speed
        {2.5f, 7, 0},   // no test mode 7
        {0.1f, 7, 0},
        // 1000BASE-T has test modes 1 to 4 only.
        {1, 5, 0},
        {1, 6, 0},
    };
    for (const TEST_MODE_PARAM &request : refused) {
        SCOPED_TRACE(std::to_string(request.speedGbps) + " mode " + std::to_string(request.testMode));
        EXPECT_EQ(generator.setTxPattern(request), 1u);
    }
    EXPECT_TRUE(TQM7740::Calls().empty());
}

TEST_F(Yska, FailedCallsAreOneExceptAStartingWaveform)
{
    TQM7740::Script("IEEE_TestMode", 7);
    EXPECT_EQ(generator.setTxPattern(TEST_MODE_PARAM{10, 1, 0}), 1u);
    TQM7740::Script("CLAUSE_9_1_x", 5);
    EXPECT_EQ(generator.setTxPattern(TEST_MODE_PARAM{0.1f, 1, 0}), 0u);
    EXPECT_EQ(generator.setTxPattern(TEST_MODE_PARAM{0.1f, 0, 0}), 1u);
    EXPECT_EQ(TQM7740::Calls().size(), 4u);
}

} // namespace txpat_yska_test
