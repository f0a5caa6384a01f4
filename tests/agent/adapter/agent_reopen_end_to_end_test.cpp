// The agent program on the built-in machine over TCP: one function of each
// family (and of each family class the agent gives them) opened with ADD,
// closed with DEL and opened again; the reopened adapter answers as the first
// one did. A close leaves the device as the next open expects it: the
// 100-gigabit port's release takes down every scheduler element its driver
// built, and the next open must find the port's default topology again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../shell/agent_process.h"

namespace {

using namespace agent_test;

class AgentReopenEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, "default")) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentReopenEndToEnd, EveryFamilyOpensAgainAfterDel)
{
    const struct {
        const char *slot;
        const char *family;
    } cases[] = {
        {"1", "gigabit ZV15"}, {"5", "gigabit JQ40"},   {"8", "chipset LAN"}, {"9", "10-gigabit ZV59"},
        {"11", "10-gigabit WQ70"}, {"12", "100-gigabit OKL-C"}, {"14", "40-gigabit A4-Q2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const std::string added = "Adapter Slot: " + std::string(c.slot) + " Added To Active List\r\n";
        for (int open = 0; open < 2; open++) {
            SCOPED_TRACE(open == 0 ? "first open" : "reopen");
            const std::string opened = Command(std::string("ADD ") + c.slot);
            EXPECT_TRUE(Has(opened, added)) << opened;
            EXPECT_FALSE(Has(opened, "Error")) << opened;
            EXPECT_FALSE(Has(opened, "failed to initialize")) << opened;
            // The device status register answers on the open adapter.
            const std::string status = Command("RMAC 0x8");
            EXPECT_EQ(status.find("Error"), std::string::npos) << status;
            const std::string closed = Command("DEL");
            EXPECT_FALSE(Has(closed, "Error")) << closed;
        }
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
