// Streaming traffic in one direction: the slot dispatchers, the transmit
// test with its per-packet and ring forms, and the receive test and loop.
#include <algorithm>

#include "dorvdiag_traffic_internal.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u8 kExpectedDestination[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
constexpr u64 kRandomFormats[] = {0xFFFFFFFFFF010001ull, 0xFFFFFFFFFF020001ull};
constexpr u32 kOwnFormatOffloads = 0x70000000u;
constexpr u32 kTransmitFailuresTolerated = 500;
constexpr u32 kIdlePollUs = 5;

} // namespace

namespace dorv::traffic {

void PrintRingExplanation(const char *entering_line)
{
    ZelMaskedDebugPrint(kTransmitMask, "%s", entering_line);
    ZelMaskedDebugPrint(kTransmitMask, "This routine is used when one packet can be generated and\n");
    ZelMaskedDebugPrint(kTransmitMask, "transmitted over again - data pattern and size are fixed\n");
    ZelMaskedDebugPrint(kTransmitMask, "not random. The packet is built and the adapter's resources\n");
    ZelMaskedDebugPrint(kTransmitMask, "are filled with this packet. Then the adapter is told to\n");
    ZelMaskedDebugPrint(kTransmitMask, "keep transmitting as fast as possible (move tail to head - 1).\n");
}

u32 RingPacketsPerCall(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, u32 *ring)
{
    u32 allocated = 0;
    ZelGetTxResourceAllocationAmount(node->AdapterHandle, &allocated);
    if (ring)
        *ring = allocated;
    return Limited(p.PacketsToSend) && p.PacketsToSend < allocated ? (u32)p.PacketsToSend : 0xFFFFFFFFu;
}

STATUS_CODE LoadRing(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination, u8 *packet,
                     u32 length, u32 per_call)
{
    if (DORV_FORMAT_PATTERN(parameters->PacketFormat) == DORV_DATA_RANDOM_TOO)
        return _DorvBuildAndLoadPacketsRing(node, parameters, destination);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 count = per_call;
    const STATUS_CODE status = ZelLoadPackets(handle, ZelGetCurrentTxQueue(handle), packet, length, length, &count);
    ZelMaskedDebugPrint(kTransmitMask, "ZelLoadPackets added %d packets\n", status == ZEL_SUCCESS ? (int)count : 0);
    return status;
}

void CountRingPackets(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 sent)
{
    if (parameters->UseDorvHardwareStats == 1)
        _DorvUpdateTxStats(node, parameters);
    else
        node->DiagsStats.PacketsSent += sent;
}

} // namespace dorv::traffic

STATUS_CODE _DorvLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                          u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    return node ? DORV_CALL_SLOT(node, Loopback, parameters, settings, data_length, data, stop)
                : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _DorvTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                    u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    return node ? DORV_CALL_SLOT(node, TransmitAndReceiveSamePacket, parameters, destination, data_length, data, stop)
                : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _DorvSetupExternalLoopback(_ADAPTER_NODE *node, u32 mode, _DORV_TXRX_PARAMETERS *parameters)
{
    return node ? DORV_CALL_SLOT(node, SetupExternalLoopback, mode, parameters) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _DorvGenericTestTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                               LINK_SETTINGS *, u8 *destination, u16 data_length, u8 *data,
                                               _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    u8 broadcast[6];
    std::memcpy(broadcast, kBroadcast, 6);
    node->CurrentTestStatus = 7;
    return DORV_CALL_SLOT(node, TransmitAndReceiveSamePacket, parameters, destination ? destination : broadcast,
                          data_length, data, stop);
}

