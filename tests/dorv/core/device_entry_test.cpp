// The device test entry points on the simulated gigabit port, run by id
// through the dispatcher with slots that run the library's generic tests:
// begin and end lines with the status text, the status word only inside the
// slot, the reset that must come first, the flash and hardware-alarm tests,
// the management status, the reset loop stopped from a progress callback and
// statistics clearing down to the per-queue counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "function_table.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::SimulatedHostFixture;

// Slots are plain function pointers and can carry no captured state, so what they observe leaves
// through these two globals. They outlive a single test, so they have to be set again before a run
// whose counts are checked.
u32 g_slot_calls = 0;
// Holds the value of the latest slot call only: when one entry point runs several slots, the last
// one overwrites the others.
u32 g_status_inside = 0;

// What a slot saw of the node: called, with the status word as it found it.
void Saw(_ADAPTER_NODE *node)
{
    g_slot_calls++;
    // Read while the slot is still running. Once the entry point has returned the word is 0 again,
    // so a caller could not see this value from outside.
    g_status_inside = DorvGetCurrentTestStatus(node);
}

// A slot of any type that only records what it saw and passes.
template <typename... Args> STATUS_CODE SawAndPass(_ADAPTER_NODE *node, Args...)
{
    // Recording comes before the return so that the call is counted whatever arguments the slot
    // type passes; they are accepted and ignored.
    Saw(node);
    return ZEL_SUCCESS;
}

// Tests take a node from Port, replace slots in its test table as needed, run an entry point, and
// then compare the globals and the debug text with what the entry point should have left behind.
class DorvDeviceEntryTest : public SimulatedHostFixture {
protected:
    // Starts a new host on each call, with the settings text worked into the port's topology, so a
    // test that calls it twice has to take the first host down in between.
    _ADAPTER_NODE *Port(const std::string &settings = "")
    {
        StartHost(zkt::test::PortsTopology(settings));
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX | DORV_INIT_EEPROM);
        DorvSetExtendedInterruptCapabilities(node);
        ZelEnableDebugPrint(0x100000);
        // Cleared last, after the node is open, so that only calls made by the test body itself
        // are counted.
        g_slot_calls = 0;
        g_status_inside = 0;
        return node;
    }
    // The four generic tests in the slots of ids 1 to 4, as a family would
    // install them.
    static void InstallGenericTests(_ADAPTER_NODE *node)
    {
        // A reference into the node, not a copy: assigning through it changes the slots the entry
        // points will call on this node and on no other.
        _DORV_TEST_TABLE &table = node->TestTable;
        table.TestEeprom = [](_ADAPTER_NODE *n) {
            Saw(n);
            return _DorvGenericTestEeprom(n, 0x3F);
        };
        table.TestFifo = [](_ADAPTER_NODE *n, _DORV_EVENT *stop) {
            Saw(n);
            return _DorvGenericTestFifo(n, stop);
        };
        table.TestAdapterRegisters = [](_ADAPTER_NODE *n, u32 *, _DORV_EVENT *stop) {
            Saw(n);
            static DORV_REGISTER_MATRIX_ENTRY rows[2] = {};
            rows[0] = {0x5408, 0xFFFFFFFF, 0x0F0F0F0F, 0, 0x0F0F0F0F, 0, 0, 1, 0};
            rows[1] = {0x540C, 0x0000FFFF, 0x00001234, 0, 0xABCD1234, 0xFFFFFFFF, 0, 1, 0};
            const STATUS_CODE matrix = _DorvGenericTestAdapterRegistersWithMatrix(n, rows, 2, stop);
            // The matrix result has priority, and the pattern test runs only after the matrix has
            // passed. The pattern test's answer is used as a flag, nonzero meaning failure, so it
            // is turned into a status code here instead of being returned as it is.
            return matrix != ZEL_SUCCESS ? matrix
                                         : (_DorvPatternTest(n, 0x5408, 0xFFFFFFFF, 0xFFFFFFFF, 2, stop)
                                                ? DORV_REGISTER_TEST_FAILED
                                                : ZEL_SUCCESS);
        };
        table.TestAdapterInterrupt = [](_ADAPTER_NODE *n) {
            Saw(n);
            u8 causes[32] = {};
            causes[0] = causes[4] = 1;
            return _DorvGenericTestMsiInterrupts(n, 0xC0, 0xC8, 0xD8, 0xD0, causes);
        };
        // Filled with a slot that would pass, so that a zero call count after the DMAC entry point
        // shows it turned back before the slot and did not merely find it empty.
        table.TestDmac = [](_ADAPTER_NODE *n) {
            Saw(n);
            return ZEL_SUCCESS;
        };
    }
    // Builds the closing line a test is expected to log. For "EEPROM" and 0xC86B600C it starts
    // "EEPROM Test ending returning c86b600c - ", followed by the library's own text for that
    // code, so a change of that wording does not break the tests.
    static std::string EndLine(const char *name, STATUS_CODE status)
    {
        char line[200];
        // A line over 199 characters would be cut here and lose its newline. It would still be
        // found in the log, as the start of the full line.
        snprintf(line, sizeof(line), "%s Test ending returning %08x - %s\n", name, status,
                 _DorvLookupStatusCodeString(status, nullptr));
        return line;
    }
};

