// The help and host-information commands end to end: the agent program on
// the simulated host answers H and HOSTINFO over TCP with the exact texts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "agent_process.h"
#include "function_info_capture.h"
#include "json_writer.h"
#include "json_writer_check.h"
#include "online_help.h"

namespace {

using namespace agent_test;

// Runs every test against an agent process of its own: SetUp starts the program and connects the
// client, the test sends commands and compares the answers, and TearDown quits the agent and
// checks its exit status. Short help answers are compared with literal text, long ones with what
// COnlineHelp prints in this process through Expected. The operating-system section is built from
// the /proc files that ReadHostFile reads, so the expected text follows the host the test runs on.
class HelpOverTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port is picked before the agent opens it, so another process can take it in between.
        // Each attempt therefore uses a new port and a new process; a program that does not start
        // at all ends SetUp at once.
        for (int attempt = 0; attempt < 3; attempt++) {
            port = FreePort();
            agent = std::make_unique<ChildProcess>();
            ASSERT_TRUE(agent->Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
            // The client connects only after both texts have appeared. If either stays away, this
            // attempt is given up and the next one replaces the process object.
            if (agent->WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port)) &&
                agent->WaitForOutput("Command: ")) {
                ASSERT_TRUE(client.Connect(port));
                return;
            }
        }
        FAIL() << "the agent did not open its TCP channel: " << agent->Output();
    }
    void TearDown() override
    {
        // The answer to SQ is read before the wait, so a quit that was never acknowledged is not
        // mistaken for a normal end.
        client.Send("SQ\r\n");
        client.ReadUntil("OK\r\n");
        EXPECT_EQ(agent->WaitForExit(), 0);
    }

    // What the online help sends at result priority, produced in this process.
    static std::string Expected(void (*print)(COnlineHelp &))
    {
        OutputCapture output;
        COnlineHelp helper;
        print(helper);
        return output.Text();
    }

    // Drops every line feed, not just the last one. A file that cannot be opened gives an empty
    // string, which matters for /proc/version_signature: many kernels do not have it.
    static std::string ReadHostFile(const char *path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::string value;
        for (char c : text.str()) {
            if (c != '\n') {
                value += c;
            }
        }
        return value;
    }

    std::unique_ptr<ChildProcess> agent;
    Client client;
    int port = 0;
};

TEST_F(HelpOverTcp, HelpTexts)
{
    // The word is in lower case on purpose: printCommandHelp matches case exactly, so the command
    // must fold its words before the lookup.
    EXPECT_EQ(client.Command("h tcp\r\n"),
              "Usage: /TCP[ip-address] \r\n"
              "\r\n"
              "Example: VEXALINKW64E.EXE /TCP:192.168.0.1 \r\n"
              "\r\n"
              "Description: Setup TCP connection. (Default address is 127.0.0.1 and port 8086\r\n"
              "             )\r\n"
              "OK\r\n");
    EXPECT_EQ(client.Command("H T1 SPEED\r\n"), "Usage: SPEED:[10|100|1000|10000|AUTO|SKIP] \r\n"
                                                "\r\n"
                                                "Example: T1:27 SPEED:1000 \r\n"
                                                "Ex. Description: Setup adapter 27 for 1000 Mb/s. \r\n"
                                                "\r\n"
                                                "Description: Set the link speed in Mb/s. \r\n"
                                                "OK\r\n");
    EXPECT_EQ(client.Command("H JTAG\r\n"), "DELFILE DIR GETFILE RUNEXEC RUNZOLBE SENDFILE \r\nOK\r\n");
    EXPECT_EQ(client.Command("H NOSUCH\r\n"), "Error: Group or Command not found.\r\nOK\r\n");
    EXPECT_EQ(client.Command("H STATUS NOSUCH\r\n"), "Error: Command and/or Option not found.\r\nOK\r\n");
    EXPECT_EQ(client.Command("H SET\r\n"), std::string(kTclReferenceLine) + "OK\r\n");
    // These listings are too long to quote. The lambdas capture nothing and so convert to the
    // plain function pointer Expected takes.
    EXPECT_EQ(client.Command("H\r\n"), Expected([](COnlineHelp &h) { h.printAllGroup(); }) + "OK\r\n");
    EXPECT_EQ(client.Command("H HSS\r\n"), Expected([](COnlineHelp &h) { h.printCommandHelp("HSS"); }) + "OK\r\n");
}

TEST_F(HelpOverTcp, HostInformation)
{
    // The operating-system section of this host, in the agent's layout.
    std::string expected = "{\r\n    \"OPERATING SYSTEM\":{\r\n        \"Linux Version\":\"" +
                           JSONWriter::Escape(ReadHostFile("/proc/version")) + "\",\r\n        \"OS Version\":\"" +
                           JSONWriter::Escape(ReadHostFile("/proc/version_signature")) + "\"\r\n}\r\n}\r\n";
    EXPECT_EQ(client.Command("HOSTINFO OPERATINGSYSTEM\r\n"), expected + "OK\r\n");
    EXPECT_EQ(client.Command("HOSTINFO MOTHERBOARD\r\n"), "{\r\n}\r\nOK\r\n");
    EXPECT_EQ(client.Command("HOSTINFO NOSUCH\r\n"), "\r\nOK\r\n");

    // The whole snapshot: one JSON object with its sections in order, valid
    // for a JSON parser (no repeated keys, even with several processors).
    std::string answer = client.Command("HOSTINFO\r\n");
    const std::string tail = "\r\nOK\r\n";
    // Both checks must stop the test: with a shorter answer the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GT(answer.size(), tail.size());
    ASSERT_EQ(answer.substr(answer.size() - tail.size()), tail);
    std::string object = answer.substr(0, answer.size() - tail.size());
    // Cutting 5 characters takes off the last CR LF, the outer brace and the CR LF before it. What
    // is left ends with the section's own brace, and rfind at position 0 makes this a prefix test.
    EXPECT_EQ(object.rfind(expected.substr(0, expected.size() - 5), 0), 0u) << object.substr(0, 200);
    size_t bios = object.find(",\r\n    \"BIOS\":{");
    size_t processor = object.find(",\r\n    \"PROCESSOR\":{");
    size_t memory = object.find(",\r\n    \"MEMORY\":{");
    EXPECT_NE(bios, std::string::npos);
    // A missing PROCESSOR section gives npos, the largest value, which passes here but fails the
    // next comparison.
    EXPECT_LT(bios, processor);
    EXPECT_LT(processor, memory);
    EXPECT_NE(object.find("\r\n        \"MemTotal\":\""), std::string::npos);
    EXPECT_EQ(json_check::Parse(object, nullptr), 0) << object;
}

} // namespace
