// Layer-4 headers of test packets: TCP with options, UDP, SCTP with its
// chunk area, their writers and checksums over the IPv4 and IPv6
// pseudo-headers, and the SCTP chunk conversions.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

struct Ports {
    u16 source;
    u16 destination;
};

// Default ports by the entry below: the first entry, an NFS READ response,
// an NFS WRITE request, VXLAN, anything else.
Ports DefaultPorts(_DORV_PACKET_INFO *info, u32 kind, u32 position)
{
    const u32 below = position == 0 || !info ? 0 : info->ProtocolInfo[position - 1].HeaderType;
    const bool sctp = kind == DORV_HDR_SCTP;
    const u16 own_source = sctp ? 1022 : 1021;
    const u16 own_destination = sctp ? 1021 : 1022;
    if (position == 0)
        return {own_source, own_destination};
    if (below == DORV_HDR_NFS_READ)
        return {2049, own_destination};
    if (below == DORV_HDR_NFS_WRITE)
        return {own_source, 2049};
    if (below == DORV_HDR_VXLAN && kind == DORV_HDR_UDP)
        return {1021, 1023};
    return {0, 0};
}

bool CarriesTransport(u32 kind)
{
    return (kind >= DORV_HDR_IPV4 && kind <= DORV_HDR_ESP) || kind == DORV_HDR_CTS_L3;
}

u32 AboveKind(const WriteContext &context)
{
    return context.position + 1 < context.count ? context.info->ProtocolInfo[context.position + 1].HeaderType : 0;
}

// The pseudo-header sum of a host-order IP header.
u32 PseudoHeaderSum(const u8 *ip, u32 protocol, u32 length, bool with_length)
{
    u32 sum = protocol + (with_length ? (length & 0xFFFF) + (length >> 16) : 0);
    if (HostIpVersion(ip) == 4) {
        for (u32 at : {12u, 16u}) {
            const u32 address = Get32(ip + at);
            sum += (address >> 16) + (address & 0xFFFF);
        }
    } else {
        for (u32 i = 0; i < 16; i++)
            sum += Get16(ip + 8 + 2 * i);
    }
    return sum;
}

// 16- and 32-bit fields of a chunk type.
struct ChunkFields {
    u8 halves[6];
    u8 words[16];
};

constexpr ChunkFields FieldsOfChunk(u8 type)
{
    switch (type) {
    case 0:
        return {{2, 8}, {4, 12}};
    case 1:
    case 2:
        return {{2, 12, 14}, {4, 8, 16}};
    case 3:
        return {{2, 16, 18, 20, 22}, {4, 8, 24, 28}};
    case 4:
    case 5:
        return {{2, 4, 6}, {8, 12, 16, 20, 24, 28, 32, 36}};
    case 6:
    case 9:
        return {{2, 4, 6, 40, 42}, {8, 12, 16, 20, 24, 28, 32, 36, 44, 48, 52, 56, 60, 64, 68, 72}};
    case 7:
        return {{2}, {4}};
    case 8:
    case 11:
    case 14:
    case 16:
    case 17:
        return {{2}, {}};
    case 10:
        return {{2}, {4, 8, 12, 16, 20, 24, 28, 32}};
    default:
        return {};
    }
}

// A chunk type's fields as a list.
struct ChunkPlan {
    u8 count;
    SwapField fields[22];
};

constexpr auto kChunkPlans = [] {
    std::array<ChunkPlan, 256> plans{};
    for (u32 type = 0; type < 256; type++) {
        const ChunkFields fields = FieldsOfChunk(static_cast<u8>(type));
        ChunkPlan &plan = plans[type];
        for (u8 at : fields.halves)
            if (at)
                plan.fields[plan.count++] = {at, 2};
        for (u8 at : fields.words)
            if (at)
                plan.fields[plan.count++] = {at, 4};
    }
    return plans;
}();

void SwapChunk(u8 *chunk, const ChunkFields &fields)
{
    for (u8 at : fields.halves)
        if (at)
            Swap16At(chunk + at);
    for (u8 at : fields.words)
        if (at)
            Swap32At(chunk + at);
}

} // namespace

