// The switch host interface family's loopback loop and its loopback tests:
// lock-step cycles with adapter restarts after a lost packet, the test in a
// mode and the switch (WPC) loopback, the preconfigured test through the
// public loopback test, the push-mode switch loopback and the IPv4 checksum
// receive check.
#include <cstring>

#include "access_slot_calls.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "pn40r_d.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module6/pn40r_txrx.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kPn40rDLoopbackEntryMask = 0x110000;
constexpr u32 kPn40rDLoopbackTestMask = 0x100000;
constexpr u32 kPn40rDLoopbackErrorMask = 0x900000;
constexpr u64 kPacketsPerRetry = 5000;

// The loop's finish: the units off, the statistics refreshed, and a run
// that passed without a packet sent made a failure.
STATUS_CODE Finish(_ADAPTER_NODE *node, STATUS_CODE status, bool ran_out, const char *name)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelDelayMilliseconds(5);
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    if (node->HardwareStats)
        ZelGetAdapterStatistics(handle, node->HardwareStats, PN40R_D_STATISTICS_BYTES);
    if (ran_out && status == ZEL_SUCCESS && node->DiagsStats.PacketsSent == 0) {
        ZelMaskedDebugPrint(kPn40rDLoopbackErrorMask, "%s: Zero packets sent\n", name);
        return DORV_ZERO_PACKETS_SENT;
    }
    return status;
}

// After a lost packet: true to stop the loop.
bool GiveUp(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop, u64 sent_before, u32 j,
            u32 retry_limit, const char *name)
{
    if (dorv::StopRequested(stop) || node->DiagsStats.PacketsSent - sent_before <= 1)
        return true;
    if (j > retry_limit && !p->ContinueOnMissingPacket)
        return true;
    if (p->StopOnHwStatError) {
        const u32 errors = ZelGetHwStatFailures(node->AdapterHandle);
        ZelMaskedDebugPrint(kPn40rDLoopbackTestMask, "Errors: %d\n", errors);
        if (errors > p->HwStatErrorThreshold) {
            ZelMaskedDebugPrint(kPn40rDLoopbackErrorMask, "%s returning error due to HW errors (CRC or Alignment errors)\n", name);
            return true;
        }
    }
    return false;
}

} // namespace

STATUS_CODE _DorvPn40rLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 packet_type, u8 *packet_data, _DORV_EVENT *stop)
{
    static const char *const name = __func__;
    ZelMaskedDebugPrint(kPn40rDLoopbackEntryMask, "Entering %s\n", name);
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 retry_limit = (u32)p->PacketsToSend > 19999 ? (u32)(p->PacketsToSend / kPacketsPerRetry) : 3;
    if (p->GenerateRandomPacketData || p->GenerateRandomPayloadData)
        _DorvShuffleRandomTable(node, 0);
    dorv::slot_calls::ReadAdapterMacAddress(handle, node->PermanentNetAddress);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, settings, &state);
    if (p->ClearStatsCounts)
        DorvClearAdapterStatistics(node);
    if (state.LoopbackMode != settings->LoopbackMode) {
        ZelMaskedDebugPrint(kPn40rDLoopbackErrorMask, "Failing loopbackmode because loopback state could not be established\n");
        return PN40R_D_LOOPBACK_STATE_FAILED;
    }
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    u64 sent_before = node->DiagsStats.PacketsSent;
    u32 j = 0;
    for (;;) {
        const STATUS_CODE status =
            _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, packet_type, packet_data, stop);
        if (status == ZEL_SUCCESS) {
            sent_before = node->DiagsStats.PacketsSent;
            if (node->DiagsStats.PacketsSent < p->PacketsToSend)
                continue;
            return Finish(node, status, true, name);
        }
        if (status != DORV_PACKET_NOT_RECEIVED)
            return Finish(node, status, false, name);
        if (GiveUp(node, p, stop, sent_before, j, retry_limit, name))
            return Finish(node, status, false, name);
        ZelMaskedDebugPrint(kPn40rDLoopbackTestMask, "%s resetting and continuing. Packets Sent: %d\n", name,
                            (u32)node->DiagsStats.PacketsSent);
        _DorvStartAdapterForTest(node, p, settings, 1);
        j++;
        node->DiagsStats.PacketsSent = node->DiagsStats.PacketsReceived;
        sent_before = node->DiagsStats.PacketsSent;
        if (j > retry_limit) {
            ZelMaskedDebugPrint(kPn40rDLoopbackErrorMask, "%s - too many times a packet was expected and not received.\n", name);
            return Finish(node, DORV_PACKET_NOT_RECEIVED, false, name);
        }
        if (node->DiagsStats.PacketsSent >= p->PacketsToSend)
            return Finish(node, status, false, name);
    }
}

