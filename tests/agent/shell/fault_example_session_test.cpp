// The worked fault example of sim/README.md, run as a user runs it: the agent
// on sim/examples/built-in-host-faults.topology (the built-in host with a
// link drop and a register read fault added), the session of the README
// replayed over TCP. The link is seen up, down for the drop and up again on
// the virtual clock, and the faulted read of a register ADD does not read
// fails once, whatever the agent then prints for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_session.h"

namespace agent_test {
namespace {

TEST(FaultExampleSession, TheSimReadmeSessionAnswersAsShown)
{
    const std::vector<SessionStep> steps = DocumentSession(std::string(ZKT_SOURCE_DIR) + "/sim/README.md");
    ASSERT_GE(steps.size(), 6u) << "sim/README.md has no session block";
    const std::vector<std::string> answers =
        ReplaySession(std::string(ZKT_SOURCE_DIR) + "/sim/examples/built-in-host-faults.topology", steps);
    // The faulted read answers without the register's value, the one after
    // it with the value.
    std::vector<std::string> reads;
    for (size_t i = 0; i < steps.size() && i < answers.size(); i++) {
        if (steps[i].command == "RMAC 2808")
            reads.push_back(answers[i]);
    }
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].find("00000400"), std::string::npos) << reads[0];
    EXPECT_EQ(reads[1], "00000400\r\nOK\r\n");
}

} // namespace
} // namespace agent_test
