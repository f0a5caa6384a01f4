// The external loopback's speeds on the ZV59 and the WQ70 through a
// loopback plug: the test loops over the port's speeds its count record
// gives packets for, and the fault matrix's rows run one speed a port. Each
// speed here is run alone through the library's public entry, healthy and
// with every looped frame lost; and the speeds the test runs on each port
// when every count is given are read from the run itself, so a speed the
// loop comes to take without a row fails by its number.
#include <gtest/gtest.h>

#include <string>

#include "dulme_port_support.h"
#include "external_speed_matrix_support.h"

namespace zkt::test {
namespace tengig_speed_matrix {

constexpr u8 kZv59 = 0, kWq70 = 1;
constexpr const char *kPlug = "  setting cable loopback\n  setting link-partner 10g-1g\n  setting link-at-start on\n";

// A port, a speed and its count's place in the public entry's request: the
// ZV59's fibre port loops at 1 Gb/s, the WQ70 at 100 Mb/s, 1 and 10 Gb/s.
struct SpeedRow {
    u8 device;
    u32 mbps;
    u32 index;
};
const SpeedRow kZv59Rows[] = {{kZv59, 1000, 2}};
const SpeedRow kWq70Rows[] = {{kWq70, 100, 1}, {kWq70, 1000, 2}, {kWq70, 10000, 5}};

std::string RowName(const SpeedRow &row)
{
    return std::string(row.device == kZv59 ? "ZV59_" : "WQ70_") + std::to_string(row.mbps) + "Mbps";
}

void PrintTo(const SpeedRow &row, std::ostream *out)
{
    *out << RowName(row);
}

std::vector<SpeedRow> AllRows()
{
    std::vector<SpeedRow> rows(std::begin(kZv59Rows), std::end(kZv59Rows));
    rows.insert(rows.end(), std::begin(kWq70Rows), std::end(kWq70Rows));
    return rows;
}

class TengigExternalSpeedMatrix : public DulmePortFixture, public ::testing::WithParamInterface<SpeedRow> {
protected:
    // The external loopback once on the port with a plug and the lines, 20
    // packets at the row's speed (every speed when `row` is null).
    ExternalSpeedRun Run(u8 device, const std::string &lines, const SpeedRow *row)
    {
        Start(device, kPlug + lines);
        _ADAPTER_NODE *node = Open(device);
        ElevenCounts request = ExternalCountsAt(row ? row->index : 0, !row);
        return RunExternalLoopback(node, request.counts, [this] { return DebugText(); });
    }
};

TEST_P(TengigExternalSpeedMatrix, PassesHealthyAndFailsLoopedFramesLostAtThatSpeed)
{
    const SpeedRow &row = GetParam();
    ExpectSpeedPassesHealthyAndFailsItsFault(
        row.mbps, "  setting loopback-drop-every 1\n",
        [&](const std::string &lines) { return Run(row.device, lines, &row); }, [this] { TearDown(); });
}

INSTANTIATE_TEST_SUITE_P(Speeds, TengigExternalSpeedMatrix, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<SpeedRow> &info) { return RowName(info.param); });

// On each port every speed the test loops over when the request gives each
// a count has its row, and no row names a speed the loop does not take.
TEST_F(TengigExternalSpeedMatrix, EverySpeedTheLoopTakesHasItsRow)
{
    SCOPED_TRACE("ZV59");
    ExpectEverySpeedTheLoopTakesHasItsRow(Run(kZv59, "", nullptr), kZv59Rows);
    TearDown();
    SCOPED_TRACE("WQ70");
    ExpectEverySpeedTheLoopTakesHasItsRow(Run(kWq70, "", nullptr), kWq70Rows);
}

} // namespace tengig_speed_matrix
} // namespace zkt::test
