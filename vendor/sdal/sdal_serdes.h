/* The SerDes access library's lane control: transmit and receive paths,
 * signal detection, clock selection, transmit equalisation, test patterns and
 * error counting, initialisation, receiver tuning and DFE state. Included by
 * sdal.h. */
#ifndef SDAL_SERDES_H
#define SDAL_SERDES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Path control. */
typedef struct {
    uint mask; /* bit 0 invert, bit 1 gray, bit 2 precode, bit 3 swizzle */
    /* The four values follow the order of the mask bits, so a mask of 5 (binary 0101) names invert
       and precode. */
    uint invert;
    uint gray;
    uint precode;
    uint swizzle;
} Kelvra_serdes_datapath_t;

enum { KELVRA_TERM_AGND = 0, KELVRA_TERM_AVDD = 1, KELVRA_TERM_FLOAT = 2 };
/* NRZ is the zero value, so a zero-filled encoding field reads as NRZ and not as "unset". */
enum { KELVRA_NRZ = 0, KELVRA_PAM4 = 1 };

uint serdes_get_int01_bits(Sdal_t *sdal, uint addr, uint mask);
int kelvra_serdes_get_tx_rx_ready(Sdal_t *sdal, uint addr, int *tx, int *rx);
int kelvra_serdes_set_tx_rx_enable(Sdal_t *sdal, uint addr, int tx, int rx, int tx_output);
/* The parallel calls take a Kelvra_addr_t list where the single-lane calls take a plain uint
   address, so the two kinds of argument cannot be exchanged. */
int kelvra_parallel_serdes_set_tx_rx_enable(Sdal_t *sdal, Kelvra_addr_t *list, int tx, int rx, int tx_output, uint extra);
int kelvra_serdes_get_tx_output_enable(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_tx_output_enable(Sdal_t *sdal, uint addr, int enable);
int kelvra_serdes_get_tx_invert(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_tx_invert(Sdal_t *sdal, uint addr, int invert);
int kelvra_serdes_get_rx_invert(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_rx_invert(Sdal_t *sdal, uint addr, int invert);
int kelvra_serdes_get_tx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec);
int kelvra_serdes_get_rx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec);
int kelvra_serdes_set_tx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec);
int kelvra_serdes_set_rx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec);
int kelvra_parallel_serdes_set_tx_datapath(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_datapath_t *rec);
int kelvra_parallel_serdes_set_rx_datapath(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_datapath_t *rec);
int kelvra_serdes_get_tx_datapath_encoding(Sdal_t *sdal, uint addr, int *gray, int *precode);
int kelvra_serdes_get_rx_datapath_encoding(Sdal_t *sdal, uint addr, int *gray, int *precode);
int kelvra_serdes_set_tx_datapath_encoding(Sdal_t *sdal, uint addr, int gray, int precode);
int kelvra_serdes_set_rx_datapath_encoding(Sdal_t *sdal, uint addr, int gray, int precode);
int kelvra_serdes_width_to_bits(int width);
int kelvra_serdes_bits_to_width(int code);
int kelvra_serdes_get_tx_rx_width(Sdal_t *sdal, uint addr, int *tx, int *rx);
int kelvra_serdes_set_tx_rx_width_pam(Sdal_t *sdal, uint addr, int tx_width, int rx_width, int tx_encoding,
                                      int rx_encoding);
int kelvra_parallel_serdes_set_tx_rx_width_pam(Sdal_t *sdal, Kelvra_addr_t *list, int tx_width, int rx_width,
                                               int tx_encoding, int rx_encoding);
