// The README's first session, run against the agent on the built-in
// simulated host: each line marked "> " is sent over TCP and its answer must
// be the lines that follow it ("..." stands for any number of lines). Keeps
// the README true as the default machine and the commands change.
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

} // namespace
} // namespace agent_test
