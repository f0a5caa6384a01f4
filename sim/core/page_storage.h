// Whole pages straight from the system, outside the heap: a mapping of
// zero-filled pages, its release, and giving back the memory behind part of
// one while keeping the address range (the DMA page pool's calls).
#ifndef ZKT_SIM_PAGE_STORAGE_H
#define ZKT_SIM_PAGE_STORAGE_H

#include "zel_types.h"

namespace zkt::sim::pages {

constexpr u64 kPageSize = 4096;

// A private mapping of `bytes` (whole pages) reading zero, or null when the
// system refuses it.
u8 *Map(u64 bytes);
void Unmap(u8 *start, u64 bytes);
// Hands the memory behind [start, start + bytes) back to the system; the
// range stays reserved and must be readied again before its next use.
void Discard(u8 *start, u64 bytes);
// Readies pages given back by Discard: they read zero. False when the
// system refuses them.
bool Ready(u8 *start, u64 bytes);

} // namespace zkt::sim::pages

#endif
