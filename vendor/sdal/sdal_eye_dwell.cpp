// Dynamic dwell: points near the eye edges are measured again with longer
// dwells until their errors cross the threshold or their bits reach the
// maximum; the column, row and range passes choose which points to dwell on.
#include "sdal_eye_gather.h"
#include "sdal_eye_internal.h"

namespace {

using sdal_eye::Bits;
using sdal_eye::Errors;
using sdal_eye::HasPoint;
using sdal_eye::Index;

int64_t *ErrorsAt(Kelvra_serdes_eye_data_t *d, int x, int y)
{
    return x < 0 ? &d->ed_mission_errors[-x - 1][y] : &d->ed_errorsp[Index(d, x, y)];
}

int64_t *BitsAt(Kelvra_serdes_eye_data_t *d, int x, int y)
{
    return x < 0 ? &d->ed_mission_bits[-x - 1][y] : &d->ed_bitsp[Index(d, x, y)];
}

int NeighbourThreshold(const eye_state_t *state) { return state->data->ed_fast_dynamic ? state->threshold : 0; }

// Errors of a point above the neighbour threshold; an unmeasured point is not.
bool Above(const eye_state_t *state, int x, int y, int neighbour)
{
    return HasPoint(state->data, x, y) && Bits(state->data, x, y) > 0 && Errors(state->data, x, y) > neighbour;
}

char *Big(char *buffer, size_t size, int64_t value)
{
    snprintf(buffer, size, "%s", sdal_bigint_to_str(value));
    return buffer;
}

} // namespace

int64_t eye_next_dwell(const eye_state_t *state, int64_t errors, int64_t bits)
{
    const Kelvra_serdes_eye_data_t *d = state->data;
    const int64_t t = state->threshold;
    int64_t v = state->dwell < bits ? state->dwell : bits;
    if (errors <= t / 100)
        v *= 200;
    else if (errors <= t / 20)
        v *= 40;
    else if (errors <= t / 5)
        v *= 10;
    else if (errors <= 2 * t / 3)
        v *= 2;
    if (v < d->ed_min_dwell_bits)
        v = d->ed_min_dwell_bits;
    if (v > d->ed_max_dwell_bits - bits)
        v = d->ed_max_dwell_bits - bits;
    v = (v + 19) / 20 * 20;
    return v > kEyeDwellCap ? kEyeDwellCap : v;
}

bool eye_dynamic_dwell_bit(eye_state_t *state, int phase, int column, int row, const eye_gather_info_t *info)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    Sdal_t *s = state->sdal;
    if (!HasPoint(d, column, row))
        return true;
    const int saved = state->threshold;
    if (d->ed_fast_dynamic == 2)
        state->threshold = 1000;
    int64_t e = *ErrorsAt(d, column, row), b = *BitsAt(d, column, row);
    if (!(e >= 0 && e <= state->threshold && b < d->ed_max_dwell_bits)) {
        state->threshold = saved;
        return true;
    }
    const int middle = eye_dac_middle(state);
    const bool mission = column < 0;
    const int step = (int)(mission ? d->ed_y_mission_step : d->ed_y_step);
    const int min = mission ? d->ed_y_mission_min : d->ed_y_min;
    bool ok = true, measured = false;
    char b1[32], b2[32], b3[32];
    for (;;) {
        if (eye_cancelled(state)) {
            ok = false;
            break;
        }
        const int64_t v = eye_next_dwell(state, e, b);
        if (eye_set_error_timer(state, v) < 0) {
            ok = false;
            break;
        }
        SDAL_LOG(s, SDAL_DEBUG3, "update_dwell: x,y = %3d,%3u, errors,bits = %s,%s, new dwell = %s\n", column, row,
                 Big(b1, sizeof b1, e), Big(b2, sizeof b2, b), Big(b3, sizeof b3, v));
        if (v == 0)
            state->dwell = 0;
        state->reverse = !state->reverse;
        int64_t errors = 0;
        for (int n = 0; n < info->entries && ok; n++) {
            const int i = state->reverse ? info->entries - 1 - n : n;
            eye_select(state, info->eye[i]);
            if (info->h_index[i] >= 0)
                eye_set_delay(state, info->h_index[i], info->h_delay[i]);
            const int dac = row * step + min + info->v_offset[i] - middle;
            const int64_t got = sbm_eye_get_point(state, mission, phase, dac);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got != 0 && (s->debug & 0xFF) > 3)
                SDAL_LOG(s, SDAL_DEBUG4, "%d: i=%d: [%d,%d (%d,%d)] dwell = %s; %d errors from eye %d\n", n, i, column,
                         row, phase, dac, Big(b1, sizeof b1, state->dwell), (int)got, info->eye[i]);
            errors += got;
        }
        if (!ok)
            break;
        measured = true;
        e += errors;
        b += state->dwell;
        *ErrorsAt(d, column, row) = e;
        *BitsAt(d, column, row) = b;
        SDAL_LOG(s, SDAL_DEBUG3, "dynamic: errors = %s, bits = %s\n", Big(b1, sizeof b1, e), Big(b2, sizeof b2, b));
        if (e > state->threshold || e < 0 || b >= d->ed_max_dwell_bits)
            break;
    }
    state->threshold = saved;
    if (measured && column >= 0) {
        if (d->ed_qvalp)
            d->ed_qvalp[Index(d, column, row)] = serdes_eye_calc_point_qval(d, column, row);
        if (d->ed_gradp) {
            serdes_eye_calc_point_gradient(d, column, row);
            if (HasPoint(d, column, row + 1))
                serdes_eye_calc_point_gradient(d, column, row + 1);
            if (HasPoint(d, column + 1, row))
                serdes_eye_calc_point_gradient(d, column + 1, row);
        }
    }
    return ok;
}

