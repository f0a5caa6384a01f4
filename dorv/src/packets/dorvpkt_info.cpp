// The node's packet information record and its protocol stack: creation,
// clearing, adding default entries, the header sizes of the header kinds and
// the compound stacks the packet-format word names.
#include <algorithm>
#include <array>
#include <iterator>

#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

// Default sizes of the header kinds while the stack is empty.
u16 DefaultSize(u32 kind)
{
    switch (kind) {
    case 1: case 3: case 29: return 14;
    case 2: return 48;
    case 4: return 22;
    case 5: return 74;
    case 6: case 36: return 54;
    case 7: case 12: case 38: return 62;
    case 8: case 37: return 42;
    case 9: return 50;
    case 10: case 22: return 128;
    case 11: case 23: return 64;
    case 24: return 62;
    case 25: return 18;
    case 26: return 26;
    case 32: return 54;
    case 13: return 104;
    case 14: return 92;
    case 15: return 96;
    case 18: return 104;
    case 16: return 112;
    case 17: return 100;
    case 19: case 21: return 40;
    case 20: return 54;
    case 48: case 51: return 28;
    case 50: return 42;
    default: return 0;
    }
}

using Step = u32; // a kind, with kOptions when the option block is copied in
constexpr Step kOptions = 0x100;
constexpr Step kChunk = 0x200; // an SCTP entry that gets one DATA chunk

// The entries of the compound kinds built here, innermost first.
struct Compound {
    u32 kind;
    Step steps[7];
};
constexpr Compound kCompounds[] = {
    {3, {3}},
    {4, {4 | kOptions}},
    {5, {36 | kOptions, 32 | kOptions, 3}},
    {6, {36 | kOptions, 31 | kOptions, 3}},
    {7, {36 | kOptions, 31 | kOptions, 4 | kOptions}},
    {8, {37 | kOptions, 31 | kOptions, 3}},
    {9, {37 | kOptions, 31 | kOptions, 4 | kOptions}},
    {12, {38 | kOptions | kChunk, 31 | kOptions, 3}},
    {38, {38 | kOptions | kChunk, 31 | kOptions, 3}},
    {24, {37 | kOptions, 32 | kOptions, 3}},
    {25, {25}},
    {26, {26}},
    {29, {29}},
    {31, {31, 3}},
    {32, {32, 3}},
    {36, {36, 31, 3}},
    {37, {37, 31, 3}},
    {19, {36, 31, 42}},
    {20, {36 | kOptions, 43 | kOptions, 31 | kOptions, 3}},
    {21, {36 | kOptions, 31 | kOptions, 41}},
    {27, {27, 3}},
    {39, {39, 37, 31, 3}},
    {40, {40, 37, 31, 3}},
    {45, {31, 42}},
    {46, {43, 31, 3}},
    {47, {31 | kOptions, 41}},
    {48, {37 | kOptions, 31 | kOptions, 42}},
    {49, {38 | kChunk, 31, 42}},
    {50, {37, 43, 31, 3}},
    {51, {37, 31, 41}},
    {52, {38 | kChunk, 31, 41}},
};

// The compound of each kind (-1 for none).
constexpr auto kCompoundOf = [] {
    std::array<s32, 256> index{};
    index.fill(-1);
    for (u32 i = 0; i < std::size(kCompounds); i++)
        index[kCompounds[i].kind] = static_cast<s32>(i);
    return index;
}();

// The tunnel kinds: the inner layer 4 by kind, then the inner frame, the
// tunnel header and the outer frame.
struct Tunnel {
    u32 kind;
    Step inner;
    bool vxlan;
};
constexpr Tunnel kTunnels[] = {
    {13, 36 | kOptions, false}, {14, 37 | kOptions, false}, {15, 38 | kOptions, false},
    {16, 36 | kOptions, true},  {17, 37 | kOptions, true},  {18, 38 | kOptions, true},
};

} // namespace

