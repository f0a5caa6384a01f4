// Derived eye values on synthetic eyes of a known Gaussian model (jitter, eye
// width, noise, height and levels against the model's analytic values, the
// fits against numpy), and the rules of the derivation on small grids.
#include <cmath>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

using EyeDerived = EyeTest;

double ModelValue(std::map<std::string, double> &model, int eye, const char *name)
{
    return model["eye" + std::to_string(eye) + "." + name];
}

// The vertical side is Gaussian on both models: noise, levels and height
// come back within rounding of the counts.
void ExpectVerticalMatches(const Kelvra_serdes_eye_vbtc_t &v, std::map<std::string, double> &model, int eye)
{
    SCOPED_TRACE("eye " + std::to_string(eye));
    const double noise = ModelValue(model, eye, "noise");
    EXPECT_NEAR(v.vbtc_top_rn_rms, noise, 0.02 * noise);
    EXPECT_NEAR(v.vbtc_bottom_rn_rms, noise, 0.02 * noise);
    EXPECT_NEAR(v.vbtc_top_vsig, ModelValue(model, eye, "high"), 0.5);
    EXPECT_NEAR(v.vbtc_bottom_vsig, ModelValue(model, eye, "low"), 0.5);
    EXPECT_NEAR(v.vbtc_top_vmean, ModelValue(model, eye, "high"), 0.5);
    EXPECT_NEAR(v.vbtc_bottom_vmean, ModelValue(model, eye, "low"), 0.5);
    EXPECT_NEAR(v.vbtc_height[5], ModelValue(model, eye, "height12"), 1.5);
    EXPECT_GT(v.vbtc_top_rsq, 0.999);
    EXPECT_GT(v.vbtc_bottom_rsq, 0.999);
    EXPECT_LT(v.vbtc_top_inv_slope, 0);
    EXPECT_GT(v.vbtc_bottom_inv_slope, 0);
}

TEST_F(EyeDerived, NrzEyeMatchesTheModel)
{
    auto model = ReadSynthetic("nrz");
    ASSERT_EQ(data_->ed_eye_count, 1);
    const Kelvra_serdes_eye_hbtc_t &h = data_->ed_hbtc[0];
    // Single-Dirac edges make the Q of each side exactly linear: the fits
    // give back the model within the Q approximation and the count rounding.
    const double rj = ModelValue(model, 0, "rj");
    EXPECT_NEAR(h.hbtc_left_rj_rms, rj, 0.02 * rj);
    EXPECT_NEAR(h.hbtc_right_rj_rms, rj, 0.02 * rj);
    EXPECT_NEAR(h.hbtc_dj_pp, ModelValue(model, 0, "dj"), 3.0);
    EXPECT_NEAR(h.hbtc_width[5], ModelValue(model, 0, "width12"), 3.0);
    EXPECT_NEAR(h.hbtc_left_x_intercept, -500 + ModelValue(model, 0, "dj") / 2, 2.0);
    EXPECT_NEAR(h.hbtc_right_x_intercept, 500 - ModelValue(model, 0, "dj") / 2, 2.0);
    EXPECT_GT(h.hbtc_left_slope, 0);
    EXPECT_LT(h.hbtc_right_slope, 0);
    EXPECT_GE(h.hbtc_left_points, 3u);
    EXPECT_GE(h.hbtc_right_points, 3u);
    for (int k = 1; k < 8; k++)
        EXPECT_LT(h.hbtc_width[k], h.hbtc_width[k - 1]); // lower BER, narrower eye
    ExpectVerticalMatches(data_->ed_vbtc[0], model, 0);
    EXPECT_NEAR(data_->ed_level_mean[0][1], ModelValue(model, 0, "high"), 0.5);
    EXPECT_NEAR(data_->ed_level_mean[0][0], ModelValue(model, 0, "low"), 0.5);
    EXPECT_LT(data_->ed_level_dn[0][1], 1.0);
    // A wide-open centre extrapolates past the cap: capped Q, the cap's BER.
    EXPECT_FLOAT_EQ(data_->ed_combined_q, 13.310803f);
    EXPECT_DOUBLE_EQ(data_->ed_combined_ber, kelvra_qfunc(13.310803413391113));
    EXPECT_EQ(data_->ed_combined_lsb_ber, 0.0);
}

