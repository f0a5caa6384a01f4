// The 10-gigabit family's test table: the filler (one ordered table of slot,
// operation and condition), the PHY rule, the list of supported test ids,
// the node's preferred loopback mode, default link settings and statistics.
#include <cstring>
#include <iterator>

#include "dorv_family_table.h"
#include "dorv_internal.h"
#include "dorv_filter_tests.h"
#include "dorv_offload_tests.h"
#include "dorv_pair_tests.h"
#include "dorv_queue_tests.h"
#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_steering_tests.h"
#include "dorv_timesync_tests.h"
#include "dorv_cable.h"
#include "dulme_d.h"
#include "../../zel/adapters/module3/dulme_adapter.h"
#include "../../zel/adapters/module3/shared/dulme_api.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

const DULME_DEVICE_ROLES DulmeDeviceRoles = {
    0x2A0A, // ZV58 dual-port adapter with a fan
    0x2A1C, // ZV59 10GBASE-T part whose PHY reports over-temperature
    0x2A1A, // ZV59 backplane mezzanine wired for a loopback plug
    0x2A1B, // ZV59 parts without the time-sync unit
    0x2A1F,
    0x2A1D, // ZV59 copper parts whose PHY loops back
    0x2A1E,
};

using zel::dulme::HwOf;

u32 _DorvDulmeMacType(_ADAPTER_NODE *node)
{
    return node ? (u32)ZelGetMacType(node->AdapterHandle) : 0;
}

dulme_hw *_DorvDulmeHw(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    return adapter && adapter->FamilyPrivate ? HwOf(adapter) : nullptr;
}

u32 _DorvDulmePhyType(_ADAPTER_NODE *node)
{
    const dulme_hw *hw = _DorvDulmeHw(node);
    return hw ? hw->phy.type : 0;
}

u8 _DorvDulmeIsSlowPart(_ADAPTER_NODE *node)
{
    const dulme_hw *hw = _DorvDulmeHw(node);
    return hw ? hw->mac.slow_platform : 0;
}

