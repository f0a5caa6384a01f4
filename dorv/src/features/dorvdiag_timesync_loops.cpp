// The PTP master and slave loops and the single PTP packet they send: the
// master sends Sync and Follow_Up at its interval and answers Delay_Req; the
// slave answers a Sync/Follow_Up pair with a Delay_Req, works out path delay
// and offset from the four stamps, steps its clock and corrects its rate.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_timesync_tests.h"
#include "dorv_traffic.h"
#include "dorv_txrx_tests.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kTimesyncLoopsLogMask = 0x100000;
constexpr u32 kCsvMask = 0x1000000;
constexpr u32 kBufferBytes = 16384;
constexpr u32 kPtpHeaderBytes = 34;
constexpr u32 kStampReads = 6;
constexpr u32 kStampWaitUs = 100;
constexpr u32 kSendAttempts = 11;
constexpr u32 kTimesyncLoopsIdlePollUs = 10; // an idle pass lets this much time go by
constexpr u32 kOwnStackUserData = 0xFF370003u;
constexpr STATUS_CODE kTimesyncLoopsAllocationFailed = 0xC86A0002u;
constexpr STATUS_CODE kNotLatched = 0xC86A2030u;
constexpr u8 kSync = 0, kDelayReq = 1, kFollowUp = 8, kDelayResp = 9;

// A received PTP message: its header fields as the wire has them.
struct PtpMessage {
    u8 type = 0xFF;
    u16 sequence = 0;
    u16 hardware_sequence = 0;
    const u8 *source = nullptr;         // the frame's source address
    const u8 *clock_identity = nullptr; // bytes 20-27 of the header
    u64 payload = 0;
};

u16 Be16(const u8 *p)
{
    return (u16)(p[0] << 8 | p[1]);
}

void Progress(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record)
{
    _DorvDetermineAndRunTxRxCallback(node);
    if (record->TargetClockFlag)
        ZelTimesyncIncrementTargetTimeClock(node->AdapterHandle);
}

// Receives one packet; true for a valid PTP packet of ours, with its
// fields, the hardware sequence ID and the receive stamp read.
bool ReceivePtp(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u8 *buffer, bool with_descriptor,
                PtpMessage *message)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 size = kBufferBytes;
    s32 word = 0;
    u8 descriptor[32] = {};
    const STATUS_CODE status = with_descriptor ? ZelReceiveDataAndDescriptor(handle, buffer, &size, &word, descriptor)
                                               : ZelReceiveData(handle, buffer, &size, &word);
    if (status != ZEL_SUCCESS || size < 14 ||
        !_DorvValidatePacketAndIncrementStats(node, &record->Parameters, buffer, size, nullptr, 0))
        return false;
    const STATUS_CODE sequence_status = ZelTimesyncGetRxSequenceId(handle, &message->hardware_sequence);
    ZelTimesyncGetRxPacketTimestamp(handle, &record->RxTimestamp);
    u32 kind = 0;
    u32 offset = _DorvGetL2HeaderOffsetInNwByteOrderedPacket(buffer, size, &kind);
    if (kind != DORV_HDR_PTPV2 && kind != DORV_HDR_VLAN_PTPV2)
        return false;
    if (offset >= kBufferBytes)
        offset = 0;
    if (offset + kPtpHeaderBytes > size)
        return false;
    const u8 *header = buffer + offset;
    message->type = header[0] & 0x0F;
    message->sequence = Be16(header + 30);
    message->clock_identity = header + 20;
    message->source = buffer + 6;
    // Without a sequence-ID register the header's own ID stands in.
    if (sequence_status == ZEL_NOT_IMPLEMENTED)
        message->hardware_sequence = message->sequence;
    const u16 data = _DorvFindDataOffsetInNwByteOrderedPacket(buffer, size, nullptr);
    if (data != 0 && (u32)data + 8 <= size)
        std::memcpy(&message->payload, buffer + data, 8);
    return true;
}

// Sends a PTP message up to 11 times until its transmit stamp latches.
STATUS_CODE SendStamped(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u8 type, bool new_sequence,
                        u64 payload)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kSendAttempts; attempt++) {
        if (record->TargetClockFlag)
            ZelTimesyncIncrementTargetTimeClock(node->AdapterHandle);
        if (new_sequence)
            record->SequenceId++;
        status = _DorvSendOneTimesyncPacket(node, record, type, record->SequenceId, payload);
        if (record->TxTimestamp != 0)
            return status;
    }
    return status;
}

