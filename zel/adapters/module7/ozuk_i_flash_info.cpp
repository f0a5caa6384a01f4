// The flash at adapter open: where the register BAR exposes it, its size by
// a halving search for the first unreadable 4 KiB boundary, its mapping, and
// the query of the mapped address.
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kFlash = 0x80000;
constexpr u32 kExposed = 0x9DE74;
constexpr u64 kWindowOffset = 0x1000000;
constexpr u16 kSpiFlashId = 0xFAFA;

} // namespace

void _ZelOzukStoreFlashAddress(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw)
        return;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    // The window lies in the register BAR this open mapped. Without that
    // mapping (the registers reached through the OS network driver) the BAR's
    // address is 0, and a window reckoned from it would lie over host memory,
    // which a later re-mapping of the flash would map: no window then.
    if ((ozuk_rd32(hw, kExposed) & 0x8) && adapter->RegisterBasePhysical) {
        flash.FlashPhysicalAddress = adapter->RegisterBasePhysical + kWindowOffset;
        ZelMaskedDebugPrint(kFlash, "Flash Physical Address: %08X'%08X\n", (u32)(flash.FlashPhysicalAddress >> 32),
                            (u32)flash.FlashPhysicalAddress);
    } else {
        flash.FlashPhysicalAddress = 0;
        ZelMaskedDebugPrint(kFlash, "Flash Physical Address: 00000000'00000000 - we are in Protected Flash mode and "
                                    "Flash is not exposed via BAR0/1.\n");
    }
}

STATUS_CODE _ZelOzukDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OwnershipHold owner(handle, true);
    if (owner.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "ERROR: Failed to acquire flash ownership\n");
        ZelMaskedDebugPrint(kFlash, "Estimated flash size: 0x%X\n", *size);
        return ZEL_SUCCESS;
    }
    // Outside the normal mode the flash is read through the SPI controller.
    const bool spi = _ZelOzukGetFlashProgrammingMode(handle) != 0;
    u32 probe = 0, step = 0x800000;
    bool readable = true;
    for (int i = 0; i < 12; i++) {
        probe = readable ? probe + step : probe - step;
        u32 value = 0;
        const STATUS_CODE status =
            spi ? _ZelOzukSpiReadFlash32(handle, probe, &value) : _ZelOzukReadFlash32(handle, probe, &value);
        readable = status == ZEL_SUCCESS;
        step /= 2;
        ZelMaskedDebugPrint(kFlash, "%s (0x%X) 0x%X/0x%X\n", __func__, probe, step, status);
    }
    if (readable)
        probe += 0x1000;
    else if (probe == 0x1000)
        probe = 0;
    *size = probe;
    ZelMaskedDebugPrint(kFlash, "Estimated flash size: 0x%X\n", *size);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukMapAndIdFlash(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress)
        return ZEL_SUCCESS;
    u32 size = 0x800000;
    _ZelOzukDiscoverFlashSize(handle, &size);
    flash.FlashChipSize = size;
    flash.FlashSize = size;
    flash.FlashId = kSpiFlashId;
    ZelMaskedDebugPrint(kFlash, "Flash ID: 0x%04X Size: 0x%08X; read using SPI controller.\n", flash.FlashId, size);
    if (!flash.FlashPhysicalAddress || !block->RegisterBarMappedHere || !size) {
        ZelMaskedDebugPrint(kFlash, "ERROR: Flash was not mapped.\n");
        return ZEL_SUCCESS;
    }
    void *mapped = nullptr;
    u32 length = size;
    const STATUS_CODE status = ZelMmapAddress(&mapped, flash.FlashPhysicalAddress, &length);
    if (status != ZEL_SUCCESS || !mapped) {
        ZelMaskedDebugPrint(kFlash, "ERROR: Flash mapping failed.\n");
        return status != ZEL_SUCCESS ? status : ZEL_RESOURCE_UNAVAILABLE;
    }
    flash.FlashMappedAddress = mapped;
    flash.FlashMappingLength = length;
    ZelMaskedDebugPrint(kFlash, "Flash was mapped.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !mapped)
        return ZEL_INVALID_PARAMETER;
    const ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (!flash.FlashPhysicalAddress || !flash.FlashMappedAddress)
        return 0xC86A200Du;
    *mapped = flash.FlashMappedAddress;
    ZelMaskedDebugPrint(kFlash, "Flash address (Virtual): 0x%lX\n", (unsigned long)(uintptr_t)*mapped);
    if (physical) {
        *physical = flash.FlashPhysicalAddress;
        ZelMaskedDebugPrint(kFlash, "Flash address (Physical): 0x%lX\n", (unsigned long)*physical);
    }
    return ZEL_SUCCESS;
}
