// Bathtub and combined texts of fixture records against golden files, their
// notes and warnings, and the character plots' layout and cell rules.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

using EyeReport = EyeTest;

std::string GoldenPath(const std::string &name) { return std::string(ZKT_SOURCE_DIR) + "/tests/vendor/eye_golden/" + name; }

// Compares with the golden file; ZKT_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const std::string &name, const std::string &text)
{
    if (std::getenv("ZKT_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(name)) << text;
        return;
    }
    std::ifstream in(GoldenPath(name));
    ASSERT_TRUE(in) << GoldenPath(name);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
}

// Everything the writers print for the record, in the file's order.
template <typename Fn> std::string WrittenText(Fn &&write)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&buffer, &size);
    write(file);
    fclose(file);
    std::string out(buffer, size);
    free(buffer);
    return out;
}

void FillHbtc(Kelvra_serdes_eye_hbtc_t *h, int row, uint left, uint right, float scale)
{
    h->hbtc_left_index = left;
    h->hbtc_right_index = right;
    h->hbtc_left_points = 8;
    h->hbtc_right_points = 7;
    h->hbtc_x_points = 130;
    h->hbtc_data_row = row;
    h->hbtc_total_rows = 129;
    h->hbtc_vert_offset_mv = (row - 64) * 4;
    h->hbtc_trans_density = 0.09375f;
    h->hbtc_dj_pp = 61.25f * scale;
    h->hbtc_sig_noise_ratio = 36.125f * scale;
    h->hbtc_left_rj_rms = 13.5f * scale;
    h->hbtc_left_slope = 74.0f;
    h->hbtc_left_intercept = 32.5f;
    h->hbtc_left_rsq = 0.9987f;
    h->hbtc_left_mean = -470.25f;
    h->hbtc_left_x_intercept = -439.5f;
    h->hbtc_right_mean = 471.0f;
    h->hbtc_right_x_intercept = 438.75f;
    h->hbtc_right_rj_rms = 14.25f * scale;
    h->hbtc_right_slope = -70.0f;
    h->hbtc_right_intercept = 30.75f;
    h->hbtc_right_rsq = 0.9991f;
    const int widths[8] = {700, 690, 682, 675, 650, 640, 628, 620};
    for (int k = 0; k < 8; k++)
        h->hbtc_width[k] = widths[k] - (int)(10 * scale);
    h->hbtc_q_at_0_mui = 13.310803f;
    h->hbtc_q_at_100_mui = 12.5f * scale;
    h->hbtc_ber_at_0_mui = 1e-40;
    h->hbtc_ber_at_100_mui = 3.7e-36;
}

void FillVbtc(Kelvra_serdes_eye_vbtc_t *v, int eye, int count, float low, float high)
{
    v->vbtc_top_index = 70;
    v->vbtc_bottom_index = 58;
    v->vbtc_top_points = 9;
    v->vbtc_bottom_points = 10;
    v->vbtc_points = 9;
    v->vbtc_data_column = -1 - eye;
    v->vbtc_total_columns = count == 6 && (eye & 1) ? 0 : 65;
    v->vbtc_eye_index = eye;
    v->vbtc_eye_count = count;
    v->vbtc_dc_balance = count == 1 ? 0.5f : 0.0625f;
    v->vbtc_avdd = 0.9f;
    v->vbtc_sig_noise_ratio = 17.5f;
    v->vbtc_top_rn_rms = 8.5f;
    v->vbtc_top_inv_slope = -8.5f;
    v->vbtc_top_intercept = high / 8.5f;
    v->vbtc_top_vsig = high;
    v->vbtc_top_vmean = high + 0.25f;
    v->vbtc_top_rsq = 0.9995f;
    v->vbtc_bottom_rn_rms = 8.75f;
    v->vbtc_bottom_inv_slope = 8.75f;
    v->vbtc_bottom_intercept = -low / 8.75f;
    v->vbtc_bottom_vsig = low;
    v->vbtc_bottom_vmean = low - 0.25f;
    v->vbtc_bottom_rsq = 0.9993f;
    v->vbtc_ber_at_0_mv = 2.5e-20;
    v->vbtc_ber_at_25_mv = 4.25e-15;
    v->vbtc_q_at_0_mv = 9.25f;
    v->vbtc_q_at_25_mv = 7.75f;
    v->vbtc_vmean_height = (int)(high - low + 0.5f);
    for (int k = 0; k < 8; k++)
        v->vbtc_height[k] = (int)(high - low) - 12 * (k + 1);
}

