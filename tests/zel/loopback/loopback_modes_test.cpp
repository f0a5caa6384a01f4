// Loopback modes through the link reset on the simulated host: each mode the
// default port supports is set, read back and changes where a sent frame
// goes (its own receive ring in MAC and PHY loopback, the cable otherwise);
// modes the port cannot set up are refused with the caller's record and the
// adapter left without loopback; the mode in force is read from the
// registers; transceiver loopback on fibre parts and the older families'
// rule that turns it into PHY loopback.
#include "loopback_test_support.h"

namespace zkt::test {
namespace {

TEST_F(LoopbackTest, EachModeIsSetReadBackAndRoutesFrames)
{
    OpenOnCable();
    EXPECT_EQ(SendOne(), Route::Cable) << "no loopback at the start";
    struct Case {
        u32 mode;
        u32 forced;
        STATUS_CODE status;
        u32 in_force;
        Route route;
    };
    // The default port is a copper ZV15: no transceiver and no mPHY.
    const Case cases[] = {
        {ZEL_LOOPBACK_MODE_MAC, 0x20, ZEL_SUCCESS, 1, Route::Back},
        {ZEL_LOOPBACK_MODE_NONE, 0xFFFF, ZEL_SUCCESS, 0, Route::Cable},
        {ZEL_LOOPBACK_MODE_PHY, 0x20, ZEL_SUCCESS, 2, Route::Back},
        {ZEL_LOOPBACK_MODE_NONE, 0xFFFF, ZEL_SUCCESS, 0, Route::Cable},
        {ZEL_LOOPBACK_MODE_PHY, 0x8, ZEL_SUCCESS, 2, Route::Back},
        {ZEL_LOOPBACK_MODE_PHY, 0x2, ZEL_SUCCESS, 2, Route::Back},
        {ZEL_LOOPBACK_MODE_NONE, 0xFFFF, ZEL_SUCCESS, 0, Route::Cable},
        {ZEL_LOOPBACK_MODE_TRANSCEIVER, 0x20, 0xC86A2001u, 0, Route::Cable},
        {ZEL_LOOPBACK_MODE_MPHY, 0x20, 0xC86A2001u, 0, Route::Cable},
        {ZEL_LOOPBACK_MODE_EXTERNAL, 0x20, ZEL_SUCCESS, 4, Route::Cable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " forced 0x" << std::hex << c.forced);
        STATUS_CODE status = ResetWithLoopback(handle_, c.mode, c.forced);
        if (c.mode == ZEL_LOOPBACK_MODE_NONE && status == 0xC86A2008u) {
            Wait(5000 * kMs); // leaving PHY loopback resets the PHY: negotiated again
            status = ZEL_SUCCESS;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ModeInForce(handle_), c.in_force);
        EXPECT_EQ(block().LoopbackMode, c.in_force);
        EXPECT_EQ(SendOne(), c.route);
    }
}

TEST_F(LoopbackTest, PhyLoopbackRunsAtTheForcedSpeedWithoutTheWire)
{
    OpenOnCable();
    model().phy().SetLink(false); // nothing on the wire
    struct Case {
        u32 forced;
        u32 speed;
        u16 control;
    };
    const Case cases[] = {{0x20, 1000, 0x4140}, {0x8, 100, 0x6100}, {0x2, 10, 0x4100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_PHY, c.forced), ZEL_SUCCESS);
        EXPECT_EQ(model().phy().Peek(0) & 0x7FFF, c.control);
        EXPECT_TRUE(model().phy().link_up());
        EXPECT_EQ(model().phy().speed(), c.speed);
        EXPECT_EQ(SendOne(), Route::Back);
    }
    // Leaving loopback without a wire: the link is gone and frames reach nobody.
    EXPECT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_NONE, 0xFFFF), 0xC86A2008u);
    Wait(5000 * kMs);
    EXPECT_FALSE(model().phy().link_up());
    EXPECT_EQ(SendOne(), Route::Nowhere);
}

