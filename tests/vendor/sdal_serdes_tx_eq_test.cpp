// Transmit equalisation on simulated lanes: the write sequences per design,
// the deep post-cursor split written back into the caller's record, reads for
// old and new firmware and the slew register.
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class SdalSerdesTxEq : public SdalLaneTest {};

Kelvra_serdes_tx_eq_t Taps(short pre, short atten, short post, short slew = 0)
{
    Kelvra_serdes_tx_eq_t rec;
    kelvra_serdes_tx_eq_init(&rec);
    rec.pre = pre;
    rec.atten = atten;
    rec.post = post;
    rec.slew = slew;
    return rec;
}

TEST_F(SdalSerdesTxEq, WriteSequencesPerDesign)
{
    Kelvra_serdes_tx_eq_t halves = Taps(0, 0, 0);
    halves.pre_lsb = halves.pre_msb = 3;
    halves.atten_lsb = 4;
    halves.atten_msb = 5;
    halves.post_lsb = halves.post_msb = -1;
    halves.vert = 2;
    halves.t2 = 1;
    Kelvra_serdes_tx_eq_t amp = Taps(1, 2, 3, 1);
    amp.amp = 9;
    const struct {
        const char *name;
        uint sdrev;
        Kelvra_serdes_tx_eq_t rec;
        Sent sent;
    } kCases[] = {
        {"equal taps: one common write", 2, Taps(5, 5, 5, 2), {{0x15, 0xC005}}},
        {"unequal taps", 1, Taps(1, 2, -3), {{0x15, 0xC000}, {0x15, 0x80FD}, {0x15, 0x4002}, {0x15, 0x0001}}},
        {"start marker and amplitude", 4, amp, {{0x15, 0xF000}, {0x15, 0x8003}, {0x15, 0x4002}, {0x15, 0x0001}, {0x15, 0x7009}}},
        {"halves with t2", 5, halves,
         {{0x15, 0xC202}, {0x15, 0x0203}, {0x15, 0x5204}, {0x15, 0x6205}, {0x15, 0x82FF}}},
        {"clear then five taps", 6, Taps(1, 2, 25),
         {{0x15, 0xC000}, {0x15, 0x8000}, {0x15, 0x4000}, {0x15, 0x0000}, {0x15, 0x3000},
          {0x15, 0x0001}, {0x15, 0x4002}, {0x15, 0x8019}, {0x15, 0xC000}, {0x15, 0x3000}}},
    };
    for (auto c : kCases) {
        SCOPED_TRACE(c.name);
        UseDesign(c.sdrev);
        EXPECT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &c.rec), 0) << Log();
        EXPECT_EQ(Control(), c.sent);
    }
    UseDesign(2);
    Kelvra_serdes_tx_eq_t slewed = Taps(5, 5, 5, 2);
    kelvra_serdes_set_tx_eq(sdal_, kLane, &slewed);
    EXPECT_EQ(GetEsb(2, 0xE5) & 3, 2);
}

