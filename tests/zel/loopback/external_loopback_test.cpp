// External loopback and the LED toggle on the older families' host: forced
// 10 and 100 Mb/s on an M88 PHY, autonegotiation with the one mode on the
// Skarn-core kind, the 1000 Mb/s set-up of the M88 kind, the "max" request on a
// PHY without a script falling back to forced 100 Mb/s while a 1000 Mb/s one
// fails; and the LED blink of the families that toggle, followed in virtual
// time.
#include "../oldmac/oldmac_test_support.h"
#include "loopback_calls.h"
#include "sim/gigabit/gbe_power.h"

namespace zkt::test {
namespace {

class ExternalLoopbackTest : public OldMacTest {
protected:
    u16 Phy(Port port, u32 reg) { return model(port).phy().Peek(reg); }
    u32 Ctrl(Port port) { return regs(port).Peek(TAVO_CTRL); }
    u32 Recorded(Port port) { return zel::module0::PrivateOf(_ZelHandleToStructurePtr(handle(port)))->LoopbackMode; }
};

TEST_F(ExternalLoopbackTest, LowSpeedsAreForcedOnTheM88Phy)
{
    ASSERT_EQ(Open(Port::Zq66), ZEL_SUCCESS);
    ASSERT_EQ(hw(Port::Zq66).phy.type, tavo_phy_m88);
    const struct {
        u32 forced;
        u16 control;
        u32 ctrl_speed;
    } cases[] = {{0x2, 0x0100, 0x1841}, {0x8, 0x2100, 0x1941}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forced);
        ResetWithLoopback(handle(Port::Zq66), ZEL_LOOPBACK_MODE_EXTERNAL, c.forced);
        EXPECT_EQ(Phy(Port::Zq66, 0), c.control) << "forced, reset bit gone";
        EXPECT_EQ(Ctrl(Port::Zq66) & 0x1BC1, c.ctrl_speed);
        EXPECT_EQ(Recorded(Port::Zq66), ZEL_LOOPBACK_MODE_EXTERNAL);
    }
    // 1000 Mb/s: autonegotiation with 1000 full alone, then the PHY's extra bit.
    ResetWithLoopback(handle(Port::Zq66), ZEL_LOOPBACK_MODE_EXTERNAL, 0x20);
    EXPECT_EQ(Phy(Port::Zq66, 4) & 0x01E0, 0) << "no 10/100 advertised";
    EXPECT_EQ(Phy(Port::Zq66, 9) & 0x0300, 0x0200) << "1000 full only";
    EXPECT_NE(Phy(Port::Zq66, 0) & 0x1000, 0) << "autonegotiation on";
    EXPECT_NE(Phy(Port::Zq66, 19) & 0x80, 0);
    EXPECT_EQ(Recorded(Port::Zq66), ZEL_LOOPBACK_MODE_EXTERNAL);
}

TEST_F(ExternalLoopbackTest, TheSkarnKindNegotiatesTheOneMode)
{
    ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    hw(Port::Zq61).phy.type = tavo_phy_ekw; // the kind decides the road
    ResetWithLoopback(handle(Port::Zq61), ZEL_LOOPBACK_MODE_EXTERNAL, 0x2);
    EXPECT_EQ(Phy(Port::Zq61, 4) & 0x01E0, 0x0040) << "10 full alone advertised";
    EXPECT_EQ(Phy(Port::Zq61, 9) & 0x0300, 0);
    EXPECT_NE(Phy(Port::Zq61, 0) & 0x1000, 0) << "negotiated, not forced";
    EXPECT_EQ(Recorded(Port::Zq61), ZEL_LOOPBACK_MODE_EXTERNAL);
}

TEST_F(ExternalLoopbackTest, MaxWithoutAScriptFallsBackTo100)
{
    ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    hw(Port::Zq61).phy.type = tavo_phy_zfq; // a kind with no 1000 Mb/s script
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle(Port::Zq61));
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.ForcedSpeedDuplex = 0x20;
    settings.LoopbackMode = ZEL_LOOPBACK_MODE_EXTERNAL;
    EXPECT_EQ(_ZelKzq6xSetExternalLoopback(adapter, &settings), 0);
    EXPECT_EQ(Recorded(Port::Zq61), 0u);
    settings.ForcedSpeedDuplex = 0x8000;
    EXPECT_EQ(_ZelKzq6xSetExternalLoopback(adapter, &settings), 1);
    EXPECT_EQ(Phy(Port::Zq61, 0), 0x2100) << "forced 100 full";
    EXPECT_EQ(Ctrl(Port::Zq61) & 0x1BC1, 0x1941u);
    EXPECT_EQ(Recorded(Port::Zq61), ZEL_LOOPBACK_MODE_EXTERNAL);
    // Speeds that are none of the four are refused.
    settings.ForcedSpeedDuplex = 0x10;
    EXPECT_EQ(_ZelKzq6xSetExternalLoopback(adapter, &settings), 0);
}

TEST_F(ExternalLoopbackTest, TogglingFamiliesBlinkAtTheInterval)
{
    ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    zkt::sim::GbePowerUnit &power = model(Port::Zq61).power();
    const u32 saved = regs(Port::Zq61).Peek(TAVO_LEDCTL);
    power.ClearLedWrites();
    ASSERT_EQ(ZelBlinkAdapterLed(handle(Port::Zq61), 1, 100), ZEL_SUCCESS);
    const std::vector<zkt::sim::GbePowerUnit::LedWrite> writes = power.LedWrites();
    // Ten toggles, off first, 100 ms apart, then the saved value back.
    std::vector<zkt::sim::GbePowerUnit::LedWrite> toggles;
    for (const auto &write : writes) {
        if (toggles.empty() || write.time_ns - toggles.back().time_ns >= 50 * kMillisecond)
            toggles.push_back(write);
        else
            toggles.back() = write; // a toggle of several writes counts once
    }
    ASSERT_GE(toggles.size(), 11u);
    for (size_t i = 2; i + 1 < toggles.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toggles[i].value, toggles[i - 2].value) << "two states, alternating";
        EXPECT_NE(toggles[i].value, toggles[i - 1].value);
    }
    EXPECT_GE(toggles[10].time_ns - toggles[0].time_ns, 1000 * kMillisecond);
    EXPECT_EQ(writes.back().value, saved);
}

} // namespace
} // namespace zkt::test
