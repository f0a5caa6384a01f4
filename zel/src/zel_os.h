/* OS-layer services: time and delays, memory, copies, strings, files,
 * environment, locks, the periodic timer, "threads", port I/O and system
 * queries. Every other part of the system calls these instead of the C library. */
#ifndef ZEL_OS_H
#define ZEL_OS_H

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>

#include "zel_device.h"
#include "zel_status.h"

#define ZEL_MAX_CONTIGUOUS_ALLOCATION 0x20000u
#define ZEL_OS_TYPE_LINUX64E 16u

#if defined(_WIN32)
#define ZEL_OS_TYPE_WINXP64E 12u

/* A lock word taken by a locked compare-exchange (0 free, 1 taken). */
typedef struct _ZEL_SPIN_LOCK {
    volatile u32 Lock;
    u8 Initialized;
    u8 Held;
} ZEL_SPIN_LOCK;

/* A real thread of the process. */
typedef struct _ZEL_THREAD {
    void *Handle;
    u32 ThreadId;
} ZEL_THREAD;
#else
typedef pthread_mutex_t ZEL_SPIN_LOCK;

typedef struct _ZEL_THREAD {
    u64 Reserved;
    void *Context;
    void (*Function)(void *context);
    u8 Running;
} ZEL_THREAD;
#endif

/* Time and delays */
ZEL_API u64 ZelGetTimeStamp(void);
ZEL_API u64 ZelGetTimeStampsPerMillisecond(void);
ZEL_API u64 ZelGetTimeStampsPerMicrosecond(void);
ZEL_API void ZelDelayMicroseconds(u32 count);
ZEL_API void ZelDelayMilliseconds(u32 count);
/* As ZelDelayMilliseconds, asking stop (when not null) before each
   millisecond; answers the milliseconds waited, fewer than count once stop
   answered non-zero. */
ZEL_API u32 ZelDelayMillisecondsUnless(u32 count, u8 (*stop)(void));

/* Heap memory */
ZEL_API void *_ZelAllocateMemory(u32 size, const char *file, u32 line);
ZEL_API void _ZelFreeMemory(void *pointer, const char *file, u32 line);
#define ZelAllocateMemory(size) _ZelAllocateMemory((size), __FILE__, __LINE__)
#define ZelFreeMemory(pointer) _ZelFreeMemory((pointer), __FILE__, __LINE__)
/* The bytes of count records of record bytes each, in *bytes; answers 0
   (and leaves *bytes alone) when the product does not fit a block size. */
static inline u8 ZelArrayBytes(u32 count, u32 record, u32 *bytes)
{
    const u64 product = (u64)count * record;
    if (product > 0xFFFFFFFFu)
        return 0;
    *bytes = (u32)product;
    return 1;
}
/* A block for count records of record bytes each; null, with nothing
   allocated, when their size does not fit a block size. */
static inline void *_ZelAllocateArray(u32 count, u32 record, const char *file, u32 line)
{
    u32 bytes = 0;
    return ZelArrayBytes(count, record, &bytes) ? _ZelAllocateMemory(bytes, file, line) : NULL;
}
#define ZelAllocateArray(count, record) _ZelAllocateArray((count), (u32)(record), __FILE__, __LINE__)
ZEL_API u32 ZelGetMaximumContiguousAllocationSize(void);
/* The heap blocks refused so far in this process. A step whose callee cannot
   say that it went short of memory (a module's claim check answers only
   whether it claims a device) is judged by the count before and after. */
ZEL_API u64 ZelGetRefusedAllocationCount(void);

/* Copies and fills; "K" memory is DMA memory */
ZEL_API void *ZelMemoryCopy(void *destination, const void *source, u64 length);
ZEL_API void *ZelMemoryCopySafe(void *destination, u64 destination_size, const void *source, u64 source_size);
ZEL_API void *ZelUtoKMemcpy(void *destination, const void *source, u64 length);
ZEL_API void *ZelKtoUMemcpy(void *destination, const void *source, u64 length);
ZEL_API void *ZelKtoKMemcpy(void *destination, const void *source, u64 length);
ZEL_API void *ZelKMemset(void *destination, u8 fill, u64 length);

/* Strings and formatting */
ZEL_API char *ZelStringCopySafe(char *destination, u64 destination_size, const char *source, u64 count);
ZEL_API char *ZelStringConcatenateSafe(char *destination, u64 destination_size, const char *source, u64 count);
ZEL_API int ZelPrintStringFormattedSafe(char *buffer, u64 size, const char *format, ...) ZEL_PRINTF(3, 4);
/* The two with an argument list: -1 for a null buffer, format or list (where
 * a list is passed as a pointer), else the formatting's result; the safe one
 * writes at most size - 1 characters and a terminating zero. */
