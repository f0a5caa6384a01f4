// Test packets that match what the adapter offloads: stacks chosen by header
// kind and offload mode, flow-director and 5-tuple packets that hit a
// programmed filter, TCP packets under the current IPsec association with
// their ESP trailer, custom TCP/IP packets of a connection table, and the
// software segmentation that segmentation offload must agree with.
#include <cstdlib>

#include "dorvpkt_internal.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace dorv::pkt {
namespace {

// Offload-mode bits this file acts on.
constexpr u32 kIpV4Checksum = 0x1;
constexpr u32 kTcpOffload = 0x4;
constexpr u32 kUdpChecksum = 0x8;
constexpr u32 kIpSec = 0x2000;
constexpr u32 kIpSecSegments = 0x8000;
constexpr u32 kSegmentation = 0x20000;
constexpr u32 kSctpPorts = 0x200000;
constexpr u32 kConnections = 0x1000000;
constexpr u32 kFlowDirector = 0x2000000;
constexpr u32 kTuple = 0x4000000;
constexpr u32 kCtsL2 = 0x10000000;
constexpr u32 kCtsL3 = 0x20000000;
constexpr u32 kSia = 0x40000000;

constexpr u32 kOffloadSource = 0xC0440001u; // 192.68.0.1
constexpr u32 kOffloadDestination = 0xC0440002u;
constexpr u32 kTrailerIcv = 16;
constexpr u32 kSegmentBufferBytes = 18252;
constexpr u32 kMostSegments = 32;



// Layer-4 types of filter tables.
enum : u32 { kTypeTcp = 0, kTypeUdp = 1, kTypeSctp = 2 };

// Where the writes meant for an entry that could not be added go (an entry
// holds a 64 KiB chunk area: kept off the caller's stack).
thread_local _DORV_PROTOCOL_INFO g_scratch_entry;

class Stack {
public:
    Stack(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters) : node_(node), parameters_(parameters) {}
    _DORV_PROTOCOL_INFO *Add(u32 kind, bool options = false)
    {
        _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node_, kind);
        if (!entry || !entry->HeaderType) {
            failed_ = true;
            return &g_scratch_entry;
        }
        if (options)
            CopyHeaderOptions(parameters_, entry);
        outermost_ = entry;
        return entry;
    }
    // The outermost header returns to the adapter: its destination is the
    // node's own address (bytes 6-11 of the tag headers).
    void ToOwnAddress() { ToAddress(node_->PermanentNetAddress); }
    void ToAddress(const u8 *address)
    {
        if (!outermost_ || failed_)
            return;
        const u32 kind = outermost_->HeaderType;
        const u32 at = kind == DORV_HDR_CTS_L2 || kind == DORV_HDR_SIA ? 6 : 0;
        std::memcpy(outermost_->Header + at, address, 6);
    }
    bool failed() const { return failed_; }

private:
    _ADAPTER_NODE *node_;
    _DORV_TXRX_PARAMETERS *parameters_;
    _DORV_PROTOCOL_INFO *outermost_ = nullptr;
    bool failed_ = false;
};

void TcpOffloadValues(_DORV_PROTOCOL_INFO *tcp, u32 mode)
{
    u8 *h = tcp->Tcp.Header;
    Put16(h, 1025);
    Put16(h + 2, 23);
    Put32(h + 4, 1);
    Put32(h + 8, 1);
    Put16(h + 12, static_cast<u16>(Get16(h + 12) | 0x10));
    Put16(h + 14, 0x8000);
    tcp->Tcp.AdvanceSequence = 1;
    tcp->Tcp.ChecksumMode = (mode & (kIpSec | kSegmentation)) ? 2 : 1;
}

void IpV4OffloadValues(_DORV_PROTOCOL_INFO *ip, u32 compute)
{
    Put16(ip->IpV4.Header + 6, 0x4000);
    Put32(ip->IpV4.Header + 12, kOffloadSource);
    Put32(ip->IpV4.Header + 16, kOffloadDestination);
    ip->IpV4.ComputeChecksum = compute;
}

enum class Group { Tcp, Udp, SctpTunnel, Other };

