// VXLAN and NVGRE offload tests in loopback: checksum-error detection on
// receive and checksum insertion on transmit for tunnelled TCP, UDP and SCTP
// (the offload tests), and tunnelled frames steered to queue 1 while plain
// frames stay on queue 0 (the filtering tests). The VXLAN members register
// UDP port 1023 as a tunnel; the NVGRE members need no port.
#include <algorithm>
#include <cstring>

#include "dorv_offload_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kTunnelTestsLogMask = 0x800000;
constexpr u32 kExitMask = 0x100000;
constexpr u32 kTunnelTestsErrorMask = 0x900000;
constexpr u32 kTunnelTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kTunnelTestsNoLink = 0xC86A2008u;
constexpr u32 kTunnelFailed = 0xC86B7024u;
constexpr u32 kSendFailed = 0xC86B700Cu;
constexpr u16 kVxlanPort = 1023;
constexpr u32 kOffloadPackets = 100;
constexpr u32 kFilteringPackets = 500;
constexpr u32 kFilterType = 1;
constexpr u32 kChecksumErrors = DORV_RX_STATUS_CHECKSUM_ERRORS;

enum Inner { kTcp, kUdp, kSctp, kTunnelTestsPlain };

// What tells the VXLAN members from the NVGRE ones.
struct TunnelKind {
    bool vxlan;
    u32 kinds[4]; // inner TCP, UDP, SCTP, the plain packet
    const char *offload_nothing_line;
    const char *offload_exit_line;
    const char *filtering_start_line;
    const char *filtering_nothing_line;
    const char *filtering_exit_line;
    bool offload_stops_on_loopback_failure;
};

constexpr TunnelKind kVxlan = {true,
                               {16, 17, 18, 6},
                               "No packet received in VXLAN offload test.\n",
                               "Exiting VXLAN offload test with status %d.\n",
                               "Starting VXLAN filtering test\n",
                               "No packet received in VXLAN filtering test.\n",
                               "Exiting VXLAN filtering test with status %d.\n",
                               false};
constexpr TunnelKind kNvgre = {false,
                               {13, 14, 15, 6},
                               "No packet received in NVGRE offload test.\n",
                               "Exiting NVGRE offload test with status %d.\n",
                               "Starting NVGRE filtering test\n",
                               "No packet received in NVGRE filtering test.\n",
                               "Exiting NVGRE filtering test with status %d.\n",
                               true};

// 0 and "not implemented" both count as a UDP tunnel set up.
bool TunnelCallFailed(STATUS_CODE status)
{
    return status != ZEL_SUCCESS && status != ZEL_NOT_IMPLEMENTED;
}

// The UDP tunnel a test registered: only a tunnel the adapter took is
// removed again, so that a failed add never removes someone else's.
struct VxlanTunnel {
    u8 id = 0;
    bool added = false;
};

STATUS_CODE AddVxlanPort(ADAPTER_HANDLE handle, VxlanTunnel *tunnel)
{
    const STATUS_CODE added = ZelAddUdpTunnel(handle, kVxlanPort, 0, &tunnel->id);
    if (TunnelCallFailed(added)) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, " ZelAddUdpTunnel: Failed to configure UDP tunnel");
        return kTunnelFailed;
    }
    tunnel->added = added == ZEL_SUCCESS;
    if (TunnelCallFailed(_ZelConfigureVxlanUdpPort(handle, kVxlanPort))) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, " _ZelConfigureVxlanUdpPortHandle: Failed to configure UDP port for VXLAN");
        return kTunnelFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE DeleteVxlanTunnel(ADAPTER_HANDLE handle, VxlanTunnel *tunnel)
{
    if (!tunnel->added)
        return ZEL_SUCCESS;
    tunnel->added = false;
    if (TunnelCallFailed(ZelDelUdpTunnel(handle, tunnel->id))) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, " ZelAddUdpTunnel: Failed to configure UDP tunnel");
        return kTunnelFailed;
    }
    return ZEL_SUCCESS;
}

void SetKind(_DORV_TXRX_PARAMETERS *p, u64 caller_format, u32 kind)
{
    p->PacketFormat = (caller_format & ~0xFFFFFFFFull) |
                      DORV_FORMAT_WORD(kind, DORV_FORMAT_PATTERN(caller_format));
}

