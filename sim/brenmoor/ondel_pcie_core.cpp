// The simulated Ondel PCIe core: clear-by-write status registers, the width
// change and the margin engine.
#include "sim/brenmoor/ondel_pcie_core.h"

namespace zkt::sim {

namespace {

// Status registers whose written bits clear (mask: the bits that can).
struct ClearByWrite {
    u32 offset, mask;
};
constexpr ClearByWrite kClearByWrite[] = {
    {0x3104, 0xFFFFFFFFu}, {0x3110, 0xFFFFFFFFu}, {0x3320, 0x00007FFFu},
    {0x3324, 0x7FFF0000u}, {0x7180, 0x3FFFFFFFu}, {0x71EC, 0x00000FFFu},
};
constexpr u32 kFirstFraming = 0x78000000u;
constexpr u32 kWidth = 0x70B8, kVomStart = 0x658, kVomA = 0x634, kVomB = 0x630;

} // namespace

// Works from the value before the write, because for these registers the written word names bits
// to clear and is not new content.
void OndelPcieCore::LcbWritten(TeskSpace &lcb, u32 offset, u32 before, u32 written)
{
    for (const ClearByWrite &entry : kClearByWrite) {
        if (entry.offset != offset)
            continue;
        // With 0x3324, a written 0xFFFF0000 is masked to 0x7FFF0000, so bit 31 and the low half
        // keep their earlier values.
        u32 after = before & ~(written & entry.mask);
        if (offset == 0x71EC && (written & 0xFFF))
            after &= ~kFirstFraming;
        lcb.Poke(0, offset, after);
        return;
    }
    // A write of 0x91 has bits 0 and 7 set, and 0x91 >> 1 & 0x3F gives width 8.
    if (offset == kWidth && (written & 1) && (written & 0x80))
        trained_width_ = written >> 1 & 0x3F;
}

void OndelPcieCore::AnalogWritten(TeskSpace &analog, u32 address, u32 written)
{
    const unsigned lane = address >> 12;
    if ((address & 0xFFF) != kVomStart || written != 0x2000)
        return;
    u32 a = 0, b = 0;
    auto it = vom_.find(lane);
    if (it != vom_.end() && !it->second.pairs.empty()) {
        Script &script = it->second;
        // The counter runs on past the script, so the index is capped: with two pairs, the third
        // start finds next = 2 and takes pair 1.
        const auto &pair = script.pairs[script.next < script.pairs.size() ? script.next : script.pairs.size() - 1];
        a = pair.first, b = pair.second;
        script.next++;
    }
    analog.Poke(0, lane * 0x1000 + kVomA, a);
    analog.Poke(0, lane * 0x1000 + kVomB, b);
}

// Counts from the lane's last ScriptVom; starts on a lane with no pairs are not counted.
unsigned OndelPcieCore::measurements(unsigned lane) const
{
    auto it = vom_.find(lane);
    return it == vom_.end() ? 0 : it->second.next;
}

} // namespace zkt::sim
