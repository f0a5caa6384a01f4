// Eye capture of simulated lanes end to end: the NRZ width and height against
// an independent computation from the synthetic eye, the eye file, the row
// geometry and auto-scaling, the dwell clamps, refusals before the lane is
// touched, a cancel from another thread and a six-eye PAM4 capture.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "eye_fixture.h"
#include "python_process.h"
#include "sdal_eye.h"
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class EyeCapture : public SdalLaneTest {
protected:
    void SetUp() override
    {
        SdalLaneTest::SetUp();
        Set("fw-rev", "0x1065");
        Lane(2);
    }
    void Lane(uint design)
    {
        UseDesign(design);
        ASSERT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), 0) << Log();
        Calibrate();
        if (!config_)
            config_ = kelvra_serdes_eye_config_construct(sdal_);
        if (!data_)
            data_ = kelvra_serdes_eye_data_construct(sdal_);
        config_->ec_eye_type = EYE_SIZE;
        config_->ec_x_UI = 1;
        config_->ec_x_resolution = 64;
        config_->ec_y_points = 192;
        config_->ec_y_step_size = 1;
        config_->ec_error_threshold = 30;
        config_->ec_min_dwell_bits = 10000;
        config_->ec_max_dwell_bits = 1000000;
        config_->ec_fast_dynamic = 1;
    }
    // The sim counts the bits of a timer word as the library does.
    void Calibrate()
    {
        ASSERT_EQ(kelvra_serdes_set_error_timer(sdal_, kLane, 1000000), 0);
        Eye().bits_per_word = 1000000 / LaneState().timer_words;
    }
    void TearDown() override
    {
        kelvra_serdes_eye_data_destruct(sdal_, data_);
        kelvra_serdes_eye_config_destruct(sdal_, config_);
        SdalLaneTest::TearDown();
    }
    zkt::sim::SbmEyeService &Eye() { return Scpu().Eye(); }

    Kelvra_serdes_eye_config_t *config_ = nullptr;
    Kelvra_serdes_eye_data_t *data_ = nullptr;
};

TEST_F(EyeCapture, NrzWidthAndHeightMatchTheSyntheticEye)
{
    ASSERT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), 0) << Log();
    const zkt::sim::SyntheticEye &e = Eye().eyes[0];
    PythonProcess python;
    python.interpreter = kSystemPython;
    std::vector<std::string> args;
    for (double v : {e.width, e.sigma_phase, e.height, e.sigma_dac, 30.0, 1000000.0, (double)data_->ed_x_resolution,
                     (double)data_->ed_x_step, 256.0}) {
        std::ostringstream word;
        word << v;
        args.push_back(word.str());
    }
    ASSERT_TRUE(python.Start("eye_capture_model.py", args));
    std::istringstream words(python.ReadLine());
    uint width = 0, height = 0;
    words >> width >> height;
    EXPECT_EQ(python.Wait(), 0);
    // Within one column (1000/64 mUI) and one row (1000/256 mV figure):
    // the edge points' counts are sums of rounded measurements.
    EXPECT_NEAR(data_->ed_width_mUI, width, 16) << Log();
    EXPECT_NEAR(data_->ed_height_mV, height, 4);
    EXPECT_GT(data_->ed_width_mUI, 300u);
    EXPECT_GT(data_->ed_height_mV, 150u);
    EXPECT_STREQ(data_->ed_phase_center_log, "SBM center at phase 0");
    ASSERT_NE(data_->ed_hw_log, nullptr);

    const std::string path = UniqueTempPath("eye_capture");
    ASSERT_EQ(kelvra_serdes_eye_data_write_file(path.c_str(), data_), 0);
    Kelvra_serdes_eye_data_t *back = kelvra_serdes_eye_data_construct(sdal_);
    ASSERT_EQ(kelvra_serdes_eye_data_read_file(sdal_, path.c_str(), back), 0) << Log();
    EXPECT_EQ(back->ed_width_mUI, data_->ed_width_mUI);
    EXPECT_EQ(back->ed_height_mV, data_->ed_height_mV);
    EXPECT_EQ(back->ed_x_points, data_->ed_x_points);
    EXPECT_EQ(back->ed_y_points, data_->ed_y_points);
    const size_t points = (size_t)data_->ed_x_points * data_->ed_y_points;
    EXPECT_EQ(memcmp(back->ed_errorsp, data_->ed_errorsp, points * sizeof(int64_t)), 0);
    EXPECT_EQ(memcmp(back->ed_bitsp, data_->ed_bitsp, points * sizeof(int64_t)), 0);
    EXPECT_EQ(memcmp(back->ed_mission_errors, data_->ed_mission_errors, sizeof back->ed_mission_errors), 0);
    EXPECT_NE(back->ed_hw_log, nullptr);
    kelvra_serdes_eye_data_destruct(sdal_, back);
    std::remove(path.c_str());
}

