// The top-level packet build: the fabric tag, the simple frames (payload
// only, 802.3 and the diagnostic frame), the stack path, the public and
// one-call builders, loading a transmit ring, command-frame recognition,
// blast files and the packet dump.
#include <cctype>

#include "dorvpkt_internal.h"
#include "zel_txrx_calls.h"

namespace {

using namespace dorv::pkt;

constexpr char kSignature[] = "ADAPTER DIAGNOSTIC";
constexpr char kCommandSignature[] = "DORV COMMAND";

bool IsSimple(u32 kind) { return kind == 0 || kind == 1 || kind == 2 || kind == DORV_HDR_CUSTOM; }
bool IsIpSec(u32 kind) { return kind == DORV_HDR_AH || kind == DORV_HDR_ESP; }

// An FCoE frame of the kind: the entry (on top of the caller's when custom
// entries are kept), its addresses, the frame.
u32 BuildFcoe(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination, u8 *buffer)
{
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (!info)
        return 0;
    if (parameters->EnableCustomProtocolInfo != 1)
        DorvClearProtocolInfo(node);
    _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, DORV_FORMAT_HEADER(parameters->PacketFormat));
    if (!entry || !entry->HeaderType)
        return 0;
    if (destination)
        std::memcpy(entry->Fcoe.Header, destination, 6);
    if (parameters->UseDefaultHeaderFields != 1)
        std::memcpy(entry->Fcoe.Header + 6, parameters->SourceAddress, 6);
    const u32 length = _DorvBuildFcoeFrame(node, parameters, nullptr, buffer);
    info->PacketCounter++;
    return length;
}

void SetFabricTagFlag(_ADAPTER_NODE *node, u8 enabled)
{
    if (ADAPTER_STRUCTURE *adapter = node->AdapterHandle ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr)
        adapter->FabricTagEnabled = enabled;
}

// Payload-only, 802.3 and diagnostic frames into `capacity` bytes.
u32 BuildSimple(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination, u16 user_data_length,
                const u8 *user_data, u8 *buffer, u32 capacity)
{
    const u32 kind = DORV_FORMAT_HEADER(parameters->PacketFormat);
    const u16 pattern = DORV_FORMAT_PATTERN(parameters->PacketFormat);
    _DORV_PACKET_INFO *info = InfoOf(node);
    if (parameters->EnableCustomProtocolInfo != 1)
        DorvClearProtocolInfo(node);
    u32 length = parameters->PacketSize;
    const u32 h = DorvGetHeaderSize(node, kind);
    if (parameters->GenerateRandomPacketSize == 1) {
        const u32 r = _DorvGenerateRandomPacketLength(parameters);
        if (r < h) {
            parameters->MinRandomPacketSize = h;
            length = h;
        } else {
            length = r;
        }
    } else if (h > parameters->PacketSize) {
        parameters->PacketSize = h;
        length = h;
    }
    if (length > capacity)
        length = capacity;
    if (length < h)
        return 0;
    // Only the header is cleared; the payload writes every byte of its own.
    // A frame shorter than its header (kept custom entries can make it so)
    // is cleared whole and takes the payload over the wrapped length.
    const u32 header = kind == DORV_HDR_8023 ? 14 : kind == DORV_HDR_DIAGNOSTIC ? 48 : 0;
    const bool short_frame = length < header;
    std::memset(buffer, 0, short_frame ? length : header);
    auto payload = [&](u32 at) {
        const u16 n = static_cast<u16>(length - at);
        if (short_frame)
            _DorvBuildPacketData(node, pattern, buffer + at, n, user_data, user_data_length);
        else
            PayloadInto(node, pattern, buffer + at, n, user_data, user_data_length);
    };
    const u8 *to = destination ? destination : kBroadcast;
    if (kind == DORV_HDR_8023 || kind == DORV_HDR_DIAGNOSTIC) {
        std::memcpy(buffer, to, 6);
        std::memcpy(buffer + 6, node->PermanentNetAddress, 6);
    }
    if (kind == DORV_HDR_8023) {
        PutBe16(buffer + 12, static_cast<u16>(length - 14));
        payload(14);
    } else if (kind == DORV_HDR_DIAGNOSTIC) {
        PutBe16(buffer + 12, 0x8887);
        std::memcpy(buffer + 18, kSignature, sizeof(kSignature) - 1);
        PutBe32(buffer + 36, length - 14);
        PutBe32(buffer + 40, info ? info->PacketCounter++ : 0);
        payload(48);
        if (parameters->CalculatePacketDataCrc == 1)
            PutBe32(buffer + 44, _DorvCrc32Calculate(buffer, length));
    } else {
        payload(0);
    }
    return length;
}

} // namespace

