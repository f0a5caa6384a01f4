// Streaming traffic both ways: the free-running transmit-and-receive loop,
// the ring transmit-and-receive loop, their two-worker forms with the
// transmit, ring-transmit and receive threads, the per-thread lock-step
// worker and the multi-queue receive test.
#include <algorithm>
#include <thread>

#include "dorvdiag_traffic_internal.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kWorkerPollMs = 100;
constexpr u32 kDrainQuietMs = 200;
constexpr u32 kDrainStepUs = 100;
constexpr u32 kLoopsDuplexIdlePollUs = 5;

u64 ElapsedMs(u64 since)
{
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    return per_ms ? (ZelGetTimeStamp() - since) / per_ms : kDrainQuietMs;
}

// Frames the receive worker has taken so far.
u64 ReceivedSoFar(const _ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p)
{
    const _DIAG_STATS &s = node->DiagsStats;
    return p.VerifyReceiveData == 1 ? s.PacketsReceived : s.GoodPackets;
}

// Starts the transmit worker and the receive worker, waits for the transmit
// worker, lets the receive worker drain what is still coming (until every
// frame sent is back, or nothing arrived for 200 ms and the worker has since
// found its queue empty, so a worker kept off the processor is not stopped
// with frames still waiting), then sets the stop word for it and waits for
// it. The receive worker ends only on the stop word, so the stop is set
// before waiting for it, not after.
STATUS_CODE StartAndDrain(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, void (*transmit_thread)(void *),
                          void *transmit_context, DORV_RX_THREAD_CONTEXT *receive, _DORV_EVENT *stop)
{
    DORV_WORKER transmitter = {}, receiver = {};
    if (_DorvStartWorker(&transmitter, transmit_thread, transmit_context) != ZEL_SUCCESS)
        return ZEL_NOT_ENOUGH_SPACE;
    if (_DorvStartWorker(&receiver, _DorvGenericReceiveThread, receive) != ZEL_SUCCESS) {
        dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
        _DorvJoinWorker(&transmitter);
        return ZEL_NOT_ENOUGH_SPACE;
    }
    while (_DorvIsWorkerRunning(&transmitter)) {
        ZelDelayMilliseconds(kWorkerPollMs);
        std::this_thread::yield();
    }
    _DorvJoinWorker(&transmitter);
    ZelMaskedDebugPrint(kEntryMask, "Thread %d ended\n", 0);
    u64 seen = ReceivedSoFar(node, p);
    u64 quiet_since = ZelGetTimeStamp();
    u32 empty_polls = __atomic_load_n(&receive->EmptyPolls, __ATOMIC_ACQUIRE);
    while (_DorvIsWorkerRunning(&receiver) && seen < node->DiagsStats.PacketsSent &&
           (ElapsedMs(quiet_since) < kDrainQuietMs ||
            __atomic_load_n(&receive->EmptyPolls, __ATOMIC_ACQUIRE) == empty_polls)) {
        ZelDelayMicroseconds(kDrainStepUs);
        std::this_thread::yield();
        if (const u64 now = ReceivedSoFar(node, p); now != seen) {
            seen = now;
            quiet_since = ZelGetTimeStamp();
            empty_polls = __atomic_load_n(&receive->EmptyPolls, __ATOMIC_ACQUIRE);
        }
    }
    dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
    _DorvJoinWorker(&receiver);
    ZelMaskedDebugPrint(kEntryMask, "Thread %d ended\n", 1);
    return ZEL_SUCCESS;
}

DORV_TX_THREAD_CONTEXT TransmitContext(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *transmit,
                                       _DORV_EVENT *stop)
{
    DORV_TX_THREAD_CONTEXT tx = {};
    tx.Node = node;
    tx.Parameters = parameters;
    tx.PacketsToSend = parameters->PacketsToSend;
    tx.TransmitBuffer = transmit;
    tx.Stop = stop;
    return tx;
}

