/* The gigabit module's flash: finding the flash window when an adapter opens,
 * mapping and identifying the chip (memory window, parallel or serial chip,
 * the chipset's flash controller, the secured flash of the JQ40 generation,
 * the ZV13/ZV14 flash shared with the NVM), settling the usable size, the
 * size, ID, information and address slots; and the ways the module reaches
 * the flash afterwards: the I/O-port window, write enable and disable,
 * erases through the MAC registers, the ZV13/ZV14 special cases, the
 * bit-bang interface switches, the chipset LAN's flash accesses and the
 * software-sequencing driver of the chipset's flash controller. */
#ifndef ZEL_MODULE0_KZQ6X_FLASH_H
#define ZEL_MODULE0_KZQ6X_FLASH_H

#include "kzq6x_adapter.h"
#include "zel_device.h"

/* MAC registers of the flash. */
#define KZQ6X_EECD 0x00010u
#define KZQ6X_EECD_FLASH_WRITE_MASK 0x00000030u
#define KZQ6X_EECD_FLASH_WRITE_ENABLE 0x00000020u
#define KZQ6X_EECD_FLASH_WRITE_DISABLE 0x00000010u
#define KZQ6X_EECD_NVM_VALID 0x00000100u
#define KZQ6X_EECD_FLASH_SIZE_SHIFT 11
#define KZQ6X_EECD_COMMIT 0x00080000u
#define KZQ6X_EECD_TRIAL_CLEAR 0x00100000u
#define KZQ6X_EECD_UNPROTECTED 0x02000000u
#define KZQ6X_FLA 0x0001Cu
#define KZQ6X_FLA_JQ 0x1201Cu
#define KZQ6X_FLA_CLOCK 0x00000001u
#define KZQ6X_FLA_SELECT 0x00000002u
#define KZQ6X_FLA_DATA_IN 0x00000004u
#define KZQ6X_FLA_DATA_OUT 0x00000008u
#define KZQ6X_FLA_REQUEST 0x00000010u
#define KZQ6X_FLA_GRANT 0x00000020u
#define KZQ6X_FLA_BUSY 0x40000000u
#define KZQ6X_FLA_ERASE 0x80000000u
#define KZQ6X_FLA_SECURED_SIZE_SHIFT 17
#define KZQ6X_FLOP 0x0103Cu
#define KZQ6X_FLOP_4K_SECTORS 0x00010000u
#define KZQ6X_FLOP_NON_SST 0x00040000u
#define KZQ6X_FLASH_SIZE_ZV20 0x05BBCu
#define KZQ6X_FLASH_SIZE_JQ80 0x05BFCu
#define KZQ6X_FLASH_SIZE_FULL 0x00002000u
#define KZQ6X_FLASH_SIZE_PRESENT 0x00002700u
#define KZQ6X_FLASH_ID_JQ 0x12068u
#define KZQ6X_FLSW_CONTROL 0x12048u
#define KZQ6X_FLSW_DATA 0x1204Cu
#define KZQ6X_FLSW_COUNT 0x12050u

/* The flash window of the newer parts follows the 128-KiB register window. */
#define KZQ6X_FLASH_AFTER_REGISTERS 0x20000u
/* Flash byte o is reached through the I/O-port window at 0x80000 + o. */
#define KZQ6X_FLASH_IO_WINDOW 0x80000u
/* The length the first mapping of a flash window asks for. */
#define KZQ6X_FLASH_PROBE_LENGTH 0x5555u
/* The chipset flash controller's register window. */
#define KZQ6X_CHIPSET_FLASH_WINDOW 160u
#define KZQ6X_CHIPSET_FLASH_IN_MAC 0xE000u

/* Pseudo flash IDs. */
#define KZQ6X_FLASH_ID_NONE 0xFFFFu
#define KZQ6X_FLASH_ID_CHIPSET 0xA086u
#define KZQ6X_FLASH_ID_PROTECTED 0xFAFAu

/* Codes of the flash that the other headers do not name. */
#define KZQ6X_FLASH_ID_UNKNOWN 0x086A200Eu
#define KZQ6X_FLASH_WRITE_FAILED 0xC86A2051u
#define KZQ6X_FLASH_READ_FAILED 0xC86A2052u
#define KZQ6X_FLASH_IMAGE_BAD 0xC86A2010u

/* ---- Detection, mapping and identification ---- */
ZEL_API STATUS_CODE _ZelKzq6xDetectFlash(ADAPTER_HANDLE handle, const ZEL_DEVICE *device);
ZEL_API STATUS_CODE _ZelKzq6xMapAndIdFlash(ADAPTER_HANDLE handle);
/* 1 when the port has a flash window by its MAC type's rule (what the
 * detection would place), whether or not a chip was identified behind it;
 * the adapter's flash record stays as it is. */
