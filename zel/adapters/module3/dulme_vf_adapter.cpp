// The 10-gigabit VF adapter: its open through the parent PF, its function
// table, the translation of its register offsets into the parent's register
// space, and its life cycle (start with the reset handshake, stop, reset,
// release).
#include <string.h>

#include <initializer_list>
#include <iterator>

#include "dulme_vf.h"
#include "module_table.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_slot_signatures.h"

namespace zel::dulme {
void ReleaseResources(ADAPTER_STRUCTURE *adapter);
}

namespace {

using namespace zel::dulme;

constexpr u32 kInit = 0x200u, kRelease = 0x400u, kReset = 0x800u, kTrace = 0x10000u;
constexpr u32 kResetHandshakeWaits = 200, kSharedDebug = 0x40u;

// Fixed VF registers: a VF offset, the parent's base and the step per pool.
struct Fixed {
    u32 vf, parent, step;
};
constexpr Fixed kFixed[] = {
    {0x0000, 0x0300, 4},  {0x0008, 0x0008, 0},   {0x0010, 0x42A4, 0},   {0x0048, 0x0048, 0},
    {0x0100, 0x0B00, 4},  {0x0104, 0x0C00, 4},   {0x0108, 0x0D00, 4},   {0x010C, 0x0E00, 4},
    {0x0110, 0x0F00, 4},  {0x0114, 0x4D00, 4},   {0x0140, 0x4E00, 4},   {0x02FC, 0x4C00, 4},
    {0x0300, 0xEA00, 4},  {0x101C, 0x101C, 64},  {0x1020, 0x1020, 64},  {0x1024, 0xD020, 64},
    {0x1034, 0xD01C, 64}, {0x201C, 0x8300, 4},   {0x2020, 0x8400, 8},   {0x2024, 0x8404, 8},
    {0x3190, 0x3190, 0},
};
constexpr u32 kRxQueueLows[] = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x28};
constexpr u32 kTxQueueLows[] = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x18, 0x28, 0x38, 0x3C};

bool Contains(const u32 *lows, size_t count, u32 low)
{
    for (size_t i = 0; i < count; i++) {
        if (lows[i] == low)
            return true;
    }
    return false;
}

ADAPTER_HANDLE Parent(const ADAPTER_STRUCTURE *adapter)
{
    return adapter->VirtualFunction.ParentHandle;
}

u32 DulmeVfAdapterPool(const ADAPTER_STRUCTURE *adapter)
{
    return PrivateOf(adapter)->VfNumber - 16;
}

// The reset handshake of hardware initialisation: a function-level reset,
// the wait for the PF's reset indication to clear, then the reset request
// whose answer carries the VF's permanent address.
STATUS_CODE ResetHandshake(ADAPTER_STRUCTURE *adapter)
{
    dulme_hw *hw = HwOf(adapter);
    dulme_stop_adapter(hw);
    // The reset bit is set into the control as read: a control that could
    // not be read starts no reset (written from nothing its other bits would
    // be cleared), and the failure is the answer.
    const STATUS_CODE reset = ModifyRegChecked(adapter, 0x0000, 0, 0x04000000u);
    if (reset != ZEL_SUCCESS)
        return reset;
    (void)Reg(adapter, 0x0008);
    ZelDelayMicroseconds(1);
    // At most 200 re-checks of the PF's reset indication; the last one ends
    // the wait without the handshake, whatever it finds.
    for (u32 rechecks = 0; dulme_check_for_rst(hw, 0) == DULME_OK;) {
        ZelDelayMicroseconds(5);
        if (++rechecks == kResetHandshakeWaits) {
            (void)dulme_check_for_rst(hw, 0);
            return DULME_INVALID_REGISTER;
        }
    }
    hw->mbx.timeout = 2000;
    u32 message[4] = {DULME_VF_RESET};
    (void)dulme_write_posted_mbx(hw, message, 1, 0);
    ZelDelayMilliseconds(10);
    memset(message, 0, sizeof(message));
    (void)dulme_read_posted_mbx(hw, message, 4, 0);
    if (message[0] != (DULME_VF_RESET | DULME_VT_MSGTYPE_ACK))
        return DULME_INVALID_REGISTER;
    memcpy(hw->mac.perm_addr, &message[1], 6);
    hw->mac.mc_filter_type = message[3];
    return ZEL_SUCCESS;
}

