// Heap memory and plain copies, the same on every OS layer.
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "os_platform.h"
#include "zel_os.h"

namespace {

std::atomic<zel::os::HeapRefusal> g_refusal{nullptr};
std::atomic<u64> g_refused{0};

} // namespace

void zel::os::SetHeapRefusal(HeapRefusal refusal)
{
    g_refusal.store(refusal);
}

void *_ZelAllocateMemory(u32 size, const char * /*file*/, u32 /*line*/)
{
    const zel::os::HeapRefusal refusal = g_refusal.load(std::memory_order_relaxed);
    void *block = refusal && refusal(size) ? nullptr : calloc(1, size ? size : 1);
    if (!block)
        g_refused.fetch_add(1, std::memory_order_relaxed);
    return block;
}

u64 ZelGetRefusedAllocationCount(void)
{
    return g_refused.load(std::memory_order_relaxed);
}

void _ZelFreeMemory(void *pointer, const char * /*file*/, u32 /*line*/)
{
    free(pointer);
}

u32 ZelGetMaximumContiguousAllocationSize(void)
{
    return ZEL_MAX_CONTIGUOUS_ALLOCATION;
}

void *ZelMemoryCopy(void *destination, const void *source, u64 length)
{
    return memcpy(destination, source, length);
}

void *ZelMemoryCopySafe(void *destination, u64 destination_size, const void *source, u64 source_size)
{
    return memcpy(destination, source, destination_size < source_size ? destination_size : source_size);
}