Group GroupOf(u32 kind)
{
    switch (kind) {
    case 6: case 7: case 19: case 20: case 21: case 13: case 16: return Group::Tcp;
    case 8: case 9: case 48: case 50: case 51: case 14: case 17: return Group::Udp;
    case 15: case 18: return Group::SctpTunnel;
    default: return Group::Other;
    }
}

// The IPv4 header checksum of a header as it is on the wire.
void RefreshIpV4Checksum(u8 *ip)
{
    PutBe16(ip + 10, 0);
    PutBe16(ip + 10, static_cast<u16>(~FoldSum(InternetSum(ip, (ip[0] & 0xF) * 4u))));
}

// Appends a trailer (padding, pad length, next header, zero ICV) behind a
// packet of `length` bytes whose covered part starts at `covered_from`;
// grows the layer-3 length and trailer byte of the adapter's packet context
// and the IPv4 total length at 16, refreshing its checksum when software
// computes it. 0 when the trailer would leave the buffer.
// The ESP trailer grows the context's layer-3 length by itself, the CTS
// layer-3 trailer by the CTS layer-3 header.
enum class Trailer { Esp, CtsL3 };

u32 AppendTrailer(_ADAPTER_NODE *node, u8 *buffer, u32 length, u32 covered_from, Trailer kind, u8 next_header,
                  bool software_checksum)
{
    const u32 padding = (4 - (length - covered_from) % 4) % 4;
    const u32 trailer = padding + 2 + kTrailerIcv;
    const u32 extra_layer3 = kind == Trailer::Esp ? trailer : covered_from;
    if (length + trailer > DORV_PACKET_BUFFER_BYTES)
        return 0;
    u8 *at = buffer + length;
    for (u32 i = 0; i < padding; i++)
        at[i] = kind == Trailer::Esp ? static_cast<u8>(i) : 0x0F;
    at[padding] = static_cast<u8>(padding);
    at[padding + 1] = next_header;
    std::memset(at + padding + 2, 0, kTrailerIcv);
    ZEL_PACKET_CONTEXT context = {};
    if (node->AdapterHandle && _ZelGetPacketContextInfo(node->AdapterHandle, &context) == ZEL_SUCCESS) {
        context.Layer3Length = static_cast<u16>(context.Layer3Length + extra_layer3);
        context.TrailerLength = static_cast<u8>(trailer);
        ZelUpdatePacketContextInfo(node->AdapterHandle, &context);
    }
    PutBe16(buffer + 16, static_cast<u16>(GetBe16(buffer + 16) + trailer));
    if (software_checksum)
        RefreshIpV4Checksum(buffer + 14);
    return length + trailer;
}

// The filter the index picks, by the table's generation mode.
struct Filter {
    u32 source, destination;
    u16 source_port, destination_port;
    u32 type;
};

template <typename Table> u32 EnabledNext(const Table &table, u32 type)
{
    for (u32 tries = 0; tries < 2 && !(table.EnabledTypes & (1u << type)); tries++)
        type = (type + 1) % 3;
    return type;
}

Filter FromEntry(const ZEL_FD_FILTER &f)
{
    return {f.SourceAddress[0], f.DestinationAddress[0], f.SourcePort, f.DestinationPort, f.Layer4Type & 3u};
}
Filter FromEntry(const ZEL_TUPLE_FILTER &f)
{
    return {f.SourceAddress, f.DestinationAddress, f.SourcePort, f.DestinationPort, f.Protocol & 3u};
}