// Descriptor types, queues 0, the adapter started in the preferred loopback
// mode with link: 0, or the failing step's status.
STATUS_CODE StartLooped(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                        u32 loopback_mask, bool stop_on_loopback_failure, bool log_start_failure)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    if (_DorvStartAdapterForTest(node, p, settings, 1)) {
        if (log_start_failure)
            ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to start adapter for test.\n");
        return ZEL_INVALID_PARAMETER;
    }
    const STATUS_CODE looped = _DorvSetPreferredLoopbackMode(node, settings);
    if (looped != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(loopback_mask, "0x%x %s\n", looped, dorv::traffic::StatusText(looped));
        if (stop_on_loopback_failure)
            ZelStopAdapter(handle);
        return looped;
    }
    node->CurrentTestStatus = 2;
    if (!_DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to get link\n");
        return kTunnelTestsNoLink;
    }
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    return ZEL_SUCCESS;
}

u64 PacketsOf(const _DORV_TXRX_PARAMETERS *p, u32 most)
{
    return dorv::traffic::Limited(p->PacketsToSend) ? std::min<u64>(p->PacketsToSend, most) : most;
}

// The inner protocol and offload mode of offload packet k.
Inner OffloadInner(u32 k, u32 *mode)
{
    if (k % 5 == 0) {
        *mode = 0x5;
        return kTcp;
    }
    if (k % 3 != 0) {
        *mode = 0x200001;
        return kSctp;
    }
    *mode = 0x9;
    return kUdp;
}

STATUS_CODE OffloadPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const TunnelKind &t, u32 pass, u32 k,
                          u64 caller_format, PacketBuffer *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 mode = 0;
    const Inner inner = OffloadInner(k, &mode);
    ZelSetOffloadMode(handle, mode);
    SetKind(p, caller_format, t.kinds[inner]);
    u8 *packet = tx[inner].get();
    const u32 length = _DorvBuildPacketForOffload(node, p, nullptr, 0, nullptr, packet);
    p->PacketFormat = caller_format;
    if (pass == 0)
        ZelSetOffloadMode(handle, 0); // the checksums stay as the builder left them for the adapter
    u32 flags = 1;
    if (_DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), packet, length, &flags) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to send packet.\n");
        return kSendFailed;
    }
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    if (_DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "%s", t.offload_nothing_line);
        return DORV_PACKET_NOT_RECEIVED;
    }
    const u32 errors = (u32)word & kChecksumErrors;
    if (pass == 0 && errors != kChecksumErrors) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Rx offload failed - no checksum corruption detected.\n");
        return DORV_VALIDATION_FAILED;
    }
    if (pass == 1 && errors != 0) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Tx offload failed - checksum corruption detected.\n");
        return DORV_VALIDATION_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE RunOffloadTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                           const TunnelKind &t)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    PacketBuffer tx[3], rx;
    if (!tx[0] || !tx[1] || !tx[2] || !rx) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to allocate memory for received packets filters.\n");
        return kTunnelTestsAllocationFailed;
    }
    const u64 caller_format = p->PacketFormat;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 pass = 0; pass < 2 && result == ZEL_SUCCESS; pass++) {
        result = StartLooped(node, p, settings, stop, kTunnelTestsErrorMask, t.offload_stops_on_loopback_failure, false);
        if (result != ZEL_SUCCESS)
            break;
        node->CurrentTestStatus = 1;
        VxlanTunnel tunnel;
        if (t.vxlan && (result = AddVxlanPort(handle, &tunnel)) != ZEL_SUCCESS) {
            DeleteVxlanTunnel(handle, &tunnel);
            break;
        }
        const u64 packets = PacketsOf(p, kOffloadPackets);
        for (u32 k = 0; k < packets && result == ZEL_SUCCESS; k++)
            result = OffloadPacket(node, p, t, pass, k, caller_format, tx, rx.get(), stop);
        node->CurrentTestStatus = 0;
        // The release goes first and a family may refuse it for a queue
        // still running, as queue 0 is here, so only the disable and the
        // offload switch are judged: a queue left on or an offload left set
        // ends the test with that failure (the first one is the answer).
        ZelReleaseReceiveResourcesPerQueue(handle, 0);
        const STATUS_CODE disabled = ZelDisableRxQueue(handle, 0);
        const STATUS_CODE plain = ZelSetOffloadMode(handle, 0);
        if (result == ZEL_SUCCESS)
            result = disabled != ZEL_SUCCESS ? disabled : plain;
        // A failed pass removes its tunnel too: left registered, it would
        // refuse the next test's add of the same port. The pass's failure
        // stays the answer.
        const STATUS_CODE deleted = DeleteVxlanTunnel(handle, &tunnel);
        if (result == ZEL_SUCCESS)
            result = deleted;
    }
    ZelStopAdapter(handle);
    ZelMaskedDebugPrint(kExitMask, t.offload_exit_line, (int)result);
    node->CurrentTestStatus = 0;
    return result;
}

