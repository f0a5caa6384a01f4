// The Marlowen family in the agent program over TCP on a simulated WQ72EM_a
// device of four functions (swap bit clear, so MAC port f is PHY port f and
// the four PHY ports reach the platform's four Ravesk73MLW blocks): ADD on
// each function, by-port reads on the fourth function landing on side-band
// port 1 at +0x4000, RTESK by side-band port, the summary from the
// platform's version registers, the transmit pattern reaching the block's
// pattern registers, the result objects read with jq, and with an external
// LDRV PHY the eye-score object.
#include <fstream>
#include <sstream>
#include <string>

#include "family_tcp_support.h"
#include "marlowen_family_support.h"

namespace {

class MarlowenEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void Start(const std::string &settings = "")
    {
        log_ = scratch_.file("side-band.log");
        ASSERT_NO_FATAL_FAILURE(StartOn(zkt::test::MarlowenTopology(
            "  setting nvm-version 0x9896805\n  setting firmware-version 1234567890\n  setting link-partner 10g\n"
            "  setting side-band-log " +
            log_ + "\n" + settings)));
        for (const char *slot : {"1", "2", "3", "4"})
            ASSERT_NE(Command(std::string("ADD ") + slot).find("Added To Active List"), std::string::npos) << slot;
    }
    std::string SideBandLog()
    {
        std::stringstream text;
        text << std::ifstream(log_).rdbuf();
        return text.str();
    }
    // The log since `from` characters.
    std::string LogSince(size_t from) { return SideBandLog().substr(from); }

    std::string log_;
};