TEST_F(DorvDeviceEntryTest, IdsOneToFourRunTheGenericTestsFramed)
{
    _ADAPTER_NODE *node = Port();
    InstallGenericTests(node);
    struct Case {
        u32 id;
        // For id 3 this runs on into the reset message, so the match also demands that the reset
        // is announced directly after the beginning line, with nothing logged between them.
        const char *begin;
        const char *name;
    } cases[] = {
        {1, "\nEEPROM Test Beginning\n", "EEPROM"},
        {2, "\nFIFO Test Beginning\n", "FIFO"},
        {3, "\nRegister Test Beginning\nResetting adapter to put it into a known state\n", "Register"},
        {4, "\nInterrupt Test Beginning\n", "Interrupt"},
    };
    for (const Case &c : cases) {
        // Set back for each id, since the check below wants exactly one slot call per run and not
        // a running total.
        g_slot_calls = 0;
        g_status_inside = 0;
        _DORV_EVENT stop = 1; // cleared when the test starts
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, c.id, &stop, nullptr, nullptr), ZEL_SUCCESS) << c.id;
        EXPECT_EQ(g_slot_calls, 1u) << c.id;
        EXPECT_EQ(g_status_inside, 1u) << "the status word is 1 inside the slot, id " << c.id;
        EXPECT_EQ(node->CurrentTestStatus, 0u) << c.id;
        const std::string log = DebugText();
        // The last beginning line is taken and the ending line is searched from there, so lines
        // left by an earlier run cannot satisfy the check.
        const size_t begin = log.rfind(c.begin);
        ASSERT_NE(begin, std::string::npos) << c.id;
        EXPECT_NE(log.find(EndLine(c.name, ZEL_SUCCESS), begin), std::string::npos) << log.substr(begin);
    }
}

TEST_F(DorvDeviceEntryTest, FailingResetAnswersNotReadyWithoutCallingTheSlot)
{
    _ADAPTER_NODE *node = Port();
    InstallGenericTests(node);
    // The port's MAC never comes out of its reset.
    static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("01:00.2")->model())->faults().SetResetStuck(true);
    // These three ids reset the adapter before their slot, so the stuck MAC gives each of them the
    // same not-ready status, and the status word must read 0 afterwards.
    for (u32 id : {1u, 2u, 3u}) {
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), 0xC86B600Cu) << id;
        EXPECT_EQ(node->CurrentTestStatus, 0u);
    }
    EXPECT_EQ(DorvTestDmac(node), ZEL_INVALID_PARAMETER) << "the DMAC test answers 1";
    // Covers the three ids and the DMAC call together. All four slots are filled and would have
    // counted, so zero means each entry point returned before reaching its slot.
    EXPECT_EQ(g_slot_calls, 0u);
    // The ending line is logged on this early way out too, carrying the reset's status.
    EXPECT_NE(DebugText().find(EndLine("EEPROM", 0xC86B600Cu)), std::string::npos);
    // The interrupt test does not reset first.
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    // The count was still 0 just before, so this one call is the interrupt slot's, reached
    // although the MAC is still stuck in reset.
    EXPECT_EQ(g_slot_calls, 1u);
}

