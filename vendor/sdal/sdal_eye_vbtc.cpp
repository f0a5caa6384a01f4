// Vertical bathtubs: the fit points above and below an eye's centre in a test
// or mission column, the extrapolation to eye heights and noise, and the
// signal-level statistics of the mission columns.
#include <math.h>
#include <string.h>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

// Collects points from start towards stop (inclusive), ending at the first
// row with a BER of 0.16 or more; from the fifth point on keeps the count
// with the best R² (all points when none was chosen).
uint EyeVbtcFitSide(const Kelvra_serdes_eye_data_t *data, int column, int start, int stop, int step, Kelvra_eye_fit_t *fit)
{
    const ColumnRows rows = RowsOf(data, column);
    Kelvra_eye_point_t points[kMaxFitPoints];
    int count = 0, chosen = 0;
    double best = 0;
    for (int y = start; count < kMaxFitPoints && (step < 0 ? y >= stop : y <= stop); y += step) {
        if (Bits(data, column, y) <= 0)
            continue;
        const double ber = kelvra_calc_BER(Errors(data, column, y), Bits(data, column, y), data->ed_dc_balance);
        if (ber >= 0.16)
            break;
        points[count].x = RowVoltage(data, rows, y);
        points[count].y = kelvra_qfuncinv(ber);
        count++;
        if (count < 5)
            continue;
        Kelvra_eye_fit_t trial;
        kelvra_least_sqr(points, count, &trial);
        if (trial.rsq >= best) {
            chosen = count;
            best = trial.rsq;
        }
    }
    if (chosen == 0)
        chosen = count;
    kelvra_least_sqr(points, chosen, fit);
    return (uint)chosen;
}

// Centre row of eye j in the test rows; 512 or more when it has none.
int EyeRow(const Kelvra_serdes_eye_data_t *data, int eye) { return data->ed_hbtc[eye].hbtc_data_row; }

// The measured level: from start in the direction of step, closed rows give
// (voltage, Q); the first negative Q after a non-negative one gives the
// crossing. Rows without bits end the scan.
float MeasuredLevel(const Kelvra_serdes_eye_data_t *data, int column, int start, int step)
{
    const ColumnRows rows = RowsOf(data, column);
    Kelvra_eye_point_t before = {0, 0};
    float level = 0;
    for (int y = start; y >= 0 && y < rows.rows; y += step) {
        const int64_t bits = Bits(data, column, y);
        if (bits == 0)
            break;
        if (bits < 0 || !Closed(data, column, y))
            continue;
        const Kelvra_eye_point_t point = {RowVoltage(data, rows, y), PointQ(data, column, y, data->ed_dc_balance)};
        if (y != start && point.y < 0 && before.y >= 0)
            return (float)kelvra_interpolate(&before, &point);
        before = point;
        level = (float)point.x;
    }
    return level;
}

// Level statistics of one set of eyes (lower, middle, upper) into slot s.
void ThreeLevels(Kelvra_serdes_eye_data_t *data, int s, const int eyes[3])
{
    const Kelvra_serdes_eye_vbtc_t &lower = data->ed_vbtc[eyes[0]], &middle = data->ed_vbtc[eyes[1]],
                                   &upper = data->ed_vbtc[eyes[2]];
    float *mean = data->ed_level_mean[s], *dn = data->ed_level_dn[s];
    mean[3] = upper.vbtc_top_vmean;
    mean[2] = (middle.vbtc_top_vmean + upper.vbtc_bottom_vmean) / 2;
    mean[1] = (lower.vbtc_top_vmean + middle.vbtc_bottom_vmean) / 2;
    mean[0] = lower.vbtc_bottom_vmean;
    dn[3] = 2 * fabsf(mean[3] - upper.vbtc_top_vsig);
    dn[2] = fabsf(upper.vbtc_bottom_vsig - middle.vbtc_top_vsig);
    dn[1] = fabsf(middle.vbtc_bottom_vsig - lower.vbtc_top_vsig);
    dn[0] = 2 * fabsf(lower.vbtc_bottom_vsig - mean[0]);
    if (mean[3] > mean[0])
        data->ed_level_comp[s] = (float)(20 * log10(3 * (mean[2] - mean[1]) / (mean[3] - mean[0])));
}

} // namespace

