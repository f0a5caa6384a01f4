// The state block, the settings and the transport of kernel-driver requests:
// one 4,104-byte block per request, sent with the group's request code.
#include <string.h>

#include "driver_request.h"
#include "freebsd_host.h"
#include "freebsd_records.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"

OS_VARIABLES Global_OsVariables;
u8 Global_QuietInitialization;

namespace zel::freebsd {

BsdSettings &Settings()
{
    static BsdSettings settings;
    return settings;
}

const char *StatusText(STATUS_CODE status)
{
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? text : "Unknown status";
}

int SendBlock(int descriptor, u32 group, u64 function, void *payload, u32 payload_size)
{
    if (!IsOpen(descriptor) || group > 3 || payload_size > ZEL_BSD_REQUEST_SIZE - 16)
        return -1;
    u8 block[ZEL_BSD_REQUEST_SIZE] = {};
    const u64 size = payload_size;
    memcpy(block, &function, 8);
    memcpy(block + 8, &size, 8);
    if (payload_size)
        memcpy(block + 16, payload, payload_size);
    const int result = CurrentHost().Ioctl(descriptor, ZEL_BSD_REQUEST_CODE(group), block);
    if (payload_size)
        memcpy(payload, block + 16, payload_size);
    return result;
}

} // namespace zel::freebsd

// The shared request builders send their records through these. Their record
// is the FreeBSD block (the size word's upper half is zero); the Linux group
// numbers 0x801 to 0x804 become FreeBSD groups 0 to 3.
namespace zel::os {

static_assert(sizeof(DRIVER_REQUEST) == ZEL_BSD_REQUEST_SIZE, "one block per request");

bool DriverConnected()
{
    return zel::freebsd::DriverConnectedNow();
}

int SendDriverRequestOn(int descriptor, u32 group, DRIVER_REQUEST &request)
{
    if (!zel::freebsd::IsOpen(descriptor) || group < ZEL_GROUP_OS || group > ZEL_GROUP_ADAPTER)
        return -1;
    return zel::freebsd::CurrentHost().Ioctl(descriptor, ZEL_BSD_REQUEST_CODE(group - ZEL_GROUP_OS), &request);
}

int SendDriverRequest(u32 group, DRIVER_REQUEST &request)
{
    return SendDriverRequestOn(Global_OsVariables.ZelDescriptor, group, request);
}

} // namespace zel::os
