// The Ravesk receive status on the simulated Ravesk space (port 1): the
// training coefficient log with its four objects in order, the no-link
// answer, the line-side sequence on composed Ravesk73 and Ravesk PHYs, and
// the equaliser fields' signs by width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_writer.h"
#include "phy.h"
#include "phy_builder.h"
#include "rx_status_phy_ravesk73.h"
#include "tx_eq_test_support.h"

namespace {

using PortOneAdapter = zkt::test::TxEqPortAdapter<1>;

class RxStatusRaveskTest : public ::testing::Test {
protected:
    // The composed PHY of the type as the current one.
    RxStatusPhy *Use(PHY_TYPE type, const char *tag)
    {
        // The same tag names the PHY when it is built and when it is selected, so the receive part
        // returned is that of the PHY just added. A test may call this twice with different tags;
        // both PHYs then work on the same simulated registers.
        adapter_.addPhy(PhyBuilder().createPhy(&adapter_, type, tag));
        adapter_.setCurrentPhy(tag);
        return adapter_.getCurrentPhy()->getRxStatusPhyObj();
    }
    u32 Reg(u32 reg) { return adapter_.ravesk.Peek(1, reg); }
    void Set(u32 reg, u32 value) { adapter_.ravesk.Poke(1, reg, value); }
    JSONWriter &Out(const char *tag) { return *adapter_.selectJsonObj(std::string(tag)); }
    // The keys of a text at the given indent, in order.
    static std::vector<std::string> Keys(const std::string &text, const std::string &indent)
    {
        std::vector<std::string> keys;
        // The quote directly after the indent keeps the levels apart: a key eight spaces deep has
        // a space where the four-space mark wants its quote. This relies on the writer putting
        // each key on a line of its own.
        const std::string mark = "\r\n" + indent + "\"";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            keys.push_back(text.substr(start, text.find('"', start) - start));
        }
        return keys;
    }
    PortOneAdapter adapter_;
};

TEST_F(RxStatusRaveskTest, TrainingLogOfALinkedPort)
{
    RxStatusPhy *rx = Use(PHY_TYPE_RAVESK73, "RAVESK73");
    // Every log register holds distinct bytes: register r, byte b = (r & 0xFF) + b.
    for (u32 reg = 0x4B1C; reg <= 0x4B48; reg += 4)
        Set(reg, (reg & 0xFF) | ((reg & 0xFF) + 1) << 8 | ((reg & 0xFF) + 2) << 16 | ((reg & 0xFF) + 3) << 24);
    // Bit 27 is what lets the log go ahead; with the register at 0 the call ends in the no-link
    // answer.
    Set(0x4200, 1u << 27);
    // The second call finds the first one's four objects in place. A log that only appended would
    // show eight outer keys.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(rx->GetTrainingCoeffLogs("0"), 0u);
    // Registers are four apart and their bytes count up by one, so each value from 28 to 75 occurs
    // once and names its source: 47 is 0x2C + 3, the top byte of 0x4B2C, and 66 is 0x40 + 2, the
    // third byte of 0x4B40.
    const std::string text = Out("TRAINING-COEFF-LOG").GetJsonString();
    std::string compact;
    // Keys looks only at line layout and would accept broken JSON, so the text is parsed first.
    ASSERT_EQ(json_check::Parse(text, &compact), 0) << text;
    EXPECT_EQ(Keys(text, "    "),
              (std::vector<std::string>{"REQUEST-TO-LOCAL", "REQUEST-TO-REMOTE", "LOCAL-STATUS", "REMOTE-STATUS"}))
        << "one set after two calls";
    const std::vector<std::string> inner = Keys(text, "        ");
    // The four objects hold 8, 6, 9 and 9 keys and so start at 0, 8, 14 and 23. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(inner.size(), 8u + 6 + 9 + 9);
    EXPECT_EQ(inner[0], "INC_REQ_TO_LOCAL_0");
    EXPECT_EQ(inner[7], "DEC_REQ_TO_LOCAL_M1");
    EXPECT_EQ(inner[8], "INC_REQ_TO_RMT_0");
    EXPECT_EQ(inner[14], "UPD_STAT_LCL_0");
    EXPECT_EQ(inner[23], "UPD_STAT_RMT_0");
    // Bytes from their registers: the +1 remote requests from 0x4B24.
    for (const char *pair : {"\"INC_REQ_TO_RMT_1\":36", "\"DEC_REQ_TO_RMT_1\":37", "\"PRESET_REQ_TO_LOCAL\":47",
                             "\"INIT_REQ_TO_LOCAL\":46", "\"MIN_STAT_LCL_M1\":66", "\"MAX_STAT_RMT_M1\":53"})
        EXPECT_NE(text.find(pair), std::string::npos) << pair;
    EXPECT_NE(Reg(0x4B68) & 1u << 18, 0u);
}

