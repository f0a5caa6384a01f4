// The 10-gigabit copper family on a simulated WQ70 function whose PHY walks
// a scripted connection-state timeline: ADD builds its class, the time to
// link reports the ten lines and sets the same values as interpreter
// variables, a link down at the start aborts without variables, the
// earlier measurement leaves the training time out, and a text buffer that
// cannot be had leaves the report out. The measurement runs at the Windows
// layer's raised priority (its stand-in records the calls) and sets it back
// on every way out.
#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "../adapter/ttl_lines.h"
#include "adapter_orvenhal.h"
#include "measurement_priority.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"

namespace {

using zkt::test::TtlLines;

const std::vector<std::string> kRaisedThenNormal = {
    "SetPriorityClass REALTIME_PRIORITY_CLASS", "SetThreadPriority THREAD_PRIORITY_TIME_CRITICAL",
    "SetPriorityClass NORMAL_PRIORITY_CLASS", "SetThreadPriority THREAD_PRIORITY_NORMAL"};

class OrvenhalTtlTest : public zkt::test::AgentAdapterTest {
protected:
    void Open(const std::string &settings)
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(
            "function 0005:00:00.0\n  ids 0x1e5a 0x2a40 0x1e5a 0x0001\n  class 0x020000\n  revision 0x01\n"
            "  bar 0 mem64 128K\n  bar 2 io 32\n  bar 3 mem32 16K\n  capability pm\n"
            "  capability msix 64 3 0x0 3 0x2000\n  model dulme\n" +
            settings));
        const std::string added = Run("ADD 1");
        adapter_ = dynamic_cast<Adapter_Orvenhal *>(AgentAdapterTest::Open(1));
        ASSERT_NE(adapter_, nullptr) << added;
    }
    u32 Restarts()
    {
        auto *model = static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function("0005:00:00.0")->model());
        return model->phy().sequencer().Restarts();
    }
    // getTTL under the Windows layer's stand-in; its calls into `calls`.
    u32 MeasureOnWindows(u64 timeout, u64 stable, std::vector<std::string> *calls)
    {
        WindowsMeasurementPriority windows;
        MeasurementPriorityLayer *before = SetMeasurementPriorityLayer(&windows);
        const u32 status = adapter_->getTTL(timeout, stable);
        SetMeasurementPriorityLayer(before);
        *calls = windows.calls;
        return status;
    }
    Adapter_Orvenhal *adapter_ = nullptr;
};

TEST_F(OrvenhalTtlTest, LinesAndVariablesAgree)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting connection-script 2:5,3:10,4\n"));
    EXPECT_EQ(adapter_->GetClassName(), "Adapter_Orvenhal");
    capture_->Clear();
    std::vector<std::string> calls;
    EXPECT_EQ(MeasureOnWindows(200, 5, &calls), 0u);
    EXPECT_EQ(calls, kRaisedThenNormal);
    const std::string out = capture_->Text();
    const TtlLines lines = TtlLines::Parse(out);
    std::vector<std::string> order;
    for (const auto &pair : zkt::test::kTtlVariables)
        order.push_back(pair.line);
    EXPECT_EQ(lines.order, order) << out;
    EXPECT_NEAR(lines["AN TTL(ms)"], 5, 0.05) << out;
    EXPECT_NEAR(lines["Train TTL(ms)"], 10, 0.05) << out;
    EXPECT_NEAR(lines["Link TTL(ms)"], 15, 0.05) << out;
    for (const auto &pair : zkt::test::kTtlVariables)
        EXPECT_NEAR(std::stod(Global(pair.variable)), lines[pair.line], 1e-5) << pair.variable;
    EXPECT_EQ(Restarts(), 1u);
}

TEST_F(OrvenhalTtlTest, DownAtTheStartAbortsWithoutVariables)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting connection-script 4\n  setting connection-initial 2\n"));
    capture_->Clear();
    std::vector<std::string> calls;
    EXPECT_EQ(MeasureOnWindows(100, 10, &calls), 0xC86B8007u);
    EXPECT_EQ(calls, kRaisedThenNormal) << "set back after the abort too";
    EXPECT_EQ(capture_->Text(), "Could not establish initial link! Test Aborted!\r\n");
    EXPECT_EQ(Global("LINKTIME"), "");
    EXPECT_EQ(Restarts(), 0u);
}

// Without its text buffer the measurement cannot report: no line and no
// variable, rather than lines formatted into memory it never got.
TEST_F(OrvenhalTtlTest, NoTextBufferReportsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting connection-script 2:5,3:10,4\n"));
    capture_->Clear();
    EXPECT_EQ(zkt::test::MeasureWithoutTextBuffer(65535, [&] { return adapter_->getTTL(200, 5); }), 0u);
    EXPECT_EQ(capture_->Text(), "");
    EXPECT_EQ(Global("LINKTIME"), "");
    EXPECT_EQ(adapter_->getTTL(200, 5), 0u);
    EXPECT_NE(capture_->Text().find("Link TTL(ms)"), std::string::npos) << "the next measurement reports";
}

TEST_F(OrvenhalTtlTest, EarlierMeasurementHasNoTrainingTime)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting connection-script 2:5,3:10,4\n  setting connection-initial 2\n"));
    capture_->Clear();
    EXPECT_EQ(adapter_->OldgetTTL(200, 5), 0u);
    const TtlLines lines = TtlLines::Parse(capture_->Text());
    EXPECT_EQ(lines["Train TTL(ms)"], -1) << capture_->Text();
    EXPECT_NEAR(lines["Link TTL(ms)"], 15, 0.05) << capture_->Text();
    EXPECT_EQ(lines.order.size(), 9u);
}

} // namespace
