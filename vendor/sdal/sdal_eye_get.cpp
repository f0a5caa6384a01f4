// kelvra_serdes_eye_get: checks, readiness and DFE pause, set-up and
// centring, auto-scaling, gathering per eye type, dynamic dwell, derived
// values, width and height, and the exit that puts the lane back.
#include <utility>

#include "sdal_eye_gather.h"
#include "sdal_eye_internal.h"
#include "sdal_eye_setup.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

// Runs before the DFE is paused or the lane is set up, so a false return needs no restoring. Each
// check made here directly reports its own reason.
bool Checks(Sdal_t *s, uint a, const Kelvra_serdes_eye_config_t *c)
{
    // The direction is applied by GatherMean through an SBus master option word, so it cannot be
    // had without the master.
    if (c->ec_mean_eye && c->ec_mean_direction && c->ec_no_sbm) {
        SDAL_FAIL(s, "SBus %s, Mean eye measurement with direction requires a SBus Master support\n", Addr(a));
        return false;
    }
    if (!sdal_check_process(s, a, __func__, __LINE__, 1, 3, PROCESS_E, PROCESS_B, PROCESS_F) ||
        !sdal_check_ip_type(s, a, __func__, __LINE__, 1, 3, 1u, 21u, 22u))
        return false;
    // Either condition is enough: firmware 0x1049 or later, or a build number with bit 0x40 set.
    // Build 0x2347 passes on older firmware because its low byte 0x47 contains that bit.
    if (!FwAtLeast(s, a, 0x1049) && !(sdal_get_firmware_build(s, a) & 0x40)) {
        SDAL_FAIL(s, "SBus %s, Eye measurement requires a _xx4x build in pre-0x1049 firmware, current is 0x%04X_%04X\n",
                  Addr(a), sdal_get_firmware_rev(s, a), sdal_get_firmware_build(s, a));
        return false;
    }
    const bool m4 = IsM4(s, a);
    // This only warns; the capture goes on.
    if (c->ec_cmp_mode == KELVRA_CMP_MODE_TEST_PATGEN && m4 && kelvra_serdes_get_rx_line_encoding(s, a))
        SDAL_LOG(s, SDAL_WARNING, "TEST_PATGEN compare mode is not supported for all PAM4 data path configurations.\n");
    if (c->ec_eye_type < 0 || c->ec_eye_type > 5) {
        SDAL_FAIL(s, "Kelvra_serdes_eye_config_t->ec_eye_type value (%d) is out-of-range.\n", c->ec_eye_type);
        return false;
    }
    // With rclk in use two conditions must hold together: the type is EYE_HEIGHT and the SBus
    // master is switched off in the configuration.
    if (rclk_in_use(s, a)) {
        if (c->ec_eye_type != EYE_HEIGHT) {
            SDAL_FAIL(s, "Can only capture eye height when rclk is used for data or edge detection.\n");
            return false;
        }
        if (!c->ec_no_sbm) {
            SDAL_FAIL(s, "Cannot use SBM acceleration when rclk is used for data or edge detection.\n");
            return false;
        }
    }
    if (m4 && FwAtLeast(s, a, 0x1071) && kelvra_serdes_get_rx_input_loopback(s, a)) {
        SDAL_FAIL(s, "Cannot capture eye on CM4 in ILB mode with firmware >= 0x1071.\n");
        return false;
    }
    SDAL_LOG(s, SDAL_DEBUG3, "returning success\n");
    return true;
}

// Centre rows of the eyes and the grid's arrays.
bool PlaceRows(eye_state_t *st)
{
    Kelvra_serdes_eye_data_t *d = st->data;
    const int yp = (int)d->ed_y_points;
    if (sdal_eye::SixEyes(d)) {
        for (int j = 0; j < 6; j++) {
            // The eye's offset from the middle in DAC steps, rounded to rows and added to the
            // middle row. Centre 40 with step 4 and 129 points gives 10 + 64 = row 74. The clamp
            // keeps the row a valid index when a centre lies beyond the grid.
            int row = sdal_iround((double)d->ed_v_center[j] / d->ed_y_step) + (yp - 1) / 2;
            row = row < 0 ? 0 : row > yp - 1 ? yp - 1 : row;
            SDAL_LOG(st->sdal, SDAL_DEBUG2, "vertical eye_center[%d] = %4d, y index = %4d\n", j, d->ed_v_center[j], row);
            d->ed_hbtc[j].hbtc_data_row = row;
        }
        // Even and odd eyes lie side by side, so six eyes need twice the columns; GatherRow starts
        // odd eyes at the second half. The doubling must come before the allocation below and
        // happen once per capture.
        d->ed_x_points *= 2;
    } else {
        d->ed_hbtc[0].hbtc_data_row = (yp - 1) / 2;
    }
    return allocate_eye_arrays(st->sdal, d) == 0;
}

