// The NVM's feature-configuration section and immediate fields on the
// 10-gigabit adapters: reading the section's records from the device or an
// image, writing records into an image, carrying the device's values into a
// new image, sending configuration blocks to the firmware (0x3A), patching
// one immediate field, the raw host-interface pass-through and the flash
// offset of the base-driver path.
#include <string.h>

#include <algorithm>
#include <vector>

#include "dulme_adapter.h"
#include "dulme_nvm_features.h"
#include "netdriver.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kDulmeNvmFeaturesNvm = 0x40000;
constexpr u32 kSectionWord = 0x49, kImmediateWord = 0x4E;
constexpr u32 kRam = 0x15800, kRamBytes = 1792, kDulmeNvmFeaturesHeader = 12;
constexpr u8 kConfigurationWrite = 0x3A;
[[maybe_unused]] constexpr STATUS_CODE kDulmeNvmFeaturesNoMemory = 0xC86A2013u, kImageBad = 0xC86A2010u, kRefused = 0xC86A2051u,
                      kHostInterfaceFailed = 0xC86A1010u;

// Where the words come from: the device's NVM or an image in memory.
struct Words {
    ADAPTER_HANDLE handle;
    const u16 *image;
    u32 size;

    STATUS_CODE Read(u32 word, u16 *value) const
    {
        if (!image)
            return ZelReadEeprom16(handle, word, value);
        if (word >= size)
            return kImageBad;
        *value = image[word];
        return ZEL_SUCCESS;
    }
};

// The section's first word (its length word).
STATUS_CODE Locate(const Words &words, u32 *start)
{
    u16 pointer = 0;
    const STATUS_CODE status = words.Read(kSectionWord, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    if ((pointer & 0x7FFF) == 0x7FFF)
        return ZEL_FEATURE_NOT_ENABLED;
    *start = (pointer & 0x8000) ? (u32)(pointer & 0x7FFF) * 2048 : pointer;
    if (words.image && *start >= words.size)
        return kImageBad;
    return ZEL_SUCCESS;
}

STATUS_CODE ReadRecords(const Words &words, u8 *records, u32 *count, const char *none)
{
    u32 start = 0;
    STATUS_CODE status = Locate(words, &start);
    if (status != ZEL_SUCCESS)
        return status;
    u16 length = 0;
    status = words.Read(start, &length);
    if (status != ZEL_SUCCESS)
        return status;
    if (length < 2) {
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "%s", none);
        return ZEL_FEATURE_NOT_ENABLED;
    }
    if (!records || !count || *count < length / 2u) {
        if (count)
            *count = length / 2u;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (words.image && (u64)start + length + 1 > words.size)
        return kImageBad;
    std::vector<u16> body(length);
    if (words.image)
        memcpy(body.data(), words.image + start + 1, length * sizeof(u16));
    else if ((status = ZelReadEepromBuffer16(words.handle, start + 1, length, body.data())) != ZEL_SUCCESS)
        return status;
    u32 found = 0;
    for (u32 i = 0; i + 1 < length && body[i] != 0xFFFF; i += 2, found++) {
        u8 *record = records + 4 * found;
        record[0] = (u8)(body[i] >> 8);
        record[1] = (u8)body[i];
        record[2] = (u8)(body[i + 1] >> 8);
        record[3] = (u8)body[i + 1];
    }
    *count = found;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeReadNvmConfig(ADAPTER_HANDLE handle, u8 *records, u32 *count)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmeReadNvmConfig\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ReadRecords({handle, nullptr, 0}, records, count, "No preservation of Feature Configuration on device.\n");
}

STATUS_CODE _ZelDulmeReadNvmConfigFromBuffer(ADAPTER_HANDLE handle, const u16 *image, u32 words, u8 *records,
                                             u32 *count)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmeReadNvmConfigFromBuffer\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    return ReadRecords({handle, image, words}, records, count,
                       "No preservation of Feature Configuration in the image.\n");
}

STATUS_CODE _ZelDulmeWriteNvmConfigToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, const u8 *records,
                                            u32 count)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmeWriteNvmConfigToBuffer\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || (count && !records))
        return ZEL_INVALID_PARAMETER;
    const Words source{handle, image, words};
    u32 start = 0;
    STATUS_CODE status = Locate(source, &start);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 length = image[start];
    if ((u64)start + (length & ~1u) + 1 > words)
        return kImageBad;
    // Records stop where the section ends: more records than it holds
    // would overwrite what follows it.
    count = std::min<u32>(count, length / 2u);
    for (u32 i = 0; i < count; i++) {
        const u8 *record = records + 4 * i;
        image[start + 1 + 2 * i] = (u16)(record[0] << 8 | record[1]);
        image[start + 2 + 2 * i] = (u16)(record[2] << 8 | record[3]);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmePreserveFeatureConfig(ADAPTER_HANDLE handle, void *image_bytes, u32 words)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmePreserveFeatureConfig\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 *image = static_cast<u16 *>(image_bytes);
    // The record counts first, then the records.
    auto read = [&](bool device, std::vector<u8> *records, u32 *count) {
        *count = 0;
        STATUS_CODE status = device ? _ZelDulmeReadNvmConfig(handle, nullptr, count)
                                    : _ZelDulmeReadNvmConfigFromBuffer(handle, image, words, nullptr, count);
        if (status != ZEL_NOT_ENOUGH_SPACE)
            return status;
        records->assign(4 * (size_t)*count + 4, 0);
        return device ? _ZelDulmeReadNvmConfig(handle, records->data(), count)
                      : _ZelDulmeReadNvmConfigFromBuffer(handle, image, words, records->data(), count);
    };
    std::vector<u8> device, fresh;
    u32 device_count = 0, fresh_count = 0;
    STATUS_CODE status = read(true, &device, &device_count);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Error: Cannot read ANVM Feature Configuration from device.\n");
        return status;
    }
    status = read(false, &fresh, &fresh_count);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Error: Cannot read ANVM Feature Configuration from image.\n");
        return status;
    }
    for (u32 d = 0; d < device_count; d++) {
        const u8 *from = &device[4 * d];
        for (u32 f = 0; f < fresh_count; f++) {
            u8 *to = &fresh[4 * f];
            if (to[0] == from[0] && to[1] == from[1]) {
                to[2] = from[2];
                to[3] = from[3];
                break;
            }
        }
    }
    status = _ZelDulmeWriteNvmConfigToBuffer(handle, image, words, fresh.data(), fresh_count);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Error: Feature Configuration preservation failed.\n");
    return status;
}

