// The second PCIe-LTSSM family over TCP: ADD on a WQ72 function builds its
// adapter with the TRVQ PHY and system type 14's command groups; RLCB
// shows the LTSSM position, WLCB and RLCB round-trip, RAPCIE reads lane 1's
// forced coefficients; the LTSSM logger armed on RECOVERY records a retrain
// asked for with WLCB (jq reads the status), the sub-state list, the
// counters' configuration and status, and LBC's eight results; the copper
// receive status of a pair and the summary with its debug-access marker.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "../adapter/lspci_decode.h"
#include "os_process.h"
#include "family_tcp_support.h"
#include "tests/vendor/python_process.h"
#include "tirhaven_family_support.h"

namespace {

using namespace agent_test;

class TirhavenEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOn(zkt::test::TirhavenTopology())); }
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

namespace {

// The function's and the root port's configuration in a dump file that the
// simulated host keeps current, decoded by lspci.
class TirhavenPcieLinkEndToEnd : public TirhavenEndToEnd {
protected:
    void SetUp() override
    {
        dump_ = scratch_.file("config.lspci");
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << "config-dump " + dump_ + "\n" + zkt::test::TirhavenTopology();
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
        ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    }
    std::string Lspci(const std::string &slot, const std::string &key)
    {
        return zkt::test::LspciDecodeFile(dump_, scratch_.file("lspci.txt"), key, slot);
    }
    std::string dump_;
};

TEST_F(TirhavenPcieLinkEndToEnd, LinkControlSeenByLspci)
{
    const std::string status = Body(Command("SNIVA PCIE-LINK GET-STATUS"));
    EXPECT_EQ(Jq(status, "keys_unsorted | join(\",\")"),
              "CurrentLinkSpeed,AdvertizedCapabilities,LinkUp,LinkTrainingInProgress,Current-LTSSM-State,"
              "Current-LTSSM-Sub-State,Is-Link-Reversed,Link-Width,ASPM-Capability,Current-ASPM-State,"
              "CURRENT-DE-EMPHASIS-LEVEL,EQUALIZATION-COMPLETE,EQUALIZATION-PHASE-1-SUCCESSFUL,"
              "EQUALIZATION-PHASE-2-SUCCESSFUL,EQUALIZATION-PHASE-3-SUCCESSFUL,LINK-EQUALIZATION-REQUEST")
        << status;
    EXPECT_EQ(Command("SNIVA PCIE-LINK SET-CURRENT-SPEED 5.0"), "OK\r\n");
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-LINK GET-STATUS")), ".CurrentLinkSpeed"), "5.0");
    // A configuration write makes the host write the dump anew.
    EXPECT_EQ(Command("SNIVA PCIE-LINK PM-ENABLE TRUE"), "OK\r\n");
    EXPECT_NE(Lspci("0003:01:00.0", "LnkSta:").find("Speed 5GT/s"), std::string::npos)
        << Lspci("0003:01:00.0", "LnkSta:");
    EXPECT_EQ(Command("SNIVA PCIE-LINK SET-LINK-WIDTH 1"), "OK\r\n");
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-LINK GET-STATUS")), ".\"Link-Width\""), "1");
    EXPECT_EQ(Command("SNIVA PCIE-LINK SET-ASPM-STATE L1"), "OK\r\n");
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-LINK GET-STATUS")), ".\"Current-ASPM-State\""), "L1");

    EXPECT_EQ(Command("SNIVA PCIE-LINK LINK-DISABLE TRUE"), "OK\r\n");
    EXPECT_NE(Lspci("0003:00:1c.0", "LnkCtl:").find("Disabled+"), std::string::npos) << Lspci("0003:00:1c.0", "LnkCtl:");
    EXPECT_EQ(Command("SNIVA PCIE-LINK LINK-DISABLE FALSE"), "OK\r\n");
    EXPECT_NE(Lspci("0003:00:1c.0", "LnkCtl:").find("Disabled-"), std::string::npos);
    EXPECT_EQ(Command("SNIVA PCIE-LINK PERFORM-EQ"), "OK\r\n");
    EXPECT_NE(Lspci("0003:00:1c.0", "LnkCtl3:").find("PerformEqu+"), std::string::npos)
        << Lspci("0003:00:1c.0", "LnkCtl3:");
    EXPECT_EQ(Command("SNIVA PCIE-LINK SECONDARY-BUS-RESET"), "OK\r\n");
    EXPECT_NE(Lspci("0003:00:1c.0", "BridgeCtl:").find(">Reset-"), std::string::npos);
    EXPECT_EQ(Command("RLCB 0x7068").substr(0, 4), "3000") << "the function answers after the reset";

    EXPECT_EQ(Command("SNIVA PCIE-TX SET-TXFFE-FORCE 3 CM1:-5 C0:40"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA PCIE-TX ENABLE-TXFFE-FORCE 3 TRUE"), "OK\r\n");
    const std::string tx = Body(Command("SNIVA PCIE-TX GET-STATUS 3"));
    EXPECT_EQ(Jq(tx, ".\"FINAL-CM1\""), "-5") << tx;
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-RX GET-VOM 3")), "keys | join(\",\")"), "VOM");
    // The family has four lanes: lane 4 is refused with the lane text,
    // whichever word carries it.
    const struct {
        const char *line;
        const char *op;
    } refusals[] = {
        {"SNIVA PCIE-RX GET-STATUS 4", "SNIVA PCIE-RX GET-STATUS"},
        {"SNIVA PCIE-RX GET-VOM L:4", "SNIVA PCIE-RX GET-VOM"},
        {"SNIVA PCIE-TX GET-STATUS E:4", "SNIVA PCIE-TX GET-STATUS"},
    };
    for (const auto &c : refusals)
        EXPECT_EQ(Command(c.line), std::string("Error: ") + c.op + " failed. Missing or invalid LANE input.\r\nOK\r\n");
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-SUMMARY GET-STATUS")), "keys_unsorted | join(\",\")"),
              "LINK-NUMBER,EB-FULL,EB-EMPTY");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The family's SerDes helper over TCP: LINK GET-STATUS starts with the MAC
