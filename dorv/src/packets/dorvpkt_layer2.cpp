// Layer-2 headers of test packets (Ethernet II, 802.3 raw, LLC/SNAP and the
// VLAN-tagged forms): default entries, writers with their checks, and the
// three flow-control frames.
#include "dorvpkt_internal.h"

namespace dorv::pkt {
namespace {

void Addresses(_ADAPTER_NODE *node, u8 *header)
{
    std::memcpy(header, kBroadcast, 6);
    std::memcpy(header + 6, node->PermanentNetAddress, 6);
}

void LlcSnap(u8 *at, u16 type)
{
    at[0] = 0xAA;
    at[1] = 0xAA;
    at[2] = 0x03;
    at[3] = at[4] = at[5] = 0;
    Put16(at + 6, type);
}

bool IsIp(u32 kind) { return kind == DORV_HDR_IPV4 || kind == DORV_HDR_IPV6; }

bool BadVlanId(u16 tag_control)
{
    const u16 id = tag_control & 0x0FFF;
    return id == 0 || id == 0x0FFF;
}

// Whether an EtherType may stand in front of the entries below: IP (and PTP
// for Ethernet II), or the diagnostics type on a header that stands alone.
bool EtherTypeFits(u16 type, u32 count, bool ptp)
{
    if (type == 0x0800 || type == 0x86DD || (ptp && type == 0x88F7))
        return true;
    return type == 0x8888 && count == 1;
}

} // namespace

u32 NextProtocolEthII(_DORV_PACKET_INFO *info, u32 position)
{
    if (!info || position < 1 || position > 7)
        return 0x8888;
    switch (info->ProtocolInfo[position - 1].HeaderType) {
    case DORV_HDR_PTPV2:
        return 0x88F7;
    case DORV_HDR_IPV4:
        return 0x0800;
    case DORV_HDR_IPV6:
        return 0x86DD;
    default:
        return 0x8888;
    }
}

void BuildDefaultLayer2(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind, u32 position)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    u8 *h = entry->Layer2.Header;
    Addresses(node, h);
    switch (kind) {
    case DORV_HDR_ETHII:
        Put16(h + 12, static_cast<u16>(NextProtocolEthII(info, position)));
        entry->HeaderLength = 14;
        entry->Layer2.Pad = 1;
        break;
    case DORV_HDR_SNAP:
        LlcSnap(h + 14, 0x0800);
        entry->HeaderLength = 22;
        break;
    case DORV_HDR_8023_RAW:
        entry->HeaderLength = 14;
        break;
    case DORV_HDR_8023_LLC:
        h[14] = h[15] = 0xAA;
        h[16] = 0x03;
        entry->HeaderLength = 17;
        break;
    case DORV_HDR_VLAN_ETHII:
        Put16(h + 12, 0x8100);
        Put16(h + 14, 0x0001);
        Put16(h + 16, static_cast<u16>(NextProtocolEthII(info, position)));
        entry->HeaderLength = 18;
        entry->Layer2.Third = entry->Layer2.Fourth = 1;
        break;
    case DORV_HDR_VLAN_SNAP:
        Put16(h + 12, 0x8100);
        Put16(h + 14, 0x0001);
        Put16(h + 16, 8);
        LlcSnap(h + 18, 0x0800);
        entry->HeaderLength = 26;
        entry->Layer2.Third = entry->Layer2.Fourth = 1;
        break;
    default:
        return;
    }
    entry->HeaderType = kind;
}

STATUS_CODE WriteLayer2(const WriteContext &context, _DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 offset)
{
    const u8 *h = entry->Layer2.Header;
    const u32 below = context.position > 0 ? context.info->ProtocolInfo[context.position - 1].HeaderType : 0;
    const bool several = context.count >= 2;
    if (!context.skip) {
        switch (entry->HeaderType) {
        case DORV_HDR_ETHII:
            if (!EtherTypeFits(Get16(h + 12), context.count, true))
                return DORV_PACKET_FAILED_VALIDATION;
            break;
        case DORV_HDR_SNAP:
            if (several && !IsIp(below))
                return DORV_PACKET_FAILED_VALIDATION;
            break;
        case DORV_HDR_8023_RAW:
            if (Get16(h + 12) > 1500)
                return ZEL_INVALID_PARAMETER;
            break;
        case DORV_HDR_VLAN_ETHII:
            if (BadVlanId(Get16(h + 14)) || !EtherTypeFits(Get16(h + 16), context.count, false))
                return DORV_PACKET_FAILED_VALIDATION;
            break;
        case DORV_HDR_VLAN_SNAP:
            if (Get16(h + 16) > 1500)
                return ZEL_INVALID_PARAMETER;
            if (BadVlanId(Get16(h + 14)) || (several && !IsIp(below)))
                return DORV_PACKET_FAILED_VALIDATION;
            break;
        default:
            break;
        }
    }
    std::memcpy(buffer + offset, h, entry->HeaderLength);
    return ZEL_SUCCESS;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

namespace {

void _DorvBuildEthernetFlowControlPauseFrame(u8 *frame, const u8 *pause_time)
{
    PutBe16(frame + 12, 0x8808);
    PutBe16(frame + 14, 0x0001);
    if (pause_time)
        PutBe16(frame + 16, Get16(pause_time));
}

// The class-enable vector, then the eight pause times, class 0 first.
void _DorvBuildClassBasedFlowControlPauseFrame(u8 *frame, const u8 *words)
{
    PutBe16(frame + 12, 0x8808);
    PutBe16(frame + 14, 0x0101);
    for (u32 i = 0; words && i < 9; i++)
        PutBe16(frame + 16 + 2 * i, Get16(words + 2 * i));
}

void _DorvBuildBcnFlowControlFrame(u8 *frame)
{
    PutBe16(frame + 12, 0x8100);
    PutBe16(frame + 16, 0x8886);
    PutBe32(frame + 32, 0x88860000u);
}

} // namespace

u32 DorvBuildFlowControlFrame(_ADAPTER_NODE *node, const u8 *destination, u32 type, const void *parameters,
                              u8 *buffer)
{
    if (!node || !buffer)
        return 0;
    u8 frame[DORV_FLOW_CONTROL_FRAME_BYTES] = {};
    std::memcpy(frame, destination ? destination : kBroadcast, 6);
    std::memcpy(frame + 6, node->PermanentNetAddress, 6);
    const u8 *words = static_cast<const u8 *>(parameters);
    switch (type) {
    case DORV_FLOW_CONTROL_CLASS_PAUSE:
        _DorvBuildClassBasedFlowControlPauseFrame(frame, words);
        break;
    case DORV_FLOW_CONTROL_BCN:
        _DorvBuildBcnFlowControlFrame(frame);
        break;
    default: // PAUSE; an unknown type pauses for 0
        _DorvBuildEthernetFlowControlPauseFrame(frame, type == DORV_FLOW_CONTROL_PAUSE ? words : nullptr);
        break;
    }
    std::memcpy(buffer, frame, sizeof(frame));
    return DORV_FLOW_CONTROL_FRAME_BYTES;
}
