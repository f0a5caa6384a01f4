// VLAN and receive-filter tests: the per-packet VLAN operations the
// lock-step loop applies (the tag of the next packet, the judging of a
// received one), the VLAN filtering and stripping test over the loopback
// engine with a phase of disabled IDs, its short client form, and the
// unicast and multicast address filters with the promiscuous modes.
#include <cstring>

#include "dorv_filter_tests.h"
#include "dorv_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;
using dorv::traffic::ResetToDefaultLink;

constexpr u32 kVlanTestsEntryMask = 0x10000;
constexpr u32 kVlanTestsLogMask = 0x800000;
constexpr u32 kStrippedMask = 0x100020;
constexpr u32 kVlanIds = 4096;
constexpr u32 kInsertTag = 0x4;
constexpr u32 kVlanTestsTxBufferFailed = 0xC86B7012u;
constexpr u32 kVlanMismatch = 0x486B7020u;
constexpr u32 kUnexpectedPackets = 0xC86B7022u;
constexpr u32 kVlanTestsNoLink = 0xC86A2008u;
constexpr u32 kVlanTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kFilterPacketBytes = 1008;
constexpr u32 kFilterEntries = 6;
constexpr u32 kFilterPackets = 7;

u32 NextId(u32 id) { return id + 1 >= kVlanIds ? 0 : id + 1; }

// Sends one packet on every disabled VLAN ID: a packet that comes back
// went through the filter.
STATUS_CODE DisabledIds(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kVlanTestsLogMask, "Running VLAN test with disabled VIDs\n");
    // Packets that never loop back prove nothing of the filter: a reset or
    // loopback set-up that did not come through fails the phase with its
    // status instead of passing on the silence.
    STATUS_CODE ready = ZelResetAdapter(handle);
    if (ready == ZEL_SUCCESS)
        ready = _DorvSetPreferredLoopbackMode(node, settings);
    if (ready != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "Can't set the loopback up for the disabled VIDs: %s\n",
                            dorv::traffic::StatusText(ready));
        ZelStopAdapter(handle);
        return ready;
    }
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelSetupVlanFiltering(handle, 1);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    PacketBuffer tx, rx;
    if (!tx || !rx) {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "Can't allocade buffer for Tx or Rx packet.\n");
        return kVlanTestsTxBufferFailed;
    }
    const u32 length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx.get());
    // A packet that never went out is not dropped by the filter: nothing
    // arriving afterwards would prove nothing, so a failed send fails the
    // phase with its status.
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 id = 0; id < kVlanIds && result == ZEL_SUCCESS; id++) {
        if (ZelIsVlanIdEnabled(handle, id))
            continue;
        u32 flags = 0x0005u | id << 16;
        result = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx.get(), length, &flags);
        if (result != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kVlanTestsLogMask, "Error, packet for disabled VLAN ID %d was not sent: %s\n", (int)id,
                                dorv::traffic::StatusText(result));
    }
    // One wait after the whole batch: any packet that arrives passed the
    // filter on a disabled ID.
    rx.Clear();
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    if (result == ZEL_SUCCESS &&
        _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx.get(), &size, stop, &word) !=
            DORV_PACKET_NOT_RECEIVED) {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "Error in VLAN Filtering.  Packet received with a disabled VLAD ID.\n");
        result = DORV_VALIDATION_FAILED;
    }
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    ZelStopAdapter(handle);
    return result;
}

// Runs the public loopback test over the prepared record.
STATUS_CODE EnabledIds(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kVlanTestsLogMask, "Running VLAN test with enabled VIDs\n");
    const STATUS_CODE status = DorvTestLoopback(node, nullptr, 0, nullptr, stop, *p);
    ZelMaskedDebugPrint(kVlanTestsLogMask, "VLAN Loopback function testing enabled VIDs returned %08x\n", status);
    return status;
}

// The reset the test starts from, once: its status (success when asked not
// to reset).
STATUS_CODE ResetOnce(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p)
{
    if (p->DontResetAdapter == 1)
        return ZEL_SUCCESS;
    p->DontResetAdapter = 1;
    return ZelResetAdapter(node->AdapterHandle);
}

