// MAC addresses in a 40-gigabit shadow RAM (of the device or an image): where
// each type lies by map version, reads and writes by type and index, the
// immediate fields that newer images and the firmware keep for the port and
// serial addresses, the port address count and the port of each PF.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_nvm_mac.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"

namespace {

constexpr u32 kUlvoNvmMacErrors = 0x80000;
constexpr u32 kAutogenPointerWord = 7, kSanWord = 40, kPortWord = 59, kPfWord = 72, kImmediateWord = 78;
constexpr STATUS_CODE kUnsupportedMap = 0xC86A200Bu;
constexpr STATUS_CODE kNoImmediate = 0xC86A0007u;
constexpr STATUS_CODE kUlvoNvmMacPastImage = 0xC86A2038u;
constexpr u16 kImmediateVersion = 0x3FFF;
constexpr u8 kFieldFlags = 2;

// The index range and its refusal text per type.
struct TypeRule {
    u32 last_index;
    const char *refusal;
};
constexpr TypeRule kTypes[] = {
    {15, "ERROR: Invalid PF MAC address index\n"}, {15, "ERROR: Invalid SAN MAC address index\n"},
    {15, "ERROR: Invalid PF MAC address index\n"}, {3, "ERROR: Invalid Port MAC address index\n"},
    {15, "ERROR: Invalid PF MAC address index\n"}, {0, "ERROR: Invalid PCIe Serial address index\n"},
};

struct Source {
    ADAPTER_HANDLE handle;
    const u16 *image;
    u32 count;
    STATUS_CODE Word(u32 word, u32 *value) const
    {
        u16 read = 0;
        const STATUS_CODE status = _ZelUlvoReadWord(handle, word, &read, image, count);
        *value = read;
        return status;
    }
    // The sum of two words (a record's base and its offset).
    STATUS_CODE Sum(u32 first, u32 second, u32 *value) const
    {
        u32 a = 0, b = 0;
        STATUS_CODE status = Word(first, &a);
        if (status == ZEL_SUCCESS)
            status = Word(second, &b);
        *value = a + b;
        return status;
    }
};

bool FirstMac(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter && adapter->MacType == ULVO_MAC_TYPE_FIRST;
}

// A flat device outside a transition keeps its port and serial addresses in
// the firmware's immediate fields; reads go there only while no transition
// firmware runs.
STATUS_CODE ThroughFirmware(ADAPTER_HANDLE handle, u32 type, bool reading, bool *firmware)
{
    *firmware = false;
    if (type != 3 && type != 5)
        return ZEL_SUCCESS;
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    u8 flat = 0;
    const STATUS_CODE status = _ZelUlvoIsFlatNvmImage(handle, &flat, nullptr, 0);
    *firmware = status == ZEL_SUCCESS && flat && hw && !hw->nvm_transition &&
                !(reading && _ZelUlvoIsTransitionFwRunning(handle));
    return status;
}

u16 AddressWord(const u8 *address, u32 k)
{
    return (u16)(address[2 * k] | address[2 * k + 1] << 8);
}

// A word into the image (inside its count) or the device.
STATUS_CODE StoreWord(ADAPTER_HANDLE handle, u32 word, u16 value, u16 *image, u32 count)
{
    if (!image)
        return ZelWriteEeprom16(handle, word, value);
    if (word >= count)
        return kUlvoNvmMacPastImage;
    image[word] = value;
    return ZEL_SUCCESS;
}

// The three immediate fields of a port or serial address through the
// firmware's NVM-configuration commands.
STATUS_CODE ImmediateFields(ADAPTER_HANDLE handle, u32 type, u8 *address, u32 index, bool write)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !address)
        return ZEL_INVALID_PARAMETER;
    u16 base = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressImmediateFieldId(handle, type, &base);
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = _ZelUlvoAquireToolsAq(handle, 1)) != ZEL_SUCCESS)
        return status;
    status = _ZelUlvoAcquireFlashOwnership(handle, write ? 1 : 0);
    if (status == ZEL_SUCCESS) {
        for (u32 k = 0; k < 3 && status == ZEL_SUCCESS; k++) {
            const u16 id = (u16)(((index * 10 + 2 - k) << 8) | base);
            u16 record[3] = {id, 0, write ? AddressWord(address, k) : (u16)0};
            s32 answer = 0;
            if (write) {
                answer = ulvo_aq_write_nvm_config(hw, kFieldFlags, record, sizeof(record), 1, nullptr);
                if (answer != ULVO_SUCCESS)
                    status = 0xC86A0A02u;
            } else {
                u16 elements = 0;
                answer = ulvo_aq_read_nvm_config(hw, kFieldFlags, id, record, sizeof(record), &elements, nullptr);
                if (answer != ULVO_SUCCESS)
                    status = answer == ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR ? 0xC86A0A06u : 0xC86A0A02u;
                address[2 * k] = (u8)record[2];
                address[2 * k + 1] = (u8)(record[2] >> 8);
            }
        }
        _ZelUlvoReleaseFlashOwnership(handle);
    }
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoGetMacAddressImmediateFieldId(ADAPTER_HANDLE, u32 type, u16 *base)
{
    if (!base || (type != 3 && type != 5))
        return ZEL_INVALID_PARAMETER;
    *base = type == 3 ? 0x3C : 0x46;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetMacAddressOffset(ADAPTER_HANDLE handle, u32 type, u32 index, u32 *first, u32 *second,
                                        const u16 *image, u32 count)
{
    if (!first)
        return ZEL_INVALID_PARAMETER;
    if (type > 5) {
        ZelMaskedDebugPrint(kUlvoNvmMacErrors, "ERROR: Invalid mac address type\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (index > kTypes[type].last_index) {
        ZelMaskedDebugPrint(kUlvoNvmMacErrors, "%s", kTypes[type].refusal);
        return ZEL_INVALID_PARAMETER;
    }
    const Source src{handle, image, count};
    u32 p = 0, value = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (type == 1) {
        status = src.Word(kSanWord, &value);
        *first = value + 3 * index + 1;
        return status;
    }
    if ((status = src.Word(kAutogenPointerWord, &p)) != ZEL_SUCCESS)
        return status;
    if (type == 5)
        return src.Sum(p + 7, p + 8, first);
    u16 map = 0, second_version = 0;
    if ((status = _ZelUlvoGetNvmMapVersion(handle, &map, &second_version, image, count)) != ZEL_SUCCESS)
        return status;
    const bool first_mac = FirstMac(handle);
    if (type == 3) {
        u32 o1 = 0, o2 = 0;
        if (first_mac && map <= 0x1090 && map != 0x1016) {
            status = src.Word(kPortWord, &value);
            o1 = value + 67;
            o2 = value + 78;
        } else if (first_mac && (map == 0x1095 || map == 0x1099 || map == 0x2003)) {
            status = src.Word(kPortWord, &value);
            o1 = value + 88;
            o2 = value + 99;
        } else {
            status = src.Sum(p + 11, p + 12, &o1);
            if (status == ZEL_SUCCESS)
                status = src.Sum(p + 13, p + 14, &o2);
        }
        *first = o1 + 2 * index;
        if (second)
            *second = o2 + 2 * index;
        return status;
    }
    if (first_mac && map <= 0x2010 && map != 0x1016) {
        ZelMaskedDebugPrint(kUlvoNvmMacErrors, "ERROR: Not supported NVM map version\n");
        return kUnsupportedMap;
    }
    if ((status = src.Word(kPfWord, &value)) != ZEL_SUCCESS)
        return status;
    u32 x = value + (type == 2 ? 23 : 24);
    if (first_mac && second_version <= 0x2000)
        x -= 8;
    if ((status = src.Word(x, &value)) != ZEL_SUCCESS)
        return status;
    *first = value + x + 1 + index * (type == 2 ? 3 : 4);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetPortMacAddressCount(ADAPTER_HANDLE handle, u32 *count)
{
    if (!count)
        return ZEL_INVALID_PARAMETER;
    u32 o1 = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressOffset(handle, 3, 0, &o1, nullptr, nullptr, 0);
    u16 word = 0;
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoReadWord(handle, o1 - 1, &word, nullptr, 0);
    *count = word >> 5;
    return status;
}

STATUS_CODE _ZelUlvoReadPfPortNum(ADAPTER_HANDLE handle, u32 pf, u32 *port, const u16 *image, u32 count)
{
    if (!port)
        return ZEL_INVALID_PARAMETER;
    if (FirstMac(handle)) {
        u16 map = 0;
        const STATUS_CODE status = _ZelUlvoGetNvmMapVersion(handle, &map, nullptr, image, count);
        if (status != ZEL_SUCCESS)
            return status;
        if (map < 0x2011)
            return kUnsupportedMap;
    }
    const Source src{handle, image, count};
    u32 p = 0, base = 0, low = 0, high = 0;
    STATUS_CODE status = src.Word(kAutogenPointerWord, &p);
    if (status == ZEL_SUCCESS)
        status = src.Sum(p + 22, p + 21, &base);
    const u32 at = (u16)base + 2 * pf;
    if (status == ZEL_SUCCESS)
        status = src.Word(at, &low);
    if (status == ZEL_SUCCESS)
        status = src.Word(at + 1, &high);
    *port = low | high << 16;
    return status;
}

STATUS_CODE _ZelUlvoReadMacAddressByIndexAq(ADAPTER_HANDLE handle, u32 type, u8 *address, u32 index)
{
    return ImmediateFields(handle, type, address, index, false);
}

STATUS_CODE _ZelUlvoWriteMacAddressByIndexAq(ADAPTER_HANDLE handle, u32 type, const u8 *address, u32 index)
{
    return ImmediateFields(handle, type, const_cast<u8 *>(address), index, true);
}

STATUS_CODE _ZelUlvoReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, u8 *address, u32 index)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    bool firmware = false;
    STATUS_CODE status = ThroughFirmware(handle, type, true, &firmware);
    if (status != ZEL_SUCCESS)
        return status;
    if (firmware)
        return _ZelUlvoReadMacAddressByIndexAq(handle, type, address, index);
    if ((status = _ZelUlvoAcquireFlashOwnership(handle, 0)) != ZEL_SUCCESS)
        return status;
    u32 first = 0, second = 0;
    status = _ZelUlvoGetMacAddressOffset(handle, type, index, &first, &second, nullptr, 0);
    for (u32 k = 0; k < 3 && status == ZEL_SUCCESS; k++) {
        u16 word = 0;
        status = _ZelUlvoReadWord(handle, type == 3 && k == 2 ? second : first + k, &word, nullptr, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmMacErrors, "Failed to read Shadow RAM\n");
            break;
        }
        address[2 * k] = (u8)word;
        address[2 * k + 1] = (u8)(word >> 8);
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelUlvoWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *address, u32 index)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    bool firmware = false;
    STATUS_CODE status = ThroughFirmware(handle, type, false, &firmware);
    if (status != ZEL_SUCCESS)
        return status;
    if (firmware)
        return _ZelUlvoWriteMacAddressByIndexAq(handle, type, address, index);
    if (type == 3)
        return _ZelUlvoWriteMacAddressForPort(handle, address, index, nullptr, 0);
    if ((status = _ZelUlvoAcquireFlashOwnership(handle, 0)) != ZEL_SUCCESS)
        return status;
    u32 first = 0;
    status = _ZelUlvoGetMacAddressOffset(handle, type, index, &first, nullptr, nullptr, 0);
    for (u32 k = 0; k < 3 && status == ZEL_SUCCESS; k++) {
        status = ZelWriteEeprom16(handle, first + k, AddressWord(address, k));
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoNvmMacErrors, "Failed to write Port MAC Address\n");
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelUlvoReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 type, u8 *address)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 index = type == 0 || type == 1 || type == 4 ? _ZelUlvoGetPhysicalFunctionIndex(handle)
                      : type == 3                         ? hw->port
                                                          : 0;
    return ZelReadMacAddressFromEepromByIndex(handle, type, address, index);
}

