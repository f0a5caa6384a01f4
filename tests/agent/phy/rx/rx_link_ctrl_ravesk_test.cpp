// The Ravesk receive link control on the simulated Ravesk space (port 1,
// one lane): the lane check, receive polarity, signal detection and the
// XGMII loopback across its two registers.
#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"
#include "phy.h"
#include "rx_link_ctrl_ravesk73.h"
#include "tx_eq_test_support.h"

namespace {

// Runs the Ravesk receive link control against simulated registers of port 1. Tests poke a
// register, call the control, then check the register itself or the JSON text of the "RX-STATUS"
// object. That text is compared whole, so a key left by an earlier getter would break a later
// comparison unless Clear() runs in between.
struct OneLaneAdapter : zkt::test::TxEqAdapter {
    OneLaneAdapter()
    {
        phyPort = 1;
        addPhy(new Phy("RAVESK73"));  // one lane
        setCurrentPhy("RAVESK73");
    }
};

class RxLinkCtrlRaveskTest : public ::testing::Test {
protected:
    u32 Reg(u32 reg) { return adapter_.ravesk.Peek(1, reg); }
    void Set(u32 reg, u32 value) { adapter_.ravesk.Poke(1, reg, value); }
    std::string Text() { return adapter_.selectJsonObj(std::string("RX-STATUS"))->GetJsonString(); }
    void Clear() { adapter_.selectJsonObj(std::string("RX-STATUS"))->clear(); }
    OneLaneAdapter adapter_;
    // Declared after adapter_ because it takes its address: members are built in order and
    // destroyed in reverse, so the adapter outlives it.
    RxLinkCtrlRavesk73 rx_{&adapter_};
};

TEST_F(RxLinkCtrlRaveskTest, LaneTextsOfTheOneLanePort)
{
    ASSERT_EQ(adapter_.GetPhyLaneCount(), 1u);
    const u32 reads = adapter_.ravesk.reads();
    // "256" would wrap onto lane 0 through its low 8 bits: refused.
    for (const char *lane : {"1", "-1", "", "256", "0x0", " 0"}) {
        EXPECT_EQ(rx_.GetRxPolarity(lane), 1u) << lane;
        EXPECT_EQ(rx_.SetRxPolarity(lane, true), 1u) << lane;
        EXPECT_EQ(rx_.GetRxSignalDetect(lane), 1u) << lane;
    }
    // An unchanged read count shows that a bad lane is refused before any register is read.
    EXPECT_EQ(adapter_.ravesk.reads(), reads);
    EXPECT_EQ(Text(), "{\r\n}");
    // Leading zeros are accepted: "00" is lane 0, although "0x0" and " 0" are refused.
    EXPECT_EQ(rx_.GetRxPolarity("00"), 0u);
}

TEST_F(RxLinkCtrlRaveskTest, PolarityAndSignalDetect)
{
    Set(0x4A00, 0xFFFFFFFF);
    EXPECT_EQ(rx_.SetRxPolarity("0", true), 0u);
    // The flag is stored inverted in bit 1: true clears it (0xFFFFFFFF becomes 0xFFFFFFFD), so the
    // getter then reports false.
    EXPECT_EQ(Reg(0x4A00), 0xFFFFFFFDu);
    EXPECT_EQ(rx_.GetRxPolarity("0"), 0u);
    EXPECT_EQ(Text(), "{\r\n    \"INVERT-POLARITY\":false\r\n}");
    EXPECT_EQ(rx_.SetRxPolarity("0", false), 0u);
    EXPECT_EQ(Reg(0x4A00), 0xFFFFFFFFu);
    Clear();
    Set(0x4200, 1u << 10);
    EXPECT_EQ(rx_.GetRxSignalDetect("0"), 0u);
    EXPECT_EQ(Text(), "{\r\n    \"SIGNAL-DETECT-KR\":true,\r\n    \"SIGNAL-DETECT-1G\":false\r\n}");
    adapter_.ravesk.FailReads(1, 0x4A00, 0xC86A0005);
    adapter_.ravesk.ClearLog();
    EXPECT_EQ(rx_.SetRxPolarity("0", true), 0xC86A0005u);
    // The setter changes one bit of a word it first reads, so a failed read must end it before
    // anything is written.
    EXPECT_TRUE(adapter_.ravesk.writes().empty());
}

TEST_F(RxLinkCtrlRaveskTest, XgmiiLoopbackNeedsBothRegisters)
{
    struct Case {
        u32 first, second;
        // 0xA00 is bits 9 and 11. With 0x800 only bit 11 is set, which counts as off even though
        // bit 17 of the second register is on.
        bool on;
    } const cases[] = {{0xA00, 1u << 17, true}, {0xA00, 0, false}, {0x800, 1u << 17, false}, {0, 1u << 17, false}};
    for (const Case &c : cases) {
        Clear();
        Set(0x4010, c.first);
        Set(0x4E08, c.second);
        EXPECT_EQ(rx_.GetPhyLoopback(), 0u);
        EXPECT_EQ(Text(), std::string("{\r\n    \"XGMII-LOOPBACK\":") + (c.on ? "true" : "false") + "\r\n}");
    }
    // Any kind text switches it; the other bits stay.
    Set(0x4010, 0x1);
    Set(0x4E08, 0x1);
    EXPECT_EQ(rx_.SetPhyLoopback("", true), 0u);
    // Bit 0 survives: 0x1 | 0xA00 = 0xA01 here, and 0x1 | 1 << 17 = 0x20001 in the second
    // register.
    EXPECT_EQ(Reg(0x4010), 0xA01u);
    EXPECT_EQ(Reg(0x4E08), 0x20001u);
    EXPECT_EQ(rx_.SetPhyLoopback("anything", false), 0u);
    EXPECT_EQ(Reg(0x4010), 0x1u);
    EXPECT_EQ(Reg(0x4E08), 0x1u);
    // A failed first write leaves the second register alone.
    adapter_.ravesk.FailWrites(1, 0x4010, 0xC86A0005);
    EXPECT_EQ(rx_.SetPhyLoopback("XGMII", true), 0xC86A0005u);
    EXPECT_EQ(Reg(0x4E08), 0x1u);
}

} // namespace
