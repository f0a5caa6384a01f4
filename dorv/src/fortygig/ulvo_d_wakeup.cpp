// The 40-gigabit family's wake-up filter test: one TCP packet over IPv4 and
// PTPv2 in Ethernet II, looped back with the wake-up filters set, must leave
// the magic/multicast/broadcast event (status bit 1); the link is put back
// without loopback and the adapter stopped on every exit.
#include <cstring>

#include "dorv_filter_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorv_packet.h"
#include "ulvo_d.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

using dorv::traffic::PacketBuffer;

namespace {

constexpr u32 kUlvoDWakeupTestMask = 0x100000;
constexpr u32 kUlvoDWakeupErrorMask = 0x900000;
constexpr STATUS_CODE kUlvoDWakeupBuffersFailed = 0xC86A2013u, kWakeUpFailed = 0xC86B8020u;
constexpr u32 kWakeUpFilters = 0x000F00FF, kWakeUpEvent = 0x2;
constexpr u64 kWakeUpFormat = 0xFFFFFFFFFF37000Eull;

STATUS_CODE SendAndCheck(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    if (!_DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus))
        return DORV_NO_LINK;
    ZelDelayMilliseconds(400);
    p->PacketFormat = kWakeUpFormat;
    DorvClearProtocolInfo(node);
    for (u32 kind : {DORV_HDR_TCP, DORV_HDR_IPV4, DORV_HDR_PTPV2, DORV_HDR_ETHII})
        DorvAddProtocol(node, kind);
    const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, tx);
    STATUS_CODE status = ZelSetWakeUpFilters(handle, kWakeUpFilters);
    if (status == ZEL_SUCCESS)
        status = ZelClearWakeUpStatus(handle);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(100);
    status = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDWakeupErrorMask, "DorvTestWakeUpFilters: Error, packet did not transmit.\n");
        return status;
    }
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word);
    if (status == DORV_PACKET_NOT_RECEIVED)
        ZelMaskedDebugPrint(kUlvoDWakeupErrorMask, "DorvTestWakeUpFilters: Packet was not received.\n");
    else if (status == DORV_VALIDATION_FAILED)
        ZelMaskedDebugPrint(kUlvoDWakeupErrorMask, "DorvTestWakeUpFilters: Packet validation error.\n");
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kUlvoDWakeupTestMask, "DorvTestWakeUpFilters: Test successfully received packet.\n");
    // A status that cannot be read says nothing about the filters: its
    // failure is the answer.
    u32 events = 0;
    status = ZelGetWakeUpStatus(handle, &events);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(events & kWakeUpEvent)) {
        ZelMaskedDebugPrint(kUlvoDWakeupErrorMask, "DorvTestWakeUpFilters: Error, filter check fail for MAG / MC / BC.\n");
        return kWakeUpFailed;
    }
    ZelMaskedDebugPrint(kUlvoDWakeupTestMask, "DorvTestWakeUpFilters: Filter check for MAG / MC / BC passed!\n");
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvUlvoTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                       _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kUlvoDWakeupTestMask, "Running Ulvo Wake Up Filters Test\n");
    LINK_SETTINGS defaults = {};
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    if (!settings) {
        _DorvUlvoGetDefaultLinkSettings(node, &defaults);
        defaults.LoopbackMode = node->PreferredLoopbackMode;
        settings = &defaults;
    }
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    STATUS_CODE result = kUlvoDWakeupBuffersFailed;
    {
        PacketBuffer tx, rx;
        if (tx && rx)
            result = SendAndCheck(node, p, tx.get(), rx.get(), stop);
    }
    LINK_SETTINGS back = *settings;
    back.LoopbackMode = 0;
    ZelResetLink(handle, &back, nullptr);
    ZelStopAdapter(handle);
    return result;
}
