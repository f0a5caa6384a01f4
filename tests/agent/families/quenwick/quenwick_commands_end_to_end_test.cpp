// The copper family's link, PCIe and transmit commands over TCP on the Halvik
// board: LINK GET-STATUS by PHY, statistics in hexadecimal, the firmware's
// restart in the peer's log, the time-to-link report; the PCIe link report
// read by jq and checked against what lspci decodes of the simulator's
// configuration dump; the copper PHY's IEEE test mode set by SNIVA and by
// the test-mode words, and ended by XX. (PERFORM-EQ, CLEAR and
// CLEAR-PHY-ERRORS have no structured word for this family; their tests call
// the adapter.)
#include <fstream>
#include <sstream>
#include <string>

#include "../adapter/lspci_decode.h"
#include "brenmoor_tcp_support.h"
#include "sim/halvik/copper_board_topology.h"
#include "tests/support/program_output.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

class QuenwickEndToEnd : public BrenmoorFamilyEndToEnd {
protected:
    void LaunchCopper()
    {
        dump_ = scratch_.file("config.lspci");
        // The functions' Link Capabilities offer ASPM with exit latency codes
        // 5 (L0s) and 6 (L1).
        std::string text = zkt::sim::CopperBoardTopology(true);
        const std::string endpoint = "capability pcie endpoint speed 3 width 8";
        for (size_t at = text.find(endpoint); at != std::string::npos; at = text.find(endpoint, at + 1))
            text.insert(at + endpoint.size(), " aspm 3:5:6");
        ASSERT_NO_FATAL_FAILURE(LaunchOn(text, "config-dump " + dump_ + "\n"));
        ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    }
    // jq's compact answer to the filter on a JSON text.
    std::string Jq(const std::string &json, const std::string &filter)
    {
        const std::string in = scratch_.file("answer.json"), out = scratch_.file("jq.txt");
        std::ofstream(in, std::ios::binary) << json;
        EXPECT_EQ(zkt::test::RunWithOutputTo(out, "/usr/bin/jq", {"-c", filter, in}, "/dev/null"), 0) << filter;
        std::ifstream read(out);
        std::string line;
        std::getline(read, line);
        return line;
    }
    // A command that answers nothing but success.
    bool Done(const std::string &line)
    {
        const std::string answer = Command(line);
        return answer == "OK\r\n" || answer == "\r\nOK\r\n";
    }
    std::string Lspci(const std::string &key, const char *function)
    {
        return zkt::test::LspciDecodeFile(dump_, scratch_.file("lspci.txt"), key, function);
    }
    // The PHY's register of MMD 1 as RMII shows it.
    std::string PmaRegister(const char *reg)
    {
        EXPECT_EQ(Command("PHY D:1").find("Error"), std::string::npos);
        return Command(std::string("RMII ") + reg);
    }

    std::string dump_;
};

