// The simulated 10-gigabit port's packet types and checksum-computed bits of
// a received frame.
#include "sim/dulme/dulme_rx_checks.h"

namespace zkt::sim {

namespace {

// The packet type and status bits are built up layer by layer, and the function returns at the
// first layer it cannot classify, keeping what was found so far.
constexpr u32 kIpv4 = 0x10, kIpv6 = 0x40, kTcp = 0x100, kUdp = 0x200, kSctp = 0x400, kNfs = 0x800;
constexpr u32 kIpChecked = 0x40, kL4Checked = 0x20;
constexpr u16 kNfsPort = 2049;
constexpr u32 kNfsWritesOff = 0x40, kNfsReadsOff = 0x80, kNfsVersionMask = 0x300, kNfsVersion4 = 0x200;

// A port beyond the end of the frame reads as 0, which never matches the NFS port.
u16 Port(const Frame &frame, u32 at)
{
    return at + 2 <= frame.size() ? (u16)(frame[at] << 8 | frame[at + 1]) : 0;
}

} // namespace

DulmeRxChecks CheckReceivedHeaders(const Frame &frame, u32 receive_filter_control)
{
    DulmeRxChecks checks;
    const FrameLayout layout = ReadLayout(frame);
    if (layout.ip_version != 4 && layout.ip_version != 6)
        return checks;
    checks.packet_type = layout.ip_version == 4 ? kIpv4 : kIpv6;
    // Set before the validity test, so an IPv4 frame with an unusable layout still reports this
    // bit. IPv6 has no header checksum.
    if (layout.ip_version == 4)
        checks.status |= kIpChecked;
    if (!layout.valid)
        return checks;
    switch (layout.protocol) {
    case 6:
        checks.packet_type |= kTcp;
        break;
    case 17:
        checks.packet_type |= kUdp;
        break;
    case 132:
        checks.packet_type |= kSctp;
        break;
    default:
        return checks;
    }
    checks.status |= kL4Checked;
    if (layout.protocol == 132 || (receive_filter_control & kNfsVersionMask) != kNfsVersion4)
        return checks;
    // Source port 2049 counts as read, destination port 2049 as write. With control 0x240 only the
    // source port can mark NFS.
    const bool read = Port(frame, layout.l4_offset) == kNfsPort && !(receive_filter_control & kNfsReadsOff);
    const bool write = Port(frame, layout.l4_offset + 2) == kNfsPort && !(receive_filter_control & kNfsWritesOff);
    if (read || write)
        checks.packet_type |= kNfs;
    return checks;
}

} // namespace zkt::sim
