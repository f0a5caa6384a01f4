// Public calls on the EEPROM, its checksum, size word and manageability CRCs,
// MAC addresses, part number, ETrack ID, versions and the NVM fields: most
// forward to the adapter's slot; the word and buffer calls trace every
// access, and erase, part number and port-0 MAC address fall back to word
// access when the family leaves them to this layer.
#include "eeprom_slots.h"
#include "first_failure.h"
#include "mapped_register.h"
#include "zel_debug.h"

namespace {

using namespace zel::core;

constexpr u32 kEeprom = ZEL_DEBUG_EEPROM;

using zel::FirstFailure;

} // namespace

STATUS_CODE ZelReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_ReadEeprom16>(handle);
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status = watch.Checked(slot ? slot(handle, offset, value) : ZEL_NOT_IMPLEMENTED);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Read 0x%04x from word 0x%04x\n", *value, offset);
    else
        ZelMaskedDebugPrint(kEeprom, "Read from word %d failed code %08x %s\n", offset, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE ZelWriteEeprom16(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto slot = SlotOf<ZEL_SLOT_WriteEeprom16>(handle);
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status = watch.Checked(slot ? slot(handle, offset, (u16)value) : ZEL_NOT_IMPLEMENTED);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Wrote 0x%04x to word %d\n", (u16)value, offset);
    else
        ZelMaskedDebugPrint(kEeprom, "Write to word %d failed code %08x %s\n", offset, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE ZelReadEepromBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || count == 0)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_ReadEepromBuffer16>(handle);
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status = watch.Checked(slot ? slot(handle, offset, count, buffer) : ZEL_NOT_IMPLEMENTED);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Read %04d words from offset 0x%04x\n", count, offset);
    else
        ZelMaskedDebugPrint(kEeprom, "Read from offset 0x%04x failed code %08x %s", offset, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE ZelWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, const u16 *buffer)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || count == 0)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_WriteEepromBuffer16>(handle);
    const STATUS_CODE status = slot ? slot(handle, offset, count, buffer) : ZEL_NOT_IMPLEMENTED;
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Writen buffer of %04d words from offset 0x%04x\n", count, offset);
    else
        ZelMaskedDebugPrint(kEeprom, "Write buffer from offset 0x%04x failed code %08x %s", offset, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE ZelGetEepromSize(ADAPTER_HANDLE handle, u32 *size)
{
    return ZEL_FORWARD(GetEepromSize, kStatusCall, handle, Required(size));
}

EEPROM_INFO *ZelGetEepromInfo(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return nullptr;
    EEPROM_INFO *info = &Adapter(handle)->EepromInfo;
    if (info->eeprom_size == 0) {
        u32 size = 0;
        ZelGetEepromSize(handle, &size);
    }
    return info;
}

STATUS_CODE ZelManuallyDetectEeprom(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ManuallyDetectEeprom, kStatusCall, handle);
}

STATUS_CODE ZelEraseEepromImage(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto slot = SlotOf<ZEL_SLOT_EraseEepromImage>(handle);
    const STATUS_CODE status = slot ? slot(handle) : ZEL_NOT_IMPLEMENTED;
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    ZelMaskedDebugPrint(kEeprom, "Erasing EEPROM generically\n");
    if (size == 0)
        return ZEL_NOT_IMPLEMENTED;
    FirstFailure result;
    for (u32 word = 0; word < size; word++)
        result.Add(ZelWriteEeprom16(handle, word, 0xFFFF));
    return result.status();
}

STATUS_CODE ZelWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option, void *argument)
{
    return ZEL_FORWARD(WriteEepromImage, kStatusCall, handle, Required(image), words, option, argument);
}

STATUS_CODE ZelWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option, void *current,
                                          u32 mask, void *blocks, u32 count)
{
    return ZEL_FORWARD(WriteEepromImageKeepConfig, kStatusCall, handle, Required(image), words, option, current, mask,
                       blocks, count);
}

STATUS_CODE ZelWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option, u32 argument,
                                      void *pointer)
{
    return ZEL_FORWARD(WriteSharedEepromImage, kStatusCall, handle, Required(image), words, option, argument, pointer);
}

