// Port and VSI statistics of the 40-gigabit module (counters against the
// baselines of the last clear), the receive filters of the adapter's VSI
// (promiscuous modes, MAC address, port VLAN tag, a block of VLAN filters)
// and the defaults of the link-settings record.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "ulvo_port_filters.h"
#include "ulvo_switch.h"
#include "ulvo_txrx.h"
#include "eeprom_slots.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kUlvoPortFiltersPrint = ZEL_DEBUG_TXRX_LOOP;
constexpr STATUS_CODE kAdminFailed = 0xC86A0A02u;

enum Update : u8 { kRx, kTx, kFull };
enum Place : u8 { kPort, kVsi, kPriority };
struct Counter {
    u8 index;
    u32 base;
    u8 width;
    Update update;
    Place place;
};
// kPriority rows stand for eight counters, one per priority i, at
// base + 8 x (port + 4i).
constexpr Counter kCounters[] = {
    {0, 0x300000, 48, kRx, kPort},      {1, 0x3005A0, 48, kRx, kPort},      {2, 0x3005C0, 48, kRx, kPort},
    {3, 0x3005E0, 48, kRx, kPort},      {4, 0x300600, 32, kRx, kPort},      {6, 0x300680, 48, kTx, kPort},
    {7, 0x3009C0, 48, kTx, kPort},      {8, 0x3009E0, 48, kTx, kPort},      {9, 0x300A00, 48, kTx, kPort},
    {10, 0x348000, 32, kTx, kPort},     {13, 0x300080, 32, kFull, kPort},   {14, 0x3000E0, 32, kFull, kPort},
    {15, 0x3000C0, 32, kFull, kPort},   {16, 0x300020, 32, kFull, kPort},   {17, 0x300040, 32, kFull, kPort},
    {18, 0x3000A0, 32, kFull, kPort},   {19, 0x300140, 32, kFull, kPort},   {20, 0x300160, 32, kFull, kPort},
    {21, 0x300180, 32, kFull, kPriority}, {29, 0x300280, 32, kFull, kPriority}, {37, 0x300980, 32, kFull, kPort},
    {38, 0x3009A0, 32, kFull, kPort},   {39, 0x300780, 32, kFull, kPriority}, {47, 0x300880, 32, kFull, kPriority},
    {55, 0x300380, 32, kFull, kPriority}, {63, 0x300480, 48, kRx, kPort},   {64, 0x3004A0, 48, kRx, kPort},
    {65, 0x3004C0, 48, kRx, kPort},     {66, 0x3004E0, 48, kRx, kPort},     {67, 0x300500, 48, kRx, kPort},
    {69, 0x300520, 48, kRx, kPort},     {70, 0x300100, 32, kFull, kPort},   {71, 0x300560, 32, kFull, kPort},
    {72, 0x300120, 32, kFull, kPort},   {73, 0x300580, 32, kFull, kPort},   {74, 0x3006A0, 48, kTx, kPort},
    {75, 0x3006C0, 48, kTx, kPort},     {76, 0x3006E0, 48, kTx, kPort},     {77, 0x300700, 48, kTx, kPort},
    {78, 0x300720, 48, kTx, kPort},     {80, 0x300740, 48, kTx, kPort},     {81, 0x300060, 32, kFull, kPort},
    {92, 0x358000, 48, kRx, kVsi},      {93, 0x36C000, 48, kRx, kVsi},      {94, 0x36CC00, 48, kRx, kVsi},
    {95, 0x36D800, 48, kRx, kVsi},      {96, 0x310000, 32, kRx, kVsi},      {97, 0x36E400, 32, kRx, kVsi},
    {98, 0x328000, 48, kTx, kVsi},      {99, 0x33C000, 48, kTx, kVsi},      {100, 0x33CC00, 48, kTx, kVsi},
    {101, 0x33D800, 48, kTx, kVsi},     {103, 0x344000, 32, kTx, kVsi},
};

u32 Port(hw_40g *hw)
{
    return hw->port;
}

