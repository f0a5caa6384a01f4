// The iWARP cluster family's loopback engine (lock-step rounds to the
// broadcast address that restart the adapter after a lost packet while the
// rounds make progress), PHY loopback with five attempts, external loopback
// through a plug at the port's one speed, and the preconfigured test.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "dulme_d.h"
#include "vanq_d.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kVanqDLoopbackTestMask = 0x100000;
constexpr u32 kVanqDLoopbackErrorMask = 0x900000;
constexpr u32 kVanqDLoopbackParameterMask = 0x810000;
constexpr u32 kAttempts = 5;
constexpr u32 kForcedNone = 0x8000;

constexpr DORV_RESTART_LINES kVanqDLoopbackLines = {
    "_DorvVanqLoopback: Zero packets sent\n",
    "_DorvVanqLoopback returning error due to HW errors (CRC or Alignment errors)\n",
    "_DorvVanqLoopback resetting and continuing. Packets Sent: %d\n",
    "_DorvVanqLoopback - too many times a packet was expected and not received.\n",
};

// Every test packet of the family goes to the broadcast address.
constexpr u8 kVanqDLoopbackBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void VanqDLoopbackSetUnits(ADAPTER_HANDLE handle, u8 on)
{
    ZelSetTransmitUnit(handle, on);
    ZelSetReceiveUnit(handle, on);
}

void VanqDLoopbackEnableUnits(_ADAPTER_NODE *node)
{
    VanqDLoopbackSetUnits(node->AdapterHandle, 1);
}

// The 10-gigabit family's preconfigured record with smaller random sizes and
// broadcast reception.
_DORV_TXRX_PARAMETERS PreconfiguredParameters()
{
    _DORV_TXRX_PARAMETERS p = _DorvDulmePreconfiguredParameters();
    p.MaxRandomPacketSize = 1024;
    p.AcceptBroadcastPackets = 1;
    return p;
}

// The family has no MAC loopback: the MAC choice answers what the empty
// slot answers.
STATUS_CODE VanqDLoopbackRunPreconfigured(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    if (phy_flag == 1) {
        ZelMaskedDebugPrint(kVanqDLoopbackTestMask, "Running PHY loopback\n");
        return DorvTestPhyLoopback(node, nullptr, 0, nullptr, stop, PreconfiguredParameters());
    }
    ZelMaskedDebugPrint(kVanqDLoopbackTestMask, "Running MAC loopback\n");
    return DorvTestMacLoopback(node, nullptr, 0, nullptr, stop, PreconfiguredParameters());
}

} // namespace

STATUS_CODE _DorvVanqLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                              u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (!node || !p || !settings)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    if (p->GenerateRandomPacketData == 1 || p->GenerateRandomPayloadData == 1)
        _DorvShuffleRandomTable(node, 0);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, settings, &state);
    if (p->ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    VanqDLoopbackSetUnits(handle, 1);
    u8 broadcast[6];
    std::memcpy(broadcast, kVanqDLoopbackBroadcast, sizeof(broadcast));
    const STATUS_CODE status =
        _DorvRunRestartingLockStep(node, p, settings, broadcast, data_length, data, stop, kVanqDLoopbackLines);
    ZelDelayMilliseconds(5);
    VanqDLoopbackSetUnits(handle, 0);
    if (node->HardwareStats)
        ZelGetAdapterStatistics(handle, node->HardwareStats, VANQ_D_STATS_BYTES);
    return status;
}

// Each attempt leaves the link reset with the settings as they were used
// but without loopback (the caller's record keeps the mode it was given),
// and the adapter stopped; a lost packet resets the adapter for the next
// attempt.
STATUS_CODE _DorvVanqTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *given,
                                  u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        ZelClearAdapterStatistics(handle);
        LINK_SETTINGS local = {};
        local.Size = sizeof(local);
        LINK_SETTINGS *settings = given;
        if (!settings) {
            ZelGetLinkSettings(handle, &local);
            settings = &local;
        }
        settings->LoopbackMode = mode;
        status = _DorvVanqLoopback(node, p, settings, data_length, data, stop);
        LINK_SETTINGS back = *settings;
        back.LoopbackMode = 0;
        ZelResetLink(handle, &back, nullptr);
        ZelStopAdapter(handle);
        if (status != DORV_PACKET_NOT_RECEIVED)
            break;
        ZelResetAdapter(handle);
    }
    return status;
}

DORV_LOOPBACK_IN_MODE(_DorvVanqTestPhyLoopback, _DorvVanqTestLoopback, 2)

STATUS_CODE _DorvVanqPerformExternalLoopback(_ADAPTER_NODE *node, u32 mbps, u32 packets, char *message,
                                             _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kVanqDLoopbackTestMask, "Performing Ext. Loopback @ %dMbps ...\n", mbps);
    _DORV_TXRX_PARAMETERS p = _DorvExternalLoopbackParameters(packets);
    p.AcceptBroadcastPackets = 1;
    // The port has one speed: the plug's settings force none.
    const LINK_SETTINGS plug = _DorvExternalLoopbackPlug(kForcedNone);
    return _DorvRunExternalLoopbackSpeed(node, {mbps, &plug, &p, VanqDLoopbackEnableUnits, kVanqDLoopbackBroadcast}, message, stop);
}

// The port runs at 10 Gb/s, yet the test takes its count from the 1 Gb/s
// field: a request with only the 10 Gb/s count set runs nothing.
STATUS_CODE _DorvVanqExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop)
{
    if (!node || !counts)
        return ZEL_INVALID_PARAMETER;
    const auto *record = static_cast<const VANQ_EXTERNAL_LOOPBACK_COUNTS *>(counts);
    if (record->Packets1G == 0) {
        ZelMaskedDebugPrint(kVanqDLoopbackParameterMask, "Incorrect number of packets set for all supported speeds");
        return ZEL_INVALID_PARAMETER;
    }
    if (message)
        message[0] = '\0';
    ZelMaskedDebugPrint(kVanqDLoopbackTestMask, "External loopback at 10Gig running.\n");
    const STATUS_CODE status = _DorvVanqPerformExternalLoopback(node, 1000, record->Packets1G, message, stop);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kVanqDLoopbackErrorMask, "External loopback at 10Gig failed. Quitting\n");
    return status;
}

STATUS_CODE _DorvVanqPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kVanqDLoopbackTestMask, "_DorvVanqPreconfiguredLoopbackTest\n");
    return _DorvRunPreconfiguredLoopback(node, phy_flag, 0, stop, VanqDLoopbackRunPreconfigured);
}
