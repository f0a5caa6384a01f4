/* The external PHY behind a 100-gigabit port and the adapter's own SPI flash
 * driven pin by pin: the link-topology search for the PHY and its ID EEPROM,
 * the ID EEPROM over the firmware's I2C commands, the PHY interface and PHY
 * flash ownerships, the PHY ID, the QSM PHY's reset, EEPROM window and
 * versions; the RDA register window, the bit-bang register behind it, the
 * SPI flash commands and the whole-flash operations of global blank flash
 * mode (programming mode 5). */
#ifndef ZEL_MODULE7_OZUK_EXT_PHY_H
#define ZEL_MODULE7_OZUK_EXT_PHY_H

#include "ozuk_adapter.h"
#include "phy_flash.h"

#define OZUK_RDA_FAILED 0xC86A1031u
#define OZUK_TIMEOUT 0xC86A0004u
#define OZUK_NOT_IN_GLOBAL_BLANK_MODE 0xC86A0005u
#define OZUK_NOT_ENOUGH_SPACE 0xC86A0002u
#define OZUK_NOT_IN_CURRENT_MODE 0xC86A0007u
#define OZUK_FLASH_IMAGE_BAD 0xC86A2010u
#define OZUK_FLASH_READ_FAILED 0xC86A2052u
#define OZUK_ALLOCATION_FAILED 0xC86A2013u
#define OZUK_MPHY_READ_FAILED 0xC86A203Cu
#define OZUK_MPHY_WRITE_FAILED 0xC86A203Du

/* The function capability that tells of an external PHY behind the port. */
#define OZUK_CAP_EXT_PHY 0x00C0u

/* Node part numbers of the link topology. */
#define OZUK_PART_QUILLANE 0x31u
#define OZUK_PART_LODREVAN 0x32u
#define OZUK_PART_ID_EEPROM 0x43u
#define OZUK_PART_ID_EEPROM_SUBSTITUTE 0x10u
#define OZUK_ID_EEPROM_SIZE 4096u
/* A PHY ID not read yet (besides 0). */
#define OZUK_PHY_ID_UNREAD 0xDEADBEAFu

/* Global blank flash mode: the flash holds no usable image and the firmware
 * serves no NVM requests; the host drives the flash through the bit-bang
 * register. */
#define OZUK_GLOBAL_BLANK_FLASH_MODE 5u

/* RDA window registers. */
#define OZUK_RDA_CONTROL 0xB6820u
#define OZUK_RDA_STATUS 0xB6824u
#define OZUK_RDA_SETUP0 0xB68F4u
#define OZUK_RDA_SETUP1 0xB68F8u
#define OZUK_RDA_SETUP2 0xB68FCu
#define OZUK_RDA_WRITE_LOW 0xB6900u
#define OZUK_RDA_WRITE_HIGH 0xB6904u
#define OZUK_RDA_ERROR 0xB6AFCu
#define OZUK_RDA_READ_LOW 0xB6B00u
#define OZUK_RDA_READ_HIGH 0xB6B04u
#define OZUK_RDA_SETUP0_VALUE 0xC0000002u
#define OZUK_RDA_SETUP0_WRITE 0x20000u
#define OZUK_RDA_SETUP1_VALUE 0x001C000Fu
#define OZUK_RDA_SETUP2_VALUE 0x00000300u
#define OZUK_RDA_REQUEST_WRITE 0x80000004u
#define OZUK_RDA_REQUEST_READ 0x80000103u

/* Bit-bang register bits. */
#define OZUK_BB_ENABLE 0x1u
#define OZUK_BB_DESELECT 0x2u
#define OZUK_BB_CLOCK 0x8u
#define OZUK_BB_DATA_OUT 0x20u
#define OZUK_BB_DATA_IN 0x80u

/* Adapter start: the search for the external PHY and its NVM. */
void _ZelOzukDiscoverExternalPhy(ADAPTER_HANDLE handle);
/* After the function table is filled: the NVM of the PHY found. */
void _ZelOzukDetectExternalPhyNvm(ADAPTER_HANDLE handle);
/* The external-PHY and bit-banged flash rows of the function table. */
void _ZelOzukFillExternalPhySlots(ADAPTER_STRUCTURE *adapter, u32 programming_mode);

