// The external loopback's speeds on the ZV15 through a loopback plug: the
// test loops over the speeds its request gives packets for, and the fault
// matrix's row runs one of them. Each speed here is run alone through the
// library's public entry, healthy and with every frame lost on the way; and
// the speeds the test runs when every count is given are read from the run
// itself, so a speed the loop comes to take without a row fails by its
// number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dorv_test_support.h"
#include "external_speed_matrix_support.h"

namespace zkt::test {
namespace {

// A speed and its count's place in the public entry's request.
struct SpeedRow {
    u32 mbps;
    u32 index;
};
const SpeedRow kSpeedRows[] = {{10, 0}, {100, 1}, {1000, 2}};

class GigabitExternalSpeedMatrix : public SimulatedHostFixture, public ::testing::WithParamInterface<SpeedRow> {
protected:
    // The external loopback once on the ZV15 with a plug and the lines on
    // its function, 20 packets at the row's speed (every speed when null).
    ExternalSpeedRun Run(const std::string &lines, const SpeedRow *row)
    {
        StartHost("machine default\nfunction 01:00.0\n  setting cable loopback\n" + lines);
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0, 0), 0xFF000020u);
        ElevenCounts request = ExternalCountsAt(row ? row->index : 0, !row);
        return RunExternalLoopback(node, request.counts, [this] { return DebugText(); });
    }
};

TEST_P(GigabitExternalSpeedMatrix, PassesHealthyAndFailsFramesLostAtThatSpeed)
{
    const SpeedRow &row = GetParam();
    ExpectSpeedPassesHealthyAndFailsItsFault(
        row.mbps, "  setting drop-every 1\n", [&](const std::string &lines) { return Run(lines, &row); },
        [this] { TearDown(); });
}

INSTANTIATE_TEST_SUITE_P(Speeds, GigabitExternalSpeedMatrix, ::testing::ValuesIn(kSpeedRows),
                         [](const ::testing::TestParamInfo<SpeedRow> &info) {
                             return std::to_string(info.param.mbps) + "Mbps";
                         });

// Every speed the test loops over when the request gives each a count has
// its row, and no row names a speed the loop does not take.
TEST_F(GigabitExternalSpeedMatrix, EverySpeedTheLoopTakesHasItsRow)
{
    ExpectEverySpeedTheLoopTakesHasItsRow(Run("", nullptr), kSpeedRows);
}

} // namespace
} // namespace zkt::test
