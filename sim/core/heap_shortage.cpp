/*
 * Refuses heap allocations of one size on demand. The constructor sets the shared atomics before
 * it hooks Refuse into zel::os, the destructor unhooks it, and Refuses asks the same question and
 * spends the same counts.
 */
#include "heap_shortage.h"

#include <atomic>

#include "os_platform.h"

namespace zkt::sim {
namespace {

std::atomic<bool> g_in_place{false};
std::atomic<u32> g_size{0}, g_spared{0}, g_refused{0};

bool Refuse(u32 size)
{
    if (size != g_size.load())
        return false;
    u32 spared = g_spared.load();
    // A failed exchange reloads `spared`, so two threads cannot both take the last spared
    // allocation.
    while (spared > 0) {
        if (g_spared.compare_exchange_weak(spared, spared - 1))
            return false;
    }
    g_refused++;
    return true;
}

} // namespace

HeapShortage::HeapShortage(u32 size, u32 spared)
{
    g_size = size;
    g_spared = spared;
    g_refused = 0;
    g_in_place = true;
    zel::os::SetHeapRefusal(&Refuse);
}

HeapShortage::~HeapShortage()
{
    zel::os::SetHeapRefusal(nullptr);
    g_in_place = false;
}

u32 HeapShortage::refused() const
{
    return g_refused.load();
}

bool HeapShortage::InPlace()
{
    return g_in_place.load();
}

bool HeapShortage::Refuses(std::size_t size)
{
    return g_in_place.load(std::memory_order_relaxed) && size <= 0xFFFFFFFFu && Refuse((u32)size);
}

} // namespace zkt::sim
