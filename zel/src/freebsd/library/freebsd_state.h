// OS_VARIABLES of the FreeBSD layer: its one state block with the descriptors
// of the four device files, the mapping and DMA tables and the timer slots,
// and the layer's shared internal helpers.
#ifndef ZEL_FREEBSD_STATE_H
#define ZEL_FREEBSD_STATE_H

#include <stddef.h>

#include <string>
#include <vector>

#include "zel_status.h"
#include "zel_types.h"

#define ZEL_BSD_TABLE_SIZE 50000

typedef void (*ZEL_BSD_TIMER_CALLBACK)(void *context);

typedef struct _BSD_TIME_VALUE {
    u64 Seconds;
    u64 Microseconds;
} BSD_TIME_VALUE;

typedef struct _BSD_TIMER_SLOT {
    ZEL_BSD_TIMER_CALLBACK Callback;
    u32 Handle; /* the slot's number while registered */
    u8 Reserved[4];
    BSD_TIME_VALUE Interval;
    BSD_TIME_VALUE FirstExpiry;
    u64 Context;
} BSD_TIMER_SLOT;

typedef struct _BSD_MAPPING_ENTRY {
    u32 InUse;
    u8 Reserved[4];
    u64 Address;      /* the requested physical byte in the process */
    u64 Base;         /* page-aligned start of the mapping */
    u64 PhysicalBase; /* the requested address truncated to its page */
    u32 PageSize;
    u32 Length; /* requested length + offset within the page */
} BSD_MAPPING_ENTRY;

typedef struct _BSD_DMA_ENTRY {
    u32 InUse;
    u8 Reserved[4];
    u64 KernelAddress;
    u64 ProcessAddress;
} BSD_DMA_ENTRY;

typedef struct _BSD_DEVICE_DMA_ENTRY {
    u32 InUse;
    u8 Reserved[4];
    u64 Address; /* given to the caller */
    u64 KernelAddress;
    u64 PhysicalAddress;
    u32 Length;
    u8 Reserved2[4];
} BSD_DEVICE_DMA_ENTRY;

typedef struct _OS_VARIABLES {
    u8 Mode;            /* 1 kernel-driver mode, 0 driverless */
    u8 MappingDisabled; /* 1: register access and copies through the kernel driver */
    s32 ZelDescriptor;
    s32 IoDescriptor;
    s32 MemDescriptor;
    s32 PciDescriptor;
    BSD_MAPPING_ENTRY Mappings[ZEL_BSD_TABLE_SIZE];
    BSD_TIMER_SLOT Timers[2];
    BSD_DMA_ENTRY Dma[ZEL_BSD_TABLE_SIZE];
    BSD_DEVICE_DMA_ENTRY DeviceDma[ZEL_BSD_TABLE_SIZE];
} OS_VARIABLES;

static_assert(sizeof(BSD_TIMER_SLOT) == 56, "timer slot is 56 bytes");
static_assert(sizeof(BSD_MAPPING_ENTRY) == 40, "mapping entry is 40 bytes");
static_assert(sizeof(BSD_DMA_ENTRY) == 24, "DMA entry is 24 bytes");
static_assert(sizeof(BSD_DEVICE_DMA_ENTRY) == 40, "device DMA entry is 40 bytes");
static_assert(offsetof(OS_VARIABLES, Timers) == 2000024, "timer slot 0 at 2,000,024");

extern OS_VARIABLES Global_OsVariables;
extern u8 Global_QuietInitialization;

namespace zel::freebsd {

// A descriptor greater than zero is open.
inline bool IsOpen(s32 descriptor)
{
    return descriptor > 0;
}

inline bool DriverConnectedNow()
{
    return IsOpen(Global_OsVariables.ZelDescriptor);
}

// The first entry whose in-use word is 0, or null.
template <typename Entry, size_t Count> Entry *FreeEntry(Entry (&table)[Count])
{
    for (Entry &entry : table) {
        if (entry.InUse == 0)
            return &entry;
    }
    return nullptr;
}

const char *StatusText(STATUS_CODE status);

// Sends one FreeBSD request block (group 0-3, function, payload in and out)
// on the given descriptor; the system call's result, -1 when not sent.
int SendBlock(int descriptor, u32 group, u64 function, void *payload, u32 payload_size);

// Programs run by absolute path: the exit status, -1 when not started.
int RunProgram(const std::vector<std::string> &argv, std::string *output);

} // namespace zel::freebsd

#endif
