// The simulated lane firmware's execution tracker.
#include "sim/ravesk/ravesk_tracker.h"

namespace zkt::sim {

namespace {

// Each step the link model announces becomes a 4-bit code in the port's ring, and entering state 0
// with the link down also raises a wait counter. Pointer, mode and entries live in the simulated
// registers, so a write to them steers the next record.
constexpr u32 kConfig = 0x5054, kStatus = 0x5058;
constexpr u32 kRing[] = {0x4EBC, 0x4EC0, 0x4EC4, 0x4EC8};

// Register and nibble of a ring entry.
void Place(u32 entry, u32 &reg, u32 &shift)
{
    // The first register holds six entries, its top byte being pointer and mode; the others hold
    // eight. Entry 13 is the top nibble of 0x4EC0, entry 14 the lowest of 0x4EC4.
    if (entry < 6) {
        reg = kRing[0];
        shift = 4 * entry;
    } else {
        reg = kRing[1 + (entry - 6) / 8];
        shift = 4 * ((entry - 6) % 8);
    }
}

} // namespace

RaveskTracker::RaveskTracker(RaveskTeskModel &space, RaveskLinkModel &link) : space_(space), link_(link)
{
    Listen();
}

RaveskTracker::RaveskTracker(RaveskTeskModel &space, RaveskLinkModel &link, u32 device)
    : space_(space), link_(link), blocks_(true), device_(device)
{
    Listen();
}

void RaveskTracker::Listen()
{
    link_.Listen([this](u32 port, u32 anState) {
        const bool up = link_.Up(port);
        Record(port, CodeOf(anState, up));
        if (!up && anState == 0) {
            const u32 status = Peek(port, kStatus);
            const u32 waits = status >> 12 & 0xF;
            // Stopping at 15 keeps the count from carrying into bit 16.
            if (waits < 15)
                Poke(port, kStatus, (status & ~(0xFu << 12)) | (waits + 1) << 12);
        }
    });
}

u32 RaveskTracker::Peek(u32 port, u32 offset) const
{
    return blocks_ ? space_.Peek(device_, offset + port * RaveskTeskModel::kBlockStride) : space_.Peek(port, offset);
}

void RaveskTracker::Poke(u32 port, u32 offset, u32 value)
{
    if (blocks_)
        space_.Poke(device_, offset + port * RaveskTeskModel::kBlockStride, value);
    else
        space_.Poke(port, offset, value);
}

u32 RaveskTracker::CodeOf(u32 anState, bool linkUp)
{
    if (linkUp)
        return 15;
    if (anState >= 4 && anState <= 8)
        return 1;
    return anState == 9 ? 3 : 0;
}

void RaveskTracker::Record(u32 port, u32 code)
{
    if (!(Peek(port, kConfig) & 2))
        return;
    const u32 head = Peek(port, kRing[0]);
    const bool untilFull = head >> 31;
    u32 pointer = head >> 24 & 0x1F;
    if (pointer >= kEntries) {
        if (untilFull)
            return;
        pointer = 0;
    }
    u32 reg = 0, shift = 0;
    Place(pointer, reg, shift);
    Poke(port, reg, (Peek(port, reg) & ~(0xFu << shift)) | code << shift);
    // After entry 29 the pointer becomes 0 when wrapping, or 30, which stops later calls.
    const u32 next = pointer + 1 < kEntries || untilFull ? pointer + 1 : 0;
    // Read afresh, since for entries 0 to 5 the code just stored is in this register and `head`
    // lacks it.
    Poke(port, kRing[0], (Peek(port, kRing[0]) & ~(0x1Fu << 24)) | next << 24);
}

} // namespace zkt::sim