TEST_F(EyeCapture, RowsFollowTheRequestOrTheEyeEdges)
{
    config_->ec_eye_type = EYE_HEIGHT;
    config_->ec_x_auto_scale = 0;
    // An eye open for DAC 88..168: its edges lie 40 steps from the middle 128.
    Eye().eyes[0].height = 82;
    Eye().eyes[0].sigma_dac = 0.01;
    Eye().eyes[0].center_dac = 1;
    const struct {
        int auto_scale, points, step;
        uint rows, row_step;
    } kCases[] = {
        {0, 192, 1, 192, 1}, {0, 300, 1, 256, 1}, // at most 128 + 127 + 1 rows
        {0, 192, 2, 128, 2}, {1, 192, 1, 93, 1},  // 2 x 40 + 13
    };
    for (const auto &c : kCases) {
        config_->ec_y_auto_scale = c.auto_scale;
        config_->ec_y_points = c.points;
        config_->ec_y_step_size = c.step;
        ASSERT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), 0) << Log();
        EXPECT_EQ(data_->ed_y_points, c.rows) << c.points << "/" << c.step;
        EXPECT_EQ(data_->ed_y_step, c.row_step);
        EXPECT_EQ(data_->ed_y_min, 127 - ((int)c.rows - 1) / 2 * (int)c.row_step);
    }
}

TEST_F(EyeCapture, DwellBoundsAreClamped)
{
    config_->ec_eye_type = EYE_HEIGHT;
    const struct {
        int64_t min, max, ed_min, ed_max;
    } kCases[] = {
        {1000, 1000000, 10000, 1000000}, {1000, 5000, 10000, 10000}, // a maximum below the minimum
        {200000000, 0, 100000000, 200000000},
    };
    for (const auto &c : kCases) {
        config_->ec_min_dwell_bits = c.min;
        config_->ec_max_dwell_bits = c.max;
        ASSERT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), 0) << Log();
        EXPECT_EQ(data_->ed_min_dwell_bits, c.ed_min) << c.min;
        EXPECT_EQ(data_->ed_max_dwell_bits, c.ed_max) << c.max;
    }
}

TEST_F(EyeCapture, RefusalsComeBeforeTheLaneIsTouched)
{
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *message;
    } kCases[] = {
        {"type", [this] { config_->ec_eye_type = 6; },
         "Kelvra_serdes_eye_config_t->ec_eye_type value (6) is out-of-range."},
        {"rclk", [this] { kelvra_serdes_set_rx_data_clock(sdal_, kLane, 3); },
         "Can only capture eye height when rclk is used for data or edge detection."},
        {"rclk height", [this] {
             kelvra_serdes_set_rx_edge_clock(sdal_, kLane, 3);
             config_->ec_eye_type = EYE_HEIGHT;
         },
         "Cannot use SBM acceleration when rclk is used for data or edge detection."},
        {"not ready", [this] { kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 0, 1); },
         "Eye measurement requires that the Rx be enabled and ready."},
        {"old firmware", [this] {
             Set("fw-rev", "0x1048");
             Set("fw-build", "0x2005");
             Lane(2);
         },
         "Eye measurement requires a _xx4x build in pre-0x1049 firmware, current is 0x1048_2005"},
        {"M4 input loopback", [this] {
             Set("fw-rev", "0x1071");
             Lane(5);
             kelvra_serdes_set_rx_input_loopback(sdal_, kLane, 1);
         },
         "Cannot capture eye on CM4 in ILB mode with firmware >= 0x1071."},
    };
    for (const auto &c : kCases) {
        Set("fw-rev", "0x1065");
        Set("fw-build", "0x2045");
        Lane(2);
        c.arrange();
        Mark();
        const auto master_before = Scpu().Interrupts(0xFD).size();
        EXPECT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), -1) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name << "\n" << Log();
        EXPECT_TRUE(ControlOf(0x0A).empty()) << c.name; // the DFE was not paused
        EXPECT_EQ(Scpu().Interrupts(0xFD).size(), master_before) << c.name;
    }
}

