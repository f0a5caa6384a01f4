// The gigabit family's test table: the filler (one ordered table of slot,
// operation and condition), the copper PHY rule, the list of supported test
// ids and the node's preferred loopback mode.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "dorv_cable.h"
#include "dorv_family_table.h"
#include "dorv_internal.h"
#include "dorv_filter_tests.h"
#include "dorv_offload_tests.h"
#include "dorv_pair_tests.h"
#include "dorv_power_tests.h"
#include "dorv_queue_tests.h"
#include "dorv_responder.h"
#include "dorv_steering_tests.h"
#include "dorv_timesync_tests.h"
#include "../../zel/adapters/module0/kzq6x_flash.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"

// Initialised by position, so the order of the values must follow the order of the fields in
// KZQ6X_DEVICE_ROLES.
const KZQ6X_DEVICE_ROLES Kzq6xDeviceRoles = {
    0x12F6, // ZV20 backplane (SerDes) connection
    0x11F1, // ZV13 server adapter
    0x12D5, // ZV15 fibre server adapter
    0x1320, // JQ40 network connection
    0x1321, // JQ40 server adapter
    0x0141, // the Yorskman PHY's identifier, high word
};

namespace {

using namespace dorv::family;

// What the conditions of the table read, taken once when the table is filled.
struct Kzq6xDTableFillFacts {
    // The family index, in the same numbering as _DorvKzq6xMacType.
    u32 code;      // MAC type
    bool copper;   // init flag bit 31 and media type 0
    u32 phy_type;  // the shared code's PHY type
    bool timesync; // offload capability 0x8010000
    // Not used by a row condition; the installer reads it at the end to decide whether the EEPROM
    // test is taken out again.
    u32 flash_mode;
};

// For rows that every port of the family gets.
bool Kzq6xDTableAlways(const Kzq6xDTableFillFacts &)
{
    return true;
}
// Together with TcvrOwn this splits the ports that aren't copper: type 8 runs the PHY loopback in
// the transceiver slot, the other types the transceiver's own test. On copper neither condition
// holds, so neither row applies.
bool TcvrAsPhy(const Kzq6xDTableFillFacts &f)
{
    return f.code == 8 && !f.copper;
}
bool TcvrOwn(const Kzq6xDTableFillFacts &f)
{
    return f.code != 8 && !f.copper;
}
// Type 6 is the one MAC type that gets no MAC loopback operation.
bool NotType6(const Kzq6xDTableFillFacts &f)
{
    return f.code != 6;
}
// Above60 and UpTo60 are exact opposites, so one of the two register tests is chosen for any MAC
// type: the reset matrix from 61 on, the pattern tables up to 60. Move both bounds together.
bool Above60(const Kzq6xDTableFillFacts &f)
{
    return f.code > 60;
}
bool UpTo60(const Kzq6xDTableFillFacts &f)
{
    return f.code <= 60;
}
// The two ranges meet, so this holds for every type from 50 on: 49 is out, 50, 60 and 61 are in.
bool CircuitBreaker(const Kzq6xDTableFillFacts &f)
{
    return f.code > 60 || (f.code >= 50 && f.code <= 60);
}
bool UpTo67(const Kzq6xDTableFillFacts &f)
{
    return f.code <= 67;
}
bool TimeSync(const Kzq6xDTableFillFacts &f)
{
    return f.timesync;
}
// The same range, 50 to 60, for which the register test uses the integrated-LAN table.
bool Kzq6xDTableIntegratedLan(const Kzq6xDTableFillFacts &f)
{
    return f.code >= 50 && f.code <= 60;
}
// Covers 20 to 49 and everything from 61 on. It never overlaps with the integrated range, so the
// two TestVlan rows can't both apply; below type 20 neither does.
bool DiscreteFrom20(const Kzq6xDTableFillFacts &f)
{
    return f.code >= 20 && !Kzq6xDTableIntegratedLan(f);
}
// Decided by the PHY type and not by the MAC type, so it depends on the detection in ReadFacts
// having run or on a type found earlier.
bool YorskmanPhy(const Kzq6xDTableFillFacts &f)
{
    return f.phy_type == 8;
}
// JQ63 and NotJQ63 are opposites, so the external loopback slot gets one of its two operations on
// any type.
bool JQ63(const Kzq6xDTableFillFacts &f)
{
    return f.code == 70;
}
bool NotJQ63(const Kzq6xDTableFillFacts &f)
{
    return f.code != 70;
}
// Includes 64 itself, unlike Above64 below; the SCTP, RSS and wake-up rows start one type earlier
// than the EEE row.
bool From64(const Kzq6xDTableFillFacts &f)
{
    return f.code >= 64;
}
bool Types64And65(const Kzq6xDTableFillFacts &f)
{
    return f.code == 64 || f.code == 65;
}
// Type 66 is not included, although it lies between the two.
bool Types65And67(const Kzq6xDTableFillFacts &f)
{
    return f.code == 65 || f.code == 67;
}
bool Above64(const Kzq6xDTableFillFacts &f)
{
    return f.code > 64;
}
// Type 69 is left out, so it gets no shadow RAM, DMAC or Qav operation from this table.
bool Types68And70(const Kzq6xDTableFillFacts &f)
{
    return f.code == 68 || f.code == 70;
}
bool Type68(const Kzq6xDTableFillFacts &f)
{
    return f.code == 68;
}

// The slot name produces both the slot's number and its function type, so an operation can't be
// paired with the number of one slot and the type of another. The condition is a plain function
// over the facts.
#define ROW(slot, operation, condition) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), condition}

// The slots before the copper PHY rule, in install order.
const SlotRow<Kzq6xDTableFillFacts> kBeforePhyRule[] = {
    ROW(TestLoopback, _DorvKzq6xTestLoopback, Kzq6xDTableAlways),
    ROW(AdapterSpecificInit, _DorvKzq6xAdapterSpecificInit, Kzq6xDTableAlways),
    ROW(TestPhyLoopback, _DorvKzq6xTestPhyLoopback, Kzq6xDTableAlways),
    ROW(TestIovMailbox, _DorvKzq6xTestIovMailbox, Kzq6xDTableAlways),
    ROW(TestIov, _DorvGenericTestIov, Kzq6xDTableAlways),
    ROW(TestTcvrLoopback, _DorvKzq6xTestPhyLoopback, TcvrAsPhy),
    ROW(TestTcvrLoopback, _DorvKzq6xTestTransceiverLoopback, TcvrOwn),
    ROW(TestMacLoopback, _DorvKzq6xTestMacLoopback, NotType6),
    ROW(TestAdapterRegisters, _DorvKZV15TestAdapterRegisters, Above60),
    ROW(TestAdapterRegisters, _DorvKzq6xTestAdapterRegisters, UpTo60),
    ROW(TestCircuitBreakerFilter, +[](_ADAPTER_NODE *node, void *) { return _DorvKZV15TestCircuitBreakerFilter(node); }, CircuitBreaker),
    ROW(TestAdapterInterrupt, _DorvKzq6xTestAdapterInterrupt, Kzq6xDTableAlways),
    ROW(TestMsiXInterrupts, _DorvKzq6xTestAdapterMsiXInterrupts, Kzq6xDTableAlways),
    ROW(TestFifo, _DorvGenericTestFifo, Kzq6xDTableAlways),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed, Kzq6xDTableAlways),
    ROW(TestForLink, _DorvGenericTestForLink, Kzq6xDTableAlways),
    ROW(TestSender, _DorvGenericTestSender, Kzq6xDTableAlways),
    ROW(TestTransmit, _DorvGenericTestTransmit, Kzq6xDTableAlways),
    ROW(TestReceive, _DorvGenericTestReceive, Kzq6xDTableAlways),
    ROW(PerformBerTransmit, _DorvGenericPerformBerTransmit, Kzq6xDTableAlways),
    ROW(PerformBerReceive, _DorvGenericPerformBerReceive, Kzq6xDTableAlways),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive, Kzq6xDTableAlways),
    ROW(TestFirmwareInterface, _DorvKzq6xTestFirmwareInterface, Kzq6xDTableAlways),
    ROW(PreconfiguredLoopbackTest, _DorvKzq6xPreconfiguredLoopbackTest, Kzq6xDTableAlways),
    ROW(PreconfiguredExtendedLoopbackTest, _DorvKzq6xPreconfiguredExtendedLoopbackTest, Kzq6xDTableAlways),
    ROW(TestRxChecksumOffload, _DorvGenericTestRxChecksumOffload, Kzq6xDTableAlways),
    ROW(TestTxChecksumOffload, _DorvGenericTestTxChecksumOffload, Kzq6xDTableAlways),
    ROW(ReceiveAndCheckIpv4Checksum, _DorvKzq6xReceiveAndCheckIpv4Checksum, Kzq6xDTableAlways),
    ROW(TestVMDqSupportInHw, nullptr, UpTo67),
    ROW(TestMacSecOffload, _DorvGenericTestMacSecOffload, Kzq6xDTableAlways),
    ROW(TestIpSecOffload, _DorvGenericTestIpSecOffload, Kzq6xDTableAlways),
    ROW(TestIpSecTsoOffload, _DorvGenericTestIpSecWithTsoOffload, Kzq6xDTableAlways),
    ROW(TestDceArbiters, nullptr, Kzq6xDTableAlways),
    ROW(TestTimeSyncOffload, _DorvGenericTestTimeSyncSupportinHw, Kzq6xDTableAlways),
    ROW(TestTransmitAndReceiveIncPayload, _DorvGenericTestTransmitAndReceiveIncPayload, Kzq6xDTableAlways),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep, Kzq6xDTableAlways),
    ROW(TestTimesyncMasterMode, _DorvGenericTestTimesyncMasterMode, TimeSync),
    ROW(TestTimesyncSlaveMode, _DorvGenericTestTimesyncSlaveMode, TimeSync),
    ROW(TestResponder, _DorvGenericTestResponder, Kzq6xDTableAlways),
    ROW(TestEeprom, _DorvKzq6xTestEeprom, Kzq6xDTableAlways),
    ROW(TestFlash, _DorvKzq6xTestFlash, Kzq6xDTableAlways),
    ROW(GetTotalBytesReceived, _DorvKzq6xGetTotalBytesReceived, Kzq6xDTableAlways),
    ROW(GetTotalBytesTransmitted, _DorvKzq6xGetTotalBytesTransmitted, Kzq6xDTableAlways),
    ROW(GetSupportedTests, _DorvKzq6xGetSupportedTests, Kzq6xDTableAlways),
    ROW(TestRvm, _DorvKzq6xTestRvm, Kzq6xDTableAlways),
    ROW(GetRvmStatus, _DorvKzq6xGetRvmStatus, Kzq6xDTableAlways),
    ROW(GetBasicHwStats, _DorvKzq6xGetBasicHwStats, Kzq6xDTableAlways),
    ROW(TestVlan, _DorvClientTestVlan, Kzq6xDTableIntegratedLan),
    ROW(TestVlan, _DorvGenericTestVlan, DiscreteFrom20),
};

