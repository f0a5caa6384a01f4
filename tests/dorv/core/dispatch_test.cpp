// Running tests by number: display names, what each id runs, the failure
// trace in the library log, the progress callback from the timer and from
// the traffic, the node's callback registration, and the supported-test list
// with and without the kernel driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

namespace {

using zkt::test::ScopedEnv;
using zkt::test::SimulatedHostFixture;

constexpr STATUS_CODE kMark = 0x486BF0F0u;

// The slots the dispatcher's tests reached, in order.
std::vector<u32> g_dispatched;

// Puts into every slot an operation of the slot's own type that records its
// number and answers kMark.
void MarkEverySlot(_ADAPTER_NODE *node)
{
#define DISPATCH_MARK(number, name, result, ...)                                                                        \
    node->TestTable.name = [](_ADAPTER_NODE * __VA_OPT__(, ) __VA_ARGS__) -> result {                                  \
        g_dispatched.push_back(number);                                                                                \
        return static_cast<result>(kMark);                                                                             \
    };
    DORV_TEST_TABLE_SLOT_LIST(DISPATCH_MARK)
#undef DISPATCH_MARK
}

class DorvDispatchTest : public SimulatedHostFixture {
protected:
    void SetUp() override { g_dispatched.clear(); }
    _ADAPTER_NODE *Placeholder() { return OpenNode(Location(1, 0, 0)); }
};

TEST_F(DorvDispatchTest, DisplayNames)
{
    const std::pair<u32, const char *> cases[] = {
        {1, "EEPROM"}, {7, "Tranceiver Loopback"}, {9, "Unknown"}, {16, "Corvane(R) RVM"}, {31, "RX Filters"},
        {49, "Unknown"}, {65, "PCS PHY Loopback"}, {66, "Unknown"}, {1000, "Unknown"}, {0xFFFFFFFFu, "Unknown"},
    };
    for (const auto &[id, name] : cases)
        EXPECT_STREQ(DorvGetTestNameString(id), name) << id;
    // Each id once, the array ended by {-1, "Unknown"}.
    std::set<s32> ids;
    const DORV_TEST_NAME *pair = DorvTestNameString;
    for (; pair->Id != -1; pair++)
        EXPECT_TRUE(ids.insert(pair->Id).second) << pair->Id;
    EXPECT_STREQ(pair->Name, "Unknown");
    EXPECT_EQ(ids.size(), 55u);
}

// What each id reaches in a table whose every slot answers, on an adapter
// capable of every offload (the feature entries check first; BCN receive
// with full filters runs its eight sub-tests): the
// dispatcher's own default-link-settings read (slot 7) first, then the
// test's slots.
TEST_F(DorvDispatchTest, EachIdReachesItsOperation)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    MarkEverySlot(node);
    _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadCapabilities = 0xFFFFFFFFu;
    // The BCN receive entry clears the adapter's Ethertype filter first.
    zkt::test::FunctionsOf(node)->Slot[ZEL_SLOT_EnableEth2FilterRx] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
        +[](ADAPTER_HANDLE, u8, u8, u16, s32) -> STATUS_CODE { return ZEL_SUCCESS; });
    // The 5-tuple (32) and RSC (37) entries take the family's default link
    // when none is given.
    const std::pair<u32, std::vector<u32>> cases[] = {
        {1, {34}},  {2, {24}},  {3, {22}},  {4, {23}},  {5, {46}},  {6, {46}},  {8, {79}},  {11, {7, 25}},
        {12, {}},   {13, {80}}, {14, {39}}, {15, {40}}, {16, {44}}, {17, {78}}, {18, {78}}, {19, {16}},
        {20, {49}}, {21, {55}}, {22, {50}}, {23, {52}}, {24, {56}}, {25, {53}}, {26, {54}}, {27, {59}},
        {28, {60}}, {29, {61}}, {30, {66}}, {31, {70}}, {32, {7, 83}}, {33, {68}}, {34, {64}}, {35, {63}},
        {36, {63, 63, 63, 63, 63, 63, 63, 63}}, {37, {7, 71}}, {38, {65}}, {39, {85}}, {40, {69}}, {41, {84}}, {42, {57}}, {43, {58}},
        {44, {86}}, {45, {87}}, {46, {67}}, {47, {82}}, {48, {96}}, {49, {99}}, {50, {100}}, {51, {101}},
        {52, {101}}, {53, {101}}, {54, {101}}, {55, {73}}, {56, {20}}, {57, {88}}, {58, {89}}, {59, {90}},
        {60, {91}}, {61, {102}}, {62, {97}}, {63, {103}}, {64, {74}}, {65, {18}}, {66, {51}},
    };
    u32 external_parameter = 1;
    char text[64] = {};
    _DORV_EVENT stop = 0;
    for (const auto &[id, slots] : cases) {
        g_dispatched.clear();
        const STATUS_CODE status =
            DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, &external_parameter, text);
        std::vector<u32> expected = {DORV_SLOT_GetDefaultLinkSettings};
        expected.insert(expected.end(), slots.begin(), slots.end());
        // The network test (12) runs real traffic with nobody on the wire:
        // its own tests are in network_test.cpp.
        if (id == 12)
            continue;
        EXPECT_EQ(g_dispatched, expected) << "id " << id;
        // The preconfigured loopbacks (17, 18) find no list of supported
        // tests.
        const bool unanswered = id == 17 || id == 18;
        EXPECT_EQ(status, unanswered ? ZEL_NOT_IMPLEMENTED : kMark) << "id " << id;
    }
    // Ids without a test, and a null node, run nothing.
    for (u32 id : {0u, 7u, 9u, 10u, 67u, 1000u}) {
        g_dispatched.clear();
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(g_dispatched, std::vector<u32>{DORV_SLOT_GetDefaultLinkSettings}) << "id " << id;
    }
    g_dispatched.clear();
    EXPECT_EQ(DorvPerformDiagnosticTest(nullptr, nullptr, 0, 1, &stop, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    // The tests that need the dispatcher's parameter refuse to run without it.
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 8, &stop, nullptr, text), DORV_LOOPBACK_FAILED);
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 14, &stop, nullptr, text), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(g_dispatched, (std::vector<u32>{7, 7}));
}