bool eye_dynamic_dwell_column(eye_state_t *state, int which, int column, int row_from, int row_to)
{
    const int neighbour = NeighbourThreshold(state);
    const int phase = eye_column_phase(state, column < 0 ? 0 : column, which);
    eye_gather_info_t info;
    eye_gather_info_init(state, which, &info);
    SDAL_LOG(state->sdal, SDAL_DEBUG2, "x_index = %d, y_range = [%u..%u], neighbor_threshold = %d\n", column,
             (uint)row_from, (uint)row_to, neighbour);
    if (row_from >= row_to - 1)
        return true;
    Kelvra_serdes_eye_data_t *d = state->data;
    for (int y = row_from; y <= row_to - 2; y++) {
        if (Above(state, column, y, neighbour)) {
            if (!eye_dynamic_dwell_bit(state, phase, column, y + 1, &info))
                return false;
        } else if (Bits(d, column, y) > 0) {
            SDAL_LOG(state->sdal, SDAL_DEBUG2, "STOP SCANNING column %d at %d\n", column, y);
            break;
        }
    }
    for (int y = row_to - 1; y >= row_from + 1; y--) {
        if (Above(state, column, y, neighbour)) {
            if (!eye_dynamic_dwell_bit(state, phase, column, y - 1, &info))
                return false;
        } else if (Bits(d, column, y) > 0) {
            SDAL_LOG(state->sdal, SDAL_DEBUG2, "STOP SCANNING column %d at %d\n", column, y);
            break;
        }
    }
    return true;
}

bool eye_dynamic_dwell_row(eye_state_t *state)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    const int neighbour = NeighbourThreshold(state);
    bool all = true;
    for (int j = 0; j < d->ed_eye_count; j++) {
        const int y = d->ed_hbtc[j].hbtc_data_row;
        if (y < 0 || y >= (int)d->ed_y_points)
            continue;
        const int c = kelvra_serdes_eye_center_column(d, j);
        const int half = (int)d->ed_x_resolution / 2;
        const int x_start = c == half ? 0 : c - half;
        const int x_end = c + half < (int)d->ed_x_points - 1 ? c + half : (int)d->ed_x_points - 1;
        eye_gather_info_t info;
        eye_gather_info_init(state, j, &info);
        SDAL_LOG(state->sdal, SDAL_DEBUG2, "which = %d, x_range = [%d..%d], x_shift = %d, y_index = %d\n", j, x_start,
                 x_end, 0, y);
        bool ok = true;
        for (int x = x_start + 1; ok && x <= x_end && Above(state, x - 1, y, neighbour); x++)
            ok = eye_dynamic_dwell_bit(state, eye_column_phase(state, x, j), x, y, &info);
        for (int x = x_end - 1; ok && x > x_start && Above(state, x + 1, y, neighbour); x--)
            ok = eye_dynamic_dwell_bit(state, eye_column_phase(state, x, j), x, y, &info);
        all = all && ok;
    }
    return all;
}

bool eye_dynamic_dwell_range(eye_state_t *state, int which, int row_from, int row_to)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    const int neighbour = NeighbourThreshold(state);
    eye_gather_info_t info;
    eye_gather_info_init(state, which, &info);
    const int columns = (int)d->ed_x_points;
    for (int x = 0; x < columns; x++) {
        for (int y = row_from; y < row_to; y++) {
            if ((x > 0 && Above(state, x - 1, y, neighbour)) || (y > 0 && Above(state, x, y - 1, neighbour))) {
                if (!eye_dynamic_dwell_bit(state, eye_column_phase(state, x, which), x, y, &info))
                    return false;
            }
        }
    }
    for (int x = columns - 1; x >= 0; x--) {
        for (int y = row_to - 1; y >= row_from; y--) {
            if ((x + 1 < columns && Above(state, x + 1, y, neighbour)) ||
                (y + 1 < (int)d->ed_y_points && Above(state, x, y + 1, neighbour))) {
                if (!eye_dynamic_dwell_bit(state, eye_column_phase(state, x, which), x, y, &info))
                    return false;
            }
        }
    }
    return true;
}
