// The gigabit matrices' cover of the family's list: on each of the built-in
// host's ports the matrices run (opened as the tool opens them), every test
// the library lists has a healthy row and a faulted row in the library or
// the offload matrix, or stands below with why it cannot fail here; and the
// MAC loopback's lock-step variants have their faulted rows on each of them.
#include <gtest/gtest.h>

#include <vector>

#include "dorv_test_support.h"
#include "lockstep_variant_matrix_support.h"
#include "matrix_coverage_support.h"

namespace zkt::test {
namespace {

struct CoveredPort {
    const char *location;
    u8 bus, device, function, segment;
    std::vector<CannotFailHere> cannot_fail;
};

const CoveredPort kGigabitPorts[] = {
    {"01:00.0", 1, 0, 0, 0, {}},
    {"02:00.0", 2, 0, 0, 0, {}},
    {"02:00.1", 2, 0, 1, 0, {}},
    {"0001:00:19.0", 0, 0x19, 0, 1, {}},
};

class GigabitTableCoverage : public SimulatedHostFixture {};

TEST_F(GigabitTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    std::vector<MatrixRowRun> runs = GigabitLibraryMatrixRuns();
    const std::vector<MatrixRowRun> offload = GigabitOffloadMatrixRuns();
    runs.insert(runs.end(), offload.begin(), offload.end());
    for (const CoveredPort &port : kGigabitPorts) {
        StartHost("machine default\n");
        _ADAPTER_NODE *node =
            OpenNode(Location(port.bus, port.device, port.function, port.segment), 0xFF000020u);
        ExpectListedTestsHaveMatrixRows(port.location, MatrixListedTests(node), runs, port.cannot_fail);
        TearDown();
    }
}

// The MAC loopback's lock-step variants on the same ports: each has a
// faulted row for every fault it must be seen to fail on.
TEST_F(GigabitTableCoverage, EveryPortRunsTheLockStepVariantsFaulted)
{
    const std::vector<VariantRowRun> runs = GigabitVariantMatrixRuns();
    for (const CoveredPort &port : kGigabitPorts) {
        ExpectLockStepVariantsHaveMatrixRows(port.location, runs);
        StartHost("machine default\n");
        ExpectOffloadRoadBitsHaveVariants(
            OpenNode(Location(port.bus, port.device, port.function, port.segment), 0xFF000020u));
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
