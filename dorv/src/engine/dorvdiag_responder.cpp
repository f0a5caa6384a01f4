// The command frame and the responder: echoing signed test frames to the
// locked peer, the commands it obeys, and the sender's quarter rule.
#include <algorithm>
#include <atomic>

#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "dorv_packet.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr char kCommandWord[] = "DORV COMMAND";
constexpr u32 kCommandWordOffset = 14;
constexpr u32 kCommandCodeOffset = 26;
constexpr u8 kCommandLength[2] = {0x64, 0x00};
constexpr u32 kResponderOffloadBit = 0x4000;
constexpr u32 kWriteBackBytes = 32;
constexpr u32 kResponderIdlePollUs = 5;
constexpr u8 kAllOnes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u8 kNoAddress[6] = {};

std::atomic<u8> g_reset_allowed{0};

bool Same(const u8 *a, const u8 *b)
{
    return std::memcmp(a, b, 6) == 0;
}

// Group addresses (broadcast among them) have bit 0 of the first byte set.
bool IsGroup(const u8 *address)
{
    return (address[0] & 1) != 0;
}

u32 CommandCode(const u8 *frame, u32 length)
{
    if (length < DORV_COMMAND_MIN_BYTES || std::memcmp(frame + kCommandWordOffset, kCommandWord, 12) != 0)
        return DORV_COMMAND_NONE;
    u32 code = 0;
    for (u32 i = 0; i < 4; i++)
        code |= (u32)frame[kCommandCodeOffset + i] << (8 * i);
    return code;
}

// Code 6: the IEEE counters with the first one less the request itself.
void AnswerIeeeStats(_ADAPTER_NODE *node, const u8 *requester)
{
    if (!node->TestTable.GetIeeeStats) {
        ZelMaskedDebugPrint(kErrorMask, "Responder has no IEEE statistics to send\n");
        return;
    }
    u64 record[DORV_IEEE_STATS_BYTES / 8] = {};
    if (node->TestTable.GetIeeeStats(node, record) != ZEL_SUCCESS)
        return;
    record[0]--;
    _DorvSendCommandPacket(node, requester, DORV_COMMAND_GET_IEEE_STATS, record, sizeof(record));
}

// Acts on a command from the peer: TRUE when the frame is consumed.
bool Obey(DORV_RESPONDER *r, u32 code, const u8 *frame)
{
    _ADAPTER_NODE *node = r->Node;
    switch (code) {
    case DORV_COMMAND_RESET:
        ZelMaskedDebugPrint(kQueueMask, "Responder received reset adapter command\n");
        if (g_reset_allowed)
            ZelResetAdapter(node->AdapterHandle);
        else
            ZelMaskedDebugPrint(kQueueMask, "Responder reset is not enabled: ignored\n");
        return true;
    case DORV_COMMAND_STOP:
        ZelMaskedDebugPrint(kQueueMask, "Responder received stop command\n");
        if (r->Stop)
            *r->Stop = 1;
        return true;
    case DORV_COMMAND_CLEAR_STATS:
        ZelMaskedDebugPrint(kQueueMask, "Responder received clear stats command\n");
        DorvClearAdapterStatistics(node);
        return true;
    case DORV_COMMAND_GET_IEEE_STATS:
        ZelMaskedDebugPrint(kQueueMask, "Responder received get IEEE stats command\n");
        AnswerIeeeStats(node, frame + 6);
        return true;
    default:
        ZelMaskedDebugPrint(kQueueMask, "Responder received unhandled command 0x%x\n", code);
        return false;
    }
}

// Whether a frame earns an echo, and whether it carries a command to obey.
// Signed test frames addressed to the port (or broadcast) are echoed, never
// back to a group source; commands count only from the locked peer, which is
// ExpectedSourceAddress or else the first signed frame's source.
enum class Verdict { Drop, Echo, Consumed };

Verdict Judge(DORV_RESPONDER *r, const u8 *frame, u32 length)
{
    _ADAPTER_NODE *node = r->Node;
    const u8 *source = frame + 6;
    if (length < 14 || IsGroup(source))
        return Verdict::Drop;
    if (!Same(frame, node->PermanentNetAddress) && !Same(frame, kAllOnes))
        return Verdict::Drop;
    const u32 code = CommandCode(frame, length);
    if (code != DORV_COMMAND_NONE) {
        if (!r->PeerLocked || !Same(source, r->Peer)) {
            ZelMaskedDebugPrint(kQueueMask, "Responder ignored a command from a station that is not its peer\n");
            return Verdict::Drop;
        }
        return Obey(r, code, frame) ? Verdict::Consumed : Verdict::Echo;
    }
    if (!_DorvPacketHasDiagnosticSignature(frame))
        return Verdict::Drop;
    if (!r->PeerLocked) {
        std::memcpy(r->Peer, source, 6);
        r->PeerLocked = 1;
    }
    return Verdict::Echo;
}