STATUS_CODE _DorvGenericTestTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *,
                                     u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ZelMaskedDebugPrint(kTransmitMask, "_DorvGenericTestTransmit: starting the adapter\n");
    // The adapter record's second state byte is 1 while the adapter is
    // stopped and needs a start.
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (adapter && adapter->FamilyOperationsInstalled == 1)
        ZelStartAdapter(handle);
    ZelMaskedDebugPrint(kTransmitMask, "_DorvGenericTestTransmit: enabling the transmitter\n");
    ZelSetTransmitUnit(handle, 1);
    u8 broadcast[6];
    std::memcpy(broadcast, kBroadcast, 6);
    u8 *to = destination ? destination : broadcast;
    ZelSetOffloadMode(handle, p.EnableOffloads);
    if (std::find(std::begin(kRandomFormats), std::end(kRandomFormats), p.PacketFormat) != std::end(kRandomFormats))
        p.GenerateRandomPacketData = 1;
    node->CurrentTestStatus = 5;
    STATUS_CODE status;
    if (DORV_FORMAT_PATTERN(p.PacketFormat) == DORV_DATA_RANDOM_TOO) {
        ZelMaskedDebugPrint(kTransmitMask, "Using _DorvTransmitSamePacket for speed. Fast Random.\n");
        status = DORV_CALL_SLOT(node, TransmitSamePacket, parameters, to, data_length, data, stop);
    } else if (p.GenerateRandomPacketData == 1 || p.GenerateRandomPacketSize == 1 ||
               ZelGetTxDescriptorType(handle) != 0 || p.UseTxDescriptors == 1 ||
               (p.EnableOffloads != 0 && (p.EnableOffloads & kOwnFormatOffloads) == 0)) {
        ZelMaskedDebugPrint(kTransmitMask, "Random packet or Random size. Using _DorvTransmit\n");
        status = _DorvTransmit(node, parameters, to, data_length, data, stop);
    } else {
        ZelMaskedDebugPrint(kTransmitMask, "Using _DorvTransmitSamePacket for speed.\n");
        status = DORV_CALL_SLOT(node, TransmitSamePacket, parameters, to, data_length, data, stop);
    }
    ZelDelayMilliseconds(2);
    return status;
}

