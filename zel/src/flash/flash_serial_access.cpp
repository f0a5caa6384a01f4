// Serial flash operations over the bit-banged lines: byte, word and dword
// reads and writes, the continuous read, sector, block and chip erase with
// status polling, and the two programming strategies (page program, split at
// page boundaries, and two-byte auto-increment program). Ranges a 24-bit
// address cannot reach, or that run past the identified chip, are refused
// before anything is sent.
#include <vector>

#include "flash_serial_internal.h"
#include "mapped_register.h"

using namespace zel::flash;

namespace zel::flash {

namespace {

constexpr u32 kVerifyChunk = 0x10000;

// Reads the programmed range back: a chip ignores program frames aimed at
// protected blocks or at bits that are not erased and still answers ready,
// so only the read-back tells that the bytes did not stick.
STATUS_CODE VerifyProgrammed(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start)
{
    std::vector<u8> read(length < kVerifyChunk ? length : kVerifyChunk);
    for (u32 done = 0; done < length;) {
        const u32 count = length - done < kVerifyChunk ? length - done : kVerifyChunk;
        const STATUS_CODE status = ZelSerialReadFlashImageFromOffset(adapter, count, read.data(), start + done,
                                                                     nullptr, 0);
        if (status != ZEL_SUCCESS)
            return status;
        for (u32 i = 0; i < count; i++) {
            if (read[i] != data[done + i]) {
                ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash verify failed for offset 0x%x\n", start + done + i);
                return ZEL_FLASH_WRITE_FAILED;
            }
        }
        done += count;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE ProgramByStrategy(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start)
{
    STATUS_CODE status = ZEL_FLASH_ID_UNKNOWN;
    switch (FlashBlock(adapter).ChipInformation.WriteStrategy) {
    case ZEL_FLASH_STRATEGY_PAGE:
        status = _ZelAtmelSerialFlashWriteImage(adapter, data, length, start, nullptr);
        break;
    case ZEL_FLASH_STRATEGY_AUTO_INCREMENT:
        status = _ZelSstSerialFlashWriteImage(adapter, data, length, start, nullptr);
        break;
    default:
        return status;
    }
    return status == ZEL_SUCCESS ? VerifyProgrammed(adapter, data, length, start) : status;
}

} // namespace zel::flash

namespace {

constexpr u32 kErasePolls = 100;
constexpr u32 kErasePollMs = 100;
constexpr u32 kChipErasePolls = 600;
constexpr u32 kProgramPolls = 1000;
constexpr u32 kProgramPollUs = 5;
constexpr u32 kAutoIncrementWaitUs = 21;
constexpr u32 kReadProgressStep = 50;

// A frame of the read command at an address; chip select stays low.
void StartRead(ADAPTER_HANDLE adapter, u32 offset)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, kRead);
    _ZelSerialFlashClockOutAddress(adapter, offset);
}

// Polls the busy bit: true once it is clear.
bool WaitWhileBusy(ADAPTER_HANDLE adapter, u32 polls, u32 wait_us, u8 *last_status)
{
    u8 status = kStatusBusy;
    for (u32 i = 0; i < polls; i++) {
        ZelDelayMicroseconds(wait_us);
        status = _ZelSerialFlashReadStatusRegister(adapter);
        if (!(status & kStatusBusy))
            break;
    }
    if (last_status)
        *last_status = status;
    return !(status & kStatusBusy);
}

// One erase unit: write enable, the opcode with the unit's address, then the
// busy poll (100 times 100 ms).
STATUS_CODE EraseUnit(ADAPTER_HANDLE adapter, u8 opcode, u32 address, u32 unit)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Erasing Sector cmd(%x) range %d-%d\n", opcode, (int)address,
                        (int)(address + unit - 1));
    _ZelSerialFlashWriteEnable(adapter);
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, opcode);
    _ZelSerialFlashClockOutAddress(adapter, address);
    _ZelSerialFlashSetCS(adapter, 1);
    u8 status = 0;
    if (!WaitWhileBusy(adapter, kErasePolls, kErasePollMs * 1000, &status)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Status Register = %08X\n", status);
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Timeout error on erase\n");
        return ZEL_TIMEOUT_ERROR;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Status Register = %08X\n", status);
    return ZEL_SUCCESS;
}

