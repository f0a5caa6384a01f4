// OS_VARIABLES: the OS layer's single process-wide state block, with the
// mapping and DMA tables.
#ifndef ZEL_OS_VARIABLES_H
#define ZEL_OS_VARIABLES_H

#include "zel_types.h"

#define ZEL_MAPPING_TABLE_SIZE 50000
#define ZEL_DMA_TABLE_SIZE 50000
/* The largest DMA block the Linux layer asks the kernel driver for (64 MiB,
 * room for the iWARP engine's largest asynchronous event queue); what the
 * kernel cannot give in one piece it refuses, and the request answers null. */
#define ZEL_LINUX_LARGEST_DMA_BLOCK 0x4000000u

typedef void (*ZEL_TIMER_CALLBACK)(void *context);

/* Interval-timer value in the layout of the OS interval-timer record. */
typedef struct _ZEL_TIMER_VALUE {
    s64 IntervalSeconds;
    s64 IntervalMicroseconds;
    s64 ValueSeconds;
    s64 ValueMicroseconds;
} ZEL_TIMER_VALUE;

typedef struct _TIMER_SLOT {
    ZEL_TIMER_CALLBACK Callback;
    u32 Id; /* 0 means free */
    ZEL_TIMER_VALUE Timer;
    void *Context;
} TIMER_SLOT;

/* One device-memory mapping of the process. */
typedef struct _MAPPING_ENTRY {
    u32 InUse;
    u64 CallerAddress;  /* mapping base + the physical address's offset within its page */
    u64 MappingBase;    /* page-aligned start of the mapping in the process */
    u64 PhysicalBase;   /* the physical address rounded down to its page */
    u32 PageSize;
    u32 MappedLength;   /* offset within the page + requested length */
} MAPPING_ENTRY;

/* DMA memory allocated without a device. */
typedef struct _DMA_ENTRY {
    u32 InUse;
    u64 KernelAddress;
    u64 ProcessMapping;
} DMA_ENTRY;

/* DMA memory allocated for a device. */
typedef struct _PCI_DMA_ENTRY {
    u32 InUse;
    u64 ReturnedAddress; /* the process mapping, or the kernel address when mapping is disabled */
    u64 KernelAddress;
    u64 PhysicalAddress;
    u32 ByteCount;
} PCI_DMA_ENTRY;

typedef struct _OS_VARIABLES {
    u8 ZktDriverMode;            /* 1 in kernel-driver mode */
    u8 UserSpaceMappingDisabled; /* 1: device and DMA memory only through the driver */
    s32 ZktDriverDescriptor;     /* > 0 while connected, -1 after a disconnect */
    s32 MemDescriptor;           /* descriptor used to map device memory */
    MAPPING_ENTRY Mappings[ZEL_MAPPING_TABLE_SIZE];
    TIMER_SLOT Timers[2];
    DMA_ENTRY DmaBlocks[ZEL_DMA_TABLE_SIZE];
    PCI_DMA_ENTRY PciDmaBlocks[ZEL_DMA_TABLE_SIZE];
    u32 PciDmaInUseBelow;        /* every entry of PciDmaBlocks below this index is in use */
} OS_VARIABLES;

extern OS_VARIABLES Global_OsVariables;

#ifdef __cplusplus
namespace zel::os {
// The first entry of a table whose in-use word is 0, or null when all are used.
template <typename Entry, size_t Count> Entry *FirstFreeEntry(Entry (&table)[Count])
{
    for (Entry &entry : table) {
        if (entry.InUse == 0)
            return &entry;
    }
    return nullptr;
}
} // namespace zel::os
#endif

#endif
