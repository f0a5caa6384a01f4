// Diagnostics on the simulated Quillon PHY: loopbacks of each type and side,
// the packet generator and checker, PRBS patterns and counters, square
// waves, polarity and the transmit FFE with its ranges and sign extension.
#include "qxd_fixture.h"

namespace zkt::test {
namespace {

class QxdDiag : public QxdTest {
protected:
    void SetUp() override { ASSERT_EQ(Init(), QXD_OK); }
    void Select(uint16_t index, uint16_t lane, uint16_t overwrite = 1)
    {
        uint16_t error = 0;
        ASSERT_EQ(qxdSetFixedModeSelection(&dev_, 0, lane, index, overwrite, &error), QXD_OK) << error;
        phy_.ClearLog();
    }
};

TEST_F(QxdDiag, TransmitFfe)
{
    Select(39, 1); // group 4: the high bytes of F217-F219 + 0x80
    for (const auto &bad : std::vector<std::vector<int16_t>>{{-8, 0, 0}, {16, 0, 0}, {0, 32, 0}, {0, -1, 0},
                                                              {0, 0, 32}, {0, 0, -32}}) {
        EXPECT_EQ(qxdSetTxFFE(&dev_, 0, 3, 1, bad[0], bad[1], bad[2], 0), QXD_FAIL);
        EXPECT_TRUE(phy_.Log().empty());
    }
    phy_.Poke(3, 0xF297, 0x0012);
    ASSERT_EQ(qxdSetTxFFE(&dev_, 0, 3, 1, -7, 31, -31, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF297), 0xF912); // the low byte kept
    EXPECT_EQ(phy_.Peek(3, 0xF298), 0x1F00);
    EXPECT_EQ(phy_.Peek(3, 0xF299), 0xE100);
    EXPECT_EQ(phy_.Peek(3, 0xF2EF) & 1, 1); // applied
    int16_t pre = 0, main = 0, post = 0;
    ASSERT_EQ(qxdGetTxFFE(&dev_, 0, 3, 1, &pre, &main, &post), QXD_OK);
    EXPECT_EQ((std::vector<int>{pre, main, post}), (std::vector<int>{-7, 31, -31}));
    // Groups 0 to 2 use the low bytes of F214-F216.
    Select(1, 2);
    phy_.Poke(4, 0xF314, 0xAAF9);
    ASSERT_EQ(qxdGetTxFFE(&dev_, 0, 4, 2, &pre, &main, &post), QXD_OK);
    EXPECT_EQ(pre, -7);
    // With the soft-reset flag the lane is reset after the write.
    phy_.ClearLog();
    ASSERT_EQ(qxdSetTxFFE(&dev_, 0, 4, 2, 1, 2, 3, 1), QXD_OK);
    EXPECT_EQ(Writes().back(), W(4, 0xF002, phy_.Peek(4, 0xF002) | 0x8000));
    // Group 6 has no FFE registers.
    Select(99, 0);
    EXPECT_EQ(qxdSetTxFFE(&dev_, 0, 3, 0, 0, 0, 0, 0), QXD_FAIL);
}

TEST_F(QxdDiag, Polarity)
{
    phy_.Poke(3, 0xF28B, 0xFFFF);
    ASSERT_EQ(qxdSetTxPolarity(&dev_, 0, 3, 1, 0, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF28B), 0xEFFF);
    ASSERT_EQ(qxdSetTxPolarity(&dev_, 0, 3, 1, 1, 0), QXD_OK);
    uint16_t value = 0;
    ASSERT_EQ(qxdGetTxPolarity(&dev_, 0, 3, 1, &value), QXD_OK);
    EXPECT_EQ(value, 1);
    phy_.Poke(4, 0xF20B, 0);
    ASSERT_EQ(qxdSetRxPolarity(&dev_, 0, 4, 0, 1, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(4, 0xF20B), 0xA800);
    ASSERT_EQ(qxdGetRxPolarity(&dev_, 0, 4, 0, &value), QXD_OK);
    EXPECT_EQ(value, 1);
    phy_.ClearLog();
    EXPECT_EQ(qxdSetTxPolarity(&dev_, 0, 5, 0, 1, 0), QXD_FAIL);
    EXPECT_EQ(qxdSetTxPolarity(&dev_, 0, 3, 4, 1, 0), QXD_FAIL);
    EXPECT_EQ(qxdSetTxPolarity(&dev_, 0, 3, 0, 2, 0), QXD_FAIL);
    EXPECT_EQ(qxdSetTxPolarity(&dev_, 1, 3, 0, 1, 0), QXD_FAIL);
    EXPECT_TRUE(phy_.Log().empty());
}

TEST_F(QxdDiag, PrbsPatternsAndCounters)
{
    ASSERT_EQ(qxdSetHostSidePRBSPattern(&dev_, 0, 2, 14, 1, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(4, 0xF120) & 0xF, 14);
    EXPECT_EQ(phy_.Peek(4, 0xF12A), 0x0303);
    EXPECT_EQ(phy_.Peek(4, 0xF12B), 0x0303);
    ASSERT_EQ(qxdSetLineSidePRBSPattern(&dev_, 0, 0, 15, 5, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF10A), 0xFCCF);
    EXPECT_EQ(phy_.Peek(3, 0xF10B), 0x0330);
    // Square wave 5 fails after the pattern nibble was written.
    phy_.ClearLog();
    EXPECT_EQ(qxdSetLineSidePRBSPattern(&dev_, 0, 1, 15, 4, 5), QXD_FAIL);
    EXPECT_EQ(Writes(), (WriteList{W(3, 0xF110, 15)}));
    EXPECT_EQ(qxdSetLineSidePRBSPattern(&dev_, 0, 1, 14, 3, 0), QXD_FAIL);

    ASSERT_EQ(qxdSetPRBSEnableTxRx(&dev_, 0, 3, 1, 1, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF110) & 0x30, 0x20);
    ASSERT_EQ(qxdPRBSCounterReset(&dev_, 0, 3, 1), QXD_OK);
    ASSERT_EQ(qxdSetPRBSClearOnRead(&dev_, 0, 3, 1, 1), QXD_OK);
    ASSERT_EQ(qxdSetPRBSWaitForLock(&dev_, 0, 3, 1, 1), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF110), 0x20EE); // pattern 14 kept
    phy_.Poke(3, 0xF110, 0x0100);
    uint16_t locked = 0;
    ASSERT_EQ(qxdGetPRBSLocked(&dev_, 0, 3, 1, &locked), QXD_OK);
    EXPECT_EQ(locked, 1);
    const uint16_t words[9] = {0x1111, 0x2222, 0x0003, 4, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 9; i++)
        phy_.Poke(3, 0xF111 + i, words[i]);
    uint64_t a = 9, b = 9, c = 9;
    ASSERT_EQ(qxdGetPRBSCounts(&dev_, 0, 3, 1, &a, &b, &c), QXD_OK);
    EXPECT_EQ(a, 0x000322221111ull);
    EXPECT_EQ(b, 4u);
    EXPECT_EQ(c, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(qxdGetPRBSCounts(&dev_, 0, 3, 4, &a, &b, &c), QXD_FAIL);
    EXPECT_EQ(a, 0u);
}

TEST_F(QxdDiag, SquareWaveThroughTheWindow)
{
    phy_.ClearLog();
    ASSERT_EQ(qxdSetSquareWave(&dev_, 0, 4, 1, 2), QXD_OK);
    WriteList expected = {W(31, 0xF441, 0x21), W(31, 0xF442, 0x0203)};
    for (std::uint16_t low : {0x0000, 0x03FF, 0x03FF, 0x03FF, 0x03FF}) {
        const std::uint16_t high = low ? 0x19 : 0x18;
        expected.insert(expected.end(), {W(31, 0xF445, high), W(31, 0xF444, low), W(31, 0xF440, 0), W(31, 0xF443, 1)});
    }
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(phy_.Chip().Peek(2, 3) >> 16, 0x19u);
    phy_.ClearLog();
    ASSERT_EQ(qxdSetSquareWave(&dev_, 0, 3, 3, 1), QXD_OK);
    EXPECT_EQ(Writes()[1], W(31, 0xF442, 0x0803)); // line lane 3: SerDes 8
}

TEST_F(QxdDiag, PacketGeneratorAndChecker)
{
    Select(49, 0); // 40G host over a 25G line: a rate-matched pair
    uint16_t base = 0;
    ASSERT_EQ(qxdGetPktGenRegOffset(&dev_, 0, 4, 0, &base), QXD_OK);
    EXPECT_EQ(base, 0x0F10);
    ASSERT_EQ(qxdGetPktGenRegOffset(&dev_, 0, 3, 0, &base), QXD_OK);
    EXPECT_EQ(base, 0x1F10);
    ASSERT_EQ(qxdConfigurePktGeneratorChecker(&dev_, 0, 4, 0, 1, 1, 5, 1, 0x12345678, 3, 100, 1, 12), QXD_OK);
    EXPECT_EQ(phy_.Peek(4, 0x9010), 0x8004);
    EXPECT_EQ(phy_.Peek(4, 0x9011), 0x0058);
    EXPECT_EQ(phy_.Peek(4, 0x9012), 0x5678);
    EXPECT_EQ(phy_.Peek(4, 0x9013), 0x1234);
    EXPECT_EQ(phy_.Peek(4, 0x9016), 3);
    EXPECT_EQ(phy_.Peek(4, 0x9017), 100);
    EXPECT_EQ(phy_.Peek(4, 0x9018), 0x800C);
    phy_.ClearLog();
    for (uint16_t pattern : {1, 12})
        EXPECT_EQ(qxdConfigurePktGeneratorChecker(&dev_, 0, 4, 0, 0, 0, pattern, 0, 0, 0, 0, 0, 0), QXD_FAIL);
    for (uint16_t length : {6, 7})
        EXPECT_EQ(qxdConfigurePktGeneratorChecker(&dev_, 0, 4, 0, 0, 0, 0, 0, 0, length, 0, 0, 0), QXD_FAIL);
    EXPECT_TRUE(phy_.Log().empty());

    // Enabling the generator of a rate-matched pair sets 4.904D bit 15 first.
    ASSERT_EQ(qxdEnablePktGeneratorChecker(&dev_, 0, 4, 0, 1, 1), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(4, 0x904D, 0x8000), W(4, 0x9010, 0x8007)}));
    phy_.ClearLog();
    ASSERT_EQ(qxdEnablePktGeneratorChecker(&dev_, 0, 4, 0, 0, 1), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(4, 0x9010, 0x8005), W(4, 0x904D, 0)}));
    phy_.ClearLog();
    ASSERT_EQ(qxdPktGeneratorCounterReset(&dev_, 0, 4, 0), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(4, 0x9010, 0x8045), W(4, 0x9010, 0x8005)}));

    for (int i = 0; i < 15; i++)
        phy_.Poke(4, 0x901B + i, (uint16_t)(i + 1));
    uint64_t first = 9, second = 9;
    ASSERT_EQ(qxdPktGeneratorGetCounter(&dev_, 0, 4, 0, 1, &first, &second), QXD_OK);
    EXPECT_EQ(first, 0x0009'0008'0007ull);
    EXPECT_EQ(second, 0x000C'000B'000Aull);
    ASSERT_EQ(qxdPktGeneratorGetCounter(&dev_, 0, 4, 0, 2, &first, &second), QXD_OK);
    EXPECT_EQ(first, 0x000F'000E'000Dull);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(qxdPktGeneratorGetCounter(&dev_, 0, 4, 0, 3, &first, &second), QXD_FAIL);
}

