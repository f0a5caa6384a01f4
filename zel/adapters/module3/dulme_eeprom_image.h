/* EEPROM images of the 10-gigabit adapters: the MAC addresses and where the
 * EEPROM keeps them, carrying the adapter's addresses and firmware pointers
 * into a new image, and writing images (whole, word by word, into a buffer,
 * or keeping the protected configuration blocks). */
#ifndef ZEL_MODULE3_DULME_EEPROM_IMAGE_H
#define ZEL_MODULE3_DULME_EEPROM_IMAGE_H

#include "dulme.h"

struct dulme_nvm_protected_block;

#define DULME_FEATURE_NOT_SUPPORTED 0xC86A2026u
#define DULME_EEPROM_IMAGE_BAD 0xC86A200Bu
#define DULME_EEPROM_READ_FAILED 0xC86A2029u
#define DULME_CANNOT_MERGE_IMAGES 0xC86A2037u

STATUS_CODE _ZelIDulmeGetSerialMacAddressLocation(ADAPTER_HANDLE handle, const u16 *image, u32 image_words,
                                                  u32 *location);
STATUS_CODE _ZelIDulmeReadSerialMacAddress(ADAPTER_HANDLE handle, u8 *mac);
STATUS_CODE _ZelDulmeWriteSerialMacAddress(ADAPTER_HANDLE handle, u16 *image, u32 image_words, const u8 *mac);
STATUS_CODE _ZelDulmeReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac);
STATUS_CODE _ZelDulmeWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac);
STATUS_CODE _ZelIDulmeReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 kind, u8 *mac, u32 index);
STATUS_CODE _ZelDulmeWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 words);
STATUS_CODE _ZelDulmeWriteFirmwarePointersToImage(ADAPTER_HANDLE handle, u16 *image, u32 words);

STATUS_CODE _ZelDulmeWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing,
                                            u32 skip_firmware_pointers, void *previous);
STATUS_CODE _ZelDulmeWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing,
                                      void *previous);
STATUS_CODE _ZelDulmeWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing,
                                              u16 *buffer, u32 buffer_words);
STATUS_CODE _ZelDulmeWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 write,
                                                void *current, u32 kinds, void *list, u32 list_count);
STATUS_CODE _ZelDulmeFitProtectedBlocksToImage(ADAPTER_HANDLE handle, dulme_nvm_protected_block *list, u16 *count,
                                               u16 *image, u32 words);

#endif