template <typename Table>
STATUS_CODE SetFilterPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 index, u32 mode_bit,
                            u32 filter_kind, Table &table)
{
    if (!node || !parameters || !(OffloadModeOf(node) & mode_bit) || !table.Filters)
        return ZEL_SUCCESS;
    u32 n = ZelGetFilterCount(node->AdapterHandle, filter_kind);
    if (n == 0)
        n = 1;
    index %= n;
    table.CurrentFilter = static_cast<u8>(index);
    Filter filter = {};
    switch (table.GenerationMode) {
    case 0: {
        filter = FromEntry(table.Filters[index]);
        if (!(table.EnabledTypes & (1u << filter.type))) {
            if (_DorvGetNumberOfProtocolHeadersAdded(InfoOf(node)))
                return ZEL_SUCCESS;
            u32 next = (index + 1) % n;
            for (; next != index; next = (next + 1) % n)
                if (table.EnabledTypes & (1u << (FromEntry(table.Filters[next]).type)))
                    break;
            if (next == index)
                return ZEL_SUCCESS;
            filter = FromEntry(table.Filters[next]);
        }
        break;
    }
    case 1:
        filter = FromEntry(table.DefaultFilters[index % ZEL_DEFAULT_FILTERS]);
        filter.type = EnabledNext(table, filter.type);
        break;
    case 2:
        filter = {static_cast<u32>(std::rand()), static_cast<u32>(std::rand()), static_cast<u16>(std::rand()),
                  static_cast<u16>(std::rand()), index % 3};
        filter.type = EnabledNext(table, filter.type);
        break;
    default:
        filter.type = kTypeTcp;
        break;
    }
    parameters->PacketFormat = (parameters->PacketFormat & ~0xFFFFFFFFull) | 0xFF370000u |
                               DORV_FORMAT_PATTERN(parameters->PacketFormat);
    DorvClearProtocolInfo(node);
    Stack stack(node, parameters);
    const u32 l4 = filter.type == kTypeUdp ? DORV_HDR_UDP : filter.type == kTypeSctp ? DORV_HDR_SCTP : DORV_HDR_TCP;
    _DORV_PROTOCOL_INFO *transport = stack.Add(l4);
    Put16(transport->Header, filter.source_port);
    Put16(transport->Header + 2, filter.destination_port);
    if (l4 == DORV_HDR_SCTP)
        DorvAddSctpChunk(node, parameters, 7, 0, nullptr, 0);
    _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4);
    Put32(ip->IpV4.Header + 12, filter.source);
    Put32(ip->IpV4.Header + 16, filter.destination);
    stack.Add(DORV_HDR_ETHII);
    stack.ToOwnAddress();
    return ZEL_SUCCESS;
}

} // namespace
} // namespace dorv::pkt

using namespace dorv::pkt;

