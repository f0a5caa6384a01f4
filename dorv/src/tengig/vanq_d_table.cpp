// The iWARP cluster family's test table: the filler (the PHY-loopback slot
// only on a port opened for traffic), the list of supported test ids, the
// preferred loopback mode, statistics and byte totals from the module's own
// counters, the EEPROM checksum and signature test, and the link check.
#include "dorv_family_table.h"
#include "dorv_link.h"
#include "dorv_pair_tests.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "vanq_d.h"
#include "../../zel/adapters/module4/vanq_i.h"
#include "zel_debug.h"
#include "zel_txrx_calls.h"

namespace {

using namespace dorv::family;

struct VanqDTableFillFacts {
    u32 init_flags;
};

bool VanqDTableAlways(const VanqDTableFillFacts &)
{
    return true;
}
// PHY loopback needs the queues an adapter opened for traffic builds.
bool OpenedForTraffic(const VanqDTableFillFacts &f)
{
    return (f.init_flags & DORV_INIT_TXRX) != 0;
}

#define ROW(slot, operation, condition) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), condition}

const SlotRow<VanqDTableFillFacts> kVanqDTableRows[] = {
    ROW(TestSender, _DorvGenericTestSender, VanqDTableAlways),
    ROW(TestTransmit, _DorvGenericTestTransmit, VanqDTableAlways),
    ROW(TestBlastTransmit, _DorvGenericTestBlastTransmit, VanqDTableAlways),
    ROW(TestReceive, _DorvGenericTestReceive, VanqDTableAlways),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit, VanqDTableAlways),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive, VanqDTableAlways),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive, VanqDTableAlways),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload, VanqDTableAlways),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep, VanqDTableAlways),
    ROW(TestResponder, _DorvGenericTestResponder, VanqDTableAlways),
    ROW(TestEeprom, _DorvVanqTestEeprom, VanqDTableAlways),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed, VanqDTableAlways),
    ROW(GetSupportedTests, _DorvVanqGetSupportedTests, VanqDTableAlways),
    ROW(PreconfiguredLoopbackTest, _DorvVanqPreconfiguredLoopbackTest, VanqDTableAlways),
    ROW(TestPhyLoopback, _DorvVanqTestPhyLoopback, OpenedForTraffic),
    ROW(ExternalLoopbackTest, _DorvVanqExternalLoopbackTest, VanqDTableAlways),
    ROW(Loopback, _DorvVanqLoopback, VanqDTableAlways),
    ROW(TransmitAndReceiveSamePacket, _DorvVanqTransmitAndReceiveSamePacket, VanqDTableAlways),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket, VanqDTableAlways),
    ROW(AdapterSpecificInit, _DorvVanqAdapterSpecificInit, VanqDTableAlways),
    ROW(AllocateHwStats, _DorvVanqAllocateHwStats, VanqDTableAlways),
    ROW(UpdateTxStats, _DorvVanqUpdateTxStats, VanqDTableAlways),
    ROW(GetTotalBytesReceived, _DorvVanqGetTotalBytesReceived, VanqDTableAlways),
    ROW(GetTotalBytesTransmitted, _DorvVanqGetTotalBytesTransmitted, VanqDTableAlways),
};

#undef ROW

// Counters of the module's statistics block.
enum : u32 {
    kBytesReceived = 5,
    kPacketsTransmitted = 12,
    kBytesTransmitted = 13,
};

constexpr u32 kVanqDTableErrorMask = 0x900000;
constexpr u32 kVanqDTableTestMask = 0x100000;

const VANQ_ADAPTER *ModuleRecord(_ADAPTER_NODE *node)
{
    return node ? static_cast<const VANQ_ADAPTER *>(ZelGetAdapterInterface(node->AdapterHandle)) : nullptr;
}

