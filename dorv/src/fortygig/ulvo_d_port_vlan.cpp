// The 40-gigabit family's port VLAN test: in switch loopback, each packet
// must come back tagged with the one VLAN id the VSI filters for; every
// 50th id the port tag moves on to the next id and the packet sent then
// must not come back.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_port_filters.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kUlvoDPortVlanEntryMask = 0x10000;
constexpr u32 kUlvoDPortVlanErrorMask = 0x900000;
constexpr u32 kUlvoDPortVlanLogMask = 0x100000;
constexpr u64 kEthernetFormat = 0xFFFFFFFFFF030001ull;
constexpr u64 kUlvoDPortVlanPackets = 4096;
constexpr u32 kNegativeEvery = 50;
constexpr u32 kSwitchLoopback = 6;
constexpr STATUS_CODE kBuffersFailed = 0xC86B7012u;
constexpr STATUS_CODE kTagChangeFailed = 0xC86B7024u;
constexpr STATUS_CODE kReceivedFiltered = 0xC86B7022u;

// The next VLAN id after v: 1 instead of 0.
u16 NextId(u32 v)
{
    const u16 id = (u16)(v & 0xFFF);
    return id ? id : 1;
}

STATUS_CODE UlvoDPortVlanFailed(const char *line, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kUlvoDPortVlanErrorMask, "%s", line);
    return status;
}

struct Round {
    _ADAPTER_NODE *node;
    _DORV_TXRX_PARAMETERS *p;
    u8 *tx, *rx;
    u32 length;
    _DORV_EVENT *stop;

    // The receive's status. With `sent` the transmit's status goes there and
    // a packet that did not go out is not waited for.
    STATUS_CODE SendAndReceive(STATUS_CODE *sent = nullptr)
    {
        ADAPTER_HANDLE handle = node->AdapterHandle;
        u32 flags = 1;
        const STATUS_CODE transmit = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, &flags);
        if (sent && (*sent = transmit) != ZEL_SUCCESS)
            return transmit;
        std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        return _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word);
    }

    // One id: filtered for, received with its tag, and at every 50th id a
    // packet under the next tag that must be dropped.
    STATUS_CODE Id(u16 v)
    {
        ADAPTER_HANDLE handle = node->AdapterHandle;
        STATUS_CODE status = _ZelUlvoSetupVlanFilteringEx(handle, 1, 1, v);
        if (status != ZEL_SUCCESS)
            return UlvoDPortVlanFailed("Error, can't configure VLAN filtering.\n", status);
        status = SendAndReceive();
        if (status != ZEL_SUCCESS)
            return UlvoDPortVlanFailed("Error in VLAN Filtering.  Packet not received.\n", status);
        const u16 tag = (u16)((rx[14] << 8 | rx[15]) & 0xFFF);
        if (rx[12] != 0x81 || rx[13] != 0x00 || tag != v)
            return UlvoDPortVlanFailed("Error in VLAN Filtering. VLAN tag is incorrect.\n", DORV_VLAN_VALIDATION_FAILED);
        if (v % kNegativeEvery == 0) {
            if (_ZelUlvoChangeVlanTag(handle, NextId(v + 1u)) != ZEL_SUCCESS)
                return UlvoDPortVlanFailed("Error, can't change VLAN tag for negative test case.\n", kTagChangeFailed);
            // Nothing received because nothing went out proves no filter.
            STATUS_CODE sent = ZEL_SUCCESS;
            const STATUS_CODE received = SendAndReceive(&sent);
            if (sent != ZEL_SUCCESS)
                return UlvoDPortVlanFailed("Error, packet for negative test case was not sent.\n", sent);
            if (received != DORV_PACKET_NOT_RECEIVED)
                return UlvoDPortVlanFailed("Error in VLAN Filtering. Received packet that shouldn't be received.\n",
                              kReceivedFiltered);
        }
        status = _ZelUlvoSetupVlanFilteringEx(handle, 0, 1, v);
        if (status != ZEL_SUCCESS)
            return UlvoDPortVlanFailed("Error, can't release VLAN configuration.\n", status);
        return ZEL_SUCCESS;
    }
};

} // namespace

STATUS_CODE _DorvUlvoTestPortVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                  _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kUlvoDPortVlanEntryMask, "Entering: %s\n", __func__);
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    p->PacketFormat = kEthernetFormat;
    p->PacketsToSend = kUlvoDPortVlanPackets;
    p->VlanFilteringEnabled = 1;
    p->VlanStrippingEnabled = 0;
    _DorvStartAdapterForTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), 1);
    ZelSetPromiscuousMode(handle, 0);
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    ZelMaskedDebugPrint(kUlvoDPortVlanLogMask, "Running VLAN test with disabled VIDs\n");
    _ZelUlvoSetLoopbackMode(handle, kSwitchLoopback);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    STATUS_CODE result = ZEL_SUCCESS;
    {
        PacketBuffer tx, rx;
        if (!tx || !rx) {
            result = kBuffersFailed;
        } else {
            node->CurrentTestStatus = 7;
            Round round = {node, p, tx.get(), rx.get(), 0, stop};
            round.length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx.get());
            u16 v = 1;
            for (u64 i = 0; i < p->PacketsToSend; i++) {
                result = round.Id(v);
                if (result != ZEL_SUCCESS) {
                    // The filter of the failing id is released once more.
                    _ZelUlvoSetupVlanFilteringEx(handle, 0, 1, v);
                    break;
                }
                if (i + 1 == p->PacketsToSend)
                    break;
                round.length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx.get());
                v = NextId((u32)i + 2);
            }
        }
    }
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    _ZelUlvoSetLoopbackMode(handle, 0);
    ZelSetPromiscuousMode(handle, 7);
    ZelStopAdapter(handle);
    node->CurrentTestStatus = 0;
    return result;
}
