/* PMD link training of a SerDes lane: the training request, start, state and
 * wait, and the training statistics with their printed table. */
#ifndef SDAL_PMD_H
#define SDAL_PMD_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint train_mode;   /* 0 control only; 1, 2 configure then start with control bit 0 or 1 */
    uint sbus_addr;
    uint control_flag; /* control bit 4 */
    uint lane_config;  /* 1 request flags; 2 none; 3 cl84; 4 cl91; 5 cl136 */
    uint lane;         /* PMD lane 0-3 */
    uint seed;         /* 0: the lane's default */
    uint request_bit0;
    uint request_bit2;
    uint request_bit1;
} Kelvra_serdes_pmd_config_t;

typedef struct {
    uint inc;
    uint dec;
    uint max;
    uint min;
} Kelvra_serdes_pmd_request_t;

typedef struct {
    uint preset;
    uint initialize;
    Kelvra_serdes_pmd_request_t *pre1;
    Kelvra_serdes_pmd_request_t *atten;
    Kelvra_serdes_pmd_request_t *post;
} Kelvra_serdes_pmd_tap_stats_t;

typedef struct {
    uint reset; /* clear the firmware's statistics after reading them */
    uint rx_metric;
    Kelvra_serdes_pmd_tap_stats_t *local_stats;
    Kelvra_serdes_pmd_tap_stats_t *remote_stats;
    uint remote_cmd[8];
    uint local_cmd;
} Kelvra_serdes_pmd_debug_t;

Kelvra_serdes_pmd_config_t *kelvra_serdes_pmd_config_construct(Sdal_t *sdal);
void kelvra_serdes_pmd_config_destruct(Sdal_t *sdal, Kelvra_serdes_pmd_config_t *request);
int kelvra_serdes_pmd_train(Sdal_t *sdal, Kelvra_serdes_pmd_config_t *request);
int kelvra_serdes_pmd_status(Sdal_t *sdal, uint addr);
/* The lane's o_core_status word. */
uint kelvra_serdes_get_core_status(Sdal_t *sdal, uint addr);
int kelvra_serdes_pmd_wait(Sdal_t *sdal, Kelvra_addr_t *list, int interval_ms, int timeout_ms);
Kelvra_serdes_pmd_debug_t *kelvra_serdes_pmd_debug_construct(Sdal_t *sdal);
void kelvra_serdes_pmd_debug_destruct(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record);
void kelvra_serdes_pmd_debug(Sdal_t *sdal, uint addr, Kelvra_serdes_pmd_debug_t *record);
void kelvra_serdes_pmd_debug_print(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record);
void kelvra_serdes_pmd_debug_print_repeat(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record);
/* The name of tap k's request in a coefficient update word (0 pre, 1 cursor, 2 post). */
const char *kelvra_serdes_pmd_request_name(uint word, int tap);

#ifdef __cplusplus
}
#endif

#endif