STATUS_CODE _ZelUlvoWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 type, const u8 *address)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 index = type == 0 || type == 1 ? _ZelUlvoGetPhysicalFunctionIndex(handle) : type == 3 ? hw->port : 0;
    return ZelWriteMacAddressToEepromByIndex(handle, type, address, index);
}

STATUS_CODE _ZelUlvoWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 count)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 second_version = 0;
    STATUS_CODE status = _ZelUlvoGetNvmMapVersion(handle, nullptr, &second_version, image, count);
    if (status != ZEL_SUCCESS)
        return status;
    if (second_version <= kImmediateVersion || adapter->MacType != ULVO_MAC_TYPE_DNH)
        return ZEL_SUCCESS;
    const Source src{handle, image, count};
    u32 pointer = 0, length = 0;
    if ((status = src.Word(kImmediateWord, &pointer)) != ZEL_SUCCESS)
        return status;
    if (pointer == 0x7FFF || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(kUlvoNvmMacErrors, "ERROR: Invalid Immediate Field module pointer\n");
        return kNoImmediate;
    }
    const u32 area = pointer & 0x8000 ? (pointer & 0x7FFF) << 12 : pointer;
    if ((status = src.Word(area, &length)) != ZEL_SUCCESS)
        return status;
    for (u32 j = 0; 2 * j < length; j++) {
        u32 field = 0;
        if ((status = src.Word(area + 1 + 2 * j, &field)) != ZEL_SUCCESS)
            return status;
        if (field == id)
            return StoreWord(handle, area + 2 + 2 * j, value, image, count);
    }
    ZelMaskedDebugPrint(kUlvoNvmMacErrors, "ERROR: Did not found requested Immediate Field ID (0x%X)\n", id);
    return kNoImmediate;
}

