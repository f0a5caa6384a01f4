// The Ravesk port's link state machine over its TESK space: which writes
// restart autonegotiation on each LAN port, the speeds each asks for, the
// restart bit clearing itself and autonegotiation complete landing in the
// port's own link status.
#include <gtest/gtest.h>

#include "sim/ravesk/ravesk_port.h"

namespace zkt::test {
namespace {

using zkt::sim::RaveskAnRestart;

TEST(RaveskAnRestartTest, RestartsSettleTheSpeedsTheRegistersAsk)
{
    struct Case {
        const char *name;
        u32 port, target, reg, value;
        u32 control;  // link control 1 of the port before the write
        bool restarts, ten_g, one_g;
    } cases[] = {
        {"forced 10G", 0, 0, 0x420C, 0x80000400, 0, true, true, false},
        {"forced 1G", 0, 0, 0x420C, 0x80000200, 0, true, false, true},
        {"autonegotiated KR and KX", 0, 0, 0x420C, 0xA0050000, 0, true, true, true},
        {"no restart bit", 0, 0, 0x420C, 0x00000400, 0, false, false, false},
        {"flex mask 10G", 0, 0, 0x5054, 0xB0000000, 0, true, true, false},
        {"flex mask autonegotiated, KX only", 0, 0, 0x5054, 0xC0000000, 0x10000, true, false, true},
        {"KX4 PCS", 0, 2, 0x4C, 0x80020000, 0, true, true, false},
        {"second port's control", 1, 0, 0x820C, 0x80000400, 0, true, true, false},
        {"first port's control on the second port", 1, 0, 0x420C, 0x80000400, 0, false, false, false},
        {"another target", 0, 1, 0x420C, 0x80000400, 0, false, false, false},
    };
    for (const Case &c : cases) {
        zkt::sim::RaveskPort port;
        int settles = 0;
        bool ten_g = false, one_g = false;
        port.Attach(c.port, [&](bool ten, bool one) {
            settles++;
            ten_g = ten;
            one_g = one;
        });
        const u32 base = c.port ? RaveskAnRestart::kSecondPort : 0;
        port.space().Poke(0, RaveskAnRestart::kLinkControl1 + base, c.control);
        ASSERT_EQ(port.space().WriteField(c.target, c.reg, 31, 0, c.value), 0u) << c.name;
        EXPECT_EQ(settles, c.restarts ? 1 : 0) << c.name;
        EXPECT_EQ(port.link().restarts(), c.restarts ? 1u : 0u) << c.name;
        EXPECT_EQ(ten_g, c.ten_g) << c.name;
        EXPECT_EQ(one_g, c.one_g) << c.name;
        const u32 status = port.space().Peek(0, RaveskAnRestart::kLinkStatus1 + base);
        EXPECT_EQ(status & RaveskAnRestart::kAnComplete, c.restarts ? RaveskAnRestart::kAnComplete : 0u) << c.name;
        // The restart bit clears itself; a write that restarts nothing stays as written.
        EXPECT_EQ(port.space().Peek(c.target, c.reg), c.restarts ? c.value & ~RaveskAnRestart::kRestart : c.value)
            << c.name;
        // The other port's status is never touched.
        EXPECT_EQ(port.space().Peek(0, RaveskAnRestart::kLinkStatus1 + (base ^ RaveskAnRestart::kSecondPort)), 0u) << c.name;
    }
}

} // namespace
} // namespace zkt::test
