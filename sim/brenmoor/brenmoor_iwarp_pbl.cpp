// The iWARP engine peer's regions over physical buffer lists: a register
// command with a chunk size names the region's first PBLE; the engine reads
// one PBLE per page through the function's SDs, and an access resolves to
// the page that holds its first byte when the pages it spans are adjacent.
#include "sim/brenmoor/brenmoor_iwarp.h"

namespace zkt::sim {

namespace {

constexpr u64 kSmallPage = 4096, kLargePage = 0x200000;
// Most pages one region may name (the PBLE object of a function holds at
// most 2^19 entries).
constexpr u64 kMostPages = 1ull << 19;
constexpr u16 kPblBadObject = 0x0001;

} // namespace

BrenmoorIwarp::Completion BrenmoorIwarp::RegisterPbl(Stag &stag, const u64 *w)
{
    const u64 h = w[3];
    // One level of PBLEs only: each names a page.
    if (Field(h, 44, 2) != 1) {
        stags.erase(stag.index);
        return {true, kPblBadObject, 0, 0};
    }
    const u8 function = Field(h, 60, 1) ? (u8)(w[5] & 0x3F) : hmc.pf_function;
    stag.page_bytes = Field(h, 46, 1) ? kLargePage : kSmallPage;
    stag.first_offset = stag.va_based ? stag.va % stag.page_bytes : w[0] % stag.page_bytes;
    const u64 count = (stag.first_offset + stag.length + stag.page_bytes - 1) / stag.page_bytes;
    if (!count || count > kMostPages) {
        stags.erase(stag.index);
        return {true, kPblBadObject, 0, 0};
    }
    stag.pages.resize(count);
    for (u64 i = 0; i < count; i++) {
        if (!hmc.ReadPble(function, w[6] + i, &stag.pages[i])) {
            stags.erase(stag.index);
            return {true, kPblBadObject, 0, 0};
        }
        stag.pages[i] &= ~(stag.page_bytes - 1);
    }
    stag.pa = stag.pages[0] + stag.first_offset;
    return {};
}

bool BrenmoorIwarp::PagedAddress(const Stag &stag, u64 offset, u64 length, u64 *bus)
{
    const u64 at = stag.first_offset + offset;
    const u64 first = at / stag.page_bytes;
    const u64 last = length ? (at + length - 1) / stag.page_bytes : first;
    if (last >= stag.pages.size())
        return false;
    for (u64 i = first + 1; i <= last; i++)
        if (stag.pages[i] != stag.pages[i - 1] + stag.page_bytes)
            return false;
    *bus = stag.pages[first] + at % stag.page_bytes;
    return true;
}

} // namespace zkt::sim