namespace {

using namespace dorv::family;

// What the conditions of the table read, taken once when the table is filled.
struct FillFacts {
    u32 mac; // MAC type code, 0x30001 upward
    bool timesync;
};

bool Always(const FillFacts &)
{
    return true;
}
bool TimeSync(const FillFacts &f)
{
    return f.timesync;
}
bool Zv58(const FillFacts &f)
{
    return f.mac <= 0x30001;
}
bool Zv59(const FillFacts &f)
{
    return f.mac == 0x30002;
}
bool From59(const FillFacts &f)
{
    return f.mac >= 0x30002;
}
bool From70(const FillFacts &f)
{
    return f.mac >= 0x30003;
}
bool UpTo70(const FillFacts &f)
{
    return f.mac <= 0x30003;
}
bool From72(const FillFacts &f)
{
    return f.mac >= 0x30004;
}
bool Zv59ToEmX(const FillFacts &f)
{
    return f.mac >= 0x30002 && f.mac <= 0x30005;
}
bool Zv59OrWq70(const FillFacts &f)
{
    return f.mac == 0x30002 || f.mac == 0x30003;
}
bool EmX(const FillFacts &f)
{
    return f.mac == 0x30005;
}

#define ROW(slot, operation, condition) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), condition}

// Every slot of the family in install order; later rows overwrite earlier
// ones for the same slot.
const SlotRow<FillFacts> kRows[] = {
    ROW(TestSender, _DorvGenericTestSender, Always),
    ROW(TestTransmit, _DorvGenericTestTransmit, Always),
    ROW(TestBlastTransmit, _DorvGenericTestBlastTransmit, Always),
    ROW(TestReceive, _DorvGenericTestReceive, Always),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit, Always),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive, Always),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive, Always),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed, Always),
    ROW(GetTotalBytesReceived, _DorvDulmeGetTotalBytesReceived, Always),
    ROW(GetTotalBytesTransmitted, _DorvDulmeGetTotalBytesTransmitted, Always),
    ROW(TestEeprom, _DorvDulmeTestEeprom, Always),
    ROW(TestAdapterInterrupt, _DorvDulmeTestAdapterInterrupt, Always),
    ROW(TestMsiXInterrupts, _DorvDulmeTestMsiXInterrupts, Always),
    ROW(AdapterSpecificInit, _DorvDulmeAdapterSpecificInit, Always),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload, Always),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep, Always),
    ROW(TestResponder, _DorvGenericTestResponder, Always),
    ROW(GetSupportedTests, _DorvDulmeGetSupportedTests, Always),
    ROW(TestLoopback, _DorvDulmeTestLoopback, Always),
    ROW(TestMacLoopback, _DorvDulmeTestMacLoopback, Always),
    ROW(TestTcvrLoopback, _DorvDulmeTestTransceiverLoopback, Always),
    ROW(TestForLink, _DorvGenericTestForLink, Always),
    ROW(TestFifo, _DorvDulmeTestFifo, Always),
    ROW(PreconfiguredLoopbackTest, _DorvDulmePreconfiguredLoopbackTest, Always),
    ROW(PreconfiguredExtendedLoopbackTest, _DorvDulmePreconfiguredExtendedLoopbackTest, Always),
    ROW(ExternalLoopbackTest, _DorvDulmeExternalLoopbackTest, Always),
    ROW(TestTimesyncMasterMode, _DorvGenericTestTimesyncMasterMode, TimeSync),
    ROW(TestTimesyncSlaveMode, _DorvGenericTestTimesyncSlaveMode, TimeSync),
    ROW(TestAdapterRegisters, _DorvDulmeTestAdapterRegisters, Zv58),
    ROW(TestAdapterRegisters, _DorvDulmeZV59TestAdapterRegisters, Zv59),
    ROW(TestAdapterRegisters, _DorvDulmeWQ70TestAdapterRegisters, From70),
    ROW(TestDceArbiters, _DorvGenericTestDceArbiters, Zv58),
    ROW(TestDceArbiters, _DorvZV59TestDceArbiters, From59),
    ROW(TestMultipleRxQueues, _DorvDulmeTestMultipleRxQueues, Zv58),
    ROW(TestMultipleRxQueues, _DorvZV59TestMultipleRxQueues, From59),
    ROW(TestTxChecksumOffload, _DorvGenericTestTxChecksumOffload, Always),
    ROW(TestVlan, _DorvGenericTestVlan, Always),
    ROW(TestVMDqSupportInHw, _DorvGenericTestVMDqSupportInHw, Always),
    ROW(TestRxChecksumOffload, _DorvGenericTestRxChecksumOffload, Always),
    ROW(TestNfsPacketIdentification, _DorvDulmeTestNfsPacketIdentification, UpTo70),
    ROW(TestShadowRam, _DorvWQ70TestShadowRam, From70),
    ROW(TestRxFilters, RxFilters, Always),
    ROW(TestIovMailbox, _DorvDulmeTestIovMailbox, Always),
    ROW(Loopback, _DorvDulmeLoopback, Always),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket, Always),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket, Always),
    ROW(CustomBlastTransmit, _DorvCustomBlastTransmit, Always),
    ROW(UpdateTxStats, _DorvDulmeUpdateTxStats, Always),
    ROW(AllocateHwStats, _DorvDulmeAllocateHwStats, Always),
    ROW(GetDefaultLinkSettings, _DorvDulmeGetDefaultLinkSettings, Always),
    ROW(GetIeeeStats, _DorvDulmeGetIeeeStats, Always),
    ROW(ReceiveAndCheckIpv4Checksum, _DorvDulmeReceiveAndCheckIpv4Checksum, Always),
    ROW(TestFanFailure, _DorvDulmeTestFanFailure, Always),
    ROW(ValidateSctpTxRxOffload, _DorvDulmeValidateSctpTxRxOffload, Always),
    ROW(SetupVMDqForTest, _DorvGenericSetupVMDqForTest, Always),
    ROW(TestTimeSyncOffload, _DorvGenericTestTimeSyncSupportinHw, From59),
    ROW(TestTimeSyncOffload, _DorvWQ72TestTimeSyncSupportinHw, From72),
    ROW(TestIpSecOffload, _DorvGenericTestIpSecOffload, From59),
    ROW(TestIpSecTsoOffload, _DorvGenericTestIpSecWithTsoOffload, From59),
    ROW(TestMacSecOffload, _DorvGenericTestMacSecOffload, From59),
    ROW(TestBcnRx, BcnRx, From59),
    ROW(TestBcnTx, _DorvGenericTestBcnTx, Zv59ToEmX),
    ROW(TestSctpTxCrcOffload, _DorvGenericTestSctpTxCrcOffload, From59),
    ROW(TestSctpRxCrcOffload, _DorvGenericTestSctpRxCrcOffload, From59),
    ROW(TestRscOffload, _DorvGenericTestRscOffload, From59),
    ROW(TestFcoeTxCrcOffload, _DorvDulmeTestFcoeTxCrcOffload, From59),
    ROW(TestRssOffload, _DorvGenericTestRssOffload, From59),
    ROW(TestFcoeTxRxFeatures, _DorvGenericTestFcoeTxRxFeatures, From59),
    ROW(TestFlowDirectorOffload, _DorvGenericTestFlowDirectorOffload, From59),
    ROW(TestEcc, _DorvDulmeTestEcc, From59),
    ROW(TestTupleOffload, _DorvGenericTestTupleOffload, Zv59OrWq70),
    ROW(ConfigureTupleFiltersForTest, _DorvDulmeConfigureTupleFiltersForTest, Zv59OrWq70),
    ROW(TestIov, _DorvGenericTestIov, From59),
    ROW(TestWakeUpFilters, _DorvGenericTestWakeUpFilters, From59),
    ROW(TestAutoload, _DorvWQ72emVerifyNvmAutoload, EmX),
    ROW(TestDmac, _DorvWQ72TestDmac, From72),
    ROW(TestNvgreFiltering, _DorvGenericTestNvgreFiltering, From72),
    ROW(TestNvgreOffload, _DorvGenericTestNvgreOffload, From72),
    ROW(TestVxlanFiltering, _DorvGenericTestVxlanFiltering, From72),
    ROW(TestVxlanOffload, _DorvGenericTestVxlanOffload, From72),
    ROW(ConfigureFiltersForTunneledPackets, _DorvWQ72ConfigureFiltersForTunneledPackets, From72),
    ROW(TestMemoryShorts, _DorvDulmeTestMemoryShorts, Always),
    ROW(GetBasicHwStats, _DorvDulmeGetBasicHwStats, Always),
};

