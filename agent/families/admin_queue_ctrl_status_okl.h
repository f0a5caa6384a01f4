// AdminQueueCtrlStatusOKL: the admin-queue component of the 100-gigabit and
// system-on-chip PHYs. Stand-in: only the two commands the family adapter's
// start-up needs are built here (link management and the link-topology
// handle query); the opcode vocabulary, the lookups and the other direct
// commands come with the admin-queue objects' own issue.
#ifndef AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H
#define AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H

#include "admin_queue_ctrl_status.h"

class CAdapter;

class AdminQueueCtrlStatusOKL : public AdminQueueCtrlStatus {
public:
    explicit AdminQueueCtrlStatusOKL(CAdapter *adapter) : adapter_(adapter) {}
    CAdapter *GetCurrentAdapter() const { return adapter_; }

    // 0x0622: byte 19 = 0x40 to enable; 0x50 (all links) or 0x48 to disable.
    virtual u32 AQEnableLinkManagement(bool enable, bool allLinks);
    // 0x06E0: the topology handle and part number of a node (context and
    // node type), of the function's own port or, unless withoutPort, of
    // `port`. Both outputs are cleared first; a firmware return code is the
    // result and both outputs; a send that failed before the firmware
    // answered gives the access layer's status.
    virtual u32 GetPortHandleUsingTopologyAQ(u16 context, u16 nodeType, u16 &handle, u16 &partNumber,
                                             bool withoutPort, u16 port);

private:
    CAdapter *adapter_;
};

#endif
