// The allocation counter: operator new and delete of the whole test program
// replaced by ones that keep each block's size before it and count the live
// bytes (the aligned forms are left to the library; the nothrow forms of
// every test program, tests/support/nothrow_new.cpp, take their blocks from
// these).
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void *Allocate(size_t size) {
    void *block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t *>(block) = size;
    const size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return static_cast<char *>(block) + kHeader;
}

void Release(void *pointer) {
    if (!pointer) return;
    void *block = static_cast<char *>(pointer) - kHeader;
    g_live.fetch_sub(*static_cast<size_t *>(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

namespace allocation_counter {

size_t LiveBytes() { return g_live.load(std::memory_order_relaxed); }
size_t PeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void ResetPeak() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

} // namespace allocation_counter

void *operator new(size_t size) { return Allocate(size); }
void *operator new[](size_t size) { return Allocate(size); }
void operator delete(void *pointer) noexcept { Release(pointer); }
void operator delete[](void *pointer) noexcept { Release(pointer); }
void operator delete(void *pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void *pointer, size_t) noexcept { Release(pointer); }
void operator delete(void *pointer, const std::nothrow_t &) noexcept { Release(pointer); }
void operator delete[](void *pointer, const std::nothrow_t &) noexcept { Release(pointer); }