// The 8-byte fabric tag from the receive write-back, in front of the frame.
void PutFabricTag(u8 *tag, const u8 *write_back)
{
    const u32 first = (u32)((write_back[14] << 8) | write_back[15]) << 16;
    const u32 second = (u32)((write_back[16] << 8) | write_back[17]);
    std::memcpy(tag, &first, 4);
    std::memcpy(tag + 4, &second, 4);
}

void RefreshLink(_ADAPTER_NODE *node, const char *line)
{
    ZelMaskedDebugPrint(0x2000, "%s", line);
    _DorvCheckForValidLinkState(node);
}

} // namespace

void _DorvAllowResponderReset(u8 allow)
{
    g_reset_allowed = allow ? 1 : 0;
}

STATUS_CODE _DorvSendCommandPacket(_ADAPTER_NODE *node, const u8 *destination, u32 code, const void *data,
                                   u32 data_size)
{
    if (!node || !destination)
        return ZEL_INVALID_PARAMETER;
    if (data && data_size > DORV_COMMAND_DATA_MAX) {
        ZelMaskedDebugPrint(kErrorMask, "Command data of %d bytes does not fit the command frame\n", (int)data_size);
        return ZEL_INVALID_PARAMETER;
    }
    u8 *frame = static_cast<u8 *>(ZelAllocateMemory(DORV_COMMAND_FRAME_BYTES));
    if (!frame)
        return ZEL_INVALID_PARAMETER;
    std::memset(frame, 0, DORV_COMMAND_FRAME_BYTES);
    std::memcpy(frame, destination, 6);
    std::memcpy(frame + 6, node->PermanentNetAddress, 6);
    std::memcpy(frame + 12, kCommandLength, 2);
    std::memcpy(frame + kCommandWordOffset, kCommandWord, 12);
    for (u32 i = 0; i < 4; i++)
        frame[kCommandCodeOffset + i] = (u8)(code >> (8 * i));
    if (data) {
        ZelMaskedDebugPrint(kQueueMask, "Data not null. Copying %d bytes\n", (int)data_size);
        std::memcpy(frame + DORV_COMMAND_DATA_OFFSET, data, data_size);
    }
    u32 flags = 1;
    const STATUS_CODE status = ZelTransmitDataOnQueueAndConfirm(node->AdapterHandle, 0, frame,
                                                                DORV_COMMAND_FRAME_BYTES, kConfirmTimeoutMs, &flags);
    ZelFreeMemory(frame);
    return status;
}

STATUS_CODE DorvSendCommandPacket(_ADAPTER_NODE *node, const u8 *destination, u32 code, const void *data,
                                  u32 data_size)
{
    if (!node || !destination)
        return ZEL_INVALID_PARAMETER;
    return _DorvSendCommandPacket(node, destination, code, data, data_size);
}

STATUS_CODE _DorvDetermineSenderResults(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const _DIAG_STATS &stats = node->DiagsStats;
    ZelMaskedDebugPrint(kTestMask, "_DorvDetermineSenderResults:\n");
    ZelMaskedDebugPrint(kTestMask, " PacketsReceived = %d\n", (int)stats.PacketsReceived);
    ZelMaskedDebugPrint(kTestMask, " PacketsSent = %d\n", (int)stats.PacketsSent);
    return stats.PacketsSent / 4 < stats.PacketsReceived ? ZEL_SUCCESS : DORV_TOO_MANY_MISSING;
}

