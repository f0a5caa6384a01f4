/* Operations of the FreeBSD OS layer beside the access layer's common OS
 * interface (zel_os.h, os_driver.h): the device-file connections, the command
 * runners, the extended configuration-space ranges, and the slot number. */
#ifndef ZEL_FREEBSD_OS_H
#define ZEL_FREEBSD_OS_H

#include "zel_device.h"
#include "zel_os.h"

ZEL_API STATUS_CODE _ZelConnectToIoDriver(void);
ZEL_API STATUS_CODE _ZelConnectToPciDriver(void);
ZEL_API STATUS_CODE _ZelDisconnectFromIoDriver(void);
ZEL_API STATUS_CODE _ZelDisconnectFromPciDriver(void);

/* The shell that a command pipe runs: "/bin/tcsh" or "/bin/sh". */
ZEL_API const char *_ZelGetCurrentShell(void);
/* Runs a program (null-terminated argument vector, the first entry an absolute
 * path), reads its output and scans it once with the format: 0, or the
 * failure status when the program cannot run or the scan finds nothing. Text
 * conversions must carry a field width. */
ZEL_API STATUS_CODE _ZelScanResponseOfCommand(const char *const *command, u32 failure_status, const char *format,
                                              ...);

ZEL_API STATUS_CODE _ZelOSReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelOsReadPciExConfigSpace(DEVICE_LOCATION location, u32 start, u32 length, u8 *buffer);
ZEL_API STATUS_CODE _ZelOsWritePciExConfigSpace(DEVICE_LOCATION location, u32 start, u32 length, const u8 *data);
ZEL_API u32 ZelGetPhysicalSlotNumber(const DEVICE_LOCATION *location);

ZEL_API u64 _ZelFindEfiRsdPtrStructureTable(void);

/* The kernel driver's claim (function 3), release (4) and report (8) of a
 * device's PCI resources: the request's status, the six resources (when an
 * array is given) and, except for the release, the kernel's device handle
 * (the release sends it). */
#define ZEL_OS_RESOURCE_COUNT 6
ZEL_API STATUS_CODE _ZelOsDeviceResourceIoctl(u64 function, DEVICE_LOCATION location, u64 *device_handle,
                                              ZEL_DEVICE_RESOURCE *resources);

#endif
