// The bit-error pair: the plain transmitter and receiver that the operator
// starts on both ends, and the smart pair whose receiver tells the
// transmitter the count and whose transmitter ends with a stop command. The
// stop word shows the progress: 3 waiting for link, 4 running, 1 at the end.
#include <algorithm>

#include "dorv_pair_tests.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u8 kNoAddress[6] = {};
constexpr u32 kPartnerReadyMs = 5000;
constexpr u32 kSettleMs = 1000;
constexpr u32 kSmartEndMs = 3000;
constexpr u32 kRoomTries = 10;
constexpr u32 kRoomWaitMs = 2;
constexpr u32 kRoomNeeded = 2;
constexpr u32 kBerConfirmMs = 1000;
constexpr u32 kIdlePollUs = 5;

bool Stopped(_DORV_EVENT *stop)
{
    return dorv::StopRequested(stop);
}

void PrintTransmitFailed(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm Failed code %x - %s\n", status, StatusText(status));
}

// Up to ten tries: on as soon as more than two transmit resources are free.
void WaitForTransmitRoom(ADAPTER_HANDLE handle)
{
    for (u32 i = 0; i < kRoomTries; i++) {
        u32 free_count = 0;
        if (ZelGetTransmitResourceCount(handle, &free_count) == ZEL_SUCCESS && free_count > kRoomNeeded)
            return;
        ZelDelayMilliseconds(kRoomWaitMs);
    }
}

// The start of both plain tests: adapter started, statistics cleared, the
// link reset with the settings and one unit enabled.
void StartPlain(_ADAPTER_NODE *node, LINK_SETTINGS *settings, bool transmit)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStartAdapter(handle);
    DorvClearAdapterStatistics(node);
    if (settings)
        ZelResetLink(handle, settings, nullptr);
    if (transmit)
        ZelSetTransmitUnit(handle, 1);
    else
        ZelSetReceiveUnit(handle, 1);
}

// The smart tests' start and link wait: FALSE (stop word 1) without link.
bool StartSmart(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop)
{
    _DorvStartAdapterForTest(node, p, settings, 1);
    DorvClearAdapterStatistics(node);
    dorv::StoreStopWord(stop, DORV_BER_WAITING_FOR_LINK);
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
        return false;
    }
    dorv::StoreStopWord(stop, DORV_BER_RUNNING);
    return true;
}

// Takes one waiting frame on the current receive queue into the buffer:
// true with its status when there was one.
bool TakeFrame(ADAPTER_HANDLE handle, u8 *buffer, u32 *length, STATUS_CODE *status)
{
    u32 pending = 0;
    if (ZelGetReceiveResourceCount(handle, &pending) != ZEL_SUCCESS || pending == 0)
        return false;
    *length = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    *status = ZelReceiveData(handle, buffer, length, &word);
    return true;
}

// Takes frames until the stop word is 1 or taken(length) answers true for
// a frame received whole; the status of the last receive.
template <typename Taken> STATUS_CODE ReceiveUntil(_ADAPTER_NODE *node, u8 *buffer, _DORV_EVENT *stop, Taken taken)
{
    STATUS_CODE last = ZEL_SUCCESS;
    while (!Stopped(stop)) {
        u32 length = 0;
        STATUS_CODE status = ZEL_SUCCESS;
        if (!TakeFrame(node->AdapterHandle, buffer, &length, &status)) {
            ZelDelayMicroseconds(kIdlePollUs);
            continue;
        }
        last = status;
        if (status == ZEL_SUCCESS && taken(length))
            break;
    }
    return last;
}

u64 Le64(const u8 *bytes)
{
    u64 value = 0;
    for (u32 i = 0; i < 8; i++)
        value |= (u64)bytes[i] << (8 * i);
    return value;
}

void ReadIeeeStats(_ADAPTER_NODE *node, void *record)
{
    if (node->TestTable.GetIeeeStats)
        node->TestTable.GetIeeeStats(node, record);
}

} // namespace

STATUS_CODE _DorvGenericPerformBerTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                           _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    StartPlain(node, settings, true);
    dorv::StoreStopWord(stop, DORV_BER_WAITING_FOR_LINK);
    STATUS_CODE result = ZEL_SUCCESS;
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
        ZelDelayMilliseconds(kPartnerReadyMs);
        result = DORV_NO_LINK;
    } else {
        dorv::StoreStopWord(stop, DORV_BER_RUNNING);
        PacketBuffer packet;
        ZelDelayMilliseconds(kPartnerReadyMs); // the partner gets ready
        if (!packet) {
            result = ZEL_NOT_ENOUGH_SPACE;
        } else {
            const u32 length = std::min(parameters->PacketSize, DORV_PACKET_BUFFER_BYTES);
            for (u64 sent = 0; sent < parameters->PacketsToSend && !Stopped(stop); sent++) {
                _DorvBuildPacket(node, parameters, kBroadcast, 0, nullptr, packet.get());
                WaitForTransmitRoom(handle);
                u32 flags = 1;
                const STATUS_CODE status =
                    ZelTransmitDataAndConfirm(handle, packet.get(), length, kBerConfirmMs, &flags);
                if (status != ZEL_SUCCESS) {
                    PrintTransmitFailed(status);
                    result = status;
                    break;
                }
                _DorvUpdateTxStats(node, parameters);
                if (parameters->PacketPacingMicrosecondValue)
                    ZelDelayMicroseconds(parameters->PacketPacingMicrosecondValue);
            }
        }
    }
    ZelDelayMilliseconds(kSettleMs);
    ZelStopAdapter(handle);
    dorv::StoreStopWord(stop, DORV_STOP_REQUESTED); // the run is over
    return result;
}