// What a failed open leaves behind: the parent it opened and its record.
STATUS_CODE FailOpen(ADAPTER_STRUCTURE *adapter, STATUS_CODE status)
{
    if (Parent(adapter)) {
        ZelReleaseAdapter(Parent(adapter));
        adapter->VirtualFunction.ParentHandle = nullptr;
    }
    ReleaseResources(adapter);
    return status;
}

} // namespace

u32 dulme_virt_get_mac_register_offset(u32 offset, u32 pool)
{
    for (const Fixed &f : kFixed) {
        if (f.vf == offset)
            return f.parent + f.step * pool;
    }
    // The whole 16-word message buffer, so that messages longer than four
    // words (the multicast list) reach the PF whole.
    if (offset >= 0x0200 && offset < 0x0240 && offset % 4 == 0)
        return 0x13000 + 64 * pool + (offset - 0x0200);
    const u32 low = offset & 0x3F, j = (offset >> 6) & 0x3F;
    if (j < 4 && (offset & ~0xFFFu) == 0x1000 && Contains(kRxQueueLows, std::size(kRxQueueLows), low)) {
        const u32 q = 4 * pool + j;
        return (q < 64 ? 0x1000 : 0xC000) + 64 * q + low;
    }
    if (j < 4 && (offset & ~0xFFFu) == 0x2000 && Contains(kTxQueueLows, std::size(kTxQueueLows), low))
        return 0x6000 + 64 * (4 * pool + j) + low;
    return offset;
}

u8 _ZelDulmeIsVirtAdapter(const ADAPTER_STRUCTURE *adapter)
{
    return adapter && (adapter->MacType == DULME_VF_MAC_TYPE || adapter->VirtualFunction.IsVirtualFunction) ? 1 : 0;
}

// ---- Open and the table ----

STATUS_CODE _ZelDulmeVirtInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                           INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kTrace | kInit, "Entering _ZelDulmeInitializeAdapter\n");
    if (!handle || !device)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = ValidAdapter(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->InitFlags = flags;
    auto *block = static_cast<DULME_PRIVATE *>(_ZelAllocateMemory(sizeof(DULME_PRIVATE), __FILE__, __LINE__));
    if (!block)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(block, 0, sizeof(*block));
    adapter->FamilyPrivate = block;

    DEVICE_LOCATION parent = {};
    if (ZelGetDeviceLocationFromPciExpressSlot(ZelLocationParentSlot(&location), &parent) == ZEL_SUCCESS) {
        adapter->VirtualFunction.ParentLocation = parent;
        (void)ZelInitializeAdapter(parent, nullptr, &adapter->VirtualFunction.ParentHandle, 0);
    }
    block->VfNumber = (u32)_ZelDulmeVfNumberOfLocation(&location);
    adapter->VirtualFunction.IsVirtualFunction = 1;
    if (!_ZelDulmeSetMacTypeFromPci(adapter))
        return FailOpen(adapter, ZEL_ADAPTER_INIT_FAILED);
    u64 bus_address = 0;
    void *parent_registers = Parent(adapter) ? ZelGetRegisterSetAddress(Parent(adapter), &bus_address) : nullptr;
    if (!parent_registers) {
        ZelMaskedDebugPrint(kInit, "Register set address for parent is NULL. Cannot continue init\n");
        return FailOpen(adapter, ZEL_ADAPTER_INIT_FAILED);
    }

    _ZelDulmeVirtInitAdapterFunctions(adapter, flags);
    dulme_hw *hw = &block->Hw;
    StartHwRecord(hw, adapter, parent_registers);
    dulme_init_shared_code(hw);
    dulme_init_mbx_params_vf(hw);

    block->TxQueueCount = dulme_get_num_of_tx_queues(hw);
    block->RxQueueCount = dulme_get_num_of_rx_queues(hw);
    ZelMaskedDebugPrint(kInit, "Queue Counts: Tx = %d, Rx = %d\n", block->TxQueueCount, block->RxQueueCount);
    block->TxQueues = _ZelAllocateMemory(block->TxQueueCount * sizeof(TX_QUEUE_CONTROL), __FILE__, __LINE__);
    block->RxQueues = _ZelAllocateMemory(block->RxQueueCount * sizeof(RX_QUEUE_CONTROL), __FILE__, __LINE__);
    if (!block->TxQueues || !block->RxQueues)
        return FailOpen(adapter, ZEL_RESOURCE_ALLOCATION_FAILED);
    block->VfStopped = 1;
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < DULME_VF_MAX_PACKET ? largest : DULME_VF_MAX_PACKET;
    return ZEL_SUCCESS;
}

