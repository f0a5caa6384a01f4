// The 10-gigabit family's queue tests in loopback on one port: the multiple
// receive-queue tests (the ZV58's pools and traffic classes, and the VMDq
// pools with RSS inside them from the ZV59 on), the ZV59's DCE arbiter test
// and the NFS packet-type identification test.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_queue_tests.h"
#include "dorv_steering_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_rss_data.h"
#include "zel_txrx_calls.h"
#include "../../zel/adapters/module3/dulme_queue.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kLogMask = 0x800000;
constexpr u32 kDulmeDQueuesErrorMask = 0x900000;
constexpr u32 kDulmeDQueuesAllocationFailed = 0xC86A0002u;
constexpr u32 kUnitsFailed = 0xC86B7010u;
constexpr u32 kRssOffload = 0x1000000u;
constexpr u64 kEthernetFormat = 0xFFFFFFFFFF030001ull;
constexpr u64 kVlanFormat = 0xFFFFFFFFFF190001ull;
constexpr u64 kNfsFormat = 0xFFFFFFFFFF280001ull;
constexpr u32 kMrqPackets = 256;
constexpr u32 kZv58Pools = 8;
constexpr u32 kZv58QueuesPerPool = 8; // one per traffic class the hardware has
constexpr u32 kZv58Repeats = 100;
constexpr u32 kDceRounds = 500;
constexpr u32 kNfsPackets = 20000;
constexpr u32 kDulmeDQueuesPendingPolls = 200;
constexpr u32 kReceiveFilterControl = 0x5008;
constexpr u32 kNfsVersionBits = 0x300, kNfsVersion = 0x200;
constexpr u32 kNfsPacketType = 0x800;

const char kNotOnQueue[] = "Packet was not received on expected queue in DCE arbiter test.\n";

// The two 16384-byte buffers every queue test sends and receives with.
struct Buffers {
    PacketBuffer tx, rx;
    explicit operator bool() const { return tx && rx; }
};

// The traffic-class priority (bits 13 to 15 of the tag control word) of a
// fresh VLAN-tagged Ethernet II stack, with the destination given.
u32 BuildTagged(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const u8 *destination, u32 priority, u8 *buffer)
{
    DorvClearProtocolInfo(node);
    _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, DORV_HDR_VLAN_ETHII);
    if (entry) {
        u8 *tci = entry->Header + 14; // host order
        dorv::pkt::Put16(tci, (u16)((dorv::pkt::Get16(tci) & 0x1FFF) | (priority & 7u) << 13));
        std::memcpy(entry->Header, destination, 6);
    }
    return DorvBuildProtocolPacket(node, p, nullptr, 0, buffer);
}

STATUS_CODE ReceiveOn(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 queue, u8 *rx, _DORV_EVENT *stop)
{
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    return _DorvPollForAndReceivePacket(node, p, queue, rx, &size, stop, &word);
}

// A test's set-up steps answer their first failure: a step that did not
// reach the device leaves the test nothing to judge, so that failure is the
// test's answer instead of a verdict on traffic the port was never set up
// for.
STATUS_CODE FirstOf(STATUS_CODE first, STATUS_CODE next)
{
    return first != ZEL_SUCCESS ? first : next;
}

STATUS_CODE ResetUnlessKept(ADAPTER_HANDLE handle, const _DORV_TXRX_PARAMETERS *p)
{
    return p->DontResetAdapter != 1 ? ZelResetAdapter(handle) : ZEL_SUCCESS;
}

// Both units are switched whatever the first answered (switching them off
// after a test is a clean-up); the first failure is the answer.
STATUS_CODE SetUnits(ADAPTER_HANDLE handle, u8 enable)
{
    const STATUS_CODE transmit = ZelSetTransmitUnit(handle, enable);
    return FirstOf(transmit, ZelSetReceiveUnit(handle, enable));
}

// Loopback, link and the port's own address: the common start of a test.
// The link wait answers only whether link came (it polls again after a
// check that could not be made); the loopback and the address answer
// their failures.
STATUS_CODE LoopAndReadAddress(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings, _DORV_EVENT *stop)
{
    const STATUS_CODE loopback = _DorvSetPreferredLoopbackMode(node, static_cast<LINK_SETTINGS *>(link_settings));
    if (loopback != ZEL_SUCCESS)
        return loopback;
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    return ZelReadAdapterMacAddress(node->AdapterHandle, node->PermanentNetAddress);
}

