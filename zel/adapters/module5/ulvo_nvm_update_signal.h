/* The update bracket of a 40-gigabit NVM (prepare and complete update, with
 * the firmware-lockdown checks) and the first write of the preservation-rules
 * module. */
#ifndef ULVO_NVM_UPDATE_SIGNAL_H
#define ULVO_NVM_UPDATE_SIGNAL_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelUlvoGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported);
/* On MAC type 0x50001 with API 1.12 or later the capabilities are read again first. */
ZEL_API STATUS_CODE _ZelUlvoGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *locked);
/* Opens a bracket: 0xC86A2E00 while the NVM is locked down. */
ZEL_API STATUS_CODE _ZelUlvoSignalUpdateInProcess(ADAPTER_HANDLE handle);
/* Closes one: 0xC86A2E01 when none is open. */
ZEL_API STATUS_CODE _ZelUlvoSignalUpdateEnded(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoPrepareUpdate(ADAPTER_HANDLE handle, void *components, u8 *image, void *argument1,
                                          void *argument2, u32 image_size, u8 full_image, u32 flags);
ZEL_API STATUS_CODE _ZelUlvoCompleteUpdate(ADAPTER_HANDLE handle);
/* Writes flash module 20 from a combo image when the NVM has one; 0 when not. */
ZEL_API STATUS_CODE _ZelUlvoUpdatePreservationRulesModuleIfSupported(ADAPTER_HANDLE handle, u8 *image,
                                                                     u32 image_size);
ZEL_API void _ZelUlvoFillUpdateSignalSlots(ADAPTER_STRUCTURE *adapter);

#endif
