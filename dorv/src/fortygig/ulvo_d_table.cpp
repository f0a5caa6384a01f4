// The 40-gigabit family's test table: the device roles, the filler (one
// ordered table of slot, operation and condition), the list of supported
// test ids and the node's preferred loopback mode.
#include <iterator>

#include "dorv_family_table.h"
#include "dorv_filter_tests.h"
#include "dorv_internal.h"
#include "dorv_link.h"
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

using dorv::family::Op;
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
STATUS_CODE MultipleRxQueues(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, _ADAPTER_NODE *)
{
    return ZEL_NOT_IMPLEMENTED;
}

#define ROW(slot, operation, condition) {DORV_SLOT_##slot, operation, condition}

const UlvoDTableSlotRow kSlots[] = {
    ROW(GetSupportedTests, Op(_DorvUlvoGetSupportedTests), Always),
    ROW(CalculateCurrentWireSpeed, Op(_DorvCalculateCurrentWireSpeed), Always),
    ROW(GetTotalBytesReceived, Op(_DorvUlvoGetTotalBytesReceived), Always),
    ROW(GetTotalBytesTransmitted, Op(_DorvUlvoGetTotalBytesTransmitted), Always),
    ROW(TestEeprom, Op(_DorvUlvoTestEeprom), Always),
    ROW(TestAdapterRegisters, Op(_DorvUlvoTestAdapterRegisters), Always),
    ROW(TestFlashSecurity, Op(_DorvGenericTestFlashSecurity), Always),
    ROW(TestShadowRam, Op(_DorvUlvoTestShadowRam), Always),
    ROW(TestAdapterInterrupt, Op(_DorvUlvoTestAdapterInterrupt), Always),
    ROW(TestMsiXInterrupts, Op(_DorvUlvoTestAdapterMsiXInterrupts), Always),
    ROW(TestForLink, Op(_DorvGenericTestForLink), Always),
    ROW(TestSender, Op(_DorvGenericTestSender), Always),
    ROW(TestResponder, Op(_DorvGenericTestResponder), NoNpar),
    ROW(TestTransmit, Op(_DorvGenericTestTransmit), Always),
    ROW(TestReceive, Op(_DorvGenericTestReceive), Always),
    ROW(TestBlastTransmit, Op(_DorvGenericTestBlastTransmit), Always),
    ROW(PerformBerTransmit, Op(_DorvGenericPerformBerTransmit), Always),
    ROW(PerformBerReceive, Op(_DorvGenericPerformBerReceive), Always),
    ROW(TestTransmitAndReceive, Op(_DorvGenericTestTransmitAndReceive), Always),
    ROW(TestTransmitAndReceiveIncPayload, Op(_DorvGenericTestTransmitAndReceiveIncPayload), Always),
    ROW(TestTransmitAndReceiveLockStep, Op(_DorvGenericTestTransmitAndReceiveLockStep), Always),
    ROW(TestLoopback, Op(_DorvUlvoTestLoopback), Always),
    ROW(TestSwitchLoopback, Op(_DorvUlvoTestVsiLoopback), Always),
    ROW(TestMacLoopback, Op(_DorvUlvoTestMacLoopback), Always),
    ROW(TestPhyLoopback, Op(_DorvUlvoTestPhyLoopback), Always),
    ROW(TestTcvrLoopback, Op(_DorvUlvoTestTransceiverLoopback), Always),
    ROW(ExternalLoopbackTest, Op(_DorvUlvoExternalLoopbackTest), Always),
    ROW(PreconfiguredLoopbackTest, Op(_DorvUlvoPreconfiguredLoopbackTest), Always),
    ROW(PreconfiguredExtendedLoopbackTest, Op(_DorvUlvoPreconfiguredExtendedLoopbackTest), Always),
    ROW(TestTxChecksumOffload, Op(_DorvGenericTestTxChecksumOffload), Always),
    ROW(TestRxChecksumOffload, Op(_DorvGenericTestRxChecksumOffload), Always),
    ROW(TestSctpTxCrcOffload, Op(_DorvGenericTestSctpTxCrcOffload), Always),
    ROW(TestSctpRxCrcOffload, Op(_DorvGenericTestSctpRxCrcOffload), Always),
    ROW(TestVlan, Op(_DorvGenericTestVlan), Always),
    ROW(TestPortVlan, Op(_DorvUlvoTestPortVlan), Always),
    ROW(TestFcoeTxRxFeatures, Op(_DorvGenericTestFcoeTxRxFeatures), Always),
    ROW(TestTimesyncMasterMode, Op(_DorvGenericTestTimesyncMasterMode), Always),
    ROW(TestTimesyncSlaveMode, Op(_DorvGenericTestTimesyncSlaveMode), Always),
    ROW(PreconfiguredPeBasicTest, Op(_DorvUlvoPreconfiguredPeBasicTest), Always),
    ROW(PreconfiguredIwarpLoopbackTest, Op(_DorvUlvoPreconfiguredIwarpLoopbackTest), Always),
    ROW(TestDceArbiters, nullptr, Always),
    ROW(TestVMDqSupportInHw, Op(_DorvGenericTestVMDqSupportInHw), Always),
    ROW(TestMultipleRxQueues, Op(MultipleRxQueues), Always),
    ROW(TestRxFilters, Op(RxFilters), Always),
    ROW(TestWakeUpFilters, Op(_DorvUlvoTestWakeUpFilters), Always),
    ROW(TestRssOffload, Op(_DorvGenericTestRssOffload), Always),
    ROW(TestNvgreFiltering, Op(_DorvGenericTestNvgreFiltering), Always),
    ROW(TestNvgreOffload, Op(_DorvGenericTestNvgreOffload), Always),
    ROW(TestVxlanFiltering, Op(_DorvGenericTestVxlanFiltering), Always),
    ROW(TestVxlanOffload, Op(_DorvGenericTestVxlanOffload), Always),
    ROW(ConfigureFiltersForTunneledPackets, Op(_DorvUlvoConfigureFiltersForTunneledPackets), Always),
    ROW(CleanUpFiltersForTunneledPackets, Op(_DorvUlvoCleeanUpFiltersForTunneledPackets), Always),
    ROW(TestIov, Op(_DorvUlvoTestIov), Always),
    ROW(GetCableQuality, Op(DorvCableQualitySlot<_DorvUlvoGetCableQualityAq>), BaseT),
    ROW(AdapterSpecificInit, Op(_DorvUlvoAdapterSpecificInit), Always),
    ROW(Loopback, Op(_DorvUlvoLoopback), Always),
    ROW(TransmitAndReceiveSamePacket, Op(_DorvGenericTransmitAndReceiveSamePacket), Always),
    ROW(TransmitSamePacket, Op(_DorvGenericTransmitSamePacket), Always),
    ROW(CustomBlastTransmit, Op(_DorvCustomBlastTransmit), Always),
    ROW(UpdateTxStats, Op(_DorvUlvoUpdateTxStats), Always),
    ROW(AllocateHwStats, Op(_DorvUlvoAllocateHwStats), Always),
    ROW(GetDefaultLinkSettings, Op(_DorvUlvoGetDefaultLinkSettings), Always),
    ROW(ReceiveAndCheckIpv4Checksum, Op(_DorvUlvoReceiveAndCheckIpv4Checksum), Always),
    ROW(ValidateSctpTxRxOffload, Op(_DorvUlvoCheckSctpInRxDesc), Always),
    ROW(SetupVMDqForTest, Op(_DorvUlvoSetupVMDqForTest), Always),
    ROW(GetBasicHwStats, Op(_DorvUlvoGetBasicHwStats), Always),
    ROW(GetIeeeStats, Op(_DorvGenericGetIeeeStats), Always),
    ROW(PollForValidLinkState, Op(_DorvUlvoPollForValidLink), Always),
    ROW(TestOverheatingAlarms, Op(_DorvUlvoQsmTemperatureThresholdTest), Qsm),
    ROW(TestFifo, Op(_DorvUlvoTestFifo), Qsm),
    ROW(TestPcsPhyLoopback, Op(_DorvUlvoTestPcsPhyLoopback), Qsm),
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
    list.Add({4});
    if (_DorvUlvoFlex10Mode(node) == 0 && ZelCheckIfPhyResetIsBlocked(handle) != 1)
        AddPortTests(list, node);
    if (MacType(node) == ULVO_D_MAC_TYPE_SOC)
        list.Add({62});
    return list.Finish(count);
}
