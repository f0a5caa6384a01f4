// Helpers shared by the eye computations, reports and file code: the centre
// column of an eye, point access across test and mission columns, row
// voltages and a conversion to integer that never takes a non-finite value.
#ifndef SDAL_EYE_INTERNAL_H
#define SDAL_EYE_INTERNAL_H

#include <limits.h>
#include <math.h>

#include "sdal_eye.h"

namespace sdal_eye {

inline bool SixEyes(const Kelvra_serdes_eye_data_t *data) { return data->ed_eye_count == 6; }

// A density of 0 stands for the line encoding's own: data 0.5 (NRZ) or 0.0625
// (PAM4), transitions 0.5 or 0.09375. The BER of a point divides by them.
inline void DefaultDensities(Kelvra_serdes_eye_data_t *data, bool pam4)
{
    if (data->ed_dc_balance == 0)
        data->ed_dc_balance = pam4 ? 0.0625f : 0.5f;
    if (data->ed_trans_density == 0)
        data->ed_trans_density = pam4 ? 0.09375f : 0.5f;
}

// Z of the centre column: quarters of the grid.
inline int CenterZ(const Kelvra_serdes_eye_data_t *data, bool odd)
{
    if (!SixEyes(data))
        return 2;
    return odd ? 3 : 1;
}

inline int CenterColumnOfHalf(const Kelvra_serdes_eye_data_t *data, bool odd)
{
    return (int)((uint64_t)data->ed_x_points * (uint)CenterZ(data, odd) / 4);
}

// True for a point that exists: a test point inside the grid with its arrays,
// or a mission point of eyes 0-5 within the mission rows' storage.
inline bool HasPoint(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (x < 0)
        return x >= -KELVRA_EYE_MAX_EYES && y >= 0 && y < KELVRA_EYE_MAX_ROWS;
    return data->ed_errorsp && data->ed_bitsp && y >= 0 && (uint)x < data->ed_x_points && (uint)y < data->ed_y_points;
}

inline size_t Index(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    return (size_t)x * data->ed_y_points + (size_t)y;
}

inline int64_t Errors(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (!HasPoint(data, x, y))
        return 0;
    return x < 0 ? data->ed_mission_errors[-x - 1][y] : data->ed_errorsp[Index(data, x, y)];
}

// Bits of a point; 0 (unmeasured) for a point outside the grid.
inline int64_t Bits(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    if (!HasPoint(data, x, y))
        return 0;
    return x < 0 ? data->ed_mission_bits[-x - 1][y] : data->ed_bitsp[Index(data, x, y)];
}

inline bool Closed(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    return Bits(data, x, y) > 0 && Errors(data, x, y) > data->ed_error_threshold;
}

inline bool OpenMeasured(const Kelvra_serdes_eye_data_t *data, int x, int y)
{
    return Bits(data, x, y) > 0 && Errors(data, x, y) <= data->ed_error_threshold;
}

// Q of a point's BER with the given density; only for measured points.
inline double PointQ(const Kelvra_serdes_eye_data_t *data, int x, int y, double density)
{
    return kelvra_qfuncinv(kelvra_calc_BER(Errors(data, x, y), Bits(data, x, y), (float)density));
}

// Rows, step and middle row of a column (mission columns have their own).
struct ColumnRows {
    int rows;
    int step;
    int mid;
};
inline ColumnRows RowsOf(const Kelvra_serdes_eye_data_t *data, int column)
{
    ColumnRows r;
    r.rows = (int)(column < 0 ? data->ed_y_mission_points : data->ed_y_points);
    if (column < 0 && r.rows > KELVRA_EYE_MAX_ROWS)
        r.rows = KELVRA_EYE_MAX_ROWS;
    r.step = (int)(column < 0 ? data->ed_y_mission_step : data->ed_y_step);
    r.mid = (r.rows - 1) / 2;
    return r;
}

inline double RowVoltage(const Kelvra_serdes_eye_data_t *data, const ColumnRows &r, int row)
{
    return (double)(row - r.mid) * r.step * data->ed_dac_scale;
}

// True for a value whose truncation is an int (finite and in range).
inline bool FitsInt(double value) { return isfinite(value) && value < (double)INT_MAX + 1.0 && value > (double)INT_MIN - 1.0; }

// Truncation toward zero; 0 for a value that is not a finite int.
inline int TruncInt(double value) { return FitsInt(value) ? (int)value : 0; }

// Points of one side of a bathtub fit at most.
constexpr int kMaxFitPoints = 64;

// Q of the eight BERs of the width and height tables: 1e-3, 1e-4, 1e-5,
// 1e-6, 1e-10, 1e-12, 1e-15, 1e-17.
constexpr double kBathtubQ[8] = {3.0902, 3.719, 4.2649, 4.74, 6.36, 7.03, 7.94, 8.49};

inline double CapQ(double q) { return q > KELVRA_EYE_Q_CAP ? KELVRA_EYE_Q_CAP : q; }

inline int FloorDiv2(int a, int b) { return (int)floor(((double)a + b) / 2.0); }

} // namespace sdal_eye

#endif
