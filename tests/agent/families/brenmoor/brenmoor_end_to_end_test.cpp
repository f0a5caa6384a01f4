// The family adapter over TCP on the built-in host's 40-gigabit adapter:
// ADD builds it (the firmware's log shows link management switched on and
// the version read), MAC registers travel over the admin queue until
// ADMINQ OFF, the TESK, analog and LCB windows answer, the ADMINQ command
// and the structured tree's help reach it; Python reads the answers' key
// order with object_pairs_hook.
#include <string>

#include "brenmoor_tcp_support.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

TEST_F(BrenmoorFamilyEndToEnd, AddRegistersWindowsAndAdminQueue)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string added = Command("ADD 2");
    EXPECT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;
    const std::string opened = NewLog();
    // The family asks for a queue of 4 entries; the open already started the
    // queue (its length in the log), so the access layer keeps that one and
    // the refusal is shown.
    EXPECT_NE(added.find("AQ Already Initialized\r\n"), std::string::npos) << added;
    EXPECT_EQ(opened.rfind("0 queue-length 32\n", 0), 0u) << opened;
    const size_t debug = opened.find("0 0x0622 0x0\n");
    ASSERT_NE(debug, std::string::npos) << opened;
    EXPECT_NE(opened.find("0 0x0001 0x0\n", debug), std::string::npos) << "the version read after it";

    EXPECT_EQ(Command("RMAC 0x1C0480"), "00000001\r\nOK\r\n");
    EXPECT_EQ(NewLog(), "0 0xff03 0x0\n");
    EXPECT_EQ(Command("WMAC 0x1000 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 0x1000"), "12345678\r\nOK\r\n");
    EXPECT_EQ(NewLog(), "0 0xff04 0x0\n0 0xff03 0x0\n");

    // The windows: the LCB window directly, the others through the queue.
    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n");
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(Command("WAPCIE 0x2114 0xABCD").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RAPCIE 0x2114"), "0000abcd\r\nOK\r\n");
    EXPECT_EQ(Command("WTESK 0 0x8C10 0x5A").find("Error"), std::string::npos);
    EXPECT_EQ(Command("RTESK 0 0x8C10"), "0000005a\r\nOK\r\n");
    EXPECT_NE(NewLog().find("0 0xff03 0x0\n"), std::string::npos);

    // ADMINQ: versions and the access method, then direct access.
    EXPECT_EQ(Command("ADMINQ"), "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\nADMINQ:ON\r\nOK\r\n");
    EXPECT_EQ(Command("ADMINQ OFF"), "REGISTER_ACCESS_METHOD: ZKT\r\nOK\r\n");
    NewLog();
    EXPECT_EQ(Command("RMAC 0x1000"), "12345678\r\nOK\r\n");
    EXPECT_EQ(NewLog(), "") << "read directly";
    EXPECT_EQ(Command("ADMINQ"), "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\nADMINQ:OFF\r\nOK\r\n");
    EXPECT_EQ(Command("ADMINQ ON"), "REGISTER_ACCESS_METHOD: ADMINQ\r\nOK\r\n");

    // The link and the abilities describe one port; the open's link reset
    // on a first-generation port with firmware 6 leaves autonegotiation off.
    const std::string status = Command("ADMINQ STATUS");
    for (const char *piece : {"PhyType:40GBASE-SR4\r\n", "Speed:40Gb\r\n", "Link:Up\r\n", "LinkFault:None\r\n", "Loopback:None\r\n"})
        EXPECT_NE(status.find(piece), std::string::npos) << piece << "\n" << status;
    const std::string ability = Command("ADMINQ ABILITY");
    for (const char *piece : {"PhyAble_Type:40GBASE-SR4\r\n", "PhyAble_Speed:40Gb\r\n", "PhyAble_AutoNeg:Disabled\r\n"})
        EXPECT_NE(ability.find(piece), std::string::npos) << piece << "\n" << ability;
    EXPECT_EQ(Command("DEL").find("Error"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, StructuredHelpFromTheCatalogue)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const std::string help = Body(Command("SNIVA PCIE-LINK SET-LINK-WIDTH -H"));
    EXPECT_NE(help.find("\"Usage\":\"PCIE-LINK SET-LINK-WIDTH PHY:x SIDE:y z\""), std::string::npos) << help;
    EXPECT_NE(help.find("\"z\":[1,4,8]"), std::string::npos) << help;
    EXPECT_EQ(KeyOrder(help), "Description,Usage,VALID-INPUTS{x,y,z}") << help;
    const std::string pmd = Body(Command("SNIVA LINK SET-PMD -H"));
    EXPECT_EQ(KeyOrder(pmd), "Description,Usage,VALID-INPUTS{x,y,z}") << pmd;
    // The second PHY block's values join the first block's under the same keys.
    EXPECT_NE(pmd.find("\"x\":[\"ONDEL_BNQ\",\"OSML\"]"), std::string::npos) << pmd;
    EXPECT_NE(pmd.find("\"y\":[\r\n\t[\r\n\t\t\"LINE\",\r\n\t\t\"HOST\"\r\n\t],\r\n\t[\r\n\t\t\"LINE\""),
              std::string::npos)
        << pmd;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The structured tree on the family adapter: the link status of the
// admin-queue side and the family PHY's link-status component, the summary
// with the family's members and the 32 patterns; Python reads the order.
TEST_F(BrenmoorFamilyEndToEnd, StructuredStatusSummaryAndPatterns)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const std::string link = Body(Command("SNIVA LINK GET-STATUS PHY:ONDEL_BNQ SIDE:LINE"));
    EXPECT_EQ(KeyOrder(link),
              "ADMINQ-ACCESS,LINK-FIRMWARE-MANAGEMENT,LINK-UP,MAC-LINK-UP,REMOTE-FAULT,LOCAL-FAULT,MAC-READY,PCS-READY,"
              "CURRENT-MAC-LINK-SPEED,PCS-LINK-UP,PCS-ENABLED,CAPABILITIES,AUTO-NEG-ENABLED,CLAUSE-37-ENABLED,"
              "FEC-REQUEST,FEC-CAPABILITY,FORCE-LINK-UP,CURRENT-LINK-SPEED,CURRENT-LINK-MODE,PMD-FORCED-LINK-SPEED,"
              "PMA-PMD-1G,PMA-PMD-10GP,PMA-PMD-10GS,PMA-PMD-40GP")
        << link;
    EXPECT_NE(link.find("\"ADMINQ-ACCESS\":true"), std::string::npos) << link;

    const std::string summary = Body(Command("SNIVA SUMMARY GET-STATUS"));
    EXPECT_EQ(KeyOrder(summary),
              "DEVICE-NAME,BUS,DEVICE,FUNCTION,MAC-ADDRESS,VENDOR-ID,DEVICE-ID,REVISION-ID,SUBSYSTEM-ID,SUBVENDOR-ID,"
              "BAR0,BAR1,BAR2,BAR3,BAR4,BAR5,EXPANSION-BAR,OVK-COMPILED,OVK-INSTALLED,ETRACK-ID,NVM-REVISION,"
              "FIRMWARE-REVISION,DEBUG-MODE,LANES-PRIMARY-PHY-LINE,LANES-PRIMARY-PHY-HOST")
        << summary;
    EXPECT_NE(summary.find("\"FIRMWARE-REVISION\":\"FW:6.1 API:1.9 \""), std::string::npos) << summary;

    const std::string patterns = Body(Command("SNIVA TX GET-VALID-PATTERNS PHY:ONDEL_BNQ SIDE:LINE L:0"));
    EXPECT_EQ(KeyOrder(patterns), "Patterns") << patterns;
    size_t count = 0;
    for (size_t at = patterns.find("\t\t\""); at != std::string::npos; at = patterns.find("\t\t\"", at + 1))
        count++;
    EXPECT_EQ(count, 32u) << patterns;
    EXPECT_LT(patterns.find("\"SFI1G-PRBS9\""), patterns.find("\"XLPPI-SQUARE8\""));
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The SerDes commands reach the family's SerDes object (no longer the plain
// one that answers "not supported"), which reads its lanes through the TESK
// window over the admin queue.
TEST_F(BrenmoorFamilyEndToEnd, SerdesCommandsReachTheFamilySerdesObject)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    NewLog();
    const std::string txffe = Command("TXFFE");
    EXPECT_EQ(txffe.rfind("Lane:0\r\nPhysicalLane:", 0), 0u) << txffe;
    for (const char *piece : {"Cm1:0\r\n", "C0:0\r\n", "C1:0\r\n", "Lane:1\r\n"})
        EXPECT_NE(txffe.find(piece), std::string::npos) << piece << "\n" << txffe;
    EXPECT_EQ(txffe.find("Not Supported"), std::string::npos) << txffe;
    EXPECT_NE(NewLog().find("0 0xff03 0x0\n"), std::string::npos) << "the lanes read through the queue";
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
