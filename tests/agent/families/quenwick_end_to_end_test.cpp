// The copper family adapter over TCP on the copper boards: ADD builds it with
// its PHY objects, the Halvik PHY's registers answer RMII and WMII through
// the hand-made MDIO frames, and the TESK, analog PCIe and LCB windows
// answer their register commands; "-H" answers from the family's help
// catalogue (read back by jq).
#include <fstream>
#include <string>

#include "brenmoor_tcp_support.h"
#include "os_process.h"
#include "sim/halvik/copper_board_topology.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

TEST_F(BrenmoorFamilyEndToEnd, CopperBoardWithTheHalvikPhy)
{
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(true)));
    const std::string added = Command("ADD 2");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    const std::string phys = Command("LISTPHY");
    EXPECT_NE(phys.find(": ONDEL_BNQ\r\n"), std::string::npos) << phys;
    EXPECT_NE(phys.find(": YSKA\r\n"), std::string::npos) << phys;

    // The PHY's status word: link up at 10 Gb/s (6), IEEE frames (1).
    EXPECT_EQ(Command("PHY D:1E").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RMII 0x400D"), "00000238\r\nOK\r\n");
    EXPECT_EQ(Command("PHY D:7").find("Error"), std::string::npos);
    EXPECT_EQ(Command("WMII 0x0020 0x1181"), "OK\r\n");
    EXPECT_EQ(Command("RMII 0x0020"), "00001181\r\nOK\r\n");

    EXPECT_EQ(Command("WTESK 0 0x8C10 0x5A").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RTESK 0 0x8C10"), "0000005a\r\nOK\r\n");
    EXPECT_EQ(Command("WAPCIE 0x2114 0xABCD").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RAPCIE 0x2114"), "0000abcd\r\nOK\r\n");
    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n");
    EXPECT_EQ(Command("WLCB 0x7300 0x55").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RLCB 0x7300"), "00000055\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, CopperBoardWithoutTheHalvikPhyAndABusyLcb)
{
    ASSERT_NO_FATAL_FAILURE(LaunchOn(zkt::sim::CopperBoardTopology(false), "  setting lcb-busy-reads 100\n"));
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const std::string phys = Command("LISTPHY");
    EXPECT_NE(phys.find(": ONDEL_BNQ\r\n"), std::string::npos) << phys;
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
        std::ofstream(in, std::ios::binary) << Body(Command(c.command));
        const int status = zel::os::RunProgram(
            "/bin/sh", {"-c", "jq -c \"$2\" \"$0\" > \"$1\"", in, out,
                        "[(.DESCRIPTION // .Description), (.USAGE // .Usage), (.\"VALID-INPUTS\" | keys_unsorted?)]"});
        EXPECT_EQ(status, 0) << c.command;
        std::ifstream read(out);
        std::string line;
        std::getline(read, line);
        EXPECT_EQ(line, c.summary) << c.command;
    }
    const std::string unknown = Command("SNIVA LINK GET-STATS -H");
    EXPECT_EQ(unknown.find("DESCRIPTION"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("rror"), std::string::npos) << unknown;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
