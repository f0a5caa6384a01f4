// The DMA page pool: first fit over the chunks' pages, lowest address first,
// so that blocks pack into few chunks and a chunk left empty can go.
#include "sim/core/dma_page_pool.h"

#include "sim/core/address_sanitizer.h"
#include "sim/core/page_storage.h"

#if defined(ZKT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace zkt::sim {

namespace {

// Under the address sanitizer a freed block's pages stay poisoned until they
// are taken again, so a stray access to freed DMA storage still shows as it
// did on the heap; a range is cleared before it is unmapped, as the system
// may map it again for anyone.
void PoisonDmaPages([[maybe_unused]] u8 *start, [[maybe_unused]] u64 bytes)
{
#if defined(ZKT_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(start, bytes);
#endif
}

void ClearDmaPages([[maybe_unused]] u8 *start, [[maybe_unused]] u64 bytes)
{
#if defined(ZKT_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#endif
}

void UnmapDmaPages(u8 *start, u64 bytes)
{
    ClearDmaPages(start, bytes);
    pages::Unmap(start, bytes);
}

} // namespace

DmaPagePool::~DmaPagePool()
{
    for (auto &[start, chunk] : chunks_)
        UnmapDmaPages(start, kChunkPages * pages::kPageSize);
    for (auto &[start, count] : own_)
        UnmapDmaPages(start, count * pages::kPageSize);
}

u8 *DmaPagePool::Take(u64 count)
{
    if (count == 0)
        return nullptr;
    if (count <= kLargestCarved)
        return Carve(count);
    if (!MayMap())
        return nullptr;
    u8 *start = pages::Map(count * pages::kPageSize);
    if (start)
        own_[start] = count;
    return start;
}

u8 *DmaPagePool::Carve(u64 count)
{
    auto take = [&](u8 *start, Chunk &chunk, u64 first) -> u8 * {
        u8 *storage = start + first * pages::kPageSize;
        if (!pages::Ready(storage, count * pages::kPageSize))
            return nullptr;
        for (u64 page = first; page < first + count; page++)
            chunk.taken.set(page);
        chunk.taken_count += count;
        ClearDmaPages(storage, count * pages::kPageSize);
        return storage;
    };
    for (auto &[start, chunk] : chunks_) {
        if (kChunkPages - chunk.taken_count < count)
            continue;
        u64 run = 0;
        for (u64 page = 0; page < kChunkPages; page++) {
            run = chunk.taken.test(page) ? 0 : run + 1;
            if (run == count)
                return take(start, chunk, page + 1 - count);
        }
    }
    if (!MayMap())
        return nullptr;
    u8 *start = pages::Map(kChunkPages * pages::kPageSize);
    if (!start)
        return nullptr;
    // A fresh mapping reads zero and is ready as it is.
    Chunk &chunk = chunks_[start];
    return take(start, chunk, 0);
}

void DmaPagePool::Give(u8 *storage, u64 count)
{
    if (auto own = own_.find(storage); own != own_.end()) {
        UnmapDmaPages(storage, own->second * pages::kPageSize);
        own_.erase(own);
        return;
    }
    auto it = chunks_.upper_bound(storage);
    if (it == chunks_.begin())
        return;
    --it;
    const u64 first = (u64)(storage - it->first) / pages::kPageSize;
    if (first + count > kChunkPages)
        return;
    Chunk &chunk = it->second;
    for (u64 page = first; page < first + count; page++)
        chunk.taken.reset(page);
    chunk.taken_count -= count;
    // The last chunk stays (its memory given back all the same), so a
    // program that takes and frees one block over and over maps nothing.
    if (chunk.taken_count == 0 && chunks_.size() > 1) {
        UnmapDmaPages(it->first, kChunkPages * pages::kPageSize);
        chunks_.erase(it);
        return;
    }
    pages::Discard(storage, count * pages::kPageSize);
    PoisonDmaPages(storage, count * pages::kPageSize);
}

} // namespace zkt::sim