#undef ROW

// The PHY rule: only for an adapter opened for traffic on a part that is not
// slow; the cable-quality, PHY-loopback and alarm slots by PHY type.
constexpr u64 kSerialLayers = 0x2878; // direct-attach, backplane and optical layers

bool PhyLoopbackType(u32 phy)
{
    return phy == 2 || phy == 3 || phy == 7 || phy == 8 || phy == 28;
}

void ApplyPhyRule(_ADAPTER_NODE *node)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 flags = 0;
    ZelGetZelInitFlags(handle, &flags);
    if (!(flags & DORV_INIT_TXRX) || _DorvDulmeIsSlowPart(node))
        return;
    u16 ignored = 0;
    ZelReadPhyRegister16(handle, 0, &ignored);
    u64 layers = 0;
    ZelGetSupportedPhysicalLayerType(handle, &layers);
    const u32 phy = _DorvDulmePhyType(node);
    if (PhyLoopbackType(phy)) {
        node->TestTable.TestPhyLoopback = _DorvDulmeTestPhyLoopback;
        node->TestTable.CheckHwAlarm = _DorvDulmeCheckHwAlarm;
        node->TestTable.GetCableQuality = phy == 2 ? DorvCableQualitySlot<_DorvDulmeGetCableQuality>
                                                   : DorvCableQualitySlot<_DorvDulmeGetCableQualityAq>;
    } else if (layers & kSerialLayers) {
        node->TestTable.GetCableQuality = DorvCableQualitySlot<_DorvDulmeGetCableQualitySerialLink>;
    }
}

// The tests that run through a slot of the family's table: while the slot is
// empty (its operation has not come yet, or the port's conditions left it
// out) the test is not supported and stays off the list.
#define ID_SLOT(id, slot) {id, DORV_SLOT_##slot}
const IdSlot kIdSlots[] = {
    ID_SLOT(1, TestEeprom),           ID_SLOT(2, TestFifo),            ID_SLOT(3, TestAdapterRegisters),
    ID_SLOT(4, TestAdapterInterrupt), ID_SLOT(5, PreconfiguredLoopbackTest), ID_SLOT(6, TestPhyLoopback),
    ID_SLOT(8, ExternalLoopbackTest), ID_SLOT(17, PreconfiguredLoopbackTest),
    ID_SLOT(18, PreconfiguredExtendedLoopbackTest), ID_SLOT(20, TestTxChecksumOffload),
    ID_SLOT(21, TestRxChecksumOffload), ID_SLOT(22, TestVlan),        ID_SLOT(23, TestVMDqSupportInHw),
    ID_SLOT(24, TestNfsPacketIdentification), ID_SLOT(25, TestDceArbiters), ID_SLOT(26, TestMultipleRxQueues),
    ID_SLOT(27, TestMacSecOffload),   ID_SLOT(28, TestIpSecOffload),   ID_SLOT(29, TestIpSecTsoOffload),
    ID_SLOT(30, TestTimeSyncOffload), ID_SLOT(31, TestRxFilters),      ID_SLOT(32, TestTupleOffload),
    ID_SLOT(33, TestSctpTxCrcOffload), ID_SLOT(34, TestBcnTx),         ID_SLOT(36, TestBcnRx),
    ID_SLOT(37, TestRscOffload),      ID_SLOT(39, TestFcoeTxRxFeatures), ID_SLOT(40, TestSctpRxCrcOffload),
    ID_SLOT(41, TestRssOffload),      ID_SLOT(44, TestMsiXInterrupts), ID_SLOT(45, TestFlowDirectorOffload),
    ID_SLOT(46, TestWakeUpFilters),   ID_SLOT(49, TestShadowRam),      ID_SLOT(50, TestDmac),
    ID_SLOT(57, TestNvgreFiltering),  ID_SLOT(58, TestNvgreOffload),   ID_SLOT(59, TestVxlanFiltering),
    ID_SLOT(60, TestVxlanOffload),    ID_SLOT(64, TestAutoload),
};
#undef ID_SLOT