TEST_F(DorvDeviceEntryTest, NullNodeAndEmptySlots)
{
    StartHost(zkt::test::PortsTopology());
    ZelEnableDebugPrint(0x100000);
    // A null node is refused only within the framing: both the beginning and the ending line are
    // logged, the latter with the invalid-parameter status.
    EXPECT_EQ(DorvTestEeprom(nullptr), ZEL_INVALID_PARAMETER);
    const std::string log = DebugText();
    EXPECT_NE(log.find("\nEEPROM Test Beginning\n"), std::string::npos);
    EXPECT_NE(log.find(EndLine("EEPROM", ZEL_INVALID_PARAMETER)), std::string::npos);
    _ADAPTER_NODE *node = OpenBareNode(Location(1, 0, 2));
    // An empty slot is not treated alike everywhere: the FIFO test reports it as not implemented,
    // while the alarm test below passes when it has nothing to ask.
    EXPECT_EQ(DorvTestFifo(node, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestHwAlarm(node), ZEL_SUCCESS) << "no alarm operations";
    // 9 is none of the expected results, so the 0, 1 and 0 checked below must have been written by
    // the call, even though it answers not implemented.
    u32 a = 9, b = 9, c = 9;
    EXPECT_EQ(DorvGetRvmStatus(node, &a, &b, &c, 0, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 0u);
    // Same node and same empty slot as above, yet another answer: the output pointers are checked
    // before the slot is looked at.
    EXPECT_EQ(DorvGetRvmStatus(node, &a, nullptr, &c, 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvGetCableDiagnostics(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvIsDesSupported(node, 1, 2, 3, 4, 5), 0u);
    EXPECT_EQ(DorvGetBasicHwStats(node, nullptr), ZEL_STATUS_NOT_SET);
    // A fan failure is the alarm test's answer; the missing overheating check is a pass.
    node->TestTable.TestFanFailure = [](_ADAPTER_NODE *) { return static_cast<STATUS_CODE>(0xC86B8014u); };
    EXPECT_EQ(DorvTestHwAlarm(node), 0xC86B8014u);
}

// The status word tells a caller that a test is running: only the tests that
// keep it may show 1 while their slot runs. The plain tests once held it at 1
// too, so a running PHY power-down or EEE test read as a running test.
TEST_F(DorvDeviceEntryTest, StatusWordOnlyInsideTheTestsThatKeepIt)
{
    _ADAPTER_NODE *node = Port();
    _DORV_TEST_TABLE &t = node->TestTable;
    // The template's address takes its type from the slot it is assigned to. In a chain the
    // rightmost slot decides, and those to its left must have the same type, so a slot with
    // another signature needs a line of its own.
    t.TestPhyPowerDown = t.TestFanFailure = t.TestOverheatingAlarms = t.PreconfiguredPeBasicTest = &SawAndPass;
    t.TestAutoload = t.TestIov = t.TestRxFilters = t.TestMemoryShorts = t.TestEcc = t.TestPushMode = &SawAndPass;
    t.TestLinkDisconnect = &SawAndPass;
    t.TestEee = &SawAndPass;
    t.CheckHwAlarm = t.PreconfiguredIwarpLoopbackTest = t.TestCircuitBreakerFilter = t.GetIeeeStats = &SawAndPass;
    t.GetCableQuality = &SawAndPass;
    t.TestForModem = t.TestRvm = t.TestFirmwareInterface = t.TestFlashSecurity = t.TestFlash = &SawAndPass;
    t.TestIPSecurity = &SawAndPass;
    t.TdrTest = &SawAndPass;
    struct Case {
        const char *entry;
        // One signature for every row, so the loop can call them alike. Rows whose entry point
        // takes no stop event simply drop the second argument.
        STATUS_CODE (*run)(_ADAPTER_NODE *, _DORV_EVENT *);
        u32 inside;
    } cases[] = {
        {"PhyPowerDown", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestPhyPowerDown(n); }, 0},
        {"FanFailure", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestFanFailure(n); }, 0},
        {"OverheatingAlarms", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestOverheatingAlarms(n); }, 0},
        {"HwAlarm", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestHwAlarm(n); }, 0},
        {"PeBasic", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvPreconfiguredPeBasicTest(n); }, 0},
        {"Autoload", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestAutoload(n, s); }, 0},
        {"Iov", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestIov(n, s); }, 0},
        {"RxFilters", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvPreconfiguredRxFilterTest(n, s); }, 0},
        {"LinkDisconnect", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestLinkDisconnect(n, 1); }, 0},
        {"Eee", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestEee(n, nullptr, s); }, 0},
        {"MemoryShorts", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestMemoryShorts(n, s); }, 0},
        {"Ecc", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestEcc(n, s); }, 0},
        {"PushMode", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestPushMode(n, s); }, 0},
        {"CheckHwAlarm", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvCheckHwAlarm(n, nullptr); }, 0},
        {"Iwarp", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvPreconfiguredIwarpLoopbackTest(n, nullptr); }, 0},
        {"CircuitBreaker", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestCircuitBreakerFilter(n, nullptr); },
         0},
        {"CableQuality",
         [](_ADAPTER_NODE *n, _DORV_EVENT *) {
             u32 result = 0;
             return DorvGetCableQuality(n, &result, nullptr);
         },
         0},
        {"IeeeStats",
         [](_ADAPTER_NODE *n, _DORV_EVENT *) {
             u64 statistics[4] = {};
             return DorvGetIeeeStats(n, statistics);
         },
         0},
        {"Rvm", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestRvm(n); }, 0},
        {"FirmwareInterface", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestFirmwareInterface(n); }, 0},
        // The tests that keep the status word.
        {"ForModem", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestForModem(n, s); }, 1},
        {"IPSecurity", [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestIPSecurity(n, nullptr, s); }, 1},
        {"Tdr",
         [](_ADAPTER_NODE *n, _DORV_EVENT *s) {
             char text[64] = {};
             return DorvTestTdr(n, text, s);
         },
         1},
        {"FlashSecurity", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestFlashSecurity(n); }, 1},
        {"Flash", [](_ADAPTER_NODE *n, _DORV_EVENT *) { return DorvTestFlash(n); }, 1},
    };
    for (const Case &c : cases) {
        g_slot_calls = 0;
        // Neither 0 nor 1, so a slot that was never reached cannot pass for one that saw the word
        // at 0.
        g_status_inside = 9;
        _DORV_EVENT stop = 0;
        EXPECT_EQ(c.run(node, &stop), ZEL_SUCCESS) << c.entry;
        // Not pinned to one call, because an entry point may ask several slots: the hardware alarm
        // test consults both the fan failure and the overheating slot.
        EXPECT_GE(g_slot_calls, 1u) << c.entry;
        EXPECT_EQ(g_status_inside, c.inside) << c.entry;
        EXPECT_EQ(DorvGetCurrentTestStatus(node), 0u) << c.entry;
    }
}

