// Eye-capture configuration and eye-data records: defaults, the arrays and
// their accessors with the out-of-range values, the eye-type names and the
// default analogue supply.
#include <cstring>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

using EyeRecords = EyeTest;

TEST_F(EyeRecords, FreshConfigurationHasTheDefaults)
{
    Kelvra_serdes_eye_config_t *config = kelvra_serdes_eye_config_construct(sdal_);
    // Stops here on null, because the checks below dereference the record.
    ASSERT_NE(config, nullptr);
    // 4 is the value that the name "full" converts to in the eye-type table below.
    EXPECT_EQ(config->ec_eye_type, 4);
    EXPECT_EQ(config->ec_cmp_mode, 0x100);
    EXPECT_EQ(config->ec_min_dwell_bits, 5000000);
    EXPECT_EQ(config->ec_max_dwell_bits, 200000000);
    EXPECT_EQ(config->ec_fast_dynamic, 2);
    EXPECT_EQ(config->ec_error_threshold, 30);
    EXPECT_EQ(config->ec_x_UI, 1);
    EXPECT_EQ(config->ec_x_resolution, 64);
    EXPECT_EQ(config->ec_y_points, 129);
    EXPECT_EQ(config->ec_y_step_size, 1);
    EXPECT_EQ(config->ec_x_auto_scale, 1);
    EXPECT_EQ(config->ec_y_auto_scale, 1);
    EXPECT_EQ(config->ec_dc_balance, 0.0f);
    EXPECT_EQ(config->ec_trans_density, 0.0f);
    EXPECT_EQ(config->ec_avdd, 0.0f);
    EXPECT_EQ(config->ec_y_center_point, 0);
    EXPECT_EQ(config->ec_mean_eye, 0);
    EXPECT_EQ(config->ec_mean_threshold, 0);
    EXPECT_EQ(config->ec_center_options, 0);
    kelvra_serdes_eye_config_destruct(sdal_, config);
}

TEST_F(EyeRecords, FreshDataRecordHasNoBathtubRowsAndNoArrays)
{
    // 512 stands for no row: the highest row used in the mission arrays here is 511, and the
    // formatter returns null for it.
    for (const Kelvra_serdes_eye_hbtc_t &hbtc : data_->ed_hbtc)
        EXPECT_EQ(hbtc.hbtc_data_row, 512);
    EXPECT_EQ(data_->ed_errorsp, nullptr);
    EXPECT_EQ(data_->ed_qvalp, nullptr);
    EXPECT_EQ(data_->ed_eye_count, 0);
    EXPECT_EQ(data_->ed_combined_ber, 0.0);
    // So no horizontal bathtub prints for it.
    EXPECT_EQ(kelvra_serdes_eye_hbtc_format(&data_->ed_hbtc[0]), nullptr);
}

TEST_F(EyeRecords, ArraysAreColumnMajorAndZeroed)
{
    // Three columns of four rows, so the arrays hold 12 points.
    Grid(3, 4);
    // The mission counts are separate from the grid arrays, and the second allocation must clear
    // them too.
    data_->ed_mission_bits[5][511] = 7;
    ASSERT_EQ(allocate_eye_arrays(sdal_, data_), 0); // a second allocation clears again
    EXPECT_EQ(data_->ed_mission_bits[5][511], 0);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(data_->ed_bitsp[i], 0);
    // Point (2, 1) sits at x * rows + y = 2 * 4 + 1 = 9. An accessor that went row by row would
    // look at 1 * 3 + 2 = 5 and miss it. The four values differ, so a read from the wrong array
    // shows as well.
    data_->ed_errorsp[2 * 4 + 1] = 11;
    data_->ed_bitsp[2 * 4 + 1] = 1000;
    data_->ed_gradp[2 * 4 + 1] = 0.25f;
    data_->ed_qvalp[2 * 4 + 1] = 3.5f;
    EXPECT_EQ(kelvra_serdes_eye_errors_get(sdal_, data_, 2, 1), 11);
    EXPECT_EQ(kelvra_serdes_eye_bits_get(sdal_, data_, 2, 1), 1000);
    EXPECT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, 2, 1), 0.25f);
    EXPECT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, 2, 1), 3.5f);
    // Reads inside the grid leave the return code alone.
    EXPECT_EQ(sdal_->return_code, 0);
}

TEST_F(EyeRecords, AccessorsOutOfRange)
{
    Grid(3, 4);
    // The first two cases are one past the last column and one past the last row; the others have
    // a negative x or y.
    const struct {
        int x, y;
    } outside[] = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {-7, 2}};
    for (const auto &at : outside) {
        // Clearing the log for each case ensures that the array names found below come from this
        // case's reads.
        sdal_log_clear(sdal_);
        // Errors lower the return code, so it is compared with its value before the three reads
        // and need not start at 0.
        const int before = sdal_->return_code;
        EXPECT_EQ(kelvra_serdes_eye_errors_get(sdal_, data_, at.x, at.y), -2);
        EXPECT_EQ(kelvra_serdes_eye_bits_get(sdal_, data_, at.x, at.y), -2);
        EXPECT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, at.x, at.y), -2.0f);
        EXPECT_LT(sdal_->return_code, before);
        for (const char *array : {"ed_errorsp", "ed_bitsp", "ed_gradp"})
            EXPECT_NE(Log().find(array), std::string::npos) << Log();
    }
    // The mission road is taken only for y up to 511.
    sdal_log_clear(sdal_);
    // A negative x selects mission data, but y = 600 is too large for that, so the call ends in
    // the range check of the grid array. The answer is -100 and not -2 as in the other accessors:
    // the built-in inverse returns values from -12 to 12, so -2 could be a real Q.
    EXPECT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, -1, 600), -100.0f);
    EXPECT_NE(Log().find("ed_qvalp"), std::string::npos);
    EXPECT_NE(Log().find("3 x 4"), std::string::npos) << Log();
    EXPECT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, 7, 1), -100.0f);
    // Without a handle nothing is reported, and nothing outside is read either.
    EXPECT_EQ(kelvra_serdes_eye_qval_get(nullptr, data_, 70000, 1), -100.0f);
}

