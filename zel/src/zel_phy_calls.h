/* Public calls on the PHY and what hangs off it: PHY registers (plain and
 * paged or device-addressed), PHY address, device and identity, PHY firmware
 * versions, the NVM behind an external PHY (flash, EEPROM, PHY-ID NVM), PHY
 * firmware modules, PHY interface ownership and the I2C bus to pluggable
 * modules. */
#ifndef ZEL_PHY_CALLS_H
#define ZEL_PHY_CALLS_H

#include "zel_adapter.h"
#include "zel_call_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* PHY registers; every access is traced. */
ZEL_API STATUS_CODE ZelReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
ZEL_API STATUS_CODE ZelReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE ZelWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
ZEL_API STATUS_CODE ZelWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);

/* Address, device, identity and firmware of the PHY. */
ZEL_API u32 ZelGetPhyAddress(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetPhyAddress(ADAPTER_HANDLE handle, u32 address);
ZEL_API STATUS_CODE ZelSetPhyDevice(ADAPTER_HANDLE handle, u32 device);
ZEL_API STATUS_CODE ZelGetPhyId(ADAPTER_HANDLE handle, u32 *id);
ZEL_API STATUS_CODE ZelGetPhyVendor(ADAPTER_HANDLE handle, u16 *vendor);
ZEL_API STATUS_CODE ZelGetPhyFirmwareVersion(ADAPTER_HANDLE handle, void *version);
ZEL_API STATUS_CODE ZelGetPhyFirmwareVersionEx(ADAPTER_HANDLE handle, u32 selector, void *version);
ZEL_API STATUS_CODE ZelGetPhyFirmwareVersionExString(ADAPTER_HANDLE handle, u32 selector, char *text, u32 size);
ZEL_API STATUS_CODE ZelReloadPhyImage(ADAPTER_HANDLE handle);
ZEL_API u8 ZelCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetSfpType(ADAPTER_HANDLE handle);

/* The I2C bus to pluggable modules. */
ZEL_API STATUS_CODE ZelReadI2CEeprom8(ADAPTER_HANDLE handle, u8 address, u8 *value);
ZEL_API STATUS_CODE ZelWriteI2CEeprom8(ADAPTER_HANDLE handle, u8 address, u8 value);
ZEL_API STATUS_CODE ZelReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value);
ZEL_API STATUS_CODE ZelReadI2CCombined(ADAPTER_HANDLE handle, u16 address, u16 *value, u8 device);
ZEL_API STATUS_CODE ZelReadI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 port, u8 device, u8 reg, u8 *value);
ZEL_API STATUS_CODE ZelWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value);
ZEL_API STATUS_CODE ZelWriteI2CCombined(ADAPTER_HANDLE handle, u16 address, u16 value, u8 device);

/* The NVM behind an external PHY. */
ZEL_API u32 ZelGetPhyNvmType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetPhyFlashInfo(ADAPTER_HANDLE handle, PHY_FLASH_INFORMATION *info);
ZEL_API STATUS_CODE ZelGetPhyFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelGetPhyEepromInfo(ADAPTER_HANDLE handle, PHY_EEPROM_INFORMATION *info);
ZEL_API STATUS_CODE ZelGetPhyEepromSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReleasePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelErasePhyFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReadPhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelReadPhyFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelReadPhyFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelWritePhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelWritePhyFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelWritePhyFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelReadPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWritePhyFlashImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                          ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelErasePhyEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReadPhyEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelWritePhyEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                           ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelUploadPhyFirmwareModule(ADAPTER_HANDLE handle, u32 module, u8 *buffer, u32 size,
                                               ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelDownloadPhyFirmwareModule(ADAPTER_HANDLE handle, u32 module, u8 *buffer, u32 *size);

/* The PHY-ID NVM. */
ZEL_API u8 ZelIsPhyIdNvmSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelWritePhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelReadPhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                          ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress);

/* Ownership of the PHY interface. */
ZEL_API STATUS_CODE ZelAcquirePhyInterfaceOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReleasePhyInterfaceOwnership(ADAPTER_HANDLE handle);

#ifdef __cplusplus
}

ZEL_SLOT_SIGNATURE(ReadPhyRegister16Ex, STATUS_CODE, u32, u32, u16 *);
ZEL_SLOT_SIGNATURE(WritePhyRegister16Ex, STATUS_CODE, u32, u32, u16);
ZEL_SLOT_SIGNATURE(GetPhyAddress, u32);
ZEL_SLOT_SIGNATURE(SetPhyAddress, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetPhyDevice, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(GetPhyId, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetPhyFirmwareVersion, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(GetPhyFirmwareVersionEx, STATUS_CODE, u32, void *);
ZEL_SLOT_SIGNATURE(GetPhyFirmwareVersionExString, STATUS_CODE, u32, char *, u32);
ZEL_SLOT_SIGNATURE(ReloadPhyImage, STATUS_CODE);
ZEL_SLOT_SIGNATURE(CheckIfPhyResetIsBlocked, u8);
ZEL_SLOT_SIGNATURE(GetSfpType, u32);
/* The module takes the module EEPROM's byte address as a 32-bit number. */
ZEL_SLOT_SIGNATURE(ReadI2CEeprom8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(WriteI2CEeprom8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(ReadI2CByte, STATUS_CODE, u8, u8, u8 *);
ZEL_SLOT_SIGNATURE(ReadI2CCombined, STATUS_CODE, u16, u16 *, u8);
ZEL_SLOT_SIGNATURE(ReadI2CByteByMdioPort, STATUS_CODE, u8, u8, u8, u8 *);
ZEL_SLOT_SIGNATURE(WriteI2CByte, STATUS_CODE, u8, u8, u8);
ZEL_SLOT_SIGNATURE(WriteI2CCombined, STATUS_CODE, u16, u16, u8);
/* Detection of the PHY's NVM: the module fills the adapter's record. */
ZEL_SLOT_SIGNATURE(GetPhyFlashInfo, STATUS_CODE);
ZEL_SLOT_SIGNATURE(GetPhyEepromInfo, STATUS_CODE);
ZEL_SLOT_SIGNATURE(AcquirePhyFlashOwnership, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReleasePhyFlashOwnership, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ErasePhyFlash, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReadPhyFlash8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(ReadPhyFlash16, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(ReadPhyFlash32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WritePhyFlash8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(WritePhyFlash16, STATUS_CODE, u32, u16);
ZEL_SLOT_SIGNATURE(WritePhyFlash32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ReadPhyFlashImage, STATUS_CODE, u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WritePhyFlashImage, STATUS_CODE, const u8 *, u32, u8, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(ErasePhyEeprom, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReadPhyEeprom8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(WritePhyEeprom8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(ReadPhyEepromImage, STATUS_CODE, u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(WritePhyEepromImage, STATUS_CODE, const u8 *, u32, u8, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(UploadPhyFirmwareModule, STATUS_CODE, u32, u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(DownloadPhyFirmwareModule, STATUS_CODE, u32, u8 *, u32 *);
ZEL_SLOT_SIGNATURE(IsPhyIdNvmSupported, u8);
ZEL_SLOT_SIGNATURE(WritePhyIdNvm8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(ReadPhyIdNvm8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(WritePhyIdNvmImage, STATUS_CODE, const u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(ReadPhyIdNvmImage, STATUS_CODE, u8 *, u32, ZEL_PROGRESS_CALLBACK);
ZEL_SLOT_SIGNATURE(AcquirePhyInterfaceOwnership, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReleasePhyInterfaceOwnership, STATUS_CODE);
#endif

#endif
