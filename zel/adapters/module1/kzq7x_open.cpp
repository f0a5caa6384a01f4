// The 100-megabit opening and release: private record, MAC type, PCI command
// register, register window and I/O base, function table, Sidrel test, link
// defaults, EEPROM size, flash detection (LOM and mini-PCI expansion ROM) and
// mapping; release gives everything back.
#include <string.h>

#include "kzq7x.h"
#include "mapped_register.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::kzq7x;

namespace {

constexpr u32 kInit = 0x200u;
constexpr u32 kExpansionRomDword = 12;
constexpr u32 kFlashBarDword = 6;
// The identification cycles write byte 0x5555, so the probe window reaches
// one byte past it.
constexpr u32 kFlashProbeLength = 0x5556;
constexpr u32 kFlashMapLimit = 0x10000;

} // namespace

STATUS_CODE _ZelKzq7xDetectFlash(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    ADAPTER_HANDLE handle = adapter;
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    data->ExpansionRomEnabled = 0;
    if (_ZelKzq7xIsMiniPciComboDevice(handle)) {
        ZelMaskedDebugPrint(kInit, "_ZelKzq7xDetectFlash - Mini PCI FLASH ROM detection\n");
        if (adapter->InitFlags & KZQ7X_FLAG_PCI_COMMAND) {
            ZelMaskedDebugPrint(kInit, "Reading PCI expansion BAR\n");
            // The ROM BAR is enabled with the flash BAR's address only over
            // dwords read: a ROM BAR that could not be read is no disabled
            // one (and would be restored to a value never read), and a flash
            // address that could not be read is none to enable it with.
            u32 rom = 0, flash_bar = 0;
            const bool rom_read = ZelReadPciConfig32(adapter->Location, kExpansionRomDword, &rom) == ZEL_SUCCESS;
            data->SavedExpansionRom = rom;
            if (rom_read && !(rom & 1) &&
                ZelReadPciConfig32(adapter->Location, kFlashBarDword, &flash_bar) == ZEL_SUCCESS) {
                data->ExpansionRomEnabled = 1;
                ZelMaskedDebugPrint(kInit, "Writing PCI expansion BAR\n");
                ZelWritePciConfig32(adapter->Location, kExpansionRomDword, flash_bar | 1);
                ZelDelayMilliseconds(100);
            }
        }
    }
    const u64 address = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    ZelMaskedDebugPrint(kInit, "Reading EEPROM for LOM mode\n");
    u16 word3 = 0;
    ZelReadEeprom16(handle, 3, &word3);
    bool present = address != 0;
    if (word3 & 0x0800) {
        ZelMaskedDebugPrint(kInit, "_ZelKzq7xDetectFlash - FLASH LOM detection\n");
        u32 rom = 0;
        ZelReadPciConfig32(adapter->Location, kExpansionRomDword, &rom);
        present = address != 0 && (rom & ~1u) != 0;
    }
    adapter->Flash.FlashPhysicalAddress = present ? address : 0;
    return present ? ZEL_SUCCESS : KZQ7X_FLASH_MISSING;
}

// The mapping stops at 64 KiB whatever the chip's size.
STATUS_CODE _ZelKzq7xMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    return _ZelMapAndIdentifyParallelFlash(
        adapter, kFlashProbeLength, [](ADAPTER_STRUCTURE *) { return kFlashMapLimit; }, "_ZelKzq7xMapAndIdFlash");
}

