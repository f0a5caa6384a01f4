// The progress lines of the network, sender/responder and responder tests,
// and the abort check of the callbacks.
#include <signal.h>

#include <memory>
#include <string>

#include "tool_test_support.h"
#include "tova_callbacks.h"

namespace zkt::test {
namespace {

// Calls the tool's status callbacks directly, with no test running, and compares the exact text
// they print. Call puts a status into the node, hands the node to a callback and returns the
// captured output. What a callback prints also depends on the calls before it, so the expectations
// inside one test build on each other and must keep their order. Keys come from ScriptedKeys, and
// an abort shows in Global_TestEvent and Global_StopTesting.
class ToolCallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global_TestEvent and Global_StopTesting are global, so without this reset an abort in
        // one test would still be set in the next.
        TovaResetRunState();
        Global_SilentMode = 0;
        OrvuInitializeLibraryEx(0, 0);
        node_ = std::make_unique<_ADAPTER_NODE>();
    }
    void TearDown() override { OrvuExitLibrary(0); }

    // The output of one callback call with the node in a test status.
    std::string Call(void (*callback)(void *), u32 status)
    {
        node_->CurrentTestStatus = status;
        ::testing::internal::CaptureStdout();
        callback(node_.get());
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    ScriptedKeys keys_;
    std::unique_ptr<_ADAPTER_NODE> node_;
};

// The network texts are 26 characters long and the responder texts 19, filled up with dots or
// blanks. That many backspaces lead back to the start of the old text, and the new one covers it
// completely.
const std::string kErase26(26, '\b');
const std::string kErase19(19, '\b');

TEST_F(ToolCallbackTest, NetworkStatusLineOverwritesItsLastText)
{
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 2), " Searching for link.......");
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 2), "") << "only a change prints";
    // The first step after the link text starts a new line instead of erasing, so the link text
    // stays on the screen. Status 7 then erases the responder text.
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 3), "\n Searching for responder..");
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 7), kErase26 + " Transmit and Receive.....");
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 2), "") << "the link text is printed once a test";
    EXPECT_EQ(Call(TovaNetworkTestCallBack, 3), kErase26 + " Searching for responder..");
    EXPECT_EQ(Global_TestEvent, 0u);
}

TEST_F(ToolCallbackTest, SenderResponderPrintsEachNewKnownStatus)
{
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 8), " Linking At 10 mbit....");
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 8), "");
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 99), "");
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 11), " Linking At 2.5 gbit.....");
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 7), " Transmitting And Receiving...\n");
    EXPECT_EQ(Call(TovaTestSendRespCallBack, 18), " Linking At 100 gbit.....");
}

// The responder's ESC only stops the responder: no message, testing goes on.
TEST_F(ToolCallbackTest, ResponderShowsActivityAndStopsQuietlyOnEscape)
{
    EXPECT_EQ(Call(TovaResponderCallBack, 0), kErase19 + "No Link            ");
    // The count is compared with that of the call before: going from 0 to 5 shows activity, while
    // 5 again on the next call does not.
    node_->DiagsStats.PacketsReceived = 5;
    EXPECT_EQ(Call(TovaResponderCallBack, 0), kErase19 + "Receiving packets  ");
    EXPECT_EQ(Call(TovaResponderCallBack, 0), kErase19 + "No Link            ") << "no new packets";
    ScriptedKeys::Press(27);
    Call(TovaResponderCallBack, 0);
    EXPECT_EQ(Global_TestEvent, 1u);
    EXPECT_EQ(Global_StopTesting, 0u);
}

TEST_F(ToolCallbackTest, EscapeInAnyTestCallbackAbortsTesting)
{
    for (void (*callback)(void *) : {TovaTestCallBack, TovaNetworkTestCallBack, TovaTestSendRespCallBack}) {
        // Each round ends with both flags at 1, which would fail the next callback's check for 0.
        TovaResetRunState();
        Global_SilentMode = 0;
        ScriptedKeys::Press('a');
        EXPECT_EQ(Call(callback, 0), "") << "another key is not an abort";
        EXPECT_EQ(Global_TestEvent, 0u);
        ScriptedKeys::Press(27);
        EXPECT_EQ(Call(callback, 0), "\nAttempting abort at user request...\n");
        EXPECT_EQ(Global_TestEvent, 1u);
        EXPECT_EQ(Global_StopTesting, 1u);
    }
}

// Ctrl-Break stops a test as ESC does; the responder's callback does not
// look at it.
TEST_F(ToolCallbackTest, CtrlBreakAbortsTestsButNotTheResponder)
{
    // raise returns only after the signal handler has run, so the flag can be checked on the next
    // line.
    raise(SIGINT);
    ASSERT_EQ(OrvuWasCtrlBreakPressed(), 1u);
    // The responder's callback has to go first: the test callback clears the flag, and in the
    // other order there would be nothing left to ignore.
    Call(TovaResponderCallBack, 0);
    EXPECT_EQ(Global_TestEvent, 0u);
    EXPECT_EQ(Call(TovaTestCallBack, 0), "\nAttempting abort at user request...\n");
    EXPECT_EQ(Global_TestEvent, 1u);
    EXPECT_EQ(Global_StopTesting, 1u);
    EXPECT_EQ(OrvuWasCtrlBreakPressed(), 0u) << "the flag is cleared";
}

} // namespace
} // namespace zkt::test
