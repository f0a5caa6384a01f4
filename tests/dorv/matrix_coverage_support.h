// The check that a family's fault matrix covers the tests its ports list:
// every id the library lists for a port (its supported list, read through
// DorvGetSupportedTests, not a copy) has a row that runs it on the healthy
// port and a row that runs it with a fault armed and sees it fail, or it
// stands in the family's list of tests that cannot fail on the simulated
// host, each with why. The matrices hand their rows' runs over as
// MatrixRowRun records (one a row: its port, its id, the faulted run's
// answer); the declarations of those lists are here, their definitions
// beside each family's rows. The same for the lock-step variants the MAC
// loopback reaches through its parameter record: each variant has a faulted
// row for each fault it must be seen to fail on.
#ifndef ZKT_TESTS_DORV_MATRIX_COVERAGE_SUPPORT_H
#define ZKT_TESTS_DORV_MATRIX_COVERAGE_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_tests.h"

namespace zkt::test {

// One row of a matrix: the port it runs on (the matrix's own name for it),
// the table's id, and what its faulted run answers. Every row runs the test
// healthy first and asserts the pass; a faulted answer of ZEL_SUCCESS would
// be a row with no faulted run.
struct MatrixRowRun {
    std::string port;
    u32 id;
    STATUS_CODE faulted;
};

// A listed test no fault of the simulated host can fail, with why.
struct CannotFailHere {
    u32 id;
    const char *why;
};

// The runs of each family's matrix rows (defined beside the rows).
std::vector<MatrixRowRun> GigabitLibraryMatrixRuns();
std::vector<MatrixRowRun> GigabitOffloadMatrixRuns();
std::vector<MatrixRowRun> Kzq7xMatrixRuns();
std::vector<MatrixRowRun> Kzv5xMatrixRuns();
std::vector<MatrixRowRun> VanqMatrixRuns();
std::vector<MatrixRowRun> DulmeMatrixRuns();
std::vector<MatrixRowRun> UlvoMatrixRuns();
std::vector<MatrixRowRun> Pn40rMatrixRuns();
std::vector<MatrixRowRun> OzukMatrixRuns();

// The lock-step variants the MAC loopback's parameter record reaches, and
// the faults each must be seen to fail on: a port that does not insert the
// checksums (the transmit-offload rounds only), a lost frame (with
// segmentation one segment of a frame), and a frame of another station
// ahead of a lost one. The segmentation round is the transmit-offload round
// with the segmentation bit in the offload mode: the frame goes out as
// segments and each is compared with the segment the library cuts.
enum class LockStepVariant { kTransmitOffload, kBytesPerTransmit, kSegmentation };
enum class VariantFault { kNoInsertion, kLostFrame, kForeignFrame };

inline const char *LockStepVariantName(LockStepVariant variant)
{
    return variant == LockStepVariant::kTransmitOffload    ? "transmit offload"
           : variant == LockStepVariant::kBytesPerTransmit ? "bytes per transmit"
                                                           : "segmentation";
}
inline const char *VariantFaultName(VariantFault fault)
{
    return fault == VariantFault::kNoInsertion ? "checksums not inserted"
           : fault == VariantFault::kLostFrame ? "a lost frame"
                                               : "a foreign frame";
}

// One row of a variant matrix: its port, the variant, the fault, the
// faulted run's answer (the healthy run is asserted to pass).
struct VariantRowRun {
    std::string port;
    LockStepVariant variant;
    VariantFault fault;
    STATUS_CODE faulted;
};

std::vector<VariantRowRun> GigabitVariantMatrixRuns();
std::vector<VariantRowRun> UlvoVariantMatrixRuns();

// Checks one port's variant rows: each variant has a faulted row for each
// fault it must be seen to fail on.
inline void ExpectLockStepVariantsHaveMatrixRows(const std::string &port, const std::vector<VariantRowRun> &runs)
{
    SCOPED_TRACE("port " + port);
    struct Needed {
        LockStepVariant variant;
        VariantFault fault;
    };
    static const Needed kNeeded[] = {
        {LockStepVariant::kTransmitOffload, VariantFault::kNoInsertion},
        {LockStepVariant::kTransmitOffload, VariantFault::kLostFrame},
        {LockStepVariant::kTransmitOffload, VariantFault::kForeignFrame},
        {LockStepVariant::kBytesPerTransmit, VariantFault::kLostFrame},
        {LockStepVariant::kBytesPerTransmit, VariantFault::kForeignFrame},
        {LockStepVariant::kSegmentation, VariantFault::kNoInsertion},
        {LockStepVariant::kSegmentation, VariantFault::kLostFrame},
        {LockStepVariant::kSegmentation, VariantFault::kForeignFrame},
    };
    std::string missing;
    for (const Needed &needed : kNeeded) {
        const bool found = std::any_of(runs.begin(), runs.end(), [&](const VariantRowRun &run) {
            return run.port == port && run.variant == needed.variant && run.fault == needed.fault &&
                   run.faulted != ZEL_SUCCESS;
        });
        if (!found)
            missing += std::string(" ") + LockStepVariantName(needed.variant) + " with " +
                       VariantFaultName(needed.fault) + ";";
    }
    EXPECT_TRUE(missing.empty()) << "lock-step variants without a faulted row:" << missing;
}

// The runs of rows the matrix keeps as a table of records with an `id` and a
// `code`, all on one port.
template <typename Row, size_t N>
std::vector<MatrixRowRun> MatrixRunsOf(const std::string &port, const Row (&rows)[N])
{
    std::vector<MatrixRowRun> runs;
    for (const Row &row : rows)
        runs.push_back({port, row.id, row.code});
    return runs;
}

// The same with the runs of the network test beside the rows: healthy
// against its station, then failing under each of the station's faults
// (records with a `code`).
template <typename Row, size_t N, typename Fault, size_t M>
std::vector<MatrixRowRun> MatrixRunsWithNetwork(const std::string &port, const Row (&rows)[N],
                                                const Fault (&station_faults)[M])
{
    std::vector<MatrixRowRun> runs = MatrixRunsOf(port, rows);
    for (const Fault &fault : station_faults)
        runs.push_back({port, 12, fault.code});
    return runs;
}

// The ids the library lists for the opened port. A family that leaves the
// count at the capacity ends its list with a 0 (no test has that id).
inline std::vector<u32> MatrixListedTests(_ADAPTER_NODE *node)
{
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
    std::vector<u32> listed;
    for (u32 i = 0; i < std::min<u32>(count, DORV_SUPPORTED_TESTS_CAPACITY) && ids[i] != 0; i++)
        listed.push_back(ids[i]);
    return listed;
}

// Checks one port's list against the rows: each listed id is run healthy and
// faulted by a row on `port`, or excused. An excuse must name a listed id
// that has no faulted row (a stale one is reported), and give its why; the
// list must not be empty (a check over nothing would pass judging nothing).
inline void ExpectListedTestsHaveMatrixRows(const std::string &port, const std::vector<u32> &listed,
                                            const std::vector<MatrixRowRun> &runs,
                                            const std::vector<CannotFailHere> &excused)
{
    std::string ids;
    for (u32 id : listed)
        ids += " " + std::to_string(id);
    SCOPED_TRACE("port " + port + " lists" + ids);
    ASSERT_FALSE(listed.empty()) << "the port lists no test";
    std::set<u32> healthy, faulted;
    for (const MatrixRowRun &run : runs) {
        if (run.port != port)
            continue;
        healthy.insert(run.id);
        if (run.faulted != ZEL_SUCCESS)
            faulted.insert(run.id);
    }
    std::set<u32> excuses;
    for (const CannotFailHere &entry : excused) {
        EXPECT_TRUE(entry.why && *entry.why) << "id " << entry.id << " is excused without a why";
        EXPECT_NE(std::find(listed.begin(), listed.end(), entry.id), listed.end())
            << "id " << entry.id << " is excused but the port does not list it";
        EXPECT_FALSE(faulted.count(entry.id)) << "id " << entry.id << " is excused but has a faulted row";
        excuses.insert(entry.id);
    }
    std::string missing;
    for (u32 id : listed) {
        if (excuses.count(id))
            continue;
        if (!healthy.count(id))
            missing += " " + std::to_string(id) + " (" + DorvGetTestNameString(id) + "): no row;";
        else if (!faulted.count(id))
            missing += " " + std::to_string(id) + " (" + DorvGetTestNameString(id) + "): no faulted row;";
    }
    EXPECT_TRUE(missing.empty()) << "listed tests without matrix rows:" << missing;
}

} // namespace zkt::test

#endif
