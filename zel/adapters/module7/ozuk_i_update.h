/* The whole-image update with activation, the early firmware's fix-up, the
 * preserved-field area as words and the verification of the flash. */
#ifndef ZEL_MODULE7_OZUK_I_UPDATE_H
#define ZEL_MODULE7_OZUK_I_UPDATE_H

#include "ozuk_adapter.h"

STATUS_CODE _ZelOzukGetPfa(ADAPTER_HANDLE handle, const u8 *image, u32 size, u16 *length, u16 *buffer);
STATUS_CODE _ZelOzukApplyUpdateWorkaround(ADAPTER_HANDLE handle, u8 *data, u32 size);
STATUS_CODE _ZelOzukWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                           ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 *failed_module, u32 *offset,
                              ZEL_PROGRESS_CALLBACK progress);

#endif