void CopyHeaderOptions(const _DORV_TXRX_PARAMETERS *parameters, _DORV_PROTOCOL_INFO *entry)
{
    switch (entry->HeaderType) {
    case DORV_HDR_IPV4:
        CopyIpV4Options(parameters, entry);
        break;
    case DORV_HDR_IPV6:
        CopyIpV6Options(parameters, entry);
        break;
    case DORV_HDR_TCP:
    case DORV_HDR_UDP:
    case DORV_HDR_SCTP:
        CopyLayer4Options(parameters, entry);
        break;
    case DORV_HDR_GRE:
        if (parameters->UseDefaultHeaderFields != 1)
            Put16(entry->Header, parameters->GreFlagsWord);
        break;
    case DORV_HDR_CTS_L3:
        if (parameters->UseDefaultHeaderFields != 1)
            Put32(entry->Header, parameters->CtsL3FirstWord);
        break;
    case DORV_HDR_SNAP:
        if (parameters->UseDefaultHeaderFields != 1) {
            u8 *h = entry->Layer2.Header;
            if (parameters->SnapDsap)
                h[14] = parameters->SnapDsap;
            if (parameters->SnapSsap)
                h[15] = parameters->SnapSsap;
            static const u8 kNoOui[3] = {};
            if (std::memcmp(parameters->SnapOui, kNoOui, 3) != 0)
                std::memcpy(h + 17, parameters->SnapOui, 3);
        }
        break;
    default:
        break;
    }
}


namespace {

// The library's memset (wide stores) rather than the string instruction the
// compiler puts in for a constant size.
DORVPKT_OUT_OF_LINE void Zero(void *at, size_t size) { std::memset(at, 0, size); }

} // namespace

