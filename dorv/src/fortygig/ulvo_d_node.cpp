// The 40-gigabit family's small node readings and its node operations: the
// device IDs and capability flags, default link settings, the link poll and
// the statistics (the module's 832-byte record, the basic counters, the
// transmit count and the byte totals).
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_pci.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kLinkMask = 0x2000;
constexpr u32 kQsmALinkLimitMs = 120000;
constexpr u32 kLinkLimitMs = 20000;

// Counters of the module's statistics record this family reads.
enum Counter : u32 {
    kRxBytes = 0,
    kRxUnicast = 1,
    kRxMulticast = 2,
    kRxBroadcast = 3,
    kRxDiscards = 4,
    kTxBytes = 6,
    kTxUnicast = 7,
    kTxMulticast = 8,
    kTxBroadcast = 9,
    kCrcErrors = 13,
    kErrorBytes = 15,
    kVsiRxUnicast = 93,
    kVsiRxMulticast = 94,
    kVsiRxBroadcast = 95,
    kVsiTxUnicast = 99,
    kVsiTxMulticast = 100,
    kVsiTxBroadcast = 101,
};
static_assert(ULVO_STATISTICS_BYTES == ULVO_D_STATISTICS_BYTES, "the module's record is 832 bytes");

ULVO_ADAPTER_INTERFACE *UlvoDNodeInterfaceOf(_ADAPTER_NODE *node)
{
    return node ? _ZelUlvoInterfaceFromHandle(node->AdapterHandle) : nullptr;
}

u64 Sum3(const u64 *counters, u32 first)
{
    return counters[first] + counters[first + 1] + counters[first + 2];
}

} // namespace

u16 _DorvUlvoAdapterDeviceId(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    return adapter ? adapter->DeviceId : 0;
}

u16 _DorvUlvoInformationDeviceId(_ADAPTER_NODE *node)
{
    ZEL_DEVICE information = {};
    if (!node || ZelGetDeviceInformation(node->DeviceLocation, &information) != ZEL_SUCCESS)
        return 0;
    return information.DeviceId;
}

u8 _DorvUlvoNparEnabled(_ADAPTER_NODE *node)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    return interface && interface->hw.func_caps.npar_enable == 1;
}

u32 _DorvUlvoFlex10Mode(_ADAPTER_NODE *node)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    return interface ? interface->hw.func_caps.flex10_mode : 0;
}

u32 _DorvUlvoPfNumber(_ADAPTER_NODE *node)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    return interface ? interface->hw.pf_id : 0;
}

u8 _DorvUlvoIsQsm(u16 device_id)
{
    return device_id == ULVO_DEVICE_QSM_A || device_id == ULVO_DEVICE_QSM_B;
}

STATUS_CODE _DorvUlvoGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    return _DorvUlvoDefaultLinkSettingsOr(node, settings, 0x80,
                                          "ERROR: Could not get default AN Link Speed, set it to 10Gb.\n");
}

STATUS_CODE _DorvUlvoDefaultLinkSettingsOr(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 fallback_speeds,
                                           const char *message)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    std::memset(settings, 0, sizeof(*settings));
    settings->AutoNegEnabled = 1;
    settings->WaitForAutoNeg = 1;
    settings->ForcedSpeedDuplex = 0xFFFF;
    settings->LoopbackMode = 0;
    u32 speeds = 0;
    if (ZelGetLinkCapabilities(node->AdapterHandle, &speeds) != ZEL_SUCCESS) {
        speeds = fallback_speeds;
        ZelMaskedDebugPrint(kLinkMask, "%s", message);
    }
    settings->AutoNegAdvertisedSpeedDuplex = speeds;
    return ZEL_SUCCESS;
}

u8 _DorvUlvoPollForValidLink(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link)
{
    if (!node)
        return 0;
    u32 limit = timeout_ms;
    if (limit == 0)
        limit = _DorvUlvoAdapterDeviceId(node) == ULVO_DEVICE_QSM_A ? kQsmALinkLimitMs : kLinkLimitMs;
    return _DorvPollLinkWithin(node, stop, limit, ignore_link);
}

STATUS_CODE _DorvUlvoGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    if (!interface || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = interface->statistics[kTxBytes];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    if (!interface || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = interface->statistics[kRxBytes];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    const ULVO_ADAPTER_INTERFACE *interface = UlvoDNodeInterfaceOf(node);
    if (!interface)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    node->DiagsStats.PacketsSent = Sum3(interface->statistics, kTxUnicast);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoAllocateHwStats(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    // A node opened again keeps its record.
    if (!node->HardwareStats)
        node->HardwareStats = ZelAllocateMemory(ULVO_D_STATISTICS_BYTES);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoGetBasicHwStats(_ADAPTER_NODE *node, void *basic)
{
    if (!node || !basic || !node->HardwareStats)
        return ZEL_INVALID_PARAMETER;
    auto *out = static_cast<ULVO_BASIC_STATS *>(basic);
    std::memset(out, 0, sizeof(*out));
    if (ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, ULVO_D_STATISTICS_BYTES) != ZEL_SUCCESS)
        return ULVO_STATISTICS_UNREADABLE;
    _DorvUlvoFillBasicStats(static_cast<const u64 *>(node->HardwareStats), kVsiRxUnicast, kVsiTxUnicast, out);
    return ZEL_SUCCESS;
}

void _DorvUlvoFillBasicStats(const u64 *c, u32 vsi_rx_unicast, u32 vsi_tx_unicast, ULVO_BASIC_STATS *out)
{
    out->DroppedReceivePackets = c[kRxDiscards];
    out->CrcErrors = c[kCrcErrors];
    out->ErrorBytes = c[kErrorBytes];
    out->GoodPacketsTransmitted = Sum3(c, kTxUnicast);
    out->GoodPacketsReceived = Sum3(c, kRxUnicast);
    out->TotalPacketsReceived = Sum3(c, vsi_rx_unicast);
    out->TotalPacketsTransmitted = Sum3(c, vsi_tx_unicast);
}
