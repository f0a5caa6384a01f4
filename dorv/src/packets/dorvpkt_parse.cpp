// Header-offset parsers: on packets being built (headers still in host
// order) they find the layer-3, layer-4 and inner-frame offsets; on packets
// as they are on the wire they classify layer 2, walk nested IP, extension,
// AH and ESP headers, and find where the data begins with the chain of
// header kinds passed. Walks on the wire never read at or past the length
// they are given and stop on nesting deeper than a packet can sensibly hold.
#include "dorvpkt_internal.h"

namespace {

using namespace dorv::pkt;

constexpr u32 kMostNesting = 8;
constexpr u32 kMostExtensions = 16;

bool IsIpv6Extension(u32 value) { return value == 0 || value == 43 || value == 44 || value == 51 || value == 60; }

struct Layer2 {
    u32 kind;
    u16 l3;
    u16 extra;
};

Layer2 ClassifyNetwork(const u8 *p, u32 length)
{
    if (!p || length < 14)
        return {0, 0, 0};
    const u16 e = GetBe16(p + 12);
    if (e <= 1500) {
        if (length >= 17 && p[14] == 0xAA && p[15] == 0xAA && p[16] == 0x03)
            return {DORV_HDR_SNAP, 22, 0};
        return {DORV_HDR_8023, 14, 0};
    }
    if (e == 0x0800 || e == 0x86DD)
        return {DORV_HDR_ETHII, 14, 0};
    if (e == 0x8887)
        return {DORV_HDR_DIAGNOSTIC, 48, 0};
    if (e == 0x88F7)
        return {DORV_HDR_PTPV2, 48, 14};
    if (length < 18)
        return {DORV_HDR_VLAN_ETHII, 18, 4};
    const u16 inner = GetBe16(p + 16);
    if (inner > 1500) {
        if (inner == 0x88F7)
            return {DORV_HDR_VLAN_PTPV2, 52, 18};
        if (inner == 0x8906)
            return {DORV_HDR_FCOE_LONG, 64, 0};
        return {DORV_HDR_VLAN_ETHII, 18, 4};
    }
    if (length >= 19 && p[18] == 0xAA)
        return {DORV_HDR_VLAN_SNAP, 26, 4};
    return {DORV_HDR_VLAN_ETHII, 18, 0};
}

// IPv6 header length with its extension headers (8-octet units; AH in
// 4-octet units), and the first header that is not an extension.
u16 Ipv6Length(const u8 *p, u32 length, u32 at, u32 *next)
{
    u32 value = p[at + 6];
    u32 total = 40;
    for (u32 i = 0; i < kMostExtensions && IsIpv6Extension(value) && at + total + 2 <= length; i++) {
        const u8 *header = p + at + total;
        const u32 size = Ipv6ExtensionSize(value, header[1]);
        value = header[0];
        total += size;
    }
    if (next)
        *next = value;
    return static_cast<u16>(total);
}

void Append(u64 *chain, u32 kind)
{
    if (chain)
        *chain = *chain << 8 | (kind & 0xFF);
}

// Walks from the IP header at `at` to the layer-4 header; host selects the
// field layout of IPv4 headers being built, where protocol 50 announces the
// CTS layer-3 header of `cts_l3` bytes (0 without one) rather than ESP.
u16 WalkToLayer4(const u8 *p, u32 length, u32 at, u32 version, bool host, u32 *l4_kind, u64 *chain,
                 u32 cts_l3 = 0)
{
    u32 kind = 0;
    for (u32 depth = 0; depth < kMostNesting; depth++) {
        u32 protocol;
        if (version == 4) {
            if (at + 20 > length)
                break;
            const u32 ihl = host ? Ipv4Ihl(p + at) : p[at] & 0xFu;
            protocol = host ? Ipv4Protocol(p + at) : p[at + 9];
            if (ihl < 5)
                break;
            at += ihl * 4;
        } else {
            if (at + 40 > length)
                break;
            at += Ipv6Length(p, length, at, &protocol);
        }
        switch (protocol) {
        case 4:
            version = 4;
            continue;
        case 41:
            version = 6;
            continue;
        case 6:
        case 17:
        case 132:
            kind = protocol == 6 ? 36 : protocol == 17 ? 37 : 38;
            break;
        case 50:
            kind = 36;
            at += host ? cts_l3 : 16;
            break;
        case 51:
            kind = 36;
            at += 36;
            break;
        case 59:
        case 253:
        case 254:
            kind = 0;
            break;
        default:
            if (l4_kind)
                *l4_kind = 0;
            return static_cast<u16>(at < length ? at : length);
        }
        Append(chain, kind);
        break;
    }
    if (l4_kind)
        *l4_kind = kind;
    return static_cast<u16>(at < length ? at : length);
}

u16 NetworkL4(const u8 *packet, u32 length, u32 version, u32 *l4_kind, u64 *chain)
{
    const Layer2 l2 = ClassifyNetwork(packet, length);
    if (l4_kind)
        *l4_kind = 0;
    if (l2.l3 >= length || (packet[l2.l3] >> 4) != version)
        return l2.l3;
    return WalkToLayer4(packet, length, l2.l3, version, false, l4_kind, chain);
}

} // namespace

