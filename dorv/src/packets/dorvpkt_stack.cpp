// The protocol-packet build: header lengths, length and next-protocol
// fields, the headers outermost first, the payload, checksums and CRCs while
// the headers are in host order, the conversion to network order and the
// packet context handed to the access layer.
#include <array>

#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

constexpr u32 kNoOffloadOptions = 0x20000000u | 0x40000000u;

bool IsLayer2(u32 kind)
{
    return kind == 1 || kind == 3 || kind == 4 || kind == 25 || kind == 26 || kind == 29 || kind == 30;
}
bool IsLengthFrame(u32 kind) { return kind == 4 || kind == 26 || kind == 29; }
bool IsSpecial(u32 kind) { return kind == 27 || kind == 33 || kind == 34 || (kind >= 39 && kind <= 43) || kind == 53 || kind == 54; }
bool IsNfs(u32 kind) { return kind == DORV_HDR_NFS_WRITE || kind == DORV_HDR_NFS_READ; }

// Offsets of the entries in the frame: the last entry (outermost) at 0.
std::array<u32, DORV_MAX_PROTOCOL_ENTRIES> EntryOffsets(const _DORV_PACKET_INFO *info, u32 count)
{
    std::array<u32, DORV_MAX_PROTOCOL_ENTRIES> offsets{};
    u32 offset = 0;
    for (u32 i = count; i-- > 0;) {
        offsets[i] = offset;
        offset += info->ProtocolInfo[i].HeaderLength;
    }
    return offsets;
}

// Turns the headers of the first `count` entries around in place, the
// packet ending at `length`; with `below`, only the entries inside entry
// `below` (at their places in the whole frame); entries under `from` are
// left as they stand.
void Reorder(_DORV_PACKET_INFO *info, u32 count, u8 *buffer, u32 length, bool to_network, u32 below = 0,
             u32 from = 0)
{
    const auto offsets = EntryOffsets(info, count);
    for (u32 i = below ? below : count; i-- > from;) {
        const _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        const u32 end = offsets[i] + entry.HeaderLength;
        if (end > length)
            break;
        if (IsNfs(entry.HeaderType))
            SwapNfs(buffer + offsets[i], info, entry, i);
        else if (entry.HeaderType == DORV_HDR_CTS_L3)
            SwapCtsL3(buffer + offsets[i], entry);
        else
            SwapKind(buffer + offsets[i], entry.HeaderType);
        if (entry.HeaderType == DORV_HDR_SCTP)
            SwapSctpChunks(buffer + offsets[i], entry.Sctp.ChunkCount, buffer + end, to_network);
    }
}

// The IP header carrying a layer-4 entry (through AH, ESP or a CTS
// layer-3 header between them); `count` when there is none.
u32 IpAbove(const _DORV_PACKET_INFO *info, u32 position, u32 count)
{
    for (u32 i = position + 1; i < count; i++) {
        const u32 kind = info->ProtocolInfo[i].HeaderType;
        if (kind == DORV_HDR_IPV4 || kind == DORV_HDR_IPV6)
            return i;
        if (kind != DORV_HDR_AH && kind != DORV_HDR_ESP && kind != DORV_HDR_CTS_L3)
            break;
    }
    return count;
}

void StoreChecksum16(_DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 at, u16 value)
{
    Put16(entry->Header + at, value);
    Put16(buffer, value);
}

// True when no entry outside entry `position` reads the bytes inside it
// for its checksum (TCP, UDP and SCTP do) and each of their headers ends inside
// the packet: the conversion to network order then leaves the entries up
// to `position` as a conversion of them alone does.
bool OuterEntriesLeaveInside(const _DORV_PACKET_INFO *info, const std::array<u32, DORV_MAX_PROTOCOL_ENTRIES> &offsets,
                             u32 position, u32 count, u32 length)
{
    for (u32 i = position + 1; i < count; i++) {
        const _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        if (entry.HeaderType == DORV_HDR_TCP || entry.HeaderType == DORV_HDR_UDP || entry.HeaderType == DORV_HDR_SCTP ||
            offsets[i] + entry.HeaderLength > length)
            return false;
    }
    return true;
}

