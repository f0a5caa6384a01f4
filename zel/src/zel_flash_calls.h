/* Public calls on an adapter's flash: identity and size, reads and writes of
 * bytes, words, double words, images and regions, the named flash modules of
 * an image, flash ownership, verification against an image, the preserved
 * fields areas of the newer NVM layouts, image validation, firmware
 * activation and the device personalisation packages. */
#ifndef ZEL_FLASH_CALLS_H
#define ZEL_FLASH_CALLS_H

#include "zel_adapter.h"

#define ZEL_FLASH_DOES_NOT_EXIST 0xC86A200Du
#define ZEL_FLASH_INDEX_OUT_OF_RANGE 0xC86A200Fu
#define ZEL_FLASH_MODULE_NOT_SUPPORTED ZEL_WRONG_MODULE_FOR_DEVICE /* "This module does not support this device" */
#define ZEL_FLASH_CHIP_NOT_SUPPORTED 0xC86A2053u
#define ZEL_FLASH_PROGRAMMING_MODE_NONE 3u /* answer of a family without a programming mode */

/* Flash-module numbers 0 to 35 and 37; 38 names the whole flash in a failed
 * NVM verification. */
#define ZEL_FLASH_MODULE_LAST 37u
#define ZEL_FLASH_MODULE_UNUSED 36u
#define ZEL_FLASH_MODULE_WHOLE_FLASH 38u
/* The flash chip that module and shared-image writes refuse, and the end of
 * the region it lets be erased. */
#define ZEL_FLASH_ID_RESTRICTED 0x0120u
#define ZEL_FLASH_RESTRICTED_ERASE_END 0x20000u

/* Identity and size */
ZEL_API STATUS_CODE ZelGetFlashAddress(ADAPTER_HANDLE handle, void **mapped_address, u64 *bus_address);
ZEL_API STATUS_CODE ZelGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelGetFlashChipId(ADAPTER_HANDLE handle, u16 *chip_id);
ZEL_API STATUS_CODE ZelGetFlashChipSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelGetFlashInfoStructure(ADAPTER_HANDLE handle, void *information);
ZEL_API u32 ZelGetFlashProgrammingMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSelectFlashChip(ADAPTER_HANDLE handle, u32 chip);
ZEL_API u32 ZelGetEepromFlashSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 enable);

/* Flash modules */
ZEL_API u8 ZelIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
ZEL_API u8 ZelIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE ZelGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
ZEL_API STATUS_CODE ZelGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 image_size,
                                                    u32 *module_size);
ZEL_API STATUS_CODE ZelGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module_type, u8 *image, u32 image_size,
                                               u8 **module, u32 *module_size);
ZEL_API STATUS_CODE ZelGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE ZelGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE ZelGetFlashOffset(ADAPTER_HANDLE handle, u32 *offset);
ZEL_API STATUS_CODE ZelReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 size);
ZEL_API STATUS_CODE ZelUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size);
ZEL_API STATUS_CODE ZelUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u32 flags);
ZEL_API STATUS_CODE ZelUpdateFlashModuleChecksum(ADAPTER_HANDLE handle, u32 module);

/* Preserved-fields areas and their type-length-value records */
ZEL_API STATUS_CODE ZelFindPfaSubmoduleOffsetInBuffer(ADAPTER_HANDLE handle, u16 submodule_type, u16 *image,
                                                      u16 image_words, u16 *offset);
ZEL_API STATUS_CODE ZelGetTlvOffset(ADAPTER_HANDLE handle, u32 record_type, u16 *image, u32 image_words, u16 *offset);
ZEL_API STATUS_CODE ZelGetTlvSize(ADAPTER_HANDLE handle, u32 record_type, u16 *image, u32 image_words, u16 *size);
ZEL_API STATUS_CODE ZelGetTlvsFromPfa(ADAPTER_HANDLE handle, u16 *area, u32 area_words, u32 *positions,
                                      u32 *values);
ZEL_API STATUS_CODE ZelFindPfaSubmoduleInBuffer(ADAPTER_HANDLE handle, u16 submodule_type, u16 *image,
                                                u16 image_words, u16 **submodule, u16 *size);
ZEL_API STATUS_CODE ZelGetPfa(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *area, void *description);