// The slots after the copper PHY rule, in install order.
const SlotRow<Kzq6xDTableFillFacts> kAfterPhyRule[] = {
    ROW(TestPhyPowerDown, _DorvKzq6xTestPhyPowerDown, YorskmanPhy),
    ROW(TestLinkDisconnect, _DorvKzq6xTestLinkDisconnect, YorskmanPhy),
    ROW(Loopback, _DorvKzq6xLoopback, Kzq6xDTableAlways),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket, Kzq6xDTableAlways),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket, Kzq6xDTableAlways),
    ROW(ExternalLoopbackTest, _DorvJQ63ExternalLoopbackTest, JQ63),
    ROW(ExternalLoopbackTest, _DorvKzq6xExternalLoopbackTest, NotJQ63),
    ROW(SetupExternalLoopback, _DorvKzq6xSetupExternalLoopback, Kzq6xDTableAlways),
    ROW(UpdateTxStats, _DorvKzq6xUpdateTxStats, Kzq6xDTableAlways),
    ROW(AllocateHwStats, _DorvKzq6xAllocateHwStats, Kzq6xDTableAlways),
    ROW(GetDefaultLinkSettings, _DorvKzq6xGetDefaultLinkSettings, Kzq6xDTableAlways),
    ROW(GetIeeeStats, _DorvKzq6xGetIeeeStats, Kzq6xDTableAlways),
    ROW(TestBcnRx, BcnRx, Kzq6xDTableAlways),
    ROW(TestBcnTx, _DorvGenericTestBcnTx, Kzq6xDTableAlways),
    ROW(TestRxFilters, RxFilters, Kzq6xDTableAlways),
    ROW(SetupVMDqForTest, nullptr, Kzq6xDTableAlways),
    ROW(TestSctpTxCrcOffload, _DorvGenericTestSctpTxCrcOffload, From64),
    ROW(TestSctpRxCrcOffload, _DorvGenericTestSctpRxCrcOffload, From64),
    ROW(ValidateSctpTxRxOffload, _DorvKzq6xValidateSctpTxRxOffload, From64),
    ROW(TestRssOffload, _DorvGenericTestRssOffload, From64),
    ROW(TestWakeUpFilters, _DorvGenericTestWakeUpFilters, From64),
    ROW(TestTupleOffload, _DorvGenericTestTupleOffload, Types64And65),
    ROW(ConfigureTupleFiltersForTest, _DorvKzq6xConfigureTupleFiltersForTest, Types64And65),
    ROW(TestOverheatingAlarms, _DorvKzq6xTestOverheatingAlarms, Types65And67),
    ROW(TestEee, _DorvGenericTestEee, Above64),
    ROW(TestShadowRam, _DorvJQ40TestShadowRam, Types68And70),
    ROW(TestDmac, _DorvJQ40TestDmac, Types68And70),
    ROW(QavTestsEngine, _DorvJQ40QavTestsEngine, Types68And70),
    ROW(TestFlashSecurity, _DorvGenericTestFlashSecurity, Type68),
};

