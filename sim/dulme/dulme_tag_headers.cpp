// The simulated 10-gigabit port's reading of a received frame's CTS layer-2
// or SIA header.
#include "sim/dulme/dulme_tag_headers.h"

namespace zkt::sim {

namespace {

constexpr u32 kTagHeaderEnabled = 0x80000000u;
constexpr u16 kTagVlanType = 0x8100, kTagIpv4Type = 0x0800, kTagIpv6Type = 0x86DD, kTagSiaType = 0x8847;
constexpr u32 kTagSiaLabel = 0x00008848u;
constexpr u8 kTagGre = 47;

u32 TagField(u32 word, u32 shift, u32 mask)
{
    return word >> shift & mask;
}

u16 TagAt16(const Frame &f, size_t at)
{
    return at + 2 <= f.size() ? (u16)(f[at] << 8 | f[at + 1]) : 0;
}

u32 TagAt32(const Frame &f, size_t at)
{
    return (u32)TagAt16(f, at) << 16 | TagAt16(f, at + 2);
}

// Where the SIA header's payload begins (0: not an SIA header) and its next
// protocol.
size_t TagSiaBody(const DulmeTagSettings &s, const Frame &f, size_t at, u16 *next)
{
    const u16 type = TagAt16(f, at);
    size_t from = at + 2;
    if (TagField(s.sia_header, 16, 1)) {
        const size_t copy = type == kTagIpv6Type ? 40 : 20;
        const size_t protocol = type == kTagIpv6Type ? from + 6 : from + 9;
        if ((type != kTagIpv4Type && type != kTagIpv6Type) || protocol >= f.size() || f[protocol] != kTagGre ||
            TagAt32(f, from + copy) != kTagSiaLabel)
            return 0;
        from += copy + 4;
    } else if (type != kTagSiaType) {
        return 0;
    }
    from += 2 * TagField(s.sia_header, 18, 0x1F);
    if (!TagField(s.sia_header, 17, 1)) {
        *next = TagAt16(f, from);
        return from + 2;
    }
    // No next-protocol value: the IP version says it.
    if (from >= f.size())
        return 0;
    *next = f[from] >> 4 == 6 ? kTagIpv6Type : kTagIpv4Type;
    return from;
}

} // namespace

bool UntagFrame(const DulmeTagSettings &s, const Frame &f, Frame *plain)
{
    size_t at = 12;
    while (TagAt16(f, at) == kTagVlanType)
        at += 4;
    if (at + 2 > f.size())
        return false;
    u16 next = 0;
    size_t body = 0;
    if ((s.cts_l2_control & kTagHeaderEnabled) && TagAt16(f, at) == (u16)s.cts_l2_control) {
        const size_t protocol = at + 2 + 2 * TagField(s.cts_l2_header, 18, 0x1F);
        next = TagAt16(f, protocol);
        body = protocol + 2;
    } else if (s.sia_control & kTagHeaderEnabled) {
        body = TagSiaBody(s, f, at, &next);
    }
    if (body == 0 || body > f.size() || (next != kTagIpv4Type && next != kTagIpv6Type))
        return false;
    plain->assign(f.begin(), f.begin() + (long)at);
    plain->push_back((u8)(next >> 8));
    plain->push_back((u8)next);
    plain->insert(plain->end(), f.begin() + (long)body, f.end());
    return true;
}

} // namespace zkt::sim
