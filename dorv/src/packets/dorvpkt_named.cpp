// The packet builder's operations by header kind, for callers that build or
// check packets themselves: the byte-order conversions of each header kind,
// the 802.3 LLC header, the ICMPv4 echo writer and checksum, the SCTP chunk
// builders (INIT, SHUTDOWN COMPLETE, a payload DATA chunk, the PAD chunk)
// and the SCTP checksum of a built packet. The stack build itself reaches
// the same tables through the shared writers.
#include <cstdlib>

#include "dorvpkt_internal.h"

using namespace dorv::pkt;

namespace {

constexpr u8 kIcmpEcho = 8;
constexpr u8 kSctpPadChunk = 132;
constexpr u32 kNamedSmallestFrame = 64;

// The diagnostic frame's own fields: the EtherType and the two counters.
constexpr SwapField kNormalPacket[] = {{12, 2}, {36, 4}, {40, 4}};

void Turn(void *header, u32 kind)
{
    if (header)
        SwapFields(static_cast<u8 *>(header), SwapFieldsOf(kind));
}

// The first entry of a kind in the node's stack, with its index.
_DORV_PROTOCOL_INFO *FirstEntry(_DORV_PACKET_INFO *info, u32 kind, u32 *index)
{
    for (u32 i = 0; info && i < DORV_MAX_PROTOCOL_ENTRIES && info->ProtocolInfo[i].HeaderType; i++) {
        if (info->ProtocolInfo[i].HeaderType == kind) {
            *index = i;
            return &info->ProtocolInfo[i];
        }
    }
    return nullptr;
}

// ICMPv4 checksum of a host-order packet: the 8 header bytes (checksum
// field zero) and the data up to `end`.
u16 IcmpChecksum(const u8 *packet, u16 *position, u32 end)
{
    const u16 l3 = _DorvGetLayer3HeaderOffset(packet);
    if (HostIpVersion(packet + l3) != 4)
        return 0;
    const u32 l4 = l3 + Ipv4Ihl(packet + l3) * 4;
    if (position)
        *position = static_cast<u16>(l4 + 2);
    u8 header[8];
    std::memcpy(header, packet + l4, 8);
    SwapFields(header, SwapFieldsOf(DORV_HDR_ICMPV4));
    PutBe16(header + 2, 0);
    const u32 sum = InternetSum(header, 8, end > l4 + 8 ? InternetSum(packet + l4 + 8, end - l4 - 8) : 0);
    return static_cast<u16>(~FoldSum(sum));
}

} // namespace

// ---- Byte-order conversions (the same operation both ways) ----

#define DORV_ARRANGE_PAIR(name, kind)                                                                                  \
    void _DorvArrange##name##InNetworkByteOrder(void *header) { Turn(header, kind); }                                 \
    void _DorvArrange##name##InHostByteOrder(void *header) { Turn(header, kind); }

DORV_ARRANGE_PAIR(EthIIHeader, DORV_HDR_ETHII)
DORV_ARRANGE_PAIR(Eth8023Header, DORV_HDR_8023_RAW)
DORV_ARRANGE_PAIR(Eth8023LlcHeader, DORV_HDR_8023_LLC)
DORV_ARRANGE_PAIR(Eth8023SnapHeader, DORV_HDR_SNAP)
DORV_ARRANGE_PAIR(VLanTaggedEthIIHeader, DORV_HDR_VLAN_ETHII)
DORV_ARRANGE_PAIR(VLanTaggedEthSnapHeader, DORV_HDR_VLAN_SNAP)
DORV_ARRANGE_PAIR(IpV4Header, DORV_HDR_IPV4)
DORV_ARRANGE_PAIR(IpV6Header, DORV_HDR_IPV6)
DORV_ARRANGE_PAIR(IcmpV4EchoHeader, DORV_HDR_ICMPV4)
DORV_ARRANGE_PAIR(TcpHeader, DORV_HDR_TCP)
DORV_ARRANGE_PAIR(UdpHeader, DORV_HDR_UDP)
DORV_ARRANGE_PAIR(SctpHeader, DORV_HDR_SCTP)
DORV_ARRANGE_PAIR(GreHeader, DORV_HDR_GRE)
DORV_ARRANGE_PAIR(VxlanHeader, DORV_HDR_VXLAN)
DORV_ARRANGE_PAIR(PtpV2MessageHeader, DORV_HDR_PTPV2)
DORV_ARRANGE_PAIR(IpSecAhHeader, DORV_HDR_AH)
DORV_ARRANGE_PAIR(IpSecEspHeader, DORV_HDR_ESP)

