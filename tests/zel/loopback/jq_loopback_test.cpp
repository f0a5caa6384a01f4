// The loopback forms of the JQ84 and the JQ63 on the default machine's
// gigabit port carrying their device IDs. The JQ84 with the simulated mPHY
// present: the gigabit Ethernet mode table from the NVM written at open, the
// mPHY loopback through a link reset looping frames back and left again
// through the table, the mPHY registers through the public calls, and an
// mPHY that stays busy. The JQ63 with its PHY's vendor space: the PHY
// loopback at each speed up to 2.5 Gb/s, leaving it, and the external
// loopback's set-up.
#include "loopback_calls.h"
#include "loopback_test_support.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

constexpr u16 kJq84 = 0x1311;
constexpr u32 kMphyLoopbackRegister = 0x40000004u;

class Jq84MphyTest : public LoopbackTest {
protected:
    // A JQ84 with its mPHY, and an NVM table that sets the lane up and
    // clears its loopback bits: register 0x15 (with the line override),
    // register 4, and the MAC's own address that ends the table's writes.
    void SetUp() override
    {
        LoopbackTest::SetUp();
        SetDeviceId(kJq84);
        model().mphy().SetPresent(true);
        const u16 p = 0x100;
        const u16 table[] = {15, 0, 9, 0x0015, 0x4000, 900, 0x1A20, 0x1306, 9, 0xC004, 0x4000, 900, 0x0000, 0x0060,
                             9, 0x0000, 0x5000};
        model().eeprom().SetWord(0x27, p);
        for (u32 i = 0; i < sizeof(table) / sizeof(table[0]); i++)
            model().eeprom().SetWord(p + i, table[i]);
        model().FixNvmChecksum();
    }
    zkt::sim::GbeMphy &mphy() { return model().mphy(); }
    // Opened with the NVM (where the table is) and transmit and receive, started, units on.
    void OpenStarted()
    {
        ASSERT_EQ(Open(KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        Wait(5000 * kMs); // the start's PHY reset: the link negotiated again
    }
};

TEST_F(Jq84MphyTest, GigabitModeAtOpenAndTheLoopbackThroughALinkReset)
{
    OpenStarted();
    EXPECT_EQ(mphy().Peek(0x15), 0x13061A20u);
    EXPECT_EQ(mphy().Peek(4), 0x00600000u);
    ASSERT_GE(mphy().writes().size(), 2u);
    EXPECT_TRUE(mphy().writes()[0].line_override);
    EXPECT_FALSE(mphy().writes()[1].line_override) << "the address's top bits clear the override";
    EXPECT_NE(SendOne(), Route::Back);

    ASSERT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_MPHY, 0x20), ZEL_SUCCESS);
    EXPECT_EQ(ModeInForce(handle_), ZEL_LOOPBACK_MODE_MPHY);
    u32 value = 0;
    ASSERT_EQ(ZelReadMphyRegister32(handle_, kMphyLoopbackRegister, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x00600770u);
    EXPECT_EQ(SendOne(), Route::Back);

    // Leaving it puts the lane back into gigabit Ethernet mode from the table.
    const STATUS_CODE left = ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_NONE, 0xFFFF);
    if (left == 0xC86A2008u)
        Wait(5000 * kMs); // no link yet: negotiated again
    else
        EXPECT_EQ(left, ZEL_SUCCESS);
    EXPECT_EQ(ModeInForce(handle_), ZEL_LOOPBACK_MODE_NONE);
    EXPECT_EQ(mphy().Peek(4), 0x00600000u);
    EXPECT_NE(SendOne(), Route::Back);
}

TEST_F(Jq84MphyTest, RegistersThroughThePublicCallsAndABusyMphy)
{
    OpenStarted();
    ASSERT_EQ(ZelWriteMphyRegister32(handle_, 0x40000030u, 0xA5A51234u, 1), ZEL_SUCCESS);
    EXPECT_EQ(mphy().Peek(0x30), 0xA5A51234u);
    EXPECT_TRUE(mphy().writes().back().line_override);
    u32 value = 0;
    ASSERT_EQ(ZelReadMphyRegister32(handle_, 0x40000030u, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xA5A51234u);

    mphy().SetStuckBusy(true);
    EXPECT_EQ(ZelWriteMphyRegister32(handle_, 0x40000030u, 0, 0), 0xC86A203Du);
    EXPECT_EQ(ZelReadMphyRegister32(handle_, 0x40000030u, &value), 0xC86A203Cu);
    EXPECT_EQ(mphy().Peek(0x30), 0xA5A51234u);
    EXPECT_NE(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_MPHY, 0x20), ZEL_SUCCESS);
    EXPECT_NE(ModeInForce(handle_), ZEL_LOOPBACK_MODE_MPHY);
    EXPECT_FALSE(mphy().Loopback());
}

