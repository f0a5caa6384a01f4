// The copper (BaseT) PHY roles as the time-to-link measurement uses them:
// the link control restarts autonegotiation, the link status tells whether
// the copper link is up. The copper family's PHY kinds derive from these and
// add the rest of their operations.
#ifndef AGENT_PHY_BASE_T_LINK_H
#define AGENT_PHY_BASE_T_LINK_H

#include "phy_component.h"

#define BASE_T_LINK_CTRL_SLOTS(X) X(u32, restartAn, (), PhyWarnNotImplemented("restartAn"))

class BaseTLinkCtrl : public PhyComponentObject {
public:
    BaseTLinkCtrl() = default;
    BASE_T_LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
};

// getPhyLinkUpStatus: the low byte is non-zero while the link is up.
#define BASE_T_LINK_STATUS_SLOTS(X) X(u32, getPhyLinkUpStatus, (), 1)

class BaseTLinkStatus : public PhyComponentObject {
public:
    BaseTLinkStatus() = default;
    BASE_T_LINK_STATUS_SLOTS(PHY_DECLARE_SLOT)
};

#endif
