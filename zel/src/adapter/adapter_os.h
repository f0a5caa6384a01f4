/* What an OS layer does for one open adapter: prepare the device before the
 * family module opens it, finish after the module's open, undo both at
 * release; the kernel driver's in-use mark, the adapter's interrupt context
 * and DMA memory for the device. */
#ifndef ZEL_ADAPTER_OS_H
#define ZEL_ADAPTER_OS_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelInitializeAdapterOs(DEVICE_LOCATION location, ZEL_DEVICE *device, ADAPTER_STRUCTURE *adapter,
                                            INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelPostInitializeAdapterOs(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelReleaseAdapterOs(ADAPTER_STRUCTURE *adapter);

/* Whether the OS reports the device's first memory resource as owned
 * exclusively by another driver; 0xC86A800E when it has none, 0xC86A0007
 * when the OS cannot tell. */
ZEL_API STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE *device, u8 *exclusive);

/* The kernel driver's mark that a process uses the adapter (0 without a
 * connection); marking stores the flag in the adapter's OS-layer record and
 * answers the driver's result, 1 when done. */
ZEL_API u8 _ZelMarkAdapterInUse(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location, u8 flag);

ZEL_API STATUS_CODE _ZelInitializeInterruptsOs(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelUninitializeInterruptsOs(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelHasInterruptOccurredOs(ADAPTER_STRUCTURE *adapter);

/* DMA memory for the adapter's device; the physical address goes to the out
 * pointer when one is given. */
ZEL_API void *_ZelAllocateMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, u32 count, u32 alignment, u64 *physical_address);
ZEL_API void _ZelFreeMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, void *address);

#endif