TEST_F(EyeDerived, SixEyePam4MatchesTheModel)
{
    auto model = ReadSynthetic("pam4");
    ASSERT_EQ(data_->ed_eye_count, 6);
    for (int j = 0; j < 6; j++) {
        SCOPED_TRACE("eye " + std::to_string(j));
        const Kelvra_serdes_eye_hbtc_t &h = data_->ed_hbtc[j];
        EXPECT_EQ(h.hbtc_data_row, (int)ModelValue(model, j, "row"));
        // Dual-Dirac edges: the half-weight tails bend the Q lines, so the
        // fitted RJ reads up to a fifth high and DJ up to 25 mUI low, while
        // the width at 1e-12 stays within 2% of the UI.
        const double rj = ModelValue(model, j, "rj");
        EXPECT_NEAR(h.hbtc_left_rj_rms, rj * 1.1, 0.1 * rj);
        EXPECT_NEAR(h.hbtc_right_rj_rms, rj * 1.1, 0.1 * rj);
        EXPECT_NEAR(h.hbtc_dj_pp, ModelValue(model, j, "dj") - 12.5, 12.5);
        EXPECT_NEAR(h.hbtc_width[5], ModelValue(model, j, "width12"), 20.0);
        // Odd eyes are fitted in the right half of the grid.
        const uint half = data_->ed_x_points / 2;
        EXPECT_EQ(h.hbtc_left_index > half, (j & 1) == 1);
        EXPECT_EQ(h.hbtc_right_index > half, (j & 1) == 1);
        ExpectVerticalMatches(data_->ed_vbtc[j], model, j);
    }
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s ? "odd" : "even");
        const double levels[4] = {ModelValue(model, s, "low"), ModelValue(model, 2 + s, "low"), ModelValue(model, 4 + s, "low"),
                                  ModelValue(model, 4 + s, "high")};
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(data_->ed_level_mean[s][k], levels[k], 0.5) << k;
        const double comp = 20 * std::log10(3 * (levels[2] - levels[1]) / (levels[3] - levels[0]));
        EXPECT_NEAR(data_->ed_level_comp[s], comp, 0.02);
        // Where adjacent eyes share a level, the gap between their fitted
        // level positions is the level's noise spread, here next to none.
        EXPECT_LT(data_->ed_level_dn[s][1], 1.0);
    }
    // The combined BER: middle eyes weigh twice, the outer four alone give the LSB value.
    double sum = 0, outer = 0;
    for (int j = 0; j < 6; j++) {
        const int column = kelvra_serdes_eye_center_column(data_, j);
        const double b = kelvra_qfunc(kelvra_serdes_eye_qval_get(sdal_, data_, column, data_->ed_hbtc[j].hbtc_data_row));
        sum += (j == 2 || j == 3) ? 2 * b : b;
        outer += (j == 2 || j == 3) ? 0 : b;
    }
    EXPECT_DOUBLE_EQ(data_->ed_combined_ber, sum / 8);
    EXPECT_DOUBLE_EQ(data_->ed_combined_lsb_ber, outer / 4);
    EXPECT_FLOAT_EQ(data_->ed_combined_q, (float)kelvra_qfuncinv(data_->ed_combined_ber));
}

// Runs numpy's polyfit over the points; slope, intercept and R².
Kelvra_eye_fit_t NumpyFit(const std::vector<Kelvra_eye_point_t> &points)
{
    std::vector<std::string> args;
    for (const Kelvra_eye_point_t &p : points) {
        char arg[64];
        snprintf(arg, sizeof arg, "%.17g,%.17g", p.x, p.y);
        args.push_back(arg);
    }
    PythonProcess python;
    python.interpreter = kSystemPython;
    Kelvra_eye_fit_t fit = {0, 0, -1};
    if (!python.Start("eye_polyfit.py", args))
        return fit;
    std::istringstream words(python.ReadLine());
    words >> fit.slope >> fit.intercept >> fit.rsq;
    EXPECT_EQ(python.Wait(), 0);
    return fit;
}

// The first count measured points from start, one column or row at a time.
std::vector<Kelvra_eye_point_t> HorizontalPoints(const Kelvra_serdes_eye_data_t *data, int row, int start, int step,
                                                 uint count, double density)
{
    std::vector<Kelvra_eye_point_t> points;
    for (int x = start; points.size() < count && x >= 0 && x < (int)data->ed_x_points; x += step) {
        const size_t at = (size_t)x * data->ed_y_points + row;
        if (data->ed_bitsp[at] <= 0)
            continue;
        points.push_back({mui_from_index(data, x),
                          kelvra_qfuncinv(kelvra_calc_BER(data->ed_errorsp[at], data->ed_bitsp[at], (float)density))});
    }
    return points;
}

