// Layer-3 headers of test packets: IPv4 with options, IPv6 with extension
// headers, the ICMPv4 echo header, their checksums and dotted IPv4 text.
#include <cstdlib>

#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

constexpr u8 kExtensionTypes[] = {0, 60, 43, 51, 50, 44};

bool IsExtensionHeader(u32 value)
{
    return value == 0 || value == 43 || value == 44 || value == 50 || value == 51 || value == 60;
}

bool KnownIpV4Protocol(u32 protocol)
{
    for (u32 known : {1u, 4u, 6u, 17u, 41u, 47u, 50u, 51u, 132u, 253u})
        if (protocol == known)
            return true;
    return false;
}

bool KnownIpV6Next(u32 next)
{
    for (u32 known : {1u, 4u, 6u, 17u, 41u, 50u, 51u, 59u, 132u, 254u})
        if (next == known)
            return true;
    return IsExtensionHeader(next);
}

u32 BelowKind(_DORV_PACKET_INFO *info, u32 position) { return info->ProtocolInfo[position - 1].HeaderType; }

// Offset of the last extension header of an IPv6 entry's area.
u32 _DorvGetLastIpv6ExtensionHeaderOffset(const _DORV_PROTOCOL_INFO *ipv6)
{
    u32 offset = 0;
    u32 type = ipv6->IpV6.Header[6];
    for (u32 i = 1; i < ipv6->IpV6.ExtensionCount; i++) {
        const u8 *header = ipv6->IpV6.ExtensionArea + offset;
        offset += Ipv6ExtensionSize(type, header[1]);
        type = header[0];
    }
    return offset;
}

} // namespace

u16 OptionsAndPadding(const u8 *area, u16 *options_length, u16 *padding_length)
{
    u16 present = 0;
    while (present < 40 && area[present] != 0)
        present++;
    const u16 options = present == 0 ? 0 : static_cast<u16>(present < 40 ? present + 1 : 40);
    const u16 total = static_cast<u16>((options + 3) & ~3u);
    if (options_length)
        *options_length = options;
    if (padding_length)
        *padding_length = static_cast<u16>(total - options);
    return total;
}

void CopyWithOptions(u8 *to, const u8 *header, u32 fixed, u32 header_length)
{
    u16 options = 0;
    OptionsAndPadding(header + fixed, &options);
    const u32 copied = fixed + options < header_length ? fixed + options : header_length;
    std::memcpy(to, header, copied);
    std::memset(to + copied, 0, header_length - copied);
}

u32 HostIpVersion(const u8 *l3)
{
    if ((Get16(l3) >> 12) == 4)
        return 4;
    return (Get32(l3) >> 28) == 6 ? 6 : 0;
}

// The IP protocol number both IP versions give the header kind below them;
// 0 for a kind each version answers in its own way.
static u32 CommonIpProtocol(u32 kind)
{
    switch (kind) {
    case DORV_HDR_IPV4:
        return 4;
    case DORV_HDR_IPV6:
        return 41;
    case DORV_HDR_AH:
        return 51;
    case DORV_HDR_ESP:
    case DORV_HDR_CTS_L3:
        return 50;
    case DORV_HDR_ICMPV4:
        return 1;
    case DORV_HDR_TCP:
        return 6;
    case DORV_HDR_UDP:
        return 17;
    case DORV_HDR_SCTP:
        return 132;
    default:
        return 0;
    }
}

u32 NextProtocolIpV4(_DORV_PACKET_INFO *info, u32 position)
{
    if (!info || position < 1 || position > 8)
        return 253;
    const u32 kind = BelowKind(info, position);
    if (const u32 protocol = CommonIpProtocol(kind))
        return protocol;
    return kind == DORV_HDR_GRE ? 47 : 253;
}

u32 NextProtocolIpV6(_DORV_PACKET_INFO *info, u32 position)
{
    if (position == 0)
        return 59;
    if (!info || position > 7)
        return 254;
    if (const u32 protocol = CommonIpProtocol(BelowKind(info, position)))
        return protocol;
    const u32 own = info->ProtocolInfo[position].IpV6.Header[6];
    return IsExtensionHeader(own) ? own : 254;
}

void BuildDefaultIpV4(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position)
{
    u8 *h = entry->IpV4.Header;
    Put16(h, 0x4500);
    Put16(h + 2, 20);
    Put16(h + 8, static_cast<u16>(255u << 8 | NextProtocolIpV4(InfoOf(node), position)));
    Put32(h + 12, 0xC0A80001u);
    Put32(h + 16, 0xFFFFFFFFu);
    entry->IpV4.ComputeChecksum = 1;
    entry->HeaderLength = 20;
    entry->HeaderType = DORV_HDR_IPV4;
}