// The receive filter's NFS version bits replaced by the version the test
// identifies; a control word that could not be read is not written back
// with its other bits cleared.
STATUS_CODE SelectNfsVersion(ADAPTER_HANDLE handle)
{
    u32 control = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, kReceiveFilterControl, &control);
    if (read != ZEL_SUCCESS)
        return read;
    return ZelWriteMacRegister32(handle, kReceiveFilterControl, (control & ~kNfsVersionBits) | kNfsVersion);
}

// ---- Multiple receive queues from the ZV59 on: VMDq pools with RSS ----

struct PoolLayout {
    u32 addresses, pools, per_pool;
    u8 rss_in_pools;
    u32 PoolOf(u32 i) const { return (i % addresses) % pools; }
    u32 Offset(u32 i) const { return rss_in_pools == 1 ? per_pool * PoolOf(i) : PoolOf(i); }
};

// Packet i of row k: sent on queue 0 to address i mod r, awaited on the
// queue its pool and its hash give.
STATUS_CODE VmdqRssPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const PoolLayout &layout, u32 i, u32 k,
                          Buffers &b, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u8 destination[6];
    _ZelComputeMacAddress(node->PermanentNetAddress, i % layout.addresses, destination);
    u8 record[44];
    _DorvRssConnectionRecord(&Global_ZelRssTestTable[k], record);
    const u32 length = _DorvBuildCustomTcpIpPacket(node, p, record, 0, destination, b.tx.get());
    _DorvSendOnePacket(node, p, 0, b.tx.get(), length, nullptr);
    const u32 queue = _ZelGetQueueFromRDTable(handle, Global_ZelRssTestTable[k].ExpectedHash) + layout.Offset(i);
    if (ReceiveOn(node, p, queue, b.rx.get(), stop) == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "Packet was not received or bad packet on expected queue in VMDq test.\n");
    // Queue 0 has no queue below it to look in.
    if (queue > 0 && ReceiveOn(node, p, queue - 1, b.rx.get(), stop) == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "Packet erroneously received in queue %d in MRQ test\n", (int)i);
    return DORV_VALIDATION_FAILED;
}

// ---- The ZV58's pools and traffic classes ----

// The ZV58's receive queue of pool i and traffic class j.
constexpr u32 Zv58Queue(u32 pool, u32 tc)
{
    return pool + kZv58Pools * tc;
}

STATUS_CODE Zv58Pool(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 pool, u32 classes, Buffers &b,
                     _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u8 destination[6];
    _ZelComputeMacAddress(node->PermanentNetAddress, pool, destination);
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 j = 0; j < classes; j++) {
        // The class answers its first failing packet: the packets after it
        // passing do not hide it.
        STATUS_CODE first = ZEL_SUCCESS;
        for (u32 n = 0; n < kZv58Repeats; n++) {
            const u32 length = BuildTagged(node, p, destination, j, b.tx.get());
            _DorvSetTxRxQueue(node, p, 1);
            u32 flags = 1;
            _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), b.tx.get(), length, &flags);
            const STATUS_CODE received = ReceiveOn(node, p, Zv58Queue(pool, j), b.rx.get(), stop);
            if (received == DORV_PACKET_NOT_RECEIVED) {
                ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, kNotOnQueue);
                DorvClearProtocolInfo(node);
                return DORV_VALIDATION_FAILED;
            }
            if (first == ZEL_SUCCESS)
                first = received;
        }
        DorvClearProtocolInfo(node);
        if (first != ZEL_SUCCESS)
            return first;
        result = first;
    }
    return result;
}

// After pool i all eight of its queues are released and, unless it was the
// last, all eight of the next pool's are made current (which sets them up),
// whatever count of classes the arbiter set-up reported: the pool has a
// queue for each of the hardware's classes.
STATUS_CODE NextZv58Pool(ADAPTER_HANDLE handle, u32 pool)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 j = 0; j < kZv58QueuesPerPool; j++)
        _ZelDulmeFreeReceiveResourcesPerQueue(handle, Zv58Queue(pool, j));
    for (u32 j = 0; pool + 1 < kZv58Pools && j < kZv58QueuesPerPool && status == ZEL_SUCCESS; j++)
        status = ZelSetCurrentRxQueue(handle, Zv58Queue(pool + 1, j));
    return status;
}

// ---- NFS ----

