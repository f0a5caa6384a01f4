// The wake-up filter test (magic, directed, multicast and broadcast wake-up
// events of looped-back packets) and the passive spanning-tree detector
// (a BPDU to the bridge group address on the wire).
#include <cstring>

#include "dorv_filter_tests.h"
#include "dorv_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kWakeupTestsLogMask = 0x800000;
constexpr u32 kWakeUpBuffersFailed = 0xC86A2013u;
constexpr u32 kWakeUpFailed = 0xC86B8020u;
constexpr u32 kWakeupTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kDetectorStartFailed = 0xC86B600Cu;
constexpr u32 kWakeUpFilters = 0xF00FF;
constexpr u32 kMagic = 0x02, kDirected = 0x04, kMulticast = 0x08, kWakeupTestsBroadcast = 0x10;
constexpr u32 kDefaultWatchMs = 90000;
constexpr u32 kBpduBufferBytes = 2048;
const u8 kBridgeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};

struct WakeUpPhase {
    u32 format;
    bool directed;
    bool magic; // the packet carries the magic pattern
    u32 allowed; // the status bits the packet may cause, at least one of them
    const char *fail_line;
    const char *pass_line;
};

constexpr WakeUpPhase kPhases[3] = {
    {0xFF37000Eu, false, true, kMagic | kMulticast | kWakeupTestsBroadcast,
     "DorvTestWakeUpFilters: Error, filter check fail for MAG / MC / BC.\n",
     "DorvTestWakeUpFilters: Filter check for MAG / MC / BC passed!\n"},
    {0xFF37000Eu, true, true, kMagic | kDirected, "DorvTestWakeUpFilters: Error, filter check fail for MAG / EX.\n",
     "DorvTestWakeUpFilters: Filter check for MAG / EX passed!\n"},
    {0xFF370001u, false, false, kMulticast | kWakeupTestsBroadcast, "DorvTestWakeUpFilters: Error, filter check fail for BC / MC.\n",
     "DorvTestWakeUpFilters: Filter check for BC / MC passed!\n"},
};

// TCP over IPv4 over a PTPv2 header in Ethernet II, built into one packet.
u32 BuildWakeUpPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const WakeUpPhase &phase, u8 *buffer)
{
    const u64 format = p->PacketFormat;
    p->PacketFormat = (format & ~0xFFFFFFFFull) | phase.format;
    DorvClearProtocolInfo(node);
    DorvAddProtocol(node, DORV_HDR_TCP);
    DorvAddProtocol(node, DORV_HDR_IPV4);
    DorvAddProtocol(node, DORV_HDR_PTPV2);
    _DORV_PROTOCOL_INFO *ethernet = DorvAddProtocol(node, DORV_HDR_ETHII);
    if (ethernet && phase.directed)
        std::memcpy(ethernet->Header, node->PermanentNetAddress, 6);
    const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, buffer);
    p->PacketFormat = format;
    return length;
}

// `seen` gathers the status bits of the phases run before.
STATUS_CODE WakeUpPhaseRun(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const WakeUpPhase &phase, u8 *tx, u8 *rx,
                           _DORV_EVENT *stop, u32 *seen)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE status = ZelSetWakeUpFilters(handle, kWakeUpFilters);
    if (status == ZEL_SUCCESS)
        status = ZelClearWakeUpStatus(handle);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 length = BuildWakeUpPacket(node, p, phase, tx);
    status = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kWakeupTestsLogMask, "DorvTestWakeUpFilters: Error, packet did not transmit.\n");
        return status;
    }
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word);
    if (status == DORV_PACKET_NOT_RECEIVED)
        ZelMaskedDebugPrint(kWakeupTestsLogMask, "DorvTestWakeUpFilters: Packet was not received.\n");
    else if (status == DORV_VALIDATION_FAILED)
        ZelMaskedDebugPrint(kWakeupTestsLogMask, "DorvTestWakeUpFilters: Packet validation error.\n");
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kWakeupTestsLogMask, "DorvTestWakeUpFilters: Test successfully received packet.\n");
    u32 events = 0;
    status = ZelGetWakeUpStatus(handle, &events);
    if (status != ZEL_SUCCESS)
        return status;
    // A phase also fails when the status shows no event where one is owed:
    // a wake-up logic that saw nothing has not passed. A magic packet owes
    // its event on every port; the plain packet owes a multicast or
    // broadcast event only on a port that has reported those kinds before
    // (a port whose status has no such bits, as on the 100-gigabit family,
    // reports only the magic packet and link changes).
    const bool owed = phase.magic || (*seen & phase.allowed) != 0;
    *seen |= events;
    if ((events & ~phase.allowed) != 0 || (owed && (events & phase.allowed) == 0)) {
        ZelMaskedDebugPrint(kWakeupTestsLogMask, "%s", phase.fail_line);
        return kWakeUpFailed;
    }
    ZelMaskedDebugPrint(kWakeupTestsLogMask, "%s", phase.pass_line);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvGenericTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                          _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    ZelMaskedDebugPrint(kWakeupTestsLogMask, "Running Wake Up Filters Test\n");
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    STATUS_CODE result = ZEL_SUCCESS;
    {
        PacketBuffer tx, rx;
        if (!tx || !rx)
            result = kWakeUpBuffersFailed;
        u32 seen = 0;
        for (u32 k = 0; k < 3 && result == ZEL_SUCCESS; k++)
            result = WakeUpPhaseRun(node, p, kPhases[k], tx.get(), rx.get(), stop, &seen);
    }
    ZelStopAdapter(handle);
    return result;
}

STATUS_CODE _DorvTestForSpanningTree(_ADAPTER_NODE *node, u32 timeout_ms, u8 *found, _DORV_EVENT *stop)
{
    if (!node || !found || !stop)
        return ZEL_INVALID_PARAMETER;
    dorv::StoreStopWord(stop, 0);
    *found = 0;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kBpduBufferBytes));
    if (!buffer)
        return kWakeupTestsAllocationFailed;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE result = ZEL_SUCCESS;
    if (ZelResetAdapter(handle) != ZEL_SUCCESS || ZelSetReceiveUnit(handle, 1) != ZEL_SUCCESS) {
        result = kDetectorStartFailed;
    } else {
        const u64 per_ms = ZelGetTimeStampsPerMillisecond();
        const u64 watch = timeout_ms ? timeout_ms : kDefaultWatchMs;
        const u64 start = ZelGetTimeStamp();
        while (!dorv::StopRequested(stop) && (per_ms == 0 || (ZelGetTimeStamp() - start) / per_ms < watch)) {
            u32 size = kBpduBufferBytes;
            s32 word = 0;
            if (ZelReceiveData(handle, buffer, &size, &word) == ZEL_SUCCESS && size >= 6 &&
                std::memcmp(buffer, kBridgeGroup, 6) == 0) {
                *found = 1;
                break;
            }
            ZelDelayMilliseconds(1);
        }
    }
    ZelFreeMemory(buffer);
    return result;
}

STATUS_CODE DorvTestForSpanningTree(_ADAPTER_NODE *node, u32 timeout_ms, u8 *found, _DORV_EVENT *stop)
{
    return _DorvTestForSpanningTree(node, timeout_ms, found, stop);
}
