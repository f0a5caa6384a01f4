// The 40-gigabit and switch host matrices' cover of their families' lists:
// on each port a matrix runs (opened as its matrix opens it), every test the
// library lists has a healthy row and a faulted row, or stands in the
// family's list below with why it cannot fail here; the A4-Q2's lock-step
// variants have their faulted rows.
#include <gtest/gtest.h>

#include <vector>

#include "lockstep_variant_matrix_support.h"
#include "matrix_coverage_support.h"
#include "pn40r_port_support.h"
#include "ulvo_port_support.h"

namespace zkt::test {
namespace {

const std::vector<CannotFailHere> kUlvoCannotFail = {};
const std::vector<CannotFailHere> kPn40rPfCannotFail = {};
const std::vector<CannotFailHere> kPn40rVfCannotFail = {};

class UlvoTableCoverage : public UlvoPortFixture {};
TEST_F(UlvoTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    _ADAPTER_NODE *node = OpenPortWithMsi("", 0xFF000020u);
    ExpectListedTestsHaveMatrixRows("A4-Q2", MatrixListedTests(node), UlvoMatrixRuns(), kUlvoCannotFail);
}

// The MAC loopback's lock-step variants on the A4-Q2: each has a faulted row
// for every fault it must be seen to fail on.
TEST(UlvoVariantCoverage, TheLockStepVariantsRunFaulted)
{
    ExpectLockStepVariantsHaveMatrixRows("A4-Q2", UlvoVariantMatrixRuns());
}

// The offload-mode bits that take the A4-Q2's lock-step into its
// transmit-offload round each have a variant with rows.
TEST_F(UlvoTableCoverage, EveryOffloadRoadBitHasItsVariant)
{
    ExpectOffloadRoadBitsHaveVariants(OpenPortWithMsi("", 0xFF000020u));
}

class Pn40rTableCoverage : public Pn40rPortFixture {};
TEST_F(Pn40rTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    _ADAPTER_NODE *node = OpenPort("", 0xFF000020u);
    ExpectListedTestsHaveMatrixRows("PF", MatrixListedTests(node), Pn40rMatrixRuns(), kPn40rPfCannotFail);
    TearDown();
    node = OpenVfPort("", 0xFF000020u);
    ExpectListedTestsHaveMatrixRows("VF", MatrixListedTests(node), Pn40rMatrixRuns(), kPn40rVfCannotFail);
}

} // namespace
} // namespace zkt::test