TEST_F(DorvDeviceEntryTest, FlashTestWithAndWithoutAFlash)
{
    // Both port configurations must give the same answers, first from the family's own slot and
    // then from the replacement installed below.
    for (const char *settings : {"", "  setting flash yes\n"}) {
        _ADAPTER_NODE *node = Port(settings);
        // The port has no flash window: the gigabit family's step answers
        // that there is nothing to test, not a pass.
        EXPECT_EQ(DorvTestFlash(node), DORV_TEST_NOT_SUPPORTED) << settings;
        EXPECT_EQ(node->CurrentTestStatus, 0u);
        // Two similar answers are handled differently: the not-supported status above reaches the
        // caller unchanged, while not-implemented from a slot is turned into success.
        node->TestTable.TestFlash = [](_ADAPTER_NODE *n) {
            Saw(n);
            return ZEL_NOT_IMPLEMENTED;
        };
        EXPECT_EQ(DorvTestFlash(node), ZEL_SUCCESS) << "the family's not-implemented counts as a pass";
        EXPECT_EQ(g_status_inside, 1u);
        // Port starts another host on the next pass, so this one goes first; the node must not be
        // used after this point. The framework calls TearDown once more after the test body.
        TearDown();
        installed_ = false;
    }
    // Needs no host, which has already been taken down: the null node is refused before any
    // adapter is touched.
    EXPECT_EQ(DorvTestFlash(nullptr), ZEL_INVALID_PARAMETER);
}

