// The external loopback's speeds on the ZV15 through a loopback plug: the
// test loops over the speeds its request gives packets for, and the fault
// matrix's row runs one of them. Each speed here is run alone through the
// library's public entry, healthy (it passes, having sent at that speed)
// and with every frame lost on the way (it fails, naming that speed); and
// the speeds the test runs when every count is given are read from the
// run itself, so a speed the loop comes to take without a row fails by
// its number.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "dorv_test_support.h"

namespace zkt::test {
namespace {

// A speed and its count's place in the public entry's request.
struct SpeedRow {
    u32 mbps;
    u32 index;
};
const SpeedRow kSpeedRows[] = {{10, 0}, {100, 1}, {1000, 2}};

void PrintTo(const SpeedRow &row, std::ostream *out)
{
    *out << row.mbps << "Mbps";
}

class GigabitExternalSpeedMatrix : public SimulatedHostFixture, public ::testing::WithParamInterface<SpeedRow> {
protected:
    // The external loopback once on the ZV15 with a plug and the lines on
    // its function, `count` packets at each speed of `indices` (all when
    // empty); the debug text and the failure text of the run.
    STATUS_CODE Run(const std::string &lines, const std::set<u32> &indices, std::string *log, std::string *text)
    {
        StartHost("machine default\nfunction 01:00.0\n  setting cable loopback\n" + lines);
        node_ = OpenNode(Location(1, 0, 0, 0), 0xFF000020u);
        _ADAPTER_NODE *node = node_;
        u32 counts[11] = {};
        for (u32 i = 0; i < 11; i++)
            counts[i] = indices.empty() || indices.count(i) ? 20 : 0;
        ZelEnableDebugPrint(0x9FF000);
        const size_t mark = DebugText().size();
        char message[256] = {};
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, 8, nullptr, counts, message);
        *log = DebugText().substr(mark);
        *text = message;
        return status;
    }
    // The speeds a run's log says it looped at, in Mb/s.
    static std::set<u32> SpeedsRun(const std::string &log)
    {
        std::set<u32> speeds;
        const std::regex line("Performing Ext\\. Loopback @ ([0-9]+)Mbps");
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
            speeds.insert((u32)std::stoul((*it)[1]));
        return speeds;
    }
    _ADAPTER_NODE *node_ = nullptr;
};

TEST_P(GigabitExternalSpeedMatrix, PassesHealthyAndFailsFramesLostAtThatSpeed)
{
    const SpeedRow &row = GetParam();
    std::string log, text;
    ASSERT_EQ(Run("", {row.index}, &log, &text), ZEL_SUCCESS) << log;
    EXPECT_EQ(SpeedsRun(log), std::set<u32>{row.mbps}) << log;
    EXPECT_GT(node_->DiagsStats.VerificationSuccess, 0u) << "the run compared nothing";
    EXPECT_EQ(node_->DiagsStats.VerificationErrors, 0u);
    TearDown();
    EXPECT_EQ(Run("  setting drop-every 1\n", {row.index}, &log, &text), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(text, "External Loopback Test failed loopback at " + std::to_string(row.mbps) + "Mbps.\n");
}

INSTANTIATE_TEST_SUITE_P(Speeds, GigabitExternalSpeedMatrix, ::testing::ValuesIn(kSpeedRows),
                         [](const ::testing::TestParamInfo<SpeedRow> &info) {
                             return std::to_string(info.param.mbps) + "Mbps";
                         });

// Every speed the test loops over when the request gives each a count has
// its row, and no row names a speed the loop does not take.
TEST_F(GigabitExternalSpeedMatrix, EverySpeedTheLoopTakesHasItsRow)
{
    std::string log, text;
    ASSERT_EQ(Run("", {}, &log, &text), ZEL_SUCCESS) << log;
    std::set<u32> rows;
    for (const SpeedRow &row : kSpeedRows)
        rows.insert(row.mbps);
    EXPECT_EQ(SpeedsRun(log), rows) << "the speeds the loop takes and the rows differ";
}

} // namespace
} // namespace zkt::test
