// The FreeBSD layer's records of one open adapter: its OS context (with the
// OS network interface and driver node), the kernel-side context the kernel
// driver reads for interrupts, the driver-specific request of the OS network
// drivers, and the operations on those drivers that adapter set-up uses.
#ifndef ZEL_FREEBSD_ADAPTER_H
#define ZEL_FREEBSD_ADAPTER_H

#include <stddef.h>

#include "zel_adapter.h"
#include "zel_device.h"

#define ZEL_BSD_NAME_SIZE 16

typedef struct _BSD_DEVICE_CONTEXT {
    u8 MarkedInUse; /* the last flag sent with the mark request */
    u8 Reserved[7];
    u64 KernelContext;      /* kernel address of the kernel-side context */
    u64 KernelDeviceHandle; /* answered by the resource claim */
    char InterfaceName[ZEL_BSD_NAME_SIZE];
    char DriverNode[ZEL_BSD_NAME_SIZE]; /* driver name and unit joined by a dot */
} BSD_DEVICE_CONTEXT;

typedef struct _BSD_KERNEL_CONTEXT {
    u32 Reserved;
    u8 InterruptOccurred;
    u8 Reserved2[3];
    u64 RegisterBase;
    u32 InterruptLine;
    u32 MacType;
} BSD_KERNEL_CONTEXT;

/* FreeBSD's driver-specific request (ifdrv). */
typedef struct _BSD_DRIVER_REQUEST {
    char InterfaceName[ZEL_BSD_NAME_SIZE];
    u64 Command;
    u64 Length;
    void *Data;
} BSD_DRIVER_REQUEST;

/* The OS network drivers' NVM record; the data follows the header. */
typedef struct _BSD_NVM_RECORD {
    u32 Command; /* 11 read, 12 write */
    u32 Config;  /* module, transaction, preservation, device ID << 16 */
    u32 Offset;
    u32 DataSize;
} BSD_NVM_RECORD;

static_assert(sizeof(BSD_DEVICE_CONTEXT) == 56, "OS context is 56 bytes");
static_assert(sizeof(BSD_KERNEL_CONTEXT) == 24, "kernel context is 24 bytes");
static_assert(offsetof(BSD_KERNEL_CONTEXT, InterruptOccurred) == 4, "interrupt flag at 4");
static_assert(sizeof(BSD_DRIVER_REQUEST) == 40, "ifdrv is 40 bytes");
static_assert(sizeof(BSD_NVM_RECORD) == 16, "NVM record header is 16 bytes");

#define ZEL_BSD_SIOCGDRVSPEC 0xC028697Bul
#define ZEL_BSD_SIOCSDRVSPEC 0x8028697Bul
#define ZEL_BSD_DRIVER_STOP 1u
#define ZEL_BSD_DRIVER_START 2u
#define ZEL_BSD_DRIVER_NVM 4743029u
#define ZEL_BSD_NVM_REQUEST_LENGTH 20u
#define ZEL_BSD_NVM_READ 11u
#define ZEL_BSD_NVM_WRITE 12u

/* OS access modes of the adapter record. */
#define ZEL_BSD_ACCESS_KERNEL_DRIVER 0u
#define ZEL_BSD_ACCESS_NETWORK_DRIVER 1u
#define ZEL_BSD_ACCESS_NO_DRIVER 3u

ZEL_API BSD_DEVICE_CONTEXT *_ZelOsSpecGetAdapterOsContextFunction(const ADAPTER_STRUCTURE *adapter, const char *file,
                                                                  u32 line);
#define _ZelOsSpecGetAdapterOsContext(adapter) _ZelOsSpecGetAdapterOsContextFunction((adapter), __FILE__, __LINE__)

/* The OS interface (16 bytes) and driver node (16 bytes) of a PCI function;
 * either output may be null, not both. */
ZEL_API STATUS_CODE _ZelOsSpecFindInterfaceNameAndNode(DEVICE_LOCATION location, char *interface_name,
                                                       char *driver_node);
ZEL_API STATUS_CODE _ZelOsSpecSendBaseDriverStartCommand(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelOsSpecSendBaseDriverStopCommand(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelOsSpecUpBaseDriverByAttach(const char *interface_name, ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelOsSpecDownBaseDriverByDetach(const char *interface_name);

#endif
