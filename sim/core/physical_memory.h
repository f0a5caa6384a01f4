// Simulated physical memory for DMA: blocks with bus addresses that the
// simulated kernel driver allocates and device models read and write.
#ifndef ZKT_SIM_PHYSICAL_MEMORY_H
#define ZKT_SIM_PHYSICAL_MEMORY_H

#include <map>
#include <mutex>

#include "sim/core/dma_page_pool.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory {
public:
    // Bus addresses start above 4 GiB; the kernel sees each block at
    // kDirectMapBase + its bus address.
    static constexpr u64 kFirstBusAddress = 0x100000000ull;
    static constexpr u64 kDirectMapBase = 0xFFFF888000000000ull;
    // Blocks for devices that address DMA memory with 32 bits come from
    // [kFirstLowBusAddress, 4 GiB).
    static constexpr u64 kFirstLowBusAddress = 0x40000000ull;

    PhysicalMemory() = default;
    PhysicalMemory(const PhysicalMemory &) = delete;
    PhysicalMemory &operator=(const PhysicalMemory &) = delete;

    // A zero-filled block; its bus address, or 0 when it cannot be had (size
    // 0, over the block limit, or the memory budget used up). Blocks are
    // page-aligned at least; a larger power-of-two alignment is honoured.
    // With below_4g the block lies below 4 GiB (0 when that range is used up).
    u64 Allocate(u64 size, u64 alignment = 0, u64 owner = 0, bool below_4g = false);
    bool Free(u64 bus_address);

    // The host storage behind [bus, bus + length), or null when the range is
    // not inside one block.
    u8 *Resolve(u64 bus_address, u64 length);
    bool Read(u64 bus_address, void *destination, u64 length);
    bool Write(u64 bus_address, const void *source, u64 length);

    static u64 KernelAddress(u64 bus_address) { return kDirectMapBase + bus_address; }
    // The bus address behind a kernel address of a block, or 0.
    u64 BusFromKernel(u64 kernel_address, u64 length = 1);
    // The host storage behind [kernel_address, kernel_address + length) of
    // the direct map, or null when the range is not inside one block (one
    // lookup: Resolve(BusFromKernel(...)) in one).
    u8 *ResolveKernel(u64 kernel_address, u64 length);
    // The bus address of the block that contains the host pointer, or 0.
    u64 BusFromHost(const void *pointer, u64 length = 1);

    u64 SizeOf(u64 bus_address);
    u64 OwnerOf(u64 bus_address);
    size_t BlockCount() const;
    void SetBudget(u64 bytes) { budget_ = bytes; }
    // Bytes the blocks take now (whole pages), counted against the budget.
    u64 used() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return used_;
    }
    static constexpr u64 kMaxBlock = 64ull << 20;
    // The mappings the blocks' storage holds now, and their limit (a block
    // that would need one more is refused like one past the budget).
    size_t mappings() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pages_.mappings();
    }
    void SetMappingLimit(size_t limit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_.SetMappingLimit(limit);
    }

private:
    struct Block {
        u64 size = 0;
        u64 owner = 0;
        u8 *storage = nullptr; // whole pages from pages_
    };
    std::map<u64, Block>::iterator Find(u64 bus_address, u64 length);

    mutable std::mutex mutex_;
    DmaPagePool pages_;
    std::map<u64, Block> blocks_;
    // The blocks the last two lookups found, tried before a search: a run of
    // DMA accesses goes to a ring and a buffer over and over. A freed block
    // leaves them.
    std::map<u64, Block>::iterator recent_[2] = {blocks_.end(), blocks_.end()};
    u64 next_ = kFirstBusAddress;
    u64 next_low_ = kFirstLowBusAddress;
    u64 used_ = 0;
    u64 budget_ = 512ull << 20;
};

} // namespace zkt::sim

#endif
