/* Module 6's operations of an open adapter: the link as the PCIe link shows
 * it, switch loopback, the link mode, offloads with RSS, the offload fields
 * of transmit descriptors, the packet context, the VLAN filter, the
 * statistics block and the fixed answers. */
#include <string.h>

#include <initializer_list>

#include "pn40r_module.h"
#include "pn40r_queues.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"
#include "zel_rss_data.h"

namespace {

constexpr u32 kPn40rOpsEntering = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kLink = ZEL_DEBUG_LINK_RESET;
constexpr u32 kLoopbackRegister = 1, kSwitchLoopback = 0x4;
constexpr u32 kRssEnable = 0x01000000u, kAcceptedOffloads = 0x20DDu, kTso = 0x2000u;
constexpr u32 kRssControl = 0x2100, kRssKey = 0x800, kRssTable = 0x1000, kRssQueues = 128;
constexpr u32 kPn40rOpsVlanTable = 0x14000, kPn40rOpsVlanTableWords = 128;
constexpr u32 kSpeedNone = 0xFFFF;

/* The speed/duplex bit of a PCIe speed (MT/s) and width, 0 when the pair
 * has none. */
u32 CapabilityOf(u32 speed, u32 width)
{
    // The same bit appears for pairs of similar bandwidth: 2500 at x8, 5000 at x4 and 8000 at x2
    // all give 0x80. A width without a column, such as x16, gets lane -1 below and ends in 0
    // whatever the speed is.
    static constexpr struct {
        u32 speed;
        u32 bits[4]; // x1, x2, x4, x8
    } kTable[] = {
        {2500, {0x20, 0x400, 0x800, 0x80}},
        {5000, {0x400, 0x800, 0x80, 0x1000}},
        {8000, {0x800, 0x80, 0x1000, 0x2000}},
    };
    const int lane = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : -1;
    for (const auto &row : kTable)
        if (row.speed == speed && lane >= 0)
            return row.bits[lane];
    return 0;
}

// A failed read looks the same as a register that holds 0. That does for queries, but not for a
// value that is changed and written back.
u32 ReadOrZero(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    if (ZelReadMacRegister32(handle, reg, &value) != ZEL_SUCCESS)
        value = 0;
    return value;
}

STATUS_CODE Empty(const char *name, STATUS_CODE answer)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering =EMPTY= %s\n", name);
    return answer;
}

} // namespace

// Works from the PCIe speed and width kept in family->hw and does not read the device. For a pair
// that is not in the table *speed is written as 0 and the status is an error, so callers that
// ignore the status still find a defined value.
STATUS_CODE _ZelPn40rGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *speed)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!speed || !family)
        return ZEL_INVALID_PARAMETER;
    *speed = CapabilityOf(family->hw.pcie_link.speed, family->hw.pcie_link.width);
    return *speed ? ZEL_SUCCESS : ZEL_PCI_CAPABILITY_NOT_FOUND;
}

// AutoNegEnabled is an input here and has to be set beforehand: it chooses which of the two speed
// fields gets the capability, and the other gets kSpeedNone. With a 5000 MT/s x4 link and
// autonegotiation off, ForcedSpeedDuplex becomes 0x80 and the advertised field 0xFFFF. Such
// settings pass the speed check in _ZelPn40rResetLink.
void _ZelPn40rSetupDefaultLinkSettings(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegAdvertisedFlowControl = 0;
    settings->LoopbackMode = 0;
    u32 capability = 0;
    if (_ZelPn40rGetLinkCapabilities((ADAPTER_HANDLE)adapter, &capability) != ZEL_SUCCESS)
        capability = 0;
    if (settings->AutoNegEnabled == 0) {
        settings->AutoNegAdvertisedSpeedDuplex = kSpeedNone;
        settings->ForcedSpeedDuplex = capability;
    } else {
        settings->ForcedSpeedDuplex = kSpeedNone;
        settings->AutoNegAdvertisedSpeedDuplex = capability;
    }
}

STATUS_CODE _ZelPn40rGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    *settings = _ZelHandleToStructurePtr(handle)->LinkSettings;
    return ZEL_SUCCESS;
}

