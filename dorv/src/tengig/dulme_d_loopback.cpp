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

constexpr u32 kDulmeDLoopbackTestMask = 0x100000;
constexpr u32 kDulmeDLoopbackErrorMask = 0x900000;
constexpr u16 kLowPower = 0x0800; // PHY control (device 1, register 0) bit 11
constexpr u32 kEmbeddedAMac = 0x30006;

constexpr DORV_RESTART_LINES kLines = {
    "_DorvDulmeLoopback: Zero packets sent\n",
    "_DorvDulmeLoopback returning error due to HW errors (CRC or Alignment errors)\n",
    "_DorvDulmeLoopback resetting and continuing. Packets Sent: %d\n",
    "_DorvDulmeLoopback - too many times a packet was expected and not received.\n",
};

// Takes the PHY of the 10GBASE-T parts out of low-power mode. A control
// word that could not be read is left alone rather than written from 0; a
// PHY left asleep shows in the frames.
void WakePhy(_ADAPTER_NODE *node)
{
    const u32 phy = _DorvDulmePhyType(node);
    if (phy != 2 && phy != 3)
        return;
    u16 control = 0;
    if (ZelReadPhyRegister16Ex(node->AdapterHandle, 1, 0, &control) != ZEL_SUCCESS)
        return;
    ZelWritePhyRegister16Ex(node->AdapterHandle, 1, 0, control & ~kLowPower);
}

} // namespace

u32 _DorvDulmeLoopbackRestartLimit(u64 packets_to_send)
{
    return _DorvLoopbackRestartLimit(packets_to_send);
}

STATUS_CODE _DorvDulmeLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    dorv::slot_calls::ReadAdapterMacAddress(handle, node->PermanentNetAddress);
    WakePhy(node);
    _DorvStartAdapterForTest(node, p, settings, 1);
    if (p->ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    if (state.LoopbackMode != settings->LoopbackMode) {
        ZelMaskedDebugPrint(kDulmeDLoopbackErrorMask, "Failing loopbackmode because loopback state could not be established\n");
        return DULME_LOOPBACK_MODE_NOT_SET;
    }
    if (_DorvDulmeMacType(node) == kEmbeddedAMac && (state.LoopbackMode == 2 || state.LoopbackMode == 3)) {
        _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
        const u32 phy = _DorvDulmePhyType(node);
        if (phy == 8 || phy == 28)
            ZelDelayMilliseconds(5000);
    }
    const STATUS_CODE status =
        _DorvRunRestartingLockStep(node, p, settings, node->PermanentNetAddress, data_length, data, stop, kLines);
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

_DORV_TXRX_PARAMETERS _DorvDulmePreconfiguredParameters()
{
    _DORV_TXRX_PARAMETERS p = _DorvDefaultLoopbackParameters();
    p.DiagTestMaxMissingPackets = 10;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 4096;
    p.ContinueOnMissingPacket = 0;
    return p;
}

namespace {

STATUS_CODE RunPreconfigured(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    const DorvPublicLoopback loopback = _DorvLoopbackForPhyFlag(node, phy_flag);
    return loopback(node, nullptr, 0, nullptr, stop, _DorvDulmePreconfiguredParameters());
}

} // namespace

STATUS_CODE _DorvDulmePerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                       _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kDulmeDLoopbackTestMask, "_DorvDulmePreconfiguredLoopbackTest\n");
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
