// The tag headers the simulated 10-gigabit port reads on receive, each while
// bit 31 of its control word is set: a CTS layer-2 header (its EtherType in
// the low half of 0x5B84, command-tag words in bits 18-22 of 0x5B80) and an
// SIA header (flag A bit 16, flag B bit 17 and skip words in bits 18-22 of
// 0x5B00, control 0x5B04). Behind the addresses and VLAN tags a CTS layer-2
// header is its EtherType, the command tag and the next protocol; an SIA
// header is 0x8847 (with flag A the next protocol, a copy of the IP header
// carrying GRE and 00 00 88 48), the skip words and, without flag B, the next
// protocol. The receive checks and the write-back's packet type read the
// frame behind the header as a plain Ethernet II frame.
#ifndef ZKT_SIM_DULME_TAG_HEADERS_H
#define ZKT_SIM_DULME_TAG_HEADERS_H

#include "sim/blocks/packets.h"

namespace zkt::sim {

struct DulmeTagSettings {
    static constexpr u32 kCtsL2Header = 0x5B80, kCtsL2Control = 0x5B84, kSiaHeader = 0x5B00, kSiaControl = 0x5B04;
    u32 cts_l2_header = 0, cts_l2_control = 0, sia_header = 0, sia_control = 0;
};

// The frame with its tag header taken for an Ethernet II header (addresses,
// VLAN tags, next protocol) in `plain`; false when it carries none the
// settings describe.
bool UntagFrame(const DulmeTagSettings &settings, const Frame &frame, Frame *plain);

} // namespace zkt::sim

#endif