// Whether the message comes from the master the slave locked to; the first
// Sync locks it.
bool FromOurMaster(_DORV_TIMESYNC_PARAMETERS *record, const PtpMessage &m)
{
    if (!record->MasterLocked) {
        if (m.type != kSync)
            return true; // nothing to compare with yet
        std::memcpy(record->MasterAddress, m.source, 6);
        std::memcpy(record->MasterClockIdentity, m.clock_identity, 8);
        record->MasterLocked = 1;
        return true;
    }
    return std::memcmp(record->MasterAddress, m.source, 6) == 0 &&
           std::memcmp(record->MasterClockIdentity, m.clock_identity, 8) == 0;
}

u64 Magnitude(s64 value)
{
    return value < 0 ? (u64)0 - (u64)value : (u64)value;
}

// The four stamps are complete: delay and offset, the clock stepped, the
// sample buffered and the CSV line written.
void Settle(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record)
{
    const u8 split = record->StampSecondsAndNanoseconds;
    const s64 t1 = _DorvTimesyncStampNs(record->T1, split), t2 = _DorvTimesyncStampNs(record->T2, split);
    const s64 t3 = _DorvTimesyncStampNs(record->T3, split), t4 = _DorvTimesyncStampNs(record->T4, split);
    record->PathDelay = (t2 + t4 - t3 - t1) / 2;
    ZelTimesyncGetSystemTime(node->AdapterHandle, &record->SystemTime);
    const s64 offset = t1 + record->PathDelay - t2;
    if (record->MaxClockStep != 0 && Magnitude(offset) > record->MaxClockStep) {
        ZelMaskedDebugPrint(kTimesyncLoopsLogMask, "Timesync offset %lld ns exceeds the step bound, clock left alone\n",
                            (long long)offset);
    } else if (record->NoClockAdjust != 1) {
        ZelTimesyncWriteTimeAdjustment(node->AdapterHandle, (u64)offset);
    }
    if (record->AdjustmentBuffer && record->AdjustmentCount < record->AdjustmentBufferSize)
        record->AdjustmentBuffer[record->AdjustmentCount++] = {offset, record->T1};
    ZelMaskedDebugPrint(kCsvMask, "Timesync, %d,%u,%d,%u,%d,%u,%d,%u,%d\n", (int)(record->T1 >> 32), (u32)record->T1,
                        (int)(record->T2 >> 32), (u32)record->T2, (int)(record->T3 >> 32), (u32)record->T3,
                        (int)(record->T4 >> 32), (u32)record->T4, (int)record->PathDelay);
}

// A full adjustment buffer: the rate corrected when the mean offset is
// small, the buffer emptied.
void CorrectRate(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record)
{
    if (!record->AdjustmentBuffer || record->AdjustmentCount < record->AdjustmentBufferSize)
        return;
    if (record->TargetClockFlag)
        ZelTimesyncIncrementTargetTimeClock(node->AdapterHandle);
    const TIMESYNC_DELAY limit =
        _ZelTimesyncCalculateDelay(record->TimerResolution.Value, record->TimerResolution.Exponent, 64, 3);
    const u32 n = record->AdjustmentCount;
    s64 sum = 0;
    for (u32 i = 0; i < n; i++)
        sum += record->AdjustmentBuffer[i].Offset;
    const s64 mean = sum / (s64)n;
    // The stamps in the form the adapter gives them; the rate error is the
    // mean offset over the time one sample stands for.
    const u8 split = record->StampSecondsAndNanoseconds;
    const u64 elapsed = (u64)(_DorvTimesyncStampNs(record->AdjustmentBuffer[n - 1].T1, split) -
                              _DorvTimesyncStampNs(record->AdjustmentBuffer[0].T1, split));
    const u64 per_sample = elapsed / n;
    if (Magnitude(mean) < limit.Quotient && record->NoClockAdjust != 1 && per_sample != 0)
        ZelTimesyncAdjustForClockRateError(node->AdapterHandle, per_sample, (u64)mean);
    ZelMaskedDebugPrint(kCsvMask, "Adjustment Buffer, %d,%u,%d,%u\n", (int)(elapsed >> 32), (u32)elapsed,
                        (int)((u64)sum >> 32), (u32)(u64)sum);
    record->AdjustmentCount = 0;
}

// What each loop says when it starts.
const char *const kMasterBanner[] = {
    "Entering _DorvGenericTestTimesyncMasterMode\n", "This routine performs timesync in master mode.  This means\n",
    "that we transmit sync and follow_up packets at a specified\n",
    "interval.  We also respond to delay request packets\n"};