void ClearEntry(_DORV_PROTOCOL_INFO *entry)
{
    if (entry->HeaderType == DORV_HDR_SCTP)
        std::memset(entry->Sctp.ChunkArea, 0, entry->Sctp.TotalChunkLength);
    Zero(entry, offsetof(_DORV_PROTOCOL_INFO, IpV6) + sizeof(entry->IpV6));
    entry->Sctp.ChunkCount = 0;
    entry->Sctp.TotalChunkLength = 0;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

STATUS_CODE _DorvInitializePacketInfo(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_SUCCESS;
    if (node->PacketInfo)
        ZelFreeMemory(node->PacketInfo);
    auto *info = static_cast<_DORV_PACKET_INFO *>(ZelAllocateMemory(sizeof(_DORV_PACKET_INFO)));
    node->PacketInfo = info;
    if (!info)
        return ZEL_NOT_ENOUGH_SPACE;
    std::memset(info, 0, sizeof(*info));
    info->PacketCounter = 1;
    return ZEL_SUCCESS;
}

// Entries in use are zeroed; a free entry is zeroed when it is taken.
namespace {

// Clears the entries in use; bit i of the result tells that entry i was
// cleared (and so needs no clearing when it is filled next).
u32 ClearEntriesInUse(_DORV_PACKET_INFO *info)
{
    u32 cleared = 0;
    for (u32 i = 0; i < DORV_MAX_PROTOCOL_ENTRIES; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        if (entry.HeaderType || entry.HeaderLength) {
            ClearEntry(&entry);
            cleared |= 1u << i;
        }
    }
    return cleared;
}

// Kinds whose settings all lie in an entry's first kSmallEntryBytes (its
// header area and the few words after it; an SCTP entry's chunks apart, which
// are cleared as far as they go and laid down whole when added).
bool SmallKind(u32 kind)
{
    switch (kind) {
    case DORV_HDR_ETHII:
    case DORV_HDR_SNAP:
    case DORV_HDR_VLAN_ETHII:
    case DORV_HDR_VLAN_SNAP:
    case DORV_HDR_8023_RAW:
    case DORV_HDR_IPV4:
    case DORV_HDR_TCP:
    case DORV_HDR_UDP:
    case DORV_HDR_SCTP:
        return true;
    default:
        return false;
    }
}

constexpr size_t kSmallEntryBytes = 80;
#define DORVPKT_WITHIN_SMALL(view) (offsetof(_DORV_PROTOCOL_INFO, view) + sizeof(_DORV_PROTOCOL_INFO::view) <= kSmallEntryBytes)
static_assert(DORVPKT_WITHIN_SMALL(Layer2) && DORVPKT_WITHIN_SMALL(IpV4) && DORVPKT_WITHIN_SMALL(Tcp) &&
              DORVPKT_WITHIN_SMALL(Udp) && offsetof(_DORV_PROTOCOL_INFO, Sctp.ChunkArea) <= kSmallEntryBytes);
#undef DORVPKT_WITHIN_SMALL

// The entries in use cleared for a compound stack of `count` steps. An entry
// that the stack takes again for the same small kind gets its first bytes
// cleared: every byte that kind reads or writes. What lies beyond them is
// read by no reader of that kind, and a later kind there clears it whole when
// it takes the entry (clearing the 2 KB of every entry cost more than
// building the rest of a frame's headers). Every other entry in use is
// cleared whole. Bit i of the result tells that entry i was cleared.
u32 ClearEntriesForStack(_DORV_PACKET_INFO *info, const u32 *steps, u32 count)
{
    u32 cleared = 0;
    for (u32 i = 0; i < DORV_MAX_PROTOCOL_ENTRIES; i++) {
        _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[i];
        if (!entry.HeaderType && !entry.HeaderLength)
            continue;
        if (i < count && entry.HeaderType == (steps[i] & 0xFF) && SmallKind(entry.HeaderType)) {
            if (entry.HeaderType == DORV_HDR_SCTP) {
                std::memset(entry.Sctp.ChunkArea, 0, entry.Sctp.TotalChunkLength);
                entry.Sctp.ChunkCount = 0;
                entry.Sctp.TotalChunkLength = 0;
            }
            std::memset(&entry, 0, kSmallEntryBytes);
        } else {
            ClearEntry(&entry);
        }
        cleared |= 1u << i;
    }
    return cleared;
}

// DorvAddProtocol into the entry at `position` (the number of entries in
// use); an entry whose bit is set in `cleared` is known to be zero already.
_DORV_PROTOCOL_INFO *AddProtocolAt(_ADAPTER_NODE *node, u32 kind, u32 cleared, u32 position);

} // namespace

STATUS_CODE DorvClearProtocolInfo(_ADAPTER_NODE *node)
{
    if (_DORV_PACKET_INFO *info = InfoOf(node))
        ClearEntriesInUse(info);
    return ZEL_SUCCESS;
}

u16 _DorvGetNumberOfProtocolHeadersAdded(const _DORV_PACKET_INFO *record)
{
    u16 count = 0;
    while (record && count < DORV_MAX_PROTOCOL_ENTRIES && record->ProtocolInfo[count].HeaderType)
        count++;
    return count;
}

namespace {

_DORV_PROTOCOL_INFO *AddProtocolAt(_ADAPTER_NODE *node, u32 kind, u32 cleared, u32 position)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info)
        return nullptr;
    if (position >= DORV_MAX_PROTOCOL_ENTRIES)
        return nullptr;
    _DORV_PROTOCOL_INFO *entry = &info->ProtocolInfo[position];
    const bool zero = (cleared >> position) & 1;
    switch (kind) {
    case DORV_HDR_ETHII:
    case DORV_HDR_SNAP:
    case DORV_HDR_VLAN_ETHII:
    case DORV_HDR_VLAN_SNAP:
    case DORV_HDR_8023_RAW:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultLayer2(node, entry, kind, position);
        break;
    case DORV_HDR_IPV4:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultIpV4(node, entry, position);
        break;
    case DORV_HDR_IPV6:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultIpV6(node, entry, position);
        break;
    case DORV_HDR_TCP:
    case DORV_HDR_UDP:
    case DORV_HDR_SCTP:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultLayer4(node, entry, kind, position);
        break;
    case DORV_HDR_PTPV2:
    case DORV_HDR_AH:
    case DORV_HDR_ESP:
    case DORV_HDR_NFS_WRITE:
    case DORV_HDR_NFS_READ:
    case DORV_HDR_SIA:
    case DORV_HDR_CTS_L2:
    case DORV_HDR_CTS_L3:
    case DORV_HDR_GRE:
    case DORV_HDR_VXLAN:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultSpecial(node, entry, kind, position);
        break;
    case DORV_HDR_FCOE_LONG:
    case DORV_HDR_FCOE_SHORT:
    case DORV_HDR_FCOE_LONG_2:
    case DORV_HDR_FCOE_SHORT_2:
        if (!zero)
            ClearEntry(entry);
        BuildDefaultFcoe(node, entry, kind);
        break;
    default: // kinds without a default builder here leave the entry free
        break;
    }
    return entry;
}

} // namespace

