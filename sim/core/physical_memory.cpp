// Simulated DMA memory: page-aligned host storage behind bus addresses.
#include "sim/core/physical_memory.h"

#include <string.h>

#include "sim/core/page_storage.h"

namespace zkt::sim {

namespace {

// Hands out simulated DMA memory and turns bus, kernel and host addresses back into the storage
// behind them. Allocate records a block in a map keyed by bus address, and Free removes it.
// Resolve, Read, Write and the kernel-address methods go through Find, which accepts a range only
// if it lies inside one block. One mutex guards the map and the recent-lookup cache; it is not
// recursive, so Find expects it held and does not take it.
constexpr u64 kPage = pages::kPageSize;

u64 RoundUp(u64 value, u64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

u64 PhysicalMemory::Allocate(u64 size, u64 alignment, u64 owner, bool below_4g)
{
    if (size == 0 || size > kMaxBlock)
        return 0;
    if (alignment < kPage || (alignment & (alignment - 1)) != 0)
        alignment = kPage;
    const u64 rounded = RoundUp(size, kPage);

    std::lock_guard<std::mutex> lock(mutex_);
    // The budget counts whole pages: a 5000-byte block takes 8192 bytes of it.
    if (used_ + rounded > budget_)
        return 0;
    // Free never moves these cursors back, so a freed bus address is not handed out again.
    u64 &next = below_4g ? next_low_ : next_;
    const u64 bus = RoundUp(next, alignment);
    if (below_4g && bus + rounded > kFirstBusAddress)
        return 0;
    // Zero-filled: the pool's pages read zero until a block uses them.
    u8 *storage = pages_.Take(rounded / kPage);
    // Neither the cursor nor the budget has changed yet, so a refusal here leaves nothing to undo.
    if (!storage)
        return 0;
    // A guard page between blocks, so an overrun never lands in a neighbour.
    next = bus + rounded + kPage;
    used_ += rounded;
    Block &block = blocks_[bus];
    // The size asked for is kept, not the rounded one, so Find rejects accesses to the unused tail
    // of the last page.
    block.size = size;
    block.owner = owner;
    block.storage = storage;
    return bus;
}

// Takes only the address Allocate returned; one inside a block is not found.
bool PhysicalMemory::Free(u64 bus_address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(bus_address);
    if (it == blocks_.end())
        return false;
    const u64 rounded = RoundUp(it->second.size, kPage);
    used_ -= rounded;
    pages_.Give(it->second.storage, rounded / kPage);
    // Erasing makes iterators to this block invalid, so the cache must drop them first.
    for (auto &recent : recent_) {
        if (recent == it)
            recent = blocks_.end();
    }
    blocks_.erase(it);
    return true;
}

std::map<u64, PhysicalMemory::Block>::iterator PhysicalMemory::Find(u64 bus_address, u64 length)
{
    const auto holds = [&](std::map<u64, Block>::iterator it) {
        const u64 offset = bus_address - it->first;
        // Subtracting from the size avoids the overflow that adding offset and length could cause.
        // In a 5000-byte block, offset 4990 passes with length 10 and fails with 11.
        return bus_address >= it->first && offset < it->second.size && length <= it->second.size - offset;
    };
    for (const auto &recent : recent_) {
        if (recent != blocks_.end() && holds(recent))
            return recent;
    }
    // Blocks don't overlap, so only the last one starting at or below the address can hold it.
    auto it = blocks_.upper_bound(bus_address);
    if (it == blocks_.begin())
        return blocks_.end();
    --it;
    if (!holds(it))
        return blocks_.end();
    recent_[1] = recent_[0];
    recent_[0] = it;
    return it;
}

u8 *PhysicalMemory::Resolve(u64 bus_address, u64 length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = Find(bus_address, length);
    return it == blocks_.end() ? nullptr : it->second.storage + (bus_address - it->first);
}

bool PhysicalMemory::Read(u64 bus_address, void *destination, u64 length)
{
    u8 *source = Resolve(bus_address, length);
    if (!source)
        return false;
    memcpy(destination, source, length);
    return true;
}

bool PhysicalMemory::Write(u64 bus_address, const void *source, u64 length)
{
    u8 *destination = Resolve(bus_address, length);
    if (!destination)
        return false;
    memcpy(destination, source, length);
    return true;
}

u64 PhysicalMemory::BusFromKernel(u64 kernel_address, u64 length)
{
    if (kernel_address < kDirectMapBase)
        return 0;
    const u64 bus = kernel_address - kDirectMapBase;
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(bus, length) == blocks_.end() ? 0 : bus;
}

u8 *PhysicalMemory::ResolveKernel(u64 kernel_address, u64 length)
{
    if (kernel_address < kDirectMapBase)
        return nullptr;
    return Resolve(kernel_address - kDirectMapBase, length);
}

u64 PhysicalMemory::BusFromHost(const void *pointer, u64 length)
{
    const u8 *wanted = (const u8 *)pointer;
    std::lock_guard<std::mutex> lock(mutex_);
    // The map is ordered by bus address, not by storage, so this has to walk the blocks.
    for (auto &[bus, block] : blocks_) {
        const u8 *start = block.storage;
        if (wanted >= start && wanted < start + block.size && length <= block.size - (u64)(wanted - start))
            return bus + (u64)(wanted - start);
    }
    return 0;
}

u64 PhysicalMemory::SizeOf(u64 bus_address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(bus_address);
    return it == blocks_.end() ? 0 : it->second.size;
}

u64 PhysicalMemory::OwnerOf(u64 bus_address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(bus_address);
    // 0 also comes back for a block allocated without an owner.
    return it == blocks_.end() ? 0 : it->second.owner;
}

size_t PhysicalMemory::BlockCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

} // namespace zkt::sim
