// Identification of a serial flash: the JEDEC read-ID, then the three older
// ID commands, the copy of the matching chip row into the adapter's flash
// block, and the status-register write that protects or unprotects the chip.
#include "flash_serial_internal.h"

using namespace zel::flash;

namespace {

constexpr u16 kNumonyxFamily = 0x2020;
constexpr u16 kNumonyxPeFamily = 0x2080;

// An ID command followed by a 16-bit answer, first byte high.
u16 LegacyId(ADAPTER_HANDLE adapter, u8 command, bool with_address)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, command);
    if (with_address)
        _ZelSerialFlashClockOutAddress(adapter, 0);
    u16 id = 0;
    _ZelSerialGetFlashIdGeneric(adapter, &id);
    _ZelSerialFlashSetCS(adapter, 1);
    return id;
}

bool MeansNoChip(u16 id)
{
    return id == 0x0000 || id == 0xFFFF || id == 0x00FE;
}

} // namespace

// A JEDEC capacity byte names 2^capacity bytes (capacity << 17 for the
// manufacturer 0x1F). A capacity of 32 or more names no size a 32-bit
// field can hold: the size stays unknown rather than wrapping.
u32 _ZelSerialFlashSizeFromCapacity(u8 manufacturer, u8 capacity)
{
    if (manufacturer == 0x1F)
        return (u32)capacity << 17;
    return capacity < 32 ? 1u << capacity : 0;
}

u8 _ZelSerialGetFlashIdAndSizeJedec(ADAPTER_HANDLE adapter, u32 *size, u16 *id, const FLASH_CHIP_INFORMATION **row)
{
    if (!adapter || !size || !id || !row)
        return 0;
    BeginSequence(adapter);
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, kJedecId);
    const u8 manufacturer = _ZelSerialFlashReadResponseByte(adapter, 1);
    const u8 memory_type = _ZelSerialFlashReadResponseByte(adapter, 0);
    const u8 capacity = _ZelSerialFlashReadResponseByte(adapter, 0);
    _ZelSerialFlashSetCS(adapter, 1);
    EndSequence(adapter);

    *id = (u16)(manufacturer << 8 | memory_type);
    u8 found = _ZelGetFlashChipInformationById(id, row);
    if (found && *id == kNumonyxFamily) {
        if (capacity == 0x10)
            *id = 0x20FC;
        else if (capacity == 0x11)
            *id = 0x20FD;
        else if (capacity >= 0x12 && capacity <= 0x17)
            *id = 0x20FE;
        if (*id != kNumonyxFamily)
            found = _ZelGetFlashChipInformationById(id, row);
    }
    if (found && *id == kNumonyxPeFamily && capacity == 0x15) {
        *id = 0x20FB;
        found = _ZelGetFlashChipInformationById(id, row);
    }
    *size = (*row)->FlashSize != 0 ? (*row)->FlashSize : _ZelSerialFlashSizeFromCapacity(manufacturer, capacity);
    return found;
}

u8 _ZelSerialGetFlashIdAndSizeLegacy(ADAPTER_HANDLE adapter, u32 *size, u16 *id, const FLASH_CHIP_INFORMATION **row)
{
    if (!adapter || !size || !id || !row)
        return 0;
    BeginSequence(adapter);
    *id = LegacyId(adapter, kLegacyId90, true);
    u8 found = _ZelGetFlashChipInformationById(id, row);
    if (!found) {
        *id = LegacyId(adapter, kLegacyIdAb, true);
        found = _ZelGetFlashChipInformationById(id, row);
    }
    if (!found) {
        *id = LegacyId(adapter, kLegacyId15, false);
        EndSequence(adapter);
        found = _ZelGetFlashChipInformationById(id, row);
    }
    EndSequence(adapter);
    *size = (*row)->FlashSize;
    return found;
}

STATUS_CODE _ZelSerialGetFlashInformation(ADAPTER_HANDLE adapter)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    u16 jedec_id = 0;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    if (_ZelSerialGetFlashIdAndSizeJedec(adapter, &size, &jedec_id, &row))
        return _ZelSerialPopulateFlashInformation(adapter, row, size);

    u16 legacy_id = 0;
    if (_ZelSerialGetFlashIdAndSizeLegacy(adapter, &size, &legacy_id, &row))
        return _ZelSerialPopulateFlashInformation(adapter, row, size);

    u16 id = jedec_id;
    if (MeansNoChip(id))
        id = legacy_id;
    if (!MeansNoChip(id)) {
        ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
        flash.FlashId = id;
        flash.ChipInformation.FlashId = id;
    }
    return ZEL_FLASH_DOES_NOT_EXIST;
}

STATUS_CODE _ZelSerialPopulateFlashInformation(ADAPTER_HANDLE adapter, const FLASH_CHIP_INFORMATION *row, u32 size)
{
    if (!adapter || !row)
        return ZEL_INVALID_PARAMETER;
    ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    flash.FlashChipSize = size;
    flash.ChipInformation = *row;
    flash.ChipInformation.FlashSize = size;
    flash.FlashId = row->FlashId;
    flash.FlashInformationValid = 1;
    if (row->UnprotectRequired == 1)
        ZelUnprotectFlash(adapter);
    return ZEL_SUCCESS;
}

void ZelUnprotectFlash(ADAPTER_HANDLE adapter)
{
    if (!adapter || FlashBlock(adapter).ChipInformation.UnprotectRequired != 1)
        return;
    const auto write_status =
        zel::core::GetSlot<ZEL_SLOT_SerialFlashWriteStatusRegister>(&_ZelHandleToStructurePtr(adapter)->Functions);
    if (write_status)
        write_status(adapter, 1);
    ZelDelayMilliseconds(10);
}

STATUS_CODE _ZelSerialFlashWriteStatusRegister(ADAPTER_HANDLE adapter, u8 unprotect)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT,
                        "Entering _ZelSerialFlashWriteStatusRegister - writing status register\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    BeginSequence(adapter);
    const u8 prefix = FlashBlock(adapter).ChipInformation.WriteStrategy == ZEL_FLASH_STRATEGY_AUTO_INCREMENT
                          ? kEnableWriteStatus
                          : kWriteEnable;
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, prefix);
    _ZelSerialFlashSetCS(adapter, 1);
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, kWriteStatus);
    _ZelSerialFlashClockOutCommand(adapter, unprotect ? kStatusUnprotect : kStatusProtect);
    _ZelSerialFlashSetCS(adapter, 1);
    EndSequence(adapter);
    return ZEL_SUCCESS;
}
