// Eye gathering over the simulated SBus master: result decoding, the
// block-by-block gather with time-outs, stalls and missed blocks, column
// clipping, the next dwell of a point, dwelling on a point and the edge
// search.
#include <memory>
#include <vector>

#include "sdal_eye.h"
#include "sdal_eye_gather.h"
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class EyeGather : public SdalLaneTest {
protected:
    void SetUp() override
    {
        SdalLaneTest::SetUp();
        Set("fw-rev", "0x1065"); // no DAC start correction on plain SerDes
        UseDesign(2);
        data_ = kelvra_serdes_eye_data_construct(sdal_);
        data_->ed_error_threshold = 30;
        data_->ed_min_dwell_bits = 10000;
        data_->ed_max_dwell_bits = 1000000;
        data_->ed_y_mission_points = 256;
        data_->ed_y_mission_step = 1;
        data_->ed_eye_count = 1;
        data_->ed_dc_balance = 0.5f;
        eye_state_init(&state_, sdal_, kLane, data_);
        // The sim counts the bits of a timer word as the library does.
        ASSERT_EQ(eye_set_error_timer(&state_, 1000000), 0) << Log();
        Eye().bits_per_word = 1000000 / LaneState().timer_words;
        ASSERT_EQ(eye_set_error_timer(&state_, 10000), 0);
        eye_sbm_int(&state_, 0x1000 | kLane);
    }
    void TearDown() override
    {
        kelvra_serdes_eye_data_destruct(sdal_, data_);
        SdalLaneTest::TearDown();
    }
    zkt::sim::SbmEyeService &Eye() { return Scpu().Eye(); }
    // The words of interrupt 0x2F the SBus master served after the lane select.
    std::vector<std::uint32_t> SbmWords()
    {
        std::vector<std::uint32_t> words;
        for (std::uint32_t i : Scpu().Interrupts(0xFD))
            if (i >> 16 == 0x2F && (i & 0xF000) != 0x1000)
                words.push_back(i & 0xFFFF);
        return words;
    }

    Kelvra_serdes_eye_data_t *data_ = nullptr;
    eye_state_t state_{};
};

TEST_F(EyeGather, EntriesDecodeAsPlainFloatingOrTimedOut)
{
    const struct {
        uint entry;
        int64_t errors;
        uint timeouts;
    } kCases[] = {
        {0x0000, 0, 0},      {0x1ABC, 0x1ABC, 0}, {0x1FFF, 0x1FFF, 0},
        {0x2ABC, 0x3578, 0}, // (0xABC | 0x1000) << 1
        {0xF123, (int64_t)0x1123 << 14, 0}, {0xFFFF, 4000000000LL, 1},
    };
    for (const auto &c : kCases) {
        uint timeouts = 0;
        EXPECT_EQ(sbm_eye_decode_entry(c.entry, &timeouts), c.errors) << std::hex << c.entry;
        EXPECT_EQ(timeouts, c.timeouts) << std::hex << c.entry;
    }
    // The service's encoding reads back within its mantissa's precision.
    for (std::uint64_t e : {0ull, 8191ull, 8192ull, 0x3578ull, 123456789ull}) {
        const int64_t back = sbm_eye_decode_entry(zkt::sim::SbmEyeService::Encode(e), nullptr);
        EXPECT_LE((std::uint64_t)back, e);
        EXPECT_GT((double)back, (double)e * (1 - 1.0 / 4096) - 1) << e;
    }
}

TEST_F(EyeGather, MissionColumnGathersEveryRowAndCountsTimedOutBlocks)
{
    Eye().timeouts = {4, 5, 6, 7};
    int entries = 0;
    ASSERT_TRUE(eye_gather_column_x(&state_, 0, 0, -1, 0, 256, &entries)) << Log();
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(state_.timeouts, 4u);
    for (int y = 0; y < 256; y++) {
        EXPECT_EQ(data_->ed_mission_bits[0][y], 10000) << y;
        const std::int64_t want =
            y >= 4 && y < 8 ? 4000000000LL
                            : sbm_eye_decode_entry(zkt::sim::SbmEyeService::Encode(Eye().ErrorsAt(0, 0, y - 127, 10000)),
                                                   nullptr);
        EXPECT_EQ(data_->ed_mission_errors[0][y], want) << y;
    }
    EXPECT_EQ(SbmWords(), (std::vector<std::uint32_t>{0x2000 | (-127 & 0xFFF), 0x3000 | 256, 0x4001, 0xC000}));
}

