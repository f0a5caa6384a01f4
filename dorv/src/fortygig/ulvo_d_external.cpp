// The 40-gigabit family's external loopback test: a lock-step run per
// supported link speed with a loopback plug on the port, in a fixed speed
// order, with the speeds some device roles are held to.
#include <cstdio>
#include <cstring>

#include "dorv_internal.h"
#include "dorv_traffic.h"
#include "ulvo_d.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_pci.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kUlvoDExternalEntryMask = 0x10000;
constexpr u32 kUlvoDExternalTestMask = 0x100000;
constexpr u32 kUlvoDExternalErrorMask = 0x900000;
constexpr u32 kParameterMask = 0x810000;
constexpr u32 kAttempts = 5;
// The link reset's answer when the speed was configured but the port has
// no external loopback of its own to switch on: the plug loops the frames.
// A reset that could not read the port's speed capabilities answers the
// same before it configured anything; the link then stays at its old speed.
constexpr STATUS_CODE kLoopbackModeNotSet = 0xC86A0A02u;
constexpr u32 kSpeedUnknown = 0xFFFF;

// The speeds in test order: the speed bit and where its count is.
struct SpeedRow {
    u32 bit;
    u32 ULVO_EXTERNAL_LOOPBACK_COUNTS::*count;
};
constexpr SpeedRow kSpeedOrder[] = {
    {0x08, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets100M},  {0x20, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets1G},
    {0x400, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets2500M}, {0x800, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets5G},
    {0x80, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets10G},   {0x200, &ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets40G},
};

// The speed of a link that is up, or 0 when the link is down or its speed
// cannot be read.
u32 LinkUpSpeed(ADAPTER_HANDLE handle)
{
    LINK_STATE state = {};
    state.Size = sizeof(state);
    if (ZelGetLinkState(handle, &state) != ZEL_SUCCESS || !state.LinkEstablished || state.SpeedDuplex == kSpeedUnknown)
        return 0;
    return state.SpeedDuplex;
}

void RestoreLink(ADAPTER_HANDLE handle, LINK_SETTINGS *saved)
{
    saved->LoopbackMode = 0;
    ZelResetLink(handle, saved, nullptr);
    ZelStopAdapter(handle);
}

} // namespace

u32 _DorvUlvoSpeedMbps(u32 bit)
{
    static const struct {
        u32 bits;
        u32 mbps;
    } kSpeeds[] = {{0x200, 40000}, {0x4000, 100000}, {0x2000, 50000}, {0x1000, 25000}, {0x80, 10000},
                   {0x800, 5000},  {0x400, 2500},    {0x20, 1000},    {0x0C, 100}};
    for (const auto &speed : kSpeeds) {
        if (bit & speed.bits)
            return speed.mbps;
    }
    return 0;
}