// The two-worker form of a loop: the transmit worker with its context, the
// receive worker checking against the expected packet (null without
// verification); the receive worker's validation failure first, else the
// transmit worker's status.
STATUS_CODE RunTwoWorkers(_ADAPTER_NODE *node, void (*transmit_thread)(void *), DORV_TX_THREAD_CONTEXT *tx,
                          u8 *expected, u32 expected_length, u8 *receive_buffer)
{
    // The receive worker ends only on a stop word: a caller without one gets
    // a local one.
    _DORV_EVENT local_stop = 0;
    if (!tx->Stop)
        tx->Stop = &local_stop;
    DORV_RX_THREAD_CONTEXT rx = {};
    rx.Node = node;
    rx.Parameters = tx->Parameters;
    rx.PacketsToSend = tx->PacketsToSend;
    rx.ExpectedPacket = expected;
    rx.ExpectedLength = (u16)expected_length;
    rx.ReceiveBuffer = receive_buffer;
    rx.Stop = tx->Stop;
    const STATUS_CODE started = StartAndDrain(node, *tx->Parameters, transmit_thread, tx, &rx, tx->Stop);
    if (started != ZEL_SUCCESS)
        return started;
    return rx.Result != ZEL_SUCCESS ? rx.Result : tx->Result;
}

// Destination k of a run with several destinations, written into the packet.
void NextDestination(const _DORV_TXRX_PARAMETERS &p, const u8 *destination, u8 *packet, u32 *k)
{
    if (p.NumberOfDestinationAddresses <= 1 || !destination)
        return;
    _ZelComputeMacAddress(destination, *k, packet);
    *k = *k + 1 < p.NumberOfDestinationAddresses ? *k + 1 : 0;
}

} // namespace

STATUS_CODE _DorvGenericTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                           u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    if (DORV_FORMAT_PATTERN(p.PacketFormat) == DORV_DATA_RANDOM)
        p.GenerateRandomPayloadData = 1;
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus))
        return DORV_NO_LINK;
    if (p.ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    const bool verify = p.VerifyReceiveData == 1;
    PacketBuffer receive, transmit, expected(verify);
    if (!receive || !transmit || (verify && !expected))
        return ZEL_NOT_ENOUGH_SPACE;
    u32 expected_length = 0;
    if (verify) {
        _DorvSetIpSec(node, parameters, 0);
        expected_length = _DorvBuildPacket(node, parameters, destination, data_length, data, expected.get());
    }
    _DorvDetermineAndRunTxRxCallback(node);
    node->CurrentTestStatus = 7;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (p.Threads >= 2) {
        DORV_TX_THREAD_CONTEXT tx = TransmitContext(node, parameters, transmit.get(), stop);
        tx.Destination = destination;
        tx.DataLength = data_length;
        tx.Data = data;
        return RunTwoWorkers(node, _DorvGenericTransmitThread, &tx, expected.get(), expected_length, receive.get());
    }
    u32 k = 0;
    for (u32 number = 0; !dorv::StopRequested(stop); number++) {
        _DorvSetIpSec(node, parameters, number);
        const u32 length = _DorvBuildPacket(node, parameters, destination, data_length, data, transmit.get());
        do {
            _DorvSetTxRxQueue(node, parameters, 1);
            NextDestination(p, destination, transmit.get(), &k);
            const STATUS_CODE sent =
                _DorvSendOnePacket(node, parameters, ZelGetCurrentTxQueue(handle), transmit.get(), length, nullptr);
            if (sent != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kErrorMask, "_DorvSendOnePacket failed code %08x, %s\n", sent, StatusText(sent));
            _DorvSetTxRxQueue(node, parameters, 0);
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            if (ZelReceiveDataOnQueue(handle, ZelGetCurrentRxQueue(handle), receive.get(), &size, &word) ==
                    ZEL_SUCCESS &&
                !_DorvValidatePacketAndIncrementStats(node, parameters, receive.get(), size, expected.get(),
                                                      expected_length) &&
                verify && p.ContinueAfterVerifyError != 1)
                return DORV_VALIDATION_FAILED;
            if (Limited(p.PacketsToSend) && node->DiagsStats.PacketsSent >= p.PacketsToSend)
                return ZEL_SUCCESS;
            _DorvDetermineAndRunTxRxCallback(node);
            if (dorv::StopRequested(stop))
                return ZEL_SUCCESS;
        } while (!AnyRandomFlag(p));
    }
    return ZEL_SUCCESS;
}