_DORV_PROTOCOL_INFO *DorvAddProtocol(_ADAPTER_NODE *node, u32 kind)
{
    return AddProtocolAt(node, kind, 0, _DorvGetNumberOfProtocolHeadersAdded(InfoOf(node)));
}

u16 DorvGetHeaderSize(_ADAPTER_NODE *node, u32 kind)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (info && _DorvGetNumberOfProtocolHeadersAdded(info)) {
        u32 length = 0;
        _DorvGetTotalHeaderLength(node, &length);
        return static_cast<u16>(length);
    }
    return DefaultSize(kind);
}

u32 _DorvGetHigherProtocolValueEthII(_ADAPTER_NODE *node, u32 position)
{
    return NextProtocolEthII(InfoOf(node), position);
}
u32 _DorvGetHigherProtocolValueIpV4(_ADAPTER_NODE *node, u32 position)
{
    return NextProtocolIpV4(InfoOf(node), position);
}
u32 _DorvGetHigherProtocolValueIpV6(_ADAPTER_NODE *node, u32 position)
{
    return NextProtocolIpV6(InfoOf(node), position);
}

u8 _DorvIsSctpHeaderPresent(const _DORV_PROTOCOL_INFO *entries)
{
    for (u32 i = 0; entries && i < DORV_MAX_PROTOCOL_ENTRIES && entries[i].HeaderType; i++)
        if (entries[i].HeaderType == DORV_HDR_SCTP)
            return 1;
    return 0;
}

u8 _DorvIsEncapsulatedFramePresent(const _DORV_PROTOCOL_INFO *entries, u32 count, u32 *kind)
{
    for (u32 i = 0; entries && i < count && i < DORV_MAX_PROTOCOL_ENTRIES; i++) {
        if (entries[i].HeaderType == DORV_HDR_GRE || entries[i].HeaderType == DORV_HDR_VXLAN) {
            if (kind)
                *kind = entries[i].HeaderType;
            return 1;
        }
    }
    return 0;
}

u8 _DorvFindIpSecEspHeader(const _DORV_PROTOCOL_INFO *entries, u32 count)
{
    for (u32 i = 0; entries && i < count && i < DORV_MAX_PROTOCOL_ENTRIES; i++)
        if (entries[i].HeaderType == DORV_HDR_ESP)
            return 1;
    return 0;
}

namespace {

// Adds one step of a compound stack at `*position`, the number of entries
// in use, which it moves on; false when the entry could not be made.
bool AddStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, Step step, u32 cleared, bool cleared_all,
             _DORV_PROTOCOL_INFO **added, u32 *position)
{
    _DORV_PROTOCOL_INFO *entry = AddProtocolAt(node, step & 0xFF, cleared, *position);
    if (!entry || !entry->HeaderType)
        return false;
    // Entries in use past the one filled (kept custom ones; after a clear
    // there are none) count on.
    const _DORV_PACKET_INFO *info = InfoOf(node);
    u32 count = *position + 1;
    while (!cleared_all && count < DORV_MAX_PROTOCOL_ENTRIES && info->ProtocolInfo[count].HeaderType)
        count++;
    *position = count;
    if (step & kOptions)
        CopyHeaderOptions(parameters, entry);
    if (step & kChunk)
        DorvAddSctpChunk(node, parameters, 7, 0, nullptr, 0);
    *added = entry;
    return true;
}

bool IsLayer4Step(Step step)
{
    const u32 kind = step & 0xFF;
    return kind == DORV_HDR_TCP || kind == DORV_HDR_UDP || kind == DORV_HDR_SCTP;
}