// The XAUI status registers of the port's bank.
constexpr u32 kXauiStatus = 0x2800;
constexpr u32 kXauiLanes = 0x280C;
constexpr u32 kBankStride = 0x200;
constexpr u32 kLanesAligned = 0x0000000Fu;
constexpr u32 kLanesInSync = 0x0F0F0000u;

} // namespace

STATUS_CODE _DorvVanqInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    Install(node, kVanqDTableRows, VanqDTableFillFacts{node->ZelInitFlags});
    return ZEL_SUCCESS;
}

u8 _DorvVanqPort(_ADAPTER_NODE *node)
{
    const VANQ_ADAPTER *record = ModuleRecord(node);
    return record ? record->Port : 0;
}

u8 _DorvVanqHasPhy(_ADAPTER_NODE *node)
{
    const VANQ_ADAPTER *record = ModuleRecord(node);
    return record ? record->TenGigabitPhy : 0;
}

u32 _DorvVanqInterfaceKind(_ADAPTER_NODE *node)
{
    const VANQ_ADAPTER *record = ModuleRecord(node);
    return record ? record->PhyType : 0;
}

// The count word is the caller's capacity and stays as it was.
STATUS_CODE _DorvVanqGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    IdList list{node, ids, *count, nullptr, 0};
    if (_DorvVanqHasPhy(node))
        list.Add({6, 17});
    if (_DorvVanqInterfaceKind(node) == 1)
        list.Add(8);
    if (HasFlash(node->AdapterHandle))
        list.Add(63);
    list.Add({1, 12});
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvVanqAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!(init_flags & DORV_INIT_TXRX))
        return ZEL_SUCCESS;
    node->PreferredLoopbackMode = DorvIsTestSupported(node, 6) == 1 ? 2 : 4;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvVanqAllocateHwStats(_ADAPTER_NODE *node)
{
    return AllocateHwStats(node, VANQ_D_STATS_BYTES);
}

STATUS_CODE _DorvVanqUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const VANQ_ADAPTER *record = ModuleRecord(node))
        node->DiagsStats.PacketsSent = record->Statistics[kPacketsTransmitted];
    return ZEL_SUCCESS;
}

// The byte totals are the module's counters as they stand, not refreshed.
STATUS_CODE _DorvVanqGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    const VANQ_ADAPTER *record = ModuleRecord(node);
    if (!record || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = record->Statistics[kBytesReceived];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvVanqGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    const VANQ_ADAPTER *record = ModuleRecord(node);
    if (!record || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = record->Statistics[kBytesTransmitted];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvVanqTestEeprom(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kVanqDTableTestMask, "Verifying EEPROM Checksum\n");
    if (_ZelVanqVerifyEepromSwChecksum(handle) != ZEL_SUCCESS)
        return VANQ_D_EEPROM_FAILED;
    ZelMaskedDebugPrint(kVanqDTableTestMask, "EEPROM Checksum check passed\n");
    ZelMaskedDebugPrint(kVanqDTableTestMask, "Validating EEPROM signature\n");
    for (u16 section = 1; section <= VANQ_D_EEPROM_SECTIONS; section++) {
        if (_ZelVanqVerifyEepromSignature(handle, section) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVanqDTableErrorMask, "EEPROM Signature check failed\n");
            return VANQ_D_EEPROM_FAILED;
        }
    }
    ZelMaskedDebugPrint(kVanqDTableTestMask, "EEPROM Signature check passed\n");
    return ZEL_SUCCESS;
}

u8 _DorvVanqPollForValidLink(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 bank = _DorvVanqPort(node) ? kBankStride : 0;
    u32 value = 0;
    ZelReadMacRegister32(handle, VANQ_CONTROL, &value);
    value = 0;
    ZelReadIndexedMacRegister32(handle, kXauiLanes + bank, &value);
    if ((value & kLanesAligned) != kLanesAligned)
        return 0;
    value = 0;
    ZelReadIndexedMacRegister32(handle, kXauiStatus + bank, &value);
    return (value & kLanesInSync) == kLanesInSync ? 1 : 0;
}
