// The size of a 40-gigabit flash part found by reading it: the halving
// search of probes through the SPI controller, the OS network driver or the
// firmware's NVM reads, and the size a second-generation device in firmware
// debug mode finds once and maps its window to.
#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_dnh_flash.h"
#include "ulvo_flash.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashSizeMap = 0x80200;
constexpr u32 kUlvoFlashSizeSector = 4096;
constexpr STATUS_CODE kUlvoFlashSizeReadFailed = 0xC86A2052u;

// Eleven probes from 4 MiB, each moving the next up after a read and down
// after a failure by a step that halves. `probe` answers a status and may
// end the search early by setting `stop`.
template <typename Probe> STATUS_CODE HalvingSearch(u32 *size, Probe &&probe)
{
    u32 at = 0x400000, step = 0x200000;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < 11; i++) {
        bool stop = false;
        status = probe(at, &stop);
        if (stop)
            return status;
        if (i == 10)
            break;
        at = status == ZEL_SUCCESS ? at + step : at - step;
        step /= 2;
    }
    *size = status == ZEL_SUCCESS ? at + kUlvoFlashSizeSector : at == kUlvoFlashSizeSector ? 0 : at;
    return status;
}

// The window mapped again at the flash size now known.
void Remap(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress) {
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
        flash.FlashMappedAddress = nullptr;
    }
    flash.FlashSize = flash.FlashChipSize;
    if (!flash.FlashPhysicalAddress)
        return;
    u32 length = flash.FlashSize;
    if (ZelMmapAddress(&flash.FlashMappedAddress, flash.FlashPhysicalAddress, &length) == ZEL_SUCCESS) {
        flash.FlashMappingLength = flash.FlashSize;
        ZelMaskedDebugPrint(kUlvoFlashSizeMap, "%s: Flash was re-mapped.\n", __func__);
    } else {
        flash.FlashMappedAddress = nullptr;
    }
}

// The size a second-generation device in debug mode searches once.
template <typename Search> STATUS_CODE DebugModeFlashSize(ADAPTER_HANDLE handle, u32 *size, Search &&search)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface || !size)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (adapter->MacType == ULVO_MAC_TYPE_DNH && interface->fw_debug_mode && !interface->debug_flash_size_searched) {
        status = search(handle, &adapter->Flash.FlashChipSize);
        if (status == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashSizeMap, "Flash size updated to: 0x%X (debug mode ON).\n", adapter->Flash.FlashChipSize);
            interface->debug_flash_size_searched = 1;
            Remap(adapter);
        }
    }
    *size = adapter->Flash.FlashSize;
    return status;
}

} // namespace

STATUS_CODE _ZelDnhDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    HalvingSearch(size, [&](u32 at, bool *) { return _ZelDnhReadFlash32(handle, at); });
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhBaseDriverDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    // The busy answers of all probes share one budget.
    u32 attempts = 0;
    return HalvingSearch(size, [&](u32 at, bool *) {
        u8 byte = 0;
        STATUS_CODE status = ZEL_FLASH_BUSY;
        while (status == ZEL_FLASH_BUSY && attempts < ULVO_BASE_DRIVER_RETRIES) {
            if (attempts++)
                ZelDelayMilliseconds(ULVO_BASE_DRIVER_RETRY_MS);
            status = _ZelBaseDriverReadFlashEx(handle, 3, 0, at, &byte, 1);
        }
        return status;
    });
}

STATUS_CODE _ZelUlvoAqDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    return HalvingSearch(size, [&](u32 at, bool *stop) {
        u8 byte = 0;
        const STATUS_CODE status = _ZelUlvoAqReadFlash8(handle, at, &byte);
        *stop = status != ZEL_SUCCESS && status != kUlvoFlashSizeReadFailed;
        return status;
    });
}

void _ZelUlvoUpdateFlashSizeFromFirmware(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return;
    // A search whose last probe was refused still names the size (the part
    // ends below that probe); any other failure means no answer.
    u32 size = 0;
    const STATUS_CODE status = _ZelUlvoAqDiscoverFlashSize(handle, &size);
    if ((status != ZEL_SUCCESS && status != kUlvoFlashSizeReadFailed) || size == 0)
        return;
    adapter->Flash.FlashChipSize = size;
    ZelMaskedDebugPrint(kUlvoFlashSizeMap, "Flash size updated to: 0x%X.\n", size);
    Remap(adapter);
}

STATUS_CODE _ZelDnhGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    return DebugModeFlashSize(handle, size, _ZelDnhDiscoverFlashSize);
}

STATUS_CODE _ZelDnhBaseDriverGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    return DebugModeFlashSize(handle, size, _ZelDnhBaseDriverDiscoverFlashSize);
}
