/* What the families' table fillers share: a slot row (slot, operation,
 * condition over the facts a filler reads once), installing a table of
 * rows, the list of supported ids that keeps a test whose slot is empty off
 * the list, whether the port's flash shows a memory BAR, and the two shared
 * filter tests in their slots' forms. */
#ifndef DORV_FAMILY_TABLE_H
#define DORV_FAMILY_TABLE_H

#include <cstddef>
#include <initializer_list>

#include "dorv.h"
#include "dorv_filter_tests.h"

namespace dorv::family {

using Operation = void (*)(void);

// A row's operation for the slot of type Slot: the parameter has the slot's
// own type, so an operation of another type does not compile (null leaves
// the slot to a capability that installs it later).
template <typename Slot> Operation SlotOp(Slot function)
{
    return reinterpret_cast<Operation>(function);
}

inline Operation *Slots(_ADAPTER_NODE *node)
{
    return reinterpret_cast<Operation *>(&node->TestTable);
}

template <typename Facts> struct SlotRow {
    u32 slot;
    Operation operation; /* null: the capability installs it when it comes */
    bool (*condition)(const Facts &);
};

/* Rows in order; a later row for the same slot overwrites an earlier one. */
template <typename Facts>
void Install(_ADAPTER_NODE *node, const SlotRow<Facts> *rows, std::size_t count, const Facts &facts)
{
    for (std::size_t i = 0; i < count; i++) {
        if (rows[i].operation && rows[i].condition(facts))
            Slots(node)[rows[i].slot] = rows[i].operation;
    }
}

template <typename Facts, std::size_t N>
void Install(_ADAPTER_NODE *node, const SlotRow<Facts> (&rows)[N], const Facts &facts)
{
    Install(node, rows, N, facts);
}

/* A table whose rows all apply, whatever the port: slot and operation. */
struct PlainRow {
    u32 slot;
    Operation operation;
};

template <std::size_t N> void Install(_ADAPTER_NODE *node, const PlainRow (&rows)[N])
{
    for (const PlainRow &row : rows) {
        if (row.operation)
            Slots(node)[row.slot] = row.operation;
    }
}

/* A test id and the slot it runs through. */
struct IdSlot {
    u32 id;
    u32 slot;
};

/* Ids go in while below the capacity and the position moves on; an id whose
 * slot is empty (its operation has not come yet, or the port's conditions
 * left it out) would run nothing, so it stays off the list. */
struct IdList {
    IdList(_ADAPTER_NODE *list_node, u32 *list_ids, u32 list_capacity, const IdSlot *list_slots,
           std::size_t list_slot_count)
        : node(list_node), ids(list_ids), capacity(list_capacity), slots(list_slots), slot_count(list_slot_count)
    {
    }

    _ADAPTER_NODE *node;
    u32 *ids;
    u32 capacity;
    const IdSlot *slots;
    std::size_t slot_count;
    u32 position = 0;

    bool SlotFilled(u32 id) const
    {
        for (std::size_t i = 0; i < slot_count; i++) {
            if (slots[i].id == id)
                return Slots(node)[slots[i].slot] != nullptr;
        }
        return true;
    }
    void Add(u32 id)
    {
        if (!SlotFilled(id))
            return;
        if (ids && position < capacity)
            ids[position] = id;
        position++;
    }
    void Add(std::initializer_list<u32> list)
    {
        for (u32 id : list)
            Add(id);
    }
    /* The count of every id into the caller's word; 0xC86A0002 when it
     * passed the capacity. */
    STATUS_CODE Finish(u32 *count) const
    {
        *count = position;
        return position > capacity ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
    }
};

/* Link settings that autonegotiate the given speeds with flow control and
 * no loopback; 1 for a null node or record. */
STATUS_CODE AutoNegotiatedDefaults(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 speeds);

/* The node's statistics buffer of `bytes` bytes, zeroed (a node opened
 * again keeps its buffer); 1 for a null node. */
STATUS_CODE AllocateHwStats(_ADAPTER_NODE *node, u32 bytes);

/* The IEEE record's first three counters from the module's statistics
 * record (`bytes` bytes, read into a work buffer) at the given counter
 * positions; 0xC86A2013 without the buffer, else the read's status. */
STATUS_CODE ReadIeeeCounters(_ADAPTER_NODE *node, u32 bytes, const u32 (&positions)[3], void *ieee);

/* The flash information shows a flash memory BAR. */
bool HasFlashBar(ADAPTER_HANDLE handle);
/* The flash information reads with a non-zero flash size. */
bool HasFlash(ADAPTER_HANDLE handle);

/* The shared filter tests whose own forms differ from their slots'. */
inline STATUS_CODE BcnRx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 filter, _DORV_EVENT *stop)
{
    return _DorvGenericTestBcnRx(node, parameters, (u8)filter, stop);
}
inline STATUS_CODE RxFilters(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    return _DorvGenericTestRxFilters(node);
}

} // namespace dorv::family

#endif
