// The agent program on simulated system-on-chip boards over TCP: a QSFP
// cage shared four ways with an LDRV PHY, an SFP cage with a QLLN PHY, and a
// muxed port without an external PHY. Summaries and the lane summary, the
// link status, statistics and status bar checked with jq, a raw admin-queue
// command checked against the firmware's descriptor log with python3, and
// the register commands through the adapter.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../vendor/python_process.h"
#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "os_process.h"

namespace {

using namespace agent_test;

std::string Board(unsigned device, const std::string &settings)
{
    return "function 0004:00:0" + std::to_string(device) +
           ".0\n  ids 0x1e5a 0x1871 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n  model palmgate\n" + settings;
}

class PalmgateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = scratch.file("descriptors.log");
        const std::string topology = scratch.file("host.topology");
        std::ofstream(topology)
            << Board(0, "  setting topology-ports 4\n  setting mac-port 1\n  setting port-module 0:20:0x1A\n"
                        "  setting port-module 1:20:0x1A\n  setting port-module 2:20:0x1A\n"
                        "  setting port-module 3:20:0x1A\n  setting phy-node 0x21:0x32\n")
            << Board(1, "  setting port-module 0:18:0x1B\n  setting phy-node 0x22:0x31\n")
            << Board(2, "  setting mac-port 2\n  setting muxed yes\n  setting port-module 2:20:0x1C\n"
                        "  setting jastro version:0x01020304\n  setting link-status 0:2:0x41\n"
                        "  setting link-status 0:10:0x80\n  setting descriptor-log " + log + "\n");
        ASSERT_TRUE(StartTcpAgent(agent, &port, topology)) << (agent ? agent->Output() : "");
        ASSERT_TRUE(client.Connect(port));
        for (int slot = 1; slot <= 3; slot++) {
            const std::string added = client.Command("ADD " + std::to_string(slot) + "\r\n");
            ASSERT_EQ(added.find("ERROR"), std::string::npos) << added;
        }
    }
    void TearDown() override
    {
        if (!agent)
            return;
        EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
        EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
    }
    // Whether jq finds the filter true of the answer's JSON object.
    bool Jq(const std::string &answer, const std::string &filter)
    {
        const std::string path = scratch.file("answer.json");
        std::ofstream(path) << answer.substr(0, answer.rfind('}') + 1);
        return zel::os::RunProgramQuietly("/usr/bin/jq", {"-e", filter, path}) == 0;
    }
    std::string Sniva(int slot, const std::string &words)
    {
        return client.Command("SNIVA:" + std::to_string(slot) + " " + words + "\r\n");
    }
    // Runs a python3 checker of this folder; its output when it fails.
    std::string Check(const std::string &script, const std::vector<std::string> &args)
    {
        zkt::test::PythonProcess check;
        if (!check.Start(script, args, "tests/agent/families/"))
            return "python3 did not start";
        std::string output;
        for (char c; read(check.out, &c, 1) == 1;)
            output += c;
        return check.Wait() == 0 ? "" : output + " (failed)";
    }
    // Descriptor byte 19 of each logged command of the opcode, in order.
    std::vector<int> Byte19Of(u16 opcode)
    {
        std::ifstream file(log);
        std::vector<int> bytes;
        char name[8];
        snprintf(name, sizeof(name), "0x%04X", opcode);
        for (std::string line; std::getline(file, line);) {
            if (line.rfind(name, 0) == 0)
                bytes.push_back(std::stoi(line.substr(7 + 2 * 19, 2), nullptr, 16));
        }
        return bytes;
    }
    size_t LogLines()
    {
        std::ifstream file(log);
        size_t lines = 0;
        for (std::string line; std::getline(file, line);)
            lines++;
        return lines;
    }

    zkt::test::ScratchDir scratch;
    std::string log;
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    Client client;
};