int kelvra_serdes_set_tx_rx_width(Sdal_t *sdal, uint addr, int tx_width, int rx_width);
int kelvra_serdes_get_tx_rx_line_encoding(Sdal_t *sdal, uint addr, int *tx, int *rx);
int kelvra_serdes_get_tx_line_encoding(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_rx_line_encoding(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_rx_term(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_rx_term(Sdal_t *sdal, uint addr, int term);
int kelvra_serdes_get_rx_input_loopback(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_rx_input_loopback(Sdal_t *sdal, uint addr, int internal);
int kelvra_serdes_slip_bits(Sdal_t *sdal, uint addr, uint bits);
int kelvra_serdes_slip_rx_phase(Sdal_t *sdal, uint addr, uint steps, int flag);
int kelvra_serdes_slip_tx_phase(Sdal_t *sdal, uint addr, uint steps, int flag);
int kelvra_serdes_enable_core_bit_slip(Sdal_t *sdal, uint addr, int enable, int flag);
int kelvra_serdes_enable_core_to_cntl(Sdal_t *sdal, uint addr, int a, int b);
int kelvra_serdes_enable_pcs_fifo_clock(Sdal_t *sdal, uint addr, int enable);
int kelvra_serdes_enable_low_power_mode(Sdal_t *sdal, uint addr, int enable);
int kelvra_serdes_get_default_width(Sdal_t *sdal, uint addr);

/* Signal detection, electrical idle and lock. */
int sdal_serdes_has_eid_cal_support(Sdal_t *sdal, uint addr);
void kelvra_serdes_get_ei_limits(Sdal_t *sdal, uint addr, int *min, int *max);
int kelvra_serdes_get_signal_ok(Sdal_t *sdal, uint addr, int reset);
int kelvra_parallel_serdes_get_signal_ok(Sdal_t *sdal, Kelvra_addr_t *list, int reset);
int kelvra_serdes_get_signal_ok_live(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_electrical_idle(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_signal_ok_enable(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_signal_ok_threshold(Sdal_t *sdal, uint addr);
int kelvra_serdes_initialize_signal_ok(Sdal_t *sdal, uint addr, int threshold);
int kelvra_parallel_serdes_initialize_signal_ok(Sdal_t *sdal, Kelvra_addr_t *list, int threshold);
int kelvra_serdes_get_ei_calibration_status(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_ei_calibration_threshold(Sdal_t *sdal, uint addr, int value);
int kelvra_serdes_get_ei_calibration_threshold(Sdal_t *sdal, uint addr);
int kelvra_serdes_launch_ei_calibration(Sdal_t *sdal, uint addr, int enable);
int kelvra_serdes_get_frequency_lock(Sdal_t *sdal, uint addr);
int kelvra_serdes_pon_get_rate_select(Sdal_t *sdal, uint addr);
int kelvra_serdes_pon_set_rate_select(Sdal_t *sdal, uint addr, int rate);
int kelvra_serdes_get_burst_mode(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_frequency_lock_time(Sdal_t *sdal, uint addr);

/* Clock selection. */
typedef struct {
    /* The members hold source codes, not frequencies or register bits. kelvra_serdes_rx_clock_read
       fills data, edge, test and dfe with 0 to 3, except on design 5, where the 2-bit field plus
       one gives 1 to 4. Keep the member order: the read function fills the record by position. */
    uint data;
    uint edge;
    uint test;
    uint dfe;
    /* This code has its own numbering and its own print function. The read function gives 0 to 3
       on most designs, but 4 to 7 or 4 and 9 to 11 on design 10, so it must not be compared with
       the other four members. */
    uint cdc;
} Kelvra_serdes_rx_clocks_t;
enum {
    /* One bit for each member of Kelvra_serdes_rx_clocks_t, to be combined with OR: DATA | CDC is
       17 and touches just those two clocks. A new flag must also be added to KELVRA_RX_CLK_ALL,
       which is the sum 1 + 2 + 4 + 8 + 16 and is what the write function passes. */
    KELVRA_RX_CLK_DATA = 1, KELVRA_RX_CLK_EDGE = 2, KELVRA_RX_CLK_TEST = 4, KELVRA_RX_CLK_DFE = 8,
    KELVRA_RX_CLK_CDC = 16, KELVRA_RX_CLK_ALL = 31
};
/* Returns the processor source in bits 0-2, the transmit PLL source in bits 4-7 and a third field
   in bits 8-11. The mask picks whole fields: one set bit inside a field brings in all of it, so a
   mask of 0x10 can return 0xF0. Bit 3 is not reported. */
uint sdal_serdes_get_int30_bits(Sdal_t *sdal, uint addr, uint mask);
/* The result is the field in bits 0-2, so it runs from 0 to 7 and can be given back to the setter
   as it is. */
int kelvra_serdes_get_scpu_clk_src(Sdal_t *sdal, uint addr);
/* Only the low three bits of source are used. The call rebuilds the word of interrupt 0x30,
   carrying over the current PLL source, and the third field too unless the PCS architecture is 2. */
int kelvra_serdes_set_scpu_clk_src(Sdal_t *sdal, uint addr, int source);
/* The PLL code stays in its place in bits 4-7 and is not shifted down. The possible results are 0,
   0x10, 0x30, 0x70 and 0xF0. */
int kelvra_serdes_get_tx_pll_clk_src(Sdal_t *sdal, uint addr);
/* Pass source already placed in bits 4-7, as the getter returns it: 0x30, not 3. It is merged into
   the word without masking, so other bits would change the neighbouring fields. */
int kelvra_serdes_set_tx_pll_clk_src(Sdal_t *sdal, uint addr, int source);
/* Returns 0, 1 or 2. The two interrupt 0x30 setters compare the result with 2 to decide whether
   the third field is carried over. */
int sdal_get_pcs_architecture(Sdal_t *sdal, uint addr);
/* The five single-clock setters return 1 or 0, and the source codes of data, edge, test and DFE
   share one name table. On designs 2 and 9 some sources are written straight to registers; the
   rest go through interrupt 0x0F. */
int kelvra_serdes_set_rx_data_clock(Sdal_t *sdal, uint addr, int source);
int kelvra_serdes_set_rx_edge_clock(Sdal_t *sdal, uint addr, int source);
int kelvra_serdes_set_rx_test_clock(Sdal_t *sdal, uint addr, int source);
int kelvra_serdes_set_rx_dfe_clock(Sdal_t *sdal, uint addr, int source);
/* The source codes are those of the cdc member, not the ones the other four setters take. Design
   10 also accepts codes above 3. */
int kelvra_serdes_set_rx_cdc_clock(Sdal_t *sdal, uint addr, int source);
/* Members of rec whose flag is clear are neither read nor written to the lane, so a partly filled
   record is enough when flags names just the filled members. */
int kelvra_serdes_rx_clock_apply(Sdal_t *sdal, uint addr, uint flags, const Kelvra_serdes_rx_clocks_t *rec);
/* Applies all five clocks, so every member of rec must hold a value; a record from
   kelvra_serdes_rx_clock_read is a fitting start for changing one of them. */
int kelvra_serdes_rx_clock_write(Sdal_t *sdal, uint addr, const Kelvra_serdes_rx_clocks_t *rec);
/* Fills all five members whatever the design. On a design without a decoding rule they are the
   constants 1, 2, 3, 1, 0, so the record is then not a measurement. */
int kelvra_serdes_rx_clock_read(Sdal_t *sdal, uint addr, Kelvra_serdes_rx_clocks_t *rec);
/* Returns text in a buffer that the caller owns and releases with sdal_free, as the read function
   does. Each selected clock adds a line that starts with a newline, so the text does not end with
   one. */
char *kelvra_serdes_rx_clock_print(Sdal_t *sdal, uint addr, uint flags, const Kelvra_serdes_rx_clocks_t *rec);

/* Transmit equalisation. */
typedef struct {
    short pre, atten, post, slew, pre2, pre3, vert, pre_lsb, pre_msb, atten_lsb, atten_msb, post_lsb, post_msb, amp, t2;
} Kelvra_serdes_tx_eq_t;
void kelvra_serdes_tx_eq_init(Kelvra_serdes_tx_eq_t *rec);
int kelvra_serdes_get_tx_eq(Sdal_t *sdal, uint addr, Kelvra_serdes_tx_eq_t *rec);
int kelvra_serdes_set_tx_eq(Sdal_t *sdal, uint addr, Kelvra_serdes_tx_eq_t *rec);
int kelvra_serdes_tx_eq_deep_post_active(Sdal_t *sdal, uint addr);
int kelvra_serdes_tx_eq_deep_post_selected(Sdal_t *sdal, uint addr);
int kelvra_serdes_tx_eq_deep_post_enable(Sdal_t *sdal, uint addr, int enable);

/* Test patterns and error counting. */
enum {
    /* The numbers are selector codes and not in order of pattern length: PRBS13 is 6, after PRBS31
       at 5. Range comparisons on them say nothing about length. */
    KELVRA_PRBS7 = 0, KELVRA_PRBS9 = 1, KELVRA_PRBS11 = 2, KELVRA_PRBS15 = 3, KELVRA_PRBS23 = 4, KELVRA_PRBS31 = 5,
    KELVRA_PRBS13 = 6, KELVRA_DATA_SEL_USER = 7, KELVRA_DATA_SEL_CORE = 8, KELVRA_DATA_SEL_LOOPBACK = 9,
    KELVRA_DATA_SEL_PMD = 10, KELVRA_DATA_SEL_AN = 11
};
/* These codes overlap the transmit selectors with other meanings: 7 is self seed here but user
   data there, and 8 is off here but core data there. Do not pass one set where the other is
   expected. */
enum { KELVRA_CMP_DATA_SELF_SEED = 7, KELVRA_CMP_DATA_OFF = 8 };
/* The modes are whole values and not independent flags: TEST_PATGEN (0x120) contains the XOR bit
   0x100, so a test with & 0x100 matches both. Compare with ==. */
enum { KELVRA_CMP_MODE_OFF = 0, KELVRA_CMP_MODE_XOR = 0x100, KELVRA_CMP_MODE_TEST_PATGEN = 0x120,
       KELVRA_CMP_MODE_MAIN_PATGEN = 0x200 };
int scpu_int_02_retry(Sdal_t *sdal, uint addr, int data);
int kelvra_serdes_get_tx_data_sel(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_tx_data_sel(Sdal_t *sdal, uint addr, int sel);
int kelvra_serdes_get_tx_user_data(Sdal_t *sdal, uint addr, int64_t *pattern);
/* The pattern is read through a const pointer, while the getter writes through a plain one.
   Neither takes a length, so the caller has to provide storage of the full pattern size. */
int kelvra_serdes_set_tx_user_data(Sdal_t *sdal, uint addr, const int64_t *pattern);
int kelvra_serdes_get_rx_cmp_data(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_rx_cmp_data(Sdal_t *sdal, uint addr, int sel);
int kelvra_serdes_get_rx_cmp_mode(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_rx_cmp_mode(Sdal_t *sdal, uint addr, int mode);
int kelvra_serdes_get_rx_data(Sdal_t *sdal, uint addr, int64_t *words);
int kelvra_serdes_get_rx_live_data(Sdal_t *sdal, uint addr);
int kelvra_serdes_tx_inject_error(Sdal_t *sdal, uint addr, uint count);
int kelvra_serdes_rx_inject_error(Sdal_t *sdal, uint addr, uint count);
int kelvra_serdes_error_flag_reset(Sdal_t *sdal, uint addr);
int kelvra_serdes_get_error_flag(Sdal_t *sdal, uint addr, int reset);
int kelvra_serdes_error_reset(Sdal_t *sdal, uint addr);
int64_t kelvra_serdes_get_errors(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, int reset);
int kelvra_serdes_get_rx_register_clock(Sdal_t *sdal, uint addr);
int kelvra_serdes_set_error_timer(Sdal_t *sdal, uint addr, int64_t dwell_bits);
int kelvra_serdes_count_errors_start(Sdal_t *sdal, uint addr, int64_t dwell_bits);
int64_t kelvra_serdes_count_errors_wait(Sdal_t *sdal, uint addr);
int64_t kelvra_serdes_count_errors(Sdal_t *sdal, uint addr, int64_t dwell_bits);
/* The result here is an int, while the single-lane count returns an int64_t, so code that handles
   one cannot simply take the other's result. */
int kelvra_serdes_parallel_count_errors(Sdal_t *sdal, Kelvra_addr_t *list, int64_t dwell_bits);
/* The largest chunk of one timed count over the lanes: 2 x when every lane
 * receives PAM4, times the smallest receive register clock, times the timer's
 * range, cut to a multiple of 160. */
int64_t kelvra_serdes_count_chunk_limit(Sdal_t *sdal, Kelvra_addr_t *list);
int kelvra_serdes_aux_counter_start(Sdal_t *sdal, uint addr);
int64_t kelvra_serdes_aux_counter_read(Sdal_t *sdal, uint addr);
int kelvra_serdes_aux_counter_disable(Sdal_t *sdal, uint addr);

/* Initialisation. */
typedef struct {
    uint sbus_reset;
    uint scpu_reset;
    uint init_tx;
    uint init_rx;
    uint pon_enable_flag;
    uint init_mode;
    uint skip_crc;
    uint tx_divider;
    uint tx_encoding;
    /* The record is embedded by value and has a mask of its own, separate from the mask in
       rx_datapath. Copying the config copies both. */
    Kelvra_serdes_datapath_t tx_datapath;
    uint tx_output_en;
    uint tx_width;
    uint int0b_flag;
    uint tx_rate_flag;
    uint rx_divider;
    uint rate_sel;
    uint rx_encoding;
    Kelvra_serdes_datapath_t rx_datapath;
    uint rx_width;
    uint signal_ok_en;
    /* Signed like the threshold parameter of kelvra_serdes_initialize_signal_ok, so a negative
       value keeps its sign on the way there. */
    int signal_ok_threshold;
    int init_status;
    uint deep_post_enable;
} Kelvra_serdes_init_config_t;
/* The config comes back as a pointer and is handed to kelvra_serdes_init_config_destruct when it
   is no longer needed. */
Kelvra_serdes_init_config_t *kelvra_serdes_init_config_construct(Sdal_t *sdal);
void kelvra_serdes_init_config_destruct(Sdal_t *sdal, Kelvra_serdes_init_config_t *config);
int kelvra_serdes_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config);
int kelvra_serdes_init_quick(Sdal_t *sdal, uint addr, uint divider);
int kelvra_serdes_tx_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config);
int kelvra_serdes_rx_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config);
int kelvra_serdes_base_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config);
int kelvra_parallel_serdes_base_init(Sdal_t *sdal, Kelvra_addr_t *list, int skip_crc);
int kelvra_parallel_serdes_init(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_init_config_t *config);
int kelvra_parallel_verify_addr_list(Sdal_t *sdal, Kelvra_addr_t *list);
int kelvra_serdes_loopback_test(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config);

/* Receiver tuning and DFE state. */
enum { KELVRA_DFE_ICAL = 0, KELVRA_DFE_PCAL = 1, KELVRA_DFE_ICAL_ONLY = 2, KELVRA_DFE_START_ADAPTIVE = 3,
       KELVRA_DFE_STOP_ADAPTIVE = 4, KELVRA_DFE_ENABLE_RR = 5, KELVRA_DFE_DISABLE_RR = 6 };
typedef struct {
    int ctle_hold[4];
    int ctle_value[4];
    int tune_option;
    int tune_mode;
} Kelvra_serdes_dfe_tune_t;
typedef struct {
    int dc, lf, hf, bw;
    int hal9_values[3];
    int dfe_gain, dfe_gain2;
} Kelvra_serdes_dfe_state_t;
void kelvra_serdes_tune_init(Sdal_t *sdal, Kelvra_serdes_dfe_tune_t *tune);
int kelvra_serdes_tune(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_tune_t *tune);
int kelvra_serdes_get_dfe_status(Sdal_t *sdal, uint addr);
int kelvra_parallel_serdes_get_dfe_status(Sdal_t *sdal, Kelvra_addr_t *list);
int kelvra_serdes_interpret_dfe_status(Sdal_t *sdal, uint addr);
int kelvra_parallel_serdes_interpret_dfe_status(Sdal_t *sdal, Kelvra_addr_t *list);
int kelvra_serdes_dfe_los(Sdal_t *sdal, uint addr);
int kelvra_serdes_dfe_running(Sdal_t *sdal, uint addr);
int kelvra_serdes_dfe_wait_timeout(Sdal_t *sdal, uint addr, int timeout_ms);
int kelvra_serdes_dfe_wait(Sdal_t *sdal, uint addr);
int kelvra_serdes_dfe_pause(Sdal_t *sdal, uint addr, uint *resume_state);
/* Takes by value the state word that kelvra_serdes_dfe_pause hands out through its pointer, so the
   caller keeps that word between the two calls. */
int kelvra_serdes_dfe_resume(Sdal_t *sdal, uint addr, uint resume_state);
int kelvra_serdes_get_dfe_state(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state);
char *kelvra_serdes_dfe_state_to_str(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state, int single_line,
                                     int spare, int header);
void kelvra_serdes_print_dfe(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state, int single_line, int spare);

#ifdef __cplusplus
}
#endif

#endif
