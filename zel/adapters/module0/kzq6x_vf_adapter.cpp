// A gigabit virtual function opened as an adapter of its own: it maps only
// the VF's 16 KiB register window, runs the VF shared code, and reaches what a
// VF may not touch (link, media, receive addresses, the PF's global enables)
// through a second adapter handle it opens on its parent physical function.
#include <string.h>

#include <initializer_list>

#include "kzq6x_queue.h"
#include "kzq6x_vf.h"
#include "mapped_register.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_vf.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_pci.h"
#include "zel_txrx_calls.h"
#include "zel_slot_signatures.h"

namespace {

using namespace zel::module0;

constexpr u32 kInit = ZEL_DEBUG_INIT;
constexpr u32 kReadsMask = 0x2;
constexpr u32 kWritesMask = 0x4;
constexpr u32 kMaxPacket = 9216;
constexpr u32 kRxBufferMax = 0x4000;
constexpr u32 kQueueEnable = 0x02000000u;
constexpr u32 kVfQueueRegisters = 4;
constexpr u32 kAdvancedDescriptors = 1;
constexpr u32 kDefaultDescriptors = 0xFFFFFFFFu;

// VF registers.
constexpr u32 kRxHead = 0x02810, kRxTail = 0x02818, kKzq6xVfAdapterRxControl = 0x02828, kRxSplit = 0x0280C;
constexpr u32 kKzq6xVfAdapterTxControl = 0x03828;
// PF registers reached through the parent handle.
constexpr u32 kPfTransmitControl = 0x00400, kPfReceiveControl = 0x00100;
constexpr u32 kPfReceiveBits = 0x0000801Au; // enable, unicast and multicast promiscuous, broadcast

// Offsets a VF has; others are still accessed, with a warning.
struct Range {
    u32 first, last;
};
constexpr Range kKnownRegisters[] = {
    {0x0000, 0x0000}, {0x0004, 0x0004}, {0x0008, 0x0008}, {0x0800, 0x083F}, {0x0C40, 0x0C40}, {0x0F04, 0x0F04},
    {0x0F10, 0x0F10}, {0x0F14, 0x0F14}, {0x0F18, 0x0F18}, {0x0F34, 0x0F34}, {0x0F3C, 0x0F3C}, {0x0F40, 0x0F40},
    {0x0F44, 0x0F44}, {0x0F48, 0x0F48}, {0x0F50, 0x0F50}, {0x1048, 0x1048}, {0x1520, 0x1520}, {0x1524, 0x1524},
    {0x1528, 0x1528}, {0x152C, 0x152C}, {0x1530, 0x1530}, {0x1580, 0x1580}, {0x1680, 0x1680}, {0x1684, 0x1684},
    {0x1688, 0x1688}, {0x1700, 0x1700}, {0x1740, 0x1740}, {0x24E8, 0x24E8}, {0x2800, 0x2818}, {0x2828, 0x2828},
    {0x2830, 0x2830}, {0x2900, 0x2918}, {0x2928, 0x2928}, {0x2930, 0x2930}, {0x30E8, 0x30E8}, {0x34E8, 0x34E8},
    {0x3800, 0x3818}, {0x3828, 0x3828}, {0x3838, 0x3838}, {0x383C, 0x383C}, {0x3900, 0x3918}, {0x3928, 0x3928},
    {0x3938, 0x3938}, {0x393C, 0x393C},
};

bool KnownRegister(u32 offset)
{
    for (const Range &range : kKnownRegisters) {
        if (offset >= range.first && offset <= range.last)
            return true;
    }
    return false;
}

// The last link bit any VF adapter saw: one value for the process.
u8 Global_VfLastLink = 0;

ADAPTER_HANDLE Parent(ADAPTER_STRUCTURE *adapter)
{
    return adapter->VirtualFunction.ParentHandle;
}

u32 VfNumber(ADAPTER_STRUCTURE *adapter)
{
    const s32 vf = _ZelKzq6xVfNumberOfLocation(&adapter->Location);
    return vf < 0 ? 0 : (u32)vf;
}

void SetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    _ZelKzq6xSetDefaultLinkSettings(adapter, &adapter->LinkSettings);
    _ZelKzq6xMapLinkSettingsToShared(&adapter->LinkSettings, HwOf(adapter));
}