// One eye: everything fitted well.
void NrzRecord(Kelvra_serdes_eye_data_t *data)
{
    data->ed_eye_count = 1;
    FillHbtc(&data->ed_hbtc[0], 64, 7, 57, 1.0f);
    data->ed_hbtc[0].hbtc_x_points = 65;
    data->ed_hbtc[0].hbtc_trans_density = 0.5f;
    FillVbtc(&data->ed_vbtc[0], 0, 1, -150.0f, 150.0f);
    data->ed_level_mean[0][0] = -150.25f;
    data->ed_level_mean[0][1] = 150.25f;
    data->ed_level_dn[0][0] = 0.5f;
    data->ed_level_dn[0][1] = 0.625f;
    data->ed_combined_ber = 9.99988e-41;
    data->ed_combined_q = 13.310803f;
}

// Six eyes: an odd eye with poor correlation, an even one without points,
// and an odd mission column without points (which prints nothing).
void SixRecord(Kelvra_serdes_eye_data_t *data)
{
    data->ed_eye_count = 6;
    const int rows[6] = {35, 37, 64, 66, 94, 96};
    const float levels[4] = {-172, -60, 60, 172};
    for (int j = 0; j < 6; j++) {
        const bool odd = j & 1;
        FillHbtc(&data->ed_hbtc[j], rows[j], odd ? 70 : 5, odd ? 124 : 59, 1.0f + 0.125f * (float)j);
        FillVbtc(&data->ed_vbtc[j], j, 6, levels[j / 2] + (odd ? 8.0f : 0.0f), levels[j / 2 + 1] + (odd ? 8.0f : 0.0f));
    }
    data->ed_hbtc[3].hbtc_right_rsq = 0.91f;
    data->ed_hbtc[3].hbtc_right_slope = 4.0f;
    data->ed_hbtc[4].hbtc_left_points = 0;
    data->ed_hbtc[4].hbtc_right_points = 0;
    data->ed_vbtc[2].vbtc_top_rsq = 0.5f;
    data->ed_vbtc[5].vbtc_top_points = 0;
    data->ed_vbtc[5].vbtc_bottom_points = 0;
    for (int s = 0; s < 2; s++) {
        for (int k = 0; k < 4; k++) {
            data->ed_level_mean[s][k] = levels[k] + 8.0f * (float)s;
            data->ed_level_dn[s][k] = 0.25f * (float)(k + 1) + (float)s;
        }
        data->ed_level_comp[s] = 0.394881f + 0.0625f * (float)s;
    }
    data->ed_combined_ber = 8.00972e-15;
    data->ed_combined_q = 7.679009f;
    data->ed_combined_lsb_ber = 3.14404e-16;
    data->ed_combined_lsb_q = 8.1f;
}

// Three eyes, the middle one's mission column without points: its note prints.
void ThreeRecord(Kelvra_serdes_eye_data_t *data)
{
    data->ed_eye_count = 3;
    const int rows[3] = {35, 64, 94};
    const float levels[4] = {-180, -62, 58, 176};
    for (int j = 0; j < 3; j++) {
        FillHbtc(&data->ed_hbtc[j], rows[j], 6, 58, 1.0f + 0.25f * (float)j);
        data->ed_hbtc[j].hbtc_x_points = 65;
        FillVbtc(&data->ed_vbtc[j], j, 3, levels[j], levels[j + 1]);
        data->ed_vbtc[j].vbtc_data_column = j == 1 ? 32 : -1 - j; // one test-column bathtub
    }
    data->ed_vbtc[0].vbtc_bottom_points = 0;
    for (int k = 0; k < 4; k++) {
        data->ed_level_mean[0][k] = levels[k];
        data->ed_level_dn[0][k] = 1.5f + (float)k;
    }
    data->ed_level_comp[0] = -0.125f;
    data->ed_combined_ber = 1.5e-9;
    data->ed_combined_q = 5.929f;
    data->ed_combined_lsb_ber = 2.5e-10;
    data->ed_combined_lsb_q = 6.22f;
}

