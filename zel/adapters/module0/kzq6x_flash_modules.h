/* The NVM modules of the JQ40 and JQ63 flash (two shadow-RAM banks, option
 * ROM, firmware, free area, the JQ63's secured module) found on the device
 * and inside an image, module reads, the firmware write guard, flash
 * ownership, the family sub-fillers, and the image updates and verifications
 * built on them; also the names the filler finds these operations by. */
#ifndef ZEL_MODULE0_KZQ6X_FLASH_MODULES_H
#define ZEL_MODULE0_KZQ6X_FLASH_MODULES_H

#include "kzq6x_adapter.h"

/* Flash-module numbers of the two families. */
#define KZQ6X_MODULE_SHADOW_RAM 0u
#define KZQ6X_MODULE_OPTION_ROM 7u
#define KZQ6X_MODULE_FIRMWARE 20u
#define KZQ6X_MODULE_FREE_AREA 29u
#define KZQ6X_MODULE_SECURED 35u

/* Shadow-RAM words of the layout. */
#define KZQ6X_WORD_FIRMWARE_POINTER 0x10u
#define KZQ6X_WORD_BANK_SIGNATURE 0x12u
#define KZQ6X_WORD_FREE_AREA_POINTER 0x40u
#define KZQ6X_WORD_FREE_AREA_SIZE 0x41u
#define KZQ6X_WORD_OPTION_ROM_POINTER 0x4Au
#define KZQ6X_WORD_SECURED_POINTER 0x7F0u

/* Statuses of the module and update operations. */
#define KZQ6X_FLASH_IMAGE_BAD 0xC86A2010u
#define KZQ6X_FLASH_REGION_PROTECTED 0xC86A2035u
#define KZQ6X_FLASH_MODULE_EMPTY 0xC86A2036u
#define KZQ6X_SHADOW_POINTERS_CORRUPTED 0xC86A2038u
#define KZQ6X_FIRMWARE_IMAGE_REFUSED 0xC86A2039u
#define KZQ6X_PREVIOUS_UPDATE_UNFINISHED 0xC86A203Au
#define KZQ6X_AUTHENTICATION_TIMEOUT 0xC86A203Bu
#define KZQ6X_FLASH_TOO_SMALL 0xC86A203Fu
#define KZQ6X_FLASH_BUSY 0xC86A2045u
#define KZQ6X_FLASH_READ_FAILED 0xC86A2052u
#define KZQ6X_SECURED_SIZE_MISMATCH 0xC86A200Fu
#define KZQ6X_MODULE_UPDATE_FAILED 0xC86A2FFFu

/* A pointer word's byte offset: bit 15 set counts 4 KiB sectors. */
ZEL_API u32 _ZelKzq6xDecodeFlashPointer(u16 word);
/* Empty pointer words: 0 and 0xFFFF. */
ZEL_API u8 _ZelKzq6xIsFlashPointerEmpty(u16 word);

/* ---- Modules (slots 124-132, 144, 159, 164, 165) ---- */
ZEL_API u8 _ZelJQ40IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
ZEL_API u8 _ZelJQ63IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
ZEL_API u8 _ZelJQ40IsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelJQ40GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
ZEL_API STATUS_CODE _ZelJQ63GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
ZEL_API STATUS_CODE _ZelJQ40GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                         u32 *size);
ZEL_API STATUS_CODE _ZelJQ63GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                         u32 *size);
ZEL_API STATUS_CODE _ZelJQ40GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                    u8 **start, u32 *size);
ZEL_API STATUS_CODE _ZelJQ63GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                    u8 **start, u32 *size);
ZEL_API STATUS_CODE _ZelJQ40GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u32 *index);
ZEL_API STATUS_CODE _ZelJQ63GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u16 *index);
ZEL_API STATUS_CODE _ZelJQ40GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE _ZelJQ63GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE _ZelJQ40GetFlashModuleOffsetFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                           u32 *offset);
ZEL_API STATUS_CODE _ZelJQ63GetFlashModuleOffsetFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                           u32 *offset);
ZEL_API STATUS_CODE _ZelJQ40ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
ZEL_API STATUS_CODE _ZelJQ63ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
ZEL_API u8 _ZelJQ40IsFlashRegionProtected(ADAPTER_HANDLE handle, u32 offset, u32 length);
ZEL_API u8 _ZelJQ63IsFlashRegionProtected(ADAPTER_HANDLE handle, u32 offset, u32 length);
ZEL_API STATUS_CODE _ZelJQ40WriteFlashRegionWithProtectionCheck(ADAPTER_HANDLE handle, u8 *data, u32 length,
                                                                u32 offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ63WriteFlashRegionWithProtectionCheck(ADAPTER_HANDLE handle, u8 *data, u32 length,
                                                                u32 offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40AcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing);
ZEL_API STATUS_CODE _ZelJQ40ReleaseFlashOwnership(ADAPTER_HANDLE handle);
/* The sub-fillers: the families' flash operations over the main filler's. */
ZEL_API void _ZelJQ40InitFlashFunctions(ADAPTER_HANDLE handle);
ZEL_API void _ZelJQ63InitFlashFunctions(ADAPTER_HANDLE handle);

/* ---- Updates and verification ---- */
ZEL_API STATUS_CODE _ZelJQ40WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 *length);
ZEL_API STATUS_CODE _ZelJQ40UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelJQ63UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelJQ40WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                       ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ63WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                       ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ63WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40WriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40WriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                            ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40EraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelVerifyFlashJQ40(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 length,
                                        u32 *failing_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelVerifyFlashJQ63(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 length,
                                        u32 *failing_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelVerifyNvmJQ40(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module,
                                      u32 *failing_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelVerifyNvmJQ63(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module,
                                      u32 *failing_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelJQ40ProtectMacAddress(ADAPTER_HANDLE handle, u8 *address, u32 copy);

#ifdef __cplusplus
namespace zel::module0 {
/* The module and update operations by name; null for another name. */
const Operation *FindFlashModuleOperation(const char *name);
const char *FlashModuleOperationName(ZEL_SLOT_FUNCTION function);
} // namespace zel::module0
#endif

#endif
