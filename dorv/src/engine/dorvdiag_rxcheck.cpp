// Receive-side checks of test frames: the diagnostic signature, whether a
// frame is ours, the sampled data compares with the corrupted-packet capture,
// the CRC-32 a diagnostic frame carries, validate-and-count, the bounded
// wait for a pending receive and the receive of our next frame.
#include <algorithm>
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kRxcheckTestMask = 0x100000;
constexpr u32 kRxcheckErrorMask = 0x900000;
constexpr u32 kPollStepUs = 5;
constexpr u32 kSignatureOffset = 14;
constexpr u8 kSignature[22] = {0, 0, 0, 0, 'A', 'D', 'A', 'P', 'T', 'E', 'R', ' ',
                               'D', 'I', 'A', 'G', 'N', 'O', 'S', 'T', 'I', 'C'};
constexpr u8 kRxcheckBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u8 kZeroAddress[6] = {};
constexpr u32 kCrcOffset = 44;
constexpr u32 kLengthFieldOffset = 36;
// Formats above this carry the data CRC: top byte 0xFF, header kind 2 or more.
constexpr u64 kLastFormatWithoutCrc = 0xFFFFFFFFFF01FFFFull;

bool SameAddress(const u8 *a, const u8 *b)
{
    return std::memcmp(a, b, 6) == 0;
}

void PrintAddressPair(const char *format, const u8 *a, const u8 *b)
{
    ZelMaskedDebugPrint(kRxcheckTestMask, format, a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3], b[4], b[5]);
}

// The thread context of a queue, when the run has one for it.
_DORV_THREAD_CONTEXT *ContextOfQueue(_ADAPTER_NODE *node, u32 queue)
{
    return node->ThreadContexts && queue < node->ThreadContextCount ? &node->ThreadContexts[queue] : nullptr;
}

void CountPass(_ADAPTER_NODE *node)
{
    node->DiagsStats.VerificationSuccess++;
    node->CorruptedPacket.Stored = 0;
}

// Compares every step-th byte from `first` below the shorter length; a
// difference fills the capture.
u8 SampledCompare(_ADAPTER_NODE *node, const u8 *received, u32 received_length, const u8 *expected,
                  u32 expected_length, u32 first, u32 step)
{
    if (!node || !received || !expected)
        return 0;
    const u32 length = std::min<u32>({received_length, expected_length, DORV_PACKET_CAPTURE_BYTES});
    // Every byte compared: a block compare finds equal frames at memory speed.
    if (step == 1 && (first >= length || std::memcmp(received + first, expected + first, length - first) == 0)) {
        CountPass(node);
        return 1;
    }
    for (u32 at = first; at < length; at += step) {
        if (received[at] == expected[at])
            continue;
        ZelMaskedDebugPrint(kRxcheckErrorMask, "Packet fails check\n");
        node->DiagsStats.VerificationErrors++;
        _DORV_CORRUPTED_PACKET &capture = node->CorruptedPacket;
        capture.ErrorOffset = at;
        capture.CompareLength = length;
        capture.Stored = 1;
        ZelMaskedDebugPrint(kRxcheckErrorMask, "Corrupted packet stored. Bad offset %d\n", (int)at);
        std::memset(capture.ReceivedData, 0, sizeof(capture.ReceivedData));
        std::memset(capture.ExpectedData, 0, sizeof(capture.ExpectedData));
        std::memcpy(capture.ReceivedData, received, length);
        std::memcpy(capture.ExpectedData, expected, length);
        ZelMaskedDebugPrint(kRxcheckErrorMask, "Compare size %d\n", (int)length);
        return 0;
    }
    CountPass(node);
    return 1;
}

u32 StepOf(u32 percent)
{
    return 100 / (percent >= 1 && percent <= 100 ? percent : 100);
}

} // namespace

u8 _DorvPacketHasDiagnosticSignature(const u8 *frame)
{
    return frame && std::memcmp(frame + kSignatureOffset, kSignature, sizeof(kSignature)) == 0 ? 1 : 0;
}

u8 _DorvIsPacketMyPacket(_ADAPTER_NODE *node, u8 *frame, const _DORV_TXRX_PARAMETERS *parameters)
{
    return _DorvIsPacketMyPacketOnQueue(node, frame, parameters, 0);
}