#undef DORV_ARRANGE_PAIR

void _DorvArrangeNormalPacketHeaderInNetworkByteOrder(void *packet)
{
    if (packet)
        SwapFields(static_cast<u8 *>(packet), kNormalPacket);
}

void _DorvArrangeNormalPacketHeaderInHostByteOrder(void *packet)
{
    _DorvArrangeNormalPacketHeaderInNetworkByteOrder(packet);
}

// RPC messages: the call's words up to the credential length, the verifier
// length behind the credential; the reply's words up to the verifier length
// and the accept status behind the verifier. The opaque lengths are read
// where they are host values (before the swap going out, after it coming
// in).
namespace {

void TurnRpc(u8 *rpc, bool request, bool to_network)
{
    const u32 length_at = request ? 20 : 12;
    const u32 words = length_at / 4 + 1;
    u32 opaque = to_network ? Get32(rpc + length_at) : __builtin_bswap32(Get32(rpc + length_at));
    for (u32 i = 0; i < words; i++)
        Swap32At(rpc + 4 * i);
    Swap32At(rpc + length_at + 4 + opaque);
}

void TurnNfsArguments(u8 *packet, u32 rpc_offset, u32 rpc_length, bool write)
{
    if (!packet)
        return;
    u8 *at = packet + rpc_offset + rpc_length;
    if (write) {
        Swap64At(at);
        Swap64At(at + 8);
        Swap32At(at + 16);
        Swap32At(at + 20);
    } else {
        for (u32 i = 0; i < 3; i++)
            Swap32At(at + 4 * i);
    }
}

} // namespace

void _DorvArrangeRpcRequestHeaderInNetworkByteOrder(void *rpc) { if (rpc) TurnRpc(static_cast<u8 *>(rpc), true, true); }
void _DorvArrangeRpcRequestHeaderInHostByteOrder(void *rpc) { if (rpc) TurnRpc(static_cast<u8 *>(rpc), true, false); }
void _DorvArrangeRpcResponseHeaderInNetworkByteOrder(void *rpc) { if (rpc) TurnRpc(static_cast<u8 *>(rpc), false, true); }
void _DorvArrangeRpcResponseHeaderInHostByteOrder(void *rpc) { if (rpc) TurnRpc(static_cast<u8 *>(rpc), false, false); }

void _DorvArrangeNfsV4WriteRequestHeaderInNetworkByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length)
{
    TurnNfsArguments(packet, rpc_offset, rpc_length, true);
}
void _DorvArrangeNfsV4WriteRequestHeaderInHostByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length)
{
    TurnNfsArguments(packet, rpc_offset, rpc_length, true);
}
void _DorvArrangeNfsV4ReadResponseHeaderInNetworkByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length)
{
    TurnNfsArguments(packet, rpc_offset, rpc_length, false);
}
void _DorvArrangeNfsV4ReadResponseHeaderInHostByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length)
{
    TurnNfsArguments(packet, rpc_offset, rpc_length, false);
}

void _DorvArrangeCtsL3HeaderInNetworkByteOrder(_ADAPTER_NODE *node, void *header)
{
    if (!header)
        return;
    u32 tag = 0;
    _DorvGetCtsL3HeaderInfo(node ? node->AdapterHandle : nullptr, &tag, nullptr, nullptr);
    _DORV_PROTOCOL_INFO shape = {};
    shape.HeaderLength = 16 + 4 * (tag > 15 ? 0 : tag);
    SwapCtsL3(static_cast<u8 *>(header), shape);
}

// ---- Default entries of the tunnel and special-protocol kinds ----

#define DORV_DEFAULT_AT(name, kind)                                                                                    \
    void _DorvBuildDefault##name(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position)                       \
    {                                                                                                                  \
        if (entry) {                                                                                                   \
            ClearEntry(entry);                                                                                         \
            BuildDefaultSpecial(node, entry, kind, position);                                                          \
        }                                                                                                              \
    }
#define DORV_DEFAULT(name, kind)                                                                                       \
    void _DorvBuildDefault##name(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry)                                     \
    {                                                                                                                  \
        if (entry) {                                                                                                   \
            ClearEntry(entry);                                                                                         \
            BuildDefaultSpecial(node, entry, kind, 0);                                                                 \
        }                                                                                                              \
    }

