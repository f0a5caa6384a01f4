// The flow-director test: filters made for the test are stored in the
// adapter, and a packet per filter must land on the filter's target queue;
// a second round interleaves packets of the built-in filters.
#include <cstring>
#include <vector>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_steering_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kFdTestLogMask = 0x800000;
constexpr u32 kFdTestAllocationFailed = 0xC86A0002u;

#define FD_LOG(...) ZelMaskedDebugPrint(kFdTestLogMask, __VA_ARGS__)

// One packet of a round: filter `c / 2` of the table (even c) or of the
// built-in filters (odd c), awaited on the queue it targets. `queue_used`
// follows the queue that holds the receive resources.
STATUS_CODE FilterPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, ZEL_FD_PARAMETERS *record, u32 c,
                         u32 *queue_used, u32 *misses, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 filter = c / 2;
    record->GenerationMode = c & 1u;
    const u32 expected = (c & 1u) ? record->DefaultFilterQueue : record->Filters[filter].Queue;
    ZelSetFDParams(handle, record, 0);
    _DorvSetFDPacket(node, p, filter, nullptr);
    const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, tx);
    u8 sent = 0;
    STATUS_CODE status = _DorvSendToFilterQueue(node, p, expected, queue_used, tx, length, rx, stop, &sent);
    if (!sent)
        return kFdTestAllocationFailed;
    if (status == ZEL_SUCCESS) {
        FD_LOG("Packet received in queue %d\n", (int)expected);
        return ZEL_SUCCESS;
    }
    if (status != DORV_PACKET_NOT_RECEIVED)
        return status;
    ++*misses;
    FD_LOG("No packet received in Flow Director offload test.\n");
    FD_LOG("Missed count %d, Packet count %d \n", (int)*misses, (int)c);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(node, p, 0, rx, &size, stop, &word);
    if (status == ZEL_SUCCESS) {
        // Steered to the default queue is still a missed steering.
        FD_LOG("Received in default queue instead \n");
        return DORV_PACKET_NOT_RECEIVED;
    }
    return status;
}

// One round: table filters only (round 1) or table and built-in filters.
STATUS_CODE FdTestRound(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, ZEL_FD_PARAMETERS *record,
                  u32 n, bool with_builtin, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvStartFilterTest(node, p, settings, stop);
    ZelSetCurrentRxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 1);
    FD_LOG("Starting Flow Director Filter Support in HW test\n");
    u32 queue_used = 1, misses = 0;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 c = 0; c < 2 * n && result == ZEL_SUCCESS; c++) {
        if ((c & 1u) && !with_builtin)
            continue;
        result = FilterPacket(node, p, record, c, &queue_used, &misses, tx, rx, stop);
    }
    ZelSetOffloadMode(handle, 0);
    ZelReleaseReceiveResourcesPerQueue(handle, queue_used);
    ZelDisableRxQueue(handle, queue_used);
    return result;
}

// The descriptor types and queues of the test, the record read back.
void PrepareRound(ADAPTER_HANDLE handle, ZEL_FD_PARAMETERS *record)
{
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    ZelGetFDParams(handle, record);
}

} // namespace

STATUS_CODE _DorvConfigureFDFiltersForTest(_ADAPTER_NODE *node, ZEL_FD_PARAMETERS *record)
{
    if (!node || !record || !record->Filters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 n = ZelGetFilterCount(handle, ZEL_FILTER_KIND_FLOW_DIRECTOR);
    u32 queues = ZelGetRxQueueCount(handle);
    if (queues == 0)
        queues = 1;
    for (u32 j = 0; j < n; j++) {
        ZEL_FD_FILTER &f = record->Filters[j];
        std::memset(&f, 0, sizeof f);
        f.VlanId = (u16)((j + 1) % 4095);
        f.SourceAddress[0] = j + 1;
        f.DestinationAddress[0] = j + 257;
        f.SourcePort = (u16)(j + 257);
        f.DestinationPort = (u16)(j + 1);
        f.Type = 0x0800;
        f.Layer4Type = (u8)(j & 1u);
        f.Queue = (u8)((j + 1) % queues);
        f.Valid = 1;
    }
    record->EnabledTypes = 7; // TCP, UDP and SCTP filters make packets
    record->Flags = 1;
    record->DefaultFilterQueue = 0;
    return ZelSetFDParams(handle, record, 1);
}

STATUS_CODE _DorvGenericTestFlowDirectorOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                                _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    const u32 n = ZelGetFilterCount(handle, ZEL_FILTER_KIND_FLOW_DIRECTOR);
    // Without a filter no packet would go out: the test was not run, and
    // says so instead of passing.
    if (n == 0) {
        FD_LOG("No flow director filter to test.\n");
        FD_LOG("Exiting Flow Director Offload test with status %d.\n", (int)DORV_TEST_NOT_SUPPORTED);
        return DORV_TEST_NOT_SUPPORTED;
    }
    ZEL_FD_PARAMETERS record = {};
    std::vector<ZEL_FD_FILTER> table(n);
    record.Filters = table.data();
    PacketBuffer tx, rx;
    if (!tx || !rx) {
        FD_LOG("Exiting Flow Director Offload test with status %d.\n", (int)kFdTestAllocationFailed);
        return kFdTestAllocationFailed;
    }
    STATUS_CODE result = _DorvConfigureFDFiltersForTest(node, &record);
    if (result != ZEL_SUCCESS) {
        FD_LOG("Exiting Flow Director Offload test with status %d.\n", (int)result);
        return result;
    }
    PrepareRound(handle, &record);
    result = FdTestRound(node, p, settings, &record, n, false, tx.get(), rx.get(), stop);
    if (result == ZEL_SUCCESS) {
        PrepareRound(handle, &record);
        record.UseDefaultFilters = 1;
        ZelSetFDParams(handle, &record, 0);
        result = FdTestRound(node, p, settings, &record, n, true, tx.get(), rx.get(), stop);
    }
    ZelStopAdapter(handle);
    FD_LOG("Exiting Flow Director Offload test with status %d.\n", (int)result);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    return result;
}