void BuildDefaultLayer4(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    const Ports ports = DefaultPorts(info, kind, position);
    u8 *h = entry->Header;
    Put16(h, ports.source);
    Put16(h + 2, ports.destination);
    switch (kind) {
    case DORV_HDR_TCP: {
        Put32(h + 4, info ? info->NextSequenceNumber : 0);
        Put16(h + 12, 0x5000);
        Put16(h + 14, 0xFFFF);
        u32 segment = 0;
        if (OffloadModeOf(node) & 0x20000)
            segment = 600;
        else if (node)
            ZelGetTsoParams(node->AdapterHandle, &segment);
        entry->Tcp.MaximumSegmentSize = segment;
        entry->HeaderLength = 20;
        break;
    }
    case DORV_HDR_UDP:
        Put16(h + 4, 8);
        entry->Udp.ComputeChecksum = 1;
        entry->HeaderLength = 8;
        break;
    case DORV_HDR_SCTP:
        _DorvSeedRandomGeneratorOnce();
        Put32(h + 4, static_cast<u32>(std::rand()));
        entry->Sctp.SecondFlag = 1;
        entry->HeaderLength = 12;
        break;
    default:
        return;
    }
    entry->HeaderType = kind;
}

void CopyLayer4Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry)
{
    if (!parameters || parameters->UseDefaultHeaderFields == 1)
        return;
    u8 *h = entry->Header;
    if (entry->HeaderType == DORV_HDR_SCTP) {
        if (parameters->SctpVerificationTag)
            Put32(h + 4, parameters->SctpVerificationTag);
        return;
    }
    if (parameters->SourcePort)
        Put16(h, parameters->SourcePort);
    if (parameters->DestinationPort)
        Put16(h + 2, parameters->DestinationPort);
    if (entry->HeaderType == DORV_HDR_TCP && parameters->TcpFlagsWord)
        Put16(h + 12, parameters->TcpFlagsWord);
}

STATUS_CODE WriteTcp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset)
{
    const u8 *h = entry->Tcp.Header;
    const u16 flags = Get16(h + 12);
    const u32 data_offset = flags >> 12;
    const u16 options = OptionsAndPadding(h + 20);
    if (!context.skip) {
        if (context.count >= 2 && !CarriesTransport(AboveKind(context)))
            return DORV_PACKET_FAILED_VALIDATION;
        if ((flags & 0x0FC0) || (flags & 0x3) == 0x3 || Get16(h + 16) != 0)
            return DORV_PACKET_FAILED_VALIDATION;
        if (options ? (data_offset < 6 || data_offset != (20u + options) / 4) : data_offset >= 6)
            return DORV_PACKET_FAILED_VALIDATION;
    }
    const u32 length = entry->HeaderLength < 60 ? entry->HeaderLength : 60;
    CopyWithOptions(buffer + offset, h, 20, length);
    return ZEL_SUCCESS;
}

STATUS_CODE WriteUdp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset)
{
    if (!context.skip) {
        if (Get16(entry->Udp.Header + 6) != 0)
            return DORV_PACKET_FAILED_VALIDATION;
        if (context.count >= 2 && !CarriesTransport(AboveKind(context)))
            return DORV_PACKET_FAILED_VALIDATION;
    }
    std::memcpy(buffer + offset, entry->Udp.Header, 8);
    return ZEL_SUCCESS;
}

STATUS_CODE WriteSctp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset, u32 *end)
{
    STATUS_CODE status = ZEL_SUCCESS;
    const u32 above = AboveKind(context);
    if (!context.skip && context.count >= 2 && !(above >= DORV_HDR_IPV4 && above <= DORV_HDR_ESP))
        status = DORV_PACKET_FAILED_VALIDATION;
    const u32 chunks = entry->Sctp.TotalChunkLength;
    if (status == ZEL_SUCCESS) {
        std::memcpy(buffer + offset, entry->Sctp.Header, 12);
        if (entry->Sctp.ChunkCount)
            std::memcpy(buffer + offset + 12, entry->Sctp.ChunkArea, chunks);
        *end = offset + 12 + chunks;
    }
    // Chunks are added anew for every packet; the count stays for the
    // conversion of the packet.
    std::memset(entry->Sctp.ChunkArea, 0, chunks);
    entry->Sctp.TotalChunkLength = 0;
    return status;
}

void SwapSctpChunks(u8 *sctp, u32 count, const u8 *end, bool to_network)
{
    u8 *chunk = sctp + 12;
    for (u32 i = 0; i < count && chunk + 4 <= end; i++) {
        const ChunkPlan &plan = kChunkPlans[chunk[0]];
        // The length as a host value: a type with fields has its length
        // among them (turned on the wire), one without leaves it as it is.
        const u16 before = Get16(chunk + 2);
        const u32 length = to_network || plan.count == 0 ? before : __builtin_bswap16(before);
        // Only the type's fields that lie inside this chunk (and the packet)
        // are its own: a short chunk leaves the next chunk's bytes alone,
        // and its length is turned however far the type's fields reach.
        const u32 room = static_cast<u32>(end - chunk);
        const u32 limit = std::max(4u, std::min(length, room));
        for (u32 f = 0; f < plan.count; f++)
            if (plan.fields[f].offset + plan.fields[f].width <= limit)
                SwapFields(chunk, std::span<const SwapField>(&plan.fields[f], 1));
        if (length < 4)
            break;
        chunk += (length + 3u) & ~3u;
    }
}

