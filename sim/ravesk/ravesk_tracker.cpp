// The simulated lane firmware's execution tracker.
#include "sim/ravesk/ravesk_tracker.h"

namespace zkt::sim {

namespace {

constexpr u32 kConfig = 0x5054, kStatus = 0x5058;
constexpr u32 kRing[] = {0x4EBC, 0x4EC0, 0x4EC4, 0x4EC8};

// Register and nibble of a ring entry.
void Place(u32 entry, u32 &reg, u32 &shift)
{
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
    link_.Listen([this](u32 port, u32 anState) {
        const bool up = link_.Up(port);
        Record(port, CodeOf(anState, up));
        if (!up && anState == 0) {
            const u32 status = space_.Peek(port, kStatus);
            const u32 waits = status >> 12 & 0xF;
            if (waits < 15)
                space_.Poke(port, kStatus, (status & ~(0xFu << 12)) | (waits + 1) << 12);
        }
    });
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
    if (!(space_.Peek(port, kConfig) & 2))
        return;
    const u32 head = space_.Peek(port, kRing[0]);
    const bool untilFull = head >> 31;
    u32 pointer = head >> 24 & 0x1F;
    if (pointer >= kEntries) {
        if (untilFull)
            return;
        pointer = 0;
    }
    u32 reg = 0, shift = 0;
    Place(pointer, reg, shift);
    space_.Poke(port, reg, (space_.Peek(port, reg) & ~(0xFu << shift)) | code << shift);
    const u32 next = pointer + 1 < kEntries || untilFull ? pointer + 1 : 0;
    space_.Poke(port, kRing[0], (space_.Peek(port, kRing[0]) & ~(0x1Fu << 24)) | next << 24);
}

} // namespace zkt::sim
