// The port VLAN tag the simulated 40-gigabit main VSI inserts.
#include "sim/brenmoor/brenmoor_port_vlan.h"

namespace zkt::sim {

namespace {

// Works on the raw bytes of a VSI's properties to decide whether a frame gains or keeps its VLAN
// tag and whether an update moved the port's id.
constexpr size_t kPvid = 8, kPortVlanFlags = 12;
constexpr u8 kInsertPvid = 0x04, kStripModes = 0x18, kStripNothing = 0x18;
constexpr u16 kSwitchAndVlanSections = 0x0005;

} // namespace

void InsertPortVlan(const std::vector<u8> &properties, Frame &frame)
{
    // Passing the test for byte 12 also makes the id bytes 8 and 9 readable.
    if (properties.size() <= kPortVlanFlags || !(properties[kPortVlanFlags] & kInsertPvid) || frame.size() < 14)
        return;
    if (frame[12] == 0x81 && frame[13] == 0x00)
        return;
    const u16 pvid = (u16)((properties[kPvid] | properties[kPvid + 1] << 8) & 0x0FFF);
    if (pvid)
        InsertVlanTag(frame, pvid);
}

bool KeepsVlanTag(const std::vector<u8> &properties)
{
    return properties.size() > kPortVlanFlags && (properties[kPortVlanFlags] & kStripModes) == kStripNothing;
}

bool IsPortTagChange(const std::vector<u8> &before, const std::vector<u8> &after)
{
    if (after.size() <= kPvid + 1 || before.size() <= kPvid + 1 || (after[0] | after[1] << 8) != kSwitchAndVlanSections)
        return false;
    // All 16 bits count here, while insertion uses the low 12, so 0x0005 to 0x2005 is a change.
    return before[kPvid] != after[kPvid] || before[kPvid + 1] != after[kPvid + 1];
}

} // namespace zkt::sim