// Other parts have no mPHY: the slots are empty.
TEST_F(LoopbackTest, MphyCallsNeedTheJq84)
{
    OpenLooped();
    u32 value = 0;
    EXPECT_EQ(ZelReadMphyRegister32(handle_, 4, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelWriteMphyRegister32(handle_, 4, 0, 0), ZEL_NOT_IMPLEMENTED);
}

class Jq63LoopbackTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        SetDeviceId(kJq63);
        model().phy().SetVendorSpace(true);
        OpenLooped();
        SetMacLoopback(false);
        Wait(5000 * kMs);
    }
    static constexpr u16 kJq63 = 0x1341;
    u16 Mmd(u32 device, u32 reg) { return model().phy().PeekMmd(device, reg); }
};

TEST_F(Jq63LoopbackTest, PhyLoopbackAtEachSpeedAndLeavingIt)
{
    struct Case {
        u32 forced; // 0xFFFF: autonegotiation, which the JQ63 takes as 2.5 Gb/s
        u16 control, vendor;
    };
    const Case cases[] = {{0x2, 0x4100, 0x003C}, {0x8, 0x6100, 0x007C}, {0x20, 0x4140, 0x00BC}, {0xFFFF, 0x6140, 0x01BC}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "forced 0x" << std::hex << c.forced);
        ASSERT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_PHY, c.forced), ZEL_SUCCESS);
        EXPECT_EQ(ModeInForce(handle_), ZEL_LOOPBACK_MODE_PHY);
        EXPECT_EQ(model().phy().Peek(0) & 0x7FFF, c.control);
        EXPECT_EQ(model().phy().PeekVendor(0xB001, 0), c.vendor) << "through the vendor window";
        EXPECT_EQ(regs().Peek(0x0E04) & 0x03E00000u, 0u) << "the window closed again";
        EXPECT_EQ((Mmd(1, 4) & 0x2000) != 0, c.forced == 0xFFFF) << "bit 13 only at 2.5 Gb/s";
        EXPECT_EQ(SendOne(), Route::Back);
    }
    const STATUS_CODE left = ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_NONE, 0xFFFF);
    if (left == 0xC86A2008u)
        Wait(5000 * kMs); // the PHY was reset: negotiated again
    else
        EXPECT_EQ(left, ZEL_SUCCESS);
    EXPECT_EQ(ModeInForce(handle_), ZEL_LOOPBACK_MODE_NONE);
    EXPECT_EQ(model().phy().Peek(0) & 0x4000, 0);
    EXPECT_NE(SendOne(), Route::Back);
}

TEST_F(Jq63LoopbackTest, ExternalLoopbackSetUp)
{
    model().phy().PokeMmd(7, 0x20, 0x00A0);
    model().phy().PokeMmd(7, 0x3E, 0x0006);
    bool handled = false;
    std::string error;
    ASSERT_TRUE(dma().Configure("cable", "loopback", &error, &handled)) << error; // a plug on the port
    const STATUS_CODE status = ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_EXTERNAL, 0x20);
    if (status == 0xC86A2008u)
        Wait(5000 * kMs); // autonegotiation restarted
    else
        EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(ModeInForce(handle_), ZEL_LOOPBACK_MODE_EXTERNAL);
    EXPECT_EQ(SendOne(), Route::Back) << "through the plug";
    EXPECT_EQ(Mmd(7, 0x20) & 0xA0, 0) << "2.5G advertisement off below 2.5 Gb/s";
    EXPECT_EQ(Mmd(7, 0x3E), 0) << "EEE advertisement off";
    EXPECT_EQ(model().phy().Peek(19), 0x8000);

    // 2.5 Gb/s advertises again; a speed the form does not know changes nothing.
    LINK_SETTINGS settings = {};
    settings.ForcedSpeedDuplex = 0x400;
    EXPECT_EQ(_ZelJQ63xSetExternalLoopback(&adapter(), &settings), 1);
    EXPECT_EQ(Mmd(7, 0x20) & 0xA0, 0xA0);
    settings.ForcedSpeedDuplex = 0x1;
    model().phy().PokeMmd(7, 0x20, 0);
    EXPECT_EQ(_ZelJQ63xSetExternalLoopback(&adapter(), &settings), 0);
    EXPECT_EQ(Mmd(7, 0x20), 0);
}

// The JQ63's EEE parameter of its own (17, the low byte of 0x0E3C): set by
// the defaults, written only where the part has it.
TEST_F(Jq63LoopbackTest, EeeParameterOfItsOwn)
{
    regs().Poke(KZQ6X_EEE_EXTRA, 0xABCD1200u);
    ASSERT_EQ(ZelSetEeeParametersDefaults(handle_), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(KZQ6X_EEE_EXTRA), 0xABCD123Bu) << "59, the other bits kept";
    ASSERT_EQ(ZelSetEeeParameter(handle_, 17, 0x42), ZEL_SUCCESS);
    u32 value = 0;
    ASSERT_EQ(ZelGetEeeParameter(handle_, 17, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x42u);

    Release();
    SetDeviceId(0x1321); // a JQ40: no such register
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    regs().Poke(KZQ6X_EEE_EXTRA, 0xABCD1242u);
    ASSERT_EQ(ZelSetEeeParameter(handle_, 17, 0x11), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(KZQ6X_EEE_EXTRA), 0xABCD1242u) << "untouched";
    ASSERT_EQ(ZelGetEeeParameter(handle_, 17, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u);
}

} // namespace
} // namespace zkt::test