u16 _DorvBuildPacketForOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                               u16 user_data_length, const u8 *user_data, u8 *buffer)
{
    if (!node || !parameters || !buffer || !InfoOf(node))
        return 0;
    const u64 format = parameters->PacketFormat;
    const u32 kind = DORV_FORMAT_HEADER(format);
    const u32 mode = OffloadModeOf(node);
    const Group group = GroupOf(kind);
    if (group == Group::Other)
        return static_cast<u16>(_DorvBuildPacket(node, parameters, destination, user_data_length, user_data, buffer));
    DorvClearProtocolInfo(node);
    Stack stack(node, parameters);
    const bool tunnel = (kind >= 13 && kind <= 18);
    const bool ip_values = group == Group::SctpTunnel ? (mode & kIpV4Checksum) != 0
                                                      : (mode & (kIpV4Checksum | kIpSec | kSegmentation)) != 0;
    if (group == Group::Tcp) {
        _DORV_PROTOCOL_INFO *tcp = stack.Add(DORV_HDR_TCP, true);
        if (mode & (kTcpOffload | kIpSec | kSegmentation))
            TcpOffloadValues(tcp, mode);
        if (kind == 20)
            stack.Add(DORV_HDR_CTS_L3, true);
        _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4, true);
        if (ip_values)
            IpV4OffloadValues(ip, 0);
    } else if (group == Group::Udp) {
        _DORV_PROTOCOL_INFO *udp = stack.Add(DORV_HDR_UDP, true);
        if (mode & kUdpChecksum)
            udp->Udp.ComputeChecksum = 0;
        if (kind == 50)
            stack.Add(DORV_HDR_CTS_L3);
        _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4, true);
        if (mode & kIpV4Checksum)
            ip->IpV4.ComputeChecksum = 0;
    } else {
        _DORV_PROTOCOL_INFO *sctp = stack.Add(DORV_HDR_SCTP, true);
        if (mode & kSctpPorts) {
            Put16(sctp->Header, 1025);
            Put16(sctp->Header + 2, 23);
        }
        _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4, true);
        if (ip_values)
            IpV4OffloadValues(ip, 0);
    }
    if (tunnel) {
        stack.Add(DORV_HDR_VLAN_ETHII);
        stack.ToOwnAddress();
        if (kind <= 15) {
            stack.Add(DORV_HDR_GRE, true);
        } else {
            stack.Add(DORV_HDR_VXLAN);
            stack.Add(DORV_HDR_UDP, true);
        }
        _DORV_PROTOCOL_INFO *outer = stack.Add(DORV_HDR_IPV4, true);
        if (group != Group::Udp && ip_values)
            IpV4OffloadValues(outer, 1);
        stack.Add(DORV_HDR_VLAN_ETHII);
        stack.ToOwnAddress();
    } else if (kind == 7 || kind == 9) {
        // A SNAP frame goes where the caller sends it (broadcast when no
        // address is given): a loopback that filters broadcasts out still
        // gets it back.
        stack.Add(DORV_HDR_SNAP, true);
        if (destination)
            stack.ToAddress(destination);
    } else if (kind == 19 || kind == 48) {
        stack.Add(DORV_HDR_CTS_L2);
        if (kind == 19)
            stack.ToOwnAddress();
    } else if (kind == 21 || kind == 51) {
        stack.Add(DORV_HDR_SIA);
        if (kind == 21)
            stack.ToOwnAddress();
    } else {
        stack.Add(DORV_HDR_ETHII);
        stack.ToOwnAddress();
    }
    if (stack.failed())
        return 0;
    u32 length = DorvBuildProtocolPacket(node, parameters, user_data, user_data_length, buffer);
    parameters->PacketFormat = format;
    if ((kind == 20 || kind == 50) && length) {
        u32 value8 = 0;
        _DorvGetCtsL3HeaderInfo(node->AdapterHandle, nullptr, &value8, nullptr);
        const u32 cts = _DorvGetCtsSiaHeaderLength(node, kCtsL3);
        const _DORV_PROTOCOL_INFO &ip = InfoOf(node)->ProtocolInfo[2]; // below Ethernet II
        length = AppendTrailer(node, buffer, length, cts, Trailer::CtsL3, static_cast<u8>(value8),
                               ip.IpV4.ComputeChecksum == 1);
    }
    return static_cast<u16>(length);
}

STATUS_CODE _DorvSetFDPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 filter_index, void *)
{
    ADAPTER_STRUCTURE *adapter = node && node->AdapterHandle ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    if (!adapter)
        return ZEL_SUCCESS;
    return SetFilterPacket(node, parameters, filter_index, kFlowDirector, ZEL_FILTER_KIND_FLOW_DIRECTOR,
                           adapter->Offload.FlowDirector);
}

STATUS_CODE _DorvSetTuplePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 filter_index, void *)
{
    ADAPTER_STRUCTURE *adapter = node && node->AdapterHandle ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    if (!adapter)
        return ZEL_SUCCESS;
    return SetFilterPacket(node, parameters, filter_index, kTuple, ZEL_FILTER_KIND_TUPLE, adapter->Offload.Tuple);
}

