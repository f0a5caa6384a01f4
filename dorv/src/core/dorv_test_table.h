/* The family test table of a node: 108 operation slots in a fixed order, each
 * with its own function-pointer type, filled by the family module that claims
 * the device when the node is opened. Every operation takes the node first.
 * The list below is the one place that names a slot, its number, its result
 * and its further arguments; the table record, the slot types and the slot
 * numbers all come from it. An empty slot is null. */
#ifndef DORV_TEST_TABLE_H
#define DORV_TEST_TABLE_H

#include "dorv_txrx.h"
#include "zel_adapter.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;
/* The record of the time-sync tests (its fields come with those tests). */
struct _DORV_TIMESYNC_PARAMETERS;

#define DORV_TEST_TABLE_SLOTS 108

/* Every slot, X(number, name, result, further arguments...), in table order.
 * "parameters" are a _DORV_TXRX_PARAMETERS record, "option" a caller's
 * argument a feature test hands on, "destination" a 6-byte MAC address. */
#define DORV_TEST_TABLE_SLOT_LIST(X) \
    X(0, Loopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(1, TransmitAndReceiveSamePacket, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *, _DORV_EVENT *) \
    X(2, TransmitSamePacket, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *, _DORV_EVENT *) \
    X(3, CustomBlastTransmit, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u8 *, _DORV_EVENT *) \
    X(4, SetupExternalLoopback, STATUS_CODE, u32, _DORV_TXRX_PARAMETERS *) \
    X(5, UpdateTxStats, STATUS_CODE, _DORV_TXRX_PARAMETERS *) \
    X(6, AllocateHwStats, STATUS_CODE) \
    X(7, GetDefaultLinkSettings, STATUS_CODE, LINK_SETTINGS *) \
    X(8, GetIeeeStats, STATUS_CODE, void *) \
    X(9, SetMacAddressPacketClassification, STATUS_CODE, u32, u8) \
    X(10, ReceiveAndCheckIpv4Checksum, STATUS_CODE, _DORV_TXRX_PARAMETERS *, _DORV_EVENT *, u8 *) \
    X(11, AdapterSpecificInit, STATUS_CODE, u32) \
    X(12, TestIovMailbox, STATUS_CODE, _ADAPTER_NODE *, _DORV_EVENT *) \
    X(13, ValidateSctpTxRxOffload, STATUS_CODE, u64, u64, u32, u8 *, u32) \
    X(14, ConfigureTupleFiltersForTest, STATUS_CODE, void *) \
    X(15, SetupVMDqForTest, STATUS_CODE, u32 *, u32 *, u32 *, u8 *, u8) \
    X(16, TestLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *, u32) \
    X(17, TestPhyLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(18, TestPcsPhyLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(19, TestMacLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(20, TestSwitchLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(21, TestTcvrLoopback, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(22, TestAdapterRegisters, STATUS_CODE, u32 *, _DORV_EVENT *) \
    X(23, TestAdapterInterrupt, STATUS_CODE) \
    X(24, TestFifo, STATUS_CODE, _DORV_EVENT *) \
    X(25, TestForLink, STATUS_CODE, _DORV_EVENT *) \
    X(26, TestTransmit, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u8 *, u16, u8 *, _DORV_EVENT *) \
    X(27, TestBlastTransmit, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u8 *, void *, _DORV_EVENT *) \
    X(28, TestReceive, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(29, PerformBerTransmit, STATUS_CODE, LINK_SETTINGS *, _DORV_TXRX_PARAMETERS *, _DORV_EVENT *) \
    X(30, PerformBerReceive, STATUS_CODE, LINK_SETTINGS *, _DORV_TXRX_PARAMETERS *, _DORV_EVENT *) \
    X(31, TestTransmitAndReceive, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u8 *, u16, u8 *, \
      _DORV_EVENT *) \
    X(32, TestSender, STATUS_CODE, u32, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *) \
    X(33, TestResponder, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, _DORV_EVENT *) \
    X(34, TestEeprom, STATUS_CODE) \
    X(35, TestTimesyncMasterMode, STATUS_CODE, struct _DORV_TIMESYNC_PARAMETERS *, _DORV_EVENT *) \
    X(36, TestTimesyncSlaveMode, STATUS_CODE, struct _DORV_TIMESYNC_PARAMETERS *, _DORV_EVENT *) \
    X(37, TestTransmitAndReceiveLockStep, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *, _DORV_EVENT *) \
    X(38, TestTransmitAndReceiveIncPayload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u8 *, _DORV_EVENT *) \
    X(39, TestIPSecurity, STATUS_CODE, void *, _DORV_EVENT *) \
    X(40, TestForModem, STATUS_CODE) \
    X(41, IsDesSupported, u32, u32, u32, u32, u32, u32) \
    X(42, GetCableQuality, STATUS_CODE, void *, void *) \
    X(43, TestFirmwareInterface, STATUS_CODE) \
    X(44, TestRvm, STATUS_CODE) \
    X(45, GetRvmStatus, STATUS_CODE, u32 *, u32 *, u32 *, u32, u32) \
    X(46, PreconfiguredLoopbackTest, STATUS_CODE, u8, _DORV_EVENT *) \
    X(47, PreconfiguredExtendedLoopbackTest, STATUS_CODE, u8, _DORV_EVENT *) \
    X(48, TestCircuitBreakerFilter, STATUS_CODE, void *) \
    X(49, TestTxChecksumOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(50, TestVlan, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(51, TestPortVlan, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(52, TestVMDqSupportInHw, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, _ADAPTER_NODE *) \
    X(53, TestDceArbiters, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, _ADAPTER_NODE *) \
    X(54, TestMultipleRxQueues, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, _ADAPTER_NODE *) \
    X(55, TestRxChecksumOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(56, TestNfsPacketIdentification, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, \
      _ADAPTER_NODE *) \
    X(57, TestPhyPowerDown, STATUS_CODE) \
    X(58, TestLinkDisconnect, STATUS_CODE, u8) \
    X(59, TestMacSecOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(60, TestIpSecOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(61, TestIpSecTsoOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(62, Reserved62, void) \
    X(63, TestBcnRx, STATUS_CODE, _DORV_TXRX_PARAMETERS *, u32, _DORV_EVENT *) \
    X(64, TestBcnTx, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(65, TestIov, STATUS_CODE, _DORV_EVENT *) \
    X(66, TestTimeSyncOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(67, TestWakeUpFilters, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *, _ADAPTER_NODE *) \
    X(68, TestSctpTxCrcOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(69, TestSctpRxCrcOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(70, TestRxFilters, STATUS_CODE, _DORV_EVENT *) \
    X(71, TestRscOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, _DORV_EVENT *) \
    X(72, TestFcoeTxCrcOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(73, TestFlashSecurity, STATUS_CODE) \
    X(74, TestAutoload, STATUS_CODE, _DORV_EVENT *) \
    X(75, CalculateCurrentWireSpeed, STATUS_CODE) \
    X(76, GetTotalBytesTransmitted, STATUS_CODE, u64 *) \
    X(77, GetTotalBytesReceived, STATUS_CODE, u64 *) \
    X(78, GetSupportedTests, STATUS_CODE, u32 *, u32 *) \
    X(79, ExternalLoopbackTest, STATUS_CODE, void *, char *, _DORV_EVENT *) \
    X(80, TdrTest, STATUS_CODE, char *, _DORV_EVENT *) \
    X(81, PollForValidLinkState, u8, _DORV_EVENT *, u32, u8) \
    X(82, TestFanFailure, STATUS_CODE) \
    X(83, TestTupleOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, _DORV_EVENT *) \
    X(84, TestRssOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(85, TestFcoeTxRxFeatures, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(86, TestMsiXInterrupts, STATUS_CODE) \
    X(87, TestFlowDirectorOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(88, TestNvgreFiltering, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(89, TestNvgreOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(90, TestVxlanFiltering, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(91, TestVxlanOffload, STATUS_CODE, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *) \
    X(92, TestMemoryShorts, STATUS_CODE, _DORV_EVENT *) \
    X(93, TestEcc, STATUS_CODE, _DORV_EVENT *) \
    X(94, CheckHwAlarm, STATUS_CODE, void *) \
    X(95, TestOverheatingAlarms, STATUS_CODE) \
    X(96, TestEee, STATUS_CODE, LINK_SETTINGS *, _DORV_EVENT *) \
    X(97, PreconfiguredPeBasicTest, STATUS_CODE) \
    X(98, PreconfiguredIwarpLoopbackTest, STATUS_CODE, void *) \
    X(99, TestShadowRam, STATUS_CODE) \
    X(100, TestDmac, STATUS_CODE) \
    X(101, QavTestsEngine, STATUS_CODE, u32, void *, _DORV_EVENT *) \
    X(102, TestPushMode, STATUS_CODE, _DORV_EVENT *) \
    X(103, TestFlash, STATUS_CODE) \
    X(104, ConfigureFiltersForTunneledPackets, STATUS_CODE, u32, void *) \
    X(105, CleanUpFiltersForTunneledPackets, STATUS_CODE, u32, void *) \
    X(106, GetBasicHwStats, STATUS_CODE, void *) \
    X(107, TestTimeToLink, STATUS_CODE, LINK_SETTINGS *, _DORV_EVENT *, u32 *)

/* The type of each slot: Dorv<name>Slot, for instance DorvTestFifoSlot. */
#define DORV_SLOT_TYPEDEF(number, name, result, ...) \
    typedef result (*Dorv##name##Slot)(_ADAPTER_NODE *node __VA_OPT__(, ) __VA_ARGS__);
DORV_TEST_TABLE_SLOT_LIST(DORV_SLOT_TYPEDEF)
#undef DORV_SLOT_TYPEDEF

/* The slot numbers: DORV_SLOT_<name>. */
enum DORV_TEST_SLOT_NUMBER {
#define DORV_SLOT_ENUMERATOR(number, name, ...) DORV_SLOT_##name = number,
    DORV_TEST_TABLE_SLOT_LIST(DORV_SLOT_ENUMERATOR)
#undef DORV_SLOT_ENUMERATOR
};

typedef struct _DORV_TEST_TABLE {
#define DORV_SLOT_MEMBER(number, name, ...) Dorv##name##Slot name;
    DORV_TEST_TABLE_SLOT_LIST(DORV_SLOT_MEMBER)
#undef DORV_SLOT_MEMBER
} _DORV_TEST_TABLE;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(_DORV_TEST_TABLE) == DORV_TEST_TABLE_SLOTS * sizeof(void (*)(void)),
              "the test table is 108 function pointers");
#define DORV_SLOT_PLACE_CHECK(number, name, ...) \
    static_assert(offsetof(_DORV_TEST_TABLE, name) == (number) * sizeof(void (*)(void)), \
                  "slot " #name " sits at its number");
DORV_TEST_TABLE_SLOT_LIST(DORV_SLOT_PLACE_CHECK)
#undef DORV_SLOT_PLACE_CHECK
#endif

/* Empties every slot; nothing for a null node. */
void _DorvInitFuncPointersToNull(_ADAPTER_NODE *node);
/* Empties the table and fills it from the family that claims the device at
 * the location: modules 0 to 7 are asked in order, then module 9. 0 when a
 * family claimed it, 1 for a null node, 0xC86B6006 when none did. */
STATUS_CODE _DorvInitFuncPointers(DEVICE_LOCATION location, _ADAPTER_NODE *node);

/* The claim of one access-layer module: the family filler's status when the
 * module supports the device, else 0xC86A201F. Module 9 has no filler: its
 * claim answers 0 and leaves the table empty. */
STATUS_CODE _DorvInitFuncPointersModule0(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule1(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule2(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule3(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule4(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule5(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule6(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule7(DEVICE_LOCATION location, _ADAPTER_NODE *node);
STATUS_CODE _DorvInitFuncPointersModule9(DEVICE_LOCATION location, _ADAPTER_NODE *node);

/* The family fillers: each fills the slots its family supports and answers 0. */
STATUS_CODE _DorvKzq6xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq7xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzv5xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvDulmeInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvVanqInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvOzukInitFuncPointers(_ADAPTER_NODE *node);

#endif