// Checksums and the SCTP CRC of entries first .. last-1, the packet ending
// at `length`; the payload's sum is taken from `known` where it lies inside
// a checksum's range. `*converted` becomes the number of innermost entries
// left in network order (the SCTP header and those inside it, when nothing
// outside reads them again).
STATUS_CODE _DorvUpdateChecksumFieldValues(_ADAPTER_NODE *node, u32 count, u8 *buffer, u32 length,
                                           const KnownSum *known, u32 *converted)
{
    *converted = 0;
    _DORV_PACKET_INFO *info = InfoOf(node);
    const auto offsets = EntryOffsets(info, count);
    bool sctp_compute = true;
    for (u32 i = 0; i < count; i++) {
        _DORV_PROTOCOL_INFO *entry = &info->ProtocolInfo[i];
        const u32 at = offsets[i];
        switch (entry->HeaderType) {
        case DORV_HDR_IPV4:
            if (entry->IpV4.ComputeChecksum == 1)
                StoreChecksum16(entry, buffer + at + 10, 10, Ipv4HeaderChecksumAt(buffer, at));
            break;
        case DORV_HDR_TCP:
            if (const u32 ip = IpAbove(info, i, count); ip == count)
                return ZEL_NOT_ENOUGH_SPACE;
            else
                StoreChecksum16(entry, buffer + at + 16, 16,
                                TcpChecksumAt(buffer, offsets[ip], at, length, entry->Tcp.ChecksumMode, known));
            break;
        case DORV_HDR_UDP: {
            const u32 ip = IpAbove(info, i, count);
            if (ip == count)
                return ZEL_NOT_ENOUGH_SPACE;
            sctp_compute = entry->Udp.ComputeChecksum == 1;
            // A UDP header carrying a tunnel sums the inner headers as they
            // go on the wire.
            if (i > 0)
                Reorder(info, count, buffer, length, true, i);
            const u16 sum = UdpChecksumAt(buffer, offsets[ip], at, length, entry->Udp.ComputeChecksum != 1, known);
            if (i > 0)
                Reorder(info, count, buffer, length, false, i);
            StoreChecksum16(entry, buffer + at + 6, 6, sum);
            break;
        }
        case DORV_HDR_SCTP: {
            if (!sctp_compute)
                return ZEL_NOT_ENOUGH_SPACE;
            // The CRC runs over the packet as it goes on the wire, from this
            // SCTP header (wherever the stack puts it) to the end: this
            // header and those inside it are turned around for it.
            Put32(buffer + at + 8, 0);
            Reorder(info, count, buffer, length, true, i + 1);
            const u32 crc = _DorvSctpCrc32Calculate(buffer + at, length - at);
            Put32(entry->Sctp.Header + 8, crc);
            if (*converted == 0 && OuterEntriesLeaveInside(info, offsets, i, count, length)) {
                // The headers stay turned around, the CRC written as the
                // conversion would leave it.
                Put32(buffer + at + 8, __builtin_bswap32(crc));
                *converted = i + 1;
                break;
            }
            Reorder(info, count, buffer, length, false, i + 1);
            Put32(buffer + at + 8, crc);
            break;
        }
        default:
            break;
        }
    }
    return ZEL_SUCCESS;
}

// Writes every header, the outermost at offset 0; answers the bytes written
// up to the first refusal. An SCTP writer moves the packet end to the end of
// its chunks.
u32 _DorvBuildPacketHeaders(_ADAPTER_NODE *node, u32 count, u8 *buffer, u32 *packet_length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    WriteContext context{node, info, count, 0, info->SkipValidation == 1};
    u32 offset = 0;
    u32 ip_version = 0; // of the last IP header written, for AH, ESP and CTS layer 3
    for (u32 i = count; i-- > 0;) {
        _DORV_PROTOCOL_INFO *entry = &info->ProtocolInfo[i];
        context.position = i;
        if (offset + entry->HeaderLength > *packet_length)
            return offset;
        STATUS_CODE status;
        const u32 kind = entry->HeaderType;
        if (IsLayer2(kind) && kind != 1 && kind != 30) {
            status = WriteLayer2(context, entry, buffer, offset);
        } else if (kind == DORV_HDR_IPV4) {
            status = WriteIpV4(context, entry, buffer, offset);
            ip_version = 4;
        } else if (kind == DORV_HDR_IPV6) {
            status = WriteIpV6(context, entry, buffer, offset);
            ip_version = 6;
        } else if (kind == DORV_HDR_TCP) {
            if (entry->Tcp.AdvanceSequence == 1)
                info->NextSequenceNumber = Get32(entry->Tcp.Header + 4) + (*packet_length - offset - entry->HeaderLength);
            status = WriteTcp(context, entry, buffer, offset);
        } else if (kind == DORV_HDR_UDP) {
            status = WriteUdp(context, entry, buffer, offset);
        } else if (kind == DORV_HDR_SCTP) {
            status = WriteSctp(context, entry, buffer, offset, packet_length);
        } else if (IsSpecial(kind)) {
            status = WriteSpecial(context, entry, buffer, offset, ip_version);
        } else {
            return offset;
        }
        if (status != ZEL_SUCCESS)
            return offset;
        offset += entry->HeaderLength;
    }
    return offset;
}

