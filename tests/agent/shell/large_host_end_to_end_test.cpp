// The agent on a generated host of more than 255 functions over three
// segments: LIST shows every port; 128 of them open with ADD, the 129th is
// refused with the adapter's message while the access layer's table of open
// adapters is full, and once DEL has closed them all the table has room
// again.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "agent_process.h"
#include "sim/core/generated_host.h"
#include "tests/support/test_paths.h"

namespace {

using namespace agent_test;

constexpr int kTableSize = 128; // the access layer's open adapters

TEST(LargeHostEndToEnd, TheTableOfOpenAdaptersFillsAndEmpties) {
    zkt::sim::GeneratedHost generated;
    generated.functions = 300;
    generated.segments = {0, 2, 5};
    // A path of this process's own: another build tree may run the same test at the same time.
    const std::string path = zkt::test::UniqueTempPath("large_host.topology");
    std::ofstream(path) << zkt::sim::GeneratedHostTopology(generated);

    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    ASSERT_TRUE(StartTcpAgent(agent, &port, path)) << (agent ? agent->Output() : "");
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const std::string list = client.Command("LIST\r\n");
    const std::regex slot("(^|\r\n)([0-9]+) - ");
    EXPECT_EQ(std::distance(std::sregex_iterator(list.begin(), list.end(), slot), std::sregex_iterator()), 300) << list;

    for (int number = 1; number <= kTableSize; number++) {
        const std::string added = client.Command("ADD " + std::to_string(number) + "\r\n");
        ASSERT_NE(added.find("Adapter Slot: " + std::to_string(number) + " Added To Active List"), std::string::npos)
            << added;
    }
    const std::string refused = client.Command("ADD " + std::to_string(kTableSize + 1) + "\r\n");
    EXPECT_NE(refused.find("ERROR: CZKTAdapter failed to initilize.\r\n"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("Added To Active List"), std::string::npos) << refused;

    for (int number = 1; number <= kTableSize; number++) {
        const std::string removed = client.Command("DEL " + std::to_string(number) + "\r\n");
        EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    }
    // Every entry was given back: the one refused opens now.
    const std::string added = client.Command("ADD " + std::to_string(kTableSize + 1) + "\r\n");
    EXPECT_NE(added.find("Adapter Slot: " + std::to_string(kTableSize + 1) + " Added To Active List"),
              std::string::npos)
        << added;
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
    std::remove(path.c_str());
}

} // namespace