u16 _DorvGetLayer3HeaderOffset(const u8 *packet)
{
    if (!packet)
        return 0;
    const u16 e = Get16(packet + 12);
    if (e <= 1500)
        return packet[14] == 0xAA ? 22 : 14;
    if (e == 0x0800 || e == 0x86DD)
        return 14;
    if (e == 0x88F7)
        return 48;
    const u16 inner = Get16(packet + 16);
    if (inner == 0x88F7)
        return 52;
    if (inner == 0x8906)
        return 64;
    if (inner > 1500)
        return 18;
    return packet[18] == 0xAA ? 26 : 18;
}

u16 _DorvGetLayer4HeaderOffsetIpV4(_ADAPTER_NODE *node, const u8 *packet, u32 *l4_kind)
{
    if (!packet)
        return 0;
    return HostLayer4Offset(node, packet, StackLayer3Offset(node, packet), 4, l4_kind);
}

u16 _DorvGetLayer4HeaderOffsetIpV6(_ADAPTER_NODE *node, const u8 *packet, u32 *l4_kind)
{
    if (!packet)
        return 0;
    return HostLayer4Offset(node, packet, StackLayer3Offset(node, packet), 6, l4_kind);
}

u16 dorv::pkt::HostLayer4Offset(_ADAPTER_NODE *node, const u8 *packet, u32 l3, u32 version, u32 *l4_kind)
{
    return WalkToLayer4(packet, DORV_PACKET_BUFFER_BYTES, l3, version, true, l4_kind, nullptr,
                        _DorvGetCtsSiaHeaderLength(node, 0x20000000u));
}

u16 _DorvFindInnerFrameOffset(const u8 *packet)
{
    if (!packet)
        return 0;
    const u16 l3 = _DorvGetLayer3HeaderOffset(packet);
    if (HostIpVersion(packet + l3) != 4)
        return 0;
    const u32 l4 = l3 + Ipv4Ihl(packet + l3) * 4;
    const u32 protocol = Ipv4Protocol(packet + l3);
    if (protocol == 47)
        return static_cast<u16>(l4 + 8);
    if (protocol == 17 && packet[l4 + 8] == 0x08)
        return static_cast<u16>(l4 + 16);
    return 0;
}

u32 _DorvFindLayer3Version(const u8 *packet, u32 length, u8 host_order)
{
    if (!packet)
        return 0;
    if (host_order == 1)
        return HostIpVersion(packet + _DorvGetLayer3HeaderOffset(packet));
    const Layer2 l2 = ClassifyNetwork(packet, length);
    if (l2.l3 >= length)
        return 0;
    const u32 version = packet[l2.l3] >> 4;
    return version == 4 || version == 6 ? version : 0;
}