TEST_F(QuenwickEndToEnd, LinkCommands)
{
    ASSERT_NO_FATAL_FAILURE(LaunchCopper());
    const std::string copper = Body(Command("SNIVA LINK GET-STATUS"));
    const std::string keys = KeyOrder(copper);
    EXPECT_EQ(keys.rfind("LINK-UP,LOCAL-FAULT,REMOTE-FAULT,", 0), 0u) << copper;
    EXPECT_NE(keys.find("CURRENT-MS-CONFIG"), std::string::npos) << keys;
    EXPECT_EQ(KeyOrder(Body(Command("SNIVA LINK GET-STATUS PHY:YSKA"))), keys) << "a second call repeats no key";

    EXPECT_EQ(Command("WMAC 300088 FF"), "OK\r\n"); // CRC errors of MAC port 1
    const std::string stats = Body(Command("SNIVA LINK GET-STATS F:HEX"));
    EXPECT_EQ(Jq(stats, ".\"CRC-ERRORS\""), "\"ff\"") << stats;
    EXPECT_EQ(Jq(stats, "keys_unsorted | length"), "38") << stats;

    NewLog();
    EXPECT_TRUE(Done("SNIVA LINK RESTART-AUTO-NEG PHY:ONDEL_BNQ"));
    const std::string log = NewLog();
    EXPECT_NE(log.find(" 0x0605 "), std::string::npos) << log;
    const std::string internal = Body(Command("SNIVA LINK GET-STATUS"));
    EXPECT_EQ(KeyOrder(internal).rfind("LOCAL-AN-ABILITIES,", 0), 0u) << "ONDEL_BNQ stays current\n" << internal;

    // The measurement prints its own report (the board's MAC link is down,
    // which the report says); the internal PHY measures whichever is current.
    const std::string ttl = Command("SNIVA LINK GET-TTL PHY:YSKA T:2000");
    const std::string report = ttl.substr(0, ttl.find("}\r\n") + 1);
    EXPECT_EQ(Jq(report, "[.\"TIME-OUT(ms)\", .\"LINK-DOWN-METHOD\", .\"EXT-PHY\"]"), "[2000,\"AN-RESTART\",\"YSKA\"]")
        << ttl;
    EXPECT_NE(Command("SNIVA LINK GET-TTL T:-1").find("Invalid input parameters"), std::string::npos);
    EXPECT_EQ(Jq(Body(Command("SNIVA LINK SET-MS-CONFIG -H")), ".USAGE // .Usage"),
              "\"LINK SET-MS-CONFIG PHY:x SIDE:y MS:m\"");
    // The copper PHY clears its EEE statistics; the adapter does not answer
    // for the family.
    const std::string clear = Command("SNIVA LINK CLEAR-EEE-STAT PHY:YSKA");
    EXPECT_TRUE(clear == "OK\r\n" || clear == "\r\nOK\r\n") << clear;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(QuenwickEndToEnd, PcieLinkReportAgainstLspci)
{
    ASSERT_NO_FATAL_FAILURE(LaunchCopper());
    const std::string status = Body(Command("SNIVA PCIE-LINK GET-STATUS"));
    EXPECT_EQ(Jq(status, "keys_unsorted | join(\",\")"),
              "\"ROOT-DATA-LINK-LAYER,ROOT-SUPPORTED-LINK-SPEEDS,ROOT-SUPPORTED-LINK-WIDTHS,"
              "ROOT-SUPPORTED-ASPM-STATES,SPEED,LINK-WIDTH,CURRENT-ASPM-STATE,REPLAY-TIMER,ACK-TIMER,"
              "SUPPORTED-LINK-SPEEDS,SUPPORTED-LINK-WIDTHS,SUPPORTED-ASPM-STATES,L0S-EXIT-LATENCY,L1-EXIT-LATENCY,"
              "EQ-PHASES-GEN3,LINK-NUMBER,LANE-REVERSAL,RECEIVERS-DETECTED,CRC-ERRORS,RECOVERY-COUNTER,"
              "AER-CORRECTABLE-ERRORS,AER-UNCORRECTABLE-ERRORS\"")
        << status;

    // The root port's fastest speed and widest link, its ASPM support, the
    // link's current speed and width and the ASPM control, as lspci reads them.
    const std::string cap = Lspci("LnkCap:", "0005:00:1c.0");
    const std::string sta = Lspci("LnkSta:", "0005:00:1c.0");
    const std::string ctl = Lspci("LnkCtl:", "0005:00:1c.0");
    const std::string fastest = Jq(status, ".\"ROOT-SUPPORTED-LINK-SPEEDS\" | max");
    const std::string widest = Jq(status, ".\"ROOT-SUPPORTED-LINK-WIDTHS\" | max");
    EXPECT_NE(cap.find("Speed " + fastest + "GT/s"), std::string::npos) << cap << status;
    EXPECT_NE(cap.find("Width x" + widest + ","), std::string::npos) << cap << status;
    const std::string aspm = Jq(status, ".\"ROOT-SUPPORTED-ASPM-STATES\" | join(\" \")");
    const size_t aspmAt = cap.find("ASPM ") + 5;
    const std::string lspciAspm = cap.substr(aspmAt, cap.find(',', aspmAt) - aspmAt);
    const std::string expectedAspm = lspciAspm == "L0s L1" ? "\"L0S-AND-L1 NO-SUPPORT\""
                                     : lspciAspm == "L1"    ? "\"L1 NO-SUPPORT\""
                                     : lspciAspm == "L0s"   ? "\"L0S NO-SUPPORT\""
                                                            : "\"NO-SUPPORT\"";
    EXPECT_EQ(aspm, expectedAspm) << cap;
    const std::string speed = Jq(status, ".SPEED");
    EXPECT_NE(sta.find("Speed " + speed.substr(1, speed.find(' ') - 1) + "GT/s"), std::string::npos) << sta << speed;
    EXPECT_NE((sta + "\n").find("Width x" + Jq(status, ".\"LINK-WIDTH\"") + "\n"), std::string::npos) << sta << status;
    const bool aspmOff = ctl.find("ASPM Disabled") != std::string::npos;
    EXPECT_EQ(Jq(status, ".\"CURRENT-ASPM-STATE\""), aspmOff ? "\"DISABLED\"" : "") << ctl;

    // The device's own speeds, widths and exit latencies, as lspci reads the
    // function's capability ("<2us" is the bound of "1us to 2us").
    const std::string own = Lspci("LnkCap:", "0005:01:00.1");
    EXPECT_NE(own.find("Speed " + Jq(status, ".\"SUPPORTED-LINK-SPEEDS\" | max") + "GT/s"), std::string::npos)
        << own << status;
    EXPECT_NE(own.find("Width x" + Jq(status, ".\"SUPPORTED-LINK-WIDTHS\" | max") + ","), std::string::npos) << own;
    const std::string bounds = Jq(status, "[.\"L0S-EXIT-LATENCY\", .\"L1-EXIT-LATENCY\"] | map(split(\" to \")[1]) | "
                                          "\"Exit Latency L0s <\" + .[0] + \", L1 <\" + .[1]");
    EXPECT_NE(own.find(bounds.substr(1, bounds.size() - 2)), std::string::npos) << own << bounds;

    EXPECT_TRUE(Done("SNIVA PCIE-LINK SET-LINK-SPEED SPD:5"));
    EXPECT_NE(Lspci("LnkCtl2:", "0005:00:1c.0").find("Target Link Speed: 5GT/s"), std::string::npos)
        << Lspci("LnkCtl2:", "0005:00:1c.0");
    EXPECT_NE(Command("SNIVA PCIE-LINK SET-LINK-SPEED SPD:16").find("Invalid input parameters"), std::string::npos);
    EXPECT_NE(Command("SNIVA PCIE-LINK GET-STATUS A:JTAG").find("not implemented"), std::string::npos);
    EXPECT_EQ(Jq(Body(Command("SNIVA PCIE-RX GET-STATUS L:0")), "keys"), "[\"RX-DETECT\"]");
    EXPECT_NE(Command("SNIVA PCIE-RX GET-STATUS L:99999").find("Invalid input parameters"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(QuenwickEndToEnd, CopperTestModesAndXx)
{
    ASSERT_NO_FATAL_FAILURE(LaunchCopper());
    EXPECT_TRUE(Done("SNIVA TX SET-IEEE-TEST-MODE PHY:YSKA MODE:xg4dt2"));
    const std::string word = PmaRegister("0x0084");
    const unsigned value = std::stoul(word, nullptr, 16);
    EXPECT_EQ(value >> 13, 4u) << word;
    EXPECT_EQ(value >> 10 & 7, 2u) << word;
    EXPECT_NE(Command("SNIVA TX SET-IEEE-TEST-MODE PHY:YSKA MODE:XG4").find("Invalid input parameters"),
              std::string::npos);

    // A test-mode word starts a 10-gigabit test; XX puts test mode 0 back.
    const std::string xg3 = Command("XG3");
    EXPECT_TRUE(xg3 == "OK\r\n" || xg3 == "\r\nOK\r\n") << xg3;
    EXPECT_EQ(std::stoul(PmaRegister("0x0084"), nullptr, 16) >> 13, 3u);
    EXPECT_TRUE(Done("XX"));
    EXPECT_EQ(std::stoul(PmaRegister("0x0084"), nullptr, 16) >> 13, 0u);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
