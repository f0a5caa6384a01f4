// Byte-wide parallel flash behind the flash window: identification by the
// unlock cycles and ID mode, the size of the known chips by ID, the whole-
// chip erase (six-cycle or two-cycle command, after a blank check), and the
// three programming methods (program/verify commands, byte program with
// toggle-bit polling, page program). Every byte goes through the public
// flash calls, so the family decides how it reaches the chip.
#include "flash_serial_internal.h"

using zel::flash::Report;

namespace {

constexpr u32 kUnlock1 = 0x5555;
constexpr u32 kUnlock2 = 0x2AAA;
constexpr u32 kToggleTries = 1000;
constexpr u32 kToggleWaitUs = 10;
constexpr u32 kSixCycleTries = 100000;
constexpr u32 kTwoCyclePasses = 10;
constexpr u32 kFlashParallelByteAttempts = 25;

u8 ReadByte(ADAPTER_HANDLE adapter, u32 offset)
{
    u8 value = 0xFF;
    ZelReadFlash8(adapter, offset, &value);
    return value;
}

// True only when the byte could be read and holds the value: a byte the
// read did not reach is neither erased nor written, whatever the buffer the
// read left alone holds.
bool ReadsAs(ADAPTER_HANDLE adapter, u32 offset, u8 expected)
{
    u8 value = static_cast<u8>(~expected);
    return ZelReadFlash8(adapter, offset, &value) == ZEL_SUCCESS && value == expected;
}

void WriteByte(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    ZelWriteFlash8(adapter, offset, value);
}

void Unlock(ADAPTER_HANDLE adapter, u8 command)
{
    WriteByte(adapter, kUnlock1, 0xAA);
    WriteByte(adapter, kUnlock2, 0x55);
    WriteByte(adapter, kUnlock1, command);
}

// The chips erased and programmed with the two-cycle command set.
bool UsesCommandSet(u16 id)
{
    switch (id) {
    case 0x012A:
    case 0x2002:
    case 0x31B4:
    case 0x31B8:
    case 0x31B9:
    case 0x31BD:
    case 0x89B4:
    case 0x89BD:
        return true;
    default:
        return false;
    }
}

u32 FlashSizeOf(ADAPTER_HANDLE adapter)
{
    return zel::flash::FlashBlock(adapter).FlashSize;
}

} // namespace

u32 _ZelParallelFlashMethod(u16 id)
{
    if (UsesCommandSet(id))
        return 1;
    switch (id) {
    case 0x1F03:
    case 0x1F05:
    case 0x1F07:
    case 0x1F13:
    case 0x1F17:
    case 0x1F3D:
    case 0x2027:
    case 0xBFB4:
    case 0xBFD4:
    case 0xBFD5:
    case 0xBFD6:
    case 0xBFD7:
        return 2;
    case 0x1F35:
    case 0x1FBA:
    case 0x1FDC:
    case 0xBF3D:
        return 3;
    default:
        return 0;
    }
}

u32 _ZelGetFlashSizeById(u16 id)
{
    switch (id) {
    case 0x1FDC:
    case 0x31B9:
        return 0x8000;
    case 0x1F03:
    case 0x1F3D:
    case 0x2002:
    case 0x2027:
    case 0x31B8:
    case 0xBF3D:
    case 0xBFB4:
    case 0xBFD4:
        return 0x10000;
    case 0x1F05:
    case 0x1F17:
    case 0x1F35:
    case 0x31B4:
    case 0x89B4:
    case 0xBFD5:
        return 0x20000;
    case 0x012A:
    case 0x1F07:
    case 0x1FBA:
    case 0x31BD:
    case 0x89BD:
    case 0xBFD6:
        return 0x40000;
    case 0x1F13:
    case 0xBFD7:
        return 0x80000;
    case 0xEF70:
        return 0xFA0000;
    default:
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash ID 0x%04x not recognized\n", id);
        return 0;
    }
}

STATUS_CODE _ZelGetFlashIdAndSize(ADAPTER_HANDLE adapter, u32 *size, u16 *id)
{
    if (!size || !id)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT,
                        "Entering _ZelGetFlashIdAndSize - Issuing Parallel Flash ID Command\n");
    ZelFlashWriteEnable(adapter);
    Unlock(adapter, 0x90);
    ZelDelayMicroseconds(10);
    const u8 manufacturer = ReadByte(adapter, 0);
    const u8 device = ReadByte(adapter, 1);
    *id = (u16)(manufacturer << 8 | device);
    Unlock(adapter, 0xF0);
    ZelDelayMicroseconds(10);
    ZelFlashWriteDisable(adapter);
    *size = _ZelGetFlashSizeById(*id);
    return ZEL_SUCCESS;
}