u16 _DorvGetL3HeaderOffsetInNwByteOrderedPacket(const u8 *packet, u32 length, u32 *kind)
{
    const Layer2 l2 = ClassifyNetwork(packet, length);
    if (kind)
        *kind = l2.kind;
    return l2.l3;
}

u16 _DorvGetL2HeaderOffsetInNwByteOrderedPacket(const u8 *packet, u32 length, u32 *kind)
{
    const Layer2 l2 = ClassifyNetwork(packet, length);
    if (kind)
        *kind = l2.kind;
    return l2.extra;
}

u8 _DorvIsLayer3HeaderPresentInNwByteOrderedPacket(const u8 *packet, u32 length, u16 *l3_offset, u32 *l4_protocol,
                                                   u16 *l4_offset, u16 *l3_length, u32 *l2_kind, u32 *ip_kind)
{
    const Layer2 l2 = ClassifyNetwork(packet, length);
    u32 version = 0, protocol = 0, ip = 0;
    u16 header = 0;
    if (l2.l3 >= 2 && l2.l3 < length) {
        version = packet[l2.l3] >> 4;
        if (version == 6 && l2.l3 + 40u <= length) {
            ip = DORV_HDR_IPV6;
            header = Ipv6Length(packet, length, l2.l3, &protocol);
        } else if (version == 4 && l2.l3 + 20u <= length) {
            ip = DORV_HDR_IPV4;
            protocol = packet[l2.l3 + 9];
            header = static_cast<u16>((packet[l2.l3] & 0xF) * 4);
        } else {
            version = 0;
        }
    }
    const u16 announced = l2.l3 >= 2 && l2.l3 <= length ? GetBe16(packet + l2.l3 - 2) : 0;
    bool present = ip != 0;
    if (l2.kind == DORV_HDR_DIAGNOSTIC || (l2.kind == DORV_HDR_FCOE_LONG && !(version == 4 && announced == 0x0800)))
        present = false;
    // An 802.3 frame without SNAP, tagged or not, carries no IP packet
    // whatever its first LLC byte looks like.
    if (l2.kind == DORV_HDR_8023 || (l2.kind == DORV_HDR_VLAN_ETHII && l2.extra == 0))
        present = false;
    if (l3_offset)
        *l3_offset = l2.l3;
    if (l4_protocol)
        *l4_protocol = protocol;
    if (l3_length)
        *l3_length = header;
    if (l2_kind)
        *l2_kind = l2.kind;
    if (ip_kind)
        *ip_kind = ip;
    if (l4_offset)
        *l4_offset = static_cast<u16>(present && version == 4 ? l2.l3 + header : l2.l3);
    return present ? 1 : 0;
}

u16 _DorvGetL4HeaderOffsetIpV4InNwByteOrderedPacket(const u8 *packet, u32 length, u32 *l4_kind, u64 *chain)
{
    return NetworkL4(packet, length, 4, l4_kind, chain);
}

u16 _DorvGetL4HeaderOffsetIpV6InNwByteOrderedPacket(const u8 *packet, u32 length, u32 *l4_kind, u64 *chain)
{
    return NetworkL4(packet, length, 6, l4_kind, chain);
}

u16 _DorvGetIpv6HdrLengthWithExtensionsFromPacket(const u8 *packet, u32 length, u16 ipv6_offset, u32 *next_header)
{
    if (!packet || ipv6_offset + 40u > length)
        return 0;
    return Ipv6Length(packet, length, ipv6_offset, next_header);
}

