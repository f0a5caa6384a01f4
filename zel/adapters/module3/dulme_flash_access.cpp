// Register-level flash access of the 10-gigabit adapters: write enable,
// sector and device erases through the flash access register, flash
// ownership through the SW/FW semaphore, and the firmware's recovery mode
// and valid/corrupted status.
#include "dulme_adapter.h"
#include "dulme_flash.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kWriteEnableField = 0x30, kWritesEnabled = 0x20, kWritesDisabled = 0x10;
constexpr u32 kSectorErase = 0x20000000u, kBusy = 0x40000000u, kDeviceErase = 0x80000000u;
constexpr u32 kSectorCount = 512, kSector = 4096;
constexpr u32 kEraseReads = 100000;
constexpr u32 kRequest = 0x10, kGrant = 0x20, kGrantReads = 10000;
constexpr u32 kOwnershipTries = 10;
constexpr u32 kFlashSemaphore = 1;
constexpr STATUS_CODE kTimeout = 0xC86A0004u;

u32 Rv(ADAPTER_STRUCTURE *adapter, u32 entry)
{
    return HwOf(adapter)->rvals[entry];
}

STATUS_CODE SetWriteField(ADAPTER_HANDLE handle, u32 field)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Nothing is written over a control register that could not be read.
    u32 eec = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, Rv(adapter, DULME_RV_EEC), &eec);
    if (read != ZEL_SUCCESS)
        return read;
    return ZelWriteMacRegister32(adapter, Rv(adapter, DULME_RV_EEC), (eec & ~kWriteEnableField) | field);
}

} // namespace

STATUS_CODE _ZelDulmeEnableFlashWrites(ADAPTER_HANDLE handle)
{
    return SetWriteField(handle, kWritesEnabled);
}
STATUS_CODE _ZelDulmeDisableFlashWrites(ADAPTER_HANDLE handle)
{
    return SetWriteField(handle, kWritesDisabled);
}

STATUS_CODE _ZelDulmeRegisterSetEraseFlash(ADAPTER_HANDLE handle, u32 sector)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 command = kDeviceErase;
    if (sector != DULME_FLASH_ERASE_WHOLE_DEVICE) {
        if (sector >= kSectorCount)
            return ZEL_INVALID_PARAMETER;
        command = (sector << 20) | kSectorErase;
    }
    const u32 eec_register = Rv(adapter, DULME_RV_EEC), fla_register = Rv(adapter, DULME_RV_FLA);
    // The first register access that fails is the answer: an erase command
    // that never reached the flash, or a busy bit that could not be read, is
    // no erased sector. The control register is restored once it was read.
    u32 eec = 0;
    STATUS_CODE status = ZelReadMacRegister32(adapter, eec_register, &eec);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelWriteMacRegister32(adapter, eec_register, eec & ~kWriteEnableField);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(adapter, fla_register, command);
    for (u32 read = 0; status == ZEL_SUCCESS && read < kEraseReads; read++) {
        u32 fla = 0;
        status = ZelReadMacRegister32(adapter, fla_register, &fla);
        if (status == ZEL_SUCCESS && !(fla & kBusy))
            return ZelWriteMacRegister32(adapter, eec_register, eec);
        if (status == ZEL_SUCCESS)
            ZelDelayMilliseconds(1);
    }
    if (status != ZEL_SUCCESS) {
        ZelWriteMacRegister32(adapter, eec_register, eec);
        return status;
    }
    ZelMaskedDebugPrint(0x200, "FLA bit indicates flash is busy and is not clearing. Erase did not succeed.\n");
    ZelWriteMacRegister32(adapter, eec_register, eec);
    return DULME_FLASH_WRITE_FAILED;
}

