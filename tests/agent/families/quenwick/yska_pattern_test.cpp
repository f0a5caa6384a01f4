// The YSKA PHY's pattern generator on the Halvik board: each speed class's
// test mode or 100BASE-TX waveform as the PHY's registers show it, and the
// requests refused before any PHY access.
#include <gtest/gtest.h>

#include "quenwick_family_support.h"
#include "tqm7740_api_cmdhandler.h"
#include "tx_pat_gen.h"

namespace yska_pattern_test {

class YskaPattern : public zkt::test::QuenwickFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        generator_ = adapter_->externalPhy->getTxPatGenObj();
        ASSERT_NE(generator_, nullptr);
    }
    TxPatGen *generator_ = nullptr;
};

TEST_F(YskaPattern, EachSpeedClassReachesThePhy)
{
    struct Case {
        float gbps;
        u8 mode, tone;
        u16 mmd, reg, value;
    };
    const Case cases[] = {
        {10, 4, 3, 1, 0x0084, 4u << 13 | 4u << 10 | 3},
        {2.5f, 6, 0, 1, 0x0084, 6u << 13 | 3},
        {5, 0, 2, 1, 0x0084, 3},
        {1, 4, 0, 7, 0xFFE9, 0x1B00 | 4u << 13},
        {0.1f, 2, 0, 7, 0xFFE0, 0x2100},
        {0.1f, 3, 0, 7, 0x903A, 0x0011},
        {0.1f, 0, 0, 7, 0xFFE0, 0x1140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.gbps) + " mode " + std::to_string(c.mode));
        phy().Poke(1, 0x0084, 0x0003); // bits outside the two fields stay
        EXPECT_EQ(generator_->setTxPattern(TEST_MODE_PARAM{c.gbps, c.mode, c.tone}), 0u);
        EXPECT_EQ(phy().Peek(c.mmd, c.reg), c.value);
    }
}

TEST_F(YskaPattern, RequestsTheSpeedDoesNotHaveTouchNothing)
{
    const TEST_MODE_PARAM refused[] = {
        {10, 4, 0},   // test mode 4 without a dual tone
        {5, 4, 6},    // dual tone beyond 5
        {0.1f, 5, 0}, // 100 Mb/s has modes up to 4
        {25, 1, 0},   // no such speed
        {2.5f, 7, 0}, // no test mode 7
    };
    model().mdio().ClearFrameLog();
    for (const TEST_MODE_PARAM &request : refused) {
        SCOPED_TRACE(std::to_string(request.speedGbps) + " mode " + std::to_string(request.testMode));
        EXPECT_EQ(generator_->setTxPattern(request), 1u);
    }
    EXPECT_TRUE(model().mdio().frame_log().empty());
}

TEST_F(YskaPattern, GigabitModesAboveFourAreLeftToThePhysOwnCall)
{
    // The generator passes 1 Gb/s test modes 5 and 6 on: the Halvik
    // test-mode call is the one that refuses them (1000BASE-T has modes 1 to
    // 4), before any register access, and the generator answers 1.
    for (u8 mode : {5, 6}) {
        SCOPED_TRACE(mode);
        TQM7740::SetCurrentAdapterQNWK(nullptr);
        model().mdio().ClearFrameLog();
        EXPECT_EQ(generator_->setTxPattern(TEST_MODE_PARAM{1, mode, 0}), 1u);
        EXPECT_NE(TQM7740::GetCurrentAdapterQNWK(), nullptr) << "the request reached the PHY's interface";
        EXPECT_TRUE(model().mdio().frame_log().empty());
    }
}

} // namespace yska_pattern_test
