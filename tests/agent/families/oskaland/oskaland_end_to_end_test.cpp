// The agent program on a simulated 100-gigabit function in a QSFP28 cage
// shared by MAC ports 0, 2 and 3: ADD builds the family's adapter (link
// management on, then the topology queries up to the port past the count),
// and DEL releases it; the program exits cleanly under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../../vendor/python_process.h"
#include "../shell/agent_process.h"
#include "os_process.h"
#include "oskaland_tcp_support.h"

namespace {

using namespace agent_test;

using oskaland_tcp::OskalandEndToEnd;
using oskaland_tcp::Members;
using oskaland_tcp::Jq;

// The command log is the evidence here: the simulated function writes a line for each admin
// command it gets, and the test compares the order of two opcodes with what ADD has to send. The
// log belongs to this test's scratch directory, so no other run can add lines to it.
TEST_F(OskalandEndToEnd, AddLinksManagementAndTopologyThenDeleteOverTcp)
{
    const std::string log = scratch.file("commands.log");
    std::ostringstream topology;
    // The two triples for ports 2 and 3 repeat the one of port 0, which is what makes the three
    // ports share a cage. Port 1 gets no module but still counts towards the four topology ports.
    topology << "function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n"
                               "  bar 0 mem64 32M\n  model ozuk\n  setting topology-ports 4\n"
                               "  setting port-module 0:20:0x1A\n  setting port-module 2:20:0x1A\n"
                               "  setting port-module 3:20:0x1A\n  setting command-log "
             << log << "\n";
    Start(topology.str());
    const std::string added = client.Command("ADD 1 UNLOAD\r\n");
    EXPECT_NE(added.find("Oskaland identified using Device ID.\r\n"), std::string::npos) << added;

    // ADD has already been answered, so the log holds its commands although the agent is still
    // running. The other opcodes are filtered out; the check is on the order of these two kinds
    // and on their number, not on the whole start-up sequence.
    std::ifstream file(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line == "admin 0x0622" || line == "admin 0x06E0")
            lines.push_back(line);
    }
    // With topology-ports 4 the queries for ports 0 to 3 find a port and the one for port 4 is
    // refused, which ends the scan. That makes five, plus one for the adapter's own port. A
    // topology of n ports would need n + 2 here.
    std::vector<std::string> expected = {"admin 0x0622"};
    expected.insert(expected.end(), 6, "admin 0x06E0"); // the own port, then ports 0 to 4
    EXPECT_EQ(lines, expected);

    const std::string removed = client.Command("DEL\r\n");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    // The agent ends on sq, so this command has to go out before the wait for its exit. The DEL
    // above comes first, so that the adapter is released by command and not by the shutdown.
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
}

