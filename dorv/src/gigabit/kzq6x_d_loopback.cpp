// The gigabit family's loopback engine and loopback tests: lock-step rounds
// with restarts after a lost packet, the MAC, PHY and transceiver loopback
// tests on it, and the preconfigured tests with their packet-buffer passes,
// the segmentation-offload pass and the integrated-LAN variant.
#include <algorithm>

#include "access_slot_calls.h"
#include "dorv_internal.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq6xDLoopbackTestMask = 0x100000;
constexpr u32 kKzq6xDLoopbackErrorMask = 0x900000;
constexpr u32 kStatisticsBytes = 672;
constexpr u32 kRctl = 0x0100;
constexpr u32 kPba = 0x1000;
constexpr u32 kTsoOffload = 0x2000;

u32 Kzq6xDLoopbackCodeOf(_ADAPTER_NODE *node)
{
    return _DorvKzq6xMacType(node);
}

// Steps 3 of the engine: the queue and the packet shape the caller gets.
void ForceQueueAndShape(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p)
{
    p->TxQueueNumber = 0xFFFFFFFF;
    const u32 code = Kzq6xDLoopbackCodeOf(node);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    if ((code == 68 || code == 69) && adapter && adapter->RevisionId == 0) {
        p->TxQueueNumber = 0;
        p->GenerateRandomPacketSize = 0;
        p->GenerateRandomPacketData = 0;
        p->ConfirmEveryTransmit = 0;
        p->PacketSize = 1024;
        p->BytesPerTransmit = 2048;
    }
}

// The answer after a lost packet: true to go on with another round.
bool RecoverFromLostPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                           _DORV_EVENT *stop, u32 &k, u32 retry_limit, u32 round_limit)
{
    if (dorv::StopRequested(stop))
        return false;
    if (p->ContinueOnMissingPacket == 0 && k > p->DiagTestMaxMissingPackets)
        return false;
    if (p->StopOnHwStatError == 1) {
        const u32 errors = ZelGetHwStatFailures(node->AdapterHandle);
        ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Errors: %d\n", errors);
        if (errors > p->HwStatErrorThreshold) {
            ZelMaskedDebugPrint(kKzq6xDLoopbackErrorMask,
                                "_DorvKzq6xLoopback returning error due to HW errors (CRC or Alignment errors)\n");
            return false;
        }
    }
    k++;
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "_DorvKzq6xLoopback resetting and continuing. Packets Sent: %d\n",
                        (u32)node->DiagsStats.PacketsSent);
    // The restart sets the offload mode the parameters ask for; a pass that
    // runs with segmentation keeps it, so that the packet sent again and
    // the rest of the pass are segmented as the ones before.
    const u32 offload = ZelGetOffloadMode(node->AdapterHandle);
    _DorvStartAdapterForTest(node, p, settings, 1);
    if (ZelGetOffloadMode(node->AdapterHandle) != offload)
        ZelSetOffloadMode(node->AdapterHandle, offload);
    // The count goes back to the packets that came back whole, so that the
    // lost one is sent again. A segmented packet comes back as several
    // frames, each counted received: the count never goes past the packet
    // that was lost, or a run that segments would end early and pass on
    // the frames it never sent.
    const u64 sent = node->DiagsStats.PacketsSent;
    node->DiagsStats.PacketsSent = std::min<u64>(node->DiagsStats.PacketsReceived, sent ? sent - 1 : 0);
    if (k > retry_limit) {
        ZelMaskedDebugPrint(kKzq6xDLoopbackErrorMask, "_DorvKzq6xLoopback - too many times a packet was expected and not received.\n");
        return false;
    }
    return k < round_limit;
}

} // namespace

u32 _DorvKzq6xLoopbackRetryLimit(u64 packets_to_send)
{
    const u32 low = (u32)packets_to_send;
    return low > 19999 ? low / 5000 : 3;
}

u32 _DorvKzq6xLoopbackRoundLimit(u64 packets_to_send)
{
    const u64 rounds = packets_to_send / 5000;
    return (rounds == 0 || packets_to_send == DORV_NO_PACKET_LIMIT) ? 1 : (u32)rounds;
}