u16 _DorvGetSctpHdrLenWithChunksFromPacket(const u8 *packet, u32 packet_length, u16 sctp_offset)
{
    if (!packet)
        return 0;
    u32 at = sctp_offset + 12u;
    bool first = true;
    while (at + 4 <= packet_length) {
        const u8 type = packet[at];
        const u32 chunk = GetBe16(packet + at + 2);
        if (chunk < 4 || (!first && !(type < 16 || type > 253)))
            break;
        at += (chunk + 3) & ~3u;
        first = false;
    }
    return static_cast<u16>((at < packet_length ? at : packet_length) - sctp_offset);
}

u16 _DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(const u8 *packet, u32 length, u16 offset, u32 l4_kind,
                                                 u32 *nfs_kind)
{
    if (nfs_kind)
        *nfs_kind = 0;
    if (!packet || (l4_kind != DORV_HDR_TCP && l4_kind != DORV_HDR_UDP))
        return offset;
    const u32 rpc = offset + (l4_kind == DORV_HDR_TCP ? 4u : 0u);
    if (rpc + 36 > length)
        return offset;
    // Lengths read from the packet are summed in 64 bits: a length near
    // 2^32 must not wrap the bound checks below.
    u64 end = 0;
    u32 kind = 0;
    switch (GetBe32(packet + rpc + 4)) {
    case 1: // READ response: verifier, then the READ result
        kind = DORV_HDR_NFS_READ;
        end = u64{rpc} + GetBe32(packet + rpc + 16) + 32;
        break;
    case 2: { // WRITE request: credential and verifier, then the arguments
        kind = DORV_HDR_NFS_WRITE;
        const u64 credential = GetBe32(packet + rpc + 28);
        if (rpc + 40 + credential > length)
            return offset;
        end = rpc + 52 + credential + GetBe32(packet + rpc + 36 + credential);
        break;
    }
    default:
        return offset;
    }
    if (end > length)
        return offset;
    if (nfs_kind)
        *nfs_kind = kind;
    return static_cast<u16>(end);
}

u16 _DorvFindDataOffsetInNwByteOrderedPacket(const u8 *packet, u32 packet_length, u64 *chain)
{
    u16 l3 = 0, l4 = 0, l3_length = 0;
    u32 protocol = 0, l2_kind = 0, ip_kind = 0;
    u64 kinds = 0;
    const u8 present = _DorvIsLayer3HeaderPresentInNwByteOrderedPacket(packet, packet_length, &l3, &protocol, &l4,
                                                                       &l3_length, &l2_kind, &ip_kind);
    u32 data = l3;
    if (!present) {
        kinds = l2_kind;
    } else {
        kinds = static_cast<u64>(l2_kind) << 8 | ip_kind;
        if (protocol == 253 || protocol == 254) {
            data = l3 + l3_length;
        } else {
            u32 l4_kind = 0;
            l4 = WalkToLayer4(packet, packet_length, l3, ip_kind == DORV_HDR_IPV4 ? 4 : 6, false, &l4_kind, &kinds);
            data = l4;
            if (l4_kind == DORV_HDR_UDP && l4 + 8u <= packet_length)
                data = l4 + 8u;
            else if (l4_kind == DORV_HDR_TCP && l4 + 20u <= packet_length)
                data = l4 + (packet[l4 + 12] >> 4) * 4u;
            else if (l4_kind == DORV_HDR_SCTP)
                data = l4 + _DorvGetSctpHdrLenWithChunksFromPacket(packet, packet_length, l4);
            if ((l4_kind == DORV_HDR_UDP || l4_kind == DORV_HDR_TCP) && l4 + 4u <= packet_length &&
                (GetBe16(packet + l4) == 2049 || GetBe16(packet + l4 + 2) == 2049)) {
                u32 nfs = 0;
                data = _DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(packet, packet_length, static_cast<u16>(data),
                                                                    l4_kind, &nfs);
                if (nfs)
                    Append(&kinds, nfs);
            }
        }
    }
    if (chain)
        *chain = kinds;
    return static_cast<u16>(data < packet_length ? data : packet_length);
}
