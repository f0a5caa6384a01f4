// The first 10-gigabit opening, start, stop, reset and release: the family
// record, MAC type, PCI command register and dword 0x39, register window,
// I/O base, flash detection and mapping with the EEPROM-coded size, the
// function table, the cached hardware initialisation and the ring set-up.
#include <string.h>

#include <initializer_list>
#include <utility>

#include "kzv5x.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

using namespace zel::kzv5x;

namespace {

constexpr u32 kInit = 0x200u;
constexpr u32 kRelease = 0x400u;
constexpr u32 kStart = 0x800u;
constexpr u32 kPciDword = 0x39;
constexpr u32 kPciDwordBits = 0x2E0000u;
// The identification cycles write flash offsets 0x5555 and 0x2AAA, so the
// first window reaches one byte past the higher of them.
constexpr u32 kFlashProbeLength = 0x5556;
constexpr u32 kFlashDefaultSize = 0x10000;
constexpr u32 kFlashSizeWord = 0x0F;
constexpr u32 kChecksumWord = 0x3F;

// The flash size word 0x0F codes in bits 0x600, trusted only when the
// EEPROM's checksum word matches its contents.
u32 EepromCodedFlashSize(ADAPTER_STRUCTURE *handle)
{
    u16 computed = 0, stored = 0;
    if (ZelCalculateEepromChecksum(handle, &computed) != ZEL_SUCCESS ||
        ZelReadEeprom16(handle, kChecksumWord, &stored) != ZEL_SUCCESS || computed != stored)
        return kFlashDefaultSize;
    u16 word = 0;
    ZelReadEeprom16(handle, kFlashSizeWord, &word);
    switch (word & 0x600) {
    case 0x200:
        return 0x20000;
    case 0x400:
        return 0x40000;
    case 0x600:
        return 0x80000;
    default:
        return kFlashDefaultSize;
    }
}

u8 _ZelKzv5xSetMacIdFromPci(ADAPTER_STRUCTURE *adapter, dulm_hw *hw)
{
    const bool family = IsFamilyDeviceId(adapter->DeviceId);
    adapter->MacType = family ? KZV5X_MAC_TYPE : 0;
    hw->mac_type = family ? 1 : 0;
    return family;
}

// Transmit and receive defaults once the hardware is initialised. A
// register that cannot be read is not written back, as a value built over
// a failed read would clear its other bits; the first failure is the answer.
STATUS_CODE _ZelZV5xSetupTxRxDefaults(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = ZelWriteMacRegister32(handle, DULM_TCTL, 5);
    for (const auto &[reg, bits] : {std::pair<u32, u32>{DULM_RCTL, 0x04038018u}, {DULM_CTRL, 0x10u}}) {
        u32 value = 0;
        if (status == ZEL_SUCCESS)
            status = ZelReadMacRegister32(handle, reg, &value);
        if (status == ZEL_SUCCESS)
            status = ZelWriteMacRegister32(handle, reg, value | bits);
    }
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, 0x0020, 0xFFFF0000u);
    return status;
}

// The register set: memory resource 0, mapped unless a mapping exists; its
// physical address is kept even when there is none.
void _ZelKzv5xGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    const u64 physical = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    adapter->RegisterBasePhysical = physical;
    if (physical && !adapter->RegisterBase) {
        u32 length = KZV5X_REGISTER_WINDOW;
        if (ZelMmapAddress(&adapter->RegisterBase, physical, &length) != ZEL_SUCCESS)
            adapter->RegisterBase = nullptr;
    }
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(physical >> 32), (u32)physical);
}

// The flash window: memory resource 1, or 0 when the board has none.
void _ZelKzv5xDetectFlash(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    adapter->Flash.FlashPhysicalAddress = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    ZelMaskedDebugPrint(kInit, "Flash physical address: 0x%08x'%08x\n",
                        (u32)(adapter->Flash.FlashPhysicalAddress >> 32), (u32)adapter->Flash.FlashPhysicalAddress);
}

} // namespace

STATUS_CODE _ZelKzv5xMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    return _ZelMapAndIdentifyParallelFlash(adapter, kFlashProbeLength, EepromCodedFlashSize, nullptr);
}