// The stacks BuildCommonStack takes: an Ethernet II frame over IPv4 over
// TCP, UDP or SCTP, checked by the writers, the IP and TCP option areas
// empty.
bool IsCommonStack(const _DORV_PACKET_INFO *info, u32 count)
{
    if (count != 3 || info->SkipValidation == 1)
        return false;
    const _DORV_PROTOCOL_INFO &l4 = info->ProtocolInfo[0], &ip = info->ProtocolInfo[1], &l2 = info->ProtocolInfo[2];
    if (l2.HeaderType != DORV_HDR_ETHII || ip.HeaderType != DORV_HDR_IPV4 || ip.IpV4.Header[20] != 0)
        return false;
    return (l4.HeaderType == DORV_HDR_TCP && l4.Tcp.Header[20] == 0) || l4.HeaderType == DORV_HDR_UDP ||
           l4.HeaderType == DORV_HDR_SCTP;
}

// The packet context of a common stack, as _DorvUpdatePacketContextInfo
// makes it, handed to the access layer.
void CommonStackContext(_ADAPTER_NODE *node, ZEL_PACKET_CONTEXT *context, u32 packet_length)
{
    const _DORV_PROTOCOL_INFO &l4 = InfoOf(node)->ProtocolInfo[0];
    context->Flags = 0x0040 | 0x0002;
    context->Layer2Length = 14;
    context->Layer3Length = 20;
    context->IpV4 = 1;
    context->FirstIpV4Length = 20;
    context->Layer4Length = static_cast<u16>(l4.HeaderLength);
    switch (l4.HeaderType) {
    case DORV_HDR_TCP:
        context->Flags |= 0x0010;
        context->Layer4Type = 1;
        context->TcpHeaderOffset = 34;
        context->TcpChecksumOffset = 34 + 16;
        context->MaximumSegmentSize = l4.Tcp.MaximumSegmentSize;
        break;
    case DORV_HDR_UDP:
        context->Flags |= 0x0020;
        context->Layer4Type = 0;
        break;
    default:
        context->Flags |= 0x0030;
        context->Layer4Type = 2;
        break;
    }
    // The TCP header is counted in the headers, UDP and SCTP are not.
    const u32 headers = l4.HeaderType == DORV_HDR_TCP ? 54 : 34;
    context->PayloadLength = static_cast<u16>(packet_length > headers ? packet_length - headers : 0);
    context->ContextConstant = 10;
    if (node->AdapterHandle)
        ZelUpdatePacketContextInfo(node->AdapterHandle, context);
}