STATUS_CODE _DorvGenericPerformBerReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                          _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    PacketBuffer frame;
    if (!frame)
        return ZEL_NOT_ENOUGH_SPACE;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    StartPlain(node, settings, false);
    dorv::StoreStopWord(stop, DORV_BER_RUNNING);
    u64 count = 0;
    bool reached = false;
    const STATUS_CODE last = ReceiveUntil(node, frame.get(), stop, [&](u32) {
        node->DiagsStats.PacketsReceived++;
        if (++count == parameters->PacketsToReceive) {
            reached = true;
            dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
        }
        return false;
    });
    ZelDelayMilliseconds(kSettleMs);
    ZelStopAdapter(handle);
    return reached ? ZEL_SUCCESS : last;
}

STATUS_CODE _DorvGenericPerformSmartBerReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                               _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop,
                                               void *ieee_stats)
{
    if (!node || !parameters || !ieee_stats)
        return ZEL_INVALID_PARAMETER;
    PacketBuffer frame;
    if (!frame)
        return ZEL_NOT_ENOUGH_SPACE;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (!StartSmart(node, settings, parameters, stop)) {
        ZelStopAdapter(handle);
        return DORV_NO_LINK;
    }
    const u64 wanted = parameters->PacketsToReceive;
    _DorvSendCommandPacket(node, kBroadcast, DORV_COMMAND_PACKET_COUNT, &wanted, sizeof(wanted));
    u64 count = 0;
    const STATUS_CODE last = ReceiveUntil(node, frame.get(), stop, [&](u32 length) {
        node->DiagsStats.PacketsReceived++;
        // The sender's stop is its last packet.
        if ((length >= DORV_COMMAND_MIN_BYTES && _DorvIdentifyCommandPacket(frame.get()) == DORV_COMMAND_STOP) ||
            ++count == wanted)
            dorv::StoreStopWord(stop, DORV_STOP_REQUESTED);
        return false;
    });
    ReadIeeeStats(node, ieee_stats);
    ZelDelayMilliseconds(kSettleMs);
    ReadIeeeStats(node, ieee_stats);
    static_cast<u64 *>(ieee_stats)[3] = wanted;
    ZelStopAdapter(handle);
    return last;
}

STATUS_CODE _DorvGenericPerformSmartBerTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                                _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE result = ZEL_SUCCESS;
    if (!StartSmart(node, settings, parameters, stop)) {
        result = DORV_NO_LINK;
    } else if (PacketBuffer buffer; !buffer) {
        result = ZEL_NOT_ENOUGH_SPACE;
    } else {
        // The count comes from the locked peer only: ExpectedSourceAddress
        // when set, else the station whose count frame came first.
        u8 peer[6] = {};
        std::memcpy(peer, parameters->ExpectedSourceAddress, 6);
        const u8 *frame = buffer.get();
        result = ReceiveUntil(node, buffer.get(), stop, [&](u32 length) {
            if (length < DORV_COMMAND_MIN_BYTES + 8 || _DorvIsPacketMyPacket(node, buffer.get(), parameters) != 1 ||
                _DorvIdentifyCommandPacket(frame) != DORV_COMMAND_PACKET_COUNT)
                return false;
            if (std::memcmp(peer, kNoAddress, 6) != 0 && std::memcmp(peer, frame + 6, 6) != 0) {
                ZelMaskedDebugPrint(kTestMask, "Packet count from a station that is not the peer ignored\n");
                return false;
            }
            parameters->PacketsToSend =
                std::min<u64>(Le64(frame + DORV_COMMAND_DATA_OFFSET), DORV_SMART_BER_MAX_PACKETS);
            ZelMaskedDebugPrint(kTestMask, "Packets To Send = (UINT32)%d\n", (u32)parameters->PacketsToSend);
            return true;
        });
        DorvClearAdapterStatistics(node);
        if (!Stopped(stop) && parameters->PacketsToSend != 1) {
            const bool unlimited = parameters->PacketsToSend == 0;
            for (u64 sent = 0; (unlimited || sent + 1 < parameters->PacketsToSend) && !Stopped(stop); sent++) {
                const u32 length = _DorvBuildPacket(node, parameters, kBroadcast, 0, nullptr, buffer.get());
                const STATUS_CODE status = _DorvSendOnePacket(node, parameters, 0, buffer.get(), length, nullptr);
                if (status != ZEL_SUCCESS) {
                    PrintTransmitFailed(status);
                    result = status;
                    break;
                }
            }
        }
        // The receiver counts the stop as the last packet.
        _DorvSendCommandPacket(node, kBroadcast, DORV_COMMAND_STOP, nullptr, 0);
    }
    ZelDelayMilliseconds(kSmartEndMs);
    ZelStopAdapter(handle);
    dorv::StoreStopWord(stop, DORV_STOP_REQUESTED); // the run is over
    return result;
}