u32 VsiIndex(ULVO_ADAPTER_INTERFACE *interface)
{
    return interface->vsi_context.vsi_number;
}

// A counter that cannot be read keeps its statistic: read as 0 it would
// look wrapped since the baseline and count nearly 2^width.
void ReadCounter(ULVO_ADAPTER_INTERFACE *interface, u32 low, u8 width, u32 index)
{
    hw_40g *hw = &interface->hw;
    u32 low_word = 0, high_word = 0;
    if (ulvo_rd32_status(hw, low, &low_word) != ULVO_SUCCESS ||
        (width == 48 && ulvo_rd32_status(hw, low + 4, &high_word) != ULVO_SUCCESS))
        return;
    _ZelUlvoComputeStat(interface, (u64)(high_word & 0xFFFF) << 32 | low_word, width, index);
}

void Recompute(ULVO_ADAPTER_INTERFACE *interface, Update update)
{
    for (const Counter &c : kCounters) {
        if (c.update != update)
            continue;
        const u32 port = Port(&interface->hw);
        if (c.place == kPriority) {
            for (u32 i = 0; i < 8; i++)
                ReadCounter(interface, c.base + 8 * (port + 4 * i), c.width, c.index + i);
        } else {
            ReadCounter(interface, c.base + 8 * (c.place == kVsi ? VsiIndex(interface) : port), c.width, c.index);
        }
    }
}

} // namespace

// The statistic against its baseline; a counter that wrapped since the
// baseline was taken gives the difference modulo the counter's width.
void _ZelUlvoComputeStat(ULVO_ADAPTER_INTERFACE *interface, u64 counter, u8 width, u32 index)
{
    const u64 base = interface->statistics_base[index];
    if (counter >= base)
        interface->statistics[index] = counter - base;
    else
        interface->statistics[index] = (counter + (1ull << width)) - base;
}

STATUS_CODE _ZelUlvoUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (transmit)
        Recompute(interface, kTx);
    if (receive)
        Recompute(interface, kRx);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetAdapterStatistics(ADAPTER_HANDLE handle, void *destination, u32 length)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (length < ULVO_STATISTICS_BYTES)
        return ZEL_NOT_ENOUGH_SPACE;
    if (!destination)
        return ZEL_INVALID_PARAMETER;
    _ZelUlvoUpdateTxRxStatistics(handle, 1, 1);
    Recompute(interface, kFull);
    memcpy(destination, interface->statistics, ULVO_STATISTICS_BYTES);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    memset(interface->statistics, 0, sizeof(interface->statistics));
    memset(interface->statistics_base, 0, sizeof(interface->statistics_base));
    u64 current[ULVO_STATISTICS_COUNTERS];
    _ZelUlvoGetAdapterStatistics(handle, current, sizeof(current));
    memcpy(interface->statistics_base, current, sizeof(current));
    memset(interface->statistics, 0, sizeof(interface->statistics));
    return ZEL_SUCCESS;
}

u32 _ZelUlvoGetHwStatFailures(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return 0;
    constexpr u32 kCrcErrors = 13;
    const u64 raw = ulvo_rd32(&interface->hw, 0x300080 + 8 * Port(&interface->hw));
    interface->statistics[kCrcErrors] = raw;
    return (u32)(raw - interface->statistics_base[kCrcErrors]);
}

// ---- Receive filters ----

STATUS_CODE _ZelUlvoSetPromiscuousMode(ADAPTER_HANDLE handle, u32 bits)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    const u16 seid = interface->main_vsi_seid;
    struct Mode {
        u32 bit;
        const char *name;
    };
    static const Mode kModes[] = {{0x4, "broadcast"}, {0x1, "unicast"}, {0x2, "multicast"}};
    for (const Mode &mode : kModes) {
        const bool on = (bits & mode.bit) != 0;
        const s32 status = mode.bit == 0x4   ? ulvo_aq_set_vsi_broadcast(hw, seid, on, nullptr)
                           : mode.bit == 0x1 ? ulvo_aq_set_vsi_unicast_promiscuous(hw, seid, on, nullptr, true)
                                             : ulvo_aq_set_vsi_multicast_promiscuous(hw, seid, on, nullptr);
        if (status != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "_ZelUlvoSetPromiscueousMode: Failed to set/remove %s filters", mode.name);
            return kAdminFailed;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetMacAddress(ADAPTER_HANDLE handle, u32, u8 *address)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    ulvo_aqc_add_macvlan_element_data entry = {};
    memcpy(entry.mac_addr, address, 6);
    entry.flags = 5;
    return ulvo_aq_add_macvlan(&interface->hw, interface->vsi_context.seid, &entry, 1, nullptr) == ULVO_SUCCESS
               ? ZEL_SUCCESS
               : kAdminFailed;
}