void _ZelUnmapAdapterFlash(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress)
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
    flash.FlashMappedAddress = nullptr;
    flash.FlashMappingLength = 0;
}

STATUS_CODE _ZelMapAndIdentifyParallelFlash(ADAPTER_STRUCTURE *adapter, u32 probe_length,
                                            u32 (*limit)(ADAPTER_STRUCTURE *adapter), const char *caller)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    auto trace = [caller](const char *step, u32 value = 0) {
        if (caller)
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, step, caller, value);
    };
    trace("%s: FlashAddress = %x\n", (u32)flash.FlashPhysicalAddress);
    if (!flash.FlashPhysicalAddress)
        return ZEL_FLASH_DOES_NOT_EXIST;
    trace("%s: Mapping FLASH\n");
    u32 length = probe_length;
    if (ZelMmapAddress(&flash.FlashMappedAddress, flash.FlashPhysicalAddress, &length) != ZEL_SUCCESS ||
        !flash.FlashMappedAddress) {
        flash.FlashMappedAddress = nullptr;
        flash.FlashId = 0;
        flash.FlashSize = 0;
        flash.FlashChipSize = 0;
        return ZEL_OS_MAPPING_FAILED;
    }
    flash.FlashMappingLength = length;
    flash.FlashSize = length;
    trace("%s: Get FLASH ID & Size\n");
    u32 size = 0;
    u16 id = 0;
    _ZelGetFlashIdAndSize(adapter, &size, &id);
    trace("%s: UnMapping FLASH\n");
    _ZelUnmapAdapterFlash(adapter);
    flash.FlashChipSize = size;
    const u32 most = limit(adapter);
    u32 map_size = size > most ? most : size;
    trace("%s: ReMapping FLASH for size %d\n", map_size);
    if (map_size && ZelMmapAddress(&flash.FlashMappedAddress, flash.FlashPhysicalAddress, &map_size) == ZEL_SUCCESS &&
        flash.FlashMappedAddress) {
        flash.FlashMappingLength = map_size;
        flash.BitBangControlRegister = 0;
        flash.FlashId = id;
        flash.FlashSize = map_size;
    } else {
        flash.FlashMappedAddress = nullptr;
        flash.FlashId = 0;
        flash.FlashSize = 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFlashWaitBit6Toggle(ADAPTER_HANDLE adapter)
{
    for (u32 i = 0; i < kToggleTries; i++) {
        // Two reads that did not come through show no toggling either: the
        // chip is not known to be done, and the read's failure is the answer.
        u8 first = 0;
        u8 second = 0;
        STATUS_CODE status = ZelReadFlash8(adapter, 0, &first);
        if (status == ZEL_SUCCESS)
            status = ZelReadFlash8(adapter, 0, &second);
        if (status != ZEL_SUCCESS)
            return status;
        if (((first ^ second) & 0x40) == 0)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(kToggleWaitUs);
    }
    return ZEL_FLASH_WRITE_FAILED;
}

u8 _ZelCheckFlashFilled(ADAPTER_HANDLE adapter)
{
    if (!_ZelIsHandleValid(adapter))
        return 1;
    const u32 size = FlashSizeOf(adapter);
    for (u32 i = 0; i < size; i++) {
        if (!ReadsAs(adapter, i, 0xFF))
            return 1;
    }
    return 0;
}

STATUS_CODE ZelGenericEraseFlashImage(ADAPTER_HANDLE adapter)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 size = 0;
    ZelGetFlashSize(adapter, &size);
    if (!_ZelCheckFlashFilled(adapter))
        return ZEL_SUCCESS;
    if (UsesCommandSet(zel::flash::FlashBlock(adapter).FlashId))
        return _ZelTwoByteCommandErase(adapter);
    return _ZelSixByteCommandErase(adapter);
}