STATUS_CODE _DorvKzq6xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 retry_limit = _DorvKzq6xLoopbackRetryLimit(p->PacketsToSend);
    if (p->GenerateRandomPacketData == 1 || p->GenerateRandomPayloadData == 1)
        _DorvShuffleRandomTable(node, 0);
    ForceQueueAndShape(node, p);
    dorv::slot_calls::ReadAdapterMacAddress(handle, node->PermanentNetAddress);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, settings, &state);
    if (p->ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    if (state.LoopbackMode != settings->LoopbackMode) {
        ZelMaskedDebugPrint(kKzq6xDLoopbackErrorMask, "Failing loopbackmode because loopback state could not be established\n");
        ZelMaskedDebugPrint(kKzq6xDLoopbackErrorMask, "Asked for loopback mode %x got %x\n", settings->LoopbackMode,
                            state.LoopbackMode);
        return KZQ6X_LOOPBACK_MODE_NOT_SET;
    }
    const u32 round_limit = _DorvKzq6xLoopbackRoundLimit(p->PacketsToSend);
    const u32 code = Kzq6xDLoopbackCodeOf(node);
    _DorvKzq6xSetUnits(node, 1);
    u32 k = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    for (;;) {
        // A restart that brought the count to its end finishes with the lost
        // packet's status. The first round always runs: counters a caller
        // left over the count are no frames this run looped back.
        if (k > 0 && p->PacketsToSend != 0 && node->DiagsStats.PacketsSent >= p->PacketsToSend)
            break;
        // The receive control word is changed only as read: a word that could
        // not be read is not written back as the bits of 0.
        u32 rctl = 0;
        status = ZelReadMacRegister32(handle, kRctl, &rctl);
        if (status == ZEL_SUCCESS)
            status = ZelWriteMacRegister32(handle, kRctl, (rctl & ~0x8010u) | 0x4u);
        if (status != ZEL_SUCCESS)
            break;
        if (_DorvKzq6xPhyType(node) == 7)
            ZelDelayMilliseconds(2000);
        if (code == 53 || code == 54)
            p->StopOnDescWbError = 0;
        status = _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, data_length, data,
                                                            stop);
        if (status != DORV_PACKET_NOT_RECEIVED)
            break;
        if (!RecoverFromLostPacket(node, p, settings, stop, k, retry_limit, round_limit))
            break;
    }
    ZelDelayMilliseconds(5);
    _DorvKzq6xSetUnits(node, 0);
    if (node->HardwareStats)
        ZelGetAdapterStatistics(handle, node->HardwareStats, kStatisticsBytes);
    if (status != ZEL_SUCCESS)
        return status;
    if (node->DiagsStats.PacketsSent == 0) {
        ZelMaskedDebugPrint(kKzq6xDLoopbackErrorMask, "_DorvKzq6xLoopback: Zero packets sent\n");
        return KZQ6X_ZERO_PACKETS_SENT;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                   u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelClearAdapterStatistics(handle);
    ZelStartAdapter(handle);
    LINK_SETTINGS local = {};
    local.Size = sizeof(local);
    if (settings)
        local = *settings;
    else
        ZelGetLinkSettings(handle, &local);
    local.LoopbackMode = mode;
    const STATUS_CODE status = _DorvKzq6xLoopback(node, p, &local, data_length, data, stop);
    local.LoopbackMode = 0;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, &local, &state);
    ZelStopAdapter(handle);
    return status;
}

DORV_LOOPBACK_IN_MODE(_DorvKzq6xTestMacLoopback, _DorvKzq6xTestLoopback, 1)
DORV_LOOPBACK_IN_MODE(_DorvKzq6xTestPhyLoopback, _DorvKzq6xTestLoopback, 2)
DORV_LOOPBACK_IN_MODE(_DorvKzq6xTestTransceiverLoopback, _DorvKzq6xTestLoopback, 3)

// ---- Preconfigured tests ----

_DORV_TXRX_PARAMETERS _DorvKzq6xPreconfiguredParameters(_ADAPTER_NODE *node, u8 integrated)
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = (node && _DorvKzq6xIsSpecialDevice(node)) ? 500 : 50000;
    p.PacketSize = 1008;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = integrated ? 1024 : 4096;
    p.HwStatErrorThreshold = 1;
    p.DiagTestMaxMissingPackets = 10;
    p.PacketFormat = 0xFFFFFFFFFF020001ull;
    p.PacketVerifyPercentage = 100;
    p.ClearStatsCounts = 1;
    p.StopOnDescWbError = 1;
    p.ConfirmEveryTransmit = 1;
    p.GenerateRandomPacketData = 1;
    p.GenerateRandomPayloadData = 1;
    p.GenerateRandomPacketSize = 1;
    p.StopOnHwStatError = 1;
    p.VerifyReceiveData = 1;
    return p;
}

void _DorvKzq6xSetPba(_ADAPTER_NODE *node, u8 max)
{
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, max == 1 ? "Setting PBA to max for RX\n" : "Setting PBA to min for RX\n");
    _ZelKzq6xPartitionFifo(node->AdapterHandle, max == 1 ? 2 : 1);
}

