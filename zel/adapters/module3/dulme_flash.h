/* The 10-gigabit module's flash layout and register-level flash access: the
 * modules of the flash (support, signing, pointer words, offsets, sizes),
 * the programming mode, write enable, erases through the flash access
 * register, flash ownership and the firmware's flash-related states. */
#ifndef ZEL_MODULE3_DULME_FLASH_H
#define ZEL_MODULE3_DULME_FLASH_H

#include "dulme.h"

#define DULME_FLASH_POINTERS_CORRUPTED 0xC86A2038u
#define DULME_FLASH_WRITE_FAILED 0xC86A2051u
#define DULME_FLASH_ERASE_WHOLE_DEVICE 0xFFFFFFFFu

u8 _ZelWQ70IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
u8 _ZelWQ72IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
u8 _ZelWQ73IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
u8 _ZelDulmeIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelWQ70GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u32 *word);
STATUS_CODE _ZelWQ72GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u32 *word);
STATUS_CODE _ZelWQ70GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
STATUS_CODE _ZelWQ72GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
STATUS_CODE _ZelWQ70GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
STATUS_CODE _ZelWQ72GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
STATUS_CODE _ZelWQ70GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 image_bytes,
                                                 u32 *size);
u8 _ZelWQ72GetModuleId(u32 module);
u32 _ZelIDulmeGetEepromFlashSize(ADAPTER_HANDLE handle);
STATUS_CODE _ZelWQ70ReloadPhyImage(ADAPTER_HANDLE handle);
u32 _ZelWQ72GetFlashProgrammingMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeEnableFlashWrites(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeDisableFlashWrites(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeRegisterSetEraseFlash(ADAPTER_HANDLE handle, u32 sector);
STATUS_CODE _ZelDulmeRegisterSetEraseFlashImage(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeRegisterSetEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
STATUS_CODE _ZelZV59AcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing);
STATUS_CODE _ZelZV59ReleaseFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelWQ70AcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing);
STATUS_CODE _ZelWQ70ReleaseFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelWQ70GetFlashVerifyStartOffset(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 *offset);
STATUS_CODE _ZelDulmeGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode);
STATUS_CODE _ZelWQ72GetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status);

/* The bit-banged serial interface on the flash access register; opening
 * takes flash ownership (a family without it counts as taken) and waits for
 * the grant, closing gives both back. */
void _ZelDulmeSetFlashDetectRegisters(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelDulmeOpenSerialFlash(ADAPTER_HANDLE handle);
void _ZelDulmeSerialFlashEnableBitInterface(ADAPTER_HANDLE handle);
void _ZelDulmeSerialFlashDisableBitInterface(ADAPTER_HANDLE handle);

/* Mapping and identification of the flash (run by every flash query and the
 * full open), the firmware's secured flash ID, the opcode register, and the
 * queries on the flash information record. */
STATUS_CODE _ZelDulmeMapAndIdFlash(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelWQ72GetSecuredFlashId(ADAPTER_HANDLE handle);
void _ZelDulmeSetFlashOpcodesInRegisterSet(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelDulmeGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
STATUS_CODE _ZelDulmeGetFlashChipId(ADAPTER_HANDLE handle, u16 *id);
STATUS_CODE _ZelDulmeGetFlashInfoStructure(ADAPTER_HANDLE handle, void *out);
STATUS_CODE _ZelDulmeGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical);
STATUS_CODE _ZelWQ72GetFirmwareVersion(ADAPTER_HANDLE handle, char *text);
STATUS_CODE _ZelDulmeGetFirmwareVersion(ADAPTER_HANDLE handle, char *text);

/* Installs the WQ72 family's flash-module queries (WQ73 variants on the
 * embedded MACs). Stand-in: only the module-query slots so far; the flash
 * image operations through the firmware join it with their own work. */
void _ZelWQ72InitFlashFunctions(ADAPTER_STRUCTURE *adapter);

#endif
