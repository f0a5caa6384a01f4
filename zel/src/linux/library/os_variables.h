// OS_VARIABLES: the OS layer's single process-wide state block.
#ifndef ZEL_OS_VARIABLES_H
#define ZEL_OS_VARIABLES_H

#include "zel_types.h"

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

typedef struct _OS_VARIABLES {
    u8 ZktDriverMode;            /* 1 in kernel-driver mode */
    u8 UserSpaceMappingDisabled; /* 1: device and DMA memory only through the driver */
    s32 ZktDriverDescriptor;     /* > 0 while connected, -1 after a disconnect */
    s32 MemDescriptor;           /* descriptor used to map device memory */
    TIMER_SLOT Timers[2];
} OS_VARIABLES;

extern OS_VARIABLES Global_OsVariables;

#endif
