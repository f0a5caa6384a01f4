// The link measurement and status commands in the agent program over TCP on
// a simulated gigabit port: TTL against a Python model of the configured
// link timeline, TTL without initial link and with a link that drops during
// the hold, and the refusals of STATUS, GETRXSTATUS, HSS and EHM on a port
// without a SerDes object.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "gigabit_port_support.h"
#include "os_process.h"
#include "ttl_lines.h"

namespace {

using namespace agent_test;
using zkt::test::TtlLines;

constexpr int kMeasurementMs = 180000;  // real time a TTL may take on a busy machine

const char *const kTtlNames[] = {"Train Count",    "AN Count",       "AN TTL(ms)", "Train TTL(ms)", "Link TTL(ms)",
                                 "Resolution(ms)", "Tick Time(ms)", "Cycles",     "Timeout",       "Cal(ms)"};

class LinkMeasurementEndToEnd : public ::testing::Test {
protected:
    void StartAgent(const std::vector<std::string> &settings)
    {
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << zkt::test::GigabitPortHost(settings);
        for (int attempt = 0; attempt < 3; attempt++) {
            port_ = FreePort();
            agent_ = std::make_unique<ChildProcess>();
            agent_->simulation = topology;
            ASSERT_TRUE(agent_->Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port_)}));
            if (agent_->WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port_)))
                break;
        }
        ASSERT_TRUE(agent_->WaitForOutput("Command: ")) << agent_->Output();
        ASSERT_TRUE(client_.Connect(port_));
        const std::string added = Command("ADD 1");
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    }
    std::string Command(const std::string &line, int ms = 10000)
    {
        client_.Send(line + "\r\n");
        return client_.ReadUntil("OK\r\n", ms);
    }
    // The Python model's predictions for the timeline.
    std::map<std::string, double> Model(double autoneg, double dropAfter, double drop, double timeout,
                                        double stable, double calMs)
    {
        const std::string out = scratch_.file("model.txt");
        const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/adapter/ttl_timeline.py";
        std::vector<std::string> argv = {script, out};
        for (double v : {autoneg, dropAfter, drop, timeout, stable, calMs})
            argv.push_back(std::to_string(v));
        std::map<std::string, double> predicted;
        if (zel::os::RunProgram("/usr/bin/python3", argv) != 0)
            return predicted;
        std::ifstream in(out);
        std::string name;
        double value = 0;
        while (in >> name >> value)
            predicted[name] = value;
        return predicted;
    }
    // Runs TTL and checks it against the model; the measured lines.
    TtlLines CheckTtl(const std::string &words, double autoneg, double dropAfter, double drop,
                                           double timeout)
    {
        const std::string reply = Command("TTL" + words, kMeasurementMs);
        EXPECT_EQ(reply.find("TTL(4)\r\n"), 0u) << reply;
        const TtlLines lines = TtlLines::Parse(reply);
        EXPECT_EQ(lines.order, std::vector<std::string>(std::begin(kTtlNames), std::end(kTtlNames))) << reply;
        const std::map<std::string, double> model = Model(autoneg, dropAfter, drop, timeout, 1000, lines["Cal(ms)"]);
        EXPECT_EQ(model.size(), 7u);
        EXPECT_EQ(lines["Train Count"], model.at("TRAINCOUNT")) << reply;
        EXPECT_EQ(lines["AN Count"], model.at("ANCOUNT")) << reply;
        EXPECT_GE(lines["Link TTL(ms)"], model.at("LINK_MIN")) << reply;
        EXPECT_LE(lines["Link TTL(ms)"], model.at("LINK_MAX")) << reply;
        EXPECT_GE(lines["AN TTL(ms)"], model.at("AN_MIN")) << reply;
        EXPECT_LE(lines["AN TTL(ms)"], model.at("AN_MAX")) << reply;
        size_t unstable = 0;
        for (size_t at = reply.find("Link Unstable!\r\n"); at != std::string::npos;
             at = reply.find("Link Unstable!\r\n", at + 1))
            unstable++;
        EXPECT_EQ(unstable, model.at("UNSTABLE")) << reply;
        // The variable holds what the line printed.
        const std::string variable = Command("puts $LINKTIME");
        EXPECT_NEAR(std::stod(variable), lines["Link TTL(ms)"], 0.0000015) << variable;
        EXPECT_EQ(lines["Timeout"], timeout);
        return lines;
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(LinkMeasurementEndToEnd, TimeToLinkFollowsTheTimelineAndRefusalsOfAPortWithoutSerdes)
{
    StartAgent({});
    Command("SLEEP 3000");  // ADD restarted autonegotiation: let it finish
    CheckTtl("", 350, 0, 0, 5000); // the PHY's autonegotiation time
    EXPECT_EQ(Command("puts $LINKSTATUS"), "1\r\nOK\r\n");

    // A time-out of 0: no cycle, all counts and times 0, while the
    // calibration, resolution and tick are still measured.
    const TtlLines zero = CheckTtl(" TIMEOUT:0", 350, 0, 0, 0);
    for (const char *name : {"Train Count", "AN Count", "AN TTL(ms)", "Train TTL(ms)", "Link TTL(ms)", "Cycles"})
        EXPECT_EQ(zero[name], 0.0) << name;
    for (const char *name : {"Resolution(ms)", "Tick Time(ms)", "Cal(ms)"})
        EXPECT_GT(zero[name], 0.0) << name;

    // The MAC status: LINK, SPEED, MODE and TYPE lines; the words pick lines.
    const std::string status = Command("STATUS");
    const size_t mode = status.find("MODE:");
    EXPECT_EQ(status.find("LINK:"), 0u) << status;
    ASSERT_NE(mode, std::string::npos) << status;
    EXPECT_NE(status.find("\r\nTYPE:", mode), std::string::npos) << status;
    EXPECT_EQ(Command("STATUSBASET"), status);
    EXPECT_EQ(Command("STATUS LINK SPEED"), status.substr(0, mode) + "OK\r\n");
    EXPECT_EQ(Command("HSS MODE:XAUI"), "Error: HSS Command Not Supported\r\nOK\r\n");
    const std::string ehm = Command("EHM");
    EXPECT_EQ(ehm.find("Warning: EHM can only run on device ID 0x"), 0u) << ehm;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(LinkMeasurementEndToEnd, NoInitialLinkAbortsTheMeasurement)
{
    StartAgent({"link down"});
    Command("SLEEP 3000");
    EXPECT_EQ(Command("TTL", kMeasurementMs),
              "TTL(4)\r\nError: Could not establish initial link! Test Aborted!\r\nOK\r\n");
    EXPECT_EQ(Command("puts $LINKSTATUS"), "0\r\nOK\r\n");
    EXPECT_EQ(Command("GETRXSTATUS"), "Error: No Link Found!\r\nOK\r\n");
}

// A link that drops 300 ms after it came up, during the hold: "Link
// Unstable!" reaches the client (the TCP channel takes priority 2) and the
// time is measured again from the drop.
TEST_F(LinkMeasurementEndToEnd, LinkDropDuringTheHoldIsMeasuredAgain)
{
    StartAgent({"link-drop-after-ms 300", "link-drop-ms 100"});
    // ADD's own restart dropped the link once too; the status register
    // latches that drop until it is read.
    Command("SLEEP 3000");
    Command("RMII 1");
    const TtlLines lines = CheckTtl("", 350, 300, 100, 5000);
    EXPECT_GT(lines["Link TTL(ms)"], 749.0); // up at 350 ms, down at 650 ms, up again at 750 ms
}

} // namespace
