// The iWARP engine peer's host memory cache: SDs per function, PD
// invalidations, static pages, PBLE bases and the function-memory walk.
#include "sim/brenmoor/brenmoor_iwarp_hmc.h"

#include "sim/blocks/register_file.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

// Keeps per-function segment descriptors and uses them to turn function-memory addresses into host
// addresses. UpdateSd fills the map, Committed records where the PBLE object begins, and ReadPble
// combines both through FpmToBus, so those two must have run first for a lookup to find the right
// entry.
constexpr u64 kSdMapped = 1, kSdDirectBit = 2, kPageMask = ~0xFFFull;

} // namespace

void BrenmoorIwarpHmc::Install(RegisterFile *file, PhysicalMemory *memory)
{
    memory_ = memory;
    for (u32 function = 0; function < kFunctions; function++)
        file->OnWrite(kVfPdInvalidate + 4 * function, [this, function](u64, u32, u32 value) {
            AppendToLog(invalidations, {(int)function, value & 0xFFFF, (value >> 16) & 0x1FF, value});
        });
}

void BrenmoorIwarpHmc::UpdateSd(u8 function, u32 command, u64 data)
{
    const u32 index = command & 0x7FFF;
    if (data & kSdMapped)
        sds[{function, index}] = data;
    else
        sds.erase({function, index});
}

void BrenmoorIwarpHmc::Committed(u8 function, u64 buffer)
{
    u64 word = 0;
    if (!memory_ || !memory_->Read(buffer + 8 * kPbleObject, &word, 8))
        return;
    // The answer's upper half is the base in 512-byte units: 3 means byte 1536.
    pble_base[function] = (word >> 32) * 512;
    if (function < 16)
        pf_function = function;
}

bool BrenmoorIwarpHmc::FpmToBus(u8 function, u64 fpm, u64 *bus) const
{
    // A descriptor covers 2 MB: address 0x203010 selects SD 1 and leaves 0x3010, which in a paged
    // SD is directory slot 3 and byte 0x10.
    auto it = sds.find({function, (u32)(fpm >> 21)});
    if (it == sds.end() || !memory_)
        return false;
    const u64 data = it->second;
    if (data & kSdDirectBit) {
        *bus = (data & kPageMask) + (fpm & 0x1FFFFF);
        return true;
    }
    u64 slot = 0;
    // A page slot needs its own valid bit, separate from the SD's.
    if (!memory_->Read((data & kPageMask) + 8 * ((fpm >> 12) & 0x1FF), &slot, 8) || !(slot & 1))
        return false;
    *bus = (slot & kPageMask) + (fpm & 0xFFF);
    return true;
}

bool BrenmoorIwarpHmc::ReadPble(u8 function, u64 index, u64 *value) const
{
    auto base = pble_base.find(function);
    u64 bus = 0;
    if (!FpmToBus(function, (base == pble_base.end() ? 0 : base->second) + 8 * index, &bus))
        return false;
    return memory_->Read(bus, value, 8);
}

} // namespace zkt::sim
