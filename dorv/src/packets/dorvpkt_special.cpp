// Tunnel and special-protocol headers of the protocol stack: GRE (NVGRE),
// VXLAN, the PTPv2 message header, IPsec AH and ESP, NFSv4 WRITE and READ
// over RPC, and the CTS layer-2, CTS layer-3 and SIA tag headers shaped by
// the adapter's settings; their default entries, writers and conversions.
#include <cstdlib>

#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

constexpr u16 kGreFlags = 0x2000;
constexpr u16 kGreBridging = 0x6558;
constexpr u32 kNfsProgram = 100963;
constexpr u32 kWriteRpcFixed = 28; // RPC call words without opaque bodies
constexpr u32 kReadRpcFixed = 20;
constexpr u32 kWriteArguments = 24;
constexpr u32 kReadResult = 12;
constexpr u32 kCtsL3Marker = 0x02DA5487u;
constexpr u32 kMostCtsL2Tag = 31;
constexpr u32 kMostCtsL3Tag = 15;
constexpr u32 kMostSiaSkip = 29;
constexpr u32 kSettingsMask = 0x900000;

u32 Random32() { return static_cast<u32>(std::rand()); }
void Put64(u8 *p, u64 v) { std::memcpy(p, &v, 8); }

u32 KindAt(const _DORV_PACKET_INFO *info, u32 position)
{
    return info && position < DORV_MAX_PROTOCOL_ENTRIES ? info->ProtocolInfo[position].HeaderType : 0;
}

// The VLAN tags in front of a tag header's EtherType: none, one (VLAN 100)
// or two (VLAN 30 outside VLAN 100), drawn at random; double tagging is
// switched on in the adapter exactly for two.
u32 PutVlanTags(_ADAPTER_NODE *node, u8 *at, u8 *count)
{
    *count = static_cast<u8>(Random32() % 3);
    if (node && node->AdapterHandle)
        ZelEnableDoubleVlanTag(node->AdapterHandle, *count == 2 ? 1 : 0);
    static const u8 kOuter[4] = {0x81, 0x00, 0x00, 0x1E};
    static const u8 kInner[4] = {0x81, 0x00, 0x00, 0x64};
    u32 used = 0;
    if (*count == 2) {
        std::memcpy(at, kOuter, 4);
        used = 4;
    }
    if (*count >= 1) {
        std::memcpy(at + used, kInner, 4);
        used += 4;
    }
    return used;
}

// 16-bit words 0, 1, 2, ... in host order.
void PutCountingWords(u8 *at, u32 words)
{
    for (u32 i = 0; i < words; i++)
        Put16(at + 2 * i, static_cast<u16>(i));
}

bool IsIpKind(u32 kind) { return kind == DORV_HDR_IPV4 || kind == DORV_HDR_IPV6; }

// ---- NFS over RPC ----

bool IsWrite(const _DORV_PROTOCOL_INFO &entry) { return entry.HeaderType == DORV_HDR_NFS_WRITE; }
u32 Credential(const _DORV_PROTOCOL_INFO &entry) { return IsWrite(entry) ? Get32(entry.Nfs.Header + 20) : 0; }
u32 Verifier(const _DORV_PROTOCOL_INFO &entry) { return Get32(entry.Nfs.Header + (IsWrite(entry) ? 24 : 12)); }
// The RPC message without record mark.
u32 RpcMessageLength(const _DORV_PROTOCOL_INFO &entry)
{
    return IsWrite(entry) ? kWriteRpcFixed + Credential(entry) + Verifier(entry) : kReadRpcFixed + Verifier(entry);
}
bool TcpOutside(const _DORV_PACKET_INFO *info, u32 position) { return KindAt(info, position + 1) == DORV_HDR_TCP; }

