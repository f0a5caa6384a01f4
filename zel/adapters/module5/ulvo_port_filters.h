/* Port and VSI statistics, receive filters and default link settings of the
 * 40-gigabit module. */
#ifndef ULVO_PORT_FILTERS_H
#define ULVO_PORT_FILTERS_H

#include "ulvo_adapter.h"

ZEL_API void _ZelUlvoComputeStat(ULVO_ADAPTER_INTERFACE *interface, u64 counter, u8 width, u32 index);
ZEL_API STATUS_CODE _ZelUlvoUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
ZEL_API STATUS_CODE _ZelUlvoGetAdapterStatistics(ADAPTER_HANDLE handle, void *destination, u32 length);
ZEL_API STATUS_CODE _ZelUlvoClearAdapterStatistics(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetHwStatFailures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetPromiscuousMode(ADAPTER_HANDLE handle, u32 bits);
ZEL_API STATUS_CODE _ZelUlvoSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address);
ZEL_API STATUS_CODE _ZelUlvoReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
ZEL_API STATUS_CODE _ZelUlvoChangeVlanTag(ADAPTER_HANDLE handle, u16 tag);
ZEL_API STATUS_CODE _ZelUlvoSetupVlanFilteringEx(ADAPTER_HANDLE handle, u8 enable, u8 single, u16 first);
ZEL_API STATUS_CODE _ZelUlvoSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelUlvoIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 id);
ZEL_API STATUS_CODE _ZelUlvoSetDefaultLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
ZEL_API void _ZelUlvoFillFilterSlots(ADAPTER_FUNCTION_TABLE *table);

#endif