// A 32-bit counter reading extended to 64 bits with its wrap count.
u64 Extend(u64 stored, u32 reading, u32 &wraps)
{
    if (reading < (u32)stored)
        wraps++;
    return (u64)wraps << 32 | reading;
}

void PutOperation(ADAPTER_STRUCTURE *adapter, u32 slot, const char *name)
{
    if (!zel::core::SetNamedSlot(&adapter->Functions, slot, FindOperation(name)))
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s does not fit slot %s: the slot is left empty\n", name,
                            _ZelGetFunctionTableSlotName(slot));
}

// The slot of a name, or -1.
s32 SlotNumber(const char *name)
{
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        const char *slot_name = _ZelGetFunctionTableSlotName(slot);
        if (slot_name && strcmp(slot_name, name) == 0)
            return (s32)slot;
    }
    return -1;
}

} // namespace

// ---- Open and the table ----

STATUS_CODE _ZelKzq6xVirtInitializeAdapter(DEVICE_LOCATION, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kInit, "Entering _ZelKzq6xVirtInitializeAdapter\n");
    if (!handle || !device)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInit, "  InitFlags       = 0x%08X\n", flags);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    auto *block = static_cast<KZQ6X_PRIVATE *>(ZelAllocateMemory(sizeof(KZQ6X_PRIVATE)));
    if (!block) {
        ZelMaskedDebugPrint(kInit, "Failed to allocate memory for adapter interface\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(block, 0, sizeof(*block));
    adapter->FamilyPrivate = block;
    // A failed open is undone through the release.
    ZEL_SET_SLOT(&adapter->Functions, ReleaseAdapter, _ZelKzq6xVirtReleaseAdapter);
    tavo_hw *hw = &block->Hw;
    if (!_ZelKzq6xSetMacIdFromPci(adapter)) {
        ZelMaskedDebugPrint(kInit, "Device appears to not be a supported 1gb device\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }

    const ZEL_DEVICE *info = static_cast<const ZEL_DEVICE *>(device);
    if (!adapter->RegisterBase) {
        const u64 window = ZelGetMemoryResource(info, 0, ZEL_RESOURCE_MEMORY);
        u32 length = KZQ6X_VF_WINDOW_SIZE;
        if (window && ZelMmapAddress(&adapter->RegisterBase, window, &length) == ZEL_SUCCESS && adapter->RegisterBase)
            adapter->RegisterBasePhysical = window;
        else
            adapter->RegisterBase = nullptr;
    }
    if (const u64 msix = ZelGetMemoryResource(info, 1, ZEL_RESOURCE_MEMORY)) {
        u32 length = KZQ6X_MSIX_WINDOW_SIZE;
        if (ZelMmapAddress(&adapter->MsixTable, msix, &length) == ZEL_SUCCESS && adapter->MsixTable)
            adapter->MsixTablePhysical = msix;
        else
            adapter->MsixTable = nullptr;
    }
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Device could not get mapped memory address\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }

    _ZelKzq6xVirtInitAdapterFunctions(adapter, flags);
    hw->back = adapter;
    hw->register_base = static_cast<u8 *>(adapter->RegisterBase);
    hw->mac.get_link_status = false;
    memset(hw->mac.addr, 0, sizeof(hw->mac.addr));
    Stopped(adapter) = 1;

    tavo_setup_init_funcs(hw, true);
    _ZelKzq6xGetBusInfo(adapter, 0);
    SetDefaultLinkSettings(adapter);
    memset(adapter->FlashState, 0, sizeof(adapter->FlashState));

    block->TxQueueCount = KZQ6X_VF_QUEUES;
    block->RxQueueCount = KZQ6X_VF_QUEUES;
    block->TxQueues = static_cast<TX_QUEUE_CONTROL *>(ZelAllocateMemory(KZQ6X_VF_QUEUES * sizeof(TX_QUEUE_CONTROL)));
    block->RxQueues = static_cast<RX_QUEUE_CONTROL *>(ZelAllocateMemory(KZQ6X_VF_QUEUES * sizeof(RX_QUEUE_CONTROL)));
    if (!block->TxQueues || !block->RxQueues)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(block->TxQueues, 0, KZQ6X_VF_QUEUES * sizeof(TX_QUEUE_CONTROL));
    memset(block->RxQueues, 0, KZQ6X_VF_QUEUES * sizeof(RX_QUEUE_CONTROL));
    adapter->MaxPacketSize = _ZelKzq6xVirtCalculateMaxPacketSize(adapter);
    adapter->VirtualFunction.IsVirtualFunction = 1;

    // The VF works only together with its PF, opened as an adapter of its own.
    DEVICE_LOCATION parent = {};
    const DEVICE_LOCATION &self = adapter->Location;
    STATUS_CODE status = ZelGetDeviceLocationFromPciExpressSlot(ZelLocationParentSlot(&self), &parent);
    if (status != ZEL_SUCCESS)
        return status;
    adapter->VirtualFunction.ParentLocation = parent;
    return ZelInitializeAdapter(parent, nullptr, &adapter->VirtualFunction.ParentHandle, 0);
}

void _ZelKzq6xVirtInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, InitializeAdapter, _ZelKzq6xVirtInitializeAdapter);
    ZEL_SET_SLOT(table, ReleaseAdapter, _ZelKzq6xVirtReleaseAdapter);
    ZEL_SET_SLOT(table, StartAdapter, _ZelKzq6xVirtStartAdapter);
    ZEL_SET_SLOT(table, StopAdapter, _ZelKzq6xVirtStopAdapter);
    ZEL_SET_SLOT(table, ResetAdapter, _ZelKzq6xVirtResetAdapter);
    ZEL_SET_SLOT(table, ReadMacRegister32, _ZelKzq6xVirtReadMacRegister32);
    ZEL_SET_SLOT(table, WriteMacRegister32, _ZelKzq6xVirtWriteMacRegister32);
    ZEL_SET_SLOT(table, GetMsixMemorySize, _ZelKzq6xVirtGetMsixMemorySize);
    ZEL_SET_SLOT(table, SetTransmitUnit, _ZelKzq6xVirtSetTransmitUnit);
    ZEL_SET_SLOT(table, SetReceiveUnit, _ZelKzq6xVirtSetReceiveUnit);
    ZEL_SET_SLOT(table, SetInterrupts, _ZelKzq6xVirtSetInterrupts);
    ZEL_SET_SLOT(table, SetRxDescriptorType, _ZelKzq6xVirtSetRxDescriptorType);
    ZEL_SET_SLOT(table, SetTxDescriptorType, _ZelKzq6xVirtSetTxDescriptorType);
    ZEL_SET_SLOT(table, ResetLink, _ZelKzq6xVirtResetLink);
    ZEL_SET_SLOT(table, GetLinkState, _ZelKzq6xVirtGetLinkState);
    ZEL_SET_SLOT(table, GetLinkCapabilities, _ZelKzq6xVirtGetLinkCapabilities);
    ZEL_SET_SLOT(table, HasLinkChanged, _ZelKzq6xVirtHasLinkChanged);
    ZEL_SET_SLOT(table, ReadAdapterMacAddress, _ZelKzq6xVirtReadAdapterMacAddress);
    ZEL_SET_SLOT(table, GetAdapterStatistics, _ZelKzq6xVirtGetAdapterStatistics);
    ZEL_SET_SLOT(table, UpdateTxRxStatistics, _ZelKzq6xVirtUpdateTxRxStatistics);
    ZEL_SET_SLOT(table, GetMediaType, _ZelKzq6xVirtGetMediaType);
    ZEL_SET_SLOT(table, IsQueueEnabled, _ZelKzq6xVirtIsQueueEnabled);
    ZEL_SET_SLOT(table, GetMaxPacketSize, _ZelKzq6xVirtCalculateMaxPacketSize);
    ZEL_SET_SLOT(table, InitializeOffloadCapabilities, _ZelKzq6xVirtInitializeOffloadCapabilities);
    ZEL_SET_SLOT(table, GetAdapterMsiXInterruptMask, _ZelKzq6xVirtGetAdapterMsiXInterruptMask);
    ZEL_SET_SLOT(table, SendVirtualMail, _ZelKzq6xSendVirtualFunctionMail);
    ZEL_SET_SLOT(table, ReceiveVirtualMail, _ZelKzq6xRcvVirtualFunctionMail);
    ZEL_SET_SLOT(table, GetAdapterFamily, _ZelKzq6xVirtGetAdapterFamily);

    PutOperation(adapter, ZEL_SLOT_ReadMsixMemory32, "_ZelGenericReadMsixMemory32");
    PutOperation(adapter, ZEL_SLOT_WriteMsixMemory32, "_ZelGenericWriteMsixMemory32");
    ZEL_SET_SLOT(table, GetTransmitResourceCountOnQueue, _ZelGetTransmitResourceCountOnQueue);
    // The physical function's own implementations, which look at the
    // adapter's virtual-function flag where a VF differs.
    static const char *const kShared[][2] = {
        {"GetRegisterSetAddress", "_ZelKzq6xGetRegisterSetAddress"},
        {"AllocateTransmitResources", "_ZelKzq6xAllocateTransmitResources"},
        {"AllocateReceiveResources", "_ZelKzq6xAllocateReceiveResources"},
        {"FreeTransmitResources", "_ZelKzq6xFreeTransmitResources"},
        {"FreeReceiveResources", "_ZelKzq6xFreeReceiveResources"},
        {"TransmitDataOnQueue", "_ZelKzq6xTransmitDataOnQueue"},
        {"TransmitDataOnQueueAndConfirm", "_ZelKzq6xTransmitDataOnQueueAndConfirm"},
        {"TransmitDescriptorOnQueue", "_ZelKzq6xTransmitDescriptorOnQueue"},
        {"ReceiveDataOnQueue", "_ZelKzq6xReceiveDataOnQueue"},
        {"ReceiveDataAndDescriptorOnQueue", "_ZelKzq6xReceiveDataAndDescriptorOnQueue"},
        {"GetReceiveResourceCountOnQueue", "_ZelKzq6xGetReceiveResourceCountOnQueue"},
        {"TransmitDataAndDescriptorOnQueue", "_ZelKzq6xTransmitDataAndDescriptorOnQueue"},
        {"GetRxDescriptorType", "_ZelKzq6xGetRxDescriptorType"},
        {"GetTxDescriptorType", "_ZelKzq6xGetTxDescriptorType"},
        {"SetResourceCalculationMethod", "_ZelKzq6xSetResourceCalculationMethod"},
        {"GetSupportedResourceMethods", "_ZelKzq6xGetSupportedResourceMethods"},
        {"GetLinkSettings", "_ZelKzq6xGetLinkSettings"},
        {"ClearAdapterStatistics", "_ZelKzq6xClearAdapterStatistics"},
        {"GetRxControlStructure", "_ZelKzq6xGetRxControlStructure"},
        {"GetRxControlStructureForQueue", "_ZelKzq6xGetRxControlStructureForQueue"},
        {"GetTxControlStructure", "_ZelKzq6xGetTxControlStructure"},
        {"GetTxControlStructureForQueue", "_ZelKzq6xGetTxControlStructureForQueue"},
        {"GetCurrentTxHwBuffer", "_ZelKzq6xGetCurrentTxHwBuffer"},
        {"GetCurrentRxHwBuffer", "_ZelKzq6xGetCurrentRxHwBuffer"},
        {"GiveCurrentRxResourceBackToHw", "_ZelKzq6xGiveCurrentRxResourceBackToHw"},
        {"SetCurrentTxQueue", "_ZelKzq6xSetCurrentTxQueue"},
        {"SetCurrentRxQueue", "_ZelKzq6xSetCurrentRxQueue"},
        {"GetCurrentTxQueue", "_ZelKzq6xGetCurrentTxQueue"},
        {"GetCurrentRxQueue", "_ZelKzq6xGetCurrentRxQueue"},
        {"GetTxQueueCount", "_ZelKzq6xGetTxQueueCount"},
        {"GetRxQueueCount", "_ZelKzq6xGetRxQueueCount"},
        {"GetTxResourceAllocationAmount", "_ZelKzq6xGetTxResourceAllocationAmount"},
        {"GetRxResourceAllocationAmount", "_ZelKzq6xGetRxResourceAllocationAmount"},
        {"LoadPackets", "_ZelKzq6xLoadPackets"},
        {"TransmitPackets", "_ZelKzq6xTransmitPackets"},
        {"SetOffloadMode", "_ZelKzq6xSetOffloadMode"},
        {"GetTransmitDescriptorCountOnQueue", "_ZelKzq6xGetTransmitDescriptorCountOnQueue"},
    };
    for (const auto &entry : kShared) {
        const s32 slot = SlotNumber(entry[0]);
        if (slot >= 0)
            PutOperation(adapter, (u32)slot, entry[1]);
    }
    for (u32 slot : {ZEL_SLOT_GetMsiXCapabilities, ZEL_SLOT_GetMsiCapabilities, ZEL_SLOT_IsVlanIdEnabled,
                     ZEL_SLOT_SetupVlanFiltering})
        table->Slot[slot] = nullptr;
}

