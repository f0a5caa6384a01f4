/* Support of the gearbox and retimer (AVSP) chips: reference-clock halving,
 * the combined firmware upload, the address and name lists, the chip
 * supervisor and its configuration, and self-healing. */
#ifndef SDAL_AVSP_H
#define SDAL_AVSP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Room a caller gives sdal_get_addr_list. */
#define AVSP_MAX_ADDRS 5

typedef struct {
    unsigned short words[4]; /* control, 36, 0, 0 */
    uint mode;               /* filled per chip by avsp_supervisor_set_config */
} Avsp_supervisor_config_t;

int avsp_set_refclk_halve(Sdal_t *sdal, uint chip, int halve);
int avsp_get_refclk_divisor(Sdal_t *sdal, uint chip);
int kelvra_firmware_upload(Sdal_t *sdal, uint addr, int serdes_count, const int *serdes, int sbm_count,
                           const int *sbm, int swap_count, const int *swap);
int avsp_upload_firmware(Sdal_t *sdal, uint chip, int halve, int serdes_count, const int *serdes, int sbm_count,
                         const int *sbm, int swap_count, const int *swap);
int kelvra_firmware_upload_file(Sdal_t *sdal, uint addr, const char *serdes_file, const char *sbm_file,
                                const char *sdi_file);
int avsp_upload_firmware_file(Sdal_t *sdal, uint chip, int halve, const char *serdes_file, const char *sbm_file);
/* list must hold AVSP_MAX_ADDRS entries. */
int sdal_get_addr_list(Sdal_t *sdal, uint chip, const char *chip_name, int kind, int *count, uint *list);
int avsp_get_name_list(Sdal_t *sdal, uint chip, const char *chip_name, int *count, const char *const **names);
int avsp_supervisor_status(Sdal_t *sdal, uint chip, int *enabled);
int avsp_supervisor_enable(Sdal_t *sdal, uint chip, int enable);
int avsp_supervisor_clear_interr_io(Sdal_t *sdal, uint chip);
int avsp_supervisor_get_interr_io(Sdal_t *sdal, uint chip, int *state);
Avsp_supervisor_config_t *avsp_supervisor_config_construct(Sdal_t *sdal, int mode, int flag_a, int flag_b, int flag_c);
void avsp_supervisor_config_destruct(Sdal_t *sdal, Avsp_supervisor_config_t *config);
int avsp_supervisor_config_init(Sdal_t *sdal, int mode, int flag_a, int flag_b, int flag_c,
                                Avsp_supervisor_config_t *config);
int avsp_supervisor_set_config(Sdal_t *sdal, uint chip, Avsp_supervisor_config_t *config);
int avsp_get_self_healing(Sdal_t *sdal, uint chip);
uint avsp_set_self_healing(Sdal_t *sdal, uint chip, int enable);

#ifdef __cplusplus
}
#endif

#endif
