/* The typed slots of the second table, the VF_OPERATIONS_TABLE: each slot's
 * signature, the store that refuses at compile time an operation of another
 * type, and the read that gives the slot back with its own type. */
#ifndef ZEL_VF_SLOT_SIGNATURES_H
#define ZEL_VF_SLOT_SIGNATURES_H

#include "zel_adapter.h"
#include "zel_generic.h"

#ifdef __cplusplus
#include <utility>

namespace zel::core {

// The type of the operation a slot of the second table holds. A slot
// without one takes no operation: storing or reading it does not compile.
template <u32 Slot> struct VfSlotSignature;
template <u32 Slot> constexpr bool kVfSlotHasSignature = requires { typename VfSlotSignature<Slot>::Type; };

// Stores an operation: one of exactly the slot's type (or a lambda without
// captures that converts to it), any other does not compile.
template <u32 Slot> inline void SetVfSlot(VF_OPERATIONS_TABLE *table, typename VfSlotSignature<Slot>::Type function)
{
    static_assert(Slot < ZEL_VF_OPERATIONS_SLOTS, "no such slot of the second table");
    table->Slot[Slot] = reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
}

// A slot read with its own type; null when the slot is empty.
template <u32 Slot> inline typename VfSlotSignature<Slot>::Type GetVfSlot(const VF_OPERATIONS_TABLE *table)
{
    static_assert(Slot < ZEL_VF_OPERATIONS_SLOTS, "no such slot of the second table");
    return reinterpret_cast<typename VfSlotSignature<Slot>::Type>(table->Slot[Slot]);
}

} // namespace zel::core

#define ZEL_VF_SLOT_SIGNATURE(slot, result, ...)                                                                       \
    template <> struct zel::core::VfSlotSignature<slot> {                                                              \
        using Type = result (*)(__VA_ARGS__);                                                                          \
    }
#define ZEL_SET_VF_SLOT(table, slot, function) zel::core::SetVfSlot<slot>((table), (function))

// The physical function's queue calls and the open of a virtual function
// take the physical function's handle; the calls on a virtual function take
// its own handle first, then the public call's arguments.
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_ENABLE_QUEUE, STATUS_CODE, ADAPTER_HANDLE, u32, u32, void *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_DISABLE_QUEUE, STATUS_CODE, ADAPTER_HANDLE, u32, u32, void *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_INITIALIZE_ADAPTER, STATUS_CODE, ADAPTER_HANDLE, u32, VF_HANDLE *, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_RELEASE_ADAPTER, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_INITIALIZE_ADMINQ, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_SHUTDOWN_ADMINQ, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_SEND_ADMINQ_CMD, STATUS_CODE, VF_HANDLE, void *, void *, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_CLEAR_SEND_ADMINQ, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_SEND_MESSAGE_TO_PF, STATUS_CODE, VF_HANDLE, void *, u16);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_VF, STATUS_CODE, ADAPTER_HANDLE, void *, u16 *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_SEND_MESSAGE_TO_VF, STATUS_CODE, ADAPTER_HANDLE, u32, void *, u16);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_PF, STATUS_CODE, VF_HANDLE, void *, u16 *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_GET_CURRENT_TX_QUEUE, u32, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_GET_CURRENT_RX_QUEUE, u32, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_RECEIVE_ADMINQ_CMD, STATUS_CODE, VF_HANDLE, void *, void *, u32 *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_RESET, STATUS_CODE, VF_HANDLE, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_VF_ENABLE_QUEUE, STATUS_CODE, VF_HANDLE, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_VF_DISABLE_QUEUE, STATUS_CODE, VF_HANDLE, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES, STATUS_CODE, VF_HANDLE, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE, STATUS_CODE, VF_HANDLE, u32, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES, STATUS_CODE, VF_HANDLE, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES_PER_QUEUE, STATUS_CODE, VF_HANDLE, u32, u32, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_FREE_TX_RESOURCES, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_FREE_TX_RESOURCES_PER_QUEUE, STATUS_CODE, VF_HANDLE, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_FREE_RX_RESOURCES, STATUS_CODE, VF_HANDLE);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_FREE_RX_RESOURCES_PER_QUEUE, STATUS_CODE, VF_HANDLE, u32);
// The original E-Track offset is the family's constant: no handle.
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET, STATUS_CODE, u32 *);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG, STATUS_CODE, ADAPTER_HANDLE, void *, u32);
ZEL_VF_SLOT_SIGNATURE(ZEL_VF_SLOT_WRITE_PHY_FLASH_PAGE, STATUS_CODE, ADAPTER_HANDLE, u8 *, u32, u32, u32);

namespace zel::core {
template <u32... Slots> constexpr bool EveryVfSlotHasSignature(std::integer_sequence<u32, Slots...>)
{
    return (kVfSlotHasSignature<Slots> && ...);
}
static_assert(EveryVfSlotHasSignature(std::make_integer_sequence<u32, ZEL_VF_OPERATIONS_SLOTS>{}),
              "every slot of the second table has its signature");
} // namespace zel::core
#endif

#endif
