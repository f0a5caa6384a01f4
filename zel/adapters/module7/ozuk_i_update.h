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

/* One component of an update: the three component tables of 0x070B, then
 * the package data of 0x070A. */
typedef struct _OZUK_UPDATE_COMPONENT {
    u8 *Data;
    u16 Length;
    u8 Selected;
} OZUK_UPDATE_COMPONENT;
/* The environment variable holding the end-of-manufacturing marker word. */
#define OZUK_EOM_MARKER_VARIABLE "ZKT_OZUK_EOM_MARKER"

STATUS_CODE _ZelOzukDiscoverCapabilities(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported);
STATUS_CODE _ZelOzukGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *active);
/* The slot's untyped arguments: the OZUK_UPDATE_COMPONENT list, the
 * response byte and the completion-code byte. */
STATUS_CODE _ZelOzukPrepareUpdate(ADAPTER_HANDLE handle, void *component_list, u8 *image, void *response_byte,
                                  void *code_byte, u32 size, u8 full_image, u32 flags);
STATUS_CODE _ZelOzukIsEomDone(ADAPTER_HANDLE handle, u8 *done);

#endif
