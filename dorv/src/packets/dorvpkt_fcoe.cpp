// FCoE frames: the default entry of the long and short forms (kinds 10 and
// 22 carry a 64-byte device header), the header writer and conversion, and
// the frame build with its payload, padding, trailer and FC CRC.
#include "dorvpkt_internal.h"
#include "zel_txrx_calls.h"

namespace dorv::pkt {
namespace {

constexpr u32 kLongFrameHeader = 120; // FC header with the device header
constexpr u32 kShortFrameHeader = 56;
constexpr u32 kTrailer = 8;
constexpr u32 kFcStart = 32; // R_CTL: where the FC CRC begins
constexpr u8 kEndOfFrame = 0x42;

bool LongForm(u32 kind) { return kind == DORV_HDR_FCOE_LONG || kind == DORV_HDR_FCOE_LONG_2; }

constexpr SwapField kFcoeHeader[] = {{12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}, {46, 2}, {48, 2}, {50, 2},
                                     {24, 4}, {32, 4}, {36, 4}, {40, 4}, {52, 4}};
constexpr SwapField kFcoeLongFormWord[] = {{120, 4}};
constexpr u8 kLongFormDfCtl = 3; // DF_CTL of a frame with the 64-byte device header

} // namespace

bool IsFcoeKind(u32 kind)
{
    return kind == DORV_HDR_FCOE_LONG || kind == DORV_HDR_FCOE_SHORT || kind == DORV_HDR_FCOE_LONG_2 ||
           kind == DORV_HDR_FCOE_SHORT_2;
}

void BuildDefaultFcoe(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    u8 *h = entry->Fcoe.Header;
    const bool long_form = LongForm(kind);
    std::memcpy(h, kBroadcast, 6);
    if (node)
        std::memcpy(h + 6, node->PermanentNetAddress, 6);
    Put16(h + 12, 0x8100);
    Put16(h + 14, 0x0001);
    Put16(h + 16, 0x8906);
    h[31] = kind == DORV_HDR_FCOE_LONG || kind == DORV_HDR_FCOE_SHORT ? 14 : 13;
    Put32(h + 32, 0x06000022u);
    Put32(h + 36, 0x00000011u);
    Put32(h + 40, 0x00290000u);
    h[44] = 0xFF;
    h[45] = long_form ? kLongFormDfCtl : 0;
    Put16(h + 46, static_cast<u16>((info ? info->PacketCounter : 1) - 1));
    Put16(h + 48, 0x0250);
    Put16(h + 50, 0x0350);
    if (long_form) {
        std::memset(h + 56, 1, 5);
        std::memset(h + 56 + 59, 1, 5);
    }
    const u32 header = long_form ? kLongFrameHeader : kShortFrameHeader;
    h[header + 4] = kEndOfFrame;
    entry->Fcoe.FcCrc = 1;
    entry->Fcoe.Second = 1;
    entry->Fcoe.LongForm = long_form ? 1 : 0;
    entry->HeaderLength = header + kTrailer;
    entry->HeaderType = kind;
}

} // namespace dorv::pkt

using namespace dorv::pkt;

void _DorvBuildDefaultFcoeFrame(_ADAPTER_NODE *node, _DORV_PROTOCOL_INFO *entry, u32 kind)
{
    if (entry && IsFcoeKind(kind)) {
        ClearEntry(entry);
        BuildDefaultFcoe(node, entry, kind);
    }
}

STATUS_CODE _DorvBuildAndValidateFcoeFrame(_DORV_PROTOCOL_INFO *entry, u8 *buffer, u32 *offset, u8)
{
    if (!entry || !buffer || !offset || !IsFcoeKind(entry->HeaderType))
        return ZEL_INVALID_PARAMETER;
    const u32 header = entry->Fcoe.LongForm ? kLongFrameHeader : kShortFrameHeader;
    std::memcpy(buffer + *offset, entry->Fcoe.Header, header);
    *offset += header;
    return ZEL_SUCCESS;
}

void _DorvArrangeFcoeFrameInNetworkByteOrder(void *frame)
{
    if (!frame)
        return;
    u8 *f = static_cast<u8 *>(frame);
    SwapFields(f, kFcoeHeader);
    // The word at 120 (the trailer's CRC field in a long-form entry) lies
    // behind the device header: only a long-form frame reaches it.
    if (f[45] == kLongFormDfCtl)
        SwapFields(f, kFcoeLongFormWord);
    f[28] = f[29] = 0;
}

void _DorvArrangeFcoeFrameInHostByteOrder(void *frame) { _DorvArrangeFcoeFrameInNetworkByteOrder(frame); }

u32 _DorvBuildFcoeFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 *crc, u8 *buffer)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info || !parameters || !buffer || !IsFcoeKind(info->ProtocolInfo[0].HeaderType))
        return 0;
    _DORV_PROTOCOL_INFO *entry = &info->ProtocolInfo[0];
    // The form fixes the header and trailer size; the entry's length holds
    // the last frame's length and must not feed the next build.
    const u32 header = entry->Fcoe.LongForm ? kLongFrameHeader : kShortFrameHeader;
    const u32 h = header + kTrailer;
    u32 n;
    if (parameters->GenerateRandomPacketSize == 1) {
        const u32 r = _DorvGenerateRandomPacketLength(parameters);
        if (r > h) {
            n = r - h;
        } else {
            n = 0;
            parameters->MinRandomPacketSize = h;
        }
    } else if (parameters->PacketSize >= h) {
        n = parameters->PacketSize - h;
    } else {
        n = 0;
        parameters->PacketSize = h;
    }
    const u32 room = DORV_PACKET_BUFFER_BYTES - h - 3 - (entry->Fcoe.EthernetCrc == 1 ? 4 : 0);
    if (n > room)
        n = room;
    std::memcpy(buffer, entry->Fcoe.Header, header);
    _DorvBuildPacketData(node, DORV_FORMAT_PATTERN(parameters->PacketFormat), buffer + header, static_cast<u16>(n),
                         nullptr, 0);
    u32 length = header + n;
    if (const u32 remainder = length % 4) {
        std::memset(buffer + length, 0, 4 - remainder);
        length += 4 - remainder;
    }
    u8 *trailer = buffer + length;
    std::memset(trailer, 0, kTrailer);
    trailer[4] = kEndOfFrame;
    length += kTrailer;
    entry->HeaderLength = length;
    _DorvArrangeFcoeFrameInNetworkByteOrder(buffer);
    const u32 fc_crc = _DorvCrc32Calculate(buffer + kFcStart, length - kFcStart - kTrailer);
    if (entry->Fcoe.FcCrc == 1)
        for (u32 i = 0; i < 4; i++)
            trailer[i] = static_cast<u8>(fc_crc >> (8 * i));
    if (crc)
        *crc = __builtin_bswap32(fc_crc);
    if (entry->Fcoe.EthernetCrc == 1) {
        const u32 fcs = _DorvCrc32Calculate(buffer, length);
        for (u32 i = 0; i < 4; i++)
            buffer[length + i] = static_cast<u8>(fcs >> (8 * i));
        length += 4;
    }
    return length;
}