STATUS_CODE ZelWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 option, u16 *buffer,
                                        u32 buffer_words)
{
    return ZEL_FORWARD(WriteEepromImageToBuffer, kStatusCall, handle, Required(image), words, option, buffer,
                       buffer_words);
}

u8 ZelIsEepromWordPointer(ADAPTER_HANDLE handle, u32 offset)
{
    return ZEL_FORWARD(IsEepromWordPointer, kBooleanQuery, handle, offset);
}

STATUS_CODE ZelUpdateEepromChecksum(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(UpdateEepromChecksum, kStatusCall, handle);
}

STATUS_CODE ZelValidateEepromChecksum(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ValidateEepromChecksum, kStatusCall, handle);
}

STATUS_CODE ZelCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    return ZEL_FORWARD(CalculateEepromChecksum, kStatusCall, handle, Required(checksum));
}

STATUS_CODE ZelUpdateEepromChecksumAndCrc(ADAPTER_HANDLE handle)
{
    ZelUpdateManageabilityCrcs(handle, nullptr, 0);
    return ZelUpdateEepromChecksum(handle);
}

STATUS_CODE ZelUpdateChecksumInImage(ADAPTER_HANDLE handle, u8 *image)
{
    // The caller passes an open adapter's handle; it is not looked up.
    if (!handle)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto slot = SlotOf<ZEL_SLOT_UpdateChecksumInImage>(handle);
    return slot ? slot(handle, image) : ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE ZelCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *value)
{
    return ZEL_FORWARD(CalculateEepromSizeWord, kStatusCall, handle, Required(value));
}

STATUS_CODE ZelUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *changed)
{
    return ZEL_FORWARD(UpdateEepromSizeWord, kStatusCall, handle, image, words, changed);
}

STATUS_CODE ZelVerifyEepromSizeWord(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(VerifyEepromSizeWord, kStatusCall, handle);
}

u8 ZelIsEepromSizeWordReadOnly(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsEepromSizeWordReadOnly, kBooleanQuery, handle);
}

STATUS_CODE ZelValidateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    return ZEL_FORWARD(EvaluateManageabilityCrcs, kStatusCall, handle, image, words, (u8)0);
}

STATUS_CODE ZelUpdateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    return ZEL_FORWARD(EvaluateManageabilityCrcs, kStatusCall, handle, image, words, (u8)1);
}

u32 ZelGetAsfEepromSupport(ADAPTER_HANDLE handle, void *pointer, u32 argument)
{
    return ZEL_FORWARD(GetAsfEepromSupport, kCountQuery, handle, pointer, argument);
}

STATUS_CODE ZelReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    return ZEL_FORWARD(ReadAdapterMacAddress, kStatusCall, handle, Required(mac));
}

STATUS_CODE ZelReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 port, u8 *mac)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_ReadMacAddressFromEeprom>(handle);
    const STATUS_CODE status = slot ? slot(handle, port, mac) : ZEL_NOT_IMPLEMENTED;
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    if (port == 1)
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (port != 0)
        return ZEL_NOT_IMPLEMENTED;
    return _ZelReadEepromMacWords(handle, 0, mac);
}

STATUS_CODE ZelWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 port, const u8 *mac)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_WriteMacAddressToEeprom>(handle);
    const STATUS_CODE status = slot ? slot(handle, port, mac) : ZEL_NOT_IMPLEMENTED;
    if (status != ZEL_NOT_IMPLEMENTED || port != 0)
        return status;
    return _ZelWriteEepromMacWords(handle, 0, mac);
}

