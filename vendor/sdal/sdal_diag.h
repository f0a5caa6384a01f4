/* Diagnostics of a chip: the diagnostics request and the full diagnostic
 * walk, the device and state tables, the SerDes state dump, SBus and memory
 * dumps, phase-slip measurement, the process monitor metric and the SCPU
 * trace with single steps. */
#ifndef SDAL_DIAG_H
#define SDAL_DIAG_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint sbus_dump;
    uint reserved4;
    uint state_dump;
    uint pmd_debug;
    uint dma_dump;
    uint dmem_dump;
    uint imem_dump;
    uint show_bits;
    uint columns;
    uint reserved36;
    uint serdes_init;
    uint first_divider_only;
    uint cycles;
    int *dividers; /* ended by -1, owned by the record */
    uint ref_value;
} Kelvra_diag_config_t;

/* Options of the device table and the state table. */
typedef struct {
    uint skip_tx;
    uint skip_rx;
    uint skip_dfe; /* the DFE and the receiver state passes */
    uint skip_clocks;
    uint table_only; /* no device table */
    uint skip_pass5;
    uint keep_connection;
    uint ip_type; /* 0: every type */
    uint passed_on;
} Kelvra_state_table_options_t;

/* Sections of the state dump; the dump's mask argument disables them. */
enum {
    KELVRA_STATE_HEADING = 1u << 0,
    KELVRA_STATE_TX = 1u << 1,
    KELVRA_STATE_RX = 1u << 2,
    KELVRA_STATE_DFE = 1u << 3,
    KELVRA_STATE_RX_WORDS = 1u << 4,
    KELVRA_STATE_CLOCKS = 1u << 5,
    KELVRA_STATE_PASS5 = 1u << 6,
    KELVRA_STATE_CLOCK_RECOVERY = 1u << 7,
    KELVRA_STATE_EI = 1u << 28,
    KELVRA_STATE_COLUMNS = 1u << 31
};

Kelvra_diag_config_t *kelvra_diag_config_construct(Sdal_t *sdal);
void kelvra_diag_config_destruct(Sdal_t *sdal, Kelvra_diag_config_t *config);
int kelvra_diag(Sdal_t *sdal, uint addr, Kelvra_diag_config_t *config);
int kelvra_serdes_diag(Sdal_t *sdal, uint addr, Kelvra_diag_config_t *config);
void kelvra_device_info_options(Sdal_t *sdal, Kelvra_addr_t *record, uint ip_type,
                                Kelvra_state_table_options_t *options);
void kelvra_serdes_print_state_table_options(Sdal_t *sdal, Kelvra_addr_t *record,
                                             Kelvra_state_table_options_t *options);
/* The text is the caller's, released with sdal_free. */
char *kelvra_serdes_get_state_dump(Sdal_t *sdal, uint addr, uint disable_mask, int force);
void kelvra_serdes_state_dump(Sdal_t *sdal, uint addr);
void kelvra_serdes_mem_dump(Sdal_t *sdal, uint addr, int show_bits, int columns, int dma_dump, int dmem_dump,
                            int imem_dump, int reserved36);
/* memory: 'D' data or 'I' instruction memory. */
void serdes_dmem_imem_dump(Sdal_t *sdal, uint addr, char memory, int columns);
void kelvra_diag_sbus_dump(Sdal_t *sdal, uint addr, int base2);
void kelvra_serdes_phase_cal_diag(Sdal_t *sdal, uint addr, uint selection);
uint kelvra_pmro_get_metric(Sdal_t *sdal, uint addr);
void kelvra_scpu_single_step(Sdal_t *sdal, uint addr, uint word);
int kelvra_scpu_diag(Sdal_t *sdal, uint addr, int cycles);
/* image and out are room for a firmware symbol table, which is not kept. */
void kelvra_scpu_diag_line(Sdal_t *sdal, uint addr, const char *image, char *out, int line);

#ifdef __cplusplus
}
#endif

#endif