/* Link topology and the PHY. */
STATUS_CODE _ZelOzukGetTopologyHandle(ADAPTER_HANDLE handle, u8 node_type, u8 index, u8 port, u8 as_id_eeprom,
                                      u8 *part);
STATUS_CODE _ZelOzukDiscoverPhyHandle(ADAPTER_HANDLE handle, u8 wanted_part, u8 node_type, u8 as_id_eeprom);
STATUS_CODE _ZelOzukDiscoverPhyNvmHandle(ADAPTER_HANDLE handle);
u8 _ZelOzukIsPhyIdNvmSupported(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                       ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukAcquirePhyInterface(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReleasePhyInterface(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReleasePhyFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetPhyId(ADAPTER_HANDLE handle, u32 *id);

/* The QSM PHY. */
extern u16 Global_OzukQsmFusesControl;
STATUS_CODE _ZelOzukQsmResetPhy(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukQsmResetPhyEx(ADAPTER_HANDLE handle, u32 flags);
STATUS_CODE _ZelOzukQsmPrepareEepromAccess(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukQsmReleaseEepromAccess(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukQsmGetFirmwareVersionSerdes(ADAPTER_HANDLE handle, u16 *version, u16 *build);
STATUS_CODE _ZelOzukQsmGetFirmwareVersionSbus(ADAPTER_HANDLE handle, u16 *version, u16 *build);
STATUS_CODE _ZelOzukQsmGetFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind, PHY_FIRMWARE_VERSION_RECORD *record);
STATUS_CODE _ZelOzukQsmGetFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text, u32 size);

/* The RDA window and the bit-bang register. */
STATUS_CODE _ZelOzukPollRdaSemaphore(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukAccessRda(ADAPTER_HANDLE handle, u64 *value, u8 write);
STATUS_CODE _ZelOzukReadBitBangRegister(ADAPTER_HANDLE handle, u64 *value);
STATUS_CODE _ZelOzukWriteBitBangRegister(ADAPTER_HANDLE handle, u64 *value);

/* SPI on the bit-bang lines. */
STATUS_CODE _ZelOzukShiftByte(ADAPTER_HANDLE handle, u8 *byte, u8 send);
STATUS_CODE _ZelOzukBitBang(ADAPTER_HANDLE handle, const u8 *out, u32 out_count, u8 *in, u32 in_count);
STATUS_CODE _ZelOzukBitBangSendCommandRead(ADAPTER_HANDLE handle, u32 address, u8 *buffer, u32 count);
STATUS_CODE _ZelOzukBitBangSendCommandWriteEnable(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukBitBangSendCommandPageProgram(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count);
STATUS_CODE _ZelOzukBitBangSendCommandSubsectorErase(ADAPTER_HANDLE handle, u32 address);
STATUS_CODE _ZelOzukBitBangSendCommandBulkErase(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukBitBangSendCommandReadStatusRegister(ADAPTER_HANDLE handle, u8 *status);
STATUS_CODE _ZelOzukBitBangWaitWriteInProgress(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukBitBangErase(ADAPTER_HANDLE handle, u32 address, u32 count);
STATUS_CODE _ZelOzukBitBangProgramBuffer(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count);
STATUS_CODE _ZelOzukBitBangProgramBlank(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count);
STATUS_CODE _ZelOzukBitBangRead(ADAPTER_HANDLE handle, u32 address, u8 *buffer, u32 count);

/* Whole-flash operations in global blank flash mode. */
STATUS_CODE _ZelOzukBitBangReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size,
                                          ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukBitBangWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size,
                                           ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukBitBangEraseFlashImage(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukBitBangVerifyFlash(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 *offset,
                                       ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukBitBangWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                                   ZEL_PROGRESS_CALLBACK progress);

#endif
