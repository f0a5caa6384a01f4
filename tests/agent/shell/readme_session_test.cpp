// The sessions of the docs, run against the agent on the built-in simulated
// host: README.md's first session and the interpreter examples of
// docs/agent.md. Each line marked "> " in a "session" block is sent over TCP
// and its answer must be the lines that follow it ("..." stands for any
// number of lines). Keeps the pages true as the default machine and the
// commands change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_session.h"

namespace agent_test {
namespace {

TEST(ReadmeSession, TheFirstSessionAnswersAsShownOnTheDefaultHost)
{
    const std::vector<SessionStep> steps = DocumentSession(std::string(ZKT_SOURCE_DIR) + "/README.md");
    ASSERT_GE(steps.size(), 6u) << "README.md has no session block";
    ReplaySession("default", steps);
}

// The interpreter's surprises as docs/agent.md shows them: errors answered
// by a bare OK, the keys "$name(key)" takes, prefix conditions, the result
// of a register read and of one that fails.
TEST(ReadmeSession, TheAgentPagesInterpreterExamplesAnswerAsShown)
{
    const std::vector<SessionStep> steps = DocumentSession(std::string(ZKT_SOURCE_DIR) + "/docs/agent.md");
    ASSERT_GE(steps.size(), 20u) << "docs/agent.md has no session blocks";
    ReplaySession("default", steps);
}

} // namespace
} // namespace agent_test
