// The OR4223 equaliser on the simulated fibre PHY: its report, kept taps,
// the sum and field checks, failed reads, and ports without registers.
#include <gtest/gtest.h>

#include "../shell/json_writer_check.h"
#include "tx_eq_or4223.h"
#include "tx_eq_test_support.h"

namespace txeq_or4223_test {

using zkt::test::Packed;
using zkt::test::TxEqAdapter;

PHY_PARAM Taps(int cm1, int c0, int c1)
{
    PHY_PARAM param;
    param.cm1 = static_cast<s8>(cm1);
    param.c0 = static_cast<s8>(c0);
    param.c1 = static_cast<s8>(c1);
    return param;
}

std::string Compact(TxEqAdapter &adapter)
{
    return zkt::test::CompactStatus(adapter);
}

TEST(TxEqOR4223, ReportReadsThePortsRegistersAtThePhysAddress)
{
    struct Case {
        u32 port;
        u8 address;
        const char *json;
    };
    const Case cases[] = {
        {0, 0xBE, "{\"FORCED-C0\":33,\"FORCED-CM1\":-10,\"FORCED-C1\":-20}"},
        {3, 0xB0, "{\"FORCED-C0\":33,\"FORCED-CM1\":-10,\"FORCED-C1\":-20}"},
        {4, 0xBE, "{\"FORCED-C0\":0,\"FORCED-CM1\":0,\"FORCED-C1\":0}"},  // no registers, no access
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        TxEqAdapter adapter;
        adapter.phyPort = c.port;
        adapter.retimerI2cAddress = adapter.fibreAddress = c.address;
        const u16 a = static_cast<u16>(((c.port + 1) << 12) | 0x88F);
        adapter.fibre.Write(a, 0xFFC0 | 33);
        adapter.fibre.Write(a + 1, static_cast<u16>(Packed().at("or4223_b_cm1_10_c1_20") | 0xE0C0));
        TxEqCtrlOR4223 component(&adapter);
        EXPECT_EQ(component.getTxCoefs("9"), 0u);
        EXPECT_EQ(Compact(adapter), c.json);
        EXPECT_EQ(adapter.i2cLog.size(), c.port <= 3 ? 2u : 0u);
    }
}

// The fibre PHY's port 1 (the port is taken when the component is built).
struct PortOneAdapter : TxEqAdapter {
    PortOneAdapter() { phyPort = 1; }
};

struct Or4223 : ::testing::Test {
    Or4223()
    {
        adapter.fibre.Write(kA, 0xAB00 | 30);
        adapter.fibre.Write(kB, 0xC000 | 3 << 8 | 0x80 | 20);
    }
    static constexpr u16 kA = 0x288F;
    static constexpr u16 kB = 0x2890;
    PortOneAdapter adapter;
    TxEqCtrlOR4223 component{&adapter};
};

TEST_F(Or4223, KeptTapsWriteBackWhatWasRead)
{
    ASSERT_EQ(component.setTxCoefs(Taps(127, 127, 127)), 0u);
    const std::vector<std::pair<u16, u16>> expected = {
        {kA, 0xAB00 | 30}, {kB, 0xC000 | 3 << 8 | 0x80 | 20}, {kB, 0xC000 | 3 << 8 | 0x80 | 20}};
    EXPECT_EQ(adapter.i2cWrites, expected);
}

TEST_F(Or4223, GivenTapsGoIntoTheirFieldsOnly)
{
    ASSERT_EQ(component.setTxCoefs(Taps(9, 21, 127)), 0u);
    EXPECT_EQ(adapter.fibre.Read(kA), 0xAB00 | 21);
    EXPECT_EQ(adapter.fibre.Read(kB), 0xC000 | 9 << 8 | 0x80 | 20);
}

TEST_F(Or4223, RefusedRequestsWriteNothing)
{
    adapter.fibre.Write(kB, static_cast<u16>(Packed().at("or4223_b_cm1_10_c1_20")));
    struct Case {
        const char *why;
        PHY_PARAM param;
    };
    const Case cases[] = {
        {"C0 40 with CM1 10 and C1 20 kept: sum 70", Taps(127, 40, 127)},
        // A negative tap passes the sum check but has no field value.
        {"negative tap", Taps(-1, 20, 127)},
        // CM1 has five bits: 32 would set bit 13 of register B.
        {"CM1 32", Taps(32, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(component.setTxCoefs(c.param), 1u);
    }
    EXPECT_TRUE(adapter.i2cWrites.empty());
}

TEST_F(Or4223, AFailedFirstReadAnswersItsStatusInsteadOfWritingZero)
{
    // Without the read's value a kept tap would become 0.
    adapter.failingI2c = {kB};
    EXPECT_EQ(component.setTxCoefs(Taps(127, 10, 127)), ZEL_HARDWARE_FAILURE);
    EXPECT_TRUE(adapter.i2cWrites.empty());
}

TEST_F(Or4223, APortWithoutRegistersIsRefusedWithoutAccess)
{
    TxEqAdapter other;
    other.phyPort = 4;
    TxEqCtrlOR4223 high(&other);
    EXPECT_EQ(high.setTxCoefs(Taps(1, 1, 1)), 1u);
    EXPECT_TRUE(other.i2cLog.empty());
}

TEST_F(Or4223, AFailedWriteEndsTheRequest)
{
    adapter.fibre.Write(kA, 0);
    adapter.failingI2c = {};
    ASSERT_EQ(component.setTxCoefs(Taps(1, 2, 3)), 0u);
    TxEqAdapter broken;
    broken.phyPort = 1;
    broken.fibreAddress = 0xB0;  // the PHY is not at the adapter's address
    TxEqCtrlOR4223 lost(&broken);
    EXPECT_EQ(lost.setTxCoefs(Taps(1, 2, 3)), ZEL_HARDWARE_FAILURE);
    // The report's reads failing: their status, and no taps of 0 that the
    // registers never held.
    EXPECT_EQ(lost.getTxCoefs(""), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(Compact(broken), "{}");
    broken.fibreAddress = 0xBE;
    broken.failingI2c = {0x2890};
    EXPECT_EQ(lost.getTxCoefs(""), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(Compact(broken), "{}");
}

} // namespace txeq_or4223_test
