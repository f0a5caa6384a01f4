// The TDR engines of the 10-gigabit model's clause-45 copper PHYs, measuring
// the cable model (sim/blocks/cable_tdr.h; settings "tdr-pairs" and
// "tdr-finish" as there) through the registers of sim/blocks/copper_phy_tdr.h:
// the 10GBASE-T kind on the tn, lodric and cu_unknown PHYs, the Nerida kind
// on the aq and ext_t PHYs.
#ifndef ZKT_SIM_DULME_CABLE_TDR_H
#define ZKT_SIM_DULME_CABLE_TDR_H

#include "sim/blocks/copper_phy_tdr.h"
#include "sim/dulme/dulme_phy.h"

namespace zkt::sim {

class DulmeCableTdr : public CopperPhyCable {
public:
    // Claims the engines' registers of the PHY, by its identity.
    void Install(DulmePhy *phy, VirtualClock *clock);
};

} // namespace zkt::sim

#endif