namespace {

using PublicLoopback = STATUS_CODE (*)(_ADAPTER_NODE *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *,
                                       _DORV_TXRX_PARAMETERS);

// The segmentation-offload pass: offload mode 0x2000 over a reset adapter
// with the segmentation packet format; the mode is restored afterwards.
STATUS_CODE RunTsoPass(_ADAPTER_NODE *node, PublicLoopback test, _DORV_TXRX_PARAMETERS p, bool advanced,
                       _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 saved = ZelGetOffloadMode(handle);
    ZelResetAdapter(handle);
    ZelSetOffloadMode(handle, kTsoOffload);
    if (advanced)
        ZelSetTxDescriptorType(handle, 1);
    p.DontResetAdapter = 1;
    p.PacketFormat = 0xFFFFFFFFFF060001ull;
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Running Loopback with TSO enabled\n");
    const STATUS_CODE status = test(node, nullptr, 0, nullptr, stop, p);
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Loopback function returned %08x\n", status);
    ZelSetOffloadMode(handle, saved);
    return status;
}

bool TsoCapable(_ADAPTER_NODE *node)
{
    return (ZelGetOffloadCapabilities(node->AdapterHandle) & kTsoOffload) != 0;
}

// Step 3: the public test the preconfigured run uses.
PublicLoopback ChooseTest(_ADAPTER_NODE *node, u8 phy_flag)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (Kzq6xDLoopbackCodeOf(node) >= 64) {
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelGetLinkState(handle, &state);
        if (ZelGetLinkMode(handle) == _ZelMakeLinkMode(LINK_MODE_SGMII, LINK_MODE_NAME_SGMII) &&
            state.MediaType != 0) {
            ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "PHY loopback not supported - forcing MAC loopback");
            return DorvTestMacLoopback;
        }
        if (!state.LinkEstablished && state.MediaType == 3) {
            ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Link not found - forcing MAC loopback");
            return DorvTestMacLoopback;
        }
    }
    return _DorvLoopbackForPhyFlag(node, phy_flag);
}

} // namespace

STATUS_CODE _DorvWkhPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                     _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "_DorvWkhPerformPreconfiguredLoopbackTest\n");
    const _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(node, 1);
    const PublicLoopback test = phy_flag == 1 ? DorvTestPhyLoopback : DorvTestMacLoopback;
    if (extended == 1 && TsoCapable(node))
        return RunTsoPass(node, test, p, true, stop);
    const STATUS_CODE status = test(node, nullptr, 0, nullptr, stop, p);
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Loopback function returned %08x\n", status);
    return status;
}

STATUS_CODE _DorvKzq6xPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                       _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 code = Kzq6xDLoopbackCodeOf(node);
    if (code >= 53 && code <= 58)
        return _DorvWkhPerformPreconfiguredLoopbackTest(node, phy_flag, extended, stop);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "_DorvKzq6xPerformPreconfiguredLoopbackTest\n");
    const _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(node, 0);
    const PublicLoopback test = ChooseTest(node, phy_flag);
    // A packet-buffer split that could not be read has nothing to be put
    // back from: the passes that change it do not run.
    u32 saved_pba = 0;
    if (code < 62)
        if (const STATUS_CODE read = ZelReadMacRegister32(handle, kPba, &saved_pba); read != ZEL_SUCCESS)
            return read;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 pass = code < 11 ? 1 : 0; pass < 2; pass++) {
        if (code >= 11)
            _DorvKzq6xSetPba(node, (u8)pass);
        if (pass == 1 && extended == 1 && TsoCapable(node)) {
            result = RunTsoPass(node, test, p, code > 19, stop);
        } else {
            result = test(node, nullptr, 0, nullptr, stop, p);
            ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Loopback function returned %08x\n", result);
        }
        if (pass == 0 && result != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Not running second pass because first pass failed 0x%08x - %s\n", result,
                                ZelGetStatusCodeDescription(result));
            break;
        }
    }
    if (result != ZEL_SUCCESS || extended != 1 || code < 52)
        ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "VMDq test not supported\n");
    ZelMaskedDebugPrint(kKzq6xDLoopbackTestMask, "Restoring original PBA value of 0x%08x\n", saved_pba);
    if (code < 62) {
        // A split that cannot be read back is written over with the saved
        // one; a test that passed fails when the split is not put back.
        u32 now = 0;
        STATUS_CODE restored = ZelReadMacRegister32(handle, kPba, &now);
        if (restored != ZEL_SUCCESS || now != saved_pba) {
            const STATUS_CODE written = ZelWriteMacRegister32(handle, kPba, saved_pba);
            if (restored == ZEL_SUCCESS)
                restored = written;
        }
        if (result == ZEL_SUCCESS)
            result = restored;
    }
    return result;
}

STATUS_CODE _DorvKzq6xPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return _DorvKzq6xPerformPreconfiguredLoopbackTest(node, phy_flag, 0, stop);
}

STATUS_CODE _DorvKzq6xPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return _DorvKzq6xPerformPreconfiguredLoopbackTest(node, phy_flag, 1, stop);
}
