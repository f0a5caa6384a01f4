// Link state on the simulated Quillon PHY: autonegotiation results and
// Clause 37, PCS link status latched low in its three layouts, repeater link
// status from signal detect and DSP lock, PCS faults, the interrupt
// registers by speed group, the global interrupt, the rate-matching FIFO and
// the inter-packet gap.
#include "qxd_fixture.h"

namespace zkt::test {
namespace {

class QxdLink : public QxdTest {
protected:
    void SetUp() override { ASSERT_EQ(Init(), QXD_OK); }
    void Select(uint16_t index, uint16_t lane, uint16_t overwrite = 1)
    {
        uint16_t error = 0;
        ASSERT_EQ(qxdSetFixedModeSelection(&dev_, 0, lane, index, overwrite, &error), QXD_OK) << error;
    }
};

TEST_F(QxdLink, AutonegotiationReads)
{
    phy_.Poke(7, 0x1230, 0x00A5);
    uint16_t value = 0;
    ASSERT_EQ(qxdGetAutoNegResolution(&dev_, 0, 4, 1, &value), QXD_OK);
    EXPECT_EQ(value, 0x00A4);
    EXPECT_EQ(qxdGetAutoNegResolution(&dev_, 0, 5, 1, &value), QXD_FAIL);
    // Completion: bit 5 of A+1, lane 0 while a multi-lane mode is in force.
    phy_.Poke(7, 0x0201, 0x20);
    ASSERT_EQ(qxdAutoNegCheckComplete(&dev_, 0, 3, 1, &value), QXD_OK);
    EXPECT_EQ(value, 1);
    // Nothing at the far end, so lane 0 does not complete of itself.
    std::string error;
    ASSERT_TRUE(phy_.Configure("link-partner", "no", &error)) << error;
    Select(125, 0);
    ASSERT_EQ(qxdAutoNegCheckComplete(&dev_, 0, 3, 1, &value), QXD_OK);
    EXPECT_EQ(value, 0);

    // Clause 37: the pair per side, side 5 both; enable 0 only the control.
    const struct {
        uint16_t side, enable;
        WriteList writes;
    } kCases[] = {
        {3, 1, {W(3, 0x3200, 0x1140), W(3, 0x3204, 0x0020)}},
        {5, 1, {W(3, 0x3200, 0x1140), W(3, 0x3204, 0x0020), W(4, 0x3200, 0x1140), W(4, 0x3204, 0x0020)}},
        {4, 0, {W(4, 0x3200, 0x0140)}},
        {4, 2, {}},
        {6, 1, {}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.side << "/" << c.enable);
        phy_.ClearLog();
        EXPECT_EQ(qxdCL37AutoNeg(&dev_, 0, c.side, 1, 1, c.enable), c.writes.empty() ? QXD_FAIL : QXD_OK);
        EXPECT_EQ(Writes(), c.writes);
    }
    EXPECT_EQ(qxdCL37AutoNeg(&dev_, 0, 3, 1, 2, 1), QXD_FAIL);
}

TEST_F(QxdLink, PcsLinkStatusLatchedLow)
{
    Select(4, 1);        // 10G on lane 1: status at S.2201
    Select(8, 2, 0);     // and lane 2: S.2401
    for (uint16_t mmd : {3, 4}) {
        phy_.Poke(mmd, 0x2201, 4);
        phy_.Poke(mmd, 0x2401, 4);
    }
    phy_.Latch(3, 0x2401, 0); // the line of lane 2 dropped since the last read
    uint16_t current = 9, latched = 9, detail[16] = {};
    ASSERT_EQ(qxdCheckLinkStatus(&dev_, 0, 1, 1, &current, &latched, detail), QXD_OK);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(latched, 1);
    EXPECT_EQ((std::vector<int>{detail[1], detail[5], detail[9], detail[13]}), (std::vector<int>{1, 1, 1, 1}));
    // Over all lanes (lane 0 asked): lane 2's drop shows as latched only.
    ASSERT_EQ(qxdCheckLinkStatus(&dev_, 0, 1, 1, &current, &latched, detail), QXD_OK);
    std::fill(detail, detail + 16, 7);
    EXPECT_EQ(qxdReadPCSLinkStatus(&dev_, 0, 0, 0, &current, &latched, detail), QXD_OK);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(latched, 0);
    EXPECT_EQ(detail[14], 0); // line latched of lane 2
    EXPECT_EQ(detail[10], 1);
    EXPECT_EQ(detail[0], 7);  // lane 0 not configured
    EXPECT_EQ(qxdReadPCSLinkStatus(&dev_, 0, 1, 0, &current, &latched, detail), QXD_FAIL);
    // A lane that is not configured, or another port.
    EXPECT_EQ(qxdCheckLinkStatus(&dev_, 0, 3, 1, &current, &latched, detail), QXD_FAIL);
    EXPECT_EQ(qxdCheckLinkStatus(&dev_, 1, 1, 1, &current, &latched, detail), QXD_FAIL);

    // Multi-lane: host and line of the one block.
    Select(125, 0);
    phy_.Poke(3, 0x0001, 4);
    phy_.Poke(4, 0x0001, 0);
    ASSERT_EQ(qxdCheckLinkStatus(&dev_, 0, 0, 0, &current, &latched, detail), QXD_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ((std::vector<int>{detail[0], detail[1], detail[2], detail[3]}), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(QxdLink, RepeaterLinkStatusFromSignalDetectAndLock)
{
    Select(129, 2); // 4/4 repeater on lane 2
    phy_.Poke(4, 0xF201 + 2 * 0x80, 0xA0);
    phy_.Poke(3, 0xF201 + 2 * 0x80, 0x80); // signal but no DSP lock
    uint16_t current = 9, latched = 9, detail[16] = {};
    ASSERT_EQ(qxdCheckLinkStatus(&dev_, 0, 2, 1, &current, &latched, detail), QXD_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(latched, 0);
    EXPECT_EQ(detail[2], 1);
    EXPECT_EQ(detail[6], 0);
    uint16_t detect = 0, lock = 0;
    ASSERT_EQ(qxdGetSerdesSignalDetectAndDspLock(&dev_, 0, 3, 2, &detect, &lock), QXD_OK);
    EXPECT_EQ(detect, 1);
    EXPECT_EQ(lock, 0);
    // Interrupts and faults need a PCS lane.
    uint16_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(qxdGetInterruptStatus(&dev_, 0, 3, 2, &a, &b, &c, &d), QXD_FAIL);
    EXPECT_EQ(qxdGetPcsFaultStatus(&dev_, 0, 3, 2, &a, &b, &c, &d), QXD_FAIL);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(QxdLink, FaultsAndInterruptsBySpeedGroup)
{
    Select(39, 1); // 25G LR on lane 1: group 4
    phy_.Poke(3, 0x2208, 0x0800);
    phy_.Latch(3, 0x2208, 0x0C00);
    uint16_t tx = 0, rx = 0, ltx = 0, lrx = 0;
    ASSERT_EQ(qxdGetPcsFaultStatus(&dev_, 0, 3, 1, &tx, &rx, &ltx, &lrx), QXD_OK);
    EXPECT_EQ((std::vector<int>{tx, rx, ltx, lrx}), (std::vector<int>{1, 0, 1, 0}));

    ASSERT_EQ(qxdSetInterruptEnable(&dev_, 0, 4, 1, 0x1234, 0x5678), QXD_OK);
    EXPECT_EQ(phy_.Peek(4, 0xA200), 0x1234);
    phy_.Poke(4, 0xA201, 0x0001);
    phy_.Latch(4, 0xA201, 0x0003);
    uint16_t l1 = 9, c1 = 9, l2 = 9, c2 = 9;
    ASSERT_EQ(qxdGetInterruptStatus(&dev_, 0, 4, 1, &l1, &c1, &l2, &c2), QXD_OK);
    EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{3, 1, 0, 0}));

    // Group 7: two registers of each kind.
    Select(125, 0);
    ASSERT_EQ(qxdSetInterruptEnable(&dev_, 0, 3, 0, 0x11, 0x22), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0x8001), 0x11);
    EXPECT_EQ(phy_.Peek(3, 0x8002), 0x22);
    phy_.Poke(3, 0x8003, 5);
    phy_.Poke(3, 0x8004, 6);
    ASSERT_EQ(qxdGetInterruptStatus(&dev_, 0, 3, 0, &l1, &c1, &l2, &c2), QXD_OK);
    EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{5, 5, 6, 6}));
    phy_.Poke(3, 0x8005, 7);
    phy_.Poke(3, 0x8006, 8);
    ASSERT_EQ(qxdGetRealtimeStatus(&dev_, 0, 3, 0, &l1, &l2), QXD_OK);
    EXPECT_EQ((std::vector<int>{l1, l2}), (std::vector<int>{7, 8}));
    ASSERT_EQ(qxdGetInterruptEnable(&dev_, 0, 3, 0, &l1, &l2), QXD_OK);
    EXPECT_EQ((std::vector<int>{l1, l2}), (std::vector<int>{0x11, 0x22}));

    ASSERT_EQ(qxdSetGlobalInterruptCntl(&dev_, 0, 0x0F), QXD_OK);
    EXPECT_EQ(phy_.Peek(31, 0xF421), 0x0F);
    phy_.Poke(31, 0xF420, 0x8001);
    ASSERT_EQ(qxdGetGlobalInterruptStatus(&dev_, 0, &l1), QXD_OK);
    EXPECT_EQ(l1, 0x8001);
    EXPECT_EQ(qxdGetGlobalInterruptStatus(&dev_, 3, &l1), QXD_FAIL);
}

TEST_F(QxdLink, RateMatchingFifoAndGap)
{
    phy_.Poke(31, 0xF604, 0xF800);
    ASSERT_EQ(qxdSetRmFifoCntl(&dev_, 0, 100, 50, 2047, 7), QXD_OK);
    EXPECT_EQ(phy_.Peek(31, 0xF604), 0xF800 | 50);
    uint16_t t[4] = {};
    ASSERT_EQ(qxdGetRmFifoCntl(&dev_, 0, &t[0], &t[1], &t[2], &t[3]), QXD_OK);
    EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3]}), (std::vector<int>{100, 50, 2047, 7}));
    phy_.ClearLog();
    EXPECT_EQ(qxdSetRmFifoCntl(&dev_, 0, 49, 50, 1, 1), QXD_FAIL);   // threshold 1 below threshold 2
    EXPECT_EQ(qxdSetRmFifoCntl(&dev_, 0, 100, 50, 2048, 1), QXD_FAIL); // beyond 11 bits
    EXPECT_TRUE(phy_.Log().empty());

    phy_.Poke(31, 0xF646, 12);
    uint16_t count = 0;
    ASSERT_EQ(qxdGetRmFifoPktDropCntr(&dev_, 0, 1, &count), QXD_OK);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(phy_.Peek(31, 0xF646), 0);
    ASSERT_EQ(qxdSetRmFifoInterruptEnable(&dev_, 0, 0xFFFF), QXD_OK);
    EXPECT_EQ(phy_.Peek(31, 0xF60D), 0x1FFF);

    // Gap: the second mode 1 ignores the length, even out of range.
    ASSERT_EQ(qxdSetIPGMode(&dev_, 0, 2, 1, 99), QXD_OK);
    uint16_t mode = 0, mode2 = 0, length = 0;
    ASSERT_EQ(qxdGetIPGMode(&dev_, 0, &mode, &mode2, &length), QXD_OK);
    EXPECT_EQ((std::vector<int>{mode, mode2, length}), (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(qxdSetIPGMode(&dev_, 0, 1, 0, 12), QXD_OK);
    EXPECT_EQ(phy_.Peek(31, 0xF600), 0x4C);
    EXPECT_EQ(qxdSetIPGMode(&dev_, 0, 1, 0, 7), QXD_FAIL);
    EXPECT_EQ(qxdSetIPGMode(&dev_, 0, 3, 0, 12), QXD_FAIL);
}

} // namespace
} // namespace zkt::test
