// The admin-queue role of a PHY as the time-to-link measurement uses it:
// restarting the link through the firmware's admin queue. The 100-gigabit
// family's component derives from it and adds its other commands.
#ifndef AGENT_PHY_ADMIN_QUEUE_CTRL_STATUS_H
#define AGENT_PHY_ADMIN_QUEUE_CTRL_STATUS_H

#include "phy_component.h"

#define ADMIN_QUEUE_CTRL_STATUS_SLOTS(X) X(u32, AQRestartLink, (), ZEL_NOT_IMPLEMENTED)

class AdminQueueCtrlStatus : public PhyComponentObject {
public:
    AdminQueueCtrlStatus() = default;
    ADMIN_QUEUE_CTRL_STATUS_SLOTS(PHY_DECLARE_SLOT)
};

#endif
