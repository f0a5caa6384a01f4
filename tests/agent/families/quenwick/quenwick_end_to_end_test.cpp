// The copper family adapter over TCP on the copper boards: ADD builds it with
// its PHY objects, the Halvik PHY's registers answer RMII and WMII through
// the hand-made MDIO frames, and the TESK, analog PCIe and LCB windows
// answer their register commands; "-H" answers from the family's help
// catalogue (read back by jq).
#include <fstream>
#include <string>

#include "brenmoor_tcp_support.h"
#include "sim/halvik/copper_board_topology.h"
#include "tests/support/program_output.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

// One session runs through the whole test, and state carries over: ADD must come first, and RMII
// and WMII work on the device that the latest PHY D: command chose.
TEST_F(BrenmoorFamilyEndToEnd, CopperBoardWithTheHalvikPhy)
{
    // A fatal failure inside the launch helper only leaves the helper; this wrapper also ends the
    // test, so no command goes to an agent that did not start.
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(true)));
    const std::string added = Command("ADD 2");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    const std::string phys = Command("LISTPHY");
    // The colon before and the line end after pin the whole tag, so a longer name containing it
    // does not match.
    EXPECT_NE(phys.find(": ONDEL_BNQ\r\n"), std::string::npos) << phys;
    EXPECT_NE(phys.find(": YSKA\r\n"), std::string::npos) << phys;

    // The PHY's status word: link up at 10 Gb/s (6), IEEE frames (1).
    EXPECT_EQ(Command("PHY D:1E").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RMII 0x400D"), "00000238\r\nOK\r\n");
    EXPECT_EQ(Command("PHY D:7").find("Error"), std::string::npos);
    // Write and read back both land in device 7, chosen just above. The answer is padded to eight
    // digits, so 0x1181 returns as 00001181.
    EXPECT_EQ(Command("WMII 0x0020 0x1181"), "OK\r\n");
    EXPECT_EQ(Command("RMII 0x0020"), "00001181\r\nOK\r\n");

    // The write is only checked for the absence of an error; the read after it proves that the
    // value arrived.
    EXPECT_EQ(Command("WTESK 0 0x8C10 0x5A").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RTESK 0 0x8C10"), "0000005a\r\nOK\r\n");
    EXPECT_EQ(Command("WAPCIE 0x2114 0xABCD").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RAPCIE 0x2114"), "0000abcd\r\nOK\r\n");
    // Nothing has written 0x7068 in this session, so its value comes from the board model, unlike
    // 0x7300 below, which returns what the test wrote.
    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n");
    EXPECT_EQ(Command("WLCB 0x7300 0x55").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RLCB 0x7300"), "00000055\r\nOK\r\n");
    // The agent ends on this word, so it stays last; the exit code shows that it shut down in
    // order.
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, CopperBoardWithoutTheHalvikPhyAndABusyLcb)
{
    // A count of 100 far outlasts the five readings of one RLCB, so the command has to run into
    // its time-out.
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(false), "  setting lcb-busy-reads 100\n"));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const std::string phys = Command("LISTPHY");
    EXPECT_NE(phys.find(": ONDEL_BNQ\r\n"), std::string::npos) << phys;
    // The bare tag is searched here, without colon or line end, so a mention of it anywhere in the
    // list fails the test.
    EXPECT_EQ(phys.find("YSKA"), std::string::npos) << phys;
    // Five busy readings 500 ms apart, then the time-out status.
    const std::string busy = Command("RLCB 0x7068");
    EXPECT_NE(busy.find("c86b8013"), std::string::npos) << busy;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// The help word answers the catalogue's entry, read back by jq; an operation
// the catalogue does not list answers the invalid-input error.
TEST_F(BrenmoorFamilyEndToEnd, CopperHelpEntriesOverTcp)
{
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(true)));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    // The expected texts use the delimiter j because "(TTL)" followed by a quote would end a plain
    // raw string. The lower-case command shows that words and help switch are taken in either
    // case.
    struct Case {
        const char *command;
        const char *summary; // jq: description, usage, input keys if any
    } cases[] = {
        {"SNIVA LINK SET-MS-CONFIG -H",
         R"j(["Sets Master/Slave configuration","LINK SET-MS-CONFIG PHY:x SIDE:y MS:m",["x","y","m"]])j"},
        {"sniva link get-ttl -h", R"j(["Gets Time to Link (TTL)","LINK GET-TTL PHY:x SIDE:y",["x","y"]])j"},
        {"SNIVA SUMMARY GET-STATUS -H", R"j(["Gets summary of adapter features.","SUMMARY GET-STATUS"])j"},
    };
    const std::string in = scratch_.file("help.json"), out = scratch_.file("help.txt");
    for (const Case &c : cases) {
        // The temporary stream closes at the end of this statement, so jq finds the complete file;
        // each case overwrites the one before.
        std::ofstream(in, std::ios::binary) << Body(Command(c.command));
        // The // operator takes whichever spelling of the key is present. keys_unsorted keeps the
        // entry's own order, x, y, m, where keys would give m, x, y. For an entry without
        // VALID-INPUTS the question mark swallows the error and adds no element, which leaves the
        // two-element array of the SUMMARY case. With -c the array stays on one line, as the
        // single getline below needs.
        const int status = zkt::test::RunWithOutputTo(
            out, "/usr/bin/jq",
            {"-c", "[(.DESCRIPTION // .Description), (.USAGE // .Usage), (.\"VALID-INPUTS\" | keys_unsorted?)]", in},
            "/dev/null");
        EXPECT_EQ(status, 0) << c.command;
        std::ifstream read(out);
        std::string line;
        std::getline(read, line);
        EXPECT_EQ(line, c.summary) << c.command;
    }
    const std::string unknown = Command("SNIVA LINK GET-STATS -H");
    EXPECT_EQ(unknown.find("DESCRIPTION"), std::string::npos) << unknown;
    // Leaving out the first letter accepts both "Error" and "error".
    EXPECT_NE(unknown.find("rror"), std::string::npos) << unknown;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The steps build on each other: the SET-EEE command at the top supplies the mode and threshold
// that the advanced status reports further down.
TEST_F(BrenmoorFamilyEndToEnd, CopperPhySettingsAndStatusCommands)
{
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(true)));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("SNIVA LINK SET-EEE PHY:YSKA SIDE:LINE SPD:10G M:IEEE-EEE A:100"), "OK\r\n");
    // The mailbox's command and argument registers as the command left them.
    EXPECT_EQ(Command("PHY D:1E").find("Error"), std::string::npos);
    // These reads rely on device 1E staying selected and come before the next structured command,
    // which could reuse the mailbox. The argument A:100 shows up as 0x64 in 0x403A.
    const std::pair<const char *, const char *> mailbox[] = {
        {"RMII 0x4005", "00008009"}, {"RMII 0x4038", "00000001"}, {"RMII 0x4039", "00000000"},
        {"RMII 0x403A", "00000064"}, {"RMII 0x403B", "00000480"}};
    for (auto [read, value] : mailbox)
        EXPECT_EQ(Command(read), std::string(value) + "\r\nOK\r\n") << read;
    EXPECT_EQ(Command("SNIVA LINK SET-MS-CONFIG PHY:YSKA MS:MASTER"), "OK\r\n");
    // Device 1E was the last one selected, so the master/slave register needs its own selection
    // before it is read; 0x1800 is bits 12 and 11 set.
    EXPECT_EQ(Command("PHY D:7").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RMII 0xFFE9"), "00001800\r\nOK\r\n");

    const std::string advanced = Body(Command("SNIVA LINK GET-ADVANCED-STATUS PHY:YSKA"));
    // The full key list is compared, so an added, missing or moved key fails here, not only a
    // wrong value.
    EXPECT_EQ(KeyOrder(advanced),
              "CURRENT-JUMBO-PKT-ENABLED,CURRENT-JUMBO-PKT-SIZE,PAUSE-FRAME-ENABLED,CURRENT-EEE-MODE-10G,"
              "CURRENT-EEE-MODE-5G,CURRENT-EEE-MODE-2p5G,CURRENT-EEE-MODE-1G-100M,EEE-AUTOGREEN-THRESHOLD-LOW,"
              "EEE-AUTOGREEN-CONST-LATENCY,EEE-STAT-TXCNTRAW,EEE-STAT-TXDURRAW,EEE-STAT-RXCNTRAW,EEE-STAT-RXDURRAW")
        << advanced;
    EXPECT_NE(advanced.find("\"CURRENT-EEE-MODE-10G\":\"IEEE-EEE\""), std::string::npos) << advanced;
    EXPECT_NE(advanced.find("\"EEE-AUTOGREEN-THRESHOLD-LOW\":100"), std::string::npos) << advanced;
    const std::string system = Body(Command("SNIVA SYSTEM GET-STATUS PHY:YSKA"));
    EXPECT_EQ(KeyOrder(system), "CURRENT-TEMPERATURE,IEEE-1588-ENABLED,IEEE-1588-ERROR,CURRENT-VOLTAGE-1.0V,"
                                "CURRENT-VOLTAGE-1.1V,CURRENT-VOLTAGE-1.8V,CURRENT-VOLTAGE-2.5V")
        << system;
    // Temperature and voltages are JSON strings, hence the quotes around the values, while the
    // threshold above and the SNR figures below are bare numbers.
    EXPECT_NE(system.find("\"CURRENT-TEMPERATURE\":\"45\""), std::string::npos) << system;
    EXPECT_NE(system.find("\"CURRENT-VOLTAGE-1.0V\":\"1.000000\""), std::string::npos) << system;
    const std::string snr = Body(Command("SNIVA RX GET-SNR PHY:YSKA L:2"));
    EXPECT_EQ(KeyOrder(snr), "SNR-MIN-OP-MARGIN,SNR-OP-MARGIN") << snr;
    EXPECT_NE(snr.find("\"SNR-MIN-OP-MARGIN\":4.8"), std::string::npos) << snr;
    EXPECT_NE(snr.find("\"SNR-OP-MARGIN\":10"), std::string::npos) << snr;
    EXPECT_NE(Command("SNIVA LINK SET-MS-CONFIG PHY:YSKA MS:BOSS").find("Invalid input parameters"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, CopperPhyStatusWithAMailboxHeldBusy)
{
    // With the mailbox never ready, ADD still succeeds and the status command still answers JSON;
    // the time-out appears as the value of the affected keys and not as a failed command.
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(true), "  setting halvik-mailbox never-ready\n"));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const std::string system = Body(Command("SNIVA SYSTEM GET-STATUS PHY:YSKA"));
    EXPECT_NE(system.find("\"CURRENT-TEMPERATURE\":\"Timeout\""), std::string::npos) << system;
    EXPECT_NE(system.find("\"IEEE-1588-ERROR\":\"Timeout\""), std::string::npos) << system;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, CopperPhyCommandsOnTheBoardWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(false)));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    // The same kinds of command succeed in the settings test, where the board has this PHY; here
    // the setters and the getters alike must be refused.
    for (const char *line : {"SNIVA LINK SET-EEE PHY:YSKA SIDE:LINE SPD:10G M:IEEE-EEE A:100",
                             "SNIVA LINK SET-MS-CONFIG PHY:YSKA MS:MASTER", "SNIVA LINK GET-ADVANCED-STATUS PHY:YSKA",
                             "SNIVA SYSTEM GET-STATUS PHY:YSKA", "SNIVA RX GET-SNR PHY:YSKA L:2"}) {
        const std::string answer = Command(line);
        EXPECT_NE(answer.find(" not implemented."), std::string::npos) << line << "\n" << answer;
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
