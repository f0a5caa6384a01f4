// The 100-gigabit matrix's cover of the family's list: on the matrix's port
// (with the MSI capability its interrupt test needs), every test the
// library lists has a healthy row and a faulted row, or stands below with
// why it cannot fail here.
#include <gtest/gtest.h>

#include <vector>

#include "matrix_coverage_support.h"
#include "ozuk_port_support.h"

namespace zkt::test {
namespace {

const std::vector<CannotFailHere> kOzukCannotFail = {};

class OzukTableCoverage : public OzukPortFixture {};
TEST_F(OzukTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    _ADAPTER_NODE *node = OpenPort("  capability msi 1 64\n", DORV_INIT_TXRX);
    ExpectListedTestsHaveMatrixRows("OKL-C", MatrixListedTests(node), OzukMatrixRuns(), kOzukCannotFail);
}

} // namespace
} // namespace zkt::test
