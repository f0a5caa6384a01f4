// The flash of a blank 40-gigabit adapter (or one whose firmware runs in its
// debug mode) programmed by the host: the request for the serial flash lines
// and the bit interface's enable and disable, serial reads, window writes,
// the firmware's byte-write registers, the chip's block protection, bulk and
// sector erases of the flash access register, whole sectors, and regions
// written and erased through the access layer's region routines.
#include "ulvo_adapter.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_flash_registers.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashRegistersErrors = 0x80000;
constexpr u32 kUlvoFlashRegistersFlashAccess = 0xB6108, kWriteCommand = 0xB6120, kUlvoFlashRegistersWriteData = 0xB6124;
constexpr u32 kRequest = 0x10, kGrant = 0x20, kBusy = 0x40000000u, kBulkErase = 0x80000000u, kSectorErase = 0x20000000u;
constexpr u32 kUlvoFlashRegistersSector = 4096;
constexpr STATUS_CODE kUlvoFlashRegistersUnavailable = 0xC86A2014u, kUlvoFlashRegistersWriteFailed = 0xC86A2051u, kUlvoFlashRegistersReadFailed = 0xC86A2052u;

bool FirstMac(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter && adapter->MacType == ULVO_MAC_TYPE_FIRST;
}

// Blank mode or the firmware's debug mode: the host may take the flash.
bool HostMayTakeFlash(ADAPTER_HANDLE handle)
{
    const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    return _ZelUlvoGetFlashProgrammingMode(handle) == 1 || (interface && interface->fw_debug_mode == 1);
}

// A reading of a register that failed is 0: none of the bits a wait looks
// for is seen set (a grant, a ready or done command).
u32 UlvoFlashRegistersRead(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, reg, &value);
    return value;
}

// Whether the flash access register was read with its busy bit clear; a
// read that failed shows nothing of the flash and is not taken as idle.
bool BusyReadClear(ADAPTER_HANDLE handle)
{
    u32 value = 0;
    return ZelReadMacRegister32(handle, kUlvoFlashRegistersFlashAccess, &value) == ZEL_SUCCESS && !(value & kBusy);
}

// Bits of the flash access register changed over its value as read: one
// that cannot be read is not written, and the read's failure is the answer.
STATUS_CODE ModifyAccess(ADAPTER_HANDLE handle, u32 clear, u32 set)
{
    return UlvoModifyRegister(handle, kUlvoFlashRegistersFlashAccess, clear, set, ZelReadMacRegister32,
                              ZelWriteMacRegister32);
}

template <typename T, STATUS_CODE (*SerialRead)(ADAPTER_HANDLE, u32, T *)>
STATUS_CODE SerialReadOf(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    if (_ZelUlvoRequestSerialFlashAccess(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "FLASH bit banging read failed - FLASH access was not granted.\n");
        return kUlvoFlashRegistersReadFailed;
    }
    const STATUS_CODE status = SerialRead(handle, offset, value);
    _ZelUlvoReleaseSerialFlashAccess(handle);
    return status;
}

// The bytes of a value at offset, offset + 1, ... through an 8-bit writer:
// least significant first, or most significant first.
template <typename T>
STATUS_CODE BytesOf(ADAPTER_HANDLE handle, u32 offset, T value, STATUS_CODE (*write)(ADAPTER_HANDLE, u32, u8),
                    bool most_significant_first = false)
{
    if (FirstMac(handle))
        _ZelUlvoUnprotectFlash(handle);
    for (u32 i = 0; i < sizeof(T); i++) {
        const u32 shift = 8 * (most_significant_first ? sizeof(T) - 1 - i : i);
        const STATUS_CODE status = write(handle, offset + i, (u8)(value >> shift));
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

// The flash access register until its busy bit clears: `tries` readings,
// `pause_ms` after each busy one.
bool BusyClears(ADAPTER_HANDLE handle, u32 tries, u32 pause_ms)
{
    for (u32 i = 0; i < tries; i++) {
        if (BusyReadClear(handle))
            return true;
        ZelDelayMilliseconds(pause_ms);
    }
    return false;
}

// An erase starts on a flash that is not busy, unprotected first on the
// first MAC type.
// A sector inside the part: one past its end would reach the flash access
// register's sector field wrapped onto a sector at the start (or its bits
// past the field), and its byte offset may wrap past 32 bits.
bool SectorOnThePart(ADAPTER_HANDLE handle, u32 sector)
{
    u32 size = 0;
    if (ZelGetFlashSize(handle, &size) == ZEL_SUCCESS && (u64)sector * kUlvoFlashRegistersSector < size)
        return true;
    ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "ERROR: Offset out of flash size.\n");
    return false;
}

bool EraseMayStart(ADAPTER_HANDLE handle)
{
    if (_ZelUlvoIsFlashBusy(handle, 0, 0)) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "Flash is busy (or you are in the normal programming mode)and is not clearing. "
                                     "Erase did not succeed.\n");
        return false;
    }
    if (FirstMac(handle))
        _ZelUlvoUnprotectFlash(handle);
    return true;
}

} // namespace

