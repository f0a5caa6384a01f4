// Stand-in for forcing a 40-gigabit port's link mode: not implemented yet.
#include "dorv_ieee_ulvo.h"

#include "zel_status.h"

STATUS_CODE _IeeeUlvoForceLinkMode(ADAPTER_HANDLE, u32, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}
