// The 40-gigabit family's virtual-function tests: the IOV test's mailbox
// round trip between VF 0 and the PF, the VF-to-VF test (frames from one
// VF's transmit queue to another VF's receive queue in MAC loopback) and
// the VF-to-PF test this family does not have. Every VF a test opened is
// closed again, whatever step failed.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kLogMask = 0x100000;
constexpr STATUS_CODE kIovFailed = 0xC86B8031u;
constexpr STATUS_CODE kNoEntry = 0xC86A0003u;
constexpr u32 kVfFlags = 0xFF000000u;
constexpr u8 kMailbox[10] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
constexpr u8 kVfPayload[8] = {1, 1, 2, 3, 5, 8, 13, 21};
constexpr u8 kVfDestination[6] = {0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF};
constexpr u32 kVfPackets = 8;
// Ethernet II frames whose payload is the caller's bytes (the user-data
// pattern, repeated over what the packet size leaves after the header).
// The frames are of the minimum size: the MAC pads a shorter frame on the
// wire, and its received length would then differ from the sent one.
constexpr u64 kVfPacketFormat = 0xFFFFFFFFFF030000ull | DORV_DATA_USER;
constexpr u32 kVfFrameBytes = 60;
constexpr u32 kPendingPolls = 200;
constexpr u32 kCompared = 8;

#define MAILBOX_LOG(line) ZelMaskedDebugPrint(kLogMask, "_DorvUlvoTestIovMailbox: " line)
#define VF_LOG(...) ZelMaskedDebugPrint(kLogMask, "_DorvUlvoTestVfToVfCommunication: " __VA_ARGS__)

bool SameMessage(const u8 *received, u16 length)
{
    return length == sizeof(kMailbox) && std::memcmp(received, kMailbox, sizeof(kMailbox)) == 0;
}

// Steps 2 and 3 of the mailbox test on the open VF: 0 or 0xC86B8031.
STATUS_CODE RoundTrip(ADAPTER_HANDLE handle, VF_HANDLE vf)
{
    u8 message[sizeof(kMailbox)];
    std::memcpy(message, kMailbox, sizeof(message));
    if (_ZelVfSendMessageToPf(vf, message, sizeof(message)) != ZEL_SUCCESS) {
        MAILBOX_LOG("failed to send message from VF to PF");
        return kIovFailed;
    }
    u8 received[64] = {};
    u16 length = sizeof(received);
    if (_ZelVfReceiveMessageFromVf(handle, received, &length) != ZEL_SUCCESS) {
        MAILBOX_LOG("PF failed to receive message from VF");
        return kIovFailed;
    }
    if (!SameMessage(received, length)) {
        MAILBOX_LOG("Incorrect message received from VF");
        return kIovFailed;
    }
    if (_ZelVfSendMessageToVf(handle, 0, message, sizeof(message)) != ZEL_SUCCESS) {
        MAILBOX_LOG("failed to send message from PF to VF");
        return kIovFailed;
    }
    std::memset(received, 0, sizeof(received));
    length = sizeof(received);
    if (_ZelVfReceiveMessageFromPf(vf, received, &length) != ZEL_SUCCESS) {
        MAILBOX_LOG("VF failed to receive message from PF");
        return kIovFailed;
    }
    if (!SameMessage(received, length)) {
        MAILBOX_LOG("Incorrect message received from PF");
        return kIovFailed;
    }
    return ZEL_SUCCESS;
}

