// Loopback modes through the link reset on the simulated host: each mode the
// default port supports is set, read back and changes where a sent frame
// goes (its own receive ring in MAC and PHY loopback, the cable otherwise);
// modes the port cannot set up are refused with the caller's record and the
// adapter left without loopback; the mode in force is read from the
// registers; transceiver loopback on the fibre port; the JQ40's PHY
// loopback; the mPHY's table from the NVM and the mPHY loopback writes.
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

TEST_F(LoopbackTest, Jq40PhyLoopbackForcesPhyAndMacToTheSpeed)
{
    ADAPTER_HANDLE copper = OpenOther(CopperPort(), "jq40");
    ASSERT_NE(copper, nullptr);
    const struct {
        u32 forced;
        u16 control;
        u32 ctrl_speed;
    } cases[] = {{0x20, 0x4140, 0x200}, {0x8, 0x6100, 0x100}, {0x2, 0x4100, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forced);
        ResetWithLoopback(copper, ZEL_LOOPBACK_MODE_PHY, c.forced);
        u16 value = 0;
        ASSERT_EQ(ZelReadPhyRegister16(copper, 0, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, c.control) << "loopback, the reset bit gone";
        EXPECT_EQ(Mac(copper, 0x0000) & 0x1B01, 0x1801 | c.ctrl_speed);
        EXPECT_EQ(Mac(copper, 0x0018) & (3u << 22), 0u) << "copper link mode";
        EXPECT_EQ(ModeInForce(copper), ZEL_LOOPBACK_MODE_PHY);
    }
}

// The mPHY writes a test double of the slot records: address, value, line override.
struct MphyWrite {
    u32 address, value;
    u8 line_override;
    bool operator==(const MphyWrite &o) const
    {
        return address == o.address && value == o.value && line_override == o.line_override;
    }
};
std::vector<MphyWrite> g_mphy_writes;
STATUS_CODE g_mphy_answer = ZEL_SUCCESS;
STATUS_CODE RecordMphyWrite(ADAPTER_HANDLE, u32 address, u32 value, u8 line_override)
{
    g_mphy_writes.push_back({address, value, line_override});
    return g_mphy_answer;
}

TEST_F(LoopbackTest, MphyTableAndLoopbackWrites)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    adapter().Functions.Slot[ZEL_SLOT_WriteMphyRegister32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&RecordMphyWrite);
    adapter().Functions.Slot[ZEL_SLOT_SetMphySapisMode] =
        reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelKzq6xSetMphySapisMode);
    g_mphy_writes.clear();
    g_mphy_answer = ZEL_SUCCESS;
    // The NVM table: an address (kind 9), its data (kind 900), the MAC's
    // control address, a triple of another kind, an address with the top
    // bits of its low word set (no line override), its data.
    const u16 p = 0x100;
    const u16 table[] = {18, 0,      9, 0x0015, 0x4000, 900, 0x1A20, 0x1306, 9, 0x0000, 0x5000,
                         5,  1,      2, 9,      0xC024, 0x4000, 900, 0x001C, 0x1E00};
    for (u32 i = 0; i < sizeof(table) / sizeof(table[0]); i++)
        model().eeprom().SetWord(p + i, table[i]);
    for (u16 pointer : {(u16)0xFFFF, (u16)0}) {
        model().eeprom().SetWord(0x27, pointer);
        EXPECT_EQ(_ZelKzq6xSetMphyGbeMode(handle_), ZEL_SUCCESS);
        EXPECT_TRUE(g_mphy_writes.empty()) << "no table, nothing written";
    }
    model().eeprom().SetWord(0x27, p);
    EXPECT_EQ(_ZelKzq6xSetMphyGbeMode(handle_), ZEL_SUCCESS);
    EXPECT_EQ(g_mphy_writes, (std::vector<MphyWrite>{{0x40000015u, 0x13061A20u, 1}, {0x40000024u, 0x1E00001Cu, 0}}));
    EXPECT_EQ(regs().Peek(KZQ6X_SERDES_CONTROL), 0x50000000u);

    // mPHY loopback: SAPIS mode, then the loopback register; a failing write ends it.
    g_mphy_writes.clear();
    regs().Poke(KZQ6X_SERDES_CONTROL, 0);
    LINK_SETTINGS settings = {};
    settings.LoopbackMode = ZEL_LOOPBACK_MODE_MPHY;
    EXPECT_EQ(_ZelKzq6xSetLoopbackMode(&adapter(), &settings), 1);
    EXPECT_EQ(g_mphy_writes, (std::vector<MphyWrite>{{0x40000015u, 0x13061A20u, 0},
                                                      {0x40000024u, 0x1E00001Cu, 0},
                                                      {0x40000004u, 0x00600770u, 0}}));
    EXPECT_EQ(regs().Peek(KZQ6X_SERDES_CONTROL), 0x50000000u);
    EXPECT_EQ(regs().Peek(0x0000) & 0x1B41u, 0x1A41u) << "1000 full forced, link up";
    EXPECT_EQ(block().LoopbackMode, ZEL_LOOPBACK_MODE_MPHY);
    g_mphy_writes.clear();
    g_mphy_answer = 0xC86A203Du;
    EXPECT_EQ(_ZelKzq6xSetLoopbackMode(&adapter(), &settings), 0);
    EXPECT_EQ(g_mphy_writes.size(), 1u) << "the first failure ends the sequence";
    EXPECT_EQ(block().LoopbackMode, 0u);
}

} // namespace
} // namespace zkt::test
