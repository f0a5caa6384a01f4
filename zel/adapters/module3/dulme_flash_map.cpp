// Finding, identifying, sizing and mapping the flash of a 10-gigabit adapter:
// the chip through the bit-banged lines or, on the WQ72 family, through the
// firmware's secured flash ID; the flash opcode register; the size the
// straps configure; the window over the usable size; and the size, chip-ID,
// information and address queries and the firmware version in the flash.
#include <stdio.h>
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_flash.h"
#include "shared/dulme_api.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kMap = 0x80200;
constexpr u32 kProbeLength = 0x5555;
constexpr u32 kOpcodeRegister = 0x1013C;
constexpr u8 kSecuredIdCommand = 0x37;
constexpr u16 kUnknownSecuredId = 0xFAFA;

void Unmap(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress)
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
    flash.FlashMappedAddress = nullptr;
    flash.FlashMappingLength = 0;
}

// Maps `length` bytes of the window; a failed mapping leaves it unmapped
// and is the answer.
STATUS_CODE Map(ADAPTER_STRUCTURE *adapter, u32 length)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    void *mapped = nullptr;
    u32 mapped_length = length;
    const STATUS_CODE status = ZelMmapAddress(&mapped, flash.FlashPhysicalAddress, &mapped_length);
    if (status != ZEL_SUCCESS)
        return status;
    if (!mapped)
        return ZEL_FLASH_DOES_NOT_EXIST;
    flash.FlashMappedAddress = mapped;
    flash.FlashMappingLength = length;
    return ZEL_SUCCESS;
}

// The size the straps configure, d. A word or strap that could not be read
// configures nothing: its failure is the answer (read as 0 it would cut the
// flash to its smallest size, or take the size from the wrong word).
STATUS_CODE StrapSize(ADAPTER_STRUCTURE *adapter, u32 *size)
{
    const u32 code = CodeOf(adapter);
    if (code == 0x30001) {
        if (ZelValidateEepromChecksum(adapter) != ZEL_SUCCESS) {
            *size = 0x10000;
            return ZEL_SUCCESS;
        }
        u16 pointer = 0, word = 0;
        STATUS_CODE status = ZelReadEeprom16(adapter, 6, &pointer);
        if (status == ZEL_SUCCESS)
            status = ZelReadEeprom16(adapter, (u32)pointer + 7, &word);
        if (status == ZEL_SUCCESS)
            *size = 0x10000u << ((word >> 8) & 7);
        return status;
    }
    u32 strap = 0;
    const bool early = code <= 0x30003;
    const STATUS_CODE status = ZelReadMacRegister32(adapter, early ? 0x110F4 : 0x11048, &strap);
    if (status != ZEL_SUCCESS)
        return status;
    if (early) {
        const u32 full = 0x10000u << ((strap >> 8) & 7);
        *size = (full == 0x10000 || full == 0x20000 || (strap & 0x2000)) ? full : full - 0x20000;
    } else {
        const u32 full = 0x10000u << ((strap >> 6) & 7);
        *size = (strap & 0x4) ? full : full - 0x40000;
    }
    return ZEL_SUCCESS;
}

bool Identified(const ADAPTER_STRUCTURE *adapter)
{
    const DULME_PRIVATE *block = PrivateOf(adapter);
    return block && block->FlashIdentified;
}

} // namespace

STATUS_CODE _ZelWQ72GetSecuredFlashId(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 buffer[3] = {};
    u8 *bytes = reinterpret_cast<u8 *>(buffer);
    bytes[0] = kSecuredIdCommand;
    bytes[3] = 0xFF;
    const s32 sent = dulme_host_interface_command(HwOf(adapter), buffer, sizeof(buffer), 500, true);
    u8 status = 0;
    if (sent != DULME_OK || dulme_get_hi_status(HwOf(adapter), &status) != DULME_OK) {
        ZelMaskedDebugPrint(kMap, "Secured flash ID command failed\n");
        return ZEL_FLASH_DOES_NOT_EXIST;
    }
    u16 id = (bytes[8] & 0x80) ? (u16)(bytes[9] << 8 | bytes[10]) : kUnknownSecuredId;
    const u32 size = (u32)bytes[4] << 24 | (u32)bytes[5] << 16 | (u32)bytes[6] << 8 | bytes[7];
    const FLASH_CHIP_INFORMATION *row = nullptr;
    _ZelGetFlashChipInformationById(&id, &row);
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (row)
        flash.ChipInformation = *row;
    flash.ChipInformation.FlashId = id;
    flash.ChipInformation.FlashSize = size;
    flash.FlashId = id;
    flash.FlashChipSize = size;
    flash.FlashInformationValid = 1;
    return ZEL_SUCCESS;
}