// With two workers the result is the receive worker's validation failure
// first, else the transmit worker's status, else 0: what the workers found,
// not a fixed failure.
STATUS_CODE _DorvGenericTransmitAndReceiveSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                     u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kEntryMask, "Entering %s\n", __func__);
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetOffloadMode(handle, p.EnableOffloads);
    const u16 pattern = DORV_FORMAT_PATTERN(p.PacketFormat);
    if (pattern != DORV_DATA_RANDOM_TOO &&
        (p.GenerateRandomPacketSize == 1 || pattern == DORV_DATA_RANDOM || ZelGetTxDescriptorType(handle) != 0 ||
         p.UseTxDescriptors == 1 || p.EnableOffloads != 0))
        return _DorvGenericTransmitAndReceive(node, parameters, destination, data_length, data, stop);
    PrintRingExplanation("Entering _DorvGenericTransmitAndReceiveSamePacket\n");
    _DorvSetTxRxQueue(node, parameters, 1);
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTransmitMask, "_DorvTransmitAndReceive: Quitting because no link.\n");
        return dorv::StopRequested(stop) ? ZEL_SUCCESS : DORV_NO_LINK;
    }
    const bool verify = p.VerifyReceiveData == 1;
    // Without verification the frames are taken into a buffer of their own:
    // without one they would stay on the ring while the count went on.
    PacketBuffer transmit, receive(verify), expected(verify), discard(!verify);
    if (!transmit || (verify ? !receive || !expected : !discard))
        return ZEL_NOT_ENOUGH_SPACE;
    const u32 length = _DorvBuildPacket(node, parameters, destination, data_length, data, transmit.get());
    if (verify)
        std::memcpy(expected.get(), transmit.get(), DORV_PACKET_BUFFER_BYTES);
    u32 ring = 0;
    u32 per_call = RingPacketsPerCall(node, p, &ring);
    const bool rotating = p.TxQueueNumber == 0xFFFFFFFFu;
    // A ring that could not be loaded would send what an earlier run left in
    // it: the first load that failed is the answer.
    STATUS_CODE loaded = ZEL_SUCCESS;
    if (rotating) {
        per_call = 0xFFFFFFFFu;
        for (u32 queue = 0; queue < ZelGetTxQueueCount(handle) && loaded == ZEL_SUCCESS; queue++) {
            ZelSetCurrentTxQueue(handle, queue);
            loaded = LoadRing(node, parameters, destination, transmit.get(), length, per_call);
        }
    } else {
        loaded = LoadRing(node, parameters, destination, transmit.get(), length, per_call);
    }
    if (loaded != ZEL_SUCCESS)
        return loaded;
    if (p.Threads >= 2) {
        DORV_TX_THREAD_CONTEXT tx = TransmitContext(node, parameters, transmit.get(), stop);
        tx.PacketsPerCall = per_call;
        return RunTwoWorkers(node, _DorvGenericTransmitSamePacketThread, &tx, expected.get(), length, receive.get());
    }
    if (dorv::StopRequested(stop))
        return DORV_SENDER_TEST_FAILED;
    const u64 baseline = node->DiagsStats.PacketsSent;
    u64 remaining = p.PacketsToSend;
    STATUS_CODE last = ZEL_SUCCESS;
    bool received = false;
    while (!dorv::StopRequested(stop)) {
        if (rotating)
            _DorvSetTxRxQueue(node, parameters, 1);
        u32 count = Limited(p.PacketsToSend) ? (u32)std::min<u64>(per_call, remaining) : per_call;
        last = ZelTransmitPackets(handle, ZelGetCurrentTxQueue(handle), nullptr, count, 0, &count);
        if (last != ZEL_SUCCESS && last != ZEL_RESOURCE_UNAVAILABLE)
            break;
        if (last != ZEL_SUCCESS)
            count = 0;
        if (Limited(p.PacketsToSend))
            remaining -= std::min<u64>(count, remaining);
        CountRingPackets(node, parameters, count);
        if (p.PacketPacingMicrosecondValue)
            ZelDelayMicroseconds(p.PacketPacingMicrosecondValue);
        const u32 queue = ZelGetCurrentRxQueue(handle);
        u32 pending = 0;
        ZelGetReceiveResourceCountOnQueue(handle, queue, &pending);
        for (; pending > 0; pending--) {
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            u8 *into = verify ? receive.get() : discard.get();
            if (ZelReceiveDataOnQueue(handle, queue, into, &size, &word) != ZEL_SUCCESS)
                break;
            received = true;
            if (!verify) {
                node->DiagsStats.PacketsReceived++;
            } else if (!_DorvValidatePacketAndIncrementStats(node, parameters, into, size, expected.get(), length) &&
                       p.ContinueAfterVerifyError != 1) {
                return DORV_SENDER_TEST_FAILED;
            }
        }
        if (Limited(p.PacketsToSend) && node->DiagsStats.PacketsSent - baseline >= p.PacketsToSend)
            break;
        _DorvDetermineAndRunTxRxCallback(node);
    }
    if (last != ZEL_SUCCESS && last != ZEL_RESOURCE_UNAVAILABLE)
        return DORV_SENDER_TEST_FAILED;
    if (received || !verify)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kTestMask, "No packet was received\n");
    return DORV_PACKET_NOT_RECEIVED;
}

