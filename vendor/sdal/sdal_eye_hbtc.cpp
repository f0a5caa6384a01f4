// Horizontal bathtubs: the centre UI of an eye, the fit points on both sides
// of its centre row, and the extrapolation to eye widths, jitter and Q.
#include <math.h>
#include <string.h>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

// Collects points outwards from start to end (step -1 or +1) and picks the
// count whose fit keeps the best R² within 0.005; 0 when fewer than 3.
uint FitSide(const Kelvra_serdes_eye_data_t *data, int row, int start, int end, int step, double density,
             Kelvra_eye_fit_t *fit)
{
    Kelvra_eye_point_t points[kMaxFitPoints];
    int count = 0, chosen = 0;
    double best = 0;
    for (int x = start; count < kMaxFitPoints && (step < 0 ? x >= end : x <= end); x += step) {
        if (Bits(data, x, row) <= 0)
            continue;
        points[count].x = mui_from_index(data, x);
        points[count].y = PointQ(data, x, row, density);
        count++;
        if (count < 3)
            continue;
        Kelvra_eye_fit_t trial;
        kelvra_least_sqr(points, count, &trial);
        if (trial.rsq >= best - 0.005)
            chosen = count;
        if (trial.rsq > best)
            best = trial.rsq;
    }
    kelvra_least_sqr(points, chosen, fit);
    return (uint)chosen;
}

// The measured position of Q = 0: from start towards stop, the first point
// with a negative Q gives the crossing with the point before it.
float MeasuredMean(const Kelvra_serdes_eye_data_t *data, int row, int start, int stop, double density, float initial)
{
    if (stop < 0)
        stop = 0;
    if (stop > (int)data->ed_x_points - 1)
        stop = (int)data->ed_x_points - 1;
    const int step = stop < start ? -1 : 1;
    Kelvra_eye_point_t before = {0, 0};
    for (int x = start; step < 0 ? x >= stop : x <= stop; x += step) {
        if (Bits(data, x, row) <= 0)
            continue;
        const Kelvra_eye_point_t point = {mui_from_index(data, x), PointQ(data, x, row, density)};
        if (point.y < 0)
            return (float)kelvra_interpolate(&before, &point);
        before = point;
    }
    return initial;
}

} // namespace