STATUS_CODE _ZelUlvoReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    const s32 status = ulvo_get_mac_addr(hw, address);
    _ZelUlvoReleaseToolsAq(handle);
    return status == ULVO_SUCCESS ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
}

namespace {

void Put16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

// Reads the VSI's parameters, lets the caller change them, writes them back.
bool ChangeVsi(ULVO_ADAPTER_INTERFACE *interface, void (*change)(u8 *properties, u16 value), u16 value,
               s32 *status, bool read)
{
    ulvo_vsi_context &vsi = interface->vsi_context;
    if (read) {
        vsi.seid = interface->main_vsi_seid;
        *status = ulvo_aq_get_vsi_params(&interface->hw, &vsi, nullptr);
        if (*status != ULVO_SUCCESS)
            return false;
    }
    change(vsi.info, value);
    *status = ulvo_aq_update_vsi_params(&interface->hw, &vsi, nullptr);
    return *status == ULVO_SUCCESS;
}

s32 VlanFilters(ULVO_ADAPTER_INTERFACE *interface, const u8 *mac, u16 first, u16 n, bool add)
{
    ulvo_aqc_add_macvlan_element_data entries[127] = {};
    for (u16 k = 0; k < n; k++) {
        memcpy(entries[k].mac_addr, mac, 6);
        entries[k].vlan_tag = (u16)(first + k);
        entries[k].flags = 1;
    }
    hw_40g *hw = &interface->hw;
    return add ? ulvo_aq_add_macvlan(hw, interface->main_vsi_seid, entries, n, nullptr)
               : ulvo_aq_remove_macvlan(hw, interface->main_vsi_seid, entries, n, nullptr);
}

} // namespace

STATUS_CODE _ZelUlvoChangeVlanTag(ADAPTER_HANDLE handle, u16 tag)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_vsi_context &vsi = interface->vsi_context;
    vsi.seid = interface->main_vsi_seid;
    s32 status = ulvo_aq_get_vsi_params(&interface->hw, &vsi, nullptr);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "%s: Error - failed to read VSI configuration (SC %d)\n", __func__, status);
        return kAdminFailed;
    }
    if (!ChangeVsi(
            interface,
            [](u8 *p, u16 value) {
                Put16(p, 5);
                Put16(p + 8, value);
            },
            tag, &status, false)) {
        ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "%s: Error - failed to setup VSI configuration (SC %d)\n", __func__, status);
        return kAdminFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetupVlanFilteringEx(ADAPTER_HANDLE handle, u8 enable, u8 single, u16 first)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelSetRxDescriptorType(handle, 1);
    u8 mac[6] = {};
    const STATUS_CODE read = _ZelUlvoReadAdapterMacAddress(handle, mac);
    if (read != ZEL_SUCCESS)
        return read;
    const u16 n = single ? 1 : 127;
    STATUS_CODE result = ZEL_SUCCESS;
    s32 status = ULVO_SUCCESS;
    if (interface->vlan_filtering) {
        const s32 removed = VlanFilters(interface, mac, first, n, false);
        if (single && !enable) {
            if (!ChangeVsi(
                    interface,
                    [](u8 *p, u16) {
                        Put16(p, 5);
                        p[12] = 3;
                    },
                    0, &status, true)) {
                ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "%s: Error - failed to setup VSI loopback (SC %d)\n", __func__, status);
                return kAdminFailed;
            }
            interface->vlan_filtering = 0;
            return ZEL_SUCCESS;
        }
        interface->vlan_filtering = 0;
        if (removed != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "Unable to disable VLAN tagging\n");
            result = kAdminFailed;
            if (!enable)
                return result;
        }
    }
    if (!enable)
        return result;
    interface->vsi_context.seid = interface->main_vsi_seid;
    auto single_change = [](u8 *p, u16 value) {
        Put16(p, 7);
        p[12] = 0x1F;
        Put16(p + 8, value);
        p[6] &= (u8)~0x6;
    };
    auto block_change = [](u8 *p, u16) {
        p[6] |= 0x6;
        Put16(p, 7);
        p[12] = 3;
    };
    // The VSI's parameters are read afresh: a switch loopback set since the
    // port was opened stays on.
    if (!ChangeVsi(interface, single ? +single_change : +block_change, first, &status, true)) {
        ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "%s: Error - failed to setup VSI loopback (SC %d)\n", __func__, status);
        return kAdminFailed;
    }
    if (VlanFilters(interface, mac, first, n, true) == ULVO_SUCCESS)
        interface->vlan_filtering = 1;
    return result;
}

