// The 100-megabit family's loopback engine (one lock-step run over the
// module's link reset), the MAC and PHY loopback tests on it, external
// loopback through a plug at 10 and 100 Mb/s, and the preconfigured test.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "kzq7x_d.h"
#include "../../zel/adapters/module1/kzq7x.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq7xDLoopbackTestMask = 0x100000;
constexpr u32 kKzq7xDLoopbackErrorMask = 0x900000;
constexpr u32 kExternalAttempts = 3;
constexpr u32 kForcedNone = 0x8000;

// The caller's link settings, or the adapter's own into `local`.
LINK_SETTINGS *SettingsToUse(ADAPTER_HANDLE handle, LINK_SETTINGS *given, LINK_SETTINGS *local)
{
    if (given)
        return given;
    std::memset(local, 0, sizeof(*local));
    local->Size = sizeof(*local);
    ZelGetLinkSettings(handle, local);
    return local;
}

// The engine in one mode: the mode set, the run, then the link back without
// loopback and the adapter stopped.
STATUS_CODE RunInMode(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *given, u16 data_length, u8 *data,
                      _DORV_EVENT *stop, u32 mode)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _ZelKzq7xStartAdapter(handle);
    LINK_SETTINGS local;
    LINK_SETTINGS *settings = SettingsToUse(handle, given, &local);
    settings->LoopbackMode = mode;
    if (mode == 2)
        settings->ForcedSpeedDuplex = kForcedNone;
    const STATUS_CODE status = _DorvKzq7xLoopback(node, p, settings, data_length, data, stop);
    settings->LoopbackMode = 0;
    ZelResetLink(handle, settings, nullptr);
    _ZelKzq7xStopAdapter(handle);
    return status;
}

// The record of one external loopback attempt.
_DORV_TXRX_PARAMETERS ExternalParameters(u32 packets)
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = p.PacketsToReceive = packets;
    p.PacketSize = 1008;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = 1;
    p.VerifyReceiveData = 1;
    return p;
}

// The library's preconfigured record with this family's count, sizes and
// limit of missing packets.
_DORV_TXRX_PARAMETERS PreconfiguredParameters()
{
    _DORV_TXRX_PARAMETERS p = _DorvDefaultLoopbackParameters();
    p.PacketsToSend = 10000;
    p.DiagTestMaxMissingPackets = 10;
    p.MaxRandomPacketSize = 1510;
    return p;
}

} // namespace

STATUS_CODE _DorvKzq7xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _ZelKzq7xReadAdapterMacAddress(handle, node->PermanentNetAddress);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    _ZelKzq7xResetLink(handle, settings, &state);
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    if (state.LoopbackMode != settings->LoopbackMode) {
        ZelMaskedDebugPrint(kKzq7xDLoopbackErrorMask,
                            "_DorvKzq7xLoopback: Loopback Mode in LinkSettings and LinkState is different\n");
        return DORV_LOOPBACK_FAILED;
    }
    return _DorvRunLockStepOverUnits(node, p, data_length, data, stop, "_DorvKzq7xLoopback: Zero packets sent\n");
}

STATUS_CODE _DorvKzq7xTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                      u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kKzq7xDLoopbackTestMask, "_DorvKzq7xTestMacLoopback - ENTRY\n");
    return RunInMode(node, p, settings, data_length, data, stop, 1);
}

STATUS_CODE _DorvKzq7xTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                      u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    return RunInMode(node, p, settings, data_length, data, stop, 2);
}

STATUS_CODE _DorvKzq7xTestExternalLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *given,
                                           u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    _ZelKzq7xStartAdapter(handle);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    LINK_SETTINGS local;
    LINK_SETTINGS *settings = given;
    if (!settings) {
        settings = SettingsToUse(handle, nullptr, &local);
        settings->LoopbackMode = 4;
        settings->ForcedSpeedDuplex = kForcedNone;
    }
    settings->WaitForAutoNeg = 1;
    settings->AutoNegEnabled = 0;
    const STATUS_CODE status = _DorvKzq7xLoopback(node, p, settings, data_length, data, stop);
    settings->AutoNegEnabled = 1;
    settings->LoopbackMode = 0;
    ZelResetLink(handle, settings, nullptr);
    return status;
}

STATUS_CODE _DorvKzq7xPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packets, char *message,
                                              _DORV_EVENT *stop)
{
    STATUS_CODE result = ZEL_INVALID_PARAMETER;
    for (u32 attempt = 0; attempt < kExternalAttempts; attempt++) {
        if (!node || !stop || dorv::StopRequested(stop)) {
            ZelMaskedDebugPrint(kKzq7xDLoopbackErrorMask, "_DorvKzq7xPerformExternalLoopback: ZelResetAdapter Failed %x\n",
                                DORV_ADAPTER_NOT_READY);
            result = DORV_ADAPTER_NOT_READY;
            continue;
        }
        _DORV_TXRX_PARAMETERS p = ExternalParameters(packets);
        if (ZelResetAdapter(node->AdapterHandle) != ZEL_SUCCESS)
            continue;
        if (!_DorvPollForValidLinkState(node, stop, 0, 0))
            break;
        LINK_SETTINGS plug = {};
        plug.Size = sizeof(plug);
        plug.LoopbackMode = 4;
        plug.ForcedSpeedDuplex = speed_mbps == 10 ? 0x02 : 0x08;
        result = _DorvKzq7xTestExternalLoopback(node, &p, &plug, 0, nullptr, stop);
        if (result == ZEL_SUCCESS || result == KZQ7X_D_LINK_LOST)
            break;
    }
    return _DorvEndExternalLoopbackSpeed(message, speed_mbps, result, stop);
}

STATUS_CODE _DorvKzq7xExternalLoopbackTest(_ADAPTER_NODE *node, void *request, char *message, _DORV_EVENT *stop)
{
    if (!request)
        return DORV_LOOPBACK_FAILED;
    const auto *counts = static_cast<const KZQ7X_EXTERNAL_LOOPBACK_COUNTS *>(request);
    if (counts->Packets10M == 0 && counts->Packets100M == 0) {
        ZelMaskedDebugPrint(0x810000, "Incorrect number of packets set for all supported speeds");
        return ZEL_INVALID_PARAMETER;
    }
    if (message)
        message[0] = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (counts->Packets10M)
        status = _DorvKzq7xPerformExternalLoopback(node, 10, counts->Packets10M, message, stop);
    if (status == ZEL_SUCCESS && counts->Packets100M) {
        status = _DorvKzq7xPerformExternalLoopback(node, 100, counts->Packets100M, message, stop);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kKzq7xDLoopbackErrorMask, "Extlb returns %08x\n", status);
    }
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq7xDLoopbackTestMask, "ExternalLoopback test - successful.\n");
    return status;
}

STATUS_CODE _DorvKzq7xPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq7xDLoopbackTestMask, "_DorvKzq7xPreconfiguredLoopbackTest\n");
    const _DORV_TXRX_PARAMETERS p = PreconfiguredParameters();
    if (_DorvKzq7xIsNoLoopbackPhy(node) || phy_flag != 1)
        return DorvTestMacLoopback(node, nullptr, 0, nullptr, stop, p);
    return DorvTestPhyLoopback(node, nullptr, 0, nullptr, stop, p);
}
