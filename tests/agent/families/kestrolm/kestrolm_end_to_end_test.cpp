// The KestrolmDE family in the agent program over TCP on a simulated
// WQ72EM_x device with two functions and the function-swap bit set: ADD
// builds the family on both functions (function 0 reads its coefficients
// from the second copy), the summary, the platform pattern set-up, the
// transmit, receive, training-log and time-to-link objects (read with jq),
// the help object, RTESK by side-band port, STATUS's fault lines, TTL
// through the family's HSS object, and the eye-height margining runs of EHM
// and RX GET-EHM.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "family_tcp_support.h"
#include "kestrolm_family_support.h"

namespace {

class KestrolmEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void SetUp() override
    {
        log_ = scratch_.file("side-band.log");
        ASSERT_NO_FATAL_FAILURE(StartOn(zkt::test::KestrolmTopology(
            0x2A60, "  setting function-swap on\n  setting link-fault remote\n  setting link-partner 10g\n"
                    "  setting tx-coefficients 0x14122800\n  setting side-band-log " + log_ + "\n")));
        for (const char *slot : {"1", "2"})
            ASSERT_NE(Command(std::string("ADD ") + slot).find("Added To Active List"), std::string::npos);
        ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    }
    std::string SideBandLog()
    {
        std::stringstream text;
        text << std::ifstream(log_).rdbuf();
        return text.str();
    }

    std::string log_;
};

TEST_F(KestrolmEndToEnd, FamilyCommands)
{
    // Function 0 is PHY port 1: its initial coefficients come from 0x9520.
    EXPECT_NE(SideBandLog().find("R 0 9520 14122800"), std::string::npos) << SideBandLog();
    EXPECT_NE(SideBandLog().find("R 0 5520 14122800"), std::string::npos) << "function 1";

    const std::string summary = Body(Command("SNIVA SUMMARY GET-STATUS PHY:RAVESK SIDE:LINE"));
    EXPECT_EQ(Jq(summary, "[to_entries[-3:][] | .value]", "-c"), "[\"TRUE\",1,0]") << summary;
    EXPECT_EQ(Jq(summary, "[.\"NVM-REVISION\", .\"FIRMWARE-REVISION\"]", "-c"), "[\"1a2b3\",\"13\"]") << summary;

    EXPECT_NE(Command("SNIVA TX SET-PATTERN PHY:RAVESK SIDE:LINE 0 LOWFREQ").find("PATTERN:LOWFREQ\r\n"),
              std::string::npos);
    const std::string log = SideBandLog();
    for (const char *write : {"W 0 4ea8 7c1f07c", "W 0 4eb8 c1f07c1f", "W 0 4e50 2900"})
        EXPECT_NE(log.find(write), std::string::npos) << write << "\n" << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);

    const std::string tx = Body(Command("SNIVA TX GET-STATUS PHY:RAVESK SIDE:LINE 0"));
    EXPECT_EQ(Jq(tx, "has(\"INVERT-POLARITY\")", "-c"), "true") << tx;
    const std::string rx = Body(Command("SNIVA RX GET-STATUS PHY:RAVESK SIDE:LINE 0"));
    EXPECT_EQ(Jq(rx, "has(\"SIGNAL-DETECT-KR\")", "-c"), "true") << rx;
    const std::string training = Body(Command("SNIVA RX GET-TRAINING-COEFF-LOGS PHY:RAVESK SIDE:LINE 0"));
    EXPECT_EQ(Jq(training, "keys_unsorted | length", "-c"), "4") << training;
    // A restart of the function's SerDes port (the second, swapped) settles
    // the MAC's link; the time to link then takes it down and back.
    EXPECT_EQ(Command("SNIVA LINK RESTART-AUTO-NEG PHY:RAVESK SIDE:LINE"), "OK\r\n");
    Command("SLEEP 100");
    const std::string ttl = Body(Command("SNIVA LINK GET-TTL PHY:RAVESK SIDE:LINE"));
    EXPECT_EQ(Jq(ttl, "[.ERROR, (.\"MAC-TTL(ms)\" | type)]", "-c"), "[\"None\",\"number\"]") << ttl;
    const std::string help = Body(Command("SNIVA RX GET-EHM -H"));
    EXPECT_EQ(Jq(help, "[keys_unsorted, .\"VALID-INPUTS\"]", "-c"),
              "[[\"Description\",\"Usage\",\"VALID-INPUTS\"],{\"x\":\"RAVESK\",\"y\":[\"LINE\",\"HOST\"],\"a\":[0]}]")
        << help;

    // RTESK's access type is the side-band port.
    EXPECT_EQ(Command("RTESK 1 4200").find("Error"), std::string::npos);
    EXPECT_NE(SideBandLog().find("R 1 4200 "), std::string::npos);
    const std::string link = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK SIDE:LINE"));
    EXPECT_EQ(Jq(link, "[.\"REMOTE-FAULT\", .\"LOCAL-FAULT\"]", "-c"), "[true,false]") << link;

    // LANE and LINK controls through the Ravesk PHY's link components.
    const std::string lanes = Body(Command("SNIVA LANE GET-STATUS PHY:RAVESK SIDE:LINE"));
    EXPECT_EQ(Jq(lanes, "type", "-c"), "\"object\"") << lanes;
    EXPECT_EQ(Command("SNIVA LINK SET-CAPABILITY PHY:RAVESK SIDE:LINE 10G-KR"), "OK\r\n");
    // The Ravesk PHY's link control has no EEE ability.
    EXPECT_NE(Command("SNIVA LINK SET-CAPABILITY PHY:RAVESK SIDE:LINE 1G-KX-EEE").find("Error"), std::string::npos);
    EXPECT_EQ(Command("SNIVA LINK FEC-REQUEST-ENABLED PHY:RAVESK SIDE:LINE TRUE"), "OK\r\n");
    EXPECT_NE(SideBandLog().find("W 0 820c "), std::string::npos) << "the second copy's control";
    EXPECT_NE(Command("SNIVA LINK SET-CAPABILITY PHY:RAVESK SIDE:LINE 2G-KX").find("Error"), std::string::npos);

    // The HSS commands through the Kestrolm object (component port 0: the
    // first block): the settings report, the coefficient write, KR forcing.
    const std::string report = Body(Command("HSS"));
    EXPECT_EQ(report.find("PORT:0\r\nMode:"), 0u) << report;
    EXPECT_NE(Body(Command("TXFFE 3 40 9")).find("Calculated Coef addr: 5518"), std::string::npos);
    EXPECT_NE(SideBandLog().find("W 0 5518 2680c00"), std::string::npos) << "3 << 10 | 40 << 16 | 9 << 22";
    EXPECT_EQ(Command("HSS MODE:KR").find("Error"), std::string::npos);
    EXPECT_NE(SideBandLog().find("W 0 420c "), std::string::npos);
    // Receive polarity on the second copy (PHY port 1): inverted clears bit 1.
    EXPECT_EQ(Command("SNIVA RX INVERT-POLARITY PHY:RAVESK SIDE:LINE 0 TRUE"), "OK\r\n");
    const std::string polarity = Body(Command("SNIVA RX GET-STATUS PHY:RAVESK SIDE:LINE 0"));
    EXPECT_EQ(Jq(polarity, ".\"INVERT-POLARITY\"", "-c"), "true") << polarity;
    EXPECT_NE(SideBandLog().find("W 0 8a00 "), std::string::npos);

    // TTL through the family's HSS object: the restart walks the link (once
    // the walk the forcing started is over).
    Command("SLEEP 100");
    const std::string measured = Body(Command("TTL"));
    EXPECT_NE(measured.find("Link was toggled\r\n"), std::string::npos) << measured;
    EXPECT_NE(measured.find("Link TTL(ms):"), std::string::npos) << measured;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

