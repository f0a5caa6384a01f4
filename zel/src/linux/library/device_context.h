// The OS layer's per-adapter record and the small record the kernel driver
// shares with it for interrupts.
#ifndef ZEL_DEVICE_CONTEXT_H
#define ZEL_DEVICE_CONTEXT_H

#include "zel_types.h"

#pragma pack(push, 1)
/* 24 bytes of DMA memory read and written by the kernel driver. */
typedef struct _KERNEL_MODE_CONTEXT {
    u32 Zero;
    u8 InterruptOccurred; /* set by the kernel driver */
    u8 Zero2[3];
    u64 FamilyPrivate;    /* identifying value for the driver */
    u32 InterruptLine;    /* low byte of configuration dword 15 */
    u32 MacType;          /* low 32 bits of the MAC type code */
} KERNEL_MODE_CONTEXT;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(KERNEL_MODE_CONTEXT) == 24, "KERNEL_MODE_CONTEXT is 24 bytes");
#endif

typedef struct _DEVICE_CONTEXT {
    u8 InUse;                     /* 1 while this process marked the adapter in use */
    void *KernelModeContext;      /* the adapter's KERNEL_MODE_CONTEXT in DMA memory */
    u64 KernelDeviceReference;    /* the driver's reference of the device */
    char InterfaceName[16];       /* network interface name, empty when unknown */
    char BaseDriverName[256];     /* OS network driver bound to the device */
    u8 ResourcesRequested;        /* 1: the release gives the regions back */
} DEVICE_CONTEXT;

#endif