void _ZelDulmeSetFlashOpcodesInRegisterSet(ADAPTER_STRUCTURE *adapter)
{
    const FLASH_CHIP_INFORMATION &chip = adapter->Flash.ChipInformation;
    const bool early = CodeOf(adapter) <= 0x30002;
    const u32 value = (u32)chip.ChipEraseCommand << 8 | (early ? chip.BlockEraseCommand : chip.SectorEraseCommand);
    u32 current = 0;
    ZelReadMacRegister32(adapter, kOpcodeRegister, &current);
    if (current != value) {
        ZelWriteMacRegister32(adapter, kOpcodeRegister, value);
        ZelMaskedDebugPrint(kMap, "Wrote %X to FLOP register\n", value);
    }
}

STATUS_CODE _ZelDulmeMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    const u32 code = CodeOf(adapter);
    // 1. A plain open leaves the flash alone.
    if (!(adapter->InitFlags & DULME_FLAG_FULL)) {
        flash.FlashSize = 0;
        flash.FlashChipSize = 0;
        flash.FlashId = 0xFFFF;
        flash.FlashModuleFlag = 0;
        return ZEL_FLASH_DOES_NOT_EXIST;
    }
    // 2. Done before.
    const u32 mode = code > 0x30003 ? _ZelWQ72GetFlashProgrammingMode(adapter) : 0;
    if (flash.FlashMappedAddress || (code > 0x30003 && mode != 2 && flash.FlashSize != 0))
        return ZEL_SUCCESS;
    // 3. The window, mapped far enough for the identification.
    ZelMaskedDebugPrint(kMap, "Flash Address: %08X'%08X\n", (u32)(flash.FlashPhysicalAddress >> 32),
                        (u32)flash.FlashPhysicalAddress);
    if (!flash.FlashPhysicalAddress)
        return ZEL_FLASH_DOES_NOT_EXIST;
    (void)Map(adapter, kProbeLength);
    // 4. The chip.
    const bool serial = code <= 0x30003 || (mode != 0 && code != 0x30006);
    const STATUS_CODE identified = serial ? _ZelSerialGetFlashInformation(adapter) : _ZelWQ72GetSecuredFlashId(adapter);
    ZelMaskedDebugPrint(kMap, "Flash ID: %04X Size: %08X\n", flash.FlashId, flash.FlashChipSize);
    if (identified == ZEL_SUCCESS)
        _ZelDulmeSetFlashOpcodesInRegisterSet(adapter);
    Unmap(adapter);
    if (identified != ZEL_SUCCESS || flash.FlashChipSize == 0) {
        flash.FlashSize = 0;
        return ZEL_FLASH_DOES_NOT_EXIST;
    }
    // 5-6. The usable size is the smaller of the chip and what the straps configure.
    // The WQ72 family outside mode 4 takes the whole chip (step 7), so an
    // unread strap cuts nothing there; the parts that keep the window are
    // not taken for identified without it, so the next query maps again.
    const bool whole_chip = code > 0x30003 && mode != 4;
    u32 configured = flash.FlashChipSize;
    const STATUS_CODE strapped = StrapSize(adapter, &configured);
    if (strapped != ZEL_SUCCESS && !whole_chip) {
        flash.FlashSize = 0;
        return strapped;
    }
    u32 usable = flash.FlashChipSize;
    if (configured < usable) {
        ZelMaskedDebugPrint(kMap, "Physical flash size is larger than EEPROM setting - setting flash size to %d\n",
                            configured);
        usable = configured;
    }
    flash.FlashSize = usable;
    const STATUS_CODE mapped = Map(adapter, usable);
    // 7. The WQ72 family reaches its flash through the firmware (unless the
    // firmware is corrupted): no window, the whole chip.
    if (whole_chip) {
        _ZelWQ72InitFlashFunctions(adapter);
        Unmap(adapter);
        flash.FlashSize = flash.FlashChipSize;
    } else if (mapped != ZEL_SUCCESS) {
        // The window is how these parts reach their flash: without it the
        // flash is not taken for identified, so the next query maps it.
        flash.FlashSize = 0;
        return mapped;
    }
    if (DULME_PRIVATE *block = PrivateOf(adapter))
        block->FlashIdentified = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Identified(adapter))
        status = _ZelDulmeMapAndIdFlash(adapter);
    *size = adapter->Flash.FlashSize;
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelLookupFlashChipIdAndStatus(adapter->Flash.FlashId, nullptr);
}

