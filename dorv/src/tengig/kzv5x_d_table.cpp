// The first 10-gigabit family's test table: the filler, the list of
// supported test ids, the preferred loopback mode, default link settings,
// statistics and the byte totals of the node's statistics buffer.
#include <cstring>

#include "dorv_family_table.h"
#include "dorv_link.h"
#include "dorv_responder.h"
#include "dorv_traffic.h"
#include "kzv5x_d.h"
#include "../../zel/adapters/module2/kzv5x.h"
#include "zel_txrx_calls.h"

namespace {

using namespace dorv::family;

#define ROW(slot, operation) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation)}

const PlainRow kKzv5xDTableRows[] = {
    ROW(TestMacLoopback, _DorvKzv5xTestMacLoopback),
    ROW(TestAdapterInterrupt, _DorvKzv5xTestAdapterInterrupt),
    ROW(TestAdapterRegisters, _DorvKzv5xTestAdapterRegisters),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed),
    ROW(AdapterSpecificInit, _DorvKzv5xAdapterSpecificInit),
    ROW(TestEeprom, _DorvKzv5xTestEeprom),
    ROW(TestForLink, _DorvGenericTestForLink),
    ROW(TestSender, _DorvGenericTestSender),
    ROW(TestTransmit, _DorvGenericTestTransmit),
    ROW(TestReceive, _DorvGenericTestReceive),
    ROW(TestResponder, _DorvGenericTestResponder),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep),
    ROW(GetTotalBytesReceived, _DorvKzv5xGetTotalBytesReceived),
    ROW(GetTotalBytesTransmitted, _DorvKzv5xGetTotalBytesTransmitted),
    ROW(GetSupportedTests, _DorvKzv5xGetSupportedTests),
    ROW(Loopback, _DorvKzv5xLoopback),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket),
    ROW(UpdateTxStats, _DorvKzv5xUpdateTxStats),
    ROW(AllocateHwStats, _DorvKzv5xAllocateHwStats),
    ROW(GetDefaultLinkSettings, _DorvKzv5xGetDefaultLinkSettings),
    ROW(GetIeeeStats, _DorvKzv5xGetIeeeStats),
};

#undef ROW

// Counters of the module's 480-byte statistics record, and of the node's
// 336-byte buffer (the module's counter record).
enum : u32 {
    kKzv5xDTableGoodReceived = 2,
    kKzv5xDTableCrcErrors = 22,
    kMissed = 25,
    kBufferBytesReceived = 8,
    kBufferBytesTransmitted = 25,
    kTransmittedPackets = 17,
};

// The node's statistics buffer, filled from the module's counters: the
// byte totals read it, so it holds what the module has counted so far. A
// read the access layer refuses is the answer, the total left 0.
STATUS_CODE BufferCounter(_ADAPTER_NODE *node, u32 counter, u64 *bytes)
{
    if (!node || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = 0;
    if (!node->HardwareStats)
        return ZEL_SUCCESS;
    const STATUS_CODE read = ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, KZV5X_D_STATS_BYTES);
    if (read == ZEL_SUCCESS)
        *bytes = static_cast<const u64 *>(node->HardwareStats)[counter];
    return read;
}
} // namespace

STATUS_CODE _DorvKzv5xInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    Install(node, kKzv5xDTableRows);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzv5xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    IdList list{node, ids, *count, nullptr, 0};
    list.Add({1, 3, 4, 12, 5, 11});
    if (HasFlash(node->AdapterHandle))
        list.Add(63);
    return list.Finish(count);
}

STATUS_CODE _DorvKzv5xAdapterSpecificInit(_ADAPTER_NODE *node, u32)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    node->PreferredLoopbackMode = 1;
    return ZEL_SUCCESS;
}

// 10 Gb/s full duplex.
STATUS_CODE _DorvKzv5xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    return AutoNegotiatedDefaults(node, settings, 0x80);
}

STATUS_CODE _DorvKzv5xAllocateHwStats(_ADAPTER_NODE *node)
{
    return AllocateHwStats(node, KZV5X_D_STATS_BYTES);
}

STATUS_CODE _DorvKzv5xGetIeeeStats(_ADAPTER_NODE *node, void *ieee)
{
    return ReadIeeeCounters(node, KZV5X_D_MODULE_STATS_BYTES, {kKzv5xDTableGoodReceived, kKzv5xDTableCrcErrors, kMissed}, ieee);
}

STATUS_CODE _DorvKzv5xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const dulm_hw *hw = static_cast<const dulm_hw *>(ZelGetAdapterInterface(node->AdapterHandle)))
        node->DiagsStats.PacketsSent = hw->counter_view[kTransmittedPackets];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzv5xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    return BufferCounter(node, kBufferBytesReceived, bytes);
}

STATUS_CODE _DorvKzv5xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    return BufferCounter(node, kBufferBytesTransmitted, bytes);
}
