// Sending one request record to the kernel driver.
#include "driver_request.h"

#include "os_platform.h"
#include "os_variables.h"
#include "zel_status.h"

OS_VARIABLES Global_OsVariables;

namespace zel::os {

bool DriverConnected()
{
    return Global_OsVariables.ZktDriverDescriptor > 0;
}

int SendDriverRequest(u32 group, DRIVER_REQUEST &request)
{
    if (!DriverConnected())
        return -1;
    return CurrentDriverTransport().Ioctl(Global_OsVariables.ZktDriverDescriptor, group, &request);
}

STATUS_CODE SendForStatus(u32 group, DRIVER_REQUEST &request)
{
    if (SendDriverRequest(group, request) != 0 && DriverConnected())
        return ZEL_IOCTL_FAILED;
    return GetField<u32>(request, 0);
}

int SendDriverRequestOn(int descriptor, u32 group, DRIVER_REQUEST &request)
{
    return CurrentDriverTransport().Ioctl(descriptor, group, &request);
}

} // namespace zel::os
