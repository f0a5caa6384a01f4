// The Ravesk73 firmware status on the simulated Ravesk space (port 1): the
// ALEF data's raw registers and labelled fields, the execution tracker's
// ring, pointer, capture mode, enable bit with its autonegotiation restart,
// the link-mode table, failed accesses, and the ring filled by the
// simulated firmware as the restarted link walks its states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fw_status.h"
#include "json_writer.h"
#include "link_ctrl_ravesk73.h"
#include "phy.h"
#include "sim/core/virtual_clock.h"
#include "sim/ravesk/ravesk_link.h"
#include "sim/ravesk/ravesk_tracker.h"
#include "tx_eq_test_support.h"

namespace {

using PortOneAdapter = zkt::test::TxEqPortAdapter<1>;

class FwStatusRavesk73Test : public ::testing::Test {
protected:
    FwStatusRavesk73Test()
    {
        auto *phy = new Phy("RAVESK73");
        phy->setLinkCtrl(phy->own(new LinkCtrlRavesk73(&adapter_)));
        adapter_.addPhy(phy);
        adapter_.setCurrentPhy("RAVESK73");
    }
    u32 Reg(u32 reg) { return adapter_.ravesk.Peek(1, reg); }
    void Set(u32 reg, u32 value) { adapter_.ravesk.Poke(1, reg, value); }
    JSONWriter &Out() { return *adapter_.selectJsonObj(std::string("FW-STATUS")); }
    // The text without blanks, tabs and line ends.
    std::string Compact()
    {
        std::string compact;
        for (char ch : Out().GetJsonString())
            if (ch != '\r' && ch != '\n' && ch != '\t' && ch != ' ')
                compact += ch;
        return compact;
    }
    static std::string Squeeze(std::string text)
    {
        std::string out;
        for (char ch : text)
            if (ch != ' ')
                out += ch;
        return out;
    }
    PortOneAdapter adapter_;
    FwStatusRavesk73 fw_{&adapter_};
};

TEST_F(FwStatusRavesk73Test, AlefDataOfAllZerosAndAllOnes)
{
    for (u32 reg : {0x5054u, 0x002Cu, 0x5180u, 0x5058u})
        Set(reg, 0);
    EXPECT_EQ(fw_.GetALEFData(), 0u);
    const std::string zeros = Out().GetJsonString();
    std::string compact;
    EXPECT_EQ(json_check::Parse(zeros, &compact), 0) << zeros;
    for (const char *key :
         {"\"FLX-MASK-ST20-VALUE\":\"0x0\"", "\"AMP-CAL1-VALUE\":\"0x0\"", "\"LANE-SPEED\":\"0 (10M)\"",
          "\"FW-LANE-RESET\":\"0 (Not asserted)\"", "\"NVM-DONE-CHECK-ERROR\":\"0 (No errors)\"",
          "\"COMMON-INITIALIZATION-FSM-ERROR\":\"0 (No Errors)\"", "\"DISABLE-HYBRID-MODE\":\"0 (Hybrid mode enabled)\"",
          "\"LANE-INIT-STATE-COUNTER\":\"0/15\"", "\"ALEF-ITERATION-COUNTER\":\"0/151\""})
        EXPECT_NE(zeros.find(key), std::string::npos) << key;
    // The order of the top-level keys.
    size_t at = 0;
    for (const char *key : {"FLX-MASK-ST20-VALUE", "AMP-CAL1-VALUE", "LANE-CONFIGURATION", "COMMON-CONFIGURATION",
                            "LANE-CONFIGURATION-OVERRIDES", "LANE-STATUS"}) {
        const size_t found = zeros.find(std::string("\"") + key + "\"", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    Out().clear();
    Set(0x5058, 0xFFFFFFFF);
    Set(0x5054, 0x000000A5);
    EXPECT_EQ(fw_.GetALEFData(), 0u);
    const std::string ones = Out().GetJsonString();
    const size_t status = ones.find("\"LANE-STATUS\"");
    ASSERT_NE(status, std::string::npos);
    EXPECT_NE(ones.find("\"FLX-MASK-ST20-VALUE\":\"0xa5\""), std::string::npos);
    EXPECT_EQ(Squeeze(ones.substr(status)),
              Squeeze("\"LANE-STATUS\":{\r\n"
                      "        \"FORCE-LINK-DOWN-FLAG\":\"1 (Forced down)\",\r\n"
                      "        \"INVALID-PROTOCOL-MODE\":\"1 (Hybrid mode disabled)\",\r\n"
                      "        \"LANE-NUMBER\":\"3 (Init val)\",\r\n"
                      "        \"LANE-INIT-STATE-COUNTER\":\"15/15\",\r\n"
                      "        \"TRAIN-RESET-COUNTER\":\"15/15\",\r\n"
                      "        \"5S-WATCHDOG-TIMEOUTS\":\"15/15\",\r\n"
                      "        \"WAIT-LINK-UP-COUNTER\":\"15/15\",\r\n"
                      "        \"PCS-LOCK-FAILURE-DUE-TO-HI-BER\":\"1 (PLL lock failure)\",\r\n"
                      "        \"INVALID-PROTOCOL-MODE-COMBINATION-ACROSS-PORTS\":\"1 (Invalid modes combination)\",\r\n"
                      "        \"ALEF-ENDED-WO-APPLYING-ENOUGH-EQ\":\"1 (Not enough EQ)\",\r\n"
                      "        \"ALEF-ITERATION-COUNTER\":\"255/151\"\r\n    }\r\n}"))
        << ones;
    for (auto [value, label] : {std::pair<u32, const char *>{5, "5 (Reserved)"}, {6, "6 (Reserved2)"}}) {
        Out().clear();
        Set(0x5054, value << 28);
        fw_.GetALEFDataLaneConfiguration();
        EXPECT_NE(Out().GetJsonString().find(std::string("\"LANE-SPEED\":\"") + label), std::string::npos) << label;
    }
    FwStatus plain(&adapter_);
    Out().clear();
    EXPECT_EQ(plain.GetALEFData(), 0xC86A0003u);
    EXPECT_EQ(Out().GetJsonString(), "{\r\n}");
}

TEST_F(FwStatusRavesk73Test, TrackerRingAndPointer)
{
    struct Case {
        u32 pointer, ptr;
    } const cases[] = {{0, 29}, {1, 0}, {30, 29}, {31, 30}};
    for (const Case &c : cases) {
        Out().clear();
        Set(0x4EBC, c.pointer << 24);
        EXPECT_EQ(fw_.ExecTrackerOutput(), 0u);
        EXPECT_EQ(Compact().substr(0, Compact().find(',')), "{\"FW-PTR\":" + std::to_string(c.ptr)) << c.pointer;
    }
    // Codes in ring order: entry n of 0x4EBC first, then 0x4EC0.. 0x4EC8.
    Set(0x4EBC, 0x00FEDCBA & 0x00FFFFFF);
    Set(0x4EC0, 0x76543210);
    Set(0x4EC4, 0);
    Set(0x4EC8, 0xF0000000);
    Out().clear();
    EXPECT_EQ(fw_.ExecTrackerOutput(), 0u);
    const std::string text = Compact();
    std::vector<std::string> expected = {"10<n/a>", "11<n/a>", "12<n/a>", "13<n/a>", "14<n/a>", "15<DATA_MODE>",
                                         "0<LANE_INIT/IDLE>", "1<WAIT_AN_8>", "2<SELF_TOGGLE_SAVE_REGS>", "3<TRAIN>",
                                         "4<ALEF>", "5<WAIT_LINK_UP>", "6<TRAIN_RESET>", "7<n/a>"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("0<LANE_INIT/IDLE>");
    for (int i = 0; i < 7; ++i)
        expected.push_back("0<LANE_INIT/IDLE>");
    expected.push_back("15<DATA_MODE>");
    std::string list;
    for (const std::string &e : expected)
        list += (list.empty() ? "\"" : ",\"") + e + "\"";
    EXPECT_EQ(text, "{\"FW-PTR\":29,\"FW-STATES\":[" + list + "]}");
}

TEST_F(FwStatusRavesk73Test, ClearCaptureAndEnable)
{
    Set(0x4EBC, 0xFFFFFFFF);
    Set(0x4EC0, 1);
    Set(0x4EC4, 2);
    Set(0x4EC8, 3);
    Set(0x5054, 0x00000002);
    EXPECT_EQ(fw_.ClearExecTracker(), 0u);
    EXPECT_EQ(Reg(0x4EBC), 0xE0000000u);
    EXPECT_EQ(Reg(0x4EC0) | Reg(0x4EC4) | Reg(0x4EC8), 0u);
    EXPECT_EQ(Reg(0x5054), 2u) << "the enable bit stays";

    Set(0x4EBC, 0x12345678);
    EXPECT_EQ(fw_.ExecTrackerCaptureMode(true), 0u);
    EXPECT_EQ(Reg(0x4EBC), 0x92345678u);
    EXPECT_EQ(fw_.ExecTrackerCaptureMode(false), 0u);
    EXPECT_EQ(Reg(0x4EBC), 0x12345678u);

    // Off clears bit 1 and still restarts autonegotiation (bit 31 of 0x420C).
    Set(0x420C, 0x20050000);
    EXPECT_EQ(fw_.EnableExecTracker(false), 0u);
    EXPECT_EQ(Reg(0x5054), 0u);
    EXPECT_EQ(Reg(0x420C), 0xA0050000u);
    Set(0x420C, 0x20050000);
    EXPECT_EQ(fw_.EnableExecTracker(true), 0u);
    EXPECT_EQ(Reg(0x5054), 2u);
    EXPECT_EQ(Reg(0x420C), 0xA0050000u);
    // A failed write: no restart.
    Set(0x420C, 0x20050000);
    adapter_.ravesk.FailWrites(1, 0x5054, 0xC86A0005);
    EXPECT_EQ(fw_.EnableExecTracker(false), 0xC86A0005u);
    EXPECT_EQ(Reg(0x420C), 0x20050000u);
    // A clear failing at 0x4EC4 leaves 0x4EC8 as it was.
    Set(0x4EC0, 1);
    Set(0x4EC4, 2);
    Set(0x4EC8, 3);
    adapter_.ravesk.FailWrites(1, 0x4EC4, 0xC86A0006);
    EXPECT_EQ(fw_.ClearExecTracker(), 0xC86A0006u);
    EXPECT_EQ(Reg(0x4EC0), 0u);
    EXPECT_EQ(Reg(0x4EC8), 3u);
}

TEST_F(FwStatusRavesk73Test, StatusWithTheLinkModeTable)
{
    struct Case {
        u32 m, s, t;
        const char *mode;
    } const cases[] = {
        {0, 0, 3, "NO-LINK-MODE"},   {0, 2, 0, "FORCE-1G"},        {0, 2, 1, "FORCE-1G-SX"},
        {0, 2, 2, "FORCE-1G-LX"},    {0, 2, 3, "NA"},              {0, 3, 0, "SFI-10G-DA"},
        {0, 3, 1, "SFI-10G-SR"},     {0, 3, 2, "SFI-10G-LR"},      {0, 3, 3, "NA"},
        {0, 7, 2, "KX2.5"},          {0, 1, 0, "NA"},              {0, 4, 0, "NA"},
        {3, 0, 0, "SGMII-FORCE-10M"}, {3, 1, 1, "SGMII-FORCE-100M"}, {3, 2, 2, "SGMII-FORCE-1G"},
        {3, 4, 3, "SGMII-NEGOTIATED"}, {3, 3, 0, "NA"},             {3, 7, 0, "NA"},
        {4, 4, 1, "AN-73 KR/KX/PD"}, {4, 3, 0, "NA"},              {1, 4, 0, "NA"},
        {2, 0, 0, "NA"},             {7, 4, 0, "NA"},
    };
    for (const Case &c : cases) {
        Out().clear();
        Set(0x4EBC, 0x80000000);
        Set(0x5054, c.s << 28 | c.m << 25 | c.t << 20 | 2);
        EXPECT_EQ(fw_.ExecTrackerGetStatus(), 0u);
        EXPECT_EQ(Compact(), std::string("{\"CAPTURE-MODE\":\"LOG-UNTIL-FULL\",\"EXEC-TRACKER-ENABLED\":true,"
                                         "\"CURRENT-LINK-MODE\":\"") +
                                 Squeeze(c.mode) + "\"}")
            << c.m << " " << c.s << " " << c.t;
    }
    Out().clear();
    adapter_.ravesk.FailReads(1, 0x5054, 0xC86A0005);
    Set(0x4EBC, 0);
    EXPECT_EQ(fw_.ExecTrackerGetStatus(), 0xC86A0005u);
    EXPECT_EQ(Compact(), "{\"CAPTURE-MODE\":\"WRAP-AROUND\"}");
}

} // namespace

namespace {

// With the simulated link and its firmware stand-in: enabling the tracker
// restarts autonegotiation, and the walk the link takes shows in the ring.
class FwStatusTrackerWalkTest : public FwStatusRavesk73Test {
protected:
    zkt::sim::VirtualClock clock_;
    zkt::sim::RaveskLinkModel link_{adapter_.ravesk, clock_};
    zkt::sim::RaveskTracker tracker_{adapter_.ravesk, link_};
};

TEST_F(FwStatusTrackerWalkTest, EnablingRecordsTheRestartedLinksWalk)
{
    EXPECT_EQ(fw_.ClearExecTracker(), 0u);
    EXPECT_EQ(fw_.EnableExecTracker(true), 0u);
    EXPECT_FALSE(link_.Up(1));
    clock_.Advance(link_.step_ns * link_.steps);
    ASSERT_TRUE(link_.Up(1));
    EXPECT_EQ(fw_.ExecTrackerOutput(), 0u);
    const std::string text = Compact();
    EXPECT_EQ(text.substr(0, text.find(',')), "{\"FW-PTR\":6") << text;
    EXPECT_NE(text.find("\"0<LANE_INIT/IDLE>\",\"1<WAIT_AN_8>\",\"1<WAIT_AN_8>\",\"1<WAIT_AN_8>\",\"1<WAIT_AN_8>\","
                        "\"1<WAIT_AN_8>\",\"15<DATA_MODE>\",\"0<LANE_INIT/IDLE>\""),
              std::string::npos)
        << text;
    Out().clear();
    EXPECT_EQ(fw_.GetALEFDataLaneStatus(), 0u);
    EXPECT_NE(Out().GetJsonString().find("\"WAIT-LINK-UP-COUNTER\":\"1/15\""), std::string::npos);
}

} // namespace