ZEL_API u8 _ZelKzq6xHasFlashWindow(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashChipId(ADAPTER_HANDLE handle, u16 *id);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashInfoStructure(ADAPTER_HANDLE handle, void *destination);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashAddress(ADAPTER_HANDLE handle, void **mapped_address, u64 *bus_address);
ZEL_API u32 _ZelKzq6xGetEepromFlashSize(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsEepromValid(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsBramilOnboardNvmFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetBramilFlashIdAndSize(ADAPTER_HANDLE handle, u32 *size, u16 *id);
ZEL_API STATUS_CODE _ZelKzq6xGetConfiguredBramilFlashIdAndSize(ADAPTER_HANDLE handle, u32 *size, u16 *id);
ZEL_API STATUS_CODE _ZelKzq6xFillAndCommitShadowRam(ADAPTER_HANDLE handle, u8 chip_erase, u8 sector_erase,
                                                    u32 sector_size, u8 non_sst);
ZEL_API STATUS_CODE _ZelKzq6xSetFlashOpcodesInRegisterSet(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetSerialCommandsFromRegisterSet(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelJQ40GetSecuredFlashId(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xSerialFlashDetectRegisters(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xFlswFlashDetectRegisters(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetFlashVerifyStartOffset(ADAPTER_HANDLE handle, const u8 *image, u32 image_size,
                                                       u32 *offset);
ZEL_API STATUS_CODE _ZelKzq6xForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 flags);

/* ---- Access and erase ---- */
ZEL_API STATUS_CODE _ZelKzq6xEnableFlashWrites(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xDisableFlashWrites(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xReadFlashIo8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelKzq6xReadFlashIo16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xReadFlashIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteFlashIo8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelKzq6xWriteFlashIo16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelKzq6xWriteFlashIo32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelKzq6xRegisterSetEraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xBramilEraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSolgraveEraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSolgraveWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                                     ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelZQ6xUpdateChecksumInImage(ADAPTER_HANDLE handle, u8 *image);
ZEL_API void _ZelKzq6xSerialFlashEnableBitInterface(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xSerialFlashDisableBitInterface(ADAPTER_HANDLE handle);

/* ---- Chipset LANs (codes 50-60) ---- */
ZEL_API STATUS_CODE _ZelYkh8ReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelYkh8ReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelYkh8ReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelYkh8WriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelYkh8WriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelYkh8WriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelYkh8EraseFlashImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkh8EraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
/* The software-sequencing driver of the chipset's flash controller. */
ZEL_API STATUS_CODE _ZelYkhFlashControlSSReadStatus(ADAPTER_HANDLE handle, u8 *status);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSWriteStatus(ADAPTER_HANDLE handle, u8 status);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSReadCtrl(ADAPTER_HANDLE handle, u32 *control);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSWriteCtrl(ADAPTER_HANDLE handle, u32 control);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSWriteOpcodeTypes(ADAPTER_HANDLE handle, u16 types);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSWriteOpcodeMenu(ADAPTER_HANDLE handle, const u8 *menu);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSInitCycle(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSCycle(ADAPTER_HANDLE handle, u32 polls);
ZEL_API STATUS_CODE _ZelYkhFlashControlGetFlashId(ADAPTER_HANDLE handle, u16 *id);
ZEL_API STATUS_CODE _ZelYkhFlashControlInitSwSeq(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhFlashControlWriteEnable(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhFlashControlWriteDisable(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSEraseRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSEraseFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSWriteData(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelYkhFlashControlSSReadData(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelYkhFlashSSTWriteEnable(ADAPTER_HANDLE handle);
ZEL_API void _ZelYkhSetSoftwareSequencing(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelYkhDetectFlashComponents(ADAPTER_HANDLE handle);

#ifdef __cplusplus
namespace zel::module0 {
/* The flash operations by name; null for another name. */
const Operation *FindFlashOperation(const char *name);
const char *FlashOperationName(ZEL_SLOT_FUNCTION function);
/* Clears what the module knows of the flash: identity, sizes, window. */
void ClearFlashIdentity(ADAPTER_STRUCTURE *adapter);
/* The open's flash steps: the chipset LAN's flash controller mapped for its
 * NVM before the shared code is set up; the flash registers, identification
 * and size when the flash is to be initialised (its identity cleared when
 * not); and the release's unmapping. */
STATUS_CODE MapChipsetFlashForNvm(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
void InitFlashAtOpen(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
void ReleaseFlash(ADAPTER_STRUCTURE *adapter);
/* The per-family flash operations of the JQ40 and JQ63 (found by name, so
 * the flash detection does not depend on them being part of the tree). */
void ApplyJqFlashFunctions(ADAPTER_STRUCTURE *adapter);
} // namespace zel::module0
#endif

#endif