// ---- Life cycle ----

STATUS_CODE _ZelKzq6xVirtStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtStartAdapter: Begin ");
    if (!Stopped(adapter)) {
        ZelMaskedDebugPrint(kInit, "Adapter is already started, exiting _ZelKzq6xStartAdapter\n");
        return ZEL_SUCCESS;
    }
    ZelStopAdapter(handle);
    const u32 top = adapter->InitFlags >> 24;
    const bool hardware = top != 0x00 && top != 0x80;
    if (hardware)
        _ZelKzq6xVirtInitHardware(adapter);
    if (adapter->InitFlags & KZQ6X_FLAG_TXRX) {
        STATUS_CODE status = ZelAllocateTransmitResources(handle, kDefaultDescriptors, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtStartAdapter failed to allocate TX resources\n");
            return status;
        }
        status = ZelAllocateReceiveResources(handle, kDefaultDescriptors, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtStartAdapter failed to allocate RX resources\n");
            return status;
        }
        KZQ6X_PRIVATE *block = PrivateOf(adapter);
        for (u32 q = 0; q < block->TxQueueCount; q++)
            block->TxQueues[q].DescriptorType = kAdvancedDescriptors;
        for (u32 q = 0; q < block->RxQueueCount; q++)
            block->RxQueues[q].DescriptorType = kAdvancedDescriptors;
        status = _ZelKzq6xSetupTxRxResources(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "_ZelKzq6xStartAdapter setup TX and RX resources\n");
            return status;
        }
        if (hardware) {
            ZelMaskedDebugPrint(kInit, "Setting up tx/rx defaults by writing to several tx and rx registers\n");
            _ZelKzq6xVirtSetupRxDefaultsOnQueue(adapter, 0);
        }
    }
    Stopped(adapter) = 0;
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xVirtInitHardware(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kInit, "Entering _ZelKzq6xVirtInitHardware\n");
    if (HardwareInitialized(adapter)) {
        ZelMaskedDebugPrint(kInit, "Initialization skipped because NIC is already initialized.\n");
        return 1;
    }
    tavo_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kInit, "Reading MAC Address from shared code\n");
    _ZelKzq6xVirtReadAdapterMacAddress(adapter, hw->mac.permanent_addr);
    tavo_reset_hw(hw); // the handshake's failure shows later, in the link check
    ZelDelayMilliseconds(5);
    _ZelResetAllTransmitBuffers(adapter);
    {
        DebugClassScope scope(0x800, ZEL_DEBUG_SHARED_CODE);
        tavo_init_hw(hw);
    }
    hw->family_data.vf.vf_number = VfNumber(adapter);
    HardwareInitialized(adapter) = 1;
    return 1;
}

