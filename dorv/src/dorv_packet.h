/* The packet builder: the packet-format word, payload patterns and header
 * kinds, the node's packet information record with its protocol stack, the
 * simple and layered builds, flow-control frames, the CRC routines, the
 * header-offset parsers and the ring and blast-file helpers.
 *
 * Protocol entries hold their header as it goes on the wire except that every
 * 16-, 32- and 64-bit field is a host-order value; a finished packet is
 * turned to network order in place. */
#ifndef DORV_PACKET_H
#define DORV_PACKET_H

#include <stddef.h>
#include <stdio.h>

#include "zel_call_records.h"
#include "zel_types.h"
#include "dorv_txrx.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* Every packet buffer of the library holds this many bytes. */
#define DORV_PACKET_BUFFER_BYTES 16384u
#define DORV_MAX_PROTOCOL_ENTRIES 8u
#define DORV_FABRIC_TAG_BYTES 8u
#define DORV_IPV6_EXTENSION_AREA 2048u
#define DORV_SCTP_CHUNK_AREA 65536u
#define DORV_FCOE_HEADER_BYTES 128u
#define DORV_RPC_OPAQUE_MAX 400u
#define DORV_TAG_HEADER_BYTES 160u

#define DORV_PACKET_FAILED_VALIDATION 0x486B701Au
#define DORV_HEADER_TYPE_INVALID 0xC86B6013u

/* Packet-format word fields. */
#define DORV_FORMAT_PATTERN(format) ((u16)((format) & 0xFFFFu))
#define DORV_FORMAT_HEADER(format) ((u32)(((format) >> 16) & 0xFFu))
#define DORV_FORMAT_WORD(header, pattern) (0xFF000000u | ((u32)(header) << 16) | (u32)(pattern))

/* Payload patterns (codes of _DORV_PACKET_DATA). */
enum _DORV_PACKET_DATA : u32;
enum : u32 {
    DORV_DATA_SEQUENTIAL = 0,
    DORV_DATA_RANDOM = 1,
    DORV_DATA_RANDOM_TOO = 2,
    DORV_DATA_USER = 3,
    DORV_DATA_00 = 4,
    DORV_DATA_FF = 5,
    DORV_DATA_AA = 6,
    DORV_DATA_5A = 7,
    DORV_DATA_ACE53 = 8,
    DORV_DATA_PACKETSIZE = 9,
    DORV_DATA_0_8_80 = 10,
    DORV_DATA_55 = 11,
    DORV_DATA_K28_7 = 12,
    DORV_DATA_K28_5 = 13,
    DORV_DATA_BROADCAST_WUP = 14
};

/* Header kinds (codes of _DORV_PACKET_HEADER): whole packet layouts, and the
 * kinds of single entries. */
enum _DORV_PACKET_HEADER : u32;
enum : u32 {
    DORV_HDR_NONE = 0,
    DORV_HDR_8023 = 1,
    DORV_HDR_DIAGNOSTIC = 2,
    DORV_HDR_ETHII = 3,
    DORV_HDR_SNAP = 4,
    DORV_HDR_ETHII_IPV6_TCP = 5,
    DORV_HDR_ETHII_IPV4_TCP = 6,
    DORV_HDR_SNAP_IPV4_TCP = 7,
    DORV_HDR_ETHII_IPV4_UDP = 8,
    DORV_HDR_SNAP_IPV4_UDP = 9,
    DORV_HDR_FCOE_LONG = 10,
    DORV_HDR_FCOE_SHORT = 11,
    DORV_HDR_ETHII_IPV4_SCTP = 12,
    DORV_HDR_FCOE_LONG_2 = 22,
    DORV_HDR_FCOE_SHORT_2 = 23,
    DORV_HDR_ETHII_IPV6_UDP = 24,
    DORV_HDR_VLAN_ETHII = 25,
    DORV_HDR_VLAN_SNAP = 26,
    DORV_HDR_PTPV2 = 27,
    DORV_HDR_VLAN_PTPV2 = 28,
    DORV_HDR_8023_RAW = 29,
    DORV_HDR_8023_LLC = 30,
    DORV_HDR_IPV4 = 31,
    DORV_HDR_IPV6 = 32,
    DORV_HDR_AH = 33,
    DORV_HDR_ESP = 34,
    DORV_HDR_ICMPV4 = 35,
    DORV_HDR_TCP = 36,
    DORV_HDR_UDP = 37,
    DORV_HDR_SCTP = 38,
    DORV_HDR_NFS_WRITE = 39,
    DORV_HDR_NFS_READ = 40,
    DORV_HDR_SIA = 41,
    DORV_HDR_CTS_L2 = 42,
    DORV_HDR_CTS_L3 = 43,
    DORV_HDR_NO_LAYOUT = 44,
    DORV_HDR_GRE = 53,
    DORV_HDR_VXLAN = 54,
    DORV_HDR_CUSTOM = 55
};

