// The 10-gigabit module's loopback modes through ZelResetLink and
// ZelGetLinkState against the model: MAC, transceiver and external loopback
// on a ZV59 SFP port (AN control, the analog front end's writes in order),
// PHY and external loopback on a WQ70 copper port, the line loopback, and
// the refusals.
#include <algorithm>
#include <utility>
#include <vector>

#include "dulme_test_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_loopback {

constexpr u32 kMacControl = 0x4240, kMacLoopbackEnable = 0x4330, kAutoc = 0x42A0, kAutoc2 = 0x42A8,
              kLineControl = 0x42B8;
constexpr STATUS_CODE kUnsupported = 0xC86A0003u;
using Writes = std::vector<std::pair<u8, u8>>;

// The ZV59 analog front end's values, written out by hand: (register,
// value) with register 1 the page select.
Writes AnalogSequence(bool external)
{
    auto v = [external](u8 loop, u8 normal) { return external ? loop : normal; };
    Writes w = {{1, 4}, {121, v(0x00, 0x34)}, {130, v(0xFC, 0x18)}, {1, 7}, {3, v(0x40, 0xC0)}};
    for (u8 reg : {7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59}) {
        const bool odd_one = reg == 7 || reg == 27 || reg == 39;
        w.push_back({reg, odd_one ? v(0x00, 0x80) : v(0x20, 0xA0)});
    }
    w.push_back({1, 13});
    for (u8 reg = 2; reg <= 29; reg += 3)
        w.push_back({reg, v(0x08, 0x88)});
    w.push_back({32, v(0x10, 0x90)});
    for (u8 reg : {35, 38, 41})
        w.push_back({reg, v(0x18, 0x98)});
    return w;
}

class DulmeLoopbackTest : public DulmeHostTest {
protected:
    // The ZV59 SFP port in SFI mode with a module of the given kind.
    void OpenZv59(const char *module)
    {
        ASSERT_TRUE(Model(0).i2c().SetModule(module, "corvane"));
        Model(0).link().SetPartnerSpeeds(true, true);
        Model(0).registers().Poke(kAutoc2, 0x20000);
        Model(0).registers().Write32(kAutoc, 0x6000);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        // The MAC reset keeps the link mode the port came up with.
        ASSERT_EQ(dulme_reset_hw(&hw()), DULME_OK);
        ASSERT_TRUE(hw().mac.orig_link_settings_stored);
    }
    STATUS_CODE Loopback(u32 mode, u32 forced = 0x80) { return DulmeResetToLoopback(handle_, mode, forced); }
    u32 ModeRead() { return DulmeLoopbackRead(handle_); }
    u32 Reg(u8 device, u32 offset) { return Model(device).registers().Peek(offset); }
    // The last n writes (reading the mode selects pages before them).
    static Writes Tail(const Writes &all, size_t n) { return Writes(all.end() - (long)std::min(n, all.size()), all.end()); }
    // The analog writes since the mark.
    Writes AnalogSince(size_t mark)
    {
        const auto &all = Model(0).analog().writes();
        return Writes(all.begin() + (long)mark, all.end());
    }
};

TEST_F(DulmeLoopbackTest, MacLoopbackOnZv59)
{
    struct Case {
        u32 forced, autoc_modes;
    } cases[] = {{0x80, 0x2000}, {0x20, 0x0000}};
    OpenZv59("sr");
    const u32 saved = hw().mac.orig_autoc & 0xE000;
    for (const Case &c : cases) {
        ASSERT_EQ(Loopback(1, c.forced), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0, kMacControl) & 0x8000, 0x8000u);
        EXPECT_EQ(Reg(0, kAutoc) & 0xE001, c.autoc_modes | 0x1) << "link forced up, modes cleared";
        EXPECT_EQ(ModeRead(), 1u);
        ASSERT_EQ(Loopback(0), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0, kMacControl) & 0x8000, 0u);
        EXPECT_EQ(Reg(0, kAutoc) & 0x1, 0u);
        EXPECT_EQ(Reg(0, kAutoc) & 0xE000, saved) << "the saved link mode restored";
        EXPECT_EQ(ModeRead(), 0u);
    }
}

TEST_F(DulmeLoopbackTest, TransceiverAndExternalLoopbackOnZv59)
{
    OpenZv59("sr");
    size_t mark = Model(0).analog().writes().size();
    ASSERT_EQ(Loopback(3), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, kAutoc) & 0xF000, 0x7000u);
    EXPECT_EQ(Model(0).analog().Peek(0x86) & 0x2, 0x2);
    EXPECT_EQ(Model(0).analog().Peek(0) & 0x1, 0x1);
    EXPECT_EQ(AnalogSince(mark).front(), (std::pair<u8, u8>{1, 4})) << "page 4 first";
    EXPECT_EQ(ModeRead(), 3u);

    // From transceiver to external: reverted, then the tuned SR port's values.
    mark = Model(0).analog().writes().size();
    ASSERT_EQ(Loopback(4), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).analog().Peek(0x86) & 0x2, 0);
    EXPECT_EQ(Tail(AnalogSince(mark), AnalogSequence(true).size()), AnalogSequence(true));
    EXPECT_EQ(ModeRead(), 4u);

    // Back to none: the defaults, in order.
    mark = Model(0).analog().writes().size();
    ASSERT_EQ(Loopback(0), ZEL_SUCCESS);
    EXPECT_EQ(Tail(AnalogSince(mark), AnalogSequence(false).size()), AnalogSequence(false));
    EXPECT_EQ(ModeRead(), 0u);
}