TEST_F(RxStatusRaveskTest, NoLinkBadLanesAndFailures)
{
    RxStatusPhy *rx = Use(PHY_TYPE_RAVESK73, "RAVESK73");
    Set(0x4B68, 0);
    Set(0x4200, 0);
    // A key left by earlier use must go even when there is no link to report on.
    Out("TRAINING-COEFF-LOG").AddKeyValue("STALE", 1u);
    EXPECT_EQ(rx->GetTrainingCoeffLogs("0"), 0xC86A2008u);
    EXPECT_EQ(Out("TRAINING-COEFF-LOG").GetJsonString(), "{\r\n}");
    // Bit 18 is set although the call ended without a link, and no other bit of the cleared
    // register changes.
    EXPECT_EQ(Reg(0x4B68), 1u << 18);
    // Lane texts are judged before the PHY is touched, so the read count must not move. Only lane
    // "0" is accepted here, and "4294967296" is 2^32, which would wrap to 0 in 32 bits.
    const u32 reads = adapter_.ravesk.reads();
    // "256" would wrap onto lane 0: refused.
    for (const char *lane : {"1", "-1", "", "256", "4294967296"}) {
        EXPECT_EQ(rx->GetTrainingCoeffLogs(lane), 1u) << lane;
        EXPECT_EQ(rx->RxGetStatusLineSide(lane), 1u) << lane;
    }
    EXPECT_EQ(adapter_.ravesk.reads(), reads);
    Set(0x4200, 1u << 27);
    // This register lies in the middle of the log's range and the link bit is set, so the call
    // gets past the link check and fails part way. No partial log may remain.
    adapter_.ravesk.FailReads(1, 0x4B30, 0xC86A0005);
    EXPECT_EQ(rx->GetTrainingCoeffLogs("0"), 0xC86A0005u);
    EXPECT_EQ(Out("TRAINING-COEFF-LOG").GetJsonString(), "{\r\n}");
    EXPECT_EQ(rx->RxGetStatusHostSide("0"), 0xC86A0003u);
    EXPECT_EQ(rx->GetVGA(), 0xC86A0003u);
}

TEST_F(RxStatusRaveskTest, LineSideOnRavesk73AndRavesk)
{
    RxStatusPhy *r73 = Use(PHY_TYPE_RAVESK73, "RAVESK73");
    Set(0x4200, 1u << 10 | 1u << 5);
    EXPECT_EQ(r73->RxGetStatusLineSide("0"), 0u);
    EXPECT_EQ(Keys(Out("RX-STATUS").GetJsonString(), "    "),
              (std::vector<std::string>{"SIGNAL-DETECT-KR", "SIGNAL-DETECT-1G", "INVERT-POLARITY", "XGMII-LOOPBACK"}));
    // Cleared so that the first PHY's four keys cannot pass for the second's.
    Out("RX-STATUS").clear();
    RxStatusPhy *ravesk = Use(PHY_TYPE_RAVESK, "RAVESK");
    EXPECT_EQ(ravesk->RxGetStatusLineSide("0"), 0u);
    const std::vector<std::string> keys = Keys(Out("RX-STATUS").GetJsonString(), "    ");
    // The four keys of the Ravesk73 answer come first, followed by the VGA, FFE, DFE and TDFE
    // groups with 3, 3, 5 and 12 keys. The comparison covers the order too.
    const std::vector<std::string> expected = {
        "SIGNAL-DETECT-KR", "SIGNAL-DETECT-1G", "INVERT-POLARITY", "XGMII-LOOPBACK", "VGA-C1", "VGA-CALIB-COEFF",
        "VGA-OFFSET-COEFF", "FFE-C0", "FFE-C1", "FFE-C2", "DFE-C0", "DFE-C1", "DFE-C2", "DFE-C3", "DFE-C4",
        "TDFE-C0", "TDFE-C1", "TDFE-C2", "TDFE-C3", "TDFE-C4", "TDFE-C5", "TDFE-C6", "TDFE-C7", "TDFE-C8",
        "TDFE-DLY-C1", "TDFE-DLY-C2", "TDFE-DLY-C3"};
    EXPECT_EQ(keys, expected);
}

