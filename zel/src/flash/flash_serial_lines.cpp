// The bit-banged lines of a serial flash: chip select, clock, data in and
// data out as bits of the registers the family module named in the adapter's
// flash block, driven in SPI mode 0, most significant bit first, and the
// short command frames built on them (identification, write enable and
// disable, status register).
#include "flash_serial_internal.h"

namespace zel::flash {

ZEL_FLASH_INFORMATION &FlashBlock(ADAPTER_HANDLE adapter)
{
    return _ZelHandleToStructurePtr(adapter)->Flash;
}

void BeginSequence(ADAPTER_HANDLE adapter)
{
    const ZEL_BIT_BANG_INTERFACE enable = FlashBlock(adapter).EnableBitBangInterface;
    if (enable)
        enable(adapter);
}

void EndSequence(ADAPTER_HANDLE adapter)
{
    const ZEL_BIT_BANG_INTERFACE disable = FlashBlock(adapter).DisableBitBangInterface;
    if (disable)
        disable(adapter);
}

} // namespace zel::flash

using zel::flash::FlashBlock;

namespace {

// A line register that could not be read is not written: a value built on
// 0 would drop the register's other bits. The sequence's access watch
// answers the failed read.
void SetBits(ADAPTER_HANDLE adapter, u32 offset, u32 mask, bool set)
{
    u32 value = 0;
    if (ZelReadMacRegister32(adapter, offset, &value) != ZEL_SUCCESS)
        return;
    value = set ? (value | mask) : (value & ~mask);
    ZelWriteMacRegister32(adapter, offset, value);
}

} // namespace

void _ZelSerialFlashSetCS(ADAPTER_HANDLE adapter, u8 level)
{
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    SetBits(adapter, flash.BitBangControlRegister, flash.BitBangChipSelectMask, level != 0);
}

void _ZelSerialFlashSetSI(ADAPTER_HANDLE adapter, u8 level)
{
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    SetBits(adapter, flash.BitBangDataRegister, flash.BitBangDataInMask, level != 0);
}

u8 _ZelSerialFlashGetSO(ADAPTER_HANDLE adapter)
{
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    u32 value = 0;
    ZelReadMacRegister32(adapter, flash.BitBangDataRegister, &value);
    const u32 shift = flash.BitBangDataOutShift < 32 ? flash.BitBangDataOutShift : 0;
    return (u8)(((value & flash.BitBangDataOutMask) >> shift) & 1u);
}

void _ZelSerialFlashRaiseClock(ADAPTER_HANDLE adapter)
{
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    SetBits(adapter, flash.BitBangControlRegister, flash.BitBangClockMask, true);
    ZelDelayMicroseconds(1);
}

void _ZelSerialFlashLowerClock(ADAPTER_HANDLE adapter)
{
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    SetBits(adapter, flash.BitBangControlRegister, flash.BitBangClockMask, false);
    ZelDelayMicroseconds(1);
}

void _ZelSerialFlashClockOutBit(ADAPTER_HANDLE adapter, u8 bit)
{
    _ZelSerialFlashSetSI(adapter, bit);
    _ZelSerialFlashRaiseClock(adapter);
    _ZelSerialFlashLowerClock(adapter);
}

u8 _ZelSerialFlashClockInBit(ADAPTER_HANDLE adapter)
{
    _ZelSerialFlashRaiseClock(adapter);
    _ZelSerialFlashLowerClock(adapter);
    return _ZelSerialFlashGetSO(adapter);
}

void _ZelSerialFlashClockOutCommand(ADAPTER_HANDLE adapter, u8 command)
{
    for (int bit = 7; bit >= 0; bit--)
        _ZelSerialFlashClockOutBit(adapter, (u8)((command >> bit) & 1u));
}

void _ZelSerialFlashClockOutAddress(ADAPTER_HANDLE adapter, u32 address)
{
    for (int bit = 23; bit >= 0; bit--)
        _ZelSerialFlashClockOutBit(adapter, (u8)((address >> bit) & 1u));
}

// The first bit of a response is on the data-out line as soon as the last
// command bit has been clocked; every later bit takes a clock.
u8 _ZelSerialFlashReadResponseByte(ADAPTER_HANDLE adapter, u8 first)
{
    u8 value = 0;
    int bit = 7;
    if (first) {
        value = (u8)(_ZelSerialFlashGetSO(adapter) << 7);
        bit = 6;
    }
    for (; bit >= 0; bit--)
        value = (u8)(value | (_ZelSerialFlashClockInBit(adapter) << bit));
    return value;
}

void _ZelSerialGetFlashIdGeneric(ADAPTER_HANDLE adapter, u16 *id)
{
    const u8 high = _ZelSerialFlashReadResponseByte(adapter, 1);
    const u8 low = _ZelSerialFlashReadResponseByte(adapter, 0);
    if (id)
        *id = (u16)(high << 8 | low);
}

void _ZelSerialFlashWriteEnable(ADAPTER_HANDLE adapter)
{
    for (int i = 0; i < 2; i++) {
        _ZelSerialFlashSetCS(adapter, 0);
        _ZelSerialFlashClockOutCommand(adapter, zel::flash::kWriteEnable);
        _ZelSerialFlashSetCS(adapter, 1);
    }
}

void _ZelSerialFlashWriteDisable(ADAPTER_HANDLE adapter)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, zel::flash::kWriteDisable);
    _ZelSerialFlashSetCS(adapter, 1);
}

u8 _ZelSerialFlashReadStatusRegister(ADAPTER_HANDLE adapter)
{
    _ZelSerialFlashSetCS(adapter, 0);
    _ZelSerialFlashClockOutCommand(adapter, zel::flash::kReadStatus);
    const u8 status = _ZelSerialFlashReadResponseByte(adapter, 1);
    _ZelSerialFlashSetCS(adapter, 1);
    return status;
}
