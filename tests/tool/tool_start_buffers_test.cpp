// The tool's run when one of its start-up buffers (the bad-parameter and
// loop-value texts, the test selection) cannot be taken from the access
// layer's heap: nothing is tested, so the run ends with 1 and an error line,
// as a run whose OS layer cannot start does. It ended with 0, the code of a
// run whose every test passed, and printed nothing (found by the sweep over
// the tool's battery).
#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;

class ToolStartBuffersTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
};

TEST_F(ToolStartBuffersTest, ABufferThatCannotBeTakenEndsWithOneAndAnErrorLine)
{
    // The run's first three heap blocks are its start-up buffers.
    for (u64 nth = 1; nth <= 3; nth++) {
        SCOPED_TRACE(nth);
        OperationFaults::FailNth(nth, OperationKind::Heap);
        const ToolRun run = Run({"/REGS"});
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(run.code, 1u) << run.output;
        EXPECT_NE(run.output.find("Error: not enough memory to start the run\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("PASSED"), std::string::npos) << run.output;
    }
    // Without a failure the same run passes.
    const ToolRun run = Run({"/REGS"});
    EXPECT_EQ(run.code, 0u) << run.output;
}

} // namespace
} // namespace zkt::test
