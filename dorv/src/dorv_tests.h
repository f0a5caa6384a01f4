/* Running tests by number: the test ids and their display names, the
 * dispatcher, the list of tests a node supports, the node's transmit/receive
 * progress callback, and the public test entry points the dispatcher runs. */
#ifndef DORV_TESTS_H
#define DORV_TESTS_H

#include "dorv_test_table.h"
#include "dorv_txrx.h"
#include "zel_adapter.h"

/* Test ids run the dispatcher knows: 1 to 66. */
#define DORV_LAST_TEST_ID 66u
/* The capacity a supported-test array needs. */
#define DORV_SUPPORTED_TESTS_CAPACITY 67u

/* Test ids the library itself reads. */
#define DORV_TEST_EEPROM 1u
#define DORV_TEST_FIFO 2u
#define DORV_TEST_REGISTER 3u
#define DORV_TEST_MAC_LOOPBACK 5u
#define DORV_TEST_PHY_LOOPBACK 6u
#define DORV_TEST_TRANSCEIVER_LOOPBACK 7u
#define DORV_TEST_NETWORK 12u
#define DORV_TEST_LOOPBACK 17u
#define DORV_TEST_SWITCH_LOOPBACK 56u
#define DORV_TEST_PCS_PHY_LOOPBACK 65u

/* A display name: an id and its text. The array ends with {-1, "Unknown"}
 * and holds each id once; ids without a pair are shown as "Unknown". */
typedef struct _DORV_TEST_NAME {
    s32 Id;
    const char *Name;
} DORV_TEST_NAME;
extern const DORV_TEST_NAME DorvTestNameString[];

/* The display name of a test id (never null). */
const char *DorvGetTestNameString(u32 test_id);

/* Runs test `test_id` on the node and returns its status; a failure is traced
 * with the test's name (mask 0x800000). The callback, when given, is called
 * with the node every `interval_ms` (0 means 500) while the test runs: as the
 * node's transmit/receive callback for ids 5, 6, 12 and 65, from the access
 * layer's timer otherwise. The stop word (a local one when null) is cleared
 * first; parameter and text go to the tests that take them. Unknown ids and
 * ids 0, 7, 9 and 10 answer 0xC86A0003 without running anything; a null node
 * answers 1. */
STATUS_CODE DorvPerformDiagnosticTest(_ADAPTER_NODE *node, DORV_PROGRESS_CALLBACK callback, u32 interval_ms,
                                      u32 test_id, _DORV_EVENT *stop, void *parameter, char *text);

/* The ids of the tests the node supports. count: in the array's capacity, out
 * the number of ids. A null array sets the count to 67 and answers
 * 0xC86A0002. Without the kernel driver a fixed list is written, the count is
 * left as given and the answer is 1. */
STATUS_CODE DorvGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
/* 1 when the node's supported list holds the id. */
u8 DorvIsTestSupported(_ADAPTER_NODE *node, u32 test_id);

/* The node's transmit/receive progress callback: called with user_data every
 * interval_ms while traffic runs. 1 for a null node or callback or a zero
 * interval; 0xC86B600B when one is registered already (it stays). */
STATUS_CODE DorvRegisterTxRxCallback(_ADAPTER_NODE *node, DORV_PROGRESS_CALLBACK callback, u32 interval_ms,
                                     void *user_data);
/* Clears the callback: 0 when one was registered, 0xC86B600B when none was,
 * 1 for a null node. */
STATUS_CODE DorvUnregisterTxRxCallback(_ADAPTER_NODE *node);

/* ---- The test entry points the dispatcher runs ----
 * Each answers 1 for a null node and 0xC86A0003 when the node's family has no
 * operation for it. "option" is a caller's argument handed on to the family
 * operation (null selects its defaults). */
