// Per-point derived values of an eye: the centre column of each eye, column
// positions in mUI with the phase-table correction, Q values and gradients,
// the merge of the mission columns into the test grid and the mean-eye filter.
#include <math.h>

#include "sdal_eye_internal.h"

using namespace sdal_eye;

namespace {

// Brings negative values into 0 to count - 1 as well: -3 with a count of 128 gives 125. The count
// must be positive.
int Wrap(long long value, long long count) { return (int)(((value % count) + count) % count); }

// One mission row merged into test point (x, y).
void MergeMissionRow(Kelvra_serdes_eye_data_t *data, int eye, int x, int y)
{
    if (!HasPoint(data, x, y) || data->ed_y_mission_step == 0)
        return;
    // Finds the mission row at the height of test row y. With y_min -60, mission_min -20, steps of
    // 2 and 4 and y = 30, the offset is 20 and the row is 5.
    const long long offset = (long long)data->ed_y_min - data->ed_y_mission_min + (long long)y * data->ed_y_step;
    const long long row = offset / (long long)data->ed_y_mission_step;
    if (row < 0 || row >= KELVRA_EYE_MAX_ROWS)
        return;
    const int64_t m_errors = data->ed_mission_errors[eye][row];
    const int64_t m_bits = data->ed_mission_bits[eye][row];
    const size_t at = Index(data, x, y);
    int64_t &errors = data->ed_errorsp[at];
    int64_t &bits = data->ed_bitsp[at];
    // An unmeasured point takes the mission values as they are. With equal bit counts the lower
    // error count wins; otherwise the lower error rate does, and errors and bits are then replaced
    // together so that they stay a pair.
    if (bits == 0) {
        errors = m_errors;
        bits = m_bits;
    } else if (bits == m_bits) {
        if (m_errors < errors)
            errors = m_errors;
    } else if (m_bits > 0 && kelvra_calc_BER(m_errors, m_bits, 0.5f) < kelvra_calc_BER(errors, bits, 0.5f)) {
        errors = m_errors;
        bits = m_bits;
    }
}

void MergeMissionRows(Kelvra_serdes_eye_data_t *data, int eye, int x, int from, int to)
{
    if (to > (int)data->ed_y_points)
        to = (int)data->ed_y_points;
    for (int y = from < 0 ? 0 : from; y < to; y++)
        MergeMissionRow(data, eye, x, y);
}

} // namespace

