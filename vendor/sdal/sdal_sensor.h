/* SBus temperature and voltage sensors: the classic thermal sensor and the
 * IP-type-27 sensor behind its APB bridge. */
#ifndef SDAL_SENSOR_H
#define SDAL_SENSOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* The failure values of the waits. */
#define KELVRA_SENSOR_TEMP_FAILED (-1000000)
#define KELVRA_SENSOR_VOLT_FAILED (-1)

void initialize_sensor(Sdal_t *sdal, uint addr, uint frequency_hz);
uint kelvra_apb_read16(Sdal_t *sdal, uint addr, uint reg);
void kelvra_sensor_start_temperature(Sdal_t *sdal, uint addr, int channel, uint frequency_hz);
int kelvra_sensor_wait_temperature(Sdal_t *sdal, uint addr, int channel);
int kelvra_sensor_get_temperature(Sdal_t *sdal, uint addr, int channel, uint frequency_hz);
int kelvra_sensor_to_mC(Sdal_t *sdal, uint addr, uint raw);
void kelvra_sensor_start_voltage(Sdal_t *sdal, uint addr, int channel, uint frequency_hz);
int kelvra_sensor_wait_voltage(Sdal_t *sdal, uint addr, int channel);
int kelvra_sensor_get_voltage(Sdal_t *sdal, uint addr, int channel, uint frequency_hz);

#ifdef __cplusplus
}
#endif

#endif
