// The second table of an open adapter, the VF_OPERATIONS_TABLE, and the calls
// that dispatch into it: queues of the physical function, the open of a
// virtual function, and the calls on a virtual-function handle, which reach
// the table of the physical function named in the handle's record.
#include "public_call.h"
#include "vf_slot_signatures.h"
#include "zel_generic.h"

namespace {

using namespace zel::core;

zel::generic::PhyFlashPageWriter Global_PhyFlashPageWriter = nullptr;

// The physical function's operation in a slot, with the slot's own type;
// null without a table or with the slot empty.
template <u32 Slot> typename VfSlotSignature<Slot>::Type VfSlot(ADAPTER_HANDLE physical_function)
{
    const VF_OPERATIONS_TABLE *table = Adapter(physical_function)->VfOperations;
    return table ? GetVfSlot<Slot>(table) : nullptr;
}

// A call on a virtual-function handle: the slot of its physical function's
// table, called with the handle and the arguments unchanged. The physical
// function's handle is taken as the family left it.
template <u32 Slot, typename Result = STATUS_CODE, typename... Args>
Result OnVirtualFunction(VF_HANDLE vf_handle, Result invalid, Result empty, Args... args)
{
    if (!vf_handle)
        return invalid;
    const ADAPTER_HANDLE physical_function = static_cast<ZEL_VF_HANDLE_RECORD *>(vf_handle)->PhysicalFunction;
    if (!physical_function)
        return invalid;
    const auto operation = VfSlot<Slot>(physical_function);
    if (!operation)
        return empty;
    return operation(vf_handle, args...);
}

// A call on the physical function's own handle.
template <u32 Slot, typename... Args> STATUS_CODE OnPhysicalFunction(const CallSite &site, ADAPTER_HANDLE handle,
                                                                     Args... args)
{
    if (!_ZelIsHandleValidFunc(handle, site.file, site.line))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto operation = VfSlot<Slot>(handle);
    if (!operation)
        return ZEL_NOT_IMPLEMENTED;
    return operation(handle, args...);
}

constexpr STATUS_CODE kBad = ZEL_INVALID_ADAPTER_HANDLE;
constexpr STATUS_CODE kEmpty = ZEL_NOT_IMPLEMENTED;

} // namespace

namespace zel::generic {

void SetPhyFlashPageWriter(PhyFlashPageWriter writer)
{
    Global_PhyFlashPageWriter = writer;
}

} // namespace zel::generic

STATUS_CODE _ZelEnableQueue(ADAPTER_HANDLE handle, u32 queue, u32 direction, void *argument)
{
    return OnPhysicalFunction<ZEL_VF_SLOT_ENABLE_QUEUE>(ZEL_CALL_SITE, handle, queue, direction, argument);
}

STATUS_CODE _ZelDisableQueue(ADAPTER_HANDLE handle, u32 queue, u32 direction, void *argument)
{
    return OnPhysicalFunction<ZEL_VF_SLOT_DISABLE_QUEUE>(ZEL_CALL_SITE, handle, queue, direction, argument);
}

STATUS_CODE _ZelVfSendMessageToVf(ADAPTER_HANDLE handle, u32 vf_number, void *message, u16 length)
{
    if (!message)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return OnPhysicalFunction<ZEL_VF_SLOT_SEND_MESSAGE_TO_VF>(ZEL_CALL_SITE, handle, vf_number, message, length);
}

STATUS_CODE _ZelVfReceiveMessageFromVf(ADAPTER_HANDLE handle, void *message, u16 *length)
{
    if (!message)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return OnPhysicalFunction<ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_VF>(ZEL_CALL_SITE, handle, message, length);
}

STATUS_CODE _ZelVfInitializeAdapter(ADAPTER_HANDLE handle, u32 vf_number, VF_HANDLE *vf_handle, u32 flags)
{
    if (!_ZelIsHandleValid(handle) || !vf_handle)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto operation = VfSlot<ZEL_VF_SLOT_INITIALIZE_ADAPTER>(handle);
    if (!operation)
        return ZEL_NOT_IMPLEMENTED;
    auto *record = static_cast<ZEL_VF_HANDLE_RECORD *>(ZelAllocateMemory(sizeof(ZEL_VF_HANDLE_RECORD)));
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    record->Context = nullptr;
    record->PhysicalFunction = handle;
    *vf_handle = record;
    const STATUS_CODE status = operation(handle, vf_number, vf_handle, flags);
    // A failed open that left the record in place gives it back.
    if (status != ZEL_SUCCESS && *vf_handle == record) {
        ZelFreeMemory(record);
        *vf_handle = nullptr;
    }
    return status;
}

