// Lock-step transmit and receive: queue selection with the process-wide
// rotation counters, sending one packet, the transmit-offload check, the
// round loop with its 500 receive attempts, and the print helpers the
// lock-step variants share.
#include <atomic>

#include "dorvdiag_traffic_internal.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kRoundingMacTypes[] = {0x44, 0x45};
constexpr u32 kRoundingUnit = 128;
constexpr u32 kDefaultPacingUs = 2;
constexpr u32 kTxOffloadBits = 0x2005;
constexpr u32 kSegmentationOffload = 0x2000;
// The checksums and CRCs the adapter inserts or checks over the whole packet:
// IPv4 header, TCP and UDP insertion, SCTP CRC insertion and checking.
constexpr u32 kIntegrityOffloads = 0x1 | 0x4 | 0x8 | 0x200000 | 0x400000;

std::atomic<u32> g_transmit_rotation{0};
std::atomic<u32> g_receive_rotation{0};

// MAC types 0x44 and 0x45 send whole 128-byte units.
u32 RoundedLength(_ADAPTER_NODE *node, u32 length)
{
    const u32 type = ZelGetMacType(node->AdapterHandle);
    bool rounds = false;
    for (u32 t : kRoundingMacTypes)
        rounds = rounds || type == t;
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    if (!rounds || (adapter && adapter->TxLengthRoundingExempt))
        return length;
    // A packet the adapter segments goes out whole: cut to 128-byte units it
    // would lose the end of the payload its headers and the expected
    // segments count. So does one whose checksum or CRC the adapter inserts
    // or checks: the cut end would make a healthy port's checksum wrong.
    if (ZelGetOffloadMode(node->AdapterHandle) & (kSegmentationOffload | kIntegrityOffloads))
        return length;
    return length < kRoundingUnit ? kRoundingUnit : length / kRoundingUnit * kRoundingUnit;
}

u32 Next(u32 value, u32 count)
{
    return value + 1 < count ? value + 1 : 0;
}

// One round's receive attempts. *ends_test is set when the round's outcome
// ends the whole test with the returned status.
STATUS_CODE ReceiveAttempts(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const u8 *packet, u32 packet_length,
                            u8 *receive, u32 flag_word, u32 vlan_word, _DORV_EVENT *stop, bool *ends_test)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    for (u32 j = 0; j < DORV_RECEIVE_ATTEMPTS; j++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        status = _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), receive, &size, stop, &word);
        if (status == ZEL_SUCCESS)
            status = _DorvGetVlanResult(node, p, flag_word, (u32)word, vlan_word, status);
        if (status == DORV_PACKET_NOT_RECEIVED) {
            ZelMaskedDebugPrint(kTestMask, "RxResources = 0, timed out retry %d of %d\n", (int)j,
                                (int)DORV_RECEIVE_ATTEMPTS);
            if (j == 0) {
                PrintMissingPacket(node);
                *ends_test = p->ContinueOnMissingPacket != 1;
                return DORV_PACKET_NOT_RECEIVED;
            }
            ZelMaskedDebugPrint(kTestMask, "Incrementing packet validation error count\n");
            node->DiagsStats.VerificationErrors++;
            if (p->ContinueAfterVerifyError != 1) {
                ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
                *ends_test = true;
            }
            return DORV_VALIDATION_FAILED;
        }
        if (p->StopOnDescWbError == 1 && ((u32)word & DORV_RX_STATUS_CRC_ERROR)) {
            ZelMaskedDebugPrint(kTestMask, "Descriptor write-back shows a CRC error! Stopping the loop\n");
        } else if (p->VerifyReceiveData != 1) {
            return status;
        } else if (_DorvFastCheckPacketData(node, receive, size, packet, packet_length, p->PacketVerifyPercentage)) {
            return status;
        } else {
            // A frame that is not the one sent may be someone else's: it does
            // not count as corruption unless nothing else arrives.
            node->DiagsStats.VerificationErrors--;
            if (status == DORV_VALIDATION_FAILED && j <= DORV_RECEIVE_ATTEMPTS - 2)
                status = ZEL_SUCCESS;
        }
        PrintRejected(node, true, status);
        if (status != ZEL_SUCCESS)
            return status;
    }
    // Every attempt brought a frame that was rejected: the round failed, even
    // though the last receive itself answered 0.
    return status == ZEL_SUCCESS ? DORV_VALIDATION_FAILED : status;
}

} // namespace