ZEL_API int _ZelVPrintStringFormatted(char *buffer, const char *format, va_list arguments) ZEL_PRINTF(2, 0);
ZEL_API int _ZelVPrintStringFormattedSafe(char *buffer, u64 size, const char *format, va_list arguments)
    ZEL_PRINTF(3, 0);
ZEL_API int ZelScanFormattedString(const char *text, const char *format, ...);
ZEL_API char *ZelSplitStringIntoTokens(char *text, const char *delimiters);

/* Files and environment */
ZEL_API FILE *ZelOpenFile(const char *path, const char *mode);
ZEL_API int ZelCloseFile(FILE *stream);
ZEL_API u32 ZelScanFormattedFile(FILE *stream, const char *format, ...);
ZEL_API const char *ZelGetEnvironmentVariable(const char *name, char *destination, u64 destination_size);

/* Locks and atomics on DMA memory */
ZEL_API void ZelInitializeSpinLock(ZEL_SPIN_LOCK *lock);
ZEL_API STATUS_CODE ZelAcquireSpinLock(ZEL_SPIN_LOCK *lock);
ZEL_API STATUS_CODE ZelReleaseSpinLock(ZEL_SPIN_LOCK *lock);
ZEL_API void ZelFreeSpinLock(ZEL_SPIN_LOCK *lock);
ZEL_API u32 ZelAtomicIncrement32(volatile u32 *address);
ZEL_API u32 ZelAtomicDecrement32(volatile u32 *address);
ZEL_API u32 ZelAtomicTestSet32(volatile u32 *address, u32 first_value, u32 second_value);

/* Periodic timer callback */
ZEL_API STATUS_CODE ZelRegisterTimerCallback(void (*callback)(void *context), u32 *period_ms, void *context, u32 *id);
ZEL_API STATUS_CODE ZelUnregisterTimerCallback(u32 id);

/* "Threads": run synchronously on the caller's thread */
ZEL_API STATUS_CODE ZelCreateThread(void (*function)(void *context), void *context, ZEL_THREAD *thread);
ZEL_API STATUS_CODE ZelTerminateThread(ZEL_THREAD *thread);
ZEL_API u8 ZelIsThreadRunning(ZEL_THREAD *thread);
ZEL_API void _ZelOsSpecThreadHandler(ZEL_THREAD *thread);

/* Port I/O */
ZEL_API u8 ZelOsSupportsIoMode(void);
ZEL_API STATUS_CODE _ZelOsInitIoPort(u32 base_port);
ZEL_API u8 ZelReadPort8(u16 port);
ZEL_API u16 ZelReadPort16(u16 port);
ZEL_API u32 ZelReadPort32(u16 port);
/* As ZelReadPort8/16/32, with the outcome the port write calls answer: 1 when
 * the read was made, 0 when it failed (the value is then 0). */
ZEL_API u8 ZelReadPort8Checked(u16 port, u8 *value);
ZEL_API u8 ZelReadPort16Checked(u16 port, u16 *value);
ZEL_API u8 ZelReadPort32Checked(u16 port, u32 *value);
ZEL_API u8 ZelWritePort8(u16 port, u8 value);
ZEL_API u8 ZelWritePort16(u16 port, u16 value);
ZEL_API u8 ZelWritePort32(u16 port, u32 value);

/* System queries and commands */
ZEL_API u8 ZelIsDriverlessPossible(void);
ZEL_API u8 _ZelIsDriverlessModeOs(void);
ZEL_API void _ZelForceDriverlessModeOs(void);
ZEL_API STATUS_CODE ZelDebugPrintSupport(u32 *supported);
ZEL_API u32 ZelGetLogicalCpuCount(void);
ZEL_API u8 ZelIsTargetOperatingSystem(u32 *os_type);
ZEL_API STATUS_CODE ZelCheckSecurity(void);
ZEL_API STATUS_CODE ZelRebootSystem(void);
ZEL_API STATUS_CODE _ZelClearScreen(void);

/* Debugger output: the sink of debug lines when no debug log file is the output */
ZEL_API STATUS_CODE _ZelDebugPrintToDebugger(char *line);
ZEL_API void _ZelEnableDebugPrint(void);
/* Opens a log file for appending: created with mode 0600, never through a
 * symbolic link. */
ZEL_API FILE *_ZelOpenLogFile(const char *path);
ZEL_API void _ZelResetOsLogFile(void);

/* Start and stop of the OS layer: kernel-driver or driverless mode.
 * The start options are passed by value. */
typedef struct _ZEL_OS_START_OPTIONS {
    u8 DriverlessOnly; /* non-zero: do not try the kernel driver */
    u8 FallBack;       /* non-zero: start driverless when kernel-driver mode fails */
    u8 KeepVersion;    /* non-zero: neither check nor replace the driver's version */
} ZEL_OS_START_OPTIONS;

