/* Pieces every family's test-table filler shares: rows of (slot, operation,
 * condition) installed in order, and the supported-test list that appends
 * ids below the caller's capacity, counts them all and leaves off a test
 * whose slot is still empty. */
#ifndef DORV_FAMILY_TABLE_H
#define DORV_FAMILY_TABLE_H

#include <cstddef>
#include <initializer_list>

#include "dorv.h"

namespace dorv::family {

using Operation = void (*)(void);

template <typename F> constexpr Operation Op(F *function)
{
    return reinterpret_cast<Operation>(function);
}

/* One slot of a filler's table: installed when the operation is there (null:
 * the capability installs it when it comes) and the condition holds. */
template <typename Facts> struct SlotRow {
    u32 slot;
    Operation operation;
    bool (*condition)(const Facts &);
};

template <typename Facts>
void Install(_ADAPTER_NODE *node, const SlotRow<Facts> *rows, size_t count, const Facts &facts)
{
    auto *slots = reinterpret_cast<Operation *>(&node->TestTable);
    for (size_t i = 0; i < count; i++) {
        if (rows[i].operation && rows[i].condition(facts))
            slots[rows[i].slot] = rows[i].operation;
    }
}

/* A test id and the slot it runs through. */
struct IdSlot {
    u32 id;
    u32 slot;
};

/* The supported-test list being built. */
class IdList {
public:
    IdList(const _ADAPTER_NODE *node, u32 *ids, u32 capacity, const IdSlot *slots, size_t slot_count)
        : node_(node), ids_(ids), capacity_(capacity), slots_(slots), slot_count_(slot_count)
    {
    }
    void Add(u32 id);
    void Add(std::initializer_list<u32> list)
    {
        for (u32 id : list)
            Add(id);
    }
    /* The count into the caller's word; 0xC86A0002 when it passed the capacity. */
    STATUS_CODE Finish(u32 *count) const;

private:
    const _ADAPTER_NODE *node_;
    u32 *ids_;
    u32 capacity_;
    const IdSlot *slots_;
    size_t slot_count_;
    u32 count_ = 0;
};

/* The flash information shows a flash memory BAR. */
bool HasFlashBar(ADAPTER_HANDLE handle);

} // namespace dorv::family

#endif