// Sweeps the phase along the centre row of eye j, with the DAC held fixed for each entry.
// PlaceRows must have set the row and allocated the arrays.
bool GatherRow(eye_state_t *st, int j)
{
    Kelvra_serdes_eye_data_t *d = st->data;
    const bool six = sdal_eye::SixEyes(d);
    const int y = d->ed_hbtc[j].hbtc_data_row;
    const int dac = y * (int)d->ed_y_step + d->ed_y_min;
    // With six eyes and 128 columns, even eyes fill columns 0 to 63 and odd eyes 64 to 127.
    // Otherwise the sweep covers the full width.
    const int first = six && (j & 1) ? (int)d->ed_x_points / 2 : 0;
    const uint points = six ? d->ed_x_points / 2 : d->ed_x_points;
    const int start = eye_column_phase(st, first, j);
    SDAL_LOG(st->sdal, SDAL_DEBUG4, "Columns: start = %d; total = %u; step = %u\n", start, points, d->ed_x_step);
    // Start, count and step go to the SBus master ahead of the gather, as the command word itself
    // carries only the DAC value. The mask keeps the low 12 bits, so a start of -8 is sent as
    // 0xFF8.
    eye_sbm_int(st, 0x2000 | ((uint)start & 0xFFF));
    eye_sbm_int(st, 0x3000 | (points & 0xFFF));
    eye_sbm_int(st, 0x4000 | (d->ed_x_step & 0xFFF));
    eye_gather_info_t info;
    eye_gather_info_init(st, j, &info);
    const size_t at = sdal_eye::Index(d, first, y);
    for (int n = 0; n < info.entries; n++) {
        eye_select(st, info.eye[n]);
        if (info.h_index[n] >= 0)
            eye_set_delay(st, info.h_index[n], info.h_delay[n]);
        // The DAC value is sent relative to the middle of the range, after adding the entry's own
        // vertical offset.
        const uint word = 0xA000 | ((uint)sbm_dac_value(st, dac + info.v_offset[n] - eye_dac_middle(st)) & 0xFFF);
        // All entries get the same error cells, but only the first gets the bit cells.
        // Neighbouring columns of one row lie ed_y_points cells apart, which is the stride.
        if (!sbm_eye_gather_data(st, word, n == 0 ? d->ed_bitsp + at : nullptr, d->ed_errorsp + at, (int)d->ed_y_points,
                                 points))
            return false;
    }
    return true;
}

