// The 100-megabit matrix's cover of the family's list: on the matrix's port
// (opened for traffic with its flash identified, as the tool opens it),
// every test the library lists has a healthy row and a faulted row, or
// stands below with why it cannot fail here.
#include <gtest/gtest.h>

#include <vector>

#include "kzq7x_port_support.h"
#include "matrix_coverage_support.h"

namespace zkt::test {
namespace {

const std::vector<CannotFailHere> kKzq7xCannotFail = {};

class Kzq7xTableCoverage : public Kzq7xPortTest {};

TEST_F(Kzq7xTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    _ADAPTER_NODE *node = OpenPort(0x08, "", DORV_INIT_TXRX | 0x40000000u);
    ExpectListedTestsHaveMatrixRows("kzq7x", MatrixListedTests(node), Kzq7xMatrixRuns(), kKzq7xCannotFail);
}

} // namespace
} // namespace zkt::test
