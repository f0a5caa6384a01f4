// The 40-gigabit family's loopback loop and loopback tests: lock-step runs
// of 5000 packets with adapter restarts after a lost packet, the loopback
// test in a mode with its five mode wrappers, and the preconfigured tests.
#include "access_slot_calls.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "kzq6x_d.h"
#include "ulvo_d.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kUlvoDLoopbackEntryMask = 0x10000;
constexpr u32 kUlvoDLoopbackTestMask = 0x100000;
constexpr u32 kUlvoDLoopbackErrorMask = 0x900000;
constexpr u64 kPacketsPerRun = 5000;

void UnitsOff(ADAPTER_HANDLE handle)
{
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
}

// After a lost packet: true to stop the loop.
bool UlvoDLoopbackGiveUp(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop, u64 sent_at_restart, u32 &j,
            u32 retry_limit)
{
    if (dorv::StopRequested(stop) || node->DiagsStats.PacketsSent - sent_at_restart <= 1)
        return true;
    if (j > retry_limit && !p->ContinueOnMissingPacket)
        return true;
    if (p->StopOnHwStatError) {
        const u32 errors = ZelGetHwStatFailures(node->AdapterHandle);
        ZelMaskedDebugPrint(kUlvoDLoopbackTestMask, "Errors: %d\n", errors);
        if (errors > p->HwStatErrorThreshold) {
            ZelMaskedDebugPrint(kUlvoDLoopbackErrorMask, "  Returning error due to HW errors (CRC or Alignment errors)\n");
            return true;
        }
    }
    j++;
    if (j > retry_limit) {
        ZelMaskedDebugPrint(kUlvoDLoopbackErrorMask, "  Too many times a packet was expected and not received.\n");
        return true;
    }
    return false;
}

} // namespace

u32 _DorvUlvoLoopbackRetryLimit(u64 packets_to_send)
{
    const u32 low = (u32)packets_to_send;
    return low < 20000 ? 3 : (u32)(packets_to_send / kPacketsPerRun);
}

STATUS_CODE _DorvUlvoLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                              u16 packet_type, u8 *packet_data, _DORV_EVENT *stop)
{
    const ULVO_LOOP_STYLE style = {nullptr, 0, __func__};
    return _DorvUlvoLoopbackStyled(node, p, settings, packet_type, packet_data, stop, &style);
}

STATUS_CODE _DorvUlvoLoopbackStyled(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                    u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, const ULVO_LOOP_STYLE *style)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 retry_limit = _DorvUlvoLoopbackRetryLimit(p->PacketsToSend);
    ZelMaskedDebugPrint(kUlvoDLoopbackEntryMask, "Entering %s\n", style->Name ? style->Name : "_DorvUlvoLoopback");
    dorv::slot_calls::ReadAdapterMacAddress(handle, node->PermanentNetAddress);
    p->AcceptBroadcastPackets = 1;
    p->ContinueOnMissingPacket = 0;
    p->PacketsToSend = kPacketsPerRun;
    if (settings->LoopbackMode == 6)
        p->IgnoreLinkStatus = 1;
    _DorvStartAdapterForTest(node, p, settings, 1);
    u8 *destination = style->Destination ? style->Destination : node->PermanentNetAddress;
    u64 sent_at_restart = node->DiagsStats.PacketsSent;
    u32 j = 0;
    for (;;) {
        const STATUS_CODE status =
            _DorvGenericTestTransmitAndReceiveLockStep(node, p, destination, packet_type, packet_data, stop);
        if (status != DORV_PACKET_NOT_RECEIVED) {
            UnitsOff(handle);
            if (status == ZEL_SUCCESS && node->DiagsStats.PacketsSent == 0) {
                ZelMaskedDebugPrint(kUlvoDLoopbackErrorMask, "  Zero packets sent\n");
                return ULVO_ZERO_PACKETS_SENT;
            }
            return status;
        }
        if (UlvoDLoopbackGiveUp(node, p, stop, sent_at_restart, j, retry_limit))
            break;
        ZelMaskedDebugPrint(kUlvoDLoopbackTestMask, "  Resetting and continuing. Packets Sent: %d\n",
                            (u32)node->DiagsStats.PacketsSent);
        _DorvStartAdapterForTest(node, p, settings, 1);
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelGetLinkState(handle, &state);
        if (style->SentFromReceived || p->BytesPerTransmit != 0)
            node->DiagsStats.PacketsSent = node->DiagsStats.PacketsReceived;
        else if (node->DiagsStats.PacketsSent != 0)
            node->DiagsStats.PacketsSent--;
        sent_at_restart = node->DiagsStats.PacketsSent;
        if (node->DiagsStats.PacketsSent >= p->PacketsToSend)
            break;
    }
    UnitsOff(handle);
    return DORV_PACKET_NOT_RECEIVED;
}

STATUS_CODE _DorvUlvoTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                  u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDLoopbackEntryMask, "Entering %s\n", __func__);
    return _DorvRunLoopbackInMode(_DorvUlvoLoopback, node, p, settings, packet_type, packet_data, stop, mode);
}

DORV_LOOPBACK_IN_MODE(_DorvUlvoTestMacLoopback, _DorvUlvoTestLoopback, 1)
DORV_LOOPBACK_IN_MODE(_DorvUlvoTestPhyLoopback, _DorvUlvoTestLoopback, 2)
// The transceiver test runs the PHY mode: the family has no transceiver mode.
DORV_LOOPBACK_IN_MODE(_DorvUlvoTestTransceiverLoopback, _DorvUlvoTestLoopback, 2)
DORV_LOOPBACK_IN_MODE(_DorvUlvoTestVsiLoopback, _DorvUlvoTestLoopback, 6)
DORV_LOOPBACK_IN_MODE(_DorvUlvoTestPcsPhyLoopback, _DorvUlvoTestLoopback, 7)

namespace {

STATUS_CODE UlvoDLoopbackRunPreconfigured(_ADAPTER_NODE *node, u8 use_phy, _DORV_EVENT *stop)
{
    // The same fixed record as the gigabit family's discrete ports.
    const _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(nullptr, 0);
    if (use_phy == 1) {
        ZelMaskedDebugPrint(kUlvoDLoopbackTestMask, "Running PHY loopback\n");
        return DorvTestPhyLoopback(node, nullptr, 0, nullptr, stop, p);
    }
    ZelMaskedDebugPrint(kUlvoDLoopbackTestMask, "Running MAC loopback\n");
    return DorvTestMacLoopback(node, nullptr, 0, nullptr, stop, p);
}

} // namespace

STATUS_CODE _DorvUlvoPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, u8 tso, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDLoopbackEntryMask, "Entering %s\n", __func__);
    return _DorvRunPreconfiguredLoopback(node, use_phy, tso, stop, UlvoDLoopbackRunPreconfigured);
}

STATUS_CODE _DorvUlvoPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, _DORV_EVENT *stop)
{
    return _DorvUlvoPerformPreconfiguredLoopbackTest(node, use_phy, 0, stop);
}

STATUS_CODE _DorvUlvoPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, _DORV_EVENT *stop)
{
    return _DorvUlvoPerformPreconfiguredLoopbackTest(node, use_phy, 1, stop);
}
