// SNIVA LINK GET-TTL over TCP on the built-in simulated host: a restart of
// the 100-gigabit port takes its link down for the time the port takes to
// retrain at its speed, and the measured time is that time on the virtual
// clock.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../../shell/agent_process.h"

namespace {

using namespace agent_test;

class LinkTtlBuiltinHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, "default")) << agent_->Output();
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line)
    {
        client_.Send(line + "\r\n");
        return client_.ReadUntil("OK\r\n", 120000);
    }
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

// Each function with its modelled down time: before the restart took the
// link down, the run answered "Link did not go down" there.
TEST_F(LinkTtlBuiltinHost, RestartDownTimeIsMeasuredOnEveryPortWithTheMeasurement)
{
    struct Row {
        const char *function;
        double downMs;
    };
    const Row rows[] = {{"12", 200}, {"13", 200}};  // the two 100-gigabit ports at 100 Gb/s
    for (const Row &row : rows) {
        SCOPED_TRACE(row.function);
        const std::string added = Command(std::string("ADD ") + row.function);
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        const std::string reply = Command("SNIVA LINK GET-TTL");
        EXPECT_EQ(reply.find("Link did not go down"), std::string::npos) << reply;
        EXPECT_NE(reply.find("\"ERROR\":\"None\""), std::string::npos) << reply;
        std::smatch ttl;
        ASSERT_TRUE(std::regex_search(reply, ttl, std::regex("\"MAC-TTL\\(ms\\)\":([0-9.]+)"))) << reply;
        // Polled on the virtual clock: the time is the down time to within a poll.
        EXPECT_NEAR(std::stod(ttl[1]), row.downMs, 2.0) << reply;
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