extern "C" {

int kelvra_serdes_eye_center_column(const Kelvra_serdes_eye_data_t *data, int eye)
{
    return CenterColumnOfHalf(data, SixEyes(data) && (eye & 1));
}

double mui_from_index(const Kelvra_serdes_eye_data_t *data, int x)
{
    // Mission columns are negative and would turn into huge unsigned values, so x >= 0 is needed
    // to keep them out of the odd half.
    const bool odd_half = SixEyes(data) && (uint)x >= data->ed_x_points / 2 && x >= 0;
    const int cc = CenterColumnOfHalf(data, odd_half);
    const double resolution = data->ed_x_resolution ? data->ed_x_resolution : 1;
    // At a resolution of 64 with the centre at column 32, column 48 is 250 mUI.
    double m = (double)(x - cc) * 1000.0 / resolution;
    const long long count = data->ed_phase_count;
    const long long span = (long long)data->ed_x_step * data->ed_x_resolution;
    // The correction applies only when the table spans exactly two UI in native steps, such as 128
    // entries for a step of 1 and a resolution of 64.
    if (data->ed_phase_table && count > 0 && span > 0 && count == 2 * span) {
        const int g = Wrap((long long)data->ed_x_min + (long long)cc * data->ed_x_step, count);
        const int l = Wrap((long long)floor(data->ed_phase_center) - g + 64, count);
        // Adding 64 and then dropping the remainder rounds the distance from g to the phase centre
        // to a multiple of 128: a centre of 200 and g = 10 give l = 254 and k = 128 in a table of
        // 512. The same k shifts both i and d, so at the centre column the two are equal.
        const int k = l - l % 128;
        const int i = Wrap((long long)x * data->ed_x_step + data->ed_x_min + k, count);
        const int d = Wrap((long long)k + g, count);
        m += data->ed_phase_table[i] + 1000.0 * (d - data->ed_phase_center) / (double)span;
    }
    return m;
}

float serdes_eye_calc_point_qval(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (Bits(data, x, y) < 1)
        return 0.0f;
    return (float)PointQ(data, x, y, data->ed_dc_balance);
}

void serdes_eye_calc_point_gradient(Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (x < 1 || y < 1 || (uint)x >= data->ed_x_points || (uint)y >= data->ed_y_points || !data->ed_gradp)
        return;
    // The left neighbour of this column belongs to the even half, so a difference across the seam
    // would mean nothing.
    if (SixEyes(data) && (uint)x == data->ed_x_points / 2)
        return;
    const int64_t f = Bits(data, x, y), g = Bits(data, x, y - 1), e = Bits(data, x - 1, y);
    if (f <= 0 || g <= 0 || e <= 0)
        return;
    const int64_t h = Errors(data, x, y), l = Errors(data, x, y - 1), d = Errors(data, x - 1, y);
    int64_t mx, my;
    if (f == g && f == e) {
        mx = h - l;
        my = h - d;
    } else {
        // Scales the neighbour's errors to this point's bits before subtracting: 50 errors in 1000
        // bits against 10 in 500 give 50 - 20 = 30.
        mx = (g * h - f * l) / g;
        my = (e * h - f * d) / e;
    }
    data->ed_gradp[Index(data, x, y)] =
        (float)(2.0 * sqrt((double)mx * (double)mx + (double)my * (double)my) / (double)f);
}

void serdes_eye_calc_gradient(Kelvra_serdes_eye_data_t *data)
{
    if (!data->ed_gradp)
        return;
    // Points without measured neighbours are skipped without a write, so old values would survive
    // if they were not cleared first.
    for (size_t i = 0; i < (size_t)data->ed_x_points * data->ed_y_points; i++)
        data->ed_gradp[i] = 0.0f;
    for (int x = 1; x < (int)data->ed_x_points; x++) {
        for (int y = 1; y < (int)data->ed_y_points; y++)
            serdes_eye_calc_point_gradient(data, x, y);
    }
}

void copy_mission_to_data(Kelvra_serdes_eye_data_t *data)
{
    if (!data->ed_errorsp || data->ed_x_points == 0)
        return;
    const int rows = (int)data->ed_y_points;
    const int even_column = CenterColumnOfHalf(data, false);
    MergeMissionRows(data, 0, even_column, 0, rows);
    if (!SixEyes(data))
        return;
    const int odd_column = (int)((uint64_t)3 * data->ed_x_points / 4);
    // For 65 rows a is 33: the outer eyes meet at row 33, and the middle eyes cover rows 16 to 47
    // across that border. Where ranges overlap, each merge keeps the better result, so a later eye
    // does not simply overwrite an earlier one.
    const int a = (rows - 1) / 2 + 1;
    MergeMissionRows(data, 1, odd_column, 0, a);
    MergeMissionRows(data, 4, even_column, a, rows);
    MergeMissionRows(data, 5, odd_column, a, rows);
    MergeMissionRows(data, 2, even_column, a / 2, 3 * rows / 4);
    MergeMissionRows(data, 3, odd_column, a / 2, 3 * rows / 4);
}

void force_mean_eye_points(Kelvra_serdes_eye_data_t *data)
{
    if (data->ed_x_points <= 1 || !data->ed_errorsp)
        return;
    const int rows = (int)data->ed_y_points;
    for (int x = 0; x < (int)data->ed_x_points; x++) {
        int64_t *errors = data->ed_errorsp + Index(data, x, 0);
        // The bits of row 0 set the level for the whole column: 1600 bits give a level of 100
        // errors.
        const int64_t t = data->ed_bitsp[Index(data, x, 0)] / 16;
        int k = 0;
        for (int m = 1; m < rows; m++) {
            const int64_t before = errors[m - 1] - t, now = errors[m] - t;
            if ((before < 0 && now > 0) || (before > 0 && now < 0)) {
                // Keeps the two rows around a crossing and clears those before them. A first
                // crossing between rows 9 and 10 clears rows 0 to 8 and moves k to 11. The loop
                // after the scan clears what follows the last crossing, which is the entire column
                // if there was none.
                for (int r = k; r <= m - 2; r++)
                    errors[r] = 0;
                k = (k > m - 1 ? k : m - 1) + 2;
            }
        }
        for (int r = k; r < rows; r++)
            errors[r] = 0;
    }
}

} // extern "C"
