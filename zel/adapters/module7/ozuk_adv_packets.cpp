// The protocol types of advanced rules and the eight sample packets, built
// once from the bytes that differ from zero.
#include "ozuk_adv_packets.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace {

ozuk_protocol_info Info(u8 id, std::initializer_list<u8> offsets, u8 sample_words)
{
    ozuk_protocol_info info = {id, (u8)offsets.size(), {}, sample_words};
    u8 i = 0;
    for (u8 off : offsets)
        info.offsets[i++] = off;
    return info;
}

ozuk_protocol_info Stepped(u8 id, u8 last, u8 sample_words)
{
    ozuk_protocol_info info = {id, 0, {}, sample_words};
    for (u8 off = 0; off <= last; off = (u8)(off + 2))
        info.offsets[info.word_count++] = off;
    return info;
}

const std::array<ozuk_protocol_info, OZUK_PROTOCOL_LAST> &Protocols()
{
    static const std::array<ozuk_protocol_info, OZUK_PROTOCOL_LAST> kProtocols = {
        Info(1, {0, 2, 4, 6, 8, 10, 12}, 6), Info(4, {0, 2, 4, 6, 8, 10, 12}, 6), Info(9, {0}, 1),
        Stepped(32, 18, 10),                 Stepped(33, 18, 10),                 Stepped(40, 38, 20),
        Stepped(41, 38, 20),                 Info(49, {0, 2}, 4),                 Info(52, {0, 2}, 4),
        Info(53, {0, 2}, 4),                 Info(96, {0, 2}, 6),                 Info(52, {8, 10, 12, 14}, 4),
        Info(52, {8, 10, 12, 14}, 4),        Info(52, {8, 10, 12, 14}, 4),        Info(64, {0, 2, 4, 6}, 4),
    };
    return kProtocols;
}

struct Fragment {
    u16 at;
    std::vector<u8> bytes;
};

struct Sample {
    std::vector<u8> bytes;
    std::vector<ozuk_sample_offset> offsets;
};

Sample Build(u16 length, const std::vector<Fragment> &fragments, std::vector<ozuk_sample_offset> offsets)
{
    Sample s = {std::vector<u8>(length, 0), std::move(offsets)};
    for (const Fragment &f : fragments)
        for (size_t i = 0; i < f.bytes.size(); i++)
            s.bytes[f.at + i] = f.bytes[i];
    return s;
}

const std::vector<Fragment> kGreOuter = {
    {12, {0x08, 0x00}},
    {14, {0x45, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2F}},
    {34, {0x80, 0x00, 0x65, 0x58}},
    {54, {0x08, 0x00}},
};

std::vector<Fragment> With(std::vector<Fragment> base, std::initializer_list<Fragment> more)
{
    base.insert(base.end(), more);
    return base;
}

// The offsets of the GRE and UDP tunnel samples, ending with the inner
// transport header's type.
std::vector<ozuk_sample_offset> GreOffsets(u32 inner_l4)
{
    return {{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV4_OFOS, 14}, {OZUK_NVGRE, 34},
            {OZUK_MAC_IL, 42},  {OZUK_IPV4_IL, 56},  {inner_l4, 76}};
}
std::vector<ozuk_sample_offset> TunnelOffsets(u32 inner_l4)
{
    return {{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV4_OFOS, 14}, {OZUK_UDP_OF, 34},
            {OZUK_VXLAN, 42},   {OZUK_GENEVE, 42},   {OZUK_VXLAN_GPE, 42}, {OZUK_MAC_IL, 50},
            {OZUK_IPV4_IL, 64}, {inner_l4, 84}};
}

