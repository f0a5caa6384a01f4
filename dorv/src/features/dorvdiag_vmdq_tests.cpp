// The multi-queue classification tests: receive-address pools (VMDq), where
// a packet to pool address n must land on that pool's first queue, and the
// transmit arbiters of the data-centre traffic classes, where a packet of
// VLAN priority c must land on its class's queue; with the MAC-address
// classification set-up both share.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_queue_tests.h"
#include "dorv_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;
using dorv::traffic::ResetToDefaultLink;

constexpr u32 kVmdqTestsLogMask = 0x800000;
constexpr u32 kSetupMask = 0x110000;
constexpr u32 kVmdqTestsWrongQueue = 0x486B701Au;
constexpr u32 kVmdqTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kVmdqPackets = 256;
constexpr u32 kDceRounds = 500;
constexpr u64 kVlanFormat = 0xFFFFFFFFFF190001ull;

// One VMDq packet: sent to address n on transmit queue 0 and awaited on
// the queue of n's pool.
STATUS_CODE VmdqPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const _DORV_VMDQ_POOLS &pools, u32 n, u8 *tx,
                       u8 *rx, _DORV_EVENT *stop)
{
    u8 address[6];
    _ZelComputeMacAddress(node->PermanentNetAddress, n, address);
    const u32 length = _DorvBuildPacket(node, p, address, 0, nullptr, tx);
    STATUS_CODE status = _DorvSendOnePacket(node, p, 0, tx, length, nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    return _DorvPollForAndReceivePacket(node, p, _DorvVmdqExpectedQueue(&pools, n), rx, &size, stop, &word);
}

} // namespace

u32 _DorvVmdqExpectedQueue(const _DORV_VMDQ_POOLS *pools, u32 address_index)
{
    const u32 pool = address_index % pools->Pools;
    return pools->PoolStride ? pool * pools->QueuesPerPool : pool;
}

STATUS_CODE _DorvGenericSetMacAddressPacketClassification(_ADAPTER_NODE *node, const u8 *base, u32 count, u8 enable)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (enable != 1) {
        ZelFreeReceiveResources(handle);
        ZelSetCurrentTxQueue(handle, 0);
        ZelSetCurrentRxQueue(handle, 0);
        return ZelSetHwMacAddressPacketClassification(handle, 0);
    }
    if (ZelGetNumberOfRarEntries(handle) >= count) {
        u8 own[6] = {};
        if (!base) {
            ZelReadAdapterMacAddress(handle, own);
            base = own;
        }
        for (u32 n = 1; n < count; n++) {
            u8 address[6];
            _ZelComputeMacAddress(base, n, address);
            ZelSetRarEntry(handle, address, n);
        }
    }
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 1);
    u32 pools = 1, per_pool = 1;
    u8 stride = 0;
    ZelGetNoOfVmdqPoolsSupported(handle, &pools, &per_pool, &stride);
    for (u32 pool = 0; pool < pools && pool < count; pool++)
        ZelSetCurrentRxQueue(handle, stride ? pool * per_pool : pool);
    return ZelSetHwMacAddressPacketClassification(handle, 1);
}

STATUS_CODE _DorvGenericSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                         u8 *pool_stride, u8 enable)
{
    if (!node || !address_count)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (enable != 1)
        return _DorvGenericSetMacAddressPacketClassification(node, nullptr, *address_count, 0);
    *address_count = ZelGetNumberOfRarEntries(handle);
    const STATUS_CODE status = _DorvGenericSetMacAddressPacketClassification(node, nullptr, *address_count, 1);
    if (status == ZEL_SUCCESS)
        ZelGetNoOfVmdqPoolsSupported(handle, pools, queues_per_pool, pool_stride);
    return status;
}

STATUS_CODE _DorvSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                  u8 *pool_stride, u8 enable)
{
    ZelMaskedDebugPrint(kSetupMask, "\nSetting VMDq for test\n");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return DORV_CALL_SLOT(node, SetupVMDqForTest, address_count, pools, queues_per_pool, pool_stride, enable);
}

STATUS_CODE DorvSetMacAddressPacketClassification(_ADAPTER_NODE *node, u32 classification, u8 enable)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return DORV_CALL_SLOT(node, SetMacAddressPacketClassification, classification, enable);
}