u8 _DorvIsPacketMyPacketOnQueue(_ADAPTER_NODE *node, u8 *frame, const _DORV_TXRX_PARAMETERS *parameters, u32 queue)
{
    if (!node || !frame || !parameters)
        return 0;
    const _DORV_THREAD_CONTEXT *context = ContextOfQueue(node, queue);
    const bool broadcast_allowed = parameters->AcceptBroadcastPackets == 1;
    bool addressed = SameAddress(frame, node->PermanentNetAddress) ||
                     (context && SameAddress(frame, context->MacAddress)) ||
                     (broadcast_allowed && SameAddress(frame, kRxcheckBroadcast));
    if (!addressed) {
        if (broadcast_allowed)
            ZelMaskedDebugPrint(kRxcheckTestMask, "Allow broadcast is true, packet is not broadcast.\n");
        const u8 answer = ZelCheckMacAdrForQueue(node->AdapterHandle, frame, queue);
        if (answer == 0) {
            PrintAddressPair("Dest Address: 0x%02x-0x%02x-0x%02x-0x%02x-0x%02x-0x%02x Source Address: "
                             "0x%02x-0x%02x-0x%02x-0x%02x-0x%02x-0x%02x\n",
                             frame, frame + 6);
            const u8 *own = node->PermanentNetAddress;
            ZelMaskedDebugPrint(kRxcheckTestMask, "Expected    Packet header: 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x\n",
                                own[0], own[1], own[2], own[3], own[4], own[5]);
            return 0;
        }
        if (answer != 1)
            return answer;
    }
    if (parameters->RestrictToExpectedSource != 1 || SameAddress(parameters->ExpectedSourceAddress, kZeroAddress) ||
        SameAddress(frame + 6, parameters->ExpectedSourceAddress))
        return 1;
    ZelMaskedDebugPrint(kRxcheckTestMask, "Packet rejected because from an unknown source\n");
    PrintAddressPair("Source Address: 0x%02x-0x%02x-0x%02x-0x%02x-0x%02x-0x%02x Expected Address: "
                     "0x%02x-0x%02x-0x%02x-0x%02x-0x%02x-0x%02x\n",
                     frame + 6, parameters->ExpectedSourceAddress);
    return 0;
}

u8 _DorvFastCheckPacketData(_ADAPTER_NODE *node, const u8 *received, u32 received_length, const u8 *expected,
                            u32 expected_length, u32 percent)
{
    if (node && std::min(received_length, expected_length) <= DORV_PAYLOAD_COMPARE_OFFSET) {
        CountPass(node);
        return 1;
    }
    return SampledCompare(node, received, received_length, expected, expected_length, DORV_PAYLOAD_COMPARE_OFFSET,
                          StepOf(percent));
}

u8 _DorvFastCheckPacketDataWithHeader(_ADAPTER_NODE *node, const u8 *received, u32 received_length,
                                      const u8 *expected, u32 expected_length, u32 percent)
{
    return SampledCompare(node, received, received_length, expected, expected_length, 0, StepOf(percent));
}

u8 _DorvFastCheckPacketDataStartingAt(_ADAPTER_NODE *node, const u8 *received, u32 received_length,
                                      const u8 *expected, u32 expected_length, u32 start)
{
    return SampledCompare(node, received, received_length, expected, expected_length, start, 1);
}

u8 _DorvCheckPacketData(_ADAPTER_NODE *node, u64, const u8 *received, u32 received_length, const u8 *expected,
                        u32 expected_length)
{
    return _DorvFastCheckPacketData(node, received, received_length, expected, expected_length, 100);
}

// The builder stores, big-endian at offset 44, the CRC-32 of the frame over
// its own length (the length field at 36 plus the 14 header bytes) taken
// while bytes 44-47 were still zero: the check hashes the same bytes, with
// the stored value taken out and without the padding or FCS a frame gains on
// the way.
u8 _DorvCheckPacketDataCrc(_ADAPTER_NODE *node, u64 format, const u8 *frame, u32 length)
{
    if (!node || !frame || format <= kLastFormatWithoutCrc)
        return 1;
    const auto be32 = [](const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; };
    bool good = false;
    if (length >= kCrcOffset + 4) {
        const u64 own = (u64)be32(frame + kLengthFieldOffset) + 14;
        const u32 covered = (u32)std::min<u64>({own, length, DORV_PACKET_BUFFER_BYTES});
        const u8 zeros[4] = {};
        u32 crc = _DorvGenericCrcCalculate(Global_StandardCrc32Table, 0xFFFFFFFFu, frame, kCrcOffset);
        crc = _DorvGenericCrcCalculate(Global_StandardCrc32Table, crc, zeros, 4);
        if (covered > kCrcOffset + 4)
            crc = _DorvGenericCrcCalculate(Global_StandardCrc32Table, crc, frame + kCrcOffset + 4,
                                           covered - kCrcOffset - 4);
        good = ~crc == be32(frame + kCrcOffset);
    }
    if (good)
        node->DiagsStats.GoodCrcs++;
    else
        node->DiagsStats.CrcErrors++;
    return good ? 1 : 0;
}

