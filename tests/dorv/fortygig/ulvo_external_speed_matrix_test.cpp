// The external loopback's speeds on the A4-Q2 through a loopback plug: the
// test loops over the port's speeds its count record gives packets for,
// and the fault matrix's rows run 40 Gb/s only. Each speed here is run alone
// through the library's public entry, healthy (it passes, having compared
// frames at that speed) and through a plug that carries every speed but
// that one (it fails, naming the speed); and the speeds the test runs when
// every count is given are read from the run itself, so a speed the loop
// comes to take without a row fails by its number. A link reset that leaves
// the speed unset (the configuration refused, the capabilities unreadable)
// does not pass at the link's old speed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "external_speed_matrix_support.h"
#include "ulvo_port_support.h"

namespace zkt::test {
namespace {

// A speed, its speed bit, its count in the record, and the plug's speeds
// without it.
struct SpeedRow {
    u32 mbps;
    u32 bit;
    u32 ULVO_EXTERNAL_LOOPBACK_COUNTS::*count;
    const char *others;
};
const SpeedRow kSpeedRows[] = {
    {1000, 0x20, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets1G, "100m,10g,20g,25g,40g"},
    {10000, 0x80, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets10G, "100m,1g,20g,25g,40g"},
    {40000, 0x200, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets40G, "100m,1g,10g,20g,25g"},
};

class UlvoExternalSpeedMatrix : public UlvoPortFixture, public ::testing::WithParamInterface<SpeedRow> {
protected:
    // The external loopback once on the A4-Q2 with a plug and the lines, 20
    // packets at the row's speed (every speed when null); `arm` runs between
    // the open and the test.
    ExternalSpeedRun Run(const std::string &lines, const SpeedRow *row, const std::function<void()> &arm = {})
    {
        _ADAPTER_NODE *node = node_ = OpenPortWithMsi("cable loopback\n" + lines, 0xFF000020u);
        if (arm)
            arm();
        using Counts = ULVO_EXTERNAL_LOOPBACK_COUNTS;
        ULVO_EXTERNAL_LOOPBACK_COUNTS counts = {};
        for (u32 Counts::*each : {&Counts::Packets100M, &Counts::Packets1G, &Counts::Packets2500M, &Counts::Packets5G,
                                  &Counts::Packets10G, &Counts::PacketsBit100, &Counts::Packets25G, &Counts::Packets40G,
                                  &Counts::Packets50G, &Counts::Packets100G})
            counts.*each = !row || row->count == each ? 20 : 0;
        return RunExternalLoopback(node, &counts, [this] { return DebugText(); });
    }
    // The opened port's link speed (a speed bit), 0 while it is down.
    u32 LinkSpeed()
    {
        LINK_STATE state = {};
        state.Size = sizeof(state);
        EXPECT_EQ(ZelGetLinkState(node_->AdapterHandle, &state), ZEL_SUCCESS);
        return state.LinkEstablished ? state.SpeedDuplex : 0;
    }

    _ADAPTER_NODE *node_ = nullptr;
};

TEST_P(UlvoExternalSpeedMatrix, PassesHealthyAndFailsThroughAPlugWithoutThatSpeed)
{
    const SpeedRow &row = GetParam();
    ExpectSpeedPassesHealthyAndFailsItsFault(
        row.mbps, std::string("loopback-plug-speeds ") + row.others + "\n",
        [&](const std::string &lines) { return Run(lines, &row); }, [this] { TearDown(); });
}

INSTANTIATE_TEST_SUITE_P(Speeds, UlvoExternalSpeedMatrix, ::testing::ValuesIn(kSpeedRows),
                         [](const ::testing::TestParamInfo<SpeedRow> &info) {
                             return std::to_string(info.param.mbps) + "Mbps";
                         });

// A speed the firmware would not configure is not known to be in force:
// the plug carries every speed, so frames would still come back at the
// link's old speed. The run ends at that speed with the link reset's
// answer, having sent nothing.
TEST_P(UlvoExternalSpeedMatrix, FailsWhenTheFirmwareRefusesThePhyConfiguration)
{
    const SpeedRow &row = GetParam();
    constexpr u16 kSetPhyConfig = 0x0601;
    constexpr u32 kInvalid = 14; // an argument the firmware will not take; a busy answer is asked again
    const ExternalSpeedRun run = Run("", &row, [] {
        Model().injected_faults().AnswerCommand("admin", kSetPhyConfig, kInvalid, zkt::sim::Faults::kEvery);
    });
    EXPECT_EQ(run.status, 0xC86A2005u) << run.log;
    EXPECT_EQ(run.text, "External Loopback Test failed loopback at " + std::to_string(row.mbps) + "Mbps.\n");
    EXPECT_EQ(run.node->DiagsStats.VerificationSuccess, 0u) << "frames were compared at a speed never set";
}

// A reset that cannot read the port's speed capabilities never configures
// the speed, yet on a port without an external loopback of its own it
// answers as a healthy reset does. The plug carries every speed, so frames
// still come back at the link's old speed: unless the link was at the row's
// speed already, the run ends there with the reset's answer. The read fails
// once, as the reset makes it.
TEST_P(UlvoExternalSpeedMatrix, FailsWhenTheResetCannotReadTheSpeedCapabilities)
{
    const SpeedRow &row = GetParam();
    constexpr u16 kGetPhyAbilities = 0x0600;
    constexpr u32 kInvalid = 14;
    constexpr u32 kReadsBeforeTheReset = 4; // the abilities reads the run makes before its first link reset
    u32 old_speed = 0;
    const ExternalSpeedRun run = Run("", &row, [&] {
        old_speed = LinkSpeed();
        Model().injected_faults().AnswerCommand("admin", kGetPhyAbilities, kInvalid, 1, kReadsBeforeTheReset);
    });
    EXPECT_NE(run.log.find("ERROR: Failed to get link capabilities"), std::string::npos) << run.log;
    if (old_speed == row.bit) {
        EXPECT_EQ(run.status, ZEL_SUCCESS) << "the link was at that speed: " << run.log;
    } else {
        EXPECT_EQ(run.status, 0xC86A0A02u) << run.log;
        EXPECT_EQ(run.text, "External Loopback Test failed loopback at " + std::to_string(row.mbps) + "Mbps.\n");
    }
}

// Every speed the test loops over when the record gives each a count has
// its row, and no row names a speed the loop does not take.
TEST_F(UlvoExternalSpeedMatrix, EverySpeedTheLoopTakesHasItsRow)
{
    ExpectEverySpeedTheLoopTakesHasItsRow(Run("", nullptr), kSpeedRows);
}

} // namespace
} // namespace zkt::test
