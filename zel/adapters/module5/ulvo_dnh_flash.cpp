// The SPI controller of the second 40-gigabit MAC generation: burst reads,
// writes and sector erases of the flash, whole sectors, the whole-flash
// erase and the whole-image write a blank or debug-mode device gets.
#include <string.h>

#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_blank_flash.h"
#include "ulvo_dnh_flash.h"
#include "ulvo_flash_registers.h"
#include "ulvo_flash.h"
#include "ulvo_nvm_mac.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoDnhFlashErrors = 0x80000;
constexpr u32 kStart = 0xB7020, kStatus = 0xB7024, kCommand = 0xB70F4, kAddress = 0xB70F8, kLength = 0xB70FC,
              kWriteData = 0xB7100, kReadData = 0xB7300;
constexpr u32 kRead = 0x11000, kWrite = 0x21000, kErase = 0x41000, kGo = 0xC0000003u;
constexpr u32 kError = 0x80000000u, kSizeMismatch = 0x40000000u;
constexpr u32 kUlvoDnhFlashSector = 4096, kBurst = 64;
constexpr STATUS_CODE kUnavailable = 0xC86A2014u, kNotErased = 0xC86A2025u, kReadFailed = 0xC86A2052u;

// A controller register as read; a read that failed fails the operation
// with `failure` instead of being taken as a status without error bits or
// as data.
bool Read(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(handle, reg, value) == ZEL_SUCCESS;
}

void Command(ADAPTER_HANDLE handle, u32 command, u32 address, u32 length)
{
    ZelWriteMacRegister32(handle, kCommand, command);
    ZelWriteMacRegister32(handle, kAddress, address);
    ZelWriteMacRegister32(handle, kLength, length);
}

} // namespace

STATUS_CODE _ZelDnhReadFlash(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 count)
{
    count &= 0xFF;
    if (!buffer || (count > kBurst && count % 4))
        return ZEL_INVALID_PARAMETER;
    if (_ZelUlvoIsFlashBusy(handle, 500, 1)) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash is busy. Read did not succeed.\n");
        return kUnavailable;
    }
    Command(handle, kRead, offset, count);
    ZelWriteMacRegister32(handle, kStart, 0x80000003u | (count / 4 & 0xFF) << 8);
    if (_ZelUlvoIsFlashBusy(handle, 500, 1)) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash is busy. Read flash dword failed (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    u32 status = 0;
    if (!Read(handle, kStatus, &status))
        return kReadFailed;
    if (status & kSizeMismatch) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Read flash dword failed, expected data size mismatch (Offset: 0x%X).\n",
                            offset);
        return kReadFailed;
    }
    if (status & kError) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Read flash dword failed (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    // Whole dwords come out of the controller; only the bytes asked for are kept.
    for (u32 done = 0; done < count; done += 4) {
        u32 dword = 0;
        if (!Read(handle, kReadData, &dword))
            return kReadFailed;
        const u32 take = count - done < 4 ? count - done : 4;
        memcpy(buffer + done, &dword, take);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhReadFlash32(ADAPTER_HANDLE handle, u32 offset)
{
    u8 bytes[4];
    return _ZelDnhReadFlash(handle, offset, bytes, 4);
}

STATUS_CODE _ZelDnhReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    u8 bytes[4] = {};
    const STATUS_CODE status = _ZelDnhReadFlash(handle, offset, bytes, 4);
    if (status == ZEL_SUCCESS && value)
        *value = (u16)(bytes[0] | bytes[1] << 8);
    return status;
}

STATUS_CODE _ZelDnhReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    u8 bytes[4] = {};
    const STATUS_CODE status = _ZelDnhReadFlash(handle, offset, bytes, 4);
    if (status == ZEL_SUCCESS && value)
        *value = bytes[0];
    return status;
}

STATUS_CODE _ZelDnhWriteFlash(ADAPTER_HANDLE handle, u32 offset, const u8 *data, u32 size)
{
    if (!data || (size > kBurst && size % 4))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Write flash: offset 0x%X, size %dB.\n", offset, size);
    if (_ZelUlvoIsFlashBusy(handle, 500, 1)) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Write flash not started - flash is busy.\n");
        return kUnavailable;
    }
    Command(handle, kWrite, offset, size);
    // Only the bytes given: a last partial dword is padded with erased bytes.
    for (u32 done = 0; done < size; done += 4) {
        u32 dword = 0xFFFFFFFFu;
        memcpy(&dword, data + done, size - done < 4 ? size - done : 4);
        ZelWriteMacRegister32(handle, kWriteData, dword);
    }
    ZelWriteMacRegister32(handle, kStart, kGo);
    const char *failure = nullptr;
    const bool busy = _ZelUlvoIsFlashBusy(handle, 500, 1);
    u32 status = 0;
    if (!busy && !Read(handle, kStatus, &status))
        return kReadFailed;
    if (busy)
        failure = "ERROR: Write flash failed - flash is busy.\n";
    else if (status & kSizeMismatch)
        failure = "ERROR: Write flash failed - expected data size mismatch.\n";
    else if (status & kError)
        failure = "ERROR: Write flash failed - error on SPI.\n";
    if (failure) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "%s", failure);
        return kReadFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhWriteFlash32(ADAPTER_HANDLE handle, u32 offset, const u8 *data)
{
    return _ZelDnhWriteFlash(handle, offset, data, 4);
}

