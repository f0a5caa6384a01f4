// The sender's side: locating a responder with broadcast test frames, the
// search rounds with their reset, the plain sender with its paced second
// pass, and the lock-step sender and its round.
#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "dorv_packet.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u64 kSenderFormat = 0xFFFFFFFFFF020000ull;
constexpr u32 kSenderPacketSize = 1008;
constexpr u8 kBroadcastAddress[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u32 kLocateWaitMs = 5;
constexpr u32 kAttemptWaitMs = 100;
constexpr u32 kResetAfterAttempt = 4;
constexpr u32 kLastAttempt = 9;
constexpr u32 kPacketsPerAttempt = 8;

bool MoreToSend(const _ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p)
{
    return node->DiagsStats.PacketsSent < p->PacketsToSend || p->PacketsToSend == DORV_NO_PACKET_LIMIT;
}

bool Stopped(const _DORV_EVENT *stop)
{
    return stop && *stop == 1;
}

// Takes every waiting frame; for each intact one that carries the
// diagnostic signature (and, with mine, is addressed to this port) calls
// found(frame) and stops when it answers true.
template <typename Found>
bool Drain(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, u8 *buffer, bool mine, Found found)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    u32 pending = 0;
    ZelGetReceiveResourceCountOnQueue(handle, queue, &pending);
    for (; pending > 0; pending--) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        if (ZelReceiveDataOnQueue(handle, queue, buffer, &size, &word) != ZEL_SUCCESS ||
            ((u32)word & DORV_RX_STATUS_CRC_ERROR))
            continue;
        if (mine && _DorvIsPacketMyPacket(node, buffer, p) != 1)
            continue;
        if (_DorvPacketHasDiagnosticSignature(buffer) && found(buffer))
            return true;
    }
    return false;
}

} // namespace

STATUS_CODE _DorvLocateResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                                 u8 *responder, _DORV_EVENT *stop)
{
    PacketBuffer receive, transmit;
    if (!receive || !transmit || !node || !parameters || !destination)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    node->CurrentTestStatus = 3;
    parameters->TxPacketPacingDisabled = 1;
    DorvClearAdapterStatistics(node);
    parameters->PacketFormat = kSenderFormat;
    const u32 length = _DorvBuildPacket(node, parameters, destination, 0, nullptr, transmit.get());
    _DorvDetermineAndRunTxRxCallback(node);
    if (Stopped(stop))
        return DORV_RESPONDER_NOT_FOUND;
    do {
        u32 flags = 1;
        ZelTransmitDataOnQueueAndConfirm(handle, ZelGetCurrentTxQueue(handle), transmit.get(), length,
                                         kConfirmTimeoutMs, &flags);
        _DorvUpdateTxStats(node, parameters);
        ZelDelayMilliseconds(kLocateWaitMs);
        const bool found = Drain(node, parameters, receive.get(), true, [&](const u8 *frame) {
            if (!responder) {
                node->DiagsStats.PacketsReceived++;
                return false;
            }
            std::memcpy(responder, frame + 6, 6);
            return true;
        });
        if (found)
            return DORV_RESPONDER_FOUND;
        _DorvDetermineAndRunTxRxCallback(node);
    } while (MoreToSend(node, parameters) && !Stopped(stop));
    return DORV_RESPONDER_NOT_FOUND;
}

STATUS_CODE _DorvFindResponder(_ADAPTER_NODE *node, u8 *responder, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    DorvClearAdapterStatistics(node);
    node->CurrentTestStatus = 2;
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        ZelMaskedDebugPrint(kTestMask, "_DorvFindResponder - Adapter didnt link. Resetting and retrying..\n");
        _DorvStartAdapterForTest(node, nullptr, settings, 1);
        if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
            ZelMaskedDebugPrint(kTestMask, "_DorvFindResponder - *Invalid* link state!\n");
            ZelMaskedDebugPrint(kTestMask, "%d attempts to find responder\n", 1);
            return DORV_NO_LINK;
        }
    }
    ZelMaskedDebugPrint(kTestMask, "_DorvFindResponder - Adapter has valid link state!\n");
    node->CurrentTestStatus = 3;
    node->DiagsStats.PacketsReceived = 0;
    _DORV_TXRX_PARAMETERS local = {};
    local.PacketFormat = kSenderFormat;
    local.PacketSize = kSenderPacketSize;
    STATUS_CODE result = DORV_RESPONDER_NOT_FOUND;
    u32 attempt = 0;
    while (!Stopped(stop)) {
        attempt++;
        local.PacketsToSend = (u64)kPacketsPerAttempt * attempt;
        result = _DorvLocateResponder(node, &local, kBroadcastAddress, responder, stop);
        if (result == DORV_RESPONDER_FOUND) {
            node->CurrentTestStatus = 4;
            ZelMaskedDebugPrint(kTestMask, "Responder Found!\n");
            result = ZEL_SUCCESS;
            break;
        }
        if (attempt == kResetAfterAttempt) {
            ZelMaskedDebugPrint(kTestMask, "Responder not found first try, resetting and trying again\n");
            _DorvStartAdapterForTest(node, nullptr, settings, 1);
            _DorvPollForValidLinkState(node, stop, 0, 0);
            ZelDelayMilliseconds(kAttemptWaitMs);
        } else {
            ZelDelayMilliseconds(kAttemptWaitMs);
            if (attempt >= kLastAttempt)
                break;
        }
        if (node->DiagsStats.PacketsReceived != 0)
            break;
    }
    ZelMaskedDebugPrint(kTestMask, "%d attempts to find responder\n", (int)attempt);
    return result;
}