STATUS_CODE _ZelDulmeWriteNvmConfiguration(ADAPTER_HANDLE handle, const u8 *data, u32 length, u8 kind)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmeWriteNvmConfiguration\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data && length)
        return ZEL_INVALID_PARAMETER;
    // The block is 2048 bytes, but only the caller's bytes are sent, and
    // never past the 1792 bytes of the host-interface RAM (what follows it
    // is the interface's control register).
    u8 block[kRamBytes];
    memset(block, 0, sizeof(block));
    const u32 sent = std::min(length, kRamBytes - kDulmeNvmFeaturesHeader);
    block[0] = kConfigurationWrite;
    block[1] = (u8)((length + kDulmeNvmFeaturesHeader) >> 8);
    block[2] = (u8)(length + kDulmeNvmFeaturesHeader);
    block[3] = 0xFF;
    block[4] = kind;
    block[8] = (u8)(length >> 8);
    block[9] = (u8)length;
    if (sent)
        memcpy(block + kDulmeNvmFeaturesHeader, data, sent);
    for (u32 at = kDulmeNvmFeaturesHeader; at < kDulmeNvmFeaturesHeader + ((sent + 3) & ~3u); at += 4) {
        u32 dword = 0;
        memcpy(&dword, block + at, 4);
        ZelWriteMacRegister32(adapter, kRam + at, dword);
    }
    u32 command[kDulmeNvmFeaturesHeader / 4];
    memcpy(command, block, kDulmeNvmFeaturesHeader);
    u8 status = 0;
    if (dulme_host_interface_command(HwOf(adapter), command, kDulmeNvmFeaturesHeader, 500, false) != DULME_OK ||
        dulme_get_hi_status(HwOf(adapter), &status) != DULME_OK) {
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Failed to write byte 0x%X, breaking!\n", 0);
        return kRefused;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 length, u16)
{
    return _ZelDulmeWriteNvmConfiguration(handle, data, length, 1);
}

STATUS_CODE _ZelDulmeWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 length, u16)
{
    return _ZelDulmeWriteNvmConfiguration(handle, data, length, 0);
}

STATUS_CODE _ZelDulmeReadNvmFeatureConfig(ADAPTER_HANDLE, u32, u8 *, u16, u16 *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelDulmeWriteNvmConfig(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelDulmeWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 size)
{
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Entering _ZelDulmeWriteImmediateField\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const Words words{handle, image, size};
    u16 pointer = 0, length = 0;
    STATUS_CODE status = words.Read(kImmediateWord, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    if (pointer == 0x7FFF || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "ERROR: Invalid Immediate Field module pointer\n");
        return ZEL_NOT_SUPPORTED_IN_MODE;
    }
    status = words.Read(pointer, &length);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 at = 1; at < length; at += 2) {
        u16 field = 0;
        status = words.Read(pointer + at, &field);
        if (status != ZEL_SUCCESS)
            return status;
        if (field != id)
            continue;
        const u32 target = pointer + at + 1;
        if (!image)
            return ZelWriteEeprom16(handle, target, value);
        if (target >= size)
            return kImageBad;
        image[target] = value;
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "ERROR: Did not found requested Immediate Field ID (0x%X)\n", id);
    return ZEL_NOT_SUPPORTED_IN_MODE;
}

STATUS_CODE _ZelWQ72SendHostInterfaceCommand(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    const s32 status = dulme_host_interface_command(HwOf(adapter), static_cast<u32 *>(buffer), length, 500, false);
    if (status == DULME_OK)
        return ZEL_SUCCESS;
    const STATUS_CODE result = status == DULME_ERR_BAD_ARGUMENT ? ZEL_INVALID_PARAMETER : kHostInterfaceFailed;
    ZelMaskedDebugPrint(kDulmeNvmFeaturesNvm, "Host Interface command sending failure: %s\n", ZelGetStatusCodeDescription(result));
    return result;
}

STATUS_CODE _ZelDulmeGetFlashOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    *offset = 0x20000;
    return ZEL_SUCCESS;
}

// The flash-verification slot's shape around the OS driver's verification,
// which compares the whole flash window from its first byte: an image is
// checked from offset 0 only.
STATUS_CODE _ZelDulmeBaseDriverVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 size,
                                           u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (start_offset != 0)
        return ZEL_INVALID_PARAMETER;
    return _ZelBaseDriverVerifyFlash(handle, image, size, mismatch_offset, progress);
}
