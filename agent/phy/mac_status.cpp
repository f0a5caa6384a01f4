// The base MAC status component and the MAC's hold on it.
#include "mac_status.h"

#include "io_controller.h"

u32 MacStatus::getStatus(_STATUS_PARAMS)
{
    vexasend("Warning: getStatus() is not implemented\r\n", PRI_SILENT);
    return 0;
}

MacStatus *Mac::getMacStatusObj()
{
    if (!status_)
        status_ = std::make_shared<MacStatus>();
    return status_.get();
}

void Mac::setMacStatusObj(MacStatus *status)
{
    status_.reset(status);
}
