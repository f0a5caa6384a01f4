// The simulated gigabit port's Ethertype filters and receive-side scaling.
#include "sim/gigabit/gbe_rss.h"

namespace zkt::sim {

namespace {

constexpr u32 kMultipleQueues = 0x5818;
constexpr u32 kRedirectionTable = 0x5C00;
constexpr u32 kRssKey = 0x5C80;
constexpr u32 kEthertypeFilter = 0x5CB0;
constexpr u32 kFilterEnable = 1u << 31;
constexpr u32 kFilterStamp = 1u << 30;
constexpr u32 kFilterQueueEnable = 1u << 26;
constexpr u32 kRssEnabled = 0x2u;
constexpr u32 kHashTcpIpv4 = 1u << 16;
constexpr u32 kHashIpv4 = 1u << 17;

} // namespace

u32 GbeRss::Hash(const u8 *key, const u8 *input, size_t length)
{
    // The key window: the 32 key bits starting at the input bit being hashed.
    u32 result = 0;
    u32 window = (u32)key[0] << 24 | (u32)key[1] << 16 | (u32)key[2] << 8 | key[3];
    for (size_t i = 0; i < length; i++) {
        const u8 next = i + 4 < 40 ? key[i + 4] : 0;
        for (int bit = 7; bit >= 0; bit--) {
            if (input[i] & (1u << bit))
                result ^= window;
            window = window << 1 | ((next >> bit) & 1u);
        }
    }
    return result;
}

GbeRss::Decision GbeRss::Classify(const Frame &frame, u32 default_queue) const
{
    Decision decision;
    decision.queue = default_queue;
    if (!registers_ || frame.size() < 14)
        return decision;
    // The Ethertype behind any VLAN tags.
    size_t at = 12;
    while (at + 6 <= frame.size() && frame[at] == 0x81 && frame[at + 1] == 0x00)
        at += 4;
    const u16 type = (u16)(frame[at] << 8 | frame[at + 1]);
    for (u32 i = 0; i < kEthertypeFilters; i++) {
        const u32 filter = registers_->Peek(kEthertypeFilter + 4 * i);
        if (!(filter & kFilterEnable) || (filter & 0xFFFFu) != type)
            continue;
        if (filter & kFilterQueueEnable)
            decision.queue = (filter >> 16) & 0xFu;
        decision.stamp = (filter & kFilterStamp) != 0;
        decision.filter = (int)i;
        return decision;
    }
    const u32 mrqc = registers_->Peek(kMultipleQueues);
    if ((mrqc & 0x7u) != kRssEnabled)
        return decision;
    const FrameLayout layout = ReadLayout(frame);
    if (layout.ip_version != 4 || layout.ip_offset + 20 > frame.size())
        return decision;
    u8 input[12];
    size_t length = 0;
    for (u32 i = 0; i < 8; i++)
        input[length++] = frame[layout.ip_offset + 12 + i];
    if (layout.protocol == 6 && layout.valid && (mrqc & kHashTcpIpv4)) {
        for (u32 i = 0; i < 4; i++)
            input[length++] = frame[layout.l4_offset + i];
    } else if (!(mrqc & kHashIpv4)) {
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
    const u32 index = decision.hash & 0x7Fu;
    decision.queue = (registers_->Peek(kRedirectionTable + (index & ~3u)) >> (8 * (index & 3u))) & 0xFu;
    return decision;
}

} // namespace zkt::sim