// The common stacks, an Ethernet II frame over IPv4 over TCP, UDP or SCTP
// (no IP or TCP options, an SCTP header with chunks), built in one pass: the
// length fields set as _DorvUpdateLengthFieldValues sets them, the checks of
// the writers made on the entries, the headers written from their entries
// straight in network order and their checksums taken from the entries (the
// bytes a host-order copy in the packet would hold), so that nothing is
// turned around afterwards. False, with the packet and the entries as they
// were, for any other stack or an entry a writer would refuse: the general
// build then takes the packet and comes to the same refusal. `headers` is
// the sum of the entries' header lengths, `length` the packet length.
bool BuildCommonStack(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *user_data,
                      u16 user_data_length, u8 *buffer, u32 headers, u32 length, PendingChunkData *pending, u32 *end)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    _DORV_PROTOCOL_INFO &l4 = info->ProtocolInfo[0], &ip = info->ProtocolInfo[1], &l2 = info->ProtocolInfo[2];
    const u32 kind = l4.HeaderType;
    constexpr u32 kIp = 14, kL4 = 34;
    u8 *const e = l2.Layer2.Header, *const h = ip.IpV4.Header, *const t = l4.Header;
    const bool sctp = kind == DORV_HDR_SCTP;
    const u32 payload = sctp ? 0 : length - headers;
    // The writers' checks (on the fields as the length update leaves them),
    // before anything is written.
    const u32 protocol = Ipv4Protocol(h);
    if (((Get16(h) & 0xF0FF) | 5u << 8) != 0x4500 || Get16(h + 10) != 0 || protocol != NextProtocolIpV4(info, 1))
        return false;
    if (kind == DORV_HDR_TCP) {
        const u16 flags = Get16(t + 12);
        if (l4.HeaderLength != 20 || (flags & 0x0FC0) || (flags & 0x3) == 0x3 || Get16(t + 16) != 0)
            return false;
    } else if (kind == DORV_HDR_UDP) {
        if (Get16(t + 6) != 0)
            return false;
    } else if (!l4.Sctp.ChunkCount || l4.HeaderLength != 12u + l4.Sctp.TotalChunkLength) {
        return false;
    }
    // A pending chunk payload lies inside the chunks.
    const u8 *const area = l4.Sctp.ChunkArea;
    if (pending && pending->at && !sctp)
        return false;
    const bool laid_here = sctp && pending && pending->at;
    if (laid_here && (pending->at < area || pending->at + pending->length > area + l4.Sctp.TotalChunkLength))
        return false;
    // The IPv4 total length as its field holds it.
    const u16 total = static_cast<u16>(payload + l4.HeaderLength + 20);
    if (total < 20)
        return false;
    // Length and next-protocol fields.
    if (kind == DORV_HDR_TCP)
        Put16(t + 12, static_cast<u16>((Get16(t + 12) & 0x0FFF) | 5u << 12));
    else if (kind == DORV_HDR_UDP)
        Put16(t + 4, static_cast<u16>(payload + 8));
    Put16(h + 2, total);
    Put16(h, static_cast<u16>((Get16(h) & 0xF0FF) | 5u << 8));
    Put16(e + 12, 0x0800);
    // The headers, in network order.
    std::memcpy(buffer, e, 12);
    PutBe16(buffer + 12, 0x0800);
    u8 *const b = buffer + kIp;
    for (u32 at : {0u, 2u, 4u, 6u, 8u, 10u})
        PutBe16(b + at, Get16(h + at));
    PutBe32(b + 12, Get32(h + 12));
    PutBe32(b + 16, Get32(h + 16));
    u8 *const c = buffer + kL4;
    u32 packet_end = length;
    if (kind == DORV_HDR_TCP) {
        if (l4.Tcp.AdvanceSequence == 1)
            info->NextSequenceNumber = Get32(t + 4) + (length - kL4 - 20);
        PutBe16(c, Get16(t));
        PutBe16(c + 2, Get16(t + 2));
        PutBe32(c + 4, Get32(t + 4));
        PutBe32(c + 8, Get32(t + 8));
        for (u32 at : {12u, 14u, 16u, 18u})
            PutBe16(c + at, Get16(t + at));
    } else if (kind == DORV_HDR_UDP) {
        for (u32 at : {0u, 2u, 4u, 6u})
            PutBe16(c + at, Get16(t + at));
    } else {
        // The chunks over the cleared tail of the packet, turned around in
        // place; the area is left cleared for the next packet's chunks.
        const u32 chunks = l4.Sctp.TotalChunkLength;
        PutBe16(c, Get16(t));
        PutBe16(c + 2, Get16(t + 2));
        PutBe32(c + 4, Get32(t + 4));
        Put32(c + 8, 0);
        if (laid_here) {
            // The chunks around the pending payload from the area, the
            // payload laid in its place in the packet.
            const u32 from = static_cast<u32>(pending->at - area), to = from + pending->length;
            std::memcpy(c + 12, area, from);
            _DorvBuildPacketData(node, pending->pattern, c + 12 + from, pending->length, nullptr, 0);
            std::memcpy(c + 12 + to, area + to, chunks - to);
            *pending = {};
        } else {
            std::memcpy(c + 12, area, chunks);
        }
        std::memset(buffer + headers, 0, length - headers);
        packet_end = kL4 + 12 + chunks;
        SwapSctpChunks(c, l4.Sctp.ChunkCount, buffer + packet_end, true);
        std::memset(l4.Sctp.ChunkArea, 0, chunks);
        l4.Sctp.TotalChunkLength = 0;
    }
    KnownSum known = {headers, headers + payload, packet_end, 0};
    const bool summed = payload && PayloadInto(node, DORV_FORMAT_PATTERN(parameters->PacketFormat), buffer + headers,
                                               static_cast<u16>(payload), user_data, user_data_length, &known.sum);
    // Checksums, innermost first, into the entries (host order) and the
    // packet (network order).
    if (kind == DORV_HDR_TCP) {
        const u16 sum = TcpChecksumOf(h, t, buffer, kL4, packet_end, l4.Tcp.ChecksumMode, summed ? &known : nullptr);
        Put16(t + 16, sum);
        PutBe16(c + 16, sum);
    } else if (kind == DORV_HDR_UDP) {
        const u16 sum =
            UdpChecksumOf(h, t, buffer, kL4, packet_end, l4.Udp.ComputeChecksum != 1, summed ? &known : nullptr);
        Put16(t + 6, sum);
        PutBe16(c + 6, sum);
    } else {
        const u32 crc = _DorvSctpCrc32Calculate(c, packet_end - kL4);
        Put32(l4.Sctp.Header + 8, crc);
        PutBe32(c + 8, crc);
    }
    if (ip.IpV4.ComputeChecksum == 1) {
        const u16 sum = Ipv4HeaderChecksumAt(h, 0);
        Put16(h + 10, sum);
        PutBe16(b + 10, sum);
    }
    *end = packet_end;
    return true;
}

} // namespace

