/* The gigabit module's offload capabilities and their set-ups: which offloads
 * an adapter has and the defaults of their parameter blocks; the security
 * offloads (IPsec security associations, MACsec, the CM tag); the receive
 * classification (5-tuple filters, receive-side scaling, the Ethertype
 * filter, receive-address checks) and the packet context; and the
 * time-synchronisation unit (system timer, adjustments, time-stamp latches,
 * the target-time clock). The filler finds these operations by name. */
#ifndef ZEL_MODULE0_KZQ6X_OFFLOAD_H
#define ZEL_MODULE0_KZQ6X_OFFLOAD_H

#include "kzq6x_queue.h"
#include "quiet_register_trace.h"
#include "zel_timesync_calls.h"

/* Statuses of these operations that the shared status header does not name. */
#define KZQ6X_TUPLE_FILTERS_NOT_SET 0xC86A8001u
#define KZQ6X_TIMESTAMP_NOT_VALID 0xC86A202Fu
#define KZQ6X_NO_TIMESTAMP_LATCHED 0xC86A2030u

/* ---- Capabilities and defaults ---- */
ZEL_API STATUS_CODE _ZelKzq6xInitializeOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xInitOffloadDefaults(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsLinkSecCapable(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetIpSecMaxSaCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetUsedSaCount(ADAPTER_HANDLE handle);

/* ---- Security offloads ---- */
ZEL_API STATUS_CODE _ZelKzq6xSetupMacSecDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetupIpSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable);
ZEL_API void _ZelKzq6xIpSecSetEnableBit(ADAPTER_HANDLE handle, u8 flag1, u8 flag2);
ZEL_API STATUS_CODE _ZelKzq6xSetupMacSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xSetupCmTagOffload(ADAPTER_HANDLE handle, u8 enable);

/* ---- Receive classification and the packet context ---- */
ZEL_API u32 _ZelKzq6xGetFilterCount(ADAPTER_HANDLE handle, u32 kind);
ZEL_API u32 _ZelKzq6xGetNumberOfRarEntries(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address);
ZEL_API u8 _ZelKzq6xCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xSetupTupleFilters(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xDisableTupleFilter(ADAPTER_HANDLE handle, u32 index);
ZEL_API STATUS_CODE _ZelKzq6xSetupTupleDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *table_size);
ZEL_API STATUS_CODE _ZelKzq6xSetupRss(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xSetupRssRedirectionTable(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index);
ZEL_API STATUS_CODE _ZelKzq6xEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ethertype,
                                                s32 enable);
ZEL_API STATUS_CODE _ZelKzq6xUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context);

/* ---- Time synchronisation ---- */
ZEL_API STATUS_CODE _ZelKzq6xTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncSetSystemTime(ADAPTER_HANDLE handle, u64 time);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncGetRxSequenceId(ADAPTER_HANDLE handle, u16 *sequence_id);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment);
ZEL_API STATUS_CODE _ZelJQ40TimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 rate_error);
ZEL_API STATUS_CODE _ZelKZV20TimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 rate_error);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution);
ZEL_API STATUS_CODE _ZelKZV20TimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution);
ZEL_API STATUS_CODE _ZelKzq6xTimesyncSetupTargetTimeClock(ADAPTER_HANDLE handle, u8 enable_pin);
ZEL_API STATUS_CODE _ZelKzq6xUpdateTargetTimeClock(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xCheckValidTimeStamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetupTimesyncDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetupTimesyncOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable);

#ifdef __cplusplus
namespace zel::module0 {

using zel::QuietRegisterTrace;

/* The MACsec test key the defaults give both directions: a setting, so a site
 * can put its own key in place of the built-in one. The key is never printed. */
struct MacSecDefaults {
    u8 key[16];
};
MacSecDefaults &MacSecDefaultSettings();

/* The missed transmit time stamps counted by CheckValidTimeStamp (shared by
 * all adapters). */
u32 &MissingTxTimestamps();

/* The offload operations by the names the filler gives them; null for another name. */
const Operation *FindOffloadOperation(const char *name);
/* The name of one of the offload operations; null for another function. */
const char *OffloadOperationName(ZEL_SLOT_FUNCTION function);

} // namespace zel::module0
#endif

#endif
