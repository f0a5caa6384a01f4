// The time to link over TCP on the built-in simulated host: a restart of
// each function's link takes it down for the time the port's media takes
// to retrain, and the measured time is that time on the virtual clock.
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
    // The number after the key, or -1.
    static double Number(const std::string &reply, const std::string &pattern)
    {
        std::smatch found;
        return std::regex_search(reply, found, std::regex(pattern)) ? std::stod(found[1]) : -1;
    }
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

// The families whose command tree has LINK GET-TTL, each function with its
// modelled down time: before a restart took the link down, the 100-gigabit
// run answered "Link did not go down", and the 40-gigabit one too, whose
// restart is bit 31 of the port's link-mode configuration. TTL on those
// functions runs the same measurement.
TEST_F(LinkTtlBuiltinHost, RestartDownTimeIsMeasuredOnEveryPortWithTheMeasurement)
{
    struct Row {
        const char *function;
        double downMs;
    };
    const Row rows[] = {
        {"12", 200}, {"13", 200}, // the two 100-gigabit ports at 100 Gb/s
        {"14", 200}, {"15", 200}, // the two 40-gigabit ports at 40 Gb/s
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.function);
        const std::string added = Command(std::string("ADD ") + row.function);
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        for (const char *command : {"SNIVA LINK GET-TTL", "TTL"}) {
            SCOPED_TRACE(command);
            if (std::string(command) == "TTL" && std::string(row.function) < "14")
                continue; // the 100-gigabit TTL reads the clause-22 PHY the family has not got
            const std::string reply = Command(command);
            EXPECT_EQ(reply.find("Link did not go down"), std::string::npos) << reply;
            EXPECT_NE(reply.find("\"ERROR\":\"None\""), std::string::npos) << reply;
            // Polled on the virtual clock: the time is the down time to within a poll.
            EXPECT_NEAR(Number(reply, "\"MAC-TTL\\(ms\\)\":([0-9.]+)"), row.downMs, 2.0) << reply;
        }
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The gigabit and 10-gigabit functions measure with TTL (the JQ80 fibre port
// has no copper PHY whose status register TTL reads). Their links come
// up the modelled time after the adapter's initialisation resets the PHY,
// so, as on a real port, the check that the link is up before the restart
// waits for that first: right after ADD it answered "Could not establish
// initial link" because the gigabit PHY took 2 s to negotiate and the
// 10-gigabit ports had no link partner at all.
TEST_F(LinkTtlBuiltinHost, TtlMeasuresTheRetrainTimeOfEveryCopperAndTenGigabitPort)
{
    struct Row {
        const char *function;
        double linkMs;
        const char *what;
    };
    const Row rows[] = {
        {"1", 350, "ZV15 gigabit copper at 1000 Mb/s"},
        {"2", 350, "ZV15 gigabit copper, second port"},
        {"3", 350, "ZV15 gigabit copper, third port"},
        {"5", 350, "JQ40 gigabit copper"},
        {"8", 350, "chipset gigabit copper"},
        {"9", 20, "ZV59 10-gigabit port: its autonegotiation time"},
        {"10", 20, "ZV59 10-gigabit port, second port"},
        {"11", 450, "WQ70 10GBASE-T: the copper connection walk at 10 Gb/s"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string added = Command(std::string("ADD ") + row.function);
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        ASSERT_EQ(Command("SLEEP 1000"), "OK\r\n"); // virtual time: the link comes up
        const std::string reply = Command("TTL");
        EXPECT_EQ(reply.find("Could not establish initial link"), std::string::npos) << reply;
        EXPECT_EQ(reply.find("No Link after timeout"), std::string::npos) << reply;
        EXPECT_NE(reply.find("AN Count: 1"), std::string::npos) << reply;
        EXPECT_NEAR(Number(reply, "Link TTL\\(ms\\): *([0-9.]+)"), row.linkMs, 1.0) << reply;
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The named machines whose boards measure with the component: each started
// on its own, one function added, GET-TTL and TTL measured.
class LinkTtlNamedMachine : public LinkTtlBuiltinHost {
protected:
    void SetUp() override {}
    void Start(const std::string &machine)
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, machine)) << agent_->Output();
        ASSERT_TRUE(client_.Connect(port_));
    }
};

// The system-on-chip board without an external PHY: the measurement runs on
// the PHY tagged JASTRO, whose link the restart takes down and brings back
// after the port's retrain time at 100 Gb/s; the firmware path (PHY-RESET)
// hands link management back afterwards and reports the time word.
TEST_F(LinkTtlNamedMachine, JastroLinkDropsAndReturnsOnTheSystemOnChipBoard)
{
    Start("palmgate");
    const std::string added = Command("ADD 1");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    for (const char *line : {"SNIVA LINK GET-TTL", "SNIVA LINK GET-TTL PHY:JASTRO SIDE:LINE PS:1"}) {
        SCOPED_TRACE(line);
        const std::string reply = Command(line);
        EXPECT_EQ(reply.find("Link is not up"), std::string::npos) << reply;
        EXPECT_NE(reply.find("\"ERROR\":\"None\""), std::string::npos) << reply;
        EXPECT_NEAR(Number(reply, "\"MAC-TTL\\(ms\\)\":([0-9.]+)"), 200, 2.0) << reply;
    }
    const std::string reset = Command("SNIVA LINK GET-TTL PHY:JASTRO LD:PHY-RESET");
    EXPECT_NE(reset.find("\"TTL\""), std::string::npos) << reset;
    // Link management is on again: the next restart is measured as before.
    EXPECT_NEAR(Number(Command("SNIVA LINK GET-TTL"), "\"MAC-TTL\\(ms\\)\":([0-9.]+)"), 200, 2.0);
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The second PCIe-LTSSM family's board: its port had no link partner, so
// the measurement answered "Link is not up."; now the copper PHY's restart
// takes the MAC link down for the port's autonegotiation time.
TEST_F(LinkTtlNamedMachine, TirhavenBoardMeasuresItsAutonegotiation)
{
    Start("tirhaven");
    const std::string added = Command("ADD 1");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    for (const char *line : {"SNIVA LINK GET-TTL", "TTL"}) {
        SCOPED_TRACE(line);
        const std::string reply = Command(line);
        EXPECT_EQ(reply.find("Link is not up"), std::string::npos) << reply;
        EXPECT_NE(reply.find("\"ERROR\":\"None\""), std::string::npos) << reply;
        EXPECT_NEAR(Number(reply, "\"MAC-TTL\\(ms\\)\":([0-9.]+)"), 20, 1.0) << reply;
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