const char *const kSlaveBanner[] = {
    "Entering _DorvGenericTestTimesyncSlaveMode\n", "This routine performs timesync in slave mode.  This means\n",
    "that we transmit delay request packets periodically, and \n", "respond to sync events.\n"};

// The banner; false (with the refusal logged) for a missing argument.
bool Entered(const char *const (&banner)[4], _ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record,
             _DORV_EVENT *stop)
{
    for (const char *line : banner)
        ZelMaskedDebugPrint(kTimesyncLoopsLogMask, "%s", line);
    if (node && record && stop)
        return true;
    ZelMaskedDebugPrint(kTimesyncLoopsLogMask, "Invalid adapter node so test cannot be run\n");
    return false;
}

} // namespace

s64 _DorvTimesyncStampNs(u64 stamp, u8 seconds_and_nanoseconds)
{
    if (!seconds_and_nanoseconds)
        return (s64)stamp;
    return (s64)(stamp >> 32) * 1000000000ll + (s64)(u32)stamp;
}

STATUS_CODE _DorvSendOneTimesyncPacket(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u8 message_type,
                                       u16 sequence_id, u64 user_data)
{
    if (!node || !record)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelTimesyncClearTxPacketTimestamp(handle);
    u8 packet[kBufferBytes];
    u8 payload[8];
    std::memcpy(payload, &user_data, sizeof(payload));
    // The caller-built stack with the user data as the whole payload: built
    // once for the headers' size, then with room for the 8 bytes.
    _DORV_TXRX_PARAMETERS &p = record->Parameters;
    const u64 format = p.PacketFormat;
    const u32 size = p.PacketSize;
    p.PacketFormat = (format & ~0xFFFFFFFFull) | kOwnStackUserData;
    u16 length = 0;
    for (u32 extra : {0u, (u32)sizeof(payload)}) {
        DorvClearProtocolInfo(node);
        DorvAddProtocol(node, DORV_HDR_TCP);
        DorvAddProtocol(node, DORV_HDR_IPV4);
        DorvAddFormattedPtpHeader(node, message_type, sequence_id);
        DorvAddProtocol(node, DORV_HDR_ETHII);
        p.PacketSize = extra ? length + extra : 0;
        length = DorvBuildProtocolPacket(node, &p, payload, sizeof(payload), packet);
    }
    p.PacketFormat = format;
    p.PacketSize = size;
    _DorvSetTxRxQueue(node, &record->Parameters, 1);
    u32 flags = 1;
    const STATUS_CODE status =
        _DorvSendOnePacket(node, &record->Parameters, ZelGetCurrentTxQueue(handle), packet, length, &flags);
    record->TxTimestamp = 0;
    for (u32 read = 0; read < kStampReads; read++) {
        if (ZelTimesyncGetTxPacketTimestamp(handle, &record->TxTimestamp) != kNotLatched)
            break;
        record->TxTimestamp = 0;
        ZelDelayMicroseconds(kStampWaitUs);
    }
    return status;
}

STATUS_CODE _DorvTimesyncMasterPass(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u8 *buffer,
                                    u64 interval, u64 *last_sync)
{
    STATUS_CODE status = ZEL_SUCCESS;
    Progress(node, record);
    PtpMessage m;
    const bool got = ReceivePtp(node, record, buffer, true, &m);
    if (got && m.type == kDelayReq && m.sequence == m.hardware_sequence) {
        record->DelayRequestsReceived++;
        // The answer carries the request's sequence ID.
        if (record->RxTimestamp != 0) {
            status = _DorvSendOneTimesyncPacket(node, record, kDelayResp, m.sequence, record->RxTimestamp);
            record->DelayResponsesSent++;
        }
    }
    ZelTimesyncGetSystemTime(node->AdapterHandle, &record->SystemTime);
    if (record->SystemTime - *last_sync <= interval) {
        if (!got)
            ZelDelayMicroseconds(kTimesyncLoopsIdlePollUs);
        return status;
    }
    status = SendStamped(node, record, kSync, true, 0);
    if (record->TxTimestamp != 0) {
        record->SyncsSent++;
        status = _DorvSendOneTimesyncPacket(node, record, kFollowUp, record->SequenceId, record->TxTimestamp);
        record->FollowUpsSent++;
    }
    ZelTimesyncGetSystemTime(node->AdapterHandle, last_sync);
    return status;
}

