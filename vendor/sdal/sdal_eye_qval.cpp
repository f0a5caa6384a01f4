// Q values of an eye: every measured point, the fill-in of error-free points
// from the bathtub lines, the combined bathtub BER, and the sequence of
// derived values that follows a capture or a file read.
#include <math.h>
#include <string.h>

#include <string>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

// Turns the error counts of an eye into Q values and reduces them to a combined BER. Every grid
// point is first computed from its own counts, then line fits along rows and afterwards along
// columns rewrite error-free points. The column pass averages with the value it finds, so it has
// to follow the row pass. The combined figures read the finished Q at each eye's centre and
// therefore come last. Results go into ed_qvalp and the combined fields of the shared data record.
// kCapBer is handed to kelvra_qfunc as a Q and yields the BER stored for a capped result.
const double kCapBer = 13.310803413391113;

double Line(const Kelvra_eye_fit_t &fit, double x) { return fit.slope * x + fit.intercept; }

// Error-free points of one row between the two horizontal start columns get
// the lower of the two lines. Without both fits there is nothing to draw from.
void FillRow(Kelvra_serdes_eye_data_t *data, int y, int odd, double density)
{
    Kelvra_serdes_eye_hbtc_t rec;
    memset(&rec, 0, sizeof rec);
    Kelvra_eye_fit_t left, right;
    get_horizontal_least_sqr(data, y, odd, &rec, &left, &right, density);
    if (rec.hbtc_left_points == 0 || rec.hbtc_right_points == 0)
        return;
    // Both start columns are excluded, so the points that anchor the lines keep their measured Q.
    for (int x = (int)rec.hbtc_left_index + 1; x < (int)rec.hbtc_right_index; x++) {
        if (!HasPoint(data, x, y) || Errors(data, x, y) != 0)
            continue;
        // The lines are evaluated in mUI, not in column numbers. Lines giving 9 and 11 at this
        // point store 9, the more pessimistic edge.
        const double m = mui_from_index(data, x);
        data->ed_qvalp[Index(data, x, y)] = (float)fmin(Line(left, m), Line(right, m));
    }
}

// Error-free points of one column between the two vertical start rows: the
// mean of the line's BER and the point's BER, as a Q.
void FillColumn(Kelvra_serdes_eye_data_t *data, int level, int x)
{
    Kelvra_serdes_eye_vbtc_t rec;
    memset(&rec, 0, sizeof rec);
    Kelvra_eye_fit_t bottom, top;
    get_vertical_least_sqr(data, level, x, &rec, &bottom, &top);
    if (rec.vbtc_bottom_points == 0 || rec.vbtc_top_points == 0)
        return;
    const ColumnRows rows = RowsOf(data, x);
    for (int y = (int)rec.vbtc_bottom_index + 1; y < (int)rec.vbtc_top_index; y++) {
        if (!HasPoint(data, x, y) || Errors(data, x, y) != 0)
            continue;
        const double v = RowVoltage(data, rows, y);
        float &q = data->ed_qvalp[Index(data, x, y)];
        // The mean is taken over BERs, so the worse value dominates: a line BER of 2e-12 and a
        // negligible point BER average to 1e-12, about Q 7.03. q is read and overwritten here, so
        // a second pass over the same column would shift it again.
        q = (float)kelvra_qfuncinv((kelvra_qfunc(fmin(Line(bottom, v), Line(top, v))) + kelvra_qfunc(q)) / 2);
    }
}

// Chooses the transition density for one row's fit. The measured density is used unless there are
// six eyes and it lies within 0.01 of 0.09375: 0.1 qualifies, 0.11 does not. Rows strictly between
// the two bounds around the middle eye then get 0.125.
double RowDensity(const Kelvra_serdes_eye_data_t *data, int y)
{
    const double density = data->ed_trans_density;
    if (!SixEyes(data) || fabs(density - 0.09375) > 0.01)
        return density;
    const int row0 = data->ed_hbtc[0].hbtc_data_row, row2 = data->ed_hbtc[2].hbtc_data_row,
              row4 = data->ed_hbtc[4].hbtc_data_row;
    return y > FloorDiv2(row0, row2) && y < FloorDiv2(row2, row4) ? 0.125 : density;
}

// Q and BER of a combined value, with the cap.
void CombinedQ(double *ber, float *q)
{
    double value = kelvra_qfuncinv(*ber);
    if (value > KELVRA_EYE_Q_CAP) {
        value = KELVRA_EYE_Q_CAP;
        *ber = kelvra_qfunc(kCapBer);
    }
    *q = (float)value;
}