DORV_DEFAULT(GreHeader, DORV_HDR_GRE)
DORV_DEFAULT(VxlanHeader, DORV_HDR_VXLAN)
DORV_DEFAULT(PtpV2Header, DORV_HDR_PTPV2)
DORV_DEFAULT(IpSecEspHeader, DORV_HDR_ESP)
DORV_DEFAULT(NfsV4WriteRequestHeader, DORV_HDR_NFS_WRITE)
DORV_DEFAULT(NfsV4ReadResponseHeader, DORV_HDR_NFS_READ)
DORV_DEFAULT_AT(IpSecAhHeader, DORV_HDR_AH)
DORV_DEFAULT_AT(SiaHeader, DORV_HDR_SIA)
DORV_DEFAULT_AT(CtsL2Header, DORV_HDR_CTS_L2)
DORV_DEFAULT_AT(CtsL3Header, DORV_HDR_CTS_L3)

#undef DORV_DEFAULT
#undef DORV_DEFAULT_AT

// ---- 802.3 LLC (kind 30): no stack build reaches these ----

void _DorvBuildDefaultLlcHeader(u8 *bytes)
{
    if (!bytes)
        return;
    bytes[0] = 0xAA;
    bytes[1] = 0xAA;
    bytes[2] = 0x03;
}

void _DorvBuildDefaultEth8023LlcHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry)
{
    if (entry)
        BuildDefaultLayer2(node, entry, DORV_HDR_8023_LLC, 0);
}

STATUS_CODE _DorvBuildAndValidateEth8023LlcHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u8 *buffer,
                                                  u32 offset, u8 skip_validation)
{
    if (!entry || !buffer || entry->HeaderType != DORV_HDR_8023_LLC)
        return ZEL_INVALID_PARAMETER;
    // The length field counts the three LLC bytes too: past 1497 they and
    // the payload no longer fit a 1500-byte frame body.
    constexpr u16 kLargestLlcLength = 1500 - 3;
    if (!skip_validation && Get16(entry->Layer2.Header + 12) > kLargestLlcLength)
        return ZEL_INVALID_PARAMETER;
    const WriteContext context{node, InfoOf(node), 1, 0, true};
    return WriteLayer2(context, entry, buffer, offset);
}

// ---- ICMPv4 echo ----

STATUS_CODE _DorvBuildAndValidateIcmpV4EchoHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u8 *buffer,
                                                  u32 offset, u8 skip_validation)
{
    if (!entry || !buffer)
        return ZEL_INVALID_PARAMETER;
    if (!skip_validation) {
        // The entry above the first ICMP entry of the stack carries it.
        u32 first = 0;
        _DORV_PACKET_INFO *info = InfoOf(node);
        const bool found = FirstEntry(info, DORV_HDR_ICMPV4, &first) != nullptr;
        const bool ipv4_above = found && first + 1 < DORV_MAX_PROTOCOL_ENTRIES &&
                                info->ProtocolInfo[first + 1].HeaderType == DORV_HDR_IPV4;
        const u8 *h = entry->Icmp.Header;
        if (!ipv4_above || h[0] != kIcmpEcho || h[1] != 0 || Get16(h + 2) != 0)
            return DORV_PACKET_FAILED_VALIDATION;
    }
    std::memcpy(buffer + offset, entry->Icmp.Header, 8);
    return ZEL_SUCCESS;
}

u16 _DorvGetIcmpV4Checksum(const u8 *packet, u16 *position)
{
    if (!packet)
        return 0;
    const u16 l3 = _DorvGetLayer3HeaderOffset(packet);
    return IcmpChecksum(packet, position, l3 + Get16(packet + l3 + 2));
}

u16 _DorvGetIcmpChecksum(const u8 *packet, u16 *position, u32 length)
{
    // The layer-3 offset is read from the first 19 bytes, the ICMP header
    // after the IPv4 header's own length: a packet too short for either has
    // no checksum, and nothing past it is read.
    if (!packet || length < 20)
        return 0;
    // The IPv4 total length ends the data, and never past the packet.
    const u16 l3 = _DorvGetLayer3HeaderOffset(packet);
    if (l3 + 20u > length)
        return 0;
    if (HostIpVersion(packet + l3) == 4 && l3 + Ipv4Ihl(packet + l3) * 4 + 8 > length)
        return 0;
    const u32 end = l3 + Get16(packet + l3 + 2);
    return IcmpChecksum(packet, position, end < length ? end : length);
}

