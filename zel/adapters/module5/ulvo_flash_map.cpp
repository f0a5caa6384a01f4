// Finding, sizing and mapping the flash of a 40-gigabit adapter at open:
// where the register BAR exposes it, the serial-flash bit interface, the
// chip's ID and size (from the ID register, or by probing through the OS
// network driver when the registers are out of reach, or over the serial bit
// interface on a blank device), the BAR window; and
// the size, ID and address queries.
#include <string.h>

#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_dnh_flash.h"
#include "ulvo_flash.h"
#include "ulvo_flash_registers.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr u32 kMap = 0x80200;
constexpr u32 kFlashId = 0xB6104, kFlashAccess = 0xB6108, kFlashBar = 0xBE484;
constexpr u16 kNoChipId = 0xFEFE;
constexpr STATUS_CODE kNoFlash = 0xC86A200Du;
constexpr STATUS_CODE kNotMapped = 0xC86A2031u;

// The register BAR the flash is sized through: out of reach without
// registers, or while the OS network driver holds it (the open flag asks
// for that case, or the OS layer runs without its kernel driver).
bool RegistersOutOfReach(const ADAPTER_STRUCTURE *adapter)
{
    return (adapter->InitFlags & ULVO_FLAG_NULL_REGISTERS) ||
           (((adapter->InitFlags & ULVO_FLAG_BAR_EXCLUSIVE) || _ZelUlvoIsDriverless()) && adapter->MemoryBarExclusive);
}

// The window follows the registers in the register BAR. The BAR's address is
// taken from the device, not from the register set's mapping: an open that
// reaches the registers through the configuration window has no mapping, and
// a window reckoned from 0 would lie over host memory. A device whose BAR has
// no address has no window (0).
u64 WindowStart(const ADAPTER_STRUCTURE *adapter, u32 bar)
{
    ZEL_DEVICE device = {};
    if (ZelGetDeviceInformation(adapter->Location, &device) != ZEL_SUCCESS)
        return 0;
    const u64 registers = ZelGetMemoryResource(&device, 0, ZEL_RESOURCE_MEMORY);
    if (!registers)
        return 0;
    const bool high = ((bar >> 6) & 0x7) == 0x7 || ((bar >> 4) & 0x3) == 2;
    return registers + (high ? 0x800000u : 0x400000u);
}

bool Mapped(const ADAPTER_STRUCTURE *adapter)
{
    return adapter->Flash.FlashPhysicalAddress && adapter->Flash.FlashMappedAddress;
}

} // namespace

