/* The NVM behind an adapter's external PHY, reached through PHY registers:
 * the SPI flash behind the NVR interface of the external copper PHY (device
 * 30 registers: detection, ownership preparation and release, erase, byte
 * and page programming, byte and image reads, firmware version) and the
 * serial EEPROM the fibre PHY loads its microcode from (found on MDIO or
 * I2C, read, written and erased byte by byte or as an image, reloaded),
 * with the firmware versions of both PHYs and of the external 10GBASE-T
 * PHY. Family fillers put these routines in their PHY and PHY NVM slots. */
#ifndef ZEL_PHY_FLASH_H
#define ZEL_PHY_FLASH_H

#include "zel_call_records.h"

/* Codes the shared status header does not name. */
#define ZEL_PHY_FLASH_ERASE_FAILED 0xC86A2025u /* "Flash could not be erased" */
#define ZEL_PHY_EEPROM_READ_FAILED 0xC86A2029u
#define ZEL_PHY_EEPROM_WRITE_FAILED 0xC86A200Cu
#define ZEL_PHY_FLASH_NOT_FOUND 0xC86A200Du
#define ZEL_PHY_FLASH_WRITE_FAILED 0xC86A2051u

/* The flash device that needs its own opcodes (a paged flash part). */
#define ZEL_PHY_FLASH_DEVICE_PAGED 0x2400u
/* The register 0x0000 answer that identifies the fibre PHY. */
#define ZEL_PHY_EEPROM_PHY_ID 0x03E5u
#define ZEL_PHY_EEPROM_SIZE 0xFFFFu
/* The I2C device address the fibre PHY is looked for at first. */
#define ZEL_PHY_EEPROM_I2C_FIRST 0xBEu

/* A PHY firmware version record: five fields, each a value in bits 0-30 and
 * a valid flag in bit 31. */
typedef struct _PHY_FIRMWARE_VERSION_RECORD {
    u32 Field[5];
} PHY_FIRMWARE_VERSION_RECORD;
#define ZEL_PHY_VERSION_VALID 0x80000000u
#ifdef __cplusplus
static_assert(sizeof(PHY_FIRMWARE_VERSION_RECORD) == 20, "the version record is five u32 fields");
#endif

/* ---- External PHY flash (NVR interface, device 30) ---- */
ZEL_API STATUS_CODE _ZelNeridaChangePhyNvrConfig(ADAPTER_HANDLE adapter, u32 dataBytes, u32 dummyBytes,
                                                 u32 addressBytes);
ZEL_API STATUS_CODE _ZelNeridaSetPhyFlashOffset(ADAPTER_HANDLE adapter, u32 offset);
ZEL_API u8 _ZelNeridaIsPhyNvrBusy(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaWaitForNvr(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaAcquirePhyFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaPreparePhyFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaReleasePhyFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaResetPhy(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaGetPhyFlashControl(ADAPTER_HANDLE adapter, u16 *status);
ZEL_API u8 _ZelNeridaIsPhyFlashBusy(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaEnablePhyFlashWrite(ADAPTER_HANDLE adapter, u8 enable);
ZEL_API STATUS_CODE _ZelNeridaDetectPhyFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaErasePhyFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaErasePhyFlashWithoutPreparing(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaChangePhyFlashPageSizeAt45bd041(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNeridaReadPhyFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelNeridaWritePhyFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelReadPhyFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelReadPhyFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelWritePhyFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelWritePhyFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelNeridaReadPhyFlashImage(ADAPTER_HANDLE adapter, u8 *buffer, u32 length,
                                                ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelNeridaWritePhyFlashImage(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u8 erase,
                                                 ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelNeridaWritePhyFlashPageGeneric(ADAPTER_HANDLE adapter, const u8 *image, u32 length,
                                                       u32 pageOffset);
ZEL_API STATUS_CODE _ZelNeridaGetExternalPhyFirmwareVersion(ADAPTER_HANDLE adapter, void *version);

/* ---- Fibre PHY EEPROM and external PHY firmware versions ---- */
ZEL_API STATUS_CODE _ZelOrrimoDetectMdioPhyEeprom(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelOrrimoDetectI2CPhyEeprom(ADAPTER_HANDLE adapter);
ZEL_API u32 _ZelOrrimoGetI2CPhyAddress(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelOrrimoReadMdioPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelOrrimoWriteMdioPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelOrrimoReadI2CPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelOrrimoReadI2CPhyRegister16Ex(ADAPTER_HANDLE adapter, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelOrrimoWriteI2CPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelOrrimoWriteI2CPhyRegister16Ex(ADAPTER_HANDLE adapter, u32 page, u32 reg, u16 value);
ZEL_API STATUS_CODE _ZelOrrimoReadPhyEeprom8Unlocked(ADAPTER_HANDLE adapter, u16 address, u8 *value);
ZEL_API STATUS_CODE _ZelOrrimoWritePhyEeprom8Unlocked(ADAPTER_HANDLE adapter, u16 address, u8 value);
ZEL_API STATUS_CODE _ZelOrrimoReadPhyEeprom8(ADAPTER_HANDLE adapter, u32 address, u8 *value);
ZEL_API STATUS_CODE _ZelOrrimoWritePhyEeprom8(ADAPTER_HANDLE adapter, u32 address, u8 value);
ZEL_API STATUS_CODE _ZelOrrimoErasePhyEeprom(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelOrrimoReadPhyEepromImage(ADAPTER_HANDLE adapter, u8 *buffer, u32 count,
                                                 ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelOrrimoWritePhyEepromImage(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u8 erase,
                                                  ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelOrrimoReloadPhyEeprom(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelOrrimoGetPhyFirmwareVersion(ADAPTER_HANDLE adapter, void *version);
ZEL_API STATUS_CODE _ZelOrrimoGetPhyFirmwareVersionEx(ADAPTER_HANDLE adapter, u32 index, void *record);
ZEL_API STATUS_CODE _ZelOrrimoGetPhyFirmwareVersionExString(ADAPTER_HANDLE adapter, u32 index, char *text, u32 size);
ZEL_API STATUS_CODE _ZelLodrevanGetPhyFirmwareVersionEx(ADAPTER_HANDLE adapter, u32 index, void *record);
ZEL_API STATUS_CODE _ZelLodrevanGetPhyFirmwareVersionExString(ADAPTER_HANDLE adapter, u32 index, char *text,
                                                              u32 size);

#endif
