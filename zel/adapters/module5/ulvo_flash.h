/* The flash of a 40-gigabit adapter: its modules, their pointers, sizes and
 * offsets, flat and structured images, modules in a combo image, and the
 * firmware version kept in the EMP image module. */
#ifndef ULVO_FLASH_H
#define ULVO_FLASH_H

#include "zel_adapter.h"

/* The flash module that holds the firmware (EMP) image, and where in it the
 * firmware's version word lies. */
#define ULVO_MODULE_EMP_IMAGE 20u
#define ULVO_EMP_VERSION_OFFSET 968u

ZEL_API u8 _ZelUlvoIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
ZEL_API u8 _ZelUlvoIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image,
                                                         u32 length, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
ZEL_API STATUS_CODE _ZelUlvoGetFlashModuleFpa(ADAPTER_HANDLE handle, u32 module, u32 *fpa);
ZEL_API STATUS_CODE _ZelUlvoIsFlatNvmImage(ADAPTER_HANDLE handle, u8 *flat, u8 *image, u32 length);
/* A module of a whole-flash image: its address in the image and its size. */
ZEL_API STATUS_CODE _ZelUlvoGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                    u8 **address, u32 *size);
ZEL_API u8 _ZelUlvoIsFlashModulePointer(ADAPTER_HANDLE handle, u32 firmware_version, u32 word);
ZEL_API u8 _ZelUlvoIsTransitionFwRunning(ADAPTER_HANDLE handle);

/* Firmware version numbers (major << 16 | minor). */
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareVersionFromDevice(ADAPTER_HANDLE handle, u32 *version);
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareVersionFromImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                                        u32 *version);

#endif