STATUS_CODE CheckNfs(const _DORV_PROTOCOL_INFO &entry)
{
    const u8 *h = entry.Nfs.Header;
    // Opaque bodies are whole 32-bit words, so the lengths the header
    // declares are the bytes it carries.
    const u32 verifier = Verifier(entry);
    if (verifier >= DORV_RPC_OPAQUE_MAX || (verifier & 3))
        return ZEL_INVALID_PARAMETER;
    if (!IsWrite(entry))
        return Get32(h + 4) == 1 ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
    const u32 credential = Credential(entry);
    if (credential >= DORV_RPC_OPAQUE_MAX || (credential & 3))
        return ZEL_INVALID_PARAMETER;
    const u32 expected[5] = {0, 2, kNfsProgram, 4, 38};
    for (u32 i = 0; i < 5; i++)
        if (Get32(h + 4 * i) != expected[i])
            return ZEL_INVALID_PARAMETER;
    return ZEL_SUCCESS;
}

// Writes the RPC message and the NFS arguments at `at` as the entry holds
// them (host order); answers the bytes written.
u32 PutNfs(const _DORV_PROTOCOL_INFO &entry, u8 *at)
{
    const u8 *h = entry.Nfs.Header;
    u32 n = 0;
    auto put = [&](const u8 *from, u32 bytes) {
        std::memcpy(at + n, from, bytes);
        n += bytes;
    };
    if (IsWrite(entry)) {
        put(h, 24);
        put(entry.Nfs.Credential, Credential(entry));
        put(h + 24, 4);
        put(entry.Nfs.Verifier, Verifier(entry));
        put(h + 28, kWriteArguments);
    } else {
        put(h, 16);
        put(entry.Nfs.Verifier, Verifier(entry));
        put(h + 16, 4 + kReadResult);
    }
    return n;
}

} // namespace

u32 RpcHeaderLength(const _DORV_PACKET_INFO *info, const _DORV_PROTOCOL_INFO &entry, u32 position)
{
    if (!info || position > 6)
        return 0;
    return RpcMessageLength(entry) + (TcpOutside(info, position) ? 4 : 0);
}

u8 *NfsDataLengthField(_DORV_PROTOCOL_INFO &entry)
{
    return entry.Nfs.Header + (IsWrite(entry) ? 48 : 28);
}

void SwapNfs(u8 *at, const _DORV_PACKET_INFO *info, const _DORV_PROTOCOL_INFO &entry, u32 position)
{
    u8 *rpc = at + (TcpOutside(info, position) ? 4 : 0);
    if (IsWrite(entry)) {
        const u32 credential = Credential(entry);
        for (u32 offset : {0u, 4u, 8u, 12u, 16u, 20u})
            Swap32At(rpc + offset);
        Swap32At(rpc + 24 + credential);
        u8 *arguments = rpc + RpcMessageLength(entry);
        Swap64At(arguments);
        Swap64At(arguments + 8);
        Swap32At(arguments + 16);
        Swap32At(arguments + 20);
    } else {
        const u32 verifier = Verifier(entry);
        for (u32 offset : {0u, 4u, 8u, 12u})
            Swap32At(rpc + offset);
        Swap32At(rpc + 16 + verifier);
        for (u32 offset : {20u, 24u, 28u})
            Swap32At(rpc + offset + verifier);
    }
}

u32 CtsL3TagWords(const _DORV_PROTOCOL_INFO &entry) { return entry.HeaderLength > 16 ? (entry.HeaderLength - 16) / 4 : 0; }

void SwapCtsL3(u8 *at, const _DORV_PROTOCOL_INFO &entry)
{
    Swap32At(at);
    Swap32At(at + 4);
    Swap64At(at + 8);
    for (u32 i = 0; i < CtsL3TagWords(entry); i++)
        Swap32At(at + 16 + 4 * i);
}