std::vector<Kelvra_eye_point_t> MissionPoints(const Kelvra_serdes_eye_data_t *data, int eye, int start, int step, uint count)
{
    std::vector<Kelvra_eye_point_t> points;
    const int mid = ((int)data->ed_y_mission_points - 1) / 2;
    for (int y = start; points.size() < count && y >= 0 && y < (int)data->ed_y_mission_points; y += step) {
        const double ber =
            kelvra_calc_BER(data->ed_mission_errors[eye][y], data->ed_mission_bits[eye][y], data->ed_dc_balance);
        points.push_back({(y - mid) * (double)data->ed_y_mission_step * data->ed_dac_scale, kelvra_qfuncinv(ber)});
    }
    return points;
}

TEST_F(EyeDerived, ChosenFitPointsAgreeWithNumpy)
{
    for (const char *kind : {"nrz", "pam4"}) {
        ReadSynthetic(kind);
        const int eye = data_->ed_eye_count - 1; // an odd eye of six: the right half
        SCOPED_TRACE(kind);
        const Kelvra_serdes_eye_hbtc_t &h = data_->ed_hbtc[eye];
        const Kelvra_eye_fit_t left = NumpyFit(
            HorizontalPoints(data_, h.hbtc_data_row, (int)h.hbtc_left_index, -1, h.hbtc_left_points, h.hbtc_trans_density));
        EXPECT_NEAR(h.hbtc_left_slope, 1000 * left.slope, 1e-4 * std::fabs(1000 * left.slope));
        EXPECT_NEAR(h.hbtc_left_intercept, left.intercept, 1e-4 * std::fabs(left.intercept) + 1e-5);
        EXPECT_NEAR(h.hbtc_left_rsq, left.rsq, 1e-6);
        const Kelvra_eye_fit_t right = NumpyFit(HorizontalPoints(data_, h.hbtc_data_row, (int)h.hbtc_right_index, 1,
                                                                 h.hbtc_right_points, h.hbtc_trans_density));
        EXPECT_NEAR(h.hbtc_right_slope, 1000 * right.slope, 1e-4 * std::fabs(1000 * right.slope));
        EXPECT_NEAR(h.hbtc_right_intercept, right.intercept, 1e-4 * std::fabs(right.intercept) + 1e-5);
        EXPECT_NEAR(h.hbtc_right_rsq, right.rsq, 1e-6);

        const Kelvra_serdes_eye_vbtc_t &v = data_->ed_vbtc[eye];
        const Kelvra_eye_fit_t top = NumpyFit(MissionPoints(data_, eye, (int)v.vbtc_top_index, 1, v.vbtc_top_points));
        EXPECT_NEAR(v.vbtc_top_inv_slope, 1 / top.slope, 1e-4 * std::fabs(1 / top.slope));
        EXPECT_NEAR(v.vbtc_top_intercept, top.intercept, 1e-4 * std::fabs(top.intercept));
        EXPECT_NEAR(v.vbtc_top_rsq, top.rsq, 1e-6);
        const Kelvra_eye_fit_t bottom =
            NumpyFit(MissionPoints(data_, eye, (int)v.vbtc_bottom_index, -1, v.vbtc_bottom_points));
        EXPECT_NEAR(v.vbtc_bottom_inv_slope, 1 / bottom.slope, 1e-4 * std::fabs(1 / bottom.slope));
        EXPECT_NEAR(v.vbtc_bottom_intercept, bottom.intercept, 1e-4 * std::fabs(bottom.intercept));
        EXPECT_NEAR(v.vbtc_bottom_rsq, bottom.rsq, 1e-6);
    }
}

TEST_F(EyeDerived, FewerThanThreeFitPointsMeanInsufficientData)
{
    ReadSynthetic("nrz");
    Kelvra_serdes_eye_hbtc_t &h = data_->ed_hbtc[0];
    const int row = h.hbtc_data_row;
    // Only the left start and the UI edge stay measured on the left: two points.
    for (int x = 1; x < (int)h.hbtc_left_index; x++)
        data_->ed_bitsp[(size_t)x * data_->ed_y_points + row] = 0;
    kelvra_serdes_eye_hbtc_extrapolate(data_, 0, row, &h, data_->ed_trans_density);
    EXPECT_EQ(h.hbtc_left_points, 0u);
    EXPECT_EQ(h.hbtc_right_points, 0u);
    EXPECT_EQ(h.hbtc_width[5], 0);

    // A mission column whose rows next to the centre already show a BER of
    // 0.16 or more: the collection stops before it has three points.
    Kelvra_serdes_eye_vbtc_t &v = data_->ed_vbtc[0];
    for (int y = 0; y < row - 3; y++)
        data_->ed_mission_errors[0][y] = data_->ed_mission_bits[0][y] / 4;
    kelvra_serdes_eye_vbtc_extrapolate(data_, 0, -1, &v);
    EXPECT_EQ(v.vbtc_bottom_points, 0u);
    EXPECT_EQ(v.vbtc_top_points, 0u);
    EXPECT_EQ(v.vbtc_height[5], 0);
}