// The link counts as up when both the stored width and the stored speed are nonzero. That is
// independent of the capability table: an x16 link is reported as up with SpeedDuplex 0. Only the
// loopback mode is read from the device here.
STATUS_CODE _ZelPn40rGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!state || !family)
        return ZEL_INVALID_PARAMETER;
    const pn40r_bus_link &link = family->hw.pcie_link;
    const u8 up = link.width != 0 && link.speed != 0 ? 1 : 0;
    u32 capability = 0;
    if (_ZelPn40rGetLinkCapabilities(handle, &capability) != ZEL_SUCCESS)
        capability = 0;
    state->Size = 36;
    state->LinkEstablished = up;
    state->LinkEstablishedCopy = up;
    state->SpeedDuplex = capability;
    state->FlowControl = 0;
    state->MediaType = _ZelPn40rGetMediaType(handle);
    u32 mode = 0;
    _ZelPn40rGetLoopbackMode(handle, &mode);
    state->LoopbackMode = mode;
    return ZEL_SUCCESS;
}

// An unreadable register counts as no loopback, and the answer is success in either case. The mode
// pointer may be null, and then the call merely logs.
STATUS_CODE _ZelPn40rGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    const bool on = (ReadOrZero(handle, kLoopbackRegister) & kSwitchLoopback) != 0;
    ZelMaskedDebugPrint(0x3020, on ? "Current loopback mode: Switch\n" : "Current loopback mode: NONE\n");
    if (mode)
        *mode = on ? PN40R_LOOPBACK_SWITCH : 0;
    return ZEL_SUCCESS;
}

// The answer is 1 when a requested change was carried out and 0 otherwise: the mode was already
// set, the register could not be read, or the mode is neither switch loopback nor none.
// _ZelPn40rResetLink does not look at it.
STATUS_CODE _ZelPn40rSetLoopbackMode(ADAPTER_HANDLE handle, const LINK_SETTINGS *settings)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    u32 current = 0;
    _ZelPn40rGetLoopbackMode(handle, &current);
    if (settings->LoopbackMode == current)
        return 0;
    // Only the loopback bit is changed: a register that could not be read
    // is not written back, or its other bits would go as 0.
    u32 value = 0;
    if (ZelReadMacRegister32(handle, kLoopbackRegister, &value) != ZEL_SUCCESS)
        return 0;
    if (settings->LoopbackMode == PN40R_LOOPBACK_SWITCH) {
        ZelMaskedDebugPrint(kLink, "Setting loopback mode to: Switch\n");
        ZelWriteMacRegister32(handle, kLoopbackRegister, value | kSwitchLoopback);
        return 1;
    }
    if (settings->LoopbackMode == 0) {
        ZelMaskedDebugPrint(kLink, "Setting loopback mode to: NONE\n");
        if (value & kSwitchLoopback)
            ZelWriteMacRegister32(handle, kLoopbackRegister, value & ~kSwitchLoopback);
        return 1;
    }
    return 0;
}