void _DorvGenericTransmitThread(void *raw)
{
    auto *c = static_cast<DORV_TX_THREAD_CONTEXT *>(raw);
    _ADAPTER_NODE *node = c->Node;
    _DORV_TXRX_PARAMETERS &p = *c->Parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 length = 0, k = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 number = 0; !dorv::StopRequested(c->Stop); number++) {
        _DorvSetTxRxQueue(node, c->Parameters, 0);
        if (number == 0 || AnyRandomFlag(p)) {
            _DorvSetIpSec(node, c->Parameters, number);
            length = _DorvBuildPacket(node, c->Parameters, c->Destination, c->DataLength, c->Data, c->TransmitBuffer);
        }
        _DorvSetTxRxQueue(node, c->Parameters, 1);
        NextDestination(p, c->Destination, c->TransmitBuffer, &k);
        status = _DorvSendOnePacket(node, c->Parameters, ZelGetCurrentTxQueue(handle), c->TransmitBuffer, length,
                                    nullptr);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm failed code %08x, %s\n", status,
                                StatusText(status));
        if (Limited(c->PacketsToSend) && node->DiagsStats.PacketsSent >= c->PacketsToSend)
            break;
    }
    c->Result = status;
}

void _DorvGenericTransmitSamePacketThread(void *raw)
{
    auto *c = static_cast<DORV_TX_THREAD_CONTEXT *>(raw);
    _ADAPTER_NODE *node = c->Node;
    _DORV_TXRX_PARAMETERS &p = *c->Parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u64 remaining = c->PacketsToSend;
    STATUS_CODE status = ZEL_SUCCESS;
    while (!dorv::StopRequested(c->Stop)) {
        if (p.TxQueueNumber == 0xFFFFFFFFu)
            _DorvSetTxRxQueue(node, c->Parameters, 1);
        u32 count = Limited(c->PacketsToSend) ? (u32)std::min<u64>(c->PacketsPerCall, remaining) : c->PacketsPerCall;
        status = ZelTransmitPackets(handle, ZelGetCurrentTxQueue(handle), nullptr, count, 0, &count);
        if (status != ZEL_SUCCESS)
            count = 0;
        if (status != ZEL_SUCCESS && status != ZEL_RESOURCE_UNAVAILABLE)
            break;
        if (Limited(c->PacketsToSend))
            remaining -= std::min<u64>(count, remaining);
        CountRingPackets(node, c->Parameters, count);
        if (p.PacketPacingMicrosecondValue)
            ZelDelayMicroseconds(p.PacketPacingMicrosecondValue);
        if (Limited(c->PacketsToSend) && node->DiagsStats.PacketsSent >= c->PacketsToSend)
            break;
    }
    c->Result = status == ZEL_RESOURCE_UNAVAILABLE ? ZEL_SUCCESS : status;
}

