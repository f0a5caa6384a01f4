// The eye data file: the writer's lines, a record written and read back, the
// reader's settings, clamps and data lines, refused files, and the phase
// table loader.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "eye_fixture.h"

namespace zkt::test {
namespace {

// Puts the library's text format for eye records through both directions: records are written to a
// temporary file or to memory, and hand-made texts are read into a record. The tests share the
// handle sdal_ and the record data_ from the base fixture, so settings, log text and return_code
// carry over between reads inside one test. Where an earlier step has failed on purpose,
// return_code is cleared before the next read that must be judged by itself. Texts reach the
// reader through WriteText, which also remembers their paths for removal.
class EyeFile : public EyeTest {
protected:
    // Runs even when an ASSERT has left the test body early, so the temporary files go on failed
    // tests too.
    ~EyeFile() override
    {
        for (const std::string &path : paths_)
            std::remove(path.c_str());
    }
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the library opens it. An empty text still creates the file and registers its
    // path for removal.
    std::string WriteText(const std::string &text)
    {
        paths_.push_back(UniqueTempPath("eye_file.txt"));
        std::ofstream(paths_.back()) << text;
        return paths_.back();
    }
    // The temporary path string lives until the call has returned, so its c_str() stays valid. The
    // text is read into the shared data_, not into a fresh record; the supply test depends on
    // that.
    int ReadText(const std::string &text) { return kelvra_serdes_eye_data_read_file(sdal_, WriteText(text).c_str(), data_); }
    std::string Written(const Kelvra_serdes_eye_data_t *data)
    {
        char *buffer = nullptr;
        size_t size = 0;
        // The stream sets buffer and size reliably only on a flush or close, so fclose must come
        // before the copy. The buffer is then the caller's to free.
        FILE *file = open_memstream(&buffer, &size);
        EXPECT_EQ(kelvra_serdes_eye_data_write(file, data), 0);
        fclose(file);
        std::string out(buffer, size);
        free(buffer);
        return out;
    }
    std::vector<std::string> paths_;
};

// The reader's inputs here begin with this text, and the writer test expects the same bytes at the
// head of its output, so a format change has to be made here too.
const char kEyeFileHeader[] = "# EYE DIAGRAM DATA\n\nfile_format:    7\n";

TEST_F(EyeFile, WrittenAndReadBackKeepsTheRecord)
{
    for (const char *kind : {"nrz", "pam4"}) {
        SCOPED_TRACE(kind);
        ReadSynthetic(kind);
        // Settings the synthetic file leaves at their defaults.
        data_->ed_x_shift = 3;
        data_->ed_x_sbm_center = 17;
        // Gives -3, -1, 1 for three eyes, so negative phases make the trip as well.
        for (int j = 0; j < data_->ed_eye_count; j++)
            data_->ed_x_center[j] = 2 * j - 3;
        data_->ed_width = 40;
        data_->ed_width_mUI = 625;
        data_->ed_height = 37;
        data_->ed_height_mV = 148;
        data_->ed_center_options = 1;
        data_->ed_fast_dynamic = 1;
        data_->ed_cmp_mode = 0x120;
        data_->ed_phase_center_log = sdal_strdup(sdal_, "SBM center at phase 17");
        data_->ed_phase_count = 128;
        data_->ed_phase_center = 20.5f;
        // The entries are multiples of a quarter from 0 to 2, for example entry 10 is 0.25 * (10 %
        // 9) = 0.25. They are exact both in binary and in short decimals, which lets the table be
        // compared byte for byte after passing through text.
        data_->ed_phase_table = (float *)malloc(128 * sizeof(float));
        for (int i = 0; i < 128; i++)
            data_->ed_phase_table[i] = 0.25f * (float)(i % 9);
        // Has to follow the last changed setting, so that the derived values compared below belong
        // to the settings that are written.
        serdes_eye_calc_derived(sdal_, data_);

        // The empty file only reserves a path that the destructor will remove; the writer then
        // fills it.
        const std::string path = WriteText("");
        ASSERT_EQ(kelvra_serdes_eye_data_write_file(path.c_str(), data_), 0);
        Kelvra_serdes_eye_data_t *back = kelvra_serdes_eye_data_construct(sdal_);
        ASSERT_EQ(kelvra_serdes_eye_data_read_file(sdal_, path.c_str(), back), 0) << Log();

// Floating-point fields are compared exactly too, so a value that loses digits in the text fails
// here. The field's name is added to the message because the macro hides which one differed.
#define SAME(field) EXPECT_EQ(back->field, data_->field) << #field
        SAME(ed_eye_type); SAME(ed_cmp_mode); SAME(ed_min_dwell_bits); SAME(ed_max_dwell_bits);
        SAME(ed_fast_dynamic); SAME(ed_error_threshold); SAME(ed_dc_balance); SAME(ed_trans_density);
        SAME(ed_avdd); SAME(ed_dac_scale); SAME(ed_x_UI); SAME(ed_x_shift); SAME(ed_x_resolution);
        SAME(ed_x_points); SAME(ed_x_step); SAME(ed_x_min); SAME(ed_x_max); SAME(ed_x_sbm_center);
        SAME(ed_y_points); SAME(ed_y_step); SAME(ed_y_min); SAME(ed_y_resolution); SAME(ed_y_center_point);
        SAME(ed_y_mission_points); SAME(ed_y_mission_step); SAME(ed_y_mission_min); SAME(ed_width);
        SAME(ed_height); SAME(ed_width_mUI); SAME(ed_height_mV); SAME(ed_center_options); SAME(ed_eye_count);
        SAME(ed_phase_count); SAME(ed_phase_center); SAME(ed_combined_ber); SAME(ed_combined_lsb_ber);
        SAME(ed_combined_q); SAME(ed_combined_lsb_q);
#undef SAME
        // Goes over six entries whatever the eye count, so entries of eyes not in use must agree
        // as well.
        for (int j = 0; j < 6; j++)
            EXPECT_EQ(back->ed_x_center[j], data_->ed_x_center[j]) << j;
        EXPECT_STREQ(back->ed_hw_log, data_->ed_hw_log);
        EXPECT_STREQ(back->ed_comment, data_->ed_comment);
        EXPECT_STREQ(back->ed_phase_center_log, "SBM center at phase 17");
        EXPECT_EQ(memcmp(back->ed_phase_table, data_->ed_phase_table, 128 * sizeof(float)), 0);
        // The cast comes before the product, so the multiplication is done in size_t. The grids
        // hold one entry per column and row.
        const size_t points = (size_t)data_->ed_x_points * data_->ed_y_points;
        EXPECT_EQ(memcmp(back->ed_errorsp, data_->ed_errorsp, points * sizeof(int64_t)), 0);
        EXPECT_EQ(memcmp(back->ed_bitsp, data_->ed_bitsp, points * sizeof(int64_t)), 0);
        EXPECT_EQ(memcmp(back->ed_qvalp, data_->ed_qvalp, points * sizeof(float)), 0);
        EXPECT_EQ(memcmp(back->ed_gradp, data_->ed_gradp, points * sizeof(float)), 0);
        // These members are fixed arrays inside the record, so sizeof takes in rows and eyes
        // without a data line; they must match too.
        EXPECT_EQ(memcmp(back->ed_mission_errors, data_->ed_mission_errors, sizeof back->ed_mission_errors), 0);
        EXPECT_EQ(memcmp(back->ed_mission_bits, data_->ed_mission_bits, sizeof back->ed_mission_bits), 0);
        EXPECT_EQ(memcmp(back->ed_hbtc, data_->ed_hbtc, sizeof back->ed_hbtc), 0);
        EXPECT_EQ(memcmp(back->ed_vbtc, data_->ed_vbtc, sizeof back->ed_vbtc), 0);
        EXPECT_EQ(memcmp(back->ed_level_mean, data_->ed_level_mean, sizeof back->ed_level_mean), 0);
        EXPECT_EQ(memcmp(back->ed_level_dn, data_->ed_level_dn, sizeof back->ed_level_dn), 0);
        EXPECT_EQ(memcmp(back->ed_level_comp, data_->ed_level_comp, sizeof back->ed_level_comp), 0);
        // The same record writes the same file again (but for its time stamp).
        const std::string first = Written(data_), second = Written(back);
        // Comparison starts at the user comment, past the time stamp. If that line were missing,
        // substr would throw on npos and the test would fail instead of comparing nothing.
        EXPECT_EQ(first.substr(first.find("user_comment")), second.substr(second.find("user_comment")));
        kelvra_serdes_eye_data_destruct(sdal_, back);
    }
}

TEST_F(EyeFile, WriterLinesOfASmallRecord)
{
    // Also allocates the arrays, so it has to come before Set. The settings below replace some of
    // its defaults, such as the 3 mission rows, which become 2.
    Grid(5, 3, 3);
    data_->ed_eye_type = EYE_FULL;
    data_->ed_cmp_mode = 0x345; // no name: its number
    data_->ed_x_resolution = 4;
    data_->ed_x_min = -2;
    data_->ed_x_max = 2;
    data_->ed_x_shift = 1;
    data_->ed_x_center[0] = 1;
    data_->ed_x_center[1] = -1;
    data_->ed_x_center[2] = 2;
    // The middle of three rows counted from DAC 100 in steps of 1 is 101, the y.center expected
    // below.
    data_->ed_y_min = 100;
    data_->ed_y_mission_points = 2;
    data_->ed_avdd = 0.9f;
    // This is 0.9 V * 1000 / 256 steps. It is an exact binary tie at the fifth decimal and rounds
    // to the even digit, hence 3.51562 and not 3.51563 in the text.
    data_->ed_dac_scale = 3.515625;
    data_->ed_min_dwell_bits = 5000000;
    data_->ed_max_dwell_bits = 200000000;
    data_->ed_fast_dynamic = 2;
    data_->ed_hw_log = sdal_strdup(sdal_, "SBus_address:   0x1f\nSerDes:         lane");
    for (int j = 0; j < 3; j++)
        data_->ed_hbtc[j].hbtc_data_row = j;
    // Only points with bits get a data line: (2,1) has no errors but 5000 bits and is printed,
    // while (0,2) stays blank and is left out. A negative x selects a mission eye by -x - 1, so -3
    // is stored at index 2 and -1 at index 0.
    Set(0, 0, 12, 1000);
    Set(0, 1, 3, 1000);
    Set(2, 1, 0, 5000);
    Set(-3, 1, 7, 2000);
    Set(-1, 0, 1, 100);
    serdes_eye_calc_derived(sdal_, data_);
    const std::string text = Written(data_);
    // The capture date changes from run to run, so the text is split around that line. What
    // follows "compiled" in the version line is left unchecked for the same kind of reason.
    const std::string head = text.substr(0, text.find("capture_date:"));
    EXPECT_EQ(head.substr(0, head.find("compiled")), std::string(kEyeFileHeader) + "SDAL_version:   2.7.2, ");
    const std::string rest = text.substr(text.find('\n', text.find("capture_date:")) + 1);
    // One leading space, then at least nine characters with six decimals: 1.5 becomes two spaces
    // and 1.500000.
    const auto f = [](double value) {
        char cell[32];
        snprintf(cell, sizeof cell, " %9f", value);
        return std::string(cell);
    };
    // The Q values come from the record itself, so the expected text pins down the columns and
    // their differences, not the Q calculation. Differences are taken in double.
    const auto q = [this](int x, int y) { return (double)kelvra_serdes_eye_qval_get(sdal_, data_, x, y); };
    // After the bits, a data line shows Q, then the Q of the row below minus its own, then the Q
    // of the previous column minus its own. Row 0 has no row below, so (0,0) and (-1,0) end after
    // Q. Point (0,1) has no previous column and ends after the first difference. Point (2,1) has
    // both, taken against (2,0) and (1,1), although neither of those was measured.
    const std::string expected = std::string("\n") +
        "SBus_address:   0x1f\nSerDes:         lane\n"
        "eye_type:       EYE_FULL\n"
        "compare_mode:   0x0345\n\n"
        "eye_count:          3\n"
        "x.UI:               1\n"
        "x.resolution:       4  # Steps per UI\n"
        "x.points:           5  # Data array dimension\n"
        "x.min:             -2\n"
        "x.max:              2\n"
        "x.step:             1\n"
        "x.sbm_center:       0\n"
        "x.adj_center:      -1  # Relative to sbm_center; before any manual shift\n"
        "x.center:           1,  -1,   2 # Eye center phase (l, m, u)\n"
        "x.shift:            1  # Manual adjustment\n"
        "x.width:            0\n"
        "x.width_mUI:        0\n\n"
        "y.resolution:     256  # DAC range\n"
        "y.points:           3  # Data array dimension\n"
        "y.step:             1\n"
        "y.min:            100  # DAC for y=0\n"
        "y.mission_points:   2\n"
        "y.mission_step:     1\n"
        "y.mission_min:      0  # DAC for y=0\n"
        "y.center_row:       0,   1,   2 # Eye center y indices (l, m, u)\n"
        "y.center:         101  # DAC middle\n"
        "y.height:           0\n"
        "y.height_mV:        0\n\n"
        "dc_balance:         0.5\n"
        "trans_density:      0.5\n"
        "avdd:               0.90     # V\n"
        "dac_scale:          3.51562  # mV/step\n\n"
        "error_threshold:       30\n"
        "min_dwell_bits:     5e+06\n"
        "max_dwell_bits:     2e+08\n"
        "fast_dynamic:           2\n"
        "\n# Phase index, DAC index, Errors, Bits\n"
        "# Mission data (-3=upper, -2=middle, -1=lower)\n"
        " -3,   1,      7,          2000" + f(q(-3, 1)) + f(q(-3, 0) - q(-3, 1)) + "\n"
        " -1,   0,      1,           100" + f(q(-1, 0)) + "\n"
        "# Test channel data:\n"
        "  0,   0,     12,          1000" + f(q(0, 0)) + "\n"
        "  0,   1,      3,          1000" + f(q(0, 1)) + f(q(0, 0) - q(0, 1)) + "\n"
        "  2,   1,      0,          5000" + f(q(2, 1)) + f(q(2, 0) - q(2, 1)) + f(q(1, 1) - q(2, 1)) + "\n";
    // Compares just the length of the expected text; what comes after it is checked piecemeal
    // through tail.
    EXPECT_EQ(rest.substr(0, expected.size()), expected);
    // Then the bathtub texts, vertical before horizontal, highest eye first;
    // the mission columns of eyes 1 and 2 without points print nothing.
    const std::string tail = rest.substr(expected.size());
    // Position 0 means the bathtub text follows the last data line directly. The next search
    // starts at 20, past this heading's own "Vertical", so it finds only a second one.
    EXPECT_EQ(tail.find("\n\n# Vertical Bathtub Curve (mission data channel; 0..1 eye):"), 0u) << tail;
    EXPECT_EQ(tail.find("Vertical", 20), std::string::npos) << tail;
    EXPECT_LT(tail.find("(+1 rows)"), tail.find("(+0 rows)"));
    EXPECT_LT(tail.find("(+0 rows)"), tail.find("(-1 rows)"));
    EXPECT_NE(tail.find("\n\n\nLevel 3 mean:"), std::string::npos) << tail;
}

TEST_F(EyeFile, WithoutTheDataHeaderOnlySettings)
{
    // The values also try the reader's tolerance: trailing blanks, commas or spaces between
    // numbers, an exponent for a bit count, an equals sign in place of the colon, and settings
    // with nothing or only a comment after the name.
    ASSERT_EQ(ReadText(std::string(kEyeFileHeader) + "x.points: 10000\ny.points: 600\ny.mission_points: 999\n"
                                                "eye_type: EYE_HEIGHT\ncompare_mode: 0x120\nuser_comment: hello there  \n"
                                                "x.center: 3, -4 5\ny.center_row: 7,8\nmin_dwell_bits: 1.5e7\n"
                                                "dac_scale: # none\nx.UI:\navdd = 0.8\n"),
              0)
        << Log();
    // The arrays are allocated only once the "# Phase index" line is met, so a file of settings
    // alone leaves them null.
    EXPECT_EQ(data_->ed_errorsp, nullptr);
    EXPECT_EQ(data_->ed_bitsp, nullptr);
    EXPECT_EQ(data_->ed_x_points, 8193u);
    EXPECT_EQ(data_->ed_y_points, 512u);
    EXPECT_EQ(data_->ed_y_mission_points, 512u);
    EXPECT_EQ(data_->ed_eye_type, EYE_HEIGHT);
    EXPECT_EQ(data_->ed_cmp_mode, 0x120);
    EXPECT_STREQ(data_->ed_comment, "hello there");
    EXPECT_EQ(data_->ed_x_center[0], 3);
    EXPECT_EQ(data_->ed_x_center[1], -4);
    EXPECT_EQ(data_->ed_x_center[2], 5);
    EXPECT_EQ(data_->ed_hbtc[1].hbtc_data_row, 8);
    // The file names two rows for three eyes. The third reads as 512, one past the last row of a
    // 512-row grid.
    EXPECT_EQ(data_->ed_hbtc[2].hbtc_data_row, 512);
    EXPECT_EQ(data_->ed_min_dwell_bits, 15000000);
    EXPECT_EQ(data_->ed_x_UI, 0);
    EXPECT_FLOAT_EQ(data_->ed_avdd, 0.8f);
    // A dac_scale holding only a comment counts as not given, so it is worked out as 0.8 * 1000 /
    // 256 = 3.125 mV per step. The float 0.8f is widened first to carry the same rounding as the
    // stored supply.
    EXPECT_DOUBLE_EQ(data_->ed_dac_scale, (double)0.8f * 1000 / 256); // from the supply
    EXPECT_EQ(data_->ed_hw_log, nullptr);                               // nothing was read into it
    // Defaults of settings the file does not name.
    EXPECT_EQ(data_->ed_error_threshold, 30);
    EXPECT_EQ(data_->ed_y_resolution, 256u);
    // Three x.center values do not raise the eye count; only its own setting does.
    EXPECT_EQ(data_->ed_eye_count, 1);
}

TEST_F(EyeFile, DataLinesClampAndLandWhereTheyBelong)
{
    // The grid has test rows 0 to 9, while y.resolution lets mission rows run to 15. That is why
    // row 14 is stored for phase -2 but row 12 is refused for phase 3.
    ASSERT_EQ(ReadText(std::string(kEyeFileHeader) +
                       "x.points: 65\ny.points: 10\ny.resolution: 16\nmax_dwell_bits: 123456\neye_count: 3\n"
                       "# Phase index, DAC index, Errors, Bits\n"
                       "70, 5, 3, 1000\n"          // past the last column: column 64
                       "4 6 11\n"                  // three tokens: the maximum dwell
                       "7,\t2, -5, 900\n"          // negative errors: not measured
                       "-2, 14, 9, 800, 1.0, 2.0\n" // mission row 14 of 16 (beyond the test rows)
                       "-9, 1, 4, 100\n"            // clamped to -6: no such eye of three
                       "3, 12, 1, 10\n"             // beyond the test rows
                       "# a comment line\n"
                       "1, 2\n"
                       "# Vertical Bathtub Curve follows\n"
                       "8, 8, 8, 8\n"),
              0)
        << Log();
    EXPECT_EQ(ErrorsAt(64, 5), 3);
    EXPECT_EQ(BitsAt(64, 5), 1000);
    EXPECT_EQ(ErrorsAt(4, 6), 11);
    EXPECT_EQ(BitsAt(4, 6), 123456);
    // The negative count is kept as read; it is the bit count of 0 that marks the point as
    // unmeasured.
    EXPECT_EQ(ErrorsAt(7, 2), -5);
    EXPECT_EQ(BitsAt(7, 2), 0);
    EXPECT_EQ(data_->ed_mission_errors[1][14], 9);
    EXPECT_EQ(data_->ed_mission_bits[1][14], 800);
    // Point (8,8) lies inside the 65 by 10 grid, so only the bathtub heading can have kept it out.
    EXPECT_EQ(BitsAt(8, 8), 0); // after the bathtub texts began
    EXPECT_NE(Log().find("Warning: Data index out of range at [-6,1]"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Warning: Data index out of range at [3,12]"), std::string::npos) << Log();
    EXPECT_EQ(data_->ed_y_mission_points, 10u); // from y.points
    EXPECT_EQ(data_->ed_y_mission_step, data_->ed_y_step);
    // Just the two out-of-range lines warn. Pulling column 70 back to 64 and skipping the
    // two-number line are silent.
    EXPECT_EQ(sdal_->warnings, 2);
}

// A file without the density lines reads with the densities a capture takes
// for its encoding: a BER divided by a density of 0 turns a nearly clean point
// into a closed one and an error-free point into no number at all.
TEST_F(EyeFile, MissingDensitiesTakeTheEncodingDefaults)
{
    const struct {
        const char *eyes;
        float data_density, transition_density;
    } rows[] = {{"", 0.5f, 0.5f}, {"eye_count: 3\n", 0.0625f, 0.09375f}};
    // The second file is read into a record that still holds densities of 0.5 from the first, so
    // this also shows that the defaults follow the eye count of the file being read.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.eyes);
        ASSERT_EQ(ReadText(std::string(kEyeFileHeader) + row.eyes +
                           "x.points: 9\ny.points: 5\n# Phase index, DAC index, Errors, Bits\n"
                           "1, 1, 0, 1000\n4, 2, 3, 1000\n"),
                  0)
            << Log();
        EXPECT_FLOAT_EQ(data_->ed_dc_balance, row.data_density);
        EXPECT_FLOAT_EQ(data_->ed_trans_density, row.transition_density);
        const float clean = kelvra_serdes_eye_qval_get(sdal_, data_, 1, 1);
        EXPECT_TRUE(std::isfinite(clean)) << clean;
        EXPECT_FLOAT_EQ(kelvra_serdes_eye_qval_get(sdal_, data_, 4, 2),
                        (float)kelvra_qfuncinv(kelvra_calc_BER(3, 1000, row.data_density)));
        // 3 errors in 1000 bits are a rate of 0.003. Over a density of 0.5 that is 0.006, a Q near
        // 2.5; over 0.0625 it is 0.048, a Q near 1.7.
        EXPECT_GT(kelvra_serdes_eye_qval_get(sdal_, data_, 4, 2), 1.0f); // open, not closed
    }
}

TEST_F(EyeFile, SupplyOfTheRecordRescalesTheDacSteps)
{
    // A supply already in the record wins over the file's, and the file's step size is scaled to
    // it: 3.0 * 1.2 / 0.9 = 4.0 mV.
    data_->ed_avdd = 1.2f;
    ASSERT_EQ(ReadText(std::string(kEyeFileHeader) + "avdd: 0.9\ndac_scale: 3.0\n"), 0);
    EXPECT_FLOAT_EQ(data_->ed_avdd, 1.2f);
    // The quotient is formed in float before widening; dividing in double would miss the tight
    // double comparison.
    EXPECT_DOUBLE_EQ(data_->ed_dac_scale, 3.0 * (1.2f / 0.9f));
    // A supply of 0 counts as not set. With none in the file either, 1 V is taken, and the step
    // becomes 1000 / 512 = 1.953125 mV, replacing the 4.0 of the first read.
    data_->ed_avdd = 0;
    ASSERT_EQ(ReadText(std::string(kEyeFileHeader) + "y.resolution: 512\n"), 0);
    EXPECT_FLOAT_EQ(data_->ed_avdd, 1.0f);
    EXPECT_DOUBLE_EQ(data_->ed_dac_scale, 1000.0 / 512);
}

TEST_F(EyeFile, RefusedFiles)
{
    const struct {
        const char *setting;
    } refused[] = {{"eye_count: 2"}, {"eye_count: 7"}, {"eye_count: 0"}, {"x.resolution: 0"}, {"x.step: 0"},
                   {"y.step: 0"},    {"phase_data: 4000000000,1,2.0, 1"},
                   // Divisors past 32 bits or below 0 would wrap round, the first two to 0.
                   {"x.step: 4294967296"}, {"y.step: 0x100000000"}, {"x.resolution: -1"}};
    for (const auto &row : refused) {
        SCOPED_TRACE(row.setting);
        // Code and log are cleared for every row, so a failure seen below belongs to this setting
        // and not to the row before.
        sdal_->return_code = 0;
        sdal_log_clear(sdal_);
        // The first data line points far outside the 3 by 2 grid. It follows the bad setting, so
        // it must not be reached.
        const std::string text = std::string(kEyeFileHeader) + "x.points: 3\ny.points: 2\n" + row.setting +
                                 "\n# Phase index, DAC index, Errors, Bits\n-6, 600, 1, 1\n2, 1, 5, 10\n";
        EXPECT_LT(ReadText(text), 0);
        EXPECT_NE(Log().find("ERROR"), std::string::npos) << Log();
        EXPECT_EQ(data_->ed_errorsp, nullptr); // reading stopped at the setting
        // A refused count such as 7 must not stay in the record, whose per-eye entries are walked
        // by this number.
        EXPECT_LE(data_->ed_eye_count, 6);
    }
    sdal_->return_code = 0;
    EXPECT_EQ(kelvra_serdes_eye_data_read_file(sdal_, "/nonexistent/eye.txt", data_), -1);
    EXPECT_NE(Log().find("ERROR opening file /nonexistent/eye.txt"), std::string::npos) << Log();
}

TEST_F(EyeFile, HardwareLinesStayWithinTheirBuffer)
{
    std::string text = kEyeFileHeader;
    // A stored line takes 45 characters or more, so the twenty need over 900 and no more than six
    // fit below 300. The overflow is dropped with a warning, and the read still returns 0.
    for (int i = 0; i < 20; i++)
        text += "SerDes: lane " + std::to_string(i) + " of a long description\n";
    text += "JTAG_ID: 0x1234\n";
    ASSERT_EQ(ReadText(text), 0) << Log();
    ASSERT_NE(data_->ed_hw_log, nullptr);
    EXPECT_LT(strlen(data_->ed_hw_log), 300u);
    EXPECT_EQ(std::string(data_->ed_hw_log).find("SerDes:         lane 0 of a long description\n"), 0u);
    EXPECT_NE(Log().find("dropped"), std::string::npos);
    EXPECT_GT(sdal_->warnings, 0);
}

TEST_F(EyeFile, WriteFileThatCannotBeOpened)
{
    // The writer is given no library handle, so its message goes to stderr and not to the log.
    // Capture has to start before the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kelvra_serdes_eye_data_write_file("/nonexistent/dir/eye.txt", data_), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening file \"/nonexistent/dir/eye.txt\" for writing: No such file or directory.\n");
}

TEST_F(EyeFile, PhaseTable)
{
    // The first number is the table's length. The second counts the values standing before the
    // table, the first of which is the centre: with 2, the centre is 1.5, 99 is passed over and
    // the entries start at 0.25.
    const std::string path = WriteText("# from a capture\nphase_data: 4,2,1.5, 99, 0.25, 0.5,0.75 , 1.0\nmore\n");
    EXPECT_EQ(kelvra_serdes_eye_data_read_phase(sdal_, path.c_str(), data_), 1);
    ASSERT_EQ(data_->ed_phase_count, 4u);
    EXPECT_FLOAT_EQ(data_->ed_phase_center, 1.5f);
    const float entries[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(data_->ed_phase_table[i], entries[i]);
    // Fewer entries than the count: not loaded in full.
    EXPECT_EQ(kelvra_serdes_eye_data_read_phase(sdal_, WriteText("phase_data: 3,1,0.0, 1.0\n").c_str(), data_), -1);
    // Without the underscore and colon the line is no phase setting, so the whole file is searched
    // in vain.
    EXPECT_EQ(kelvra_serdes_eye_data_read_phase(sdal_, WriteText("phase data\n").c_str(), data_), -1);
    EXPECT_NE(Log().find("Can't find \"phase_data:\" in file"), std::string::npos) << Log();
    EXPECT_EQ(kelvra_serdes_eye_data_read_phase(sdal_, "/nonexistent/phase.txt", data_), -1);
    EXPECT_NE(Log().find("Can't open \"/nonexistent/phase.txt\": No such file or directory"), std::string::npos);
    // The setting of an eye data file loads the same way.
    sdal_->return_code = 0;
    // Here one value precedes the table, so the entries begin right after the centre 7.25. The new
    // table replaces the four entries loaded earlier, and success is 0, not the 1 of the phase
    // loader.
    ASSERT_EQ(ReadText(std::string(kEyeFileHeader) + "phase_data: 2,1,7.25, -3.5, 4\n"), 0) << Log();
    ASSERT_EQ(data_->ed_phase_count, 2u);
    EXPECT_FLOAT_EQ(data_->ed_phase_table[0], -3.5f);
    EXPECT_FLOAT_EQ(data_->ed_phase_center, 7.25f);
}

} // namespace
} // namespace zkt::test