namespace dorv::traffic {

void PrintLockStepBanner(const _DORV_TXRX_PARAMETERS *parameters, const char *entering_line)
{
    DorvDebugPrintTxrxParametersStructure(parameters);
    ZelMaskedDebugPrint(kTestMask, "%s", entering_line);
    ZelMaskedDebugPrint(kTestMask, "This routine performs tx/rx in lock-step. This means\n");
    ZelMaskedDebugPrint(kTestMask, "we TX one packet, poll for write-back to show packet is transmitted,\n");
    ZelMaskedDebugPrint(kTestMask, "we poll hardware for a packet to receive, and we receive the packet\n");
    if (parameters && parameters->VerifyReceiveData == 1)
        ZelMaskedDebugPrint(kTestMask, "Then we byte compare the sent to the received packet.\n");
}

STATUS_CODE BeginLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const char *entering_line,
                          _DORV_EVENT *stop)
{
    PrintLockStepBanner(parameters, entering_line);
    if (!node || !parameters) {
        ZelMaskedDebugPrint(kTestMask, "Invalid adapter node so test cannot be run\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!_DorvPollForValidLinkState(node, stop, 0, parameters->IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTestMask, "Quitting because no valid link or loopback state.\n");
        return DORV_NO_LINK;
    }
    return ZEL_SUCCESS;
}

void PrintMissingPacket(const _ADAPTER_NODE *node)
{
    ZelMaskedDebugPrint(kTestMask,
                        "Expected packet is not received. No data corruption occurred, but packet is missing\n");
    ZelMaskedDebugPrint(kTestMask, "Expected packet not received, total rx packets so far: %d\n",
                        (int)node->DiagsStats.PacketsReceived);
}

void PrintRejected(const _ADAPTER_NODE *node, bool with_status, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kTestMask, "Corrupted packet #%d or it wasnt ours we sent, MyPacket = %d\n",
                        (int)node->DiagsStats.PacketsReceived, 1);
    ZelMaskedDebugPrint(kTestMask, "The packet may have arrived from an external source.\n");
    ZelMaskedDebugPrint(kTestMask, "We'll attempt to receive again to see if other packets are pending.\n");
    if (with_status)
        ZelMaskedDebugPrint(kTestMask, "Status = %x.\n", status);
}

void PrintFinishStats(const _ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, const char *title,
                      STATUS_CODE result)
{
    const _DIAG_STATS &s = node->DiagsStats;
    ZelMaskedDebugPrint(kTestMask, "%s", title);
    ZelMaskedDebugPrint(kTestMask, "   PacketsSent: %d\n", (int)s.PacketsSent);
    ZelMaskedDebugPrint(kTestMask, "   PacketsReceived: %d\n", (int)s.PacketsReceived);
    ZelMaskedDebugPrint(kTestMask, "   PacketsToSend: %d\n", (int)parameters->PacketsToSend);
    ZelMaskedDebugPrint(kTestMask, "   Verification Success: %d\n", (int)s.VerificationSuccess);
    ZelMaskedDebugPrint(kTestMask, "   Verification Errors: %d\n", (int)s.VerificationErrors);
    ZelMaskedDebugPrint(kTestMask, "   Returning code 0x%08x - %s\n", result, StatusText(result));
}

void PrintTransmitFailure(u32 queue, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm on queue %d failed code %08x, %s\n", (int)queue, status,
                        StatusText(status));
}

void DoneChecks::Start(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, bool count_from_baseline,
                       bool receive_from_baseline)
{
    transmit = false;
    receive = !Limited(p.PacketsToReceive);
    baseline = node->DiagsStats.PacketsSent;
    receive_baseline = receive_from_baseline ? node->DiagsStats.PacketsReceived : 0;
    from_baseline = count_from_baseline;
}