// Kept at file level because the timer callback captures nothing. The test sets both to 0 before
// it registers the callback.
_DORV_EVENT g_loop_stop = 0;
u32 g_ticks = 0;

TEST_F(DorvDeviceEntryTest, ResetLoopStopsFromAProgressCallback)
{
    _ADAPTER_NODE *node = Port();
    g_loop_stop = 0;
    g_ticks = 0;
    u32 period = 100, timer = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(
                  [](void *) {
                      // Equality makes the request exactly once, on the third tick. A relaxed
                      // store is enough because the flag guards no other data; the loop only has
                      // to see its value change.
                      if (++g_ticks == 3)
                          __atomic_store_n(&g_loop_stop, 1u, __ATOMIC_RELAXED);
                  },
                  &period, nullptr, &timer),
              ZEL_SUCCESS);
    u32 resets = 0;
    const u64 start = Clock().Peek();
    EXPECT_EQ(DorvPerformResetLoop(node, &g_loop_stop, &resets), ZEL_SUCCESS);
    // Removed as soon as the loop is over, so that later clock movement does not run the callback
    // again.
    ZelUnregisterTimerCallback(timer);
    EXPECT_GT(resets, 0u);
    // The stop comes with the third tick of a 100 ms period, so the loop cannot have ended before
    // 3 x 100 = 300 ms on the simulated clock.
    EXPECT_GE(MsSince(start), 300u);
    EXPECT_EQ(DorvPerformResetLoop(node, nullptr, &resets), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvPerformResetLoop(nullptr, &g_loop_stop, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvDeviceEntryTest, ClearingStatisticsZeroesThePerQueueCounts)
{
    _ADAPTER_NODE *node = Port();
    ASSERT_NE(node->RxQueueTable, nullptr);
    const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
    // At least two queues are needed for the flag pattern below to contain both a 0 and a 1, and
    // for the step from one entry to the next to be exercised.
    ASSERT_GT(queues, 1u);
    auto *table = static_cast<u8 *>(node->RxQueueTable);
    for (u32 q = 0; q < queues; q++) {
        // Entries are 16 bytes apart, with a 64-bit count first and the flag in byte 8. Queue 1,
        // for example, gets count 101 at offset 16 and flag 1 at offset 24. Each count is nonzero,
        // so the zeroes found later come from the clearing.
        const u64 count = 100 + q;
        std::memcpy(table + 16 * q, &count, sizeof(count));
        table[16 * q + 8] = static_cast<u8>(q & 1);
    }
    node->DiagsStats.PacketsReceived = 7;
    EXPECT_EQ(DorvClearAdapterStatistics(node), ZEL_SUCCESS);
    for (u32 q = 0; q < queues; q++) {
        u64 count = 1;
        std::memcpy(&count, table + 16 * q, sizeof(count));
        EXPECT_EQ(count, 0u) << q;
        // Zeroing the whole table would fail here on every odd queue, whose flag was set to 1:
        // only the counts may be cleared.
        EXPECT_EQ(table[16 * q + 8], q & 1) << "the in-use flag stays, queue " << q;
    }
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 0u);
    EXPECT_EQ(DorvClearAdapterStatistics(nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