TEST_F(SdalSerdesTxEq, DeepPostCursorSplitsPostIntoPre2)
{
    Set("fw-rev", "0x1090"); // 144: deep post-cursor firmware
    UseDesign(7);            // a process-B M4 lane
    ASSERT_EQ(kelvra_serdes_tx_eq_deep_post_enable(sdal_, kLane, 1), 1) << Log();
    EXPECT_EQ(kelvra_serdes_tx_eq_deep_post_active(sdal_, kLane), 1);
    EXPECT_EQ(kelvra_serdes_tx_eq_deep_post_selected(sdal_, kLane), 1);
    const struct {
        short post, sent_post, pre2;
    } kCases[] = {{25, 18, 7}, {-3, -4, 1}, {-20, -18, -2}, {6, 6, 0}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.post);
        Kelvra_serdes_tx_eq_t rec = Taps(0, 1, c.post);
        Mark();
        EXPECT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &rec), 0) << Log();
        EXPECT_EQ(rec.post, c.sent_post);
        EXPECT_EQ(rec.pre2, c.pre2);
        const Sent sent = Control();
        ASSERT_EQ(sent.size(), 10u);
        EXPECT_EQ(sent[7], (std::pair<std::uint32_t, std::uint32_t>{0x15, 0x8000u | ((uint)c.sent_post & 0xFF)}));
        EXPECT_EQ(sent[8], (std::pair<std::uint32_t, std::uint32_t>{0x15, 0xC000u | ((uint)c.pre2 & 0xFF)}));
        // Reading folds pre2 back into post.
        Kelvra_serdes_tx_eq_t back;
        EXPECT_EQ(kelvra_serdes_get_tx_eq(sdal_, kLane, &back), 0);
        EXPECT_EQ(back.post, c.post);
        EXPECT_EQ(back.pre2, 0);
    }
    // A design-6 lane is not process B: no split.
    UseDesign(6);
    Kelvra_serdes_tx_eq_t rec = Taps(0, 1, 25);
    EXPECT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &rec), 0);
    EXPECT_EQ(rec.post, 25);
    EXPECT_EQ(kelvra_serdes_tx_eq_deep_post_enable(sdal_, kLane, 1), 0);
}

TEST_F(SdalSerdesTxEq, OldFirmwareReadsOneWord)
{
    Set("fw-rev", "0x1042");
    UseDesign(2);
    LaneState().tx_eq[0] = 3;
    LaneState().tx_eq[4] = 17;
    LaneState().tx_eq[8] = 9;
    SetEsb(2, 0xE5, 0x1);
    Kelvra_serdes_tx_eq_t rec = Taps(7, 7, 7);
    EXPECT_EQ(kelvra_serdes_get_tx_eq(sdal_, kLane, &rec), 0) << Log();
    EXPECT_EQ(Control(), (Sent{{0x15, 0x100}}));
    EXPECT_EQ(rec.pre, 3);
    EXPECT_EQ(rec.atten, 17);
    EXPECT_EQ(rec.post, 9);
    EXPECT_EQ(rec.slew, 1);
}

TEST_F(SdalSerdesTxEq, NewFirmwareReadsEachField)
{
    UseDesign(4);
    Kelvra_serdes_tx_eq_t rec = Taps(2, 11, -5, 3);
    rec.amp = 20;
    ASSERT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &rec), 0) << Log();
    Kelvra_serdes_tx_eq_t back;
    EXPECT_EQ(kelvra_serdes_get_tx_eq(sdal_, kLane, &back), 0);
    EXPECT_EQ(back.pre, 2);
    EXPECT_EQ(back.atten, 11);
    EXPECT_EQ(back.post, -5);
    EXPECT_EQ(back.amp, 20);
    EXPECT_EQ(back.slew, 3);
}

TEST_F(SdalSerdesTxEq, FailuresAfterTheTaps)
{
    UseDesign(1);
    Verbose(0);
    Kelvra_serdes_tx_eq_t rec = Taps(1, 2, 3, 4);
    EXPECT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &rec), -1);
    EXPECT_EQ(ControlOf(0x15).size(), 4u) << "the taps are written first";
    EXPECT_TRUE(Logged("Incorrect return value of Interrupt 0x15 for: slew = 4")) << Log();

    UseDesign(2);
    Scpu().SetAnswer(kLane, 0x15, 0x99);
    rec = Taps(1, 2, 3);
    EXPECT_EQ(kelvra_serdes_set_tx_eq(sdal_, kLane, &rec), -1);
    EXPECT_EQ(ControlOf(0x15).size(), 1u) << "the first bad reply stops the sequence";
    EXPECT_TRUE(Logged("Incorrect return value of Interrupt 0x15 for: pre=1, atten=2, post=3.")) << Log();
}

} // namespace
} // namespace zkt::test