bool DoneChecks::Update(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p)
{
    const _DIAG_STATS &s = node->DiagsStats;
    const u64 received = s.PacketsReceived - receive_baseline;
    if (Limited(p.PacketsToReceive) && !receive && received >= p.PacketsToReceive) {
        ZelMaskedDebugPrint(kTestMask, "RxDone - PacketsSent = %d/%d\n", (int)received, (int)p.PacketsToReceive);
        receive = true;
    }
    const u64 sent = from_baseline ? s.PacketsSent - baseline : s.PacketsSent;
    if (Limited(p.PacketsToSend) && !transmit && sent >= p.PacketsToSend)
        transmit = true;
    return transmit && receive;
}

} // namespace dorv::traffic

void _DorvResetQueueRotation(void)
{
    g_transmit_rotation = 0;
    g_receive_rotation = 0;
}

void _DorvSetTxRxQueue(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u8 transmit)
{
    if (!node || !parameters)
        return;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (transmit == 1) {
        const u32 count = ZelGetTxQueueCount(handle);
        if (parameters->TxQueueNumber == 0xFFFFFFFFu) {
            const u32 queue = Next(g_transmit_rotation, count);
            g_transmit_rotation = queue;
            ZelSetCurrentTxQueue(handle, queue);
        } else if (parameters->TxQueueNumber < count && ZelGetCurrentTxQueue(handle) != parameters->TxQueueNumber) {
            // A queue the adapter does not have leaves the current one.
            ZelSetCurrentTxQueue(handle, parameters->TxQueueNumber);
        }
        return;
    }
    const u32 count = ZelGetRxQueueCount(handle);
    if (parameters->RxQueueNumber != 0xFFFFFFFFu) {
        if (parameters->RxQueueNumber < count)
            ZelSetCurrentRxQueue(handle, parameters->RxQueueNumber);
        return;
    }
    u32 counter = g_receive_rotation;
    if (counter >= count)
        return;
    for (u32 tries = count - counter; tries > 0; tries--) {
        counter = Next(counter, count);
        if (ZelIsQueueEnabled(handle, counter, 0)) {
            g_receive_rotation = counter;
            ZelSetCurrentRxQueue(handle, counter);
            return;
        }
    }
    g_receive_rotation = counter;
}

STATUS_CODE _DorvSendOnePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 queue, u8 *packet,
                               u32 length, u32 *flag_word)
{
    if (!node || !parameters || !packet)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 local_flags = 1;
    u32 *flags = flag_word ? flag_word : &local_flags;
    length = RoundedLength(node, length);
    const bool confirm = parameters->ConfirmEveryTransmit == 1;
    STATUS_CODE status;
    u64 *data_descriptor = parameters->TxDataDescriptor;
    if (parameters->UseTxDescriptors == 1 && (parameters->TxContextDescriptor[0] || parameters->TxContextDescriptor[1]))
        ZelTransmitDescriptorOnQueue(handle, queue, parameters->TxContextDescriptor);
    if (parameters->UseTxDescriptors == 1 && data_descriptor[1] != 0) {
        if (const u32 own = (u32)(data_descriptor[1] & 0xFFFF)) {
            length = RoundedLength(node, own);
            data_descriptor[1] = (data_descriptor[1] & ~0xFFFFull) | (length & 0xFFFF);
        }
        status = confirm ? ZelTransmitDataAndDescOnQueueAndConfirm(handle, queue, packet, length, kConfirmTimeoutMs,
                                                                   flags, data_descriptor)
                         : ZelTransmitDataAndDescriptorOnQueue(handle, queue, packet, length, flags, data_descriptor);
    } else {
        status = confirm ? ZelTransmitDataOnQueueAndConfirm(handle, queue, packet, length, kConfirmTimeoutMs, flags)
                         : ZelTransmitDataOnQueue(handle, queue, packet, length, flags);
    }
    if (status != ZEL_SUCCESS)
        return status;
    _DorvUpdateTxStats(node, parameters);
    if (node->ThreadContexts)
        _DorvSetTxRxQueue(node, parameters, 1);
    if (parameters->TxPacketPacingDisabled != 1) {
        const u32 pacing = parameters->PacketPacingMicrosecondValue;
        ZelDelayMicroseconds(pacing ? pacing : kDefaultPacingUs);
    }
    return ZEL_SUCCESS;
}