// The settings come from one of three places: the caller's, which are copied into the adapter, the
// adapter's own, which are used in place, or, for null, a temporary copy fetched through
// ZelGetLinkSettings. The speed is checked first and the loopback bit is written after that, so a
// refused speed leaves the register alone. The state, if asked for, is filled after a failure too.
STATUS_CODE _ZelPn40rResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering | kLink, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    LINK_SETTINGS *own = &adapter->LinkSettings;
    LINK_SETTINGS *temporary = nullptr;
    STATUS_CODE status = ZEL_SUCCESS;
    if (settings && settings != own) {
        *own = *settings;
        ZelMaskedDebugPrint(kLink, "New specified settings:\n");
        ZelMaskedDebugPrint(kLink, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
        ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
        ZelMaskedDebugPrint(kLink, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
        ZelMaskedDebugPrint(kLink, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
    } else if (!settings) {
        temporary = static_cast<LINK_SETTINGS *>(_ZelAllocateMemory(sizeof(LINK_SETTINGS), __FILE__, __LINE__));
        if (!temporary)
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
        else
            ZelGetLinkSettings(handle, temporary);
        settings = temporary;
    }
    // The status is tested first because settings is null when the temporary allocation failed.
    // With a loopback mode set, the speed fields are not checked.
    if (status == ZEL_SUCCESS && settings->LoopbackMode == 0) {
        ZelMaskedDebugPrint(kLink, "ZEL_LOOPBACK_MODE_NONE is set\n");
        u32 capability = 0;
        ZelGetLinkCapabilities(handle, &capability);
        if (settings->AutoNegEnabled == 1) {
            ZelMaskedDebugPrint(kLink, "Autoneg link reset\n");
            // What remains after masking is what the link cannot do: 0x880 against a capability of
            // 0x800 leaves 0x80 and is refused. The field that is not in use may hold kSpeedNone,
            // since only the one that AutoNegEnabled selects is tested.
            if (settings->AutoNegAdvertisedSpeedDuplex & ~capability) {
                ZelMaskedDebugPrint(kLink, "Unsupported autoneg speed settings 0x%X, adapter capabilities 0x%X\n",
                                    settings->AutoNegAdvertisedSpeedDuplex, capability);
                status = ZEL_INVALID_PARAMETER;
            }
        } else if (settings->ForcedSpeedDuplex & ~capability) {
            ZelMaskedDebugPrint(kLink, "Forcing an unsupported speed (0x%X)\n", settings->ForcedSpeedDuplex);
            status = ZEL_INVALID_PARAMETER;
        } else {
            ZelMaskedDebugPrint(kLink, "Forced link reset\n");
        }
    }
    if (status == ZEL_SUCCESS) {
        if (settings != own)
            *own = *settings;
        _ZelPn40rSetLoopbackMode(handle, settings);
    }
    if (state)
        ZelGetLinkState(handle, state);
    if (temporary)
        _ZelFreeMemory(temporary, __FILE__, __LINE__);
    return status;
}

LINK_MODE _ZelPn40rGetLinkMode(ADAPTER_HANDLE)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", "_ZelPn40rGetLinkMode");
    return ZEL_LINK_MODE(COPPER);
}

STATUS_CODE _ZelPn40rSetLinkMode(ADAPTER_HANDLE, LINK_MODE mode)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    if (mode == ZEL_LINK_MODE(COPPER))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(0x3000, "%s: ERROR: unsupported link mode: %d\n", __func__, (int)mode);
    return ZEL_INVALID_PARAMETER;
}

