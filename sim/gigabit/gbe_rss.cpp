// The simulated gigabit port's Ethertype filters and receive-side scaling.
#include "sim/gigabit/gbe_rss.h"

#include "sim/blocks/toeplitz.h"

#include <algorithm>

namespace zkt::sim {

namespace {

constexpr u32 kMultipleQueues = 0x5818;
constexpr u32 kRedirectionTable = 0x5C00;
constexpr u32 kRssKey = 0x5C80;
constexpr u32 kEthertypeFilter = 0x5CB0;
constexpr u32 kTupleQueueFilter = 0x59E0;
constexpr u32 kTuplePortFilter = 0x5A80;
constexpr u32 kTupleFilters = 8;
constexpr u32 kFilterEnable = 1u << 31;
constexpr u32 kFilterStamp = 1u << 30;
constexpr u32 kFilterQueueEnable = 1u << 26;
// These three are values of the whole low three-bit field, not flags: 3 contains the bits of both
// 1 and 2, so they must be compared for equality.
constexpr u32 kRssEnabled = 0x2u;
constexpr u32 kVmdqEnabled = 0x3u;
constexpr u32 kClassesEnabled = 0x1u;
constexpr u32 kReceiveBufferSizes = 0x2404;
constexpr u32 kAddressValid = 0x80000000u;
constexpr u32 kReceiveAddresses = 24;
constexpr u32 kHashTcpIpv4 = 1u << 16;
constexpr u32 kHashIpv4 = 1u << 17;
constexpr u32 kHashIpv6 = 1u << 20;
constexpr u32 kHashTcpIpv6 = 1u << 21;
// Hash types a receive descriptor reports.
constexpr u32 kTypeTcpIpv4 = 1;
constexpr u32 kTypeIpv4 = 2;
constexpr u32 kTypeTcpIpv6 = 3;
constexpr u32 kTypeIpv6 = 5;

} // namespace

u32 GbeRss::Hash(const u8 *key, const u8 *input, size_t length)
{
    // Toeplitz uses a 32-bit key window at each input bit, so the longest input Classify builds,
    // 36 bytes, needs exactly these 40 key bytes.
    return ToeplitzHash(key, 40, input, length);
}

// Writes the queue only when it returns true, so Classify can pass in its default and ignore the
// result. The frame must hold at least the six destination bytes, which Classify has checked.
bool GbeRss::PoolQueue(const Frame &frame, u32 *queue) const
{
    for (u32 i = 0; i < kReceiveAddresses; i++) {
        // The entries lie in two separate blocks: entry 15 is at 0x5478, but entry 16 starts again
        // at 0x54E0.
        const u32 low_offset = i < 16 ? 0x5400 + 8 * i : 0x54E0 + 8 * (i - 16);
        const u32 high = registers_->Peek(low_offset + 4);
        const u32 low = registers_->Peek(low_offset);
        const u8 address[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
        if (!(high & kAddressValid) || !std::equal(address, address + 6, frame.begin()))
            continue;
        const u32 field = (high >> 18) & 0xFFu;
        if (one_hot_pools_ && one_hot_pools_()) {
            // An entry without a pool ends the search and leaves the default queue. The test also
            // keeps 0 away from __builtin_clz, which is undefined for it. With several bits set
            // the highest wins: 0x05 gives queue 2.
            if (field == 0)
                return false;
            *queue = 31 - (u32)__builtin_clz(field);
        } else {
            *queue = field;
        }
        return true;
    }
    return false;
}

bool GbeRss::ClassQueue(const Frame &frame, u32 *queue) const
{
    // 18 bytes cover both addresses, the VLAN tag and the inner Ethertype.
    if (frame.size() < 18 || frame[12] != 0x81 || frame[13] != 0x00)
        return false;
    const u32 sizes = registers_->Peek(kReceiveBufferSizes);
    // Sizes of 0x00400040 count as two buffers, so priority 3 goes to queue 6. The minimum of 1
    // keeps priorities on separate queues when both sizes are 0.
    const u32 buffers = std::max<u32>(1, ((sizes & 0xFFFFu) != 0) + ((sizes >> 16) != 0));
    *queue = (u32)(frame[14] >> 5) * buffers;
    return true;
}

bool GbeRss::TupleQueue(const Frame &frame, u32 *queue) const
{
    const FrameLayout layout = ReadLayout(frame);
    // The last test makes sure that both port fields lie inside the frame before the destination
    // port is read.
    if (layout.ip_version != 4 || !layout.valid || layout.l4_offset + 4 > frame.size())
        return false;
    const u16 port = (u16)(frame[layout.l4_offset + 2] << 8 | frame[layout.l4_offset + 3]);
    for (u32 i = 0; i < kTupleFilters; i++) {
        const u32 port_filter = registers_->Peek(kTuplePortFilter + 4 * i);
        const u32 protocol = registers_->Peek(kTupleQueueFilter + 4 * i) & 0xFFu;
        // The port field holds the port with its bytes swapped.
        const u16 filter_port = (u16)((port_filter & 0xFFu) << 8 | (port_filter >> 8 & 0xFFu));
        // Port 0 marks an unused filter and protocol 0 matches any protocol. Port 443 (0x01BB)
        // matches a stored field of 0xBB01.
        if (filter_port == 0 || filter_port != port || (protocol && protocol != layout.protocol))
            continue;
        *queue = port_filter >> 29;
        return true;
    }
    return false;
}

// The first stage that matches decides: Ethertype filters, then port filters, then the one mode
// chosen in 0x5818. Whatever a stage doesn't settle keeps the default queue.
GbeRss::Decision GbeRss::Classify(const Frame &frame, u32 default_queue) const
{
    Decision decision;
    decision.queue = default_queue;
    if (!registers_ || frame.size() < 14)
        return decision;
    // The Ethertype behind any VLAN tags.
    size_t at = 12;
    // Two bytes past the tag must exist before it is skipped, so the Ethertype read below stays in
    // bounds. A tagged frame of 16 bytes therefore keeps type 0x8100.
    while (at + 6 <= frame.size() && frame[at] == 0x81 && frame[at + 1] == 0x00)
        at += 4;
    const u16 type = (u16)(frame[at] << 8 | frame[at + 1]);
    for (u32 i = 0; i < kEthertypeFilters; i++) {
        const u32 filter = registers_->Peek(kEthertypeFilter + 4 * i);
        if (!(filter & kFilterEnable) || (filter & 0xFFFFu) != type)
            continue;
        // Without queue enable the frame keeps the default queue, yet the match still ends
        // classification, so such a frame is never hashed.
        if (filter & kFilterQueueEnable)
            decision.queue = (filter >> 16) & 0xFu;
        decision.stamp = (filter & kFilterStamp) != 0;
        decision.filter = (int)i;
        return decision;
    }
    if (TupleQueue(frame, &decision.queue))
        return decision;
    const u32 mrqc = registers_->Peek(kMultipleQueues);
    if ((mrqc & 0x7u) == kVmdqEnabled) {
        PoolQueue(frame, &decision.queue);
        return decision;
    }
    if ((mrqc & 0x7u) == kClassesEnabled) {
        ClassQueue(frame, &decision.queue);
        return decision;
    }
    if ((mrqc & 0x7u) != kRssEnabled)
        return decision;
    const FrameLayout layout = ReadLayout(frame);
    const bool v6 = layout.ip_version == 6;
    const u32 address_bytes = v6 ? 16 : 4;
    const u32 address_at = layout.ip_offset + (v6 ? 8 : 12);
    if ((layout.ip_version != 4 && !v6) || address_at + 2 * address_bytes > frame.size())
        return decision;
    // Both addresses, then both ports for TCP when its hash is on.
    u8 input[36];
    size_t length = 0;
    for (u32 i = 0; i < 2 * address_bytes; i++)
        input[length++] = frame[address_at + i];
    // When the TCP hash is off, a TCP frame can still be hashed over its addresses alone: with
    // only bit 17 set, an IPv4 TCP frame gets type 2 and 8 input bytes instead of 12.
    const bool tcp = layout.protocol == 6 && layout.valid && (mrqc & (v6 ? kHashTcpIpv6 : kHashTcpIpv4));
    if (tcp) {
        for (u32 i = 0; i < 4; i++)
            input[length++] = frame[layout.l4_offset + i];
        decision.type = v6 ? kTypeTcpIpv6 : kTypeTcpIpv4;
    } else if (mrqc & (v6 ? kHashIpv6 : kHashIpv4)) {
        decision.type = v6 ? kTypeIpv6 : kTypeIpv4;
    } else {
        return decision;
    }
    u8 key[40];
    for (u32 i = 0; i < 10; i++) {
        const u32 word = registers_->Peek(kRssKey + 4 * i);
        for (u32 b = 0; b < 4; b++)
            key[4 * i + b] = (u8)(word >> (8 * b));
    }
    decision.hashed = true;
    decision.hash = Hash(key, input, length);
    // A hash ending in 0x46 gives index 70: the word at 0x5C44, shifted right by 16 to reach its
    // byte 2.
    const u32 index = decision.hash & 0x7Fu;
    decision.queue = (registers_->Peek(kRedirectionTable + (index & ~3u)) >> (8 * (index & 3u))) & 0xFu;
    return decision;
}

} // namespace zkt::sim
