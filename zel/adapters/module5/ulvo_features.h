/* The remaining operations of an open 40-gigabit adapter: time
 * synchronisation, receive-side scaling, the offload mode, wake-up status
 * and filters, LED identification, UDP tunnels, FCoE receive filtering, the
 * LAN port, the packet context, the LAN memory cache's backing pages and a
 * handful of fixed answers. */
#ifndef ULVO_FEATURES_H
#define ULVO_FEATURES_H

#include "ulvo_hw.h"
#include "zel_adapter.h"
#include "zel_call_records.h"

/* Timesync registers. */
#define ULVO_PRTTSYN_RXTIME_STATUS 0x85140u
#define ULVO_PRTTSYN_RXTIME_L(j) (0x85040u + 32u * (j))
#define ULVO_PRTTSYN_RXTIME_H(j) (0x850C0u + 32u * (j))
#define ULVO_PRTTSYN_RX_ENABLE 0x85020u
#define ULVO_PRTTSYN_STAT_0 0x1E4220u
#define ULVO_PRTTSYN_TXTIME_L 0x1E41C0u
#define ULVO_PRTTSYN_TXTIME_H 0x1E41E0u
#define ULVO_PRTTSYN_TIME_L 0x1E4100u
#define ULVO_PRTTSYN_TIME_H 0x1E4120u
#define ULVO_PRTTSYN_INC_L 0x1E4040u
#define ULVO_PRTTSYN_INC_H 0x1E4060u
#define ULVO_PRTTSYN_ADJ 0x1E4280u
#define ULVO_PRTTSYN_CTL 0x1E4200u
#define ULVO_TIMESYNC_BASE_PERIOD 1600u /* with unit 1 */
#define ULVO_STATUS_NO_TIMESTAMP 0xC86A2030u
/* The increment of a period value: its low 31 bits x 2^30 / 125. */
ZEL_API u64 _ZelUlvoTimesyncIncrement(u64 period_value);

ZEL_API STATUS_CODE _ZelUlvoTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time);
ZEL_API STATUS_CODE _ZelUlvoTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE _ZelUlvoTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE _ZelUlvoTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 divisor, u64 dividend);
ZEL_API STATUS_CODE _ZelUlvoTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME period);
ZEL_API STATUS_CODE _ZelUlvoTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 signed_nanoseconds);
ZEL_API void _ZelUlvoSetupTimeSyncDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetupTimesyncOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable);

/* RSS. */
#define ULVO_PFQF_HKEY(i) (0x244800u + 0x80u * (i))
#define ULVO_PFQF_HLUT(k) (0x240000u + 0x80u * (k))
#define ULVO_PFQF_HENA_LOW 0x245900u
#define ULVO_PFQF_HENA_HIGH 0x245980u
ZEL_API STATUS_CODE _ZelUlvoGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *table_size);
ZEL_API STATUS_CODE _ZelUlvoSetupRss(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelUlvoFillLookUpTableForRss(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDnhFillLookUpTableForRss(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index);

/* Offloads. */
#define ULVO_OFFLOAD_CAPABILITIES 0x09E120DDu
#define ULVO_OFFLOAD_CRC_STRIPPED 0x120200Du
#define ULVO_OFFLOAD_CRC_KEPT 0x4000D0u
#define ULVO_OFFLOAD_TIMESYNC 0x10000u
#define ULVO_OFFLOAD_RSS 0x1000000u
#define ULVO_OFFLOAD_TSO 0x2000u
ZEL_API STATUS_CODE _ZelUlvoInitOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API void _ZelUlvoInitOffloadDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetOffloadMode(ADAPTER_HANDLE handle, u32 mode);

/* Wake-up and LEDs. */
#define ULVO_PFPM_WUS 0x6B600u
#define ULVO_PFPM_WUFC 0x6B200u
#define ULVO_PFPM_APM 0x6C800u
#define ULVO_GPIO_CTL(i) (0x88100u + 4u * (i))
#define ULVO_GPIO_LED_BITS 0x1F000u
ZEL_API STATUS_CODE _ZelUlvoGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status);
ZEL_API STATUS_CODE _ZelUlvoClearWakeUpStatus(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filter);
ZEL_API STATUS_CODE _ZelUlvoToggleAdapterLed(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelUlvoBlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);
ZEL_API STATUS_CODE _ZelUlvoBlinkAdapterExternalPhyLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);

/* Tunnels, FCoE, the LAN port, the packet context. */
ZEL_API STATUS_CODE _ZelUlvoAddUdpTunnel(ADAPTER_HANDLE handle, u16 udp_port, u8 tunnel_type, void *filter_index);
ZEL_API STATUS_CODE _ZelUlvoDelUdpTunnel(ADAPTER_HANDLE handle, u8 filter_index);
ZEL_API STATUS_CODE _ZelUlvoEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 _ZelUlvoGetLanPort(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *record);

/* A backing page of the LAN memory cache (type 0 invalid, 1 a direct
 * segment, 2 a page of a paged segment); the page is copied into the
 * caller's buffer. */
struct ULVO_BACKING_PAGE {
    u32 sd_count;
    u32 type;
    u64 address;
    u32 size;
    u32 index;
    void *buffer;
    u32 buffer_size;
};
ZEL_API STATUS_CODE _ZelUlvoGetBackingPage(ADAPTER_HANDLE handle, u32 sd_index, u32 pd_index,
                                           ULVO_BACKING_PAGE *page);

/* Fixed answers. */
ZEL_API u8 _ZelUlvoIsRscCapable(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetFilterCount(ADAPTER_HANDLE handle, u32 kind);
ZEL_API u32 _ZelUlvoGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoEnableEth2FilterRx(ADAPTER_HANDLE handle, u8, u8, u16, s32);
ZEL_API STATUS_CODE _ZelUlvoSetHwDcbArbiterConfiguration(ADAPTER_HANDLE handle, u8, void *);
ZEL_API STATUS_CODE _ZelUlvoSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelUlvoFakeAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoFakeReleasePhyFlashOwnership(ADAPTER_HANDLE handle);

/* Fills the slots of these operations (and the tunnel slots when the
 * admin-queue slots are filled). */
ZEL_API void _ZelUlvoFillFeatureSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

#endif
