/* The flash of a 40-gigabit adapter: its modules, their pointers, sizes and
 * offsets, flat and structured images, modules in a combo image, and the
 * firmware version kept in the EMP image module. */
#ifndef ULVO_FLASH_H
#define ULVO_FLASH_H

#include "zel_adapter.h"
#include "zel_flash_calls.h"

/* The flash module that holds the firmware (EMP) image, and where in it the
 * firmware's version word lies. */
#define ULVO_MODULE_EMP_IMAGE 20u
#define ULVO_EMP_VERSION_OFFSET 968u

ZEL_API u8 _ZelUlvoIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
ZEL_API u8 _ZelUlvoIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                         u32 *size);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleFpa(ADAPTER_HANDLE handle, u32 module, u32 *fpa);
ZEL_API STATUS_CODE _ZelUlvoIsFlatNvmImage(ADAPTER_HANDLE handle, u8 *flat, u8 *image, u32 length);
/* A module of a whole-flash image: its address in the image and its size. */
ZEL_API STATUS_CODE _ZelUlvoGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                    u8 **address, u32 *size);
ZEL_API u8 _ZelUlvoIsFlashModulePointer(ADAPTER_HANDLE handle, u32 firmware_version, u32 word);
ZEL_API u8 _ZelUlvoIsTransitionFwRunning(ADAPTER_HANDLE handle);

/* The flash at open: its address in the register BAR, the serial bit
 * interface, its ID and size and the mapping of its window. */
ZEL_API STATUS_CODE _ZelUlvoStoreFlashAddress(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelUlvoSetFlashDetectRegisters(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelUlvoMapAndIdFlash(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelUlvoGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoGetFlashChipId(ADAPTER_HANDLE handle, u16 *id);
ZEL_API STATUS_CODE _ZelUlvoGetFlashInfoStructure(ADAPTER_HANDLE handle, void *record);
ZEL_API STATUS_CODE _ZelUlvoGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical);
/* The chip's size probed through the OS network driver. */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
/* The halving search of one-byte reads through the OS network driver (its
 * busy retries sharing one budget) or the firmware; and the size a
 * second-generation device in firmware debug mode searches once (through
 * the SPI controller or the OS driver) before it reports its flash size. */
ZEL_API STATUS_CODE _ZelDnhBaseDriverDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoAqDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size);
// The size the firmware's NVM reads find, and the window mapped again at it.
ZEL_API void _ZelUlvoUpdateFlashSizeFromFirmware(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDnhGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelDnhBaseDriverGetFlashSize(ADAPTER_HANDLE handle, u32 *size);

/* Reads through the firmware or the OS network driver. */
ZEL_API STATUS_CODE _ZelUlvoAqReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoAqReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoAqReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length,
                                                     ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);

/* The window in the register BAR: the busy test (0 picks 500 ms and 10 ms),
 * reads, and the whole flash. */
ZEL_API u8 _ZelUlvoIsFlashBusy(ADAPTER_HANDLE handle, u32 timeout_ms, u32 interval_ms);
ZEL_API STATUS_CODE _ZelUlvoMemReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoMemReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoMemReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length,
                                           ZEL_PROGRESS_CALLBACK progress);

/* Module writes through the firmware: the FPA's erase, the module in pages,
 * and the update of a module (at an offset: the rest read first). */
ZEL_API STATUS_CODE _ZelUlvoEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelUlvoWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, const u8 *data,
                                             u32 length);
ZEL_API STATUS_CODE _ZelUlvoUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset,
                                                u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelUlvoUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);

/* The same through the OS network driver (driverless mode). */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset,
                                                       const u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 preservation,
                                                          u32 offset, u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data,
                                                        u32 length);

/* The flash rearranged for a flat (32) or structured (64) NVM. */
ZEL_API STATUS_CODE _ZelUlvoRearrangeFlash(ADAPTER_HANDLE handle, u8 selector);

/* The device against a combo image: which side runs an adaptive NVM, and
 * the modules compared one by one. */
ZEL_API STATUS_CODE _ZelUlvoIsAdaptiveNvmEnabled(ADAPTER_HANDLE handle, const u8 *image, u32 length, u8 *image_anvm,
                                                 u8 *device_anvm);
ZEL_API STATUS_CODE _ZelUlvoVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module,
                                      u32 *mismatch, ZEL_PROGRESS_CALLBACK progress);

/* Firmware version numbers (major << 16 | minor). */
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareVersionFromDevice(ADAPTER_HANDLE handle, u32 *version);
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareVersionFromImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 *version);

#endif
