// The lock-step variants: bytes-per-transmit bursts, transmit offload with
// its expected copy or segments, the management-tolerant round of external
// loopback, and the incrementing-payload test.
#include <algorithm>

#include "dorvdiag_traffic_internal.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kLockstepVariantsDefaultPacingUs = 2;
constexpr u32 kSegmentBufferBytes = 18252;
constexpr u32 kSegmentTableBytes = 128;
constexpr u32 kSegmentationBit = 0x2000;
constexpr u32 kIpv4ChecksumBit = 0x1;
constexpr u32 kMissingPacketsTolerated = 10;
constexpr u64 kIncPayloadFormat = 0xFFFFFFFFFF010000ull;
constexpr u32 kPatternOffset = 14;
constexpr u32 kPatternBytes = 16370;

// What a variant's round left: a status, and whether it ends the test.
struct RoundEnd {
    STATUS_CODE status = ZEL_SUCCESS;
    bool ends_test = false;
};

// The frame of a variant run shared by the three lock-step variants: the
// prologue (banner, node, link, buffers), the loop over rounds with the done
// checks on the node's total PacketsSent, and the finish block.
template <typename Round>
STATUS_CODE RunVariant(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop,
                       const char *entering_line, const char *finish_title, Round round)
{
    if (const STATUS_CODE begun = BeginLockStep(node, parameters, entering_line, stop))
        return begun;
    node->CurrentTestStatus = 7;
    PacketBuffer transmit, receive;
    DoneChecks done;
    done.Start(node, *parameters, false);
    STATUS_CODE running = DORV_PACKET_NOT_RECEIVED;
    STATUS_CODE last = ZEL_INVALID_PARAMETER;
    STATUS_CODE result = ZEL_SUCCESS;
    bool ended = false;
    u32 length = 0;
    for (u32 number = 0; transmit && receive && !dorv::StopRequested(stop); number++) {
        _DorvDetermineAndRunTxRxCallback(node);
        const RoundEnd end = round(number, transmit.get(), receive.get(), &length);
        last = end.status;
        if (end.status != ZEL_SUCCESS)
            running = end.status;
        if (end.ends_test) {
            result = end.status;
            ended = true;
            break;
        }
        if (done.Update(node, *parameters))
            break;
    }
    if (!ended)
        result = last == ZEL_SUCCESS ? ZEL_SUCCESS : running;
    if (!transmit || !receive)
        result = ZEL_NOT_ENOUGH_SPACE;
    PrintFinishStats(node, parameters, finish_title, result);
    return result;
}

void Pace(const _DORV_TXRX_PARAMETERS &p)
{
    if (p.TxPacketPacingDisabled != 1)
        ZelDelayMicroseconds(p.PacketPacingMicrosecondValue ? p.PacketPacingMicrosecondValue : kLockstepVariantsDefaultPacingUs);
}

// A receive attempt that timed out: the first one is a missing packet, a
// later one (after rejected frames) a validation error.
RoundEnd TimedOut(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, u32 j, bool continue_on_missing)
{
    if (j == 0) {
        PrintMissingPacket(node);
        return {DORV_PACKET_NOT_RECEIVED, !continue_on_missing};
    }
    ZelMaskedDebugPrint(kTestMask, "Incrementing packet validation error count\n");
    node->DiagsStats.VerificationErrors++;
    if (p.ContinueAfterVerifyError != 1) {
        ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
        return {DORV_VALIDATION_FAILED, true};
    }
    return {DORV_VALIDATION_FAILED, false};
}

void PrintForeignFrame()
{
    ZelMaskedDebugPrint(kTestMask, "Packet is not destined for me or header is corrupted\n");
}

// True when a frame is, byte for byte, one of the segments after `index`:
// the port sends a packet's segments in order, so the ones before it were
// lost on the way.
bool LaterSegmentArrived(const u8 *frame, u32 size, const u8 *segments, const u32 *lengths, u32 index, u32 count)
{
    u32 offset = 0;
    for (u32 k = 0; k < count; k++) {
        if (k > index && size >= lengths[k] && std::memcmp(frame, segments + offset, lengths[k]) == 0)
            return true;
        offset += lengths[k];
    }
    return false;
}

bool Rebuild(u32 number, const _DORV_TXRX_PARAMETERS &p)
{
    return number == 0 || RandomContent(p);
}

} // namespace

STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepEx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                         u8 *destination, u16 data_length, u8 *data,
                                                         _DORV_EVENT *stop)
{
    const auto round = [&](u32 number, u8 *transmit, u8 *receive, u32 *length) -> RoundEnd {
        _DORV_TXRX_PARAMETERS &p = *parameters;
        ADAPTER_HANDLE handle = node->AdapterHandle;
        if (Rebuild(number, p))
            *length = _DorvBuildPacket(node, parameters, destination, data_length, data, transmit);
        if (*length == 0)
            return {DORV_TRANSMIT_FAILURE, true};
        _DorvSetTxRxQueue(node, parameters, 1);
        s64 remaining = p.BytesPerTransmit;
        u32 flags = 1 | DORV_TX_FLAG_MORE_COPIES;
        do {
            if (remaining <= (s64)*length)
                flags &= ~DORV_TX_FLAG_MORE_COPIES;
            const STATUS_CODE sent = p.ConfirmEveryTransmit == 1
                                         ? ZelTransmitDataAndConfirm(handle, transmit, *length, kConfirmTimeoutMs, &flags)
                                         : ZelTransmitData(handle, transmit, *length, &flags);
            if (sent != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm failed code %08x, %s\n", sent,
                                    StatusText(sent));
                return {sent, true};
            }
            _DorvUpdateTxStats(node, parameters);
            remaining -= *length;
        } while (remaining > 0);
        std::memset(receive, 0, DORV_PACKET_BUFFER_BYTES);
        Pace(p);
        s64 expected_bytes = p.BytesPerTransmit;
        STATUS_CODE status = ZEL_SUCCESS;
        for (u32 j = 0; j < DORV_RECEIVE_ATTEMPTS; j++) {
            if (_DorvPollForPendingRxResource(node, 0, DORV_RECEIVE_TIMEOUT_MS, stop) == 0) {
                ZelMaskedDebugPrint(kTestMask,
                                    "_DorvGenericTestTransmitAndReceiveLockStepEx - RxResources = 0, timed out retry "
                                    "%d of %d\n",
                                    (int)j, (int)DORV_RECEIVE_ATTEMPTS);
                const RoundEnd end = TimedOut(node, p, j, p.ContinueAfterVerifyError == 1);
                if (end.ends_test || j == 0)
                    return end;
                status = end.status;
            }
            u32 pending = 0;
            ZelGetReceiveResourceCount(handle, &pending);
            for (; pending > 0; pending--) {
                u32 size = DORV_PACKET_BUFFER_BYTES;
                s32 word = 0;
                const STATUS_CODE received = ZelReceiveData(handle, receive, &size, &word);
                if (received != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kErrorMask, "ZelReceiveData failed with %x - %s\n", received,
                                        StatusText(received));
                    break;
                }
                const bool mine = _DorvIsPacketMyPacket(node, receive, parameters) == 1;
                if (!mine)
                    PrintForeignFrame();
                const bool good = mine && (p.VerifyReceiveData != 1 ||
                                           _DorvFastCheckPacketData(node, receive, size, transmit, *length,
                                                                    p.PacketVerifyPercentage));
                if (good) {
                    node->DiagsStats.PacketsReceived++;
                    expected_bytes -= *length;
                    if (expected_bytes <= 0)
                        return {status, false};
                    continue;
                }
                if (mine && p.VerifyReceiveData == 1)
                    node->DiagsStats.VerificationErrors--;
                PrintRejected(node, false, 0);
            }
        }
        return {status == ZEL_SUCCESS ? DORV_PACKET_NOT_RECEIVED : status, false};
    };
    return RunVariant(node, parameters, stop, "Entering _DorvGenericTestTransmitAndReceiveLockStepEx\n",
                      "_DorvGenericTestTransmitAndReceiveLockStepEx Finish stats:\n", round);
}

STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(_ADAPTER_NODE *node,
                                                                    _DORV_TXRX_PARAMETERS *parameters,
                                                                    u8 *destination, u16 data_length, u8 *data,
                                                                    _DORV_EVENT *stop)
{
    const u32 offloads = node ? ZelGetOffloadMode(node->AdapterHandle) : 0;
    const bool segmenting = (offloads & kSegmentationBit) != 0;
    // The IPv4 header checksum lies before the payload compare's first byte:
    // with its insertion asked for, the frame is compared from its start.
    const bool whole_frame = (offloads & kIpv4ChecksumBit) != 0;
    PacketBuffer expected(node != nullptr);
    u8 *segments = segmenting ? static_cast<u8 *>(ZelAllocateMemory(kSegmentBufferBytes)) : nullptr;
    u32 *segment_lengths = segmenting ? static_cast<u32 *>(ZelAllocateMemory(kSegmentTableBytes)) : nullptr;
    if (node && (!expected || (segmenting && (!segments || !segment_lengths)))) {
        if (segments)
            ZelFreeMemory(segments);
        if (segment_lengths)
            ZelFreeMemory(segment_lengths);
        return ZEL_NOT_ENOUGH_SPACE;
    }
    // A legacy transmit descriptor asks the adapter for no offload: the
    // run sends on the kind that carries the offload request, and goes back
    // to the legacy kind afterwards.
    const bool legacy = node && ZelGetTxDescriptorType(node->AdapterHandle) == 0 &&
                        ZelSetTxDescriptorType(node->AdapterHandle, 1) == ZEL_SUCCESS;
    u32 missing = 0, ipsec_counter = 0;
    _DORV_TXRX_PARAMETERS filter = {}; // the record a received frame is judged ours by
    const auto round = [&](u32 number, u8 *transmit, u8 *receive, u32 *length) -> RoundEnd {
        _DORV_TXRX_PARAMETERS &p = *parameters;
        ADAPTER_HANDLE handle = node->AdapterHandle;
        u32 segment_count = 1;
        if (Rebuild(number, p)) {
            _DorvSetIpSec(node, parameters, ipsec_counter++);
            *length = _DorvBuildPacketForOffload(node, parameters, destination, data_length, data, transmit);
            // The copy the adapter is expected to send: the packet with the
            // checksums it inserts filled in.
            std::memcpy(expected.get(), transmit, DORV_PACKET_BUFFER_BYTES);
            _DorvPrepareTxOffloadExpectedPacket(node, parameters, expected.get(), *length);
            if (segmenting) {
                const STATUS_CODE cut = _DorvBuildPacketSegments(node, transmit, *length, segments, segment_lengths,
                                                                 &segment_count);
                if (cut != ZEL_SUCCESS)
                    return {cut, true};
            }
        }
        _DorvSetTxRxQueue(node, parameters, 1);
        ZelFlushRxQueue(handle, ZelGetCurrentRxQueue(handle));
        const STATUS_CODE sent =
            _DorvSendOnePacket(node, parameters, ZelGetCurrentTxQueue(handle), transmit, *length, nullptr);
        if (sent != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm failed code %08x, %s\n", sent, StatusText(sent));
            return {sent, true};
        }
        // A round sent to the broadcast address (a SNAP frame without an
        // address stays there) takes its own broadcast back as its frame.
        filter = p;
        if (std::all_of(transmit, transmit + 6, [](u8 byte) { return byte == 0xFF; }))
            filter.AcceptBroadcastPackets = 1;
        u32 awaited = segment_count;
        bool rejected = false;
        STATUS_CODE status = ZEL_SUCCESS;
        for (u32 j = 0; j < DORV_RECEIVE_ATTEMPTS && awaited > 0; j++) {
            const u32 queue = ZelGetCurrentRxQueue(handle);
            if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) == 0) {
                ZelMaskedDebugPrint(kTestMask,
                                    "_DorvGenericTestTransmitAndReceiveLockStepWithTxOffload - RxResources = 0, timed "
                                    "out retry %d or %d\n",
                                    (int)j, (int)DORV_RECEIVE_ATTEMPTS);
                // Segments that came back do not make a later one that never
                // comes a data error: only a time-out after a frame was
                // turned away is one, and it leaves the missing-packet budget
                // alone; before that it is a lost frame.
                const u32 attempt = rejected ? j : 0;
                const bool tolerated =
                    attempt == 0 && p.ContinueOnMissingPacket == 1 && ++missing <= kMissingPacketsTolerated;
                const RoundEnd end = TimedOut(node, p, attempt, tolerated);
                if (end.ends_test || attempt == 0)
                    return end;
                status = end.status;
                continue;
            }
            u32 size = DORV_PACKET_BUFFER_BYTES;
            s32 word = 0;
            if (ZelReceiveDataOnQueue(handle, queue, receive, &size, &word) != ZEL_SUCCESS)
                continue;
            bool good = _DorvIsPacketMyPacketOnQueue(node, receive, &filter, queue) == 1;
            if (!good)
                PrintForeignFrame();
            if (good && p.StopOnDescWbError == 1 && ((u32)word & DORV_RX_STATUS_CRC_ERROR)) {
                ZelMaskedDebugPrint(kTestMask, "Descriptor write-back shows a CRC error! Stopping the loop\n");
                good = false;
            } else if (good && p.VerifyReceiveData == 1) {
                if (segmenting) {
                    const u32 index = segment_count - awaited;
                    u32 offset = 0;
                    for (u32 k = 0; k < index; k++)
                        offset += segment_lengths[k];
                    good = _DorvFastCheckPacketDataWithHeader(node, receive, size, segments + offset,
                                                              segment_lengths[index], p.PacketVerifyPercentage);
                    // A later segment before any frame was turned away: the awaited
                    // one was lost; after a corrupted one it is not a loss.
                    if (!good && !rejected &&
                        LaterSegmentArrived(receive, size, segments, segment_lengths, index, segment_count)) {
                        node->DiagsStats.VerificationErrors--;
                        const bool tolerated = p.ContinueOnMissingPacket == 1 && ++missing <= kMissingPacketsTolerated;
                        return TimedOut(node, p, 0, tolerated);
                    }
                } else if (whole_frame) {
                    good = _DorvFastCheckPacketDataWithHeader(node, receive, size, expected.get(), *length,
                                                              p.PacketVerifyPercentage);
                } else {
                    good = _DorvFastCheckPacketData(node, receive, size, expected.get(), *length,
                                                    p.PacketVerifyPercentage);
                }
                if (!good)
                    node->DiagsStats.VerificationErrors--;
            }
            if (good) {
                node->DiagsStats.PacketsReceived++;
                awaited--;
            } else {
                rejected = true;
                PrintRejected(node, false, 0);
            }
        }
        return {awaited == 0 ? status : DORV_PACKET_NOT_RECEIVED, false};
    };
    const STATUS_CODE status =
        RunVariant(node, parameters, stop, "Entering _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload\n",
                   "_DorvGenericTestTransmitAndReceiveLockStepWithTxOffload Finish stats:\n", round);
    if (legacy)
        ZelSetTxDescriptorType(node->AdapterHandle, 0);
    if (segments)
        ZelFreeMemory(segments);
    if (segment_lengths)
        ZelFreeMemory(segment_lengths);
    return status;
}

STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(_ADAPTER_NODE *node,
                                                                       _DORV_TXRX_PARAMETERS *parameters,
                                                                       u8 *destination, u16 data_length, u8 *data,
                                                                       _DORV_EVENT *stop)
{
    u32 flag_word = 1;
    const auto round = [&](u32 number, u8 *transmit, u8 *receive, u32 *length) -> RoundEnd {
        _DORV_TXRX_PARAMETERS &p = *parameters;
        ADAPTER_HANDLE handle = node->AdapterHandle;
        if (Rebuild(number, p) || p.EnableOffloads != 0)
            *length = _DorvBuildPacket(node, parameters, destination, data_length, data, transmit);
        _DorvSetTxRxQueue(node, parameters, 1);
        const u32 queue = ZelGetCurrentTxQueue(handle);
        const STATUS_CODE sent = _DorvSendOnePacket(node, parameters, queue, transmit, *length, &flag_word);
        if (sent != ZEL_SUCCESS) {
            PrintTransmitFailure(queue, sent);
            return {sent, true};
        }
        std::memset(receive, 0, DORV_PACKET_BUFFER_BYTES);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        const STATUS_CODE status =
            _DorvPollForAndReceivePacket(node, parameters, ZelGetCurrentRxQueue(handle), receive, &size, stop, nullptr);
        if (status == DORV_PACKET_NOT_RECEIVED) {
            PrintMissingPacket(node);
            return {status, p.ContinueOnMissingPacket != 1};
        }
        if (status == DORV_VALIDATION_FAILED) {
            ZelMaskedDebugPrint(kTestMask, "Unexpected packet detected, possibly MNG packet. Ignoring\n");
            return {ZEL_SUCCESS, false};
        }
        if (status != ZEL_SUCCESS || p.VerifyReceiveData != 1 ||
            _DorvFastCheckPacketData(node, receive, size, transmit, *length, p.PacketVerifyPercentage))
            return {status, false};
        ZelMaskedDebugPrint(kTestMask, "Corrupted packet #%d detected\n", (int)node->DiagsStats.PacketsReceived);
        if (p.ContinueAfterVerifyError != 1)
            return {DORV_VALIDATION_FAILED, true};
        ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
        return {DORV_VALIDATION_FAILED, false};
    };
    return RunVariant(node, parameters, stop, "Entering _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance\n",
                      "_DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance Finish stats:\n", round);
}