STATUS_CODE _DorvUlvoPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_bit, u32 packet_count, char *message,
                                             _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 mbps = _DorvUlvoSpeedMbps(speed_bit);
    ZelMaskedDebugPrint(kUlvoDExternalTestMask, "Performing Ext. Loopback @ %dMbps ...\n", mbps);
    DorvClearAdapterStatistics(node);
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = packet_count;
    p.PacketsToReceive = packet_count;
    p.PacketSize = 1008;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = 1;
    p.ConfirmEveryTransmit = 1;
    p.AcceptBroadcastPackets = 1;
    p.VerifyReceiveData = 1;
    if (_DorvUlvoInformationDeviceId(node) == ULVO_DEVICE_BASET_B)
        p.IgnoreLinkStatus = 1;
    u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    STATUS_CODE status = ZEL_SUCCESS;
    STATUS_CODE reset = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        ZelResetAdapter(handle);
        LINK_SETTINGS plug = {};
        plug.Size = 36;
        plug.AutoNegEnabled = 1;
        plug.AutoNegAdvertisedSpeedDuplex = speed_bit;
        plug.LoopbackMode = 4;
        // A reset that stopped before the speed was configured would let the
        // frames come back at the link's old speed.
        reset = ZelResetLink(handle, &plug, nullptr);
        if (reset != ZEL_SUCCESS && reset != kLoopbackModeNotSet) {
            ZelMaskedDebugPrint(kUlvoDExternalErrorMask, "Link settings for %dMbps not applied: 0x%08x\n", mbps, reset);
            status = reset;
            break;
        }
        ZelSetTransmitUnit(handle, 1);
        ZelSetReceiveUnit(handle, 1);
        status = _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(node, &p, broadcast, 0, nullptr, stop);
        if (status != DORV_NO_LINK && status != DORV_PACKET_NOT_RECEIVED)
            break;
        ZelMaskedDebugPrint(kUlvoDExternalTestMask, "_DorvGenericTestTransmitAndReceiveLockStep returns 0x%08x, attempt %d of 5\n",
                            status, attempt);
    }
    // Frames that came back over a link up at another speed were not looped
    // at this one: after that answer the speed may never have been set.
    if (status == ZEL_SUCCESS && reset == kLoopbackModeNotSet) {
        const u32 link_speed = LinkUpSpeed(handle);
        if (link_speed != 0 && link_speed != speed_bit) {
            ZelMaskedDebugPrint(kUlvoDExternalErrorMask, "Link up at speed 0x%X, not at %dMbps: 0x%08x\n", link_speed,
                                mbps, reset);
            status = reset;
        }
    }
    if (status == ZEL_SUCCESS) {
        if (node->DiagsStats.VerificationErrors != 0 || node->DiagsStats.VerificationSuccess == 0)
            status = ULVO_EXTERNAL_LOOPBACK_FAILED;
        else
            ZelMaskedDebugPrint(kUlvoDExternalTestMask, "External Loopback success - %d data verify failure, %d data successes\n",
                                0, (u32)node->DiagsStats.VerificationSuccess);
    }
    RestoreLink(handle, &saved);
    return _DorvEndExternalLoopbackSpeed(message, mbps, status, stop);
}

STATUS_CODE _DorvUlvoExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDExternalEntryMask, "Entering %s\n", __func__);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 mask = 0;
    ZelGetLinkCapabilities(handle, &mask);
    ZEL_DEVICE information = {};
    const STATUS_CODE read = ZelGetDeviceInformation(node->DeviceLocation, &information);
    if (read != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDExternalErrorMask, "ExternalLoopback test error: %s\n", ZelGetStatusCodeDescription(read));
    if (information.DeviceId == ULVO_DEVICE_BASET_B || information.DeviceId == ULVO_DEVICE_SOC_BASET)
        mask = 0x80;
    else if (information.DeviceId == ULVO_DEVICE_SOC_1G)
        mask = 0x20;
    // Without a count record, or with no count set, no speed runs: the run
    // ends with status 1 and its error line like any other failure.
    const auto *record = static_cast<const ULVO_EXTERNAL_LOOPBACK_COUNTS *>(counts);
    bool any = false;
    for (const SpeedRow &row : kSpeedOrder)
        any = any || (record && record->*row.count != 0);
    if (record && !any)
        ZelMaskedDebugPrint(kParameterMask, "Incorrect number of packets set for all supported speeds");
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (any) {
        if (message)
            message[0] = '\0';
        for (const SpeedRow &row : kSpeedOrder) {
            const u32 count = record->*row.count;
            if (!(mask & row.bit) || count == 0)
                continue;
            status = _DorvUlvoPerformExternalLoopback(node, row.bit, count, message, stop);
            if (status != ZEL_SUCCESS)
                break;
        }
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDExternalTestMask, "ExternalLoopback test - successful.\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kUlvoDExternalErrorMask, "ExternalLoopback test error: %s\n", ZelGetStatusCodeDescription(status));
    return status;
}