u32 SumOfRange(const u8 *packet, u32 from, u32 to, u32 sum, const KnownSum *known)
{
    if (!known || known->from < from || known->from > known->end || known->end > to || to > known->zeros_end)
        return InternetSum(packet + from, to - from, sum);
    sum = InternetSum(packet + from, known->from - from, sum);
    // Behind an odd number of bytes the known part's bytes fall in the other
    // halves of the words: its sum turned around.
    const u32 part = (known->from - from) & 1 ? __builtin_bswap16(FoldSum(known->sum)) : known->sum;
    const u64 total = static_cast<u64>(sum) + part;
    return static_cast<u32>((total & 0xFFFFFFFFu) + (total >> 32));
}

u16 TcpChecksumAt(const u8 *packet, u32 l3, u32 l4, u32 packet_length, u32 mode, const KnownSum *known)
{
    return TcpChecksumOf(packet + l3, packet + l4, packet, l4, packet_length, mode, known);
}

u16 TcpChecksumOf(const u8 *ip, const u8 *tcp, const u8 *packet, u32 l4, u32 packet_length, u32 mode,
                  const KnownSum *known)
{
    const u32 tcp_length = packet_length > l4 ? packet_length - l4 : 0;
    u32 header_length = (Get16(tcp + 12) >> 12) * 4u;
    if (header_length < 20)
        header_length = 20;
    if (header_length > tcp_length)
        header_length = tcp_length < 20 ? 20 : tcp_length;
    u32 sum = PseudoHeaderSum(ip, 6, tcp_length, mode != 2);
    if (mode == 0) {
        // The fixed header's fields as they go on the wire are its host-order
        // 16-bit values and the halves of its 32-bit ones; the checksum field
        // counts as zero. The options are bytes as they stand.
        const u32 sequence = Get32(tcp + 4), acknowledgement = Get32(tcp + 8);
        sum += Get16(tcp) + Get16(tcp + 2) + (sequence >> 16) + (sequence & 0xFFFF) + (acknowledgement >> 16) +
               (acknowledgement & 0xFFFF) + Get16(tcp + 12) + Get16(tcp + 14) + Get16(tcp + 18);
        sum = InternetSum(tcp + 20, header_length - 20, sum);
        if (tcp_length > header_length)
            sum = SumOfRange(packet, l4 + header_length, l4 + tcp_length, sum, known);
        return static_cast<u16>(~FoldSum(sum));
    }
    return FoldSum(sum);
}

u16 UdpChecksumAt(const u8 *packet, u32 l3, u32 l4, u32 packet_length, u8 pseudo_header_only, const KnownSum *known)
{
    return UdpChecksumOf(packet + l3, packet + l4, packet, l4, packet_length, pseudo_header_only, known);
}