const std::array<Sample, OZUK_SAMPLE_COUNT> &Samples()
{
    using O = std::vector<ozuk_sample_offset>;
    static const std::array<Sample, OZUK_SAMPLE_COUNT> kSamples = {
        Build(44, {{12, {0x08, 0x00}}, {14, {0x45, 0x00, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11}}, {38, {0x00, 0x08}}},
              O{{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV4_OFOS, 14}, {OZUK_UDP_ILOS, 34}}),
        Build(56, {{12, {0x08, 0x00}}, {14, {0x45, 0x00, 0x00, 0x28, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06}}, {46, {0x50, 0x00}}},
              O{{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV4_OFOS, 14}, {OZUK_TCP_IL, 34}}),
        Build(64, {{12, {0x86, 0xDD}}, {14, {0x60, 0x00, 0x00, 0x00, 0x00, 0x08, 0x11, 0x00}}, {58, {0x00, 0x08}}},
              O{{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV6_OFOS, 14}, {OZUK_UDP_ILOS, 54}}),
        Build(76, {{12, {0x86, 0xDD}}, {14, {0x60, 0x00, 0x00, 0x00, 0x00, 0x14, 0x06, 0x00}}, {66, {0x50, 0x00}}},
              O{{OZUK_MAC_OFOS, 0}, {OZUK_ETYPE_OL, 12}, {OZUK_IPV6_OFOS, 14}, {OZUK_TCP_IL, 54}}),
        Build(84,
              With(kGreOuter,
                   {{56, {0x45, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11}}, {80, {0x00, 0x08}}}),
              GreOffsets(OZUK_UDP_ILOS)),
        Build(96,
              With(kGreOuter,
                   {{56, {0x45, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}},
                    {88, {0x50, 0x02, 0x20, 0x00}}}),
              GreOffsets(OZUK_TCP_IL)),
        Build(92,
              {{12, {0x08, 0x00}},
               {14, {0x45, 0x00, 0x00, 0x4E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11}},
               {36, {0x12, 0xB5, 0x00, 0x3A}},
               {44, {0x65, 0x58}},
               {62, {0x08, 0x00}},
               {64, {0x45, 0x00, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11}},
               {88, {0x00, 0x08}}},
              TunnelOffsets(OZUK_UDP_ILOS)),
        Build(104,
              {{12, {0x08, 0x00}},
               {14, {0x45, 0x00, 0x00, 0x5A, 0x00, 0x01, 0x00, 0x00, 0x40, 0x11}},
               {36, {0x12, 0xB5, 0x00, 0x46}},
               {44, {0x65, 0x58}},
               {62, {0x08, 0x00}},
               {64, {0x45, 0x00, 0x00, 0x28, 0x00, 0x01, 0x00, 0x00, 0x40, 0x06}},
               {96, {0x50, 0x02, 0x20, 0x00}}},
              TunnelOffsets(OZUK_TCP_IL)),
    };
    return kSamples;
}

bool HasType(const ozuk_adv_lookup *lookups, u16 count, u32 type)
{
    for (u16 i = 0; lookups && i < count; i++)
        if (lookups[i].type == type)
            return true;
    return false;
}

} // namespace

const ozuk_protocol_info *ozuk_protocol_of(u32 type)
{
    return type < OZUK_PROTOCOL_LAST ? &Protocols()[type] : nullptr;
}

const ozuk_sample_packet *ozuk_sample_packet_of(u32 id)
{
    static std::array<ozuk_sample_packet, OZUK_SAMPLE_COUNT> packets = [] {
        std::array<ozuk_sample_packet, OZUK_SAMPLE_COUNT> views = {};
        for (u32 i = 0; i < OZUK_SAMPLE_COUNT; i++) {
            const Sample &s = Samples()[i];
            views[i] = {s.bytes.data(), (u16)s.bytes.size(), s.offsets.data(), (u8)s.offsets.size()};
        }
        return views;
    }();
    return id < OZUK_SAMPLE_COUNT ? &packets[id] : nullptr;
}

u32 ozuk_choose_sample(u32 tunnel_kind, const ozuk_adv_lookup *lookups, u16 count)
{
    const bool tcp = HasType(lookups, count, OZUK_TCP_IL);
    switch (tunnel_kind) {
    case 5:
        return tcp ? OZUK_SAMPLE_GRE_TCP : OZUK_SAMPLE_GRE_UDP;
    case 2:
    case 3:
    case 4:
    case 6:
        return tcp ? OZUK_SAMPLE_UDP_TUN_TCP : OZUK_SAMPLE_UDP_TUN_UDP;
    case 7:
        return OZUK_SAMPLE_GRE_UDP;
    default:
        break;
    }
    const bool ipv6 = HasType(lookups, count, OZUK_IPV6_OFOS);
    if (HasType(lookups, count, OZUK_UDP_ILOS))
        return ipv6 ? OZUK_SAMPLE_UDP_IPV6 : OZUK_SAMPLE_UDP;
    return ipv6 ? OZUK_SAMPLE_TCP_IPV6 : OZUK_SAMPLE_TCP;
}
