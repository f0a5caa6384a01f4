// AdminQueueAccess: the admin-queue operations an adapter family with its
// own admin queue offers besides the adapter interface (the queue, the
// register-access method, firmware register access, internal PHY data, PHY
// abilities, link status and PHY reset). ADMINQ finds it on an open adapter
// with dynamic_cast; an adapter without it has no admin queue of its own.
#ifndef AGENT_ADAPTER_ADMIN_QUEUE_ACCESS_H
#define AGENT_ADAPTER_ADMIN_QUEUE_ACCESS_H

#include "zel_types.h"

class CFunctionInfo;

// The register-access flag alone (the flag a family's link status reports
// as ADMINQ-ACCESS): the chipset family has it without the rest.
class AdminQueueRegisterAccess {
public:
    virtual ~AdminQueueRegisterAccess() = default;

    // true: register operations go through the admin queue; false: direct.
    virtual void SetAdminQueueRegisterAccess(bool adminQueue) = 0;
};

class AdminQueueAccess : public AdminQueueRegisterAccess {
public:
    // Initialises the admin queue again with that many entries.
    virtual u32 ResizeAdminQueue(u32 entries) = 0;
    virtual u32 AdminQueueReadRegister(u32 address) = 0;
    virtual u32 AdminQueueWriteRegister(u32 address, u32 value) = 0;
    // Prints count words of internal PHY data from address on.
    virtual u32 AdminQueueDumpPhy(u32 address, u32 count) = 0;
    virtual u32 AdminQueueModifyPhy(u8 a, u16 b, u16 c) = 0;
    virtual void AdminQueuePhyAbility(CFunctionInfo *record) = 0;
    virtual u32 AdminQueueLinkStatus(CFunctionInfo *record) = 0;
    virtual u32 AdminQueuePhyReset(CFunctionInfo *record, bool external, bool hard) = 0;
};

#endif
