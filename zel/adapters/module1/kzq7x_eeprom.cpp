// The 100-megabit microwire EEPROM: the bit-banged primitives on the EEPROM
// control register, size detection, word read and write, the 0xBABA checksum,
// the MAC address, image writing and the ASF manageability support.
#include "kzq7x.h"
#include "mapped_register.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

using namespace zel::kzq7x;

namespace {

constexpr u8 kClock = 0x01, kSelect = 0x02, kDataIn = 0x04, kDataOut = 0x08;
constexpr u16 kChecksumTarget = 0xBABA;
constexpr u32 kMaxWords = 256;

u8 Control(ADAPTER_HANDLE adapter)
{
    u8 value = 0;
    ZelReadMacRegister8(adapter, KZQ7X_EEPROM_CONTROL, &value);
    return value;
}

void SetControl(ADAPTER_HANDLE adapter, u8 value)
{
    ZelWriteMacRegister8(adapter, KZQ7X_EEPROM_CONTROL, value);
}

void Modify(ADAPTER_HANDLE adapter, u8 clear, u8 set)
{
    SetControl(adapter, (u8)((Control(adapter) & ~clear) | set));
}

void _ZelKzq7xSetupEeprom(ADAPTER_HANDLE adapter)
{
    Modify(adapter, kClock | kDataIn | kDataOut, 0);
}

void _ZelKzq7xStandByEeprom(ADAPTER_HANDLE adapter)
{
    Modify(adapter, kSelect, 0);
    ZelDelayMicroseconds(10);
    Modify(adapter, 0, kSelect);
}

void _ZelKzq7xClockEeprom(ADAPTER_HANDLE adapter)
{
    Modify(adapter, 0, kClock);
    ZelDelayMicroseconds(5);
    Modify(adapter, kClock, 0);
    ZelDelayMicroseconds(5);
}

void _ZelKzq7xSendToEeprom(ADAPTER_HANDLE adapter, u32 value, u32 bits)
{
    for (u32 bit = bits; bit-- > 0;) {
        if (value >> bit & 1)
            Modify(adapter, 0, kDataIn);
        else
            Modify(adapter, kDataIn, 0);
        ZelDelayMicroseconds(5);
        _ZelKzq7xClockEeprom(adapter);
    }
}

void _ZelKzq7xCleanupEeprom(ADAPTER_HANDLE adapter)
{
    Modify(adapter, kSelect | kDataIn, 0);
    _ZelKzq7xClockEeprom(adapter);
}

// The shift-in's clock edges write the whole register, not a bit of it.
void _ZelKzq7xRaiseClock(ADAPTER_HANDLE adapter)
{
    SetControl(adapter, kClock);
    ZelDelayMicroseconds(5);
}

void _ZelKzq7xLowerClock(ADAPTER_HANDLE adapter)
{
    SetControl(adapter, 0);
    ZelDelayMicroseconds(5);
}

u16 _ZelKzq7xShiftInBits(ADAPTER_HANDLE adapter)
{
    Modify(adapter, kDataIn | kDataOut, 0);
    u16 word = 0;
    for (u32 i = 0; i < 16; i++) {
        _ZelKzq7xRaiseClock(adapter);
        word = (u16)(word << 1 | ((Control(adapter) & kDataOut) ? 1 : 0));
        ZelDelayMicroseconds(5);
        _ZelKzq7xLowerClock(adapter);
    }
    return word;
}

bool _ZelKzq7xWaitForCommandDone(ADAPTER_HANDLE adapter)
{
    _ZelKzq7xStandByEeprom(adapter);
    for (u32 i = 0; i < 200000; i++) {
        ZelDelayMicroseconds(5);
        if (Control(adapter) & kDataOut)
            return true;
        ZelDelayMicroseconds(5);
    }
    return false;
}

// The size in words, detected on first use when the opening did not. A
// detection whose exchange the OS layer could not make is not kept: the
// access that needed it fails, and the next one detects again.
u32 KnownSize(ADAPTER_HANDLE handle)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(handle));
    if (!data)
        return 0;
    if (data->EepromSize != 0)
        return data->EepromSize;
    const zel::core::RegisterAccessWatch watch;
    const u16 size = _ZelKzq7xDetectEepromSize(handle);
    if (watch.Checked(ZEL_SUCCESS) == ZEL_SUCCESS)
        data->EepromSize = size;
    return size;
}