// One pass of NFS (pass 0) or plain (pass 1) packets; the NFS type bit of
// each received descriptor must match the pass.
STATUS_CODE NfsPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 pass, u32 rx_queue, Buffers &b,
                      _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, b.tx.get());
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), b.tx.get(), length, &flags);
    const u32 pending = _DorvPollForPendingRxResource(node, rx_queue, kDulmeDQueuesPendingPolls, stop);
    for (u32 n = 0; n < pending; n++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        ZEL_DESCRIPTOR d = {};
        std::memset(b.rx.get(), 0, DORV_PACKET_BUFFER_BYTES);
        if (ZelReceiveDataAndDescriptorOnQueue(handle, rx_queue, b.rx.get(), &size, &word, &d) != ZEL_SUCCESS)
            break;
        if (_DorvIsPacketMyPacketOnQueue(node, b.rx.get(), p, rx_queue) != 1)
            continue;
        const bool nfs = (d.Dword[0] & kNfsPacketType) != 0;
        if (pass == 0 && !nfs) {
            ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "NFS packet did not set NFS packet type bit correctly.\n");
            return DORV_VALIDATION_FAILED;
        }
        if (pass == 1 && nfs) {
            ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "Non-NFS packet set NFS packet type bit incorrectly.\n");
            return DORV_VALIDATION_FAILED;
        }
        ZelMaskedDebugPrint(kLogMask,
                            "NFS Bit was set correctly, or NFS Bit was not on during negative test case.\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "No packet received in NFS test.\n");
    return DORV_VALIDATION_FAILED;
}

} // namespace

STATUS_CODE _DorvZV59TestMultipleRxQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                          _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    p->EnableOffloads = kRssOffload;
    // The access layer keeps the record for the module: enable 1, mode 2.
    ZEL_RSS_PARAMETERS rss = {};
    rss.HashTypes = 1;
    rss.QueueCount = 2;
    ZelSetRssParams(handle, &rss);
    const STATUS_CODE reset = ResetUnlessKept(handle, p);
    PoolLayout layout = {ZelGetNumberOfRarEntries(handle), 0, 0, 0};
    ZelGetNoOfVmdqPoolsSupported(handle, &layout.pools, &layout.per_pool, &layout.rss_in_pools);
    // Without addresses or pools the pool arithmetic has nothing to divide
    // by: the test ends before any traffic.
    if (layout.addresses == 0 || layout.pools == 0) {
        _DorvGenericSetMacAddressPacketClassification(node, nullptr, 0, 0);
        return kUnitsFailed;
    }
    STATUS_CODE last = reset;
    for (u32 j = 0; j < layout.pools && reset == ZEL_SUCCESS; j++)
        last = ZelSetCurrentRxQueue(handle, layout.per_pool * layout.PoolOf(j) + 1);
    _DorvGenericSetMacAddressPacketClassification(node, nullptr, layout.addresses, 1);
    p->PacketFormat = kEthernetFormat;
    if (last != ZEL_SUCCESS) {
        _DorvGenericSetMacAddressPacketClassification(node, nullptr, 0, 0);
        return last;
    }
    ZelMaskedDebugPrint(kLogMask, "Running Multiple RX queue support test using VMDq and RSS\n");
    STATUS_CODE result = ZelStartAdapter(handle);
    if (result == ZEL_SUCCESS)
        result = ZelSetOffloadMode(handle, kRssOffload);
    if (result == ZEL_SUCCESS)
        result = LoopAndReadAddress(node, p, link_settings, stop);
    if (result == ZEL_SUCCESS)
        result = SetUnits(handle, 1);
    {
        Buffers b;
        if (result == ZEL_SUCCESS && !b)
            result = kDulmeDQueuesAllocationFailed;
        for (u32 i = 0; i < kMrqPackets && result == ZEL_SUCCESS; i++)
            for (u32 k = 0; k < 2 && result == ZEL_SUCCESS; k++)
                result = VmdqRssPacket(node, p, layout, i, k, b, stop);
        if (result == ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLogMask,
                                "Mutiple receive queue test passed. - All queues tested using VMDq and RSS\n");
    }
    SetUnits(handle, 0);
    ZelStopAdapter(handle);
    ZelSetOffloadMode(handle, 0);
    _DorvGenericSetMacAddressPacketClassification(node, nullptr, 0, 0);
    return result;
}

