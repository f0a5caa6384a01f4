/* The OS layer's two roads to PCI configuration space, which the access
 * layer's PCI calls stand on: kernel-driver requests in kernel-driver mode,
 * the device's configuration file under sysfs in driverless mode. Every
 * operation checks nothing but what the road itself needs; the public calls
 * check their arguments first. */
#ifndef ZEL_PCI_OS_ROAD_H
#define ZEL_PCI_OS_ROAD_H

#include "zel_device.h"
#include "zel_status.h"

/* 1 when configuration accesses go to the kernel driver. */
ZEL_API u8 _ZelOsPciUsesDriver(void);

/* One dword, index 0-1023. A read sets the value to 0 (sysfs) or all ones
 * (driver) when it fails. */
ZEL_API STATUS_CODE _ZelOSReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
/* Byte-masked write: kernel driver only, 0xC86A4003 without it. */
ZEL_API STATUS_CODE _ZelOSWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value);
/* dword_count dwords from dword 0. */
ZEL_API STATUS_CODE _ZelOSReadPciConfigSpace(DEVICE_LOCATION location, u32 *buffer, u32 dword_count);
/* One byte at a byte offset 0-4095. */
ZEL_API STATUS_CODE _ZelOSReadPciConfig8(DEVICE_LOCATION location, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig8(DEVICE_LOCATION location, u32 offset, u8 value);

/* One scan pass: records at most capacity locations (none without an array,
 * where the devices are only counted); found gets the number recorded or
 * counted. */
ZEL_API STATUS_CODE _ZelReadPciDevice(DEVICE_LOCATION *locations, u32 capacity, u32 *found);
ZEL_API u32 _ZelReadPciDeviceCount(void);

/* The sysfs road */
ZEL_API STATUS_CODE _ZelOSReadPciConfig32Sysfs(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig32Sysfs(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelOSReadPciConfigSpaceSysfs(DEVICE_LOCATION location, u32 *buffer, u32 dword_count);
ZEL_API STATUS_CODE _ZelOSReadPciConfig8Sysfs(DEVICE_LOCATION location, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig8Sysfs(DEVICE_LOCATION location, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelReadPciDeviceSysfs(DEVICE_LOCATION *locations, u32 capacity, u32 *found);

/* The segments the kernel-driver road's scan probes: 0 to 254. */
#define ZEL_PCI_SCAN_SEGMENTS 255
/* Marks (sets to 1) the segment of every function the sysfs device directory
 * names, whatever their number; 0 when the directory cannot be read. */
ZEL_API u8 _ZelSysfsPciSegments(u8 segments[ZEL_PCI_SCAN_SEGMENTS]);

/* The kernel-driver road's scan: configuration reads of every device number
 * of every bus of the segments in reach: those the driver's device list names
 * when it holds every function, else those the sysfs device directory names,
 * else all of them. */
ZEL_API STATUS_CODE _ZelReadPciDeviceScanPci(DEVICE_LOCATION *locations, u32 capacity, u32 *found);

#endif