STATUS_CODE _ZelSixByteCommandErase(ADAPTER_HANDLE adapter)
{
    ZelFlashWriteEnable(adapter);
    Unlock(adapter, 0x80);
    Unlock(adapter, 0x10);
    for (u32 i = 0; i < kSixCycleTries; i++) {
        ZelDelayMicroseconds(50);
        if (_ZelFlashWaitBit6Toggle(adapter) == ZEL_SUCCESS) {
            ZelFlashWriteDisable(adapter);
            return ZEL_SUCCESS;
        }
    }
    ZelFlashWriteDisable(adapter);
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash polling didnt work. Checking flash manually\n");
    const u32 size = FlashSizeOf(adapter);
    for (u32 i = 0; i < size; i++) {
        if (!ReadsAs(adapter, i, 0xFF)) {
            const u8 value = ReadByte(adapter, i);
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Byte %d did not erase. Contains: %02x\n", (int)i, value);
            return ZEL_FLASH_WRITE_FAILED;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelTwoByteCommandErase(ADAPTER_HANDLE adapter)
{
    ZelFlashWriteEnable(adapter);
    const u32 size = FlashSizeOf(adapter);
    for (u32 pass = 0; pass < kTwoCyclePasses; pass++) {
        WriteByte(adapter, 0, 0x20);
        WriteByte(adapter, 0, 0x20);
        ZelDelayMilliseconds(20);
        bool erased = true;
        for (u32 k = 0; k < size && erased; k++) {
            WriteByte(adapter, k, 0xA0);
            ZelDelayMicroseconds(10);
            erased = ReadsAs(adapter, k, 0xFF);
        }
        if (erased) {
            ZelFlashWriteDisable(adapter);
            return ZEL_SUCCESS;
        }
    }
    ZelFlashWriteDisable(adapter);
    return ZEL_OS_IO_FAILURE;
}

STATUS_CODE _ZelNonPollingFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                          ZEL_PROGRESS_CALLBACK progress)
{
    if (length == 0)
        return ZEL_SUCCESS;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    for (u32 j = 0; j < length; j++) {
        if (j % 1024 == 0)
            Report(progress, (u64)j * 100 / length);
        bool written = false;
        for (u32 attempt = 0; attempt < kFlashParallelByteAttempts && !written; attempt++) {
            WriteByte(adapter, 0, 0x40);
            WriteByte(adapter, j, data[j]);
            ZelDelayMicroseconds(20);
            WriteByte(adapter, 0, 0xC0);
            ZelDelayMicroseconds(10);
            written = ReadsAs(adapter, j, data[j]);
        }
        if (!written)
            return ZEL_FLASH_WRITE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPollingFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    if (!data && length != 0)
        return ZEL_INVALID_PARAMETER;
    for (u32 j = 0; j < length; j++) {
        if (j % 1024 == 0)
            Report(progress, (u64)j * 100 / length);
        if (data[j] == 0xFF)
            continue; // the erased state
        Unlock(adapter, 0xA0);
        WriteByte(adapter, j, data[j]);
        ZelDelayMicroseconds(50);
        for (u32 retry = 0; retry <= 200 && _ZelFlashWaitBit6Toggle(adapter) != ZEL_SUCCESS; retry++)
            ZelDelayMicroseconds(50);
        bool written = false;
        for (u32 attempt = 0; attempt < kFlashParallelByteAttempts && !written; attempt++) {
            written = ReadsAs(adapter, j, data[j]);
            if (!written && attempt + 1 < kFlashParallelByteAttempts)
                ZelDelayMicroseconds(50);
        }
        if (!written) {
            ReadByte(adapter, 0);
            return ZEL_FLASH_WRITE_FAILED;
        }
    }
    Report(progress, 100);
    ReadByte(adapter, 0);
    return ZEL_SUCCESS;
}

// Pages are loaded after the unlock cycles and checked by reading them
// back; a page that never matches is reported, not passed over.
STATUS_CODE _ZelPageFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    if (length == 0)
        return ZEL_SUCCESS;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    const u16 id = zel::flash::FlashBlock(adapter).FlashId;
    const u32 page = id == 0x1FBA ? 256 : id == 0x1FDC ? 64 : 128;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 p = 0, pages = 0; p < length; p += page, pages++) {
        if (p % 1024 == 0)
            Report(progress, (u64)pages * page * 100 / length);
        Unlock(adapter, 0xA0);
        ZelDelayMicroseconds(10);
        const u32 count = length - p < page ? length - p : page;
        for (u32 i = 0; i < count; i++)
            WriteByte(adapter, p + i, data[p + i]);
        ZelDelayMicroseconds(50);
        for (u32 tries = 0; tries < 100 && _ZelFlashWaitBit6Toggle(adapter) != ZEL_SUCCESS; tries++) {
        }
        bool matches = false;
        for (u32 compare = 0; compare < 10 && !matches; compare++) {
            matches = true;
            for (u32 i = 0; i < count && matches; i++)
                matches = ReadsAs(adapter, p + i, data[p + i]);
        }
        if (!matches) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash page at 0x%x did not verify\n", p);
            status = ZEL_FLASH_WRITE_FAILED;
        }
    }
    return status;
}
