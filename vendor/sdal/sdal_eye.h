/* Eye measurement records and their pure computations: the capture
 * configuration, the eye-data record with its bathtub records, the eye math
 * (BER, Q and its inverse, line fits), the derived metrics, the bathtub texts,
 * the character plots and the eye data file. Plain C interface. */
#ifndef SDAL_EYE_H
#define SDAL_EYE_H

#include <stdint.h>
#include <stdio.h>

#include "sdal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KELVRA_EYE_MAX_EYES 6
#define KELVRA_EYE_MAX_ROWS 512
#define KELVRA_EYE_MAX_COLUMNS 8193
#define KELVRA_EYE_BTC_NO_ROW 512
/* The Q of BER 1e-40: every extrapolated Q is capped there. */
#define KELVRA_EYE_Q_CAP 13.310803

typedef int Kelvra_serdes_eye_type_t;
enum {
    EYE_SIZE = 0, EYE_CROSS = 0, EYE_VDUAL = 1, EYE_HEIGHT = 2, EYE_WIDTH = 3, EYE_FULL = 4, EYE_DVOS = 5
};

typedef struct {
    Kelvra_serdes_eye_type_t ec_eye_type;
    int ec_cmp_mode;
    int64_t ec_min_dwell_bits;
    int64_t ec_max_dwell_bits;
    int ec_fast_dynamic;
    int ec_error_threshold;
    float ec_dc_balance;
    float ec_trans_density;
    float ec_avdd;
    int ec_x_UI;
    int ec_x_resolution;
    int ec_y_center_point;
    int ec_y_points;
    int ec_y_step_size;
    int ec_x_auto_scale;
    int ec_y_auto_scale;
    int ec_x_shift;
    int ec_mean_eye;
    int64_t ec_mean_threshold;
    int ec_mean_direction;
    int ec_no_sbm;
    int ec_center_options;
} Kelvra_serdes_eye_config_t;

typedef struct {
    uint hbtc_left_index;
    uint hbtc_right_index;
    uint hbtc_left_points;
    uint hbtc_right_points;
    uint hbtc_x_points;
    int hbtc_data_row;
    uint hbtc_total_rows;
    int hbtc_vert_offset_mv;
    float hbtc_trans_density;
    float hbtc_dj_pp;
    float hbtc_sig_noise_ratio;
    float hbtc_left_rj_rms;
    float hbtc_left_slope;
    float hbtc_left_intercept;
    float hbtc_left_rsq;
    float hbtc_left_mean;
    float hbtc_left_x_intercept;
    float hbtc_right_mean;
    float hbtc_right_x_intercept;
    float hbtc_right_rj_rms;
    float hbtc_right_slope;
    float hbtc_right_intercept;
    float hbtc_right_rsq;
    int hbtc_width[8];
    float hbtc_q_at_0_mui;
    float hbtc_q_at_100_mui;
    double hbtc_ber_at_0_mui;
    double hbtc_ber_at_100_mui;
} Kelvra_serdes_eye_hbtc_t;

typedef struct {
    uint vbtc_top_index;
    uint vbtc_bottom_index;
    uint vbtc_top_points;
    uint vbtc_bottom_points;
    uint vbtc_points;
    int vbtc_data_column;
    uint vbtc_total_columns;
    int vbtc_eye_index;
    int vbtc_eye_count;
    float vbtc_dc_balance;
    float vbtc_avdd;
    float vbtc_sig_noise_ratio;
    float vbtc_top_rn_rms;
    float vbtc_top_inv_slope;
    float vbtc_top_intercept;
    float vbtc_top_vsig;
    float vbtc_top_vmean;
    float vbtc_top_rsq;
    float vbtc_bottom_rn_rms;
    float vbtc_bottom_inv_slope;
    float vbtc_bottom_intercept;
    float vbtc_bottom_vsig;
    float vbtc_bottom_vmean;
    float vbtc_bottom_rsq;
    double vbtc_ber_at_0_mv;
    double vbtc_ber_at_25_mv;
    float vbtc_q_at_0_mv;
    float vbtc_q_at_25_mv;
    int vbtc_vmean_height;
    int vbtc_height[8];
} Kelvra_serdes_eye_vbtc_t;