STATUS_CODE _ZelDnhEraseFlashSector(ADAPTER_HANDLE handle, u32 sector)
{
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Get flash size failed.\n");
        return status;
    }
    if ((u64)sector * kUlvoDnhFlashSector >= size) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Offset out of flash size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (_ZelUlvoIsFlashBusy(handle, 500, 10)) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash is busy. Erase did not succeed.\n");
        return kNotErased;
    }
    Command(handle, kErase, sector * kUlvoDnhFlashSector, 16);
    ZelWriteMacRegister32(handle, kStart, kGo);
    if (_ZelUlvoIsFlashBusy(handle, 500, 10)) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash is busy. Erase failed in the middle of operation (Offset: 0x%X).\n",
                            sector * kUlvoDnhFlashSector);
        return kNotErased;
    }
    u32 status_word = 0;
    if (!Read(handle, kStatus, &status_word))
        return kNotErased;
    if (status_word & kError) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Erase flash sector failed, try one more time (Offset: 0x%X).\n",
                            sector * kUlvoDnhFlashSector);
        return kNotErased;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhWriteFlashSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 length)
{
    if (!data || length < kUlvoDnhFlashSector) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: InvalidParameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = _ZelDnhEraseFlashSector(handle, sector);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: failed to erase sector: 0x%X\n", sector * kUlvoDnhFlashSector);
        return status;
    }
    for (u32 at = 0; at < kUlvoDnhFlashSector; at += kBurst) {
        if ((status = _ZelDnhWriteFlash(handle, sector * kUlvoDnhFlashSector + at, data + at, kBurst)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: failed to write sector: 0x%X, byte: 0x%X\n", sector * kUlvoDnhFlashSector, at);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhEraseFlashImage(ADAPTER_HANDLE handle)
{
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Get flash size failed.\n");
        return status;
    }
    ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Flash erase started.\n");
    for (u32 sector = 0; sector < size / kUlvoDnhFlashSector && status == ZEL_SUCCESS; sector++)
        status = _ZelDnhEraseFlashSector(handle, sector);
    ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Flash erase done.\n");
    return status;
}

STATUS_CODE _ZelDnhWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !image || size % 4)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Entering %s\n", __func__);
    const bool carry = UlvoBlankImagePresent(handle) && !(flags & 0x2);
    STATUS_CODE status = ZEL_SUCCESS;
    if (carry) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Valid image found in flash - preserve MAC addresses\n");
        if ((status = UlvoCarryAddressesIntoImage(handle, image, size)) != ZEL_SUCCESS)
            return status;
    }
    const bool take = !adapter->Flash.WriteOwnershipHeld;
    if (take && (status = ZelAcquireFlashOwnership(handle, 1)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Failed to acquire flash ownership\n");
        return status;
    }
    if (!(flags & 0x1) && (status = ZelEraseFlashImage(handle)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash erase failed\n");
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Flash write started.\n");
    for (u32 j = 0; j < size && status == ZEL_SUCCESS; j += 4) {
        if (progress && j % 10000 == 0)
            progress((u32)(100ull * j / size));
        u32 dword = 0;
        memcpy(&dword, image + j, 4);
        if (dword == 0xFFFFFFFFu)
            continue;
        for (u32 attempt = 0; attempt < 4; attempt++)
            if ((status = _ZelDnhWriteFlash(handle, j, image + j, 4)) == ZEL_SUCCESS)
                break;
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Flash write failed on offset 0x%X (Status: 0x%X).\n", j, status);
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "Flash write done.\n");
        if (carry && (status = _ZelUlvoBlankFlashUpdateChecksum(handle)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoDnhFlashErrors, "ERROR: Failed to update checksum\n");
        if (progress)
            progress(100);
    }
    if (take)
        ZelReleaseFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelDnhWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelDnhWriteFlashImageEx(handle, image, size, 0, progress);
}
