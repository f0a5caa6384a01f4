// SNIVA over TCP on the built-in simulated host, whose gigabit ports have no
// structured commands (system type 0): the empty object, the empty list and
// the system-type error after them, the adapter check, and the selector
// reaching the adapter it names. jq reads the answers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../shell/agent_process.h"
#include "../../shell/json_writer_check.h"
#include "tests/support/program_output.h"

namespace {

using namespace agent_test;

// jq's compact form of a JSON text; empty when jq refuses it.
std::string ReadWithJq(const std::string &text)
{
    const std::string in = json_check::TempPath("jq_in_");
    const std::string out = json_check::TempPath("jq_out_");
    std::ofstream(in, std::ios::binary) << text;
    const int status = zkt::test::RunWithOutputTo(out, "/usr/bin/jq", {"-c", ".", in}, "/dev/null");
    std::stringstream compact;
    compact << std::ifstream(out).rdbuf();
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::string line = compact.str();
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return status == 0 ? line : "";
}

class SnivaEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, "default")) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(SnivaEndToEnd, GigabitPortHasNoStructuredCommands)
{
    const std::string noAdapter = "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n";
    EXPECT_EQ(Command("SNIVA"), noAdapter);
    EXPECT_EQ(Command("SNIVA H"), noAdapter);

    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    const std::string typeError = "Error: Unable to identify system type.\r\nOK\r\n";
    EXPECT_EQ(Command("SNIVA"), "{\r\n}\r\n" + typeError);
    for (const char *line : {"SNIVA H", "SNIVA LINK GET-STATUS", "SNIVA:1 SUMMARY"}) {
        const std::string answer = Command(line);
        const size_t error = answer.find("Error: ");
        ASSERT_NE(error, std::string::npos) << line << ": " << answer;
        EXPECT_EQ(answer.substr(error), typeError) << line;
        EXPECT_EQ(ReadWithJq(answer.substr(0, error)), "{\"VALID-COMMANDS\":[]}") << line << ": " << answer;
    }

    // The selector names slot 2, which is not open while slot 1 is active;
    // once it is added the same line reaches it, whichever is active, and
    // after its removal it is refused again while slot 1 still answers.
    EXPECT_EQ(Command("SNIVA:2 H"), noAdapter);
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    const std::string second = Command("SNIVA:2 H");
    EXPECT_EQ(second.substr(second.find("Error: ")), typeError) << second;
    EXPECT_EQ(ReadWithJq(second.substr(0, second.find("Error: "))), "{\"VALID-COMMANDS\":[]}") << second;
    Command("DEL 2");
    EXPECT_EQ(Command("SNIVA:2 H"), noAdapter);
    EXPECT_EQ(Command("SNIVA"), "{\r\n}\r\n" + typeError);
}

} // namespace

namespace {

// JSONTEST adds one sample object per call to the adapter's JSON list and
// lists the list's size and tags; words after it change nothing.
TEST_F(SnivaEndToEnd, JsonTestGrowsTheAdaptersObjectList)
{
    EXPECT_EQ(Command("JSONTEST"), "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    // The gigabit adapter's list holds the default object and its MAC status
    // component's object; the sample's tag counts the objects before it.
    const std::string held = "TAG:DEFAULT\r\nTAG:MAC-STATUS-COMMON\r\n";
    EXPECT_EQ(Command("JSONTEST"), "SIZE:3\r\n" + held + "TAG:CMD-EHM2\r\nOK\r\n");
    EXPECT_EQ(Command("JSONTEST ignored words"), "SIZE:4\r\n" + held + "TAG:CMD-EHM2\r\nTAG:CMD-EHM3\r\nOK\r\n");
}

} // namespace
