// The blast test: packets built, or read from a packet file, loaded into the
// adapter's blast list, then replayed over every transmit queue until the
// stop word is 1.
#include <algorithm>
#include <vector>

#include "dorv_pair_tests.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u8 kBlastBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u32 kBlastUserDataPattern = 3;
constexpr u32 kAfterBlastMs = 2;
constexpr u32 kBlastStatus = 5;

u32 PayloadPattern(const _DORV_TXRX_PARAMETERS *p)
{
    return (u32)(p->PacketFormat & 0xFFFF);
}

u32 HeaderKind(const _DORV_TXRX_PARAMETERS *p)
{
    return (u32)((p->PacketFormat >> 16) & 0xFF);
}

// Zeroed memory of the access layer's allocator, freed with the object.
struct Buffer {
    explicit Buffer(u32 bytes) : data(static_cast<u8 *>(ZelAllocateMemory(bytes))) {}
    ~Buffer()
    {
        if (data)
            ZelFreeMemory(data);
    }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    u8 *data;
};

// The packets of a packet file: each one's data read after the header,
// PacketSize following each packet (never below an Ethernet header).
void LoadFromFile(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const u8 *destination, const char *path,
                  u8 *packet, u8 *data)
{
    const u32 header = DorvGetHeaderSize(node, HeaderKind(p));
    const u32 saved_size = p->PacketSize;
    // A size smaller than the header leaves no room for data.
    const u32 room = saved_size > header ? saved_size - header : 0;
    FILE *file = path ? ZelOpenFile(path, "r") : nullptr;
    if (!file) {
        ZelMaskedDebugPrint(kErrorMask, "Cannot open the blast packet file: nothing loaded\n");
        return;
    }
    for (u64 i = 0; i < p->PacketsToSend; i++) {
        const u32 length = room ? _DorvReadOneBlastPacket(file, data, room) : 0;
        p->PacketSize = std::max(header + length, DORV_BLAST_MIN_PACKET);
        const u32 built = _DorvBuildPacket(node, p, destination, (u16)length, data, packet);
        ZelLoadBlastPacket(node->AdapterHandle, packet, std::max(built, DORV_BLAST_MIN_PACKET));
    }
    ZelCloseFile(file);
    p->PacketSize = saved_size;
}

} // namespace

STATUS_CODE _DorvGenericTestBlastTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                          LINK_SETTINGS *settings, u8 *destination, void *file, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTransmitMask, "_DorvGenericTestTransmit: starting the adapter\n");
    _DorvStartAdapterForTest(node, parameters, settings, 0);
    const u32 bytes = std::max(parameters->PacketSize, DORV_PACKET_BUFFER_BYTES);
    Buffer packet(bytes), data(bytes);
    if (!packet.data || !data.data)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u8 *to = destination ? destination : const_cast<u8 *>(kBlastBroadcast);
    if (PayloadPattern(parameters) == kBlastUserDataPattern) {
        LoadFromFile(node, parameters, to, static_cast<const char *>(file), packet.data, data.data);
    } else {
        for (u64 i = 0; i < parameters->PacketsToSend; i++) {
            const u32 built = _DorvBuildPacket(node, parameters, to, 0, nullptr, packet.data);
            ZelLoadBlastPacket(handle, packet.data, built);
        }
    }
    ZelMaskedDebugPrint(kTransmitMask, "Setting All queues for RX and TX in Custom Blast mode\n");
    const u32 queues = ZelGetTxQueueCount(handle);
    for (u32 q = 0; q < queues; q++)
        ZelSetCurrentTxQueue(handle, q);
    ZelSetCurrentRxQueue(handle, parameters->RxQueueNumber);
    ZelMaskedDebugPrint(kTransmitMask, "_DorvGenericTestTransmit: enabling the transmitter\n");
    ZelSetTransmitUnit(handle, 1);
    node->CurrentTestStatus = kBlastStatus;
    ZelMaskedDebugPrint(kTransmitMask, "Custom Packets Blasting Using _DorvCustomBlastTransmit\n");
    const STATUS_CODE status = DORV_CALL_SLOT(node, CustomBlastTransmit, parameters, to, stop);
    ZelDelayMilliseconds(kAfterBlastMs);
    return status;
}

STATUS_CODE _DorvCustomBlastTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTransmitMask, "Entering _DorvCustomBlastTransmit\n");
    ZelMaskedDebugPrint(kTransmitMask, "This routine is used when all the packets are preload from a file and \n");
    ZelMaskedDebugPrint(kTransmitMask, "transmitted over again accross multiple Q. \n");
    if (!_DorvPollForValidLinkState(node, stop, 0, parameters->IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmitSamePacket: Quitting because no link.\n");
        return DORV_NO_LINK;
    }
    _DorvDetermineAndRunTxRxCallback(node);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queues = ZelGetTxQueueCount(handle);
    while (!dorv::StopRequested(stop)) {
        if (queues == 0) {
            ZelDelayMicroseconds(5);
            continue;
        }
        for (u32 q = 0; q < queues && !dorv::StopRequested(stop); q++) {
            s32 sent = 0;
            if (ZelBlastTransmitPackets(handle, q, &sent) != ZEL_SUCCESS)
                break; // the pass starts again at queue 0
            node->DiagsStats.PacketsSent += sent > 0 ? (u64)sent : 0;
            if (parameters->PacketPacingMicrosecondValue)
                ZelDelayMicroseconds(parameters->PacketPacingMicrosecondValue);
        }
    }
    return ZEL_SUCCESS;
}