// A buffer that cannot be had is 0xC86A0002 (not a success), and a transmit
// that fails 500 times in a row ends the loop with its status instead of
// spinning for ever.
STATUS_CODE _DorvTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination, u16 data_length,
                          u8 *data, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ZelMaskedDebugPrint(kTransmitMask, "Entering _DorvTransmit. Polling for link\n");
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmit: Quitting because no link.\n");
        return DORV_NO_LINK;
    }
    ZelMaskedDebugPrint(kTransmitMask, "Adapter has link\n");
    if (p.ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    PacketBuffer packet;
    if (!packet)
        return ZEL_NOT_ENOUGH_SPACE;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvDetermineAndRunTxRxCallback(node);
    ZelMaskedDebugPrint(kTransmitMask, "Starting tx loop\n");
    const auto finished = [&] {
        return dorv::StopRequested(stop) || (Limited(p.PacketsToSend) && node->DiagsStats.PacketsSent >= p.PacketsToSend);
    };
    u32 failures = 0;
    for (u32 number = 0; !finished(); number++) {
        _DorvSetIpSec(node, parameters, number);
        const u32 length = _DorvBuildPacket(node, parameters, destination, data_length, data, packet.get());
        do {
            _DorvSetTxRxQueue(node, parameters, 1);
            const u32 queue = ZelGetCurrentTxQueue(handle);
            u32 flag_word = 1;
            const STATUS_CODE status = _DorvSendOnePacket(node, parameters, queue, packet.get(), length, &flag_word);
            if (status != ZEL_SUCCESS) {
                PrintTransmitFailure(queue, status);
                if (++failures >= kTransmitFailuresTolerated)
                    return status;
            } else {
                failures = 0;
            }
            _DorvDetermineAndRunTxRxCallback(node);
        } while (!AnyRandomFlag(p) && !finished());
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvGenericTransmitSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                           u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    PrintRingExplanation("Entering _DorvGenericTransmitSamePacket\n");
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetCurrentTxQueue(handle, p.TxQueueNumber);
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmitSamePacket: Quitting because no link.\n");
        return DORV_NO_LINK;
    }
    PacketBuffer packet;
    if (!packet)
        return ZEL_NOT_ENOUGH_SPACE;
    const u32 length = _DorvBuildPacket(node, parameters, destination, data_length, data, packet.get());
    u32 ring = 0;
    const u32 per_call = RingPacketsPerCall(node, p, &ring);
    // A ring the access layer could not load holds what an earlier run left
    // there, or nothing: sending it would count packets this test never
    // built, so the load's failure is the answer.
    const STATUS_CODE loaded = LoadRing(node, parameters, destination, packet.get(), length, per_call);
    if (loaded != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmitSamePacket: Quitting because the ring could not be loaded: %s\n",
                            dorv::traffic::StatusText(loaded));
        return loaded;
    }
    _DorvDetermineAndRunTxRxCallback(node);
    const u64 baseline = node->DiagsStats.PacketsSent;
    u64 remaining = p.PacketsToSend;
    bool failed = false;
    u32 idle_calls = 0;
    while (!dorv::StopRequested(stop)) {
        u32 count = Limited(p.PacketsToSend) && remaining <= ring ? (u32)remaining : per_call;
        // A ring that sends nothing call after call is a transmit failure,
        // not a reason to ask for ever.
        if (ZelTransmitPackets(handle, ZelGetCurrentTxQueue(handle), nullptr, count, 0, &count) != ZEL_SUCCESS ||
            (count == 0 && ++idle_calls >= kTransmitFailuresTolerated)) {
            failed = true;
            break;
        }
        if (count)
            idle_calls = 0;
        CountRingPackets(node, parameters, count);
        if (p.PacketPacingMicrosecondValue)
            ZelDelayMicroseconds(p.PacketPacingMicrosecondValue);
        _DorvDetermineAndRunTxRxCallback(node);
        const u64 sent = node->DiagsStats.PacketsSent - baseline;
        if (Limited(p.PacketsToSend) && sent >= p.PacketsToSend)
            break;
        remaining = p.PacketsToSend - sent;
    }
    if (failed) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmitSamePacket: Quitting because of transmit failure.\n");
        return DORV_TRANSMIT_FAILURE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvGenericTestReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *,
                                    u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStartAdapter(handle);
    ZelSetReceiveUnit(handle, 1);
    ZelSetOffloadMode(handle, parameters->EnableOffloads);
    node->CurrentTestStatus = 6;
    return _DorvReceive(node, parameters, data_length, data, stop);
}

STATUS_CODE _DorvReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u16 data_length, u8 *data,
                         _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvReceive: Quitting because no link.\n");
        return DORV_NO_LINK;
    }
    const bool verify = p.VerifyReceiveData == 1;
    PacketBuffer frame, expected(verify);
    if (!frame || (verify && !expected))
        return ZEL_NOT_ENOUGH_SPACE;
    u32 expected_length = 0;
    if (verify) {
        u8 to[6];
        std::memcpy(to, kExpectedDestination, 6);
        expected_length = _DorvBuildPacket(node, parameters, to, data_length, data, expected.get());
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvDetermineAndRunTxRxCallback(node);
    while (!dorv::StopRequested(stop)) {
        _DorvSetTxRxQueue(node, parameters, 0);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        if (ZelReceiveDataOnQueue(handle, ZelGetCurrentRxQueue(handle), frame.get(), &size, &word) == ZEL_SUCCESS) {
            if (!_DorvValidatePacketAndIncrementStats(node, parameters, frame.get(), size, expected.get(),
                                                      expected_length) &&
                verify && p.ContinueAfterVerifyError != 1)
                return DORV_VALIDATION_FAILED;
        } else {
            ZelDelayMicroseconds(kIdlePollUs);
        }
        _DorvDetermineAndRunTxRxCallback(node);
    }
    return ZEL_SUCCESS;
}