/* One protocol entry. Header is the common view of every kind's header;
 * the kind's settings follow its header. */
typedef struct _DORV_PROTOCOL_INFO {
    u32 HeaderLength;
    u32 HeaderType; /* 0: free, ends the stack */
    union {
        u8 Header[60];
        struct {
            u8 Header[26];
            u8 AppendCrc;
            u8 Pad;
            u8 Third;
            u8 Fourth;
        } Layer2;
        struct {
            u8 Header[60]; /* 20 bytes and the options area */
            u32 ComputeChecksum;
        } IpV4;
        struct {
            u8 Header[40];
            u8 ExtensionArea[DORV_IPV6_EXTENSION_AREA];
            u16 ExtensionLength;
            u8 ExtensionCount;
            u8 ExtensionsPresent;
        } IpV6;
        struct {
            u8 Header[8];
            u32 ComputeChecksum;
        } Icmp;
        struct {
            u8 Header[60]; /* 20 bytes and the options area */
            u32 MaximumSegmentSize;
            u32 ChecksumMode; /* 0 full, 1 pseudo-header with length, 2 without */
            u8 AdvanceSequence;
        } Tcp;
        struct {
            u8 Header[8];
            u32 ComputeChecksum;
        } Udp;
        struct {
            u8 Header[34];
            u32 Setting;
        } Ptp;
        struct {
            u8 Header[40]; /* 36 above IPv4 */
        } Ah;
        struct {
            u8 Header[DORV_FCOE_HEADER_BYTES]; /* header, device header, trailer */
            u8 FcCrc;       /* 1: the FC CRC goes into the trailer */
            u8 Second;      /* not acted on */
            u8 EthernetCrc; /* 1: a CRC-32 of the frame is appended */
            u8 Fourth;
            u8 LongForm;
        } Fcoe;
        struct {
            /* The RPC message's fixed words and the NFS arguments at their
             * offsets for empty opaque areas; the opaque bodies apart. */
            u8 Header[52];
            u8 Credential[DORV_RPC_OPAQUE_MAX];
            u8 Verifier[DORV_RPC_OPAQUE_MAX];
        } Nfs;
        struct {
            /* CTS layer 2, CTS layer 3 and SIA: the header as it goes on the
             * wire, its shape chosen from the adapter's settings. */
            u8 Header[DORV_TAG_HEADER_BYTES];
            u8 VlanTags;
        } Tag;
        struct {
            u8 Header[12];
            u8 PaddingChunk;
            u8 SecondFlag;
            u8 ChunkArea[DORV_SCTP_CHUNK_AREA];
            u8 ChunkCount;
            u16 TotalChunkLength;
        } Sctp;
    };
} _DORV_PROTOCOL_INFO;

/* The node's packet information record. */
typedef struct _DORV_PACKET_INFO {
    _DORV_PROTOCOL_INFO ProtocolInfo[DORV_MAX_PROTOCOL_ENTRIES];
    u32 FabricTag[2];
    u32 NextSequenceNumber;
    u32 PacketCounter;
    u8 SkipValidation;
} _DORV_PACKET_INFO;


#ifdef __cplusplus
static_assert(sizeof(_DORV_PACKET_INFO) == DORV_PACKET_INFO_BYTES, "the packet information record size");
#endif

/* Flow-control frame types. */
#define DORV_FLOW_CONTROL_PAUSE 0u
#define DORV_FLOW_CONTROL_CLASS_PAUSE 1u
#define DORV_FLOW_CONTROL_BCN 2u
#define DORV_FLOW_CONTROL_FRAME_BYTES 60u