void VlanTestsSetFormat(_DORV_TXRX_PARAMETERS *p, u32 word) { p->PacketFormat = (p->PacketFormat & ~0xFFFFFFFFull) | word; }

// One pass of the address filters: 0 unicast, 1 multicast.
STATUS_CODE FilterPass(_ADAPTER_NODE *node, u32 pass, const u8 *base, u8 *packet)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kVlanTestsLogMask, pass == 0 ? "_DorvGenericTestRxFilters: Starting Unicast RX Filter Test\n"
                                            : "_DorvGenericTestRxFilters: Starting Multicast RX Filter Test\n");
    u8 address[6];
    std::memcpy(address, base, 6);
    address[0] = static_cast<u8>(pass);
    for (u32 n = 0; n < kFilterEntries; n++) {
        address[5] = static_cast<u8>(n);
        ZelSetMacAddress(handle, n, address);
    }
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    ZelSetPromiscuousMode(handle, 0);
    u32 length = 0;
    for (u32 n = 0; n < kFilterPackets; n++) {
        address[5] = static_cast<u8>(n);
        length = _DorvBuildSimplePacket(node, address, 1, 0, kFilterPacketBytes, nullptr, 0, packet);
        // A frame that could not be built (no room for its parameter record)
        // would go out empty, and the pass would judge the filters by it.
        if (length == 0) {
            ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Unable to build packet %d\n", (int)n);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        u32 flags = 1;
        const STATUS_CODE sent = ZelTransmitDataAndConfirm(handle, packet, length, 500, &flags);
        if (sent != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Unable to transmit packets - %s\n",
                                dorv::traffic::StatusText(sent));
            ZelDelayMilliseconds(1);
            return sent;
        }
        ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Sent packet %d to %02x-%02x-%02x-%02x-%02x-%02x\n",
                            (int)n, address[0], address[1], address[2], address[3], address[4], address[5]);
    }
    ZelDelayMilliseconds(1);
    ZelMaskedDebugPrint(kVlanTestsLogMask,
                        "_DorvGenericTestRxFilters: Checking that Promiscuous mode enabled receives all packets\n");
    ZelSetPromiscuousMode(handle, pass + 1);
    u32 flags = 1;
    ZelTransmitData(handle, packet, length, &flags);
    ZelDelayMilliseconds(500);
    u32 count = 0;
    ZelGetReceiveResourceCount(handle, &count);
    ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Debug: Sent %d packets received %d packets\n",
                        (int)kFilterPackets, (int)count);
    STATUS_CODE status = ZEL_SUCCESS;
    if (count == kFilterPackets) {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: All expected packets received\n");
        ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: All expected dropped packets dropped.\n");
    } else if (count > kFilterPackets) {
        ZelMaskedDebugPrint(kVlanTestsLogMask,
                            "_DorvGenericTestRxFilters: Error: Received unexpected packets. Negative test failure\n");
        status = kUnexpectedPackets;
    } else {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Error: Sent %d packets but only received %d packets\n",
                            (int)kFilterPackets, (int)count);
        status = DORV_PACKET_NOT_RECEIVED;
    }
    ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Getting packets from Rx buffers\n");
    u8 scratch[kFilterPacketBytes];
    for (u32 k = 0; k < count; k++) {
        u32 size = sizeof(scratch);
        s32 word = 0;
        ZelReceiveData(handle, scratch, &size, &word);
    }
    return status;
}

} // namespace

