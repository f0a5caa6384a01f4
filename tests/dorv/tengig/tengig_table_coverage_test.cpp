// The 10-gigabit matrices' cover of their families' lists: on each port a
// matrix runs (opened as its matrix opens it), every test the library lists
// has a healthy row and a faulted row, or stands in the family's list below
// with why it cannot fail here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dulme_port_support.h"
#include "kzv5x_port_support.h"
#include "matrix_coverage_support.h"
#include "vanq_port_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

const std::vector<CannotFailHere> kKzv5xCannotFail = {};
const std::vector<CannotFailHere> kVanqCannotFail = {};
// The WQ70 lists the flash test (63) while the open identified its chip.
// The test fails only on flash information it can read with a size of 0,
// which this family's access layer never gives: a chip it cannot identify
// makes the read fail, and the test then says it was not run and goes on
// with the family's step, which this family leaves empty, so it answers 0.
// The family then no longer lists it (the WQ70 flash test below shows both).
const std::vector<CannotFailHere> kWq70CannotFail = {
    {63, "no flash information with a size of 0 can be read on this family: an unidentified chip leaves the test "
         "not run and off the list"},
};

class Kzv5xTableCoverage : public Kzv5xPortTest {};
TEST_F(Kzv5xTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    _ADAPTER_NODE *node = OpenPort("", DORV_INIT_TXRX);
    ExpectListedTestsHaveMatrixRows("kzv5x", MatrixListedTests(node), Kzv5xMatrixRuns(), kKzv5xCannotFail);
}

class VanqTableCoverage : public VanqPortTest {};
TEST_F(VanqTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    StartHost(VanqBoardText());
    _ADAPTER_NODE *node = OpenNode(At(0), kVanqTraffic);
    ExpectListedTestsHaveMatrixRows("vanq", MatrixListedTests(node), VanqMatrixRuns(), kVanqCannotFail);
}

class DulmeTableCoverage : public DulmePortFixture {};
TEST_F(DulmeTableCoverage, EveryListedTestHasAHealthyAndAFaultedRow)
{
    const struct {
        const char *port;
        u8 device;
        std::vector<CannotFailHere> cannot_fail;
    } ports[] = {{"ZV59", 0, {}}, {"WQ70", 1, kWq70CannotFail}};
    for (const auto &port : ports) {
        Start(port.device, "");
        _ADAPTER_NODE *node = Open(port.device);
        ExpectListedTestsHaveMatrixRows(port.port, MatrixListedTests(node), DulmeMatrixRuns(), port.cannot_fail);
        TearDown();
    }
}

// The flash test on the WQ70: with the chip identified at the open it is
// listed and passes; with a chip that answers no identification
// (flash-jedec none) the flash information cannot be read, the family
// leaves the test off its list, and run anyway it says it was not run.
TEST_F(DulmeTableCoverage, WQ70FlashTestIsListedOnlyWithTheChipIdentified)
{
    constexpr u8 kWq70 = 1;
    for (const bool identified : {true, false}) {
        SCOPED_TRACE(identified ? "chip identified" : "chip answers no identification");
        Start(kWq70, identified ? "" : "  setting flash-jedec none\n");
        _ADAPTER_NODE *node = Open(kWq70);
        alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
        EXPECT_EQ(ZelGetFlashInfoStructure(node->AdapterHandle, block) == ZEL_SUCCESS, identified);
        const std::vector<u32> listed = MatrixListedTests(node);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), 63u) != listed.end(), identified);
        ZelEnableDebugPrint(0x100000);
        const size_t mark = DebugText().size();
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 63, nullptr, nullptr, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(DebugText().find("FLASH test was not run", mark) != std::string::npos, !identified);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
