// The external loopback's two speeds on the 100-megabit port through a
// loopback plug: the fault matrix's row gives both a count, so a fault
// fails the first and the second never runs faulted. Each speed here is run
// alone through the library's public entry, healthy and with every frame
// lost, failing with the text naming that speed. The loop prints no line
// naming the speed it runs; the speeds are those of the count record, one
// count a speed, and a record that comes to count another speed without a
// row fails the check.
#include <gtest/gtest.h>

#include <string>

#include "external_speed_matrix_support.h"
#include "kzq7x_port_support.h"

namespace zkt::test {
namespace kzq7x_speed_matrix {

// A speed and its count in the record.
struct SpeedRow {
    u32 mbps;
    u32 KZQ7X_EXTERNAL_LOOPBACK_COUNTS::*count;
};
const SpeedRow kSpeedRows[] = {{10, &KZQ7X_EXTERNAL_LOOPBACK_COUNTS::Packets10M},
                               {100, &KZQ7X_EXTERNAL_LOOPBACK_COUNTS::Packets100M}};

class Kzq7xExternalSpeedMatrix : public Kzq7xPortTest, public ::testing::WithParamInterface<SpeedRow> {
protected:
    // The external loopback once on the port with a plug and the lines, 20
    // packets at the row's speed only.
    ExternalSpeedRun Run(const std::string &lines, const SpeedRow &row)
    {
        _ADAPTER_NODE *node = OpenPort(0x08, "  setting cable loopback\n" + lines, DORV_INIT_TXRX | 0x40000000u);
        KZQ7X_EXTERNAL_LOOPBACK_COUNTS counts = {};
        counts.*(row.count) = 20;
        return RunExternalLoopback(node, &counts, [this] { return DebugText(); });
    }
};

TEST_P(Kzq7xExternalSpeedMatrix, PassesHealthyAndFailsFramesLostAtThatSpeed)
{
    const SpeedRow &row = GetParam();
    ExpectSpeedPassesHealthyAndFailsItsFault(
        row.mbps, "  setting drop-every 1\n", [&](const std::string &lines) { return Run(lines, row); },
        [this] { TearDown(); }, false);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Kzq7xExternalSpeedMatrix, ::testing::ValuesIn(kSpeedRows),
                         [](const ::testing::TestParamInfo<SpeedRow> &info) {
                             return std::to_string(info.param.mbps) + "Mbps";
                         });

// One row for each count of the record.
TEST(Kzq7xExternalSpeedCoverage, EveryCountOfTheRecordHasItsRow)
{
    EXPECT_EQ(sizeof(KZQ7X_EXTERNAL_LOOPBACK_COUNTS) / sizeof(u32), std::size(kSpeedRows));
}

} // namespace kzq7x_speed_matrix
} // namespace zkt::test
