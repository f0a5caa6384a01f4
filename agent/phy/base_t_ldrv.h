// The copper (BaseT) components of the LDRV PHY. Stand-ins: the copper
// family's register work lands in them; until then they keep the copper
// bases' defaults.
#ifndef AGENT_PHY_BASE_T_LDRV_H
#define AGENT_PHY_BASE_T_LDRV_H

#include "base_t_link.h"
#include "base_t_link_ctrl_variants.h"
#include "base_t_rx_status.h"
#include "base_t_rx_status_variants.h"

class BaseTLinkStatusLDRV : public BaseTLinkStatus {
public:
    using BaseTLinkStatus::BaseTLinkStatus;
};



#endif
