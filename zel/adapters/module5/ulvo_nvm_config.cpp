// The NVM configuration of a 40-gigabit adapter: the feature-configuration
// area in the device's shadow RAM and in an image, the firmware's feature
// records and immediate fields, the adaptive-NVM test, the alternate RAM and
// the part-number string.
#include <stdlib.h>

#include <initializer_list>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_glue.h"
#include "ulvo_nvm_config.h"
#include "zel_debug.h"
#include "eeprom_slots.h"
#include "function_table.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kErrors = 0x80000;
constexpr STATUS_CODE kNoArea = ZEL_FEATURE_NOT_ENABLED, kTooSmall = ZEL_NOT_ENOUGH_SPACE;
constexpr STATUS_CODE kPastImage = 0xC86A2010u, kRefused = 0xC86A0A02u, kReadFailed = 0xC86A2029u;
constexpr STATUS_CODE kAltReadFailed = 0xC86A2040u, kAltWriteFailed = 0xC86A2041u;
constexpr u32 kNoSecondAddress = 0xFFFFFFFFu;

// The area's first word (its length word) from the pointer word, or false
// when there is none.
bool AreaStart(u16 pointer, u32 *start)
{
    if ((pointer & 0x7FFF) == 0x7FFF)
        return false;
    *start = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 2048 : pointer;
    return true;
}

// Entry k from the two words after it, each high byte first.
void Unpack(u16 first, u16 second, u8 *entry)
{
    entry[0] = (u8)(first >> 8);
    entry[1] = (u8)first;
    entry[2] = (u8)(second >> 8);
    entry[3] = (u8)second;
}

u16 PackWord(const u8 *bytes)
{
    return (u16)(bytes[0] << 8 | bytes[1]);
}

// A firmware NVM-configuration command under the tools queue or, through
// the OS driver, under the flash ownership.
// The module's commands travel on the tools queue, taken for each: the
// queue's failure, else `failed` when the command was refused.
template <typename Send> STATUS_CODE UnderToolsQueue(ADAPTER_HANDLE handle, Send &&send, STATUS_CODE failed = kRefused)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    const s32 status = send(hw);
    // A queue that could not be given back stays armed for nobody: that is
    // the answer of a command that was carried.
    const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle);
    return status != ULVO_SUCCESS ? failed : given;
}

template <typename Send> STATUS_CODE UnderFlashOwnership(ADAPTER_HANDLE handle, u8 write, Send &&send)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE taken = _ZelUlvoBaseDriverAcquireFlashOwnership(handle, write);
    if (taken != ZEL_SUCCESS)
        return taken;
    const s32 status = send(hw);
    _ZelUlvoBaseDriverReleaseFlashOwnership(handle);
    return status == ULVO_SUCCESS ? ZEL_SUCCESS : kRefused;
}

u8 ReadFlags(u32 field, u8 immediate)
{
    return (u8)((immediate ? 0x2 : 0) | (field == 0 ? 0x1 : 0));
}

} // namespace

STATUS_CODE _ZelUlvoReadNvmConfig(ADAPTER_HANDLE handle, u8 *data, u32 *count)
{
    if (!count)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, ULVO_SR_FEATURE_CONFIG_POINTER, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    u32 start = 0;
    if (!AreaStart(pointer, &start)) {
        *count = 0;
        return kNoArea;
    }
    u16 length = 0;
    if ((status = ZelReadEeprom16(handle, start, &length)) != ZEL_SUCCESS)
        return status;
    const u32 entries = length / 2u;
    if (!data) {
        *count = entries;
        return ZEL_SUCCESS;
    }
    if (*count < entries) {
        *count = entries;
        return kTooSmall;
    }
    if (!length) {
        *count = 0;
        return ZEL_SUCCESS;
    }
    u16 *words = static_cast<u16 *>(ZelAllocateMemory(2u * length));
    if (!words)
        return kTooSmall;
    status = ZelReadEepromBuffer16(handle, start + 1, length, words);
    if (status == ZEL_SUCCESS) {
        for (u32 k = 0; k < entries; k++)
            Unpack(words[2 * k], words[2 * k + 1], data + 4 * k);
        *count = entries;
    }
    ZelFreeMemory(words);
    return status;
}