void BuildDefaultIpV6(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position)
{
    u8 *h = entry->IpV6.Header;
    Put32(h, 0x60000000u);
    Put16(h + 4, 6);
    h[6] = static_cast<u8>(NextProtocolIpV6(InfoOf(node), position));
    h[7] = 64;
    Put16(h + 8, 0x2001);
    std::memset(h + 24, 0xFF, 16);
    std::memset(entry->IpV6.ExtensionArea, 0, 4);
    entry->HeaderLength = 40;
    entry->HeaderType = DORV_HDR_IPV6;
}

// A header option left zero keeps the default value.
void CopyIpV4Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry)
{
    if (!parameters || parameters->UseDefaultHeaderFields == 1)
        return;
    u8 *h = entry->IpV4.Header;
    if (parameters->Ipv4SourceAddress)
        Put32(h + 12, parameters->Ipv4SourceAddress);
    if (parameters->Ipv4DestinationAddress)
        Put32(h + 16, parameters->Ipv4DestinationAddress);
    if (parameters->Ipv4FragmentWord)
        Put16(h + 6, parameters->Ipv4FragmentWord);
    if (parameters->Ipv4TimeToLive)
        Put16(h + 8, static_cast<u16>(parameters->Ipv4TimeToLive << 8 | Ipv4Protocol(h)));
}

void CopyIpV6Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry)
{
    if (!parameters || parameters->UseDefaultHeaderFields == 1)
        return;
    static const u16 kNone[8] = {};
    u8 *h = entry->IpV6.Header;
    if (std::memcmp(parameters->Ipv6SourceAddress, kNone, 16) != 0)
        std::memcpy(h + 8, parameters->Ipv6SourceAddress, 16);
    if (std::memcmp(parameters->Ipv6DestinationAddress, kNone, 16) != 0)
        std::memcpy(h + 24, parameters->Ipv6DestinationAddress, 16);
    if (parameters->Ipv6HopLimit)
        h[7] = parameters->Ipv6HopLimit;
}

STATUS_CODE WriteIpV4(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset)
{
    const u8 *h = entry->IpV4.Header;
    const u32 ihl = Ipv4Ihl(h);
    const u16 options = ihl >= 6 ? OptionsAndPadding(h + 20) : 0;
    if (!context.skip) {
        const u16 total = Get16(h + 2);
        const u32 protocol = Ipv4Protocol(h);
        if ((Get16(h) != 0x4500 && options == 0) || total < 20 || !KnownIpV4Protocol(protocol) ||
            Get16(h + 10) != 0 || (options && total <= 20) ||
            protocol != NextProtocolIpV4(context.info, context.position))
            return DORV_PACKET_FAILED_VALIDATION;
    }
    if (options) {
        // A header whose IHL does not cover its options would put the
        // options where the next header belongs.
        if (ihl * 4 != 20u + options)
            return DORV_PACKET_FAILED_VALIDATION;
        CopyWithOptions(buffer + offset, h, 20, ihl * 4);
        return ZEL_SUCCESS;
    }
    std::memcpy(buffer + offset, h, entry->HeaderLength < 60 ? entry->HeaderLength : 60);
    return ZEL_SUCCESS;
}

STATUS_CODE WriteIpV6(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset)
{
    const u8 *h = entry->IpV6.Header;
    if (!context.skip && ((Get32(h) >> 28) != 6 || !KnownIpV6Next(h[6])))
        return DORV_PACKET_FAILED_VALIDATION;
    std::memcpy(buffer + offset, h, 40);
    if (entry->IpV6.ExtensionsPresent == 1 && entry->HeaderLength >= 40u + entry->IpV6.ExtensionLength)
        std::memcpy(buffer + offset + 40, entry->IpV6.ExtensionArea, entry->IpV6.ExtensionLength);
    return ZEL_SUCCESS;
}