extern "C" {

void find_center_ui_edges(const Kelvra_serdes_eye_data_t *data, int row, int odd, int *left, int *right)
{
    int l = (int)((data->ed_x_UI - 1) * (long long)data->ed_x_resolution / 2);
    // The widening needs room left of the UI inside the eye's own half: the
    // odd half starting at x_points/2 is no such room.
    const bool widen = l > 2;
    if (odd && SixEyes(data))
        l += (int)data->ed_x_points / 2;
    int r = data->ed_x_points == 63 ? l + 62 : l + (int)data->ed_x_resolution;
    if (widen) {
        l -= 3;
        r += 3;
    }
    if (Bits(data, l, row) <= 0 || Bits(data, r, row) <= 0)
        l = r = (int)data->ed_x_points / 2;
    *left = l;
    *right = r;
}

void get_horizontal_least_sqr(const Kelvra_serdes_eye_data_t *data, int row, int odd, Kelvra_serdes_eye_hbtc_t *rec,
                              Kelvra_eye_fit_t *left_fit, Kelvra_eye_fit_t *right_fit, double density)
{
    memset(left_fit, 0, sizeof *left_fit);
    memset(right_fit, 0, sizeof *right_fit);
    rec->hbtc_left_points = rec->hbtc_right_points = 0;
    rec->hbtc_data_row = row;
    const bool odd_half = odd && SixEyes(data);
    const int c = CenterColumnOfHalf(data, odd_half);
    if ((long long)data->ed_x_points * CenterZ(data, odd_half) < 8)
        return;
    int left_end, right_end;
    find_center_ui_edges(data, row, odd, &left_end, &right_end);
    int left_start = left_end + 3;
    for (int x = left_end + 3; x < c; x++) {
        if (OpenMeasured(data, x, row))
            break;
        if (Closed(data, x, row))
            left_start = x;
    }
    int right_start = right_end - 3;
    int64_t lowest = INT64_MAX;
    for (int x = right_end - 3; x > c; x--) {
        if (OpenMeasured(data, x, row))
            break;
        if (Closed(data, x, row) && Errors(data, x, row) < lowest) {
            lowest = Errors(data, x, row);
            right_start = x;
        }
    }
    rec->hbtc_left_index = (uint)left_start;
    rec->hbtc_right_index = (uint)right_start;
    rec->hbtc_left_points = FitSide(data, row, left_start, left_end, -1, density, left_fit);
    rec->hbtc_right_points = FitSide(data, row, right_start, right_end, 1, density, right_fit);
}

void kelvra_serdes_eye_hbtc_extrapolate(const Kelvra_serdes_eye_data_t *data, int odd, int row,
                                        Kelvra_serdes_eye_hbtc_t *rec, double density)
{
    memset(rec, 0, sizeof *rec);
    rec->hbtc_data_row = row;
    rec->hbtc_total_rows = data->ed_y_points;
    rec->hbtc_trans_density = (float)density;
    rec->hbtc_vert_offset_mv =
        TruncInt((double)(row - ((int)data->ed_y_points - 1) / 2) * data->ed_y_step * data->ed_dac_scale);
    rec->hbtc_x_points = data->ed_x_points;
    // A negative row has no data either: it would index before the arrays.
    if (row < 0 || (uint)row >= data->ed_y_points || data->ed_eye_type == EYE_HEIGHT)
        return;
    Kelvra_eye_fit_t left, right;
    get_horizontal_least_sqr(data, row, odd, rec, &left, &right, density);

    const bool odd_half = odd && SixEyes(data);
    const int c = CenterColumnOfHalf(data, odd_half);
    const int h = data->ed_x_points == 63 ? 31 : (int)data->ed_x_resolution / 2;
    const int reach = h * data->ed_x_UI;
    rec->hbtc_left_mean = MeasuredMean(data, row, (int)rec->hbtc_left_index, c - reach, density,
                                       (float)mui_from_index(data, c - h));
    rec->hbtc_right_mean = MeasuredMean(data, row, (int)rec->hbtc_right_index, c + reach, density,
                                        (float)mui_from_index(data, c + h));

    const double r = left.slope, t = left.intercept, w = right.slope, a = right.intercept;
    // A degenerate fit (a flat side, or parallel sides) divides by zero, or
    // as good as zero, below: such an eye has no usable bathtub. So has one
    // whose widths are no integers.
    if (rec->hbtc_left_points < 3 || rec->hbtc_right_points < 3 || r == 0 || w == 0 || r == w) {
        rec->hbtc_left_points = rec->hbtc_right_points = 0;
        return;
    }
    double widths[8];
    bool finite = true;
    for (int k = 0; k < 8; k++) {
        widths[k] = (t - kBathtubQ[k]) / r - (a - kBathtubQ[k]) / w;
        finite = finite && FitsInt(widths[k]);
    }
    if (!finite) {
        rec->hbtc_left_points = rec->hbtc_right_points = 0;
        return;
    }
    rec->hbtc_left_rsq = (float)left.rsq;
    rec->hbtc_left_slope = (float)(1000 * r);
    rec->hbtc_left_intercept = (float)t;
    rec->hbtc_left_rj_rms = (float)fabs(1 / r);
    rec->hbtc_left_x_intercept = (float)(-t / r);
    rec->hbtc_right_rsq = (float)right.rsq;
    rec->hbtc_right_slope = (float)(1000 * w);
    rec->hbtc_right_intercept = (float)a;
    rec->hbtc_right_rj_rms = (float)fabs(1 / w);
    rec->hbtc_right_x_intercept = (float)(-a / w);
    rec->hbtc_dj_pp = (float)fabs(1000 - (rec->hbtc_right_x_intercept - rec->hbtc_left_x_intercept));
    const double u = 1000 * r, d = 1000 * w;
    rec->hbtc_sig_noise_ratio = (float)fabs((a * u - t * d) / (u - d));
    const double q0 = CapQ((a - t) / (r - w) * r + t);
    const double q100 = CapQ((a - t + 100 * w) / (r - w) * r + t);
    rec->hbtc_q_at_0_mui = (float)q0;
    rec->hbtc_q_at_100_mui = (float)q100;
    rec->hbtc_ber_at_0_mui = kelvra_qfunc(q0);
    rec->hbtc_ber_at_100_mui = kelvra_qfunc(q100);
    for (int k = 0; k < 8; k++)
        rec->hbtc_width[k] = TruncInt(widths[k]);
}

void hbtc_extrapolate(Kelvra_serdes_eye_data_t *data)
{
    for (int j = 0; j < data->ed_eye_count && j < KELVRA_EYE_MAX_EYES; j++) {
        const bool middle = data->ed_eye_count == 3 ? j == 1 : (SixEyes(data) && (j == 2 || j == 3));
        double density = data->ed_trans_density;
        if (middle)
            density *= 1.3333333333333333;
        kelvra_serdes_eye_hbtc_extrapolate(data, j & 1, data->ed_hbtc[j].hbtc_data_row, &data->ed_hbtc[j], density);
    }
}

} // extern "C"
