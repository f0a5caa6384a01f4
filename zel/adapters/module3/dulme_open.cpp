// The 10-gigabit open: private data with the shared-code record, the MAC
// type, the register and MSI-X windows, the choice of register path with its
// fall-backs, the shared-code start and the queue and FIFO sizes; a failed
// open gives back everything it took.
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "dulme_flash.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

using namespace zel::dulme;

constexpr u32 kInit = 0x200u;

bool BaseDriverPath(const ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    return (flags & DULME_FLAG_BASE_DRIVER) || ((flags & DULME_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive);
}

void _ZelDulmeGetMsixAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    u64 bar = 0;
    if (CodeOf(adapter) == 0x30001) {
        bar = ZelGetMemoryResource(device, 2, ZEL_RESOURCE_MEMORY);
        if (!bar)
            bar = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    } else {
        bar = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    }
    if (!bar)
        return;
    u32 length = DULME_MSIX_WINDOW_SIZE;
    if (ZelMmapAddress(&adapter->MsixTable, bar, &length) == ZEL_SUCCESS && adapter->MsixTable)
        adapter->MsixTablePhysical = bar;
    else
        adapter->MsixTable = nullptr;
}

// Step 7: without a usable window, or when asked, the configuration window
// from WQ70 on, else port I/O.
STATUS_CODE ChooseRegisterPath(ADAPTER_STRUCTURE *adapter, INIT_FLAGS *flags)
{
    if ((adapter->RegisterBase && !(*flags & DULME_FLAG_REGISTER_PATH)) || BaseDriverPath(adapter, *flags))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kInit, "Device could not get mapped memory address or access CSR via PCI I/O or Port I/O "
                               "was forced\n");
    *flags = (*flags | DULME_FLAG_CONFIG_WINDOW) & ~DULME_FLAG_PORT_IO;
    _ZelDulmeInitAdapterFunctions(adapter, *flags);
    if (!ZelIsPciCsrSupported(adapter)) {
        *flags = (*flags | DULME_FLAG_PORT_IO) & ~DULME_FLAG_CONFIG_WINDOW;
        _ZelDulmeInitAdapterFunctions(adapter, *flags);
        if (!ZelOsSupportsIoMode() || adapter->IoBase == 0 || _ZelOsInitIoPort(adapter->IoBase) != ZEL_SUCCESS)
            return ZEL_ADAPTER_INIT_FAILED;
    }
    adapter->InitFlags = *flags;
    return ZEL_SUCCESS;
}

void SetUpRecord(ADAPTER_STRUCTURE *adapter)
{
    dulme_hw *hw = HwOf(adapter);
    StartHwRecord(hw, adapter, adapter->RegisterBase);
    hw->fc.disable_fc_autoneg = 1;
    hw->phy.smart_speed = 2;
    hw->force_full_reset = 1;
}

void SetSizes(ADAPTER_STRUCTURE *adapter)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    const u32 code = CodeOf(adapter);
    block->TxPacketBufferLayout = 0;
    block->RxPacketBufferLayout = 0;
    block->TxFifoSize = code == 0x30001 ? 0x50000 : 0x28000;
    block->RxFifoSize = code <= 0x30002 ? 0x80000 : 0x60000;
    if (code == 0x30001) {
        block->TxDescriptorCacheSize = block->TxQueueCount * 1024;
        block->RxDescriptorCacheSize = block->RxQueueCount * 1024;
    } else {
        block->TxDescriptorCacheSize = 0x14000;
        block->RxDescriptorCacheSize = 0x870;
    }
}

// Gives back what the open took: the mappings and the private data.
void GiveBack(ADAPTER_STRUCTURE *adapter)
{
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, RegisterSpace(adapter));
    if (adapter->MsixTable)
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, DULME_MSIX_WINDOW_SIZE);
    adapter->RegisterBase = nullptr;
    adapter->RegisterBasePhysical = 0;
    adapter->MsixTable = nullptr;
    adapter->MsixTablePhysical = 0;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress)
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
    flash.FlashMappedAddress = nullptr;
    flash.FlashMappingLength = 0;
    if (adapter->ConfigWindow.EnableMask) {
        ZelFreeSpinLock(&adapter->ConfigWindow.Lock);
        memset(&adapter->ConfigWindow, 0, sizeof(adapter->ConfigWindow));
    }
    DULME_PRIVATE *block = PrivateOf(adapter);
    if (block) {
        if (block->TxQueues)
            _ZelFreeMemory(block->TxQueues, __FILE__, __LINE__);
        if (block->RxQueues)
            _ZelFreeMemory(block->RxQueues, __FILE__, __LINE__);
        _ZelFreeMemory(block, __FILE__, __LINE__);
    }
    adapter->FamilyPrivate = nullptr;
}

} // namespace