TEST_F(QxdDiag, Loopbacks)
{
    // Repeater lanes have no loopbacks; unknown types fail.
    Select(129, 1);
    EXPECT_EQ(qxdSetHostLoopback(&dev_, 0, 1, 1, 1), QXD_FAIL);
    EXPECT_TRUE(phy_.Log().empty());

    Select(8, 1); // 10G with autonegotiation on both sides
    EXPECT_EQ(qxdSetHostLoopback(&dev_, 0, 1, 4, 1), QXD_FAIL);
    ASSERT_EQ(qxdSetHostLoopback(&dev_, 0, 1, 1, 1), QXD_OK);
    EXPECT_EQ(phy_.Peek(4, 0xF010), 0x2000);
    // Deep PCS with autonegotiation: A bit 12 off, the mode register without
    // bit 4 and with bit 15, then PCS bit 14.
    phy_.Poke(3, 0xF001, 0x0031);
    phy_.Poke(7, 0x0200, 0x1000);
    phy_.ClearLog();
    ASSERT_EQ(qxdSetHostLoopback(&dev_, 0, 1, 2, 1), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(7, 0x0200, 0), W(3, 0xF001, 0x8021), W(3, 0x2200, phy_.Peek(3, 0x2200))}));
    EXPECT_EQ(phy_.Peek(3, 0x2200) & 0x4000, 0x4000);
    // Disabling at 10G: the hold word, PCS bit 14 off, the mode kick, then
    // autonegotiation back.
    phy_.ClearLog();
    ASSERT_EQ(qxdSetHostLoopback(&dev_, 0, 1, 2, 0), QXD_OK);
    const WriteList off = Writes();
    ASSERT_GE(off.size(), 5u);
    EXPECT_EQ(off.front(), W(3, 0xF0C4, 0x003F));
    EXPECT_EQ(off[3], W(3, 0xF0C4, 0));
    EXPECT_EQ(phy_.Peek(3, 0x2200) & 0x4000, 0);
    EXPECT_EQ(phy_.Peek(7, 0x0200) & 0x1000, 0x1000);
    EXPECT_EQ(phy_.Peek(3, 0xF001) & 0x8010, 0x8010);

    // 100G PMA loopback on the line: P = 1.1000 bit 0 and Q = 7.9001 bit 10.
    Select(125, 0);
    ASSERT_EQ(qxdSetLineLoopback(&dev_, 0, 0, 3, 1), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(1, 0x1000, 1), W(7, 0x9001, 0x0400)}));
    phy_.ClearLog();
    ASSERT_EQ(qxdSetLineLoopback(&dev_, 0, 0, 3, 0), QXD_OK);
    EXPECT_EQ(Writes(), (WriteList{W(4, 0xF070, 0x2001), W(4, 0xF06E, 0x0FC0), W(4, 0xF0D8, 0xF800),
                                   W(4, 0xF0CF, 0xC000), W(1, 0x1000, 0), W(4, 0xF000, phy_.Peek(4, 0xF000) | 0x8000),
                                   W(4, 0xF070, 0), W(4, 0xF06E, 0), W(4, 0xF0D8, 0), W(4, 0xF0CF, 0),
                                   W(7, 0x9001, 0)}));
    // Other values do nothing.
    phy_.ClearLog();
    EXPECT_EQ(qxdSetDeepPMALoopback100G(&dev_, 0, 3, 1, 2), QXD_OK);
    EXPECT_TRUE(phy_.Log().empty());

    // A rate-matched shallow line loopback: F0C0 to 14, and 7 with the FIFO pulse when off.
    Select(49, 0);
    ASSERT_EQ(qxdSetLineLoopback(&dev_, 0, 0, 1, 1), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF0C0) >> 12, 14);
    phy_.ClearLog();
    ASSERT_EQ(qxdSetLineLoopback(&dev_, 0, 0, 1, 0), QXD_OK);
    EXPECT_EQ(phy_.Peek(3, 0xF0C0) >> 12, 7);
    const WriteList pulse = Writes();
    EXPECT_EQ(pulse[pulse.size() - 2], W(31, 0xF602, 3));
    EXPECT_EQ(pulse.back(), W(31, 0xF602, 0));
}

} // namespace
} // namespace zkt::test
