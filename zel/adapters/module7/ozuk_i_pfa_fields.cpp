// Fields found through the shadow RAM or an image of it: the TLV list of the
// preserved-field area, MAC addresses written by kind and index or chosen by
// the function's own index, the immediate-field module, the part number, the
// ETrack ID and the NVM, map and netlist version texts.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "ozuk_i2c_tlv.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_update.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIPfaFieldsTrace = 0x10000;
constexpr u32 kOzukIPfaFieldsError = 0x80000;
constexpr STATUS_CODE kOzukIPfaFieldsBadImage = 0xC86A200Bu;
constexpr STATUS_CODE kOzukIPfaFieldsNotSupported = 0xC86A0007u;
constexpr STATUS_CODE kOzukIPfaFieldsNoSpace = 0xC86A0002u;
constexpr STATUS_CODE kFlashIndex = 0xC86A200Fu;
constexpr STATUS_CODE kOzukIPfaFieldsAqFailed = 0xC86A0A02u;

bool OzukIPfaFieldsPointerUnset(u16 pointer)
{
    return pointer == 0 || pointer == 0x7FFF || pointer == 0xFFFF;
}

// The index a kind's own address has on this function.
u32 OwnIndex(ADAPTER_HANDLE handle, u32 type, bool reading)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (type == 0 || type == 1 || (reading && type == 4))
        return hw->pf_index;
    if (type == 3)
        return hw->port_info ? hw->port_info->lport : 0;
    return 0;
}

// A shadow-RAM word of the valid bank read from the flash (recovery mode).
STATUS_CODE FlashWord(ADAPTER_HANDLE handle, u32 byte, u16 *value)
{
    u32 bank = 0;
    const STATUS_CODE status = _ZelOzukGetShadowRamValidBankOffset(handle, &bank);
    return status != ZEL_SUCCESS ? status : _ZelOzukReadFlash16(handle, bank + byte, value);
}

u32 Join(const u16 *words, u32 low)
{
    return (u32)words[low] | (u32)words[low + 1] << 16;
}

} // namespace

STATUS_CODE _ZelOzukGetTlvsFromPfa(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u32 *count, u32 *types)
{
    ZelMaskedDebugPrint(kOzukIPfaFieldsTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle) || !count)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0, length = 0;
    STATUS_CODE status = _ZelOzukReadWord(handle, 0x40, &pointer, image, image_words);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Can't read PFA offset from device\n");
        return status;
    }
    if (OzukIPfaFieldsPointerUnset(pointer)) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: PFA pointer is not set\n");
        return kOzukIPfaFieldsBadImage;
    }
    if ((status = _ZelOzukReadWord(handle, pointer, &length, image, image_words)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Can't read PFA size from device\n");
        return status;
    }
    if (length == 0 || length == 0xFFFF) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: PFA size is not set\n");
        return kOzukIPfaFieldsBadImage;
    }
    std::vector<u16> pfa(length);
    if ((status = _ZelOzukGetPfa(handle, reinterpret_cast<u8 *>(image), 2 * image_words, &length, pfa.data())) !=
        ZEL_SUCCESS)
        return status;
    u32 found = 0;
    for (u32 start = 1; start + 1 < length; start += (u32)pfa[start + 1] + 2) {
        if (types)
            types[found] = pfa[start];
        found++;
    }
    *count = found;
    return ZEL_SUCCESS;
}

// The access layer's form: the image and its size in words, the area's
// length and the buffer for its words.
STATUS_CODE _ZelOzukGetPfaWords(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *length, void *buffer)
{
    return _ZelOzukGetPfa(handle, reinterpret_cast<const u8 *>(image), 2 * image_words, length,
                          static_cast<u16 *>(buffer));
}

STATUS_CODE _ZelOzukWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *mac, u32 index)
{
    ZelMaskedDebugPrint(kOzukIPfaFieldsTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !mac)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, true);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    u32 offset = 0;
    STATUS_CODE status = _ZelOzukGetMacAddressOffset(handle, type, index, &offset, nullptr, nullptr, 0);
    if (status != ZEL_SUCCESS)
        return status;
    u8 bytes[6];
    for (u32 i = 0; i < 6; i++)
        bytes[i] = type == 5 ? mac[5 - i] : mac[i];
    if (ozuk_aq_update_nvm(hw, 0, 2 * offset, 6, bytes, true, false, 0, nullptr) != OZUK_SUCCESS)
        return kOzukIPfaFieldsAqFailed;
    return _ZelOzukWaitForNvmUpdateCompletion(handle, 0, 2 * offset, 6, nullptr);
}

STATUS_CODE _ZelOzukReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 type, u8 *mac)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    return ZelReadMacAddressFromEepromByIndex(handle, type, mac, OwnIndex(handle, type, true));
}

STATUS_CODE _ZelOzukWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 type, const u8 *mac)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    return ZelWriteMacAddressToEepromByIndex(handle, type, mac, OwnIndex(handle, type, false));
}