STATUS_CODE _ZelDulmeGetFlashChipId(ADAPTER_HANDLE handle, u16 *id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!id)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = _ZelDulmeMapAndIdFlash(adapter);
    *id = adapter->Flash.FlashId;
    return status != ZEL_SUCCESS ? status : _ZelLookupFlashChipIdAndStatus(adapter->Flash.FlashId, nullptr);
}

STATUS_CODE _ZelDulmeGetFlashInfoStructure(ADAPTER_HANDLE handle, void *out)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!out)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = _ZelDulmeMapAndIdFlash(adapter);
    // The whole record the caller receives, its unused tail included.
    memcpy(out, adapter->FlashState, ZEL_FLASH_INFORMATION_SIZE);
    return status != ZEL_SUCCESS ? status : _ZelLookupFlashChipIdAndStatus(adapter->Flash.FlashId, nullptr);
}

STATUS_CODE _ZelDulmeGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mapped)
        return ZEL_INVALID_PARAMETER;
    _ZelDulmeMapAndIdFlash(adapter);
    const ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashId == 0xFFFF || !flash.FlashPhysicalAddress || !flash.FlashMappedAddress)
        return ZEL_FLASH_DOES_NOT_EXIST;
    *mapped = flash.FlashMappedAddress;
    if (physical)
        *physical = flash.FlashPhysicalAddress;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72GetFirmwareVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!text)
        return ZEL_INVALID_PARAMETER;
    if (_ZelWQ72GetFlashProgrammingMode(handle) == 2) {
        ZelMaskedDebugPrint(0x840000, "Flash not present");
        return ZEL_FLASH_DOES_NOT_EXIST;
    }
    u32 offset = 0;
    STATUS_CODE status = ZelGetFlashModuleOffset(handle, 20, &offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x840000, "Error reading EEPROM");
        return status;
    }
    u16 word = 0;
    status = ZelReadFlash16(handle, offset + 656, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x840000, "Error reading FLASH");
        return status;
    }
    snprintf(text, 64, "REV:%d.%d", word >> 8, word & 0xFF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetFirmwareVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!text)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, 0x0F, &pointer);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x840000, "Error reading eeprom");
        return status;
    }
    // The block's word offset sits 8 bytes in; the fields follow at 2w + 10.
    const u32 base = (u32)(pointer & 0x7FFF) << 12;
    u16 shift = 0, date = 0, day = 0, revision = 0;
    status = ZelReadFlash16(handle, base + 8, &shift);
    const u32 fields = base + 2u * shift;
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, fields + 10, &date);
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, fields + 12, &day);
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, fields + 14, &revision);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x840000, "Error reading flash");
        return status;
    }
    snprintf(text, 64, "DATE:%d-%d-%d REV:%d.%d", date >> 8, date & 0xFF, day & 0xFF, revision >> 8,
             revision & 0xFF);
    return ZEL_SUCCESS;
}
