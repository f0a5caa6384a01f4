// Running tests by number: the display names of the test ids, the table of
// what each id runs, the dispatcher with its progress callback, the node's
// transmit/receive callback, and the list of tests a node supports.
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "module_table.h"
#include "zel_debug.h"
#include "zel_os.h"

const DORV_TEST_NAME DorvTestNameString[] = {
    {1, "EEPROM"},
    {2, "FIFO"},
    {3, "Register"},
    {4, "Interrupt"},
    {5, "MAC Loopback"},
    {6, "PHY Loopback"},
    {7, "Tranceiver Loopback"},
    {8, "External Loopback"},
    {11, "Link"},
    {12, "Network"},
    {13, "TDR"},
    {14, "IPSecurity"},
    {15, "Modem"},
    {16, "Corvane(R) RVM"},
    {17, "Loopback"},
    {18, "Extended Loopback"},
    {19, "TSO"},
    {20, "TX Checksum Offload"},
    {21, "RX Checksum Offload"},
    {22, "VLAN"},
    {23, "VMDq"},
    {24, "NFS"},
    {25, "DCE"},
    {26, "Rx Queues"},
    {27, "LinkSec"},
    {28, "IPSec"},
    {29, "IPSec w/ TSO"},
    {30, "Time Sync"},
    {31, "RX Filters"},
    {32, "5 tuple filter Offload"},
    {33, "SCTP Crc Offload"},
    {34, "BCN CM Tag Offload"},
    {35, "Short BCN Rx Filters"},
    {36, "BCN RX Filter"},
    {37, "RSC Offload"},
    {38, "IOV"},
    {39, "FCoE Tx/Rx Features"},
    {40, "SCTP Rx CRC Offload"},
    {41, "RSS Offload"},
    {42, "PHY Power Down"},
    {43, "PHY Link Disconnect"},
    {44, "MSIX Interrupts"},
    {45, "Flow Director filter Offload"},
    {46, "Wake Up Filters"},
    {47, "HW Alarms"},
    {48, "EEE"},
    {55, "NVM Security"},
    {56, "Switch Loopback"},
    {57, "NVGRE Filtering"},
    {58, "NVGRE Offload"},
    {59, "VXLAN Filtering"},
    {60, "VXLAN Offload"},
    {61, "Push Mode TX"},
    {64, "NVM Autoload"},
    {65, "PCS PHY Loopback"},
    {-1, "Unknown"},
};