// Puts back the bytes of an erased unit that lay outside the region, in
// runs of bytes that are not already erased.
STATUS_CODE RestoreOutside(ADAPTER_HANDLE adapter, const std::vector<u8> &saved, u32 unit_start, u32 keep_from,
                           u32 keep_to)
{
    u32 i = keep_from;
    while (i < keep_to) {
        if (saved[i] == 0xFF) {
            i++;
            continue;
        }
        u32 end = i;
        while (end < keep_to && saved[end] != 0xFF)
            end++;
        const STATUS_CODE status = ProgramByStrategy(adapter, &saved[i], end - i, unit_start + i);
        if (status != ZEL_SUCCESS)
            return status;
        i = end;
    }
    return ZEL_SUCCESS;
}

// Wide values byte by byte, the byte at the offset in the low half; the value
// is stored only when every byte was read.
template <typename T> STATUS_CODE ReadLittleEndian(ADAPTER_HANDLE adapter, u32 offset, T *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    T assembled = 0;
    for (u32 i = 0; i < sizeof(T); i++) {
        u8 byte = 0;
        const STATUS_CODE status = ZelSerialReadFlash8(adapter, offset + i, &byte);
        if (status != ZEL_SUCCESS)
            return status;
        assembled = (T)(assembled | (T)byte << (8 * i));
    }
    *value = assembled;
    return ZEL_SUCCESS;
}

template <typename T> STATUS_CODE WriteLittleEndian(ADAPTER_HANDLE adapter, u32 offset, T value)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < sizeof(T) && status == ZEL_SUCCESS; i++)
        status = ZelSerialWriteFlash8(adapter, offset + i, (u8)(value >> (8 * i)));
    return status;
}

} // namespace

// ---- Reads and writes ----

STATUS_CODE ZelSerialReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value)
{
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    if (!SerialRangeFits(adapter, offset, 1))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    // A line or clock edge the OS layer could not drive, or a data bit it
    // could not sample, leaves a byte that was never read.
    const zel::core::RegisterAccessWatch watch;
    BeginSequence(adapter);
    StartRead(adapter, offset);
    *value = _ZelSerialFlashReadResponseByte(adapter, 1);
    _ZelSerialFlashSetCS(adapter, 1);
    EndSequence(adapter);
    return watch.Checked(ZEL_SUCCESS);
}

STATUS_CODE ZelSerialReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    return ReadLittleEndian(adapter, offset, value);
}

STATUS_CODE ZelSerialReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value)
{
    return ReadLittleEndian(adapter, offset, value);
}

STATUS_CODE ZelSerialReadFlashImageFromOffset(ADAPTER_HANDLE adapter, u32 count, u8 *buffer, u32 offset,
                                              ZEL_PROGRESS_CALLBACK progress, u32 base_percent)
{
    if (!adapter || !buffer)
        return ZEL_INVALID_PARAMETER;
    if (!SerialRangeFits(adapter, offset, count))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    const zel::core::RegisterAccessWatch watch;
    BeginSequence(adapter);
    StartRead(adapter, offset);
    // The first byte is always clocked in; it is stored only when asked for.
    if (count > 0)
        Report(progress, base_percent);
    const u8 first = _ZelSerialFlashReadResponseByte(adapter, 1);
    if (count > 0)
        buffer[0] = first;
    for (u32 i = 1; i < count; i++) {
        if (i % kReadProgressStep == 0 && base_percent <= 100)
            Report(progress, base_percent + (u64)i * (100 - base_percent) / count);
        buffer[i] = _ZelSerialFlashReadResponseByte(adapter, 0);
    }
    _ZelSerialFlashSetCS(adapter, 1);
    EndSequence(adapter);
    return watch.Checked(ZEL_SUCCESS);
}

STATUS_CODE ZelSerialReadFlashImage(ADAPTER_HANDLE adapter, u32 count, u8 *buffer)
{
    return ZelSerialReadFlashImageFromOffset(adapter, count, buffer, 0, nullptr, 0);
}