/* ---- Packet information record and stack ---- */
STATUS_CODE _DorvInitializePacketInfo(_ADAPTER_NODE *node);
STATUS_CODE DorvClearProtocolInfo(_ADAPTER_NODE *node);
_DORV_PROTOCOL_INFO *DorvAddProtocol(_ADAPTER_NODE *node, u32 kind);
u16 _DorvGetNumberOfProtocolHeadersAdded(const _DORV_PACKET_INFO *record);
u16 DorvGetHeaderSize(_ADAPTER_NODE *node, u32 kind);
void _DorvAddCompoundHeader(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination);
u32 _DorvGetHigherProtocolValueEthII(_ADAPTER_NODE *node, u32 position);
u32 _DorvGetHigherProtocolValueIpV4(_ADAPTER_NODE *node, u32 position);
u32 _DorvGetHigherProtocolValueIpV6(_ADAPTER_NODE *node, u32 position);
u8 _DorvIsSctpHeaderPresent(const _DORV_PROTOCOL_INFO *entries);
/* 1 and the kind when one of the first `count` entries is GRE or VXLAN. */
u8 _DorvIsEncapsulatedFramePresent(const _DORV_PROTOCOL_INFO *entries, u32 count, u32 *kind);
/* 1 when one of the first `count` entries is ESP. */
u8 _DorvFindIpSecEspHeader(const _DORV_PROTOCOL_INFO *entries, u32 count);

/* ---- Builds ---- */
u32 _DorvBuildPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                     u16 user_data_length, const u8 *user_data, u8 *buffer);
u32 DorvBuildPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                    u32 user_data_length, const u8 *user_data, u8 *buffer);
u32 _DorvBuildSimplePacket(_ADAPTER_NODE *node, const u8 *destination, u32 header_kind, u32 pattern, u32 size,
                           const u8 *user_data, u16 user_data_length, u8 *buffer);
/* The public one-call build: broadcast without a destination, the data
 * length taken as 16 bits. */
u32 DorvBuildSimplePacket(_ADAPTER_NODE *node, const u8 *destination, u32 header_kind, u32 pattern, u32 size,
                          const u8 *user_data, u32 user_data_length, u8 *buffer);
u16 DorvBuildProtocolPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *user_data,
                            u16 user_data_length, u8 *buffer);
u32 _DorvBuildPacketData(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                         u16 user_data_length);
u16 _DorvGenerateRandomPacketLength(const _DORV_TXRX_PARAMETERS *parameters);
/* Seeds the process-wide generator (tests give a fixed seed); without a
 * call the first use seeds it from the clock. */
void DorvSeedRandomGenerator(u32 seed);
void _DorvSeedRandomGeneratorOnce(void);
STATUS_CODE _DorvBuildAndLoadPacketsRing(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                         const u8 *destination);
u32 _DorvIdentifyCommandPacket(const u8 *packet);
u32 _DorvReadOneBlastPacket(FILE *file, u8 *buffer, u32 maximum);
void _DorvDebugPrintPacket(const u8 *data, u16 length);

/* ---- Stack steps ---- */
STATUS_CODE _DorvGetTotalHeaderLength(_ADAPTER_NODE *node, u32 *length);
STATUS_CODE _DorvUpdateAllHeaderLengths(_ADAPTER_NODE *node, u32 *length);
STATUS_CODE _DorvUpdateLengthFieldValues(_ADAPTER_NODE *node, u32 count, u32 *payload_length);
STATUS_CODE _DorvReorderPacketInNetworkByteOrder(_ADAPTER_NODE *node, u32 count, u8 *buffer);
STATUS_CODE _DorvReorderPacketInHostByteOrder(_ADAPTER_NODE *node, u32 count, u8 *buffer);
STATUS_CODE _DorvUpdatePacketContextInfo(_ADAPTER_NODE *node, ZEL_PACKET_CONTEXT *context, u32 packet_length,
                                         u32 count);

/* ---- Layer 2 ---- */
u32 DorvBuildFlowControlFrame(_ADAPTER_NODE *node, const u8 *destination, u32 type, const void *parameters,
                              u8 *buffer);