namespace {

constexpr u32 kDispatchEntryMask = 0x10000;
constexpr u32 kDispatchTestMask = 0x100000;
constexpr u32 kFailureMask = 0x800000;
constexpr u32 kDefaultIntervalMs = 500;
constexpr u32 kNoTimer = 0xFFFFFFFFu;
constexpr u32 kDriverlessModule40G = 5;
constexpr u32 kDriverlessModule100G = 7;
constexpr u32 kDriverless40GInitFlag = 0x10000000u;

// What one dispatched test gets.
struct Call {
    _ADAPTER_NODE *node;
    _DORV_EVENT *stop;
    void *parameter;
    char *text;
    LINK_SETTINGS *settings;
};
using Runner = STATUS_CODE (*)(const Call &);

STATUS_CODE RunExternalLoopback(const Call &c)
{
    if (!c.parameter)
        return DORV_LOOPBACK_FAILED;
    return DORV_CALL_SLOT(c.node, ExternalLoopbackTest, c.parameter, c.text, c.stop);
}

STATUS_CODE RunRegisters(const Call &c)
{
    u32 last_register = 0; // the failing offset is not reported by number
    return DorvTestAdapterRegisters(c.node, &last_register, c.stop);
}

// What each id runs; null for ids that run nothing.
const Runner kRunners[DORV_LAST_TEST_ID + 1] = {
    /* 0 */ nullptr,
    /* 1 */ [](const Call &c) { return DorvTestEeprom(c.node); },
    /* 2 */ [](const Call &c) { return DorvTestFifo(c.node, c.stop); },
    /* 3 */ RunRegisters,
    /* 4 */ [](const Call &c) { return DorvTestAdapterInterrupt(c.node); },
    /* 5 */ [](const Call &c) { return DorvPreconfiguredMacLoopbackTest(c.node, c.stop); },
    /* 6 */ [](const Call &c) { return DorvPreconfiguredPhyLoopbackTest(c.node, c.stop); },
    /* 7 */ nullptr,
    /* 8 */ RunExternalLoopback,
    /* 9 */ nullptr,
    /* 10 */ nullptr,
    /* 11 */ [](const Call &c) { return DorvTestForLink(c.node, c.stop); },
    /* 12 */ [](const Call &c) { return DorvPreconfiguredNetworkTest(c.node, c.settings, c.stop); },
    /* 13 */ [](const Call &c) { return DorvTestTdr(c.node, c.text, c.stop); },
    /* 14 */
    [](const Call &c) { return c.parameter ? DorvTestIPSecurity(c.node, c.parameter, c.stop) : ZEL_INVALID_PARAMETER; },
    /* 15 */ [](const Call &c) { return DorvTestForModem(c.node, c.stop); },
    /* 16 */ [](const Call &c) { return DorvTestRvm(c.node); },
    /* 17 */ [](const Call &c) { return DorvPreconfiguredLoopbackTest(c.node, c.stop); },
    /* 18 */ [](const Call &c) { return DorvPreconfiguredExtendedLoopbackTest(c.node, c.stop); },
    /* 19 */
    [](const Call &c) {
        ZelMaskedDebugPrint(kDispatchTestMask, "Calling Preconfigured Tso Test\n");
        return DorvPreconfiguredTsoTest(c.node, c.stop);
    },
    /* 20 */ [](const Call &c) { return DorvTestTxChecksumOffload(c.node, nullptr, c.stop); },
    /* 21 */ [](const Call &c) { return DorvTestRxChecksumOffload(c.node, nullptr, c.stop); },
    /* 22 */ [](const Call &c) { return DorvTestVlan(c.node, nullptr, c.stop); },
    /* 23 */ [](const Call &c) { return DorvTestVMDqSupportInHw(c.node, nullptr, c.stop); },
    /* 24 */ [](const Call &c) { return DorvTestNfsPacketIdentification(c.node, nullptr, c.stop); },
    /* 25 */ [](const Call &c) { return DorvTestDceArbiters(c.node, nullptr, c.stop); },
    /* 26 */ [](const Call &c) { return DorvTestMultipleRxQueues(c.node, nullptr, c.stop); },
    /* 27 */ [](const Call &c) { return DorvTestMacSecOffload(c.node, nullptr, c.stop); },
    /* 28 */ [](const Call &c) { return DorvTestIpSecOffload(c.node, nullptr, c.stop); },
    /* 29 */ [](const Call &c) { return DorvTestIpSecTsoOffload(c.node, nullptr, c.stop); },
    /* 30 */ [](const Call &c) { return DorvTestTimeSyncOffload(c.node, nullptr, c.stop); },
    /* 31 */ [](const Call &c) { return DorvPreconfiguredRxFilterTest(c.node, c.stop); },
    /* 32 */ [](const Call &c) { return DorvTestTupleOffload(c.node, nullptr, c.stop); },
    /* 33 */ [](const Call &c) { return DorvTestSctpTxCrcOffload(c.node, nullptr, c.stop); },
    /* 34 */ [](const Call &c) { return DorvTestBcnTx(c.node, nullptr, c.stop); },
    /* 35 */ [](const Call &c) { return DorvTestBcnRx(c.node, nullptr, 1, c.stop); },
    /* 36 */ [](const Call &c) { return DorvTestBcnRx(c.node, nullptr, 2, c.stop); },
    /* 37 */ [](const Call &c) { return DorvTestRscOffload(c.node, nullptr, c.stop); },
    /* 38 */ [](const Call &c) { return DorvTestIov(c.node, c.stop); },
    /* 39 */ [](const Call &c) { return DorvTestFcoeTxRxFeatures(c.node, nullptr, c.stop); },
    /* 40 */ [](const Call &c) { return DorvTestSctpRxCrcOffload(c.node, nullptr, c.stop); },
    /* 41 */ [](const Call &c) { return DorvTestRss(c.node, nullptr, c.stop); },
    /* 42 */ [](const Call &c) { return DorvTestPhyPowerDown(c.node); },
    /* 43 */ [](const Call &c) { return DorvTestLinkDisconnect(c.node, 1); },
    /* 44 */ [](const Call &c) { return DorvTestAdapterMsiXInterrupt(c.node); },
    /* 45 */ [](const Call &c) { return DorvTestFlowDirectorOffload(c.node, nullptr, c.stop); },
    /* 46 */ [](const Call &c) { return DorvTestWakeUpFilters(c.node, c.stop); },
    /* 47 */ [](const Call &c) { return DorvTestHwAlarm(c.node); },
    /* 48 */ [](const Call &c) { return DorvTestEee(c.node, nullptr, c.stop); },
    /* 49 */ [](const Call &c) { return DorvTestShadowRam(c.node); },
    /* 50 */ [](const Call &c) { return DorvTestDmac(c.node); },
    /* 51 */ [](const Call &c) { return DorvTestQavBandwidth1Q(c.node, nullptr, c.stop); },
    /* 52 */ [](const Call &c) { return DorvTestQavBandwidth2Q(c.node, nullptr, c.stop); },
    /* 53 */ [](const Call &c) { return DorvTestQavPriority(c.node, nullptr, c.stop); },
    /* 54 */ [](const Call &c) { return DorvTestQavFetchConst(c.node, nullptr, c.stop); },
    /* 55 */ [](const Call &c) { return DorvTestFlashSecurity(c.node); },
    /* 56 */ [](const Call &c) { return DorvPreconfiguredSwitchLoopbackTest(c.node, c.stop); },
    /* 57 */ [](const Call &c) { return DorvTestNvgreFiltering(c.node, nullptr, c.stop); },
    /* 58 */ [](const Call &c) { return DorvTestNvgreOffload(c.node, nullptr, c.stop); },
    /* 59 */ [](const Call &c) { return DorvTestVxlanFiltering(c.node, nullptr, c.stop); },
    /* 60 */ [](const Call &c) { return DorvTestVxlanOffload(c.node, nullptr, c.stop); },
    /* 61 */ [](const Call &c) { return DorvTestPushMode(c.node, c.stop); },
    /* 62 */ [](const Call &c) { return DorvPreconfiguredPeBasicTest(c.node); },
    /* 63 */ [](const Call &c) { return DorvTestFlash(c.node); },
    /* 64 */ [](const Call &c) { return DorvTestAutoload(c.node, c.stop); },
    /* 65 */ [](const Call &c) { return DorvPreconfiguredPcsPhyLoopbackTest(c.node, c.stop); },
    /* 66 */ [](const Call &c) { return DorvTestPortVlan(c.node, nullptr, c.stop); },
};

// The ids whose progress callback follows the traffic rather than the timer.
bool UsesTrafficCallback(u32 test_id)
{
    return test_id == DORV_TEST_MAC_LOOPBACK || test_id == DORV_TEST_PHY_LOOPBACK || test_id == DORV_TEST_NETWORK ||
           test_id == DORV_TEST_PCS_PHY_LOOPBACK;
}

// The name pair of an id; null when the array has none.
const DORV_TEST_NAME *NamePair(u32 test_id)
{
    for (const DORV_TEST_NAME *pair = DorvTestNameString; pair->Id != -1; pair++) {
        if (static_cast<u32>(pair->Id) == test_id)
            return pair;
    }
    return nullptr;
}

// The fixed list of the driverless road, as far as the capacity goes.
void DriverlessTests(const _ADAPTER_NODE &node, u32 capacity, u32 *ids)
{
    const DEVICE_LOCATION &location = node.DeviceLocation;
    if (ZelModuleIsSupportedDevice(&location, kDriverlessModule40G) == 1 &&
        (node.ZelInitFlags & kDriverless40GInitFlag) == 0)
        return;
    const u32 fixed[] = {DORV_TEST_EEPROM, DORV_TEST_REGISTER, DORV_TEST_FIFO};
    u32 usable = 2;
    if (ZelModuleIsSupportedDevice(&location, kDriverlessModule40G) != 1 &&
        ZelModuleIsSupportedDevice(&location, kDriverlessModule100G) != 1)
        usable = 3;
    for (u32 i = 0; i < usable && i < capacity; i++)
        ids[i] = fixed[i];
}

} // namespace