u16 _DorvBuildIpSecPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                          u16 user_data_length, const u8 *user_data, u32 upper_kind, u8 *buffer)
{
    if (!node || !parameters || !buffer || !InfoOf(node) || !node->AdapterHandle)
        return 0;
    const u32 mode = OffloadModeOf(node);
    DorvClearProtocolInfo(node);
    u8 sa[ZEL_IPSEC_SA_BYTES] = {};
    const u8 index = _ZelGetCurrentIpSecSa(node->AdapterHandle, sa);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    u8 *record = adapter && adapter->IpSec.SecurityAssociations && index < adapter->Offload.IpSecCapacity
                     ? static_cast<u8 *>(adapter->IpSec.SecurityAssociations) + index * ZEL_IPSEC_SA_BYTES
                     : nullptr;
    if (!record)
        return 0; // no association to protect the packet with
    const u32 sequence = Get32(sa + sa::kSequence) + 1;
    Put32(record + sa::kSequence, sequence);
    const u32 variant = Get32(sa + sa::kProtocol);

    Stack stack(node, parameters);
    _DORV_PROTOCOL_INFO *upper = stack.Add(upper_kind ? upper_kind : DORV_HDR_TCP);
    Put16(upper->Header, 1025);
    Put16(upper->Header + 2, 23);
    if (upper->HeaderType == DORV_HDR_TCP) {
        Put32(upper->Tcp.Header + 4, Get32(sa + sa::kTcpSequence));
        Put32(upper->Tcp.Header + 8, 45);
        if (mode & kIpSec)
            upper->Tcp.ChecksumMode = 2;
    }
    _DORV_PROTOCOL_INFO *ipsec = stack.Add(variant ? DORV_HDR_ESP : DORV_HDR_AH);
    const u32 spi_at = variant ? 0 : 4;
    Put32(ipsec->Header + spi_at, Get32(sa + sa::kSpi));
    Put32(ipsec->Header + spi_at + 4, sequence);
    _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4);
    Put32(ip->IpV4.Header + 16, Get32(sa + sa::kDestination));
    if (mode & kIpSec) {
        Put32(ip->IpV4.Header + 12, kOffloadSource);
        ip->IpV4.ComputeChecksum = 0;
    }
    _DORV_PROTOCOL_INFO *eth = stack.Add(DORV_HDR_ETHII);
    if (destination)
        std::memcpy(eth->Header, destination, 6);
    if (stack.failed())
        return 0;
    u32 headers = 0;
    _DorvGetTotalHeaderLength(node, &headers);
    if (parameters->GenerateRandomPacketSize == 1) {
        if (parameters->MinRandomPacketSize < headers)
            parameters->MinRandomPacketSize = headers;
    } else if (parameters->PacketSize < headers) {
        parameters->PacketSize = headers;
    }
    u32 length = DorvBuildProtocolPacket(node, parameters, user_data, user_data_length, buffer);
    if (length && upper->HeaderType == DORV_HDR_TCP) {
        const u32 tcp_at = 14 + ip->HeaderLength + ipsec->HeaderLength;
        Put32(record + sa::kTcpSequence, GetBe32(buffer + tcp_at + 4));
    }
    if (!length || !(variant == 1 || variant == 2) || (mode & kIpSec))
        return static_cast<u16>(length);
    const u8 next = upper->HeaderType == DORV_HDR_TCP ? 6 : upper->HeaderType == DORV_HDR_UDP ? 17 : 253;
    return static_cast<u16>(AppendTrailer(node, buffer, length, 0, Trailer::Esp, next, true));
}

u16 _DorvBuildCustomTcpIpPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const void *connections,
                                u32 index, const u8 *destination, u8 *buffer)
{
    if (!node || !parameters || !buffer || !InfoOf(node))
        return 0;
    const u32 mode = OffloadModeOf(node);
    const u64 format = parameters->PacketFormat;
    DorvClearProtocolInfo(node);
    // A connection record: 16-byte source and destination addresses, the two
    // ports, the connection type.
    constexpr u32 kRecord = 44;
    const u8 *record = (mode & kConnections) && connections ? static_cast<const u8 *>(connections) + index * kRecord
                                                              : nullptr;
    const u32 type = record ? record[36] : 0;
    const bool ipv6 = type == 3 || type == 4 || type == 5;
    const bool tcp = !(type == 2 || type == 4 || type == 5);
    Stack stack(node, parameters);
    if (tcp) {
        _DORV_PROTOCOL_INFO *t = stack.Add(DORV_HDR_TCP);
        Put16(t->Header, record ? Get16(record + 32) : 0);
        Put16(t->Header + 2, record ? Get16(record + 34) : 0);
        Put16(t->Header + 12, static_cast<u16>(Get16(t->Header + 12) | 0x10));
        Put32(t->Header + 4, 1);
        Put32(t->Header + 8, 1);
        Put16(t->Header + 14, 0x8000);
        t->Tcp.ChecksumMode = 0;
        t->Tcp.AdvanceSequence = 1;
    }
    if (mode & kCtsL3)
        stack.Add(DORV_HDR_CTS_L3);
    if (ipv6) {
        _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV6);
        for (u32 side = 0; side < 2; side++)
            for (u32 w = 0; w < 4; w++) {
                const u32 word = Get32(record + 16 * side + 4 * w);
                Put16(ip->IpV6.Header + 8 + 16 * side + 4 * w, static_cast<u16>(word));
                Put16(ip->IpV6.Header + 8 + 16 * side + 4 * w + 2, static_cast<u16>(word >> 16));
            }
    } else {
        _DORV_PROTOCOL_INFO *ip = stack.Add(DORV_HDR_IPV4);
        Put16(ip->IpV4.Header + 6, 0x4000);
        if (record) {
            Put32(ip->IpV4.Header + 12, Get32(record + 12));
            Put32(ip->IpV4.Header + 16, Get32(record + 28));
        }
        ip->IpV4.ComputeChecksum = 1;
    }
    const u32 outer = (mode & kCtsL2) ? DORV_HDR_CTS_L2 : (mode & kSia) ? DORV_HDR_SIA : DORV_HDR_ETHII;
    _DORV_PROTOCOL_INFO *l2 = stack.Add(outer);
    const u32 at = outer == DORV_HDR_ETHII ? 0 : 6;
    std::memcpy(l2->Header + at, destination ? destination : node->PermanentNetAddress, 6);
    if (stack.failed())
        return 0;
    parameters->PacketFormat = (format & ~0xFFFFFFFFull) | 0xFF370001u;
    const u16 length = DorvBuildProtocolPacket(node, parameters, nullptr, 0, buffer);
    parameters->PacketFormat = format;
    return length;
}