TEST_F(MarlowenEndToEnd, FamilyCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The fourth function (PHY port 3): its summary reads the PHY's version
    // registers on side-band port 1 in the second window.
    ASSERT_NE(Command("CHANGE 4").find("Current Handle: 4"), std::string::npos);
    size_t mark = SideBandLog().size();
    const std::string fourth = Body(Command("SNIVA SUMMARY GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_NE(LogSince(mark).find("R 1 4028 "), std::string::npos) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("R 1 4030 "), std::string::npos) << LogSince(mark);
    EXPECT_EQ(Jq(fourth, ".\"FUNCTION-SWAP\""), "FALSE") << fourth;
    // RTESK's access type is the side-band port.
    mark = SideBandLog().size();
    EXPECT_EQ(Command("RTESK 1 100").find("Error"), std::string::npos);
    EXPECT_NE(LogSince(mark).find("R 1 100 "), std::string::npos) << LogSince(mark);

    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    const std::string summary = Body(Command("SNIVA SUMMARY GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_EQ(Jq(summary,
                 "[.\"PHY-NVM-REVISION\", .\"PHY-NVM-STEPPING-REVISION\", .\"PHY-FIRMWARE-REVISION\", "
                 ".\"PHY-FIRMWARE-SVN-REVISION\", .\"FUNCTION-SWAP\"]",
                 "-c"),
              "[\"20.000000\",\"5\",\"12345\",\"67890\",\"FALSE\"]")
        << summary;
    EXPECT_EQ(Jq(summary, "[(.\"FIRMWARE-REVISION\" | startswith(\"REV:\")), has(\"LANES-COMPANION-PHY-LINE\")]", "-c"),
              "[true,false]")
        << summary;

    // PRBS31 (code 62) on PHY port 0: the block's pattern registers.
    mark = SideBandLog().size();
    EXPECT_EQ(Command("SNIVA TX SET-PATTERN PHY:RAVESK73_MLW SIDE:LINE 0 PRBS31").find("Error"), std::string::npos);
    const std::string pattern = LogSince(mark);
    EXPECT_NE(pattern.find("W 0 4e50 "), std::string::npos) << pattern;
    EXPECT_NE(pattern.find("W 0 4e08 "), std::string::npos) << pattern;

    // TX GET-STATUS twice: each answer holds only its own members.
    const std::string first = Body(Command("SNIVA TX GET-STATUS PHY:RAVESK73_MLW SIDE:LINE 0"));
    const std::string second = Body(Command("SNIVA TX GET-STATUS PHY:RAVESK73_MLW SIDE:LINE 0"));
    EXPECT_EQ(Jq(first, "keys_unsorted | length", "-c"), Jq(second, "keys_unsorted | length", "-c")) << second;
    EXPECT_EQ(Jq(second, "[keys_unsorted[] | select(. == \"INVERT-POLARITY\")] | length", "-c"), "1") << second;
    const std::string rx = Body(Command("SNIVA RX GET-STATUS PHY:RAVESK73_MLW SIDE:LINE 0"));
    EXPECT_EQ(Jq(rx, "type", "-c"), "\"object\"") << rx;
    // A restart of the function's PHY port settles the MAC's link; the time
    // to link then takes it down and back.
    EXPECT_EQ(Command("SNIVA LINK RESTART-AUTO-NEG PHY:RAVESK73_MLW SIDE:LINE"), "OK\r\n");
    Command("SLEEP 100");
    const std::string ttl = Body(Command("SNIVA LINK GET-TTL PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_EQ(Jq(ttl, "[.ERROR, (.\"MAC-TTL(ms)\" | type)]", "-c"), "[\"None\",\"number\"]") << ttl;
    const std::string help = Body(Command("SNIVA TX SET-PATTERN -H"));
    EXPECT_EQ(Jq(help, "[keys_unsorted, .\"VALID-INPUTS\".b]", "-c"),
              "[[\"Description\",\"Usage\",\"VALID-INPUTS\"],[\"SQUARE8\",\"HIGHFREQ\",\"PRBS9\",\"PRBS31\"]]")
        << help;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// With an external LDRV PHY made current the eye score answers its object.
TEST_F(MarlowenEndToEnd, EyeScoreWithAnExternalLdrvPhy)
{
    ASSERT_NO_FATAL_FAILURE(Start("  setting phy ldrv\n"));
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    const std::string summary = Body(Command("SNIVA SUMMARY GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_EQ(Jq(summary, "has(\"LANES-COMPANION-PHY-LINE\")", "-c"), "true") << summary;
    const std::string eye = Body(Command("SNIVA RX GET-EYE-SCORE PHY:LDRV SIDE:LINE 0"));
    EXPECT_EQ(Jq(eye, "[type, has(\"EYE-SCORE\")]", "-c"), "[\"object\",true]") << eye;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
namespace {

// The value of the last log line "W <target> <register> <value>" for a
// register; -1 when there is none.
long long LastWrite(const std::string &log, const std::string &targetAndRegister)
{
    const std::string key = "W " + targetAndRegister + " ";
    const size_t at = log.rfind(key);
    return at == std::string::npos ? -1 : std::stoll(log.substr(at + key.size()), nullptr, 16);
}

// The family's SerDes commands through HSS_Marlowen: the HSS mode changes
// nothing, TTL through the current PHY's component with the fixed record,
// LINK and LANE status read-outs emptied after each answer, and the link
// controls forwarded to the Ravesk73MLW link control of the function's PHY
// port (the fourth function's at side-band port 1, +0x4000).
TEST_F(MarlowenEndToEnd, SerdesCommandsThroughTheFamilyHss)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    size_t mark = SideBandLog().size();
    EXPECT_EQ(Command("HSS MODE:KR"), "OK\r\n");
    EXPECT_EQ(LogSince(mark).find("W "), std::string::npos) << LogSince(mark);

    // The MAC link is down until a restart settles it: TTL says so.
    const std::string down = Body(Command("TTL"));
    EXPECT_EQ(Jq(down, "[.ERROR, .\"TIME-OUT(ms)\"]", "-c"), "[\"Link is not up.\",15000]") << down;
    EXPECT_EQ(Command("SNIVA LINK RESTART-AUTO-NEG PHY:RAVESK73_MLW SIDE:LINE"), "OK\r\n");
    EXPECT_EQ(LastWrite(LogSince(mark), "0 420c") & 0x80000000ll, 0x80000000ll) << LogSince(mark);
    Command("SLEEP 100");
    mark = SideBandLog().size();
    const std::string measured = Body(Command("TTL"));
    EXPECT_EQ(Jq(measured, "[.ERROR, (.\"MAC-TTL(ms)\" | type), .\"TIME-OUT(ms)\"]", "-c"),
              "[\"None\",\"number\",15000]")
        << measured;
    EXPECT_NE(LogSince(mark).find("W 0 420c "), std::string::npos) << "the measurement restarted the port";

    // Tagged read-outs: the same keys on each call, nothing carried over.
    const std::string link = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    const std::string again = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_EQ(Jq(link, "[.\"LINK-UP\", .\"CURRENT-LINK-SPEED\", (keys_unsorted | length)]", "-c"),
              Jq(again, "[.\"LINK-UP\", .\"CURRENT-LINK-SPEED\", (keys_unsorted | length)]", "-c"))
        << link << again;
    EXPECT_EQ(Jq(link, ".\"CURRENT-LINK-SPEED\""), "10G") << link;
    const std::string lanes = Body(Command("SNIVA LANE GET-STATUS PHY:RAVESK73_MLW SIDE:LINE"));
    EXPECT_EQ(Jq(lanes, "has(\"AN-STATE\")", "-c"), "true") << lanes;

    // Link controls, read-modify-writes of 0x420C: the EEE ability is bit 24
    // on this PHY type, forcing the link up bit 30.
    mark = SideBandLog().size();
    EXPECT_EQ(Command("SNIVA LINK SET-CAPABILITY PHY:RAVESK73_MLW SIDE:LINE 1G-KX-EEE"), "OK\r\n");
    const long long eee = LastWrite(LogSince(mark), "0 420c");
    EXPECT_EQ(eee & (1ll << 24), 1ll << 24) << LogSince(mark);
    EXPECT_EQ(Command("SNIVA LINK FORCE-LINK-UP PHY:RAVESK73_MLW SIDE:LINE TRUE"), "OK\r\n");
    EXPECT_EQ(LastWrite(LogSince(mark), "0 420c"), eee | 0x40000000ll) << LogSince(mark);

    ASSERT_NE(Command("CHANGE 4").find("Current Handle: 4"), std::string::npos);
    mark = SideBandLog().size();
    EXPECT_EQ(Command("SNIVA LINK FEC-REQUEST-ENABLED PHY:RAVESK73_MLW SIDE:LINE TRUE"), "OK\r\n");
    EXPECT_NE(LogSince(mark).find("W 1 820c "), std::string::npos) << LogSince(mark);
    EXPECT_EQ(LogSince(mark).find("W 0 "), std::string::npos) << LogSince(mark);
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
namespace {

// The training log checks the lane's whole value. Lanes whose low 32 bits
// are 0, 1 or negative once passed as lanes of the external PHY, whose
// receive component was then asked for a log of a lane it does not have.
TEST_F(MarlowenEndToEnd, TrainingLogRefusesLanesPastTheLaneCountWhateverTheirLowBits)
{
    ASSERT_NO_FATAL_FAILURE(Start("  setting phy ldrv\n"));
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    const std::string command = "SNIVA RX GET-TRAINING-COEFF-LOGS PHY:LDRV SIDE:LINE ";
    // A lane of the PHY reaches its receive component, which keeps no log.
    EXPECT_EQ(Command(command + "0"), "Error: RX GET-TRAINING-COEFF-LOGS command not implemented.\r\nOK\r\n");
    // A bad lane (status 1) has the operation's plain failure line.
    for (const char *lane : {"4294967296", "4294967297", "2147483648", "4294967295", "18446744073709551616",
                             "00000000000000000000004294967296"})
        EXPECT_EQ(Command(command + lane), "Error: RX GET-TRAINING-COEFF-LOGS failed.\r\nOK\r\n") << lane;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