void _DorvGenericReceiveThread(void *raw)
{
    auto *c = static_cast<DORV_RX_THREAD_CONTEXT *>(raw);
    _ADAPTER_NODE *node = c->Node;
    _DORV_TXRX_PARAMETERS &p = *c->Parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const bool verify = p.VerifyReceiveData == 1;
    while (!dorv::StopRequested(c->Stop)) {
        u32 size = verify ? DORV_PACKET_BUFFER_BYTES : 0;
        s32 word = 0;
        if (ZelReceiveDataOnQueue(handle, ZelGetCurrentRxQueue(handle), verify ? c->ReceiveBuffer : nullptr, &size,
                                  &word) != ZEL_SUCCESS) {
            __atomic_add_fetch(&c->EmptyPolls, 1u, __ATOMIC_RELEASE);
            ZelDelayMicroseconds(kLoopsDuplexIdlePollUs);
            continue;
        }
        c->ReceivedLength = size;
        if (!verify) {
            node->DiagsStats.GoodPackets++;
            continue;
        }
        if (!_DorvValidatePacketAndIncrementStats(node, c->Parameters, c->ReceiveBuffer, size, c->ExpectedPacket,
                                                  c->ExpectedLength) &&
            p.ContinueAfterVerifyError != 1) {
            c->Result = DORV_VALIDATION_FAILED;
            return;
        }
    }
}

void _DorvGenericTransmitReceiveThread(void *raw)
{
    auto *c = static_cast<DORV_LOCKSTEP_THREAD_CONTEXT *>(raw);
    _ADAPTER_NODE *node = c->Node;
    _DORV_TXRX_PARAMETERS &p = *c->Parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_THREAD_CONTEXT *own =
        node->ThreadContexts && c->ThreadIndex < node->ThreadContextCount ? &node->ThreadContexts[c->ThreadIndex] : nullptr;
    const u32 queue = own ? c->ThreadIndex : ZelGetCurrentTxQueue(handle);
    PacketBuffer local_transmit(!own), local_receive(!own);
    u8 *transmit = own ? own->TransmitBuffer : local_transmit.get();
    u8 *receive = own ? own->ReceiveBuffer : local_receive.get();
    if (!transmit || !receive || !c->Destination) {
        c->Result = ZEL_NOT_ENOUGH_SPACE;
        return;
    }
    // In loopback modes 1-4 the thread's frames come back to it: they go to
    // an address of its own derived from the destination. Otherwise they go
    // to the destination and carry the thread's address as their source.
    const u32 mode = node->CachedLinkState.LoopbackMode;
    const bool looped = mode >= 1 && mode <= 4;
    u8 thread_address[6];
    _ZelComputeMacAddress(looped ? c->Destination : node->PermanentNetAddress, c->ThreadIndex, thread_address);
    u8 *to = looped ? thread_address : c->Destination;
    u64 &sent = own ? own->PacketsSent : node->DiagsStats.PacketsSent;
    u64 &received = own ? own->PacketsReceived : node->DiagsStats.PacketsReceived;
    const u64 baseline = sent;
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    u32 length = 0, vlan_word = 0;
    // With both VLAN flags the round's packet carries the tag the VLAN helper
    // chose, and the receive checks it.
    const bool vlan_checked = p.VlanStrippingEnabled == 1 && p.VlanFilteringEnabled == 1;
    for (u32 number = 0; !dorv::StopRequested(c->Stop); number++) {
        if (c->ThreadIndex == 0)
            _DorvDetermineAndRunTxRxCallback(node);
        if (number == 0 || RandomContent(p) || p.EnableOffloads != 0) {
            length = _DorvBuildPacket(node, c->Parameters, to, c->DataLength, c->Data, transmit);
            if (!looped)
                std::memcpy(transmit + 6, thread_address, 6);
        }
        u32 flag_word = 1;
        _DorvSetVlanTxFlag(node, c->Parameters, &flag_word, &vlan_word);
        status = _DorvSendOnePacket(node, c->Parameters, queue, transmit, length, &flag_word);
        if (status != ZEL_SUCCESS) {
            PrintTransmitFailure(queue, status);
            break;
        }
        // The send counted the packet for the first thread; it is this one's.
        if (own && c->ThreadIndex != 0) {
            node->ThreadContexts[0].PacketsSent--;
            own->PacketsSent++;
        }
        for (u32 j = 0; j < DORV_RECEIVE_ATTEMPTS; j++) {
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            status = _DorvPollForAndReceivePacket(node, c->Parameters, queue, receive, &size, c->Stop, &word);
            if (status == DORV_PACKET_NOT_RECEIVED) {
                ZelMaskedDebugPrint(kTestMask,
                                    "_DorvGenericTransmitReceiveThread - RxResources = 0, timed out retry %d of %d\n",
                                    (int)j, (int)DORV_RECEIVE_ATTEMPTS);
                if (j > 0)
                    status = DORV_VALIDATION_FAILED;
                break;
            }
            if (status == ZEL_SUCCESS && vlan_checked) {
                status = _DorvGetVlanResult(node, c->Parameters, flag_word, (u32)word, vlan_word, status);
                if (status == DORV_VLAN_VALIDATION_FAILED)
                    break;
            }
            if (p.VerifyReceiveData != 1 ||
                _DorvFastCheckPacketData(node, receive, size, transmit, length, p.PacketVerifyPercentage))
                break;
            node->DiagsStats.VerificationErrors--;
            if (own)
                own->VerificationErrors++;
            PrintRejected(node, true, status);
            status = DORV_VALIDATION_FAILED;
        }
        if (status == DORV_PACKET_NOT_RECEIVED ? p.ContinueOnMissingPacket != 1
                                               : status != ZEL_SUCCESS && p.ContinueAfterVerifyError != 1)
            break;
        const bool received_all = !Limited(p.PacketsToReceive) || received >= p.PacketsToReceive;
        if (Limited(p.PacketsToSend) && sent - baseline >= p.PacketsToSend && received_all)
            break;
    }
    c->Result = status;
}

