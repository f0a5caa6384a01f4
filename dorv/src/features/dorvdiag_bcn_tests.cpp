// Backward congestion notification tests in loopback: BCN frames steered to
// each receive queue in turn by an Ethertype filter, and the congestion-
// management tag the adapter inserts behind the VLAN tag on transmit.
#include <algorithm>
#include <cstring>

#include "dorv_filter_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kLogMask = 0x800000;
constexpr u32 kBcnTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kNoLink = 0xC86A2008u;
constexpr u16 kBcnType = 0x8886;
constexpr u32 kBcnFrameKind = 2;
constexpr u32 kTagOffset = 16;
constexpr u32 kTestedTxQueues = 2;
constexpr u32 kPacketsPerQueue = 10;

void SetQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 tx, u32 rx)
{
    p->TxQueueNumber = tx;
    p->RxQueueNumber = rx;
    ZelSetCurrentTxQueue(node->AdapterHandle, tx);
    ZelSetCurrentRxQueue(node->AdapterHandle, rx);
}

STATUS_CODE BcnRxQueue(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 filter, u32 q, u8 *tx, u8 *rx,
                       _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    SetQueues(node, p, 0, q);
    const STATUS_CODE enabled = ZelEnableEth2FilterRx(handle, (u8)q, filter, kBcnType, 1);
    if (enabled != ZEL_SUCCESS)
        return enabled;
    const u32 length = DorvBuildFlowControlFrame(node, node->PermanentNetAddress, kBcnFrameKind, nullptr, tx);
    _DorvSendOnePacket(node, p, 0, tx, length, nullptr);
    ZelDelayMilliseconds(2);
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    if (_DorvPollForAndReceivePacket(node, p, q, rx, &size, stop, &word) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLogMask, "BCN Rx Test Failed: Packet %d was not received on expected queue %d.\n", (int)q,
                            (int)q);
        return DORV_VALIDATION_FAILED;
    }
    if (((u32)word >> 20) != filter) {
        ZelMaskedDebugPrint(kLogMask, "BCN Rx Test Failed: Packet %d was filtered through incorrect ethertype filter.\n",
                            (int)q);
        return DORV_VALIDATION_FAILED;
    }
    if (_DorvFastCheckPacketData(node, rx, size, tx, length, 100) != 1) {
        ZelMaskedDebugPrint(kLogMask, "Packet doesn't match\n");
        return DORV_VALIDATION_FAILED;
    }
    ZelMaskedDebugPrint(kLogMask, "BCN Test Rx Passed: Packet %d was received on expected queue. %d\n", (int)q, (int)q);
    return ZEL_SUCCESS;
}

// One tested transmit queue: up to 10 packets, each looked for on receive
// queue 0 with the tag of this queue behind its VLAN tag.
STATUS_CODE BcnTxQueue(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 t, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    SetQueues(node, p, t, 0);
    const u8 expected[4] = {0x88, 0x86, 0x00, static_cast<u8>(~t)};
    const u64 packets = dorv::traffic::Limited(p->PacketsToSend) ? std::min<u64>(p->PacketsToSend, kPacketsPerQueue)
                                                                   : kPacketsPerQueue;
    for (u64 n = 0; n < packets; n++) {
        const u32 length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx);
        _DorvSendOnePacket(node, p, t, tx, length, nullptr);
        ZelDelayMilliseconds(2);
        std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        const STATUS_CODE received = _DorvPollForAndReceivePacket(node, p, 0, rx, &size, stop, &word);
        if (received == DORV_PACKET_NOT_RECEIVED) {
            ZelMaskedDebugPrint(kLogMask, "BCN Tx Test Failed: Packet %d was not received on expected queue %d.\n",
                                (int)t, 0);
            return DORV_VALIDATION_FAILED;
        }
        const u8 *tag = rx + kTagOffset;
        if (!std::equal(expected, expected + 4, tag)) {
            ZelMaskedDebugPrint(kLogMask, "BCN tag not inserted correctly.\n");
            ZelMaskedDebugPrint(kLogMask, "  BCN tag Received: %X %X %X %X  Expected: %X %X %X %X \n", tag[0], tag[1],
                                tag[2], tag[3], expected[0], expected[1], expected[2], expected[3]);
            return DORV_VALIDATION_FAILED;
        }
        if (received != ZEL_SUCCESS)
            return received;
        if (size != length + 4) {
            ZelMaskedDebugPrint(kLogMask, "BCN tag not inserted correctly. \n");
            ZelMaskedDebugPrint(kLogMask, "Expected packet size %X, Received packet size %X \n", length + 4, size);
            return DORV_VALIDATION_FAILED;
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvGenericTestBcnRx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 filter, _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kLogMask, "BCN Rx Test Info: Test Started.\n");
    const u32 queues = ZelGetRxQueueCount(handle);
    if (!_DorvPollForValidLinkState(node, stop, 0, 0)) {
        ZelMaskedDebugPrint(kLogMask, "BCN Rx test failed: No valid link could be established.\n");
        return kNoLink;
    }
    ZelMaskedDebugPrint(kLogMask, "BCN Rx Test Info: Number of Rx Queues: %d\n", (int)queues);
    ZelSetRxDescriptorType(handle, 1);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    PacketBuffer tx, rx;
    if (!tx || !rx)
        return kBcnTestsAllocationFailed;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 q = 0; q < queues && result == ZEL_SUCCESS; q++)
        result = BcnRxQueue(node, p, filter, q, tx.get(), rx.get(), stop);
    ZelEnableEth2FilterRx(handle, 0, filter, 0, 0);
    if (result == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kLogMask, "BCN Rx test passed: Packets filtered correctly.\n");
    for (u32 q = 0; q < queues; q++)
        ZelReleaseReceiveResourcesPerQueue(handle, q);
    SetQueues(node, p, 0, 0);
    return result;
}

STATUS_CODE _DorvGenericTestBcnTx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                  _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    ZelMaskedDebugPrint(kLogMask, "BCN Tx Test Info: Test Started.\n");
    _DorvStartAdapterForTest(node, p, settings, 1);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    const STATUS_CODE looped = _DorvSetPreferredLoopbackMode(node, settings);
    if (looped != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLogMask, " _DorvGenericTestBcnTx: Could not setup link 0x%08x - %s\n", looped,
                            dorv::traffic::StatusText(looped));
        ZelSetOffloadMode(handle, 0);
        ZelStopAdapter(handle);
        return looped;
    }
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    STATUS_CODE result = ZEL_SUCCESS;
    {
        PacketBuffer tx, rx;
        if (!tx || !rx) {
            ZelMaskedDebugPrint(kLogMask, " _DorvGenericTestBcnTx: Memory allocation error \n");
            result = kBcnTestsAllocationFailed;
        } else {
            const u64 format = p->PacketFormat;
            p->PacketFormat = (format & ~0xFFFFFFFFull) | 0xFF190001u;
            SetQueues(node, p, 0, 0);
            const u32 tested = std::min(kTestedTxQueues, ZelGetTxQueueCount(handle));
            // A failing queue ends its own packets; the next queue is still tested.
            for (u32 t = 0; t < tested; t++) {
                const STATUS_CODE status = BcnTxQueue(node, p, t, tx.get(), rx.get(), stop);
                if (result == ZEL_SUCCESS)
                    result = status;
            }
            p->PacketFormat = format;
            if (result == ZEL_SUCCESS)
                ZelMaskedDebugPrint(kLogMask, "BCN Tx test passed: CM tag inserted correctly.\n");
        }
    }
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    return result;
}
