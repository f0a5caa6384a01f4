// Whole pages straight from the system: anonymous private mappings on POSIX
// hosts, reserved and committed virtual memory on Windows.
#include "sim/core/page_storage.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace zkt::sim::pages {

#if defined(_WIN32)

u8 *Map(u64 bytes)
{
    return (u8 *)VirtualAlloc(nullptr, (SIZE_T)bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void Unmap(u8 *start, u64)
{
    VirtualFree(start, 0, MEM_RELEASE);
}

void Discard(u8 *start, u64 bytes)
{
    VirtualFree(start, (SIZE_T)bytes, MEM_DECOMMIT);
}

bool Ready(u8 *start, u64 bytes)
{
    return VirtualAlloc(start, (SIZE_T)bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

#else

u8 *Map(u64 bytes)
{
    void *start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return start == MAP_FAILED ? nullptr : (u8 *)start;
}

void Unmap(u8 *start, u64 bytes)
{
    munmap(start, bytes);
}

// Private anonymous pages given back read zero when next touched.
void Discard(u8 *start, u64 bytes)
{
    madvise(start, bytes, MADV_DONTNEED);
}

bool Ready(u8 *, u64)
{
    return true;
}

#endif

} // namespace zkt::sim::pages