TEST_F(EyeRecords, MissionQValueComesFromTheCounts)
{
    Grid(3, 4);
    // Column x = -1 - eye addresses the mission data, so the -3 used below reads eye 2. Row 300 is
    // valid although the grid has only 4 rows.
    data_->ed_mission_errors[2][300] = 500;
    data_->ed_mission_bits[2][300] = 1000000;
    // At density 0.5 the rate is 500 / (1000000 * 0.5) = 0.001, which is a Q of about 3.09.
    EXPECT_FLOAT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, -3, 300),
                    (float)kelvra_qfuncinv(kelvra_calc_BER(500, 1000000, 0.5f)));
    EXPECT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, -3, 301), 0.0f); // not measured
    EXPECT_EQ(sdal_->return_code, 0);
}

TEST(EyeTypeNames, ToAndFromText)
{
    // Case does not matter and the EYE_ prefix may be left out. SIZE and CROSS share the value 0,
    // so converting 0 back gives EYE_SIZE for both.
    const struct {
        const char *text;
        int value;
    } names[] = {{"EYE_SIZE", 0}, {"EYE_CROSS", 0}, {"eye_height", 2}, {"HEIGHT", 2}, {"EYE_WIDTH", 3},
                 {"full", 4},     {"EYE_VDUAL", 1}, {"DVOS", 5},       {"cross", 0}};
    for (const auto &row : names) {
        // Reset for each row, so that a result left from the row before cannot pass.
        int value = -1;
        EXPECT_TRUE(sdal_str_to_eye_type(row.text, &value)) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
    int value = -1;
    // The prefix can be dropped only as a whole: "EYE" names no type, and "_SIZE" keeps a stray
    // underscore.
    EXPECT_FALSE(sdal_str_to_eye_type("EYE", &value));
    EXPECT_FALSE(sdal_str_to_eye_type("_SIZE", &value));
    EXPECT_STREQ(sdal_eye_type_to_str(0), "EYE_SIZE");
    EXPECT_STREQ(sdal_eye_type_to_str(2), "EYE_HEIGHT");
    EXPECT_STREQ(sdal_eye_type_to_str(1), "EYE_VDUAL");
    EXPECT_STREQ(sdal_eye_type_to_str(9), "unknown");
}

TEST_F(EyeRecords, DefaultSupplyByDesign)
{
    // Both inputs matter: design 3 gives 0.8 on PROCESS_B but 0.9 on PROCESS_F. Designs 0, 1, 4
    // and 9 give 1.0 in these rows.
    const struct {
        uint sdrev, process;
        float volts;
    } table[] = {{3, PROCESS_B, 0.8f}, {3, PROCESS_F, 0.9f}, {2, PROCESS_B, 0.9f}, {10, PROCESS_E, 0.9f},
                 {5, PROCESS_F, 1.2f}, {6, PROCESS_F, 1.1f}, {7, PROCESS_B, 1.1f}, {1, PROCESS_F, 1.0f},
                 {4, PROCESS_F, 1.0f}, {9, PROCESS_B, 1.0f}, {0, 0, 1.0f}};
    for (const auto &row : table)
        EXPECT_EQ(kelvra_serdes_eye_default_avdd_for(row.sdrev, row.process), row.volts) << row.sdrev;
    // Through the handle: the design comes from the discovered IP type and process.
    const uint lane = kelvra_make_addr3(0, 0, 3);
    // The discovery results are filled in by hand. ip_type is indexed by the same three numbers as
    // the lane address, process_id by the first alone.
    sdal_->chips = 1;
    sdal_->ip_type[0][0][3] = 22; // a design-3 lane
    sdal_->process_id[0] = PROCESS_F;
    EXPECT_EQ(kelvra_serdes_eye_get_default_avdd(sdal_, lane), 0.9f);
    // Only the process changes here, so the new answer shows that the supply is worked out again
    // on each call.
    sdal_->process_id[0] = PROCESS_B;
    EXPECT_EQ(kelvra_serdes_eye_get_default_avdd(sdal_, lane), 0.8f);
    sdal_->ip_type[0][0][3] = 21; // design 7 on this process
    EXPECT_EQ(kelvra_serdes_eye_get_default_avdd(sdal_, lane), 1.1f);
    // The same lane now takes a third design, and the result must match the table's row for design
    // 10 on PROCESS_E.
    sdal_->ip_type[0][0][3] = 1;
    sdal_->process_id[0] = PROCESS_E; // design 10
    EXPECT_EQ(kelvra_serdes_eye_get_default_avdd(sdal_, lane), 0.9f);
}

} // namespace
} // namespace zkt::test
