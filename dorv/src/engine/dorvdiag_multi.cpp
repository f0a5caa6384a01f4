// Traffic over the process-wide transmit/receive list: the free-running run
// in which every listed port receives, then transmits, round after round,
// and the lock-step run (used by the multi-port external loopback) in which
// each port sends one packet and waits for it.
#include <algorithm>
#include <memory>

#include "dorv_pair_tests.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kRunningStatus = 7;
constexpr u32 kMultiDefaultPacingUs = 100;
constexpr u32 kLockStepPacingUs = 2;
constexpr u32 kEndOfFrame = 1;
// The receive buffer of the free-running run holds the largest packet and
// one more piece.
constexpr u32 kReceiveBytes = DORV_MULTI_MAX_PACKET + DORV_MULTI_PIECE_BYTES;
static_assert(kReceiveBytes <= DORV_PACKET_BUFFER_BYTES, "a packet buffer takes the longest frame");

bool Listed(u32 index)
{
    return Global_AdapterTxrxList[index].Mode != 0;
}

// One entry's packet: its bytes, its length, whether it was built.
struct Packet {
    PacketBuffer bytes;
    u32 length = 0;
    bool built = false;
};

bool MultiRebuild(const Packet &packet, const _DORV_TXRX_PARAMETERS *p)
{
    return !packet.built || p->GenerateRandomPacketData == 1 || p->GenerateRandomPayloadData == 1;
}

// Receives the pieces of one frame until its end; false when a receive
// failed. length: the frame's bytes so far.
bool ReceiveFrame(ADAPTER_HANDLE handle, u8 *buffer, u32 *length)
{
    *length = 0;
    for (;;) {
        u32 size = std::min(DORV_MULTI_PIECE_BYTES, kReceiveBytes - *length);
        s32 word = 0;
        if (size == 0 || ZelReceiveData(handle, buffer + *length, &size, &word) != ZEL_SUCCESS)
            return false;
        *length += size;
        if ((u32)word & kEndOfFrame)
            return true;
    }
}

// The receive side of a free-running round: a good frame counts as received,
// a bad one (short, for another station, or unlike this port's packet) as
// bad.
void ReceiveSide(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, const Packet &mine, u8 *buffer)
{
    u32 length = 0;
    if (!ReceiveFrame(node->AdapterHandle, buffer, &length))
        return;
    bool good = length >= 14;
    if (good && p->AcceptBroadcastPackets != 1)
        good = std::memcmp(buffer, node->PermanentNetAddress, 6) == 0;
    if (good && p->VerifyReceiveData == 1)
        good = _DorvFastCheckPacketData(node, buffer, length, mine.bytes.get(), mine.length,
                                        p->PacketVerifyPercentage) == 1;
    (good ? node->DiagsStats.PacketsReceived : node->DiagsStats.BadPackets)++;
}

// The transmit side: the whole packet in successive slices of at most 2048
// bytes, the last one ending the frame. True when it all went out.
bool TransmitSide(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const Packet &packet)
{
    for (u32 at = 0; at < packet.length;) {
        const u32 piece = std::min(DORV_MULTI_PIECE_BYTES, packet.length - at);
        u32 flags = at + piece == packet.length ? kEndOfFrame : 0;
        if (ZelTransmitData(node->AdapterHandle, packet.bytes.get() + at, piece, &flags) != ZEL_SUCCESS)
            return false;
        at += piece;
    }
    _DorvUpdateTxStats(node, p);
    return true;
}

void Build(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const u8 *destination, u16 data_length, u8 *data,
           Packet *packet, u32 *counter)
{
    _DorvSetIpSec(node, p, (*counter)++);
    packet->length = _DorvBuildPacket(node, p, destination, data_length, data, packet->bytes.get());
    packet->built = true;
}

} // namespace