// Sides whose fitted lines are flat (a saturated side, the same error count in
// every closed column): the widths and heights would divide by the zero slope
// and turn infinities into integers. Such sides count as insufficient data.
TEST_F(EyeDerived, DegenerateFitsCountAsInsufficient)
{
    Grid(65, 5);
    data_->ed_x_resolution = 64;
    for (int x = 0; x < 65; x++) {
        for (int y = 0; y < 5; y++)
            Set(x, y, x <= 8 || x >= 56 ? 20000 : 0, 1000000);
    }
    Kelvra_serdes_eye_hbtc_t h;
    kelvra_serdes_eye_hbtc_extrapolate(data_, 0, 2, &h, 0.5);
    EXPECT_EQ(h.hbtc_left_points, 0u);
    EXPECT_EQ(h.hbtc_right_points, 0u);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(h.hbtc_width[k], 0);
    const std::string text = Take(kelvra_serdes_eye_hbtc_format(&h));
    EXPECT_NE(text.find("Insufficient data"), std::string::npos) << text;
    // A mission column with the same BER on every closed row: zero slopes.
    Grid(65, 40);
    for (int y = 0; y < 40; y++)
        Set(-1, y, y < 15 || y > 25 ? 500 : 0, 1000000);
    data_->ed_hbtc[0].hbtc_data_row = 20;
    Kelvra_serdes_eye_vbtc_t v;
    kelvra_serdes_eye_vbtc_extrapolate(data_, 0, -1, &v);
    EXPECT_EQ(v.vbtc_top_points, 0u);
    EXPECT_EQ(v.vbtc_bottom_points, 0u);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(v.vbtc_height[k], 0);
}

TEST_F(EyeDerived, ColumnPositionsWithAndWithoutThePhaseTable)
{
    Grid(65, 3);
    data_->ed_x_resolution = 64;
    data_->ed_x_min = -32;
    EXPECT_DOUBLE_EQ(mui_from_index(data_, 40), 125.0);
    EXPECT_DOUBLE_EQ(mui_from_index(data_, 0), -500.0);
    float table[128];
    for (int i = 0; i < 128; i++)
        table[i] = 0.5f * (float)i;
    data_->ed_phase_table = (float *)malloc(sizeof table);
    memcpy(data_->ed_phase_table, table, sizeof table);
    data_->ed_phase_center = 40.0f;
    data_->ed_phase_count = 127; // not two UI of native steps: nominal
    EXPECT_DOUBLE_EQ(mui_from_index(data_, 40), 125.0);
    data_->ed_phase_count = 128;
    // g = 0, l = 104, k = 0, i = 8, d = 0: 125 + 4 + 1000 * (0 - 40) / 64.
    EXPECT_DOUBLE_EQ(mui_from_index(data_, 40), 125.0 + 4.0 - 625.0);
    // Column 20 wraps: i = (20 - 32) mod 128 = 116.
    EXPECT_DOUBLE_EQ(mui_from_index(data_, 20), -187.5 + 58.0 - 625.0);
}

TEST_F(EyeDerived, GradientScalesNeighboursToThePointsDwell)
{
    Grid(3, 3);
    Set(1, 1, 40, 1000);
    Set(1, 0, 10, 1000);
    Set(0, 1, 20, 1000);
    serdes_eye_calc_gradient(data_);
    EXPECT_FLOAT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, 1, 1), (float)(2 * std::sqrt(30.0 * 30 + 20 * 20) / 1000));
    // Different dwells: neighbours' errors scaled to 4000 bits, in integers.
    Set(1, 1, 40, 4000);
    Set(1, 0, 10, 1000); // mx = (1000*40 - 4000*10) / 1000 = 0
    Set(0, 1, 15, 3000); // my = (3000*40 - 4000*15) / 3000 = 20
    serdes_eye_calc_gradient(data_);
    EXPECT_FLOAT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, 1, 1), (float)(2 * 20.0 / 4000));
    // A point with an unmeasured neighbour, and the edges, stay 0.
    Set(2, 2, 500, 1000);
    Set(1, 2, 0, 0);
    serdes_eye_calc_gradient(data_);
    EXPECT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, 2, 2), 0.0f);
    EXPECT_EQ(kelvra_serdes_eye_grad_get(sdal_, data_, 0, 1), 0.0f);
}