u32 _DorvCrc32Calculate(const void *data, u32 length);
u32 _DorvSctpCrc32Calculate(const void *data, u32 length);
u32 _DorvGenericCrcCalculate(const u32 *table, u32 crc, const void *data, u32 length);
extern const u32 *const Global_StandardCrc32Table;
extern const u32 *const Global_CastagnoliCrc32Table;

/* ---- Layer 3 and 4 ---- */
u16 _DorvGetLengthOfOptionsAndPadding(const u8 *options_area, u16 *options_length, u16 *padding_length);
/* Appends one extension header (data in the header's option area) in the
 * 8-octet layout, padded inside with Pad1/PadN; 0, or 0xC86A0002 when it
 * does not fit the area, 1 for a missing entry or data. */
STATUS_CODE DorvAddIpV6ExtensionHeader(_DORV_PROTOCOL_INFO *ipv6, u8 data_length, const u8 *data, u32 type_index);
u8 _DorvGetIpv6OptionTypeValue(u32 index);
void _DorvBuildDefaultIcmpV4EchoHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
u32 DorvAddIpV4Address(const char *text);
void DorvAddSctpChunk(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 value, u32 type_index,
                      const u8 *data, u32 length);
u8 _DorvGetSctpChunkTypeValue(u32 index);
u16 _DorvGetIpV4Checksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position);
u16 _DorvGetIcmpV4Checksum(const u8 *packet, u16 *position);
/* The ICMPv4 checksum with the data ending at the IPv4 total length or at
 * `length`, whichever comes first; 0 when the packet is not IPv4. */
u16 _DorvGetIcmpChecksum(const u8 *packet, u16 *position, u32 length);
STATUS_CODE _DorvBuildAndValidateIcmpV4EchoHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u8 *buffer,
                                                  u32 offset, u8 skip_validation);
/* The CRC-32c of the SCTP packet the node's stack describes, over the
 * packet in network order from the SCTP header to `length`; the checksum
 * field is zeroed and `position` set to it. 0 unless `compute` is 1. */
u32 _DorvGetSctpChecksum(_ADAPTER_NODE *node, u8 *packet, u16 *position, u32 length, u8 compute);
/* SCTP chunks no stack build adds; each answers the bytes it wrote. */
u32 _DorvBuildDefaultSctpInitChunk(u8 *chunk);
u32 _DorvBuildDefaultSctpShutdownCompleteChunk(u8 *chunk);
u32 _DorvBuildDefaultSctpPayloadChunk(u8 *chunk, u32 length);
/* With the entry's padding-chunk flag: fills the gap between the SCTP
 * chunks (the header at `offset`) and a packet of at least 64 bytes with a
 * PAD chunk. */
void _DorvAddSctpPaddingChunk(_DORV_PROTOCOL_INFO *sctp, u32 offset, u8 *buffer, u32 *packet_length);

/* ---- Byte-order conversions of single headers (the same operation both
 * ways) ---- */
#define DORV_ARRANGE_DECLARE(name)                                                                                     \
    void _DorvArrange##name##InNetworkByteOrder(void *header);                                                        \
    void _DorvArrange##name##InHostByteOrder(void *header);
DORV_ARRANGE_DECLARE(EthIIHeader)
DORV_ARRANGE_DECLARE(Eth8023Header)
DORV_ARRANGE_DECLARE(Eth8023LlcHeader)
DORV_ARRANGE_DECLARE(Eth8023SnapHeader)
DORV_ARRANGE_DECLARE(VLanTaggedEthIIHeader)
DORV_ARRANGE_DECLARE(VLanTaggedEthSnapHeader)
DORV_ARRANGE_DECLARE(IpV4Header)
DORV_ARRANGE_DECLARE(IpV6Header)
DORV_ARRANGE_DECLARE(IcmpV4EchoHeader)
DORV_ARRANGE_DECLARE(TcpHeader)
DORV_ARRANGE_DECLARE(UdpHeader)
DORV_ARRANGE_DECLARE(SctpHeader)
DORV_ARRANGE_DECLARE(GreHeader)
DORV_ARRANGE_DECLARE(VxlanHeader)
DORV_ARRANGE_DECLARE(PtpV2MessageHeader)
DORV_ARRANGE_DECLARE(IpSecAhHeader)
DORV_ARRANGE_DECLARE(IpSecEspHeader)
/* RPC messages at `rpc` (without record mark) and the NFS arguments behind
 * an RPC message of `rpc_length` bytes at `rpc_offset`. */