u16 BuildProtocolPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *user_data,
                        u16 user_data_length, u8 *buffer, u32 capacity, PendingChunkData *pending)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !parameters || !buffer || IsFcoeKind(info->ProtocolInfo[0].HeaderType)) {
        LayPendingChunkData(node, pending);
        if (!info || !parameters || !buffer)
            return 0;
        return static_cast<u16>(_DorvBuildFcoeFrame(node, parameters, nullptr, buffer));
    }
    const u32 kind = DORV_FORMAT_HEADER(parameters->PacketFormat);
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(info);
    _DORV_PROTOCOL_INFO *outermost = count ? &info->ProtocolInfo[count - 1] : nullptr;
    // A frame check sequence is counted in the packet and stays inside the
    // buffer.
    const bool append_crc = outermost && IsLayer2(outermost->HeaderType) && outermost->Layer2.AppendCrc == 1;
    if (append_crc)
        capacity -= 4;
    // The common stacks' sizes as DorvGetHeaderSize and the header-length
    // update find them, without walking the entries.
    const bool common = IsCommonStack(info, count);
    // Only the one-pass build takes a pending chunk payload as it stands.
    if (!common)
        LayPendingChunkData(node, pending);
    const _DORV_PROTOCOL_INFO &inner = info->ProtocolInfo[0];
    const u32 h = common ? static_cast<u16>(info->ProtocolInfo[2].HeaderLength + info->ProtocolInfo[1].HeaderLength +
                                            (inner.HeaderType == DORV_HDR_SCTP ? 12u + inner.Sctp.TotalChunkLength
                                                                               : inner.HeaderLength))
                         : DorvGetHeaderSize(node, kind);
    const bool sctp = common ? inner.HeaderType == DORV_HDR_SCTP : _DorvIsSctpHeaderPresent(info->ProtocolInfo) == 1;
    u32 length;
    if (parameters->GenerateRandomPacketSize == 1 && !sctp) {
        length = _DorvGenerateRandomPacketLength(parameters);
        if (length < h) {
            parameters->MinRandomPacketSize = h;
            length += h;
        }
    } else if (parameters->GenerateRandomPacketSize == 1) {
        length = h;
    } else {
        length = parameters->PacketSize > h ? parameters->PacketSize : h;
    }
    if (count == 0) {
        ZelMaskedDebugPrint(kBuildMask, "No headers added, packet cannot be built\n");
        return 0;
    }
    u32 headers = 0;
    bool built;
    if (common) {
        // Neither the IP nor the TCP header has options (so the offload mode
        // that can leave IP options out does not matter).
        const u32 l4 = inner.HeaderType == DORV_HDR_TCP   ? 20u
                       : inner.HeaderType == DORV_HDR_UDP ? 8u
                                                          : 12u + inner.Sctp.TotalChunkLength;
        info->ProtocolInfo[0].HeaderLength = l4;
        info->ProtocolInfo[1].HeaderLength = 20;
        info->ProtocolInfo[2].HeaderLength = 14;
        headers = l4 + 34;
        built = true;
    } else {
        const STATUS_CODE status = info->SkipValidation == 1 ? _DorvGetTotalHeaderLength(node, &headers)
                                                              : _DorvUpdateAllHeaderLengths(node, &headers);
        built = status == ZEL_SUCCESS;
    }
    if (kind == 20 || kind == 33 || kind == 34 || kind == 50) {
        if (parameters->MaxRandomPacketSize < length + 21 && length >= headers + 21)
            length -= 21;
    }
    if (length < headers)
        length = headers;
    if (length > capacity)
        length = capacity;
    u32 end = 0;
    u32 converted = 0;
    bool one_pass = false;
    if (built && headers <= length && common)
        one_pass = BuildCommonStack(node, parameters, user_data, user_data_length, buffer, headers, length, pending, &end);
    if (!one_pass)
        LayPendingChunkData(node, pending);
    if (one_pass) {
        if (append_crc) {
            const u32 crc = _DorvCrc32Calculate(buffer, end);
            for (u32 i = 0; i < 4; i++)
                buffer[end + i] = static_cast<u8>(crc >> (8 * i));
            end += 4;
        }
    } else if (built && headers <= length) {
        // The headers are cleared before they are written; the payload
        // writes every byte of its own (SCTP lays its chunks over a cleared
        // frame). The chunks of an innermost SCTP header are copied over
        // their span whole, the last bytes of the headers when the entries'
        // lengths add up to them; the span is cleared only when its writer
        // does not come to it.
        const _DORV_PROTOCOL_INFO &inner = info->ProtocolInfo[0];
        u32 chunk_span = 0;
        if (sctp && inner.HeaderType == DORV_HDR_SCTP && inner.Sctp.ChunkCount &&
            inner.HeaderLength == 12u + inner.Sctp.TotalChunkLength) {
            u32 sum = 0;
            for (u32 i = 0; i < count; i++)
                sum += info->ProtocolInfo[i].HeaderLength;
            if (sum == headers)
                chunk_span = inner.Sctp.TotalChunkLength;
        }
        const u32 chunks_at = headers - chunk_span;
        std::memset(buffer, 0, chunks_at);
        if (sctp)
            std::memset(buffer + headers, 0, length - headers);
        u32 payload = sctp ? 0 : length - headers;
        u32 frame = payload;
        built = _DorvUpdateLengthFieldValues(node, count, &frame) == ZEL_SUCCESS;
        u32 packet_length = length;
        const u32 written = built ? _DorvBuildPacketHeaders(node, count, buffer, &packet_length) : 0;
        if (written != headers)
            std::memset(buffer + chunks_at, 0, chunk_span);
        if (built && written != headers) {
            ZelMaskedDebugPrint(kErrorMask, "Validation Error: CurrentLengthOfPacket = %d, CurrentTotalHeaderLength = %d\n",
                                (int)written, (int)headers);
            built = false;
        }
        if (built) {
            // A random payload is summed as it is laid, for the checksums
            // that cover it.
            KnownSum known = {written, written + payload, 0, 0};
            const bool summed = payload && PayloadInto(node, DORV_FORMAT_PATTERN(parameters->PacketFormat),
                                                       buffer + written, static_cast<u16>(payload), user_data,
                                                       user_data_length, &known.sum);
            end = sctp ? packet_length : written + payload;
            // 802.3 length frames are padded with zeros to the minimum frame.
            if (IsLengthFrame(outermost->HeaderType) && end < 60 && capacity >= 60) {
                std::memset(buffer + end, 0, 60 - end);
                end = 60;
            }
            known.zeros_end = end;
            built = _DorvUpdateChecksumFieldValues(node, count, buffer, end, summed ? &known : nullptr, &converted) ==
                    ZEL_SUCCESS;
        }
        if (built) {
            Reorder(info, count, buffer, end, true, 0, converted);
            if (append_crc) {
                const u32 crc = _DorvCrc32Calculate(buffer, end);
                for (u32 i = 0; i < 4; i++)
                    buffer[end + i] = static_cast<u8>(crc >> (8 * i));
                end += 4;
            }
        }
    } else {
        built = false;
    }
    ZEL_PACKET_CONTEXT context = {};
    if (one_pass)
        CommonStackContext(node, &context, end);
    else
        _DorvUpdatePacketContextInfo(node, &context, built ? end : 0, count);
    info->PacketCounter++;
    return built ? static_cast<u16>(end) : 0;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