STATUS_CODE _ZelKzq7xInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering ZelKzq7xInitializeAdapter\n");
    if (!handle || !device_information)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInit, "  DeviceInfo      = 0x%p\n", device_information);
    ZelMaskedDebugPrint(kInit, "  Handle          = 0x%p\n", (void *)*handle);
    ZelMaskedDebugPrint(kInit, "  InitFlags       = 0x%08X\n", flags);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_DEVICE *device = static_cast<const ZEL_DEVICE *>(device_information);
    void *memory = _ZelAllocateMemory(sizeof(KZQ7X_ADAPTER_DATA), __FILE__, __LINE__);
    if (!memory)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(memory, 0, sizeof(KZQ7X_ADAPTER_DATA));
    adapter->FamilyPrivate = memory;
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    // Before the operations are installed no release runs for a failed open:
    // the private data goes back here.
    const auto fail = [adapter] {
        _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
        adapter->FamilyPrivate = nullptr;
        return ZEL_ADAPTER_INIT_FAILED;
    };

    if (!_ZelKzq7xSetMacIdFromPci(adapter)) {
        ZelMaskedDebugPrint(kInit, "ZelKzq7xInitializeAdapter: device 0x%04X is not a QEL/100 device\n",
                            adapter->DeviceId);
        return fail();
    }
    if (flags & KZQ7X_FLAG_PCI_COMMAND) {
        ZelMaskedDebugPrint(kInit, "Setting up PCI command register\n");
        _ZelSetUpCommandRegister(&location, 1);
    }
    const u64 physical = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    if (physical && !adapter->RegisterBase) {
        u32 length = KZQ7X_REGISTER_WINDOW;
        if (ZelMmapAddress(&adapter->RegisterBase, physical, &length) != ZEL_SUCCESS)
            adapter->RegisterBase = nullptr;
    }
    adapter->RegisterBasePhysical = adapter->RegisterBase ? physical : 0;
    _ZelGenericGetIoAddress(adapter, device, &adapter->IoBase);
    if (flags & KZQ7X_FLAG_FLASH)
        flags |= KZQ7X_FLAG_EEPROM_SIZE;
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Failed to memory map the specified QEL/100 adapter.\n");
        return fail();
    }
    adapter->InitFlags = flags;
    _ZelKzq7xInitAdapterFunctions(adapter, flags);

    MAC_TYPE_CODE sidrel = 0;
    if (_ZelKZQ7IsSidrel(adapter, &sidrel))
        adapter->MacType = sidrel;
    memset(data->Statistics, 0, sizeof(data->Statistics));
    _ZelKzq7xSetDefaultLinkSettings(adapter);

    if (flags & KZQ7X_FLAG_EEPROM_SIZE) {
        ZelMaskedDebugPrint(kInit, "Getting EEPROM size (several EEPROM bit-clocks)\n");
        // A detection whose exchange the OS layer could not make gives a size
        // the part does not have, which every later word access would be
        // bounded by: its failure ends the opening.
        const zel::core::RegisterAccessWatch watch;
        const u16 size = _ZelKzq7xDetectEepromSize(adapter);
        if (const STATUS_CODE status = watch.Checked(ZEL_SUCCESS)) {
            ZelMaskedDebugPrint(kInit, "ZelKzq7xInitializeAdapter failed to detect the EEPROM size\n");
            return status;
        }
        data->EepromSize = size;
        ZelMaskedDebugPrint(kInit, "Adapter has %d word EEPROM.\n", data->EepromSize);
    }
    if (flags & KZQ7X_FLAG_FLASH) {
        ZelMaskedDebugPrint(kInit, "Detecting and mapping FLASH ROM...\n");
        _ZelKzq7xDetectFlash(adapter, device);
        _ZelKzq7xMapAndIdFlash(adapter);
    }
    ZelMaskedDebugPrint(kInit, "  Memory BAR = 0x%08X'%08X\n", (u32)(physical >> 32), (u32)physical);
    ZelMaskedDebugPrint(kInit, "  IO BAR     = 0x%04X\n", adapter->IoBase);
    ZelMaskedDebugPrint(kInit, "  FLASH BAR  = 0x%08X'%08X\n", (u32)(adapter->Flash.FlashPhysicalAddress >> 32),
                        (u32)adapter->Flash.FlashPhysicalAddress);
    if (flags & KZQ7X_FLAG_TXRX) {
        ZelMaskedDebugPrint(kInit, "Allocating receive resources\n");
        STATUS_CODE status = _ZelKzq7xAllocateReceiveResources(adapter, 0, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ZelKzq7xInitializeAdapter failed to allocate RU resources\n");
            return status;
        }
        ZelMaskedDebugPrint(kInit, "Allocating transmit resources\n");
        status = _ZelKzq7xAllocateTransmitResources(adapter, 0, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ZelKzq7xInitializeAdapter failed to allocate CU resources\n");
            return status;
        }
        _ZelKzq7xInitializeLinkSettings(adapter);
        status = _ZelKzq7xAllocateStatisticsArea(adapter);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ZelKzq7xInitializeAdapter failed to allocate stats memory\n");
            return status;
        }
    }
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < 1518 ? largest : 1518;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xReleaseAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x400, "_ZelKzq7xReleaseAdapter: Begin ");
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (adapter) {
        if (adapter->InitFlags & KZQ7X_FLAG_TXRX) {
            ZelMaskedDebugPrint(0x400, "Reset the PHY\n");
            ZelWritePhyRegister16(handle, 0, 0x8000);
            ZelMaskedDebugPrint(0x400, "Stopping the adapter\n");
            _ZelKzq7xStopAdapter(handle);
        }
        ZelMaskedDebugPrint(0x400, "Freeing tx/rx resources\n");
        // A unit that would not stop kept its ring through the frees; the
        // adapter goes away now, so the rings go with it.
        if (KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter)) {
            if (_ZelKzq7xFreeTransmitResources(handle) != ZEL_SUCCESS) {
                data->CommandUnitRunning = 0;
                _ZelKzq7xFreeTransmitResources(handle);
            }
            if (_ZelKzq7xFreeReceiveResources(handle) != ZEL_SUCCESS) {
                data->ReceiveUnitRunning = 0;
                _ZelKzq7xFreeReceiveResources(handle);
            }
        }
        ZelMaskedDebugPrint(0x400, "Freeing stats memory\n");
        _ZelKzq7xFreeStatisticsArea(handle);
        ZelMaskedDebugPrint(0x400, "Unmapping register set and FLASH\n");
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, KZQ7X_REGISTER_WINDOW);
        adapter->RegisterBase = nullptr;
        _ZelUnmapAdapterFlash(adapter);
        const KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
        if (data && data->ExpansionRomEnabled)
            ZelWritePciConfig32(adapter->Location, kExpansionRomDword, data->SavedExpansionRom & ~1u);
        _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
        adapter->FamilyPrivate = nullptr;
    }
    ZelMaskedDebugPrint(0x400, "_ZelKzq7xReleaseAdapter: End ");
    return ZEL_SUCCESS;
}
