// The 5-tuple test: the family fills the adapter's 5-tuple filters, and a
// packet per filter, interleaved with packets of the built-in filters, must
// land on the queue the filter names.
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

constexpr u32 kTupleTestLogMask = 0x800000;
constexpr u32 kTupleTestAllocationFailed = 0xC86A0002u;
constexpr u32 kTupleTestSendFailed = 0xC86B7004u;
constexpr u32 kNoEntry = 0xC86A0003u;
constexpr u8 kQueueFromMap = 15;

#define TUPLE_LOG(...) ZelMaskedDebugPrint(kTupleTestLogMask, __VA_ARGS__)

// Packet j of the test: table filter j / 2 (even j) or built-in filter
// (j / 2) mod 10 (odd j). `queue_used` follows the receive resources.
STATUS_CODE TuplePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, ZEL_TUPLE_PARAMETERS *record, u32 j,
                        u32 *queue_used, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    record->GenerationMode = j & 1u;
    ZelSetTupleParams(handle, record, 0);
    _DorvSetTuplePacket(node, p, j / 2, nullptr);
    const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, tx);
    const u32 expected = (j & 1u) ? _DorvTupleExpectedQueue(record, &record->DefaultFilters[(j / 2) % 10], 1)
                                  : _DorvTupleExpectedQueue(record, &record->Filters[j / 2], 0);
    u8 sent = 0;
    const STATUS_CODE status = _DorvSendToFilterQueue(node, p, expected, queue_used, tx, length, rx, stop, &sent);
    if (!sent)
        return kTupleTestSendFailed;
    if (status == ZEL_SUCCESS)
        TUPLE_LOG("Packet received in queue %d\n", (int)expected);
    else if (status == DORV_PACKET_NOT_RECEIVED)
        TUPLE_LOG("No packet received in 5 Tuple offload test.\n");
    return status;
}

} // namespace

u32 _DorvTupleExpectedQueue(const ZEL_TUPLE_PARAMETERS *record, const ZEL_TUPLE_FILTER *filter, u32 selector)
{
    // Built-in filters, and table filters that compare the protocol alone
    // (compare mask 15: every address and port left out, so that several of
    // them match the same packet), take their queue from the map entry
    // their protocol byte names.
    if (selector == 1 || filter->Flags == kQueueFromMap)
        return record->QueueMap[filter->Protocol % sizeof(record->QueueMap)];
    return filter->Queue;
}

STATUS_CODE _DorvGenericTestTupleOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                         _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 n = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    // Without a filter no packet would go out: the test was not run, and
    // says so instead of passing.
    if (n == 0) {
        TUPLE_LOG("No 5 tuple filter to test.\n");
        TUPLE_LOG("Exiting 5 tuple Offload test with status %d.\n", (int)DORV_TEST_NOT_SUPPORTED);
        return DORV_TEST_NOT_SUPPORTED;
    }
    p->AcceptBroadcastPackets = 1;
    ZEL_TUPLE_PARAMETERS record = {};
    std::vector<ZEL_TUPLE_FILTER> table(n);
    record.Filters = table.data();
    if (!node->TestTable.ConfigureTupleFiltersForTest)
        return kNoEntry;
    STATUS_CODE result = node->TestTable.ConfigureTupleFiltersForTest(node, &record);
    if (result != ZEL_SUCCESS)
        return result;
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvStartFilterTest(node, p, settings, stop);
    ZelSetCurrentTxQueue(handle, 0);
    PacketBuffer tx, rx;
    u32 queue_used = 1;
    if (!tx || !rx) {
        result = kTupleTestAllocationFailed;
    } else {
        ZelSetCurrentRxQueue(handle, 0);
        ZelSetCurrentRxQueue(handle, 1);
        TUPLE_LOG("Starting 5 Tuple Filter Support in HW test\n");
        ZelGet5TupleParams(handle, &record);
        // A packet that failed otherwise (a frame not ours on the queue)
        // lets the next packets run, but a later one that passes does not
        // undo its failure.
        for (u32 j = 0; j < 2 * n; j++) {
            const STATUS_CODE status = TuplePacket(node, p, &record, j, &queue_used, tx.get(), rx.get(), stop);
            if (status == kTupleTestSendFailed || status == DORV_PACKET_NOT_RECEIVED) {
                result = status;
                break;
            }
            if (result == ZEL_SUCCESS)
                result = status;
        }
    }
    ZelSetOffloadMode(handle, 0);
    p->EnableOffloads = 0;
    ZelReleaseReceiveResourcesPerQueue(handle, queue_used);
    ZelDisableRxQueue(handle, queue_used);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    ZelStopAdapter(handle);
    TUPLE_LOG("Exiting 5 tuple Offload test with status %d.\n", (int)result);
    return result;
}