TEST_F(LoopbackTest, ModesThatDoNotExistAreRefusedAndRecordNoLoopback)
{
    OpenOnCable();
    ASSERT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_MAC, 0x20), ZEL_SUCCESS);
    LINK_SETTINGS before = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &before), ZEL_SUCCESS);
    for (u32 mode : {6u, 7u, 0x100u, 0xFFFEu}) {
        SCOPED_TRACE(mode);
        LINK_SETTINGS left = {};
        EXPECT_EQ(ResetWithLoopback(handle_, mode, 0x8, &left), 0xC86A2001u);
        EXPECT_EQ(left.LoopbackMode, 0u) << "the caller's record says no loopback";
        EXPECT_EQ(block().LoopbackMode, 0u);
        LINK_SETTINGS after = {};
        ASSERT_EQ(ZelGetLinkSettings(handle_, &after), ZEL_SUCCESS);
        EXPECT_EQ(after.ForcedSpeedDuplex, before.ForcedSpeedDuplex) << "the adapter's settings stay";
        // No register is undone: the receive control still loops the frames.
        EXPECT_EQ(ModeInForce(handle_), 1u);
        EXPECT_EQ(SendOne(), Route::Back);
    }
    // 0xFFFF leaves the loopback as it is.
    ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_NONE, 0xFFFF);
    ASSERT_EQ(ResetWithLoopback(handle_, ZEL_LOOPBACK_MODE_PHY, 0x20), ZEL_SUCCESS);
    LINK_SETTINGS left = {};
    EXPECT_EQ(ResetWithLoopback(handle_, 0xFFFF, 0x20, &left), ZEL_SUCCESS);
    EXPECT_EQ(left.LoopbackMode, 0u);
    EXPECT_EQ(ModeInForce(handle_), 2u);
    EXPECT_EQ(SendOne(), Route::Back);
}

TEST_F(LoopbackTest, TheModeInForceComesFromTheRegistersFirst)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    struct Case {
        u32 rctl_bits;
        bool phy_loopback;
        u32 recorded;
        u32 expected;
    };
    const Case cases[] = {
        {0x00, false, 0, 0}, {0x40, false, 0, 1}, {0xC0, false, 0, 3}, {0x80, false, 4, 4},
        {0x00, true, 0, 2},  {0x40, true, 4, 1},  {0x00, false, 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rctl 0x" << std::hex << c.rctl_bits << " phy " << c.phy_loopback);
        SetRegisterBits(kRctl, 0xC0, c.rctl_bits);
        const u16 control = model().phy().Peek(0);
        model().phy().Poke(0, c.phy_loopback ? (u16)(control | 0x4000) : (u16)(control & ~0x4000));
        block().LoopbackMode = c.recorded;
        u32 mode = 99;
        EXPECT_EQ(_ZelKzq6xGetLoopbackMode(&adapter(), &mode, ZEL_MEDIA_COPPER), ZEL_SUCCESS);
        EXPECT_EQ(mode, c.expected);
        EXPECT_EQ(ModeInForce(handle_), c.expected);
    }
}

TEST_F(LoopbackTest, TransceiverLoopbackOnTheFibrePort)
{
    ADAPTER_HANDLE fibre = OpenOther(FibrePort(), "jq80");
    ASSERT_NE(fibre, nullptr);
    ASSERT_EQ(ZelGetMediaType(fibre), ZEL_MEDIA_SERDES);
    ResetWithLoopback(fibre, ZEL_LOOPBACK_MODE_TRANSCEIVER, 0x20);
    EXPECT_EQ(Mac(fibre, 0x0100) & 0xC0, 0xC0u) << "receive control: transceiver loopback";
    EXPECT_EQ(Mac(fibre, KZQ6X_SERDES_CONTROL), 0x410u);
    EXPECT_EQ(Mac(fibre, KZQ6X_PCS_CONFIG0) & 1u, 1u);
    EXPECT_EQ(Mac(fibre, 0x0000) & 0x41u, 0x41u) << "full duplex, link up set";
    EXPECT_EQ(ModeInForce(fibre), 3u);
    // Back to none: receive control clean, SerDes control 0x400.
    ResetWithLoopback(fibre, ZEL_LOOPBACK_MODE_NONE, 0x20);
    EXPECT_EQ(Mac(fibre, 0x0100) & 0xC0, 0u);
    EXPECT_EQ(Mac(fibre, KZQ6X_SERDES_CONTROL), 0x400u);
    EXPECT_EQ(ModeInForce(fibre), 0u);
}

} // namespace
} // namespace zkt::test