#undef ROW

// Gathers what the conditions need in one pass, so that both tables and the copper PHY rule decide
// on the same values even if the hardware's answers change meanwhile.
Kzq6xDTableFillFacts ReadFacts(_ADAPTER_NODE *node)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    Kzq6xDTableFillFacts facts = {};
    facts.code = ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(handle));
    u32 init_flags = 0;
    ZelGetZelInitFlags(handle, &init_flags);
    // 0xFFFF stands for not asked. Without DORV_INIT_TXRX, or without an adapter structure, copper
    // stays false even on a copper port, and the rows for ports that aren't copper apply.
    u32 media = 0xFFFF;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if ((init_flags & DORV_INIT_TXRX) && adapter) {
        // Detection comes before the media type is asked for and before the PHY type is read
        // below, so both are taken after it.
        _ZelKzq6xDetectPhy(adapter);
        media = ZelGetMediaType(handle);
    }
    facts.copper = media == 0;
    const tavo_hw *hw = adapter ? zel::module0::HwOf(adapter) : nullptr;
    facts.phy_type = hw ? (u32)hw->phy.type : 0;
    facts.timesync = ZelIsOffloadCapable(handle, 0x8010000) != 0;
    facts.flash_mode = ZelGetFlashProgrammingMode(handle);
    return facts;
}