// One program frame of one byte; the caller enables writes and waits.
STATUS_CODE ZelSerialWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (!SerialRangeFits(adapter, offset, 1))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    // A line or clock edge the OS layer could not drive leaves a frame the
    // chip never took: the byte was not programmed.
    const zel::core::RegisterAccessWatch watch;
    _ZelAtmelSerialWriteFlashFirst8(adapter, offset, value);
    _ZelSerialFlashSetCS(adapter, 1);
    return watch.Checked(ZEL_SUCCESS);
}

STATUS_CODE ZelSerialWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    return WriteLittleEndian(adapter, offset, value);
}

STATUS_CODE ZelSerialWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value)
{
    return WriteLittleEndian(adapter, offset, value);
}

// ---- Erase ----

STATUS_CODE _ZelEraseFlashSectors(ADAPTER_HANDLE adapter, u32 length, u8 opcode, u32 unit_size)
{
    if (length == 0)
        return ZEL_TIMEOUT_ERROR;
    if (!adapter || unit_size == 0 || opcode == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "The flash chip has no erase unit\n");
        return ZEL_FEATURE_NOT_SUPPORTED;
    }
    if (!SerialRangeFits(adapter, 0, length))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    for (u64 address = 0; address < length; address += unit_size) {
        const STATUS_CODE status = EraseUnit(adapter, opcode, (u32)address, unit_size);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ZelEraseSectorsForImage(ADAPTER_HANDLE adapter, u32 length)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    if (!flash.FlashInformationValid) {
        // The chip erase of a serial family would hand an unidentified
        // flash straight back here.
        const auto erase = zel::core::GetSlot<ZEL_SLOT_EraseFlashImage>(&_ZelHandleToStructurePtr(adapter)->Functions);
        if (erase == _ZelSerialEraseFlashImage)
            return ZEL_FLASH_ID_UNKNOWN;
        return ZelEraseFlashImage(adapter);
    }
    const FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    u8 opcode = chip.SectorEraseCommand;
    u32 unit = chip.SectorSize;
    if (chip.SectorEraseCommand == 0 || (chip.BlockEraseCommand != 0 && chip.SectorSize < length)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Running large sector erase\n");
        opcode = chip.BlockEraseCommand;
        unit = chip.BlockSize;
    } else {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Running small sector erase\n");
    }
    BeginSequence(adapter);
    const STATUS_CODE status = _ZelEraseFlashSectors(adapter, length, opcode, unit);
    EndSequence(adapter);
    return status;
}

// Erases exactly the bytes of the range: whole units inside it are erased,
// and a unit the range covers only in part is read first and its bytes
// outside the range are programmed back after the erase.
STATUS_CODE ZelEraseFlashSectorRange(ADAPTER_HANDLE adapter, u32 offset, u32 size)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_TIMEOUT_ERROR;
    if (size == 0)
        return ZEL_TIMEOUT_ERROR;
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    const FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    const bool sectors = chip.SectorSize != 0;
    const u32 unit = sectors ? chip.SectorSize : chip.BlockSize;
    const u8 opcode = sectors ? chip.SectorEraseCommand : chip.BlockEraseCommand;
    if (unit == 0 || opcode == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "The flash chip has no erase unit\n");
        return ZEL_FEATURE_NOT_SUPPORTED;
    }
    if (!SerialRangeFits(adapter, offset, size))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    const u64 end = (u64)offset + size;
    const u64 first_unit = offset - offset % unit;
    const bool partial = offset % unit != 0 || end % unit != 0;
    if (partial && chip.WriteStrategy == ZEL_FLASH_STRATEGY_PROTECTED)
        return ZEL_FLASH_INDEX_OUT_OF_RANGE; // the bytes around the range could not be put back

    // Each step is a sequence of its own: the reads and programs around a
    // partial unit open and close theirs.
    STATUS_CODE status = ZEL_SUCCESS;
    std::vector<u8> saved;
    for (u64 unit_start = first_unit; unit_start < end && status == ZEL_SUCCESS; unit_start += unit) {
        const u64 unit_end = unit_start + unit;
        const u32 keep_before = offset > unit_start ? (u32)(offset - unit_start) : 0;
        const u32 keep_after = end < unit_end ? (u32)(end - unit_start) : unit;
        const bool whole = keep_before == 0 && keep_after == unit;
        if (!whole) {
            saved.assign(unit, 0xFF);
            // Reads stop at the chip's end; a unit past it holds nothing to keep.
            const u32 readable =
                flash.FlashChipSize && unit_end > flash.FlashChipSize ? (u32)(flash.FlashChipSize - unit_start) : unit;
            status = ZelSerialReadFlashImageFromOffset(adapter, readable, saved.data(), (u32)unit_start, nullptr, 0);
            if (status != ZEL_SUCCESS)
                break;
        }
        BeginSequence(adapter);
        status = EraseUnit(adapter, opcode, (u32)unit_start, unit);
        EndSequence(adapter);
        if (status == ZEL_SUCCESS && !whole) {
            status = RestoreOutside(adapter, saved, (u32)unit_start, 0, keep_before);
            if (status == ZEL_SUCCESS)
                status = RestoreOutside(adapter, saved, (u32)unit_start, keep_after, unit);
        }
    }
    return status;
}