// The arguments the dispatcher fixes for an id: filter modes (the BCN entry
// turns mode 1 into sub-test 4, mode 2 into sub-tests 0 to 7: the last one
// is seen), QAV selectors, the disconnect flag, and the caller's stop word.
u32 g_argument;
_DORV_EVENT *g_stop_seen;

TEST_F(DorvDispatchTest, IdsFixTheirOperationsArguments)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    zkt::test::FunctionsOf(node)->Slot[ZEL_SLOT_EnableEth2FilterRx] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
        +[](ADAPTER_HANDLE, u8, u8, u16, s32) -> STATUS_CODE { return ZEL_SUCCESS; });
    node->TestTable.TestBcnRx = [](_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u32 mode, _DORV_EVENT *stop) {
        g_argument = mode;
        g_stop_seen = stop;
        return ZEL_SUCCESS;
    };
    node->TestTable.QavTestsEngine = [](_ADAPTER_NODE *, u32 selector, void *, _DORV_EVENT *stop) {
        g_argument = selector;
        g_stop_seen = stop;
        return ZEL_SUCCESS;
    };
    node->TestTable.TestLinkDisconnect = [](_ADAPTER_NODE *, u8 flag) {
        g_argument = flag;
        g_stop_seen = nullptr;
        return ZEL_SUCCESS;
    };
    const std::pair<u32, u32> cases[] = {{35, 4}, {36, 7}, {51, 51}, {52, 52}, {53, 53}, {54, 54}, {43, 1}};
    for (const auto &[id, argument] : cases) {
        _DORV_EVENT stop = DORV_STOP_REQUESTED; // cleared before the test runs
        g_argument = 0;
        g_stop_seen = nullptr;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(g_argument, argument) << "id " << id;
        EXPECT_EQ(stop, 0u);
        if (id != 43) {
            EXPECT_EQ(g_stop_seen, &stop) << "id " << id;
        }
    }
    // Without a stop word of the caller's, the test gets one of its own.
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 35, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(g_stop_seen, nullptr);
}

// Restores the working folder (the library log goes to the current one).
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::filesystem::path &path) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST_F(DorvDispatchTest, FailuresAreTracedWithTheTestsName)
{
    ScopedWorkingFolder folder(scratch_.path());
    ScopedEnv mask("ZKT_DEBUG_LOG", "0x00800000");
    ScopedEnv syslog("ZKT_DEBUG_SYSLOG", nullptr);
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    for (u32 id : {7u, 9u, 1000u})
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    node->TestTable.TestEeprom = [](_ADAPTER_NODE *) { return ZEL_SUCCESS; };
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 1, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    const std::string log = zkt::test::ReadFile(scratch_.file(ZEL_SDK_LOG_FILE));
    const std::string line = "Test 'Tranceiver Loopback' failed 0xc86a0003 (Not Implemented)\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "one line, for id 7 only";
    EXPECT_EQ(log.find("Test 'Unknown'"), std::string::npos);
    EXPECT_EQ(log.find("Test 'EEPROM'"), std::string::npos) << "a test that passed is not traced";
}

// The progress callback from the timer: every interval while a test without
// traffic runs, then the dispatcher waits one interval more.
std::vector<u64> g_callback_times;
void *g_callback_argument;

