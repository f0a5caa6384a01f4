/* Public calls on an adapter's EEPROM (or the shadow RAM that stands in for
 * it), its image checksum, size word and manageability CRCs, MAC addresses,
 * part number, ETrack ID and versions, the NVM fields of the newer families,
 * and the OTP memory; and the word-access, CRC and size-probe helpers that
 * family modules share. Offsets and counts are in 16-bit words. */
#ifndef ZEL_EEPROM_CALLS_H
#define ZEL_EEPROM_CALLS_H

#include "zel_adapter.h"

#define ZEL_EEPROM_INDEX_BAD 0xC86A200Au
#define ZEL_EEPROM_SIZE_BAD 0xC86A201Bu
#define ZEL_EEPROM_READ_FAILED 0xC86A2029u
#define ZEL_MANAGEABILITY_CRC_FAILED 0xC86A202Au
#define ZEL_ASF1_CRC_BAD 0xC86A202Bu
#define ZEL_ASF2_CHECKSUM_BAD 0xC86A202Cu
#define ZEL_MANAGEABILITY_CRC_BAD 0xC86A202Du
#define ZEL_FIRMWARE_CRC_BAD 0xC86A2042u
#define ZEL_OTP_CANNOT_UPDATE 0xC86A1008u
#define ZEL_OTP_ACCESS_FAILED 0xC86A1009u

/* What an adapter's OTP looks like, filled by ZelInitializeOtp. */
typedef struct _OTP_INFORMATION {
    u16 AccessUnitSizeInBytes;
    u16 SizeInAccessUnits;
    u8 AccessUnitsPerLockBit;
    u32 OneBitWriteTimeoutUs;
} OTP_INFORMATION;

/* ---- EEPROM words, buffers and images ---- */
ZEL_API STATUS_CODE ZelReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelReadEepromBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer);
ZEL_API STATUS_CODE ZelWriteEeprom16(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, const u16 *buffer);
ZEL_API STATUS_CODE ZelGetEepromSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API EEPROM_INFO *ZelGetEepromInfo(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelManuallyDetectEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelEraseEepromImage(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option, void *argument);
ZEL_API STATUS_CODE ZelWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option,
                                                  void *current, u32 mask, void *blocks, u32 count);
ZEL_API STATUS_CODE ZelWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option,
                                              u32 argument, void *pointer);
ZEL_API STATUS_CODE ZelWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option,
                                                u16 *buffer, u32 buffer_words);
ZEL_API u8 ZelIsEepromWordPointer(ADAPTER_HANDLE handle, u32 offset);

/* ---- Checksum, size word and manageability CRCs ---- */
ZEL_API STATUS_CODE ZelUpdateEepromChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelValidateEepromChecksum(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum);
ZEL_API STATUS_CODE ZelUpdateEepromChecksumAndCrc(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelUpdateChecksumInImage(ADAPTER_HANDLE handle, u8 *image);
ZEL_API STATUS_CODE ZelCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *value);
ZEL_API STATUS_CODE ZelUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *changed);
ZEL_API STATUS_CODE ZelVerifyEepromSizeWord(ADAPTER_HANDLE handle);
ZEL_API u8 ZelIsEepromSizeWordReadOnly(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelValidateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words);
ZEL_API STATUS_CODE ZelUpdateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words);
ZEL_API u32 ZelGetAsfEepromSupport(ADAPTER_HANDLE handle, void *pointer, u32 argument);

/* ---- MAC addresses, part number, ETrack ID, versions ---- */
ZEL_API STATUS_CODE ZelReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac);
ZEL_API STATUS_CODE ZelReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 port, u8 *mac);
ZEL_API STATUS_CODE ZelWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 port, const u8 *mac);
ZEL_API STATUS_CODE ZelReadMacAddressFromEepromByIndex(ADAPTER_HANDLE handle, u32 selector, u8 *mac, u32 index);
ZEL_API STATUS_CODE ZelWriteMacAddressToEepromByIndex(ADAPTER_HANDLE handle, u32 selector, const u8 *mac, u32 index);
ZEL_API STATUS_CODE ZelReadPartNumber(ADAPTER_HANDLE handle, u32 *part_number);
ZEL_API STATUS_CODE ZelReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelReadETrackId(ADAPTER_HANDLE handle, u32 *etrack_id);
ZEL_API STATUS_CODE ZelWriteETrackId(ADAPTER_HANDLE handle, u32 etrack_id);
ZEL_API STATUS_CODE ZelGetEepromVersion(ADAPTER_HANDLE handle, char *text);
ZEL_API STATUS_CODE ZelGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 words, char *text);
ZEL_API STATUS_CODE ZelGetNetlistVersion(ADAPTER_HANDLE handle, u16 *image, u32 words, char *text);

