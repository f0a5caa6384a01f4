/* A blank 40-gigabit flash as the host reads it: the valid shadow-RAM bank
 * (byte 0 or 0x10000), the sections (0 to 33) that its pointer words name,
 * and the shadow-RAM checksum over the raw flash. */
#ifndef ULVO_BLANK_FLASH_H
#define ULVO_BLANK_FLASH_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelUlvoBlankFlashGetShadowRamPointer(ADAPTER_HANDLE handle, u32 *bank);
ZEL_API STATUS_CODE _ZelUlvoGetFlashSectionPointerOffset(ADAPTER_HANDLE handle, u32 section, u32 *word);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashIsSectionInShadowRam(ADAPTER_HANDLE handle, u16 pointer, u32 *sectors);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashGetSectionPointer(ADAPTER_HANDLE handle, u32 section, u32 *offset);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashCalculateChecksum(ADAPTER_HANDLE handle, u16 *checksum);
/* A whole 4 KB sector erased and written again with the sector writer of the
 * part: the byte-write registers below MAC type 0x50002, the SPI controller
 * from there on. */
ZEL_API STATUS_CODE UlvoBlankFlashReplaceSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data);
/* Writes into the flash's sectors (the checksum left to the caller): an
 * immediate field of the area word 78 points to, and an address by type. */
ZEL_API STATUS_CODE _ZelUlvoBlankFlashWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *address,
                                                             u32 index);

#endif