TEST_F(EyeReport, BathtubAndCombinedTextsMatchTheGoldenFiles)
{
    const struct {
        const char *name;
        void (*fill)(Kelvra_serdes_eye_data_t *);
    } records[] = {{"nrz_bathtubs.txt", NrzRecord}, {"six_eye_bathtubs.txt", SixRecord}, {"three_eye_bathtubs.txt", ThreeRecord}};
    for (const auto &record : records) {
        kelvra_serdes_eye_data_init(data_);
        record.fill(data_);
        const std::string text = WrittenText([this](FILE *file) {
            for (int j = 0; j < data_->ed_eye_count; j++)
                kelvra_serdes_eye_vbtc_write(file, &data_->ed_vbtc[j]);
            for (int j = 0; j < data_->ed_eye_count; j++)
                kelvra_serdes_eye_hbtc_write(file, &data_->ed_hbtc[j]);
            kelvra_serdes_eye_btc_write(file, data_);
        });
        ExpectGolden(record.name, text);
    }
}

TEST_F(EyeReport, TextsKeepWithinTheirBuffers)
{
    SixRecord(data_);
    // Values as wide as their formats allow still end in a complete text.
    Kelvra_serdes_eye_hbtc_t &h = data_->ed_hbtc[1];
    h.hbtc_left_rsq = 0.5f;
    h.hbtc_left_x_intercept = h.hbtc_right_x_intercept = -1e30f;
    h.hbtc_left_mean = h.hbtc_right_mean = -1e30f;
    const std::string wide = Take(kelvra_serdes_eye_hbtc_format(&h));
    EXPECT_LT(wide.size(), 1000u);
    const std::string combined = Take(kelvra_serdes_eye_btc_format(data_));
    EXPECT_LT(combined.size(), 450u);
    EXPECT_NE(combined.find("Combined LSB BER/Q"), std::string::npos);
}

TEST_F(EyeReport, NotesAndMissingTexts)
{
    Kelvra_serdes_eye_hbtc_t h = {};
    h.hbtc_data_row = 512; // no row: no text
    EXPECT_EQ(kelvra_serdes_eye_hbtc_format(&h), nullptr);
    h.hbtc_data_row = 70;
    h.hbtc_total_rows = 129;
    h.hbtc_x_points = 65;
    h.hbtc_left_index = 5;
    h.hbtc_right_index = 60;
    h.hbtc_vert_offset_mv = 24;
    EXPECT_EQ(Take(kelvra_serdes_eye_hbtc_format(&h)),
              "\n# Horizontal Bathtub Curve for eye at +24 mV (+6 rows) from center:\n"
              "\nNOTE: Insufficient data to generate horizontal bathtub information.\n");
    Kelvra_serdes_eye_vbtc_t v = {};
    v.vbtc_data_column = -2; // the mission column of eye 1: nothing
    EXPECT_EQ(kelvra_serdes_eye_vbtc_format(&v), nullptr);
    v.vbtc_data_column = -1;
    EXPECT_EQ(Take(kelvra_serdes_eye_vbtc_format(&v)),
              "\n# Vertical Bathtub Curve (mission data channel; 0..1 eye):\n"
              "\nNOTE: Insufficient data to generate vertical bathtub information.\n");
    v.vbtc_data_column = 40;
    v.vbtc_total_columns = 65;
    v.vbtc_eye_index = 3;
    v.vbtc_eye_count = 6;
    EXPECT_EQ(Take(kelvra_serdes_eye_vbtc_format(&v)).find("\n# Vertical Bathtub Curve (phase center +8; 1..2 odd eye):\n"), 0u);
    // The writers print nothing at all for a missing text.
    v.vbtc_data_column = -3;
    h.hbtc_data_row = 600;
    EXPECT_EQ(WrittenText([&](FILE *file) {
                  kelvra_serdes_eye_vbtc_write(file, &v);
                  kelvra_serdes_eye_hbtc_write(file, &h);
              }),
              "");
    // One eye: no LSB line.
    NrzRecord(data_);
    EXPECT_EQ(Take(kelvra_serdes_eye_btc_format(data_)).find("LSB"), std::string::npos);
}

TEST_F(EyeReport, LogPrintAddsTheTextAtTheLevel)
{
    NrzRecord(data_);
    sdal_->debug = 2;
    sdal_->debug_to_log_fn = 1;
    kelvra_serdes_eye_btc_log_print(sdal_, SDAL_DEBUG2, "caller", 7, data_);
    EXPECT_EQ(Log().find("DEBUG2 (caller:7"), 0u) << Log();
    EXPECT_NE(Log().find("): \nLevel 1 mean:   150 mV\n"), std::string::npos) << Log();
    sdal_log_clear(sdal_);
    kelvra_serdes_eye_hbtc_log_print(sdal_, SDAL_DEBUG3, "caller", 8, &data_->ed_hbtc[0]);
    EXPECT_EQ(Log(), ""); // above the debug level
}

