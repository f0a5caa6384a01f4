// Both programs on incomplete and malformed topology files: a topology the
// model's defaults complete gives a function the agent lists and the tool
// tests; any other stops the program with the file, the line and what is
// wrong. Never a crash: a function of a model without its register BAR made
// both programs die with a segmentation fault and no message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "agent_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/topology_cases.h"

namespace {

using namespace agent_test;

std::string ToolPath() { return std::string(ZKT_BINARY_DIR) + "/bin/tova64e"; }

// What a sanitizer or the kernel reports when a program breaks down.
bool BrokeDown(const std::string &output) {
    return output.find("runtime error") != std::string::npos || output.find("AddressSanitizer") != std::string::npos ||
           output.find("Segmentation fault") != std::string::npos;
}

TEST(TopologyInputEndToEnd, BothProgramsTakeTheDefaultsOrNameTheLine) {
    int index = 0;
    for (const zkt::test::TopologyInputCase &c : zkt::test::kTopologyInputCases) {
        SCOPED_TRACE(c.name);
        // Paths of this process's own: another build tree may run the same test at the same time.
        const std::string path = zkt::test::UniqueTempPath("topology_input_" + std::to_string(index++) + ".txt");
        std::ofstream(path, std::ios::binary) << c.text;
        struct RemovedAtTheEnd {
            const std::string &path;
            ~RemovedAtTheEnd() { std::remove(path.c_str()); }
        } removed{path};
        const std::string message = std::string("ZKT_SIMULATION: ") + path + ":" + (c.error ? c.error : "");

        ChildProcess tool;
        tool.simulation = path;
        ASSERT_TRUE(tool.Start(ToolPath(), {"/CARD=1", "/REGS"}, false));
        const int tool_status = tool.WaitForExit();
        EXPECT_FALSE(BrokeDown(tool.Output())) << tool.Output();
        if (c.error) {
            EXPECT_EQ(tool_status, 1);
            EXPECT_NE(tool.Output().find(message), std::string::npos) << tool.Output();
        } else {
            EXPECT_EQ(tool_status, 0) << tool.Output();
            EXPECT_NE(tool.Output().find("Device Registers...PASSED"), std::string::npos) << tool.Output();
        }

        ChildProcess agent;
        agent.simulation = path;
        if (c.error) {
            ASSERT_TRUE(agent.Start(AgentPath(), {}, false));
            EXPECT_EQ(agent.WaitForExit(), 1);
            EXPECT_NE(agent.Output().find(message), std::string::npos) << agent.Output();
            EXPECT_FALSE(BrokeDown(agent.Output())) << agent.Output();
            continue;
        }
        const int port = FreePort();
        ASSERT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
        ASSERT_TRUE(agent.WaitForOutput("Command: ")) << agent.Output();
        EXPECT_NE(agent.Output().find("DevID:12D1"), std::string::npos) << agent.Output();
        Client client;
        ASSERT_TRUE(client.Connect(port));
        EXPECT_NE(client.Command("ADD 1\r\n").find("Added To Active List"), std::string::npos);
        EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
        EXPECT_EQ(agent.WaitForExit(), 0);
        EXPECT_FALSE(BrokeDown(agent.Output())) << agent.Output();
    }
}

} // namespace
