// The 100-gigabit family's over-TCP tests: the agent program on a host of
// a given topology text with a client connected, the members of a JSON
// answer as Python's json reads them, and jq filters on an answer.
#ifndef ZKT_TESTS_AGENT_ADAPTER_OSKALAND_TCP_SUPPORT_H
#define ZKT_TESTS_AGENT_ADAPTER_OSKALAND_TCP_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../vendor/python_process.h"
#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "os_process.h"

namespace oskaland_tcp {

using namespace agent_test;

// The agent over TCP on a host of the given topology text.
class OskalandEndToEnd : public ::testing::Test {
protected:
    void Start(const std::string &text)
    {
        const std::string topology = scratch.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent, &port, topology)) << (agent ? agent->Output() : "");
        ASSERT_TRUE(client.Connect(port));
    }
    zkt::test::ScratchDir scratch;
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    Client client;
};

// The members of the JSON object that starts an answer, read by Python's
// json with repeated keys refused: "key=value" lines.
inline std::vector<std::string> Members(const std::string &answer, const std::string &path)
{
    std::ofstream(path) << answer.substr(0, answer.rfind("}") + 1);
    zkt::test::PythonProcess python;
    std::vector<std::string> lines;
    if (!python.Start("json_members.py", {path}, "tests/agent/adapter/"))
        return lines;
    std::string output;
    for (char c; read(python.out, &c, 1) == 1;)
        output += c;
    EXPECT_EQ(python.Wait(), 0) << answer;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Whether jq parses the JSON object that starts an answer and finds the
// filter true of it.
inline bool Jq(const std::string &path, const std::string &answer, const std::string &filter)
{
    std::ofstream(path) << answer.substr(0, answer.rfind('}') + 1);
    return zel::os::RunProgramQuietly("/usr/bin/jq", {"-e", filter, path}) == 0;
}

} // namespace oskaland_tcp

#endif