// link state (the copper getters add theirs after it), and TTL runs the
// PHY's time-to-link component, whose JSON report carries the fixed
// 15000 ms whatever the command's time-out.
TEST_F(TirhavenEndToEnd, SerdesHelperAnswersLinkStatusAndTtl)
{
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    const std::string status = Body(Command("SNIVA LINK GET-STATUS"));
    EXPECT_EQ(Jq(status, "keys_unsorted[0]"), "LINK-UP") << status;
    const std::string ttl = Body(Command("TTL TIMEOUT:10 STABLE:1"));
    EXPECT_EQ(Jq(ttl, ".\"TIME-OUT(ms)\""), "15000") << ttl;
    EXPECT_EQ(Jq(ttl, ".\"LINK-DOWN-METHOD\""), "AN-RESTART") << ttl;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// Help over TCP: "-H" after each of the catalogue's 49 keys answers its
// entry, which Python's JSON reader takes in the entry format (the same
// check as the catalogue's own); a key of another family answers no entry.
TEST_F(TirhavenEndToEnd, HelpOfEveryKeyOverTcp)
{
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    const std::vector<std::string> keys = TirhavenHelpKeys();
    ASSERT_EQ(keys.size(), 49u);
    const std::string path = scratch_.file("help.json");
    {
        std::ofstream file(path);
        file << "[";
        for (size_t i = 0; i < keys.size(); i++) {
            const std::string answer = Body(Command("SNIVA " + keys[i] + " -H"));
            std::string quoted;
            for (char c : answer) {
                if (c == '"' || c == '\\')
                    quoted += '\\';
                quoted += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
            }
            file << (i ? ",\n" : "\n") << "[\"" << keys[i] << "\", \"" << quoted << "\"]";
        }
        file << "\n]\n";
    }
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("tirhaven_help_check.py", {path}, "tests/agent/families/"));
    const std::string verdict = python.ReadAll();
    EXPECT_EQ(python.Wait(), 0) << verdict;
    EXPECT_EQ(verdict, "ok 49\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The copper receive status through the TRVQ component, pair D, and the
// pair texts refused; the summary's keys and its debug-access marker under
// two flash programming modes in which the WQ72's firmware version answers
// (1: valid firmware; 0: secured). With firmware marked not valid (mode 4)
// the version has no source and the summary answers "not implemented".
class TirhavenStatusEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void Launch(const std::string &extra = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartOn(zkt::test::TirhavenTopology(extra)));
        ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    }
};

