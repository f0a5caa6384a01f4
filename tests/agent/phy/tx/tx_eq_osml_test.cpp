// The Quillon PHYs' transmit equaliser against the simulated PHY: forced
// taps written into the byte the lane's speed group names and taken by the
// lane's SerDes on the soft reset, the final taps read back from the SerDes
// with the OSML negation, the QLLN road through the driver, the line-side
// SerDes write, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"
#include "../shell/json_writer_check.h"
#include "quillon_test_support.h"
#include "tests/agent/shell/function_info_capture.h"
#include "tx_eq_osml.h"

namespace {

using zkt::test::MdioWrites;
using zkt::test::W;

class TxEqOsmlTest : public zkt::test::QuillonPhyTest {
protected:
    // Both composed PHY objects; the external type (6 OSML, 10 QLLN) picks one.
    TxEqOsmlTest()
    {
        adapter_.addPhy(new PhyOSML(&adapter_, "OSML"));
        adapter_.addPhy(new PhyQLLN(&adapter_, "QLLN"));
    }
    void Use(u32 type)
    {
        adapter_.externalPhyType = type;
        adapter_.setCurrentPhy(type == 6 ? "OSML" : "QLLN");
        eq_ = adapter_.getCurrentPhy()->getTxEqControl();
    }
    zkt::sim::QuillonPhyModel &phy() { return adapter_.quillon; }
    std::map<std::uint16_t, std::int16_t> &Serdes(unsigned address)
    {
        return phy().Chip().Scpu().Lane(address).tx_eq;
    }
    // The OSML's one lane (line lane 0) at a speed code.
    void LaneAt(u16 speed) { phy().Poke(3, 0xF000, speed); }
    static PHY_PARAM Taps(u8 lane, s8 cm1, s8 c0, s8 c1)
    {
        PHY_PARAM p;
        p.lane = lane;
        p.cm1 = cm1;
        p.c0 = c0;
        p.c1 = c1;
        return p;
    }
    std::string Status() { return adapter_.selectJsonObj(std::string("TX-STATUS"))->GetJsonString(); }
    void ClearStatus() { adapter_.selectJsonObj(std::string("TX-STATUS"))->clear(); }

    TxEqCtrl *eq_ = nullptr;
};

TEST_F(TxEqOsmlTest, ForcedTapsGoToTheSpeedGroupsBytesAndReachTheSerdes)
{
    Use(6);
    struct Case {
        u16 speed;
        unsigned first;  // register of the pre-cursor
        unsigned shift;  // byte used
    } const cases[] = {{3, 0xF214, 8}, {5, 0xF214, 8}, {1, 0xF214, 0}, {4, 0xF217, 8}, {7, 0xF217, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        LaneAt(c.speed);
        for (unsigned reg = 0xF214; reg <= 0xF219; ++reg)
            phy().Poke(3, reg, 0x0303);
        phy().ClearLog();
        EXPECT_EQ(eq_->setTxCoefs(Taps(0, 5, 20, 127)), 0u);
        const u16 other = (u16)(0x03u << (8 - c.shift));
        EXPECT_EQ(phy().Peek(3, c.first), (u16)(other | 5u << c.shift));
        EXPECT_EQ(phy().Peek(3, c.first + 1), (u16)(other | 20u << c.shift));
        EXPECT_EQ(phy().Peek(3, c.first + 2), 0x0303u) << "a tap of 127 is kept";
        // The update bit went up before the lane's soft reset, which took it.
        const MdioWrites writes = phy().Writes();
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes[writes.size() - 2], W(3, 0xF26F, 1));
        EXPECT_EQ(writes.back(), W(3, 0xF000, (u16)(0x8000 | c.speed)));
        EXPECT_EQ(phy().Peek(3, 0xF26F) & 1, 0u);
        EXPECT_EQ(Serdes(5)[0], 5);
        EXPECT_EQ(Serdes(5)[4], 20);
        EXPECT_EQ(Serdes(5)[8], 3);
    }
    // Read back (still at speed code 7) through the SerDes and the forced
    // registers: the OSML reports the outer taps negated.
    ClearStatus();
    phy().Poke(7, 0, 0);
    EXPECT_EQ(eq_->getTxCoefs("0"), 0u);
    EXPECT_EQ(Status(), "{\r\n    \"FINAL-CM1\":-5,\r\n    \"FINAL-C0\":20,\r\n    \"FINAL-C1\":-3,\r\n"
                        "    \"FORCED-CM1\":-5,\r\n    \"FORCED-C0\":20,\r\n    \"FORCED-C1\":-3\r\n}");
    std::string compact;
    EXPECT_EQ(json_check::Parse(Status(), &compact), 0) << "Python's JSON reader takes the text";
}

TEST_F(TxEqOsmlTest, ForcingRefusalsWriteNothing)
{
    Use(6);
    LaneAt(3);
    OutputCapture capture;
    struct Case {
        const char *what;
        PHY_PARAM taps;
        u32 expected;
    } const cases[] = {
        {"cm1 16", Taps(0, 16, 0, 0), 1},        {"c1 16", Taps(0, 0, 0, 16), 1},
        {"c0 24", Taps(0, 0, 24, 0), 1},         {"cm1 -1 is 255", Taps(0, -1, 0, 0), 1},
        {"lane 1", Taps(1, 0, 0, 0), 1},
    };
    for (const Case &c : cases) {
        phy().ClearLog();
        EXPECT_EQ(eq_->setTxCoefs(c.taps), c.expected) << c.what;
        EXPECT_TRUE(phy().Writes().empty()) << c.what;
    }
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 15, 23, 15)), 0u) << "the largest taps";

    // Autonegotiation on the interface's device: no forcing.
    phy().Poke(3, 0, 1u << 12);
    phy().ClearLog();
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 1, 2, 3)), 1u);
    EXPECT_TRUE(phy().Writes().empty());
    phy().Poke(3, 0, 0);

    // A speed code without a register group, found after the tap checks.
    LaneAt(6);
    capture.Clear();
    phy().ClearLog();
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 1, 2, 3)), 1u);
    EXPECT_EQ(capture.Text(), "TXFFE failed.\r\n");
    EXPECT_TRUE(phy().Writes().empty());
    capture.Clear();
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 16, 2, 3)), 1u);
    EXPECT_EQ(capture.Text(), "") << "the taps are checked first";

    // The first read failing answers 8.
    LaneAt(3);
    phy().FailRead(3, 0);
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 1, 2, 3)), 8u);
}