STATUS_CODE _ZelUlvoReadNvmConfigFromBuffer(ADAPTER_HANDLE handle, const u16 *image, u32 image_words, u8 *data,
                                            u32 *count)
{
    (void)handle;
    if (!image || !count)
        return ZEL_INVALID_PARAMETER;
    // An image too short to hold the pointer word is cut short like one
    // whose area lies past its end: "no area" is a pointer word that says so.
    u32 start = 0;
    if (ULVO_SR_FEATURE_CONFIG_POINTER >= image_words) {
        *count = 0;
        return kPastImage;
    }
    if (!AreaStart(image[ULVO_SR_FEATURE_CONFIG_POINTER], &start)) {
        *count = 0;
        return kNoArea;
    }
    if (start >= image_words) {
        *count = 0;
        return kPastImage;
    }
    const u32 length = image[start], entries = length / 2;
    if (!data || length < 2) {
        *count = entries;
        return ZEL_SUCCESS;
    }
    if (*count < entries) {
        *count = entries;
        return kTooSmall;
    }
    u32 unpacked = 0;
    for (; unpacked < entries; unpacked++) {
        const u64 second = (u64)start + 2 + 2 * unpacked;
        if (second >= image_words)
            break;
        Unpack(image[second - 1], image[second], data + 4 * unpacked);
    }
    *count = unpacked;
    return unpacked == entries ? ZEL_SUCCESS : kPastImage;
}

STATUS_CODE _ZelUlvoWriteNvmConfigToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 image_words, const u8 *data,
                                           u32 count)
{
    (void)handle;
    if (!image || (!data && count))
        return ZEL_INVALID_PARAMETER;
    u32 start = 0;
    if (ULVO_SR_FEATURE_CONFIG_POINTER >= image_words)
        return kPastImage;
    if (!AreaStart(image[ULVO_SR_FEATURE_CONFIG_POINTER], &start))
        return kNoArea;
    if (start >= image_words)
        return kPastImage;
    if (image[start] / 2u < count)
        return ZEL_INVALID_PARAMETER;
    image[start] = (u16)(2 * count);
    for (u32 k = 0; k < count; k++) {
        const u64 second = (u64)start + 2 + 2 * k;
        if (second >= image_words)
            return kPastImage;
        image[second - 1] = PackWord(data + 4 * k);
        image[second] = PackWord(data + 4 * k + 2);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteNvmConfig(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoReadNvmConfiguration(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count,
                                         u8 immediate)
{
    return UnderToolsQueue(handle, [&](hw_40g *hw) {
        return ulvo_aq_read_nvm_config(hw, ReadFlags(field, immediate), field, data, size, count, nullptr);
    });
}

STATUS_CODE _ZelUlvoWriteNvmConfiguration(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count, u8 immediate)
{
    return UnderToolsQueue(handle, [&](hw_40g *hw) {
        return ulvo_aq_write_nvm_config(hw, immediate ? 0x2 : 0, data, size, count, nullptr);
    });
}

STATUS_CODE _ZelUlvoReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count)
{
    return _ZelUlvoReadNvmConfiguration(handle, field, data, size, count, 1);
}

STATUS_CODE _ZelUlvoReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count)
{
    return _ZelUlvoReadNvmConfiguration(handle, field, data, size, count, 0);
}

STATUS_CODE _ZelUlvoWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count)
{
    return _ZelUlvoWriteNvmConfiguration(handle, data, size, count, 1);
}

STATUS_CODE _ZelUlvoWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count)
{
    return _ZelUlvoWriteNvmConfiguration(handle, data, size, count, 0);
}

STATUS_CODE _ZelUlvoBaseDriverReadNvmConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count,
                                            u8 immediate)
{
    return UnderFlashOwnership(handle, 0, [&](hw_40g *hw) {
        return ulvo_aq_read_nvm_config(hw, ReadFlags(field, immediate), field, data, size, count, nullptr);
    });
}

STATUS_CODE _ZelUlvoBaseDriverWriteNvmConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count, u8 immediate)
{
    return UnderFlashOwnership(handle, 1, [&](hw_40g *hw) {
        return ulvo_aq_write_nvm_config(hw, immediate ? 0x2 : 0, data, size, count, nullptr);
    });
}

STATUS_CODE _ZelUlvoBaseDriverReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size,
                                                     u16 *count)
{
    return _ZelUlvoBaseDriverReadNvmConfig(handle, field, data, size, count, 1);
}

STATUS_CODE _ZelUlvoBaseDriverReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *data, u16 size, u16 *count)
{
    return _ZelUlvoBaseDriverReadNvmConfig(handle, field, data, size, count, 0);
}

STATUS_CODE _ZelUlvoBaseDriverWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count)
{
    return _ZelUlvoBaseDriverWriteNvmConfig(handle, data, size, count, 1);
}

STATUS_CODE _ZelUlvoBaseDriverWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *data, u16 size, u16 count)
{
    return _ZelUlvoBaseDriverWriteNvmConfig(handle, data, size, count, 0);
}

