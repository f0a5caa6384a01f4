// The iWARP cluster family's bulk same-packet transmit and receive: one
// packet built once and loaded into the transmit ring once, then only told
// how many of the loaded packets to send per batch; every packet back waits
// for its NIC completion and is taken (checked against a reference copy, or
// dropped). Packets the ring cannot repeat unchanged go to the library's
// per-packet loop.
#include <algorithm>
#include <cstring>

#include "dorvdiag_traffic_internal.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "dorv_txrx.h"
#include "vanq_d.h"
#include "../../zel/adapters/module4/vanq_queues.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

// The header kind 6 packet with the pattern-1 payload the ring repeats.
constexpr u64 kBulkFormat = 0xFFFFFFFFFF060001ull;
constexpr u8 kVanqDBulkBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Random sizes or data, descriptor transmits and offloads change the packet
// from one send to the next: the ring cannot repeat it.
bool RingCannotRepeat(ADAPTER_HANDLE handle, const _DORV_TXRX_PARAMETERS &p)
{
    return p.GenerateRandomPacketSize == 1 || DORV_FORMAT_PATTERN(p.PacketFormat) == DORV_DATA_RANDOM ||
           ZelGetTxDescriptorType(handle) != 0 || p.EnableOffloads != 0 || p.UseTxDescriptors == 1;
}

} // namespace

STATUS_CODE _DorvVanqTransmitAndReceiveSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(dorv::traffic::kTransmitMask, "Entering _DorvVanqTransmitAndReceiveSamePacket before clearing stats\n");
    DorvClearAdapterStatistics(node);
    ZelMaskedDebugPrint(dorv::traffic::kTransmitMask, "Entering _DorvVanqTransmitAndReceiveSamePacket after clearing stats\n");
    if (RingCannotRepeat(handle, p)) {
        ZelMaskedDebugPrint(dorv::traffic::kTransmitMask, "Entering _DorvVanqTransmitAndReceive instead of bulk transmit\n");
        return _DorvGenericTransmitAndReceive(node, parameters, destination, data_length, data, stop);
    }
    PrintRingExplanation("Entering _DorvVanqTransmitAndReceiveSamePacket\n");
    p.TxQueueNumber = 0;
    p.RxQueueNumber = 0;
    _DorvSetTxRxQueue(node, parameters, 1);
    const u32 queue = ZelGetCurrentTxQueue(handle);
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(dorv::traffic::kErrorMask, "_DorvTransmitAndReceive: Quitting because no link.\n");
        return DORV_NO_LINK;
    }
    const bool verify = p.VerifyReceiveData == 1;
    PacketBuffer transmit, receive(verify), expected(verify);
    p.PacketFormat = kBulkFormat;
    if (!transmit || (verify && (!receive || !expected)))
        return ZEL_NOT_ENOUGH_SPACE;
    u8 broadcast[6];
    std::memcpy(broadcast, kVanqDBulkBroadcast, sizeof(broadcast));
    // The payload is random: a reference built apart from the packet sent
    // would hold other bytes, so the reference is a copy of it.
    const u32 length = _DorvBuildPacket(node, parameters, broadcast, data_length, data, transmit.get());
    if (verify)
        std::memcpy(expected.get(), transmit.get(), DORV_PACKET_BUFFER_BYTES);

    // The ring is loaded once; a batch is the packets asked for when they
    // fit in it, else a full ring.
    const u32 batch = RingPacketsPerCall(node, p, nullptr);
    u32 loaded = batch;
    const STATUS_CODE load = ZelLoadPackets(handle, queue, transmit.get(), length, length, &loaded);
    ZelMaskedDebugPrint(dorv::traffic::kTransmitMask, "ZelLoadPackets added %d packets\n", load == ZEL_SUCCESS ? (int)loaded : 0);
    _DorvDetermineAndRunTxRxCallback(node);
    if (load != ZEL_SUCCESS)
        return load;

    const u32 completions = zel::vanq::NicQueueId(_DorvVanqPort(node));
    const bool limited = Limited(p.PacketsToSend);
    u64 remaining = p.PacketsToSend;
    bool failed = false;
    // A transmit the ring refuses ends the run with its status: nothing
    // would go out on any later batch either.
    STATUS_CODE refused = ZEL_SUCCESS;
    while (!failed && !dorv::StopRequested(stop)) {
        u32 count = limited ? (u32)std::min<u64>(batch, remaining) : batch;
        refused = ZelTransmitPackets(handle, queue, nullptr, 0, 0, &count);
        if (refused != ZEL_SUCCESS)
            break;
        if (limited)
            remaining -= std::min<u64>(count, remaining);
        CountRingPackets(node, parameters, count);
        if (p.PacketPacingMicrosecondValue)
            ZelDelayMicroseconds(p.PacketPacingMicrosecondValue);
        u32 pending = 0;
        ZelGetReceiveResourceCount(handle, &pending);
        for (; pending > 0 && !failed; pending--) {
            // The send completion is looked for in the completion queue
            // itself, not through the CE queue: a ring's burst raises more
            // events than the CE queue's 32 entries hold, and a wait for an
            // event it dropped would run to its limit.
            _ZelVanqCheckCompletionForNICWqe(handle, completions, 0);
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            u8 *into = verify ? receive.get() : nullptr;
            if (ZelReceiveDataOnQueue(handle, 0, into, verify ? &size : nullptr, &word) != ZEL_SUCCESS)
                continue;
            if (!verify)
                node->DiagsStats.PacketsReceived++;
            else if (!_DorvValidatePacketAndIncrementStats(node, parameters, into, size, expected.get(), length) &&
                     p.ContinueAfterVerifyError != 1)
                failed = true;
        }
        _DorvDetermineAndRunTxRxCallback(node);
        if (limited && node->DiagsStats.PacketsSent >= p.PacketsToSend)
            break;
    }
    if (failed)
        return DORV_VALIDATION_FAILED;
    if (refused != ZEL_SUCCESS)
        return refused;
    // Checked packets of which none came back are a missing packet, not a
    // pass (as in the library's per-packet ring loop).
    if (verify && node->DiagsStats.PacketsReceived == 0) {
        ZelMaskedDebugPrint(kTestMask, "No packet was received\n");
        return DORV_PACKET_NOT_RECEIVED;
    }
    return ZEL_SUCCESS;
}