STATUS_CODE _DorvTransmitToResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *responder,
                                     LINK_SETTINGS *, u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    PacketBuffer receive, transmit;
    if (!receive || !transmit) {
        ZelMaskedDebugPrint(kErrorMask, "_DorvTransmitToResponder could not allocate Rx/Tx resources\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!node || !parameters || !responder)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS *p = parameters;
    if (!_DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kErrorMask, "_DorvTransmitToResponder: No Link!\n");
        return DORV_NO_LINK;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE result = DORV_TRANSMIT_FAILURE;
    p->TxPacketPacingDisabled = 1;
    u32 length = 0;
    for (u32 pass = 1; pass <= 2; pass++) {
        STATUS_CODE cut_short = ZEL_SUCCESS;
        DorvClearAdapterStatistics(node);
        p->PacketFormat = kSenderFormat;
        if (pass == 1 || p->GenerateRandomPacketData == 1 || p->GenerateRandomPayloadData == 1) {
            _DorvSetIpSec(node, p, pass);
            length = _DorvBuildPacket(node, p, responder, data_length, data, transmit.get());
        }
        for (;;) {
            _DorvDetermineAndRunTxRxCallback(node);
            if (Stopped(stop))
                return result;
            Drain(node, p, receive.get(), false, [&](const u8 *) {
                node->DiagsStats.PacketsReceived++;
                return false;
            });
            const u32 queue = ZelGetCurrentTxQueue(handle);
            const STATUS_CODE sent = _DorvSendOnePacket(node, p, queue, transmit.get(), length, nullptr);
            if (sent != ZEL_SUCCESS) {
                // A port that cannot send would keep this pass going for
                // ever: the pass ends there, and fails with the transmit's
                // status whatever came back of the packets that went out.
                PrintTransmitFailure(queue, sent);
                node->DiagsStats.TransmitErrors++;
                cut_short = sent;
                break;
            }
            if (!MoreToSend(node, p))
                break;
        }
        result = _DorvDetermineSenderResults(node);
        if (cut_short != ZEL_SUCCESS)
            result = cut_short;
        if (result == ZEL_SUCCESS)
            break;
        p->TxPacketPacingDisabled = 0;
    }
    return result;
}

STATUS_CODE _DorvGenericTestSender(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings, u16 data_length,
                                   u8 *data, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS local = {};
    _DorvStartAdapterForTest(node, &local, settings, 1);
    node->CurrentTestStatus = 3;
    u8 responder[6] = {};
    const STATUS_CODE found = _DorvFindResponder(node, responder, settings, stop);
    if (found != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrorMask, "_DorvGenericTestSender: Responder Not Found\n");
        return found;
    }
    node->CurrentTestStatus = 5;
    local.PacketFormat = kSenderFormat;
    local.AcceptBroadcastPackets = 0;
    local.PacketSize = kSenderPacketSize;
    local.PacketsToSend = packets;
    local.TxPacketPacingDisabled = 0;
    return _DorvTransmitToResponder(node, &local, responder, settings, data_length, data, stop);
}

STATUS_CODE _DorvGenericTestSenderLockStep(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings,
                                           u16 data_length, u8 *data, u64 format, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DorvStartAdapterForTest(node, nullptr, settings, 1);
    node->CurrentTestStatus = 3;
    u8 responder[6] = {};
    const STATUS_CODE found = _DorvFindResponder(node, responder, settings, stop);
    if (found != ZEL_SUCCESS) {
        // No address was learned: there is nobody to send to.
        ZelMaskedDebugPrint(kErrorMask, "_DorvGenericTestSenderLockStep: Responder Not Found\n");
        return found;
    }
    node->CurrentTestStatus = 4;
    return _DorvGenericTransmitToSenderLockStep(node, packets, settings, data_length, data, format, responder, stop);
}

STATUS_CODE _DorvGenericTransmitToSenderLockStep(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *,
                                                 u16 data_length, u8 *data, u64 format, u8 *responder,
                                                 _DORV_EVENT *stop)
{
    auto *p = static_cast<_DORV_TXRX_PARAMETERS *>(ZelAllocateMemory(sizeof(_DORV_TXRX_PARAMETERS)));
    if (!p)
        return ZEL_INVALID_PARAMETER;
    if (!node || !responder) {
        ZelFreeMemory(p);
        return ZEL_INVALID_PARAMETER;
    }
    DorvClearAdapterStatistics(node);
    *p = {};
    p->PacketSize = kSenderPacketSize;
    p->PacketsToSend = packets;
    p->VerifyReceiveData = 1;
    p->ClearStatsCounts = 1;
    p->PacketVerifyPercentage = 100;
    p->PacketFormat = format;
    p->GenerateRandomPacketSize = 1;
    p->MinRandomPacketSize = 100;
    p->MaxRandomPacketSize = 1024;
    p->ConfirmEveryTransmit = 1;
    if (!Limited(packets))
        p->ContinueAfterVerifyError = 1;
    if ((format & 0xFFFF) == 1) {
        p->GenerateRandomPacketData = 1;
        p->GenerateRandomPayloadData = 1;
    }
    node->CurrentTestStatus = 5;
    const STATUS_CODE status =
        _DorvGenericTestTransmitAndReceiveLockStep(node, p, responder, data_length, data, stop);
    ZelFreeMemory(p);
    return status;
}