// The link mode is compared with a value made from number and name together, so callers must pass
// the LINK_MODE constant and the LINK_MODE_NAME constant that belong to each other.
bool IsLinkMode(ADAPTER_HANDLE handle, u32 value, const char *name)
{
    return ZelGetLinkMode(handle) == _ZelMakeLinkMode(value, name);
}

// The tests that run through a slot of the family's table: while the slot is
// empty (its operation has not come yet, or the port's conditions left it
// out) the test is not supported and stays off the list.
#define ID_SLOT(id, slot) {id, DORV_SLOT_##slot}
// Ties the list of supported tests to the filled table. Id 42, for example, goes through
// TestPhyPowerDown, which the table fills for PHY type 8 only. A new test that runs through a slot
// needs an entry here as well as a row above.
const IdSlot kKzq6xDTableIdSlots[] = {
    ID_SLOT(1, TestEeprom),          ID_SLOT(3, TestAdapterRegisters), ID_SLOT(4, TestAdapterInterrupt),
    ID_SLOT(13, TdrTest),            ID_SLOT(16, TestRvm),             ID_SLOT(22, TestVlan),
    ID_SLOT(23, TestVMDqSupportInHw), ID_SLOT(27, TestMacSecOffload),  ID_SLOT(28, TestIpSecOffload),
    ID_SLOT(29, TestIpSecTsoOffload), ID_SLOT(30, TestTimeSyncOffload), ID_SLOT(31, TestRxFilters),
    ID_SLOT(32, TestTupleOffload),   ID_SLOT(34, TestBcnTx),           ID_SLOT(36, TestBcnRx),
    ID_SLOT(41, TestRssOffload),     ID_SLOT(42, TestPhyPowerDown),    ID_SLOT(43, TestLinkDisconnect),
    ID_SLOT(44, TestMsiXInterrupts), ID_SLOT(46, TestWakeUpFilters),   ID_SLOT(48, TestEee),
    ID_SLOT(49, TestShadowRam),
};
#undef ID_SLOT