STATUS_CODE _ZelDulmeRegisterSetEraseFlashImage(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelWQ70AcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelDulmeRegisterSetEraseFlash(handle, DULME_FLASH_ERASE_WHOLE_DEVICE);
    _ZelWQ70ReleaseFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelDulmeRegisterSetEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    if (offset % kSector)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelWQ70AcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "Unable to acquire access!\n");
        return status;
    }
    const u32 first = offset / kSector;
    const u32 last = first + (u32)(((u64)size + kSector - 1) / kSector);
    for (u32 sector = first; sector < last; sector++) {
        status = _ZelDulmeRegisterSetEraseFlash(handle, sector);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x200, "Unable to erase sector %x!\n", sector);
            _ZelWQ70ReleaseFlashOwnership(handle);
            return status;
        }
        // Long erases give the flash back to the firmware every four sectors.
        if (sector != 0 && sector % 4 == 0) {
            _ZelWQ70ReleaseFlashOwnership(handle);
            ZelDelayMilliseconds(5);
            status = _ZelWQ70AcquireFlashOwnership(handle, 1);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(0x200, "Lost flash access!\n");
                return status;
            }
        }
    }
    _ZelWQ70ReleaseFlashOwnership(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelZV59AcquireFlashOwnership(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}
STATUS_CODE _ZelZV59ReleaseFlashOwnership(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ70AcquireFlashOwnership(ADAPTER_HANDLE handle, u8)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    STATUS_CODE unread = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kOwnershipTries; attempt++) {
        // A busy bit that could not be read is no idle flash: that try does
        // not take the semaphore, and when no try takes it the failed read
        // is the answer.
        u32 fla = 0;
        const STATUS_CODE read = ZelReadMacRegister32(adapter, Rv(adapter, DULME_RV_FLA), &fla);
        if (read != ZEL_SUCCESS)
            unread = read;
        else if (!(fla & kBusy) && hw->mac.ops.acquire_swfw_sync && hw->mac.ops.acquire_swfw_sync(hw, kFlashSemaphore) == 0)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(800);
    }
    // Also a flash that stayed busy through every try is a time-out: the
    // semaphore is not held.
    ZelMaskedDebugPrint(0x200, "Error: Unable to acquire SW semaphore\n");
    return unread != ZEL_SUCCESS ? unread : kTimeout;
}

STATUS_CODE _ZelWQ70ReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    if (hw->mac.ops.release_swfw_sync)
        hw->mac.ops.release_swfw_sync(hw, kFlashSemaphore);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mode)
        return ZEL_INVALID_PARAMETER;
    // A status register that could not be read tells no mode.
    u32 fwsm = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, Rv(adapter, DULME_RV_FWSM), &fwsm);
    if (read != ZEL_SUCCESS)
        return read;
    *mode = 0;
    if (fwsm & 0x20) {
        *mode = 4;
        ZelMaskedDebugPrint(0x80200, "WARNING: Firmware is in recovery mode NVM");
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72GetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!status)
        return ZEL_INVALID_PARAMETER;
    u32 fwsm = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, Rv(adapter, DULME_RV_FWSM), &fwsm);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "Error: _ZelJQ40GetFirmwareStatus returned %x\n", read);
        return read;
    }
    const bool valid = (fwsm & 0x8000) != 0;
    ZelMaskedDebugPrint(0x200, valid ? "Firmware is valid.\n" : "Firmware is corrupted!.\n");
    *status = valid ? 0 : 1;
    return ZEL_SUCCESS;
}

void _ZelDulmeSetFlashDetectRegisters(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    const u32 fla = Rv(adapter, DULME_RV_FLA);
    flash.BitBangControlRegister = fla;
    flash.BitBangClockMask = 0x1;
    flash.BitBangChipSelectMask = 0x2;
    flash.BitBangDataRegister = fla;
    flash.BitBangDataInMask = 0x4;
    flash.BitBangDataOutMask = 0x8;
    flash.BitBangDataOutShift = 3;
    flash.EnableBitBangInterface = _ZelDulmeSerialFlashEnableBitInterface;
    flash.DisableBitBangInterface = _ZelDulmeSerialFlashDisableBitInterface;
}

STATUS_CODE _ZelDulmeOpenSerialFlash(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = ZelAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS && status != ZEL_NOT_IMPLEMENTED)
        return status;
    const u32 fla = Rv(adapter, DULME_RV_FLA);
    // The request is set into the access register as read: one that could
    // not be read is not written with its lines cleared, the lines are left
    // alone and the ownership taken for them is given back.
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, fla, &value);
    if (read != ZEL_SUCCESS) {
        if (status == ZEL_SUCCESS)
            (void)ZelReleaseFlashOwnership(handle);
        return read;
    }
    ZelWriteMacRegister32(adapter, fla, value | kRequest);
    for (u32 attempt = 0; attempt < kGrantReads; attempt++) {
        ZelReadMacRegister32(adapter, fla, &value);
        if (value & kGrant)
            break;
        ZelDelayMicroseconds(100);
    }
    _ZelSerialFlashSetCS(handle, 1);
    _ZelSerialFlashSetSI(handle, 0);
    _ZelSerialFlashLowerClock(handle);
    return ZEL_SUCCESS;
}

void _ZelDulmeSerialFlashEnableBitInterface(ADAPTER_HANDLE handle)
{
    (void)_ZelDulmeOpenSerialFlash(handle);
}

void _ZelDulmeSerialFlashDisableBitInterface(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    const u32 fla = Rv(adapter, DULME_RV_FLA);
    // An access register that could not be read is not written back from
    // nothing; the ownership is given back all the same.
    u32 value = 0;
    if (ZelReadMacRegister32(adapter, fla, &value) == ZEL_SUCCESS)
        ZelWriteMacRegister32(adapter, fla, value & ~kRequest);
    ZelReleaseFlashOwnership(handle);
}
