// The preserved-field area (PFA) of a flat 40-gigabit NVM image: its
// submodules, immediate fields, MAC addresses and tables, the feature
// configuration and the PF-allocation field copied in from the device; and
// the preservation steps of a transition between flat and structured NVMs.
#include <string.h>

#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_nvm_config.h"
#include "ulvo_nvm_mac.h"
#include "ulvo_secure_update.h"
#include "ulvo_sr_image.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"

namespace {

constexpr u32 kUlvoPfaErrors = 0x80000;
constexpr STATUS_CODE kBadPfa = 0xC86A200Bu;
constexpr u16 kEndOfList = 0xFFFF;
constexpr u16 kPxeVersionField = 0x4846, kQbnCapabilitiesField = 0x5246, kMfpField = 0x2C00;
constexpr u32 kPxeVersionWord = 50, kQbnCapabilitiesWord = 51, kPfTableWord = 72;

// Where each MAC type goes in a PFA: its submodule (1: immediate fields)
// and the words of one entry.
struct PfaTarget {
    u32 submodule;
    u32 words;
};
bool TargetOf(u32 type, PfaTarget *target)
{
    static constexpr PfaTarget kTargets[] = {{0, 0},
                                             {ULVO_PFA_SAN_MACS, 3},
                                             {ULVO_PFA_MANAGEABILITY_MACS, 3},
                                             {ULVO_PFA_IMMEDIATE_FIELDS, 3},
                                             {ULVO_PFA_PF_MACS, 4},
                                             {ULVO_PFA_IMMEDIATE_FIELDS, 3}};
    if (type < 1 || type > 5) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "There is no place in PFA for selected MAC address.\n");
        return false;
    }
    *target = kTargets[type];
    return true;
}

// The (ID, value) pair of an immediate-field submodule holding `id`.
STATUS_CODE ImmediateField(ADAPTER_HANDLE handle, u16 *pfa, u32 length, u16 id, u16 **value)
{
    u16 *sub = nullptr;
    u32 sub_length = 0;
    if (_ZelUlvoFindPfaSubmoduleInBuffer(handle, ULVO_PFA_IMMEDIATE_FIELDS, pfa, length, &sub, &sub_length) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't find Immediate field in specified PFA module.\n");
        return ZEL_INVALID_PARAMETER;
    }
    const u32 n = sub[0];
    for (u32 j = 1; j + 1 <= n && j + 1 < sub_length; j += 2) {
        if (sub[j] == id) {
            *value = &sub[j + 1];
            return ZEL_SUCCESS;
        }
        if (sub[j] == kEndOfList) {
            ZelMaskedDebugPrint(kUlvoPfaErrors, "Immediate field area is not fully filled.\n");
            break;
        }
    }
    ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't find apropriate Immediate Field for MAC address.\n");
    return ZEL_INVALID_PARAMETER;
}

// The image's PFA and its length, both inside the image.
bool ImagePfa(u16 *image, u32 count, u16 **pfa, u32 *length)
{
    if (ULVO_SR_PFA_POINTER >= count)
        return false;
    const u32 at = image[ULVO_SR_PFA_POINTER];
    if (at >= count || (u64)at + image[at] > count)
        return false;
    *pfa = image + at;
    *length = image[at];
    return true;
}

} // namespace