STATUS_CODE _DorvGenericTestVMDqSupportInHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                            _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    ZelMaskedDebugPrint(kVmdqTestsLogMask, "Running VMDq support test\n");
    // A port that could not be reset is not tested from a known state.
    if (p->DontResetAdapter != 1) {
        if (const STATUS_CODE reset = ZelResetAdapter(handle); reset != ZEL_SUCCESS)
            return reset;
    }
    u32 addresses = 0;
    _DORV_VMDQ_POOLS pools = {0, 1, 0};
    STATUS_CODE result =
        _DorvSetupVMDqForTest(node, &addresses, &pools.Pools, &pools.QueuesPerPool, &pools.PoolStride, 1);
    // The address and queue arithmetic needs at least one pool and one
    // address: a set-up that reports none is refused before any traffic.
    if (result == ZEL_SUCCESS && (pools.Pools == 0 || addresses == 0 || pools.QueuesPerPool == 0)) {
        ZelMaskedDebugPrint(kVmdqTestsLogMask, "VMDq set-up reported no pool or no receive address.\n");
        result = ZEL_INVALID_PARAMETER;
        _DorvSetupVMDqForTest(node, &addresses, nullptr, nullptr, nullptr, 0);
    } else if (result == ZEL_SUCCESS) {
        // A start or loopback set-up that did not come through fails the
        // test with its status: no packet of it would loop back to a pool.
        STATUS_CODE ready = ZelStartAdapter(handle);
        if (ready == ZEL_SUCCESS)
            ready = _DorvSetPreferredLoopbackMode(node, settings);
        if (ready == ZEL_SUCCESS) {
            _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
            ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
        } else {
            ZelMaskedDebugPrint(kVmdqTestsLogMask, "Can't set the loopback up for the VMDq test.\n");
        }
        const u32 contexts = ready == ZEL_SUCCESS ? pools.Pools * pools.QueuesPerPool : 0;
        _DORV_THREAD_RECORD *records =
            contexts ? _DorvAllocateAndInitializeThreadContexts(node, nullptr, contexts) : nullptr;
        for (u32 pool = 0; records && pool < pools.Pools; pool++)
            _ZelComputeMacAddress(node->PermanentNetAddress, pool,
                                  node->ThreadContexts[_DorvVmdqExpectedQueue(&pools, pool)].MacAddress);
        // Without the pools' contexts the receive takes any packet on any
        // queue, so the pools would pass unjudged: as a buffer that could not
        // be had, the test ends before its packets.
        if (contexts && !records) {
            ZelMaskedDebugPrint(kVmdqTestsLogMask, "Can't allocate the pools' thread contexts for the VMDq test.\n");
            result = kVmdqTestsAllocationFailed;
        }
        if (ready == ZEL_SUCCESS) {
            ZelSetTransmitUnit(handle, 1);
            ZelSetReceiveUnit(handle, 1);
            PacketBuffer tx, rx;
            if (!tx || !rx)
                result = kVmdqTestsAllocationFailed;
            for (u32 j = 0; j < kVmdqPackets && result == ZEL_SUCCESS; j++)
                result = VmdqPacket(node, p, pools, j % addresses, tx.get(), rx.get(), stop);
        }
        if (ready != ZEL_SUCCESS) {
            result = ready;
        } else if (result != ZEL_SUCCESS && result != kVmdqTestsAllocationFailed) {
            ZelMaskedDebugPrint(kVmdqTestsLogMask, "Packet was not received or bad packet on expected queue in VMDq test.\n");
            result = kVmdqTestsWrongQueue;
        } else if (result == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVmdqTestsLogMask, "VMDq support test passed.\n");
        }
        ZelSetTransmitUnit(handle, 0);
        ZelSetReceiveUnit(handle, 0);
        ZelStopAdapter(handle);
        _DorvFreeThreadContexts(node, records, contexts);
        if (_DorvSetupVMDqForTest(node, &addresses, nullptr, nullptr, nullptr, 0) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kVmdqTestsLogMask, "Can't reconfigure device after VMDq test.\n");
    }
    ResetToDefaultLink(node);
    return result;
}

STATUS_CODE _DorvGenericTestDceArbiters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                        _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    _DorvStartAdapterForTest(node, p, settings, 1);
    p->PacketFormat = kVlanFormat;
    p->TxQueueNumber = 0xFFFFFFFFu;
    u32 classes = 0;
    STATUS_CODE result = ZelSetHwDceArbiterConfiguration(handle, 1, &classes);
    if (result != ZEL_SUCCESS) {
        // The start above is undone here too, and the arbiters are off.
        ZelSetTransmitUnit(handle, 0);
        ZelSetReceiveUnit(handle, 0);
        ZelStopAdapter(handle);
        ZelSetHwDceArbiterConfiguration(handle, 0, &classes);
        return result;
    }
    ZelMaskedDebugPrint(kVmdqTestsLogMask, "Running DCE Arbiter test\n");
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    {
        PacketBuffer tx, rx;
        if (!tx || !rx)
            result = kVmdqTestsAllocationFailed;
        for (u32 round = 0; round < kDceRounds && result == ZEL_SUCCESS; round++) {
            // The round answers its first failing class: a later class that
            // passes does not hide it.
            STATUS_CODE first = ZEL_SUCCESS;
            for (u32 c = 0; c < classes; c++) {
                DorvClearProtocolInfo(node);
                _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, DORV_HDR_VLAN_ETHII);
                if (entry) {
                    std::memcpy(entry->Header, node->PermanentNetAddress, 6);
                    // The entry holds the tag control in host order.
                    u8 *tci = entry->Header + 14;
                    dorv::pkt::Put16(tci, (u16)((dorv::pkt::Get16(tci) & 0x9FFF) | c << 13));
                }
                const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, tx.get());
                _DorvSetTxRxQueue(node, p, 1);
                u32 flags = 1;
                _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx.get(), length, &flags);
                DorvClearProtocolInfo(node);
                std::memset(rx.get(), 0, DORV_PACKET_BUFFER_BYTES);
                const u32 queue = c * classes;
                ZelSetCurrentRxQueue(handle, queue);
                u32 size = DORV_PACKET_BUFFER_BYTES;
                s32 word = 0;
                const STATUS_CODE received = _DorvPollForAndReceivePacket(node, p, queue, rx.get(), &size, stop, &word);
                if (received == DORV_PACKET_NOT_RECEIVED) {
                    ZelMaskedDebugPrint(kVmdqTestsLogMask, "Packet was not received on expected queue in DCE arbiter test.\n");
                    first = kVmdqTestsWrongQueue;
                    break;
                }
                if (first == ZEL_SUCCESS)
                    first = received;
            }
            result = first;
        }
    }
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    ZelStopAdapter(handle);
    ZelSetHwDceArbiterConfiguration(handle, 0, &classes);
    return result;
}