STATUS_CODE _DorvGenericTestMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters,
                                                              LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                                              _DORV_EVENT *stop)
{
    if (Global_TxRxAdapterCount == 0 || !parameters)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < Global_TxRxAdapterCount; i++) {
        if (!Global_AdapterTxrxList[i].Node)
            return ZEL_INVALID_PARAMETER;
    }
    // Ports that take no part are left alone.
    for (u32 i = 0; i < Global_TxRxAdapterCount; i++) {
        _ADAPTER_NODE *node = Global_AdapterTxrxList[i].Node;
        if (!Listed(i))
            continue;
        ADAPTER_HANDLE handle = node->AdapterHandle;
        if (settings)
            ZelResetLink(handle, settings, nullptr);
        ZelStartAdapter(handle);
        ZelSetTransmitUnit(handle, 1);
        ZelSetReceiveUnit(handle, 1);
        _DorvSetTxRxQueue(node, parameters, 1);
        _DorvSetTxRxQueue(node, parameters, 0);
    }
    const STATUS_CODE status = _DorvGenericMultipleAdapterTransmitAndReceive(parameters, data_length, data, stop);
    for (u32 i = 0; i < Global_TxRxAdapterCount; i++) {
        if (Listed(i))
            ZelStopAdapter(Global_AdapterTxrxList[i].Node->AdapterHandle);
    }
    return status;
}

STATUS_CODE _DorvGenericMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters, u16 data_length,
                                                          u8 *data, _DORV_EVENT *stop)
{
    const u32 count = Global_TxRxAdapterCount;
    if (count == 0 || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS *p = parameters;
    u32 taking_part = 0;
    for (u32 i = 0; i < count; i++) {
        if (!Listed(i))
            continue;
        taking_part++;
        ZelMaskedDebugPrint(kTestMask, "Polling for link on adapter %d\n", i);
        if (!_DorvPollForValidLinkState(Global_AdapterTxrxList[i].Node, stop, 0, p->IgnoreLinkStatus)) {
            ZelMaskedDebugPrint(kTestMask, "Adapter %d does not have link, breaking\n", i);
            return DORV_NO_LINK;
        }
    }
    if (taking_part == 0)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTestMask, "Adapters have link. Proceeding with the test.\n");
    PacketBuffer receive;
    p->PacketSize = std::min(p->PacketSize, DORV_MULTI_MAX_PACKET);
    // Each entry keeps its whole packet: the pieces of a long one are
    // successive slices of it.
    std::unique_ptr<Packet[]> packets(new Packet[count]);
    for (u32 i = 0; i < count; i++) {
        if (!packets[i].bytes) {
            ZelMaskedDebugPrint(kErrorMask, "_DorvGenericMultipleAdapterTxRx: Allocation of TxPacket[%d] failed!\n",
                                i);
            return ZEL_INVALID_PARAMETER;
        }
    }
    for (u32 i = 0; i < count; i++) {
        if (Listed(i)) {
            DorvClearAdapterStatistics(Global_AdapterTxrxList[i].Node);
            Global_AdapterTxrxList[i].Node->CurrentTestStatus = kRunningStatus;
        }
    }
    if (dorv::StopRequested(stop) || !receive)
        return ZEL_INVALID_PARAMETER;
    u32 counter = 0;
    for (u32 i = 0; !dorv::StopRequested(stop); i = (i + 1) % count) {
        DORV_TXRX_LIST_ENTRY &entry = Global_AdapterTxrxList[i];
        if (!Listed(i))
            continue;
        _ADAPTER_NODE *node = entry.Node;
        node->CurrentTestStatus = kRunningStatus;
        Packet &packet = packets[i];
        if (MultiRebuild(packet, p))
            Build(node, p, entry.MacAddress, data_length, data, &packet, &counter);
        if (entry.Mode == 1 || entry.Mode == 3)
            ReceiveSide(node, p, packet, receive.get());
        if (entry.Mode == 1 || entry.Mode == 2) {
            if (packet.length == 0)
                _DorvUpdateTxStats(node, p);
            else
                TransmitSide(node, p, packet);
            if (p->TxPacketPacingDisabled != 1)
                ZelDelayMicroseconds(p->PacketPacingMicrosecondValue ? p->PacketPacingMicrosecondValue
                                                                     : kMultiDefaultPacingUs);
            if (p->PacketsToSend != DORV_NO_PACKET_LIMIT && node->DiagsStats.PacketsSent == p->PacketsToSend)
                return ZEL_SUCCESS;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvLaunchMultipleAdapterExternalLoopback(_DORV_TXRX_PARAMETERS *parameters, u32 mode,
                                                       _DORV_EVENT *stop)
{
    if (!parameters || !stop)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < Global_TxRxAdapterCount; i++) {
        const STATUS_CODE status = _DorvSetupExternalLoopback(Global_AdapterTxrxList[i].Node, mode, parameters);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrorMask, "_DorvLaunchMultipleAdapterExternalLoopback: Setup External Failed\n");
            return status;
        }
    }
    return _DorvGenericMultiTransmitAndReceiveLockStep(parameters, stop);
}

