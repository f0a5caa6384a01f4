// The 10-gigabit family's external loopback test through a loopback plug: one
// lock-step run per speed the port offers and the caller asked packets for,
// each with five attempts, the link settings restored after each speed.
#include "dorv_internal.h"
#include "dorv_traffic.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kDulmeDExternalTestMask = 0x100000;
constexpr u32 kParameterMask = 0x810000;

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

void EnableUnits(_ADAPTER_NODE *node)
{
    ZelSetTransmitUnit(node->AdapterHandle, 1);
    ZelSetReceiveUnit(node->AdapterHandle, 1);
}

STATUS_CODE Returns(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kDulmeDExternalTestMask, "Extlb returns: %s\n", ZelGetStatusCodeDescription(status));
    return status;
}

} // namespace

STATUS_CODE _DorvDulmePerformExternalLoopback(_ADAPTER_NODE *node, u32 mbps, u32 packets, char *message,
                                              _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kDulmeDExternalTestMask, "Performing Ext. Loopback @ %dMbps ...\n", mbps);
    _DORV_TXRX_PARAMETERS p = _DorvExternalLoopbackParameters(packets);
    const LINK_SETTINGS plug = _DorvExternalLoopbackPlug(ForcedSpeed(mbps));
    return _DorvRunExternalLoopbackSpeed(node, {mbps, &plug, &p, EnableUnits}, message, stop);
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
    ZelMaskedDebugPrint(kDulmeDExternalTestMask, "ExternalLoopback test - successful.\n");
    return ZEL_SUCCESS;
}