u16 DorvBuildProtocolPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *user_data,
                            u16 user_data_length, u8 *buffer)
{
    return BuildProtocolPacket(node, parameters, user_data, user_data_length, buffer, DORV_PACKET_BUFFER_BYTES);
}

STATUS_CODE _DorvUpdateAllHeaderLengths(_ADAPTER_NODE *node, u32 *length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !length)
        return ZEL_INVALID_PARAMETER;
    const u32 offload = OffloadModeOf(node);
    u32 total = 0;
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(info);
    for (u32 i = 0; i < count; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        u32 header;
        switch (entry.HeaderType) {
        case 1: case 3: case 29: header = 14; break;
        case 4: header = 22; break;
        case 25: header = 18; break;
        case 26: header = 26; break;
        case 10: case 22: header = 128; break;
        case 11: case 23: header = 64; break;
        case 27: header = 34; break;
        case 33: header = info->ProtocolInfo[i + 1 < count ? i + 1 : i].HeaderType == DORV_HDR_IPV4 ? 36 : 40; break;
        case 34: header = 16; break;
        case 39: header = 24 + RpcHeaderLength(info, entry, i); break;
        case 40: header = 12 + RpcHeaderLength(info, entry, i); break;
        case 37: case 53: case 54: header = 8; break;
        case 31:
            header = 20 + ((offload & kNoOffloadOptions) ? 0 : OptionsAndPadding(entry.IpV4.Header + 20));
            break;
        case 32:
            header = 40 + (entry.IpV6.ExtensionsPresent == 1 && !(offload & kNoOffloadOptions)
                               ? entry.IpV6.ExtensionLength
                               : 0);
            break;
        case 36: header = 20 + OptionsAndPadding(entry.Tcp.Header + 20); break;
        case 38: header = 12 + entry.Sctp.TotalChunkLength; break;
        case 41: case 42: case 43: header = entry.HeaderLength; break;
        default:
            *length = total + entry.HeaderLength;
            return entry.HeaderType == 30 ? ZEL_NOT_IMPLEMENTED : DORV_HEADER_TYPE_INVALID;
        }
        entry.HeaderLength = header;
        total += header;
    }
    *length = total;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvGetTotalHeaderLength(_ADAPTER_NODE *node, u32 *length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !length)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    u32 total = 0;
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(info);
    for (u32 i = 0; i < count; i++) {
        const _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        switch (entry.HeaderType) {
        case 10: case 22: total += 128; break;
        case 11: case 23: total += 64; break;
        case 34: total += entry.HeaderLength + 6; break;
        case 38: total += 12 + entry.Sctp.TotalChunkLength; break;
        case 39: total += 24 + RpcHeaderLength(info, info->ProtocolInfo[0], 0); break;
        case 40: total += 12 + RpcHeaderLength(info, info->ProtocolInfo[0], 0); break;
        case 3: case 4: case 25: case 26: case 27: case 29: case 31: case 32: case 33:
        case 36: case 37: case 41: case 42: case 43: case 53: case 54:
            total += entry.HeaderLength;
            break;
        default:
            status = DORV_HEADER_TYPE_INVALID;
            break;
        }
    }
    *length = total;
    return status;
}