STATUS_CODE _ZelVfReleaseAdapter(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_RELEASE_ADAPTER>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfInitializeAdminQ(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_INITIALIZE_ADMINQ>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfShutdownAdminQ(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_SHUTDOWN_ADMINQ>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfSendAdminQCmd(VF_HANDLE vf_handle, void *command, void *buffer, u32 length)
{
    return OnVirtualFunction<ZEL_VF_SLOT_SEND_ADMINQ_CMD>(vf_handle, kBad, kEmpty, command, buffer, length);
}

STATUS_CODE _ZelVfClearSendAdminQ(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_CLEAR_SEND_ADMINQ>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfReceiveAdminQCmd(VF_HANDLE vf_handle, void *command, void *buffer, u32 *length)
{
    return OnVirtualFunction<ZEL_VF_SLOT_RECEIVE_ADMINQ_CMD>(vf_handle, kBad, kEmpty, command, buffer, length);
}

STATUS_CODE _ZelVfSendMessageToPf(VF_HANDLE vf_handle, void *message, u16 length)
{
    if (!message)
        return kBad;
    return OnVirtualFunction<ZEL_VF_SLOT_SEND_MESSAGE_TO_PF>(vf_handle, kBad, kEmpty, message, length);
}

STATUS_CODE _ZelVfReceiveMessageFromPf(VF_HANDLE vf_handle, void *message, u16 *length)
{
    if (!message)
        return kBad;
    return OnVirtualFunction<ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_PF>(vf_handle, kBad, kEmpty, message, length);
}

u32 _ZelVfGetCurrentTxQueue(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_GET_CURRENT_TX_QUEUE, u32>(vf_handle, kBad, kEmpty);
}

u32 _ZelVfGetCurrentRxQueue(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_GET_CURRENT_RX_QUEUE, u32>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfReset(VF_HANDLE vf_handle, u32 flags)
{
    return OnVirtualFunction<ZEL_VF_SLOT_RESET>(vf_handle, kBad, kEmpty, flags);
}

STATUS_CODE _ZelVfEnableQueue(VF_HANDLE vf_handle, u32 queue, u32 direction)
{
    return OnVirtualFunction<ZEL_VF_SLOT_VF_ENABLE_QUEUE>(vf_handle, kBad, kEmpty, queue, direction);
}

STATUS_CODE _ZelVfDisableQueue(VF_HANDLE vf_handle, u32 queue, u32 direction)
{
    return OnVirtualFunction<ZEL_VF_SLOT_VF_DISABLE_QUEUE>(vf_handle, kBad, kEmpty, queue, direction);
}

STATUS_CODE _ZelVfAllocateTransmitResources(VF_HANDLE vf_handle, u32 count, u32 flags)
{
    return OnVirtualFunction<ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES>(vf_handle, kBad, kEmpty, count, flags);
}

STATUS_CODE _ZelVfAllocateTransmitResourcesPerQueue(VF_HANDLE vf_handle, u32 queue, u32 count, u32 flags)
{
    return OnVirtualFunction<ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE>(vf_handle, kBad, kEmpty, queue, count,
                             flags);
}

STATUS_CODE _ZelVfAllocateReceiveResources(VF_HANDLE vf_handle, u32 count, u32 flags)
{
    return OnVirtualFunction<ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES>(vf_handle, kBad, kEmpty, count, flags);
}

STATUS_CODE _ZelVfAllocateReceiveResourcesPerQueue(VF_HANDLE vf_handle, u32 queue, u32 count, u32 flags)
{
    return OnVirtualFunction<ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES_PER_QUEUE>(vf_handle, kBad, kEmpty, queue, count,
                             flags);
}

STATUS_CODE _ZelVfFreeTransmitResources(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_FREE_TX_RESOURCES>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfFreeTransmitResourcesPerQueue(VF_HANDLE vf_handle, u32 queue)
{
    return OnVirtualFunction<ZEL_VF_SLOT_FREE_TX_RESOURCES_PER_QUEUE>(vf_handle, kBad, kEmpty, queue);
}

STATUS_CODE _ZelVfFreeReceiveResources(VF_HANDLE vf_handle)
{
    return OnVirtualFunction<ZEL_VF_SLOT_FREE_RX_RESOURCES>(vf_handle, kBad, kEmpty);
}

STATUS_CODE _ZelVfFreeReceiveResourcesPerQueue(VF_HANDLE vf_handle, u32 queue)
{
    return OnVirtualFunction<ZEL_VF_SLOT_FREE_RX_RESOURCES_PER_QUEUE>(vf_handle, kBad, kEmpty, queue);
}

STATUS_CODE _ZelNeridaWritePhyFlashPage(ADAPTER_HANDLE handle, u8 *page_data, u32 page, u32 length, u32 option)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const auto operation = VfSlot<ZEL_VF_SLOT_WRITE_PHY_FLASH_PAGE>(handle)) {
        const STATUS_CODE status = operation(handle, page_data, page, length, option);
        if (status != ZEL_NOT_IMPLEMENTED)
            return status;
    }
    const zel::generic::PhyFlashPageWriter writer =
        Global_PhyFlashPageWriter ? Global_PhyFlashPageWriter : zel::generic::GenericPhyFlashPageWriter;
    return writer(handle, page_data, page, length);
}
