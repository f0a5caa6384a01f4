// The RSS test: for every redirection-table entry one TCP/IP packet of the
// access layer's RSS rows, sent in loopback, must land on the queue the
// row's hash maps to and carry the row's hash type and hash.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_steering_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kRssTestLogMask = 0x800000;
constexpr u32 kWrongQueue = 0x486B701Au;
constexpr u32 kTableMismatch = 0xC86B7024u;
constexpr u32 kRssTestAllocationFailed = 0xC86A0002u;
constexpr u32 kRecordBytes = 44;

#define RSS_LOG(mask, ...) ZelMaskedDebugPrint(mask, "_DorvGenericTestRssOffload: " __VA_ARGS__)

u32 LastHash(_ADAPTER_NODE *node)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    return adapter ? adapter->LastRssHash : 0;
}

// Looks for the packet on every RSS queue after it missed its own; 0x486B701A
// either way, the queue it was found on named.
STATUS_CODE ScanQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 queues, u32 hash, u8 *rx,
                       _DORV_EVENT *stop)
{
    RSS_LOG(kRssTestLogMask, "No packet received in RSS offload test.\n");
    for (u32 q = 0; q < queues; q++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        if (_DorvPollForAndReceivePacket(node, p, q, rx, &size, stop, &word) != ZEL_SUCCESS)
            continue;
        RSS_LOG(kRssTestLogMask, "Packet erroneously received in queue %d in RSS test\n", (int)q);
        RSS_LOG(kRssTestLogMask, "RSS hash by the HW %x and in SW %x\n", LastHash(node), hash);
        break;
    }
    return kWrongQueue;
}

// One row's packet: sent, awaited on its queue, its type and hash checked.
STATUS_CODE RowPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 j, u32 table_size, u32 queues, u8 *tx,
                      u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 row_index = j % ZEL_RSS_TEST_ROWS;
    const ZEL_RSS_TEST_ROW &row = Global_ZelRssTestTable[row_index];
    const u32 queue = _DorvRssExpectedQueue(row.ExpectedHash, table_size, queues);
    const u32 in_hw = _ZelGetQueueFromRDTable(handle, row.ExpectedHash);
    if (queue != in_hw) {
        RSS_LOG(kRssTestLogMask, "RDTABLE did not get configured right, SW calcualated Rx Queue %d, In Hw %d\n", (int)queue,
                (int)in_hw);
        return kTableMismatch;
    }
    u8 record[kRecordBytes];
    _DorvRssConnectionRecord(&row, record);
    const u32 length = _DorvBuildCustomTcpIpPacket(node, p, record, 0, nullptr, tx);
    STATUS_CODE status = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, nullptr);
    if (status != ZEL_SUCCESS) {
        RSS_LOG(kRssTestLogMask, "Can't send packet no.: %d\n", (int)j);
        return status;
    }
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(node, p, queue, rx, &size, stop, &word);
    if (status == DORV_PACKET_NOT_RECEIVED)
        return ScanQueues(node, p, queues, row.ExpectedHash, rx, stop);
    if (status != ZEL_SUCCESS)
        return status;
    if ((((u32)word >> 23) & 0xFu) != row.ExpectedHashType) {
        RSS_LOG(kRssTestLogMask, "Hardware has the wrong RSSTYPE in RSS test\n");
        return kWrongQueue;
    }
    if (LastHash(node) != row.ExpectedHash) {
        RSS_LOG(kRssTestLogMask, "Hardware didnot calculate the right HASH for the Packet in RSS test\n");
        RSS_LOG(kRssTestLogMask, " Packet entry %d Hardware Hash %x Expected Hash %x\n", (int)row_index, LastHash(node),
                row.ExpectedHash);
        return kWrongQueue;
    }
    return ZEL_SUCCESS;
}

} // namespace

u32 _DorvRssExpectedQueue(u32 hash, u32 table_size, u32 queues)
{
    // Only the hash's low byte takes part, also under the 511 mask.
    const u32 mask = table_size < 129 ? 127u : 511u;
    return ((hash & 0xFFu) & mask) % queues;
}

void _DorvRssConnectionRecord(const ZEL_RSS_TEST_ROW *row, u8 record[44])
{
    // The rows keep the hash where the builder's records keep the
    // connection type; the hash types are the connection types.
    std::memset(record, 0, kRecordBytes);
    std::memcpy(record, row->SourceAddress, 16);
    std::memcpy(record + 16, row->DestinationAddress, 16);
    std::memcpy(record + 32, &row->SourcePort, 2);
    std::memcpy(record + 34, &row->DestinationPort, 2);
    record[36] = (u8)row->ExpectedHashType;
}

STATUS_CODE _DorvGenericTestRssOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                       _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    u32 queues = 0, table_size = 0;
    // The queue arithmetic divides by the queue count, and a packet goes
    // out per redirection-table entry: an adapter without RSS queues or
    // without entries (which would pass having sent nothing) is refused
    // before any traffic, as an unreadable one is.
    if (_ZelGetRssHwSpecs(handle, &queues, &table_size) != ZEL_SUCCESS || queues == 0 || table_size == 0) {
        RSS_LOG(kRssTestLogMask, "Can't get parameters needed for RSS test\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (ZelSetTxDescriptorType(handle, 1) != ZEL_SUCCESS)
        RSS_LOG(kRssTestLogMask, "Can't set Tx descriptor type\n");
    if (ZelSetRxDescriptorType(handle, 1) != ZEL_SUCCESS)
        RSS_LOG(kRssTestLogMask, "Can't set Rx descriptor type\n");
    // An offload mode the start-up could not set ends the test with that
    // set's status: a second try that passes would hide the failure.
    STATUS_CODE result = _DorvStartAdapterForTestStatus(node, p, settings, 1);
    if (result != ZEL_SUCCESS)
        RSS_LOG(kRssTestLogMask, "Can't start adapter for test\n");
    if (result == ZEL_SUCCESS) {
        result = _DorvSetPreferredLoopbackMode(node, settings);
        if (result != ZEL_SUCCESS)
            RSS_LOG(kRssTestLogMask, "Can't set loopback mode\n");
    }
    PacketBuffer tx(result == ZEL_SUCCESS), rx(result == ZEL_SUCCESS);
    if (result == ZEL_SUCCESS) {
        _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
        // The packets go to the address read here: one that could not be
        // read ends the test with the read's failure, before any packet.
        result = ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
        if (result != ZEL_SUCCESS) {
            RSS_LOG(kRssTestLogMask, "Can't read the adapter's address\n");
        } else if (!tx || !rx) {
            RSS_LOG(kRssTestLogMask, "Can't allocate memory for Tx or/and Rx buffer\n");
            result = kRssTestAllocationFailed;
        } else {
            RSS_LOG(kRssTestLogMask, "Starting RSS test\n");
        }
    }
    for (u32 q = 0; q < queues && result == ZEL_SUCCESS; q++) {
        if (ZelSetCurrentRxQueue(handle, q) != ZEL_SUCCESS) {
            RSS_LOG(kRssTestLogMask, "Can't set current Rx Queue no: %d\n", (int)q);
            result = kRssTestAllocationFailed;
        }
    }
    node->CurrentTestStatus = 7;
    for (u32 j = 0; j < table_size && result == ZEL_SUCCESS; j++)
        result = RowPacket(node, p, j, table_size, queues, tx.get(), rx.get(), stop);
    for (u32 q = 1; q < queues; q++) {
        ZelDisableRxQueue(handle, q);
        ZelReleaseReceiveResourcesPerQueue(handle, q);
    }
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    return result;
}
