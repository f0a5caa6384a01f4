/* Diagnostics of a chip: the diagnostics request, SBus dumps, phase-slip
 * measurement, the process monitor metric and SCPU single steps. */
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

Kelvra_diag_config_t *kelvra_diag_config_construct(Sdal_t *sdal);
void kelvra_diag_config_destruct(Sdal_t *sdal, Kelvra_diag_config_t *config);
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