u8 _DorvValidatePacketAndIncrementStats(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                        const u8 *frame, u32 length, const u8 *expected, u32 expected_length)
{
    if (!node || !parameters || !frame)
        return 0;
    if (node->ThreadContexts)
        node->ThreadContexts[0].PacketsReceived++;
    else
        node->DiagsStats.PacketsReceived++;
    _DIAG_STATS &stats = node->DiagsStats;
    if (expected && parameters->VerifyReceiveData == 1 &&
        !_DorvCheckPacketData(node, parameters->PacketFormat, frame, length, expected, expected_length)) {
        stats.BadPackets++;
        return 0;
    }
    if (parameters->VerifyPacketDataCrc == 1 && !_DorvCheckPacketDataCrc(node, parameters->PacketFormat, frame, length)) {
        stats.BadPackets++;
        return 0;
    }
    stats.GoodPackets++;
    return 1;
}

u32 _DorvPollForPendingRxResource(_ADAPTER_NODE *node, u32 queue, u32 timeout_ms, _DORV_EVENT *)
{
    if (!node)
        return 0;
    const u64 rounds = (u64)timeout_ms * 1000 / kPollStepUs;
    for (u64 round = 0; round < rounds; round++) {
        u32 pending = 0;
        ZelGetReceiveResourceCountOnQueue(node->AdapterHandle, queue, &pending);
        if (pending)
            return pending;
        if (queue == 0)
            _DorvDetermineAndRunTxRxCallback(node);
        ZelDelayMicroseconds(kPollStepUs);
    }
    return 0;
}

STATUS_CODE _DorvPollForAndReceivePacket(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u32 queue,
                                         u8 *buffer, u32 *length, _DORV_EVENT *stop, s32 *receive_status)
{
    if (!node || !parameters || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) == 0) {
        ZelMaskedDebugPrint(kRxcheckErrorMask,
                            "_DorvPollForAndReceivePacket on Queue %X: RxResources = 0, receive timed out\n", queue);
        return DORV_PACKET_NOT_RECEIVED;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 capacity = std::min(*length, DORV_PACKET_BUFFER_BYTES);
    bool foreign = false;
    bool unavailable_once = false;
    for (;;) {
        u32 pending = 0;
        ZelGetReceiveResourceCountOnQueue(handle, queue, &pending);
        if (pending == 0)
            break;
        std::memset(buffer, 0, capacity);
        u32 size = capacity;
        s32 status_word = 0;
        const STATUS_CODE status = ZelReceiveDataOnQueue(handle, queue, buffer, &size, &status_word);
        if (receive_status)
            *receive_status = status_word;
        if (status == ZEL_SUCCESS) {
            unavailable_once = false;
            size = std::min(size, capacity);
            if (_DorvIsPacketMyPacketOnQueue(node, buffer, parameters, queue) == 1) {
                if (_DORV_THREAD_CONTEXT *context = ContextOfQueue(node, queue))
                    context->PacketsReceived++;
                else
                    node->DiagsStats.PacketsReceived++;
                if (size < *length)
                    *length = size;
                return ZEL_SUCCESS;
            }
            ZelMaskedDebugPrint(kRxcheckTestMask, "Packet is not destined for me or header is corrupted.  Queue = %X\n",
                                queue);
            ZelMaskedDebugPrint(kRxcheckTestMask, "Dest: %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n", buffer[0], buffer[1],
                                buffer[2], buffer[3], buffer[4], buffer[5]);
            if (const _DORV_THREAD_CONTEXT *context = ContextOfQueue(node, queue)) {
                const u8 *a = context->MacAddress;
                ZelMaskedDebugPrint(kRxcheckTestMask, "Expected: %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n", a[0], a[1], a[2],
                                    a[3], a[4], a[5]);
            }
            foreign = true;
            continue;
        }
        if (status == ZEL_RESOURCE_UNAVAILABLE && !unavailable_once) {
            unavailable_once = true;
            ZelDelayMicroseconds(1);
            continue;
        }
        return DORV_PACKET_NOT_RECEIVED;
    }
    if (foreign)
        return DORV_VALIDATION_FAILED;
    return unavailable_once ? ZEL_RESOURCE_UNAVAILABLE : DORV_PACKET_NOT_RECEIVED;
}