STATUS_CODE _ZelUlvoWriteMacAddressToImmediateField(ADAPTER_HANDLE handle, u32 type, const u16 *words, u32, u16 *image,
                                                    u32 count)
{
    if (!words)
        return ZEL_INVALID_PARAMETER;
    u16 base = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressImmediateFieldId(handle, type, &base);
    for (u32 k = 0; k < 3 && status == ZEL_SUCCESS; k++)
        status = _ZelUlvoWriteImmediateField(handle, (u16)(base + 16 * k), words[k], image, count);
    return status;
}

STATUS_CODE _ZelUlvoWriteMacAddressForPort(ADAPTER_HANDLE handle, const u8 *address, u32 port, u16 *image, u32 count)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 words[3] = {AddressWord(address, 0), AddressWord(address, 1), AddressWord(address, 2)};
    if (image) {
        status = _ZelUlvoWriteMacAddressToImmediateField(handle, 3, words, port, image, count);
        if (status == kNoImmediate)
            status = ZEL_SUCCESS;
    }
    u32 o1 = 0, o2 = 0;
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoGetMacAddressOffset(handle, 3, port, &o1, &o2, image, count);
    const u32 at[3] = {o1, o1 + 1, o2};
    for (u32 k = 0; k < 3 && status == ZEL_SUCCESS; k++)
        status = StoreWord(handle, at[k], words[k], image, count);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoNvmMacErrors, "Failed to write Port MAC Address\n");
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}
