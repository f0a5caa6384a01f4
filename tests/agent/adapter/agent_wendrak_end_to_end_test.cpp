// The agent program over TCP on a simulated ZV59 port (MAC type 0x30002),
// whose SerDes object answers the HSS, TTL, TXFFE, SNR and STATUS commands
// against the simulated link and analog window.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/dulme/dulme_model.h"

namespace {

using namespace agent_test;

class AgentWendrakEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = zkt::sim::DulmeDefaultTopology();
        // Time stamps that move 10 us a reading, so that the time-to-link
        // loop, which polls without waiting, sees its milliseconds pass.
        text = "clock-read-step 10us\n" + text;
        const size_t model = text.find("  model dulme\n", text.find("function 0002:00:00.0"));
        ASSERT_NE(model, std::string::npos);
        text.insert(model + 14, "  setting link-partner 10g\n  setting link-autoneg-time 2000\n"
                                "  setting serdes-mse 400\n  setting serdes-rx-height 40\n  setting ppm 21\n");
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentWendrakEndToEnd, ModeTimeToLinkFfeSnrAndStatusOverTcp)
{
    ASSERT_NE(Command("ADD 1").find("MacType: 0x00030002"), std::string::npos);
    // SFI 10G through the access layer; the link comes up against the partner.
    EXPECT_EQ(Command("HSS MODE:SFI10G"), "OK\r\n");
    EXPECT_EQ(Command("HSS PATTERN:PRBS7"), "OK\r\n");

    const std::string ttl = Command("TTL TIMEOUT:1000 STABLE:5");
    EXPECT_NE(ttl.find("AN Count: 1\r\n"), std::string::npos) << ttl;
    EXPECT_NE(ttl.find("Link TTL(ms):  2.0"), std::string::npos) << ttl;
    EXPECT_NE(ttl.find("Timeout: 1000\r\n"), std::string::npos) << ttl;

    // The section lines are verbose output; the read-back shows the values.
    EXPECT_EQ(Command("TXFFE 2 30 5"), "Setting TXFFE\r\nOK\r\n");
    const std::string all = Command("TXFFE");
    EXPECT_NE(all.find("SFI_10G Coef_Minus_1"), std::string::npos) << all;

    // The long report refreshes the link and ability cache, measures the
    // time to link and reads the SerDes: 5 x 40 = 200, 200^2 / 400 / 6.25 =
    // 16, 12.04 dB: no star; the offset 21.
    const std::string status = Command("STATUS SNR TTL PPM");
    EXPECT_NE(status.find("RXSH"), std::string::npos) << status;
    EXPECT_NE(status.find("0 Stars"), std::string::npos) << status;
    EXPECT_NE(status.find("MSE"), std::string::npos) << status;
    EXPECT_NE(status.find("Link TTL(ms)"), std::string::npos) << status;
    EXPECT_NE(status.find("PPM:21"), std::string::npos) << status;
    const std::string snr = Command("SNR");
    EXPECT_NE(snr.find("0 Stars"), std::string::npos) << snr;
}

} // namespace
