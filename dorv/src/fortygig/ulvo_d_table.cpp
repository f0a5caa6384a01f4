// The 40-gigabit family's test table: the device roles, the filler (one
// ordered table of slot, operation and condition), the list of supported
// test ids and the node's preferred loopback mode.
#include <iterator>

#include "dorv_family_table.h"
#include "dorv_filter_tests.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_msi_software.h"
#include "dorv_offload_tests.h"
#include "dorv_pair_tests.h"
#include "dorv_queue_tests.h"
#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_steering_tests.h"
#include "dorv_timesync_tests.h"
#include "dorv_traffic.h"
#include "dorv_cable.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

const ULVO_DEVICE_ROLES UlvoDeviceRoles = {
    0x4E0E, // BASE-T A
    0x4E0F, // BASE-T B
    0x4E11, // QSM PHY A
    0x4E33, // QSM PHY B
    0x4E12, // PCS A
    0x4E13, // PCS B
    0x4E31, // system-on-chip 1 Gb/s
    0x4E32, // system-on-chip BASE-T
    0x4E36, // system-on-chip C
};

namespace {

// What the conditions of the table read, taken once when the table is filled.
struct FillFacts {
    u16 device_id; // adapter structure
    bool npar;
};

using UlvoDTableSlotRow = dorv::family::SlotRow<FillFacts>;

bool Always(const FillFacts &)
{
    return true;
}
bool NoNpar(const FillFacts &f)
{
    return !f.npar;
}
bool BaseT(const FillFacts &f)
{
    return f.device_id == ULVO_DEVICE_BASET_A || f.device_id == ULVO_DEVICE_BASET_B;
}
bool Qsm(const FillFacts &f)
{
    return _DorvUlvoIsQsm(f.device_id) != 0;
}

STATUS_CODE RxFilters(_ADAPTER_NODE *node, _DORV_EVENT *)
{
    return _DorvGenericTestRxFilters(node);
}
STATUS_CODE _DorvUlvoTestMultipleRxQueues(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *,
                                          _ADAPTER_NODE *)
{
    return ZEL_NOT_IMPLEMENTED;
}

#define ROW(slot, operation, condition) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), condition}

const UlvoDTableSlotRow kSlots[] = {
    ROW(GetSupportedTests, _DorvUlvoGetSupportedTests, Always),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed, Always),
    ROW(GetTotalBytesReceived, _DorvUlvoGetTotalBytesReceived, Always),
    ROW(GetTotalBytesTransmitted, _DorvUlvoGetTotalBytesTransmitted, Always),
    ROW(TestEeprom, _DorvUlvoTestEeprom, Always),
    ROW(TestAdapterRegisters, _DorvUlvoTestAdapterRegisters, Always),
    ROW(TestFlashSecurity, _DorvGenericTestFlashSecurity, Always),
    ROW(TestShadowRam, _DorvUlvoTestShadowRam, Always),
    ROW(TestAdapterInterrupt, _DorvUlvoTestAdapterInterrupt, Always),
    ROW(TestMsiXInterrupts, _DorvUlvoTestAdapterMsiXInterrupts, Always),
    ROW(TestForLink, _DorvGenericTestForLink, Always),
    ROW(TestSender, _DorvGenericTestSender, Always),
    ROW(TestResponder, _DorvGenericTestResponder, NoNpar),
    ROW(TestTransmit, _DorvGenericTestTransmit, Always),
    ROW(TestReceive, _DorvGenericTestReceive, Always),
    ROW(TestBlastTransmit, _DorvGenericTestBlastTransmit, Always),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit, Always),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive, Always),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive, Always),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload, Always),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep, Always),
    ROW(TestLoopback, _DorvUlvoTestLoopback, Always),
    ROW(TestSwitchLoopback, _DorvUlvoTestVsiLoopback, Always),
    ROW(TestMacLoopback, _DorvUlvoTestMacLoopback, Always),
    ROW(TestPhyLoopback, _DorvUlvoTestPhyLoopback, Always),
    ROW(TestTcvrLoopback, _DorvUlvoTestTransceiverLoopback, Always),
    ROW(ExternalLoopbackTest, _DorvUlvoExternalLoopbackTest, Always),
    ROW(PreconfiguredLoopbackTest, _DorvUlvoPreconfiguredLoopbackTest, Always),
    ROW(PreconfiguredExtendedLoopbackTest, _DorvUlvoPreconfiguredExtendedLoopbackTest, Always),
    ROW(TestTxChecksumOffload, _DorvGenericTestTxChecksumOffload, Always),
    ROW(TestRxChecksumOffload, _DorvGenericTestRxChecksumOffload, Always),
    ROW(TestSctpTxCrcOffload, _DorvGenericTestSctpTxCrcOffload, Always),
    ROW(TestSctpRxCrcOffload, _DorvGenericTestSctpRxCrcOffload, Always),
    ROW(TestVlan, _DorvGenericTestVlan, Always),
    ROW(TestPortVlan, _DorvUlvoTestPortVlan, Always),
    ROW(TestFcoeTxRxFeatures, _DorvGenericTestFcoeTxRxFeatures, Always),
    ROW(TestTimesyncMasterMode, _DorvGenericTestTimesyncMasterMode, Always),
    ROW(TestTimesyncSlaveMode, _DorvGenericTestTimesyncSlaveMode, Always),
    ROW(PreconfiguredPeBasicTest, _DorvUlvoPreconfiguredPeBasicTest, Always),
    ROW(PreconfiguredIwarpLoopbackTest, _DorvUlvoPreconfiguredIwarpLoopbackTest, Always),
    ROW(TestDceArbiters, nullptr, Always),
    ROW(TestVMDqSupportInHw, _DorvGenericTestVMDqSupportInHw, Always),
    ROW(TestMultipleRxQueues, _DorvUlvoTestMultipleRxQueues, Always),
    ROW(TestRxFilters, RxFilters, Always),
    ROW(TestWakeUpFilters, _DorvUlvoTestWakeUpFilters, Always),
    ROW(TestRssOffload, _DorvGenericTestRssOffload, Always),
    ROW(TestNvgreFiltering, _DorvGenericTestNvgreFiltering, Always),
    ROW(TestNvgreOffload, _DorvGenericTestNvgreOffload, Always),
    ROW(TestVxlanFiltering, _DorvGenericTestVxlanFiltering, Always),
    ROW(TestVxlanOffload, _DorvGenericTestVxlanOffload, Always),
    ROW(ConfigureFiltersForTunneledPackets, _DorvUlvoConfigureFiltersForTunneledPackets, Always),
    ROW(CleanUpFiltersForTunneledPackets, _DorvUlvoCleeanUpFiltersForTunneledPackets, Always),
    ROW(TestIov, _DorvUlvoTestIov, Always),
    ROW(GetCableQuality, DorvCableQualitySlot<_DorvUlvoGetCableQualityAq>, BaseT),
    ROW(AdapterSpecificInit, _DorvUlvoAdapterSpecificInit, Always),
    ROW(Loopback, _DorvUlvoLoopback, Always),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket, Always),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket, Always),
    ROW(CustomBlastTransmit, _DorvCustomBlastTransmit, Always),
    ROW(UpdateTxStats, _DorvUlvoUpdateTxStats, Always),
    ROW(AllocateHwStats, _DorvUlvoAllocateHwStats, Always),
    ROW(GetDefaultLinkSettings, _DorvUlvoGetDefaultLinkSettings, Always),
    ROW(ReceiveAndCheckIpv4Checksum, _DorvUlvoReceiveAndCheckIpv4Checksum, Always),
    ROW(ValidateSctpTxRxOffload, _DorvUlvoCheckSctpInRxDesc, Always),
    ROW(SetupVMDqForTest, _DorvUlvoSetupVMDqForTest, Always),
    ROW(GetBasicHwStats, _DorvUlvoGetBasicHwStats, Always),
    ROW(GetIeeeStats, _DorvGenericGetIeeeStats, Always),
    ROW(PollForValidLinkState, _DorvUlvoPollForValidLink, Always),
    ROW(TestOverheatingAlarms, _DorvUlvoQsmTemperatureThresholdTest, Qsm),
    ROW(TestFifo, _DorvUlvoTestFifo, Qsm),
    ROW(TestPcsPhyLoopback, _DorvUlvoTestPcsPhyLoopback, Qsm),
};