STATUS_CODE _DorvPrepareTxOffloadExpectedPacket(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                               u8 *packet, u32 length)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !parameters || !packet)
        return ZEL_INVALID_PARAMETER;
    // Only the stacks the offload builder lays out itself describe the
    // packet; the others were built as they are sent.
    if (GroupOf(DORV_FORMAT_HEADER(parameters->PacketFormat)) == Group::Other)
        return ZEL_SUCCESS;
    // The adapter puts the whole TCP checksum where the build left the
    // pseudo-header sum for it. With IPv4 header or UDP checksum insertion
    // asked for, it fills the checksum of a packet's one IPv4 header and its
    // UDP checksum (which headers of a tunnelled packet get them is the
    // family's). The other checksums stay as built.
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(info);
    u32 ipv4_headers = 0;
    for (u32 i = 0; i < count; i++)
        ipv4_headers += info->ProtocolInfo[i].HeaderType == DORV_HDR_IPV4 ? 1 : 0;
    const u32 mode = OffloadModeOf(node);
    const bool ipv4_inserted = (mode & kIpV4Checksum) != 0 && ipv4_headers == 1;
    const bool udp_inserted = (mode & kUdpChecksum) != 0 && ipv4_headers == 1;
    u32 modes[DORV_MAX_PROTOCOL_ENTRIES] = {};
    for (u32 i = 0; i < count; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        if (entry.HeaderType == DORV_HDR_TCP) {
            modes[i] = entry.Tcp.ChecksumMode;
            entry.Tcp.ChecksumMode = 0;
        } else if (entry.HeaderType == DORV_HDR_IPV4 && ipv4_inserted) {
            modes[i] = entry.IpV4.ComputeChecksum;
            entry.IpV4.ComputeChecksum = 1;
        } else if (entry.HeaderType == DORV_HDR_UDP && udp_inserted) {
            modes[i] = entry.Udp.ComputeChecksum;
            entry.Udp.ComputeChecksum = 1;
        }
    }
    // A CTS layer-3 trailer lies behind the checksummed bytes.
    ZEL_PACKET_CONTEXT context = {};
    if (node->AdapterHandle && _ZelGetPacketContextInfo(node->AdapterHandle, &context) == ZEL_SUCCESS &&
        context.TrailerLength < length)
        length -= context.TrailerLength;
    const STATUS_CODE status = FillChecksumFields(node, packet, length);
    for (u32 i = 0; i < count; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        if (entry.HeaderType == DORV_HDR_TCP)
            entry.Tcp.ChecksumMode = modes[i];
        else if (entry.HeaderType == DORV_HDR_IPV4 && ipv4_inserted)
            entry.IpV4.ComputeChecksum = modes[i];
        else if (entry.HeaderType == DORV_HDR_UDP && udp_inserted)
            entry.Udp.ComputeChecksum = modes[i];
    }
    return status;
}

