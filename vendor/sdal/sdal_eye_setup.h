// The preparation steps of an eye capture (sdal_eye_setup.cpp).
#ifndef SDAL_EYE_SETUP_H
#define SDAL_EYE_SETUP_H

#include "sdal_eye_gather.h"

void set_x_resolution(eye_state_t *state, int request);
int rclk_in_use(Sdal_t *sdal, uint addr);
void init_eye_state(eye_state_t *state, Sdal_t *sdal, uint addr, const Kelvra_serdes_eye_config_t *config,
                    Kelvra_serdes_eye_data_t *data);
void log_geometry(eye_state_t *state, const char *head);
void sbm_eye_setup_serdes(eye_state_t *state);
void set_eye_center(eye_state_t *state);
void adjust_y_scale(eye_state_t *state);
void adjust_x_scale(eye_state_t *state);

#endif