void _ZelDulmeVirtInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    static const struct {
        u32 slot;
        ZEL_SLOT_FUNCTION function;
    } kSlots[] = {
        {0, ZEL_SLOT_OPERATION(0, _ZelDulmeVirtInitializeAdapter)},
        {1, ZEL_SLOT_OPERATION(1, _ZelDulmeVirtReleaseAdapter)},
        {2, ZEL_SLOT_OPERATION(2, _ZelDulmeVirtStartAdapter)},
        {3, ZEL_SLOT_OPERATION(3, _ZelDulmeVirtStopAdapter)},
        {4, ZEL_SLOT_OPERATION(4, _ZelDulmeVirtResetAdapter)},
        {20, ZEL_SLOT_OPERATION(20, _ZelDulmeGetRegisterSetAddress)},
        {21, ZEL_SLOT_OPERATION(21, _ZelDulmeVirtReadMacRegister32)},
        {24, ZEL_SLOT_OPERATION(24, _ZelDulmeVirtWriteMacRegister32)},
        {55, ZEL_SLOT_OPERATION(55, _ZelDulmeAllocateTransmitResources)},
        {57, ZEL_SLOT_OPERATION(57, _ZelDulmeAllocateReceiveResources)},
        {58, ZEL_SLOT_OPERATION(58, _ZelDulmeFreeTransmitResources)},
        {59, ZEL_SLOT_OPERATION(59, _ZelDulmeFreeReceiveResources)},
        {63, ZEL_SLOT_OPERATION(63, _ZelDulmeVirtSetTransmitUnit)},
        {64, ZEL_SLOT_OPERATION(64, _ZelDulmeVirtSetReceiveUnit)},
        {65, ZEL_SLOT_OPERATION(65, _ZelDulmeVirtSetInterrupts)},
        {66, ZEL_SLOT_OPERATION(66, _ZelDulmeTransmitDataOnQueue)},
        {67, ZEL_SLOT_OPERATION(67, _ZelDulmeTransmitDataOnQueueAndConfirm)},
        {68, ZEL_SLOT_OPERATION(68, _ZelDulmeTransmitDataAndDescOnQueueAndConfirm)},
        {69, ZEL_SLOT_OPERATION(69, _ZelDulmeTransmitDescriptorOnQueue)},
        {70, ZEL_SLOT_OPERATION(70, _ZelDulmeReceiveDataOnQueue)},
        {71, ZEL_SLOT_OPERATION(71, _ZelDulmeReceiveDataAndDescriptorOnQueue)},
        {72, ZEL_SLOT_OPERATION(72, _ZelGetTransmitResourceCountOnQueue)},
        {73, ZEL_SLOT_OPERATION(73, _ZelDulmeGetReceiveResourceCountOnQueue)},
        {74, ZEL_SLOT_OPERATION(74, _ZelDulmeTransmitDataAndDescriptorOnQueue)},
        {77, ZEL_SLOT_OPERATION(77, _ZelDulmeVirtSetRxDescriptorType)},
        {78, ZEL_SLOT_OPERATION(78, _ZelDulmeVirtSetTxDescriptorType)},
        {79, ZEL_SLOT_OPERATION(79, _ZelDulmeGetRxDescriptorType)},
        {80, ZEL_SLOT_OPERATION(80, _ZelDulmeGetTxDescriptorType)},
        {81, ZEL_SLOT_OPERATION(81, _ZelDulmeSetResourceCalculationMethod)},
        {82, ZEL_SLOT_OPERATION(82, _ZelDulmeGetSupportedResourceMethods)},
        {83, ZEL_SLOT_OPERATION(83, _ZelDulmeVirtResetLink)},
        {84, ZEL_SLOT_OPERATION(84, _ZelDulmeVirtGetLinkState)},
        {85, ZEL_SLOT_OPERATION(85, _ZelDulmeGetLinkSettings)},
        {88, ZEL_SLOT_OPERATION(88, _ZelDulmeVirtGetLinkCapabilities)},
        {89, ZEL_SLOT_OPERATION(89, _ZelDulmeVirtHasLinkChanged)},
        {92, ZEL_SLOT_OPERATION(92, _ZelDulmeVirtReadAdapterMacAddress)},
        {183, ZEL_SLOT_OPERATION(183, _ZelDulmeVirtGetAdapterStatistics)},
        {185, ZEL_SLOT_OPERATION(185, _ZelDulmeVirtUpdateTxRxStatistics)},
        {191, ZEL_SLOT_OPERATION(191, _ZelDulmeVirtGetMediaType)},
        {194, ZEL_SLOT_OPERATION(194, _ZelDulmeGetRxControlStructure)},
        {195, ZEL_SLOT_OPERATION(195, _ZelDulmeGetRxControlStructureForQueue)},
        {196, ZEL_SLOT_OPERATION(196, _ZelDulmeGetTxControlStructure)},
        {197, ZEL_SLOT_OPERATION(197, _ZelDulmeGetTxControlStructureForQueue)},
        {201, ZEL_SLOT_OPERATION(201, _ZelDulmeVirtSetCurrentTxQueue)},
        {202, ZEL_SLOT_OPERATION(202, _ZelDulmeVirtSetCurrentRxQueue)},
        {204, ZEL_SLOT_OPERATION(204, _ZelDulmeGetCurrentTxQueue)},
        {205, ZEL_SLOT_OPERATION(205, _ZelDulmeGetCurrentRxQueue)},
        {206, ZEL_SLOT_OPERATION(206, _ZelDulmeGetTxQueueCount)},
        {207, ZEL_SLOT_OPERATION(207, _ZelDulmeGetRxQueueCount)},
        {209, ZEL_SLOT_OPERATION(209, _ZelDulmeVirtIsQueueEnabled)},
        {210, ZEL_SLOT_OPERATION(210, _ZelDulmeGetTxResourceAllocationAmount)},
        {211, ZEL_SLOT_OPERATION(211, _ZelDulmeGetRxResourceAllocationAmount)},
        {214, ZEL_SLOT_OPERATION(214, _ZelDulmeLoadPackets)},
        {216, ZEL_SLOT_OPERATION(216, _ZelDulmeTransmitPackets)},
        {223, ZEL_SLOT_OPERATION(223, _ZelDulmeVirtInitAdapterFunctions)},
        {230, ZEL_SLOT_OPERATION(230, _ZelDulmeCalculateMaxPacketSize)},
        {241, ZEL_SLOT_OPERATION(241, _ZelDulmeVirtInitializeOffloadCapabilities)},
        {255, ZEL_SLOT_OPERATION(255, _ZelDulmeSendVirtualFunctionMail)},
        {256, ZEL_SLOT_OPERATION(256, _ZelDulmeRcvVirtualFunctionMail)},
        {257, ZEL_SLOT_OPERATION(257, _ZelDulmeVirtGetAdapterFamily)},
        {266, ZEL_SLOT_OPERATION(266, _ZelDulmeGetTransmitDescriptorCountOnQueue)},
    };
    for (const auto &entry : kSlots)
        adapter->Functions.Slot[entry.slot] = entry.function;
    for (u32 slot : {184u, 186u, 229u, 242u})
        adapter->Functions.Slot[slot] = nullptr;
}