TEST_F(RxStatusRaveskTest, EqualiserFieldsSignedByTheirWidth)
{
    RxStatusPhy *rx = Use(PHY_TYPE_RAVESK, "RAVESK");
    struct Case {
        // The sign bit is the top bit of each field's own width. In six bits 0x20 is -32 and 0x1F
        // is 31; in seven bits 0x40 is -64. The delay and VGA fields have no sign, so 0x3F is 63
        // as TDFE-DLY-C1 but -1 as DFE-C3.
        u32 reg, value;
        u32 (RxStatusPhy::*read)();
        const char *pair;
    } const cases[] = {
        {0x44C8, 0x20, &RxStatusPhy::GetRXFFE, "\"FFE-C0\":-32"},
        {0x44C8, 0x1F, &RxStatusPhy::GetRXFFE, "\"FFE-C0\":31"},
        {0x44C8, 0x40u << 14, &RxStatusPhy::GetRXFFE, "\"FFE-C2\":-64"},
        {0x44CC, 0x7F, &RxStatusPhy::GetRXDFE, "\"DFE-C0\":-1"},
        {0x44D0, 0x3F, &RxStatusPhy::GetRXDFE, "\"DFE-C3\":-1"},
        {0x44B8, 0x10, &RxStatusPhy::GetRXTDFE, "\"TDFE-C0\":-16"},
        {0x44B8, 0x1Fu << 12, &RxStatusPhy::GetRXTDFE, "\"TDFE-C2\":-1"},
        {0x44B8, 0x3Fu << 18, &RxStatusPhy::GetRXTDFE, "\"TDFE-DLY-C1\":63"},
        {0x44B0, 0xFFu << 9 | 0xFF, &RxStatusPhy::GetVGA, "\"VGA-C1\":255,\r\n    \"VGA-CALIB-COEFF\":255"},
    };
    for (const Case &c : cases) {
        // All the equaliser registers are zeroed before the case's value is set, so nothing from
        // the case before stays in a neighbouring field.
        for (u32 reg : {0x44B0u, 0x44B8u, 0x44BCu, 0x44C0u, 0x44C8u, 0x44CCu, 0x44D0u, 0x4510u})
            Set(reg, 0);
        Set(c.reg, c.value);
        Out("RX-STATUS").clear();
        EXPECT_EQ((rx->*c.read)(), 0u) << c.pair;
        // The opening quote in the pair matters: without it DFE-C0 would also be found inside
        // TDFE-C0.
        EXPECT_NE(Out("RX-STATUS").GetJsonString().find(c.pair), std::string::npos)
            << c.pair << Out("RX-STATUS").GetJsonString();
    }
    // FFE reads every field before writing a key: a failing last read adds none.
    Out("RX-STATUS").clear();
    adapter_.ravesk.FailReads(1, 0x44C8, 0xC86A0005);
    EXPECT_EQ(rx->GetRXFFE(), 0xC86A0005u);
    EXPECT_EQ(Out("RX-STATUS").GetJsonString(), "{\r\n}");
}

} // namespace
