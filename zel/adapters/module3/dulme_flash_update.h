/* Flash images of the 10-gigabit adapters: the WQ72 family's flash through
 * the firmware's host interface, reading, updating and writing one flash
 * module, modules of combo images, the protected and shared image writes,
 * the MAC addresses kept in a flash image, and the checks a new image
 * passes before an update. */
#ifndef ZEL_MODULE3_DULME_FLASH_UPDATE_H
#define ZEL_MODULE3_DULME_FLASH_UPDATE_H

#include "dulme.h"
#include "zel_call_records.h"

#define DULME_FLASH_IMAGE_BAD 0xC86A2010u
#define DULME_FLASH_READ_FAILED 0xC86A2052u
#define DULME_FLASH_REGION_EMPTY 0xC86A2036u
#define DULME_AUTHENTICATION_FAILED 0xC86A2039u
#define DULME_AUTHENTICATION_TIMEOUT 0xC86A203Bu
#define DULME_FLASH_TOO_SMALL 0xC86A203Fu
#define DULME_UPDATE_IN_PROGRESS 0xC86A2044u
#define DULME_LOWER_SECURITY_REVISION 0xC86A205Au
#define DULME_PROTECTED_WRITE_STOPPED 0xC86A2F00u

/* Update flags of the validation and the image writes. */
#define DULME_UPDATE_SECURITY_REVISION 0x1u
#define DULME_UPDATE_FREE_AREA_SIZE 0x2u
#define DULME_UPDATE_MODULE_ID 0x4u
#define DULME_UPDATE_MODULE_SIZE 0x8u
#define DULME_UPDATE_DEVICE_ID 0x10u
#define DULME_UPDATE_SIGNING_KEY 0x20u

STATUS_CODE _ZelDulmeHostIfReadFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, u8 *buffer,
                                         ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelDulmeHostIfWriteFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, const u8 *data,
                                          ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelDulmeHostIfReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelDulmeHostIfReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
STATUS_CODE _ZelDulmeHostIfReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
STATUS_CODE _ZelDulmeHostIfWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
STATUS_CODE _ZelDulmeHostIfWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
STATUS_CODE _ZelDulmeHostIfWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
STATUS_CODE _ZelDulmeHostIfReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelDulmeHostIfEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
STATUS_CODE _ZelDulmeHostIfWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset,
                                            ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelDulmeHostIfFlashModuleUpdate(ADAPTER_HANDLE handle, u32 module);
u32 _ZelWQ72GetNvmUpdateBehavior(ADAPTER_HANDLE handle);

STATUS_CODE _ZelWQ72GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 image_bytes,
                                                 u32 *size);
STATUS_CODE _ZelWQ72ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
STATUS_CODE _ZelWQ70ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
STATUS_CODE _ZelWQ72UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
STATUS_CODE _ZelWQ70UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
STATUS_CODE _ZelWQ72WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 length);
STATUS_CODE _ZelWQ70WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 length);
STATUS_CODE _ZelWQ72GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **module_out,
                                            u32 *size_out);
STATUS_CODE _ZelWQ70GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **module_out,
                                            u32 *size_out);

STATUS_CODE _ZelWQ72WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ72WriteProtectedFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                             ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ70WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ72WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ70WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ72PreserveMacAddressInFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length);
STATUS_CODE _ZelWQ72DebugWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ72DebugVerifyFlash(ADAPTER_HANDLE handle, u32 start, const u8 *image, u32 length, u32 *mismatch,
                                     ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelWQ72ValidateImageForUpdate(ADAPTER_HANDLE handle, u32 flags, u8 *image, u32 length);
STATUS_CODE _ZelWQ72GetMinimalRollbackRevision(ADAPTER_HANDLE handle, u32 module, u32 unused, u32 *revision);

#endif
