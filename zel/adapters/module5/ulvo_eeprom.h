/* The shadow RAM of a 40-gigabit adapter (the access layer's EEPROM): its
 * words through the firmware, the shadow-RAM registers or the OS network
 * driver, ownership, the checksum, versions, ETrack ID and pointer words. */
#ifndef ULVO_EEPROM_H
#define ULVO_EEPROM_H

#include "zel_adapter.h"

/* Shadow-RAM words with fixed roles beside those of the NVM layer. */
#define ULVO_SR_MAP_VERSION_LOW 33u
#define ULVO_SR_MAP_VERSION_HIGH 34u
#define ULVO_SR_NVM_MAP_VERSION 41u
#define ULVO_SR_NVM_SECOND_VERSION 43u
#define ULVO_SR_ORIGINAL_ETRACK_WORD 52u
#define ULVO_SR_MAP_VERSION_EXTENDED 0xFAFAu
/* The flash module of the NVM bank. */
#define ULVO_MODULE_NVM_BANK 14u

ZEL_API STATUS_CODE _ZelUlvoGetShadowRamSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API u32 _ZelUlvoGetFlashProgrammingMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 write);
ZEL_API STATUS_CODE _ZelUlvoReleaseFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 write);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReleaseFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReadShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer);
ZEL_API STATUS_CODE _ZelUlvoWriteShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 value);
ZEL_API STATUS_CODE _ZelUlvoWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values);
/* Words through the firmware's NVM updates in chunks of 2048 (no range
 * check); a refused chunk goes word by word, passing over read-only words
 * and, with a current image (indexed from word 0), the words it holds. */
ZEL_API STATUS_CODE UlvoWriteShadowRamChunks(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values,
                                             const u16 *current);
/* The words of a chunk: 4096 bytes. */
#define ULVO_SHADOW_RAM_CHUNK_WORDS 2048u
/* A chunk buffer from the heap (null when refused), freed with ZelFreeMemory,
 * and the same chunked write over it, for a caller that takes the buffer
 * before anything else is done. */
ZEL_API u16 *UlvoAllocateShadowRamChunk(void);
ZEL_API STATUS_CODE UlvoWriteShadowRamChunksIn(ADAPTER_HANDLE handle, u16 *chunk, u32 first, u32 count,
                                               const u16 *values, const u16 *current);
ZEL_API STATUS_CODE _ZelUlvoSrRegWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count,
                                                        const u16 *values);
ZEL_API STATUS_CODE _ZelUlvoWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u8 pointer, u32 offset,
                                                       u32 length);
ZEL_API STATUS_CODE _ZelUlvoCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum);
ZEL_API STATUS_CODE _ZelUlvoVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle);
/* A word of the image when one is given, else of the device. */
ZEL_API STATUS_CODE _ZelUlvoReadWord(ADAPTER_HANDLE handle, u32 word, u16 *value, const u16 *image, u32 image_words);
ZEL_API STATUS_CODE _ZelUlvoGetNvmMapVersion(ADAPTER_HANDLE handle, u16 *map_version, u16 *second_version,
                                             const u16 *image, u32 image_words);
ZEL_API STATUS_CODE _ZelUlvoGetEepromVersion(ADAPTER_HANDLE handle, char *text);
ZEL_API STATUS_CODE _ZelUlvoGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text);
ZEL_API STATUS_CODE _ZelUlvoReadETrackId(ADAPTER_HANDLE handle, u32 *etrack);
ZEL_API STATUS_CODE _ZelUlvoWriteETrackId(ADAPTER_HANDLE handle, u32 etrack);
ZEL_API STATUS_CODE _ZelUlvoGetOriginalETrackIdOffset(u32 *offset);
ZEL_API u8 _ZelUlvoIsShadowRamWordAPointer(ADAPTER_HANDLE handle, u32 word);

/* Through the OS network driver (driverless mode). */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer,
                                                      u32 length);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count,
                                                             const u16 *values);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverUpdateSRChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverUpdateEepromChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverStopTransaction(ADAPTER_HANDLE handle, u32 module);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverGetDriverFeatures(ADAPTER_HANDLE handle, void *buffer, u32 *length);

#endif
