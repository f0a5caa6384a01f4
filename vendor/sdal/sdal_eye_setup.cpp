// Preparing an eye capture: the capture state and record from the
// configuration (dwell clamps, DAC scale, x and y geometry, PAM4 tables,
// low-power handling), the SBus master's set-up and phase centre, the eye
// centre, and the row and phase auto-scaling.
#include <math.h>
#include <stdio.h>

#include "sdal_eye_gather.h"
#include "sdal_eye_internal.h"
#include "sdal_eye_setup.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void EyeSetupReplaceText(Sdal_t *s, char **slot, char *text)
{
    if (*slot)
        sdal_free(s, *slot, "eye text");
    *slot = text;
}

} // namespace

void set_x_resolution(eye_state_t *state, int request)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    const int full = 64 * state->phase_mult;
    int res = full;
    while (res > request && res > 8)
        res /= 2;
    d->ed_x_resolution = (uint)res;
    d->ed_x_points = (uint)(d->ed_x_UI * res + 1);
    d->ed_x_step = (uint)(full / res);
    const int center = (d->ed_x_min + d->ed_x_max) / 2;
    const int half = (int)d->ed_x_step * (d->ed_x_UI * res / 2);
    d->ed_x_min = center - half;
    d->ed_x_max = center + half;
    if (!d->ed_phase_table)
        d->ed_phase_center = (float)center;
}

int rclk_in_use(Sdal_t *s, uint a)
{
    Kelvra_serdes_rx_clocks_t clocks = {};
    kelvra_serdes_rx_clock_read(s, a, &clocks);
    return clocks.data == 3 || clocks.edge == 3 || clocks.dfe == 3;
}

void init_eye_state(eye_state_t *state, Sdal_t *s, uint a, const Kelvra_serdes_eye_config_t *c,
                    Kelvra_serdes_eye_data_t *d)
{
    eye_state_init(state, s, a, d);
    state->config = *c;
    state->cmp_mode = state->orig_cmp_mode = kelvra_serdes_get_rx_cmp_mode(s, a);
    state->threshold = c->ec_error_threshold;
    state->restore_low_power = rclk_in_use(s, a) ? 0 : 1;
    const int range = kelvra_serdes_get_dac_range(s, a);
    state->phase_mult = c->ec_eye_type == EYE_HEIGHT ? 1 : kelvra_serdes_get_phase_multiplier(s, a);
    if (d->ed_y_resolution == 0)
        d->ed_y_resolution = (uint)range;
    d->ed_eye_type = c->ec_eye_type;
    d->ed_cmp_mode = c->ec_cmp_mode;
    const int64_t min_dwell = c->ec_min_dwell_bits > 10000 ? c->ec_min_dwell_bits : 10000;
    d->ed_min_dwell_bits = Clamp(min_dwell, 0, kEyeDwellCap);
    d->ed_max_dwell_bits = c->ec_max_dwell_bits > min_dwell ? c->ec_max_dwell_bits : min_dwell;
    d->ed_fast_dynamic = c->ec_fast_dynamic;
    d->ed_error_threshold = c->ec_error_threshold;
    d->ed_dc_balance = c->ec_dc_balance;
    d->ed_trans_density = c->ec_trans_density;
    d->ed_mean_threshold = c->ec_mean_threshold;
    d->ed_avdd = c->ec_avdd != 0 ? c->ec_avdd : kelvra_serdes_eye_get_default_avdd(s, a);
    d->ed_center_options = c->ec_center_options;
    d->ed_x_shift = c->ec_x_shift;
    d->ed_dac_scale = 1000.0 * d->ed_avdd / range;
    if (IsM4(s, a) && Process(s, a) == 1 && sdal_get_ip_rev(s, a) > 10)
        d->ed_dac_scale = (Esb(s, a, 0xB1) & 1) ? d->ed_avdd * 1454.545454 / range : 800.0 * d->ed_avdd / range;
    if (c->ec_eye_type == EYE_HEIGHT) {
        d->ed_x_resolution = d->ed_x_points = d->ed_x_step = 1;
        d->ed_x_UI = 1;
        d->ed_x_min = d->ed_x_max = 0;
        if (!d->ed_phase_table)
            d->ed_phase_center = 0;
    } else {
        d->ed_x_UI = c->ec_x_UI ? c->ec_x_UI : 1;
        set_x_resolution(state, c->ec_x_resolution);
    }
    if (c->ec_cmp_mode == KELVRA_CMP_MODE_TEST_PATGEN)
        state->orig_cmp_data = kelvra_serdes_get_rx_cmp_data(s, a);
    const int middle = c->ec_y_center_point > 0 && c->ec_y_center_point < range ? c->ec_y_center_point : (range - 1) / 2;
    d->ed_y_center_point = middle;
    const int step = c->ec_y_step_size ? c->ec_y_step_size : 1;
    d->ed_y_step = (uint)step;
    const bool pam4 = kelvra_serdes_get_rx_line_encoding(s, a) != 0;
    if (c->ec_eye_type != EYE_WIDTH) {
        const int most = (range - middle - 1) / step + middle / step + 1;
        d->ed_y_points = (uint)(c->ec_y_points < most ? c->ec_y_points : most);
        d->ed_y_min = middle - ((int)d->ed_y_points - 1) / 2 * step;
    } else if (pam4) {
        d->ed_y_points = (uint)range;
        d->ed_y_min = middle - ((int)d->ed_y_points - 1) / 2 * step;
    } else {
        d->ed_y_points = 1;
        d->ed_y_min = middle;
    }
    d->ed_y_mission_points = (uint)range;
    d->ed_y_mission_step = 1;
    d->ed_y_mission_min = 0;
    d->ed_eye_count = 1;
    EyeSetupReplaceText(s, &d->ed_hw_log, kelvra_hardware_info_format(s, a));
    if (pam4) {
        for (int j = 0; j < 6; j++) {
            d->ed_v_center[j] = (int16_t)kelvra_serdes_hal_get(s, a, 15, j);
            d->ed_h_delay[j] = (int16_t)kelvra_serdes_hal_get(s, a, 3, 10 - j);
        }
        d->ed_delay_even = (int16_t)kelvra_serdes_hal_get(s, a, 3, 12);
        d->ed_delay_odd = (int16_t)kelvra_serdes_hal_get(s, a, 3, 11);
        d->ed_eye_count = 6;
    }
    const int was_on = kelvra_serdes_enable_low_power_mode(s, a, 0);
    state->restore_low_power = state->restore_low_power && was_on == 1;
    state->use_sbm = state->multi_entry = 1;
    sdal_eye::DefaultDensities(d, pam4);
}

