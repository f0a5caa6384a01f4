// The SerDes measurement commands over TCP on the tests' machine's gigabit
// port, whose adapter keeps the plain HSS object: each answers with its
// not-supported form, also after HSS PHY: switches the current object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../shell/agent_process.h"

namespace {

using namespace agent_test;

TEST(SerdesEndToEnd, PlainSerdesObjectAnswersOverTcp)
{
    std::unique_ptr<ChildProcess> agent;
    Client client;
    int port = 0;
    ASSERT_TRUE(StartTcpAgent(agent, &port)) << (agent ? agent->Output() : "");
    ASSERT_TRUE(client.Connect(port));
    auto command = [&](const std::string &line) { return client.Command(line + "\r\n"); };
    ASSERT_NE(command("ADD 3").find("Added To Active List"), std::string::npos);

    const std::string refusal = "Error: HSS Command Not Supported\r\n";
    struct Case {
        const char *line;
        std::string answer;
    };
    const Case cases[] = {
        {"HSS MODE:XAUI LANE:1", refusal},
        {"HSS PHY:INTERNAL", refusal},            // the report of the family object, the plain one here
        {"TTL TIMEOUT:10", refusal},              // the family object is in use now
        {"HSS PHY:EXTERNAL CAP:OFF", refusal},
        {"TXFFE", refusal + "\r\n"},
        {"TXFFE 1 2", "Not Enough Args to TXFFE\r\n"},
        {"SNR", refusal + "\r\nSNR:NA\r\n"},
        {"PCIVOM LANE:2", "LANE:2\r\n" + refusal},
        {"GETRXSTATUS", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string answer = command(c.line);
        if (std::string(c.line) == "GETRXSTATUS") {
            // The link decides: without one the command stops before the object.
            const bool noLink = answer == "Error: No Link Found!\r\nOK\r\n";
            const std::string placeholders =
                "Lane:0\r\nSAMPLECOUNT:0\r\nBER_ESTIMATE:1\r\nEHM12:1\r\nEHM12_PE:1\r\nEHM12_PO:1\r\nEHM12_NE:1\r\n"
                "EHM12_NO:1\r\nOK\r\n";
            EXPECT_TRUE(noLink || answer == "Error: HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n" +
                                                placeholders)
                << answer;
            continue;
        }
        EXPECT_EQ(answer, c.answer + "OK\r\n");
    }
    EXPECT_EQ(command("sq"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

} // namespace