typedef struct {
    Kelvra_serdes_eye_type_t ed_eye_type;
    int ed_cmp_mode;
    int64_t ed_min_dwell_bits;
    int64_t ed_max_dwell_bits;
    int ed_fast_dynamic;
    int ed_error_threshold;
    float ed_dc_balance;
    float ed_trans_density;
    float ed_avdd;
    double ed_dac_scale;
    int ed_x_UI;
    int ed_x_shift;
    uint ed_x_resolution;
    uint ed_x_points;
    uint ed_x_step;
    int ed_x_min;
    int ed_x_max;
    int ed_x_sbm_center;
    int ed_x_center[KELVRA_EYE_MAX_EYES];
    uint ed_y_points;
    uint ed_y_step;
    int ed_y_min;
    uint ed_y_resolution;
    int ed_y_center_point;
    uint ed_y_mission_points;
    uint ed_y_mission_step;
    int ed_y_mission_min;
    uint ed_width;
    uint ed_height;
    uint ed_width_mUI;
    uint ed_height_mV;
    int ed_center_options;
    int64_t *ed_errorsp;
    int64_t *ed_bitsp;
    float *ed_gradp;
    float *ed_qvalp;
    int ed_eye_count;
    int64_t ed_mission_errors[KELVRA_EYE_MAX_EYES][KELVRA_EYE_MAX_ROWS];
    int64_t ed_mission_bits[KELVRA_EYE_MAX_EYES][KELVRA_EYE_MAX_ROWS];
    char *ed_hw_log;
    char *ed_comment;
    Kelvra_serdes_eye_hbtc_t ed_hbtc[KELVRA_EYE_MAX_EYES];
    Kelvra_serdes_eye_vbtc_t ed_vbtc[KELVRA_EYE_MAX_EYES];
    double ed_combined_ber;
    double ed_combined_lsb_ber;
    float ed_combined_q;
    float ed_combined_lsb_q;
    float ed_level_dn[2][4];
    float ed_level_mean[2][4];
    float ed_level_comp[2];
    char *ed_phase_center_log;
    float ed_phase_center;
    uint ed_phase_count;
    float *ed_phase_table;
    int ed_gather_mean;
    int ed_mean_direction;
    int64_t ed_mean_threshold;
    int16_t ed_h_delay[KELVRA_EYE_MAX_EYES];
    int16_t ed_delay_even;
    int16_t ed_delay_odd;
    int16_t ed_v_center[KELVRA_EYE_MAX_EYES];
} Kelvra_serdes_eye_data_t;

/* One point of a line fit and the fitted line. */
typedef struct {
    double x;
    double y;
} Kelvra_eye_point_t;
typedef struct {
    double slope;
    double intercept;
    double rsq;
} Kelvra_eye_fit_t;

/* Lane facts of the measurement: comparator DAC range, phase multiplier,
 * phase-interpolator power-down, simple eye metric, hardware description
 * (at most 250 bytes, freed with sdal_free). */
int kelvra_serdes_get_dac_range(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_phase_multiplier(Sdal_t *sdal, uint addr);
int kelvra_serdes_power_down_phase_interpolator(Sdal_t *sdal, uint addr);
int kelvra_serdes_eye_get_simple_metric(Sdal_t *sdal, uint addr);
char *kelvra_hardware_info_format(Sdal_t *sdal, uint addr);

/* Eye capture: 0 done, 1 cancelled, -1 failed. */
int kelvra_serdes_eye_get(Sdal_t *sdal, uint addr, const Kelvra_serdes_eye_config_t *config,
                          Kelvra_serdes_eye_data_t *data);

/* Debug gather: one gather (command 0xA000 row, 0xB000 column, 0xC000
 * mission) of at most 512 points, each logged; 0 or -1. */
int sbm_eye_gather(Sdal_t *sdal, uint addr, int64_t dwell, int start, uint points, int step, uint command,
                   int keep_select);

/* Records. */
Kelvra_serdes_eye_config_t *kelvra_serdes_eye_config_construct(Sdal_t *sdal);
void kelvra_serdes_eye_config_destruct(Sdal_t *sdal, Kelvra_serdes_eye_config_t *config);
Kelvra_serdes_eye_data_t *kelvra_serdes_eye_data_construct(Sdal_t *sdal);
void kelvra_serdes_eye_data_destruct(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_data_init(Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_data_release(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data);
int allocate_eye_arrays(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data);
int64_t kelvra_serdes_eye_errors_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y);
int64_t kelvra_serdes_eye_bits_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y);
float kelvra_serdes_eye_grad_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y);
float kelvra_serdes_eye_qval_get(Sdal_t *sdal, const Kelvra_serdes_eye_data_t *data, int x, int y);
const char *sdal_eye_type_to_str(int type);
int sdal_str_to_eye_type(const char *text, int *type);
float kelvra_serdes_eye_get_default_avdd(Sdal_t *sdal, uint addr);
float kelvra_serdes_eye_default_avdd_for(uint sdrev, uint process);

/* Eye math. */
double kelvra_calc_BER(int64_t errors, int64_t bits, float dc_balance);
double kelvra_qfunc(double x);
double kelvra_qfuncinv(double p);
double kelvra_qfuncinv_half(double p);
/* Replaces the inverse that kelvra_qfuncinv (and so every derived value) uses,
 * for example by an exact one; null restores the false-position search. */