STATUS_CODE _DorvUpdateLengthFieldValues(_ADAPTER_NODE *node, u32 count, u32 *payload_length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !payload_length || count > DORV_MAX_PROTOCOL_ENTRIES)
        return ZEL_INVALID_PARAMETER;
    const u32 payload = *payload_length;
    u32 a = payload;
    for (u32 i = 0; i < count; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        u8 *h = entry.Header;
        switch (entry.HeaderType) {
        case 1:
        case 29: // the payload actually present
            Put16(h + 12, static_cast<u16>(a));
            break;
        case 3:
            Put16(h + 12, static_cast<u16>(NextProtocolEthII(info, i)));
            break;
        case 4:
            Put16(h + 12, static_cast<u16>(a + 8));
            break;
        case 25:
            Put16(h + 16, static_cast<u16>(NextProtocolEthII(info, i)));
            break;
        case 26:
            Put16(h + 16, static_cast<u16>(a + 8));
            break;
        case 31:
            Put16(h + 2, static_cast<u16>(a + entry.HeaderLength));
            Put16(h, static_cast<u16>((Get16(h) & 0xF0FF) | ((entry.HeaderLength / 4) & 0xF) << 8));
            break;
        case 32: // extension headers count as payload
            Put16(h + 4, static_cast<u16>(a + entry.HeaderLength - 40));
            break;
        case 36:
            Put16(h + 12, static_cast<u16>((Get16(h + 12) & 0x0FFF) | ((entry.HeaderLength / 4) & 0xF) << 12));
            break;
        case 37:
            Put16(h + 4, static_cast<u16>(a + 8));
            break;
        case 38:
            a -= payload;
            break;
        case 27:
            Put16(h + 2, static_cast<u16>(a + 30));
            break;
        case 33: // AH length in 32-bit words less two
            h[1] = i + 1 < count && info->ProtocolInfo[i + 1].HeaderType == DORV_HDR_IPV6 ? 8 : 7;
            break;
        case 39:
        case 40:
            Put32(NfsDataLengthField(entry), a);
            break;
        case 10: case 11: case 22: case 23: case 34: case 41: case 42: case 43: case 53: case 54:
            break;
        default:
            *payload_length = a;
            return ZEL_NOT_IMPLEMENTED;
        }
        a += entry.HeaderLength;
    }
    *payload_length = a;
    return ZEL_SUCCESS;
}