STATUS_CODE _DorvGenericMultiQueueReceive(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kQueueMask, "Entering _DorvGenericMultiQueueReceive\n");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetReceiveUnit(handle, 1);
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        ZelMaskedDebugPrint(kQueueMask, "_DorvGenericMultiQueueReceive quitting due to no link\n");
        return DORV_NO_LINK;
    }
    auto *table = static_cast<DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable);
    const u32 count = table ? ZelGetRxQueueCount(handle) : 0;
    for (u32 queue = 0; queue < count; queue++) {
        if (table[queue].InUse)
            ZelSetCurrentRxQueue(handle, queue);
    }
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 queue = 0; count && !dorv::StopRequested(stop); queue = queue + 1 < count ? queue + 1 : 0) {
        if (!table[queue].InUse) {
            ZelMaskedDebugPrint(kQueueMask, "Skipping receive on queue %d - it's not marked in use\n", (int)queue);
            ZelDelayMicroseconds(kLoopsDuplexIdlePollUs);
            continue;
        }
        ZelMaskedDebugPrint(kQueueMask, "Attempting receive on queue %d\n", (int)queue);
        u32 pending = 0;
        ZelGetReceiveResourceCountOnQueue(handle, queue, &pending);
        if (pending == 0) {
            ZelDelayMicroseconds(kLoopsDuplexIdlePollUs);
            continue;
        }
        ZelMaskedDebugPrint(kQueueMask, "Queue %d has %d packets\n", (int)queue, (int)pending);
        for (u32 packet = 0; packet < pending; packet++) {
            u32 size = 0;
            const STATUS_CODE status = ZelReceiveDataOnQueue(handle, queue, nullptr, &size, nullptr);
            if (status == ZEL_SUCCESS) {
                table[queue].PacketCount++;
            } else {
                ZelMaskedDebugPrint(kQueueMask, "Queue %d, packet %d failed ZelReceiveData code 0x%08x\n", (int)queue,
                                    (int)packet, status);
                result = status;
            }
        }
    }
    ZelFreeReceiveResources(handle);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    return result;
}