STATUS_CODE _DorvSetVlanTxFlag(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, u32 *flag_word, u32 *vlan_word)
{
    if (!node || !p || !flag_word || !vlan_word)
        return ZEL_INVALID_PARAMETER;
    if (p->VlanFilteringEnabled == 1) {
        u32 id = *vlan_word;
        bool found = false;
        for (u32 tries = 0; tries < kVlanIds && !found; tries++) {
            id = NextId(id);
            found = ZelIsVlanIdEnabled(node->AdapterHandle, id) != 0;
        }
        *vlan_word = found ? id : 0;
    } else if (p->VlanStrippingEnabled != 1) {
        return ZEL_SUCCESS;
    } else {
        *vlan_word = NextId(*vlan_word);
    }
    *flag_word = (*flag_word & 0xFFFFu) | kInsertTag | *vlan_word << 16;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvGetVlanResult(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, u32 flag_word,
                               u32 receive_status_word, u32 vlan_word, STATUS_CODE status)
{
    if (!node || !p)
        return status;
    if (p->VlanFilteringEnabled == 1 && !ZelIsVlanIdEnabled(node->AdapterHandle, vlan_word)) {
        if (status == DORV_PACKET_NOT_RECEIVED)
            return ZEL_SUCCESS; // dropped, as it should be
        if (status == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVlanTestsLogMask, "Received VLAN packet with disabled VLAN ID\n");
            return kVlanMismatch;
        }
        return status;
    }
    if (p->VlanStrippingEnabled != 1)
        return status;
    const u32 sent = flag_word >> 16, stripped = receive_status_word >> 16;
    if (sent != stripped) {
        ZelMaskedDebugPrint(kVlanTestsLogMask, "Error in expected VLAN tag in received packet.  Expected = 0x%04X, Received = "
                                      "0x%04X\n",
                            sent, stripped);
        return kVlanMismatch;
    }
    ZelMaskedDebugPrint(kStrippedMask, "Received packet and stripped VLAN tag: 0x%04X\n", stripped);
    return status;
}

STATUS_CODE _DorvGenericTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                 _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kVlanTestsEntryMask, "Entering: %s\n", "_DorvGenericTestVlan");
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    // A port that could not be reset is not tested from a known state.
    if (const STATUS_CODE reset = ResetOnce(node, p); reset != ZEL_SUCCESS)
        return reset;
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    VlanTestsSetFormat(p, 0xFF190001u);
    ZelSetupVlanFiltering(handle, 1);
    p->PacketsToSend = kVlanIds;
    p->VlanFilteringEnabled = 1;
    p->VlanStrippingEnabled = 1;
    STATUS_CODE result = EnabledIds(node, p, stop);
    if (result == ZEL_SUCCESS)
        result = DisabledIds(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop);
    ZelSetupVlanFiltering(handle, 0);
    ResetToDefaultLink(node);
    return result;
}

STATUS_CODE _DorvClientTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *, _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ResetOnce(node, p);
    ZelSetupVlanFiltering(handle, 1);
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    VlanTestsSetFormat(p, 0xFF030001u);
    p->PacketsToSend = 10;
    p->VlanFilteringEnabled = 0;
    p->VlanStrippingEnabled = 1;
    const STATUS_CODE status = EnabledIds(node, p, stop);
    ZelSetupVlanFiltering(handle, 0);
    return status;
}

STATUS_CODE _DorvGenericTestRxFilters(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelResetAdapter(handle);
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Starting RX Filter Test\n");
    _DorvSetPreferredLoopbackMode(node, nullptr);
    node->CurrentTestStatus = 2;
    if (!_DorvPollForValidLinkState(node, nullptr, 0, 0)) {
        // A test that could not run does not read as passed.
        ZelMaskedDebugPrint(kVlanTestsLogMask, "_DorvGenericTestRxFilters: Error, no link!\n");
        ZelStopAdapter(handle);
        return kVlanTestsNoLink;
    }
    u8 base[6];
    std::memcpy(base, node->PermanentNetAddress, 6);
    u8 *packet = static_cast<u8 *>(ZelAllocateMemory(kFilterPacketBytes));
    if (!packet) {
        ZelStopAdapter(handle);
        return kVlanTestsAllocationFailed;
    }
    node->CurrentTestStatus = 5;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 pass = 0; pass < 2; pass++) {
        const STATUS_CODE status = FilterPass(node, pass, base, packet);
        if (result == ZEL_SUCCESS)
            result = status;
    }
    ZelFreeMemory(packet);
    ZelStopAdapter(handle);
    return result;
}