// Steps 2 to 4 of the VF-to-VF test with both VFs open.
STATUS_CODE VfTraffic(_ADAPTER_NODE *node, VF_HANDLE sender, VF_HANDLE receiver)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 tx_queue = _ZelVfGetCurrentTxQueue(sender);
    const u32 rx_queue = _ZelVfGetCurrentRxQueue(receiver);
    if (tx_queue == rx_queue) {
        VF_LOG("Transmit and receive queues belong to the same QP!\n");
        return kIovFailed;
    }
    _DORV_TXRX_PARAMETERS p = {};
    p.ContinueOnMissingPacket = 1;
    p.VerifyReceiveData = 1;
    p.PacketFormat = kVfPacketFormat;
    p.PacketSize = kVfFrameBytes;
    u8 *packets = static_cast<u8 *>(ZelAllocateMemory(kVfPackets * DORV_PACKET_BUFFER_BYTES));
    u8 *rx = static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES));
    STATUS_CODE result = ZEL_SUCCESS;
    u32 lengths[kVfPackets] = {};
    if (!packets || !rx)
        result = 0xC86A0002u;
    for (u32 n = 0; n < kVfPackets && result == ZEL_SUCCESS; n++) {
        u8 *packet = packets + n * DORV_PACKET_BUFFER_BYTES;
        lengths[n] = _DorvBuildPacket(node, &p, kVfDestination, sizeof(kVfPayload), kVfPayload, packet);
        u32 flags = 1;
        if (ZelTransmitDataOnQueue(handle, tx_queue, packet, lengths[n], &flags) != ZEL_SUCCESS) {
            VF_LOG("Failed to send packet #%u using TQ:%u", n, tx_queue);
            break;
        }
    }
    u32 pending = 0;
    if (result == ZEL_SUCCESS) {
        pending = _DorvPollForPendingRxResource(node, rx_queue, kPendingPolls, nullptr);
        if (pending == 0) {
            VF_LOG("No packet received \n");
            result = DORV_PACKET_NOT_RECEIVED;
        } else if (pending != kVfPackets) {
            VF_LOG("Incorrect number of packets received\n");
            result = kIovFailed;
        }
    }
    for (u32 n = 0; n < kVfPackets && result == ZEL_SUCCESS; n++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        if (ZelReceiveDataOnQueue(handle, rx_queue, rx, &size, &word) != ZEL_SUCCESS || size != lengths[n]) {
            VF_LOG("Incorrect received packet length\n");
            result = kIovFailed;
        } else if (std::memcmp(rx, packets + n * DORV_PACKET_BUFFER_BYTES, kCompared) != 0) {
            VF_LOG("Incorrect packet data received\n");
            result = kIovFailed;
        }
    }
    if (packets)
        ZelFreeMemory(packets);
    if (rx)
        ZelFreeMemory(rx);
    return result;
}

} // namespace

STATUS_CODE _DorvUlvoTestIovMailbox(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    VF_HANDLE vf = nullptr;
    if (_ZelVfInitializeAdapter(handle, 0, &vf, kVfFlags) != ZEL_SUCCESS) {
        MAILBOX_LOG("failed to initialize virtual adapter");
        return kIovFailed;
    }
    // The VF is closed on every path: a failed step does not leave it open.
    STATUS_CODE result = RoundTrip(handle, vf);
    if (_ZelVfReleaseAdapter(vf) != ZEL_SUCCESS) {
        MAILBOX_LOG("failed to release virtual adapter");
        result = kIovFailed;
    }
    return result;
}

STATUS_CODE _DorvUlvoTestIov(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    return _DorvUlvoTestIovMailbox(node);
}

STATUS_CODE _DorvUlvoTestVfToVfCommunication(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _ZelUlvoSetLoopbackMode(handle, 1);
    VF_HANDLE first = nullptr, second = nullptr;
    if (_ZelVfInitializeAdapter(handle, 1, &first, kVfFlags) != ZEL_SUCCESS) {
        VF_LOG("failed to initialize virtual adapter #1");
        return kIovFailed;
    }
    STATUS_CODE result = ZEL_SUCCESS;
    if (_ZelVfInitializeAdapter(handle, 2, &second, kVfFlags) != ZEL_SUCCESS) {
        VF_LOG("failed to initialize virtual adapter #2");
        result = kIovFailed;
    } else {
        result = VfTraffic(node, first, second);
    }
    // Both VFs are closed whatever the traffic did.
    if (_ZelVfReleaseAdapter(first) != ZEL_SUCCESS) {
        VF_LOG("failed to release virtual adapter");
        result = kIovFailed;
    }
    if (second && _ZelVfReleaseAdapter(second) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLogMask, "_DorvGenericTestVfToVfCommunication: failed to release virtual adapter");
        result = kIovFailed;
    }
    _ZelUlvoSetLoopbackMode(handle, 0);
    return result;
}

STATUS_CODE _DorvUlvoTestVfToPfCommunication(_ADAPTER_NODE *, _DORV_EVENT *)
{
    return kNoEntry;
}