TEST_F(PalmgateEndToEnd, SummariesByBoard)
{
    const std::pair<int, const char *> boards[] = {
        {1, ".\"LANES-PRIMARY-PHY-LINE\" == 1 and .\"EXTERNAL-PHY-TYPE\" == \"LDRV\""},
        {2, ".\"LANES-PRIMARY-PHY-LINE\" == 1 and .\"EXTERNAL-PHY-TYPE\" == \"QLLN\""},
        {3, ".\"LANES-PRIMARY-PHY-LINE\" == 4 and (has(\"EXTERNAL-PHY-TYPE\") | not) and "
            ".\"PHY-FW-VERSION\" != null"},
    };
    for (const auto &[slot, filter] : boards) {
        const std::string summary = Sniva(slot, "SUMMARY GET-STATUS");
        EXPECT_TRUE(Jq(summary, std::string(filter) + " and .\"NVM-SECURITY\" == \"Unknown\"")) << slot << summary;
        // DI names the family class that answered the summary.
        const std::string debug = client.Command("DI:" + std::to_string(slot) + "\r\n");
        EXPECT_NE(debug.find("\r\nClass Name: Adapter_PalmgateNS\r\n"), std::string::npos) << slot << debug;
    }
    // The lane summary answers on the LDRV board (its lane report works on
    // the current PHY, chosen first) and nowhere else.
    EXPECT_EQ(Sniva(1, "LINK GET-STATUS PHY:LDRV SIDE:HOST").find("failed"), std::string::npos);
    const std::string lanes = Sniva(1, "LANE GET-STATUS");
    EXPECT_TRUE(Jq(lanes, "length > 0")) << lanes;
    EXPECT_NE(Sniva(3, "LANE GET-STATUS").find("not implemented"), std::string::npos);
}

TEST_F(PalmgateEndToEnd, LinkStatusStatisticsAndStatusBar)
{
    const std::string status = Sniva(3, "LINK GET-STATUS SIDE:LINE");
    EXPECT_TRUE(Jq(status,
                   "keys_unsorted == [\"MAC-LINK-UP\",\"LINK-UP\",\"LINK-FAULT\",\"TX-LOCAL-FAULT\","
                   "\"RX-LOCAL-FAULT\",\"REMOTE-FAULT\",\"EXTERNAL-PORT-LINK-UP\",\"MEDIA-AVAILABLE\","
                   "\"SIGNAL-DETECT\",\"AN-COMPLETED\",\"LP-AN-ABILITY\",\"PARALLEL-DETECTION-FAULT\",\"FEC-ENABLED\","
                   "\"LOW-POWER\",\"TX-LINK-PAUSE\",\"RX-LINK-PAUSE\",\"PHY-TEMPERATURE-ALARM\","
                   "\"EXCESSIVE-LINK-ERRORS\",\"FEC-MODE\",\"LINK-SPEED\",\"LINK-MODE\",\"AUTO-NEG-STATUS\","
                   "\"LOCAL-AN-ABILITIES\",\"REMOTE-AN-ABILITIES\",\"AN-MODE-ENABLED\",\"MODULE-QUAL-ENABLED\","
                   "\"LESM-ENABLED\",\"AUTO-FEC-ENABLED\"] and .\"MAC-LINK-UP\" and .\"LINK-SPEED\" == \"25G\""))
        << status;
    EXPECT_NE(Sniva(3, "LINK GET-STATUS").find("Invalid input parameters"), std::string::npos);

    const std::string stats = Sniva(3, "LINK GET-STATS F:HEX");
    EXPECT_TRUE(Jq(stats, "(keys_unsorted | length) == 38 and ([.[] | type] | unique) == [\"string\"] and "
                          "(keys_unsorted | last) == \"MAC-SHORT-PACKET-DISCARD\""))
        << stats;
    EXPECT_NE(Sniva(3, "LINK GET-STATS F:BIN").find("Invalid input parameters"), std::string::npos);

    const std::string bar = Sniva(3, "LINK GET-STATUS-BAR");
    EXPECT_TRUE(Jq(bar, "(keys_unsorted | length) == 12 and .\"MAC-LINK-UP\" and (.\"LOCAL-FAULT\" | not) and "
                        ".\"LINK-SPEED\" == \"25G\" and (.\"RX-MBPS\" | type) == \"number\""))
        << bar;
    EXPECT_NE(Sniva(3, "LINK GET-STATUS-BAR SIDE:HOST").find("Invalid input parameters"), std::string::npos);
}