STATUS_CODE _ZelUlvoStoreFlashAddress(ADAPTER_STRUCTURE *adapter)
{
    // A configuration that cannot be read does not show the flash hidden:
    // no address is kept and the read's failure is the answer.
    u32 bar = 0;
    adapter->Flash.FlashPhysicalAddress = 0;
    const s32 read = ulvo_rd32_status(_ZelUlvoHwFromHandle(adapter), kFlashBar, &bar);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    if (!(bar & 0x8)) {
        adapter->Flash.FlashPhysicalAddress = 0;
        ZelMaskedDebugPrint(kMap, "Flash Physical Address: 00000000'00000000 - we are in Protected Flash mode and "
                                  "Flash is not exposed via BAR0/1.\n");
        return ZEL_SUCCESS;
    }
    adapter->Flash.FlashPhysicalAddress = WindowStart(adapter, bar);
    ZelMaskedDebugPrint(kMap, "Flash Physical Address: %08X'%08X\n", (u32)(adapter->Flash.FlashPhysicalAddress >> 32),
                        (u32)adapter->Flash.FlashPhysicalAddress);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetFlashDetectRegisters(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    flash.BitBangControlRegister = kFlashAccess;
    flash.BitBangClockMask = 0x1;
    flash.BitBangChipSelectMask = 0x2;
    flash.BitBangDataRegister = kFlashAccess;
    flash.BitBangDataInMask = 0x4;
    flash.BitBangDataOutMask = 0x8;
    flash.BitBangDataOutShift = 3;
    flash.EnableBitBangInterface = _ZelUlvoSerialFlashEnableBitInterface;
    flash.DisableBitBangInterface = _ZelUlvoSerialFlashDisableBitInterface;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBaseDriverGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !size)
        return ZEL_INVALID_PARAMETER;
    if (adapter->Flash.FlashChipSize) {
        ZelMaskedDebugPrint(kMap, "Flash size read from structure.\n");
        *size = adapter->Flash.FlashChipSize;
        return ZEL_SUCCESS;
    }
    // The last byte of the largest part that answers.
    for (u32 candidate : {0x800000u, 0x400000u, 0x200000u}) {
        u8 byte = 0;
        const STATUS_CODE status =
            UlvoBaseDriverRetried([&] { return _ZelBaseDriverReadFlashEx(handle, 3, 0, candidate - 1, &byte, 1); });
        if (status == ZEL_SUCCESS) {
            adapter->Flash.FlashChipSize = candidate;
            *size = candidate;
            ZelMaskedDebugPrint(kMap, "Read flash size is %d.\n", candidate);
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kMap, "Error. Flash doesn't exist.\n");
    *size = 0;
    return kNoFlash;
}

STATUS_CODE _ZelUlvoMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(adapter);
    hw_40g *hw = _ZelUlvoHwFromHandle(adapter);
    if (!interface || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (flash.FlashMappedAddress)
        return ZEL_SUCCESS;
    const bool out_of_reach = RegistersOutOfReach(adapter);
    if (adapter->MacType == ULVO_MAC_TYPE_DNH) {
        // Sized by the halving search through the OS driver or, when blank,
        // through the SPI controller.
        if (_ZelUlvoIsDriverless())
            _ZelDnhBaseDriverDiscoverFlashSize(adapter, &flash.FlashChipSize);
        else if (hw->nvm.blank_nvm_mode && !out_of_reach)
            _ZelDnhDiscoverFlashSize(adapter, &flash.FlashChipSize);
        flash.FlashId = kNoChipId;
        interface->flash_raw_id = kNoChipId;
        flash.FlashSize = flash.FlashChipSize;
        ZelMaskedDebugPrint(kMap, "Flash ID: 0x%04X Size: 0x%08X; read using SPI controller.\n", flash.FlashId,
                            flash.FlashSize);
    } else if (out_of_reach) {
        flash.FlashChipSize = 0;
        u32 size = 0;
        _ZelUlvoBaseDriverGetFlashSize(adapter, &size);
        flash.FlashId = kNoChipId;
        interface->flash_raw_id = kNoChipId;
        flash.FlashSize = flash.FlashChipSize;
        ZelMaskedDebugPrint(kMap, "Flash ID: 0x%04X (0x%04X) Size: 0x%08X; read using FLASHID register.\n",
                            flash.FlashId, interface->flash_raw_id, flash.FlashSize);
    } else if (hw->nvm.blank_nvm_mode) {
        // No firmware: the chip answers its ID commands over the bit interface.
        _ZelSerialGetFlashInformation(adapter);
        flash.FlashSize = flash.FlashChipSize;
        ZelMaskedDebugPrint(kMap, "Flash ID: 0x%04X Size: 0x%08X; read using the serial interface.\n", flash.FlashId,
                            flash.FlashSize);
    } else {
        const u16 raw = (u16)ulvo_rd32(hw, kFlashId);
        u16 id = (u16)(raw << 8 | raw >> 8);
        interface->flash_raw_id = id;
        const FLASH_CHIP_INFORMATION *row = nullptr;
        if (_ZelGetFlashChipInformationById(&id, &row) && row)
            _ZelSerialPopulateFlashInformation(adapter, row, row->FlashSize);
        flash.FlashId = kNoChipId;
        flash.FlashSize = flash.FlashChipSize;
        ZelMaskedDebugPrint(kMap, "Flash ID: 0x%04X (0x%04X) Size: 0x%08X; read using FLASHID register.\n",
                            flash.FlashId, interface->flash_raw_id, flash.FlashSize);
    }
    // The window's size and its rewrite come from the BAR configuration as
    // read: one that cannot be read neither sizes the flash nor is written
    // over, and the read's failure is the answer.
    u32 window = 0;
    u32 bar = 0;
    if (!out_of_reach) {
        const s32 read = ulvo_rd32_status(hw, kFlashBar, &bar);
        if (read != ULVO_SUCCESS)
            return (STATUS_CODE)read;
        window = 0x10000u << ((bar >> 6) & 0x7);
        if (flash.FlashChipSize == 0 || window < flash.FlashChipSize) {
            if (flash.FlashChipSize == 0)
                flash.FlashChipSize = window;
            flash.FlashSize = window;
            ZelMaskedDebugPrint(kMap, "Physical Flash size is larger than NVM setting or we could not read the real "
                                      "Flash size - setting flash size to 0x%08X (Flash BAR size).\n",
                                window);
        }
    }
    if (!flash.FlashPhysicalAddress || _ZelUlvoIsDriverless()) {
        ZelMaskedDebugPrint(kMap, _ZelUlvoIsDriverless() ? "Flash was not mapped, due to ZKT driverless mode. Flash "
                                                          "will be accessed via OS driver.\n"
                                                        : "Flash was not mapped, as it is not exposed on BAR0/1.\n");
        return ZEL_SUCCESS;
    }
    if (adapter->MacType == ULVO_MAC_TYPE_FIRST && flash.FlashChipSize < window) {
        struct Code {
            u32 size, bits;
        };
        static constexpr Code kCodes[] = {{0x200000, 0x140}, {0x400000, 0x180}, {0x800000, 0x1C0}};
        bool aligned = false;
        for (const Code &code : kCodes) {
            if (code.size != flash.FlashChipSize)
                continue;
            const s32 read = ulvo_rd32_status(hw, kFlashBar, &bar);
            if (read != ULVO_SUCCESS)
                return (STATUS_CODE)read;
            bar = (bar & ~0x1C0u) | code.bits;
            ulvo_wr32(hw, kFlashBar, bar);
            ZelMaskedDebugPrint(kMap, "Physical Flash size (0x%08X) is smaller than BAR Flash size (0x%08X). Align BAR "
                                      "flash size to physical flash size to avoid MMIO flash access issues.\n",
                                flash.FlashChipSize, window);
            flash.FlashPhysicalAddress = WindowStart(adapter, bar);
            flash.FlashSize = flash.FlashChipSize;
            aligned = true;
        }
        if (!aligned)
            ZelMaskedDebugPrint(kMap, "Incorrect flash size.\n");
    }
    u32 length = flash.FlashSize;
    const STATUS_CODE mapped = ZelMmapAddress(&flash.FlashMappedAddress, flash.FlashPhysicalAddress, &length);
    if (mapped != ZEL_SUCCESS) {
        flash.FlashMappedAddress = nullptr;
        ZelMaskedDebugPrint(kMap, "ERROR: Flash mapping failed.\n");
    } else {
        flash.FlashMappingLength = flash.FlashSize;
        ZelMaskedDebugPrint(kMap, "Flash was mapped.\n");
    }
    return mapped;
}

STATUS_CODE _ZelUlvoGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !size)
        return ZEL_INVALID_PARAMETER;
    if (!Mapped(adapter) && !_ZelUlvoIsDriverless())
        return kNoFlash;
    *size = adapter->Flash.FlashSize;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFlashChipId(ADAPTER_HANDLE handle, u16 *id)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !id)
        return ZEL_INVALID_PARAMETER;
    if (!Mapped(adapter) && !_ZelUlvoIsDriverless())
        return kNotMapped;
    *id = adapter->Flash.FlashId;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFlashInfoStructure(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !record)
        return ZEL_INVALID_PARAMETER;
    if (!Mapped(adapter) && !_ZelUlvoIsDriverless())
        return kNotMapped;
    memcpy(record, adapter->FlashState, ZEL_FLASH_STATE_SIZE);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !mapped)
        return ZEL_INVALID_PARAMETER;
    if (!adapter->Flash.FlashMappedAddress)
        return kNoFlash;
    *mapped = adapter->Flash.FlashMappedAddress;
    if (physical)
        *physical = adapter->Flash.FlashPhysicalAddress;
    return ZEL_SUCCESS;
}