// ---- SCTP chunks no stack build adds ----

u32 _DorvBuildDefaultSctpInitChunk(u8 *chunk)
{
    if (!chunk)
        return 0;
    std::memset(chunk, 0, 20);
    chunk[0] = 1;
    Put16(chunk + 2, 20); // the INIT chunk's fixed part, without parameters
    Put32(chunk + 4, 0x09080705u);
    Put32(chunk + 8, 512);
    Put16(chunk + 12, 1);
    Put16(chunk + 14, 1);
    return 20;
}

u32 _DorvBuildDefaultSctpShutdownCompleteChunk(u8 *chunk)
{
    if (!chunk)
        return 0;
    chunk[0] = 14;
    chunk[1] = 1;
    Put16(chunk + 2, 4);
    return 4;
}

u32 _DorvBuildDefaultSctpPayloadChunk(u8 *chunk, u32 length)
{
    if (!chunk || length > 0xFFFF - 16)
        return 0;
    std::memset(chunk, 0, 16);
    chunk[1] = 7;
    Put16(chunk + 2, static_cast<u16>(16 + length)); // the DATA chunk header and its data
    for (u32 i = 0; i < length; i++)
        chunk[16 + i] = static_cast<u8>(std::rand());
    return 16 + length;
}

void _DorvAddSctpPaddingChunk(_DORV_PROTOCOL_INFO *sctp, u32 offset, u8 *buffer, u32 *packet_length)
{
    if (!sctp || !buffer || !packet_length || sctp->HeaderType != DORV_HDR_SCTP || sctp->Sctp.PaddingChunk != 1)
        return;
    if (*packet_length < kNamedSmallestFrame)
        *packet_length = kNamedSmallestFrame;
    const u32 used = offset + 12 + sctp->Sctp.TotalChunkLength;
    if (used >= *packet_length || *packet_length - used <= 4)
        return;
    const u32 size = (*packet_length - used + 3) & ~3u;
    if (used + size > DORV_PACKET_BUFFER_BYTES || sctp->Sctp.TotalChunkLength + size > DORV_SCTP_CHUNK_AREA - 1)
        return;
    // The chunk goes into the gap and into the entry's chunk area, so a
    // stack build of the entry sends it too. No byte-order conversion
    // touches a PAD chunk: its length is written as it goes on the wire.
    for (u8 *chunk : {buffer + used, sctp->Sctp.ChunkArea + sctp->Sctp.TotalChunkLength}) {
        std::memset(chunk, 0, size);
        chunk[0] = kSctpPadChunk;
        PutBe16(chunk + 2, static_cast<u16>(size));
    }
    *packet_length = used + size;
    sctp->Sctp.ChunkCount++;
    sctp->Sctp.TotalChunkLength = static_cast<u16>(sctp->Sctp.TotalChunkLength + size);
    sctp->HeaderLength += size;
}

// ---- SCTP checksum of a built, host-order packet ----

u32 _DorvGetSctpChecksum(_ADAPTER_NODE *node, u8 *packet, u16 *position, u32 length, u8 compute)
{
    if (compute != 1 || !packet)
        return 0;
    // The SCTP header where the node's stack put it (behind VLAN tags, IPv6,
    // IPv4 options or an outer frame), not at a fixed offset.
    _DORV_PACKET_INFO *info = InfoOf(node);
    u32 index = 0;
    if (!FirstEntry(info, DORV_HDR_SCTP, &index))
        return 0;
    u32 count = index + 1;
    while (count < DORV_MAX_PROTOCOL_ENTRIES && info->ProtocolInfo[count].HeaderType)
        count++;
    u32 at = 0;
    for (u32 i = index + 1; i < count; i++)
        at += info->ProtocolInfo[i].HeaderLength;
    if (at + 12 > length || length > DORV_PACKET_BUFFER_BYTES)
        return 0;
    Put32(packet + at + 8, 0);
    if (position)
        *position = static_cast<u16>(at + 8);
    _DorvReorderPacketInNetworkByteOrder(node, count, packet);
    const u32 crc = _DorvSctpCrc32Calculate(packet + at, length - at);
    _DorvReorderPacketInHostByteOrder(node, count, packet);
    return crc;
}