// Weighted mean of the BERs at the eye centres, the middle eye or middle pair counting twice.
// Three eyes at 1e-6, 4e-6 and 1e-6 give 10e-6 / 4 = 2.5e-6, while the LSB figure averages the
// outer eyes to 1e-6. An eye without a usable centre point drops out of both sum and weight; if
// none remains, the stored values stay as they were.
void CombinedBer(Kelvra_serdes_eye_data_t *data)
{
    const int count = data->ed_eye_count < KELVRA_EYE_MAX_EYES ? data->ed_eye_count : KELVRA_EYE_MAX_EYES;
    double sum = 0, weight = 0, lsb_sum = 0, lsb_count = 0;
    for (int j = 0; j < count; j++) {
        const int row = data->ed_hbtc[j].hbtc_data_row;
        const int column = kelvra_serdes_eye_center_column(data, j);
        if (row < 0 || (uint)row >= data->ed_y_points || !HasPoint(data, column, row))
            continue;
        const double b = kelvra_qfunc(data->ed_qvalp[Index(data, column, row)]);
        const bool middle = count == 3 ? j == 1 : (j == 2 || j == 3);
        sum += middle ? 2 * b : b;
        weight += middle ? 2 : 1;
        // A single eye has no LSB figure, so its fields are left untouched.
        if (count > 1 && !middle) {
            lsb_sum += b;
            lsb_count++;
        }
    }
    if (weight > 0) {
        data->ed_combined_ber = sum / weight;
        CombinedQ(&data->ed_combined_ber, &data->ed_combined_q);
    }
    if (lsb_count > 0) {
        data->ed_combined_lsb_ber = lsb_sum / lsb_count;
        CombinedQ(&data->ed_combined_lsb_ber, &data->ed_combined_lsb_q);
    }
}

void LogQTable(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data)
{
    if (!sdal || (sdal->debug & 0xF) != 3)
        return;
    char cell[32];
    for (int y = (int)data->ed_y_points - 1; y >= 0; y--) {
        std::string line;
        for (int x = 0; x < (int)data->ed_x_points; x++) {
            const float q = data->ed_qvalp[Index(data, x, y)];
            // The first column carries the row label and is tested first, so a one-column eye
            // prints the label rather than the centre bars.
            if (x == 0)
                snprintf(cell, sizeof cell, "%2u: %4.1f", (uint)y, q);
            else if ((uint)x == data->ed_x_points / 2)
                snprintf(cell, sizeof cell, ",|%4.1f|", q);
            else
                snprintf(cell, sizeof cell, ",%4.1f", q);
            line += cell;
        }
        line += "\n";
        sdal_log_add(sdal, SDAL_DEBUG3, line.c_str(), __func__, __LINE__);
    }
}

} // namespace

extern "C" {

void serdes_eye_calc_qval(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    if (!data->ed_qvalp || !data->ed_errorsp)
        return;
    const int columns = (int)data->ed_x_points, rows = (int)data->ed_y_points;
    for (int x = 0; x < columns; x++) {
        for (int y = 0; y < rows; y++)
            data->ed_qvalp[Index(data, x, y)] = serdes_eye_calc_point_qval(data, x, y);
    }
    // With seven columns or fewer the row fits are skipped and the column pass works on the
    // measured values alone.
    if (columns > 7) {
        for (int y = 0; y < rows; y++) {
            const double density = RowDensity(data, y);
            if (SixEyes(data))
                FillRow(data, y, 1, density);
            FillRow(data, y, 0, density);
        }
    }
    const int count = data->ed_eye_count < KELVRA_EYE_MAX_EYES ? data->ed_eye_count : KELVRA_EYE_MAX_EYES;
    for (int j = 0; j < count; j++) {
        int left, right;
        if (columns == 1) {
            left = right = 0;
        } else if (columns == 2) {
            left = right = j & 1;
        } else {
            // With three or more columns, the parity of j selects which UI's centre span is
            // filled.
            find_center_ui_edges(data, 0, j & 1, &left, &right);
        }
        for (int x = left; x <= right && x < columns; x++)
            FillColumn(data, j / 2, x);
    }
    CombinedBer(data);
    LogQTable(sdal, data);
}

// The Q step reads the data rows in ed_hbtc before the extrapolations below run, so it works with
// the rows present at that time.
void serdes_eye_calc_derived(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data)
{
    serdes_eye_calc_gradient(data);
    serdes_eye_calc_qval(sdal, data);
    vbtc_extrapolate_mission(data);
    hbtc_extrapolate(data);
}

} // extern "C"