// Step 7 of the list: PHY loopback and the external-loopback decision.
void AddPhyAndExternal(IdList &list, _ADAPTER_NODE *node, u32 code)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const bool copper = ZelGetMediaType(handle) == 0;
    const bool sgmii = IsLinkMode(handle, LINK_MODE_SGMII, LINK_MODE_NAME_SGMII);
    // Two separate answers: external lists the external loopback tests outright, while
    // device_check lets the ZV20 SerDes device have them where the media alone would say no.
    bool external = false;
    bool device_check = false;
    // Type 40 lists PHY loopback on copper only; on other media it has just the device check left.
    if (code == 40) {
        if (copper)
            list.Add(DORV_TEST_PHY_LOOPBACK);
        external = copper;
        device_check = !copper;
    } else {
        // Below type 61 the PHY loopback is listed whatever the media. From 61 on it depends on
        // the link mode: SGMII needs a plugged module or copper, any other mode must be copper or
        // SerDes.
        bool phy = true;
        if (code >= 61) {
            if (sgmii)
                phy = _ZelZQ6xIsSfpModulePlugged(handle) || copper;
            else
                phy = IsLinkMode(handle, LINK_MODE_COPPER, LINK_MODE_NAME_COPPER) ||
                      IsLinkMode(handle, LINK_MODE_SERDES, LINK_MODE_NAME_SERDES);
        }
        if (phy)
            list.Add(DORV_TEST_PHY_LOOPBACK);
        if (code >= 61 && sgmii && !phy) {
            device_check = true;
        } else {
            // Type 6 and below never get the external tests from the media, only through the
            // device check that follows.
            external = code > 6 && copper;
            device_check = !external;
        }
    }
    const u16 device_id = ((const PCI_DEVICE *)node->DeviceInfo)->DeviceId;
    if (device_check && device_id == KZQ6X_DEVICE_ZV20_SERDES)
        external = true;
    // Type 67 needs SGMII mode on top. A type 67 port in copper link mode thus has external set by
    // its media, lists PHY loopback, and still doesn't list 8 and 13.
    if (external && (code != 67 || sgmii))
        list.Add({8, 13});
}

