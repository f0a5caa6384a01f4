/* The NVM feature-configuration section and immediate fields of the
 * 10-gigabit adapters, the configuration blocks sent to the firmware, the
 * raw host-interface pass-through, and the base-driver flash offset and
 * verification. A feature record is 4 bytes: the ID word and the value
 * word, high byte first. */
#ifndef ZEL_MODULE3_DULME_NVM_FEATURES_H
#define ZEL_MODULE3_DULME_NVM_FEATURES_H

#include "dulme.h"
#include "zel_call_records.h"

STATUS_CODE _ZelDulmeReadNvmConfig(ADAPTER_HANDLE handle, u8 *records, u32 *count);
STATUS_CODE _ZelDulmeReadNvmConfigFromBuffer(ADAPTER_HANDLE handle, const u16 *image, u32 words, u8 *records,
                                             u32 *count);
STATUS_CODE _ZelDulmeWriteNvmConfigToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, const u8 *records,
                                            u32 count);
STATUS_CODE _ZelDulmePreserveFeatureConfig(ADAPTER_HANDLE handle, void *image, u32 words);
STATUS_CODE _ZelDulmeWriteNvmConfiguration(ADAPTER_HANDLE handle, const u8 *data, u32 length, u8 kind);
STATUS_CODE _ZelDulmeWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 length, u16 count);
STATUS_CODE _ZelDulmeWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 length, u16 count);
STATUS_CODE _ZelDulmeReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 kind, u8 *data, u16 length, u16 *count);
STATUS_CODE _ZelDulmeWriteNvmConfig(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 size);
STATUS_CODE _ZelWQ72SendHostInterfaceCommand(ADAPTER_HANDLE handle, void *buffer, u32 length);
STATUS_CODE _ZelDulmeGetFlashOffset(ADAPTER_HANDLE handle, u32 *offset);
STATUS_CODE _ZelDulmeBaseDriverVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 size,
                                           u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);

#endif