STATUS_CODE _ZelUlvoRequestSerialFlashAccess(ADAPTER_HANDLE handle)
{
    if (!HostMayTakeFlash(handle))
        return kUlvoFlashRegistersUnavailable;
    const STATUS_CODE requested = ModifyAccess(handle, 0, kRequest);
    if (requested != ZEL_SUCCESS)
        return requested;
    for (u32 i = 0; i < 10; i++) {
        if (UlvoFlashRegistersRead(handle, kUlvoFlashRegistersFlashAccess) & kGrant)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(10);
    }
    return kUlvoFlashRegistersUnavailable; // the request stays set
}

STATUS_CODE _ZelUlvoReleaseSerialFlashAccess(ADAPTER_HANDLE handle)
{
    if (!HostMayTakeFlash(handle))
        return kUlvoFlashRegistersUnavailable;
    return ModifyAccess(handle, kRequest, 0);
}

void _ZelUlvoSerialFlashEnableBitInterface(ADAPTER_HANDLE handle)
{
    _ZelUlvoRequestSerialFlashAccess(handle);
    _ZelSerialFlashSetCS(handle, 1);
    _ZelSerialFlashSetSI(handle, 0);
    _ZelSerialFlashLowerClock(handle);
}

void _ZelUlvoSerialFlashDisableBitInterface(ADAPTER_HANDLE handle)
{
    _ZelUlvoReleaseSerialFlashAccess(handle);
}

STATUS_CODE _ZelUlvoSerialReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return SerialReadOf<u8, ZelSerialReadFlash8>(handle, offset, value);
}

STATUS_CODE _ZelUlvoSerialReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return SerialReadOf<u16, ZelSerialReadFlash16>(handle, offset, value);
}

STATUS_CODE _ZelUlvoSerialReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return SerialReadOf<u32, ZelSerialReadFlash32>(handle, offset, value);
}

STATUS_CODE _ZelUlvoUnprotectFlash(ADAPTER_HANDLE handle)
{
    _ZelUlvoSerialFlashEnableBitInterface(handle);
    const u8 status = _ZelSerialFlashReadStatusRegister(handle);
    _ZelUlvoSerialFlashDisableBitInterface(handle);
    if (status & 0xBC) {
        _ZelSerialFlashWriteStatusRegister(handle, 1);
        ZelDelayMilliseconds(15);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoMemWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    if (_ZelUlvoIsFlashBusy(handle, 0, 0)) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "FLASH mem-mapped write failed - it seems the FLASH is busy.\n");
        return kUlvoFlashRegistersWriteFailed;
    }
    const STATUS_CODE status = ZelMemWriteFlash8(handle, offset, value);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "8 bit FLASH mem-mapped write error on address 0x%x.", offset);
    return status;
}

STATUS_CODE _ZelUlvoMemWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return BytesOf(handle, offset, value, _ZelUlvoMemWriteFlash8);
}

STATUS_CODE _ZelUlvoMemWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return BytesOf(handle, offset, value, _ZelUlvoMemWriteFlash8);
}

STATUS_CODE UlvoByteWrite(ADAPTER_HANDLE handle, u32 offset, u8 value, const char *name)
{
    auto ready = [](u32 command) { return (command & 0x80000000u) && !(command & 0x48000000u); };
    u32 readings = 0;
    while (!ready(UlvoFlashRegistersRead(handle, kWriteCommand))) {
        ZelDelayMicroseconds(5);
        if (++readings >= 100) {
            if (name)
                ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "%s: ERROR 0x%X - failed to write flash at offset: 0x%X\n", name,
                                    kUlvoFlashRegistersUnavailable, offset);
            return name ? kUlvoFlashRegistersUnavailable : kUlvoFlashRegistersWriteFailed;
        }
    }
    ZelWriteMacRegister32(handle, kUlvoFlashRegistersWriteData, value);
    ZelWriteMacRegister32(handle, kWriteCommand, (offset & 0xFFFFFF) | 0x05000000u);
    for (u32 i = 0; i < 200; i++) {
        ZelDelayMicroseconds(20);
        if (UlvoFlashRegistersRead(handle, kWriteCommand) & 0x80000000u)
            return ZEL_SUCCESS;
    }
    if (name)
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "%s: ERROR 0x%X - failed to write flash at offset: 0x%X\n", name, kUlvoFlashRegistersWriteFailed,
                            offset);
    return kUlvoFlashRegistersWriteFailed;
}