STATUS_CODE _ZelKzv5xInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering _ZelKzv5xInitializeAdapter\n");
    if (!handle || !device_information)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_DEVICE *device = static_cast<const ZEL_DEVICE *>(device_information);
    void *memory = _ZelAllocateMemory(sizeof(dulm_hw), __FILE__, __LINE__);
    if (!memory)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(memory, 0, sizeof(dulm_hw));
    adapter->FamilyPrivate = memory;
    dulm_hw *hw = HwOf(adapter);
    // Until the operations are installed no release runs for a failed open:
    // the family record goes back here.
    const auto fail = [adapter] {
        _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
        adapter->FamilyPrivate = nullptr;
        return ZEL_ADAPTER_INIT_FAILED;
    };

    if (!_ZelKzv5xSetMacIdFromPci(adapter, hw))
        return fail();
    if (flags & KZV5X_FLAG_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    _ZelKzv5xGetMemoryAddress(adapter, device);
    _ZelGenericGetIoAddress(adapter, device, &adapter->IoBase);
    ZelMaskedDebugPrint(kInit, "Hardware Port I/O address: 0x%04x\n", adapter->IoBase);
    _ZelKzv5xDetectFlash(adapter, device);
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Register set address is NULL. Cannot continue init\n");
        return fail();
    }
    const u32 status = ZelReadRegister32(static_cast<u8 *>(adapter->RegisterBase) + DULM_STATUS);
    if (status & DULM_STATUS_PCIX) {
        ZelMaskedDebugPrint(kInit, "PCI-X mode detected - adapter is in PCI-X mode\n");
        adapter->PciXMode = 1;
    } else {
        ZelMaskedDebugPrint(kInit, "PCI-X mode is not detected - adapter is not in PCI-X mode\n");
    }
    if (flags & KZV5X_FLAG_PCI_COMMAND) {
        u32 dword = 0;
        if (ZelReadPciConfig32(location, kPciDword, &dword) == ZEL_SUCCESS &&
            (dword & kPciDwordBits) != kPciDwordBits) {
            dword = (dword & 0xFF00FFFFu) | kPciDwordBits;
            ZelMaskedDebugPrint(kInit, "Setting pci dword 0x39 = 0x%08x\n", dword);
            ZelWritePciConfig32(location, kPciDword, dword);
        }
    }
    _ZelKzv5xInitAdapterFunctions(adapter, flags);
    _ZelKzv5xSetDefaultLinkSettings(adapter);
    hw->hw_addr = adapter->RegisterBase;
    hw->adapter_stopped = 1;
    hw->back = adapter;
    hw->fc = adapter->LinkSettings.AutoNegAdvertisedFlowControl;
    if (flags & KZV5X_FLAG_FLASH) {
        ZelMaskedDebugPrint(kInit, "Mapping the FLASH\n");
        _ZelKzv5xMapAndIdFlash(adapter);
    }
    memset(&hw->tx, 0, sizeof(hw->tx));
    memset(&hw->rx, 0, sizeof(hw->rx));
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < KZV5X_BUFFER_LIMIT ? largest : KZV5X_BUFFER_LIMIT;
    return ZEL_SUCCESS;
}

u8 _ZelKzv5xInitHardware(ADAPTER_STRUCTURE *adapter)
{
    if (adapter->FamilyState)
        return adapter->FamilyState;
    u32 depth = 0;
    const bool pushed = ZelDebugPrintCheckAndPushMask(kStart, 0x40, &depth, 1) == ZEL_SUCCESS;
    dulm_hw *hw = HwOf(adapter);
    u8 scratch[6] = {};
    dulm_get_ee_mac_addr(hw, scratch);
    adapter->FamilyState = dulm_init_hw(hw) ? 1 : 0;
    if (pushed)
        ZelDebugPrintCheckAndPopMask(kStart, depth);
    return adapter->FamilyState;
}

// The hardware initialisation marks the adapter running before the rings
// are allocated; a start that fails after it leaves the adapter stopped
// again, so the next start tries the rings once more instead of answering
// success over an adapter without them.
static STATUS_CODE StartFailed(dulm_hw *hw, STATUS_CODE status)
{
    hw->adapter_stopped = 1;
    return status;
}

STATUS_CODE _ZelKzv5xStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    dulm_hw *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!hw->adapter_stopped)
        return ZEL_SUCCESS;
    const bool txrx = adapter->InitFlags & KZV5X_FLAG_TXRX;
    u8 initialized = 0;
    if (txrx) {
        initialized = _ZelKzv5xInitHardware(adapter);
        STATUS_CODE status = _ZelKzv5xAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "ZelKzv5xStartAdapter failed to allocate TX resources\n");
            return StartFailed(hw, status);
        }
        status = _ZelKzv5xAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "ZelKzv5xStartAdapter failed to allocate RX resources\n");
            return StartFailed(hw, status);
        }
        ZelMaskedDebugPrint(kStart, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
        status = _ZelKzv5xSetupTxRxResources(adapter);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "ZelKzv5xStartAdapter setup TX and RX resources failed\n");
            return StartFailed(hw, status);
        }
    }
    if (txrx && initialized) {
        ZelMaskedDebugPrint(kStart, "Setup tctl and rctl registers\n");
        const STATUS_CODE status = _ZelZV5xSetupTxRxDefaults(handle);
        if (status != ZEL_SUCCESS)
            return StartFailed(hw, status);
    } else {
        ZelMaskedDebugPrint(kStart, "Skipping TX/RX register setup.\n");
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xStopAdapter(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelSetInterrupts(handle, 0);
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    hw->adapter_stopped = 1;
    return ZEL_SUCCESS;
}

void _ZelKzv5xMapLinkSettingsToShared(ADAPTER_STRUCTURE *adapter)
{
    _ZelKzv5xSetDefaultLinkSettings(adapter);
    HwOf(adapter)->fc = adapter->LinkSettings.AutoNegAdvertisedFlowControl;
}

STATUS_CODE _ZelKzv5xResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!HwOf(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzv5xStopAdapter(handle);
    _ZelKzv5xMapLinkSettingsToShared(adapter);
    adapter->FamilyState = 0;
    return _ZelKzv5xStartAdapter(handle);
}

STATUS_CODE _ZelKzv5xReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (HwOf(adapter)) {
        if (adapter->InitFlags & KZV5X_FLAG_TXRX) {
            ZelMaskedDebugPrint(kRelease, "Stopping adapter\n");
            ZelStopAdapter(handle);
            ZelDelayMilliseconds(10);
        }
        ZelMaskedDebugPrint(kRelease, "Freeing tx/rx resources\n");
        _ZelKzv5xDropTransmitResources(handle);
        _ZelKzv5xDropReceiveResources(handle);
    }
    ZelMaskedDebugPrint(kRelease, "Unmapping register set and flash\n");
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, KZV5X_REGISTER_WINDOW);
    adapter->RegisterBase = nullptr;
    _ZelUnmapAdapterFlash(adapter);
    _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}