STATUS_CODE _DorvGenericMultiTransmitAndReceiveLockStep(_DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop)
{
    const u32 count = Global_TxRxAdapterCount;
    if (count == 0 || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS *p = parameters;
    // A list in which no port takes part has no round to run.
    u32 taking_part = 0;
    for (u32 i = 0; i < count; i++)
        taking_part += Listed(i) ? 1 : 0;
    if (taking_part == 0)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < count; i++) {
        _ADAPTER_NODE *node = Global_AdapterTxrxList[i].Node;
        if (!Listed(i))
            continue;
        _DorvSetTxRxQueue(node, p, 1);
        _DorvSetTxRxQueue(node, p, 0);
        if (!_DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus)) {
            ZelMaskedDebugPrint(kTestMask, "_DorvGenericMultiTransmitAndReceiveLockStep: No link adapter %d.\n", i);
            Global_AdapterTxrxList[i].NoLink = 1;
            return DORV_NO_LINK;
        }
    }
    const bool receive_limited = Limited(p->PacketsToReceive);
    const bool transmit_limited = Limited(p->PacketsToSend);
    PacketBuffer receive;
    std::unique_ptr<Packet[]> packets(new Packet[count]);
    for (u32 i = 0; i < count; i++) {
        if (!packets[i].bytes)
            return ZEL_INVALID_PARAMETER;
    }
    if (!receive)
        return ZEL_INVALID_PARAMETER;
    u32 counter = 0;
    u64 rounds = 0;
    STATUS_CODE failure = ZEL_SUCCESS; // the first round that missed its frame
    bool any_bad = false;
    for (u32 i = 0; !dorv::StopRequested(stop); i = (i + 1) % count) {
        if (!Listed(i))
            continue;
        DORV_TXRX_LIST_ENTRY &entry = Global_AdapterTxrxList[i];
        _ADAPTER_NODE *node = entry.Node;
        ADAPTER_HANDLE handle = node->AdapterHandle;
        node->CurrentTestStatus = kRunningStatus;
        rounds++;
        Packet &packet = packets[i];
        if (MultiRebuild(packet, p))
            Build(node, p, entry.MacAddress, 0, nullptr, &packet, &counter);
        u32 flags = kEndOfFrame;
        if (ZelTransmitData(handle, packet.bytes.get(), packet.length, &flags) == ZEL_SUCCESS)
            _DorvUpdateTxStats(node, p);
        if (p->TxPacketPacingDisabled != 1)
            ZelDelayMicroseconds(p->PacketPacingMicrosecondValue ? p->PacketPacingMicrosecondValue
                                                                 : kLockStepPacingUs);
        const u32 queue = ZelGetCurrentRxQueue(handle);
        if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) == 0) {
            ZelMaskedDebugPrint(kTestMask, "Expected packet not received.\n");
            failure = failure ? failure : DORV_PACKET_NOT_RECEIVED;
        } else {
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            const STATUS_CODE status = ZelReceiveDataOnQueue(handle, queue, receive.get(), &size, &word);
            failure = failure ? failure : status;
            if (status == ZEL_SUCCESS) {
                // A frame unlike the packet sent counts as bad.
                if (p->VerifyReceiveData == 1 && _DorvFastCheckPacketData(node, receive.get(), size, packet.bytes.get(),
                                                                          packet.length,
                                                                          p->PacketVerifyPercentage) != 1) {
                    node->DiagsStats.BadPackets++;
                    any_bad = true;
                } else {
                    node->DiagsStats.PacketsReceived++;
                }
            }
        }
        const bool received = !receive_limited || node->DiagsStats.PacketsReceived >= p->PacketsToReceive;
        const bool sent = transmit_limited && node->DiagsStats.PacketsSent >= p->PacketsToSend;
        if (received && sent)
            break;
    }
    // Every missed frame and every frame unlike its packet counts: the first
    // miss, else a bad frame, fails the run.
    if (rounds == 0)
        return ZEL_INVALID_PARAMETER;
    if (failure != ZEL_SUCCESS)
        return failure;
    return any_bad ? DORV_VALIDATION_FAILED : ZEL_SUCCESS;
}
