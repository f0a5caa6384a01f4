// The switch host interface family's test table: the filler (one ordered
// table of slot and operation), the list of supported test ids, the
// preferred loopback mode, default link settings and the statistics read
// from the module's per-queue records.
#include <cstring>

#include "dorv_family_table.h"
#include "dorv_link.h"
#include "dorv_offload_tests.h"
#include "dorv_pair_tests.h"
#include "dorv_steering_tests.h"
#include "dorv_responder.h"
#include "dorv_traffic.h"
#include "pn40r_d.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module6/pn40r_family.h"
#include "../../zel/adapters/module6/pn40r_module.h"
#include "zel_txrx_calls.h"

namespace {

using namespace dorv::family;

#define ROW(slot, operation) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation)}

const PlainRow kRows[] = {
    ROW(GetSupportedTests, _DorvPn40rGetSupportedTests),
    ROW(TestAdapterRegisters, _DorvPn40rTestAdapterRegisters),
    ROW(TestSender, _DorvGenericTestSender),
    ROW(TestResponder, _DorvGenericTestResponder),
    ROW(TestTransmit, _DorvGenericTestTransmit),
    ROW(TestBlastTransmit, _DorvGenericTestBlastTransmit),
    ROW(TestReceive, _DorvGenericTestReceive),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep),
    ROW(TestForLink, _DorvGenericTestForLink),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed),
    ROW(GetTotalBytesReceived, _DorvPn40rGetTotalBytesReceived),
    ROW(GetTotalBytesTransmitted, _DorvPn40rGetTotalBytesTransmitted),
    ROW(TestMsiXInterrupts, _DorvPn40rTestMsiXInterrupts),
    ROW(AdapterSpecificInit, _DorvPn40rAdapterSpecificInit),
    ROW(TestLoopback, _DorvPn40rTestLoopback),
    ROW(TestSwitchLoopback, _DorvPn40rTestWpcLoopback),
    ROW(PreconfiguredLoopbackTest, _DorvPn40rPreconfiguredLoopbackTest),
    ROW(TestTxChecksumOffload, _DorvGenericTestTxChecksumOffload),
    ROW(TestVlan, _DorvGenericTestVlan),
    ROW(TestRxChecksumOffload, _DorvGenericTestRxChecksumOffload),
    ROW(TestRxFilters, RxFilters),
    ROW(TestRssOffload, _DorvGenericTestRssOffload),
    ROW(GetBasicHwStats, _DorvPn40rGetBasicHwStats),
    ROW(Loopback, _DorvPn40rLoopback),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket),
    ROW(CustomBlastTransmit, _DorvCustomBlastTransmit),
    ROW(UpdateTxStats, _DorvPn40rUpdateTxStats),
    ROW(AllocateHwStats, _DorvPn40rAllocateHwStats),
    ROW(GetDefaultLinkSettings, _DorvPn40rGetDefaultLinkSettings),
    ROW(ReceiveAndCheckIpv4Checksum, _DorvPn40rReceiveAndCheckIpv4Checksum),
    ROW(TestPushMode, _DorvPn40rTestPushMode),
    ROW(TestFlash, _DorvPn40rTestFlash),
};

#undef ROW

const pn40r_family_record *FamilyOf(_ADAPTER_NODE *node)
{
    return node ? static_cast<const pn40r_family_record *>(ZelGetAdapterInterface(node->AdapterHandle)) : nullptr;
}

// The per-queue record the current transmit queue selects.
const queue_stats *CurrentQueue(_ADAPTER_NODE *node)
{
    const pn40r_family_record *family = FamilyOf(node);
    if (!family)
        return nullptr;
    const u32 queue = ZelGetCurrentTxQueue(node->AdapterHandle);
    return queue < PN40R_D_STATS_QUEUES ? &family->stats.queues[queue] : nullptr;
}

} // namespace

STATUS_CODE _DorvPn40rInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    Install(node, kRows);
    return ZEL_SUCCESS;
}

// The flash sits behind the switch's global register window: the flash test
// is listed once that window is mapped.
STATUS_CODE _DorvPn40rGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    IdList list{node, ids, *count, nullptr, 0};
    list.Add({3, 20, 21, 19, 17, 56, 44, 41, 22, 61, 11});
    if (_DorvPn40rReachesFlash(node))
        list.Add(63);
    return list.Finish(count);
}

int _DorvPn40rReachesFlash(_ADAPTER_NODE *node)
{
    const pn40r_family_record *family = FamilyOf(node);
    return family && family->bar4_available;
}

STATUS_CODE _DorvPn40rAdapterSpecificInit(_ADAPTER_NODE *node, u32)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    node->PreferredLoopbackMode = PN40R_D_LOOPBACK_SWITCH;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvPn40rGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    _ZelPn40rGetLinkSettings(node->AdapterHandle, settings);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvPn40rAllocateHwStats(_ADAPTER_NODE *node)
{
    return AllocateHwStats(node, PN40R_D_STATISTICS_BYTES);
}

STATUS_CODE _DorvPn40rUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const queue_stats *queue = CurrentQueue(node))
        node->DiagsStats.PacketsSent = queue->tx_packets.count;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvPn40rGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    if (!node || !bytes)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    const queue_stats *queue = CurrentQueue(node);
    if (!queue)
        return ZEL_INVALID_PARAMETER;
    *bytes = queue->tx_bytes.count;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvPn40rGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    if (!node || !bytes)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 0, 1);
    const queue_stats *queue = CurrentQueue(node);
    if (!queue)
        return ZEL_INVALID_PARAMETER;
    *bytes = queue->rx_bytes.count;
    return ZEL_SUCCESS;
}

// Packets transmitted, received and dropped on receive are summed over the
// 128 per-queue records; CRC errors are the first global counter.
STATUS_CODE _DorvPn40rGetBasicHwStats(_ADAPTER_NODE *node, void *basic)
{
    if (!node || !basic || !node->HardwareStats)
        return ZEL_INVALID_PARAMETER;
    auto *out = static_cast<ULVO_BASIC_STATS *>(basic);
    std::memset(out, 0, sizeof(*out));
    if (ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, PN40R_D_STATISTICS_BYTES) != ZEL_SUCCESS)
        return PN40R_D_STATISTICS_UNREADABLE;
    const auto *stats = static_cast<const switch_host_stats *>(node->HardwareStats);
    for (const queue_stats &queue : stats->queues) {
        out->TotalPacketsTransmitted += queue.tx_packets.count;
        out->TotalPacketsReceived += queue.rx_packets.count;
        out->DroppedReceivePackets += queue.rx_drops.count;
    }
    out->CrcErrors = stats->global[0].count;
    return ZEL_SUCCESS;
}
