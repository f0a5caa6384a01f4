// A heap shortage on demand: while one is in place, the process's heap
// allocations of one size fail (after a number of them were let through),
// as if memory had run out just there. One shortage at a time.
#ifndef ZKT_SIM_HEAP_SHORTAGE_H
#define ZKT_SIM_HEAP_SHORTAGE_H

#include "zel_types.h"

namespace zkt::sim {

class HeapShortage {
public:
    // Allocations of `size` bytes fail once `spared` of them have succeeded.
    explicit HeapShortage(u32 size, u32 spared = 0);
    ~HeapShortage();
    HeapShortage(const HeapShortage &) = delete;
    HeapShortage &operator=(const HeapShortage &) = delete;

    // Allocations of the size refused so far.
    u32 refused() const;
};

} // namespace zkt::sim

#endif
