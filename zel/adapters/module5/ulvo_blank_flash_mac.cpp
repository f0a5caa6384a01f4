// MAC addresses and immediate fields written straight into the sectors of a
// blank 40-gigabit flash: each sector the bytes touch is read, patched and
// written back; the checksum is left to the caller.
#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_blank_flash.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash_registers.h"
#include "ulvo_nvm_mac.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoBlankFlashMacErrors = 0x80000;
constexpr u32 kUlvoBlankFlashMacSector = 4096;
constexpr u32 kImmediatePointerByte = 156; // word 78 of the first bank
constexpr STATUS_CODE kNoImmediate = 0xC86A0007u;

struct Patch {
    u32 at;
    u8 value;
};

// The bytes in order, one read and one write per run of bytes in a sector.
STATUS_CODE PatchFlash(ADAPTER_HANDLE handle, const std::vector<Patch> &bytes)
{
    std::vector<u8> sector(kUlvoBlankFlashMacSector);
    for (size_t i = 0; i < bytes.size();) {
        const u32 number = bytes[i].at / kUlvoBlankFlashMacSector;
        u32 length = kUlvoBlankFlashMacSector;
        STATUS_CODE status = _ZelUlvoBlankFlashReadSector(handle, number, sector.data(), &length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to read Flash sector\n");
            return status;
        }
        for (; i < bytes.size() && bytes[i].at / kUlvoBlankFlashMacSector == number; i++)
            sector[bytes[i].at % kUlvoBlankFlashMacSector] = bytes[i].value;
        if ((status = UlvoBlankFlashReplaceSector(handle, number, sector.data())) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to replace Flash sector\n");
            return status;
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelUlvoBlankFlashWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "Entering %s\n", __func__);
    u16 second = 0;
    STATUS_CODE status = _ZelUlvoGetNvmMapVersion(handle, nullptr, &second, nullptr, 0);
    if (status != ZEL_SUCCESS)
        return status;
    if (second <= 0x3FFF || adapter->MacType != ULVO_MAC_TYPE_DNH)
        return kNoImmediate;
    u16 pointer = 0, length = 0;
    if ((status = ZelReadFlash16(handle, kImmediatePointerByte, &pointer)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to get Immediate Fiels module offset\n");
        return status;
    }
    if (pointer == 0x7FFF || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Invalid Immediate Field module pointer\n");
        return kNoImmediate;
    }
    if ((status = ZelReadFlash16(handle, 2u * pointer, &length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to get Immediate Fiels module size\n");
        return status;
    }
    // The area holds (ID, value) pairs after its length, as in the shadow
    // RAM; the value goes into the word after the matching ID.
    std::vector<u8> sector(kUlvoBlankFlashMacSector);
    u32 loaded = ~0u;
    for (u32 j = 0; 2 * j < length; j++) {
        const u32 at = 2u * (pointer + 1 + 2 * j);
        if (at / kUlvoBlankFlashMacSector != loaded || (at + 1) / kUlvoBlankFlashMacSector != loaded) {
            u32 size = kUlvoBlankFlashMacSector;
            if ((status = _ZelUlvoBlankFlashReadSector(handle, at / kUlvoBlankFlashMacSector, sector.data(), &size)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to read Flash sector\n");
                return status;
            }
            loaded = at / kUlvoBlankFlashMacSector;
        }
        u16 field = sector[at % kUlvoBlankFlashMacSector];
        if (at % kUlvoBlankFlashMacSector + 1 < kUlvoBlankFlashMacSector) {
            field |= (u16)(sector[at % kUlvoBlankFlashMacSector + 1] << 8);
        } else {
            u8 high = 0xFF;
            ZelReadFlash8(handle, at + 1, &high);
            field |= (u16)(high << 8);
        }
        if (field == id)
            return PatchFlash(handle, {{at + 2, (u8)value}, {at + 3, (u8)(value >> 8)}});
    }
    ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Did not found requested Immediate Field ID (0x%X)\n", id);
    return kNoImmediate;
}

STATUS_CODE _ZelUlvoBlankFlashWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *address, u32 index)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "Entering %s (MAC Address type: %d)\n", __func__, type);
    u16 base = 0;
    if (type == 3 || type == 5) {
        STATUS_CODE status = _ZelUlvoGetMacAddressImmediateFieldId(handle, type, &base);
        if (status != ZEL_SUCCESS)
            return status;
        for (u32 k = 0; k < 3; k++) {
            status = _ZelUlvoBlankFlashWriteImmediateField(handle, (u16)(base + k),
                                                           (u16)(address[2 * k] | address[2 * k + 1] << 8));
            if (status != ZEL_SUCCESS && status != kNoImmediate)
                break;
        }
    }
    u32 first = 0, second = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressOffset(handle, type, index, &first, &second, nullptr, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashMacErrors, "ERROR: Failed to get MAC address offset\n");
        return status;
    }
    // The offsets are shadow-RAM words: they lie in the valid bank, where
    // the address is read back from.
    u32 bank = 0;
    if ((status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank)) != ZEL_SUCCESS)
        return status;
    std::vector<Patch> bytes;
    for (u32 i = 0; i < 6; i++)
        bytes.push_back({bank + (type == 3 && i >= 4 ? 2 * second + (i - 4) : 2 * first + i), address[i]});
    return PatchFlash(handle, bytes);
}