void _ZelKzq6xVirtSetupRxDefaultsOnQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    if (queue >= kVfQueueRegisters)
        return;
    const u32 contiguous = ZelGetMaximumContiguousAllocationSize();
    const u32 size = contiguous < kRxBufferMax ? contiguous : kRxBufferMax;
    const u32 offset = kRxSplit + 0x100 * queue;
    // A control that cannot be read is left as it is, not written over 0.
    u32 value = 0;
    if (ZelReadMacRegister32(adapter, offset, &value) != ZEL_SUCCESS)
        return;
    if (size > 2048)
        value |= (size / 1024) & 0x7F;
    value &= ~(0x00003F00u | 0x06000000u);
    const KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 type = queue < block->RxQueueCount ? block->RxQueues[queue].DescriptorType : kAdvancedDescriptors;
    value |= (type & 0x7) << 25 | 0x80000000u;
    WriteRegister(adapter, offset, value);
    ZelMaskedDebugPrint(kInit, "Wrote 0x%08x to the SRRCTL%d\n", value, (int)queue);
}

STATUS_CODE _ZelKzq6xVirtStopAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtStopAdapter: Begin ");
    ZelMaskedDebugPrint(kInit, "Stopping the transmit unit, receive unit, and masking off interrupts\n");
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    ZelSetInterrupts(handle, 0);
    Stopped(adapter) = 1;
    ZelDelayMilliseconds(500);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xVirtResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelStopAdapter(handle);
    SetDefaultLinkSettings(adapter);
    HardwareInitialized(adapter) = 0;
    return ZelStartAdapter(handle);
}

