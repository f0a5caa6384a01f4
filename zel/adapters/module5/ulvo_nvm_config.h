/* The NVM configuration of a 40-gigabit adapter: the feature-configuration
 * area of the shadow RAM (in the device or an image held in memory, as
 * 4-byte entries), the firmware's NVM-configuration commands (feature
 * records and immediate fields, directly or under the OS driver's flash
 * ownership), the adaptive-NVM test, the alternate RAM and the part-number
 * string. */
#ifndef ULVO_NVM_CONFIG_H
#define ULVO_NVM_CONFIG_H

#include "zel_adapter.h"

/* The shadow-RAM word that points to the feature-configuration area. */
#define ULVO_SR_FEATURE_CONFIG_POINTER 0x49u
#define ULVO_ALT_RAM_ENTRIES 2048u

/* Entries of the area: `data` holds 4 bytes an entry (null asks for the
 * count only); `count` is the caller's capacity in, the entries out. */
ZEL_API STATUS_CODE _ZelUlvoReadNvmConfig(ADAPTER_HANDLE handle, u8 *data, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoReadNvmConfigFromBuffer(ADAPTER_HANDLE handle, const u16 *image, u32 image_words,
                                                    u8 *data, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoWriteNvmConfigToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 image_words, const u8 *data,
                                                   u32 count);
/* Not offered for this family: 0xC86A0003. */
ZEL_API STATUS_CODE _ZelUlvoWriteNvmConfig(ADAPTER_HANDLE handle);

/* The firmware's records: immediate fields (flag 1) or feature records. */
ZEL_API STATUS_CODE _ZelUlvoReadNvmConfiguration(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count,
                                                 u8 immediate);
ZEL_API STATUS_CODE _ZelUlvoWriteNvmConfiguration(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count, u8 immediate);
ZEL_API STATUS_CODE _ZelUlvoReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count);
ZEL_API STATUS_CODE _ZelUlvoReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count);
ZEL_API STATUS_CODE _ZelUlvoWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count);
ZEL_API STATUS_CODE _ZelUlvoWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count);
/* The same in driverless mode, under the flash ownership. */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadNvmConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count,
                                                    u8 immediate);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteNvmConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count,
                                                     u8 immediate);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size,
                                                             u16 *count);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size,
                                                           u16 *count);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count);

ZEL_API u8 _ZelUlvoIsAnvmSupported(ADAPTER_HANDLE handle);

/* The alternate RAM: 32-bit words by number. */
ZEL_API STATUS_CODE _ZelUlvoGetAltRamSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelUlvoReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value);
ZEL_API STATUS_CODE _ZelUlvoReadAltRam(ADAPTER_HANDLE handle, u32 address, u32 words, u8 *buffer);
ZEL_API STATUS_CODE _ZelUlvoWriteAltRam(ADAPTER_HANDLE handle, u32 address, u32 words, u8 *buffer);

/* The part-number string into a buffer of *size bytes. */
ZEL_API STATUS_CODE _ZelUlvoReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *size);

/* The operation-table rows of the above. */
ZEL_API void _ZelUlvoFillNvmConfigSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

#endif
