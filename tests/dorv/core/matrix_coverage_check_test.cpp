// The table-coverage check itself, over lists and rows made up here: a
// listed id with both rows passes; one without a row, one whose rows never
// arm a fault, a row on another port, an excuse for an id not listed, an
// excuse over a faulted row and an excuse without a why each fail it by
// name; an empty list fails too, so a port that lists nothing is not taken
// for a covered one.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrix_coverage_support.h"

namespace zkt::test {
namespace {

TEST(MatrixCoverageCheck, PassesOnlyWhatHasBothRowsOrAnExcuse)
{
    const struct {
        const char *what;
        std::vector<u32> listed;
        std::vector<MatrixRowRun> runs;
        std::vector<CannotFailHere> excused;
        const char *failure; // nullptr: the check passes
    } cases[] = {
        {"both rows", {3, 5}, {{"A", 3, DORV_REGISTER_TEST_FAILED}, {"A", 5, DORV_PACKET_NOT_RECEIVED}}, {}, nullptr},
        {"an excused id", {3, 63}, {{"A", 3, DORV_REGISTER_TEST_FAILED}}, {{63, "nothing fails it"}}, nullptr},
        {"no row", {3, 5}, {{"A", 3, DORV_REGISTER_TEST_FAILED}}, {}, "5 (MAC Loopback): no row"},
        {"no faulted row", {3}, {{"A", 3, ZEL_SUCCESS}}, {}, "3 (Register): no faulted row"},
        {"a row on another port", {3}, {{"B", 3, DORV_REGISTER_TEST_FAILED}}, {}, "3 (Register): no row"},
        {"an excuse for an id not listed", {3}, {{"A", 3, DORV_REGISTER_TEST_FAILED}}, {{63, "nothing fails it"}},
         "id 63 is excused but the port does not list it"},
        {"an excuse over a faulted row", {3}, {{"A", 3, DORV_REGISTER_TEST_FAILED}}, {{3, "nothing fails it"}},
         "id 3 is excused but has a faulted row"},
        {"an excuse without a why", {3, 63}, {{"A", 3, DORV_REGISTER_TEST_FAILED}}, {{63, ""}},
         "id 63 is excused without a why"},
        {"an empty list", {}, {}, {}, "the port lists no test"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.failure) {
            ExpectListedTestsHaveMatrixRows("A", c.listed, c.runs, c.excused);
            continue;
        }
        // The spi macros take no locals: the case is handed over through statics.
        static const std::vector<u32> *listed;
        static const std::vector<MatrixRowRun> *runs;
        static const std::vector<CannotFailHere> *excused;
        listed = &c.listed;
        runs = &c.runs;
        excused = &c.excused;
        if (c.listed.empty())
            EXPECT_FATAL_FAILURE(ExpectListedTestsHaveMatrixRows("A", *listed, *runs, *excused), c.failure);
        else
            EXPECT_NONFATAL_FAILURE(ExpectListedTestsHaveMatrixRows("A", *listed, *runs, *excused), c.failure);
    }
}

// The lock-step variants' check over made-up rows: every variant with every
// fault it must fail on passes; a fault without its row, a row that never
// arms its fault and rows on another port fail it by name.
TEST(MatrixCoverageCheck, LockStepVariantsNeedEveryFaultedRow)
{
    using V = LockStepVariant;
    using F = VariantFault;
    const std::vector<VariantRowRun> all = {
        {"A", V::kTransmitOffload, F::kNoInsertion, DORV_VALIDATION_FAILED},
        {"A", V::kTransmitOffload, F::kLostFrame, DORV_PACKET_NOT_RECEIVED},
        {"A", V::kTransmitOffload, F::kForeignFrame, DORV_VALIDATION_FAILED},
        {"A", V::kBytesPerTransmit, F::kLostFrame, DORV_PACKET_NOT_RECEIVED},
        {"A", V::kBytesPerTransmit, F::kForeignFrame, DORV_VALIDATION_FAILED},
        {"A", V::kSegmentation, F::kNoInsertion, DORV_VALIDATION_FAILED},
        {"A", V::kSegmentation, F::kLostFrame, DORV_VALIDATION_FAILED},
        {"A", V::kSegmentation, F::kForeignFrame, DORV_VALIDATION_FAILED},
    };
    ExpectLockStepVariantsHaveMatrixRows("A", all);
    static std::vector<VariantRowRun> runs;
    const struct {
        const char *what;
        size_t changed; // the row of `all` changed
        VariantRowRun row;
        const char *failure;
    } cases[] = {
        {"no foreign-frame row for the bursts", 4, {"A", V::kBytesPerTransmit, F::kLostFrame, DORV_PACKET_NOT_RECEIVED},
         "bytes per transmit with a foreign frame;"},
        {"a row that never arms its fault", 0, {"A", V::kTransmitOffload, F::kNoInsertion, ZEL_SUCCESS},
         "transmit offload with checksums not inserted;"},
        {"a row on another port", 1, {"B", V::kTransmitOffload, F::kLostFrame, DORV_PACKET_NOT_RECEIVED},
         "transmit offload with a lost frame;"},
        {"the segments' checksums only under plain transmit offload", 5,
         {"A", V::kTransmitOffload, F::kNoInsertion, DORV_VALIDATION_FAILED}, "segmentation with checksums not inserted;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        runs = all;
        runs[c.changed] = c.row;
        EXPECT_NONFATAL_FAILURE(ExpectLockStepVariantsHaveMatrixRows("A", runs), c.failure);
    }
}

} // namespace
} // namespace zkt::test