STATUS_CODE _ZelKzq6xVirtReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtReleaseAdapter: Begin ");
    if (Parent(adapter)) {
        ZelReleaseAdapter(Parent(adapter));
        adapter->VirtualFunction.ParentHandle = nullptr;
    }
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (block && (adapter->InitFlags & KZQ6X_FLAG_TXRX)) {
        ZelMaskedDebugPrint(kInit, "Stopping the adapter\n");
        ZelStopAdapter(handle);
        ZelDelayMilliseconds(10);
        ZelMaskedDebugPrint(kInit, "Resetting the hardware\n");
        tavo_reset_hw(&block->Hw);
        HardwareInitialized(adapter) = 0;
    }
    ZelMaskedDebugPrint(kInit, "Freeing tx/rx resources\n");
    if (block) {
        if (block->TxQueues)
            ZelFreeTransmitResources(handle);
        if (block->RxQueues)
            ZelFreeReceiveResources(handle);
        ZelFreeMemory(block->TxQueues);
        ZelFreeMemory(block->RxQueues);
        block->TxQueues = nullptr;
        block->RxQueues = nullptr;
    }
    ZelMaskedDebugPrint(kInit, "Unmapping registerset and flash\n");
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, KZQ6X_VF_WINDOW_SIZE);
    adapter->RegisterBase = nullptr;
    if (adapter->MsixTable)
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, KZQ6X_MSIX_WINDOW_SIZE);
    adapter->MsixTable = nullptr;
    if (block) {
        ZelFreeMemory(block->SavedExtendedControl);
        ZelFreeMemory(block);
    }
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}

