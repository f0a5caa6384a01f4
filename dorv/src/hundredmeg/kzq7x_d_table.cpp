// The 100-megabit family's test table: the filler (one ordered table of slot,
// operation and condition), the list of supported test ids, the preferred
// loopback mode by PHY, default link settings, statistics and byte totals.
#include <cstring>

#include "dorv_cable.h"
#include "dorv_family_table.h"
#include "dorv_link.h"
#include "dorv_responder.h"
#include "dorv_pair_tests.h"
#include "dorv_traffic.h"
#include "kzq7x_d.h"
#include "../../zel/adapters/module1/kzq7x.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

const KZQ7X_PHY_ROLES Kzq7xPhyRoles = {
    zel::kzq7x::kIntegratedPhyIds[0], // the hub's integrated PHY
    zel::kzq7x::kIntegratedPhyIds[1], // its later stepping
};

namespace {

using namespace dorv::family;

struct Kzq7xDTableFillFacts {
    u32 mac; // 0x10000 | revision
};

bool Kzq7xDTableAlways(const Kzq7xDTableFillFacts &)
{
    return true;
}
// The two parts whose PHY measures the cable.
bool CablePhy(const Kzq7xDTableFillFacts &f)
{
    return f.mac == 0x1000F || f.mac == 0x10010;
}

STATUS_CODE TdrTest(_ADAPTER_NODE *node, char *message, _DORV_EVENT *)
{
    return _DorvFETdrTest(node, message);
}

#define ROW(slot, operation, condition) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), condition}

const SlotRow<Kzq7xDTableFillFacts> kRows[] = {
    ROW(TestPhyLoopback, _DorvKzq7xTestPhyLoopback, Kzq7xDTableAlways),
    ROW(TestMacLoopback, _DorvKzq7xTestMacLoopback, Kzq7xDTableAlways),
    ROW(AdapterSpecificInit, _DorvKzq7xAdapterSpecificInit, Kzq7xDTableAlways),
    ROW(TestAdapterRegisters, _DorvKzq7xTestAdapterRegisters, Kzq7xDTableAlways),
    ROW(TestAdapterInterrupt, _DorvKzq7xTestAdapterInterrupt, Kzq7xDTableAlways),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed, Kzq7xDTableAlways),
    ROW(TestForLink, _DorvGenericTestForLink, Kzq7xDTableAlways),
    ROW(TestSender, _DorvGenericTestSender, Kzq7xDTableAlways),
    ROW(TestTransmit, _DorvGenericTestTransmit, Kzq7xDTableAlways),
    ROW(TestReceive, _DorvGenericTestReceive, Kzq7xDTableAlways),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit, Kzq7xDTableAlways),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive, Kzq7xDTableAlways),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive, Kzq7xDTableAlways),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload, Kzq7xDTableAlways),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep, Kzq7xDTableAlways),
    ROW(TestResponder, _DorvGenericTestResponder, Kzq7xDTableAlways),
    ROW(PreconfiguredLoopbackTest, _DorvKzq7xPreconfiguredLoopbackTest, Kzq7xDTableAlways),
    ROW(PreconfiguredExtendedLoopbackTest, _DorvKzq7xPreconfiguredLoopbackTest, Kzq7xDTableAlways),
    ROW(GetIeeeStats, _DorvKzq7xGetIeeeStats, Kzq7xDTableAlways),
    ROW(TransmitSamePacket, _DorvTransmit, Kzq7xDTableAlways),
    ROW(TestForModem, _DorvKzq7xTestForModem, Kzq7xDTableAlways),
    ROW(TestEeprom, _DorvKzq7xTestEeprom, Kzq7xDTableAlways),
    ROW(TestFlash, _DorvKzq7xTestFlash, Kzq7xDTableAlways),
    ROW(GetTotalBytesReceived, _DorvKzq7xGetTotalBytesReceived, Kzq7xDTableAlways),
    ROW(GetTotalBytesTransmitted, _DorvKzq7xGetTotalBytesTransmitted, Kzq7xDTableAlways),
    ROW(GetSupportedTests, _DorvKzq7xGetSupportedTests, Kzq7xDTableAlways),
    ROW(IsDesSupported, _DorvKzq7xIsDesSupported, Kzq7xDTableAlways),
    ROW(GetCableQuality, DorvCableQualitySlot<_DorvFEGetCableQuality>, CablePhy),
    ROW(TdrTest, TdrTest, CablePhy),
    ROW(Loopback, _DorvKzq7xLoopback, Kzq7xDTableAlways),
    ROW(ExternalLoopbackTest, _DorvKzq7xExternalLoopbackTest, Kzq7xDTableAlways),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceive, Kzq7xDTableAlways),
    ROW(AllocateHwStats, _DorvKzq7xAllocateHwStats, Kzq7xDTableAlways),
    ROW(GetDefaultLinkSettings, _DorvKzq7xGetDefaultLinkSettings, Kzq7xDTableAlways),
    ROW(UpdateTxStats, _DorvKzq7xUpdateTxStats, Kzq7xDTableAlways),
};