void BuildDefaultSpecial(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    u8 *h = entry->Header;
    switch (kind) {
    case DORV_HDR_GRE: {
        Put16(h, kGreFlags);
        Put16(h + 2, kGreBridging);
        static const u8 kKey[4] = {0x00, 0x00, 0x01, 0x00}; // virtual subnet 1, flow 0
        std::memcpy(h + 4, kKey, 4);
        entry->HeaderLength = 8;
        break;
    }
    case DORV_HDR_VXLAN: {
        static const u8 kVxlan[8] = {0x08, 0, 0, 0, 0, 0, 0x01, 0}; // I flag, VNI 1
        std::memcpy(h, kVxlan, 8);
        entry->HeaderLength = 8;
        break;
    }
    case DORV_HDR_PTPV2: {
        h[0] = 1;
        h[1] = 2;
        static const u8 kClock[8] = {0, 0, 1, 2, 3, 4, 5, 6};
        std::memcpy(h + 20, kClock, 8);
        Put16(h + 28, 0x0140);
        Put16(h + 30, 0xABCD); // host order on the wire: no conversion touches it
        entry->HeaderLength = 34;
        break;
    }
    case DORV_HDR_AH: {
        const u32 below = position ? KindAt(info, position - 1) : 0;
        h[0] = position == 0 ? 253 : below == DORV_HDR_TCP ? 6 : below == DORV_HDR_UDP ? 17 : 0;
        h[1] = 7;
        Put32(h + 4, 1);
        Put32(h + 8, info ? info->PacketCounter : 0);
        const u32 low = Random32();
        Put64(h + 12, static_cast<u64>(Random32()) << 32 | low);
        entry->HeaderLength = 40;
        break;
    }
    case DORV_HDR_ESP: {
        Put32(h, 1);
        Put32(h + 4, info ? info->PacketCounter : 0);
        const u32 low = Random32();
        Put64(h + 8, static_cast<u64>(Random32()) << 32 | low);
        entry->HeaderLength = 16;
        break;
    }
    case DORV_HDR_NFS_WRITE:
        Put32(h + 4, 2);
        Put32(h + 8, kNfsProgram);
        Put32(h + 12, 4);
        Put32(h + 16, 38);
        entry->HeaderLength = kWriteRpcFixed + kWriteArguments;
        break;
    case DORV_HDR_NFS_READ:
        Put32(h + 4, 1);
        entry->HeaderLength = kReadRpcFixed + kReadResult;
        break;
    case DORV_HDR_CTS_L2: {
        u32 tag = 0, ether_type = 0;
        _DorvGetCtsL2HeaderInfo(node ? node->AdapterHandle : nullptr, &tag, &ether_type);
        if (tag > kMostCtsL2Tag) {
            ZelMaskedDebugPrint(kSettingsMask,
                                "Error: CTSL2 CMD Tag Length exceed the maximum allowed. Set it to zero to prevent a crash\n");
            ZelMaskedDebugPrint(kSettingsMask, "CmdTagLength = %d\n", (int)tag);
            tag = 0;
        }
        u8 *p = entry->Tag.Header;
        std::memcpy(p, node->PermanentNetAddress, 6);
        std::memcpy(p + 6, kBroadcast, 6);
        u32 n = 12 + PutVlanTags(node, p + 12, &entry->Tag.VlanTags);
        PutBe16(p + n, static_cast<u16>(ether_type));
        n += 2;
        PutCountingWords(p + n, tag);
        n += 2 * tag;
        PutBe16(p + n, static_cast<u16>(_DorvGetHigherProtocolValueCtsSia(node, position)));
        entry->HeaderLength = n + 2;
        break;
    }
    case DORV_HDR_SIA: {
        u32 flag_a = 0, flag_b = 0, skip = 0;
        _DorvGetSiaHeaderInfo(node ? node->AdapterHandle : nullptr, &flag_a, &flag_b, &skip);
        if (skip > kMostSiaSkip) {
            ZelMaskedDebugPrint(kSettingsMask,
                                "Error: SIA Skip Length exceed the maximum allowed. Set it to zero to prevent a crash\n");
            ZelMaskedDebugPrint(kSettingsMask, "SiaSkipLength = %d\n", (int)skip);
            skip = 0;
        }
        const u32 next = _DorvGetHigherProtocolValueCtsSia(node, position);
        u8 *p = entry->Tag.Header;
        std::memcpy(p, node->PermanentNetAddress, 6);
        std::memcpy(p + 6, kBroadcast, 6);
        u32 n = 12 + PutVlanTags(node, p + 12, &entry->Tag.VlanTags);
        u16 ether_type = 0x8847;
        u32 flag_a_word = 0;
        if (flag_a) {
            ether_type = static_cast<u16>(next);
            PutBe16(p + n, ether_type);
            n += 2;
            // A copy of the IP header below, carrying GRE, in wire order.
            const _DORV_PROTOCOL_INFO *ip = position ? &info->ProtocolInfo[position - 1] : nullptr;
            const bool v6 = ip && ip->HeaderType == DORV_HDR_IPV6;
            const u32 bytes = v6 ? 40 : 20;
            if (ip && IsIpKind(ip->HeaderType))
                std::memcpy(p + n, ip->Header, bytes);
            else
                std::memset(p + n, 0, bytes);
            if (v6) {
                p[n + 6] = 47;
            } else {
                Put16(p + n + 8, static_cast<u16>(255u << 8 | 47u));
                if (!ip || ip->HeaderType != DORV_HDR_IPV4)
                    Put16(p + n, 0x4500);
            }
            SwapFields(p + n, SwapFieldsOf(v6 ? DORV_HDR_IPV6 : DORV_HDR_IPV4));
            n += bytes;
            static const u8 kMpls[4] = {0x00, 0x00, 0x88, 0x48};
            std::memcpy(p + n, kMpls, 4);
            n += 4;
            flag_a_word = 1;
        } else {
            PutBe16(p + n, ether_type);
            n += 2;
        }
        PutCountingWords(p + n, skip);
        n += 2 * skip;
        if (!flag_b) {
            PutBe16(p + n, static_cast<u16>(next));
            n += 2;
        }
        entry->HeaderLength = n;
        _DorvUpdateSiaHeaderInfo(node ? node->AdapterHandle : nullptr, entry->Tag.VlanTags ? 100 : 0, ether_type,
                                 flag_a_word);
        break;
    }
    case DORV_HDR_CTS_L3: {
        u32 tag = 0, value8 = 0, value32 = 0;
        _DorvGetCtsL3HeaderInfo(node ? node->AdapterHandle : nullptr, &tag, &value8, &value32);
        if (tag > kMostCtsL3Tag) {
            ZelMaskedDebugPrint(kSettingsMask,
                                "Error: CTSL3 CMD Tag Length exceed the maximum allowed. Set it to zero to prevent a crash\n");
            ZelMaskedDebugPrint(kSettingsMask, "CmdTagLength = %d,\n", (int)tag);
            tag = 0;
        }
        u8 *p = entry->Tag.Header;
        Put32(p, value32);
        Put32(p + 4, kCtsL3Marker);
        Put64(p + 8, static_cast<u64>(value8 & 0xFF) << 56 | kCtsL3Marker);
        const u32 next = _DorvGetHigherProtocolValueCtsSia(node, position);
        for (u32 i = 0; i < tag; i++)
            Put32(p + 16 + 4 * i, i == 0 ? (next << 24) | 1 : i);
        entry->HeaderLength = 16 + 4 * tag;
        break;
    }
    default:
        return;
    }
    entry->HeaderType = kind;
}

