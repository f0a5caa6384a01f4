// Sending one request record to the kernel driver.
#include "driver_request.h"

#include "os_platform.h"
#include "os_variables.h"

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

int SendDriverRequestOn(int descriptor, u32 group, DRIVER_REQUEST &request)
{
    return CurrentDriverTransport().Ioctl(descriptor, group, &request);
}

} // namespace zel::os
