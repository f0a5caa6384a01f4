// The transmit-lane controls of the Ravesk73 family (polarity and DFX mode
// in the port's TESK registers) and of the Quillon external PHYs (a lane's
// polarity through the driver, read back from the simulated PHY).
#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"
#include "quillon_test_support.h"
#include "tx_eq_test_support.h"
#include "tests/agent/shell/function_info_capture.h"
#include "tx_link_ctrl_osml.h"
#include "tx_link_ctrl_ravesk73.h"

namespace {

// The port's TESK registers are the simulated Ravesk space's (port 2).
struct PortTwoAdapter : zkt::test::TxEqAdapter {
    PortTwoAdapter() { phyPort = 2; }
};

class TxLinkCtrlRavesk73Test : public ::testing::Test {
protected:
    u32 Reg(u32 reg) { return adapter_.ravesk.Peek(2, reg); }
    void Set(u32 reg, u32 value) { adapter_.ravesk.Poke(2, reg, value); }
    u32 Reads() { return adapter_.ravesk.reads(); }
    std::string Status() { return adapter_.selectJsonObj(std::string("TX-STATUS"))->GetJsonString(); }
    PortTwoAdapter adapter_;
    TxLinkCtrlRavesk73 ctrl_{&adapter_};
};

TEST_F(TxLinkCtrlRavesk73Test, PolarityBitsOfThePortsRegister)
{
    Set(0x05500, 0x18000001);
    EXPECT_EQ(ctrl_.SetTxPolarity("2", true), 0u);
    EXPECT_EQ(Reg(0x05500), 0x00000001u);
    EXPECT_EQ(ctrl_.SetTxPolarity("3", false), 0u);
    EXPECT_EQ(Reg(0x05500), 0x18000001u);
    EXPECT_EQ(ctrl_.GetTxPolarity("0"), 0u);
    EXPECT_EQ(Status(), "{\r\n    \"INVERT-POLARITY\":true\r\n}");
    const u32 reads = Reads();
    for (const char *lane : {"4", "", "x", "-1", "03x"}) {
        EXPECT_EQ(ctrl_.SetTxPolarity(lane, true), 1u) << lane;
        EXPECT_EQ(ctrl_.GetTxPolarity(lane), 1u) << lane;
    }
    EXPECT_EQ(Reads(), reads);
    // The lane is the number's low eight bits: 259 is lane 3, 260 lane 4.
    EXPECT_EQ(ctrl_.GetTxPolarity("259"), 0u);
    EXPECT_EQ(ctrl_.SetTxPolarity("260", true), 1u);
    // A half-set field is unreadable: the error text and 1, no key.
    OutputCapture capture;
    for (u32 field : {1u, 2u}) {
        adapter_.selectJsonObj(std::string("TX-STATUS"))->clear();
        Set(0x05500, field << 27);
        capture.Clear();
        EXPECT_EQ(ctrl_.GetTxPolarity("1"), 1u);
        EXPECT_EQ(capture.Text(), "Error getting TX polarity information.\r\n");
        EXPECT_EQ(Status(), "{\r\n}");
    }
    // A failed read answers its status and writes nothing.
    adapter_.ravesk.ClearLog();
    adapter_.ravesk.FailReads(2, 0x05500, 0xC86A0005);
    EXPECT_EQ(ctrl_.SetTxPolarity("1", false), 0xC86A0005u);
    EXPECT_TRUE(adapter_.ravesk.writes().empty());
}

TEST_F(TxLinkCtrlRavesk73Test, DfxModesByNameAndCode)
{
    Set(0x5054, 0xFFFFFF9F);
    EXPECT_EQ(ctrl_.SetDfxMode("x", "COMPLIANCE"), 0u);  // the lane text is not read
    EXPECT_EQ(Reg(0x5054), 0xFFFFFFFFu);
    const u32 reads = Reads();
    adapter_.ravesk.ClearLog();
    EXPECT_EQ(ctrl_.SetDfxMode("0", "LOOPBACK"), 1u);
    EXPECT_EQ(ctrl_.SetDfxMode("0", "compliance"), 1u);
    EXPECT_EQ(Reads(), reads);
    EXPECT_TRUE(adapter_.ravesk.writes().empty());
    const std::pair<u32, const char *> codes[] = {
        {0x00, "DISABLED"}, {0x20, "HALT-AT-LANE-INIT"}, {0x40, "INTERNAL-TX-TO-RX-LOOPBACK"}, {0x60, "COMPLIANCE"}};
    for (const auto &[value, name] : codes) {
        adapter_.selectJsonObj(std::string("TX-STATUS"))->clear();
        Set(0x5054, value);
        EXPECT_EQ(ctrl_.GetDfxMode(""), 0u);
        EXPECT_EQ(Status(), std::string("{\r\n    \"DFX-MODE\":\"") + name + "\"\r\n}");
    }
}

class TxLinkCtrlQuillonTest : public zkt::test::QllnPhyTest {};

TEST_F(TxLinkCtrlQuillonTest, LanePolarityOnTheSideTheAdapterNames)
{
    TxLinkCtrlOSML ctrl(&adapter_);
    At("", true);
    EXPECT_EQ(ctrl.SetTxPolarity("1", false), 0u);
    EXPECT_NE(adapter_.quillon.Peek(4, 0xF28B) & 1u << 12, 0u) << "host lane 1 inverted";
    EXPECT_EQ(adapter_.quillon.Peek(3, 0xF28B) & 1u << 12, 0u) << "line lane 1 untouched";
    EXPECT_EQ(ctrl.GetTxPolarity("1"), 0u);
    EXPECT_EQ(Text("TX-STATUS"), "{\r\n    \"INVERT-POLARITY\":true\r\n}");
    EXPECT_EQ(ctrl.SetTxPolarity("1", true), 0u);
    EXPECT_EQ(adapter_.quillon.Peek(4, 0xF28B) & 1u << 12, 0u);
    // An unreadable polarity is a failure, not a normal polarity.
    adapter_.selectJsonObj(std::string("TX-STATUS"))->clear();
    adapter_.quillon.FailRead(4, 0xF28B);
    EXPECT_EQ(ctrl.GetTxPolarity("1"), 1u);
    EXPECT_EQ(Text("TX-STATUS"), "{\r\n}");
    adapter_.quillon.ClearFailures();
    adapter_.quillon.ClearLog();
    for (const char *lane : {"4", "", "1a"})
        EXPECT_EQ(ctrl.SetTxPolarity(lane, false), 1u) << lane;
    EXPECT_TRUE(adapter_.quillon.Log().empty());
    adapter_.externalPhyType = 7;
    EXPECT_EQ(ctrl.SetTxPolarity("1", false), 0xC86A0003u);
    EXPECT_EQ(ctrl.GetTxPolarity("1"), 0xC86A0003u);
}

} // namespace