// A grid of c columns and r rows: column 0 unmeasured at row 1, row 2 not
// measured at all.
class EyePlot : public EyeTest {
protected:
    std::vector<std::string> Lines(const std::string &text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(EyePlot, LabelAndTickLinesOfOneHalf)
{
    Grid(65, 3);
    data_->ed_x_resolution = 64;
    data_->ed_hbtc[0].hbtc_data_row = 1;
    for (int x = 0; x < 65; x++)
        Set(x, 1, 0, 100);
    const auto lines = Lines(Take(kelvra_serdes_eye_plot_format(data_)));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Eye Plot");
    EXPECT_EQ(lines[2], "UI/64   -30  -25  -20  -15  -10  -5    0    5    10   15   20   25   30");
    EXPECT_EQ(lines[3], "       --|----|----|----|----|----|----|----|----|----|----|----|----|--");
    EXPECT_EQ(lines[3].size(), 7u + 65);
    EXPECT_EQ(lines[2][7 + 32], '0'); // the zero sits over the centre column
    EXPECT_EQ(lines[3][7 + 32], '|');
    // One measured row between the repeated tick and label lines.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].substr(0, 7), "   1 = ");
    EXPECT_EQ(lines[5], lines[3]);
    EXPECT_EQ(lines[6], lines[2]);
}

TEST_F(EyePlot, ErrorCellsAndOmittedRows)
{
    Grid(13, 4);
    data_->ed_error_threshold = 10;
    data_->ed_y_min = 10;
    data_->ed_y_center_point = 12;
    data_->ed_hbtc[0].hbtc_data_row = 1;
    // Row 3: each kind of count once; column 6 is the centre column.
    const int64_t counts[13] = {-1, 0, 5, 10, 50, 100, 5000, 500, 1000, 5000, 10000, 20000, 0};
    for (int x = 0; x < 13; x++) {
        if (counts[x] >= 0)
            Set(x, 3, counts[x], 100000);
        Set(x, 1, x == 4 ? 50000 : 0, 100000); // the centre row
    }
    Set(0, 0, 0, 100);
    const auto lines = Lines(Take(kelvra_serdes_eye_plot_format(data_)));
    // Rows 3, 1 and 0 print; row 2 has no measured column and is left out.
    ASSERT_EQ(lines.size(), 4u + 3 + 2);
    // Column 6 is the centre column: a count above 100 x threshold shows '|'.
    EXPECT_EQ(lines[4], "   1 : - ..++|**@@# ");
    // The centre row: '-' where error-free, '+' where it meets the centre
    // column, '=' for a count above 100 x threshold.
    EXPECT_EQ(lines[5], "  -1 = ----=-+------");
    EXPECT_EQ(lines[6], "  -2 :  ------------");
}

TEST_F(EyePlot, GradientAndContourCells)
{
    Grid(13, 3);
    data_->ed_hbtc[0].hbtc_data_row = 1; // column 6 and row 1 are the centre lines
    const float grads[13] = {0, 0.00005f, 0.001f, 0.005f, 0.02f, 0.05f, 0.05f, 0.2f, 0.05f, 0, 0.01f, 0.1f, 0};
    const float qvals[13] = {12, 9.5f, 8.2f, 1.0f, 0.5f, 3.3f, 6.0f, 2.9f, 10, 0.2f, 4.4f, 7.7f, -1};
    for (int x = 0; x < 13; x++) {
        for (int y = 0; y < 3; y++) {
            Set(x, y, 0, x == 12 && y == 2 ? 0 : 100);
            data_->ed_gradp[x * 3 + y] = y == 1 ? 0.02f : grads[x];
            data_->ed_qvalp[x * 3 + y] = y == 1 ? (x % 2 ? 2.0f : 0.5f) : qvals[x];
        }
    }
    const auto gradient = Lines(Take(kelvra_serdes_eye_gradient_plot_format(data_)));
    EXPECT_EQ(gradient[1], "Eye Gradient Plot");
    ASSERT_EQ(gradient.size(), 4u + 2 + 2); // row 0 is never drawn
    EXPECT_EQ(gradient[4], "   2 :   .:+*|#* :#-"); // 0.1 is no longer below 0.1
    EXPECT_EQ(gradient[5], "   1 = +++++++++++++"); // below 0.03: no centre marks
    const auto contour = Lines(Take(kelvra_serdes_eye_contour_plot_format(data_)));
    EXPECT_EQ(contour[1], "Eye Q-value Contour Plot");
    ASSERT_EQ(contour.size(), 4u + 3 + 2);
    EXPECT_EQ(contour[4], "   2 :  98103|2 0470"); // unmeasured points show their Q too
    EXPECT_EQ(contour[5], "   1 = =-=-=-|-=-=-=");
    EXPECT_EQ(contour[6], "   0 :  98103|2 0470");
    // Without arrays the texts are empty.
    kelvra_serdes_eye_data_release(sdal_, data_);
    EXPECT_EQ(Take(kelvra_serdes_eye_plot_format(data_)), "");
    EXPECT_EQ(Take(kelvra_serdes_eye_contour_plot_format(data_)), "");
}

TEST_F(EyePlot, WritersAndTheLog)
{
    Grid(5, 2);
    Set(2, 1, 40, 100);
    serdes_eye_calc_derived(sdal_, data_);
    const struct {
        char *(*format)(const Kelvra_serdes_eye_data_t *);
        void (*write)(FILE *, const Kelvra_serdes_eye_data_t *);
    } plots[] = {{kelvra_serdes_eye_plot_format, kelvra_serdes_eye_plot_write},
                 {kelvra_serdes_eye_gradient_plot_format, kelvra_serdes_eye_gradient_plot_write},
                 {kelvra_serdes_eye_contour_plot_format, kelvra_serdes_eye_contour_plot_write}};
    for (const auto &plot : plots)
        EXPECT_EQ(WrittenText([&](FILE *file) { plot.write(file, data_); }), Take(plot.format(data_)));
    sdal_->debug = 2;
    sdal_->debug_to_log_fn = 1;
    kelvra_serdes_eye_plot_log_print(sdal_, SDAL_DEBUG3, "caller", 1, data_); // above the debug level
    EXPECT_EQ(Log(), "");
    kelvra_serdes_eye_plot_log_print(sdal_, SDAL_DEBUG2, "caller", 2, data_);
    EXPECT_NE(Log().find("\nEye Plot\n"), std::string::npos) << Log();
    sdal_log_clear(sdal_);
    sdal_->debug = 0;
    kelvra_serdes_eye_plot_log_print(sdal_, SDAL_INFO, "caller", 3, data_); // not a debug level
    EXPECT_NE(Log().find("INFO (caller:3"), std::string::npos) << Log();
}

TEST_F(EyePlot, SixEyesShowTheOddEyesOnTheRight)
{
    Grid(22, 12, 6);
    data_->ed_x_resolution = 10;
    const int rows[6] = {2, 3, 5, 6, 8, 9}; // each odd eye one row above its even twin
    for (int j = 0; j < 6; j++)
        data_->ed_hbtc[j].hbtc_data_row = rows[j];
    for (int x = 0; x < 22; x++) {
        for (int y = 0; y < 12; y++)
            Set(x, y, 0, 1000);
    }
    Set(16, 9, 900, 1000); // the odd upper eye's centre: right centre column, odd row 9
    Set(2, 9, 900, 1000);  // the same point of the even half shows on row 9
    const std::string text = Take(kelvra_serdes_eye_plot_format(data_));
    const auto lines = Lines(text);
    EXPECT_EQ(lines[1], "Eye Plot (even on the left, odd on the right)");
    // Too few columns for the offsets: the label runs past its half.
    EXPECT_EQ(lines[2], "UI/10      -5    0    5         -5    0    5 ");
    EXPECT_EQ(lines[3], "       |----|----||----|----|");
    // Left row 9 (no eye centre) beside right row 10 (upper band, shifted by 1).
    EXPECT_EQ(lines[4 + 2], "   9 :   *  !          !      :   10");
    // Left row 8, the upper even eye, beside right row 9, the upper odd eye:
    // the odd eye's centre point lines up with the even eye's centre row.
    EXPECT_EQ(lines[4 + 3], "   8 = -----+----------*----- =    9");
    EXPECT_EQ(lines.size(), 4u + 12 + 2);
}

} // namespace
} // namespace zkt::test
