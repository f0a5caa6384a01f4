// The iWARP cluster opening: private record, MAC type, PCI command register,
// the 4096-byte register window, the function table, the fixed flash, the
// programmed check, the PHY set-up, queue counts and link defaults.
#include <string.h>

#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

using namespace zel::vanq;

namespace {

constexpr u32 kInit = 0x200u;
constexpr u16 kBlank = 0xFFFFu;
constexpr INIT_FLAGS kFlagFlash = 0x40000000u; // record the fixed flash
constexpr INIT_FLAGS kFlagPhy = 0x20000000u;   // set the PHY up

// An opening that fails before the table holds the release gives the
// private record back itself.
STATUS_CODE Abandon(ADAPTER_STRUCTURE *adapter, STATUS_CODE status)
{
    _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
    return status;
}

} // namespace

void _ZelVanqGetMemoryAddress(ADAPTER_STRUCTURE *, const ZEL_DEVICE *device, void **mapped, u64 *physical)
{
    *physical = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    if (*physical && !*mapped) {
        u32 length = kRegisterWindow;
        if (ZelMmapAddress(mapped, *physical, &length) != ZEL_SUCCESS)
            *mapped = nullptr;
    }
}

void *_ZelVanqGetMsixAddress(ADAPTER_STRUCTURE *, const ZEL_DEVICE *)
{
    return nullptr;
}

STATUS_CODE _ZelVanqInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering _ZelVanqInitializeAdapter\n");
    if (!handle || !device_information)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_DEVICE *device = static_cast<const ZEL_DEVICE *>(device_information);
    void *memory = _ZelAllocateMemory(sizeof(VANQ_ADAPTER), __FILE__, __LINE__);
    if (!memory)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(memory, 0, sizeof(VANQ_ADAPTER));
    adapter->FamilyPrivate = memory;
    VANQ_ADAPTER *data = PrivateOf(adapter);

    if (!_ZelVanqSetMacTypeFromPci(adapter))
        return Abandon(adapter, ZEL_ADAPTER_INIT_FAILED);
    if (flags & ZEL_INIT_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    _ZelVanqGetMemoryAddress(adapter, device, &adapter->RegisterBase, &adapter->RegisterBasePhysical);
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Register set address is NULL. Cannot continue init\n");
        return Abandon(adapter, ZEL_ADAPTER_INIT_FAILED);
    }
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(adapter->RegisterBasePhysical >> 32),
                        (u32)adapter->RegisterBasePhysical);
    adapter->MsixTable = _ZelVanqGetMsixAddress(adapter, device);

    data->RegisterBase = adapter->RegisterBase;
    data->Owner = adapter;
    data->DeviceId = adapter->DeviceId;
    data->VendorId = adapter->VendorId;
    data->SubsystemId = adapter->SubsystemId;
    data->SubsystemVendorId = adapter->SubsystemVendorId;
    data->RevisionId = adapter->RevisionId;
    data->Port = (u8)(location.DeviceFunction >> 5);

    _ZelVanqInitAdapterFunctions(adapter, flags);
    if (flags & kFlagFlash)
        _ZelVanqMapAndIdFlash(adapter);

    // An unprogrammed board (blank flash or EEPROM) stays open for register,
    // EEPROM, flash and PHY work, but builds no queues.
    u16 flash_word = 0;
    u16 eeprom_word = 0;
    ZelReadFlash16(*handle, 5, &flash_word);
    ZelReadEeprom16(*handle, 0, &eeprom_word);
    if (flash_word == kBlank || eeprom_word == kBlank)
        adapter->InitFlags &= ~ZEL_INIT_TXRX;

    if (flags & kFlagPhy)
        _ZelVanqInitializePhy(*handle);

    data->TxQueueCount = 1;
    data->RxQueueCount = 1;
    ZelMaskedDebugPrint(kInit, "Queue Counts: Tx = %d, Rx = %d\n", data->TxQueueCount, data->RxQueueCount);
    _ZelVanqSetupDefaultLinkSettings(*handle, &adapter->LinkSettings);
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < 2048 ? largest : 2048;
    return ZEL_SUCCESS;
}