void log_geometry(eye_state_t *state, const char *head)
{
    const Kelvra_serdes_eye_data_t *d = state->data;
    SDAL_LOG(state->sdal, SDAL_DEBUG1,
             "%sSBus %s, x_UI=%u, x_points=%u, x_step=%u, x_res=%d, x_min=%d; x_center=%d, y_points=%u, y_step=%u, "
             "y_min=%d; y_center=%d\n",
             head, Addr(state->addr), (uint)d->ed_x_UI, d->ed_x_points, d->ed_x_step, (int)d->ed_x_resolution,
             d->ed_x_min, (d->ed_x_min + d->ed_x_max) / 2, d->ed_y_points, d->ed_y_step, d->ed_y_min,
             d->ed_y_center_point);
}

void sbm_eye_setup_serdes(eye_state_t *state)
{
    Sdal_t *s = state->sdal;
    const uint a = state->addr;
    Kelvra_serdes_eye_data_t *d = state->data;
    if ((s->debug & 0xFF) > 1) {
        const uint m = kelvra_make_sbus_master_addr(a);
        SDAL_LOG(s, SDAL_DEBUG2, "SerDes FW: 0x%04X_%04X  SBM FW: 0x%04X_%04X\n", sdal_get_firmware_rev(s, a),
                 sdal_get_firmware_build(s, a), sdal_get_firmware_rev(s, m), sdal_get_firmware_build(s, m));
    }
    eye_sbm_int(state, 0x1000 | (a & 0xFF));
    eye_sbm_int(state, 0x6000 | ((uint)state->phase_mult & 0xFFF));
    sbm_eye_set_options(state);
    sbm_set_dac_start(state, 0);
    eye_sbm_int(state, 0x3001);
    eye_sbm_int(state, 0x4001);
    eye_set_compare_mode(state, KELVRA_CMP_MODE_XOR);
    int64_t errors = 0;
    sbm_eye_gather_data(state, 0xC000, nullptr, &errors, 1, 1);
    d->ed_x_sbm_center = (int16_t)(eye_sbm_int(state, 8) & 0xFFFF);
    SDAL_LOG(s, SDAL_DEBUG1, "SBM center: %hd\n", (short)d->ed_x_sbm_center);
    char *text = (char *)sdal_malloc(s, 40, "phase center log");
    if (text)
        snprintf(text, 40, "SBM center at phase %d", d->ed_x_sbm_center);
    EyeSetupReplaceText(s, &d->ed_phase_center_log, text);
}

