// The flash through the device's own SPI controller, which works without
// the firmware (debug programming mode and a blank flash): the busy wait,
// reads of up to 64 bytes inside one 64-byte block with their retries, the
// byte, word and dword reads on top, and the flash size the first query in
// debug mode discovers again.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukISpiFlash = 0x80000;
constexpr u32 kControl = 0xB7020, kStatus = 0xB7024, kOperation = 0xB70F4, kAddress = 0xB70F8, kLength = 0xB70FC,
              kReadData = 0xB7300;
constexpr u32 kReadOperation = 0x11000;
constexpr u32 kAttempts = 4;
constexpr STATUS_CODE kOzukISpiBusy = 0xC86A2014u;
constexpr STATUS_CODE kReadFailed = 0xC86A2052u;

STATUS_CODE ReadAttempt(ADAPTER_HANDLE handle, hw_100g *hw, u32 offset, u32 count)
{
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 50)) {
        ZelMaskedDebugPrint(kOzukISpiFlash, "ERROR: Flash is busy. Read did not succeed.\n");
        return kOzukISpiBusy;
    }
    ozuk_wr32(hw, kOperation, kReadOperation);
    ozuk_wr32(hw, kAddress, offset);
    ozuk_wr32(hw, kLength, count);
    ozuk_wr32(hw, kControl, 0x80000003u | (count / 4) << 8);
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 100)) {
        ZelMaskedDebugPrint(kOzukISpiFlash, "ERROR: Flash is busy. Read flash dword failed (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    u32 status = 0;
    if (ozuk_rd32_checked(hw, kStatus, &status) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiFlash, "ERROR: Read flash dword failed (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    if (status & 0x40000000u) {
        ZelMaskedDebugPrint(kOzukISpiFlash,
                            "ERROR: Read flash dword failed, expected data size mismatch (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    if (status & 0x80000000u) {
        ZelMaskedDebugPrint(kOzukISpiFlash, "ERROR: Read flash dword failed (Offset: 0x%X).\n", offset);
        return kReadFailed;
    }
    return ZEL_SUCCESS;
}

// The aligned dword holding the offset.
STATUS_CODE ReadDword(ADAPTER_HANDLE handle, u32 offset, u8 bytes[4])
{
    return _ZelOzukSpiReadFlash(handle, offset & ~3u, bytes, 4);
}

} // namespace

u8 _ZelOzukSpiTransferFits(u32 offset, u32 count)
{
    return count <= 64 && count % 4 == 0 && (count == 0 || offset / 64 == (offset + count - 1) / 64);
}

u8 _ZelOzukSpiIsFlashBusy(ADAPTER_HANDLE handle, u32 timeout_us, u32 interval_us)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return 1;
    if (timeout_us == 0)
        timeout_us = 500000;
    if (interval_us == 0)
        interval_us = 10000;
    // A control register that cannot be read tells nothing of the controller:
    // it counts as busy, so no operation is started or taken as ended on it.
    for (u32 elapsed = 0;; elapsed += interval_us) {
        u32 control = 0;
        if (ozuk_rd32_checked(hw, kControl, &control) == ZEL_SUCCESS && !(control & 0x80000000u))
            return 0;
        if (elapsed >= timeout_us)
            return 1;
        ozuk_usec_delay(interval_us);
    }
}

STATUS_CODE _ZelOzukSpiReadFlash(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 count)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    const u32 n = count & 0xFF;
    if (!hw || !buffer || !_ZelOzukSpiTransferFits(offset, n))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        status = ReadAttempt(handle, hw, offset, n);
        if (status == ZEL_SUCCESS)
            break;
        if (attempt == kAttempts)
            ZelMaskedDebugPrint(kOzukISpiFlash, "Maximum read trials achieved\n");
    }
    if (status != ZEL_SUCCESS)
        return status;
    // The data is handed over only when every dword of it was read.
    u8 data[64];
    for (u32 i = 0; i < n; i += 4) {
        u32 dword = 0;
        if (ozuk_rd32_checked(hw, kReadData, &dword) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukISpiFlash, "ERROR: Read flash dword failed (Offset: 0x%X).\n", offset + i);
            return kReadFailed;
        }
        memcpy(data + i, &dword, 4);
    }
    memcpy(buffer, data, n);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSpiReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value || offset % 4)
        return ZEL_INVALID_PARAMETER;
    u8 bytes[4];
    const STATUS_CODE status = _ZelOzukSpiReadFlash(handle, offset, bytes, 4);
    if (status == ZEL_SUCCESS)
        memcpy(value, bytes, 4);
    return status;
}

STATUS_CODE _ZelOzukSpiReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    if (!value || offset % 2)
        return ZEL_INVALID_PARAMETER;
    u8 bytes[4];
    const STATUS_CODE status = ReadDword(handle, offset, bytes);
    if (status == ZEL_SUCCESS)
        *value = (u16)(bytes[offset % 4] | bytes[offset % 4 + 1] << 8);
    return status;
}

STATUS_CODE _ZelOzukSpiReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 bytes[4];
    const STATUS_CODE status = ReadDword(handle, offset, bytes);
    if (status == ZEL_SUCCESS)
        *value = bytes[offset % 4];
    return status;
}

STATUS_CODE _ZelOzukSpiGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block || !size)
        return ZEL_INVALID_PARAMETER;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    STATUS_CODE status = ZEL_SUCCESS;
    if (block->ProgrammingMode1 && !block->FlashSizeRediscovered) {
        u32 discovered = flash.FlashChipSize;
        status = _ZelOzukDiscoverFlashSize(handle, &discovered);
        if (status == ZEL_SUCCESS) {
            flash.FlashChipSize = discovered;
            ZelMaskedDebugPrint(kOzukISpiFlash, "Flash size updated to: 0x%X (debug mode ON).\n", discovered);
            block->FlashSizeRediscovered = 1;
            if (flash.FlashMappedAddress) {
                ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
                flash.FlashMappedAddress = nullptr;
            }
            flash.FlashSize = discovered;
            if (flash.FlashPhysicalAddress && discovered) {
                void *mapped = nullptr;
                u32 length = discovered;
                if (ZelMmapAddress(&mapped, flash.FlashPhysicalAddress, &length) == ZEL_SUCCESS && mapped) {
                    flash.FlashMappedAddress = mapped;
                    flash.FlashMappingLength = length;
                    ZelMaskedDebugPrint(kOzukISpiFlash, "%s: Flash was re-mapped.\n", __func__);
                }
            }
        }
    }
    *size = flash.FlashSize;
    ZelMaskedDebugPrint(kOzukISpiFlash, "Usable flash size: 0x%X\n", *size);
    return status;
}