u8 _ZelUlvoIsAnvmSupported(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    if (adapter->MacType == ULVO_MAC_TYPE_DNH)
        return 1;
    if (adapter->MacType != ULVO_MAC_TYPE_FIRST || !_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_ANVM))
        return 0;
    for (u32 word : {ULVO_SR_FEATURE_CONFIG_POINTER, 0x4Du, 0x4Eu}) {
        u16 value = 0;
        if (ZelReadEeprom16(handle, word, &value) != ZEL_SUCCESS || value == 0xFFFF || value == 0x7FFF)
            return 0;
    }
    return 1;
}

STATUS_CODE _ZelUlvoGetAltRamSize(ADAPTER_HANDLE, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    *size = ULVO_ALT_RAM_ENTRIES;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 unused = 0;
    const STATUS_CODE status = UnderToolsQueue(
        handle, [&](hw_40g *hw) { return ulvo_aq_alternate_read(hw, address, value, kNoSecondAddress, &unused); },
        kAltReadFailed);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrors, "_ZelUlvoReadAltRam32: read failed at address: %x", address);
    return status;
}

STATUS_CODE _ZelUlvoWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value)
{
    const STATUS_CODE status = UnderToolsQueue(
        handle, [&](hw_40g *hw) { return ulvo_aq_alternate_write(hw, address, value, kNoSecondAddress, 0); },
        kAltWriteFailed);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrors, "_ZelUlvoWriteAltRam32: read failed at address: %x", address);
    return status;
}

STATUS_CODE _ZelUlvoReadAltRam(ADAPTER_HANDLE handle, u32 address, u32 words, u8 *buffer)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = UnderToolsQueue(
        handle, [&](hw_40g *hw) { return ulvo_aq_alternate_read_indirect(hw, address, words, buffer); },
        kAltReadFailed);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrors, "_ZelUlvoReadAltRam: read failed at address: %x", address);
    return status;
}

STATUS_CODE _ZelUlvoWriteAltRam(ADAPTER_HANDLE handle, u32 address, u32 words, u8 *buffer)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = UnderToolsQueue(
        handle, [&](hw_40g *hw) { return ulvo_aq_alternate_write_indirect(hw, address, words, buffer); },
        kAltReadFailed);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrors, "_ZelUlvoWriteAltRam: read failed at address: %x", address);
    return status;
}

STATUS_CODE _ZelUlvoReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *size)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !buffer || !size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE taken = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (taken != ZEL_SUCCESS)
        return taken;
    STATUS_CODE status = ZEL_SUCCESS;
    if (ulvo_read_pba_string(hw, reinterpret_cast<u8 *>(buffer), *size) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Failed to read Part Number string.\n");
        status = kReadFailed;
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}

void _ZelUlvoFillNvmConfigSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    if (flags & ULVO_FLAG_EEPROM)
        ZEL_SET_SLOT(table, ReadPartNumberString, _ZelUlvoReadPartNumberString);
    if (flags & ULVO_FLAG_FLASH)
        ZEL_SET_SLOT(table, IsAnvmSupported, _ZelUlvoIsAnvmSupported);
    if (flags && !_ZelUlvoIsDriverless()) {
        ZEL_SET_SLOT(table, ReadNvmImmediateFields, _ZelUlvoReadNvmImmediateFields);
        ZEL_SET_SLOT(table, WriteNvmImmediateFields, _ZelUlvoWriteNvmImmediateFields);
        ZEL_SET_SLOT(table, ReadNvmFeatureConfig, _ZelUlvoReadNvmFeatureConfig);
        ZEL_SET_SLOT(table, WriteNvmFeatureConfig, _ZelUlvoWriteNvmFeatureConfig);
        ZEL_SET_SLOT(table, GetAltRamSize, _ZelUlvoGetAltRamSize);
        ZEL_SET_SLOT(table, ReadAltRam32, _ZelUlvoReadAltRam32);
        ZEL_SET_SLOT(table, WriteAltRam32, _ZelUlvoWriteAltRam32);
        ZEL_SET_SLOT(table, ReadAltRam, _ZelUlvoReadAltRam);
        ZEL_SET_SLOT(table, WriteAltRam, _ZelUlvoWriteAltRam);
    }
    if (_ZelUlvoIsDriverless() && adapter->BaseDriverDescriptor >= 0) {
        ZEL_SET_SLOT(table, ReadNvmImmediateFields, _ZelUlvoBaseDriverReadNvmImmediateFields);
        ZEL_SET_SLOT(table, WriteNvmImmediateFields, _ZelUlvoBaseDriverWriteNvmImmediateFields);
        ZEL_SET_SLOT(table, ReadNvmFeatureConfig, _ZelUlvoBaseDriverReadNvmFeatureConfig);
        ZEL_SET_SLOT(table, WriteNvmFeatureConfig, _ZelUlvoBaseDriverWriteNvmFeatureConfig);
    }
}
