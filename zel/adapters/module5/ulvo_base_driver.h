/* The OS network driver of a 40-gigabit port in driverless mode: its status
 * and readiness, admin commands passed through it, and the open's set-up of
 * an adapter the driver serves. */
#ifndef ULVO_BASE_DRIVER_H
#define ULVO_BASE_DRIVER_H

#include "zel_adapter.h"

/* A request the driver answers busy is repeated this often, this far apart. */
#define ULVO_BASE_DRIVER_RETRIES 1800u
#define ULVO_BASE_DRIVER_RETRY_MS 100u

/* 0 idle, 0x086A2046 reading, 0x086A2047 writing, 0xC86A2045 busy, else a failure. */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverGetDriverStatus(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWaitForDriverReadiness(ADAPTER_HANDLE handle, u32 limit_ms, u32 interval_us);
/* The write-back (mode 1) or the event of the opcode (mode 2), descriptor and
 * data, into buffer; size: the buffer's size in, the answer's size out. */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverGetDescriptor(ADAPTER_HANDLE handle, u16 opcode, u32 mode, void *buffer,
                                                    u32 *size);
ZEL_API STATUS_CODE _ZelUlvoInitializeVariablesForBaseDriverMode(ADAPTER_HANDLE handle);

#ifdef __cplusplus
#include "netdriver.h"
#include "zel_os.h"
/* A request to the driver, repeated while it answers busy. */
template <typename Request> STATUS_CODE UlvoBaseDriverRetried(Request &&request)
{
    STATUS_CODE status = ZEL_FLASH_BUSY;
    for (u32 attempt = 0; attempt < ULVO_BASE_DRIVER_RETRIES && status == ZEL_FLASH_BUSY; attempt++) {
        if (attempt)
            ZelDelayMilliseconds(ULVO_BASE_DRIVER_RETRY_MS);
        status = request();
    }
    return status;
}
#endif

#endif