u32 AddressBits(u32 size)
{
    return size == 64 ? 6 : 8;
}

} // namespace

u16 _ZelKzq7xDetectEepromSize(ADAPTER_HANDLE adapter)
{
    _ZelKzq7xSetupEeprom(adapter);
    _ZelKzq7xStandByEeprom(adapter);
    _ZelKzq7xSendToEeprom(adapter, 6, 3);
    u8 value = Control(adapter);
    u32 size = 1;
    for (;;) {
        size *= 2;
        SetControl(adapter, (u8)((value | kDataOut) & ~kDataIn));
        ZelDelayMicroseconds(5);
        _ZelKzq7xClockEeprom(adapter);
        value = Control(adapter);
        if (size > kMaxWords) {
            size = kMaxWords;
            break;
        }
        if (!(value & kDataOut))
            break;
    }
    _ZelKzq7xShiftInBits(adapter);
    _ZelKzq7xCleanupEeprom(adapter);
    return (u16)size;
}

STATUS_CODE _ZelKzq7xGetEepromSize(ADAPTER_HANDLE adapter, u32 *words)
{
    if (!_ZelHandleToStructurePtr(adapter) || !words)
        return ZEL_INVALID_PARAMETER;
    *words = _ZelKzq7xDetectEepromSize(adapter);
    return ZEL_SUCCESS;
}

// The word operations answer a clock edge, command or data bit the OS layer
// could not make (the size detected on first use among them) with its
// failure, whoever calls them: the checksum's own reads and writes do not go
// through the public word calls.
STATUS_CODE _ZelKzq7xReadEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    if (!_ZelHandleToStructurePtr(adapter) || !value)
        return ZEL_INVALID_PARAMETER;
    const zel::core::RegisterAccessWatch watch;
    const u32 size = KnownSize(adapter);
    if (offset >= size)
        return KZQ7X_EEPROM_BAD_INDEX;
    _ZelKzq7xSetupEeprom(adapter);
    _ZelKzq7xStandByEeprom(adapter);
    _ZelKzq7xSendToEeprom(adapter, 6, 3);
    _ZelKzq7xSendToEeprom(adapter, offset, AddressBits(size));
    const u8 control = Control(adapter);
    u16 word = 0;
    for (u32 i = 0; i < 16; i++) {
        SetControl(adapter, control | kClock);
        ZelDelayMicroseconds(5);
        word = (u16)(word << 1 | ((Control(adapter) & kDataOut) ? 1 : 0));
        ZelDelayMicroseconds(5);
        SetControl(adapter, (u8)(control & ~kClock));
        ZelDelayMicroseconds(5);
    }
    _ZelKzq7xCleanupEeprom(adapter);
    const STATUS_CODE status = watch.Checked(ZEL_SUCCESS);
    if (status == ZEL_SUCCESS)
        *value = word;
    return status;
}

STATUS_CODE _ZelKzq7xWriteEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    if (!_ZelHandleToStructurePtr(adapter))
        return ZEL_INVALID_PARAMETER;
    const zel::core::RegisterAccessWatch watch;
    const u32 size = KnownSize(adapter);
    if (offset >= size)
        return KZQ7X_EEPROM_BAD_INDEX;
    const bool small = size == 64;
    _ZelKzq7xSetupEeprom(adapter);
    _ZelKzq7xStandByEeprom(adapter);
    _ZelKzq7xSendToEeprom(adapter, small ? 0x130 : 0x4C0, small ? 9 : 11);
    _ZelKzq7xStandByEeprom(adapter);
    _ZelKzq7xWaitForCommandDone(adapter);
    _ZelKzq7xSendToEeprom(adapter, 5, 3);
    _ZelKzq7xSendToEeprom(adapter, offset, AddressBits(size));
    _ZelKzq7xSendToEeprom(adapter, value, 16);
    // A part that never shows ready after the data did not take the word;
    // the write still disables the part again before it answers.
    const bool programmed = _ZelKzq7xWaitForCommandDone(adapter);
    _ZelKzq7xStandByEeprom(adapter);
    _ZelKzq7xSendToEeprom(adapter, small ? 0x10F : 0x43C, small ? 9 : 11);
    _ZelKzq7xWaitForCommandDone(adapter);
    _ZelKzq7xCleanupEeprom(adapter);
    return watch.Checked(programmed ? ZEL_SUCCESS : KZQ7X_EEPROM_WRITE_FAILED);
}