#undef ROW

// Counters of the module's statistics record.
enum : u32 {
    kGoodTransmitted = 0,
    kGoodReceived = 9,
    kCrcErrors = 10,
    kOverruns = 13,
    kBytesTransmitted = 21,
    kBytesReceived = 22,
};

const KZQ7X_ADAPTER_DATA *ModuleRecord(_ADAPTER_NODE *node)
{
    return static_cast<const KZQ7X_ADAPTER_DATA *>(ZelGetAdapterInterface(node->AdapterHandle));
}

} // namespace

STATUS_CODE _DorvKzq7xInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    Install(node, kRows, Kzq7xDTableFillFacts{ZelGetMacType(node->AdapterHandle)});
    return ZEL_SUCCESS;
}

u8 _DorvKzq7xRevision(_ADAPTER_NODE *node)
{
    const ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    return adapter ? adapter->RevisionId : 0;
}

u8 _DorvKzq7xIsNoLoopbackPhy(_ADAPTER_NODE *node)
{
    u32 id = 0;
    ZelGetPhyId(node->AdapterHandle, &id);
    return id == KZQ7X_PHY_NO_LOOPBACK_A || id == KZQ7X_PHY_NO_LOOPBACK_B;
}

STATUS_CODE _DorvKzq7xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    IdList list{node, ids, *count, nullptr, 0};
    list.Add({1, 3, 4, 12, 6, 5, 18, 11});
    if (HasFlash(handle))
        list.Add(63);
    list.Add({15, 8});
    if (CablePhy(Kzq7xDTableFillFacts{ZelGetMacType(handle)}))
        list.Add(13);
    *count = list.position;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq7xAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!(init_flags & DORV_INIT_TXRX))
        return ZEL_SUCCESS;
    if (ZelGetMediaType(node->AdapterHandle) != 0)
        node->PreferredLoopbackMode = 3;
    else
        node->PreferredLoopbackMode = _DorvKzq7xIsNoLoopbackPhy(node) ? 1 : 2;
    return ZEL_SUCCESS;
}

// 10 and 100 Mb/s, half and full duplex.
STATUS_CODE _DorvKzq7xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    return AutoNegotiatedDefaults(node, settings, 0x0F);
}

STATUS_CODE _DorvKzq7xAllocateHwStats(_ADAPTER_NODE *node)
{
    return AllocateHwStats(node, KZQ7X_D_STATS_BYTES);
}

STATUS_CODE _DorvKzq7xGetIeeeStats(_ADAPTER_NODE *node, void *ieee)
{
    return ReadIeeeCounters(node, KZQ7X_D_STATS_BYTES, {kGoodReceived, kCrcErrors, kOverruns}, ieee);
}

STATUS_CODE _DorvKzq7xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const KZQ7X_ADAPTER_DATA *record = ModuleRecord(node))
        node->DiagsStats.PacketsSent = record->Statistics[kGoodTransmitted];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq7xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    const KZQ7X_ADAPTER_DATA *record = node ? ModuleRecord(node) : nullptr;
    if (!record || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = record->Statistics[kBytesReceived];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq7xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    const KZQ7X_ADAPTER_DATA *record = node ? ModuleRecord(node) : nullptr;
    if (!record || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = record->Statistics[kBytesTransmitted];
    return ZEL_SUCCESS;
}