extern "C" {

void get_vertical_least_sqr(const Kelvra_serdes_eye_data_t *data, int level, int column, Kelvra_serdes_eye_vbtc_t *rec,
                            Kelvra_eye_fit_t *bottom_fit, Kelvra_eye_fit_t *top_fit)
{
    memset(bottom_fit, 0, sizeof *bottom_fit);
    memset(top_fit, 0, sizeof *top_fit);
    const ColumnRows rows = RowsOf(data, column);
    int center = rows.rows / 2, lower = 0, upper = rows.rows - 1;
    if (column < 0) {
        const int eye = -column - 1;
        const int step = rows.step ? rows.step : 1;
        center = (int)(((long long)EyeRow(data, eye) * data->ed_y_step + data->ed_y_min - data->ed_y_mission_min) / step);
    } else if (SixEyes(data)) {
        const int half = (uint)column >= data->ed_x_points / 2 ? 1 : 0;
        const int low = EyeRow(data, half), mid = EyeRow(data, 2 + half), up = EyeRow(data, 4 + half);
        if (level == 0) {
            center = low;
            upper = FloorDiv2(low, mid);
        } else if (level == 1) {
            center = mid;
            lower = FloorDiv2(low, mid);
            upper = FloorDiv2(up, mid);
        } else {
            center = up;
            lower = FloorDiv2(up, mid);
        }
    }
    if (upper > rows.rows - 1)
        upper = rows.rows - 1;
    if (lower < 0)
        lower = 0;
    int bottom_start = -1, top_start = -1;
    for (int y = center - 2; y >= lower; y--) {
        if (Closed(data, column, y)) {
            bottom_start = y;
            break;
        }
    }
    for (int y = center + 1; y <= upper; y++) {
        if (Closed(data, column, y)) {
            top_start = y;
            break;
        }
    }
    rec->vbtc_bottom_points = rec->vbtc_top_points = 0;
    rec->vbtc_bottom_index = (uint)(bottom_start < 0 ? lower : bottom_start);
    rec->vbtc_top_index = (uint)(top_start < 0 ? upper : top_start);
    if (bottom_start >= 0)
        rec->vbtc_bottom_points = EyeVbtcFitSide(data, column, bottom_start, lower + 1, -1, bottom_fit);
    if (top_start >= 0)
        rec->vbtc_top_points = EyeVbtcFitSide(data, column, top_start, upper, 1, top_fit);
}

void kelvra_serdes_eye_vbtc_extrapolate(const Kelvra_serdes_eye_data_t *data, int eye, int column,
                                        Kelvra_serdes_eye_vbtc_t *rec)
{
    memset(rec, 0, sizeof *rec);
    const bool odd_of_six = SixEyes(data) && (eye & 1);
    const int fit_column = odd_of_six && column >= 0 ? column + (int)data->ed_x_points / 2 : column;
    rec->vbtc_data_column = column;
    rec->vbtc_total_columns = column < 0 && odd_of_six ? 0 : (uint)(data->ed_x_UI * (int)data->ed_x_resolution + 1);
    rec->vbtc_eye_index = eye;
    rec->vbtc_eye_count = data->ed_eye_count;
    Kelvra_eye_fit_t bottom, top;
    get_vertical_least_sqr(data, eye / 2, fit_column, rec, &bottom, &top);
    rec->vbtc_points = rec->vbtc_top_points < rec->vbtc_bottom_points ? rec->vbtc_top_points : rec->vbtc_bottom_points;
    const double u = top.slope, c = top.intercept, d = bottom.slope, i = bottom.intercept;
    const double delta = u - d;
    // A flat side (zero slope) or parallel sides leave nothing to extrapolate;
    // nor do heights that are no integers (a slope next to zero).
    if (rec->vbtc_top_points < 3 || rec->vbtc_bottom_points < 3 || u == 0 || d == 0 || delta == 0) {
        rec->vbtc_top_points = rec->vbtc_bottom_points = 0;
        return;
    }
    const double s = delta > 0 ? 1 : -1;
    double heights[8];
    bool finite = true;
    for (int k = 0; k < 8; k++) {
        heights[k] = ((c - kBathtubQ[k]) / u - (i - kBathtubQ[k]) / d) * s;
        finite = finite && FitsInt(heights[k]);
    }
    if (!finite) {
        rec->vbtc_top_points = rec->vbtc_bottom_points = 0;
        return;
    }
    const int start = (int)rec->vbtc_bottom_index + 1;
    rec->vbtc_top_vmean = MeasuredLevel(data, fit_column, start, 1);
    rec->vbtc_bottom_vmean = MeasuredLevel(data, fit_column, start, -1);
    rec->vbtc_vmean_height = rec->vbtc_top_vmean > 0 && rec->vbtc_bottom_vmean < 0
                                 ? TruncInt((double)rec->vbtc_top_vmean - rec->vbtc_bottom_vmean)
                                 : 0;
    rec->vbtc_dc_balance = data->ed_dc_balance;
    rec->vbtc_avdd = data->ed_avdd;
    rec->vbtc_top_rn_rms = (float)fabs(1 / u);
    rec->vbtc_top_inv_slope = (float)(1 / u);
    rec->vbtc_top_intercept = (float)c;
    rec->vbtc_top_vsig = (float)(-c / u);
    rec->vbtc_top_rsq = (float)top.rsq;
    rec->vbtc_bottom_rn_rms = (float)fabs(1 / d);
    rec->vbtc_bottom_inv_slope = (float)(1 / d);
    rec->vbtc_bottom_intercept = (float)i;
    rec->vbtc_bottom_vsig = (float)(-i / d);
    rec->vbtc_bottom_rsq = (float)bottom.rsq;
    rec->vbtc_sig_noise_ratio = (float)fabs((c / u - i / d) / (1 / u - 1 / d));
    const double b = c * d - i * u;
    const double q0 = CapQ(-b / delta);
    const double q25 = CapQ(-(b - u * d * (delta > 0 ? 25.0 : -25.0)) / delta);
    rec->vbtc_q_at_0_mv = (float)q0;
    rec->vbtc_q_at_25_mv = (float)q25;
    rec->vbtc_ber_at_0_mv = kelvra_qfunc(q0);
    rec->vbtc_ber_at_25_mv = kelvra_qfunc(q25);
    for (int k = 0; k < 8; k++)
        rec->vbtc_height[k] = TruncInt(heights[k]);
}

void vbtc_extrapolate_mission(Kelvra_serdes_eye_data_t *data)
{
    const int count = data->ed_eye_count < KELVRA_EYE_MAX_EYES ? data->ed_eye_count : KELVRA_EYE_MAX_EYES;
    for (int j = 0; j < count; j++)
        kelvra_serdes_eye_vbtc_extrapolate(data, j, -1 - j, &data->ed_vbtc[j]);
    if (count == 6) {
        const int even[3] = {0, 2, 4}, odd[3] = {1, 3, 5};
        ThreeLevels(data, 0, even);
        ThreeLevels(data, 1, odd);
    } else if (count == 3) {
        const int eyes[3] = {0, 1, 2};
        ThreeLevels(data, 0, eyes);
    } else if (count >= 1) {
        const Kelvra_serdes_eye_vbtc_t &eye = data->ed_vbtc[0];
        data->ed_level_mean[0][1] = eye.vbtc_top_vmean;
        data->ed_level_mean[0][0] = eye.vbtc_bottom_vmean;
        data->ed_level_dn[0][1] = 2 * fabsf(eye.vbtc_top_vmean - eye.vbtc_top_vsig);
        data->ed_level_dn[0][0] = 2 * fabsf(eye.vbtc_bottom_vsig - eye.vbtc_bottom_vmean);
    }
}

} // extern "C"