STATUS_CODE _ZelKzq7xCalculateEepromChecksum(ADAPTER_HANDLE adapter, u16 *checksum)
{
    if (!_ZelHandleToStructurePtr(adapter) || !checksum)
        return ZEL_INVALID_PARAMETER;
    const u32 size = KnownSize(adapter);
    // A word that cannot be read is the answer and leaves the caller's
    // checksum as it was: summed as 0 it would be written as the checksum.
    u16 sum = 0;
    for (u32 i = 0; i + 1 < size; i++) {
        u16 word = 0;
        if (const STATUS_CODE status = _ZelKzq7xReadEeprom16(adapter, i, &word))
            return status;
        sum = (u16)(sum + word);
    }
    *checksum = (u16)(kChecksumTarget - sum);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xUpdateEepromChecksum(ADAPTER_HANDLE adapter)
{
    u16 checksum = 0;
    const STATUS_CODE status = _ZelKzq7xCalculateEepromChecksum(adapter, &checksum);
    if (status != ZEL_SUCCESS)
        return status;
    const STATUS_CODE written = _ZelKzq7xWriteEeprom16(adapter, KnownSize(adapter) - 1, checksum);
    // The read of word 0 after the write is made for the part's sake; what
    // it answers is not the update's.
    u16 word = 0;
    _ZelKzq7xReadEeprom16(adapter, 0, &word);
    return written;
}

STATUS_CODE _ZelKzq7xReadAdapterMacAddress(ADAPTER_HANDLE adapter, u8 *mac)
{
    if (!_ZelHandleToStructurePtr(adapter) || !mac)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < 3; i++) {
        u16 word = 0;
        ZelReadEeprom16(adapter, i, &word);
        ZelMaskedDebugPrint(0x800, "%d) offset = %d, EepromWord = %04X\n", i * 2, i, word);
        mac[i * 2] = (u8)word;
        mac[i * 2 + 1] = (u8)(word >> 8);
    }
    ZelMaskedDebugPrint(0x800, "_ZelKzq7xReadAdapterMacAddress: MacAddress = %02X-%02X-%02X-%02X-%02X-%02X\n", mac[0],
                        mac[1], mac[2], mac[3], mac[4], mac[5]);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xWriteEepromImage(ADAPTER_HANDLE adapter, u16 *image, u32 count, u8 include_mac, void *compare)
{
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return KZQ7X_EEPROM_BAD_IMAGE;
    u32 size = 0;
    ZelGetEepromSize(adapter, &size);
    const u16 *old = static_cast<const u16 *>(compare);
    const u32 end = size < count ? size : count;
    // A word the part did not take ends the write with its status; the
    // checksum is left as it was, so the part does not pass for written.
    for (u32 i = include_mac ? 0 : 3; i < end; i++) {
        if (old && old[i] == image[i])
            continue;
        const STATUS_CODE status = ZelWriteEeprom16(adapter, i, image[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZelUpdateEepromChecksumAndCrc(adapter);
}

u32 _ZelKzq7xGetAsfEepromSupport(ADAPTER_HANDLE handle, void *, u32)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return 0;
    if (adapter->DeviceId == kBaseDeviceId && adapter->RevisionId <= 14)
        return 0;
    KZQ7X_DEVICE_ROW row = {};
    return _ZelKzq7xLookupDeviceIdInfo(adapter->DeviceId, &row) && row.HubGeneration > 4 ? 1 : 0;
}

STATUS_CODE _ZelKzq7xEvaluateManageabilityCrcs(ADAPTER_HANDLE adapter, u16 *image, u32 count, u8 update)
{
    if (!_ZelKzq7xGetAsfEepromSupport(adapter, nullptr, 0))
        return ZEL_SUCCESS;
    return _ZelEvaluateEepromAsf1Crc(adapter, image, count, 0xF7, 128, update);
}

u8 _ZelKzq7xGetAsfEepromEnabled(ADAPTER_HANDLE adapter)
{
    u16 word = 0;
    if (ZelReadEeprom16(adapter, 0x0D, &word) != ZEL_SUCCESS)
        return 0;
    return (word & 0xC000) == 0x8000;
}

STATUS_CODE _ZelKzq7xGetEepromVersion(ADAPTER_HANDLE adapter, char *version)
{
    if (!_ZelHandleToStructurePtr(adapter) || !version)
        return ZEL_INVALID_PARAMETER;
    return ZEL_NOT_IMPLEMENTED;
}