STATUS_CODE _DorvPn40rTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                   u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode)
{
    ZelMaskedDebugPrint(kPn40rDLoopbackEntryMask, "Entering %s\n", __func__);
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    return _DorvRunLoopbackInMode(_DorvPn40rLoopback, node, p, settings, packet_type, packet_data, stop, mode);
}

DORV_LOOPBACK_IN_MODE(_DorvPn40rTestWpcLoopback, _DorvPn40rTestLoopback, PN40R_D_LOOPBACK_SWITCH)

namespace {

// The record of the preconfigured and push-mode runs: random data and
// sizes, every packet confirmed and verified; the two differ in the count
// and the largest random size.
_DORV_TXRX_PARAMETERS SwitchRunParameters(u32 min_size, u32 max_size)
{
    _DORV_TXRX_PARAMETERS p = _DorvDefaultLoopbackParameters();
    p.MinRandomPacketSize = min_size;
    p.MaxRandomPacketSize = max_size;
    return p;
}

// Through the public loopback test, which takes the node's preferred mode
// (the switch loopback) when no link settings are given.
STATUS_CODE RunPreconfigured(_ADAPTER_NODE *node, u8, _DORV_EVENT *stop)
{
    return DorvTestLoopback(node, nullptr, 0, nullptr, stop, SwitchRunParameters(64, 4096));
}

} // namespace

STATUS_CODE _DorvPn40rPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 flag, u8 tso, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kPn40rDLoopbackEntryMask, "Entering %s\n", __func__);
    return _DorvRunPreconfiguredLoopback(node, flag, tso, stop, RunPreconfigured);
}

STATUS_CODE _DorvPn40rPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 flag, _DORV_EVENT *stop)
{
    return _DorvPn40rPerformPreconfiguredLoopbackTest(node, flag, 0, stop);
}

STATUS_CODE _DorvPn40rTestPushMode(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node && stop && !dorv::StopRequested(stop)) {
        ZelMaskedDebugPrint(kPn40rDLoopbackTestMask, "Using generic preconfigured Switch loopback\n");
        _DORV_TXRX_PARAMETERS p = SwitchRunParameters(100, 1024);
        ZelMaskedDebugPrint(kPn40rDLoopbackTestMask, "\nPush Mode Switch Loopback Test Beginning\n");
        dorv::StoreStopWord(stop, 0);
        const ADAPTER_HANDLE handle = node->AdapterHandle;
        ZelResetAdapter(handle);
        ZelSetCurrentTxQueue(handle, 0);
        ZelSetCurrentRxQueue(handle, 0);
        node->CurrentTestStatus = 1;
        DorvClearAdapterStatistics(node);
        ZelMaskedDebugPrint(kPn40rDLoopbackEntryMask, "Entering %s\n", __func__);
        ZelClearAdapterStatistics(handle);
        const u32 mode = ZelGetTxMode(handle);
        _ZelPn40rSetTxMode(handle, 1);
        ZelStartAdapter(handle);
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(handle, &settings);
        settings.LoopbackMode = PN40R_D_LOOPBACK_SWITCH;
        status = _DorvPn40rLoopback(node, &p, &settings, 0, nullptr, stop);
        settings.LoopbackMode = 0;
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelResetLink(handle, &settings, &state);
        ZelStopAdapter(handle);
        _ZelPn40rSetTxMode(handle, mode);
        if (status == ZEL_SUCCESS && p.VerifyReceiveData && node->DiagsStats.VerificationErrors != 0)
            status = DORV_VALIDATION_FAILED;
        node->CurrentTestStatus = 0;
    }
    ZelMaskedDebugPrint(kPn40rDLoopbackTestMask, "Push Mode Switch Loopback Test ending returning %08x - %s\n", status,
                        _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

// The status word is the low 16 bits of the write-back's second quad word:
// bit 3 or 4 tells the checksum was computed, bits 14 and 15 its errors.
STATUS_CODE _DorvPn40rReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good)
{
    if (!node || !parameters || !checksum_good)
        return ZEL_INVALID_PARAMETER;
    ZEL_DESCRIPTOR descriptor = {};
    const STATUS_CODE status = _DorvUlvoReceiveOwnFrame(node, parameters, stop, &descriptor);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 word = (u16)ZelDescriptorQword(&descriptor, 1);
    if (!(word & 0x18)) {
        ZelMaskedDebugPrint(kPn40rDLoopbackErrorMask, "IPv4 checksum test failed to set IPCS in RX descriptor.\n");
        return DORV_VALIDATION_FAILED;
    }
    *checksum_good = (word & 0xC000) == 0;
    return ZEL_SUCCESS;
}
