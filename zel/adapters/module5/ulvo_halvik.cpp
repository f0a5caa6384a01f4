// The Halvik PHY's reset: link management taken from the firmware, the
// vendor reset register, PMA and PCS resets, and the wait until both
// control registers read back their idle value.
#include "ulvo_ext_phy.h"
#include "ulvo_osdep.h"
#include "zel_phy_calls.h"

namespace {

constexpr u16 kIdle = 0x2040, kReset = 0x8000;
constexpr u32 kPolls = 2000;
constexpr STATUS_CODE kTimedOut = 0xC86A0004u;

// Polls a control register once a millisecond until it reads idle.
STATUS_CODE WaitIdle(ADAPTER_HANDLE handle, u32 device)
{
    for (u32 poll = 0; poll < kPolls; poll++) {
        u16 value = 0;
        const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, device, 0, &value);
        if (status != ZEL_SUCCESS)
            return status;
        if (value == kIdle)
            return ZEL_SUCCESS;
        ulvo_msec_delay(1);
    }
    return kTimedOut;
}

STATUS_CODE ResetSteps(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = ZelWritePhyRegister16Ex(handle, 30, 0x4191, 1);
    if (status != ZEL_SUCCESS)
        return status;
    ulvo_msec_delay(1);
    if ((status = ZelWritePhyRegister16Ex(handle, 1, 0, kReset)) != ZEL_SUCCESS ||
        (status = ZelWritePhyRegister16Ex(handle, 3, 0, kReset)) != ZEL_SUCCESS)
        return status;
    status = WaitIdle(handle, 1);
    return status == ZEL_SUCCESS ? WaitIdle(handle, 3) : status;
}

} // namespace

STATUS_CODE _ZelUlvoTqmResetPhy(ADAPTER_HANDLE handle)
{
    return _ZelUlvoResetWithPhyInterface(handle, ResetSteps);
}