DORV_ARRANGE_DECLARE(RpcRequestHeader)
DORV_ARRANGE_DECLARE(RpcResponseHeader)
/* The diagnostic frame: EtherType and the counters at 36 and 40. */
DORV_ARRANGE_DECLARE(NormalPacketHeader)
#undef DORV_ARRANGE_DECLARE
void _DorvArrangeSctpChunkInNwByteOrder(void *chunk, u8 type);
void _DorvArrangeNfsV4WriteRequestHeaderInNetworkByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length);
void _DorvArrangeNfsV4WriteRequestHeaderInHostByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length);
void _DorvArrangeNfsV4ReadResponseHeaderInNetworkByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length);
void _DorvArrangeNfsV4ReadResponseHeaderInHostByteOrder(u8 *packet, u32 rpc_offset, u32 rpc_length);
/* The CTS layer-3 header with the command-tag words the adapter's settings
 * give. */
void _DorvArrangeCtsL3HeaderInNetworkByteOrder(_ADAPTER_NODE *node, void *header);
/* Default entries of the tunnel and special-protocol kinds. */
void _DorvBuildDefaultGreHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultVxlanHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultPtpV2Header(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultIpSecEspHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultNfsV4WriteRequestHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultNfsV4ReadResponseHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
void _DorvBuildDefaultIpSecAhHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);
void _DorvBuildDefaultSiaHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);
void _DorvBuildDefaultCtsL2Header(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);
void _DorvBuildDefaultCtsL3Header(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position);

/* ---- 802.3 LLC (kind 30), outside the stack build ---- */
void _DorvBuildDefaultLlcHeader(u8 *bytes);
void _DorvBuildDefaultEth8023LlcHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry);
STATUS_CODE _DorvBuildAndValidateEth8023LlcHeader(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u8 *buffer,
                                                  u32 offset, u8 skip_validation);
u16 _DorvGetTcpChecksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position, u32 mode, u32 packet_length);
u16 _DorvGetUdpChecksum(_ADAPTER_NODE *node, const u8 *packet, u16 *position, u32 length, u8 pseudo_header_only);

/* ---- Tunnel and special-protocol headers ---- */
/* A PTPv2 entry with the message type and sequence identifier, on top of
 * the stack; null for a null node or a full stack. */
_DORV_PROTOCOL_INFO *DorvAddFormattedPtpHeader(_ADAPTER_NODE *node, u8 message_type, u16 sequence_id);
void _DorvBuildFormattedPtpV2Header(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position, u8 message_type,
                                    u16 sequence_id);
void _DorvBuildDefaultFcoeFrame(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind);
STATUS_CODE _DorvBuildAndValidateFcoeFrame(_DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 *offset, u8 skip_validation);
void _DorvArrangeFcoeFrameInNetworkByteOrder(void *frame);
void _DorvArrangeFcoeFrameInHostByteOrder(void *frame);
/* The FCoE frame of the stack's only entry: header, payload, padding to a
 * whole word and trailer with the FC CRC (least significant byte first);
 * the CRC is also returned byte-swapped. Answers the frame length. */
u32 _DorvBuildFcoeFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 *crc, u8 *buffer);
u16 _DorvGetLengthOfRpcHeader(_ADAPTER_NODE *node, u32 kind, const _DORV_PROTOCOL_INFO *entry, u32 position);
/* The adapter's tag-header settings (zeros when it has none). */
void _DorvGetSiaHeaderInfo(ADAPTER_HANDLE handle, u32 *flag_a, u32 *flag_b, u32 *skip_length);
void _DorvGetCtsL3HeaderInfo(ADAPTER_HANDLE handle, u32 *tag_length, u32 *value8, u32 *value32);
void _DorvGetCtsL2HeaderInfo(ADAPTER_HANDLE handle, u32 *tag_length, u32 *ether_type);
void _DorvUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 vlan_id, u32 ether_type, u32 flag_a_word);
/* The length of the first CTS layer-2 (0x10000000), CTS layer-3
 * (0x20000000) or SIA (0x40000000) entry whose bit is given; 0 for none. */