TEST_F(EyeCapture, CancelFromAnotherThreadRestoresTheLane)
{
    const int cmp_mode = kelvra_serdes_get_rx_cmp_mode(sdal_, kLane);
    sdal_->scpu_int_timeout = 100000; // the host waits until the results come
    Eye().hold_from = 5;
    std::thread canceller([this] {
        while (!Eye().holding)
            std::this_thread::yield();
        sdal_set_async_cancel_flag(sdal_, 1);
        Eye().released = true;
    });
    Mark();
    const int result = kelvra_serdes_eye_get(sdal_, kLane, config_, data_);
    canceller.join();
    EXPECT_EQ(result, 1) << Log();
    EXPECT_TRUE(Logged("Eye exit due to cancel request.")) << Log();
    EXPECT_FALSE(Logged("Eye abnormal exit."));
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_mode(sdal_, kLane), cmp_mode);
    const Sent dfe = ControlOf(0x0A);
    ASSERT_GE(dfe.size(), 2u);
    EXPECT_NE(dfe.back(), dfe.front()); // paused, then resumed
    EXPECT_LT(Eye().gathers(), 20u);    // the gathering stopped
}

TEST_F(EyeCapture, FailedTimerStillResumesTheDfe)
{
    // A failed first timer write used to return with the DFE left paused;
    // it now ends through the restoring exit.
    Scpu().SetAnswer(kLane, 0x103, 0);
    Mark();
    EXPECT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), -1);
    EXPECT_TRUE(Logged("Eye abnormal exit.")) << Log();
    const Sent dfe = ControlOf(0x0A);
    ASSERT_GE(dfe.size(), 2u) << Log();
    EXPECT_NE(dfe.back(), dfe.front()); // paused, then resumed
}

TEST_F(EyeCapture, DfeThatOutlastsThePauseIsWaitedForOnce)
{
    // An M4 lane in continuous adaptation: the pause restarts the status
    // sequence, and its wait of 200,000 ms (5,001 reads) times out while the
    // words still report tuning. The capture then waits once more: tuning
    // that has stopped by then lets the capture go on; tuning still running
    // ends it before anything is gathered.
    const struct {
        const char *name;
        size_t running_reads;
        int result;
    } kCases[] = {
        {"stops during the second wait", 5001 + 3, 0},
        {"still running after the second wait", 5001 * 2 + 10, -1},
    };
    for (const auto &c : kCases) {
        Lane(5);
        config_->ec_eye_type = EYE_HEIGHT;
        config_->ec_min_dwell_bits = config_->ec_max_dwell_bits = 10000;
        LaneState().tuning = true;
        LaneState().tuning_at = 0;
        LaneState().tuning_words.assign(c.running_reads, 0x41);
        Verbose(0);
        const auto gathers = Eye().gathers();
        EXPECT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), c.result) << c.name << "\n" << Log();
        EXPECT_EQ(Logged("EYE coordination with running DFE failed."), c.result != 0) << c.name;
        if (c.result != 0)
            EXPECT_EQ(Eye().gathers(), gathers) << c.name;
        else
            EXPECT_GT(Eye().gathers(), gathers) << c.name;
        sdal_->return_code = 0;
    }
}

TEST_F(EyeCapture, SixEyePam4FillsBothHalvesAndTheLevels)
{
    Lane(5);
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width_pam(sdal_, kLane, 80, 80, KELVRA_PAM4, KELVRA_PAM4), 0) << Log();
    ASSERT_EQ(kelvra_serdes_get_rx_line_encoding(sdal_, kLane), KELVRA_PAM4);
    Calibrate();
    config_->ec_fast_dynamic = 2;
    ASSERT_EQ(kelvra_serdes_eye_get(sdal_, kLane, config_, data_), 0) << Log();
    EXPECT_EQ(data_->ed_eye_count, 6);
    ASSERT_EQ(data_->ed_x_points, 2u * 65);
    for (int j = 0; j < 6; j++) {
        const int row = data_->ed_hbtc[j].hbtc_data_row;
        const int column = j % 2 ? 65 + 32 : 32; // the centre column of each half
        EXPECT_GT(kelvra_serdes_eye_bits_get(sdal_, data_, column, row), 0) << j;
        EXPECT_GT(data_->ed_mission_bits[j][(j / 2 + 1) * 64], 0) << j; // inside each eye's band
    }
    EXPECT_GT(data_->ed_width_mUI, 0u);
    bool levels = false; // the level statistics of the mission columns
    for (const auto &half : data_->ed_level_mean)
        for (float mean : half)
            levels = levels || mean != 0.0f;
    EXPECT_TRUE(levels);
}

} // namespace
} // namespace zkt::test