STATUS_CODE WriteSpecial(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset,
                         u32 ip_version)
{
    const u8 *h = entry->Header;
    const bool check = !context.skip;
    switch (entry->HeaderType) {
    case DORV_HDR_GRE:
        if (check && Get16(h) != kGreFlags && Get16(h + 2) != kGreBridging)
            return DORV_PACKET_FAILED_VALIDATION;
        break;
    case DORV_HDR_VXLAN:
        if (check && h[0] != 0x08)
            return DORV_PACKET_FAILED_VALIDATION;
        break;
    case DORV_HDR_PTPV2:
        if (check && context.count < 2)
            return DORV_PACKET_FAILED_VALIDATION;
        break;
    case DORV_HDR_AH:
        if (ip_version != 4 && ip_version != 6)
            return ZEL_INVALID_PARAMETER;
        if (ip_version == 6) {
            static const u8 kTail[4] = {0, 1, 2, 3};
            std::memcpy(entry->Ah.Header + 36, kTail, 4);
        }
        break;
    case DORV_HDR_ESP:
        if (ip_version != 4 && ip_version != 6)
            return ZEL_INVALID_PARAMETER;
        break;
    case DORV_HDR_NFS_WRITE:
    case DORV_HDR_NFS_READ: {
        if (check && CheckNfs(*entry) != ZEL_SUCCESS)
            return ZEL_INVALID_PARAMETER;
        u32 at = offset;
        if (TcpOutside(context.info, context.position)) {
            std::memset(buffer + at, 0, 4); // the record mark
            at += 4;
        }
        PutNfs(*entry, buffer + at);
        return ZEL_SUCCESS;
    }
    case DORV_HDR_CTS_L2: {
        const u16 next = GetBe16(entry->Tag.Header + entry->HeaderLength - 2);
        if (next != 0x0800 && next != 0x86DD)
            return DORV_HEADER_TYPE_INVALID;
        break;
    }
    case DORV_HDR_SIA: {
        const u16 type = GetBe16(entry->Tag.Header + 12 + 4 * entry->Tag.VlanTags);
        if (type != 0x0800 && type != 0x86DD && type != 0x8847)
            return DORV_HEADER_TYPE_INVALID;
        break;
    }
    case DORV_HDR_CTS_L3:
        if (ip_version != 4 && ip_version != 6)
            return DORV_HEADER_TYPE_INVALID;
        break;
    default:
        return DORV_HEADER_TYPE_INVALID;
    }
    std::memcpy(buffer + offset, entry->Header, entry->HeaderLength);
    return ZEL_SUCCESS;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

// ---- Adapter settings of the tag headers ----

namespace {

// The settings words of one tag header and the shifts of their bit fields,
// as the family module answers them for the header's selector bit (all 0
// from a module without the operation).
struct TagSettings {
    u32 first = 0, second = 0;
    u32 shift[3] = {}; // the length field's, then (SIA) flag A's and flag B's
};

TagSettings ReadTagSettings(ADAPTER_HANDLE handle, u32 selector)
{
    TagSettings s;
    if (handle)
        ZelGetCtsSiaHeaderInfo(handle, selector, &s.first, &s.second, &s.shift[0], &s.shift[1], &s.shift[2]);
    return s;
}

// A bit field of a settings word brought down by the module's shift.
u32 Field(u32 word, u32 mask, u32 shift)
{
    return shift < 32 ? (word & mask) >> shift : 0;
}

constexpr u32 kSiaSelector = 0x40000000u, kCtsL3Selector = 0x20000000u, kCtsL2Selector = 0x10000000u;
constexpr u32 kSiaFlagA = 1u << 16, kSiaFlagB = 1u << 17, kSiaSkip = 0x1Fu << 18;
constexpr u32 kCtsL3Tag = 0xFu << 19, kCtsL2Tag = 0x1Fu << 18;
// What the SIA header build writes back: the EtherType in the low half of
// the header word (beside the flags and skip length, which stay), the VLAN
// ID in the control word's low 12 bits and the flag-A word at its bit 16
// (beside the enable bit, which stays).
constexpr u32 kSiaEtherTypeBits = 0xFFFFu, kSiaVlanBits = 0xFFFu, kSiaFlagAWordBit = 1u << 16;

} // namespace

void _DorvGetSiaHeaderInfo(ADAPTER_HANDLE handle, u32 *flag_a, u32 *flag_b, u32 *skip_length)
{
    const TagSettings s = ReadTagSettings(handle, kSiaSelector);
    if (flag_a)
        *flag_a = Field(s.first, kSiaFlagA, s.shift[1]);
    if (flag_b)
        *flag_b = Field(s.first, kSiaFlagB, s.shift[2]);
    if (skip_length)
        *skip_length = Field(s.first, kSiaSkip, s.shift[0]);
}

void _DorvGetCtsL3HeaderInfo(ADAPTER_HANDLE handle, u32 *tag_length, u32 *value8, u32 *value32)
{
    const TagSettings s = ReadTagSettings(handle, kCtsL3Selector);
    if (tag_length)
        *tag_length = Field(s.second, kCtsL3Tag, s.shift[0]);
    if (value8)
        *value8 = s.second & 0xFF;
    if (value32)
        *value32 = s.first;
}

void _DorvGetCtsL2HeaderInfo(ADAPTER_HANDLE handle, u32 *tag_length, u32 *ether_type)
{
    const TagSettings s = ReadTagSettings(handle, kCtsL2Selector);
    if (tag_length)
        *tag_length = Field(s.first, kCtsL2Tag, s.shift[0]);
    if (ether_type)
        *ether_type = s.second & 0xFFFF;
}

void _DorvUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 vlan_id, u32 ether_type, u32 flag_a_word)
{
    if (!handle)
        return;
    const TagSettings s = ReadTagSettings(handle, kSiaSelector);
    const u32 header = (s.first & ~kSiaEtherTypeBits) | (ether_type & kSiaEtherTypeBits);
    const u32 control = (s.second & ~(kSiaVlanBits | kSiaFlagAWordBit)) | (vlan_id & kSiaVlanBits) |
                        (flag_a_word ? kSiaFlagAWordBit : 0);
    ZelUpdateSiaHeaderInfo(handle, header, control);
}