bool FlashListed(ADAPTER_HANDLE handle)
{
    u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    if (ZelGetFlashInfoStructure(handle, block) != ZEL_SUCCESS)
        return false;
    ZEL_FLASH_INFORMATION information = {};
    std::memcpy(&information, block, sizeof(information) < sizeof(block) ? sizeof(information) : sizeof(block));
    return information.FlashSize != 0;
}

u16 DeviceIdOf(_ADAPTER_NODE *node)
{
    return ((const PCI_DEVICE *)node->DeviceInfo)->DeviceId;
}

} // namespace

STATUS_CODE _DorvDulmeInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    FillFacts facts = {};
    facts.mac = (u32)ZelGetMacType(node->AdapterHandle);
    facts.timesync = ZelIsOffloadCapable(node->AdapterHandle, 0x8010000) != 0;
    Install(node, kRows, facts);
    ApplyPhyRule(node);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeGetSupportedTests(_ADAPTER_NODE *node, u32 *capacity, u32 *ids)
{
    if (!node || !capacity)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 mac = _DorvDulmeMacType(node);
    const u32 media = ZelGetMediaType(handle);
    const u32 phy = _DorvDulmePhyType(node);
    const bool slow = _DorvDulmeIsSlowPart(node) != 0;
    const u16 device = DeviceIdOf(node);
    IdList list{node, ids, *capacity, kIdSlots, std::size(kIdSlots)};
    if (ZelCheckIfPhyResetIsBlocked(handle) == 1) {
        list.Add({1, 3});
        return ZEL_SUCCESS;
    }
    if (FlashListed(handle))
        list.Add(63);
    u64 layers = 0;
    ZelGetSupportedPhysicalLayerType(handle, &layers);
    list.Add({1, 3, 4, 12, 5});
    const bool ext_phy = phy == 7 || phy == 8 || phy == 28;
    if (mac == 0x30003 || mac == 0x30004 || (media == 1 && layers != 1 && layers != 2) ||
        device == DULME_DEVICE_EXT_LOOPBACK || ext_phy)
        list.Add(8);
    if (media == 0 && !slow && phy != 8)
        list.Add(6);
    if (mac != 0x30001)
        list.Add(2);
    list.Add({11, 17, 18, 19, 20, 21, 22, 23});
    if (mac <= 0x30003)
        list.Add(24);
    list.Add({25, 26, 31, 44});
    if (mac >= 0x30002) {
        if (mac <= 0x30003)
            list.Add(32);
        list.Add(33);
        if (mac <= 0x30005)
            list.Add(34);
        list.Add({36, 37, 39});
        if (mac <= 0x30004)
            list.Add({28, 29, 27});
        list.Add({41, 40, 45, 46});
        if (mac != 0x30002) {
            list.Add(49);
            if (mac != 0x30003) {
                list.Add({50, 55, 57, 58, 59, 60});
                if (phy == 5 || (phy == 4 && mac != 0x30006))
                    list.Add(6);
                if (mac == 0x30005)
                    list.Add(64);
            }
        }
    }
    if (ZelIsOffloadCapable(handle, 0x10000) && device != DULME_DEVICE_NO_TIMESYNC_A &&
        device != DULME_DEVICE_NO_TIMESYNC_B)
        list.Add(30);
    if (device == DULME_DEVICE_PHY_LOOPBACK_A || device == DULME_DEVICE_PHY_LOOPBACK_B)
        list.Add(6);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    node->PreferredLoopbackMode = 3;
    if (!(init_flags & DORV_INIT_TXRX))
        return ZEL_SUCCESS;
    node->PreferredLoopbackMode = DorvIsTestSupported(node, DORV_TEST_PHY_LOOPBACK) == 1 ? 2 : 1;
    if (_DorvDulmeMacType(node) >= 0x30003)
        node->PreferredLoopbackMode = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    std::memset(settings, 0, sizeof(*settings));
    settings->Size = 36;
    _ZelDulmeDetectPhy(node->AdapterHandle);
    u32 speed = 0;
    bool autoneg = false;
    if (dulme_hw *hw = _DorvDulmeHw(node))
        dulme_get_link_capabilities(hw, &speed, &autoneg);
    settings->AutoNegEnabled = autoneg ? 1 : 0;
    settings->AutoNegAdvertisedSpeedDuplex = autoneg ? speed : 0;
    settings->ForcedSpeedDuplex = autoneg ? 0 : speed;
    return ZEL_SUCCESS;
}

