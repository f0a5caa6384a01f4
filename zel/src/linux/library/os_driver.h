/* The Linux OS layer's kernel-driver side: module management and connection,
 * the wrapper of every kernel-driver request, and the internals of mapping and
 * DMA memory. The access layer's PCI and adapter code call these in
 * kernel-driver mode. */
#ifndef ZEL_OS_DRIVER_H
#define ZEL_OS_DRIVER_H

#include "device_context.h"
#include "zel_device.h"
#include "zel_os.h"

/* Module management and connection */
ZEL_API STATUS_CODE _ZelLoadZktDriver(void);
ZEL_API STATUS_CODE _ZelUnloadZktDriver(void);
ZEL_API STATUS_CODE _ZelReloadZktDriver(void);
ZEL_API STATUS_CODE _ZelMakeZktDriverNode(void);
ZEL_API STATUS_CODE _ZelConnectToZktDriver(void);
ZEL_API STATUS_CODE _ZelDisconnectFromZktDriver(void);
ZEL_API STATUS_CODE _ZelIncrementZktDriverReferenceCounter(void);
ZEL_API STATUS_CODE _ZelDecrementZktDriverReferenceCounter(void);
ZEL_API s32 _ZelGetZktDriverReferenceCounter(void);
ZEL_API STATUS_CODE _ZelOsSpecInitializeZktDriverConnection(u8 keep_version);
ZEL_API STATUS_CODE _ZelOsSpecInitializationSharedForAllModes(void);
ZEL_API void _ZelOsSpecInitializeGlobalPointers(void);
ZEL_API STATUS_CODE _ZelConnectToMemDriver(void);
ZEL_API STATUS_CODE _ZelDisconnectFromMemDriver(void);
ZEL_API u8 _ZelIsIommuEnabled(void);
ZEL_API u8 _ZelOsSpecIsMappingByZktDriverPossible(void);
ZEL_API STATUS_CODE _ZelEnableZktDriverLogs(void);
ZEL_API STATUS_CODE _ZelDisableZktDriverLogs(void);
ZEL_API STATUS_CODE _ZelPrintZktDriverLogs(void);
/* Runs a program (argument vector, null-terminated; the first entry an
 * absolute path) with its output discarded; 0 or the failure code. */
ZEL_API STATUS_CODE _ZelSilentCommand(const char *const *command, u32 failure_code);

/* Group 0x801: OS services */
ZEL_API STATUS_CODE _ZelGetDriverVersion(u32 *version);
ZEL_API u8 ZelReadPort8Ioctl(u16 port);
ZEL_API u16 ZelReadPort16Ioctl(u16 port);
ZEL_API u32 ZelReadPort32Ioctl(u16 port);
ZEL_API u8 ZelReadPort8IoctlChecked(u16 port, u8 *value);
ZEL_API u8 ZelReadPort16IoctlChecked(u16 port, u16 *value);
ZEL_API u8 ZelReadPort32IoctlChecked(u16 port, u32 *value);
ZEL_API u8 ZelWritePort8Ioctl(u16 port, u8 value);
ZEL_API u8 ZelWritePort16Ioctl(u16 port, u16 value);
ZEL_API u8 ZelWritePort32Ioctl(u16 port, u32 value);
ZEL_API u8 ZelReadRegister8Ioctl(void *address);
ZEL_API u16 ZelReadRegister16Ioctl(void *address);
ZEL_API u32 ZelReadRegister32Ioctl(void *address);
/* As ZelReadRegister8/16/32Ioctl; 1 when the driver took the request, 0 when it failed. */
ZEL_API u8 ZelReadRegister8IoctlChecked(void *address, u8 *value);
ZEL_API u8 ZelReadRegister16IoctlChecked(void *address, u16 *value);
ZEL_API u8 ZelReadRegister32IoctlChecked(void *address, u32 *value);
ZEL_API u8 ZelWriteRegister8Ioctl(void *address, u8 value);
ZEL_API u8 ZelWriteRegister16Ioctl(void *address, u16 value);
ZEL_API u8 ZelWriteRegister32Ioctl(void *address, u32 value);
ZEL_API STATUS_CODE ZelMmapAddressIoctl(void **address, u64 physical_address, u32 *length);
ZEL_API STATUS_CODE ZelUnmapAddressIoctl(void *address, u64 physical_address, u32 length);
ZEL_API u64 ZelGetTimeStampIoctl(void);
ZEL_API void ZelDelayMicrosecondsIoctl(u32 count);
ZEL_API u64 ZelGetPhysicalMemoryAddressIoctl(void *address);
/* The kernel address of the block, or null; its physical address to the out pointer. */
ZEL_API void *_ZelAllocateMemoryNonPagedIoctl(u32 count, u32 alignment, u64 *physical_address);
ZEL_API void _ZelFreeMemoryNonPagedIoctl(void *kernel_address);
ZEL_API u32 ZelAtomicIncrement32Ioctl(volatile u32 *address);
ZEL_API u32 ZelAtomicDecrement32Ioctl(volatile u32 *address);
ZEL_API u32 ZelAtomicTestSet32Ioctl(volatile u32 *address, u32 first_value, u32 second_value);
ZEL_API STATUS_CODE ZelDebugPrintIoctl(const char *text);
ZEL_API void *ZelKMemsetIoctl(void *destination, u8 fill, u64 length);
ZEL_API void *ZelKtoUMemcpyIoctl(void *destination, const void *source, u64 length);
ZEL_API void *ZelKtoKMemcpyIoctl(void *destination, const void *source, u64 length);
ZEL_API void *ZelUtoKMemcpyIoctl(void *destination, const void *source, u64 length);
/* The log switch (function 54); the system call's failure gives 0xC86A2015. */
ZEL_API STATUS_CODE _ZelEnableDebugPrintIoctl(u8 on);
ZEL_API void *_ZelAllocateMemoryNonPagedExIoctl(u32 count, u32 alignment, u64 *physical_address, u64 argument);
ZEL_API void _ZelFreeMemoryNonPagedExIoctl(void *kernel_address, u64 argument);
ZEL_API STATUS_CODE ZelMmapAddressExIoctl(void **address, u64 physical_address, u32 *length, u64 argument);
ZEL_API STATUS_CODE ZelUnmapAddressExIoctl(void *address, u64 physical_address, u32 length, u64 argument);
ZEL_API u64 ZelGetPhysicalMemoryAddressExIoctl(void *address);

