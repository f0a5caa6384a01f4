// A heap shortage on demand: while one is in place, the process's heap
// allocations of one size fail (after a number of them were let through),
// as if memory had run out just there. One shortage at a time. It reaches
// the access layer's heap and, in the test programs, `new (std::nothrow)`
// (tests/support/nothrow_new.cpp).
#ifndef ZKT_SIM_HEAP_SHORTAGE_H
#define ZKT_SIM_HEAP_SHORTAGE_H

#include <cstddef>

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

    // Whether an allocation of `size` bytes is to fail now, counted as the
    // access layer's are; false while no shortage is in place.
    static bool Refuses(std::size_t size);
    // Whether a shortage is in place.
    static bool InPlace();
};

} // namespace zkt::sim

#endif