// ---- Registers ----

STATUS_CODE _ZelKzq6xVirtReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (!KnownRegister(offset))
        ZelMaskedDebugPrint(kReadsMask, "Read of illegal register offset 0x%05x\n", offset);
    if (offset >= KZQ6X_VF_WINDOW_SIZE || !adapter->RegisterBase)
        return KZQ6X_INVALID_REGISTER;
    return zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + (offset & ~3u), value);
}

STATUS_CODE _ZelKzq6xVirtWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!KnownRegister(offset))
        ZelMaskedDebugPrint(kWritesMask, "Write of illegal register offset 0x%05x\n", offset);
    if (offset >= KZQ6X_VF_WINDOW_SIZE || !adapter->RegisterBase)
        return KZQ6X_INVALID_REGISTER;
    return zel::core::WriteMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + (offset & ~3u), value);
}

u32 _ZelKzq6xVirtGetMsixMemorySize(ADAPTER_HANDLE)
{
    return KZQ6X_VF_WINDOW_SIZE;
}

// ---- Transmit and receive units ----

namespace {

// Clears the enable bit of every VF queue control from `first` on; one that
// cannot be read is left as it is and the first failure answered.
STATUS_CODE DisableQueues(ADAPTER_STRUCTURE *adapter, u32 first)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 q = 0; q < kVfQueueRegisters; q++) {
        const STATUS_CODE queue = ModifyRegister(adapter, first + 0x100 * q, kQueueEnable, 0);
        if (status == ZEL_SUCCESS)
            status = queue;
    }
    return status;
}

} // namespace

STATUS_CODE _ZelKzq6xVirtSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!enable)
        return DisableQueues(adapter, kKzq6xVfAdapterTxControl);
    // A PF register that cannot be read is left as it is (not written as the
    // enable bits over 0), and its read's failure is answered.
    auto *parent = (ADAPTER_STRUCTURE *)Parent(adapter);
    STATUS_CODE status = ModifyRegister(parent, TAVO_PF_VF_TX_ENABLE, 0, 1u << VfNumber(adapter));
    u32 control = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(parent, kPfTransmitControl, &control); read != ZEL_SUCCESS)
        status = read;
    else if (!(control & 0x2))
        WriteRegister(parent, kPfTransmitControl, control | 0x2);
    if (const STATUS_CODE own = ModifyRegister(adapter, kKzq6xVfAdapterTxControl, 0, kQueueEnable);
        status == ZEL_SUCCESS)
        status = own;
    return status;
}