u16 Ipv4HeaderChecksumAt(const u8 *packet, u32 l3)
{
    const u32 length = Ipv4Ihl(packet + l3) * 4;
    if (length == 0)
        return 0xFFFF;
    // The fields as they go on the wire are the host-order 16-bit values and
    // the halves of the addresses; the checksum field counts as zero, the
    // options are bytes as they stand. A header shorter than its fixed part
    // sums the fields it holds.
    const u8 *h = packet + l3;
    u32 sum = 0;
    for (u32 at : {0u, 2u, 4u, 6u, 8u})
        if (at + 2 <= length)
            sum += Get16(h + at);
    for (u32 at : {12u, 16u}) {
        if (at + 4 <= length) {
            const u32 address = Get32(h + at);
            sum += (address >> 16) + (address & 0xFFFF);
        }
    }
    if (length > 20)
        sum = InternetSum(h + 20, length - 20, sum);
    return static_cast<u16>(~FoldSum(sum));
}

} // namespace dorv::pkt

using namespace dorv::pkt;

u16 _DorvGetLengthOfOptionsAndPadding(const u8 *options_area, u16 *options_length, u16 *padding_length)
{
    return options_area ? OptionsAndPadding(options_area, options_length, padding_length) : 0;
}

u32 dorv::pkt::StackLayer3Offset(_ADAPTER_NODE *node, const u8 *packet)
{
    // A tag header is 17 bytes at the least; a shorter length is no tag.
    const u32 tag = _DorvGetCtsSiaHeaderLength(node, 0x10000000u | 0x40000000u);
    return tag >= 17 ? tag : _DorvGetLayer3HeaderOffset(packet);
}

u16 _DorvGetIpV4Checksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position)
{
    if (!packet)
        return 0;
    const u32 l3 = StackLayer3Offset(node, packet);
    if (position)
        *position = static_cast<u16>(l3 + 10);
    return Ipv4HeaderChecksumAt(packet, l3);
}

void _DorvBuildDefaultIcmpV4EchoHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry)
{
    if (!entry)
        return;
    entry->Icmp.Header[0] = 8;
    entry->Icmp.Header[1] = 0;
    const _DORV_PACKET_INFO *info = InfoOf(node);
    Put16(entry->Icmp.Header + 6, static_cast<u16>(info ? info->NextSequenceNumber : 0));
    entry->Icmp.ComputeChecksum = 1;
    entry->HeaderLength = 8;
    entry->HeaderType = DORV_HDR_ICMPV4;
}

u8 _DorvGetIpv6OptionTypeValue(u32 index)
{
    return index < sizeof(kExtensionTypes) ? kExtensionTypes[index] : 254;
}

STATUS_CODE DorvAddIpV6ExtensionHeader(_DORV_PROTOCOL_INFO *ipv6, u8 data_length, const u8 *data, u32 type_index)
{
    if (!ipv6 || ipv6->HeaderType != DORV_HDR_IPV6 || (data_length && !data))
        return ZEL_INVALID_PARAMETER;
    // The 8-octet layout: next header, length byte (8-octet units less one;
    // AH's 4-octet units less two), the data, then Pad1 or PadN inside the
    // header.
    const u32 size = (2u + data_length + 7u) & ~7u;
    const u32 at = ipv6->IpV6.ExtensionLength;
    if (at + size > DORV_IPV6_EXTENSION_AREA)
        return ZEL_NOT_ENOUGH_SPACE;
    u8 *header = ipv6->IpV6.ExtensionArea + at;
    const u8 type = _DorvGetIpv6OptionTypeValue(type_index);
    u8 *previous_next = ipv6->IpV6.ExtensionCount == 0
                            ? &ipv6->IpV6.Header[6]
                            : &ipv6->IpV6.ExtensionArea[_DorvGetLastIpv6ExtensionHeaderOffset(ipv6)];
    header[0] = *previous_next;
    *previous_next = type;
    header[1] = Ipv6ExtensionLengthByte(type, size);
    if (data_length)
        std::memcpy(header + 2, data, data_length);
    const u32 padding = size - 2 - data_length;
    std::memset(header + 2 + data_length, 0, padding);
    if (padding >= 2) {
        header[2 + data_length] = 1;
        header[3 + data_length] = static_cast<u8>(padding - 2);
    }
    ipv6->IpV6.ExtensionsPresent = 1;
    ipv6->IpV6.ExtensionCount++;
    ipv6->IpV6.ExtensionLength = static_cast<u16>(at + size);
    ipv6->HeaderLength += size;
    return ZEL_SUCCESS;
}

u32 DorvAddIpV4Address(const char *text)
{
    if (!text)
        return 0;
    u32 address = 0;
    const char *p = text;
    for (int index = 0; index < 4 && *p; index++) {
        char *end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 0 || value > 255 || (*end != '.' && *end != '\0'))
            return 0;
        address |= static_cast<u32>(value) << (24 - 8 * index);
        p = *end == '.' ? end + 1 : end;
    }
    return address;
}