TEST_F(PalmgateEndToEnd, QuillonLinkFollowsThePortModeSet)
{
    // The QLLN board's link comes up at the port mode SET-PMD selects, on
    // both sides of the lane, and changes with the next one.
    const std::string before = Sniva(2, "LINK GET-STATUS PHY:QLLN SIDE:LINE");
    EXPECT_TRUE(Jq(before, ".\"PHY-LINK-UP\" == false")) << before;
    const struct {
        const char *pmd, *side, *filter;
    } steps[] = {
        {"P25LR-P25LR", "LINE", ".\"CURRENT-LINK-SPEED\" == \"25G\" and .\"FEC-MODE\" == \"RS\""},
        {"P25LR-P25LR", "HOST", ".\"CURRENT-LINK-MODE\" == \"25G-AUI\""},
        {"P10KN-P10KN", "LINE", ".\"CURRENT-LINK-SPEED\" == \"10G\" and .\"CURRENT-LINK-MODE\" == \"10GBASE-KR\" "
                                "and .\"AUTO-NEG-ENABLED\""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.pmd) + " " + step.side);
        const std::string set = Sniva(2, std::string("LINK SET-PMD PHY:QLLN ") + step.pmd);
        EXPECT_EQ(set.find("ERROR"), std::string::npos) << set;
        const std::string status = Sniva(2, std::string("LINK GET-STATUS PHY:QLLN SIDE:") + step.side);
        EXPECT_TRUE(Jq(status, std::string(".\"PHY-LINK-UP\" and ") + step.filter)) << status;
    }
}

TEST_F(PalmgateEndToEnd, RawAdminQueueCommandReachesTheFirmwareAsTyped)
{
    // Set PHY configuration (0x0601, expected length 24): flags BUF and RD,
    // cookies, parameters and an address typed; a buffer of counting bytes.
    std::string descriptor = "DEADBEEF" "CAFEF00D" "11223344" "55667788" "0BADC0DE" "FEEDFACE" "0000" "0018" "0601" "1400";
    std::string buffer;
    for (int byte = 39; byte >= 0; byte--) {
        char pair[3];
        snprintf(pair, sizeof(pair), "%02x", 0x80 + byte);
        buffer += pair;
    }
    const std::string answer = Sniva(3, "ADMINQ SEND C:" + descriptor + " B:" + buffer);
    EXPECT_TRUE(Jq(answer, ".\"OPCODE\" == \"0601\" and .\"ERROR-MSG\" == \"No Error\" and .\"RD-FLAG\" and "
                           ".\"COOKIE-HIGH\" == [\"ce\",\"fa\",\"ed\",\"fe\"] and (.\"BUFFER\" | last) == \"a7\""))
        << answer;
    EXPECT_EQ(Check("palmgate_descriptor_check.py", {descriptor, buffer, log}), "");
    EXPECT_NE(Sniva(3, "ADMINQ SEND C:" + descriptor).find("Invalid input parameters"), std::string::npos);
}

TEST_F(PalmgateEndToEnd, RegisterCommandsGoThroughTheAdapter)
{
    // The Jastro firmware's version register over the side band.
    EXPECT_EQ(client.Command("RTESK:3 2 180BC0\r\n"), "01020304\r\nOK\r\n");
    // A firmware memory word through the command port: side-band commands
    // in the firmware's log.
    const size_t before = LogLines();
    EXPECT_EQ(client.Command("ROXBR:3 4060\r\n"), "00000000\r\nOK\r\n");
    EXPECT_GT(LogLines(), before + 4);
    // The LDRV PHY's identifier (device 30 register 3) over the firmware's MDIO.
    EXPECT_EQ(client.Command("RMII:1 3 D:1E\r\n"), "0000a1b0\r\nOK\r\n");
}