u32 _DorvGetCtsSiaHeaderLength(_ADAPTER_NODE *node, u32 selector_bits)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    for (u32 i = 0; info && i < DORV_MAX_PROTOCOL_ENTRIES && info->ProtocolInfo[i].HeaderType; i++) {
        const u32 kind = info->ProtocolInfo[i].HeaderType;
        const u32 bit = kind == DORV_HDR_CTS_L2 ? 0x10000000u
                        : kind == DORV_HDR_CTS_L3 ? 0x20000000u
                        : kind == DORV_HDR_SIA   ? 0x40000000u
                                                 : 0u;
        if (bit & selector_bits)
            return info->ProtocolInfo[i].HeaderLength;
    }
    return 0;
}

u32 _DorvGetHigherProtocolValueCtsSia(_ADAPTER_NODE *node, u32 position)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || position < 1 || position > 7)
        return 0;
    switch (info->ProtocolInfo[position - 1].HeaderType) {
    case DORV_HDR_IPV4: return 0x0800;
    case DORV_HDR_IPV6: return 0x86DD;
    case DORV_HDR_TCP: return 6;
    case DORV_HDR_UDP: return 17;
    default: return 0;
    }
}

// ---- PTP ----

void _DorvBuildFormattedPtpV2Header(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 position, u8 message_type,
                                    u16 sequence_id)
{
    if (!entry)
        return;
    ClearEntry(entry);
    BuildDefaultSpecial(node, entry, DORV_HDR_PTPV2, position);
    entry->Header[0] = message_type;
    Put16(entry->Header + 30, sequence_id);
}

_DORV_PROTOCOL_INFO *DorvAddFormattedPtpHeader(_ADAPTER_NODE *node, u8 message_type, u16 sequence_id)
{
    _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, DORV_HDR_PTPV2);
    if (!entry)
        return nullptr;
    entry->Header[0] = message_type;
    Put16(entry->Header + 30, sequence_id);
    return entry;
}

u16 _DorvGetLengthOfRpcHeader(_ADAPTER_NODE *node, u32 kind, const _DORV_PROTOCOL_INFO *entry, u32 position)
{
    if (!node || !entry || (kind != DORV_HDR_NFS_WRITE && kind != DORV_HDR_NFS_READ))
        return 0;
    return static_cast<u16>(RpcHeaderLength(InfoOf(node), *entry, position));
}