TEST_F(TirhavenStatusEndToEnd, ReceiveStatusOfAPair)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string pairD = Body(Command("SNIVA RX GET-STATUS 3"));
    EXPECT_EQ(Jq(pairD, "keys_unsorted | join(\",\")"),
              "SNR-OP-MARGIN,SNR-MIN-OP-MARGIN,POLARITY,PMD-SIGNAL-DETECTED,RX-SIGNAL-POWER,SKEW-DELAY-TO-PAIR-A")
        << pairD;
    EXPECT_EQ(Jq(pairD, ".POLARITY"), "NORMAL") << pairD;
    for (const char *pair : {"4", "X", "-1"})
        EXPECT_NE(Command(std::string("SNIVA RX GET-STATUS ") + pair).find("rror"), std::string::npos) << pair;
    Quit();
}

TEST_F(TirhavenStatusEndToEnd, SummaryWithTheDebugAccessMarker)
{
    struct Case {
        unsigned flashMode;
        const char *nvm, *debug;
    };
    const Case cases[] = {{1, "Disabled security. Enabled host debug access", "Enabled"},
                          {0, "Disabled security. Enabled host debug access", "Disabled"}};
    for (const Case &c : cases) {
        char settings[96];
        std::snprintf(settings, sizeof(settings), "  setting eeprom-word0 0x%04X\n  setting flash-mode %u\n",
                      static_cast<unsigned>(Adapter_Tirhaven::kDebugAccessMarker), c.flashMode);
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
        const std::string summary = Body(Command("SNIVA SUMMARY GET-STATUS"));
        const std::string keys = Jq(summary, "keys_unsorted | join(\",\")");
        EXPECT_NE(keys.find(",ETRACK-ID,NVM-REVISION,FIRMWARE-REVISION,PHY-TEMPERATURE,FLASH-MODE,NVM,DEBUG-MODE,"
                            "LANES-PRIMARY-PHY-LINE,LANES-PRIMARY-PHY-HOST"),
                  std::string::npos)
            << summary;
        EXPECT_EQ(keys.find("COMPANION"), std::string::npos) << keys;
        EXPECT_EQ(Jq(summary, ".\"FLASH-MODE\""), std::to_string(c.flashMode)) << summary;
        EXPECT_EQ(Jq(summary, ".NVM"), c.nvm) << summary;
        EXPECT_EQ(Jq(summary, ".\"DEBUG-MODE\""), c.debug) << summary;
        EXPECT_EQ(Jq(summary, "[.\"LANES-PRIMARY-PHY-LINE\", .\"LANES-PRIMARY-PHY-HOST\"] | join(\" \")"), "4 1");
        EXPECT_EQ(Jq(summary, ".\"FIRMWARE-REVISION\" | startswith(\"REV:\")"), "true") << summary;
        Quit();
    }
    ASSERT_NO_FATAL_FAILURE(Launch("  setting flash-mode 4\n"));
    EXPECT_NE(Command("SNIVA SUMMARY GET-STATUS").find("not implemented"), std::string::npos);
    Quit();
}

} // namespace
