// The 40-gigabit family's batched lock-step transmit and receive: eight
// packets built and sent, then eight received and compared, per cycle, with
// the buffers allocated once per run.
#include <array>

#include "dorvdiag_traffic_internal.h"
#include "ulvo_d.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kBatch = 8;

struct Batch {
    std::array<PacketBuffer, kBatch> transmit;
    std::array<PacketBuffer, kBatch> receive;
    std::array<u32, kBatch> received_length = {};
    u32 length = 0; // the last packet built's, used for all eight

    // Every one of the sixteen buffers: a run short of memory sends nothing.
    bool Ready() const
    {
        for (u32 i = 0; i < kBatch; i++) {
            if (!transmit[i] || !receive[i])
                return false;
        }
        return true;
    }
};

// What a cycle's receive attempts came to, and whether it ends the test.
struct Outcome {
    STATUS_CODE status = ZEL_SUCCESS;
    bool ends_test = false;
};

// Receives one packet into each receive buffer; false when a receive
// resource did not come. *status: the receive's (or the VLAN check's).
bool ReceiveEight(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, Batch &b, u32 flag_word, u32 vlan_word,
                  _DORV_EVENT *stop, STATUS_CODE *status)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    *status = ZEL_SUCCESS;
    // A poll that found several pending resources covers the receives after it.
    u32 pending = 0;
    for (u32 i = 0; i < kBatch; i++) {
        if (pending == 0)
            pending = _DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop);
        if (pending == 0)
            return false;
        pending--;
        u32 size = b.length;
        s32 word = 0;
        *status = ZelReceiveDataOnQueue(handle, queue, b.receive[i].get(), &size, &word);
        if (*status == ZEL_SUCCESS) {
            node->DiagsStats.PacketsReceived++;
            *status = _DorvGetVlanResult(node, p, flag_word, (u32)word, vlan_word, *status);
        }
        b.received_length[i] = size;
        if (*status != ZEL_SUCCESS)
            return true;
    }
    return true;
}

// Every one of the eight compares must pass: a corrupted packet among the
// first seven is not excused by a good eighth. A failing compare takes back
// the verification error it counted; a frame that was not ours may be
// followed by the right one.
bool AllEightMatch(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, const Batch &b)
{
    bool all = true;
    for (u32 i = 0; i < kBatch; i++) {
        if (!_DorvFastCheckPacketData(node, b.receive[i].get(), b.received_length[i], b.transmit[i].get(), b.length,
                                      p->PacketVerifyPercentage)) {
            node->DiagsStats.VerificationErrors--;
            all = false;
        }
    }
    return all;
}

Outcome ReceiveAttempts(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, Batch &b, u32 flag_word, u32 vlan_word,
                        _DORV_EVENT *stop)
{
    Outcome out;
    for (u32 j = 0; j < DORV_RECEIVE_ATTEMPTS; j++) {
        if (!ReceiveEight(node, p, b, flag_word, vlan_word, stop, &out.status)) {
            ZelMaskedDebugPrint(kTestMask, "RxResources = 0, timed out retry %d of %d\n", (int)j,
                                (int)DORV_RECEIVE_ATTEMPTS);
            if (j == 0) {
                PrintMissingPacket(node);
                out.status = DORV_PACKET_NOT_RECEIVED;
                out.ends_test = p->ContinueOnMissingPacket != 1;
                return out;
            }
            ZelMaskedDebugPrint(kTestMask, "Incrementing packet validation error count\n");
            node->DiagsStats.VerificationErrors++;
            out.status = DORV_VALIDATION_FAILED;
            if (p->ContinueAfterVerifyError != 1) {
                ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
                out.ends_test = true;
            }
            return out;
        }
        if (out.status != ZEL_SUCCESS)
            return out;
        if (p->VerifyReceiveData != 1 || AllEightMatch(node, p, b))
            return out;
        PrintRejected(node, true, out.status);
    }
    // Every attempt brought packets that did not match what was sent.
    out.status = DORV_VALIDATION_FAILED;
    return out;
}

// Builds the eight packets; each gets its own IPsec and tuple state.
void BuildEight(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 *destination, u16 data_length, u8 *data,
                Batch &b, u32 &ipsec_counter, u32 &tuple_counter)
{
    for (u32 i = 0; i < kBatch; i++) {
        _DorvSetIpSec(node, p, ipsec_counter++);
        _DorvSetTuplePacket(node, p, tuple_counter++, nullptr);
        b.length = _DorvBuildPacket(node, p, destination, data_length, data, b.transmit[i].get());
    }
}

} // namespace

STATUS_CODE _DorvUlvoTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                    u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (node && parameters && _DorvCheckIfTxOffloadIsRequired(node, parameters))
        return _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(node, parameters, destination, data_length,
                                                                       data, stop);
    if (const STATUS_CODE begun =
            BeginLockStep(node, parameters, "Entering _DorvUlvoTestTransmitAndReceiveLockStep\n", stop))
        return begun;
    _DORV_TXRX_PARAMETERS &p = *parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvDetermineAndRunTxRxCallback(node);
    node->CurrentTestStatus = 7;
    Batch b;
    _DorvDetermineAndRunTxRxCallback(node);
    DoneChecks done;
    done.Start(node, p, true);
    // A run without its sixteen buffers sends nothing: it has not passed.
    STATUS_CODE last = b.Ready() ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER, failure = last;
    bool built = false, ended = false;
    u32 flag_word = 1, vlan_word = 0, ipsec_counter = 0, tuple_counter = 0;
    while (b.Ready() && !dorv::StopRequested(stop)) {
        _DorvDetermineAndRunTxRxCallback(node);
        if (!built || RandomContent(p) || p.EnableOffloads != 0) {
            BuildEight(node, parameters, destination, data_length, data, b, ipsec_counter, tuple_counter);
            built = true;
        }
        _DorvSetVlanTxFlag(node, parameters, &flag_word, &vlan_word);
        _DorvSetTxRxQueue(node, parameters, 1);
        const u32 queue = ZelGetCurrentTxQueue(handle);
        for (u32 i = 0; i < kBatch && !ended; i++) {
            const STATUS_CODE sent = _DorvSendOnePacket(node, parameters, queue, b.transmit[i].get(), b.length,
                                                        &flag_word);
            if (sent != ZEL_SUCCESS) {
                PrintTransmitFailure(queue, sent);
                last = failure = sent;
                ended = true;
            }
        }
        if (ended)
            break;
        for (PacketBuffer &buffer : b.receive)
            buffer.Clear();
        const Outcome outcome = ReceiveAttempts(node, parameters, b, flag_word, vlan_word, stop);
        last = outcome.status;
        if (last != ZEL_SUCCESS)
            failure = last;
        if (outcome.ends_test)
            break;
        if ((last == DORV_VALIDATION_FAILED || last == DORV_VLAN_VALIDATION_FAILED) &&
            p.ContinueAfterVerifyError != 1) {
            ZelMaskedDebugPrint(kTestMask, "Breaking due to corrupted packet\n");
            break;
        }
        if (done.Update(node, p))
            break;
    }
    const STATUS_CODE result = last == ZEL_SUCCESS ? ZEL_SUCCESS : failure;
    PrintFinishStats(node, parameters, "_DorvUlvoTransmitAndReceiveLockStep Finish stats:\n", result);
    return result;
}