STATUS_CODE _DorvDulmeTestMultipleRxQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                           _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const STATUS_CODE reset = ResetUnlessKept(handle, p);
    p->PacketFormat = kVlanFormat;
    p->TxQueueNumber = 0xFFFFFFFFu;
    u32 classes = 0;
    STATUS_CODE result = reset != ZEL_SUCCESS ? reset : ZelSetHwDceArbiterConfiguration(handle, 1, &classes);
    _DorvGenericSetMacAddressPacketClassification(node, nullptr, kZv58Pools, 1);
    if (result == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLogMask, "Running Multiple RX queue test\n");
        result = ZelStartAdapter(handle);
        if (result == ZEL_SUCCESS)
            result = LoopAndReadAddress(node, p, link_settings, stop);
        if (result == ZEL_SUCCESS)
            result = SetUnits(handle, 1);
        Buffers b;
        if (result == ZEL_SUCCESS && !b)
            result = kDulmeDQueuesAllocationFailed;
        for (u32 pool = 0; pool < kZv58Pools && result == ZEL_SUCCESS; pool++) {
            result = Zv58Pool(node, p, pool, classes, b, stop);
            if (result == ZEL_SUCCESS)
                result = NextZv58Pool(handle, pool);
        }
        ZelStopAdapter(handle);
    }
    ZelSetHwDceArbiterConfiguration(handle, 0, &classes);
    _DorvGenericSetMacAddressPacketClassification(node, nullptr, kZv58Pools, 0);
    return result;
}

STATUS_CODE _DorvZV59TestDceArbiters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                     _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvStartAdapterForTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), 1);
    p->ConfirmEveryTransmit = 1;
    p->PacketFormat = kVlanFormat;
    u32 classes = 0;
    STATUS_CODE result = ZelSetHwDceArbiterConfiguration(handle, 1, &classes);
    if (result == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLogMask, "Running DCE Arbiter test\n");
        result = LoopAndReadAddress(node, p, link_settings, stop);
        Buffers b;
        if (result == ZEL_SUCCESS && !b)
            result = kDulmeDQueuesAllocationFailed;
        for (u32 round = 0; round < kDceRounds && result == ZEL_SUCCESS; round++) {
            // The round answers its first failing class: a later class that
            // passes does not hide it.
            STATUS_CODE first = ZEL_SUCCESS;
            for (u32 j = 0; j < classes; j++) {
                const u32 length = BuildTagged(node, p, node->PermanentNetAddress, j, b.tx.get());
                DorvClearProtocolInfo(node);
                const u32 tx_queue = j < 2 ? 32 * j : j < 4 ? 16 * j + 32 : 8 * j + 64;
                u32 flags = 1;
                const STATUS_CODE sent = _DorvSendOnePacket(node, p, tx_queue, b.tx.get(), length, &flags);
                if (sent != ZEL_SUCCESS)
                    ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "Transmit failed in DCE arbiter test: 0x%x\n", sent);
                const STATUS_CODE received = ReceiveOn(node, p, 16 * j, b.rx.get(), stop);
                if (received == DORV_PACKET_NOT_RECEIVED) {
                    ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, kNotOnQueue);
                    first = DORV_VALIDATION_FAILED;
                    break;
                }
                if (received != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kDulmeDQueuesErrorMask, "Packet WAS received on expected queue in DCE arbiter test.\n");
                    if (first == ZEL_SUCCESS)
                        first = received;
                }
            }
            result = first;
        }
        SetUnits(handle, 0);
        ZelStopAdapter(handle);
    }
    ZelSetHwDceArbiterConfiguration(handle, 0, &classes);
    return result;
}

STATUS_CODE _DorvDulmeTestNfsPacketIdentification(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                                  _DORV_EVENT *stop, _ADAPTER_NODE *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE result = ResetUnlessKept(handle, p);
    if (result == ZEL_SUCCESS)
        result = ZelSetRxDescriptorType(handle, 1);
    const u32 rx_queue = ZelGetCurrentRxQueue(handle);
    if (result == ZEL_SUCCESS)
        result = ZelStartAdapter(handle);
    if (result == ZEL_SUCCESS)
        result = LoopAndReadAddress(node, p, link_settings, stop);
    if (result == ZEL_SUCCESS)
        result = SelectNfsVersion(handle);
    if (result == ZEL_SUCCESS)
        result = SetUnits(handle, 1);
    {
        Buffers b;
        if (result == ZEL_SUCCESS && !b)
            result = kDulmeDQueuesAllocationFailed;
        if (result == ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLogMask, "Starting NFS packet type identification test.\n");
        const u64 formats[2] = {kNfsFormat, kEthernetFormat};
        for (u32 pass = 0; pass < 2 && result == ZEL_SUCCESS; pass++) {
            p->PacketFormat = formats[pass];
            for (u32 n = 0; n < kNfsPackets && result == ZEL_SUCCESS; n++)
                result = NfsPacket(node, p, pass, rx_queue, b, stop);
        }
    }
    SetUnits(handle, 0);
    ZelStopAdapter(handle);
    return result;
}