// PHY abilities and configuration, link and firmware management, the link
// engine's states, the DNL engine, the P-Store and GPIO pins over TCP.
TEST_F(PalmgateEndToEnd, ConfigurationManagementAndFirmwareCommands)
{
    const std::string abilities = Sniva(3, "LINK GET-PHY-ABILITIES TYPE:MEDIA");
    EXPECT_TRUE(Jq(abilities, ".\"ERROR-CODE\" == \"NO ERROR\" and .\"PHY-ABILITIES\" == [\"100GBASE-CR4\","
                              "\"100GBASE-SR4\"] and .\"FEC-ABILITIES\" == [\"10G-BASE-R-FEC-REQUESTED\","
                              "\"RS-528-FEC-REQUESTED\",\"25G-BASE-R-FEC-REQUESTED\"] and .\"LINK-MODE\" == false"))
        << abilities;
    const std::string set =
        Sniva(3, "LINK SET-PCS-CONFIG PHY:JASTRO SIDE:LINE MODE:25GBASE-CR1 SPD:25G FEC:REQUEST-RS-528");
    EXPECT_EQ(set.find("failed"), std::string::npos) << set;
    EXPECT_EQ(Check("palmgate_phy_config_check.py", {log, "0x400000", "0", "0x28", "0x44"}), "");
    EXPECT_NE(Sniva(3, "LINK SET-PCS-CONFIG MODE:RESERVED SPD:50G FEC:NO").find("Invalid input parameters"),
              std::string::npos);

    const size_t before = Byte19Of(0x0622).size();
    for (const char *words : {"LINK ENABLE-LINK-MANAGEMENT", "LINK ENABLE-LINK-MANAGEMENT EN:FALSE ALL:TRUE",
                              "LINK ENABLE-FW-MANAGEMENT", "LINK ENABLE-FW-MANAGEMENT PM:FALSE LM:FALSE ALL:FALSE"})
        EXPECT_EQ(Sniva(3, words).find("failed"), std::string::npos) << words;
    const std::vector<int> bytes = Byte19Of(0x0622);
    EXPECT_EQ(std::vector<int>(bytes.begin() + before, bytes.end()), (std::vector<int>{0x40, 0x50, 0x40, 0x08}));
    for (const char *words : {"LINK RESTORE-FW-DEFAULT", "LINK SET-PHY-LOOPBACK L:ALL EN:TRUE VAL:TX2RX",
                              "LINK RESTART-AUTO-NEG"})
        EXPECT_EQ(Sniva(3, words).find("failed"), std::string::npos) << words;
    const std::string ttl = Sniva(3, "LINK RESTART-AUTO-NEG TTL:TRUE");
    EXPECT_TRUE(Jq(ttl, "keys_unsorted == [\"TTL\"] and .\"TTL\" == 0")) << ttl;
    EXPECT_NE(Sniva(3, "LINK ENABLE-LINK-MANAGEMENT EN:MAYBE").find("Invalid input parameters"), std::string::npos);

    const std::string lesm = Sniva(3, "FW GET-LESM-STATES");
    EXPECT_TRUE(Jq(lesm, "(keys_unsorted | length) == 9 and .\"LESM-STATE-0-TIMEOUT\" == \"DISABLED\" and "
                         ".\"LESM-STATE-1\" == [\"100BASE-TX\",\"0 ms\"]"))
        << lesm;
    EXPECT_EQ(Sniva(3, "FW DNL-RESET").find("failed"), std::string::npos);
    const std::string store = Sniva(3, "REG RDNLPSTORE C:PORT A:ALL");
    EXPECT_TRUE(Jq(store, "(keys_unsorted | length) == 72 and (keys_unsorted | first) == \"00\" and "
                          "(keys_unsorted | last) == \"47\""))
        << store;
    const std::string pins = Sniva(3, "REG RGPIO T:EXPANDER P:ALL");
    EXPECT_TRUE(Jq(pins, "(keys_unsorted | length) == 16 and (keys_unsorted | last) == \"15\"")) << pins;
    EXPECT_EQ(Sniva(3, "REG WGPIO T:IO P:3 V:1").find("failed"), std::string::npos);
    EXPECT_TRUE(Jq(Sniva(3, "REG RGPIO T:IO P:3"), ".\"3\" == \"1\""));
    EXPECT_NE(Sniva(3, "REG RGPIO T:IO P:24").find("Invalid input parameters"), std::string::npos);
}

// The command-port words (TESK space 2, control register 0x180B08) written
// over the side band since the log had `from` lines, from the firmware's
// descriptor log: the side-band buffer's destination (byte 0), write flag
// (byte 2), address (bytes 6-7 low, 8-11 high) and data (12-15).
std::vector<u32> CommandPortWords(const std::string &log, size_t from)
{
    std::ifstream file(log);
    std::vector<u32> words;
    size_t index = 0;
    for (std::string line; std::getline(file, line); index++) {
        std::istringstream fields(line);
        std::string opcode, request, in;
        fields >> opcode >> request >> in;
        if (index < from || opcode != "0x0C00" || in.size() < 32)
            continue;
        auto byte = [&](size_t at) { return (u32)std::stoul(in.substr(2 * at, 2), nullptr, 16); };
        const u32 address = byte(6) | byte(7) << 8 | byte(8) << 16 | byte(9) << 24;
        if (byte(0) == 2 && byte(2) != 0 && address == 0x180B08)
            words.push_back(byte(12) | byte(13) << 8 | byte(14) << 16 | byte(15) << 24);
    }
    return words;
}

