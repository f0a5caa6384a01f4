// The M46K generator on the simulated M46K copper PHY, its waits on the
// virtual clock: the write sequence and its timing, the multi-gigabit
// codes, unsupported codes after the reset of both test modes, failing
// accesses.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "os_platform.h"
#include "sim/core/virtual_clock.h"
#include "tx_eq_test_support.h"
#include "tx_pat_gen_phy.h"

namespace txpat_m46k_test {

using zkt::test::TxEqAdapter;

struct M46kPattern : ::testing::Test {
    M46kPattern()
    {
        zel::os::SetClock(&clock);
        adapter.m46k.SetClock(&clock);
    }
    ~M46kPattern() override { zel::os::SetClock(nullptr); }
    static PHY_PARAM Code(u32 code)
    {
        PHY_PARAM param;
        param.patternCode = code;
        return param;
    }
    zkt::sim::VirtualClock clock;
    TxEqAdapter adapter;
    TxPatGenM46K generator{&adapter};
};

TEST_F(M46kPattern, GigabitTestModeSequenceWithItsWaits)
{
    adapter.m46k.Poke(0, 9, 0x0300);
    const u64 start = clock.Peek();
    ASSERT_EQ(generator.setTxPattern(Code(18)), 0u);
    std::vector<zkt::test::WriteStep> steps;
    std::vector<u64> afterMs;
    for (const auto &w : adapter.m46k.writes()) {
        steps.emplace_back(w.device, w.reg, 15, 0, w.value);
        afterMs.push_back((w.at_ns - start) / 1000000);
    }
    EXPECT_EQ(steps, zkt::test::ExpectedWrites("tx_pattern_writes.txt", "m46k_code18"));
    // 100 ms after each write of register 0 and after the first of register 9.
    EXPECT_EQ(afterMs, (std::vector<u64>{0, 0, 100, 200, 300}));
}

TEST_F(M46kPattern, MultiGigabitCodesWriteTheirValueLast)
{
    const std::pair<u32, u16> cases[] = {{32, 0x4000}, {34, 0x8400}, {35, 0x8800}, {36, 0x9000}, {37, 0x9400},
                                         {38, 0x9800}, {39, 0xA000}, {40, 0xC000}};
    for (const auto &[code, value] : cases) {
        SCOPED_TRACE(code);
        adapter.m46k.Poke(0, 9, 0x6300);  // a test mode left on is cleared
        ASSERT_EQ(generator.setTxPattern(Code(code)), 0u);
        EXPECT_EQ(adapter.m46k.Peek(1, 132), value);
        EXPECT_EQ(adapter.m46k.Peek(0, 9), 0x0300);
        EXPECT_EQ(adapter.m46k.writes().back().reg, 132u);
    }
}

TEST_F(M46kPattern, UnsupportedCodesResetBothTestModesThenSayNo)
{
    // Every request first returns both test-mode registers to normal
    // operation; a code without a test mode then only says so, answering 0.
    for (u32 code : {0u, 14u, 20u, 33u, 41u}) {
        SCOPED_TRACE(code);
        adapter.m46k.Poke(1, 132, 0x8400);
        adapter.m46k.Poke(0, 9, 0x7300);
        const size_t before = adapter.m46k.writes().size();
        OutputCapture output;
        EXPECT_EQ(generator.setTxPattern(Code(code)), 0u);
        EXPECT_EQ(output.channel->All(), "Pattern not supported\r\n");
        EXPECT_EQ(adapter.m46k.writes().size(), before + 3);
        EXPECT_EQ(adapter.m46k.Peek(1, 132), 0u);
        EXPECT_EQ(adapter.m46k.Peek(0, 9), 0x1300u);
    }
    // A failing reset is answered before the code is looked at.
    adapter.m46k.FailWrites(1, 132, 0xC86A0005);
    OutputCapture output;
    EXPECT_EQ(generator.setTxPattern(Code(33)), 0xC86A0005u);
    EXPECT_EQ(output.channel->All(), "");
}

TEST_F(M46kPattern, AFailingAccessIsAnswered)
{
    adapter.m46k.FailReads(0, 9, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(generator.setTxPattern(Code(16)), ZEL_HARDWARE_FAILURE);
    ASSERT_EQ(adapter.m46k.writes().size(), 1u);  // register 132 was already cleared
    EXPECT_EQ(adapter.m46k.writes()[0].reg, 132u);
    adapter.m46k.FailReads(0, 9, 0);
    adapter.m46k.FailWrites(1, 132, 0xC86A0005);
    EXPECT_EQ(generator.setTxPattern(Code(32)), 0xC86A0005u);
}

} // namespace txpat_m46k_test