// ---- Register access ----

STATUS_CODE _ZelDulmeVirtReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelReadMacRegister32(Parent(adapter), dulme_virt_get_mac_register_offset(offset, DulmeVfAdapterPool(adapter)), value);
}

STATUS_CODE _ZelDulmeVirtWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelWriteMacRegister32(Parent(adapter), dulme_virt_get_mac_register_offset(offset, DulmeVfAdapterPool(adapter)), value);
}

// ---- Life cycle ----

u8 _ZelDulmeVirtInitHardware(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kTrace | kReset, "Entering _ZelDulmeVirtInitHardware\n");
    DULME_PRIVATE *block = PrivateOf(adapter);
    if (block->VfInitialized) {
        ZelMaskedDebugPrint(kReset, "Initialization skipped because NIC is already initialized.\n");
        return 1;
    }
    ZelMaskedDebugPrint(kReset, "Reading MAC Address from shared code\n");
    _ZelDulmeVirtReadAdapterMacAddress(adapter, block->Hw.mac.perm_addr);
    (void)ResetHandshake(adapter);
    ZelDelayMilliseconds(5);
    _ZelDulmeResetAllTransmitBuffers(adapter);
    u32 depth = 0;
    const bool pushed = ZelDebugPrintCheckAndPushMask(kReset, kSharedDebug, &depth, 1) == ZEL_SUCCESS;
    dulme_init_hw(&block->Hw);
    if (pushed)
        ZelDebugPrintCheckAndPopMask(kReset, depth);
    block->VfInitialized = 1;
    return 1;
}