STATUS_CODE DorvTestEeprom(_ADAPTER_NODE *node);
STATUS_CODE DorvTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register, _DORV_EVENT *stop);
STATUS_CODE DorvTestAdapterInterrupt(_ADAPTER_NODE *node);
STATUS_CODE DorvTestAdapterMsiXInterrupt(_ADAPTER_NODE *node);
/* The loopback tests with a caller's parameter record (passed by value; the
 * family operation gets a pointer to the copy): the stop word is cleared,
 * the adapter reset unless DontResetAdapter, the record's queues made
 * current, and with VerifyReceiveData any verification error during the run
 * makes the answer 0x486B701A. DorvTestLoopback hands the operation the link
 * settings' loopback mode, or without settings the node's preferred one. */
STATUS_CODE DorvTestLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                             _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestMacLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestPhyLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestPcsPhyLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                   _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestSwitchLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                   _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestTcvrLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                 _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
/* The preconfigured loopback tests answer 1 for a null node, a null stop
 * word or one already 1, without touching the adapter. The MAC and PHY tests
 * run the family's own preconfigured test and, when it has none, the generic
 * test with the default record (the PHY test loops in the transceiver on
 * media other than copper). */
STATUS_CODE DorvPreconfiguredMacLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredPcsPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredSwitchLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredExtendedMacLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredExtendedPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredTsoTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestExternalLoopback(_ADAPTER_NODE *node, void *test_parameter, char *text, _DORV_EVENT *stop);
STATUS_CODE DorvTestForLink(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredNetworkTest(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE DorvTestTdr(_ADAPTER_NODE *node, char *text, _DORV_EVENT *stop);
STATUS_CODE DorvTestIPSecurity(_ADAPTER_NODE *node, void *parameter, _DORV_EVENT *stop);
STATUS_CODE DorvTestForModem(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestRvm(_ADAPTER_NODE *node);
STATUS_CODE DorvTestTxChecksumOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestRxChecksumOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestVlan(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestPortVlan(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestVMDqSupportInHw(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestNfsPacketIdentification(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestDceArbiters(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestMultipleRxQueues(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestMacSecOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestIpSecOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestIpSecTsoOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestTimeSyncOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredRxFilterTest(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestTupleOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
/* The same as DorvTestTupleOffload. */
STATUS_CODE DorvTest5TupleOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE DorvTestSctpTxCrcOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestSctpRxCrcOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestBcnTx(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestBcnRx(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 filter_mode, _DORV_EVENT *stop);
STATUS_CODE DorvTestRscOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE DorvTestIov(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestFcoeTxRxFeatures(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestRss(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestPhyPowerDown(_ADAPTER_NODE *node);
STATUS_CODE DorvTestLinkDisconnect(_ADAPTER_NODE *node, u8 flag);
STATUS_CODE DorvTestFlowDirectorOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestFanFailure(_ADAPTER_NODE *node);
STATUS_CODE DorvTestOverheatingAlarms(_ADAPTER_NODE *node);
/* The fan test, then the overheating alarms; an answer of 0xC86A0003 from
 * both families' operations counts as a pass. */
STATUS_CODE DorvTestHwAlarm(_ADAPTER_NODE *node);
STATUS_CODE DorvTestEee(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE DorvTestShadowRam(_ADAPTER_NODE *node);
STATUS_CODE DorvTestDmac(_ADAPTER_NODE *node);
STATUS_CODE DorvTestQavBandwidth1Q(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestQavBandwidth2Q(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestQavPriority(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestQavFetchConst(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestFlashSecurity(_ADAPTER_NODE *node);
STATUS_CODE DorvTestNvgreFiltering(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestNvgreOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestVxlanFiltering(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestVxlanOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop);
STATUS_CODE DorvTestPushMode(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvPreconfiguredPeBasicTest(_ADAPTER_NODE *node);
STATUS_CODE DorvTestFlash(_ADAPTER_NODE *node);
STATUS_CODE DorvTestAutoload(_ADAPTER_NODE *node, _DORV_EVENT *stop);

#endif