STATUS_CODE _ZelUlvoSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    return _ZelUlvoSetupVlanFilteringEx(handle, enable, 0, 1);
}

u8 _ZelUlvoIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 id)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    return interface && id < 128 && interface->vlan_filtering ? 1 : 0;
}

// ---- Default link settings ----

STATUS_CODE _ZelUlvoSetDefaultLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw || !settings)
        return ZEL_INVALID_PARAMETER;
    memset(settings, 0, sizeof(*settings));
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegEnabled = 1;
    settings->ForcedSpeedDuplex = 0x80;
    settings->WaitForAutoNeg = 1;
    settings->LoopbackMode = 0;
    settings->FecRequest = _ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_QSM) ? 10 : 1;
    if (hw->slow_platform) {
        settings->AutoNegAdvertisedSpeedDuplex = 0x20;
        return ZEL_SUCCESS;
    }
    u32 capabilities = 0;
    ZelGetLinkCapabilities(handle, &capabilities);
    settings->AutoNegAdvertisedSpeedDuplex = capabilities;
    settings->ForcedSpeedDuplex = capabilities;
    ulvo_aq_get_phy_abilities_resp abilities = {};
    const s32 status = ulvo_aq_get_phy_capabilities(hw, false, true, &abilities, nullptr);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "ERROR: Cannot get PHY abilities - AQ cmd failed 0x%X\n", (u32)status);
        return kAdminFailed;
    }
    if (!(abilities.abilities & 0x10))
        settings->AutoNegEnabled = 0;
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, "_ZelUlvoSetDefaultLinkSettings - link settings:\n");
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
    ZelMaskedDebugPrint(kUlvoPortFiltersPrint, " FecMode                      = 0x%X\n", settings->FecRequest);
    return ZEL_SUCCESS;
}

void _ZelUlvoFillFilterSlots(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, UpdateTxRxStatistics, _ZelUlvoUpdateTxRxStatistics);
    ZEL_SET_SLOT(table, GetAdapterStatistics, _ZelUlvoGetAdapterStatistics);
    ZEL_SET_SLOT(table, ClearAdapterStatistics, _ZelUlvoClearAdapterStatistics);
    ZEL_SET_SLOT(table, GetHwStatFailures, _ZelUlvoGetHwStatFailures);
    ZEL_SET_SLOT(table, SetPromiscuousMode, _ZelUlvoSetPromiscuousMode);
    ZEL_SET_SLOT(table, SetMacAddress, _ZelUlvoSetMacAddress);
    ZEL_SET_SLOT(table, ReadAdapterMacAddress, _ZelUlvoReadAdapterMacAddress);
    ZEL_SET_SLOT(table, SetupVlanFiltering, _ZelUlvoSetupVlanFiltering);
    ZEL_SET_SLOT(table, IsVlanIdEnabled, _ZelUlvoIsVlanIdEnabled);
}