STATUS_CODE _ZelDulmeVirtStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kTrace, "_ZelDulmeVirtStartAdapter: Begin ");
    DULME_PRIVATE *block = PrivateOf(adapter);
    if (!block->VfStopped) {
        ZelMaskedDebugPrint(kTrace, "Adapter is already started, exiting _ZelDulmeVirtStartAdapter\n");
        return ZEL_SUCCESS;
    }
    ZelStopAdapter(adapter);
    const u32 top = adapter->InitFlags >> 24;
    const bool initialise = top != 0 && top != 0x80;
    const u8 initialised = initialise ? _ZelDulmeVirtInitHardware(adapter) : 0;
    for (u32 reg : {0x51E0u, 0x51E4u, 0x8110u, 0x8114u})
        ZelWriteMacRegister32(Parent(adapter), reg, 0xFFFFFFFFu);
    const bool txrx = (adapter->InitFlags & DULME_FLAG_TXRX) != 0;
    if (txrx) {
        STATUS_CODE status = _ZelDulmeAllocateTransmitResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "_ZelDulmeVirtStartAdapter failed to allocate TX resources\n");
            return status;
        }
        status = _ZelDulmeAllocateReceiveResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "_ZelDulmeVirtStartAdapter failed to allocate RX resources\n");
            return status;
        }
        for (u32 q = 0; q < block->TxQueueCount; q++)
            TxQueues(adapter)[q].DescriptorType = 1;
        for (u32 q = 0; q < block->RxQueueCount; q++)
            RxQueues(adapter)[q].DescriptorType = 1;
        status = _ZelDulmeSetupTxRxResources(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "_ZelDulmeVirtStartAdapter setup TX and RX resources\n");
            return status;
        }
    }
    if (initialised == 1 && txrx) {
        ZelMaskedDebugPrint(kReset, "Setting up tx/rx defaults by writing to several tx and rx registers\n");
        _ZelDulmeVirtSetupRxDefaultsOnQueue(adapter, 0);
    }
    block->VfStopped = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtStopAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kTrace, "_ZelDulmeVirtStopAdapter: Begin ");
    ZelMaskedDebugPrint(kTrace, "Stopping the transmit unit, receive unit, and masking off interrupts\n");
    ZelSetTransmitUnit(adapter, 0);
    ZelSetReceiveUnit(adapter, 0);
    ZelSetInterrupts(adapter, 0);
    PrivateOf(adapter)->VfStopped = 1;
    ZelDelayMilliseconds(500);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelStopAdapter(adapter);
    PrivateOf(adapter)->VfInitialized = 0;
    return ZelStartAdapter(adapter);
}

STATUS_CODE _ZelDulmeVirtReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kTrace | kRelease, "_ZelDulmeVirtReleaseAdapter: Begin ");
    if (adapter->InitFlags & DULME_FLAG_TXRX) {
        ZelMaskedDebugPrint(kRelease, "Stopping the adapter\n");
        ZelStopAdapter(adapter);
        ZelDelayMilliseconds(10);
        PrivateOf(adapter)->VfInitialized = 0;
    }
    ZelMaskedDebugPrint(kRelease, "Freeing tx/rx resources\n");
    FreeRingsAtRelease(adapter);
    ZelMaskedDebugPrint(kRelease, "Unmapping registerset and flash\n");
    return FailOpen(adapter, ZEL_SUCCESS);
}

u32 _ZelDulmeVirtGetAdapterFamily(ADAPTER_HANDLE)
{
    return 3;
}

STATUS_CODE _ZelDulmeVirtInitializeOffloadCapabilities(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->OffloadCapabilities = DULME_VF_OFFLOADS;
    return ZEL_SUCCESS;
}