STATUS_CODE _ZelUlvoFindPfaSubmoduleInBuffer(ADAPTER_HANDLE, u32 type, u16 *pfa, u32 length, u16 **submodule,
                                             u32 *submodule_length)
{
    if (!pfa || !submodule || !submodule_length || type == kEndOfList)
        return ZEL_INVALID_PARAMETER;
    for (u32 at = 1; at + 1 < length && pfa[at] != kEndOfList;) {
        const u32 n = pfa[at + 1];
        if (n == 0 || n >= length)
            return kBadPfa;
        if (pfa[at] == type) {
            // The data must lie inside the PFA.
            if ((u64)at + 2 + n > length)
                return kBadPfa;
            *submodule = pfa + at + 2;
            *submodule_length = n;
            return ZEL_SUCCESS;
        }
        at += n + 2;
    }
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoWritePfaImmediateFieldValueInImage(ADAPTER_HANDLE handle, u16 *pfa, u32 length, u16 id,
                                                       u16 value)
{
    u16 *field = nullptr;
    const STATUS_CODE status = ImmediateField(handle, pfa, length, id, &field);
    if (status == ZEL_SUCCESS)
        *field = value;
    return status;
}

STATUS_CODE _ZelUlvoCopyMacAddresFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *pfa,
                                                       u32 length)
{
    PfaTarget target;
    if (!TargetOf(type, &target))
        return ZEL_INVALID_PARAMETER;
    u16 *sub = nullptr;
    u32 sub_length = 0;
    if (_ZelUlvoFindPfaSubmoduleInBuffer(handle, target.submodule, pfa, length, &sub, &sub_length) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "There is no such section in PFA.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u8 address[6] = {};
    STATUS_CODE status = ZelReadMacAddressFromEepromByIndex(handle, type, address, index);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't read selected MAC address.\n");
        return status;
    }
    u16 base = 0;
    _ZelUlvoGetMacAddressImmediateFieldId(handle, type, &base);
    for (u32 k = 0; k < target.words; k++) {
        const u16 word = k < 3 ? (u16)(address[2 * k] | address[2 * k + 1] << 8) : 0;
        if (target.submodule == ULVO_PFA_IMMEDIATE_FIELDS) {
            const u16 id = (u16)(((index * 10 + 2 - k) << 8) | base);
            if (_ZelUlvoWritePfaImmediateFieldValueInImage(handle, pfa, length, id, word) != ZEL_SUCCESS)
                return ZEL_INVALID_PARAMETER;
            continue;
        }
        const u32 at = index * target.words + k;
        if (at >= sub_length) {
            ZelMaskedDebugPrint(kUlvoPfaErrors, "Pointed MAC address is out of TLV.\n");
            return ZEL_INVALID_PARAMETER;
        }
        sub[at] = word;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoCopyMacAddresTableFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u32 type, u16 *pfa, u32 length)
{
    PfaTarget target;
    if (!TargetOf(type, &target))
        return ZEL_INVALID_PARAMETER;
    u16 *sub = nullptr;
    u32 sub_length = 0;
    if (_ZelUlvoFindPfaSubmoduleInBuffer(handle, target.submodule, pfa, length, &sub, &sub_length) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "There is no such section in PFA.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 first = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressOffset(handle, type, 0, &first, nullptr, nullptr, 0);
    if (status != ZEL_SUCCESS || first == 0) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't get MAC address table ofset from device.\n");
        return status != ZEL_SUCCESS ? status : kBadPfa;
    }
    u16 table_length = 0;
    if ((status = ZelReadEeprom16(handle, first - 1, &table_length)) != ZEL_SUCCESS)
        return status;
    if (table_length != sub_length)
        return kBadPfa;
    return ZelReadEepromBuffer16(handle, first, table_length, sub);
}

STATUS_CODE _ZelUlvoCopyFeatureConfigFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u16 *pfa, u32 length)
{
    u16 *sub = nullptr;
    u32 sub_length = 0;
    if (_ZelUlvoFindPfaSubmoduleInBuffer(handle, ULVO_PFA_FEATURE_CONFIG, pfa, length, &sub, &sub_length) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't find Feature Config in PFA from image.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 count = 0;
    STATUS_CODE status = _ZelUlvoReadNvmConfig(handle, nullptr, &count);
    if (status == ZEL_FEATURE_NOT_ENABLED) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "No features to preserve.\n");
        return ZEL_SUCCESS;
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "No preservation of Feature Configuration on device.\n");
        return status;
    }
    std::vector<u8> device(4 * count + 4);
    if ((status = _ZelUlvoReadNvmConfig(handle, device.data(), &count)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can' read feature configuration from device.\n");
        return status;
    }
    if (sub_length / 2 <= 2)
        return ZEL_SUCCESS;
    // The submodule's entries: two identifying bytes, then a 16-bit value,
    // each word high byte first as in the shadow RAM.
    for (u32 e = 0; e < sub_length / 2 - 2; e++) {
        u16 *entry = sub + 2 * e;
        const u8 id[2] = {(u8)(entry[0] >> 8), (u8)entry[0]};
        for (u32 d = 0; d < count; d++) {
            if (memcmp(id, &device[4 * d], 2) == 0) {
                entry[0] = (u16)(device[4 * d] << 8 | device[4 * d + 1]);
                entry[1] = (u16)(device[4 * d + 2] << 8 | device[4 * d + 3]);
                break;
            }
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoCopyMfpConfigFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u16 *pfa, u32 length)
{
    u16 *field = nullptr;
    STATUS_CODE status = ImmediateField(handle, pfa, length, kMfpField, &field);
    if (status != ZEL_SUCCESS)
        return status;
    u16 table = 0, value = 0;
    if ((status = ZelReadEeprom16(handle, kPfTableWord, &table)) == ZEL_SUCCESS &&
        (status = ZelReadEeprom16(handle, table + 4u, &value)) == ZEL_SUCCESS)
        *field = value;
    return status;
}

STATUS_CODE _ZelUlvoPreserveFieldsInTransitionToFlat(ADAPTER_HANDLE handle, u32 flags, u16 *image, u32 count)
{
    u16 *pfa = nullptr;
    u32 length = 0;
    if (!image || !ImagePfa(image, count, &pfa, &length))
        return kBadPfa;
    if (!(flags & ULVO_UPDATE_NO_MAC)) {
        if (_ZelUlvoCopyMacAddresFromDeviceToPfaBuffer(handle, 5, 0, pfa, length) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't preserve Serial MAC address.\n");
            return ZEL_INVALID_PARAMETER;
        }
        for (u32 port = 0; port < 4; port++) {
            if (_ZelUlvoCopyMacAddresFromDeviceToPfaBuffer(handle, 3, port, pfa, length) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't preserve Port MAC addresses.\n");
                return ZEL_INVALID_PARAMETER;
            }
        }
        struct Table {
            u32 type;
            const char *failure;
        };
        static constexpr Table kTables[] = {{4, "Can't preserve PF MAC addresses.\n"},
                                            {2, "Can't preserve Manageability MAC addresses.\n"},
                                            {1, "Can't preserve SAN MAC addresses.\n"}};
        for (const Table &table : kTables) {
            const STATUS_CODE status = _ZelUlvoCopyMacAddresTableFromDeviceToPfaBuffer(handle, table.type, pfa, length);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoPfaErrors, "%s", table.failure);
                return status;
            }
        }
    }
    if (!(flags & ULVO_UPDATE_NO_FEATURES)) {
        const STATUS_CODE status = _ZelUlvoCopyFeatureConfigFromDeviceToPfaBuffer(handle, pfa, length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't preserve Feature Configuration.\n");
            return status;
        }
    }
    u16 device_pfa = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, ULVO_SR_PFA_POINTER, &device_pfa);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't read PFA offset from device.\n");
        return status;
    }
    if ((status = ZelWriteEepromBuffer16(handle, ULVO_SR_PFA_DEVICE_WORD, length, pfa)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't write PFA to Shadow RAM.\n");
        return status;
    }
    if ((status = ZelUpdateEepromChecksum(handle)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Can't commit Shadowe RAM with PFA to flash.\n");
    return status;
}

STATUS_CODE _ZelUlvoKeepConfigInTransitionToFlat(ADAPTER_HANDLE handle, u16 *image, u32 count, const u16 *current,
                                                 u32 flags)
{
    if (!(flags & 0x40)) {
        ZelMaskedDebugPrint(kUlvoPfaErrors, "Don't preserve PXE version and QBN capabilities.\n");
        return ZEL_SUCCESS;
    }
    u16 *pfa = nullptr;
    u32 length = 0;
    if (!image || !ImagePfa(image, count, &pfa, &length))
        return kBadPfa;
    struct Field {
        u32 word;
        u16 id;
        const char *failure;
    };
    static constexpr Field kFields[] = {{kPxeVersionWord, kPxeVersionField, "Can't read PXE version from device.\n"},
                                        {kQbnCapabilitiesWord, kQbnCapabilitiesField,
                                         "Can't read QBN capabilities from device.\n"}};
    for (const Field &field : kFields) {
        u16 value = 0;
        STATUS_CODE status = ZEL_SUCCESS;
        if (current)
            value = current[field.word];
        else if ((status = ZelReadEeprom16(handle, field.word, &value)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoPfaErrors, "%s", field.failure);
            return status;
        }
        if ((status = _ZelUlvoWritePfaImmediateFieldValueInImage(handle, pfa, length, field.id, value)) != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoPreserveFieldsInTransitionToStructured(ADAPTER_HANDLE handle, u32 flags, u16 *image, u32 count)
{
    if (flags & ULVO_UPDATE_NO_MAC)
        return ZEL_SUCCESS;
    const STATUS_CODE status = _ZelUlvoWriteMacAddressToImage(handle, image, count);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoPfaErrors, "%s: Can not update image to write", __func__);
    return status;
}