u16 UdpChecksumOf(const u8 *ip, const u8 *udp, const u8 *packet, u32 l4, u32 packet_length, u8 pseudo_header_only,
                  const KnownSum *known)
{
    u32 udp_length = Get16(udp + 4);
    if (l4 + udp_length > packet_length)
        udp_length = packet_length > l4 ? packet_length - l4 : 0;
    u32 sum = PseudoHeaderSum(ip, 17, Get16(udp + 4), true);
    if (!pseudo_header_only) {
        u8 header[8];
        std::memcpy(header, udp, 8);
        SwapKind(header, DORV_HDR_UDP);
        PutBe16(header + 6, 0);
        sum = InternetSum(header, 8, sum);
        if (udp_length > 8)
            sum = SumOfRange(packet, l4 + 8, l4 + udp_length, sum, known);
    }
    const u16 folded = FoldSum(sum);
    const u16 result = pseudo_header_only ? folded : static_cast<u16>(~folded);
    // 0 on the wire means "no checksum".
    return result == 0 ? 0xFFFF : result;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

void _DorvArrangeSctpChunkInNwByteOrder(void *chunk, u8 type)
{
    if (!chunk)
        return;
    SwapChunk(static_cast<u8 *>(chunk), FieldsOfChunk(type));
}

u8 _DorvGetSctpChunkTypeValue(u32 index)
{
    if (index <= 14)
        return static_cast<u8>(index);
    return index == 15 ? 132 : index == 16 ? 254 : 255;
}

void DorvAddSctpChunk(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 value, u32 type_index,
                      const u8 *data, u32 length)
{
    AddSctpChunk(node, parameters, value, type_index, data, length, nullptr);
}

void dorv::pkt::LayPendingChunkData(_ADAPTER_NODE *node, PendingChunkData *pending)
{
    if (!pending || !pending->at)
        return;
    _DorvBuildPacketData(node, pending->pattern, pending->at, pending->length, nullptr, 0);
    *pending = {};
}

void dorv::pkt::AddSctpChunk(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 value, u32 type_index,
                             const u8 *data, u32 length, PendingChunkData *pending)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !parameters)
        return;
    _DORV_PROTOCOL_INFO *entry = nullptr;
    for (u32 i = 0; i < DORV_MAX_PROTOCOL_ENTRIES && info->ProtocolInfo[i].HeaderType; i++) {
        if (info->ProtocolInfo[i].HeaderType == DORV_HDR_SCTP) {
            entry = &info->ProtocolInfo[i];
            break;
        }
    }
    if (!entry)
        return;
    u32 n;
    if (parameters->GenerateRandomPacketSize != 1)
        n = parameters->PacketSize > 62 ? parameters->PacketSize - 62 : 0;
    else
        n = data ? length : _DorvGenerateRandomPacketLength(parameters);
    if (n < 2)
        n = 2;
    // The chunk and the headers in front of it stay inside a packet buffer.
    constexpr u32 kMostData = DORV_PACKET_BUFFER_BYTES - 62 - 4;
    if (n > kMostData)
        n = kMostData;
    const u8 type = _DorvGetSctpChunkTypeValue(type_index);
    const bool short_chunk = type == 8 || type == 11 || type == 14;
    const u32 data_at = type == 0 ? 16 : 4;
    const u32 at = entry->Sctp.ChunkCount ? entry->Sctp.TotalChunkLength : 0;
    if (at + data_at + n + 3 > 0xFFFF)
        return;
    u8 *chunk = entry->Sctp.ChunkArea + at;
    if (short_chunk) {
        n = 0;
    } else if (data) {
        n = n < length ? n : length;
        std::memcpy(chunk + data_at, data, n);
    } else if (const u16 pattern = DORV_FORMAT_PATTERN(parameters->PacketFormat);
               pending && node && (pattern == DORV_DATA_RANDOM || pattern == DORV_DATA_RANDOM_TOO)) {
        // Left for the build to lay: the walk writes every byte of it, and
        // nothing draws from the generator before the build lays it.
        *pending = {chunk + data_at, static_cast<u16>(n), pattern};
    } else {
        n = _DorvBuildPacketData(node, pattern, chunk + data_at, static_cast<u16>(n), nullptr, 0);
    }
    chunk[0] = type;
    chunk[1] = value;
    // The length counts the chunk without its padding.
    Put16(chunk + 2, static_cast<u16>(data_at + n));
    const u32 size = (data_at + n + 3) & ~3u;
    // A DATA chunk's fields after its header and the padding are zero
    // whatever the area held before.
    std::memset(chunk + 4, 0, data_at - 4);
    std::memset(chunk + data_at + n, 0, size - data_at - n);
    entry->Sctp.TotalChunkLength = static_cast<u16>(at + size);
    entry->HeaderLength += size;
    entry->Sctp.ChunkCount++;
    if (type == 0) {
        ZelMaskedDebugPrint(kBuildMask, "ChunkOffset = %d, SctpFeatures->TotalChunkLength = %d\n", (int)at,
                            (int)entry->Sctp.TotalChunkLength);
        ZelMaskedDebugPrint(0x100020, "Padding bytes = %d\n", (int)(size - data_at - n));
    }
}

namespace {

// The layer-3 and layer-4 offsets of a host-order packet; false unless the
// layer-3 header is IPv4 or IPv6.
bool HostOffsets(_ADAPTER_NODE *node, const u8 *packet, u32 *l3, u32 *l4)
{
    *l3 = StackLayer3Offset(node, packet);
    const u32 version = HostIpVersion(packet + *l3);
    if (version == 4 || version == 6)
        *l4 = HostLayer4Offset(node, packet, *l3, version);
    return version == 4 || version == 6;
}

} // namespace

u16 _DorvGetTcpChecksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position, u32 mode, u32 packet_length)
{
    u32 l3 = 0, l4 = 0;
    if (!packet || !HostOffsets(node, packet, &l3, &l4) || l4 + 20 > packet_length)
        return 0;
    if (position)
        *position = static_cast<u16>(l4 + 16);
    return TcpChecksumAt(packet, l3, l4, packet_length, mode);
}

u16 _DorvGetUdpChecksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position, u32 length, u8 pseudo_header_only)
{
    u32 l3 = 0, l4 = 0;
    if (!packet || !HostOffsets(node, packet, &l3, &l4) || l4 + 8 > length)
        return 0;
    if (position)
        *position = static_cast<u16>(l4 + 6);
    return UdpChecksumAt(packet, l3, l4, length, pseudo_header_only);
}