// Gathers the grid column by column: the DAC sweep is set up once, and each command then carries
// the phase of its column.
bool GatherMean(eye_state_t *st)
{
    Sdal_t *s = st->sdal;
    Kelvra_serdes_eye_data_t *d = st->data;
    const int range = kelvra_serdes_get_dac_range(s, st->addr);
    // The sweep start is relative to the DAC middle: with a range of 256 and a minimum of 0 it is
    // 0 - 127 = -127.
    const int start = d->ed_y_min - (range - 1) / 2;
    SDAL_LOG(s, SDAL_DEBUG2, "Points = %u; Start = %d, Step = %u, Column = %d\n", d->ed_y_points, start, d->ed_y_step, 0);
    sbm_set_dac_start(st, start);
    eye_sbm_int(st, 0x3000 | (d->ed_y_points & 0xFFF));
    eye_sbm_int(st, 0x4000 | (d->ed_y_step & 0xFFF));
    // The option word is read before it is changed so that the end of the method can write it
    // back. Nothing returns in between, so a failed or cancelled sweep restores it too.
    const uint original = (uint)eye_sbm_int(st, 7) & 0xFFFF;
    uint word = original;
    if (d->ed_mean_direction)
        word = (uint)d->ed_mean_direction * 0x200 + (word & 0x600);
    eye_sbm_int(st, 0x7000 | 0x100 | (word & 0x6FF));
    // A configured threshold below 1 selects the default, a sixteenth of the smallest dwell:
    // 1000000 bits give 62500.
    int64_t threshold = d->ed_mean_threshold >= 1 ? d->ed_mean_threshold : d->ed_min_dwell_bits / 16;
    SDAL_LOG(s, SDAL_INFO, "Mean Eye Threshold: %s\n", sdal_bigint_to_str(threshold));
    // The threshold goes out as four bytes, lowest first, with the byte number in bits 8 and 9.
    // For 62500, which is 0xF424, the words are 0x9024, 0x91F4, 0x9200 and 0x9300.
    for (uint b = 0; b < 4; b++)
        eye_sbm_int(st, 0x9000 | b << 8 | (uint)(threshold >> (8 * b) & 0xFF));
    bool ok = true;
    for (int x = 0; ok && x < (int)d->ed_x_points && !eye_cancelled(st); x++) {
        const uint command = 0xB000 | ((uint)eye_column_phase(st, x, 0) & 0xFFF);
        SDAL_LOG(s, SDAL_DEBUG2, "Column = %d, points = %u, int_data = 0x%x\n", x, d->ed_y_points, command);
        const size_t at = sdal_eye::Index(d, x, 0);
        ok = sbm_eye_gather_data(st, command, d->ed_bitsp + at, d->ed_errorsp + at, 1, d->ed_y_points);
        // For direction 1 the column is turned end for end to match the row order of the grid.
        // Errors and bits are swapped together so that each pair stays on one row; of five rows, 0
        // and 4 and then 1 and 3 change places.
        if (ok && d->ed_mean_direction == 1) {
            for (uint i = 0, k = d->ed_y_points - 1; i < k; i++, k--) {
                std::swap(d->ed_errorsp[at + i], d->ed_errorsp[at + k]);
                std::swap(d->ed_bitsp[at + i], d->ed_bitsp[at + k]);
            }
        }
    }
    eye_sbm_int(st, 0x7000 | (original & 0xFFF));
    return ok;
}

// Picks the sweeps for the eye type. A full eye is taken by columns; other types except EYE_HEIGHT
// take the centre rows first, and all but EYE_WIDTH then take the mission column, index -1.
bool Gather(eye_state_t *st)
{
    Sdal_t *s = st->sdal;
    Kelvra_serdes_eye_data_t *d = st->data;
    SDAL_LOG(s, SDAL_DEBUG2, "original cmp_mode = %s, phase_mult = %d, dac_min/step/points = %u,%u,%u\n",
             sdal_cmp_mode_to_str(st->orig_cmp_mode), st->phase_mult, (uint)d->ed_y_min, d->ed_y_step, d->ed_y_points);
    if (eye_set_error_timer(st, d->ed_min_dwell_bits) < 0)
        return false;
    const bool pam4 = kelvra_serdes_get_rx_line_encoding(s, st->addr) != 0;
    const int type = d->ed_eye_type;
    if (type == EYE_FULL) {
        if (pam4) {
            st->timer = -1; // written again with the current dwell
            eye_set_error_timer(st, st->dwell);
            // Starts with the mission column and includes the last phase step: one UI at
            // resolution 64 runs from -1 to 64. The bound does not use ed_x_points, which
            // PlaceRows may have doubled. The first failed column ends the gather.
            for (int x = -1; x <= d->ed_x_UI * (int)d->ed_x_resolution; x++) {
                if (eye_cancelled(st) || !eye_gather_pam4_column(st, x))
                    return false;
            }
            return true;
        }
        if (d->ed_gather_mean)
            return GatherMean(st);
        bool ok = true;
        // The gather call stands to the left of && on purpose of order: a failed column is
        // remembered, but the later ones are still measured. The row loop below works the same
        // way.
        for (int x = -1; x < (int)d->ed_x_points && !eye_cancelled(st); x++)
            ok = eye_gather_nrz_column(st, x) && ok;
        return ok && !eye_cancelled(st);
    }
    if (type != EYE_HEIGHT) {
        bool ok = true;
        for (int j = 0; j < d->ed_eye_count && !eye_cancelled(st); j++)
            ok = GatherRow(st, j) && ok;
        if (!ok || eye_cancelled(st))
            return false;
        if (type == EYE_WIDTH)
            return true;
    }
    const bool vdual = type == EYE_VDUAL;
    if (pam4) {
        if (!eye_gather_pam4_column(st, -1))
            return false;
        // Adds the column in the middle of the eye. Six eyes have doubled columns, so 128 * 1 / 4
        // = 32 is the middle of the even half; undoubled, 64 * 2 / 4 is 32 as well.
        return !vdual || eye_gather_pam4_column(st, (int)d->ed_x_points * (sdal_eye::SixEyes(d) ? 1 : 2) / 4);
    }
    if (!eye_gather_nrz_column(st, -1))
        return false;
    return !vdual || eye_gather_nrz_column(st, (int)d->ed_x_points / 2);
}

