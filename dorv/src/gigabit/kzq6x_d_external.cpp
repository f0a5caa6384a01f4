// The gigabit family's external loopback tests through a loopback plug: the
// set-up at one speed, one speed with five attempts and the restore of the
// link settings, and the request of three speeds (four on the JQ63).
#include "dorv_internal.h"
#include "kzq6x_d.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq6xDExternalTestMask = 0x100000;
constexpr u32 kKzq6xDExternalErrorMask = 0x900000;
constexpr u32 kKzq6xDExternalParameterMask = 0x810000;

u32 CodeOf(_ADAPTER_NODE *node)
{
    return _DorvKzq6xMacType(node);
}

u32 ForcedSpeedFor(u32 speed, u32 code)
{
    switch (speed) {
    case 10:
        return 0x2;
    case 100:
        return 0x8;
    case 1000:
        return code == 70 ? 0x20 : 0x8000;
    default:
        return 0x8000;
    }
}

_DORV_TXRX_PARAMETERS ExternalParameters(u32 code, u32 count)
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = count;
    p.PacketsToReceive = count;
    p.PacketSize = 1008;
    p.ClearStatsCounts = 1;
    p.ConfirmEveryTransmit = 1;
    p.VerifyReceiveData = 1;
    p.PacketFormat = (code >= 53 && code <= 58) ? 0xFFFFFFFFFF030004ull : DORV_DEFAULT_PACKET_FORMAT;
    return p;
}

// One speed of a request: its count and names.
struct Speed {
    u32 mbps;
    const char *running;
    const char *failed;
    u32 failed_mask;
    const char *skipping;
};
constexpr Speed kSpeeds[] = {
    {10, "External loopback at 10mbit running.\n", "External loopback at 10mbit failed. Quitting\n", kKzq6xDExternalErrorMask,
     "External loopback at 10mbit requested 0 packets - skipping.\n"},
    {100, "External loopback at 100mbit running.\n", "External loopback at 100mbit failed. Quitting\n", kKzq6xDExternalTestMask,
     "External loopback at 100mbit requested 0 packets - skipping.\n"},
    {1000, "External loopback at 1000mbit running.\n", "External loopback at 1000mbit failed. Quitting\n",
     kKzq6xDExternalErrorMask, "External loopback at 1000mbit requested 0 packets - skipping.\n"},
    {2500, "External loopback at 2500mbit running.\n", "External loopback at 2500mbit failed. Quitting\n",
     kKzq6xDExternalErrorMask, "External loopback at 2500mbit requested 0 packets - skipping.\n"},
};

STATUS_CODE RunRequest(_ADAPTER_NODE *node, void *request, char *text, _DORV_EVENT *stop, u32 speeds)
{
    if (!node || !request)
        return ZEL_INVALID_PARAMETER;
    auto *r = static_cast<KZQ6X_EXTERNAL_LOOPBACK_REQUEST *>(request);
    u32 *counts[] = {&r->Packets10, &r->Packets100, &r->Packets1000, &r->Packets2500};
    bool any = false;
    for (u32 i = 0; i < speeds; i++)
        any = any || *counts[i] != 0;
    if (!any) {
        ZelMaskedDebugPrint(kKzq6xDExternalParameterMask, "Incorrect number of packets set for all supported speeds");
        return ZEL_INVALID_PARAMETER;
    }
    if (text)
        text[0] = '\0';
    if (speeds == 3 && CodeOf(node) < 11) {
        ZelMaskedDebugPrint(kKzq6xDExternalTestMask,
                            "Adapter does not support 1gb external loopback. Setting 1gb packet count to 0\n");
        r->Packets1000 = 0;
    }
    for (u32 i = 0; i < speeds; i++) {
        const Speed &speed = kSpeeds[i];
        if (*counts[i] == 0) {
            ZelMaskedDebugPrint(kKzq6xDExternalTestMask, "%s", speed.skipping);
            continue;
        }
        ZelMaskedDebugPrint(kKzq6xDExternalTestMask, "%s", speed.running);
        const STATUS_CODE status = _DorvKzq6xPerformExternalLoopback(node, speed.mbps, *counts[i], text, stop);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(speed.failed_mask, "%s", speed.failed);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvKzq6xSetupExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (speed_mbps != 10 && speed_mbps != 100 && speed_mbps != 1000)
        return ZEL_NOT_IMPLEMENTED;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(handle, &settings);
    ZelStartAdapter(handle);
    if (speed_mbps == 1000) {
        settings.LoopbackMode = 2;
        settings.ForcedSpeedDuplex = 0x8000;
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelResetLink(handle, &settings, &state);
    } else {
        const bool fast = speed_mbps == 100;
        ZelWritePhyRegister16(handle, 0, fast ? 0xA100 : 0x8100);
        ZelDelayMilliseconds(10);
        ZelWritePhyRegister16(handle, 0, fast ? 0x2100 : 0x0100);
        ZelDelayMilliseconds(10);
        // The forced speed goes into the device control word as it stands:
        // one that could not be read is not written from 0 (its other bits
        // wiped), and the loopback is not set up.
        u32 control = 0;
        if (const STATUS_CODE read = ZelReadMacRegister32(handle, 0, &control); read != ZEL_SUCCESS)
            return read;
        ZelWriteMacRegister32(handle, 0, (control & ~0x300u) | (fast ? 0x1941u : 0x1841u));
    }
    _DorvKzq6xSetUnits(node, 1);
    DorvClearAdapterStatistics(node);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packet_count, char *text,
                                              _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDExternalTestMask, "Performing Ext. Loopback @ %dMbps ...\n", speed_mbps);
    const u32 code = CodeOf(node);
    _DORV_TXRX_PARAMETERS p = ExternalParameters(code, packet_count);
    LINK_SETTINGS plug = {};
    plug.Size = sizeof(plug);
    ZelGetLinkSettings(node->AdapterHandle, &plug);
    plug.AutoNegEnabled = 1;
    plug.AutoNegAdvertisedSpeedDuplex = 0;
    plug.LoopbackMode = 4;
    plug.ForcedSpeedDuplex = ForcedSpeedFor(speed_mbps, code);
    const auto units = [](_ADAPTER_NODE *n) { _DorvKzq6xSetUnits(n, 1); };
    return _DorvRunExternalLoopbackSpeed(node, {speed_mbps, &plug, &p, units}, text, stop);
}

STATUS_CODE _DorvKzq6xExternalLoopbackTest(_ADAPTER_NODE *node, void *request, char *text, _DORV_EVENT *stop)
{
    return RunRequest(node, request, text, stop, 3);
}

STATUS_CODE _DorvJQ63ExternalLoopbackTest(_ADAPTER_NODE *node, void *request, char *text, _DORV_EVENT *stop)
{
    return RunRequest(node, request, text, stop, 4);
}
