// The nothrow forms of the global operator new and new[], replaced in every
// test program so that a heap shortage on demand (sim/core/heap_shortage.h)
// reaches `new (std::nothrow)` as it reaches the access layer's heap.
// Otherwise they behave as the standard ones: the block comes from the
// throwing form of the same operator, so the address sanitizer still records
// it as a new or a new[] block (and checks that the matching delete frees
// it), and a throw becomes null. They are strong definitions: clang's static
// address sanitizer runtime holds weak nothrow forms of its own, linked ahead
// of the program's objects, which would win over weak ones here (the shortage
// then never reached `new (std::nothrow)`). A test program that replaces the
// throwing forms (the agent shell's allocation counter) gets its blocks
// through these all the same.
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

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size, static_cast<void *(*)(std::size_t)>(&::operator new));
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size, static_cast<void *(*)(std::size_t)>(&::operator new[]));
}