void RecordCallback(void *argument)
{
    g_callback_times.push_back(zkt::sim::Current()->clock.Peek());
    g_callback_argument = argument;
}

TEST_F(DorvDispatchTest, TimerCallsTheCallbackEveryHalfSecondByDefault)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    static u64 slot_end;
    node->TestTable.TestFifo = [](_ADAPTER_NODE *, _DORV_EVENT *) {
        ZelDelayMilliseconds(2000);
        slot_end = zkt::sim::Current()->clock.Peek();
        return ZEL_SUCCESS;
    };
    g_callback_times.clear();
    const u64 start = Clock().Peek();
    EXPECT_EQ(DorvPerformDiagnosticTest(node, RecordCallback, 0, 2, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(g_callback_times.size(), 4u);
    for (size_t i = 0; i < g_callback_times.size(); i++) {
        const u64 since_start_ms = (g_callback_times[i] - start) / 1000000;
        EXPECT_GE(since_start_ms, 500 * (i + 1));
        EXPECT_LT(since_start_ms, 500 * (i + 1) + 10);
    }
    EXPECT_EQ(g_callback_argument, node);
    // After the test: the timer's own unregistration waits out one interval
    // (and 11 ms), then the dispatcher waits one interval.
    EXPECT_EQ(MsSince(slot_end), 500u + 11u + 500u);
    EXPECT_EQ(node->CallbackInterval, 0u) << "the timer road leaves the node's callback alone";
    // The timer is free again.
    u32 period = 100, timer = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(RecordCallback, &period, nullptr, &timer), ZEL_SUCCESS);
    EXPECT_EQ(timer, 0u);
    ZelUnregisterTimerCallback(timer);
}

TEST_F(DorvDispatchTest, TrafficTestsGetTheCallbackAsTheNodesOwn)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    static _ADAPTER_NODE *seen_node;
    static DORV_PROGRESS_CALLBACK seen_callback;
    static u32 seen_interval;
    node->TestTable.PreconfiguredLoopbackTest = [](_ADAPTER_NODE *n, u8, _DORV_EVENT *) {
        seen_node = static_cast<_ADAPTER_NODE *>(n->CallbackUserData);
        seen_callback = n->Callback;
        seen_interval = n->CallbackInterval;
        _DorvDetermineAndRunTxRxCallback(n); // the traffic loop's call
        ZelDelayMilliseconds(1000);          // no timer calls meanwhile
        return ZEL_SUCCESS;
    };
    g_callback_times.clear();
    g_callback_argument = nullptr;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, RecordCallback, 0, 5, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(seen_node, node);
    EXPECT_EQ(seen_callback, &RecordCallback);
    EXPECT_EQ(seen_interval, 500u);
    EXPECT_EQ(g_callback_times.size(), 1u);
    EXPECT_EQ(g_callback_argument, node);
    // Unregistered after the test.
    EXPECT_EQ(node->CallbackInterval, 0u);
    EXPECT_EQ(node->Callback, nullptr);
    EXPECT_EQ(node->CallbackUserData, nullptr);
}

TEST_F(DorvDispatchTest, NetworkTestAdvertisesTheParametersSpeed)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2));
    u32 speed = 0x8; // 100 Mb/s full duplex
    _DORV_EVENT stop = 0;
    // The settings in force while the test runs, read at its progress calls.
    static ADAPTER_HANDLE handle;
    static LINK_SETTINGS settings;
    handle = node->AdapterHandle;
    settings = {};
    auto record_settings = [](void *) {
        if (settings.Size == 0)
            ZelGetLinkSettings(handle, &settings);
    };
    // Nobody answers on the port's wire: the responder is not found.
    EXPECT_EQ(DorvPerformDiagnosticTest(node, record_settings, 10, 12, &stop, &speed, nullptr), 0x486B7001u);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x8u);
    EXPECT_EQ(node->CallbackInterval, 0u);
}

