// One speed of a family's external loopback test through a loopback plug:
// up to five lock-step attempts over a reset adapter with the plug's link
// settings, the verification check, the saved link settings restored, and
// the stop or failure reported in the caller's message buffer.
#include <cstdio>

#include "dorv_internal.h"
#include "dorv_traffic.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kExternalSpeedTestMask = 0x100000;
constexpr u32 kExternalSpeedErrorMask = 0x900000;
constexpr u32 kAttempts = 5;
constexpr u32 kMessageBytes = 80;

} // namespace

void _DorvAppendLoopbackMessage(char *message, const char *format, u32 mbps)
{
    if (!message)
        return;
    char line[kMessageBytes];
    std::snprintf(line, sizeof(line), format, mbps);
    ZelStringConcatenateSafe(message, kMessageBytes, line, kMessageBytes);
}

_DORV_TXRX_PARAMETERS _DorvExternalLoopbackParameters(u32 packets)
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = packets;
    p.PacketsToReceive = packets;
    p.PacketSize = 1008;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = 1;
    p.ConfirmEveryTransmit = 1;
    p.VerifyReceiveData = 1;
    return p;
}

LINK_SETTINGS _DorvExternalLoopbackPlug(u32 forced_speed)
{
    LINK_SETTINGS plug = {};
    plug.Size = 36;
    plug.AutoNegEnabled = 1;
    plug.LoopbackMode = 4;
    plug.ForcedSpeedDuplex = forced_speed;
    return plug;
}

STATUS_CODE _DorvEndExternalLoopbackSpeed(char *message, u32 mbps, STATUS_CODE status, _DORV_EVENT *stop)
{
    if (dorv::StopRequested(stop)) {
        _DorvAppendLoopbackMessage(message, "External Loopback Test cancelled by user during %dMbps test.\n", mbps);
        ZelMaskedDebugPrint(kExternalSpeedTestMask, "ExternalLoopback @ %dMbps cancelled by user.\n", mbps);
        return DORV_EXTERNAL_LOOPBACK_STOPPED;
    }
    if (status != ZEL_SUCCESS) {
        _DorvAppendLoopbackMessage(message, "External Loopback Test failed loopback at %dMbps.\n", mbps);
        ZelMaskedDebugPrint(kExternalSpeedErrorMask, "ExternalLoopback - %dMbps loopback failed. %08X\n", mbps, status);
    }
    return status;
}

STATUS_CODE _DorvRunExternalLoopbackSpeed(_ADAPTER_NODE *node, const DORV_EXTERNAL_SPEED &speed, char *message,
                                          _DORV_EVENT *stop)
{
    if (!node || !speed.parameters || !speed.plug)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_EVENT local_stop = 0;
    if (!stop)
        stop = &local_stop;
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    DorvClearAdapterStatistics(node);
    u8 *destination = speed.destination ? const_cast<u8 *>(speed.destination) : node->PermanentNetAddress;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        ZelResetAdapter(handle);
        LINK_SETTINGS plug = *speed.plug;
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelResetLink(handle, &plug, &state);
        speed.enable_units(node);
        status = _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(node, speed.parameters, destination, 0,
                                                                             nullptr, stop);
        if (status != DORV_NO_LINK && status != DORV_PACKET_NOT_RECEIVED)
            break;
        ZelMaskedDebugPrint(kExternalSpeedTestMask, "_DorvGenericTestTransmitAndReceiveLockStep returns 0x%08x, attempt %d of 5\n",
                            status, attempt);
    }
    if (status == ZEL_SUCCESS) {
        if (node->DiagsStats.VerificationErrors != 0 || node->DiagsStats.VerificationSuccess == 0)
            status = DORV_EXTERNAL_LOOPBACK_FAILED;
        else
            ZelMaskedDebugPrint(kExternalSpeedTestMask, "External Loopback success - %d data verify failure, %d data successes\n",
                                0, (u32)node->DiagsStats.VerificationSuccess);
    }
    saved.LoopbackMode = 0;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, &saved, &state);
    ZelStopAdapter(handle);
    return _DorvEndExternalLoopbackSpeed(message, speed.mbps, status, stop);
}