// Filtering packet j and the queue it must arrive on.
Inner FilteringInner(u32 j)
{
    if (j % 7 == 0)
        return kTcp;
    if (j % 5 == 0)
        return kUdp;
    if (j % 3 == 0)
        return kSctp;
    return kTunnelTestsPlain;
}

STATUS_CODE FilteringPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const TunnelKind &t, u32 j, u32 tx_queue,
                            PacketBuffer *tx, const u32 *lengths, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const Inner inner = FilteringInner(j);
    const u32 queue = inner == kTunnelTestsPlain ? 0 : 1;
    p->RxQueueNumber = queue;
    ZelSetCurrentRxQueue(handle, queue);
    u32 flags = 1;
    if (_DorvSendOnePacket(node, p, tx_queue, tx[inner].get(), lengths[inner], &flags) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to send packet.\n");
        return kSendFailed;
    }
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    if (_DorvPollForAndReceivePacket(node, p, queue, rx, &size, stop, &word) == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Packet received in queue %d\n", (int)queue);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kTunnelTestsLogMask, "%s", t.filtering_nothing_line);
    size = DORV_PACKET_BUFFER_BYTES;
    const STATUS_CODE fallback = _DorvPollForAndReceivePacket(node, p, 0, rx, &size, stop, &word);
    if (fallback == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Received in default queue instead.\n");
        return DORV_PACKET_NOT_RECEIVED;
    }
    return fallback;
}

STATUS_CODE RunFilteringTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                             _DORV_EVENT *stop, const TunnelKind &t)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    PacketBuffer tx[4], rx;
    if (!tx[0] || !tx[1] || !tx[2] || !tx[3] || !rx) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to allocate memory for received packets filters.\n");
        return kTunnelTestsAllocationFailed;
    }
    STATUS_CODE result = DorvConfigureFiltersForTunneledPackets(node, kFilterType, p);
    if (result != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "Failed to configure filters.\n");
        return result;
    }
    const u64 caller_format = p->PacketFormat;
    u32 lengths[4] = {};
    for (u32 i = 0; i < 4; i++) {
        SetKind(p, caller_format, t.kinds[i]);
        lengths[i] = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx[i].get());
    }
    p->PacketFormat = caller_format;
    result = StartLooped(node, p, settings, stop, kExitMask, false, true);
    VxlanTunnel tunnel;
    if (result == ZEL_SUCCESS)
        result = DorvConfigureFiltersForTunneledPackets(node, kFilterType, p);
    if (result == ZEL_SUCCESS && t.vxlan)
        result = AddVxlanPort(handle, &tunnel);
    if (result == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTunnelTestsLogMask, "%s", t.filtering_start_line);
        node->CurrentTestStatus = 1;
        const u32 tx_queue = ZelGetCurrentTxQueue(handle);
        const u64 packets = PacketsOf(p, kFilteringPackets);
        for (u32 j = 0; j < packets && result == ZEL_SUCCESS; j++)
            result = FilteringPacket(node, p, t, j, tx_queue, tx, lengths, rx.get(), stop);
    }
    DorvCleanUpFiltersForTunneledPackets(node, kFilterType, p);
    if (t.vxlan) {
        const STATUS_CODE deleted = DeleteVxlanTunnel(handle, &tunnel);
        if (deleted != ZEL_SUCCESS) {
            node->CurrentTestStatus = 0;
            return deleted;
        }
    }
    for (u32 queue = 0; queue < 2; queue++) {
        ZelReleaseReceiveResourcesPerQueue(handle, queue);
        ZelDisableRxQueue(handle, queue);
    }
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    ZelMaskedDebugPrint(kExitMask, t.filtering_exit_line, (int)result);
    node->CurrentTestStatus = 0;
    return result;
}

} // namespace

STATUS_CODE _DorvGenericTestVxlanOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                         _DORV_EVENT *stop)
{
    return RunOffloadTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kVxlan);
}

STATUS_CODE _DorvGenericTestNvgreOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                         _DORV_EVENT *stop)
{
    return RunOffloadTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kNvgre);
}

STATUS_CODE _DorvGenericTestVxlanFiltering(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                           _DORV_EVENT *stop)
{
    return RunFilteringTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kVxlan);
}

STATUS_CODE _DorvGenericTestNvgreFiltering(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                           _DORV_EVENT *stop)
{
    return RunFilteringTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kNvgre);
}