TEST_F(DorvDispatchTest, CallbackRegistration)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    int first = 0, second = 0;
    struct Case {
        _ADAPTER_NODE *node;
        DORV_PROGRESS_CALLBACK callback;
        u32 interval;
        STATUS_CODE expected;
    } cases[] = {
        {nullptr, RecordCallback, 100, ZEL_INVALID_PARAMETER},
        {node, nullptr, 100, ZEL_INVALID_PARAMETER},
        {node, RecordCallback, 0, ZEL_INVALID_PARAMETER},
        {node, RecordCallback, 100, ZEL_SUCCESS},
        {node, RecordCallback, 200, DORV_CALLBACK_NOT_REGISTERED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DorvRegisterTxRxCallback(c.node, c.callback, c.interval, c.interval == 100 ? &first : &second),
                  c.expected)
            << c.interval;
    // The first registration stays.
    EXPECT_EQ(node->CallbackInterval, 100u);
    EXPECT_EQ(node->CallbackUserData, &first);
    EXPECT_EQ(DorvUnregisterTxRxCallback(node), ZEL_SUCCESS);
    EXPECT_EQ(DorvUnregisterTxRxCallback(node), DORV_CALLBACK_NOT_REGISTERED);
    EXPECT_EQ(DorvUnregisterTxRxCallback(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(node->Callback, nullptr);
}

// A family's list of supported tests, as the slot answers it.
std::vector<u32> g_family_tests;
u32 g_family_count; // the count the family reports

STATUS_CODE FamilySupportedTests(_ADAPTER_NODE *, u32 *count, u32 *ids)
{
    for (size_t i = 0; i < g_family_tests.size() && i < *count; i++)
        ids[i] = g_family_tests[i];
    *count = g_family_count;
    return ZEL_SUCCESS;
}

TEST_F(DorvDispatchTest, SupportedTestsFromTheFamily)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = Placeholder();
    u32 count = 5;
    EXPECT_EQ(DorvGetSupportedTests(node, &count, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 67u);
    EXPECT_EQ(DorvGetSupportedTests(nullptr, &count, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvGetSupportedTests(node, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    count = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_NOT_IMPLEMENTED) << "the family has no list";
    EXPECT_FALSE(DorvIsTestSupported(node, 1));

    node->TestTable.GetSupportedTests = FamilySupportedTests;
    std::vector<u32> all_ids(DORV_SUPPORTED_TESTS_CAPACITY, 5);
    std::vector<u32> two_of_67 = {5, 1};
    two_of_67.resize(DORV_SUPPORTED_TESTS_CAPACITY, 0);
    struct Case {
        std::vector<u32> family;
        u32 family_count;
        u32 capacity;
        std::vector<u32> expected;
    } cases[] = {
        {{5, 1}, 2, 67, {5, 1, 17}},
        {{1, 56}, 2, 67, {1, 56, 17}},
        {{6}, 1, 67, {6, 17}},
        {{1, 2}, 2, 67, {1, 2}},           // no loopback test
        {{5, 1}, 2, 2, {5, 1}},            // no room
        {all_ids, 67, 67, all_ids},        // a full list
        {{5, 1}, 67, 67, two_of_67},       // the count left at the capacity
        {{}, 0, 67, {}},                   // nothing supported
    };
    for (const Case &c : cases) {
        g_family_tests = c.family;
        g_family_count = c.family_count;
        u32 list[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        count = c.capacity;
        ASSERT_EQ(DorvGetSupportedTests(node, &count, list), ZEL_SUCCESS);
        EXPECT_EQ(std::vector<u32>(list, list + count), c.expected) << c.family.size() << " ids";
    }
    g_family_tests = {5, 1};
    g_family_count = 2;
    EXPECT_TRUE(DorvIsTestSupported(node, 17));
    EXPECT_TRUE(DorvIsTestSupported(node, 1));
    EXPECT_FALSE(DorvIsTestSupported(node, 2));
    EXPECT_FALSE(DorvIsTestSupported(node, 0));
    EXPECT_FALSE(DorvIsTestSupported(nullptr, 1));
    // A failing family list is passed on.
    node->TestTable.GetSupportedTests = [](_ADAPTER_NODE *, u32 *, u32 *) { return ZEL_HARDWARE_FAILURE; };
    count = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_HARDWARE_FAILURE);
}

TEST_F(DorvDispatchTest, DriverlessNodesGetTheFixedList)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2));
    _ZelForceDriverlessModeOs(); // the port stays open; the driver is gone
    ASSERT_EQ(ZelIsDriverlessMode(), 1);
    node->TestTable.GetSupportedTests = FamilySupportedTests; // not asked without the driver
    g_family_tests = {5};
    g_family_count = 1;
    const std::pair<u32, std::vector<u32>> cases[] = {
        {67, {1, 3, 2}}, {3, {1, 3, 2}}, {2, {1, 3}}, {1, {1}}, {0, {}},
    };
    for (const auto &[capacity, expected] : cases) {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 count = capacity;
        EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(count, capacity) << "the count is left as given";
        std::vector<u32> written;
        for (u32 id : ids) {
            if (id)
                written.push_back(id);
        }
        EXPECT_EQ(written, expected) << "capacity " << capacity;
    }
    for (u32 id : {1u, 2u, 3u})
        EXPECT_TRUE(DorvIsTestSupported(node, id)) << id;
    for (u32 id : {5u, 17u, 0u})
        EXPECT_FALSE(DorvIsTestSupported(node, id)) << id;
}

} // namespace
