// The capture state and the lane settings a gather needs (error timer,
// compare mode, eye selection, PAM4 delays, gather entries), and the column
// gathers: one column over a row range, the NRZ column and the six PAM4 eyes.
#include <string.h>

#include "sdal_eye_gather.h"
#include "sdal_eye_internal.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

void eye_state_init(eye_state_t *state, Sdal_t *sdal, uint addr, Kelvra_serdes_eye_data_t *data)
{
    memset(state, 0, sizeof *state);
    state->sdal = sdal;
    state->addr = addr;
    state->data = data;
    state->phase_mult = 1;
    state->timer_mult = 1;
    state->use_sbm = 1;
    state->multi_entry = 1;
    state->threshold = data->ed_error_threshold;
}

int eye_set_error_timer(eye_state_t *state, int64_t bits)
{
    const int64_t timer = bits * state->timer_mult;
    if (timer == state->timer)
        return 0;
    const int result = kelvra_serdes_set_error_timer(state->sdal, state->addr, timer);
    if (result == 0) {
        state->timer = timer;
        state->dwell = bits;
    }
    return result;
}

bool eye_set_compare_mode(eye_state_t *state, int mode)
{
    if (mode == state->cmp_mode)
        return true;
    if (state->data->ed_cmp_mode == KELVRA_CMP_MODE_TEST_PATGEN) {
        kelvra_serdes_set_rx_cmp_data(state->sdal, state->addr, state->orig_cmp_data);
        kelvra_scpu_int(state->sdal, state->addr, 0x02, 0x220 | (state->orig_cmp_data & 7));
    }
    if (kelvra_serdes_set_rx_cmp_mode(state->sdal, state->addr, mode) < 0)
        return false;
    state->cmp_mode = mode;
    return true;
}

void eye_select(eye_state_t *state, int eye)
{
    static const uint kCodes[9] = {0x9803, 0x5803, 0x9003, 0x5003, 0x8803, 0x4803, 0x0003, 0x2003, 0x2803};
    if (eye < 0 || eye > 8)
        return;
    const uint reg = sdal_get_ip_type(state->sdal, state->addr) == 22 ? 0xE1 : 0x17;
    const uint word = Lsb(state->sdal, state->addr, reg) & 0x770;
    kelvra_scpu_int(state->sdal, state->addr, 0x03, (int)(word | kCodes[eye]));
}

void eye_set_delay(eye_state_t *state, int reg, int value)
{
    int16_t *cache = reg == 11 ? &state->data->ed_delay_odd : reg == 12 ? &state->data->ed_delay_even : nullptr;
    if (!cache || *cache == value)
        return;
    *cache = (int16_t)value;
    kelvra_serdes_hal_set(state->sdal, state->addr, 3, reg, value);
    kelvra_serdes_hal_func(state->sdal, state->addr, 3);
}

void eye_gather_info_init(eye_state_t *state, int which, eye_gather_info_t *info)
{
    info->which = which;
    info->entries = 1;
    for (int i = 0; i < 2; i++) {
        info->eye[i] = -1;
        info->v_offset[i] = 0;
        info->h_index[i] = -1;
        info->h_delay[i] = 0;
    }
    if (state->multi_entry && IsM4(state->sdal, state->addr)) {
        if (kelvra_serdes_get_rx_line_encoding(state->sdal, state->addr)) {
            info->eye[0] = which;
            info->h_index[0] = which % 2 == 0 ? 12 : 11;
            info->h_delay[0] = which >= 0 && which < KELVRA_EYE_MAX_EYES ? state->data->ed_h_delay[which] : 0;
        } else {
            info->eye[0] = 6;
        }
    }
    if ((state->sdal->debug & 0xFF) > 3)
        SDAL_LOG(state->sdal, SDAL_DEBUG4, "which=%d; entries=%d; eye=%d,%d; v_offset=%d,%d; h_index=%d,%d; h_delay=%d,%d.\n",
                 info->which, info->entries, info->eye[0], info->eye[1], info->v_offset[0], info->v_offset[1],
                 info->h_index[0], info->h_index[1], info->h_delay[0], info->h_delay[1]);
}

int eye_column_phase(const eye_state_t *state, int x, int which)
{
    const Kelvra_serdes_eye_data_t *d = state->data;
    if (sdal_eye::SixEyes(d) && x >= (int)d->ed_x_points / 2)
        x -= (int)d->ed_x_points / 2;
    return (x - d->ed_x_UI * (int)d->ed_x_resolution / 2) * (int)d->ed_x_step + d->ed_x_center[which];
}