STATUS_CODE _ZelUlvoEmpWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return UlvoByteWrite(handle, offset, value, "_ZelUlvoEmpWriteFlash8");
}

// The byte-write registers take the value most significant byte first (the
// high byte at the offset), the opposite of the window forms.
STATUS_CODE _ZelUlvoEmpWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return BytesOf(handle, offset, value, _ZelUlvoEmpWriteFlash8, true);
}

STATUS_CODE _ZelUlvoEmpWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return BytesOf(handle, offset, value, _ZelUlvoEmpWriteFlash8, true);
}

STATUS_CODE _ZelUlvoEraseFlashImage(ADAPTER_HANDLE handle)
{
    if (!EraseMayStart(handle))
        return kUlvoFlashRegistersWriteFailed;
    const STATUS_CODE started = ModifyAccess(handle, 0, kBulkErase);
    if (started != ZEL_SUCCESS)
        return started;
    if (BusyClears(handle, 40000, 10))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "FL_BUSY bit indicates Flash is busy and is not clearing. Erase did not succeed.\n");
    return kUlvoFlashRegistersWriteFailed;
}

// Regions go through the access layer's routines over this module's byte
// writes and the serial lines, on a chip unprotected first.
STATUS_CODE _ZelUlvoWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset, u32 flags,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    if (FirstMac(handle))
        _ZelUlvoUnprotectFlash(handle);
    return ZelGenericWriteFlashRegionEx(handle, data, length, offset, flags, progress);
}

STATUS_CODE _ZelUlvoWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    if (FirstMac(handle))
        _ZelUlvoUnprotectFlash(handle);
    return _ZelUlvoWriteFlashRegionEx(handle, data, length, offset, 0, progress);
}

STATUS_CODE _ZelUlvoEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    if (FirstMac(handle))
        _ZelUlvoUnprotectFlash(handle);
    return _ZelSerialEraseFlashRegion(handle, offset, size);
}

STATUS_CODE _ZelUlvoBlankFlashEraseSector(ADAPTER_HANDLE handle, u32 sector)
{
    if (!SectorOnThePart(handle, sector))
        return ZEL_INVALID_PARAMETER;
    if (!EraseMayStart(handle))
        return kUlvoFlashRegistersWriteFailed;
    // A fresh value: the sector and the command alone.
    ZelWriteMacRegister32(handle, kUlvoFlashRegistersFlashAccess, kSectorErase | sector << 18);
    for (u32 i = 0; i < 200; i++) {
        ZelDelayMilliseconds(10);
        if (BusyReadClear(handle))
            return ZEL_SUCCESS;
    }
    return kUlvoFlashRegistersWriteFailed;
}

STATUS_CODE _ZelUlvoBlankFlashReadSector(ADAPTER_HANDLE handle, u32 sector, u8 *buffer, u32 *length)
{
    if (!buffer || !length) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoReadFlashSector error: Invalid argument\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (*length < kUlvoFlashRegistersSector) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoReadFlashSector error: buffer too small\n");
        return kUlvoFlashRegistersReadFailed;
    }
    if (!SectorOnThePart(handle, sector))
        return ZEL_INVALID_PARAMETER;
    *length = kUlvoFlashRegistersSector;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < kUlvoFlashRegistersSector && status == ZEL_SUCCESS; i++) {
        status = ZelReadFlash8(handle, sector * kUlvoFlashRegistersSector + i, &buffer[i]);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoReadFlashSector error: flash read failed");
    }
    return status;
}

STATUS_CODE _ZelUlvoBlankFlashWriteSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 length)
{
    if (!data || length < kUlvoFlashRegistersSector) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoWriteFlashSector: InvalidParameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = _ZelUlvoBlankFlashEraseSector(handle, sector);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoWriteFlashSector: error erasing sector: 0x%X\n", sector);
        return status;
    }
    for (u32 i = 0; i < kUlvoFlashRegistersSector; i++) {
        if ((status = ZelWriteFlash8(handle, sector * kUlvoFlashRegistersSector + i, data[i])) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashRegistersErrors, "_ZelUlvoWriteFlashSector: error writing sector: 0x%X, byte: 0x%X\n", sector,
                                i);
            return status;
        }
    }
    return ZEL_SUCCESS;
}
