// The 10-gigabit family's external loopback test through a loopback plug: one
// lock-step run per speed the port offers and the caller asked packets for,
// each with five attempts, the link settings restored after each speed.
#include <cstdio>

#include "dorv_internal.h"
#include "dorv_traffic.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kTestMask = 0x100000;
constexpr u32 kErrorMask = 0x900000;
constexpr u32 kParameterMask = 0x810000;
constexpr u32 kAttempts = 5;
constexpr u32 kMessageBytes = 80;

// The speeds in test order: Mb/s, the capability bit, the forced speed and
// where the count is.
struct SpeedRow {
    u32 mbps;
    u32 capability;
    u32 DULME_EXTERNAL_LOOPBACK_COUNTS::*count;
};
constexpr SpeedRow kSpeeds[] = {
    {10, 0x02, &DULME_EXTERNAL_LOOPBACK_COUNTS::Packets10M},
    {100, 0x08, &DULME_EXTERNAL_LOOPBACK_COUNTS::Packets100M},
    {1000, 0x20, &DULME_EXTERNAL_LOOPBACK_COUNTS::Packets1G},
    {10000, 0x80, &DULME_EXTERNAL_LOOPBACK_COUNTS::Packets10G},
};

u32 ForcedSpeed(u32 mbps)
{
    switch (mbps) {
    case 100:
        return 0x08;
    case 1000:
        return 0x20;
    case 10000:
        return 0x80;
    default:
        return 0x8000;
    }
}

// Appends one line (at most 80 characters) to the caller's message buffer.
void AppendMessage(char *message, const char *format, u32 mbps)
{
    if (!message)
        return;
    char line[kMessageBytes];
    std::snprintf(line, sizeof(line), format, mbps);
    ZelStringConcatenateSafe(message, kMessageBytes, line, kMessageBytes);
}

STATUS_CODE Returns(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kTestMask, "Extlb returns: %s\n", ZelGetStatusCodeDescription(status));
    return status;
}

} // namespace

STATUS_CODE _DorvDulmePerformExternalLoopback(_ADAPTER_NODE *node, u32 mbps, u32 packets, char *message,
                                              _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kTestMask, "Performing Ext. Loopback @ %dMbps ...\n", mbps);
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    _DORV_EVENT local_stop = 0;
    if (!stop)
        stop = &local_stop;
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = packets;
    p.PacketsToReceive = packets;
    p.PacketSize = 1008;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = 1;
    p.ConfirmEveryTransmit = 1;
    p.VerifyReceiveData = 1;
    DorvClearAdapterStatistics(node);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        ZelResetAdapter(handle);
        LINK_SETTINGS plug = {};
        plug.Size = 36;
        plug.AutoNegEnabled = 1;
        plug.LoopbackMode = 4;
        plug.ForcedSpeedDuplex = ForcedSpeed(mbps);
        ZelResetLink(handle, &plug, nullptr);
        ZelSetTransmitUnit(handle, 1);
        ZelSetReceiveUnit(handle, 1);
        status = _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(node, &p, node->PermanentNetAddress, 0,
                                                                             nullptr, stop);
        if (status != DORV_NO_LINK && status != DORV_PACKET_NOT_RECEIVED)
            break;
        ZelMaskedDebugPrint(kTestMask, "_DorvGenericTestTransmitAndReceiveLockStep returns 0x%08x, attempt %d of 5\n",
                            status, attempt);
    }
    if (status == ZEL_SUCCESS) {
        if (node->DiagsStats.VerificationErrors != 0 || node->DiagsStats.VerificationSuccess == 0)
            status = DULME_EXTERNAL_LOOPBACK_FAILED;
        else
            ZelMaskedDebugPrint(kTestMask, "External Loopback success - %d data verify failure, %d data successes\n",
                                0, (u32)node->DiagsStats.VerificationSuccess);
    }
    saved.LoopbackMode = 0;
    ZelResetLink(handle, &saved, nullptr);
    ZelStopAdapter(handle);
    if (dorv::StopRequested(stop)) {
        AppendMessage(message, "External Loopback Test cancelled by user during %dMbps test.\n", mbps);
        ZelMaskedDebugPrint(kTestMask, "ExternalLoopback @ %dMbps cancelled by user.\n", mbps);
        return DULME_OPERATOR_TERMINATION;
    }
    if (status != ZEL_SUCCESS) {
        AppendMessage(message, "External Loopback Test failed loopback at %dMbps.\n", mbps);
        ZelMaskedDebugPrint(kErrorMask, "ExternalLoopback - %dMbps loopback failed. %08X\n", mbps, status);
    }
    return status;
}

STATUS_CODE _DorvDulmeExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop)
{
    if (!node || !counts)
        return ZEL_INVALID_PARAMETER;
    const auto *record = static_cast<const DULME_EXTERNAL_LOOPBACK_COUNTS *>(counts);
    bool any = false;
    for (const SpeedRow &row : kSpeeds)
        any = any || record->*row.count != 0;
    if (!any) {
        ZelMaskedDebugPrint(kParameterMask, "Incorrect number of packets set for all supported speeds");
        return Returns(ZEL_INVALID_PARAMETER);
    }
    if (message)
        message[0] = '\0';
    u32 capabilities = 0;
    ZelGetLinkCapabilities(node->AdapterHandle, &capabilities);
    bool ran = false;
    for (const SpeedRow &row : kSpeeds) {
        const u32 packets = record->*row.count;
        if (!(capabilities & row.capability) || packets == 0)
            continue;
        ran = true;
        const STATUS_CODE status = _DorvDulmePerformExternalLoopback(node, row.mbps, packets, message, stop);
        if (status != ZEL_SUCCESS)
            return Returns(status);
    }
    if (!ran)
        return Returns(ZEL_INVALID_PARAMETER);
    ZelMaskedDebugPrint(kTestMask, "ExternalLoopback test - successful.\n");
    return ZEL_SUCCESS;
}