TEST_F(EyeDerived, MissionMergeIntoTheCentreColumn)
{
    Grid(5, 6);
    const struct {
        int64_t test_errors, test_bits, mission_errors, mission_bits, errors, bits;
    } rows[] = {
        {0, 0, 7, 100, 7, 100},          // unmeasured: the mission counts
        {9, 100, 4, 100, 4, 100},        // same bits: the smaller count
        {4, 100, 9, 100, 4, 100},        //
        {10, 100, 50, 1000, 50, 1000},   // lower BER wins
        {10, 1000, 5, 100, 10, 1000},    //
        {10, 1000, 1, 100, 10, 1000},    // a tie keeps the test point
    };
    for (int y = 0; y < 6; y++) {
        Set(2, y, rows[y].test_errors, rows[y].test_bits);
        Set(-1, y, rows[y].mission_errors, rows[y].mission_bits);
    }
    copy_mission_to_data(data_);
    for (int y = 0; y < 6; y++) {
        EXPECT_EQ(ErrorsAt(2, y), rows[y].errors) << y;
        EXPECT_EQ(BitsAt(2, y), rows[y].bits) << y;
    }
    // Mission rows follow the DAC: two test steps per mission step.
    Grid(5, 6);
    data_->ed_y_step = 2;
    data_->ed_y_mission_step = 1;
    for (int y = 0; y < 12; y++)
        Set(-1, y, y, 100);
    copy_mission_to_data(data_);
    for (int y = 0; y < 6; y++)
        EXPECT_EQ(ErrorsAt(2, y), 2 * y) << y;
}

TEST_F(EyeDerived, MeanEyeFilterKeepsPointsNextToEachCrossing)
{
    Grid(2, 10);
    // T = 1600 / 16 = 100; errors - T changes sign between rows 3/4 and 7/8.
    const int64_t errors[10] = {300, 250, 200, 150, 50, 40, 60, 90, 120, 130};
    for (int y = 0; y < 10; y++) {
        Set(0, y, errors[y], 1600);
        Set(1, y, 0, 1600); // never crosses: cleared throughout
    }
    force_mean_eye_points(data_);
    const int64_t kept[10] = {0, 0, 0, 150, 50, 0, 0, 90, 120, 0};
    for (int y = 0; y < 10; y++) {
        EXPECT_EQ(ErrorsAt(0, y), kept[y]) << y;
        EXPECT_EQ(ErrorsAt(1, y), 0) << y;
    }
}

TEST_F(EyeDerived, ErrorFreePointsTakeTheBathtubLines)
{
    ReadSynthetic("nrz");
    // The centre point saw no error: its Q comes from the fits, far beyond
    // the 12 of a zero BER.
    const int row = data_->ed_hbtc[0].hbtc_data_row;
    ASSERT_EQ(ErrorsAt(32, row), 0);
    EXPECT_GT(kelvra_serdes_eye_qval_get(sdal_, data_, 32, row), 13.0f);
    // A measured point with errors keeps the Q of its counts.
    const int x = (int)data_->ed_hbtc[0].hbtc_left_index;
    EXPECT_FLOAT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, x, row),
                    (float)kelvra_qfuncinv(kelvra_calc_BER(ErrorsAt(x, row), BitsAt(x, row), 0.5f)));
}

TEST_F(EyeDerived, QTableLoggedAtDebugLevelThree)
{
    Grid(4, 2);
    Set(0, 1, 5, 100);
    sdal_->debug = 3;
    sdal_->debug_to_log_fn = 1;
    serdes_eye_calc_qval(sdal_, data_);
    const float q = kelvra_serdes_eye_qval_get(sdal_, data_, 0, 1);
    char row1[64];
    snprintf(row1, sizeof row1, " 1: %4.1f, 0.0,| 0.0|, 0.0\n", q);
    EXPECT_NE(Log().find(row1), std::string::npos) << Log();
    EXPECT_LT(Log().find(row1), Log().find(" 0:  0.0, 0.0,| 0.0|, 0.0\n")) << Log();
}

} // namespace
} // namespace zkt::test
