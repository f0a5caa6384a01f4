// The capture state of an eye measurement and the gathers built on the SBus
// master's eye service: result decoding, the block-by-block gather, point,
// column and row helpers, the edge search and the dynamic dwell.
#ifndef SDAL_EYE_GATHER_H
#define SDAL_EYE_GATHER_H

#include "sdal_eye.h"

struct eye_state_t {
    Sdal_t *sdal;
    uint addr;
    Kelvra_serdes_eye_config_t config;
    Kelvra_serdes_eye_data_t *data;
    int phase_mult;
    int cmp_mode;
    int threshold;
    int64_t timer;
    int64_t dwell;
    int timer_mult;
    int use_sbm;
    int multi_entry;
    int orig_cmp_mode;
    int orig_cmp_data;
    int reverse;
    uint timeouts;
    int restore_low_power;
};

struct eye_gather_info_t {
    int which;
    int entries;
    int eye[2];
    int v_offset[2];
    int h_index[2];
    int h_delay[2];
};

// Errors a timed-out entry stands for.
constexpr int64_t kEyeTimeoutErrors = 4000000000LL;
// The largest dwell of one measurement.
constexpr int64_t kEyeDwellCap = 100000000LL;

void eye_state_init(eye_state_t *state, Sdal_t *sdal, uint addr, Kelvra_serdes_eye_data_t *data);
bool eye_cancelled(const eye_state_t *state);
int eye_dac_middle(const eye_state_t *state);
int64_t sbm_eye_decode_entry(uint entry, uint *timeouts);
int eye_sbm_int(eye_state_t *state, uint word);
void sbm_set_dac_start(eye_state_t *state, int start);
int sbm_dac_value(eye_state_t *state, int dac);
bool sbm_eye_set_options(eye_state_t *state);
void eye_gather_info_init(eye_state_t *state, int which, eye_gather_info_t *info);
int eye_set_error_timer(eye_state_t *state, int64_t bits);
bool eye_set_compare_mode(eye_state_t *state, int mode);
void eye_select(eye_state_t *state, int eye);
void eye_set_delay(eye_state_t *state, int reg, int value);
bool sbm_eye_gather_data(eye_state_t *state, uint command, int64_t *bits, int64_t *errors, int stride, uint points);
bool sbm_eye_setup_point(eye_state_t *state, uint addr);
int64_t sbm_eye_get_point(eye_state_t *state, bool mission, int phase, int dac);
float find_edge(eye_state_t *state, int start, int end, int threshold);
// The next dwell of a point with errors e and bits b (step 2 of a dwelt point).
int64_t eye_next_dwell(const eye_state_t *state, int64_t errors, int64_t bits);
int eye_column_phase(const eye_state_t *state, int x, int which);
bool eye_gather_column_x(eye_state_t *state, int phase, int which, int column, int row_from, int row_to,
                         int *entries);
bool eye_gather_nrz_column(eye_state_t *state, int column);
bool eye_gather_pam4_column(eye_state_t *state, int column);
bool eye_dynamic_dwell_bit(eye_state_t *state, int phase, int column, int row, const eye_gather_info_t *info);
bool eye_dynamic_dwell_column(eye_state_t *state, int which, int column, int row_from, int row_to);
bool eye_dynamic_dwell_row(eye_state_t *state);
bool eye_dynamic_dwell_range(eye_state_t *state, int which, int row_from, int row_to);

#endif