namespace zel::dulme {

ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle)
{
    return handle && _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    return adapter && adapter->FamilyPrivate ? adapter : nullptr;
}

void ReleaseResources(ADAPTER_STRUCTURE *adapter)
{
    GiveBack(adapter);
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeTestRegisterAccess(ADAPTER_STRUCTURE *adapter)
{
    u32 value = 0;
    const STATUS_CODE status = _ZelDulmeReadMacRegister32(adapter, DULME_STATUS_REGISTER, &value);
    if (status != ZEL_SUCCESS)
        return status;
    if (value == 0xFFFFFFFF) {
        ZelMaskedDebugPrint(kInit, "_ZelDulmeTestRegisterAccess: Cannot access to registers - the read register "
                                   "value is 0x%X\n",
                            value);
        return DULME_REGISTERS_UNREACHABLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                      u64 *physical)
{
    const u64 bar = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    *physical = bar;
    if (!bar || *mapped)
        return ZEL_SUCCESS;
    u32 length = RegisterSpace(adapter);
    if (ZelMmapAddress(mapped, bar, &length) != ZEL_SUCCESS || !*mapped) {
        *mapped = nullptr;
        *physical = 0;
        return ZEL_SUCCESS;
    }
    adapter->RegisterBase = *mapped;
    if (_ZelDulmeTestRegisterAccess(adapter) != ZEL_SUCCESS) {
        // The mapping whose registers do not answer is given back, not only forgotten.
        ZelUnmapAddress(*mapped, bar, RegisterSpace(adapter));
        adapter->RegisterBase = nullptr;
        *mapped = nullptr;
        *physical = 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering _ZelDulmeInitializeAdapter\n");
    if (!device || !handle)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = ValidAdapter(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_DEVICE *info = static_cast<const ZEL_DEVICE *>(device);
    if (_ZelDulmeIsVirtualFunction(info->DeviceId))
        flags &= 0xFFu;
    if ((flags & DULME_FLAG_REGISTER_PATH) == DULME_FLAG_REGISTER_PATH)
        return ZEL_INVALID_PARAMETER;
    void *block = _ZelAllocateMemory(sizeof(DULME_PRIVATE), __FILE__, __LINE__);
    if (!block)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    adapter->FamilyPrivate = block;
    if (!_ZelDulmeSetMacTypeFromPci(adapter)) {
        GiveBack(adapter);
        return ZEL_ADAPTER_INIT_FAILED;
    }
    if (flags & DULME_FLAG_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    // The register window is tried through the memory path whatever the flags.
    _ZelDulmeInitAdapterFunctions(adapter, flags & ~DULME_FLAG_REGISTER_PATH);
    void *mapped = adapter->RegisterBase;
    u64 physical = 0;
    _ZelDulmeGetMemoryAddress(adapter, info, &mapped, &physical);
    adapter->RegisterBase = mapped;
    adapter->RegisterBasePhysical = physical;
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(physical >> 32), (u32)physical);
    _ZelDulmeGetMsixAddress(adapter, info);
    _ZelGenericGetIoAddress(adapter, info, &adapter->IoBase);
    ZelMaskedDebugPrint(kInit, "Hardware Port I/O address: 0x%04x\n", adapter->IoBase);
    adapter->InitFlags = flags;
    STATUS_CODE status = ChooseRegisterPath(adapter, &flags);
    if (status != ZEL_SUCCESS) {
        GiveBack(adapter);
        return status;
    }
    _ZelDulmeInitAdapterFunctions(adapter, flags);
    DULME_PRIVATE *data = PrivateOf(adapter);
    for (u64 &counter : data->Statistics)
        counter = 0;
    if (CodeOf(adapter) >= 0x30003 && (flags & (DULME_FLAG_NVM | DULME_FLAG_FULL)))
        flags |= DULME_FLAG_NVM | DULME_FLAG_FULL;
    adapter->InitFlags = flags;

    SetUpRecord(adapter);
    dulme_hw *hw = HwOf(adapter);
    (void)dulme_init_shared_code(hw);
    if (hw->phy.ops.init)
        hw->phy.ops.init(hw);
    // The EEPROM words the initialisers read (LESM, device capabilities) set
    // the shared code's EEPROM parameters on the way; they go back to unset so
    // that the EEPROM detection runs at the first EEPROM access.
    hw->eeprom.type = dulme_eeprom_uninitialized;
    dulme_init_mbx_params_pf(hw);
    hw->eeprom.semaphore_delay = 0;
    hw->allow_unsupported_sfp = 1;

    if ((flags & DULME_FLAG_FULL) && CodeOf(adapter) == 0x30003) {
        // A probe read that was not made tells nothing: the register is not
        // written over a value never read, and a read-back that failed puts
        // the value back without taking the register for writable.
        u32 first = 0, again = 0;
        if (ZelReadMacRegister32(adapter, 0x5010, &first) == ZEL_SUCCESS) {
            ZelWriteMacRegister32(adapter, 0x5010, ~first);
            const STATUS_CODE read_back = ZelReadMacRegister32(adapter, 0x5010, &again);
            if (read_back != ZEL_SUCCESS || again != first) {
                hw->mac.smbi_bypass = read_back == ZEL_SUCCESS;
                ZelWriteMacRegister32(adapter, 0x5010, first);
            }
        }
    }
    // The default link settings and the flash window's address; the full
    // open also finds and maps the flash.
    _ZelDulmeSetupDefaultLinkSettings(adapter, &adapter->LinkSettings);
    (void)_ZelDulmeStoreFlashAddress(adapter, info);
    if (flags & DULME_FLAG_FULL) {
        ZelMaskedDebugPrint(kInit, "Mapping the flash\n");
        _ZelDulmeSetFlashDetectRegisters(adapter);
        (void)_ZelDulmeMapAndIdFlash(adapter);
    }
    data->TxQueueCount = dulme_get_num_of_tx_queues(hw);
    data->RxQueueCount = dulme_get_num_of_rx_queues(hw);
    ZelMaskedDebugPrint(kInit, "Queue Counts: Tx = %d, Rx = %d\n", data->TxQueueCount, data->RxQueueCount);
    data->TxQueues = ZelAllocateMemory(data->TxQueueCount * (u32)sizeof(TX_QUEUE_CONTROL));
    data->RxQueues = ZelAllocateMemory(data->RxQueueCount * (u32)sizeof(RX_QUEUE_CONTROL));
    // Without its queue records the open gives back what it took, so the
    // release of the failed open does not stop and reset a half-opened
    // adapter that has no queues to walk.
    if (!data->TxQueues || !data->RxQueues) {
        GiveBack(adapter);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(data->TxQueues, 0, data->TxQueueCount * sizeof(TX_QUEUE_CONTROL));
    memset(data->RxQueues, 0, data->RxQueueCount * sizeof(RX_QUEUE_CONTROL));
    SetSizes(adapter);
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < 0x4000 ? largest : 0x4000;
    _ZelDulmeInitializeOffloadCapabilities(adapter);
    if (flags & DULME_FLAG_TXRX) {
        (void)_ZelDulmeSetDriverLoadedBit(adapter, 1);
        (void)dulme_set_phy_power(hw, 1);
        _ZelDulmeInitOffloadDefaults(adapter);
    }
    if (CodeOf(adapter) == 0x30005 || CodeOf(adapter) == 0x30006)
        adapter->SocDevice = 1;
    _ZelDulmeIcspDetectRegister(adapter);
    (void)dulme_get_bus_info(hw);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering _ZelDulmeForceAccessToFlashByRegisters\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kInit, "Returning early, parameter invalid\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZEL_DEVICE device = {};
    STATUS_CODE status = ZelGetDeviceInformation(adapter->Location, &device);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "ZelGetDeviceInformation error\n");
        return status;
    }
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress) {
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
        flash.FlashMappedAddress = nullptr;
        flash.FlashMappingLength = 0;
        flash.FlashSize = 0;
        flash.FlashChipSize = 0;
    }
    // A register set mapped through the kernel driver stays valid only while
    // the mapping mode stays: the mode changes only when nothing is mapped.
    if (!adapter->RegisterBase) {
        ZelEnableMapMemoryToUserSpace();
        void *mapped = nullptr;
        u64 physical = 0;
        _ZelDulmeGetMemoryAddress(adapter, &device, &mapped, &physical);
        adapter->RegisterBase = mapped;
        adapter->RegisterBasePhysical = physical;
    }
    status = _ZelDulmeStoreFlashAddress(adapter, &device);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "_ZelDulmeStoreFlashAddress failed 0x%X\n", status);
        return status;
    }
    if (DULME_PRIVATE *block = PrivateOf(adapter))
        block->FlashIdentified = 0;
    // The flash is found and mapped again before anything reaches it; a
    // flash that cannot be identified is the caller's failure, not a table of
    // flash slots over an unmapped window.
    status = _ZelDulmeMapAndIdFlash(adapter);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "_ZelDulmeMapAndIdFlash\n");
        return status;
    }
    _ZelDulmeInitAdapterFunctions(adapter, flags & ~DULME_FLAG_REGISTER_PATH);
    if (CodeOf(adapter) > 0x30003)
        _ZelWQ72InitFlashFunctions(adapter);
    ZelMaskedDebugPrint(0x10200, "_ZelReInitializeAdapter returning %x\n", status);
    return status;
}