STATUS_CODE _ZelOzukReadPfPortNum(ADAPTER_HANDLE, u32 pf, u32 *port, u16 *, u32)
{
    if (port)
        *port = pf;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetMacAddressImmediateFieldId(ADAPTER_HANDLE, u32 type, u16 *id)
{
    if (!id || (type != 3 && type != 5))
        return ZEL_INVALID_PARAMETER;
    *id = type == 3 ? 60 : 61;
    return ZEL_SUCCESS;
}

u32 _ZelOzukImmediateFieldStart(u16 pointer)
{
    return pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 4096 : pointer;
}

STATUS_CODE _ZelOzukWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 image_words)
{
    ZelMaskedDebugPrint(kOzukIPfaFieldsTrace, "Entering %s.\n", __func__);
    u16 pointer = 0, length = 0;
    STATUS_CODE status = _ZelOzukReadWord(handle, 0x4E, &pointer, image, image_words);
    if (status != ZEL_SUCCESS)
        return status;
    if (pointer == 0x7FFF || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Invalid Immediate Field module pointer\n");
        return kOzukIPfaFieldsNotSupported;
    }
    const u32 start = _ZelOzukImmediateFieldStart(pointer);
    if ((status = _ZelOzukReadWord(handle, start, &length, image, image_words)) != ZEL_SUCCESS)
        return status;
    for (u32 j = 0; j < length; j += 2) {
        u16 found = 0;
        if ((status = _ZelOzukReadWord(handle, start + 1 + j, &found, image, image_words)) != ZEL_SUCCESS)
            return status;
        if (found != id)
            continue;
        const u32 at = start + 2 + j;
        if (!image)
            return ZelWriteEeprom16(handle, at, value);
        if (at >= image_words)
            return kOzukIPfaFieldsBadImage; // the pair's value lies beyond the image
        image[at] = value;
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Did not found requested Immediate Field ID (0x%X)\n", id);
    return kOzukIPfaFieldsNotSupported;
}

STATUS_CODE _ZelOzukReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    if (ozuk_read_pba_string(hw, reinterpret_cast<u8 *>(buffer), *length) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Failed to read Part Number string.\n");
        return 0xC86A2029u;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadETrackId(ADAPTER_HANDLE handle, u32 *id)
{
    if (!OpenAdapter(handle) || !id)
        return ZEL_INVALID_PARAMETER;
    u16 low = 0, high = 0;
    STATUS_CODE status;
    if (_ZelOzukIsRecoveryMode(handle)) {
        status = FlashWord(handle, 90, &low);
        if (status == ZEL_SUCCESS)
            status = FlashWord(handle, 92, &high);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Read of ETrack from FLASH failed.\n");
    } else {
        status = ZelReadEeprom16(handle, 0x2D, &low);
        if (status == ZEL_SUCCESS)
            status = ZelReadEeprom16(handle, 0x2E, &high);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Read of ETrack from EEPROM failed.\n");
    }
    if (status == ZEL_SUCCESS)
        *id = (u32)high << 16 | low;
    return status;
}

STATUS_CODE _ZelOzukWriteETrackId(ADAPTER_HANDLE handle, u32 id)
{
    STATUS_CODE status = ZelWriteEeprom16(handle, 0x2D, (u16)id);
    if (status == ZEL_SUCCESS)
        status = ZelWriteEeprom16(handle, 0x2E, (u16)(id >> 16));
    if (status == ZEL_SUCCESS)
        status = ZelUpdateEepromChecksum(handle);
    return status;
}

STATUS_CODE _ZelOzukGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text)
{
    if (!OpenAdapter(handle) || !text)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0, map = 0;
    STATUS_CODE status;
    if (!image && _ZelOzukIsRecoveryMode(handle)) {
        status = FlashWord(handle, 48, &version);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Read of NVM version from FLASH failed.\n");
            return status;
        }
        status = FlashWord(handle, 82, &map);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIPfaFieldsError, "ERROR: Read of NVM Map version from FLASH failed.\n");
            return status;
        }
    } else {
        status = _ZelOzukReadWord(handle, 0x18, &version, image, image_words);
        if (status == ZEL_SUCCESS)
            status = _ZelOzukReadWord(handle, 0x29, &map, image, image_words);
        if (status != ZEL_SUCCESS)
            return status;
    }
    snprintf(text, 64, "%.1x.%02x MAP%.1x.%02x", version >> 12, version & 0xFF, map >> 12, map & 0xFF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    return _ZelOzukGetEepromVersionEx(handle, nullptr, 0, text);
}

STATUS_CODE _ZelOzukGetNetlistVersion(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !text)
        return ZEL_INVALID_PARAMETER;
    if (PrivateOf(adapter)->LegacyLayout)
        return kOzukIPfaFieldsNotSupported;
    std::vector<u8> read;
    u8 *module = nullptr;
    u32 size = 0;
    STATUS_CODE status;
    if (image) {
        status = _ZelOzukGetModuleFromComboImage(handle, 13, reinterpret_cast<u8 *>(image), 2 * image_words, &module,
                                                 &size);
        // Only the part of the module inside the image counts.
        if (status == ZEL_SUCCESS) {
            const u32 left = 2 * image_words - (u32)(module - reinterpret_cast<u8 *>(image));
            size = size < left ? size : left;
        }
    } else {
        status = _ZelOzukGetFlashModuleSize(handle, 13, &size);
        if (status == ZEL_SUCCESS) {
            try {
                read.assign(size, 0xFF);
            } catch (...) {
                return kOzukIPfaFieldsNoSpace;
            }
            module = read.data();
            status = _ZelOzukReadFlashModule(handle, 13, 0, module, size);
        }
    }
    if (status != ZEL_SUCCESS)
        return status;
    std::vector<u16> words(size / 2);
    memcpy(words.data(), module, words.size() * 2);
    if (words.size() < 4)
        return kFlashIndex;
    const u32 b = 2u * words[3] + 6;
    if ((u64)(b + 47) * 2 >= size)
        return kFlashIndex;
    const u16 *block = &words[b];
    snprintf(text, 64, "%X.%X.%X-%X.%X.%X.%X", Join(block, 2), Join(block, 4), block[7], block[6], Join(block, 8),
             block[47], Join(block, 24));
    return ZEL_SUCCESS;
}