// The array needs room for one entry. The value of *count on entry is not read.
STATUS_CODE _ZelPn40rGetSupportedLinkMode(ADAPTER_HANDLE, LINK_MODE *modes, u32 *count)
{
    ZelMaskedDebugPrint(kPn40rOpsEntering, "Entering %s\n", __func__);
    if (!modes || !count)
        return ZEL_INVALID_PARAMETER;
    modes[0] = ZEL_LINK_MODE(COPPER);
    *count = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rInitOffloadCapabilities(ADAPTER_HANDLE handle)
{
    _ZelHandleToStructurePtr(handle)->OffloadCapabilities = PN40R_OFFLOAD_CAPABILITIES;
    return ZEL_SUCCESS;
}

void _ZelPn40rInitOffloadDefaults(ADAPTER_HANDLE handle)
{
    if (ZelIsOffloadCapable(handle, kTso))
        _ZelSetupTsoDefaults(handle);
}

// Reads bit 17 of the stored capabilities, so it answers 0 until _ZelPn40rInitOffloadCapabilities
// has run.
u8 _ZelPn40rIsRscCapable(ADAPTER_HANDLE handle)
{
    return (_ZelHandleToStructurePtr(handle)->OffloadCapabilities >> 17) & 1;
}

// Works on the difference between the old and the new mode. With 0x5 set and 0xC asked for, 0x8 is
// switched on and 0x1 off; a bit present in both causes no work. This function does not store the
// mode.
STATUS_CODE _ZelPn40rSetOffloadMode(ADAPTER_HANDLE handle, u32 mode)
{
    const u32 current = ZelGetOffloadMode(handle);
    const u32 on = mode & ~current;
    const u32 off = current & ~mode;
    // Bits that are only cleared need no programming: the change succeeds
    // (an error here would make the core zero the whole mode).
    STATUS_CODE status = (on & kAcceptedOffloads) || on == 0 ? ZEL_SUCCESS : ZEL_FEATURE_NOT_SUPPORTED;
    // kRssEnable is not among kAcceptedOffloads, so switching on RSS alone starts as not
    // supported, and the set-up's own status then replaces that.
    if (on & kRssEnable)
        status = _ZelPn40rSetupRss(handle, true);
    if (off & kRssEnable)
        status = _ZelPn40rSetupRss(handle, false);
    return status;
}

STATUS_CODE _ZelPn40rSetupRss(ADAPTER_HANDLE handle, bool enable)
{
    if (!enable) {
        // Clearing the control register is enough to switch RSS off. The key and the table stay as
        // they are and are written anew at the next enabling.
        ZelWriteMacRegister32(handle, kRssControl, 0);
        return ZEL_SUCCESS;
    }
    for (u32 reg = 0x38; reg <= 0x3F; reg++)
        ZelWriteMacRegister32(handle, reg, 0x07000000u);
    // The 40 key bytes go out as ten words with the lowest byte first: key bytes 4 to 7 form word
    // 1, with byte 4 in bits 0 to 7.
    for (u32 i = 0; i < 10; i++) {
        const u8 *b = &ZelRssRandomKey[4 * i];
        ZelWriteMacRegister32(handle, kRssKey + i, (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
    }
    ZelWriteMacRegister32(handle, kRssControl, 0x33);
    // Each word holds four entries of one byte, and entry n points to queue n. For k = 1 the word
    // is 0x07060504, the entries 4 to 7. _ZelPn40rGetQueueFromRDTable relies on this layout.
    for (u32 k = 0; k < kRssQueues / 4; k++)
        ZelWriteMacRegister32(handle, kRssTable + k, 4 * k | (4 * k + 1) << 8 | (4 * k + 2) << 16 | (4 * k + 3) << 24);
    return ZEL_SUCCESS;
}

// Uses the packet context stored by _ZelPn40rUpdatePacketContextInfo, so that call has to come
// first for the packet at hand. Segmentation is tried before the checksum bits, and the first case
// that fits returns. Byte 15 is changed with OR and keeps its other bits, while bytes 12 to 14 are
// overwritten.
STATUS_CODE _ZelPn40rSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32, void *descriptor)
{
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const u32 m = adapter->OffloadMode;
    const u8 *p = adapter->PacketContext;
    u8 *d = static_cast<u8 *>(descriptor);
    auto u16_at = [](const u8 *at) { return (u32)(at[0] | at[1] << 8); };
    if ((m & 0x22000u) && (p[0] & 0x10)) {
        // Three 16-bit lengths add up to the header size, which has to fit the single byte d[14];
        // the limit of 168 sees to that. Lengths of 14, 20 and 20 give 54, and a segment of 1460
        // (0x05B4) is stored as 0xB4 and 0x05.
        const u32 header = u16_at(p + 2) + u16_at(p + 4) + u16_at(p + 8);
        const u32 segment = (u32)p[20] | (u32)p[21] << 8 | (u32)p[22] << 16 | (u32)p[23] << 24;
        if (header > 168 || segment <= 64)
            return ZEL_INVALID_PARAMETER;
        d[15] |= 0x0C;
        d[14] = (u8)header;
        d[12] = (u8)segment;
        d[13] = (u8)(segment >> 8);
        return ZEL_SUCCESS;
    }
    // Each pair asks whether an offload is switched on and whether the packet is of the matching
    // kind; one matching pair is enough to set the bit.
    if (((m & 0x4) && (p[0] & 0x10)) || ((m & 0x8) && (p[0] & 0x20)) || ((m & 0x1) && (p[0] & 0x3))) {
        d[15] |= 0x04;
        return ZEL_SUCCESS;
    }
    // With RSS on, a packet without a matching offload is accepted and its descriptor stays
    // unchanged; without RSS it is an error.
    return (m & kRssEnable) ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

// Both contexts must be at least 36 bytes long. Bytes 0, 1, 24, 25 and 29 are taken from the new
// context before the comparison, so a difference in them alone does not count as a change. The new
// context is stored in either case. If another byte differs, stored byte 29 becomes 1; otherwise
// it keeps the caller's value.
STATUS_CODE _ZelPn40rUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context)
{
    if (!context)
        return ZEL_INVALID_PARAMETER;
    u8 *stored = _ZelHandleToStructurePtr(handle)->PacketContext;
    const u8 *fresh = static_cast<const u8 *>(context);
    u8 copy[36];
    memcpy(copy, stored, sizeof(copy));
    memcpy(copy + 0, fresh + 0, 2);
    memcpy(copy + 24, fresh + 24, 2);
    copy[29] = fresh[29];
    const bool changed = memcmp(copy, fresh, sizeof(copy)) != 0;
    memcpy(stored, fresh, sizeof(copy));
    if (changed)
        stored[29] = 1;
    return ZEL_SUCCESS;
}

// Switching the filter off is refused and writes nothing. The fill covers the whole table, so the
// two words cleared after it have to stay behind the loop.
STATUS_CODE _ZelPn40rSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    if (!enable)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < kPn40rOpsVlanTableWords; i++)
        ZelWriteMacRegister32(handle, kPn40rOpsVlanTable + i, 0xFFFFFFFFu);
    ZelWriteMacRegister32(handle, kPn40rOpsVlanTable + 1, 0);
    ZelWriteMacRegister32(handle, kPn40rOpsVlanTable + kPn40rOpsVlanTableWords - 1, 0);
    return ZEL_SUCCESS;
}