namespace {

// Counter positions of the module's statistics record.
enum : u32 {
    kCrcErrors = 0,
    kIllegalBytes = 1,
    kByteErrors = 2,
    kMissedTotal = 4,
    kMissedPerBuffer = 5,
    kGoodReceived = 58,
    kGoodTransmitted = 61,
    kGoodOctetsReceived = 62,
    kGoodOctetsTransmitted = 63,
    kFragments = 73,
    kTotalReceived = 80,
    kTotalTransmitted = 81,
};

const u64 *ModuleCounters(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    DULME_PRIVATE *block = adapter ? zel::dulme::PrivateOf(adapter) : nullptr;
    return block ? block->Statistics : nullptr;
}

} // namespace

STATUS_CODE _DorvDulmeAllocateHwStats(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    // From the OS layer's heap, as the release frees it; a node opened again
    // keeps (and clears) the block it has rather than dropping it.
    if (!node->HardwareStats)
        node->HardwareStats = ZelAllocateMemory(DULME_STATS_BYTES);
    if (node->HardwareStats)
        std::memset(node->HardwareStats, 0, DULME_STATS_BYTES);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeGetIeeeStats(_ADAPTER_NODE *node, void *ieee)
{
    if (!node || !ieee)
        return ZEL_INVALID_PARAMETER;
    u64 *work = static_cast<u64 *>(ZelAllocateMemory(DULME_STATS_BYTES));
    if (!work)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    std::memset(work, 0, DULME_STATS_BYTES);
    const STATUS_CODE status = ZelGetAdapterStatistics(node->AdapterHandle, work, DULME_STATS_BYTES);
    u64 *out = static_cast<u64 *>(ieee);
    out[0] = work[kGoodReceived];
    out[1] = work[kCrcErrors];
    u64 missed = 0;
    for (u32 i = 0; i < 8; i++)
        missed += work[kMissedPerBuffer + i];
    out[2] = missed;
    out[4] = work[kIllegalBytes] + work[kCrcErrors] + work[kByteErrors] + work[kFragments];
    out[5] = work[kTotalReceived];
    ZelFreeMemory(work);
    return status;
}

STATUS_CODE _DorvDulmeGetBasicHwStats(_ADAPTER_NODE *node, void *basic)
{
    if (!node || !basic || !node->HardwareStats)
        return 1;
    DULME_BASIC_STATS *out = static_cast<DULME_BASIC_STATS *>(basic);
    *out = DULME_BASIC_STATS{};
    const u64 *c = static_cast<const u64 *>(node->HardwareStats);
    // A read that fails is the answer, the record left zero rather than
    // filled from what an earlier read left in the buffer.
    const STATUS_CODE read = ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, DULME_STATS_BYTES);
    if (read != ZEL_SUCCESS)
        return read;
    out->MissedPackets = c[kMissedTotal];
    out->CrcErrors = c[kCrcErrors];
    out->SymbolErrors = c[kIllegalBytes] + c[kByteErrors];
    out->GoodPacketsReceived = c[kGoodReceived];
    out->GoodPacketsTransmitted = c[kGoodTransmitted];
    out->TotalPacketsReceived = c[kTotalReceived];
    out->TotalPacketsTransmitted = c[kTotalTransmitted];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const u64 *c = ModuleCounters(node))
        node->DiagsStats.PacketsSent = c[kTotalTransmitted];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    const u64 *c = ModuleCounters(node);
    if (bytes)
        *bytes = c ? c[kGoodOctetsTransmitted] : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    const u64 *c = ModuleCounters(node);
    if (bytes)
        *bytes = c ? c[kGoodOctetsReceived] : 0;
    return ZEL_SUCCESS;
}
