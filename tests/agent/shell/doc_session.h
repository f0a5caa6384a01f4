// A session shown in a document: the "```session" blocks of a file, in
// order, each line marked "> " a command and the lines after it its answer, "..."
// standing for any number of lines. The tests replay such sessions against
// the agent, so that the documents stay true as the programs change.
#ifndef ZKT_TESTS_AGENT_SHELL_DOC_SESSION_H
#define ZKT_TESTS_AGENT_SHELL_DOC_SESSION_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agent_process.h"

namespace agent_test {

struct SessionStep {
    std::string command;
    std::vector<std::string> answer;
};

inline std::vector<SessionStep> DocumentSession(const std::string &path)
{
    std::ifstream document(path);
    std::vector<SessionStep> steps;
    std::string line;
    bool inside = false;
    while (std::getline(document, line)) {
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

inline std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The lines of an answer, each without its line end and trailing blanks.
inline std::vector<std::string> AnswerLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(TrimRight(text.substr(start, end - start)));
    return lines;
}

// The answer against the document's lines, "..." skipping ahead to the next
// line the document names.
inline bool SessionAnswerMatches(const std::vector<std::string> &expected, const std::vector<std::string> &got,
                                 std::string *why)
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
        *why = "more lines than the document shows, from \"" + got[at] + "\"";
        return false;
    }
    return true;
}

// Replays the steps against the agent started on the simulation over TCP,
// each answer checked against the document's; the answers as they came, in
// order.
inline std::vector<std::string> ReplaySession(const std::string &simulation, const std::vector<SessionStep> &steps)
{
    std::vector<std::string> answers;
    ChildProcess agent;
    agent.simulation = simulation;
    const int port = FreePort();
    EXPECT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    EXPECT_TRUE(agent.WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port))) << agent.Output();
    Client client;
    if (!client.Connect(port)) {
        ADD_FAILURE() << "no connection: " << agent.Output();
        return answers;
    }
    for (const SessionStep &step : steps) {
        answers.push_back(client.Command(step.command + "\r\n"));
        std::string why;
        EXPECT_TRUE(SessionAnswerMatches(step.answer, AnswerLines(answers.back()), &why)) << step.command << ": " << why;
    }
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent.WaitForExit(), 0);
    return answers;
}

} // namespace agent_test

#endif
