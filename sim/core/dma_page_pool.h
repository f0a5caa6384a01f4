// Host storage for the simulated DMA blocks: whole zero-filled pages from
// mappings of their own, never the heap, so that a freed block's memory goes
// back to the system and page-aligned blocks do not break up the heap that
// the programs' small allocations share.
#ifndef ZKT_SIM_DMA_PAGE_POOL_H
#define ZKT_SIM_DMA_PAGE_POOL_H

#include <bitset>
#include <map>

#include "zel_types.h"

namespace zkt::sim {

// Not locked: its owner (PhysicalMemory) calls it under its own lock.
class DmaPagePool {
public:
    // Blocks of up to kLargestCarved pages are carved from 1 MiB chunks;
    // larger ones get a mapping each. Either way a process keeps only a few
    // thousand mappings for the 512 MiB the simulated memory allows, far
    // below the system's limit per process (vm.max_map_count, 65530 by
    // default), which the programs' own mappings share.
    static constexpr u64 kChunkPages = 256;
    static constexpr u64 kLargestCarved = 64;
    static constexpr size_t kDefaultMappingLimit = 4096;

    DmaPagePool() = default;
    ~DmaPagePool();
    DmaPagePool(const DmaPagePool &) = delete;
    DmaPagePool &operator=(const DmaPagePool &) = delete;

    // `pages` zero-filled pages, or null when the system refuses the memory
    // or a new mapping would pass the mapping limit.
    u8 *Take(u64 pages);
    // Gives back what Take handed out; the memory behind it returns to the
    // system at once.
    void Give(u8 *storage, u64 pages);

    // Mappings held now: chunks and blocks of their own.
    size_t mappings() const { return chunks_.size() + own_.size(); }
    void SetMappingLimit(size_t limit) { mapping_limit_ = limit; }

private:
    struct Chunk {
        std::bitset<kChunkPages> taken;
        u64 taken_count = 0;
    };
    u8 *Carve(u64 pages);
    bool MayMap() const { return mappings() < mapping_limit_; }

    std::map<u8 *, Chunk> chunks_;
    std::map<u8 *, u64> own_; // start -> pages
    size_t mapping_limit_ = kDefaultMappingLimit;
};

} // namespace zkt::sim

#endif
