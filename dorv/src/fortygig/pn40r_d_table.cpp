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

#define ROW(slot, operation) {DORV_SLOT_##slot, operation}

const PlainRow kRows[] = {
    ROW(GetSupportedTests, Op(_DorvPn40rGetSupportedTests)),
    ROW(TestAdapterRegisters, Op(_DorvPn40rTestAdapterRegisters)),
    ROW(TestSender, Op(_DorvGenericTestSender)),
    ROW(TestResponder, Op(_DorvGenericTestResponder)),
    ROW(TestTransmit, Op(_DorvGenericTestTransmit)),
    ROW(TestBlastTransmit, Op(_DorvGenericTestBlastTransmit)),
    ROW(TestReceive, Op(_DorvGenericTestReceive)),
    ROW(PerformBerTransmit, Op(_DorvGenericPerformBerTransmit)),
    ROW(PerformBerReceive, Op(_DorvGenericPerformBerReceive)),
    ROW(TestTransmitAndReceive, Op(_DorvGenericTestTransmitAndReceive)),
    ROW(TestTransmitAndReceiveIncPayload, Op(_DorvGenericTestTransmitAndReceiveIncPayload)),
    ROW(TestTransmitAndReceiveLockStep, Op(_DorvGenericTestTransmitAndReceiveLockStep)),
    ROW(TestForLink, Op(_DorvGenericTestForLink)),
    ROW(CalculateCurrentWireSpeed, Op(_DorvCalculateCurrentWireSpeed)),
    ROW(GetTotalBytesReceived, Op(_DorvPn40rGetTotalBytesReceived)),
    ROW(GetTotalBytesTransmitted, Op(_DorvPn40rGetTotalBytesTransmitted)),
    ROW(TestMsiXInterrupts, Op(_DorvPn40rTestMsiXInterrupts)),
    ROW(AdapterSpecificInit, Op(_DorvPn40rAdapterSpecificInit)),
    ROW(TestLoopback, Op(_DorvPn40rTestLoopback)),
    ROW(TestSwitchLoopback, Op(_DorvPn40rTestWpcLoopback)),
    ROW(PreconfiguredLoopbackTest, Op(_DorvPn40rPreconfiguredLoopbackTest)),
    ROW(TestTxChecksumOffload, Op(_DorvGenericTestTxChecksumOffload)),
    ROW(TestVlan, Op(_DorvGenericTestVlan)),
    ROW(TestRxChecksumOffload, Op(_DorvGenericTestRxChecksumOffload)),
    ROW(TestRxFilters, Op(RxFilters)),
    ROW(TestRssOffload, Op(_DorvGenericTestRssOffload)),
    ROW(GetBasicHwStats, Op(_DorvPn40rGetBasicHwStats)),
    ROW(Loopback, Op(_DorvPn40rLoopback)),
    ROW(TransmitAndReceiveSamePacket, Op(_DorvGenericTransmitAndReceiveSamePacket)),
    ROW(TransmitSamePacket, Op(_DorvGenericTransmitSamePacket)),
    ROW(CustomBlastTransmit, Op(_DorvCustomBlastTransmit)),
    ROW(UpdateTxStats, Op(_DorvPn40rUpdateTxStats)),
    ROW(AllocateHwStats, Op(_DorvPn40rAllocateHwStats)),
    ROW(GetDefaultLinkSettings, Op(_DorvPn40rGetDefaultLinkSettings)),
    ROW(ReceiveAndCheckIpv4Checksum, Op(_DorvPn40rReceiveAndCheckIpv4Checksum)),
    ROW(TestPushMode, Op(_DorvPn40rTestPushMode)),
    ROW(TestFlash, Op(_DorvPn40rTestFlash)),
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
    const pn40r_family_record *family = FamilyOf(node);
    if (family && family->bar4_available)
        list.Add(63);
    return list.Finish(count);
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