ZEL_API STATUS_CODE ZelInitializeOs(void);
#if defined(ZEL_OS_FREEBSD)
/* The FreeBSD layer takes its start options as four flag bytes. */
ZEL_API STATUS_CODE ZelInitializeOsEx(u32 flags);
#elif defined(_WIN32)
/* The Windows layer has no start options: the kernel driver is mandatory. */
ZEL_API STATUS_CODE ZelInitializeOsEx(void);
#else
ZEL_API STATUS_CODE ZelInitializeOsEx(ZEL_OS_START_OPTIONS options);
#endif
ZEL_API STATUS_CODE ZelExitOs(void);
ZEL_API STATUS_CODE ZelInitializeZktDriverMode(u8 keep_version);
ZEL_API STATUS_CODE ZelInitializeDriverlessMode(void);
ZEL_API u8 ZelIsZktDriverConnected(void);
ZEL_API u8 ZelIsZktDriverInstalled(void);
ZEL_API u8 ZelIsZktDriverLoaded(void);
/* 1 when the loaded driver's version begins with the required "major.minor". */
ZEL_API u8 _ZelIsZktDriverVersionCorrect(void);
#define ZEL_DRIVER_VERSION_MAJOR 1
#if defined(_WIN32)
#define ZEL_DRIVER_VERSION_MINOR 4
#else
#define ZEL_DRIVER_VERSION_MINOR 2
#endif
#define ZEL_DRIVER_VERSION_SIZE 32
/* The kernel driver's version text into a 32-byte destination. */
ZEL_API STATUS_CODE ZelGetDriverVersion(char *destination);
ZEL_API STATUS_CODE ZelGetZktDriverVersionFromService(char *destination);
ZEL_API STATUS_CODE ZelIsVirtualMachine(u8 *virtual_machine);
/* Run domain 2: an unprivileged guest domain of a hypervisor. */
#define ZEL_RUN_DOMAIN_GUEST 2
ZEL_API STATUS_CODE ZelGetOsRunDomain(s32 *domain);

/* Device memory mapping and register access. Addresses come from ZelMmapAddress;
 * with user-space mapping disabled they are the kernel driver's and every
 * access is a request to it. */
ZEL_API u8 ZelCanMapMemoryToUserSpace(void);
ZEL_API void ZelDisableMapMemoryToUserSpace(void);
ZEL_API void ZelEnableMapMemoryToUserSpace(void);
ZEL_API STATUS_CODE ZelMmapAddress(void **address, u64 physical_address, u32 *length);
ZEL_API STATUS_CODE ZelUnmapAddress(void *address, u64 physical_address, u32 length);
ZEL_API u64 ZelGetPhysicalMemoryAddress(void *address);
ZEL_API u8 ZelReadRegister8(void *address);
ZEL_API u16 ZelReadRegister16(void *address);
ZEL_API u32 ZelReadRegister32(void *address);
/* As ZelReadRegister8/16/32, with the outcome the write calls answer: 1 when
 * the access was made, 0 when it failed (the value is then 0). */
ZEL_API u8 ZelReadRegister8Checked(void *address, u8 *value);
ZEL_API u8 ZelReadRegister16Checked(void *address, u16 *value);
ZEL_API u8 ZelReadRegister32Checked(void *address, u32 *value);
ZEL_API u8 ZelWriteRegister8(void *address, u8 value);
ZEL_API u8 ZelWriteRegister16(void *address, u16 value);
ZEL_API u8 ZelWriteRegister32(void *address, u32 value);

/* DMA memory, always allocated by the kernel driver. The physical (bus)
 * address goes to the out pointer when one is given. */
ZEL_API void *_ZelAllocateMemoryNonPaged(u32 count, u32 alignment, u64 *physical_address, const char *file, u32 line);
ZEL_API void _ZelFreeMemoryNonPaged(void *address, const char *file, u32 line);
ZEL_API void *_ZelAllocateMemoryNonPagedPci(u64 device_reference, u32 count, u32 alignment, u64 *physical_address,
                                            const char *file, u32 line);
ZEL_API void _ZelFreeMemoryNonPagedPci(u64 device_reference, void *address);
/* The kernel's reference of the device at a PCI location, for DMA memory of
 * a function no adapter is open on (_ZelAllocateMemoryNonPagedPci): under
 * an IOMMU a block has a bus address only for the device it is mapped for. */
ZEL_API STATUS_CODE _ZelGetKernelDeviceReference(DEVICE_LOCATION location, u64 *device_reference);
#define ZelAllocateMemoryNonPaged(count, alignment, physical)                                                         \
    _ZelAllocateMemoryNonPaged((count), (alignment), (physical), __FILE__, __LINE__)
#define ZelFreeMemoryNonPaged(address) _ZelFreeMemoryNonPaged((address), __FILE__, __LINE__)

#endif