STATUS_CODE _DorvTimesyncSlavePass(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u8 *buffer)
{
    STATUS_CODE status = ZEL_SUCCESS;
    Progress(node, record);
    PtpMessage m;
    if (!ReceivePtp(node, record, buffer, false, &m)) {
        ZelDelayMicroseconds(kTimesyncLoopsIdlePollUs);

    } else if (!FromOurMaster(record, m)) {
        ZelMaskedDebugPrint(kTimesyncLoopsLogMask, "Timesync message of another master ignored\n");
    } else if (m.type == kSync && m.sequence == m.hardware_sequence) {
        record->SequenceId = m.sequence;
        record->T1 = 0;
        record->T2 = record->RxTimestamp;
        record->SyncsReceived++;
    } else if (m.type == kFollowUp && m.sequence == record->SequenceId) {
        record->T1 = m.payload;
        record->FollowUpsReceived++;
        record->T4 = 0;
        // The send time of this exchange's Delay_Req, none until its stamp
        // latches: the previous exchange's would make the master's answer
        // complete the four stamps with a time from another exchange.
        record->T3 = 0;
        status = SendStamped(node, record, kDelayReq, false, 0);
        if (record->TxTimestamp != 0) {
            record->T3 = record->TxTimestamp;
            record->DelayRequestsSent++;
        }
    } else if (m.type == kDelayResp && m.sequence == record->SequenceId && m.sequence == m.hardware_sequence) {
        record->T4 = m.payload;
        record->DelayResponsesReceived++;
        if (record->T1 && record->T2 && record->T3 && record->T4)
            Settle(node, record);
    }
    CorrectRate(node, record);
    return status;
}

STATUS_CODE _DorvGenericTestTimesyncMasterMode(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record,
                                               _DORV_EVENT *stop)
{
    if (!Entered(kMasterBanner, node, record, stop))
        return ZEL_INVALID_PARAMETER;
    const TIMESYNC_DELAY interval = _ZelTimesyncCalculateDelay(
        record->TimerResolution.Value, record->TimerResolution.Exponent, record->SyncInterval.Value,
        record->SyncInterval.Exponent);
    Progress(node, record);
    node->CurrentTestStatus = 7;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kBufferBytes));
    _DorvPollForValidLinkState(node, stop, 0, record->Parameters.IgnoreLinkStatus);
    // Without a buffer nothing ran: that is no pass.
    if (!buffer)
        return kTimesyncLoopsAllocationFailed;
    u64 last_sync = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    while (*stop != 1)
        status = _DorvTimesyncMasterPass(node, record, buffer, interval.Quotient, &last_sync);
    ZelFreeMemory(buffer);
    return status;
}

STATUS_CODE _DorvGenericTestTimesyncSlaveMode(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record,
                                              _DORV_EVENT *stop)
{
    if (!Entered(kSlaveBanner, node, record, stop))
        return ZEL_INVALID_PARAMETER;
    // The rate correction divides by the sample count: a record without
    // room for a sample is refused before any traffic.
    if (record->AdjustmentBufferSize == 0) {
        ZelMaskedDebugPrint(kTimesyncLoopsLogMask, "Timesync slave needs an adjustment buffer of at least one entry\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZelMaskedDebugPrint(kCsvMask, "Timesync, T1 Hi, T1 Lo, T2 Hi, T2 Lo, T3 Hi, T3 Lo, T4 Hi, T4 Lo, Delay\n");
    ZelMaskedDebugPrint(kCsvMask, "Adjustment Buffer, Hi Time, Lo Time, Hi Adj, Lo Adj\n");
    Progress(node, record);
    node->CurrentTestStatus = 7;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kBufferBytes));
    record->AdjustmentBuffer = static_cast<_DORV_TIMESYNC_ADJUSTMENT *>(
        ZelAllocateMemory(record->AdjustmentBufferSize * sizeof(_DORV_TIMESYNC_ADJUSTMENT)));
    record->AdjustmentCount = 0;
    _DorvPollForValidLinkState(node, stop, 0, record->Parameters.IgnoreLinkStatus);
    STATUS_CODE status = buffer && record->AdjustmentBuffer ? ZEL_SUCCESS : kTimesyncLoopsAllocationFailed;
    while (*stop != 1 && buffer && record->AdjustmentBuffer)
        status = _DorvTimesyncSlavePass(node, record, buffer);
    if (buffer)
        ZelFreeMemory(buffer);
    if (record->AdjustmentBuffer)
        ZelFreeMemory(record->AdjustmentBuffer);
    record->AdjustmentBuffer = nullptr;
    return status;
}