// Time to link, receive and transmit status, patterns, enable, forced
// coefficients and the firmware's BER test over TCP.
TEST_F(PalmgateEndToEnd, SerdesTimeToLinkAndBitErrorCommands)
{
    const std::string ttl = Sniva(3, "LINK GET-TTL T:0");
    EXPECT_NE(ttl.find("\"ERROR\":\"Timeout is 0.\""), std::string::npos) << ttl;
    const size_t before = Byte19Of(0x0622).size();
    const std::string reset = Sniva(3, "LINK GET-TTL LD:PHY-RESET");
    EXPECT_TRUE(Jq(reset, "keys_unsorted == [\"TTL\"]")) << reset;
    const std::vector<int> bytes = Byte19Of(0x0622);
    EXPECT_EQ(std::vector<int>(bytes.begin() + before, bytes.end()), (std::vector<int>{0x50, 0x40}))
        << "link management on again";

    const std::string rx = Sniva(3, "RX GET-STATUS SIDE:LINE 0");
    EXPECT_TRUE(Jq(rx, "(keys_unsorted | first) == \"DFE-EVEN-0\" and (keys_unsorted | index(\"TDFE-DLY-2\")) > "
                       "(keys_unsorted | index(\"TDFE-DLY-1\"))"))
        << rx;
    EXPECT_TRUE(Jq(Sniva(3, "RX GET-EHM PHY:JASTRO"), "has(\"PHY-DFX-EHM-TEST-PASS\") and has(\"PHY-DFX-EHM\")"));
    EXPECT_TRUE(Jq(Sniva(1, "RX GET-EYE-SCORE PHY:LDRV 0"), "has(\"EYE-SCORE\")"));
    EXPECT_TRUE(Jq(Sniva(2, "RX GET-VOM PHY:QLLN"), ".\"EYE-WIDTH\" == \"NA\" and .\"EYE-HEIGHT\" == \"NA\""));
    EXPECT_TRUE(Jq(Sniva(3, "TX GET-STATUS SIDE:LINE 0"), "keys_unsorted == [\"CM1\",\"C0\",\"C1\"]"));

    // The LDRV PHY's test mode 4 with dual tone 3 in register 1.132.
    EXPECT_EQ(Sniva(1, "TX SET-PATTERN PHY:LDRV PAT:XG4DT3").find("failed"), std::string::npos);
    EXPECT_EQ(client.Command("RMII:1 84 D:1\r\n"), "00009000\r\nOK\r\n");
    EXPECT_EQ(client.Command("RMII:1 C501 D:1D\r\n"), "00000000\r\nOK\r\n");

    // The Jastro pattern: the port taken, the four words of the own lane
    // (muxed MAC port 2: SerDes lane 1) at 10G, the port given back.
    const size_t from = LogLines();
    EXPECT_EQ(Sniva(3, "TX SET-PATTERN PHY:JASTRO SPD:10G L:0 PAT:PRBS31").find("failed"), std::string::npos);
    const std::vector<u32> port = CommandPortWords(log, from);
    ASSERT_GE(port.size(), 6u);
    EXPECT_EQ(port.front(), 0xA06D0030u);
    EXPECT_EQ(std::vector<u32>(port.begin() + 1, port.begin() + 5),
              (std::vector<u32>{0xA103000C, 0xA10F0001, 0xA10F0003, 0xA10F0001}));
    EXPECT_EQ(port.back(), 0xA06E0030u);

    for (const char *words : {"TX ENABLE-SERDES L:0 EN:TRUE", "TX SET-TXFFE-FORCE SIDE:LINE L:0 CM1:1 C0:30 C1:2",
                              "RX DFX-BER-TEST PHY:JASTRO", "RX DFX-BER-TEST PHY:JASTRO TEST:MANUAL PATTERN:PRBS7"})
        EXPECT_EQ(Sniva(3, words).find("failed"), std::string::npos) << words;
    // The receive checker has no code for a square wave: the manual test is
    // refused, not run without its pattern and reported as done.
    EXPECT_NE(Sniva(3, "RX DFX-BER-TEST PHY:JASTRO TEST:MANUAL PATTERN:SQUARE8").find("failed"), std::string::npos);
    EXPECT_NE(Sniva(3, "TX SET-TXFFE-FORCE SIDE:LINE L:0 CM1:1 C0:42 C1:2").find("Invalid input parameters"),
              std::string::npos);
    const std::string live = Sniva(3, "RX MEASURE-BER PHY:JASTRO V:GETCOUNTERS");
    EXPECT_TRUE(Jq(live, "has(\"ERROR-COUNT\")")) << live;
    const std::string stop = Sniva(3, "RX MEASURE-BER PHY:JASTRO V:STOP");
    EXPECT_TRUE(Jq(stop, "has(\"BER-TEST-STATUS\") and has(\"SYMBOL-COUNT\")")) << stop;
}

} // namespace
