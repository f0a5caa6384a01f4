// The Quillon PHYs' receive status and the internal receive variants over
// a simulated Quillon PHY: signal detect of a lane and side, the "NA" eye
// report, the QLLN class through its virtual base, the internal variant's
// nine values and training log (checked by Python's JSON reader) and its
// loopbacks placed by the lane's speed code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "json_writer.h"
#include "os_process.h"
#include "phy.h"
#include "quillon_test_support.h"
#include "rx_link_ctrl_osml.h"
#include "rx_status_phy_osml.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::test::MdioWrites;
using zkt::test::W;

class RxStatusOsmlTest : public zkt::test::QllnPhyTest {
protected:
    void Clear(const char *tag) { adapter_.selectJsonObj(std::string(tag))->clear(); }
    // Python's JSON reader accepts the text.
    bool PythonReads(const std::string &text)
    {
        const std::string path = zkt::test::UniqueTempPath("rx-status.json");
        std::ofstream(path) << text;
        const int rc = zel::os::RunProgram("/usr/bin/python3", {"-c", "import json,sys; json.load(open(sys.argv[1]))", path});
        std::remove(path.c_str());
        return rc == 0;
    }
};

TEST_F(RxStatusOsmlTest, SignalDetectOfTheLaneAndSide)
{
    // The PHY object hands out the QLLN class's receive-status part.
    RxStatusPhy *rx = adapter_.getCurrentPhy()->getRxStatusPhyObj();
    ASSERT_NE(dynamic_cast<RxStatusPhyQLLN *>(rx), nullptr);
    adapter_.quillon.Poke(3, 0xF281, 1u << 7);  // line lane 1: signal, no DSP lock
    adapter_.quillon.Poke(4, 0xF281, 1u << 5);  // host lane 1: DSP lock only
    EXPECT_EQ(rx->GetAllRx("01"), 0u);
    EXPECT_EQ(Text("RX-STATUS"), "{\r\n    \"SIGNAL-DETECT\":1\r\n}");
    Clear("RX-STATUS");
    At("", true);
    EXPECT_EQ(rx->GetAllRx("1"), 0u);
    EXPECT_EQ(Text("RX-STATUS"), "{\r\n    \"SIGNAL-DETECT\":0\r\n}");
    Clear("RX-STATUS");
    // A lane past 16 bits is refused rather than taken by its low 16 bits,
    // which would turn "65537" into lane 1.
    for (const char *lane : {"-1", "", "4", "1 ", "65537"})
        EXPECT_EQ(rx->GetAllRx(lane), 1u) << lane;
    adapter_.quillon.FailRead(4, 0xF281);
    EXPECT_EQ(rx->GetAllRx("1"), 1u);
    EXPECT_EQ(Text("RX-STATUS"), "{\r\n}");
    EXPECT_EQ(rx->GetTrainingCoeffLogs("0"), 0xC86A0003u);
    // External type 6 names the OSML PHY, which this adapter does not hold.
    adapter_.externalPhyType = 6;
    EXPECT_EQ(rx->GetAllRx("1"), 1u);
    adapter_.externalPhyType = 7;
    EXPECT_EQ(rx->GetAllRx("0"), 0xC86A0003u);
    EXPECT_EQ(Text("RX-STATUS"), "{\r\n}");
}

TEST_F(RxStatusOsmlTest, EyeReportIsNotAvailableForAnyLaneText)
{
    RxStatusPhy *rx = adapter_.getCurrentPhy()->getRxStatusPhyObj();
    EXPECT_EQ(rx->GetVOM(""), 0u);
    EXPECT_EQ(Text("VOM"), "{\r\n    \"EYE-WIDTH\":\"NA\",\r\n    \"EYE-HEIGHT\":\"NA\"\r\n}");
    EXPECT_TRUE(PythonReads(Text("VOM")));
}

TEST_F(RxStatusOsmlTest, InternalVariantReportsNineValuesAndTheTrainingLog)
{
    RxStatusPhyQLLNInt internal(&adapter_);
    adapter_.quillon.Poke(3, 0xF201, 1u << 7 | 1u << 5);
    RxStatusPhyOSML &shared = internal;
    EXPECT_EQ(shared.GetAllRx("0"), 0u);
    const std::string text = Text("RX-STATUS");
    size_t at = 0;
    for (const char *key : {"SIGNAL-DETECT\":1", "DSP-LOCK\":1", "CDR-LOCK", "DC-RESTORE", "CTLE-LOW-FREQ",
                            "CTLE-HIGH-FREQ", "CTLE-BANDWIDTH", "DFE-GAIN-TAP-STRENGTH", "DFE-GAIN-TAP2-STRENGTH"}) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << text;
        at = found;
    }
    EXPECT_TRUE(PythonReads(text));
    EXPECT_EQ(shared.GetTrainingCoeffLogs("0"), 0u);
    const std::string log = Text("TRAINING-COEFF-LOG");
    at = 0;
    for (const char *key : {"RX-METRIC", "LAST-LOCAL-REQUEST", "LAST-8-REMOTE-REQUEST", "REQUEST-TO-LOCAL",
                            "REQUEST-TO-REMOTE", "LOCAL-STATUS", "LOCAL-INIT-REQUESTS", "LOCAL-C0-INC-REQ",
                            "LOCAL-CM1-MIN-REQ", "LOCAL-C1-MIN-REQ", "REMOTE-STATUS", "REMOTE-INIT-REQUESTS",
                            "REMOTE-C1-MIN-REQ"}) {
        const size_t found = log.find(std::string("\"") + key + "\"", at);
        ASSERT_NE(found, std::string::npos) << key << log;
        at = found;
    }
    EXPECT_TRUE(PythonReads(log)) << log;
    EXPECT_EQ(shared.GetAllRx("9"), 1u);
    EXPECT_EQ(shared.GetTrainingCoeffLogs("x"), 1u);
}

