// The nothrow forms of the global operator new and new[], replaced in every
// test program so that a heap shortage on demand (sim/core/heap_shortage.h)
// reaches `new (std::nothrow)` as it reaches the access layer's heap.
// Otherwise they behave as the standard ones: the block comes from the
// throwing form of the same operator, so the address sanitizer still records
// it as a new or a new[] block (and checks that the matching delete frees
// it), and a throw becomes null. They are weak: a test program that
// replaces every form of operator new itself (the agent shell's allocation
// counter) keeps its own.
#include <new>

#include "sim/core/heap_shortage.h"

namespace {

void *Allocate(std::size_t size, void *(*throwing)(std::size_t))
{
    if (zkt::sim::HeapShortage::Refuses(size))
        return nullptr;
    try {
        return throwing(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

__attribute__((weak)) void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size, static_cast<void *(*)(std::size_t)>(&::operator new));
}

__attribute__((weak)) void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size, static_cast<void *(*)(std::size_t)>(&::operator new[]));
}