// Measures points again with longer dwells, in the order mission columns, centre rows, whole grid.
// It has nothing to do unless the largest dwell exceeds the smallest.
void DynamicDwell(eye_state_t *st)
{
    Kelvra_serdes_eye_data_t *d = st->data;
    if (d->ed_min_dwell_bits >= d->ed_max_dwell_bits)
        return;
    const int range = kelvra_serdes_get_dac_range(st->sdal, st->addr);
    sbm_eye_setup_point(st, st->addr);
    if (d->ed_eye_type != EYE_WIDTH) {
        if (sdal_eye::SixEyes(d)) {
            // Each pair of eyes searches its own half of the DAC range, and the halves overlap.
            // For a range of 256 they are 0 to 128, 64 to 192 and 128 to 256; j / 2 picks the band
            // for both eyes of a pair.
            const int bands[3][2] = {{0, range / 2}, {range / 4, 3 * range / 4}, {range / 2, range}};
            for (int j = 5; j >= 0; j--)
                eye_dynamic_dwell_column(st, j, -1 - j, bands[j / 2][0], bands[j / 2][1]);
        } else {
            eye_dynamic_dwell_column(st, 0, -1, 0, range);
        }
    }
    if (d->ed_eye_type != EYE_HEIGHT)
        eye_dynamic_dwell_row(st);
    // The grid pass is the widest one; a fast_dynamic of 2 or more leaves it out and keeps only
    // the column and row passes.
    if (d->ed_fast_dynamic < 2 && d->ed_eye_type != EYE_HEIGHT) {
        const int yp = (int)d->ed_y_points;
        if (sdal_eye::SixEyes(d)) {
            const int r0 = d->ed_hbtc[0].hbtc_data_row, r2 = d->ed_hbtc[2].hbtc_data_row, r4 = d->ed_hbtc[4].hbtc_data_row;
            // The grid is split halfway between the centre rows of neighbouring eyes. Rows 20, 64
            // and 108 give splits at 42 and 86, so the three ranges meet without overlap. A failed
            // range stops those after it.
            const int split1 = yp < (r0 + r2) / 2 ? yp : (r0 + r2) / 2;
            const int split2 = yp < (r2 + r4) / 2 ? yp : (r2 + r4) / 2;
            if (eye_dynamic_dwell_range(st, 0, 0, split1) && eye_dynamic_dwell_range(st, 1, split1, split2))
                eye_dynamic_dwell_range(st, 2, split2, yp);
        } else {
            eye_dynamic_dwell_range(st, 0, 0, yp);
        }
    }
}

// Takes the width from the middle row as the largest count of open columns, where short closed
// gaps do not end a run.
void CalcWidth(eye_state_t *st)
{
    Kelvra_serdes_eye_data_t *d = st->data;
    const int y = ((int)d->ed_y_points - 1) / 2;
    uint best = 0, current = 0, closed = 0;
    for (int x = 0; x < (int)d->ed_x_points; x++) {
        const int64_t e = sdal_eye::Errors(d, x, y);
        // A negative error count is treated as closed, just like one above the threshold.
        if (e > st->threshold || e < 0) {
            closed++;
            continue;
        }
        // Up to three closed columns are bridged but not counted. Ten open, three closed and five
        // open give 15; with four closed the run is split and the result is 10.
        if (closed > 3) {
            best = best > current ? best : current;
            current = 1;
        } else {
            current++;
        }
        closed = 0;
    }
    d->ed_width = (best > current ? best : current) * d->ed_x_step;
    const uint ui = d->ed_x_step * d->ed_x_resolution;
    // Adding half a UI rounds to the nearest thousandth: width 41 with 64 steps per UI gives (32 +
    // 41000) / 64 = 641. A UI of zero steps yields 0 instead of a division by zero.
    d->ed_width_mUI = ui ? (ui / 2 + 1000 * d->ed_width) / ui : 0;
    SDAL_LOG(st->sdal, SDAL_DEBUG2, "width = %u, width_mUI = %u\n", d->ed_width, d->ed_width_mUI);
    if ((st->sdal->debug & 0xFF) > 1) {
        for (int j = 0; j < 3 && j < d->ed_eye_count; j++) {
            // Eye 0 is printed in any case, the others only with a row inside the grid. A negative
            // row turns into a huge unsigned value and so fails the test.
            if (j == 0 || (uint)d->ed_hbtc[j].hbtc_data_row < d->ed_y_points)
                kelvra_serdes_eye_hbtc_log_print(st->sdal, SDAL_DEBUG2, __func__, __LINE__, &d->ed_hbtc[j]);
        }
    }
}