TEST_F(EyeGather, ColumnRowsStartInsideTheDacRange)
{
    data_->ed_y_points = 20;
    data_->ed_x_points = 1;
    data_->ed_y_step = 1;
    data_->ed_y_min = -10; // rows 0-9 lie below DAC 0
    ASSERT_EQ(allocate_eye_arrays(sdal_, data_), 0);
    ASSERT_TRUE(eye_gather_column_x(&state_, 5, 0, 0, 0, 20, nullptr)) << Log();
    for (int y = 0; y < 20; y++)
        EXPECT_EQ(data_->ed_bitsp[y], y < 10 ? 0 : 10000) << y;
    EXPECT_EQ(SbmWords(), (std::vector<std::uint32_t>{0x2000 | (-127 & 0xFFF), 0x3000 | 10, 0x4001, 0xB005}));
}

TEST_F(EyeGather, StalledServiceTimesOutOnTheVirtualClock)
{
    Eye().stall = true;
    const u64 before = Ns();
    int64_t errors[4] = {};
    EXPECT_FALSE(sbm_eye_gather_data(&state_, 0xC000, nullptr, errors, 1, 4));
    EXPECT_TRUE(Logged("Timeout waiting for SBM eye data.")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
    // 200 polls 1 ms apart, then 250 polls 10 ms apart.
    EXPECT_EQ((Ns() - before) / 1000000, 200u + 2500u);
}

// On the virtual clock the lane counts every point's dwell at its bit rate,
// so a gather lasts as long as its points' dwells, whatever the host polls:
// the host sees each block of four once its points are counted, the first
// 50 polls at once and then 1 ms apart.
TEST_F(EyeGather, GathersTakeTheirPointsDwellOnTheVirtualClock)
{
    const struct {
        int64_t dwell;
        std::uint64_t rate;
        uint points;
        u64 ms;
    } kCases[] = {
        {1000000, 1000000000, 12, 12},   // 1 ms a point: three blocks of 4 ms
        {1000000, 1000000000, 6, 6},     // the last block holds two points
        {2500000, 1000000000, 8, 20},    // 2.5 ms a point: blocks at 10 and 20 ms
        {5000000, 250000000, 4, 80},     // a slower lane: 20 ms a point
    };
    Eye().clock = &clock_;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.points);
        ASSERT_EQ(eye_set_error_timer(&state_, c.dwell), 0);
        Eye().bits_per_word = (std::uint64_t)c.dwell / LaneState().timer_words;
        Eye().bits_per_second = c.rate;
        std::vector<int64_t> bits(c.points), errors(c.points);
        eye_sbm_int(&state_, 0x3000 | c.points);
        const u64 before = Ns();
        ASSERT_TRUE(sbm_eye_gather_data(&state_, 0xC000, bits.data(), errors.data(), 1, c.points)) << Log();
        EXPECT_EQ((Ns() - before) / 1000000, c.ms);
        EXPECT_EQ(Eye().gather_ns() / 1000000, c.ms);
        EXPECT_EQ(bits.back(), c.dwell) << "every point counted its dwell";
    }
    // Without a clock the results are there at once.
    Eye().clock = nullptr;
    const u64 before = Ns();
    int64_t errors[4] = {};
    ASSERT_TRUE(sbm_eye_gather_data(&state_, 0xC000, nullptr, errors, 1, 4)) << Log();
    EXPECT_EQ((Ns() - before) / 1000000, 0u);
}

TEST_F(EyeGather, BlocksTheHostMissedRepeatTheLatestBlock)
{
    // A missed point takes the latest block's entry at its own place in the
    // block (its point number mod 4). Row gathers store with a stride of the
    // grid's rows, so the array index mod 4 would pick one entry for every
    // point of an even stride; the point number is what matches the block.
    for (const int stride : {1, 6, 64}) {
        SCOPED_TRACE(stride);
        state_.timeouts = 0;
        Eye().burst = true;
        Eye().timeouts = {9}; // shows in the last block, position 1
        std::vector<int64_t> bits(12 * stride), errors(12 * stride);
        sbm_set_dac_start(&state_, -6);
        eye_sbm_int(&state_, 0x3000 | 12);
        eye_sbm_int(&state_, 0x4001);
        ASSERT_TRUE(sbm_eye_gather_data(&state_, 0xC000, bits.data(), errors.data(), stride, 12)) << Log();
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(bits[i * stride], 10000) << i;
            EXPECT_EQ(errors[i * stride], errors[(8 + i % 4) * stride]) << i;
        }
        for (int f = 0; f < 12 * stride; f++) {
            if (f % stride != 0) {
                EXPECT_EQ(bits[f] | errors[f], 0) << f;
            } // between the strides nothing is touched
        }
        EXPECT_EQ(errors[1 * stride], 4000000000LL);
        EXPECT_NE(errors[0], errors[1 * stride]);
        EXPECT_EQ(state_.timeouts, 1u); // decoded once, repeated by position
    }
}

