// Stand-in for the PHY builder's OKL composition until the builder lands:
// the OKL PHY (tag "OKL") with its register explorer and admin-queue
// component, the two roles the family adapter's start-up and the module
// report need.
#ifndef AGENT_FAMILIES_OKL_PHY_STAND_IN_H
#define AGENT_FAMILIES_OKL_PHY_STAND_IN_H

class CAdapter;
class Phy;

Phy *CreateOklPhyStandIn(CAdapter *adapter);

#endif