bool eye_gather_column_x(eye_state_t *state, int phase, int which, int column, int row_from, int row_to, int *entries)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    const bool mission = column < 0;
    const int step = (int)(mission ? d->ed_y_mission_step : d->ed_y_step);
    const int min = mission ? d->ed_y_mission_min : d->ed_y_min;
    eye_gather_info_t info;
    eye_gather_info_init(state, which, &info);
    const int range = kelvra_serdes_get_dac_range(state->sdal, state->addr);
    for (int i = 0; i < info.entries; i++) {
        while (row_from < row_to && row_from * step + min + info.v_offset[i] < 0)
            row_from++;
        while (row_to > row_from && (row_to - 1) * step + min + info.v_offset[i] >= range)
            row_to--;
    }
    if (entries)
        *entries = info.entries;
    state->reverse = !state->reverse;
    const int middle = eye_dac_middle(state);
    int64_t *errors = mission ? d->ed_mission_errors[-column - 1] : d->ed_errorsp + (size_t)column * d->ed_y_points;
    int64_t *bits = mission ? d->ed_mission_bits[-column - 1] : d->ed_bitsp + (size_t)column * d->ed_y_points;
    for (int n = 0; n < info.entries; n++) {
        const int i = state->reverse ? info.entries - 1 - n : n;
        eye_select(state, info.eye[i]);
        if (info.h_index[i] >= 0)
            eye_set_delay(state, info.h_index[i], info.h_delay[i]);
        const int start = row_from * step + min, end = row_to * step + min;
        SDAL_LOG(state->sdal, SDAL_DEBUG4, "mission %s; phase %d; dac {%d..%d..%d}, sbm_phase = %d, sbm_center = %d\n",
                 mission ? "true" : "false", phase, start, step, end, phase, d->ed_x_sbm_center);
        const int count = (end - start) / step;
        sbm_set_dac_start(state, start + info.v_offset[i] - middle);
        eye_sbm_int(state, 0x3000 | ((uint)count & 0xFFF));
        eye_sbm_int(state, 0x4000 | ((uint)step & 0xFFF));
        const uint command = mission ? 0xC000u : 0xB000u | ((uint)phase & 0xFFF);
        if (!sbm_eye_gather_data(state, command, n == 0 ? bits + row_from : nullptr, errors + row_from, 1, (uint)count))
            return false;
    }
    return true;
}

bool eye_gather_nrz_column(eye_state_t *state, int column)
{
    const Kelvra_serdes_eye_data_t *d = state->data;
    if (column < 0)
        return eye_gather_column_x(state, 0, 0, column, 0,
                                   kelvra_serdes_get_dac_range(state->sdal, state->addr), nullptr);
    return eye_gather_column_x(state, eye_column_phase(state, column, 0), 0, column, 0, (int)d->ed_y_points, nullptr);
}

bool eye_gather_pam4_column(eye_state_t *state, int column)
{
    const Kelvra_serdes_eye_data_t *d = state->data;
    const int before = state->sdal->return_code;
    const int range = kelvra_serdes_get_dac_range(state->sdal, state->addr);
    bool ok = true;
    if (column < 0) {
        const int bands[3][2] = {{0, range / 2}, {range / 4, 3 * range / 4}, {range / 2, range}};
        for (int j = 0; j < 6 && ok; j++)
            ok = eye_gather_column_x(state, 0, j, -1 - j, bands[j / 2][0], bands[j / 2][1], nullptr);
        return ok && state->sdal->return_code == before;
    }
    const int yp = (int)d->ed_y_points;
    int rows[6];
    for (int j = 0; j < 6; j++)
        rows[j] = d->ed_hbtc[j].hbtc_data_row;
    int from[6], to[6];
    for (int j = 0; j < 6; j++) {
        from[j] = j < 2 ? 0 : to[j - 2];
        to[j] = j < 4 ? (rows[j] + rows[j + 2]) / 2 : yp;
        if (to[j] > yp)
            to[j] = yp;
    }
    for (int j = 0; j < 6 && ok; j++) {
        const int x = j % 2 == 0 ? column : column + (int)d->ed_x_points / 2;
        const int phase = (column - d->ed_x_UI * (int)d->ed_x_resolution / 2) * (int)d->ed_x_step + d->ed_x_center[j];
        ok = eye_gather_column_x(state, phase, j, x, from[j], to[j], nullptr);
    }
    return ok && state->sdal->return_code == before;
}
