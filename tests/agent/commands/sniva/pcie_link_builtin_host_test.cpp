// The 100-gigabit adapter's PCIe link report over TCP on the built-in
// simulated host: the report starts from the root port above the adapter,
// so the built-in host gives the adapter one, as a board does.
#include <gtest/gtest.h>

#include <string>

#include "../../shell/agent_process.h"

namespace {

using namespace agent_test;

// Without a port above it the report answered "Invalid input parameters"
// on both ports, with or without the access word.
TEST(PcieLinkBuiltinHost, HundredGigabitReportStartsFromItsRootPort)
{
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    ASSERT_TRUE(StartTcpAgent(agent, &port, "default")) << agent->Output();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const auto command = [&client](const std::string &line) {
        client.Send(line + "\r\n");
        return client.ReadUntil("OK\r\n", 120000);
    };
    for (const char *function : {"12", "13"}) {
        SCOPED_TRACE(function);
        ASSERT_NE(command(std::string("ADD ") + function).find("Added To Active List"), std::string::npos);
        for (const char *words : {"SNIVA PCIE-LINK GET-STATUS A:HOST", "SNIVA PCIE-LINK GET-STATUS"}) {
            const std::string report = command(words);
            EXPECT_NE(report.find("\"ROOT-SUPPORTED-LINK-SPEEDS\":[2.5,5,8,16]"), std::string::npos) << report;
            EXPECT_NE(report.find("\"SPEED\":\"16 GT/s\""), std::string::npos) << report;
            EXPECT_NE(report.find("\"LINK-WIDTH\":16"), std::string::npos) << report;
        }
    }
    EXPECT_EQ(command("sq"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

} // namespace