// ID 100 is bit 4 of word 3. An unreadable word makes its 32 IDs look disabled.
u8 _ZelPn40rIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan)
{
    const u8 on = (ReadOrZero(handle, kPn40rOpsVlanTable + vlan / 32) >> (vlan % 32)) & 1;
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Checking if Vlan: %d is enabled: %s\n", vlan, on ? "TRUE" : "FALSE");
    return on;
}

STATUS_CODE _ZelPn40rGetRssHwSpecs(ADAPTER_HANDLE, u32 *queues, u32 *entries)
{
    if (queues)
        *queues = kRssQueues;
    if (entries)
        *entries = kRssQueues;
    return ZEL_SUCCESS;
}

// The index wraps at 128: entry 130 is read as entry 2, which is byte 2 of word 0. An unreadable
// word gives 0 and so looks like queue 0.
u32 _ZelPn40rGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 entry)
{
    const u32 index = entry % kRssQueues;
    return (ReadOrZero(handle, kRssTable + index / 4) >> (8 * (index % 4))) & 0xFF;
}

// The counters are brought up to date before the copy, so the caller gets present values and not
// those of the last read. A buffer that is too short is refused before that, with nothing written.
STATUS_CODE _ZelPn40rGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!buffer || !family)
        return ZEL_INVALID_PARAMETER;
    if (length < PN40R_STATISTICS_BYTES)
        return ZEL_NOT_ENOUGH_SPACE;
    _ZelPn40rUpdateTxRxStatistics(handle, 1, 1);
    memcpy(buffer, &family->stats, PN40R_STATISTICS_BYTES);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10018, "Entering %s\n", __func__);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!family)
        return ZEL_INVALID_PARAMETER;
    // New bases are taken before the totals go to 0; with the old ones the next read would add the
    // frames that came before the clear.
    pn40r_rebind_hw_stats(&family->hw, &family->stats);
    // Only the totals start again: the bases and bindings the rebind took
    // stay, so that the frames after the clear count from the next read on
    // (a zeroed binding would take them for a new base and lose them).
    for (stat_counter &counter : family->stats.global)
        counter.count = 0;
    for (queue_stats &queue : family->stats.queues) {
        for (stat_counter *counter :
             {&queue.tx_bytes, &queue.tx_packets, &queue.rx_bytes, &queue.rx_packets, &queue.rx_drops})
            counter->count = 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rResetPhy(ADAPTER_HANDLE) { return Empty(__func__, ZEL_NOT_IMPLEMENTED); }
STATUS_CODE _ZelPn40rGetPhyId(ADAPTER_HANDLE, u32 *) { return Empty(__func__, ZEL_NOT_IMPLEMENTED); }
STATUS_CODE _ZelPn40rSetInterrupts(ADAPTER_HANDLE, u8) { return Empty(__func__, ZEL_NOT_IMPLEMENTED); }
// Reports success although nothing is programmed, unlike the three stubs above, which answer
// ZEL_NOT_IMPLEMENTED.
STATUS_CODE _ZelPn40rSetPromiscuousMode(ADAPTER_HANDLE, u32) { return Empty(__func__, ZEL_SUCCESS); }
u8 _ZelPn40rHasLinkChanged(ADAPTER_HANDLE) { return 0; }
u32 _ZelPn40rGetMediaType(ADAPTER_HANDLE) { return 0; }
u32 _ZelPn40rGetMsixMemorySize(ADAPTER_HANDLE) { return PN40R_MSIX_WINDOW_BYTES; }
u32 _ZelPn40rGetAdapterMsiXInterruptMask(ADAPTER_HANDLE) { return 0xFFFFFFFFu; }
u32 _ZelPn40rGetAdapterFamily(ADAPTER_HANDLE) { return PN40R_ADAPTER_FAMILY; }

// Called by _ZelPn40rInitAdapterFunctions after its own rows. It writes the slots named here and
// leaves the others as they were, so a new operation in this file is reached through the table
// only once it has a line here.
void _ZelPn40rInitOperationFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, ResetPhy, _ZelPn40rResetPhy);
    ZEL_SET_SLOT(table, GetMsixMemorySize, _ZelPn40rGetMsixMemorySize);
    ZEL_SET_SLOT(table, GetPhyId, _ZelPn40rGetPhyId);
    ZEL_SET_SLOT(table, SetInterrupts, _ZelPn40rSetInterrupts);
    ZEL_SET_SLOT(table, ResetLink, _ZelPn40rResetLink);
    ZEL_SET_SLOT(table, GetLinkState, _ZelPn40rGetLinkState);
    ZEL_SET_SLOT(table, GetLinkSettings, _ZelPn40rGetLinkSettings);
    ZEL_SET_SLOT(table, GetLinkCapabilities, _ZelPn40rGetLinkCapabilities);
    ZEL_SET_SLOT(table, HasLinkChanged, _ZelPn40rHasLinkChanged);
    ZEL_SET_SLOT(table, GetAdapterStatistics, _ZelPn40rGetAdapterStatistics);
    ZEL_SET_SLOT(table, ClearAdapterStatistics, _ZelPn40rClearAdapterStatistics);
    ZEL_SET_SLOT(table, GetMediaType, _ZelPn40rGetMediaType);
    ZEL_SET_SLOT(table, GetPepNumber, _ZelPn40rGetPepNumber);
    ZEL_SET_SLOT(table, ReadPepNumber, _ZelPn40rReadPepNumber);
    ZEL_SET_SLOT(table, InitializeOffloadCapabilities, _ZelPn40rInitOffloadCapabilities);
    ZEL_SET_SLOT(table, SetOffloadMode, _ZelPn40rSetOffloadMode);
    ZEL_SET_SLOT(table, IsVlanIdEnabled, _ZelPn40rIsVlanIdEnabled);
    ZEL_SET_SLOT(table, SetupVlanFiltering, _ZelPn40rSetupVlanFiltering);
    ZEL_SET_SLOT(table, GetAdapterMsiXInterruptMask, _ZelPn40rGetAdapterMsiXInterruptMask);
    ZEL_SET_SLOT(table, IsRscCapable, _ZelPn40rIsRscCapable);
    ZEL_SET_SLOT(table, GetAdapterFamily, _ZelPn40rGetAdapterFamily);
    ZEL_SET_SLOT(table, UpdatePacketContextInfo, _ZelPn40rUpdatePacketContextInfo);
    ZEL_SET_SLOT(table, SetPromiscuousMode, _ZelPn40rSetPromiscuousMode);
    ZEL_SET_SLOT(table, GetRssHwSpecs, _ZelPn40rGetRssHwSpecs);
    ZEL_SET_SLOT(table, GetQueueFromRDTable, _ZelPn40rGetQueueFromRDTable);
    ZEL_SET_SLOT(table, GetLinkMode, _ZelPn40rGetLinkMode);
    ZEL_SET_SLOT(table, SetLinkMode, _ZelPn40rSetLinkMode);
    ZEL_SET_SLOT(table, GetSupportedLinkModes, _ZelPn40rGetSupportedLinkMode);
}