STATUS_CODE _ZelKzq6xVirtSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!enable)
        return DisableQueues(adapter, kKzq6xVfAdapterRxControl);
    // A queue control that cannot be read is not written over 0: the unit
    // is left as it is and the read's failure answered.
    u32 control = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, kKzq6xVfAdapterRxControl, &control);
        read != ZEL_SUCCESS)
        return read;
    control &= ~kQueueEnable;
    WriteRegister(adapter, kKzq6xVfAdapterRxControl, control);
    WriteRegister(adapter, kKzq6xVfAdapterRxControl, control | kQueueEnable);
    WriteRegister(adapter, kRxHead, 0);
    const KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 descriptors = block->RxQueueCount ? block->RxQueues[0].DescriptorCount : 0;
    WriteRegister(adapter, kRxTail, descriptors ? descriptors - 1 : 0);
    auto *parent = (ADAPTER_STRUCTURE *)Parent(adapter);
    STATUS_CODE status = ModifyRegister(parent, TAVO_PF_VF_RX_ENABLE, 0, 1u << VfNumber(adapter));
    u32 receive = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(parent, kPfReceiveControl, &receive); read != ZEL_SUCCESS)
        status = read;
    else if ((receive & kPfReceiveBits) != kPfReceiveBits)
        WriteRegister(parent, kPfReceiveControl, receive | kPfReceiveBits);
    return status;
}

STATUS_CODE _ZelKzq6xVirtSetInterrupts(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xVirtIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 count = transmit ? block->TxQueueCount : block->RxQueueCount;
    if (queue >= count || queue >= kVfQueueRegisters)
        return 0;
    const u32 offset = (transmit ? kKzq6xVfAdapterTxControl : kKzq6xVfAdapterRxControl) + 0x100 * queue;
    return (ReadRegister(adapter, offset) & kQueueEnable) ? 1 : 0;
}

STATUS_CODE _ZelKzq6xVirtSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (type != kAdvancedDescriptors)
        ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtSetTxDescriptorType forcing advanced descriptor type. %d was requested.\n",
                            (int)type);
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        if (block->TxQueues[q].DescriptorType != kAdvancedDescriptors) {
            ZelMaskedDebugPrint(kInit, "Setting TX descriptor type %d\n", (int)kAdvancedDescriptors);
            block->TxQueues[q].DescriptorType = kAdvancedDescriptors;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xVirtSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (type != kAdvancedDescriptors)
        ZelMaskedDebugPrint(kInit, "_ZelKzq6xVirtSetRxDescriptorType forcing advanced descriptor type. %d was requested.\n",
                            (int)type);
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 current = block->CurrentRxQueue;
    for (u32 q = 0; q < block->RxQueueCount; q++) {
        RX_QUEUE_CONTROL &queue = block->RxQueues[q];
        if (queue.DescriptorType == kAdvancedDescriptors)
            continue;
        queue.DescriptorType = kAdvancedDescriptors;
        block->CurrentRxQueue = q;
        if (queue.Ring)
            _ZelKzq6xVirtSetupRxDefaultsOnQueue(adapter, q);
    }
    block->CurrentRxQueue = current;
    return ZEL_SUCCESS;
}

// ---- Link, through the parent ----

STATUS_CODE _ZelKzq6xVirtResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (state)
        _ZelKzq6xVirtGetLinkState(handle, state);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xVirtGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelGetLinkState(Parent(adapter), state);
}

STATUS_CODE _ZelKzq6xVirtGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelGetLinkCapabilities(Parent(adapter), capabilities);
}

u32 _ZelKzq6xVirtGetMediaType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? ZelGetMediaType(Parent(adapter)) : 0;
}

u8 _ZelKzq6xVirtHasLinkChanged(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u8 link = (ReadRegister(adapter, TAVO_STATUS) & TAVO_STATUS_LU) ? 1 : 0;
    const u8 changed = link != Global_VfLastLink;
    Global_VfLastLink = link;
    return changed;
}