STATUS_CODE _DorvResponderOpen(DORV_RESPONDER *r, _ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                               _DORV_EVENT *stop)
{
    if (!r || !node || !parameters)
        return ZEL_INVALID_PARAMETER;
    *r = {};
    r->Node = node;
    r->Parameters = parameters;
    r->Stop = stop;
    r->Buffer = static_cast<u8 *>(ZelAllocateMemory(DORV_RESPONDER_BUFFER_BYTES));
    if (!r->Buffer)
        return DORV_TRANSMIT_FAILURE;
    std::memset(r->Buffer, 0, DORV_RESPONDER_BUFFER_BYTES);
    if (!Same(parameters->ExpectedSourceAddress, kNoAddress)) {
        std::memcpy(r->Peer, parameters->ExpectedSourceAddress, 6);
        r->PeerLocked = 1;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    DorvClearAdapterStatistics(node);
    _DorvDetermineAndRunTxRxCallback(node);
    if (parameters->DropBadPackets == 1)
        ZelSetStoreBadPacket(handle, 0);
    if ((parameters->EnableOffloads & kResponderOffloadBit) && ZelIsOffloadCapable(handle, kResponderOffloadBit)) {
        ZelSetTxDescriptorType(handle, 1);
        ZelSetRxDescriptorType(handle, 1);
        ZelSetOffloadMode(handle, kResponderOffloadBit);
    }
    return ZEL_SUCCESS;
}

u32 _DorvResponderServe(DORV_RESPONDER *r)
{
    if (!r || !r->Buffer)
        return 0;
    _ADAPTER_NODE *node = r->Node;
    _DORV_TXRX_PARAMETERS *p = r->Parameters;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (ZelHasLinkChanged(handle))
        RefreshLink(node, "Link changed interrupt - querying\n");
    const bool tagged = p->AddFabricTag == 1;
    const u32 offset = tagged ? DORV_FABRIC_TAG_BYTES : 0;
    u8 *frame = r->Buffer + offset;
    u32 taken = 0;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    u32 pending = 0;
    ZelGetReceiveResourceCountOnQueue(handle, queue, &pending);
    for (; pending > 0 && !(r->Stop && *r->Stop == 1); pending--) {
        u8 write_back[kWriteBackBytes] = {};
        // The frame lands after the tag's room: never past the buffer's end.
        u32 size = DORV_RESPONDER_BUFFER_BYTES - offset;
        s32 word = 0;
        if (ZelReceiveDataAndDescriptorOnQueue(handle, queue, frame, &size, &word, write_back) != ZEL_SUCCESS) {
            node->DiagsStats.ReceiveErrors++;
            continue;
        }
        taken++;
        size = std::min(size, DORV_RESPONDER_BUFFER_BYTES - offset);
        if (!node->CachedLinkState.LinkEstablished)
            RefreshLink(node, "Link changed rx packet - querying\n");
        if (Judge(r, frame, size) != Verdict::Echo)
            continue;
        if (p->SmartEchoDisabled != 1) {
            std::memcpy(frame, frame + 6, 6);
            std::memcpy(frame + 6, node->PermanentNetAddress, 6);
        } else if (Same(frame, kAllOnes)) {
            continue; // an echo must not go out to every station
        }
        node->DiagsStats.PacketsReceived++;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        u8 *out = frame;
        u32 length = size;
        if (tagged) {
            PutFabricTag(r->Buffer, write_back);
            out = r->Buffer;
            length += DORV_FABRIC_TAG_BYTES;
        }
        if (adapter)
            adapter->FabricTagEnabled = tagged ? 1 : 0;
        const u32 tx_queue = ZelGetCurrentTxQueue(handle);
        const STATUS_CODE sent = _DorvSendOnePacket(node, p, tx_queue, out, length, nullptr);
        if (sent != ZEL_SUCCESS) {
            node->DiagsStats.TransmitErrors++;
            PrintTransmitFailure(tx_queue, sent);
            break;
        }
        _DorvDetermineAndRunTxRxCallback(node);
    }
    return taken;
}

STATUS_CODE _DorvResponderClose(DORV_RESPONDER *r)
{
    if (!r || !r->Node)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE result = _DorvDetermineSenderResults(r->Node);
    // Every frame taken is counted before its echo goes out: a responder
    // whose echoes could not be sent (at most a quarter of them left) is
    // missing them at the sender and does not pass.
    const _DIAG_STATS &stats = r->Node->DiagsStats;
    if (result == ZEL_SUCCESS && stats.PacketsSent <= stats.PacketsReceived / 4) {
        ZelMaskedDebugPrint(kErrorMask, "Responder echoed %d of %d frames\n", (int)stats.PacketsSent,
                            (int)stats.PacketsReceived);
        result = DORV_TOO_MANY_MISSING;
    }
    ZelSetOffloadMode(r->Node->AdapterHandle, 0);
    if (r->Buffer)
        ZelFreeMemory(r->Buffer);
    r->Buffer = nullptr;
    return result;
}

STATUS_CODE _DorvGenericActAsResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *,
                                       _DORV_EVENT *stop)
{
    DORV_RESPONDER responder;
    const STATUS_CODE opened = _DorvResponderOpen(&responder, node, parameters, stop);
    if (opened != ZEL_SUCCESS)
        return opened;
    while (!(stop && *stop == 1)) {
        if (_DorvResponderServe(&responder) == 0)
            ZelDelayMicroseconds(kResponderIdlePollUs);
        _DorvDetermineAndRunTxRxCallback(node);
    }
    return _DorvResponderClose(&responder);
}

STATUS_CODE _DorvGenericTestResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DorvStartAdapterForTest(node, parameters, settings, 1);
    const STATUS_CODE result = _DorvGenericActAsResponder(node, parameters, settings, stop);
    ZelStopAdapter(node->AdapterHandle);
    return result;
}
