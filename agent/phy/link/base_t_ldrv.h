// The copper (BaseT) components of the LDRV PHY and the other copper PHYs:
// one header for the link-control, link-status and receive-status variants.
#ifndef AGENT_PHY_BASE_T_LDRV_H
#define AGENT_PHY_BASE_T_LDRV_H

#include "base_t_link.h"
#include "base_t_link_ctrl_variants.h"
#include "base_t_link_status_variants.h"
#include "base_t_rx_status.h"
#include "base_t_rx_status_variants.h"

#endif