TEST_F(EyeGather, NextDwellStepsByErrorsThenBoundsRoundsAndCaps)
{
    const struct {
        int64_t dwell, errors, bits, min, max, want;
    } kCases[] = {
        {10000, 0, 10000, 10000, 1000000000, 2000000}, // x200
        {10000, 1, 10000, 10000, 1000000000, 400000},  // x40
        {10000, 6, 10000, 10000, 1000000000, 100000},  // x10
        {10000, 20, 10000, 10000, 1000000000, 20000},  // x2
        {10000, 25, 10000, 10000, 1000000000, 10000},  // x1
        {10000, 25, 50, 10000, 1000000000, 10000},     // raised to the minimum
        {10000, 0, 1000000, 10000, 1000033, 40},       // remaining bits, rounded up to 20
        {10000, 25, 10000, 10001, 1000000000, 10020},  // the minimum rounded up to 20
        {1000000, 0, 1000000, 10000, 10000000000LL, 100000000}, // capped
    };
    for (const auto &c : kCases) {
        state_.dwell = c.dwell;
        state_.threshold = 30;
        data_->ed_min_dwell_bits = c.min;
        data_->ed_max_dwell_bits = c.max;
        EXPECT_EQ(eye_next_dwell(&state_, c.errors, c.bits), c.want) << c.errors << " " << c.bits;
    }
}

TEST_F(EyeGather, DwellOnlyOnOpenPointsUntilTheMaximum)
{
    eye_gather_info_t info;
    eye_gather_info_init(&state_, 0, &info);
    data_->ed_mission_errors[0][127] = 31; // above the threshold: left alone
    data_->ed_mission_bits[0][127] = 10000;
    EXPECT_TRUE(eye_dynamic_dwell_bit(&state_, 0, -1, 127, &info));
    EXPECT_TRUE(SbmWords().empty());
    EXPECT_EQ(data_->ed_mission_bits[0][127], 10000);

    data_->ed_mission_errors[0][127] = 0; // the eye's centre stays open
    EXPECT_TRUE(eye_dynamic_dwell_bit(&state_, 0, -1, 127, &info)) << Log();
    EXPECT_EQ(data_->ed_mission_bits[0][127], 1000000);
    EXPECT_EQ(data_->ed_mission_errors[0][127], 0);
    EXPECT_EQ(state_.dwell, 990000);

    sdal_set_async_cancel_flag(sdal_, 1); // a cancel stops before measuring
    data_->ed_mission_bits[0][100] = 10000;
    EXPECT_FALSE(eye_dynamic_dwell_bit(&state_, 0, -1, 100, &info));
    EXPECT_EQ(data_->ed_mission_bits[0][100], 10000);
}

TEST_F(EyeGather, EdgeSearchInterpolatesAndNeverDividesByZero)
{
    // The synthetic eye (height 80, noise 3 steps) reaches 30 errors in
    // 10,000 bits 3 x Qinv(0.003) = 8.24 steps inside its edges at +-40.
    const double inside = 3 * kelvra_qfuncinv(0.003);
    EXPECT_NEAR(find_edge(&state_, 128, 256, 30), 127 + 40 - inside, 1.0);
    EXPECT_NEAR(find_edge(&state_, 128, 0, 30), 127 - 40 + inside, 1.0);

    // No read moves a count off the threshold: the start comes back.
    const std::size_t words = SbmWords().size();
    EXPECT_EQ(find_edge(&state_, 10, 11, 30), 10.0f); // a one-step range reads nothing
    EXPECT_EQ(SbmWords().size(), words);
    sdal_set_async_cancel_flag(sdal_, 1);
    EXPECT_EQ(find_edge(&state_, 128, 256, 30), 128.0f);
}

TEST_F(EyeGather, DebugGatherLogsEveryPointWithItsCoordinates)
{
    const struct {
        uint command;
        const char *first, *last;
    } kCases[] = {
        {0xA000 | 5, "BER[ -20,   5] = ", "BER[  10,   5] = "},       // a row: running phase, fixed DAC
        {0xB000 | (-3 & 0xFFF), "BER[  -3, -20] = ", "BER[  -3,  10] = "}, // a column: fixed phase, running DAC
        {0xC000, "BER[  -1,   0] = ", "BER[  -1,   3] = "},
    };
    for (const auto &c : kCases) {
        sdal_log_clear(sdal_);
        ASSERT_EQ(sbm_eye_gather(sdal_, kLane, 10000, -20, 4, 10, c.command, 0), 0) << Log();
        EXPECT_TRUE(Logged(c.first)) << Log();
        EXPECT_TRUE(Logged(c.last)) << Log();
        EXPECT_TRUE(Logged("EYE_GATHER(SBus")) << Log();
        EXPECT_TRUE(Logged("SBM Phase center: 0")) << Log();
    }
    const auto words = Scpu().Interrupts(0xFD);
    EXPECT_EQ(words.back(), 0x2F0026u); // the current phase read ends it
}

} // namespace
} // namespace zkt::test