STATUS_CODE _ZelReadEepromMacWords(ADAPTER_HANDLE handle, u32 first, u8 *mac)
{
    u16 words[3] = {};
    for (u32 i = 0; i < 3; i++) {
        const STATUS_CODE read = ZelReadEeprom16(handle, first + i, &words[i]);
        if (read != ZEL_SUCCESS)
            return read;
    }
    for (u32 i = 0; i < 3; i++) {
        mac[2 * i] = (u8)words[i];
        mac[2 * i + 1] = (u8)(words[i] >> 8);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWriteEepromMacWords(ADAPTER_HANDLE handle, u32 first, const u8 *mac)
{
    FirstFailure result;
    for (u32 i = 0; i < 3; i++)
        result.Add(ZelWriteEeprom16(handle, first + i, (u32)mac[2 * i] | ((u32)mac[2 * i + 1] << 8)));
    return result.status();
}

STATUS_CODE ZelReadMacAddressFromEepromByIndex(ADAPTER_HANDLE handle, u32 selector, u8 *mac, u32 index)
{
    return ZEL_FORWARD(ReadMacAddressFromEepromByIndex, kStatusCall, handle, selector, Required(mac), index);
}

STATUS_CODE ZelWriteMacAddressToEepromByIndex(ADAPTER_HANDLE handle, u32 selector, const u8 *mac, u32 index)
{
    return ZEL_FORWARD(WriteMacAddressToEepromByIndex, kStatusCall, handle, selector, Required(mac), index);
}

STATUS_CODE ZelReadPartNumber(ADAPTER_HANDLE handle, u32 *part_number)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!part_number)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_ReadPartNumber>(handle);
    const STATUS_CODE status = slot ? slot(handle, part_number) : ZEL_NOT_IMPLEMENTED;
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    u16 high = 0;
    u16 low = 0;
    FirstFailure result;
    result.Add(ZelReadEeprom16(handle, 8, &high));
    result.Add(ZelReadEeprom16(handle, 9, &low));
    if (result.status() == ZEL_SUCCESS)
        *part_number = ((u32)high << 16) | low;
    return result.status();
}

STATUS_CODE ZelReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length)
{
    return ZEL_FORWARD(ReadPartNumberString, kStatusCall, handle, Required(buffer), length);
}

STATUS_CODE ZelReadETrackId(ADAPTER_HANDLE handle, u32 *etrack_id)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!etrack_id)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_ReadETrackId>(handle);
    const STATUS_CODE status = slot ? slot(handle, etrack_id) : ZEL_NOT_IMPLEMENTED;
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Read ETrackId: 0x%08x\n", *etrack_id);
    else
        ZelMaskedDebugPrint(kEeprom, "Read ETrackId failed code %08x %s\n", status, ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE ZelWriteETrackId(ADAPTER_HANDLE handle, u32 etrack_id)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto slot = SlotOf<ZEL_SLOT_WriteETrackId>(handle);
    const STATUS_CODE status = slot ? slot(handle, etrack_id) : ZEL_NOT_IMPLEMENTED;
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "Wrote ETrackId 0x%08X\n", etrack_id);
    else
        ZelMaskedDebugPrint(kEeprom, "Write ETrackId failed code %08X %s\n", status, ZelGetStatusCodeDescription(status));
    return status;
}

namespace {
constexpr CallAnswers<STATUS_CODE> kVersionCall{ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED};
constexpr CallAnswers<STATUS_CODE> kNvmFieldWrite{ZEL_INVALID_ADAPTER_HANDLE, ZEL_INVALID_ADAPTER_HANDLE,
                                                  ZEL_NOT_IMPLEMENTED};
} // namespace

STATUS_CODE ZelGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    return ZEL_FORWARD(GetEepromVersion, kVersionCall, handle, Required(text));
}

STATUS_CODE ZelGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 words, char *text)
{
    return ZEL_FORWARD(GetEepromVersionEx, kVersionCall, handle, image, words, Required(text));
}

STATUS_CODE ZelGetNetlistVersion(ADAPTER_HANDLE handle, u16 *image, u32 words, char *text)
{
    return ZEL_FORWARD(GetNetlistVersion, kVersionCall, handle, image, words, Required(text));
}

u8 ZelIsAnvmSupported(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsAnvmSupported, kBooleanQuery, handle);
}

STATUS_CODE ZelReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *returned)
{
    return ZEL_FORWARD(ReadNvmImmediateFields, kStatusCall, handle, field, Required(buffer), size, Required(returned));
}

STATUS_CODE ZelWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 option)
{
    return ZEL_FORWARD(WriteNvmImmediateFields, kNvmFieldWrite, handle, Required(buffer), size, option);
}

STATUS_CODE ZelWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 option)
{
    return ZEL_FORWARD(WriteNvmFeatureConfig, kNvmFieldWrite, handle, Required(buffer), size, option);
}

STATUS_CODE ZelReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *returned)
{
    return ZEL_FORWARD(ReadNvmFeatureConfig, kStatusCall, handle, field, Required(buffer), size, Required(returned));
}