bool RvmListed(_ADAPTER_NODE *node)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    // The null test has to come first, because the device identifier is read through the same
    // pointer.
    if (!adapter || adapter->DeviceId != KZQ6X_DEVICE_ZV13_RVM || !_ZelKzq6xIsBramilOnboardNvmFlash(handle))
        return false;
    u16 word = 0;
    // Both bits 2 and 3 of EEPROM word 0x10 must be set: 0x000C passes, 0x0008 doesn't. A word
    // that can't be read leaves the test off the list.
    return ZelReadEeprom16(handle, 0x10, &word) == ZEL_SUCCESS && (word & 0xC) == 0xC;
}

} // namespace

// Fills the node's test table from one set of facts: the rows before the PHY rule, the cable
// routines, the rows after it, and last the removal of the EEPROM test. It has to run before the
// supported tests are asked for, since an empty slot keeps its test off that list.
STATUS_CODE _DorvKzq6xInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const Kzq6xDTableFillFacts facts = ReadFacts(node);
    Install(node, kBeforePhyRule, facts);
    // The copper PHY rule: the cable-quality and TDR routines by PHY type
    // (the M88 ones on MAC types 67 and above).
    _DorvKzq6xInstallCableRoutines(node, facts.code, facts.phy_type, facts.copper);
    Install(node, kAfterPhyRule, facts);
    // Must follow the first Install, whose table gives every type an EEPROM operation. Type 69
    // loses it always, type 68 only in flash mode 2.
    if (facts.code == 69 || (facts.code == 68 && facts.flash_mode == 2))
        node->TestTable.TestEeprom = nullptr;
    return ZEL_SUCCESS;
}