// Counts the open rows in the mission column of eye 0. They need not be adjacent, unlike the runs
// in CalcWidth.
void CalcHeight(eye_state_t *st)
{
    Kelvra_serdes_eye_data_t *d = st->data;
    const int range = kelvra_serdes_get_dac_range(st->sdal, st->addr);
    uint n = 0;
    for (uint y = 0; y < d->ed_y_mission_points && y < KELVRA_EYE_MAX_ROWS; y++) {
        // Rows with zero bits must be left out, since their zero errors would otherwise count as
        // open.
        const int64_t e = d->ed_mission_errors[0][y];
        if (e >= 0 && e <= st->threshold && d->ed_mission_bits[0][y] > 0)
            n++;
    }
    d->ed_height = n * d->ed_y_mission_step;
    // Scales the full DAC range to 1000 mV and rounds. With a range of 256, 30 open rows at step 2
    // are 60 steps, and (128 + 60000) / 256 gives 234.
    d->ed_height_mV = ((uint)range / 2 + 1000 * d->ed_height) / (uint)range;
    SDAL_LOG(st->sdal, SDAL_DEBUG2, "height = %u, height_mV = %u\n", d->ed_height, d->ed_height_mV);
    if ((st->sdal->debug & 0xFF) > 1) {
        for (int j = 0; j < 3 && j < d->ed_eye_count; j++) {
            const Kelvra_serdes_eye_vbtc_t &v = d->ed_vbtc[j];
            if (j == 0 || (v.vbtc_top_points && v.vbtc_bottom_points))
                kelvra_serdes_eye_vbtc_log_print(st->sdal, SDAL_DEBUG2, __func__, __LINE__, &v);
        }
    }
}

// Common way out once the DFE is paused: restores the compare settings and power state, then lets
// the DFE resume. Returns 1 for a cancel, -1 for a recorded error and 0 otherwise.
int Exit(eye_state_t *st, bool normal, uint resume)
{
    Sdal_t *s = st->sdal;
    const uint a = st->addr;
    // A cancel is only logged, while any other abnormal exit is recorded as a failure.
    if (!normal) {
        if (eye_cancelled(st))
            SDAL_LOG(s, SDAL_WARNING, "SBus %s, Eye exit due to cancel request.\n", Addr(a));
        else
            SDAL_FAIL(s, "SBus %s, Eye abnormal exit.\n", Addr(a));
    }
    // The compare data is put back only for this mode, and before the compare mode itself.
    if (st->data->ed_cmp_mode == KELVRA_CMP_MODE_TEST_PATGEN)
        kelvra_serdes_set_rx_cmp_data(s, a, st->orig_cmp_data);
    kelvra_serdes_set_rx_cmp_mode(s, a, st->orig_cmp_mode);
    kelvra_serdes_get_errors(s, a, KELVRA_LSB, 1);
    if (st->restore_low_power)
        kelvra_serdes_enable_low_power_mode(s, a, 1);
    else
        kelvra_serdes_power_down_phase_interpolator(s, a);
    // The DFE resumes last, after the compare mode and power state are back, using the value that
    // the pause handed out.
    kelvra_serdes_dfe_resume(s, a, resume);
    // A cancel takes precedence over an error code recorded on the way.
    if (eye_cancelled(st))
        return 1;
    return s->return_code < 0 ? -1 : 0;
}

} // namespace