TEST_F(TxEqOsmlTest, FinalTapsOfTheLanesSerdesBySide)
{
    struct Case {
        u32 type;
        bool host;
        const char *lane;
        unsigned serdes;
        const char *final;
    } const cases[] = {
        {6, false, "0", 5, "\"FINAL-CM1\":-4,\r\n    \"FINAL-C0\":20,\r\n    \"FINAL-C1\":-6"},
        {10, false, "2", 7, "\"FINAL-CM1\":4,\r\n    \"FINAL-C0\":20,\r\n    \"FINAL-C1\":6"},
        {10, true, "02", 3, "\"FINAL-CM1\":4,\r\n    \"FINAL-C0\":20,\r\n    \"FINAL-C1\":6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serdes);
        Use(c.type);
        adapter_.phySide = c.host ? 1 : 0;
        Serdes(c.serdes)[0] = 4;
        Serdes(c.serdes)[4] = 20;
        Serdes(c.serdes)[8] = 6;
        // With autonegotiation on, only the final taps, and 0.
        phy().Poke(7, 0, 1u << 12);
        EXPECT_EQ(eq_->getTxCoefs(c.lane), 0u);
        EXPECT_EQ(Status(), std::string("{\r\n    ") + c.final + "\r\n}");
        Serdes(c.serdes).clear();
        ClearStatus();
    }
    ClearStatus();
    // A number beyond 16 bits names no lane: refused, not wrapped to lane 2.
    for (const char *lane : {"", "x", "4", "-1", "65538"})
        EXPECT_EQ(eq_->getTxCoefs(lane), 1u) << lane;
    EXPECT_EQ(Status(), "{\r\n}");
    // 7.0 unreadable: 8, after the final taps.
    phy().FailRead(7, 0);
    EXPECT_EQ(eq_->getTxCoefs("0"), 8u);
    EXPECT_NE(Status().find("FINAL-C1"), std::string::npos);
    EXPECT_EQ(Status().find("FORCED"), std::string::npos);
}

TEST_F(TxEqOsmlTest, LaterAccessFailuresEndWithTheirOwnStatus)
{
    Use(6);
    LaneAt(3);
    const u32 failed = zkt::test::kFailStatus;
    struct Case {
        const char *what;
        bool write;
        unsigned reg;
        u32 expected;
    } const cases[] = {
        {"pre-cursor register unreadable", false, 0xF214, failed},
        {"main register unwritable", true, 0xF215, failed},
        {"update register unreadable", false, 0xF26F, failed},
        {"update register unwritable", true, 0xF26F, failed},
        // The soft reset's own write failing is the driver's refusal.
        {"soft reset refused", true, 0xF000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        phy().ClearFailures();
        if (c.write)
            phy().FailWrite(3, c.reg);
        else
            phy().FailRead(3, c.reg);
        EXPECT_EQ(eq_->setTxCoefs(Taps(0, 5, 20, 3)), c.expected);
    }
    // The forced registers unreadable after the final taps.
    phy().ClearFailures();
    phy().Poke(7, 0, 0);
    phy().FailRead(3, 0xF216);
    EXPECT_EQ(eq_->getTxCoefs("0"), failed);
    EXPECT_NE(Status().find("FINAL-C1"), std::string::npos);
    EXPECT_EQ(Status().find("FORCED"), std::string::npos);
}

// A lane speed without a register group ends the report after the final
// taps with the text and 1; with the SerDes unreachable the final taps are
// not reported and no taps are written back.
TEST_F(TxEqOsmlTest, AnUnreachableSerdesOrSpeedGroupEndsTheOperation)
{
    Use(6);
    OutputCapture capture;
    phy().Poke(7, 0, 0);
    LaneAt(6);
    EXPECT_EQ(eq_->getTxCoefs("0"), 1u);
    EXPECT_EQ(capture.Text(), "TXFFE failed.\r\n");
    EXPECT_NE(Status().find("FINAL-C1"), std::string::npos);
    EXPECT_EQ(Status().find("FORCED"), std::string::npos);

    ClearStatus();
    LaneAt(3);
    phy().FailRead(31, 0xF446); // the SBus window's status word: no SBus access completes
    EXPECT_EQ(eq_->getTxCoefs("0"), 1u);
    EXPECT_EQ(Status(), "{\r\n}");
    Serdes(5)[0] = 4;
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(0, 10, 20, 2)), 1u);
    EXPECT_EQ(Serdes(5)[0], 4) << "nothing written back";
}