STATUS_CODE _ZelKzq6xVirtReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    const u32 entry = VfNumber(adapter);
    if (ZelGetRarEntry(Parent(adapter), entry, address, nullptr, nullptr) == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    // Without the PF's receive-address call, its registers.
    auto *parent = (ADAPTER_STRUCTURE *)Parent(adapter);
    u32 low = 0, high = 0;
    STATUS_CODE status = ZelReadMacRegister32(parent, TAVO_RA + 8 * entry, &low);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(parent, TAVO_RA + 8 * entry + 4, &high);
    if (status != ZEL_SUCCESS)
        return status;
    const u8 bytes[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
    memcpy(address, bytes, sizeof(bytes));
    return ZEL_SUCCESS;
}

// ---- Statistics ----

STATUS_CODE _ZelKzq6xVirtUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 tx, u8 rx)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u64 *statistics = PrivateOf(adapter)->Statistics;
    ZEL_VIRTUAL_FUNCTION_BLOCK &vf = adapter->VirtualFunction;
    if (tx) {
        u64 &stored = statistics[KZQ6X_STAT_GOOD_PACKETS_TRANSMITTED];
        stored = Extend(stored, ReadRegister(adapter, TAVO_VF_GPTC), vf.TransmittedPacketsWraps);
    }
    if (rx) {
        u64 &stored = statistics[KZQ6X_STAT_GOOD_PACKETS_RECEIVED];
        stored = Extend(stored, ReadRegister(adapter, TAVO_VF_GPRC), vf.ReceivedPacketsWraps);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xVirtGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq6xVirtUpdateTxRxStatistics(handle, 1, 1);
    u64 *statistics = PrivateOf(adapter)->Statistics;
    ZEL_VIRTUAL_FUNCTION_BLOCK &vf = adapter->VirtualFunction;
    u64 &received = statistics[KZQ6X_STAT_GOOD_OCTETS_RECEIVED];
    received = Extend(received, ReadRegister(adapter, TAVO_VF_GORC), vf.ReceivedOctetsWraps);
    u64 &transmitted = statistics[KZQ6X_STAT_GOOD_OCTETS_TRANSMITTED];
    transmitted = Extend(transmitted, ReadRegister(adapter, TAVO_VF_GOTC), vf.TransmittedOctetsWraps);
    statistics[KZQ6X_STAT_MULTICAST_RECEIVED] = ReadRegister(adapter, TAVO_VF_MPRC);
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    if (size < sizeof(PrivateOf(adapter)->Statistics))
        return ZEL_NOT_ENOUGH_SPACE;
    memcpy(buffer, statistics, sizeof(PrivateOf(adapter)->Statistics));
    return ZEL_SUCCESS;
}

// ---- Fixed answers ----

u32 _ZelKzq6xVirtCalculateMaxPacketSize(ADAPTER_HANDLE)
{
    const u32 contiguous = ZelGetMaximumContiguousAllocationSize();
    return contiguous < kMaxPacket ? contiguous : kMaxPacket;
}

STATUS_CODE _ZelKzq6xVirtInitializeOffloadCapabilities(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->OffloadCapabilities = 0x2055;
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xVirtGetAdapterMsiXInterruptMask(ADAPTER_HANDLE)
{
    return 7;
}

u32 _ZelKzq6xVirtGetAdapterFamily(ADAPTER_HANDLE)
{
    return 0;
}

// ---- Mail to and from the PF ----

namespace {

// u16 (not read here), u16 size in dwords, then the message dwords.
struct VfMail {
    u16 unused;
    u16 size;
    u32 words[1];
};

} // namespace

STATUS_CODE _ZelKzq6xSendVirtualFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    auto *mail = static_cast<VfMail *>(record);
    tavo_hw *hw = HwOf(adapter);
    if (tavo_write_mbx(hw, mail->words, mail->size, 0) != TAVO_OK)
        return ZEL_TIMEOUT_ERROR;
    for (u32 poll = 0; poll < 500; poll++) {
        if (tavo_check_for_ack(hw, 0) == TAVO_OK)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(5);
    }
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelKzq6xRcvVirtualFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    auto *mail = static_cast<VfMail *>(record);
    tavo_hw *hw = HwOf(adapter);
    for (u32 poll = 0; poll < 501; poll++) {
        if (tavo_check_for_msg(hw, 0) == TAVO_OK)
            return tavo_read_mbx(hw, mail->words, mail->size, 0) == TAVO_OK ? ZEL_SUCCESS : ZEL_TIMEOUT_ERROR;
        ZelDelayMilliseconds(1);
    }
    return ZEL_TIMEOUT_ERROR;
}