typedef double (*kelvra_qfuncinv_fn_t)(double p);
void kelvra_set_qfuncinv_fn(kelvra_qfuncinv_fn_t fn);
void kelvra_least_sqr(const Kelvra_eye_point_t *points, int count, Kelvra_eye_fit_t *fit);
double kelvra_interpolate(const Kelvra_eye_point_t *p0, const Kelvra_eye_point_t *p1);
int sdal_iround(double x);

/* Derived values. Column -1 to -6 names the mission column of eye 0 to 5. */
int kelvra_serdes_eye_center_column(const Kelvra_serdes_eye_data_t *data, int eye);
double mui_from_index(const Kelvra_serdes_eye_data_t *data, int x);
float serdes_eye_calc_point_qval(const Kelvra_serdes_eye_data_t *data, int x, int y);
void serdes_eye_calc_point_gradient(Kelvra_serdes_eye_data_t *data, int x, int y);
void serdes_eye_calc_gradient(Kelvra_serdes_eye_data_t *data);
void find_center_ui_edges(const Kelvra_serdes_eye_data_t *data, int row, int odd, int *left, int *right);
void get_horizontal_least_sqr(const Kelvra_serdes_eye_data_t *data, int row, int odd, Kelvra_serdes_eye_hbtc_t *rec,
                              Kelvra_eye_fit_t *left_fit, Kelvra_eye_fit_t *right_fit, double density);
void kelvra_serdes_eye_hbtc_extrapolate(const Kelvra_serdes_eye_data_t *data, int odd, int row,
                                        Kelvra_serdes_eye_hbtc_t *rec, double density);
void hbtc_extrapolate(Kelvra_serdes_eye_data_t *data);
void get_vertical_least_sqr(const Kelvra_serdes_eye_data_t *data, int level, int column, Kelvra_serdes_eye_vbtc_t *rec,
                            Kelvra_eye_fit_t *bottom_fit, Kelvra_eye_fit_t *top_fit);
void kelvra_serdes_eye_vbtc_extrapolate(const Kelvra_serdes_eye_data_t *data, int eye, int column,
                                        Kelvra_serdes_eye_vbtc_t *rec);
void vbtc_extrapolate_mission(Kelvra_serdes_eye_data_t *data);
void serdes_eye_calc_qval(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data);
void copy_mission_to_data(Kelvra_serdes_eye_data_t *data);
void force_mean_eye_points(Kelvra_serdes_eye_data_t *data);
/* Everything after the counts: gradients, Q values, vertical bathtubs with
 * the level statistics, horizontal bathtubs. */
void serdes_eye_calc_derived(Sdal_t *sdal, Kelvra_serdes_eye_data_t *data);

/* Reports and plots; every text is the caller's to free. */
char *kelvra_serdes_eye_hbtc_format(const Kelvra_serdes_eye_hbtc_t *hbtc);
char *kelvra_serdes_eye_vbtc_format(const Kelvra_serdes_eye_vbtc_t *vbtc);
char *kelvra_serdes_eye_btc_format(const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_hbtc_write(FILE *file, const Kelvra_serdes_eye_hbtc_t *hbtc);
void kelvra_serdes_eye_vbtc_write(FILE *file, const Kelvra_serdes_eye_vbtc_t *vbtc);
void kelvra_serdes_eye_btc_write(FILE *file, const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_hbtc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_hbtc_t *hbtc);
void kelvra_serdes_eye_vbtc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_vbtc_t *vbtc);
void kelvra_serdes_eye_btc_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                     const Kelvra_serdes_eye_data_t *data);
char *kelvra_serdes_eye_plot_format(const Kelvra_serdes_eye_data_t *data);
char *kelvra_serdes_eye_gradient_plot_format(const Kelvra_serdes_eye_data_t *data);
char *kelvra_serdes_eye_contour_plot_format(const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_gradient_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_contour_plot_write(FILE *file, const Kelvra_serdes_eye_data_t *data);
void kelvra_serdes_eye_plot_log_print(Sdal_t *sdal, int level, const char *caller, int line,
                                      const Kelvra_serdes_eye_data_t *data);

/* The eye data file. */
int kelvra_serdes_eye_data_write(FILE *file, const Kelvra_serdes_eye_data_t *data);
int kelvra_serdes_eye_data_write_file(const char *path, const Kelvra_serdes_eye_data_t *data);
int kelvra_serdes_eye_data_read_file(Sdal_t *sdal, const char *path, Kelvra_serdes_eye_data_t *data);
int kelvra_serdes_eye_data_read_phase(Sdal_t *sdal, const char *path, Kelvra_serdes_eye_data_t *data);
int kelvra_serdes_eye_parse_phase(Sdal_t *sdal, const char *text, Kelvra_serdes_eye_data_t *data);

#ifdef __cplusplus
}
#endif

#endif