TEST_F(TxEqOsmlTest, QllnForcesThroughTheDriverAndPassesItsRefusal)
{
    Use(10);
    adapter_.phySide = 1;
    // The driver places taps by the speed group it configured (0 here: low bytes).
    EXPECT_EQ(eq_->setTxCoefs(Taps(2, 5, 20, 3)), 0u);
    EXPECT_EQ(phy().Peek(4, 0xF314) & 0xFF, 5u);
    EXPECT_EQ(phy().Peek(4, 0xF315) & 0xFF, 20u);
    EXPECT_EQ(phy().Peek(4, 0xF316) & 0xFF, 3u);
    EXPECT_EQ(Serdes(3)[4], 20) << "host lane 2 took the taps on its soft reset";
    // A kept tap of 127 is outside the driver's range: it refuses, and so
    // does the equaliser (the driver's answer is not dropped).
    phy().ClearLog();
    EXPECT_EQ(eq_->setTxCoefs(Taps(2, 127, 20, 3)), 1u);
    EXPECT_TRUE(phy().Writes().empty());
    EXPECT_EQ(eq_->setForceTxCoefs("0", true), 0xC86A0003u);
}

TEST_F(TxEqOsmlTest, SerdesTapsGoToTheLineSideSerdes)
{
    Use(10);
    adapter_.phySide = 1;
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(1, 15, 23, 0)), 1u) << "sum 38";
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(1, 16, 0, 0)), 1u);
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(4, 0, 0, 0)), 1u);
    EXPECT_TRUE(Serdes(6).empty());
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(1, 10, 20, 2)), 0u);
    EXPECT_EQ(Serdes(6)[0], 10);
    EXPECT_EQ(Serdes(6)[4], 20);
    EXPECT_EQ(Serdes(6)[8], 2);
    EXPECT_TRUE(Serdes(2).empty()) << "the host-side SerDes of the lane is untouched";
}

TEST_F(TxEqOsmlTest, OtherExternalTypesAreNotImplemented)
{
    Use(6);
    adapter_.externalPhyType = 7;
    phy().ClearLog();
    EXPECT_EQ(eq_->getTxCoefs("0"), 0xC86A0003u);
    EXPECT_EQ(eq_->setTxCoefs(Taps(0, 1, 2, 3)), 0xC86A0003u);
    EXPECT_EQ(eq_->setSerdesTxCoefs(Taps(0, 1, 2, 3)), 0xC86A0003u);
    EXPECT_EQ(eq_->setForceTxCoefs("0", false), 0xC86A0003u);
    EXPECT_TRUE(phy().Log().empty());
    // Type 10 without a PHY object tagged "QLLN": 1.
    zkt::test::BindingAdapter lone;
    lone.addPhy(new PhyOSML(&lone, "OSML"));
    lone.externalPhyType = 10;
    TxEqCtrl *osml = lone.selectPhy(std::string("OSML"))->getTxEqControl();
    EXPECT_EQ(osml->getTxCoefs("0"), 1u);
    EXPECT_EQ(osml->setTxCoefs(Taps(0, 1, 2, 3)), 1u);
    EXPECT_EQ(osml->setSerdesTxCoefs(Taps(0, 1, 2, 3)), 1u);
}

TEST_F(TxEqOsmlTest, EachVariantRegistersItsStatusWriters)
{
    const size_t before = adapter_.jsonObjList.size();
    TxEqCtrlOSMLInt internal(&adapter_);
    ASSERT_EQ(adapter_.jsonObjList.size(), before + 4);
    const char *tags[] = {"TXEQCTRL", "TX-STATUS", "TX-STATUS", "TX-STATUS"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(adapter_.jsonObjList[before + i]->getTag(), tags[i]);
}

} // namespace