u8 _DorvCheckIfTxOffloadIsRequired(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!node || !parameters || parameters->VerifyReceiveData != 1)
        return 0;
    return (ZelGetOffloadMode(node->AdapterHandle) & kTxOffloadBits) != 0 ? 1 : 0;
}

STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                       u8 *destination, u16 data_length, u8 *data,
                                                       _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kEntryMask, "Entering %s\n", __func__);
    if (node && parameters) {
        if (_DorvCheckIfTxOffloadIsRequired(node, parameters))
            return _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(node, parameters, destination, data_length,
                                                                           data, stop);
        if (parameters->BytesPerTransmit != 0)
            return _DorvGenericTestTransmitAndReceiveLockStepEx(node, parameters, destination, data_length, data,
                                                                stop);
    }
    if (const STATUS_CODE begun =
            BeginLockStep(node, parameters, "Entering _DorvGenericTestTransmitAndReceiveLockStep\n", stop))
        return begun;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvDetermineAndRunTxRxCallback(node);
    node->CurrentTestStatus = 7;
    PacketBuffer transmit, receive;
    _DorvDetermineAndRunTxRxCallback(node);
    DoneChecks done;
    done.Start(node, p, true);
    STATUS_CODE running = DORV_PACKET_NOT_RECEIVED;
    STATUS_CODE last = ZEL_INVALID_PARAMETER;
    STATUS_CODE ended = ZEL_SUCCESS;
    bool test_ended = false;
    u32 flag_word = 1, vlan_word = 0, ipsec_counter = 0, tuple_counter = 0, length = 0;
    bool built = false;
    while (transmit && receive && !dorv::StopRequested(stop)) {
        _DorvDetermineAndRunTxRxCallback(node);
        if (!built || RandomContent(p) || p.EnableOffloads != 0) {
            _DorvSetIpSec(node, parameters, ipsec_counter++);
            _DorvSetTuplePacket(node, parameters, tuple_counter++, nullptr);
            length = _DorvBuildPacket(node, parameters, destination, data_length, data, transmit.get());
            built = true;
        }
        _DorvSetVlanTxFlag(node, parameters, &flag_word, &vlan_word);
        _DorvSetTxRxQueue(node, parameters, 1);
        ZelFlushRxQueue(handle, ZelGetCurrentRxQueue(handle));
        const u32 queue = ZelGetCurrentTxQueue(handle);
        const STATUS_CODE sent = _DorvSendOnePacket(node, parameters, queue, transmit.get(), length, &flag_word);
        if (sent != ZEL_SUCCESS) {
            PrintTransmitFailure(queue, sent);
            ended = sent;
            test_ended = true;
            break;
        }
        receive.Clear();
        const STATUS_CODE status = ReceiveAttempts(node, parameters, transmit.get(), length, receive.get(), flag_word,
                                                   vlan_word, stop, &test_ended);
        last = status;
        if (status != ZEL_SUCCESS)
            running = status;
        if (test_ended) {
            ended = status;
            break;
        }
        if ((status == DORV_VLAN_VALIDATION_FAILED || status == DORV_VALIDATION_FAILED) &&
            p.ContinueAfterVerifyError != 1) {
            ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
            ended = status;
            test_ended = true;
            break;
        }
        if (done.Update(node, p))
            break;
    }
    const STATUS_CODE result = test_ended ? ended : last == ZEL_SUCCESS ? ZEL_SUCCESS : running;
    PrintFinishStats(node, parameters, "_DorvGenericTransmitAndReceiveLockStep Finish stats:\n", result);
    return result;
}