TEST_F(RxStatusOsmlTest, InternalLoopbacksFollowTheLanesSpeedCode)
{
    RxLinkCtrlOSMLInt rx(&adapter_);
    // Line lane 1 at speed code 3: shallow bit 13, deep PCS 3.0x2200, PMA 1.0x3000.
    adapter_.quillon.Poke(7, 0x0200, 0);
    adapter_.quillon.Poke(3, 0xF001, 3);
    adapter_.quillon.Poke(3, 0xF010, 1u << 13);
    adapter_.quillon.Poke(3, 0x2200, 1u << 14);
    EXPECT_EQ(rx.GetPhyLoopback("1"), 0u);
    EXPECT_EQ(Text("RX-STATUS"),
              "{\r\n    \"SHALLOW-PCS-LB\":true,\r\n    \"DEEP-PCS-LB\":true,\r\n    \"DEEP-PMA-LB\":false\r\n}");
    adapter_.quillon.ClearLog();
    EXPECT_EQ(rx.SetPhyLoopback("1", "DEEP-PMA-LB", true), 0u);
    EXPECT_EQ(adapter_.quillon.Writes(), (MdioWrites{W(1, 0x3000, 0x0001), W(4, 0x904D, 0x8000)}));
    adapter_.quillon.Poke(3, 0xF0C0, 0x1234);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(rx.SetPhyLoopback("1", "SHALLOW-PCS-LB", false), 0u);
    EXPECT_EQ(adapter_.quillon.Writes(),
              (MdioWrites{W(3, 0xF010, 0), W(3, 0xF0C0, 0x7234), W(31, 0xF602, 0x0003), W(31, 0xF602, 0)}));
    // Refusals: a kind in lower case, the host side, a lane without speed.
    // A kind outside the three names is refused before any register is
    // read, not after the lane's speed and autonegotiation reads: a refused
    // argument leaves the PHY untouched.
    adapter_.quillon.ClearLog();
    EXPECT_EQ(rx.SetPhyLoopback("1", "deep-pma-lb", true), 1u);
    EXPECT_TRUE(adapter_.quillon.Log().empty());
    At("", true);
    EXPECT_EQ(rx.GetPhyLoopback("1"), 0xC86A0003u);
    EXPECT_EQ(rx.SetPhyLoopback("1", "DEEP-PMA-LB", true), 0xC86A0003u);
    At("", false);
    adapter_.quillon.Poke(3, 0xF002, 6);
    EXPECT_EQ(rx.GetPhyLoopback("2"), 0u);  // speed code 6: the shared block
    // The autonegotiation read is of the named lane's register, 7.0x1400,
    // though the loopback registers are lane 0's.
    adapter_.quillon.FailRead(7, 0x1400);
    EXPECT_EQ(rx.SetPhyLoopback("2", "DEEP-PMA-LB", true), zkt::test::kFailStatus);
    adapter_.quillon.ClearFailures();
    adapter_.quillon.Poke(7, 0x0400, 0x1000);
    adapter_.quillon.Poke(7, 0x0430, 0);
    EXPECT_EQ(rx.GetPhyLoopback("2"), 1u);  // no speed
    adapter_.externalPhyType = 5;
    EXPECT_EQ(rx.GetPhyLoopback("0"), 0xC86A0003u);
}

// A lane without a speed code is refused only once its autonegotiation
// register has been read: a PHY that does not answer that read reports its
// own failure, not a refused lane, whatever the loopback; neither writes.
TEST_F(RxStatusOsmlTest, InternalLoopbackReadsTheLaneBeforeRefusingItsSpeed)
{
    RxLinkCtrlOSMLInt rx(&adapter_);
    adapter_.quillon.Poke(7, 0x0400, 0x1000);
    adapter_.quillon.Poke(7, 0x0430, 0);
    const struct {
        bool failing;
        u32 answer;
    } cases[] = {{true, zkt::test::kFailStatus}, {false, 1}};
    for (const auto &c : cases)
        for (const char *kind : {"SHALLOW-PCS-LB", "DEEP-PCS-LB", "DEEP-PMA-LB"}) {
            SCOPED_TRACE(std::string(kind) + (c.failing ? " failing" : ""));
            adapter_.quillon.ClearFailures();
            if (c.failing)
                adapter_.quillon.FailRead(7, 0x1400);
            adapter_.quillon.ClearLog();
            EXPECT_EQ(rx.SetPhyLoopback("2", kind, true), c.answer);
            EXPECT_TRUE(adapter_.quillon.Writes().empty());
        }
}

} // namespace