STATUS_CODE _ZelSerialEraseFlashRegion(ADAPTER_HANDLE adapter, u32 offset, u32 size)
{
    return ZelEraseFlashSectorRange(adapter, offset, size);
}

// The chip erase, or the erase unit by unit over the chip when the chip has
// no chip-erase opcode; a chip still busy after 60 s is a failure.
STATUS_CODE _ZelSerialEraseFlashImage(ADAPTER_HANDLE adapter)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    const u8 opcode = flash.ChipInformation.ChipEraseCommand;
    if (opcode == 0 && !flash.FlashInformationValid)
        return ZEL_FLASH_ID_UNKNOWN;
    if (opcode == 0)
        return ZelEraseSectorsForImage(adapter, flash.FlashChipSize);
    STATUS_CODE status = ZEL_SUCCESS;
    BeginSequence(adapter);
    _ZelSerialFlashWriteEnable(adapter);
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, opcode);
    _ZelSerialFlashSetCS(adapter, 1);
    u8 last = 0;
    if (!WaitWhileBusy(adapter, kChipErasePolls, kErasePollMs * 1000, &last)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Status Register = %08X\n", last);
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Timeout error on erase\n");
        status = ZEL_TIMEOUT_ERROR;
    }
    EndSequence(adapter);
    return status;
}

// ---- Programming ----

void _ZelAtmelSerialWriteFlashFirst8(ADAPTER_HANDLE adapter, u32 address, u8 value)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, kProgram);
    _ZelSerialFlashClockOutAddress(adapter, address);
    _ZelSerialFlashClockOutCommand(adapter, value);
}

void _ZelAtmelSerialWriteFlashNext8(ADAPTER_HANDLE adapter, u8 value)
{
    _ZelSerialFlashClockOutCommand(adapter, value);
}

void _ZelSstSerialWriteFlashFirst8(ADAPTER_HANDLE adapter, u32 address, u16 value)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, FlashBlock(adapter).ChipInformation.ProgramCommand);
    _ZelSerialFlashClockOutAddress(adapter, address);
    _ZelSerialFlashClockOutCommand(adapter, (u8)value);
    _ZelSerialFlashClockOutCommand(adapter, (u8)(value >> 8));
    _ZelSerialFlashSetCS(adapter, 1);
}

void _ZelSstSerialWriteFlashNext8(ADAPTER_HANDLE adapter, u16 value)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, FlashBlock(adapter).ChipInformation.ProgramCommand);
    _ZelSerialFlashClockOutCommand(adapter, (u8)value);
    _ZelSerialFlashClockOutCommand(adapter, (u8)(value >> 8));
    _ZelSerialFlashSetCS(adapter, 1);
}

namespace {

// The checks both strategies make before anything is sent.
STATUS_CODE CheckProgramRange(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start, u32 *chip_size)
{
    if (!adapter || !data)
        return ZEL_INVALID_PARAMETER;
    if (ZelGetFlashChipSize(adapter, chip_size) != ZEL_SUCCESS || *chip_size == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Failed to read flash chip size\n");
        return ZEL_FLASH_DOES_NOT_EXIST;
    }
    if (!SerialRangeFits(adapter, start, length))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    return ZEL_SUCCESS;
}

u64 ProgramPercent(u32 start, u32 chip_size, u64 offset, u32 length)
{
    return (u64)start * 100 / chip_size + offset * 100 / ((u64)length + start);
}

} // namespace