void set_eye_center(eye_state_t *state)
{
    Kelvra_serdes_eye_data_t *d = state->data;
    for (int j = 0; j < KELVRA_EYE_MAX_EYES; j++)
        d->ed_x_center[j] = j < d->ed_eye_count ? d->ed_x_shift : 0;
    const int half = d->ed_x_UI * (int)d->ed_x_resolution / 2 * (int)d->ed_x_step;
    d->ed_x_min = d->ed_x_shift - half;
    d->ed_x_max = d->ed_x_shift + half;
    if (!d->ed_phase_table)
        d->ed_phase_center = (float)d->ed_x_shift;
    SDAL_LOG(state->sdal, SDAL_DEBUG1, "eye_center = %d\n", d->ed_x_shift);
}

void adjust_y_scale(eye_state_t *state)
{
    Sdal_t *s = state->sdal;
    Kelvra_serdes_eye_data_t *d = state->data;
    if (eye_set_error_timer(state, 10000) < 0)
        return;
    SDAL_LOG(s, SDAL_DEBUG2, "BEFORE: y_points=%d, y_step=%d\n", (int)d->ed_y_points, (int)d->ed_y_step);
    const int range = kelvra_serdes_get_dac_range(s, state->addr);
    float upper = 0, lower = 0;
    sbm_eye_setup_point(state, state->addr);
    if (!eye_cancelled(state)) {
        if (d->ed_eye_count == 6) {
            eye_select(state, 4);
            upper = find_edge(state, d->ed_v_center[4] + 255, range, state->threshold);
            eye_select(state, 0);
            lower = find_edge(state, d->ed_v_center[0] + 255, 0, state->threshold);
        } else {
            upper = find_edge(state, range / 2, range, state->threshold);
            lower = find_edge(state, range / 2, 0, state->threshold);
        }
    }
    SDAL_LOG(s, SDAL_DEBUG4, "SBus %s, adjusted: upper=%d, lower=%d\n", Addr(state->addr), sdal_iround(upper),
             sdal_iround(lower));
    const double m = fmax(range / 2 - (double)lower, (double)upper - range / 2);
    int step = (int)d->ed_y_step;
    int n = 2 * (int)floor(m / step) + 12;
    while (step > 1 && n * step >= range - 1) {
        step--;
        n = 2 * (int)floor(m / step) + 12;
    }
    d->ed_y_step = (uint)step;
    d->ed_y_points = (uint)(n + 1 < range - 1 ? n + 1 : range - 1);
    d->ed_y_min = d->ed_y_center_point - ((int)d->ed_y_points - 1) / 2 * step;
    const int span = (int)d->ed_y_points / 2 * step;
    SDAL_LOG(s, SDAL_DEBUG2, "AFTER:  y_points=%d (%d..%d), y_step=%d\n", (int)d->ed_y_points, range / 2 - span,
             range / 2 + span, step);
}

void adjust_x_scale(eye_state_t *state)
{
    Sdal_t *s = state->sdal;
    Kelvra_serdes_eye_data_t *d = state->data;
    int margin = 64 * state->phase_mult;
    if (margin == (int)d->ed_x_resolution)
        return;
    SDAL_LOG(s, SDAL_DEBUG2, "SBus %s, BEFORE: x_resolution=%d\n", Addr(state->addr), (int)d->ed_x_resolution);
    if (!eye_set_compare_mode(state, KELVRA_CMP_MODE_XOR) || eye_set_error_timer(state, 10000) < 0)
        return;
    sbm_eye_setup_point(state, state->addr);
    int left = 0, right = 0, inside = 0;
    for (int j = 0; j <= margin && !eye_cancelled(state); j++) {
        const int64_t errors = sbm_eye_get_point(state, false, j - margin / 2, 0);
        const bool closed = errors < 0 || errors >= d->ed_error_threshold;
        if (!inside) {
            if (closed) {
                right++;
            } else {
                inside = 1;
                j = margin - 2 - right;
            }
        } else if (closed) {
            left++;
        }
    }
    SDAL_LOG(s, SDAL_DEBUG3, "left,inside,right = %d,%d,%d\n", left, inside, right);
    int k = left < right ? left : right;
    while ((int)d->ed_x_resolution < margin) {
        SDAL_LOG(s, SDAL_DEBUG4, "resolution,margin = %u,%d\n", d->ed_x_resolution, margin);
        if (k <= 5)
            break;
        margin /= 2;
        k /= 2;
    }
    set_x_resolution(state, margin);
    SDAL_LOG(s, SDAL_DEBUG2, "SBus %s, AFTER: x_resolution=%d\n", Addr(state->addr), (int)d->ed_x_resolution);
}