#undef ROW

// The tests that run through a slot this family fills only when their
// capability comes: while the slot is empty the test stays off the list.
using dorv::family::IdList;
using dorv::family::IdSlot;
#define ID_SLOT(id, slot) {id, DORV_SLOT_##slot}
const IdSlot kIdSlots[] = {
    ID_SLOT(1, TestEeprom),           ID_SLOT(3, TestAdapterRegisters), ID_SLOT(49, TestShadowRam),
    ID_SLOT(4, TestAdapterInterrupt), ID_SLOT(47, TestOverheatingAlarms), ID_SLOT(2, TestFifo),
    ID_SLOT(46, TestWakeUpFilters),   ID_SLOT(66, TestPortVlan),        ID_SLOT(23, TestVMDqSupportInHw),
    ID_SLOT(62, PreconfiguredPeBasicTest),
};
#undef ID_SLOT

u32 MacType(_ADAPTER_NODE *node)
{
    return (u32)ZelGetMacType(node->AdapterHandle);
}

bool IsPcs(u16 id)
{
    return id == ULVO_DEVICE_PCS_A || id == ULVO_DEVICE_PCS_B;
}

// The loopback and port tests of step 5 (skipped with Flex10 or blocked
// PHY resets).
void AddPortTests(IdList &list, _ADAPTER_NODE *node)
{
    const u32 mac = MacType(node);
    const bool npar = _DorvUlvoNparEnabled(node) != 0;
    list.Add({56});
    ZEL_DEVICE information = {};
    if (!npar) {
        if (mac == ULVO_D_MAC_TYPE_FIRST)
            list.Add({DORV_TEST_MAC_LOOPBACK});
        if (ZelGetDeviceInformation(node->DeviceLocation, &information) == ZEL_SUCCESS &&
            information.DeviceId != ULVO_DEVICE_BASET_A && information.DeviceId != ULVO_DEVICE_SOC_C)
            list.Add({8});
        const u16 id = _DorvUlvoAdapterDeviceId(node);
        const bool qsm = _DorvUlvoIsQsm(id) != 0;
        if (id == ULVO_DEVICE_BASET_B || qsm || IsPcs(id))
            list.Add({DORV_TEST_PHY_LOOPBACK});
        if (qsm || IsPcs(id))
            list.Add({65});
        if (qsm)
            list.Add({47, 2});
        list.Add({12});
    }
    if (mac == ULVO_D_MAC_TYPE_FIRST)
        list.Add({31});
    list.Add({19, 20, 21, 41});
    const bool no_wakeup = node->PreferredLoopbackMode == 6 || mac == ULVO_D_MAC_TYPE_SOC ||
                           information.DeviceId == ULVO_DEVICE_BASET_B || information.SubsystemVendorId == 0x108E;
    if (!no_wakeup)
        list.Add({46});
    list.Add({57, 58, 59, 60, 66, 23, 22});
}

} // namespace