// Runs a whole capture: checks, DFE pause, centring, scaling, gathering, dwell and derived values.
// Returns before the pause leave directly; after it has succeeded, each return goes through Exit.
// The result is 0, -1 on failure or 1 on cancel.
extern "C" int kelvra_serdes_eye_get(Sdal_t *sdal, uint addr, const Kelvra_serdes_eye_config_t *config,
                                     Kelvra_serdes_eye_data_t *data)
{
    if (sdal->async_cancel)
        return 1;
    // The code must start clean because the test before the gather and the result of Exit both
    // read it; an old error would fail this capture.
    if (sdal->return_code < 0) {
        SDAL_LOG(sdal, SDAL_WARNING, "found sdal->return_code negative (%d) implying a prior error; value cleared\n",
                 sdal->return_code);
        sdal->return_code = 0;
    }
    if (!Checks(sdal, addr, config))
        return -1;
    if (sdal->async_cancel)
        return 1;
    int tx = 0, rx = 0;
    // Only the receiver has to be ready; the transmitter state is read but not tested.
    if (kelvra_serdes_get_tx_rx_ready(sdal, addr, &tx, &rx) != 0 || !rx) {
        SDAL_FAIL(sdal, "SBus %s, Eye measurement requires that the Rx be enabled and ready.\n", Addr(addr));
        return -1;
    }
    uint resume = 0;
    // The second wait must report tuning stopped (1); a time-out (0) or no
    // signal (-1) leaves the DFE running under the measurement.
    if (kelvra_serdes_dfe_pause(sdal, addr, &resume) == -1 && kelvra_serdes_dfe_wait(sdal, addr) != 1) {
        SDAL_FAIL(sdal, "EYE coordination with running DFE failed.\n");
        return -1;
    }
    eye_state_t st;
    init_eye_state(&st, sdal, addr, config, data);
    Kelvra_serdes_eye_data_t *d = data;
    // A failed timer or allocation goes through the restoring exit too, so
    // the lane is never left with its DFE paused.
    if (eye_set_error_timer(&st, 5000000) < 0)
        return Exit(&st, false, resume);
    log_geometry(&st, "Centering in: ");
    sbm_eye_setup_serdes(&st);
    // A height capture has no phase sweep, so horizontal centring and scaling are skipped for it;
    // a width capture likewise skips the vertical scaling.
    if (config->ec_eye_type != EYE_HEIGHT)
        set_eye_center(&st);
    log_geometry(&st, "Centering out:");
    eye_set_compare_mode(&st, config->ec_cmp_mode);
    if (config->ec_y_auto_scale && config->ec_eye_type != EYE_WIDTH)
        adjust_y_scale(&st);
    if (config->ec_x_auto_scale && config->ec_eye_type != EYE_HEIGHT)
        adjust_x_scale(&st);
    // Whichever scaling steps ran, the gather starts in the configured compare mode.
    eye_set_compare_mode(&st, config->ec_cmp_mode);
    // Must follow the scaling, because the centre rows and array sizes depend on the final step
    // and point counts.
    if (!PlaceRows(&st))
        return Exit(&st, false, resume);
    log_geometry(&st, "AutoScale out:");
    // The centring and scaling calls above are not checked one by one, so a failure or cancel
    // during them is caught here before the long gather starts.
    if (sdal->return_code < 0 || eye_cancelled(&st) || !Gather(&st))
        return Exit(&st, false, resume);
    DynamicDwell(&st);
    // These types sweep no full grid. The copy, like the forced mean points below, comes before
    // the derived values are calculated so that they are included.
    if (d->ed_eye_type == EYE_SIZE || d->ed_eye_type == EYE_HEIGHT)
        copy_mission_to_data(d);
    if (config->ec_mean_eye)
        force_mean_eye_points(d);
    serdes_eye_calc_derived(sdal, d);
    CalcWidth(&st);
    if (d->ed_eye_type != EYE_WIDTH)
        CalcHeight(&st);
    kelvra_serdes_eye_plot_log_print(sdal, SDAL_DEBUG2, __func__, __LINE__, d);
    // Timeouts alone do not fail the capture; the count is logged as a warning.
    if (st.timeouts)
        SDAL_LOG(sdal, SDAL_WARNING, "SBus %s, %u timeouts detected during eye gather.\n", Addr(addr), st.timeouts);
    // A cancel that arrives after the gather still makes this an abnormal exit with result 1.
    return Exit(&st, !eye_cancelled(&st), resume);
}