TEST_F(KestrolmEndToEnd, EyeHeightMargining)
{
    // EHM: seven one-second polls a side, in the human form.
    const std::string ehm = Body(Command("EHM FORMAT:HUMAN"));
    EXPECT_NE(ehm.find("interval = 7\r\n"), std::string::npos) << ehm;
    EXPECT_EQ(ehm.find("Warning"), std::string::npos) << ehm;
    // RX GET-EHM: the family's poll count 20, the crossings as JSON.
    const std::string rx = Body(Command("SNIVA RX GET-EHM PHY:RAVESK SIDE:LINE 0"));
    EXPECT_NE(rx.find("interval = 20\r\n"), std::string::npos) << rx;
    EXPECT_EQ(rx.find("Error"), std::string::npos) << rx;
    for (const std::string side : {"Negative", "Positive"}) {
        const double human = Crossing(ehm, "10^-12 BER at " + side + "(mv):");
        const double json = Crossing(rx, "\"10^-12 BER at " + side + "(mv)\":");
        EXPECT_GT(human, 0.0) << side << ehm;
        EXPECT_LT(human, 200.0) << side << ehm;
        EXPECT_GT(json, 0.0) << side << rx;
        EXPECT_LT(json, 200.0) << side << rx;
    }
    // A lane the port does not have is refused before any sweep.
    EXPECT_NE(Command("SNIVA RX GET-EHM PHY:RAVESK SIDE:LINE 1").find("Error"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