STATUS_CODE dorv::pkt::FillChecksumFields(_ADAPTER_NODE *node, u8 *packet, u32 length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    const u32 count = info ? _DorvGetNumberOfProtocolHeadersAdded(info) : 0;
    if (!packet || count < 1 || count > DORV_MAX_PROTOCOL_ENTRIES)
        return ZEL_INVALID_PARAMETER;
    Reorder(info, count, packet, length, false);
    u32 converted = 0;
    const STATUS_CODE status = _DorvUpdateChecksumFieldValues(node, count, packet, length, nullptr, &converted);
    Reorder(info, count, packet, length, true, 0, converted);
    return status;
}

STATUS_CODE _DorvReorderPacketInNetworkByteOrder(_ADAPTER_NODE *node, u32 count, u8 *buffer)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !buffer || count < 1 || count > DORV_MAX_PROTOCOL_ENTRIES)
        return ZEL_INVALID_PARAMETER;
    Reorder(info, count, buffer, DORV_PACKET_BUFFER_BYTES, true);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvReorderPacketInHostByteOrder(_ADAPTER_NODE *node, u32 count, u8 *buffer)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !buffer || count < 1 || count > DORV_MAX_PROTOCOL_ENTRIES)
        return ZEL_INVALID_PARAMETER;
    Reorder(info, count, buffer, DORV_PACKET_BUFFER_BYTES, false);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUpdatePacketContextInfo(_ADAPTER_NODE *node, ZEL_PACKET_CONTEXT *context, u32 packet_length,
                                         u32 count)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !context || count > DORV_MAX_PROTOCOL_ENTRIES)
        return ZEL_INVALID_PARAMETER;
    u32 outside = 0;
    u32 headers = 0;
    u32 udp_outside = 0;
    bool tunnel = false;
    for (u32 i = count; i-- > 0;) {
        const _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        const u16 length = static_cast<u16>(entry.HeaderLength);
        switch (entry.HeaderType) {
        case 3: case 25:
            context->Flags |= 0x0040;
            context->Layer2Length = length;
            if (tunnel)
                context->TunnelLength = static_cast<u8>(context->TunnelLength + length);
            break;
        case 41:
            context->Flags |= 0x0400;
            context->Layer2Length = length;
            break;
        case 42:
            context->Flags |= 0x0100;
            context->Layer2Length = length;
            break;
        case 43:
            context->Flags |= 0x0200;
            break;
        case 53:
            context->Flags |= 0x0800;
            context->TunnelLength = static_cast<u8>(context->TunnelLength + length);
            tunnel = true;
            break;
        case 54:
            context->Flags |= 0x1000;
            context->TunnelLength = static_cast<u8>(context->TunnelLength + length + udp_outside);
            tunnel = true;
            break;
        case 27: case 33: case 34:
            context->Layer3Length = static_cast<u16>(context->Layer3Length + length);
            break;
        case 4: case 26:
            context->Snap = 1;
            context->Layer2Length = length;
            break;
        case 29: case 30:
            context->Layer2Length = length;
            break;
        case 31:
            context->Flags |= 0x0002;
            context->Layer3Length = length;
            context->IpV4 = 1;
            if (!context->FirstIpV4Length)
                context->FirstIpV4Length = static_cast<u8>(length);
            break;
        case 32:
            context->Flags |= 0x0004;
            context->Layer3Length = length;
            context->IpV4 = 0;
            break;
        case 36:
            context->Flags |= 0x0010;
            context->Layer4Length = length;
            context->Layer4Type = 1;
            context->TcpHeaderOffset = static_cast<u16>(outside);
            context->TcpChecksumOffset = static_cast<u16>(outside + 16);
            context->MaximumSegmentSize = entry.Tcp.MaximumSegmentSize;
            break;
        case 37:
            context->Flags |= 0x0020;
            context->Layer4Length = length;
            context->Layer4Type = 0;
            udp_outside = length;
            break;
        case 38:
            context->Flags |= 0x0030;
            context->Layer4Length = length;
            context->Layer4Type = 2;
            break;
        default:
            break;
        }
        const u32 kind = entry.HeaderType;
        if (kind != 37 && kind != 38)
            headers += length;
        // Where the TCP header starts as the offloads count it: tunnel and
        // UDP headers left out, a PTP header counted twice.
        if (kind != 37 && kind != 38 && kind != 53 && kind != 54)
            outside += kind == 27 ? 2u * length : length;
    }
    context->PayloadLength = static_cast<u16>(packet_length > headers ? packet_length - headers : 0);
    context->ContextConstant = 10;
    if (node && node->AdapterHandle)
        ZelUpdatePacketContextInfo(node->AdapterHandle, context);
    return ZEL_SUCCESS;
}