u32 _DorvBuildPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                     u16 user_data_length, const u8 *user_data, u8 *buffer)
{
    if (!node || !parameters || !buffer)
        return 0;
    u8 *packet = buffer;
    u32 capacity = DORV_PACKET_BUFFER_BYTES;
    const bool tagged = parameters->AddFabricTag == 1;
    if (tagged) {
        ZelMaskedDebugPrint(kBuildMask, "Enabling FTAG generation\n");
        const _DORV_PACKET_INFO *info = InfoOf(node);
        PutBe32(buffer, info ? info->FabricTag[0] : 0);
        PutBe32(buffer + 4, info ? info->FabricTag[1] : 0);
        SetFabricTagFlag(node, 1);
        // The tag is added once on top of the requested size, inside the
        // buffer.
        packet += DORV_FABRIC_TAG_BYTES;
        capacity -= DORV_FABRIC_TAG_BYTES;
    } else {
        ZelMaskedDebugPrint(kBuildMask, "DISABLING FTAG generation\n");
        SetFabricTagFlag(node, 0);
    }
    const u32 kind = DORV_FORMAT_HEADER(parameters->PacketFormat);
    u32 length;
    if (IsSimple(kind)) {
        length = BuildSimple(node, parameters, destination, user_data_length, user_data, packet, capacity);
    } else if (IsFcoeKind(kind)) {
        length = BuildFcoe(node, parameters, destination, packet);
    } else if (IsIpSec(kind)) {
        length = _DorvBuildIpSecPacket(node, parameters, destination, user_data_length, user_data, DORV_HDR_TCP, packet);
    } else {
        // The random payload of the stack's DATA chunk is laid straight into
        // the packet, not into the chunk area first.
        PendingChunkData pending;
        AddCompoundHeader(node, parameters, destination, &pending);
        length = BuildProtocolPacket(node, parameters, user_data, user_data_length, packet, capacity, &pending);
    }
    return tagged && length ? length + DORV_FABRIC_TAG_BYTES : length;
}

u32 DorvBuildPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                    u32 user_data_length, const u8 *user_data, u8 *buffer)
{
    if (!node || !parameters || !buffer)
        return 0;
    if (user_data_length > DORV_PACKET_BUFFER_BYTES)
        user_data_length = DORV_PACKET_BUFFER_BYTES;
    return _DorvBuildPacket(node, parameters, destination ? destination : kBroadcast,
                            static_cast<u16>(user_data_length), user_data, buffer);
}

u32 _DorvBuildSimplePacket(_ADAPTER_NODE *node, const u8 *destination, u32 header_kind, u32 pattern, u32 size,
                           const u8 *user_data, u16 user_data_length, u8 *buffer)
{
    if (!node || !buffer)
        return 0;
    _DORV_TXRX_PARAMETERS *parameters = DorvAllocateTxrxParametersStructure(1);
    if (!parameters)
        return 0;
    parameters->PacketSize = size;
    parameters->PacketFormat = DORV_FORMAT_WORD(header_kind & 0xFF, pattern & 0xFFFF);
    const u32 length = DorvBuildPacket(node, parameters, destination, user_data_length, user_data, buffer);
    ZelFreeMemory(parameters);
    return length;
}

u32 DorvBuildSimplePacket(_ADAPTER_NODE *node, const u8 *destination, u32 header_kind, u32 pattern, u32 size,
                          const u8 *user_data, u32 user_data_length, u8 *buffer)
{
    return _DorvBuildSimplePacket(node, destination ? destination : kBroadcast, header_kind, pattern, size, user_data,
                                  static_cast<u16>(user_data_length), buffer);
}

STATUS_CODE _DorvBuildAndLoadPacketsRing(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                         const u8 *destination)
{
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES));
    if (!parameters || !node || !buffer || !destination) {
        if (buffer)
            ZelFreeMemory(buffer);
        return ZEL_INVALID_PARAMETER;
    }
    u32 amount = 0;
    ZelGetTxResourceAllocationAmount(node->AdapterHandle, &amount);
    for (u32 i = 0; i <= amount; i++) {
        u32 position = i == 0 ? 0xFFFFFFFFu : amount + 1 - i;
        const u32 length = _DorvBuildPacket(node, parameters, destination, 0, nullptr, buffer);
        const STATUS_CODE status = ZelLoadPackets(node->AdapterHandle, ZelGetCurrentTxQueue(node->AdapterHandle),
                                                  buffer, length, length, &position);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kTransmitMask, "Loading ring of packets failed with ZEL status: %s\n",
                                _DorvLookupStatusCodeString(status, nullptr));
    }
    ZelFreeMemory(buffer);
    return ZEL_SUCCESS;
}

u32 _DorvIdentifyCommandPacket(const u8 *packet)
{
    if (!packet || std::memcmp(packet + 14, kCommandSignature, sizeof(kCommandSignature) - 1) != 0)
        return 0;
    return Get32(packet + 26);
}

u32 _DorvReadOneBlastPacket(FILE *file, u8 *buffer, u32 maximum)
{
    if (!file || !buffer || maximum == 0)
        return 0;
    u32 count = 0;
    int high = -1;
    u32 examined = 0;
    bool read_since_rewind = false;
    while (count < maximum && examined < 10u * maximum) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            // The file is read cyclically; one without a character left
            // nothing to read.
            if (!read_since_rewind)
                break;
            read_since_rewind = false;
            std::rewind(file);
            continue;
        }
        read_since_rewind = true;
        examined++;
        if (c == ';')
            break;
        if (!std::isxdigit(c))
            continue;
        const int nibble = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            buffer[count++] = static_cast<u8>(high << 4 | nibble);
            high = -1;
        }
    }
    return count;
}

void _DorvDebugPrintPacket(const u8 *data, u16 length)
{
    if (!data)
        return;
    ZelMaskedDebugPrint(kBuildMask, "\nPacketLength = %d\n", (int)length);
    // One print a row of sixteen bytes, each row after the first on a new line.
    for (u32 row = 0; row < length; row += 16) {
        char text[3 * 16 + 2] = {};
        u32 at = 0;
        if (row)
            text[at++] = '\n';
        for (u32 i = row; i < length && i < row + 16; i++)
            at += static_cast<u32>(std::snprintf(text + at, sizeof(text) - at, "%02X ", data[i]));
        ZelMaskedDebugPrint(kBuildMask, "%s", text);
    }
}
