// The family's SerDes object and the Ondel PHY's link and receive
// components over TCP on the built-in host's 40-gigabit adapter: ADD builds
// the SerDes object on the block's lane map and the family PHY with its
// components; HSS, TXFFE, TTL, GETRXSTATUS and PCIVOM answer, the structured
// tree's LINK, LANE and RX operations read and change the lanes (the VOM
// engine runs on the virtual clock); the TX forced mode of a lane.
#include <string>

#include "brenmoor_tcp_support.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

size_t Occurrences(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        count++;
    return count;
}

// The block leaves two ports of four lanes; port 1's lanes in lane order.
constexpr const char *kLaneMap[] = {"Lane: 0\r\nPhysicalLane: 6\r\n", "Lane: 1\r\nPhysicalLane: 5\r\n",
                                    "Lane: 2\r\nPhysicalLane: 3\r\n", "Lane: 3\r\nPhysicalLane: 0\r\n"};

TEST_F(BrenmoorFamilyEndToEnd, SerdesObjectCommandsOnTheLaneMap)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);

    const std::string hss = Command("HSS");
    EXPECT_EQ(hss.rfind("PORT: 1\r\n", 0), 0u) << hss;
    for (const char *lane : kLaneMap)
        EXPECT_NE(hss.find(lane), std::string::npos) << lane << "\n" << hss;
    EXPECT_EQ(hss.find("Not Supported"), std::string::npos) << hss;

    // Every lane's VOM runs twenty measurements of the block's engine.
    const std::string vom = Command("GETRXSTATUS VOM");
    EXPECT_EQ(Occurrences(vom, "RxStatus:VOM\r\nVOM:100\r\n"), 4u) << vom;
    EXPECT_EQ(vom.find("Timeout"), std::string::npos) << vom;
    const std::string all = Command("GETRXSTATUS");
    for (const char *piece : {"RxStatus:PPM\r\n", "RxStatus:DSPSTATE\r\n", "RxStatus:REMOTETXFFE\r\n"})
        EXPECT_EQ(Occurrences(all, piece), 4u) << piece << "\n" << all;

    const std::string pcie = Command("PCIVOM");
    EXPECT_NE(pcie.find("EHM12_MEDIAN: 0.000000\r\n"), std::string::npos) << pcie;

    // Time to link: the run answers its JSON record. The port's link is up
    // and the model does not drop it on an autonegotiation restart, so the
    // run waits out its whole 15 s of host time, which a loaded machine
    // stretches: its answer gets a longer deadline than other commands.
    client_.Send("TTL\r\n");
    const std::string ttl = Body(client_.ReadUntil("OK\r\n", 900000));
    EXPECT_NE(ttl.find("\"LINK-DOWN-METHOD\":\"AN-RESTART\""), std::string::npos) << ttl;
    EXPECT_NE(ttl.find("\"TIME-OUT(ms)\":15000"), std::string::npos) << ttl;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, StructuredLinkLaneAndReceiveOperations)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);

    // The register path: the MAC's link bit, which follows the port's link
    // (up at 40 Gb/s), is LINK-UP too.
    const std::string link = Body(Command("SNIVA LINK GET-STATUS PHY:ONDEL_BNQ SIDE:LINE"));
    EXPECT_NE(link.find("\"LINK-UP\":true,\r\n    \"MAC-LINK-UP\":true"), std::string::npos) << link;
    EXPECT_NE(link.find("\"CURRENT-MAC-LINK-SPEED\":\"40G\""), std::string::npos) << link;
    EXPECT_NE(link.find("\"MAC-READY\":true"), std::string::npos) << link;

    // The block's autonegotiation state is good on each of the four lanes.
    const std::string lanes = Body(Command("SNIVA LANE GET-STATUS PHY:ONDEL_BNQ SIDE:LINE"));
    EXPECT_EQ(KeyOrder(lanes), "SUMMARY{0{PHYSICAL-LANE,AN-STATE,TFL-STATE},1{PHYSICAL-LANE,AN-STATE,TFL-STATE},"
                               "2{PHYSICAL-LANE,AN-STATE,TFL-STATE},3{PHYSICAL-LANE,AN-STATE,TFL-STATE}}")
        << lanes;
    EXPECT_EQ(Occurrences(lanes, "\"AN-STATE\":\"AN_GOOD\""), 4u) << lanes;
    EXPECT_NE(lanes.find("\"PHYSICAL-LANE\":3"), std::string::npos) << lanes;

    const std::string vom = Body(Command("SNIVA RX GET-VOM PHY:ONDEL_BNQ SIDE:LINE 0"));
    EXPECT_EQ(vom, "{\r\n    \"VOM\":100\r\n}\r\n") << vom;

    // Forcing KX on lane 1 and inverting lane 2 show in their status only.
    EXPECT_EQ(Command("SNIVA RX SET-FORCE-KX PHY:ONDEL_BNQ SIDE:LINE 1 TRUE"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA RX INVERT-POLARITY PHY:ONDEL_BNQ SIDE:LINE 2 TRUE"), "OK\r\n");
    struct Case {
        const char *lane;
        bool forced, inverted;
    };
    for (const Case &c : {Case{"0", false, false}, Case{"1", true, false}, Case{"2", false, true}}) {
        const std::string rx = Body(Command(std::string("SNIVA RX GET-STATUS PHY:ONDEL_BNQ SIDE:LINE ") + c.lane));
        EXPECT_EQ(KeyOrder(rx), "Common{Signal-Detect,Invert-Polarity,Force-KX4,Force-KX,PPM-Delta,Rem-TX-CM1,"
                                "Rem-TX-C0,Rem-TX-C1},INVERT-POLARITY")
            << rx;
        const std::string forced = std::string("\"Force-KX\":") + (c.forced ? "true" : "false");
        const std::string inverted = std::string("\"Invert-Polarity\":") + (c.inverted ? "true" : "false");
        EXPECT_NE(rx.find(forced), std::string::npos) << c.lane << "\n" << rx;
        EXPECT_NE(rx.find(inverted), std::string::npos) << c.lane << "\n" << rx;
        // The port's link is up at 40G: the lane sees a signal, and its
        // received clock runs at the nominal rate of the XLPPI lane.
        EXPECT_NE(rx.find("\"Signal-Detect\":true"), std::string::npos) << c.lane << "\n" << rx;
        EXPECT_NE(rx.find("\"PPM-Delta\":0,"), std::string::npos) << c.lane << "\n" << rx;
    }
    // Lanes outside the port are refused.
    EXPECT_NE(Command("SNIVA RX SET-FORCE-KX PHY:ONDEL_BNQ SIDE:LINE 4 TRUE").find("Error"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// The transmit side of the Ondel lanes: a forced mode shows in the lane's
// transmit status; a mode name the SerDes does not know is refused as
// invalid input and leaves the lane unforced.
TEST_F(BrenmoorFamilyEndToEnd, StructuredTransmitForcedModeOfALane)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    const auto forced = [this] {
        return Body(Command("SNIVA TX GET-STATUS PHY:ONDEL_BNQ SIDE:LINE 1"));
    };
    EXPECT_NE(forced().find("\"FORCE-MODE\":false"), std::string::npos);
    EXPECT_EQ(Command("SNIVA TX SET-FORCE-MODE PHY:ONDEL_BNQ SIDE:LINE 1 TRUE KR"), "OK\r\n");
    const std::string on = forced();
    EXPECT_NE(on.find("\"FORCE-MODE\":true"), std::string::npos) << on;
    const std::string refused = Command("SNIVA TX SET-FORCE-MODE PHY:ONDEL_BNQ SIDE:LINE 1 TRUE KX2");
    EXPECT_NE(refused.find("Error: TX SET-FORCE-MODE failed. Missing or invalid input parameters."),
              std::string::npos)
        << refused;
    const std::string released = forced();
    EXPECT_NE(released.find("\"FORCE-MODE\":false"), std::string::npos) << released;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