/* Group 0x802: PCI configuration */
#define ZEL_MAX_DRIVER_DEVICE_LIST 255
ZEL_API u16 _ZelReadPciDeviceCountIoctl(void);
ZEL_API STATUS_CODE _ZelReadPciDeviceIoctl(DEVICE_LOCATION *locations, u16 *count);
ZEL_API STATUS_CODE _ZelFillPciConfigSpecIoctl(DEVICE_LOCATION location, u32 argument, u8 *buffer);
ZEL_API STATUS_CODE _ZelOSReadPciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelOSWritePciConfigVariableIoctl(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask,
                                                      u32 value);
ZEL_API STATUS_CODE _ZelEnablePciDeviceIoctl(DEVICE_LOCATION location);

/* Group 0x803: interrupts, with the kernel address of the adapter's
 * KERNEL_MODE_CONTEXT */
ZEL_API STATUS_CODE _ZelInitializeInterruptsIoctl(void *kernel_mode_context);
ZEL_API STATUS_CODE _ZelUninitializeInterruptsIoctl(void *kernel_mode_context);

/* Group 0x804: adapter and driver management */
ZEL_API u8 _ZelIsAdapterInUse(DEVICE_LOCATION location);
ZEL_API u8 _ZelMarkAdapterInUseIoctl(DEVICE_LOCATION location, u8 flag);
ZEL_API STATUS_CODE _ZelDeviceResourceIoctl(u64 function, DEVICE_CONTEXT *context, DEVICE_LOCATION location,
                                            ZEL_DEVICE *device);
ZEL_API STATUS_CODE _ZelRequestDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location,
                                                   ZEL_DEVICE *device);
ZEL_API STATUS_CODE _ZelFillDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location,
                                                ZEL_DEVICE *device);
ZEL_API STATUS_CODE _ZelReleaseDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location);
ZEL_API void *_ZelAllocateMemoryNonPagedPciIoctl(u64 device_reference, u32 count, u32 alignment,
                                                 u64 *physical_address);
ZEL_API void _ZelFreeMemoryNonPagedPciIoctl(u64 device_reference, void *kernel_address, u64 physical_address,
                                            u32 count);
ZEL_API STATUS_CODE _ZelOsSpecReadPciExByteIoctl(DEVICE_LOCATION location, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelOsWritePciExByteIoctl(DEVICE_LOCATION location, u32 offset, u8 value);

/* Mapping internals */
ZEL_API u8 _ZelIsResourceExclusive(u64 physical_address);
ZEL_API STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE *device, u8 *exclusive);

#endif