STATUS_CODE _DorvBuildPacketSegments(_ADAPTER_NODE *node, const u8 *packet, u32 packet_length, u8 *segments,
                                     u32 *segment_lengths, u32 *segment_count)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !packet || !segments || !segment_lengths || !segment_count)
        return ZEL_INVALID_PARAMETER;
    const _DORV_PROTOCOL_INFO *e = info->ProtocolInfo;
    const bool plain = e[0].HeaderType == DORV_HDR_TCP && e[1].HeaderType == DORV_HDR_IPV4;
    const bool protected_ = (OffloadModeOf(node) & kIpSecSegments) && e[0].HeaderType == DORV_HDR_TCP &&
                            (e[1].HeaderType == DORV_HDR_AH || e[1].HeaderType == DORV_HDR_ESP) &&
                            e[2].HeaderType == DORV_HDR_IPV4;
    if (!plain && !protected_)
        return ZEL_INVALID_PARAMETER;
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(info);
    const u32 mss = e[0].Tcp.MaximumSegmentSize;
    u32 h = 0;
    for (u32 i = 0; i < count; i++)
        h += e[i].HeaderLength;
    // An MSS of 0 would never end, and segments must fit the segment buffer
    // and the length table.
    if (mss == 0 || packet_length < h)
        return ZEL_INVALID_PARAMETER;
    const u32 payload = packet_length - h;
    const u32 n = payload ? (payload + mss - 1) / mss : 1;
    if (n > kMostSegments || (n - 1) * (h + mss) + h + (payload - (n - 1) * mss) > kSegmentBufferBytes)
        return ZEL_INVALID_PARAMETER;
    *segment_count = n;
    const u32 ip_index = plain ? 1 : 2;
    u32 tcp_at = 0, ip_at = 0;
    for (u32 i = count; i-- > 1;) {
        if (i == ip_index)
            ip_at = tcp_at;
        tcp_at += e[i].HeaderLength;
    }
    const u32 ipsec_at = ip_at + e[ip_index].HeaderLength;
    u32 sequence = 0;
    u16 first_flags = 0;
    for (u32 i = 0; i < n; i++) {
        u8 *segment = segments + i * (h + mss);
        const u32 slice = i + 1 < n ? mss : payload - (n - 1) * mss;
        std::memcpy(segment, packet, h);
        std::memcpy(segment + h, packet + h + i * mss, slice);
        segment_lengths[i] = h + slice;
        _DorvReorderPacketInHostByteOrder(node, count, segment);
        u8 *tcp = segment + tcp_at;
        if (i == 0) {
            sequence = Get32(tcp + 4);
            first_flags = Get16(tcp + 12) & 0x000A;
        }
        Put32(tcp + 4, sequence + i * mss);
        u16 flags = Get16(tcp + 12) & ~0x000A;
        if (i + 1 == n)
            flags |= first_flags;
        Put16(tcp + 12, flags);
        u8 *ip = segment + ip_at;
        Put16(ip + 2, static_cast<u16>(h - ip_at + slice));
        Put16(ip + 4, static_cast<u16>(Get16(ip + 4) + i));
        if (protected_) {
            u8 *ipsec = segment + ipsec_at;
            const bool ah = e[1].HeaderType == DORV_HDR_AH;
            const u32 seq_at = ah ? 8 : 4;
            Put32(ipsec + seq_at, Get32(ipsec + seq_at) + i);
            u64 value;
            std::memcpy(&value, ipsec + seq_at + 4, 8);
            value += i;
            std::memcpy(ipsec + seq_at + 4, &value, 8);
        }
        Put16(tcp + 16, 0);
        Put16(tcp + 16, TcpChecksumAt(segment, ip_at, tcp_at, h + slice, 0));
        Put16(ip + 10, 0);
        Put16(ip + 10, Ipv4HeaderChecksumAt(segment, ip_at));
        _DorvReorderPacketInNetworkByteOrder(node, count, segment);
    }
    return ZEL_SUCCESS;
}
