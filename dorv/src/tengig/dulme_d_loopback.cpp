// The 10-gigabit family's loopback engine (lock-step rounds that restart the
// adapter after a lost packet while the rounds make progress), the MAC, PHY
// and transceiver loopback tests on it, and the preconfigured loopback tests.
#include "access_slot_calls.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kTestMask = 0x100000;
constexpr u32 kErrorMask = 0x900000;
constexpr u16 kLowPower = 0x0800; // PHY control (device 1, register 0) bit 11
constexpr u32 kEmbeddedAMac = 0x30006;

bool NoLimit(u32 count)
{
    return count == 0 || count == 0xFFFFFFFFu;
}

// Takes the PHY of the 10GBASE-T parts out of low-power mode.
void WakePhy(_ADAPTER_NODE *node)
{
    const u32 phy = _DorvDulmePhyType(node);
    if (phy != 2 && phy != 3)
        return;
    u16 control = 0;
    ZelReadPhyRegister16Ex(node->AdapterHandle, 1, 0, &control);
    ZelWritePhyRegister16Ex(node->AdapterHandle, 1, 0, control & ~kLowPower);
}

// After a round that lost a packet: true to restart the adapter and go on.
bool WorthRestarting(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop, u64 previous)
{
    if (dorv::StopRequested(stop) || node->DiagsStats.PacketsSent <= previous + 1)
        return false;
    if (p->StopOnHwStatError == 1) {
        const u32 errors = ZelGetHwStatFailures(node->AdapterHandle);
        ZelMaskedDebugPrint(kTestMask, "Errors: %d\n", errors);
        if (errors > p->HwStatErrorThreshold) {
            ZelMaskedDebugPrint(kErrorMask,
                                "_DorvDulmeLoopback returning error due to HW errors (CRC or Alignment errors)\n");
            return false;
        }
    }
    return true;
}

} // namespace

u32 _DorvDulmeLoopbackRestartLimit(u64 packets_to_send)
{
    const u32 low = (u32)packets_to_send;
    return low < 20000 ? 3 : low / 5000;
}

STATUS_CODE _DorvDulmeLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 limit = _DorvDulmeLoopbackRestartLimit(p->PacketsToSend);
    const u32 to_send = (u32)p->PacketsToSend;
    dorv::slot_calls::ReadAdapterMacAddress(handle, node->PermanentNetAddress);
    WakePhy(node);
    _DorvStartAdapterForTest(node, p, settings, 1);
    if (p->ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    if (state.LoopbackMode != settings->LoopbackMode) {
        ZelMaskedDebugPrint(kErrorMask, "Failing loopbackmode because loopback state could not be established\n");
        return DULME_LOOPBACK_MODE_NOT_SET;
    }
    if (_DorvDulmeMacType(node) == kEmbeddedAMac && (state.LoopbackMode == 2 || state.LoopbackMode == 3)) {
        _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
        const u32 phy = _DorvDulmePhyType(node);
        if (phy == 8 || phy == 28)
            ZelDelayMilliseconds(5000);
    }
    u64 previous = node->DiagsStats.PacketsSent;
    u32 restarts = 0;
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    for (;;) {
        // The family's lock-step operation (the filler installs the
        // library's generic one).
        const STATUS_CODE round = DORV_CALL_SLOT(node, TestTransmitAndReceiveLockStep, p, node->PermanentNetAddress,
                                                 data_length, data, stop);
        if (round != DORV_PACKET_NOT_RECEIVED) {
            status = round;
            if (round == ZEL_SUCCESS && node->DiagsStats.PacketsSent == 0) {
                ZelMaskedDebugPrint(kErrorMask, "_DorvDulmeLoopback: Zero packets sent\n");
                status = DULME_ZERO_PACKETS_SENT;
            }
            break;
        }
        if (!WorthRestarting(node, p, stop, previous))
            break;
        ZelMaskedDebugPrint(kTestMask, "_DorvDulmeLoopback resetting and continuing. Packets Sent: %d\n",
                            (u32)node->DiagsStats.PacketsSent);
        _DorvStartAdapterForTest(node, p, settings, 1);
        node->DiagsStats.PacketsSent = node->DiagsStats.PacketsReceived;
        if (++restarts > limit) {
            ZelMaskedDebugPrint(kErrorMask,
                                "_DorvDulmeLoopback - too many times a packet was expected and not received.\n");
            break;
        }
        previous = node->DiagsStats.PacketsSent;
        if (!NoLimit(to_send) && node->DiagsStats.PacketsSent >= to_send)
            break;
    }
    ZelDelayMilliseconds(5);
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    if (node->HardwareStats)
        ZelGetAdapterStatistics(handle, node->HardwareStats, DULME_STATS_BYTES);
    return status;
}

STATUS_CODE _DorvDulmeTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                   u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode)
{
    return _DorvRunLoopbackInMode(_DorvDulmeLoopback, node, p, settings, data_length, data, stop, mode);
}

DORV_LOOPBACK_IN_MODE(_DorvDulmeTestMacLoopback, _DorvDulmeTestLoopback, 1)
DORV_LOOPBACK_IN_MODE(_DorvDulmeTestPhyLoopback, _DorvDulmeTestLoopback, 2)
DORV_LOOPBACK_IN_MODE(_DorvDulmeTestTransceiverLoopback, _DorvDulmeTestLoopback, 3)

namespace {

// The library's preconfigured record with this family's sizes and its limit
// of missing packets.
_DORV_TXRX_PARAMETERS PreconfiguredParameters()
{
    _DORV_TXRX_PARAMETERS p = _DorvDefaultLoopbackParameters();
    p.DiagTestMaxMissingPackets = 10;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 4096;
    p.ContinueOnMissingPacket = 0;
    return p;
}

STATUS_CODE RunPreconfigured(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return _DorvLoopbackForPhyFlag(node, phy_flag)(node, nullptr, 0, nullptr, stop, PreconfiguredParameters());
}

} // namespace

STATUS_CODE _DorvDulmePerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                       _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTestMask, "_DorvDulmePreconfiguredLoopbackTest\n");
    return _DorvRunPreconfiguredLoopback(node, phy_flag, extended, stop, RunPreconfigured);
}

STATUS_CODE _DorvDulmePreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return _DorvDulmePerformPreconfiguredLoopbackTest(node, phy_flag, 0, stop);
}

STATUS_CODE _DorvDulmePreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return _DorvDulmePerformPreconfiguredLoopbackTest(node, phy_flag, 1, stop);
}