// The steps of an Ethernet II frame over IPv4 over a layer-4 entry, as
// AddStep takes them one by one, into the entries a clear left free (bit i of
// `cleared` tells that entry i is zero already).
void AddEthIiIpV4Stack(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                       const Step *steps, u32 cleared, PendingChunkData *pending)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    _DORV_PROTOCOL_INFO *l4 = &info->ProtocolInfo[0], *ip = &info->ProtocolInfo[1], *l2 = &info->ProtocolInfo[2];
    if (!(cleared & 1))
        ClearEntry(l4);
    BuildDefaultLayer4(node, l4, steps[0] & 0xFF, 0);
    if (steps[0] & kOptions)
        CopyLayer4Options(parameters, l4);
    if (steps[0] & kChunk)
        AddSctpChunk(node, parameters, 7, 0, nullptr, 0, pending);
    if (!(cleared & 2))
        ClearEntry(ip);
    BuildDefaultIpV4(node, ip, 1);
    if (steps[1] & kOptions)
        CopyIpV4Options(parameters, ip);
    if (!(cleared & 4))
        ClearEntry(l2);
    BuildDefaultLayer2(node, l2, DORV_HDR_ETHII, 2);
    if (destination)
        std::memcpy(l2->Layer2.Header, destination, 6);
}

} // namespace

void _DorvAddCompoundHeader(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination)
{
    AddCompoundHeader(node, parameters, destination, nullptr);
}

void dorv::pkt::AddCompoundHeader(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                                  PendingChunkData *pending)
{
    if (!InfoOf(node) || !parameters)
        return;
    const u32 kind = DORV_FORMAT_HEADER(parameters->PacketFormat);
    Step steps[8] = {};
    if (const s32 compound = kCompoundOf[kind & 0xFF]; compound >= 0)
        std::copy(std::begin(kCompounds[compound].steps), std::end(kCompounds[compound].steps), steps);
    for (const Tunnel &tunnel : kTunnels) {
        if (tunnel.kind != kind)
            continue;
        const Step inner_vlan = DORV_HDR_VLAN_ETHII, outer_ip = 31 | kOptions;
        if (tunnel.vxlan) {
            const Step s[] = {tunnel.inner, 31 | kOptions, inner_vlan, DORV_HDR_VXLAN, 37 | kOptions, outer_ip, 25};
            std::copy(std::begin(s), std::end(s), steps);
        } else {
            const Step s[] = {tunnel.inner, 31 | kOptions, inner_vlan, DORV_HDR_GRE | kOptions, outer_ip, 25};
            std::copy(std::begin(s), std::end(s), steps);
        }
    }
    // The entries cleared here are filled without clearing them again.
    u32 count = 0;
    while (count < std::size(steps) && steps[count])
        count++;
    const u32 cleared =
        parameters->EnableCustomProtocolInfo != 1 ? ClearEntriesForStack(InfoOf(node), steps, count) : 0;
    if (parameters->EnableCustomProtocolInfo != 1 && count == 3 && IsLayer4Step(steps[0]) &&
        (steps[1] & 0xFF) == DORV_HDR_IPV4 && steps[2] == DORV_HDR_ETHII) {
        AddEthIiIpV4Stack(node, parameters, destination, steps, cleared, pending);
        return;
    }
    _DORV_PROTOCOL_INFO *outermost = nullptr;
    u32 position = _DorvGetNumberOfProtocolHeadersAdded(InfoOf(node));
    for (Step step : steps) {
        if (!step)
            break;
        if (!AddStep(node, parameters, step, cleared, parameters->EnableCustomProtocolInfo != 1, &outermost,
                     &position))
            return;
    }
    if (!outermost)
        return;
    const u32 outer = outermost->HeaderType;
    if (destination) // tag headers carry the address in their second field
        std::memcpy(outermost->Header + (outer == DORV_HDR_CTS_L2 || outer == DORV_HDR_SIA ? 6 : 0), destination, 6);
    if (kind >= 13 && kind <= 18 && parameters->UseDefaultHeaderFields != 1)
        Put16(outermost->Layer2.Header + 14, parameters->VlanTagControl);
}