// Builds the list of test ids from the MAC type, media, link mode and offload capabilities as they
// are at the time of the call, not from the facts taken at installation. The value in count goes
// into the list at the start, and count is handed to Finish at the end.
STATUS_CODE _DorvKzq6xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(handle));
    const bool copper = ZelGetMediaType(handle) == 0;
    IdList list{node, ids, *count, kKzq6xDTableIdSlots, std::size(kKzq6xDTableIdSlots)};
    list.Add(DORV_TEST_REGISTER);
    // Flash mode 2 keeps the EEPROM test off the list for any type, while the installer empties
    // the slot in that mode on type 68 only.
    if (code != 69 && ZelGetFlashProgrammingMode(handle) != 2)
        list.Add(DORV_TEST_EEPROM);
    if (HasFlashBar(handle))
        list.Add(63);
    // When PHY reset is blocked, everything in this block is left out, and the list ends with the
    // register, EEPROM and flash entries above.
    if (ZelCheckIfPhyResetIsBlocked(handle) != 1) {
        if (code != 64 && code != 65 && code != 67)
            list.Add(DORV_TEST_FIFO);
        list.Add({4, 12, 11, 17, 18, 31});
        AddPhyAndExternal(list, node, code);
        // Types 6, 7 and 8 never list MAC loopback, and the others always do on copper. On other
        // media type 20 and types 61 to 64 drop out: type 62 on fibre isn't listed, type 65 on
        // fibre is.
        const bool mac_loopback = code != 6 && code != 7 && code != 8 &&
                                  (copper || !(code == 20 || (code >= 61 && code <= 64)));
        if (mac_loopback)
            list.Add(DORV_TEST_MAC_LOOPBACK);
        if (RvmListed(node))
            list.Add(16);
        // At most one entry matches, so 44 is added once at most. Types 63 and 66 are not in the
        // set.
        for (u32 type : {31u, 61u, 62u, 64u, 65u, 67u, 68u, 69u, 70u}) {
            if (code == type)
                list.Add(44);
        }
        if (code >= 20)
            list.Add({19, 22, 20, 21});
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        const tavo_hw *hw = adapter ? zel::module0::HwOf(adapter) : nullptr;
        // The second half looks at the shared code's own MAC type, which admits a part whose
        // family index lies outside 61 to 67. The adapter structure may be missing, hence the test
        // of hw.
        if ((code >= 61 && code <= 67) || (hw && hw->mac.type == tavo_ykh10lan)) {
            list.Add(23);
            if (code == 62)
                list.Add({34, 36});
        }
        // The same PHY type 8 that the YorskmanPhy rows require, so these ids and their slots go
        // together.
        if (_DorvKzq6xPhyType(node) == 8)
            list.Add({42, 43});
        // The capability bits that must be reported for each id. Id 29 is asked for with 0xA000,
        // the 0x8000 of id 28 plus 0x2000.
        static const struct {
            u32 bits;
            u32 id;
        } kOffloadTests[] = {{0x4000, 27}, {0x8000, 28}, {0xA000, 29}, {0x10000, 30}, {0x1000000, 41}, {0x40000, 32}};
        for (const auto &test : kOffloadTests) {
            if (ZelIsOffloadCapable(handle, test.bits))
                list.Add(test.id);
        }
        if (code >= 64) {
            list.Add({33, 40, 46});
            if (code == 65)
                list.Add(47);
        }
        // The table fills the EEE slot for every type above 64, type 67 included; the list is
        // narrower and needs copper link mode as well.
        if (code > 64 && code != 67 && IsLinkMode(handle, LINK_MODE_COPPER, LINK_MODE_NAME_COPPER))
            list.Add(48);
        if (code == 70)
            list.Add({50, 51, 52, 54, 53});
        if (code == 68)
            list.Add({49, 50, 55, 51, 52, 54, 53});
    }
    return list.Finish(count);
}

// Chooses the preferred loopback mode in three layers, where a later one overrides an earlier one:
// the port's media and link mode, then the special device, then the MAC type range 53 to 60.
STATUS_CODE _DorvKzq6xAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(handle));
    u32 mode = 2;
    // Without transmit and receive set up the mode stays 2. Otherwise a port without PHY loopback
    // gets 1; one that isn't copper gets 2 on types 6 and 8 and 3 on the rest; a copper port gets
    // 1 in SGMII mode and 2 in any other.
    if (init_flags & DORV_INIT_TXRX) {
        if (!DorvIsTestSupported(node, DORV_TEST_PHY_LOOPBACK))
            mode = 1;
        else if (ZelGetMediaType(handle) != 0)
            mode = (code == 6 || code == 8) ? 2 : 3;
        else
            mode = IsLinkMode(handle, LINK_MODE_SGMII, LINK_MODE_NAME_SGMII) ? 1 : 2;
    }
    if (_DorvKzq6xIsSpecialDevice(node))
        mode = 2;
    // Comes last on purpose of precedence: a special device of type 55 is first set to 2 and ends
    // with 1.
    if (code >= 53 && code <= 60)
        mode = 1;
    node->PreferredLoopbackMode = mode;
    return ZEL_SUCCESS;
}

// Autonegotiation on, no forced speed and no loopback. Type 70 advertises 0xAF, the common 0x2F
// with bit 0x80 added. Other fields of the structure keep what the caller had in them.
STATUS_CODE _DorvKzq6xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    const u32 code = ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(node->AdapterHandle));
    settings->AutoNegEnabled = 1;
    settings->AutoNegAdvertisedSpeedDuplex = code == 70 ? 0xAF : 0x2F;
    settings->AutoNegAdvertisedFlowControl = 1;
    settings->ForcedSpeedDuplex = 0;
    settings->LoopbackMode = 0;
    return ZEL_SUCCESS;
}