const char *DorvGetTestNameString(u32 test_id)
{
    const DORV_TEST_NAME *pair = NamePair(test_id);
    return pair ? pair->Name : "Unknown";
}

STATUS_CODE DorvPerformDiagnosticTest(_ADAPTER_NODE *node, DORV_PROGRESS_CALLBACK callback, u32 interval_ms,
                                      u32 test_id, _DORV_EVENT *stop, void *parameter, char *text)
{
    ZelMaskedDebugPrint(kDispatchEntryMask, "Entering %s\n", "DorvPerformDiagnosticTest");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    LINK_SETTINGS settings;
    _DorvGetDefaultLinkSettings(node, &settings);
    _DORV_EVENT local_stop = 0;
    _DORV_EVENT *event = stop ? stop : &local_stop;
    dorv::StoreStopWord(event, 0);

    u32 timer = kNoTimer;
    const bool traffic_callback = UsesTrafficCallback(test_id);
    if (callback) {
        if (interval_ms == 0)
            interval_ms = kDefaultIntervalMs;
        // Registration failures leave the test to run without progress calls.
        if (traffic_callback)
            DorvRegisterTxRxCallback(node, callback, interval_ms, node);
        else
            ZelRegisterTimerCallback(callback, &interval_ms, node, &timer);
    }

    if (test_id == DORV_TEST_NETWORK && parameter) {
        settings.AutoNegEnabled = 1;
        std::memcpy(&settings.AutoNegAdvertisedSpeedDuplex, parameter, sizeof(u32));
    }
    const Runner runner = test_id <= DORV_LAST_TEST_ID ? kRunners[test_id] : nullptr;
    const Call call = {node, event, parameter, text, &settings};
    const STATUS_CODE status = runner ? runner(call) : ZEL_NOT_IMPLEMENTED;

    if (status != ZEL_SUCCESS) {
        if (const DORV_TEST_NAME *pair = NamePair(test_id))
            ZelMaskedDebugPrint(kFailureMask, "Test '%s' failed 0x%x (%s)\n", pair->Name, status,
                                _DorvLookupStatusCodeString(status, nullptr));
    }
    if (callback) {
        if (traffic_callback)
            DorvUnregisterTxRxCallback(node);
        else if (timer != kNoTimer)
            ZelUnregisterTimerCallback(timer);
        ZelDelayMilliseconds(interval_ms);
    }
    return status;
}