// The compare of an incrementing-payload frame ends where the frame's own
// 802.3 length field says its data ends, bounded by what arrived and by the
// pattern: a length field of up to 65,535 never reads past either buffer,
// and the padding a port adds to a frame below 60 bytes is not data.
STATUS_CODE _DorvGenericTestTransmitAndReceiveIncPayload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                         u8 *destination, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    if (ZelStartAdapter(handle) != ZEL_SUCCESS)
        return ZEL_INVALID_PARAMETER;
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    if (!_DorvPollForValidLinkState(node, stop, 0, p.IgnoreLinkStatus))
        return ZEL_INVALID_PARAMETER;
    PacketBuffer transmit, receive, pattern;
    if (!transmit || !receive || !pattern)
        return ZEL_NOT_ENOUGH_SPACE;
    p.GenerateRandomPacketSize = 1;
    p.PacketFormat = kIncPayloadFormat;
    u8 broadcast[6];
    u8 *to = destination ? destination : broadcast;
    std::memset(to, 0xFF, 6);
    for (u32 i = 0; i < kPatternBytes; i++)
        pattern.get()[kPatternOffset + i] = (u8)i;
    _DorvDetermineAndRunTxRxCallback(node);
    node->CurrentTestStatus = 7;
    if (dorv::StopRequested(stop))
        return ZEL_SUCCESS;
    STATUS_CODE recorded = ZEL_INVALID_PARAMETER;
    while (!dorv::StopRequested(stop)) {
        const u32 length = _DorvBuildPacket(node, parameters, to, 0, nullptr, transmit.get());
        _DorvSetTxRxQueue(node, parameters, 1);
        const u32 queue = ZelGetCurrentTxQueue(handle);
        const STATUS_CODE sent = _DorvSendOnePacket(node, parameters, queue, transmit.get(), length, nullptr);
        if (sent != ZEL_SUCCESS) {
            PrintTransmitFailure(queue, sent);
            recorded = sent;
        }
        u32 pending = 0;
        ZelGetReceiveResourceCountOnQueue(handle, ZelGetCurrentRxQueue(handle), &pending);
        if (pending == 0) {
            recorded = DORV_PACKET_NOT_RECEIVED;
            _DorvDetermineAndRunTxRxCallback(node);
            continue;
        }
        _DorvSetTxRxQueue(node, parameters, 0);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        recorded = ZelReceiveDataOnQueue(handle, ZelGetCurrentRxQueue(handle), receive.get(), &size, &word);
        if (recorded == ZEL_SUCCESS) {
            node->DiagsStats.PacketsReceived++;
            const u8 *frame = receive.get();
            const u32 field = (u32)frame[12] << 8 | frame[13];
            const u32 compared = std::min({field, size - std::min(size, kPatternOffset), kPatternBytes});
            if (!_DorvFastCheckPacketDataStartingAt(node, frame, kPatternOffset + compared, pattern.get(),
                                                    DORV_PACKET_BUFFER_BYTES, DORV_PAYLOAD_COMPARE_OFFSET)) {
                for (u32 i = 0; i < compared && kPatternOffset + i < size; i++) {
                    if (i && i % 8 == 0)
                        ZelMaskedDebugPrint(kTestMask, "\n    ");
                    ZelMaskedDebugPrint(kTestMask, "%02X ", frame[kPatternOffset + i]);
                }
                ZelMaskedDebugPrint(kTestMask, "\n-- END OF RX PACKET DATA---\n");
                // A payload that differs is a failure, whatever the receive
                // call answered.
                return DORV_VALIDATION_FAILED;
            }
        }
        _DorvDetermineAndRunTxRxCallback(node);
    }
    return recorded;
}
