// The sessions of the docs, run against the agent on the built-in simulated
// host: README.md's first session and the interpreter examples of
// docs/agent.md. Each line marked "> " in a "session" block is sent over TCP
// and its answer must be the lines that follow it ("..." stands for any
// number of lines). Keeps the pages true as the default machine and the
// commands change.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agent_process.h"

namespace agent_test {
namespace {

struct Step {
    std::string command;
    std::vector<std::string> answer;
};

// The steps of every session block of the page, in order.
std::vector<Step> PageSessions(const std::string &page)
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/" + page);
    std::vector<Step> steps;
    std::string line;
    bool inside = false;
    while (std::getline(file, line)) {
        if (!inside) {
            inside = line == "```session";
            continue;
        }
        if (line == "```") {
            inside = false;
            continue;
        }
        if (line.rfind("> ", 0) == 0)
            steps.push_back({line.substr(2), {}});
        else if (!steps.empty())
            steps.back().answer.push_back(line);
    }
    return steps;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(TrimRight(text.substr(start, end - start)));
    return lines;
}

// The answer against the README's lines, "..." skipping ahead to the next
// line the README names.
bool Matches(const std::vector<std::string> &expected, const std::vector<std::string> &got, std::string *why)
{
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        const std::string want = TrimRight(expected[i]);
        if (want == "...") {
            if (i + 1 == expected.size())
                return true;
            const std::string next = TrimRight(expected[i + 1]);
            while (at < got.size() && got[at] != next)
                at++;
            continue;
        }
        if (at >= got.size() || got[at] != want) {
            *why = "expected \"" + want + "\", got \"" + (at < got.size() ? got[at] : "<end>") + "\"";
            return false;
        }
        at++;
    }
    if (at != got.size()) {
        *why = "more lines than the page shows, from \"" + got[at] + "\"";
        return false;
    }
    return true;
}

// Runs the steps on a fresh agent of the built-in host.
void Replay(const std::vector<Step> &steps)
{
    ChildProcess agent;
    agent.simulation = "default";
    const int port = FreePort();
    ASSERT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    ASSERT_TRUE(agent.WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port)));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    for (const Step &step : steps) {
        const std::vector<std::string> got = Lines(client.Command(step.command + "\r\n"));
        std::string why;
        EXPECT_TRUE(Matches(step.answer, got, &why)) << step.command << ": " << why;
    }
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent.WaitForExit(), 0);
}

TEST(ReadmeSession, TheFirstSessionAnswersAsShownOnTheDefaultHost)
{
    const std::vector<Step> steps = PageSessions("README.md");
    ASSERT_GE(steps.size(), 6u) << "README.md has no session block";
    Replay(steps);
}

// The interpreter's surprises as docs/agent.md shows them: errors answered
// by a bare OK, the keys "$name(key)" takes, prefix conditions, the result
// of a register read.
TEST(ReadmeSession, TheAgentPagesInterpreterExamplesAnswerAsShown)
{
    const std::vector<Step> steps = PageSessions("docs/agent.md");
    ASSERT_GE(steps.size(), 20u) << "docs/agent.md has no session blocks";
    Replay(steps);
}

} // namespace
} // namespace agent_test