STATUS_CODE _DorvUlvoInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const FillFacts facts = {_DorvUlvoAdapterDeviceId(node), _DorvUlvoNparEnabled(node) != 0};
    dorv::family::Install(node, kSlots, std::size(kSlots), facts);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoAdapterSpecificInit(_ADAPTER_NODE *node, u32)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const bool switch_loopback =
        MacType(node) == ULVO_D_MAC_TYPE_SOC || _DorvUlvoNparEnabled(node) || _DorvUlvoFlex10Mode(node) == 1;
    node->PreferredLoopbackMode = switch_loopback ? 6 : 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (ZelIsDriverlessMode() && !(node->ZelInitFlags & 0x10000000u)) {
        *count = 0;
        return ZEL_SUCCESS;
    }
    IdList list(node, ids, *count, kIdSlots, std::size(kIdSlots));
    list.Add({DORV_TEST_EEPROM, DORV_TEST_REGISTER, 55, 49});
    if (dorv::family::HasFlashBar(handle))
        list.Add({63});
    if (!_DorvUlvoNparEnabled(node))
        list.Add({11});
    if (_DorvFunctionHasMsi(node))
        list.Add({4});
    if (_DorvUlvoFlex10Mode(node) == 0 && ZelCheckIfPhyResetIsBlocked(handle) != 1)
        AddPortTests(list, node);
    if (MacType(node) == ULVO_D_MAC_TYPE_SOC)
        list.Add({62});
    return list.Finish(count);
}
