/* The offload set-ups of the 10-gigabit module that the offload switch runs:
 * the flow director from the access layer's parameters, time
 * synchronisation, IPsec with its SA walk; the WQ72 family's NVM update
 * opt-in query and minimal-security-revision update; and the time-sync
 * operations. */
#ifndef ZEL_MODULE3_DULME_OFFLOAD_SETUPS_H
#define ZEL_MODULE3_DULME_OFFLOAD_SETUPS_H

#include <stddef.h>

#include "shared/dulme_fdir.h"
#include "zel_adapter.h"

/* A flow-director filter entry as this module reads the access layer's
 * table (64 bytes each, host byte order): the access layer's filter
 * (ZEL_FD_FILTER: the valid word, the first words of the four-word
 * addresses, the ports, the type word as flex bytes, the layer-4 type as
 * flow kind, the queue, the VLAN ID) with this module's own fields in its
 * reserved tail, so that a table filled by the diagnostics library's
 * filter set-up programs the filters it describes. The parameters' Mode 1
 * selects perfect-filter mode, Flags 1 re-initialises the table first. */
typedef struct _DULME_FD_FILTER {
    u32 Valid;                 /* not read */
    u32 SourceAddress;         /* 0: not compared */
    u32 SourceAddressRest[3];
    u32 DestinationAddress;    /* 0: not compared */
    u32 DestinationAddressRest[3];
    u16 SourcePort;
    u16 DestinationPort;
    u16 FlexBytes; /* 0: not compared */
    u8 FlowKind;   /* 0 TCP, 1 UDP, 2 SCTP; 10-13 tunnelled TCP, UDP, SCTP, none */
    u8 Queue;
    u8 InUse;      /* the byte after the queue; not read */
    u8 Reserved1;
    u8 InnerMacByte;
    u8 Action; /* 0 add, 1 remove, other: skipped */
    u32 TenantId;
    u16 TunnelType;
    u8 Reserved2[2];
    u32 ModeWord; /* the first entry's 0x400000 selects cloud mode */
    u32 Last;
} DULME_FD_FILTER;

#ifdef __cplusplus
static_assert(sizeof(DULME_FD_FILTER) == 64, "a flow-director entry is 64 bytes");
static_assert(offsetof(DULME_FD_FILTER, SourceAddress) == offsetof(ZEL_FD_FILTER, SourceAddress) &&
                  offsetof(DULME_FD_FILTER, DestinationAddress) == offsetof(ZEL_FD_FILTER, DestinationAddress) &&
                  offsetof(DULME_FD_FILTER, SourcePort) == offsetof(ZEL_FD_FILTER, SourcePort) &&
                  offsetof(DULME_FD_FILTER, FlexBytes) == offsetof(ZEL_FD_FILTER, Type) &&
                  offsetof(DULME_FD_FILTER, FlowKind) == offsetof(ZEL_FD_FILTER, Layer4Type) &&
                  offsetof(DULME_FD_FILTER, Queue) == offsetof(ZEL_FD_FILTER, Queue),
              "the module reads the access layer's filter fields where the access layer keeps them");
#endif

#define DULME_FD_PERFECT_MODE 1u
#define DULME_FD_REINITIALISE 1u
#define DULME_FD_CLOUD_MODE 0x400000u
#define DULME_SECURITY_REVISION_MODULES 0x100280ull

STATUS_CODE _ZelDulmeSetupFDFilters(ADAPTER_HANDLE handle, u8 on);
STATUS_CODE _ZelDulmeDisableFDFilter(ADAPTER_HANDLE handle, dulme_atr_input *input, u32 index, u8 perfect);
void _ZelDulmeSetupTimeSyncDefaults(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeSetupTimeSyncOffload(ADAPTER_HANDLE handle, u8 reload, u8 on);
STATUS_CODE _ZelDulmeSetupIpSecOffload(ADAPTER_HANDLE handle, u8 reload, u8 on);
void _ZelDulmeIpSecDeleteAllSaInHw(ADAPTER_HANDLE handle);
u8 _ZelWQ72IsOptInSupported(ADAPTER_HANDLE handle);
STATUS_CODE _ZelWQ72UpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u64 modules);
/* The slot's form: the mask by pointer (null: 1). */
STATUS_CODE _ZelWQ72UpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules);

/* Time synchronisation (the access layer's time-sync slots). */
STATUS_CODE _ZelDulmeTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, u64 count, u32 unit);
STATUS_CODE _ZelDulmeTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
STATUS_CODE _ZelDulmeTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
STATUS_CODE _ZelDulmeTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeTimesyncGetRxTimestampSequenceId(ADAPTER_HANDLE handle, u16 *sequence);
STATUS_CODE _ZelDulmeTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time);
STATUS_CODE _ZelDulmeCheckValidTimeStamp(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeTimesyncSetSystemTime(ADAPTER_HANDLE handle, u64 time);
STATUS_CODE _ZelDulmeTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 reference, u64 error);
STATUS_CODE _ZelDulmeTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 offset);

#endif
