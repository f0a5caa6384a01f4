// The Drummet family in the agent program over TCP on the simulated chipset
// whose PHY-port words give ports 2 and 3: ADD with the PHY port, the admin
// queue and the link firmware's management in the peer's log, RTESK by
// side-band port, the summary, the link status's admin-queue keys, the
// execution tracker and ALEF data (read with jq), test patterns with the
// COMPLIANCE DFX mode, DFX mode, receive status, time to link, help and the
// EMP reset; the HSS, TTL and TXFFE commands, the LANE and LINK status and
// controls.
#include <fstream>
#include <sstream>
#include <string>

#include "drummet_family_support.h"
#include "family_tcp_support.h"

namespace {

class DrummetEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void SetUp() override
    {
        trace_ = scratch_.file("side-band.trace");
        admin_ = scratch_.file("admin.log");
        ASSERT_NO_FATAL_FAILURE(StartOn(zkt::test::DrummetTopology(
            "  setting side-band-trace " + trace_ + "\n  setting admin-log " + admin_ + "\n")));
        added_ = Command("ADD 1");
        ASSERT_NE(added_.find("Added To Active List"), std::string::npos) << added_;
        ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
        ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    }
    static std::string Read(const std::string &path)
    {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    std::string Sniva(const std::string &words) { return Command("SNIVA " + words); }

    std::string trace_, admin_, added_;
};

TEST_F(DrummetEndToEnd, FamilyCommands)
{
    const std::string admin = Read(admin_);
    // The family's admin-queue object asks for 4 entries; the module keeps
    // the queue it opened, and the management command goes through it.
    EXPECT_NE(added_.find("PHY PORT: 2\r\nAQ Already Initialized\r\n"), std::string::npos) << added_;
    EXPECT_EQ(added_.find("Warning"), std::string::npos) << added_;
    EXPECT_NE(admin.find("0 0x0622 0x0\n0 phy-debug 0x0\n"), std::string::npos) << admin;

    EXPECT_EQ(Command("RTESK 1 100").find("Error"), std::string::npos);
    EXPECT_NE(Read(trace_).find("R 1 100 "), std::string::npos) << Read(trace_);

    const std::string summary = Body(Sniva("SUMMARY GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(summary, "[to_entries[-5:][] | .key]", "-c"),
              "[\"DEBUG-MODE\",\"MAC-PORT-NUMBER\",\"PHY-PORT-NUMBER\",\"LANES-PRIMARY-PHY-LINE\","
              "\"LANES-PRIMARY-PHY-HOST\"]")
        << summary;
    EXPECT_EQ(Jq(summary, "[.\"MAC-PORT-NUMBER\", .\"PHY-PORT-NUMBER\", .\"DEBUG-MODE\"]", "-c"),
              "[\"0\",\"1.0\",\"Disabled\"]");
    // The module's NVM text has its hexadecimal minor written in decimal.
    EXPECT_EQ(Jq(summary, ".\"NVM-REVISION\" | test(\"^[0-9]+\\\\.[0-9][0-9]+ MAP\")"), "true") << summary;

    const std::string link = Body(Sniva("LINK GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(link, "[to_entries[:2][] | [.key, .value]]", "-c"),
              "[[\"ADMINQ-ACCESS\",false],[\"LINK-FIRMWARE-MANAGEMENT\",true]]")
        << link;

    // The tracker records the states the link walks after its restart.
    EXPECT_EQ(Sniva("FW EXECUTION-TRACKER-CAPTURE-MODE PHY:RAVESK73 SIDE:LINE WRAP-AROUND"), "OK\r\n");
    EXPECT_EQ(Sniva("FW EXECUTION-TRACKER-ENABLE PHY:RAVESK73 SIDE:LINE TRUE"), "OK\r\n");
    Command("SLEEP 1000");
    const std::string status = Body(Sniva("FW EXECUTION-TRACKER-GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(status, "[.\"CAPTURE-MODE\", .\"EXEC-TRACKER-ENABLED\"]", "-c"), "[\"WRAP-AROUND\",true]")
        << status;
    const std::string capture = Body(Sniva("FW EXECUTION-TRACKER-CAPTURE PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(capture, "[.\"FW-STATES\" | length, (map(select(endswith(\"<DATA_MODE>\"))) | length > 0)]", "-c"),
              "[30,true]")
        << capture;
    EXPECT_EQ(Jq(capture, ".\"FW-PTR\" | type"), "number") << capture;
    EXPECT_EQ(Sniva("FW EXECUTION-TRACKER-CLEAR PHY:RAVESK73 SIDE:LINE"), "OK\r\n");
    const std::string cleared = Body(Sniva("FW EXECUTION-TRACKER-CAPTURE PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(cleared, "[.\"FW-STATES\"[] | select(endswith(\"<DATA_MODE>\"))] | length"), "0") << cleared;
    const std::string alef = Body(Sniva("FW GET-ALEF-DATA PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(alef, "[.\"LANE-CONFIGURATION\".\"FIRMWARE-EXECUTION-TRACKER-ENABLE\", "
                       "(.\"LANE-STATUS\" | has(\"ALEF-ITERATION-COUNTER\"))]",
                 "-c"),
              "[\"1 (Enabled)\",true]")
        << alef;

    // The pattern: its line twice, COMPLIANCE (DFX code 3 in 0x5054 bits
    // 6..5) and the pattern registers, all in side-band port 1.
    const size_t before = Read(trace_).size();
    const std::string pattern = Sniva("TX SET-PATTERN PHY:RAVESK73 SIDE:LINE 0 PRBS31");
    EXPECT_EQ(pattern, "PATTERN:PRBS31\r\nPATTERN:PRBS31\r\nOK\r\n");
    const std::string writes = Read(trace_).substr(before);
    EXPECT_NE(writes.find("W 1 5054 "), std::string::npos) << writes;
    EXPECT_NE(writes.find("W 1 4e50 "), std::string::npos) << writes;
    EXPECT_EQ(Body(Sniva("TX SET-DFX-MODE PHY:RAVESK73 SIDE:LINE 0 HALT-AT-LANE-INIT")), "");
    const std::string tx = Body(Sniva("TX GET-STATUS PHY:RAVESK73 SIDE:LINE 0"));
    EXPECT_EQ(Jq(tx, ".\"DFX-MODE\""), "HALT-AT-LANE-INIT") << tx;
    const std::string rx = Body(Sniva("RX GET-STATUS PHY:RAVESK73 SIDE:LINE 0"));
    EXPECT_EQ(Jq(rx, "has(\"SIGNAL-DETECT-KR\")"), "true") << rx;
    const std::string ttl = Body(Sniva("LINK GET-TTL PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(ttl, "[.ERROR, (.\"MAC-TTL(ms)\" | type)]", "-c"), "[\"None\",\"number\"]") << ttl;
    const std::string help = Body(Sniva("TX SET-PATTERN -H"));
    EXPECT_EQ(Jq(help, "[.Usage, .\"VALID-INPUTS\".x, .\"VALID-INPUTS\".b[1]]", "-c"),
              "[\"TX SET-PATTERN PHY:x SIDE:y a b\",\"RAVESK73\",\"HIGHFREQ\"]")
        << help;

    EXPECT_EQ(Sniva("LINK EMP-RESET PHY:RAVESK73 SIDE:LINE"), "OK\r\n");
    const std::string log = Read(admin_);
    const size_t request = log.find("emp-reset-request\n");
    ASSERT_NE(request, std::string::npos) << log;
    EXPECT_NE(log.find("emp-reset\n", request + 1), std::string::npos) << log;
}

// The SerDes commands on function 0: HSS and TTL through HSS_Drummet, the
// TX FFE forcing, the LANE and LINK status and controls, polarity, and the
// link management through ADMINQ.
TEST_F(DrummetEndToEnd, HssLaneAndLinkCommands)
{
    // HSS through HSS_Drummet: the link mode to the transmit lane control,
    // the time to link through the Ravesk73 component; TXFFE is not one of
    // its operations.
    EXPECT_EQ(Command("HSS MODE:KR").find("Error"), std::string::npos);
    const std::string ttl = Body(Command("TTL"));
    EXPECT_EQ(Jq(ttl, "[.ERROR, (.\"MAC-TTL(ms)\" | type)]", "-c"), "[\"None\",\"number\"]") << ttl;
    EXPECT_NE(Command("TXFFE 3 40 9").find("Error: HSS Command Not Supported\r\n"), std::string::npos);

    // TX FFE forced through the Ravesk73 equaliser, read back in the status.
    EXPECT_EQ(Command("SNIVA TX SET-TXFFE-FORCE PHY:RAVESK73 SIDE:LINE L:0 CM1:-3 C0:40 C1:-9 T:SFI-10G-DA "
                      "BLC:0 BLS:FALSE"),
              "OK\r\n");
    const std::string tx = Body(Command("SNIVA TX GET-STATUS PHY:RAVESK73 SIDE:LINE 0"));
    EXPECT_EQ(Jq(tx, ".\"TX-COEFFS\".\"SFI-10G-DA\" | [.CM1, .C0, .C1]", "-c"), "[-3,40,-9]") << tx;

    const std::string lanes = Body(Command("SNIVA LANE GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(lanes, "[.\"AN-STATE\"[0], .\"TRN-STATE\"[0]]", "-c"), "[\"AN_GOOD\",\"7\"]") << lanes;

    // Link controls: the control register 0x420C of side-band port 1.
    const size_t before = Read(trace_).size();
    for (const char *words : {"LINK SET-CAPABILITY PHY:RAVESK73 SIDE:LINE 10G-KR",
                              "LINK RESET-CAPABILITY PHY:RAVESK73 SIDE:LINE 1G-KX",
                              "LINK FEC-REQUEST-ENABLED PHY:RAVESK73 SIDE:LINE TRUE",
                              "LINK FEC-CAPABILITY-ENABLED PHY:RAVESK73 SIDE:LINE TRUE",
                              "RX INVERT-POLARITY PHY:RAVESK73 SIDE:LINE 0 TRUE",
                              "TX INVERT-POLARITY PHY:RAVESK73 SIDE:LINE 0 TRUE"})
        EXPECT_EQ(Command(std::string("SNIVA ") + words), "OK\r\n") << words;
    const std::string writes = Read(trace_).substr(before);
    for (const char *write : {"W 1 420c ", "W 1 4a00 ", "W 1 5500 "})
        EXPECT_NE(writes.find(write), std::string::npos) << write << writes;
    const std::string status = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(status, "[.CAPABILITIES, .\"FEC-REQUEST\", .\"FEC-CAPABILITY\"]", "-c"), "[[\"10G-KR\"],true,true]")
        << status;

    // Forcing the link up and a restart that walks the link back.
    EXPECT_EQ(Command("SNIVA LINK FORCE-LINK-UP PHY:RAVESK73 SIDE:LINE TRUE"), "OK\r\n");
    const std::string forced = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(forced, ".\"FORCE-LINK-UP\""), "true") << forced;
    EXPECT_EQ(Command("SNIVA LINK FORCE-LINK-UP PHY:RAVESK73 SIDE:LINE FALSE"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA LINK RESTART-AUTO-NEG PHY:RAVESK73 SIDE:LINE"), "OK\r\n");
    EXPECT_NE(Command("SNIVA RX GET-TRAINING-COEFF-LOGS PHY:RAVESK73 SIDE:LINE 0").find("No Link Was Detected"),
              std::string::npos);
    Command("SLEEP 1000");
    const std::string training = Body(Command("SNIVA RX GET-TRAINING-COEFF-LOGS PHY:RAVESK73 SIDE:LINE 0"));
    EXPECT_EQ(Jq(training, "type"), "object") << training;

    // Link firmware management off through ADMINQ, seen in the link status.
    EXPECT_EQ(Command("ADMINQ MANAGE OFF"), "PHY MANAGE OFF\r\nOK\r\n");
    const std::string managed = Body(Command("SNIVA LINK GET-STATUS PHY:RAVESK73 SIDE:LINE"));
    EXPECT_EQ(Jq(managed, ".\"LINK-FIRMWARE-MANAGEMENT\""), "false") << managed;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// Eye-height margining on the chipset: the sweeps of the PHY port's monitor
// give both crossings, and the calibration comes from the firmware RAM
// table that the pointer of the component's port names (the port is the
// function number: 0x505C and table 0 on function 1, 0x905C and table 1 on
// function 2), not the empty words a RAM nobody filled would give.
TEST_F(DrummetEndToEnd, EyeHeightMarginingAndItsCalibration)
{
    const std::string rx = Body(Sniva("RX GET-EHM PHY:RAVESK73 SIDE:LINE 0"));
    EXPECT_NE(rx.find("interval = 20\r\n"), std::string::npos) << rx;
    EXPECT_EQ(rx.find("Error"), std::string::npos) << rx;
    for (const std::string side : {"Negative", "Positive"}) {
        const double crossing = Crossing(rx, "\"10^-12 BER at " + side + "(mv)\":");
        EXPECT_GT(crossing, 0.0) << side << rx;
        EXPECT_LT(crossing, 200.0) << side << rx;
    }
    const struct {
        const char *function, *first, *last;
    } kCases[] = {{"1", "mon,slc\r\n-200,-0.150\r\n", "200,0.150\r\n"},
                  {"2", "mon,slc\r\n-199,-0.149\r\n", "201,0.150\r\n"}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.function);
        ASSERT_NE(Command(std::string("CHANGE ") + c.function).find("Current Handle"), std::string::npos);
        const std::string calibration = Body(Sniva("RX GET-EHM PHY:RAVESK73 SIDE:LINE MONCAL-DATA"));
        EXPECT_NE(calibration.find(c.first), std::string::npos) << calibration;
        EXPECT_NE(calibration.find(c.last), std::string::npos) << calibration;
        EXPECT_EQ(calibration.find("Warning"), std::string::npos) << calibration;
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
