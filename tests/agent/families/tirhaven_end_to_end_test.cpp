// The second PCIe-LTSSM family over TCP: ADD on a WQ72 function builds its
// adapter with the TRVQ PHY and system type 14's command groups; RLCB
// shows the LTSSM position, WLCB and RLCB round-trip, RAPCIE reads lane 1's
// forced coefficients; the LTSSM logger armed on RECOVERY records a retrain
// asked for with WLCB (jq reads the status), the sub-state list, the
// counters' configuration and status, and LBC's eight results.
#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "os_process.h"
#include "tirhaven_family_support.h"

namespace {

using namespace agent_test;

class TirhavenEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << zkt::test::TirhavenTopology();
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    static std::string Body(const std::string &answer)
    {
        const size_t ok = answer.rfind("OK\r\n");
        return ok == std::string::npos ? answer : answer.substr(0, ok);
    }
    // What jq prints for a filter on a JSON text.
    std::string Jq(const std::string &json, const std::string &filter)
    {
        const std::string in = scratch_.file("answer.json"), out = scratch_.file("jq.txt");
        std::ofstream(in) << json;
        zel::os::RunProgram("/bin/sh", {"-c", "jq -r \"$0\" \"$1\" > \"$2\" 2>&1", filter, in, out});
        std::string line;
        std::getline(std::ifstream(out) >> std::ws, line);
        return line;
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(TirhavenEndToEnd, AdapterRegistersLoggerAndCounters)
{
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    EXPECT_NE(Command("LISTPHY").find("TRVQ"), std::string::npos);
    // A group word type 14 does not have: the list of its groups.
    const std::string groups = Command("SNIVA FW");
    EXPECT_EQ(Jq(groups.substr(0, groups.rfind('}') + 1), ".\"VALID-COMMANDS\" | sort | join(\",\")"),
              "LINK,LTSSM-LOGGER,MODULE-INFO,PCIE-DEVICE,PCIE-LINK,PCIE-RX,PCIE-SUMMARY,PCIE-TX,RX,SUMMARY")
        << groups;

    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n") << "UP_L0, link 24, up";
    EXPECT_EQ(Command("WLCB 0x7184 0x1234").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RLCB 0x7184"), "00001234\r\nOK\r\n");
    EXPECT_EQ(Command("WAPCIE 0x2114 0xA28A").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RAPCIE 0x2114"), "0000a28a\r\nOK\r\n");

    EXPECT_EQ(Command("SNIVA LTSSM-LOGGER SET-ENABLED"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA LTSSM-LOGGER SET-INTERNAL-START-TRIGGER MAIN-STATE:RECOVERY"), "OK\r\n");
    EXPECT_EQ(Command("WLCB 0x7160 0x00130000").find("Error"), std::string::npos) << "retrain at the current speed";
    const std::string log = Body(Command("SNIVA LTSSM-LOGGER GET-LOG-RECORD"));
    for (const char *piece : {"\"Main-State\":\"RECOVERY\"", "\"Sub-State\":\"REC_RCVRLOCK\"", "\"Duration\":\""})
        EXPECT_NE(log.find(piece), std::string::npos) << piece << "\n" << log;
    const std::string status = Body(Command("SNIVA LTSSM-LOGGER GET-STATUS"));
    EXPECT_EQ(Jq(status, ".\"START-TRIGGER\".\"Main-State\".\"Main-State-Value\""), "RECOVERY") << status;
    EXPECT_EQ(Jq(status, ".\"START-TRIGGER\".\"Is-Internal\""), "true") << status;

    const std::string subs = Body(Command("SNIVA PCIE-LINK GET-ALL-SUB-STATES UP"));
    EXPECT_EQ(Jq(subs, "[.. | strings] | length"), "12") << subs;

    EXPECT_EQ(Command("SNIVA PCIE-DEVICE CONFIGURE-COUNTERS I:2 E:TRUE T:ECRC-CHECK"), "OK\r\n");
    const std::string counters = Body(Command("SNIVA PCIE-DEVICE GET-STATUS"));
    EXPECT_EQ(Jq(counters, ".\"2\".TYPE"), "ECRC-CHECK") << counters;
    EXPECT_EQ(Jq(counters, ".\"2\".\"COUNTER-ENABLE\""), "true") << counters;
    const std::string lbc = Command("LBC STATUS");
    size_t results = 0;
    for (size_t at = lbc.find("LBC_"); at != std::string::npos; at = lbc.find("LBC_", at + 1))
        results++;
    EXPECT_EQ(results, 8u) << lbc;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