// A 1000BASE-SX module offers neither SR nor LR: external loopback is mode 4
// without the analog front end; its revert still writes the defaults.
TEST_F(DulmeLoopbackTest, ExternalLoopbackWithoutSrOrLrLeavesTheAnalogFrontEnd)
{
    OpenZv59("sx");
    size_t mark = Model(0).analog().writes().size();
    ASSERT_EQ(Loopback(4, 0x20), ZEL_SUCCESS);
    for (const auto &write : AnalogSince(mark))
        EXPECT_EQ(write.first, 1) << "only the page selects of reading the mode";
    EXPECT_EQ(ModeRead(), 0u) << "nothing in the hardware tells external loopback here";
    // Its revert (which ZelResetLink does not run, the hardware showing no
    // loopback) still writes the defaults.
    mark = Model(0).analog().writes().size();
    ASSERT_EQ(_ZelDulmeRevertLoopbackMode(handle_, 4), ZEL_SUCCESS);
    EXPECT_EQ(AnalogSince(mark), AnalogSequence(false));
}

TEST_F(DulmeLoopbackTest, LineLoopbackAndRefusals)
{
    OpenZv59("sr");
    EXPECT_EQ(ZelSetLineLoopback(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, kLineControl) & 0x800, 0x800u);
    EXPECT_EQ(ZelSetLineLoopback(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, kLineControl) & 0x800, 0u);
    ASSERT_EQ(Loopback(1), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetLineLoopback(handle_, 1), kUnsupported) << "already in MAC loopback";
    EXPECT_EQ(Reg(0, kLineControl) & 0x800, 0u);
    EXPECT_EQ(ZelSetLineLoopback(handle_, 0), ZEL_SUCCESS) << "disabling is always allowed";
    ASSERT_EQ(Loopback(0), ZEL_SUCCESS);

    // No PHY of a loopback kind, an unknown mode: refused, nothing changes.
    const u32 autoc = Reg(0, kAutoc);
    EXPECT_EQ(_ZelDulmeApplyPhyLoopbackMode(handle_), kUnsupported);
    EXPECT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 7), kUnsupported);
    EXPECT_EQ(_ZelDulmeRevertLoopbackMode(handle_, 7), kUnsupported);
    EXPECT_EQ(Reg(0, kAutoc), autoc);
    EXPECT_EQ(ModeRead(), 0u);
}

TEST_F(DulmeLoopbackTest, PhyAndExternalLoopbackOnWq70)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    zkt::sim::DulmePhy &phy = Model(1).phy();
    ASSERT_EQ(Loopback(2, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(phy.Peek(3, 0) & 0x4000, 0x4000);
    EXPECT_EQ(Reg(1, kMacLoopbackEnable) & 0x1, 0x1u);
    EXPECT_EQ(ModeRead(), 2u);

    ASSERT_EQ(Loopback(4, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(phy.Peek(3, 0) & 0x4000, 0);
    EXPECT_EQ(Reg(1, kMacLoopbackEnable) & 0x1, 0u);
    EXPECT_EQ(phy.Peek(1, 0xE400) & 0x8000, 0x8000);
    EXPECT_EQ(ModeRead(), 4u);

    const u64 before = Now();
    ASSERT_EQ(Loopback(0, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(phy.Peek(1, 0xE400) & 0x8000, 0);
    EXPECT_GE(Now() - before, 2000000000ull) << "the PHY is given 2 s to return to autonegotiation";
    EXPECT_EQ(ModeRead(), 0u);
    // MAC loopback on WQ70 uses the enable register, not AN control.
    const u32 autoc = Reg(1, kAutoc);
    ASSERT_EQ(Loopback(1, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(Reg(1, kMacLoopbackEnable) & 0x1, 0x1u);
    EXPECT_EQ(Reg(1, kMacControl) & 0x8000, 0x8000u);
    EXPECT_EQ(Reg(1, kAutoc), autoc);
    EXPECT_EQ(ModeRead(), 1u);
}

} // namespace dulme_loopback
} // namespace zkt::test

namespace zkt::test {
namespace dulme_loopback {

// An adapter reset ends with the default link settings in force, loopback
// off included: a PHY or external loopback kept in the PHY across the MAC
// reset is taken down, and the link-settings record says so.
TEST_F(DulmeLoopbackTest, AdapterResetTakesEveryLoopbackDown)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    zkt::sim::DulmePhy &phy = Model(1).phy();
    for (u32 mode : {1u, 2u, 4u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Loopback(mode, 0x80), ZEL_SUCCESS);
        ASSERT_EQ(ModeRead(), mode);
        ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ModeRead(), 0u);
        EXPECT_EQ(phy.Peek(3, 0) & 0x4000, 0);
        EXPECT_EQ(phy.Peek(1, 0xE400) & 0x8000, 0);
        EXPECT_EQ(Reg(1, kMacLoopbackEnable) & 0x1, 0u);
        EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 0u);
    }
}

} // namespace dulme_loopback
} // namespace zkt::test
