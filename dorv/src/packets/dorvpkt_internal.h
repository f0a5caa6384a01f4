// Helpers the packet builder's source files share: host-order field access,
// the byte-order swap tables of every header kind, the internet checksum,
// the node's packet record and the per-kind default builders and writers.
#ifndef DORVPKT_INTERNAL_H
#define DORVPKT_INTERNAL_H

#include <cstdio>
#include <cstring>
#include <span>

#include "dorv.h"
#include "dorv_packet.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"

// A function the optimiser neither inlines nor specialises for its callers'
// constant arguments, so that a call inside it stays the library's call
// (clang has no noipa: noinline and optnone there).
#if defined(__clang__)
#define DORVPKT_OUT_OF_LINE __attribute__((noinline, optnone))
#else
#define DORVPKT_OUT_OF_LINE __attribute__((noipa))
#endif

namespace dorv::pkt {

constexpr u32 kBuildMask = 0x20;
constexpr u32 kTransmitMask = 0x18;
constexpr u32 kErrorMask = 0x800000;
inline constexpr u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The access layer's IPsec association record (56 bytes) as the library
// reads and writes it: key (16 bytes), salt, the IPv4 destination (the last
// word of the 16-byte address the module programs), SPI, protocol (0 AH, 1
// and 2 ESP), the TCP sequence number and the sequence counter the packet
// builder keeps, two flag bytes.
namespace sa {
constexpr u32 kSalt = 16, kDestination = 32, kSpi = 36, kProtocol = 40, kTcpSequence = 44, kSequence = 48,
              kFlags = 52;
}

// Host-order fields inside headers (any alignment).
inline u16 Get16(const u8 *p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline u32 Get32(const u8 *p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Put16(u8 *p, u16 v) { std::memcpy(p, &v, 2); }
inline void Put32(u8 *p, u32 v) { std::memcpy(p, &v, 4); }
// Network-order (big-endian) fields.
inline u16 GetBe16(const u8 *p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 GetBe32(const u8 *p) { return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
inline void PutBe16(u8 *p, u16 v)
{
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}
inline void PutBe32(u8 *p, u32 v)
{
    PutBe16(p, static_cast<u16>(v >> 16));
    PutBe16(p + 2, static_cast<u16>(v));
}
inline void Swap16At(u8 *p) { Put16(p, __builtin_bswap16(Get16(p))); }
inline void Swap32At(u8 *p) { Put32(p, __builtin_bswap32(Get32(p))); }
inline void Swap64At(u8 *p)
{
    u64 v;
    std::memcpy(&v, p, 8);
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// A field that a byte-order conversion turns around.
struct SwapField {
    u8 offset;
    u8 width; // 2, 4 or 8
};
// The fields of a header kind (empty for kinds without multi-byte fields).
std::span<const SwapField> SwapFieldsOf(u32 kind);
// Turns the fields around in place; the same operation both ways.
void SwapFields(u8 *header, std::span<const SwapField> fields);
// SwapFields with the fields of a kind, in one byte permutation where the
// machine has one.
void SwapKind(u8 *header, u32 kind);

// The one's-complement sum of bytes as big-endian 16-bit words, an odd last
// byte as the high byte of a word, added to `sum` (not folded).
u32 InternetSum(const u8 *data, u32 length, u32 sum = 0);
u16 FoldSum(u32 sum);

// The CRC-32c register (not inverted) moved over bytes: on slicing tables,
// and on the processor's CRC32 instruction (the tables where the build has
// no such instruction; call it only where Crc32cInstructionAvailable()).
u32 Crc32cSliced(u32 crc, const u8 *bytes, size_t length);
u32 Crc32cInstruction(u32 crc, const u8 *bytes, size_t length);
bool Crc32cInstructionAvailable();
// The same, 256 bytes and more folded by wide carry-less multiplication
// (call it only where Crc32cFoldAvailable()).
u32 Crc32cFolded(u32 crc, const u8 *bytes, size_t length);
bool Crc32cFoldAvailable();
// The same on 32-byte vectors, for machines with the carry-less multiply on
// them but without the 64-byte ones (call it only where
// Crc32cFold256Available()).
u32 Crc32cFolded256(u32 crc, const u8 *bytes, size_t length);
bool Crc32cFold256Available();

// The random-walk payload of `length` bytes (at most 65,535): run r (250
// bytes, the last one shorter) is table[p], table[p + s], ... with p =
// starts[r], s = steps[r] and the positions modulo 251 (all below 251);
// portable, and 64 bytes at a time on the wide vector instructions (the
// portable loop where the build has none; call it only where
// WideWalkAvailable()). With `sums`, sums[0] and sums[1] become the sums of
// the bytes written at even and at odd addresses.
void WalkPortable(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums = nullptr);
void WalkWide(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums = nullptr);
bool WideWalkAvailable();
// The same walk as copies from rows of the table laid out by step, made on
// first use and kept per thread while the table stays the same; false (and
// nothing written) when the rows cannot be allocated.
bool WalkRows(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums = nullptr);

// The payload pattern into `length` bytes, as _DorvBuildPacketData lays it,
// with the bytes the pattern leaves alone zeroed (a frame's buffer is not
// cleared beforehand). With `sum`, the random walk (which sums the bytes as
// it writes them) sets it to InternetSum of the bytes laid; true when it
// did.
bool PayloadInto(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                 u16 user_data_length, u32 *sum = nullptr);

// A part of a packet whose InternetSum is known without reading it back:
// bytes from..end sum to `sum`, and the bytes from end to zeros_end are
// zeros (offsets in the packet).
struct KnownSum {
    u32 from;
    u32 end;
    u32 zeros_end;
    u32 sum;
};
// InternetSum of packet bytes from..to added to `sum`, taking a known part
// inside that range from `known` instead of the bytes.
u32 SumOfRange(const u8 *packet, u32 from, u32 to, u32 sum, const KnownSum *known);

inline _DORV_PACKET_INFO *InfoOf(_ADAPTER_NODE *node)
{
    return node ? static_cast<_DORV_PACKET_INFO *>(node->PacketInfo) : nullptr;
}
inline u32 OffloadModeOf(_ADAPTER_NODE *node) { return node ? ZelGetOffloadMode(node->AdapterHandle) : 0; }

// IPv4 header fields in host order: the version/IHL/TOS word at 0 and the
// TTL/protocol word at 8 are 16-bit values.
inline u32 Ipv4Ihl(const u8 *h) { return (Get16(h) >> 8) & 0xF; }
inline u32 Ipv4Protocol(const u8 *h) { return Get16(h + 8) & 0xFF; }

// An IPv6 extension header's size from its type and length byte, and the
// length byte of a size: AH (51) counts 4-octet units less two, the others
// 8-octet units less one. Builder and parsers share the rule.
inline u32 Ipv6ExtensionSize(u32 type, u8 length_byte)
{
    return type == 51 ? (length_byte + 2u) * 4u : (length_byte + 1u) * 8u;
}
inline u8 Ipv6ExtensionLengthByte(u32 type, u32 size)
{
    return static_cast<u8>(type == 51 ? size / 4 - 2 : size / 8 - 1);
}

// Header length of a kind as the stack recomputes it; 0 with `status` set
// for kinds without a rule.
u32 DefaultHeaderLength(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position, STATUS_CODE *status);

// Default builders: fill an entry of the kind at `position` (entries below
// it already stand). Layer 2, layer 3 and layer 4.
void BuildDefaultLayer2(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position);
void BuildDefaultIpV4(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);
void BuildDefaultIpV6(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);
void BuildDefaultLayer4(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position);
void CopyIpV4Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry);
void CopyIpV6Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry);
void CopyLayer4Options(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry);
// Copies the parameter record's header options into an entry of any kind
// (nothing when the record asks for the default fields).
void CopyHeaderOptions(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry);

// Writers: check the entry (unless skipped) and copy its header to
// buffer + offset. `count` is the number of entries of the stack and
// `position` the entry's index.
struct WriteContext {
    _ADAPTER_NODE *node;
    _DORV_PACKET_INFO *info;
    u32 count;
    u32 position;
    bool skip;
};
STATUS_CODE WriteLayer2(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset);
STATUS_CODE WriteIpV4(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset);
STATUS_CODE WriteIpV6(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset);
STATUS_CODE WriteTcp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset);
STATUS_CODE WriteUdp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset);
// Writes the SCTP header with its chunks; `end` becomes the end of the chunks.
STATUS_CODE WriteSctp(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset, u32 *end);

// Checksums over a host-order packet at known header offsets; the result is
// what goes into the checksum field (host order).
u16 Ipv4HeaderChecksumAt(const u8 *packet, u32 l3);
u16 TcpChecksumAt(const u8 *packet, u32 l3, u32 l4, u32 packet_length, u32 mode, const KnownSum *known = nullptr);
u16 UdpChecksumAt(const u8 *packet, u32 l3, u32 l4, u32 packet_length, u8 pseudo_header_only,
                  const KnownSum *known = nullptr);
// The same over host-order IP and layer-4 headers held apart from the
// packet (the headers as they stand in their entries): `packet` and `l4`
// give the bytes behind the layer-4 header, the packet ending at
// `packet_length`.
u16 TcpChecksumOf(const u8 *ip, const u8 *tcp, const u8 *packet, u32 l4, u32 packet_length, u32 mode,
                  const KnownSum *known);
u16 UdpChecksumOf(const u8 *ip, const u8 *udp, const u8 *packet, u32 l4, u32 packet_length, u8 pseudo_header_only,
                  const KnownSum *known);

// Computes the checksums and CRCs of a built packet (network order) again
// from the stack's entries as they stand now, the packet ending at
// `length`; the packet is left in network order.
STATUS_CODE FillChecksumFields(_ADAPTER_NODE *node, u8 *packet, u32 length);

// Converts the chunks of an SCTP header at `sctp` (common header first) in
// place, walking `count` chunks but never past `end`; to_network tells
// whether the chunk lengths are host values before the swap.
void SwapSctpChunks(u8 *sctp, u32 count, const u8 *end, bool to_network);

// The next-protocol value of the headers above the entry at `position`.
u32 NextProtocolEthII(_DORV_PACKET_INFO *info, u32 position);

// Options-and-padding length of a 40-byte options area: the leading
// non-zero bytes, an end-of-list byte, padding to a multiple of 4.
u16 OptionsAndPadding(const u8 *area, u16 *options_length = nullptr, u16 *padding_length = nullptr);
// Copies a header with options: its fixed part and options, the padding
// written as zeros.
void CopyWithOptions(u8 *to, const u8 *header, u32 fixed, u32 header_length);
// The version of the IP header at a host-order layer-3 offset: 4, 6 or 0.
u32 HostIpVersion(const u8 *l3);
// Where the IP header of a built packet starts: behind the stack's CTS
// layer-2 or SIA tag header when it has one, else as the EtherType tells.
u32 StackLayer3Offset(_ADAPTER_NODE *node, const u8 *packet);
// The layer-4 offset of a host-order packet whose IP header (of `version`)
// starts at `l3`, over the stack's CTS layer-3 header when it has one.
u16 HostLayer4Offset(_ADAPTER_NODE *node, const u8 *packet, u32 l3, u32 version, u32 *l4_kind = nullptr);
// The next-protocol value of an IPv4 or IPv6 header at `position`.
u32 NextProtocolIpV4(_DORV_PACKET_INFO *info, u32 position);
u32 NextProtocolIpV6(_DORV_PACKET_INFO *info, u32 position);
// The random payload of an SCTP DATA chunk that a compound stack added
// without laying it: `length` bytes of `pattern` that belong at `at` in the
// entry's chunk area. The build lays them straight into the packet, or into
// the area before anything reads it; `at` is null when nothing is pending.
struct PendingChunkData {
    u8 *at = nullptr;
    u16 length = 0;
    u16 pattern = 0;
};
// Lays a pending payload into its chunk area, as DorvAddSctpChunk would
// have, and clears the pending record.
void LayPendingChunkData(_ADAPTER_NODE *node, PendingChunkData *pending);
// DorvAddSctpChunk; with `pending`, a random payload (of a node) is only
// recorded there.
void AddSctpChunk(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 value, u32 type_index, const u8 *data,
                  u32 length, PendingChunkData *pending);
// _DorvAddCompoundHeader; with `pending`, the DATA chunk's random payload
// of an Ethernet II over IPv4 over SCTP stack is left pending there.
void AddCompoundHeader(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                       PendingChunkData *pending);
// DorvBuildProtocolPacket into a buffer of `capacity` bytes; a pending chunk
// payload is laid on the way.
u16 BuildProtocolPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *user_data,
                        u16 user_data_length, u8 *buffer, u32 capacity, PendingChunkData *pending = nullptr);
// Tunnel and special-protocol entries (GRE, VXLAN, PTPv2, AH, ESP, NFS over
// RPC, CTS layer 2 and 3, SIA) and FCoE frames.
void BuildDefaultSpecial(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position);
// `ip_version` is the version of the last IP header written before (0 none).
STATUS_CODE WriteSpecial(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset,
                         u32 ip_version);
bool IsFcoeKind(u32 kind);
void BuildDefaultFcoe(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind);
// The RPC message of an NFS entry at `position`, with the record mark when
// TCP carries it.
u32 RpcHeaderLength(const _DORV_PACKET_INFO *info, const _DORV_PROTOCOL_INFO &entry, u32 position);
u8 *NfsDataLengthField(_DORV_PROTOCOL_INFO &entry);
// Conversions that depend on the entry: NFS by its opaque lengths, CTS
// layer 3 by its command-tag words.
void SwapNfs(u8 *at, const _DORV_PACKET_INFO *info, const _DORV_PROTOCOL_INFO &entry, u32 position);
void SwapCtsL3(u8 *at, const _DORV_PROTOCOL_INFO &entry);

// Zeroes an entry (the used part of an SCTP chunk area only: the rest is
// kept zero by the chunk builder and the SCTP writer).
void ClearEntry(_DORV_PROTOCOL_INFO *entry);

} // namespace dorv::pkt

#endif