/* Reads and writes */
ZEL_API STATUS_CODE ZelReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelFlashWriteEnable(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelFlashWriteDisable(ADAPTER_HANDLE handle);
/* The word writes program the cells as they are: erasing them first and, where
   the flash has a write enable, ZelFlashWriteEnable are the caller's steps (the
   image and region writes take both themselves). */
ZEL_API STATUS_CODE ZelWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelEraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
ZEL_API STATUS_CODE ZelWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                         ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 flash_offset,
                                        ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 flash_offset, u32 flags,
                                          ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWriteSharedFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size,
                                             ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGetFlashWritePercentage(ADAPTER_HANDLE handle, u32 *percentage);

/* Ownership between this tool and the firmware */
ZEL_API STATUS_CODE ZelAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing);
ZEL_API STATUS_CODE ZelReleaseFlashOwnership(ADAPTER_HANDLE handle);

/* Verification */
ZEL_API STATUS_CODE ZelVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 image_size,
                                   u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 *failed_module,
                                 u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 module,
                                       u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);
/* The comparison of one module in the flash with the same module in an
 * image, through the flash-module calls; families may install it. */
ZEL_API STATUS_CODE _ZelGenericVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 module,
                                               u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);

/* Image update and firmware activation */
ZEL_API STATUS_CODE ZelWriteActivate(ADAPTER_HANDLE handle, u32 activation_flags);
ZEL_API STATUS_CODE ZelGetFwLog(ADAPTER_HANDLE handle, u32 selector, void *log);
ZEL_API STATUS_CODE ZelValidateImageForUpdate(ADAPTER_HANDLE handle, u32 module_or_flags, u8 *image, u32 size);
ZEL_API u8 ZelIsOptInSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, void *revision);
ZEL_API STATUS_CODE ZelRunOemPostUpdate(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSaveFactorySettings(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelActivateNewFirmware(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelIsPendingUpdate(ADAPTER_HANDLE handle, u32 *pending);
ZEL_API STATUS_CODE ZelCheckFwApiSupport(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelIsEomDone(ADAPTER_HANDLE handle, u8 *done);
ZEL_API STATUS_CODE ZelPrepareUpdate(ADAPTER_HANDLE handle, void *components, u8 *image, void *argument1,
                                     void *argument2, u32 image_size, u8 full_image, u32 flags);
/* Ends the update flow a prepare began. */
ZEL_API STATUS_CODE ZelCompleteUpdate(ADAPTER_HANDLE handle);
/* One module of an image checked against the adapter before its update; 1 for a null image. */
ZEL_API STATUS_CODE ZelValidateModuleForUpdate(ADAPTER_HANDLE handle, u32 module, u32 flags, u8 *image,
                                               u32 image_size);

/* Device personalisation packages */
ZEL_API STATUS_CODE ZelWriteDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size);
ZEL_API STATUS_CODE ZelReadDdpPackageSelected(ADAPTER_HANDLE handle, u32 *buffer, u32 size);
ZEL_API STATUS_CODE ZelGetDdpPackageInfo(ADAPTER_HANDLE handle, void *information);
ZEL_API STATUS_CODE ZelGetDdpPackageInfoFromBuffer(ADAPTER_HANDLE handle, u8 *package, u32 size,
                                                   void *information);
ZEL_API STATUS_CODE ZelTestDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(GetFlashAddress, STATUS_CODE, void **, u64 *);
ZEL_SLOT_SIGNATURE(GetFlashSize, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetFlashChipId, STATUS_CODE, u16 *);
ZEL_SLOT_SIGNATURE(GetFlashInfoStructure, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(GetFlashProgrammingMode, u32);
ZEL_SLOT_SIGNATURE(IsFlashModuleSupported, u8, u32);
ZEL_SLOT_SIGNATURE(IsFlashModuleSigned, u8, u32);
ZEL_SLOT_SIGNATURE(GetFlashModuleSize, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetFlashModuleSizeFromBuffer, STATUS_CODE, u32, u8 *, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetModuleFromComboImage, STATUS_CODE, u32, u8 *, u32, u8 **, u32 *);
ZEL_SLOT_SIGNATURE(GetFlashModulePointerOffset, STATUS_CODE, u32, u32 *);
/* No public call reads it: the module's pointer word as a 16-bit index. */
ZEL_SLOT_SIGNATURE(GetFlashModulePointer, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(GetFlashModuleOffset, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetFlashOffset, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(FindPfaSubmoduleOffsetInBuffer, STATUS_CODE, u16, u16 *, u16, u16 *);
ZEL_SLOT_SIGNATURE(GetTlvOffset, STATUS_CODE, u32, u16 *, u32, u16 *);
ZEL_SLOT_SIGNATURE(GetTlvSize, STATUS_CODE, u32, u16 *, u32, u16 *);
ZEL_SLOT_SIGNATURE(GetTlvsFromPfa, STATUS_CODE, u16 *, u32, u32 *, u32 *);
ZEL_SLOT_SIGNATURE(FindPfaSubmoduleInBuffer, STATUS_CODE, u16, u16 *, u16, u16 **, u16 *);
ZEL_SLOT_SIGNATURE(GetPfa, STATUS_CODE, u16 *, u32, u16 *, void *);
ZEL_SLOT_SIGNATURE(ReadFlash32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(ReadFlash16, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(ReadFlash8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(ReadFlashImage, STATUS_CODE, u8 *, u32 *, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(ReadFlashModule, STATUS_CODE, u32, u32, u8 *, u32);
ZEL_SLOT_SIGNATURE(FlashWriteEnable, STATUS_CODE);
ZEL_SLOT_SIGNATURE(FlashWriteDisable, STATUS_CODE);
ZEL_SLOT_SIGNATURE(WriteFlash32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(WriteFlash16, STATUS_CODE, u32, u16);
ZEL_SLOT_SIGNATURE(WriteFlash8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(EraseFlashImage, STATUS_CODE);
ZEL_SLOT_SIGNATURE(EraseFlashRegion, STATUS_CODE, u32, u32);
/* The module write slots get a position (always 0) after the module number. */
ZEL_SLOT_SIGNATURE(UpdateFlashModule, STATUS_CODE, u32, u32, u8 *, u32);
ZEL_SLOT_SIGNATURE(UpdateFlashModuleEx, STATUS_CODE, u32, u32, u8 *, u32, u32);
ZEL_SLOT_SIGNATURE(UpdateFlashModuleChecksum, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(WriteFlashImage, STATUS_CODE, u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WriteFlashImageEx, STATUS_CODE, u8 *, u32, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WriteActivate, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(GetFwLog, STATUS_CODE, u32, void *);
ZEL_SLOT_SIGNATURE(WriteFlashRegion, STATUS_CODE, u8 *, u32, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WriteFlashRegionEx, STATUS_CODE, u8 *, u32, u32, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WriteSharedFlashImageEx, STATUS_CODE, u8 *, u32, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(GetFlashWritePercentage, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(SelectFlashChip, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(AcquireFlashOwnership, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(ReleaseFlashOwnership, STATUS_CODE);
ZEL_SLOT_SIGNATURE(VerifyFlash, STATUS_CODE, u32, const u8 *, u32, u32 *, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(GetEepromFlashSize, u32);
ZEL_SLOT_SIGNATURE(VerifyNvm, STATUS_CODE, const u8 *, u32, u32 *, u32 *, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(VerifyNvmModule, STATUS_CODE, const u8 *, u32, u32, u32 *, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(ValidateImageForUpdate, STATUS_CODE, u32, u8 *, u32);
ZEL_SLOT_SIGNATURE(IsOptInSupported, u8);
ZEL_SLOT_SIGNATURE(UpdateMinimalSecurityRevision, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(RunOemPostUpdate, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ForceAccessToFlashByRegisters, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SaveFactorySettings, STATUS_CODE);
ZEL_SLOT_SIGNATURE(WriteDdpPackage, STATUS_CODE, u8 *, u32);
ZEL_SLOT_SIGNATURE(ReadDdpPackageSelected, STATUS_CODE, u32 *, u32);
ZEL_SLOT_SIGNATURE(GetDdpPackageInfo, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(GetDdpPackageInfoFromBuffer, STATUS_CODE, u8 *, u32, void *);
ZEL_SLOT_SIGNATURE(TestDdpPackage, STATUS_CODE, u8 *, u32);
ZEL_SLOT_SIGNATURE(ActivateNewFirmware, STATUS_CODE);
ZEL_SLOT_SIGNATURE(IsPendingUpdate, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(CheckFwApiSupport, STATUS_CODE);
ZEL_SLOT_SIGNATURE(IsEomDone, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(PrepareUpdate, STATUS_CODE, void *, u8 *, void *, void *, u32, u8, u32);
ZEL_SLOT_SIGNATURE(CompleteUpdate, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ValidateModuleForUpdate, STATUS_CODE, u32, u32, u8 *, u32);
#endif

#endif