STATUS_CODE DorvRegisterTxRxCallback(_ADAPTER_NODE *node, DORV_PROGRESS_CALLBACK callback, u32 interval_ms,
                                     void *user_data)
{
    if (!node || !callback || interval_ms == 0)
        return ZEL_INVALID_PARAMETER;
    if (node->CallbackInterval != 0)
        return DORV_CALLBACK_NOT_REGISTERED;
    node->CallbackUserData = user_data;
    node->Callback = callback;
    node->CallbackInterval = interval_ms;
    node->LastCallbackTime = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvUnregisterTxRxCallback(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const bool registered = node->CallbackInterval != 0;
    node->CallbackInterval = 0;
    node->Callback = nullptr;
    node->LastCallbackTime = 0;
    node->CallbackUserData = nullptr;
    return registered ? ZEL_SUCCESS : DORV_CALLBACK_NOT_REGISTERED;
}

STATUS_CODE DorvGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    if (!ids) {
        *count = DORV_SUPPORTED_TESTS_CAPACITY;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (ZelIsDriverlessMode() == 1) {
        DriverlessTests(*node, *count, ids);
        return ZEL_INVALID_PARAMETER;
    }
    const u32 capacity = *count;
    const STATUS_CODE status = DORV_CALL_SLOT(node, GetSupportedTests, count, ids);
    if (status != ZEL_SUCCESS)
        return status;
    // A list with a loopback test also offers the preconfigured loopback (17),
    // where there is room; a family that leaves the count at the capacity
    // gets nothing appended.
    const u32 n = *count;
    if (n >= 1 && n <= DORV_LAST_TEST_ID && n < capacity) {
        for (u32 i = 0; i < n; i++) {
            if (ids[i] == DORV_TEST_MAC_LOOPBACK || ids[i] == DORV_TEST_PHY_LOOPBACK ||
                ids[i] == DORV_TEST_SWITCH_LOOPBACK) {
                ids[n] = DORV_TEST_LOOPBACK;
                *count = n + 1;
                break;
            }
        }
    }
    return ZEL_SUCCESS;
}

u8 DorvIsTestSupported(_ADAPTER_NODE *node, u32 test_id)
{
    // The unwritten rest of the array holds zeros, and 0 is no test.
    if (!node || test_id == 0)
        return 0;
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
    DorvGetSupportedTests(node, &count, ids); // the driverless road answers 1 with its list written
    for (u32 i = 0; i < count && i < DORV_SUPPORTED_TESTS_CAPACITY; i++) {
        if (ids[i] == test_id)
            return 1;
    }
    return 0;
}
