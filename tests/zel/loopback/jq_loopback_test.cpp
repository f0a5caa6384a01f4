// The JQ84's mPHY on the default machine's gigabit port carrying a JQ84
// device ID with the simulated mPHY present: the gigabit Ethernet mode table
// from the NVM written at open, the mPHY loopback through a link reset
// looping frames back and left again through the table, the mPHY registers
// through the public calls, and an mPHY that stays busy.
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
        std::vector<u16> image(model().eeprom().word_count());
        for (u32 i = 0; i < image.size(); i++)
            image[i] = model().eeprom().Word(i);
        image[0x27] = p;
        for (u32 i = 0; i < sizeof(table) / sizeof(table[0]); i++)
            image[p + i] = table[i];
        zkt::sim::GigabitModel::FixChecksum(image);
        for (u32 i = 0; i < image.size(); i++)
            model().eeprom().SetWord(i, image[i]);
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

} // namespace
} // namespace zkt::test