// Page programming: every program frame stays inside one 256-byte page, so
// the chip never wraps the data around to the start of a page.
STATUS_CODE _ZelAtmelSerialFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start_offset,
                                           ZEL_PROGRESS_CALLBACK progress)
{
    u32 chip_size = 0;
    const STATUS_CODE checked = CheckProgramRange(adapter, data, length, start_offset, &chip_size);
    if (checked != ZEL_SUCCESS)
        return checked;
    BeginSequence(adapter);
    u64 next_report = 0;
    for (u64 offset = 0; offset < length;) {
        const u32 address = (u32)(start_offset + offset);
        const u32 room = ZEL_FLASH_PAGE_SIZE - address % ZEL_FLASH_PAGE_SIZE;
        const u32 count = (u32)(length - offset < room ? length - offset : room);
        if (offset >= next_report) {
            Report(progress, ProgramPercent(start_offset, chip_size, offset, length));
            next_report = offset - offset % 1024 + 1024;
        }
        _ZelSerialFlashWriteEnable(adapter);
        _ZelAtmelSerialWriteFlashFirst8(adapter, address, data[offset]);
        for (u32 i = 1; i < count; i++)
            _ZelAtmelSerialWriteFlashNext8(adapter, data[offset + i]);
        _ZelSerialFlashSetCS(adapter, 1);
        if (!WaitWhileBusy(adapter, kProgramPolls, kProgramPollUs, nullptr)) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "_ZelAtmelSerialFlashWriteImage: Flash write failed for offset 0x%x\n",
                                (u32)offset);
            EndSequence(adapter);
            return ZEL_FLASH_WRITE_FAILED;
        }
        offset += count;
    }
    EndSequence(adapter);
    return ZEL_SUCCESS;
}

// Auto-increment programming in 16-bit pairs, low byte first. A range that
// starts or ends on an odd address is padded with 0xFF, which leaves the
// byte beside it as the chip holds it; no byte outside the data is read.
STATUS_CODE _ZelSstSerialFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 start_offset,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    u32 chip_size = 0;
    const STATUS_CODE checked = CheckProgramRange(adapter, data, length, start_offset, &chip_size);
    if (checked != ZEL_SUCCESS)
        return checked;
    const u32 lead = start_offset & 1u;           // a pad byte before the data
    const u64 padded = (u64)length + lead;         // bytes from the even start
    const u32 even_start = start_offset - lead;
    auto byte_at = [&](u64 index) -> u8 {
        if (index < lead || index - lead >= length)
            return 0xFF;
        return data[index - lead];
    };
    BeginSequence(adapter);
    u64 next_report = 0;
    for (u64 j = 0; j < padded; j += ZEL_FLASH_PAGE_SIZE) {
        if (j >= next_report) {
            Report(progress, ProgramPercent(start_offset, chip_size, j, length));
            next_report = j - j % 1024 + 1024;
        }
        _ZelSerialFlashWriteEnable(adapter);
        _ZelSstSerialWriteFlashFirst8(adapter, (u32)(even_start + j), (u16)(byte_at(j) | byte_at(j + 1) << 8));
        ZelDelayMicroseconds(kAutoIncrementWaitUs);
        for (u64 pair = j + 2; pair < j + ZEL_FLASH_PAGE_SIZE && pair < padded; pair += 2) {
            _ZelSstSerialWriteFlashNext8(adapter, (u16)(byte_at(pair) | byte_at(pair + 1) << 8));
            ZelDelayMicroseconds(kAutoIncrementWaitUs);
        }
        _ZelSerialFlashWriteDisable(adapter);
        if (!WaitWhileBusy(adapter, kProgramPolls, kProgramPollUs, nullptr)) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "_ZelSstSerialFlashWriteImage: Flash write failed for offset 0x%x\n",
                                (u32)(even_start + j));
            EndSequence(adapter);
            return ZEL_FLASH_WRITE_FAILED;
        }
    }
    EndSequence(adapter);
    return ZEL_SUCCESS;
}