/* ---- NVM fields of the newer families ---- */
ZEL_API u8 ZelIsAnvmSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *returned);
ZEL_API STATUS_CODE ZelWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 option);
ZEL_API STATUS_CODE ZelWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 option);
ZEL_API STATUS_CODE ZelReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *returned);

/* ---- OTP ---- */
ZEL_API STATUS_CODE ZelInitializeOtp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelIsOtpAvailable(ADAPTER_HANDLE handle, u8 *available);
ZEL_API STATUS_CODE ZelGetOtpSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelReadOtp(ADAPTER_HANDLE handle, u8 *data, u32 *size, u8 *lock_bits, u32 *lock_count);
ZEL_API STATUS_CODE ZelWriteOtp(ADAPTER_HANDLE handle, const u8 *data, u32 *size, const u8 *lock_bits,
                                u32 *lock_count);
ZEL_API STATUS_CODE ZelReadOtp32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelWriteOtp32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelGetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 *lock_bit);
ZEL_API STATUS_CODE ZelSetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 lock_bit);
ZEL_API STATUS_CODE ZelGetOtpProtectionStatus(ADAPTER_HANDLE handle, void *status);
ZEL_API STATUS_CODE ZelGetAvailableOtpSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelGetOtpInfoStructure(ADAPTER_HANDLE handle, OTP_INFORMATION *info);
ZEL_API STATUS_CODE ZelGetOtpVersion(ADAPTER_HANDLE handle, char *text);

/* ---- Helpers the family modules share ---- */
/* One word of an image, or of the device when the image is null. */
ZEL_API STATUS_CODE _ZelReadEepromBuffer16(ADAPTER_HANDLE handle, u32 index, u16 *image, u32 count, u16 *value);
ZEL_API STATUS_CODE _ZelWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 index, u16 *image, u32 count, u16 value);
/* A MAC address in the three words from first, low byte first: read (nothing
 * stored unless all three read) and written (all three written, the first
 * failure answered). */
ZEL_API STATUS_CODE _ZelReadEepromMacWords(ADAPTER_HANDLE handle, u32 first, u8 *mac);
ZEL_API STATUS_CODE _ZelWriteEepromMacWords(ADAPTER_HANDLE handle, u32 first, const u8 *mac);
/* CRC-8, polynomial 0x07, initial value 0, of a run of bytes. */
ZEL_API u8 _ZelCrc8(u8 crc, const u8 *bytes, u32 count);
ZEL_API STATUS_CODE _ZelCalculateEepromFwCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 start, u8 *crc,
                                             u16 *crc_index);
ZEL_API STATUS_CODE _ZelEvaluateEepromFwCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 start, u8 write);
ZEL_API STATUS_CODE _ZelCalculateEepromSidebandCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 pointer_index,
                                                   u8 *crc, u16 *section_start);
ZEL_API STATUS_CODE _ZelEvaluateEepromSidebandCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 pointer_index,
                                                  u8 write);
ZEL_API STATUS_CODE _ZelCalculateEepromAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 pointer_index,
                                               u8 *crc, u16 *section_start);
ZEL_API STATUS_CODE _ZelEvaluateEepromAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 pointer_index,
                                              u8 write);
ZEL_API STATUS_CODE _ZelCalculateEepromAsf2Checksum(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 section_start,
                                                    u16 *checksum);
ZEL_API STATUS_CODE _ZelEvaluateEepromAsf2Checksum(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 write);
ZEL_API STATUS_CODE _ZelCalculateEepromAsf1Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 start_byte, u8 *crc);
ZEL_API STATUS_CODE _ZelEvaluateEepromAsf1Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 crc_index,
                                              u32 start_byte, u8 write);
/* Probes the size of an EEPROM that ignores the address bits above its size. */
ZEL_API void _ZelGenericDetectEepromSize(ADAPTER_HANDLE handle, u32 *size);

#endif