// The LCB window over TCP: the topology's busy reads hold the first write
// off (five busy attempts, a time-out), the next write and its read-back go
// through the window into the PCIe core; the LTSSM logger answers its own
// registers of space 0 (an empty record reads all ones).
TEST_F(OskalandEndToEnd, LcbWindowWithBusyReadsOverTcp)
{
    // The busy reads are a budget of five that the first LCB access uses up. The order of the
    // commands below therefore matters: an RLCB placed ahead of the first WLCB would take busy
    // reads meant for the write.
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting lcb-busy-reads 5\n");
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    EXPECT_NE(client.Command("WLCB 0x4C 0xABCD\r\n").find("failed"), std::string::npos);
    // This read also shows that the window is free again. It has to stay between the two writes,
    // because both carry the same value and a later read could not tell which of them had landed.
    EXPECT_EQ(client.Command("RLCB 0x4C\r\n"), "00000000\r\nOK\r\n") << "the refused write left nothing";
    // The same command as the refused one, now expected to pass, so the only difference between
    // the two is the used-up busy budget.
    EXPECT_EQ(client.Command("WLCB 0x4C 0xABCD\r\n").find("failed"), std::string::npos);
    EXPECT_EQ(client.Command("RLCB 0x4C\r\n"), "0000abcd\r\nOK\r\n");
    EXPECT_EQ(client.Command("RLCB 0xB44\r\n"), "ffffffff\r\nOK\r\n");
    EXPECT_EQ(client.Command("RLCB 0x2B00\r\n"), "00000000\r\nOK\r\n") << "space 1 by address";
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// An image of the module memory with its identifier and vendor name.
std::string ModuleImage(u8 identifier, unsigned nameAt, const std::string &name)
{
    // All bytes not set below stay zero, and the test relies on that: byte 12 of the SFP image is
    // 0, which makes the report leave out its bit rate.
    std::string bytes(256, '\0');
    bytes[0] = (char)identifier;
    // The replaced range is as long as the name, so the image stays at 256 bytes. The name must
    // fit behind nameAt: 148 + 16 ends at 164. The callers pad it with spaces to 16 characters,
    // and the reports are expected to show that padding.
    bytes.replace(nameAt, name.size(), name);
    return bytes;
}

// Two functions in one topology, each with its own cage and image, take the same command through
// the two module layouts. Only the first function has a command log, so the line counts below
// cover the QSFP read alone.
TEST_F(OskalandEndToEnd, ModuleInfoOfAnSfpAndAQsfpCageOverTcp)
{
    const std::string qsfp = scratch.file("qsfp.bin"), sfp = scratch.file("sfp.bin");
    // Each temporary stream closes at the end of its statement, so both images are complete on
    // disk before the agent starts. The identifier goes into byte 0 and the vendor name to the
    // offset of its layout, 148 for QSFP and 20 for SFP.
    std::ofstream(qsfp, std::ios::binary) << ModuleImage(0x11, 148, "QSFP VENDOR     ");
    std::ofstream(sfp, std::ios::binary) << ModuleImage(0x03, 20, "SFP VENDOR      ");
    const std::string log = scratch.file("commands.log");
    std::ostringstream topology;
    // The second function needs pf 1, as its module hangs on port 1; the first has no such setting
    // and uses port 0.
    topology << "function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n"
                               "  bar 0 mem64 32M\n  model ozuk\n  setting port-module 0:20:0x1A:"
                            << qsfp << "\n  setting command-log " << log
                            << "\nfunction 0004:00:00.1\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n"
                               "  bar 0 mem64 32M\n  model ozuk\n  setting pf 1\n  setting port-module 1:18:0x1B:"
                            << sfp << "\n";
    Start(topology.str());
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    // Emptying the log drops what ADD sent, including its own 0x0622. Without this the total of 86
    // and the check of the first line would not describe the module read.
    std::ofstream(log, std::ios::trunc).close();
    const std::string quad = client.Command("SNIVA LINK GET-MODULE-INFO\r\n");
    EXPECT_NE(quad.find("\"Transceiver\":\"QSFP28 or later (SFF-8665 et al)\""), std::string::npos) << quad;
    EXPECT_NE(quad.find("\"Vendor Name\":\"QSFP VENDOR     \""), std::string::npos) << quad;
    EXPECT_NE(quad.find("\"Bitrate\":\"0\""), std::string::npos) << quad;
    // Link management off, the 84 reads, link management on.
    std::ifstream file(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // 1 + 84 + 1 = 86. Together with the count of 0x06EE and the checks of the first and last
    // line, this leaves no room for any other command in between. It is an ASSERT because front
    // and back need a filled list.
    ASSERT_EQ(lines.size(), 86u);
    EXPECT_EQ(lines.front(), "admin 0x0622");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "admin 0x06EE"), 84);
    EXPECT_EQ(lines.back(), "admin 0x0622");

    // Adding the second adapter also makes it the current one: the next command names no adapter
    // and answers for the SFP cage.
    ASSERT_NE(client.Command("ADD 2 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    const std::string single = client.Command("SNIVA LINK GET-MODULE-INFO\r\n");
    EXPECT_NE(single.find("\"Transceiver\":\"SFP/SFP+/SFP28\""), std::string::npos) << single;
    EXPECT_NE(single.find("\"Vendor Name\":\"SFP VENDOR      \""), std::string::npos) << single;
    EXPECT_EQ(single.find("Bitrate"), std::string::npos) << "a byte 12 of 0 leaves the bit rate out: " << single;
    EXPECT_NE(client.Command("SNIVA LINK GET-MODULE-INFO SIDE:HOST\r\n").find("Invalid input parameters"),
              std::string::npos);
    // Both adapters are open, so each is deleted by its number before the agent is told to end.
    EXPECT_NE(client.Command("DEL:1\r\n").find("OK"), std::string::npos);
    EXPECT_NE(client.Command("DEL:2\r\n").find("OK"), std::string::npos);
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
}

} // namespace

namespace {


// The raw command path from typed words to the answer: the help text, a command with a data
// buffer, one without data, then words that must be refused before they reach the queue.
TEST_F(OskalandEndToEnd, RawAdminQueueCommandOverTcp)
{
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n");
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    const std::string help = client.Command("SNIVA ADMINQ\r\n");
    EXPECT_EQ(Members(help, scratch.file("help.json")),
              (std::vector<std::string>{"DESCRIPTION=\"Module for Admin Queue control and status\"",
                                        "VALID-COMMANDS=[\"SEND\"]"}));
    // An unknown word after ADMINQ is answered with the help and not with an error, unlike a bad
    // argument after SEND further down.
    EXPECT_EQ(client.Command("SNIVA ADMINQ OTHER\r\n"), help);

    // Opcode 0x0607, data length 0x20, flags 0x1200; buffer bytes 1 and 0 typed last.
    const std::string descriptor = "C:" + std::string(52, '0') + "002006071200";
    // 76 + 4 digits make 80, which is 40 bytes. They are typed from the highest byte down, so the
    // last pair is byte 0. The mixed case of 5aA5 shows that hexadecimal digits are taken in
    // either case.
    const std::string buffer = "B:" + std::string(76, '0') + "5aA5";
    const std::vector<std::string> members =
        Members(client.Command("SNIVA ADMINQ SEND " + descriptor + " " + buffer + "\r\n"), scratch.file("send.json"));
    // The loop below indexes keys, an array of 23 entries, by the size of members. A longer answer
    // would read past its end, so a wrong count has to end the test here.
    ASSERT_EQ(members.size(), 23u);
    const char *const keys[] = {"HINT",        "ERROR-MSG",    "BUFFER",   "DATA-ADDRESS-LOW", "DATA-ADDRESS-HIGH",
                                "PARAM-1",     "PARAM-0",      "COOKIE-LOW", "COOKIE-HIGH",    "RETURN-VALUE",
                                "DATA-LENGTH", "OPCODE",       "FE-FLAG",  "EI-FLAG",          "SI-FLAG",
                                "BUF-FLAG",    "VFC-FLAG",     "RD-FLAG",  "LB-FLAG",          "VFE-FLAG",
                                "ERR-FLAG",    "CMP-FLAG",     "DD-FLAG"};
    // Only the part before the equals sign is compared, so this checks the names and their order
    // and leaves the values to the lines that follow.
    for (size_t i = 0; i < members.size(); i++)
        EXPECT_EQ(members[i].substr(0, members[i].find('=')), keys[i]);
    EXPECT_EQ(members[0], "HINT=\"Flags to set: BUF, LB\"");
    // The firmware answers the link status over the typed bytes: link up,
    // media present and signal detected in byte 2.
    EXPECT_EQ(members[2].substr(0, 23), "BUFFER=[\"00\",\"00\",\"c1\",") << "byte 0 first";
    // The access layer tells the firmware the length of the buffer that goes out.
    EXPECT_EQ(members[10], "DATA-LENGTH=[\"28\",\"00\"]");
    // Opcode and flags come back as typed, but the length above does not: 0x20 was typed and 0x28
    // is reported, the 40 bytes of the buffer, low byte first.
    EXPECT_EQ(members[11], "OPCODE=\"0607\"");
    EXPECT_EQ(members[22], "DD-FLAG=true") << "the completed descriptor";

    // Data length 0 (opcode 0x0605): 40 zero bytes whatever was typed, and
    // the typed buffer flags and address do not go out.
    const std::string restart = "C:" + std::string(8, 'F') + std::string(44, '0') + "000006051600";
    // The eight F digits come first and so fill the highest four bytes of the descriptor, the low
    // half of the data address. Flags 0x1600 set the buffer, large-buffer and read bits. The
    // checks below expect address, BUF and RD cleared, since with data length 0 no buffer goes
    // out.
    const std::vector<std::string> sent =
        Members(client.Command("SNIVA ADMINQ SEND " + restart + " " + buffer + "\r\n"), scratch.file("zero.json"));
    ASSERT_EQ(sent.size(), 23u);
    // The lambda writes the expected list of 40 quoted zero bytes. The typed buffer ended in 5aA5,
    // so an answer that merely echoed the input would fail here.
    EXPECT_EQ(sent[2], "BUFFER=[" + [] {
        std::string zeros;
        // The comma goes in front of each item but the first, so the list has none at its end.
        for (int i = 0; i < 40; i++)
            zeros += std::string(i ? "," : "") + "\"00\"";
        return zeros;
    }() + "]");
    EXPECT_EQ(sent[3], "DATA-ADDRESS-LOW=[\"00\",\"00\",\"00\",\"00\"]");
    EXPECT_EQ(sent[15], "BUF-FLAG=false");
    EXPECT_EQ(sent[17], "RD-FLAG=false");
    EXPECT_EQ(sent[1], "ERROR-MSG=\"No Error\"");

    // 64 digits are the 32 bytes of a descriptor and 80 digits the 40 bytes of a buffer, the exact
    // lengths SEND takes.
    const std::string digits64 = std::string(64, '0'), digits80 = std::string(80, '0');
    // Each entry breaks one rule: no buffer, no descriptor, 63 digits, 65 digits, a digit that is
    // not hexadecimal, a doubled colon, and an unknown letter in place of B.
    for (const std::string &words : {"C:" + digits64, "B:" + digits80, "C:" + digits64.substr(1) + " B:" + digits80,
                                     "C:" + digits64 + "0 B:" + digits80, "C:G" + digits64.substr(1) + " B:" + digits80,
                                     "C::" + digits64 + " B:" + digits80, "C:" + digits64 + " X:" + digits80}) {
        const std::string refused = client.Command("SNIVA ADMINQ SEND " + words + "\r\n");
        EXPECT_NE(refused.find("ADMINQ SEND  failed. Invalid input parameters."), std::string::npos)
            << words << ": " << refused;
    }
    // The message names ADMINQ without SEND, so -H is turned down one level above the refusals in
    // the loop, which name both words.
    const std::string helpWord = client.Command("SNIVA ADMINQ SEND -H\r\n");
    EXPECT_NE(helpWord.find("ADMINQ  failed. Invalid input parameters."), std::string::npos) << helpWord;
    EXPECT_NE(client.Command("DEL\r\n").find("OK"), std::string::npos);
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
}

// The SerDes read-outs over TCP on a function below a root port: transmit
// and receive lane status, the temperature through the PHY firmware, a
// pattern, forced taps read back, and the PCIe lane's receive status, size
// and eye captured from the simulated PCIe SerDes.
TEST_F(OskalandEndToEnd, SerdesReadOutsAndPcieEyeOverTcp)
{
    // The bridge has secondary bus 1, and that puts function 01:00.0 below the root port. Both
    // ends declare speed 4 and width 8, which gives the PCIe checks below their lanes 0 to 7.
    Start("function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c 0x1e5a 0x0001\n  class 0x060400\n  buses 0 1 1\n"
          "  capability pcie root-port speed 4 width 8\n"
          "function 01:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  capability pcie endpoint speed 4 width 8\n  model ozuk\n  setting topology-ports 1\n"
          "  setting port-module 0:20:0x1A\n");
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    // Returns just the member names in the order of the answer, for read-outs whose values are not
    // fixed by this test. Each call writes the same scratch file again, so only the returned list
    // outlives the next call.
    auto keys = [&](const std::string &command) {
        std::vector<std::string> names;
        for (const std::string &member : Members(client.Command("SNIVA " + command + "\r\n"), scratch.file("a.json")))
            names.push_back(member.substr(0, member.find('=')));
        return names;
    };
    EXPECT_EQ(keys("TX GET-STATUS L:0"), (std::vector<std::string>{"INVERT-POLARITY", "CM1", "C0", "C1", "CM2"}));
    const std::vector<std::string> rx = keys("RX GET-STATUS L:1");
    // Ten members are required before rx[1] is read.
    ASSERT_EQ(rx.size(), 10u);
    EXPECT_EQ(rx[1], "CDR-LOCK");
    EXPECT_EQ(Members(client.Command("SNIVA LINK GET-TEMPERATURE\r\n"), scratch.file("t.json")),
              (std::vector<std::string>{"TEMPERATURE=\"55 C\""}));
    const std::string pattern = client.Command("SNIVA TX SET-PATTERN L:0 SPD:25G PAT:PRBS31\r\n");
    EXPECT_EQ(pattern.find("failed"), std::string::npos) << pattern;
    const std::string force = client.Command("SNIVA TX SET-TXFFE-FORCE L:ALL CM1:-2 C0:10 C1:8 CM2:0\r\n");
    EXPECT_EQ(force.find("failed"), std::string::npos) << force;
    // The taps were forced with L:ALL and are read back on lane 3, the last one, so a loop that
    // stopped early would show. L:4 below is refused as out of range.
    const std::vector<std::string> taps =
        Members(client.Command("SNIVA TX GET-STATUS L:3\r\n"), scratch.file("taps.json"));
    EXPECT_EQ(taps, (std::vector<std::string>{"INVERT-POLARITY=false", "CM1=-2", "C0=10", "C1=8", "CM2=0"}));
    EXPECT_NE(client.Command("SNIVA TX ENABLE-SERDES L:4 EN:TRUE\r\n").find("Invalid input parameters"),
              std::string::npos);

    EXPECT_EQ(keys("PCIE-RX GET-STATUS L:0").front(), "CDR-LOCK");
    // A PCIe lane outside the link is no input error: the command succeeds and gives NA as text,
    // where lane 4 of the TX command above is refused.
    EXPECT_EQ(Members(client.Command("SNIVA PCIE-RX GET-VOM L:8\r\n"), scratch.file("na.json")),
              (std::vector<std::string>{"EYE-HEIGHT=\"NA\"", "EYE-WIDTH=\"NA\""}))
        << "lane 8 is past the negotiated width";
    const std::vector<std::string> size = Members(client.Command("SNIVA PCIE-RX GET-VOM L:0\r\n"), scratch.file("s.json"));
    ASSERT_EQ(size.size(), 2u);
    EXPECT_NE(size[0], "EYE-HEIGHT=0");
    EXPECT_NE(size[1], "EYE-WIDTH=0");
    const std::vector<std::string> eye =
        Members(client.Command("SNIVA PCIE-RX GET-EYE L:1 X-RES:32\r\n"), scratch.file("eye.json"));
    ASSERT_GT(eye.size(), 10u);
    EXPECT_EQ(eye[0].substr(0, 3), "0=[");
    // rfind with start position 0 can match only at the beginning, so it serves as a starts-with
    // test. Searching the whole list keeps the check independent of how many numbered eye rows
    // come before the scale.
    EXPECT_NE(std::find_if(eye.begin(), eye.end(), [](const std::string &m) { return m.rfind("X-SCALE=", 0) == 0; }),
              eye.end());
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// The link report over TCP with the link up at 100G and RS-FEC 544: its
// first 21 members equal an independent decoding of the link-status bytes
// the firmware hands out (read raw through ADMINQ SEND), the FEC codeword
// counters accumulate while the link is up, and the status bar shows the
// root port's 16 GT/s by 8.
TEST_F(OskalandEndToEnd, LinkStatusAndStatusBarOverTcp)
{
    // The neighbour register is set to 7, and this is the amount the corrected-word counter is
    // expected to gain with each status report below.
    Start("function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c 0x1e5a 0x0001\n  class 0x060400\n  buses 0 1 1\n"
          "  capability pcie root-port speed 4 width 8\n"
          "function 01:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  capability pcie endpoint speed 4 width 8\n  model ozuk\n  setting link-status 0:8:4\n"
          "  setting link-status 0:3:0x09\n  setting neighbour-register 2:0x03300008:7\n");
    ASSERT_NE(client.Command("ADD 1 TXRX\r\n").find("Oskaland identified"), std::string::npos);
    const std::string descriptor = "C:" + std::string(52, '0') + "002006071200";
    // The raw bytes are fetched with the ADMINQ command before LINK GET-STATUS is asked, so the
    // expected values do not pass through the report that is being tested.
    const std::vector<std::string> raw = Members(
        client.Command("SNIVA ADMINQ SEND " + descriptor + " B:" + std::string(80, '0') + "\r\n"), scratch.file("raw.json"));
    ASSERT_EQ(raw.size(), 23u);
    std::vector<std::string> bytes;
    // Cuts the quoted pairs out of the BUFFER list. A quoted pair takes four characters, so adding
    // 4 lands on the comma behind it: in \"00\",\"c1\" the quotes are found at 0 and 5, giving 00
    // and c1.
    std::string list = raw[2].substr(raw[2].find('[') + 1);
    for (size_t at = 0; (at = list.find('"', at)) != std::string::npos; at += 4)
        bytes.push_back(list.substr(at + 1, 2));
    // The answer carries all 40 buffer bytes, while the link-status record is 32 long, the 0x20 in
    // the descriptor. The check comes before resize, which would otherwise fill a short list with
    // empty strings.
    ASSERT_GE(bytes.size(), 32u);
    bytes.resize(32);
    zkt::test::PythonProcess decoder;
    ASSERT_TRUE(decoder.Start("link_status_decode.py", bytes, "tests/agent/adapter/"));
    std::vector<std::string> expected;
    // An empty line ends the loop, so it also stops when the script prints nothing; the count of
    // 21 below catches that case.
    for (std::string line = decoder.ReadLine(); !line.empty(); line = decoder.ReadLine())
        expected.push_back(line);
    EXPECT_EQ(decoder.Wait(), 0);
    ASSERT_EQ(expected.size(), 21u);
    // These two values are written out here, so the test does not rest only on the script and the
    // agent agreeing with each other.
    EXPECT_EQ(expected[18], "FEC-MODE=\"RS-544\"");
    EXPECT_EQ(expected[19], "LINK-SPEED=\"100G\"");

    // The first 21 members come straight from the link-status bytes. The remaining 11 include the
    // FEC counters, which change from call to call and are checked one at a time.
    std::vector<std::string> status = Members(client.Command("SNIVA LINK GET-STATUS\r\n"), scratch.file("s.json"));
    ASSERT_EQ(status.size(), 32u);
    EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 21), expected);
    EXPECT_EQ(status[28], "RS-FEC-CORRECTED-WORDS=7");
    // Asking again adds the 7 once more: 7 + 7 = 14. A further GET-STATUS put in before either
    // check would shift the expected totals.
    status = Members(client.Command("SNIVA LINK GET-STATUS\r\n"), scratch.file("s2.json"));
    ASSERT_EQ(status.size(), 32u);
    EXPECT_EQ(status[28], "RS-FEC-CORRECTED-WORDS=14") << "the totals grow while the link is up";

    // This first bar is also the starting point for the rate: the second one is measured against
    // the counters read here.
    const std::vector<std::string> bar = Members(client.Command("SNIVA LINK GET-STATUS-BAR\r\n"), scratch.file("b.json"));
    ASSERT_EQ(bar.size(), 14u);
    EXPECT_EQ(bar[0], "PCIE-SPEED=\"16 GT/s\"");
    EXPECT_EQ(bar[1], "PCIE-LINK-WIDTH=8");
    EXPECT_EQ(bar[4], "MAC-LINK-UP=true");
    EXPECT_EQ(bar[5], "FEC-MODE=\"RS-544\"");
    EXPECT_EQ(bar[12], "TX-MBPS=0") << "nothing sent yet";

    // Traffic: 100 MB more in the port's transmitted-octet counter
    // (statistics word 6) between two bars gives the second a rate.
    ASSERT_EQ(client.Command("WMAC 0x380B40 0x5F5E100\r\n").find("Error"), std::string::npos);
    const std::vector<std::string> sent =
        Members(client.Command("SNIVA LINK GET-STATUS-BAR\r\n"), scratch.file("t.json"));
    ASSERT_EQ(sent.size(), 14u);
    // The rate depends on the time between the two bars, so only a value other than zero can be
    // asked for. The receive side stays at exactly 0, as just the transmit counter was written.
    EXPECT_NE(sent[12], "TX-MBPS=0");
    EXPECT_EQ(sent[13], "RX-MBPS=0");
    EXPECT_NE(client.Command("SNIVA LINK GET-STATUS SIDE:HOST\r\n").find("Invalid input parameters"),
              std::string::npos);
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// LINK GET-STATS and GET-TTL over TCP: the 38 counters in order, hexadecimal
// matching the decimal form of the same counters, the format words; the time
// to link equal to the simulated restart's delay within one poll, a time-out
// of 0 reported by the measurement, and refused words.
TEST_F(OskalandEndToEnd, LinkStatsAndTimeToLinkOverTcp)
{
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting link-up-delay 500\n");
    ASSERT_NE(client.Command("ADD 1 TXRX\r\n").find("Oskaland identified"), std::string::npos);
    // WMAC reads its value as hexadecimal even without 0x, so 1000 is 4096. The one counter that
    // is not zero gives the two number formats something to differ on.
    ASSERT_EQ(client.Command("WMAC 0x380100 1000\r\n").find("Error"), std::string::npos); // CRC errors: 4096
    const std::vector<std::string> dec = Members(client.Command("SNIVA LINK GET-STATS\r\n"), scratch.file("d.json"));
    ASSERT_EQ(dec.size(), 38u);
    EXPECT_EQ(dec.front().substr(0, dec.front().find('=')), "GOOD-OCTETS-RECEIVED");
    // 38 counters in two columns are 19 each, so index 19 is the first entry of the second column.
    // This fails if the columns are written row by row.
    EXPECT_EQ(dec[19].substr(0, dec[19].find('=')), "PACKETS-RECEIVED-64") << "the second column after the first";
    EXPECT_EQ(dec.back().substr(0, dec.back().find('=')), "MAC-SHORT-PACKET-DISCARD");
    EXPECT_EQ(dec[13], "CRC-ERRORS=4096");
    const std::vector<std::string> hex =
        Members(client.Command("SNIVA LINK GET-STATS PHY:X F:HEX\r\n"), scratch.file("h.json"));
    ASSERT_EQ(hex.size(), 38u);
    EXPECT_EQ(hex[13], "CRC-ERRORS=\"1000\"");
    // Each decimal value is turned into the expected hexadecimal text: CRC-ERRORS=4096 becomes
    // CRC-ERRORS=\"1000\", quoted, in lower case and without leading zeros. The comparison needs
    // counters that stand still between the two commands, and no traffic runs here.
    for (size_t i = 0; i < dec.size(); i++) {
        const unsigned long long value = std::stoull(dec[i].substr(dec[i].find('=') + 1));
        char text[32];
        std::snprintf(text, sizeof text, "\"%llx\"", value);
        EXPECT_EQ(hex[i], dec[i].substr(0, dec[i].find('=') + 1) + text);
    }
    // Giving the format twice is accepted, while an unknown format on the next line is refused.
    EXPECT_EQ(Members(client.Command("SNIVA LINK GET-STATS F:HEX F:DEC\r\n"), scratch.file("x.json")).size(), 38u);
    EXPECT_NE(client.Command("SNIVA LINK GET-STATS F:BIN\r\n").find("Invalid input parameters"), std::string::npos);

    // The time-out of 3000 ms leaves ample room for the 500 ms the simulated link needs. With a
    // poll every 10 ms the link is seen up at 510 ms at the latest, which gives the two bounds
    // below.
    const std::string ttl = client.Command("SNIVA LINK GET-TTL T:3000 PS:10\r\n");
    const size_t at = ttl.find("\"MAC-TTL(ms)\"");
    ASSERT_NE(at, std::string::npos) << ttl;
    // The colon is searched from the key onwards, so colons earlier in the answer do not matter.
    // stod throws if no number follows.
    const double ms = std::stod(ttl.substr(ttl.find(':', at) + 1));
    EXPECT_GE(ms, 500.0) << ttl;
    EXPECT_LE(ms, 510.0) << "within one poll: " << ttl;
    // An empty time counts as 0 and gets as far as the measurement, which reports it; the words in
    // the loop below are refused as input.
    EXPECT_NE(client.Command("SNIVA LINK GET-TTL T:\r\n").find("Timeout is 0."), std::string::npos);
    // Times are checked as written: 2^32 + 1000 and -(2^32 - 1) are no 1000 ms
    // and no 1 ms.
    for (const char *words : {"LD:PHY-RESET", "T:600001", "T:-1", "XYZ", "SIDE:HOST", "T:4294968296", "T:-4294967295",
                              "PS:4294967306", "T:99999999999999999999999"})
        EXPECT_NE(client.Command(std::string("SNIVA LINK GET-TTL ") + words + "\r\n").find("Invalid input parameters"),
                  std::string::npos)
            << words;
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// The PCS configuration over TCP: the firmware takes the 25G CR1 mode with
// both RS-528 bits and capability 0x28, and the software report mode shows
// what was set; the summary shows the shared cage after the general keys.
TEST_F(OskalandEndToEnd, PcsConfigAbilitiesAndSummaryOverTcp)
{
    // The phy-types word has three bits set, 22, 51 and 52, so the firmware offers more than the
    // one mode chosen below.
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting topology-ports 4\n  setting phy-types 0x0018000000400000\n"
          "  setting port-module 0:20:0x1A\n  setting port-module 2:20:0x1A\n  setting port-module 3:20:0x1A\n");
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    const std::string set = client.Command("SNIVA LINK SET-PCS-CONFIG SPD:25G MODE:25GBASE-CR1 FEC:REQUEST-RS-528\r\n");
    EXPECT_EQ(set.find("failed"), std::string::npos) << set;
    const std::vector<std::string> sw =
        Members(client.Command("SNIVA LINK GET-PHY-ABILITIES TYPE:SW\r\n"), scratch.file("sw.json"));
    ASSERT_EQ(sw.size(), 8u);
    EXPECT_EQ(sw[0], "ERROR-CODE=\"NO ERROR\"");
    // One entry, though the firmware offers three types: the SW report shows the configuration
    // that was set and not the abilities.
    EXPECT_EQ(sw[1], "PHY-ABILITIES=[\"25GBASE-CR1\"]");
    // The single word REQUEST-RS-528 sets two options, requested and advertised.
    EXPECT_EQ(sw[2], "FEC-ABILITIES=[\"RS-528-FEC-REQUESTED\",\"RS-528-FEC-ADVERTISED\"]");
    EXPECT_EQ(sw[3], "LINK-MODE=true");
    EXPECT_EQ(sw[5], "QUALIFIED-MODULE=true");

    const std::vector<std::string> summary = Members(client.Command("SNIVA SUMMARY GET-STATUS\r\n"), scratch.file("y.json"));
    ASSERT_GT(summary.size(), 21u);
    // The cage mapping is the last 11 members, so it is taken from the end and does not depend on
    // the number of general keys before it. The size check above keeps end() - 11 inside the list.
    const std::vector<std::string> mapping(summary.end() - 11, summary.end());
    // The adapter's own port 0 is not in its list of sharing ports, and port 1 is missing because
    // it has no module.
    EXPECT_EQ(mapping[5], "SHARED-CAGE-MAC-PORTS-LIST=[2,3]");
    EXPECT_EQ(mapping[7], "BREAKOUT-STATUS=true");
    EXPECT_EQ(mapping[8], "CAGE-TYPE=\"QSFP28\"");
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

} // namespace

namespace {


// Link management, the port option and the firmware's reports over TCP on
// a function opened with its EEPROM (the option's checksum is written).
TEST_F(OskalandEndToEnd, ManagementPortOptionAndFirmwareReportsOverTcp)
{
    const std::string log = scratch.file("commands.log");
    // The two P-Stores sit at the first and last address of the global range read below, 0x48 and
    // 0x6F, so a range short by one at either end loses a known value.
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting port-module 0:20:0x1A\n  setting dnl-pstore 30:0x48:0x11223344\n"
          "  setting dnl-pstore 30:0x6F:0xCAFE\n  setting command-log " + log + "\n");
    ASSERT_NE(client.Command("ADD 1 EEP UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    // ADD has already sent link-management commands; emptying the log here makes the single 0x0622
    // counted below the one of EN:FALSE.
    std::ofstream(log, std::ios::trunc).close();
    const std::string managed = client.Command("SNIVA LINK ENABLE-LINK-MANAGEMENT EN:FALSE ALL:TRUE\r\n");
    EXPECT_EQ(managed.find("failed"), std::string::npos) << managed;
    EXPECT_NE(client.Command("SNIVA LINK ENABLE-LINK-MANAGEMENT EN:MAYBE\r\n").find("Invalid input parameters"),
              std::string::npos);
    const std::string option = client.Command("SNIVA LINK SET-PORT-OPTION CFG:3\r\n");
    EXPECT_EQ(option.find("failed"), std::string::npos) << option;
    std::vector<std::string> lines;
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "admin 0x0622"), 1) << "the refused word sent nothing";
    // The search for 0x0706 starts at the port-option command, so one sent earlier would not
    // satisfy it.
    const auto selected = std::find(lines.begin(), lines.end(), "admin 0x06EB");
    ASSERT_NE(selected, lines.end());
    EXPECT_NE(std::find(selected, lines.end(), "admin 0x0706"), lines.end()) << "the checksum follows it";

    const std::string options = client.Command("SNIVA LINK GET-PORT-OPTIONS\r\n");
    // The active option is 3 because SET-PORT-OPTION CFG:3 went before; this check depends on that
    // order.
    EXPECT_TRUE(Jq(scratch.file("o.json"), options,
                   ".\"PORT-OPTION-COUNT\" == 4 and .\"ACTIVE-PORT-OPTION\" == 3 and .\"ACTIVE-PORT-OPTION-VALID\" "
                   "and (.\"MAX-PMD-SPEED\" | length) == 4 and .\"FW-RECOVERY-MODE\" == \"None\""))
        << options;
    EXPECT_NE(client.Command("SNIVA LINK GET-PORT-OPTIONS SIDE:LINE\r\n").find("Invalid input parameters"),
              std::string::npos);
    const std::string status = client.Command("SNIVA FW GET-STATUS\r\n");
    // keys_unsorted gives the keys as they stand in the answer, where keys would sort them and
    // hide a wrong order.
    EXPECT_TRUE(Jq(scratch.file("s.json"), status,
                   "keys_unsorted == [\"TOPOLOGY-CONFLICT\",\"MEDIA-CONFLICT\",\"NETLIST-CORRUPTED\","
                   "\"UNREACHABLE-PORT\",\"UNDERUTILIZED-PORT\",\"UNDERUTILIZED-MEDIA\",\"UNSUPPORTED-MEDIA\","
                   "\"LINK-CONFIG-ERROR\",\"QUALIFIED-MODULE\",\"MODULE-POWER-CLASS\",\"DNL-STATUS\",\"MAC-PORT\","
                   "\"LANE-0-PMD\",\"CAGE-TYPE\"] and .\"CAGE-TYPE\" == \"QSFP28\" and .\"DNL-STATUS\" == \"IDLE\""))
        << status;
    const std::string stores = client.Command("SNIVA REG RDNLPSTORE C:GLOBAL A:ALL\r\n");
    // 0x48 to 0x6F are 0x28, that is 40 addresses. Each value has eight upper-case digits with
    // leading zeros, so 0xCAFE reads 0000CAFE, and a store that was never set reads as zeros.
    EXPECT_TRUE(Jq(scratch.file("p.json"), stores,
                   "(keys_unsorted | length) == 40 and (keys_unsorted | first) == \"48\" and (keys_unsorted | last) "
                   "== \"6F\" and .\"48\" == \"11223344\" and .\"6F\" == \"0000CAFE\" and .\"50\" == \"00000000\""))
        << stores;
    // Address 48 was valid for C:GLOBAL just above; the permitted range depends on the context
    // word.
    EXPECT_NE(client.Command("SNIVA REG RDNLPSTORE C:PORT A:48\r\n").find("Invalid input parameters"),
              std::string::npos);
    // An address left empty is refused like any other; the session goes on.
    for (const char *empty : {"SNIVA REG RDNLPSTORE C:PORT A:\r\n", "SNIVA REG RDNLPSTORE C:PORT A:5 E:\r\n"})
        EXPECT_NE(client.Command(empty).find("Invalid input parameters"), std::string::npos) << empty;
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

} // namespace

namespace {

// The DNL log capture over TCP, one agent per format in a scratch working
// directory: switched on, given time to collect, switched off; an
// independent rebuild of the simulated firmware's events finds them in the
// file from the first one on (BIN after the header file's bytes).
TEST(OskalandDnlCaptureEndToEnd, CaptureFileInEachFormatOverTcp)
{
    zkt::test::ScratchDir scratch;
    const std::string topology = scratch.file("host.topology");
    std::ofstream(topology) << "function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n"
                               "  bar 0 mem64 32M\n  model ozuk\n";
    // The agent runs with the scratch directory as its working directory and finds the header
    // there by its plain name. The file has to exist before the BIN round.
    std::ofstream(scratch.file("okl_fw_logger_header.bin"), std::ios::binary) << "OKL-LOG-HEADER\n";
    for (const char *format : {"HEX", "DEC", "BIN"}) {
        SCOPED_TRACE(format);
        // Agent and client are made anew in each round, so no logger state passes from one format
        // to the next.
        std::unique_ptr<ChildProcess> agent;
        int port = 0;
        ASSERT_TRUE(StartTcpAgent(agent, &port, topology, {}, scratch.path().string()));
        Client client;
        ASSERT_TRUE(client.Connect(port));
        ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
        const std::string on =
            client.Command(std::string("SNIVA LINK DNL-LOGGER EN:TRUE F:") + format + " POLL:10\r\n");
        const std::string prefix = "\"LOG-MESSAGE\":\"Logging Enabled. Writing to file:";
        const size_t at = on.find(prefix);
        ASSERT_NE(at, std::string::npos) << on;
        EXPECT_NE(on.find("\"LOG-STATUS\":true"), std::string::npos) << on;
        // The file name runs from the end of the prefix to the next quote; the length is the
        // position of that quote minus the start. It is needed for the path, for the stop message
        // and for the rebuild.
        const std::string name = on.substr(at + prefix.size(), on.find('"', at + prefix.size()) - at - prefix.size());
        const std::string path = scratch.file(name);
        bool grew = false;
        // The wait is bounded by a number of rounds, not by time, and gives up the processor
        // between looks. exists is asked first because file_size throws for a missing file. 400
        // bytes lie well past the 15 of the BIN header, so reaching them means that events were
        // written.
        for (long i = 0; i < 5000000 && !grew; i++) {
            grew = std::filesystem::exists(path) && std::filesystem::file_size(path) >= 400;
            if (!grew)
                std::this_thread::yield();
        }
        // A failure here does not end the test, so the logger is still switched off and the agent
        // shut down.
        EXPECT_TRUE(grew) << "the capture wrote nothing";
        // Logging stops before the file is rebuilt, so the script does not read a capture that is
        // still growing.
        const std::string off = client.Command(std::string("SNIVA LINK DNL-LOGGER EN:FALSE F:") + format + "\r\n");
        EXPECT_NE(off.find("\"LOG-STATUS\":false"), std::string::npos) << off;
        EXPECT_NE(off.find("Logging Disabled. Last output file:" + name), std::string::npos) << off;
        EXPECT_NE(client.Command("SNIVA LINK DNL-LOGGER EN:FALSE\r\n").find("failed"), std::string::npos)
            << "nothing left to stop";

        zkt::test::PythonProcess rebuild;
        // A BIN capture starts with a copy of the header file, so the script gets that file as a
        // third argument to know which bytes precede the events.
        std::vector<std::string> args = {path, format};
        if (std::string(format) == "BIN")
            args.push_back(scratch.file("okl_fw_logger_header.bin"));
        ASSERT_TRUE(rebuild.Start("dnl_log_rebuild.py", args, "tests/agent/adapter/"));
        const std::string events = rebuild.ReadLine();
        EXPECT_EQ(rebuild.Wait(), 0) << "the file is not the firmware's events from the first on";
        EXPECT_FALSE(events.empty());
        // A capture left behind could satisfy the size wait of the next round if its name came up
        // again.
        std::filesystem::remove(path);
        EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
        EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
        EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
    }
}

} // namespace
