/* The gigabit module's EEPROM operations: detection and size, word and run
 * access, checksum and size word; whole images, MAC addresses per LAN port,
 * versions, ETrack ID and manageability CRCs; and the names the filler finds
 * them by. */
#ifndef ZEL_MODULE0_KZQ6X_EEPROM_H
#define ZEL_MODULE0_KZQ6X_EEPROM_H

#include "kzq6x_adapter.h"
#include "zel_eeprom_calls.h"

/* A locked size word the firmware did not rewrite in time. */
#define ZEL_EEPROM_SIZE_WRITE_FAILED 0xC86A201Du

/* Detection and word access. */
ZEL_API s32 _ZelKzq6xInitNvmParams(ADAPTER_STRUCTURE *adapter);
ZEL_API void _ZelKzq6xUpdateEepromRegister(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xReloadEeprom(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xGetEepromSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelKzq6xManuallyDetectEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelKzq6xReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer);
ZEL_API STATUS_CODE _ZelKzq6xCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum);
ZEL_API STATUS_CODE _ZelKzq6xValidateEepromChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xUpdateEepromChecksum(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsEepromSizeWordReadOnly(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xCalculateEepromSizeWordEx(ADAPTER_HANDLE handle, u16 *value, u16 *image, u32 words);
/* The size word the part needs, from the part itself (slot of codes 13 to 20). */
ZEL_API STATUS_CODE _ZelKzq6xCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *changed);
ZEL_API STATUS_CODE _ZelKzq6xVerifyEepromSizeWord(ADAPTER_HANDLE handle);
/* The locked size word of ZV11 (through the firmware patch) and the erase. */
ZEL_API STATUS_CODE _ZelKZV11WriteWord12h(ADAPTER_HANDLE handle, u16 value, u32 eeprom_size);
ZEL_API STATUS_CODE _ZelKZV11EraseEepromImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGenericCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *value);
ZEL_API STATUS_CODE _ZelKzq6xGenericUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *changed);
ZEL_API STATUS_CODE _ZelKzq6xGenericVerifyEepromSizeWord(ADAPTER_HANDLE handle);

/* Images, MAC addresses, versions, ETrack ID, manageability CRCs. */
ZEL_API STATUS_CODE _ZelKzq6xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac,
                                              void *current);
ZEL_API STATUS_CODE _ZelKzv2xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac,
                                              void *current);
ZEL_API STATUS_CODE _ZelKzq6xWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 write,
                                                        void *current, u32 mask, void *blocks, u32 count);
ZEL_API STATUS_CODE _ZelKzq6xWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac,
                                                      u16 *buffer, u32 buffer_words);
ZEL_API STATUS_CODE _ZelZQ6xWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 words);
ZEL_API STATUS_CODE _ZelKzq6xReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac);
ZEL_API STATUS_CODE _ZelKzq6xWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac);
ZEL_API STATUS_CODE _ZelKZV20ReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac);
ZEL_API STATUS_CODE _ZelKZV20WriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac);
ZEL_API u32 _ZelKzq6xGetLanPort(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetEepromVersion(ADAPTER_HANDLE handle, char *text);
ZEL_API STATUS_CODE _ZelKzq6xReadETrackId(ADAPTER_HANDLE handle, u32 *etrack_id);
ZEL_API STATUS_CODE _ZelKzq6xWriteETrackId(ADAPTER_HANDLE handle, u32 etrack_id);
ZEL_API STATUS_CODE _ZelKzq6xEvaluateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 update);
ZEL_API u32 _ZelKzq6xGetAsfEepromSupport(ADAPTER_HANDLE handle, void *pointer, u32 argument);

#ifdef __cplusplus
namespace zel::module0 {
/* The EEPROM operations by the names the filler gives them; null for another name. */
const Operation *FindEepromOperation(const char *name);
/* The name of one of the EEPROM operations; null for another function. */
const char *EepromOperationName(ZEL_SLOT_FUNCTION function);
} // namespace zel::module0
#endif

#endif