u32 _DorvGetCtsSiaHeaderLength(_ADAPTER_NODE *node, u32 selector_bits);
u32 _DorvGetHigherProtocolValueCtsSia(_ADAPTER_NODE *node, u32 position);

/* ---- Offload test packets ---- */
/* A packet for what the adapter's offload mode offloads, by header kind;
 * other kinds are built as _DorvBuildPacket builds them. */
u16 _DorvBuildPacketForOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                               u16 user_data_length, const u8 *user_data, u8 *buffer);
/* Prepare the stack for the flow-director or 5-tuple filter the index
 * picks (nothing without the filter bit or a filter table); 0. */
STATUS_CODE _DorvSetFDPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 filter_index, void *counts);
STATUS_CODE _DorvSetTuplePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 filter_index,
                                void *counts);
/* A TCP (or the upper kind's) packet under the adapter's current IPsec
 * association, with the ESP trailer when software adds it; 0 without an
 * association. */
u16 _DorvBuildIpSecPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                          u16 user_data_length, const u8 *user_data, u32 upper_kind, u8 *buffer);
/* A TCP/IP packet of connection-table record `index` (44-byte records). */
u16 _DorvBuildCustomTcpIpPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const void *connections,
                                u32 index, const u8 *destination, u8 *buffer);
/* The copy of a packet built for offload as the adapter is expected to send
 * it: the TCP checksums it inserts filled in whole (the packet in network
 * order, `length` bytes, is changed in place). */
STATUS_CODE _DorvPrepareTxOffloadExpectedPacket(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                               u8 *packet, u32 length);
/* Software segmentation of a built TCP packet into MSS-sized segments, each
 * at i x (headers + MSS) of `segments`; 1 for other stacks, an MSS of 0 or
 * segments that do not fit 18,252 bytes and 32 lengths. */
STATUS_CODE _DorvBuildPacketSegments(_ADAPTER_NODE *node, const u8 *packet, u32 packet_length, u8 *segments,
                                     u32 *segment_lengths, u32 *segment_count);

/* ---- Parsers of packets whose headers are still in host order ---- */
u16 _DorvGetLayer3HeaderOffset(const u8 *packet);
u16 _DorvGetLayer4HeaderOffsetIpV4(_ADAPTER_NODE *node, const u8 *packet, u32 *l4_kind);
u16 _DorvGetLayer4HeaderOffsetIpV6(_ADAPTER_NODE *node, const u8 *packet, u32 *l4_kind);
u16 _DorvFindInnerFrameOffset(const u8 *packet);
u32 _DorvFindLayer3Version(const u8 *packet, u32 length, u8 host_order);

/* ---- Parsers of packets as they are on the wire; none reads at or past
 * `length` ---- */
u16 _DorvGetL3HeaderOffsetInNwByteOrderedPacket(const u8 *packet, u32 length, u32 *kind);
u16 _DorvGetL2HeaderOffsetInNwByteOrderedPacket(const u8 *packet, u32 length, u32 *kind);
u8 _DorvIsLayer3HeaderPresentInNwByteOrderedPacket(const u8 *packet, u32 length, u16 *l3_offset, u32 *l4_protocol,
                                                   u16 *l4_offset, u16 *l3_length, u32 *l2_kind, u32 *ip_kind);
u16 _DorvGetL4HeaderOffsetIpV4InNwByteOrderedPacket(const u8 *packet, u32 length, u32 *l4_kind, u64 *chain);
u16 _DorvGetL4HeaderOffsetIpV6InNwByteOrderedPacket(const u8 *packet, u32 length, u32 *l4_kind, u64 *chain);
u16 _DorvGetIpv6HdrLengthWithExtensionsFromPacket(const u8 *packet, u32 length, u16 ipv6_offset,
                                                  u32 *next_header);
u16 _DorvGetSctpHdrLenWithChunksFromPacket(const u8 *packet, u32 packet_length, u16 sctp_offset);
u16 _DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(const u8 *packet, u32 length, u16 offset, u32 l4_kind,
                                                 u32 *nfs_kind);
u16 _DorvFindDataOffsetInNwByteOrderedPacket(const u8 *packet, u32 packet_length, u64 *chain);

#endif
