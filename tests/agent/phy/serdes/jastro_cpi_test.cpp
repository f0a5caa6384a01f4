// The Jastro command port against the simulated firmware: the ownership
// handshake with its growing waits, the two-half DRAM read and its failures,
// and the port given back after a failed read.
#include <gtest/gtest.h>

#include "jastro_cpi.h"
#include "jastro_test_support.h"

namespace {

using zkt::sim::JastroFirmwareModel;
using zkt::test::Set;

class JastroCpiTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    zkt::test::JastroAdapter adapter_{&clock};
    JastroCPI cpi_{&adapter_};
};

TEST_F(JastroCpiTest, HeldPortSendsNoCommand)
{
    Set(adapter_.firmware, "cpi-owner", "0x130"); // low byte 0x30: ours already
    EXPECT_EQ(cpi_.RequestCpiOwnership(), 0u);
    EXPECT_EQ(cpi_.ReleaseCpiOwnership(), 0u);
    EXPECT_TRUE(adapter_.firmware.WritesTo(JastroFirmwareModel::kControl).empty());
}

TEST_F(JastroCpiTest, HandshakeWaitsGrowUntilTheAnswer)
{
    const struct {
        const char *attempt;
        u32 status;
        u64 waitedMs;
        size_t writes;
    } cases[] = {
        {"1", 0, 50, 1},
        {"5", 0, 750, 5},              // 50 + 100 + 150 + 200 + 250
        {"0", 0xC86B8001u, 750, 5},    // never answered
    };
    for (const auto &c : cases) {
        zkt::test::JastroAdapter adapter(&clock);
        JastroCPI cpi(&adapter);
        Set(adapter.firmware, "cpi-answer-attempt", c.attempt);
        const u64 start = clock.Peek();
        EXPECT_EQ(cpi.RequestCpiOwnership(), c.status) << c.attempt;
        EXPECT_EQ(ElapsedMs(start), c.waitedMs) << c.attempt;
        const auto writes = adapter.firmware.WritesTo(JastroFirmwareModel::kControl);
        EXPECT_EQ(writes, std::vector<u32>(c.writes, 0xA06D0030u)) << c.attempt;
    }
}

TEST_F(JastroCpiTest, DramWordJoinsTheTwoHalvesOfTheLow16AddressBits)
{
    adapter_.firmware.PokeDram(0x4060, 0x89ABCDEFu);
    u32 value = 0;
    const u64 start = clock.Peek();
    ASSERT_EQ(cpi_.ReadDram(0x12344060u, &value), 0u);
    EXPECT_EQ(value, 0x89ABCDEFu); // no answer code in it
    // take (50) + upper (100) + lower (100) + give back (50)
    EXPECT_EQ(ElapsedMs(start), 300u);
    EXPECT_EQ(adapter_.firmware.WritesTo(JastroFirmwareModel::kControl),
              (std::vector<u32>{0xA06D0030u, 0xB0F54060u, 0xA0F44060u, 0xA06E0030u}));
    EXPECT_FALSE(adapter_.firmware.Held());
}

// A half that never comes back answers 0xC86B8001 with the word 0; the port
// is given back all the same, or the firmware's other clients stay locked
// out of it.
TEST_F(JastroCpiTest, FailedHalfLeavesZeroAndGivesThePortBack)
{
    for (const char *mute : {"0xF5", "0xF4"}) {
        zkt::test::JastroAdapter adapter(&clock);
        JastroCPI cpi(&adapter);
        adapter.firmware.PokeDram(0x10, 0xFFFFFFFFu);
        Set(adapter.firmware, "cpi-mute-code", mute);
        u32 value = 0x5A;
        EXPECT_EQ(cpi.ReadDram(0x10, &value), 0xC86B8001u) << mute;
        EXPECT_EQ(value, 0u) << mute;
        EXPECT_EQ(adapter.firmware.WritesTo(JastroFirmwareModel::kControl).back(), 0xA06E0030u) << mute;
        EXPECT_FALSE(adapter.firmware.Held()) << mute;
    }
}

TEST_F(JastroCpiTest, FailingAccessEndsWithItsStatus)
{
    adapter_.firmware.failing = {JastroFirmwareModel::kOwner};
    u32 value = 0x5A;
    EXPECT_EQ(cpi_.ReadDram(0, &value), 1u);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(adapter_.firmware.WritesTo(JastroFirmwareModel::kControl).empty());
    adapter_.firmware.failing = {JastroFirmwareModel::kData};
    EXPECT_EQ(cpi_.RequestCpiOwnership(), 1u);
    EXPECT_EQ(adapter_.firmware.WritesTo(JastroFirmwareModel::kControl).size(), 1u);
}

} // namespace
