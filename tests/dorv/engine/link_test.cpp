// Link services of the traffic engine, measured on the virtual clock: the
// valid-link rule per loopback mode, the link wait and the link test on the
// simulated gigabit port, time to link with a slow and with a flopping link,
// adapter start for a test, line loopback, the preferred loopback mode,
// default link settings and the wire speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::SimulatedHostFixture;

// The speed CopperSettings forces. It is also one of the bits in the 0x2F mask advertised there,
// so the forced and the advertised settings do not contradict each other.
constexpr u32 kGigabitFull = 0x20;

// The tests use two ports. Those on 01:00.2 run against the gigabit model, where link delays pass
// on the virtual clock; those on 01:00.0 replace slots of the function table or hooks of the
// node's test table, so that answers and call order are fixed by the test.
class DorvLinkTest : public SimulatedHostFixture {
protected:
    // The gigabit port of a machine with the given settings on it, opened.
    _ADAPTER_NODE *GigabitPort(const std::string &settings)
    {
        // The settings text becomes part of the simulated machine, so link faults such as a link
        // held down are in force before the node is opened.
        StartHost(zkt::test::PortsTopology(settings));
        return OpenNode(Location(1, 0, 2));
    }
    static zkt::sim::GbePhy &Phy()
    {
        // The cast is unchecked: it holds only while function 01:00.2 carries the gigabit model,
        // and Current() needs a started host. Call this after GigabitPort, which opens that same
        // function.
        auto *model = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("01:00.2")->model());
        return model->phy();
    }
    // Settings the gigabit port takes: every copper speed advertised, in a
    // loopback mode.
    static LINK_SETTINGS CopperSettings(u32 loopback)
    {
        // Cleared first, so that a field not set below reaches the link reset as 0 and not as
        // stack contents.
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        settings.AutoNegEnabled = 1;
        settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
        settings.ForcedSpeedDuplex = kGigabitFull;
        settings.LoopbackMode = loopback;
        return settings;
    }
    static STATUS_CODE SetLoopback(_ADAPTER_NODE *node, u32 mode)
    {
        LINK_SETTINGS settings = CopperSettings(mode);
        return ZelResetLink(node->AdapterHandle, &settings, nullptr);
    }
};

// The link state a placeholder port reports, as the test sets it.
LINK_STATE g_link_state;

// The lambda captures nothing, as a slot holds a plain function pointer, so the state travels
// through g_link_state. It is copied at each call: a test changes the global and the next query
// sees it, with no need to set the slot again.
void ReportLinkState(_ADAPTER_NODE *node)
{
    ZEL_SET_SLOT(zkt::test::FunctionsOf(node), GetLinkState, [](ADAPTER_HANDLE, LINK_STATE *state) {
        *state = g_link_state;
        return ZEL_SUCCESS;
    });
}

// Each mode is asked twice, first with the link down and then with it up. Mode 4, for example,
// must answer 0 and then 1, while mode 1 answers 1 both times.
TEST_F(DorvLinkTest, LoopbackModesThatCarryPacketsWithoutLink)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    ReportLinkState(node);
    // Modes 0, 4 (external) and anything above 7 need the link up.
    const std::pair<u32, bool> cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true},
                                          {6, true},  {7, true}, {8, false}, {0xFFFF, false}};
    for (const auto &[mode, without_link] : cases) {
        // Clears the LinkEstablished left at 1 by the previous mode; without this, each mode after
        // the first would be judged with the link up.
        g_link_state = {};
        g_link_state.LoopbackMode = mode;
        EXPECT_EQ(_DorvCheckForValidLinkState(node), without_link ? 1 : 0) << "mode " << mode;
        // The state read from the port is cached in the node even when the answer is that the link
        // is not valid.
        EXPECT_EQ(node->CachedLinkState.LoopbackMode, mode);
        g_link_state.LinkEstablished = 1;
        EXPECT_EQ(_DorvCheckForValidLinkState(node), 1) << "link up in mode " << mode;
    }
    EXPECT_EQ(_DorvCheckForValidLinkState(nullptr), 0);
}

TEST_F(DorvLinkTest, LinkWaitOnAPortWithoutLink)
{
    _ADAPTER_NODE *node = GigabitPort("  setting link down\n");
    // A timeout_ms of 0 selects the default wait: the external loopback row gives up after 20000
    // to 20100 ms, where a timeout of 500 ends at 500 to 510. With the link status ignored the
    // wait is a fixed 6000 ms that ends in success, and a stop word does not shorten it; without
    // that flag a set stop word returns 0 with no time passed.
    struct Case {
        const char *what;
        u32 loopback;
        u8 ignore_link;
        u32 stop;
        u32 timeout_ms;
        u8 expected;
        u64 min_ms, max_ms;
    } cases[] = {
        {"MAC loopback", 1, 0, 0, 0, 1, 1100, 1101},
        {"external loopback", 4, 0, 0, 0, 0, 20000, 20100},
        {"no loopback, short timeout", 0, 0, 0, 500, 0, 500, 510},
        {"stop word set", 0, 0, DORV_STOP_REQUESTED, 0, 0, 0, 0},
        {"link status ignored", 0, 1, 0, 0, 1, 6000, 6000},
        {"link status ignored, stop word set", 0, 1, DORV_STOP_REQUESTED, 0, 1, 6000, 6000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The status is not looked at, because with this link held down a reset without loopback
        // answers 0xC86A2008. Only the loopback mode it leaves behind matters to the row.
        SetLoopback(node, c.loopback);
        ASSERT_EQ(node->AdapterHandle != nullptr, true);
        _DORV_EVENT stop = c.stop;
        // Taken after the link reset, so that the time the reset itself uses does not count
        // towards the row's limits.
        const u64 start = Clock().Peek();
        EXPECT_EQ(_DorvPollForValidLinkState(node, &stop, c.timeout_ms, c.ignore_link), c.expected);
        const u64 elapsed = MsSince(start);
        EXPECT_GE(elapsed, c.min_ms);
        EXPECT_LE(elapsed, c.max_ms);
    }
    // The link test fails after the default wait, with the link-check status.
    SetLoopback(node, 0);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTestForLink(node, &stop), DORV_LINK_TEST_FAILED);
    // The failure is also left in the node as status 2, apart from the returned code.
    EXPECT_EQ(node->CurrentTestStatus, 2u);
    EXPECT_EQ(_DorvGenericTestForLink(nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvLinkTest, FamilysLinkWaitGoesFirst)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    // Static because the hook below is a captureless lambda, which cannot reach automatic
    // variables of the test.
    static u32 seen_timeout;
    static u8 seen_ignore;
    node->TestTable.PollForValidLinkState = [](_ADAPTER_NODE *, _DORV_EVENT *, u32 timeout, u8 ignore) -> u8 {
        seen_timeout = timeout;
        seen_ignore = ignore;
        return 1;
    };
    // The stop word is set and ignore is 1, a combination for which the engine's own wait takes
    // 6000 ms. An elapsed time of 0 therefore shows that the hook's answer was returned without
    // that wait being entered.
    _DORV_EVENT stop = DORV_STOP_REQUESTED;
    const u64 start = Clock().Peek();
    EXPECT_EQ(_DorvPollForValidLinkState(node, &stop, 1234, 1), 1);
    EXPECT_EQ(MsSince(start), 0u);
    EXPECT_EQ(seen_timeout, 1234u);
    EXPECT_EQ(seen_ignore, 1);
}

TEST_F(DorvLinkTest, TimeToLinkOfASlowLinkAndTheLinkTest)
{
    _ADAPTER_NODE *node = GigabitPort("  setting autoneg-ms 2300\n");
    const u64 start = Clock().Peek();
    const u32 ms = _DorvGenericTestTimeToLink(node, nullptr, nullptr);
    // The link comes 2.3 s after the link reset; polls are 100 ms apart.
    EXPECT_GE(ms, 2300u);
    EXPECT_LT(ms, 2400u);
    // The time returned ends where the link came up, but the call goes on to watch that it stays:
    // 5 checks of 600 ms make 3000 ms, so a result of 2300 takes at least 5300 ms on the clock.
    EXPECT_GE(MsSince(start), ms + 3000u) << "five quiet flop checks of 600 ms";
    // The link test passes once the link is there.
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTestForLink(node, &stop), ZEL_SUCCESS);
    // A stop request ends the measurement without a time.
    stop = DORV_STOP_REQUESTED;
    // Failure is reported in the returned time itself, as DORV_NO_TIME_TO_LINK, and a null node
    // gets the same value. A caller must compare with it before using the result as milliseconds.
    EXPECT_EQ(_DorvGenericTestTimeToLink(node, nullptr, &stop), DORV_NO_TIME_TO_LINK);
    EXPECT_EQ(_DorvGenericTestTimeToLink(nullptr, nullptr, nullptr), DORV_NO_TIME_TO_LINK);
}

TEST_F(DorvLinkTest, TimeToLinkOfAFloppingLink)
{
    // A 2 s negotiation: five flops outlast the measurement's patience.
    _ADAPTER_NODE *node = GigabitPort("  setting autoneg-ms 2000\n  setting link-flops 5\n");
    EXPECT_EQ(_DorvGenericTestTimeToLink(node, nullptr, nullptr), DORV_NO_TIME_TO_LINK);
    // All five flops were used up during the measurement, so the next case can set a new count on
    // the same port without leftovers.
    EXPECT_EQ(Phy().link_flops_left(), 0u);
    // Four flops: the fifth link stays, and its time is measured from the
    // link reset (four rounds of 2 s negotiation plus 200 ms up before it).
    Phy().SetLinkFlops(4);
    const u32 ms = _DorvGenericTestTimeToLink(node, nullptr, nullptr);
    // Five negotiations of 2000 ms plus 200 ms for each of four flops give 10800 ms at least. The
    // upper limit of 13700 ms allows 800 ms a flop and 500 ms on top.
    EXPECT_GE(ms, 5u * 2000 + 4 * 200);
    EXPECT_LT(ms, 5u * 2000 + 4 * 800 + 500);
}

TEST_F(DorvLinkTest, TimeToLinkWithoutLinkGivesUpAfterThirtySeconds)
{
    _ADAPTER_NODE *node = GigabitPort("  setting link down\n");
    const u64 start = Clock().Peek();
    EXPECT_EQ(_DorvGenericTestTimeToLink(node, nullptr, nullptr), DORV_NO_TIME_TO_LINK);
    // A stop request or a flopping link gives the same return value, so it is the elapsed time
    // that shows the full 30 s wait took place.
    EXPECT_GE(MsSince(start), 30000u);
    EXPECT_LT(MsSince(start), 32000u);
}

TEST_F(DorvLinkTest, PreferredLoopbackModeOnAPortWithoutLink)
{
    _ADAPTER_NODE *node = GigabitPort("  setting link down\n");
    LINK_SETTINGS plain = CopperSettings(0);
    ASSERT_EQ(ZelResetLink(node->AdapterHandle, &plain, nullptr), 0xC86A2008u) << "the link stays down";
    // The same settings that just made ZelResetLink answer 0xC86A2008 succeed here: a link that
    // stays down does not count as a failure to set the loopback mode.
    EXPECT_EQ(_DorvSetPreferredLoopbackMode(node, &plain), ZEL_SUCCESS);
    LINK_SETTINGS mac = CopperSettings(1);
    EXPECT_EQ(_DorvSetPreferredLoopbackMode(node, &mac), ZEL_SUCCESS);
    // Settings outside the port's capabilities are narrowed by the family's
    // link reset, not refused.
    plain.AutoNegAdvertisedSpeedDuplex = 0;
    EXPECT_EQ(_DorvSetPreferredLoopbackMode(node, &plain), ZEL_SUCCESS);
    EXPECT_EQ(_DorvSetPreferredLoopbackMode(nullptr, &plain), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvLinkTest, PreferredLoopbackModeOfTheNodeAndDefaultSettings)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    static LINK_SETTINGS applied;
    static STATUS_CODE answer;
    ZEL_SET_SLOT(zkt::test::FunctionsOf(node), ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *s, LINK_STATE *) {
        // Keeps a copy, since the record is built by the function under test when it is given no
        // settings and may be gone once the call returns.
        applied = *s;
        return answer;
    });
    EXPECT_EQ(_DorvSetPreferredLoopbackMode(node, nullptr), ZEL_NOT_IMPLEMENTED) << "no preference";
    node->PreferredLoopbackMode = 2;
    // Pairs of the family's answer and the expected result. 0xC86A2008 is turned into success,
    // while another failure such as ZEL_HARDWARE_FAILURE is passed on unchanged.
    const std::pair<STATUS_CODE, STATUS_CODE> answers[] = {
        {ZEL_SUCCESS, ZEL_SUCCESS}, {0xC86A2008u, ZEL_SUCCESS}, {ZEL_HARDWARE_FAILURE, ZEL_HARDWARE_FAILURE}};
    for (const auto &[family, expected] : answers) {
        answer = family;
        // Cleared so that the checks below cannot pass on the record the previous round left
        // behind.
        applied = {};
        EXPECT_EQ(_DorvSetPreferredLoopbackMode(node, nullptr), expected);
        EXPECT_EQ(applied.LoopbackMode, 2u);
        EXPECT_EQ(applied.ForcedSpeedDuplex, 0x8000u);
        EXPECT_EQ(applied.AutoNegEnabled, 0);
    }

    // Default settings: the family's, in a cleared record.
    LINK_SETTINGS defaults;
    // A non-zero fill, so that the comparison with zero proves the function cleared the record. It
    // does so even when it answers ZEL_NOT_IMPLEMENTED because the node has no hook.
    std::memset(&defaults, 0xAB, sizeof(defaults));
    EXPECT_EQ(_DorvGetDefaultLinkSettings(node, &defaults), ZEL_NOT_IMPLEMENTED);
    static const LINK_SETTINGS zero = {};
    EXPECT_EQ(std::memcmp(&defaults, &zero, sizeof(zero)), 0);
    node->TestTable.GetDefaultLinkSettings = [](_ADAPTER_NODE *, LINK_SETTINGS *s) {
        s->AutoNegEnabled = 1;
        return ZEL_SUCCESS;
    };
    EXPECT_EQ(_DorvGetDefaultLinkSettings(node, &defaults), ZEL_SUCCESS);
    EXPECT_EQ(defaults.AutoNegEnabled, 1);
    EXPECT_EQ(_DorvGetDefaultLinkSettings(nullptr, &defaults), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvGetDefaultLinkSettings(node, nullptr), ZEL_INVALID_PARAMETER);
}

// Adapter start for a test, seen through the placeholder port's operations.
std::vector<std::string> g_start_calls;
STATUS_CODE g_offload_answer;

// Each slot appends a word to g_start_calls, so a test can compare the whole order of operations
// with a list. The list is never cleared here: a test must do that before the call it wants to
// observe.
void RecordStartCalls(_ADAPTER_NODE *node)
{
    ADAPTER_FUNCTION_TABLE *table = zkt::test::FunctionsOf(node);
    ZEL_SET_SLOT(table, ResetAdapter, [](ADAPTER_HANDLE) {
        g_start_calls.push_back("reset");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, StartAdapter, [](ADAPTER_HANDLE) {
        g_start_calls.push_back("start");
        // The "no reset" row reaches this failure and still expects a result of 0.
        return ZEL_HARDWARE_FAILURE; // printed, not in the way
    });
    ZEL_SET_SLOT(table, StopAdapter, [](ADAPTER_HANDLE) {
        g_start_calls.push_back("stop");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *, LINK_STATE *) {
        g_start_calls.push_back("link");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, SetOffloadMode, [](ADAPTER_HANDLE, u32 mode) {
        // The mode is written in decimal, so the 0x2000 the test asks for appears as "offload
        // 8192" in the expected lists.
        g_start_calls.push_back("offload " + std::to_string(mode));
        return g_offload_answer;
    });
    ZEL_SET_SLOT(table, GetLinkState, [](ADAPTER_HANDLE, LINK_STATE *state) {
        g_start_calls.push_back("state");
        state->LinkEstablished = 1;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, SetTransmitUnit, [](ADAPTER_HANDLE, u8 on) {
        g_start_calls.push_back(on ? "tx on" : "tx off");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, SetReceiveUnit, [](ADAPTER_HANDLE, u8 on) {
        g_start_calls.push_back(on ? "rx on" : "rx off");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table, ConfigureK1, [](ADAPTER_HANDLE, u8 on) {
        g_start_calls.push_back(on ? "k1 on" : "k1 off");
        return ZEL_SUCCESS;
    });
}

TEST_F(DorvLinkTest, AdapterStartForATest)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    RecordStartCalls(node);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    LINK_SETTINGS settings = {};
    using Calls = std::vector<std::string>;
    // Unless told otherwise the start resets the adapter; dont_reset replaces that with a plain
    // start, and dont_start drops this too. Only a refused offload makes the result 1, and the
    // link state is read even then. K1 is turned off last, for MAC type 0x36 but not for 0x35.
    struct Case {
        const char *what;
        bool parameters;
        u8 dont_reset, dont_start, disable_k1;
        u32 mac_type;
        bool with_settings;
        u8 units;
        STATUS_CODE offload_answer;
        u8 expected;
        Calls calls;
    } cases[] = {
        {"nothing given", false, 0, 0, 0, 0, false, 0, ZEL_SUCCESS, 0, {"reset", "state"}},
        {"settings and units", false, 0, 0, 0, 0, true, 1, ZEL_SUCCESS, 0,
         {"reset", "link", "state", "tx on", "rx on"}},
        {"parameters", true, 0, 0, 0, 0, false, 0, ZEL_SUCCESS, 0, {"reset", "offload 8192", "state"}},
        {"no reset", true, 1, 0, 0, 0, false, 0, ZEL_SUCCESS, 0, {"start", "offload 8192", "state"}},
        {"no reset, no start", true, 1, 1, 0, 0, false, 0, ZEL_SUCCESS, 0, {"offload 8192", "state"}},
        {"offload refused", true, 0, 0, 0, 0, false, 0, ZEL_NOT_IMPLEMENTED, 1, {"reset", "offload 8192", "state"}},
        {"K1 off", true, 0, 0, 1, 0x36, false, 0, ZEL_SUCCESS, 0, {"reset", "offload 8192", "state", "k1 off"}},
        {"K1 kept on another MAC", true, 0, 0, 1, 0x35, false, 0, ZEL_SUCCESS, 0, {"reset", "offload 8192", "state"}},
    };
    for (const Case &c : cases) {
        _DORV_TXRX_PARAMETERS parameters = {};
        parameters.EnableOffloads = 0x2000;
        parameters.DontResetAdapter = c.dont_reset;
        parameters.DontStartAdapter = c.dont_start;
        parameters.DisableK1 = c.disable_k1;
        // A mac_type of 0 in a row means the programmable type. It is written in each round
        // because the K1 rows change it in the adapter structure that all rows share.
        adapter->MacType = c.mac_type ? c.mac_type : ZEL_MAC_TYPE_CODE(ZEL_MODULE_PROGRAMMABLE, 1);
        adapter->OffloadCapabilities = 0x2000;
        // Put back to 0 so that a mode left by one row cannot influence whether the next one sets
        // the offload.
        adapter->OffloadMode = 0;
        g_offload_answer = c.offload_answer;
        g_start_calls.clear();
        // Cleared so that the LinkEstablished check after the call proves this start refreshed the
        // cached state.
        node->CachedLinkState = {};
        EXPECT_EQ(_DorvStartAdapterForTest(node, c.parameters ? &parameters : nullptr,
                                           c.with_settings ? &settings : nullptr, c.units),
                  c.expected)
            << c.what;
        EXPECT_EQ(g_start_calls, c.calls) << c.what;
        EXPECT_EQ(node->CachedLinkState.LinkEstablished, 1) << c.what;
    }
}

TEST_F(DorvLinkTest, LineLoopbackIsRenewedAfterEveryLinkChange)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    RecordStartCalls(node);
    ADAPTER_FUNCTION_TABLE *table = zkt::test::FunctionsOf(node);
    static u32 changes;
    changes = 0;
    // The link changes at every other look.
    ZEL_SET_SLOT(table, HasLinkChanged, [](ADAPTER_HANDLE) -> u8 { return (changes++ % 2) == 0; });
    _DORV_EVENT stop = 0;
    static _DORV_EVENT *stop_word;
    stop_word = &stop;
    ZEL_SET_SLOT(table, SetLineLoopback, [](ADAPTER_HANDLE, u8 on) {
        g_start_calls.push_back(on ? "line on" : "line off");
        // The stop request is raised from inside the operation, which ends an otherwise endless
        // loop at a known point.
        if (std::count(g_start_calls.begin(), g_start_calls.end(), "line on") == 3)
            *stop_word = DORV_STOP_REQUESTED;
        return ZEL_SUCCESS;
    });
    g_start_calls.clear();
    const u64 start = Clock().Peek();
    EXPECT_EQ(DorvTestLineLoopback(node, nullptr, &stop), ZEL_SUCCESS);
    // The first four calls are the adapter start with its units on. Each link change then reads
    // the state before turning line loopback on, and the stop request leads to "line off" before
    // the adapter is stopped.
    const std::vector<std::string> expected = {"reset", "state", "tx on", "rx on", "state", "line on",
                                               "state", "line on", "state", "line on", "line off", "stop"};
    EXPECT_EQ(g_start_calls, expected);
    EXPECT_EQ(MsSince(start), 5u * 250) << "a look every 250 ms";

    // A family without line loopback ends the test at the first link change.
    table->Slot[ZEL_SLOT_SetLineLoopback] = nullptr;
    stop = 0;
    // Makes the first look report a change again, so the missing operation is met at once.
    changes = 0;
    EXPECT_EQ(DorvTestLineLoopback(node, nullptr, &stop), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestLineLoopback(nullptr, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvLinkTest, WireSpeedOverOneSecond)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    EXPECT_EQ(DorvCalculateCurrentWireSpeed(node), ZEL_NOT_IMPLEMENTED);
    u64 bytes = 0;
    EXPECT_EQ(DorvGetTotalBytesTransmitted(node, &bytes), ZEL_NOT_IMPLEMENTED);
    // No hook is installed yet, but the null pointer is what gets reported: arguments are checked
    // before the hook is looked for.
    EXPECT_EQ(DorvGetTotalBytesReceived(node, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvCalculateCurrentWireSpeed(nullptr), ZEL_INVALID_PARAMETER);
    static u64 transmitted, received;
    transmitted = 500000000;
    received = 1000;
    // The public call only forwards to this hook, so the engine's own calculation has to be put in
    // the table before it does anything.
    node->TestTable.CalculateCurrentWireSpeed = _DorvCalculateCurrentWireSpeed;
    node->TestTable.GetTotalBytesTransmitted = [](_ADAPTER_NODE *, u64 *b) {
        *b = transmitted;
        return ZEL_SUCCESS;
    };
    node->TestTable.GetTotalBytesReceived = [](_ADAPTER_NODE *, u64 *b) {
        *b = received;
        return ZEL_SUCCESS;
    };
    // The first call has nothing to compare with. It only sets the baseline, which is why both
    // time stamps are equal afterwards.
    ASSERT_EQ(DorvCalculateCurrentWireSpeed(node), ZEL_SUCCESS);
    const _DIAG_STATS &stats = node->DiagsStats;
    EXPECT_EQ(stats.PreviousTimeStamp, stats.CurrentTimeStamp);
    EXPECT_EQ(stats.PreviousBytesTransmitted, 500000000u);
    transmitted += 125000000;
    received += 62500;
    Clock().Advance(1000000000ull);
    ASSERT_EQ(DorvCalculateCurrentWireSpeed(node), ZEL_SUCCESS);
    // 125000000 bytes in one second are 1000000000 bits; divided by 1048576 and cut off, that is
    // 953 Mbps. The 62500 bytes received make 500000 bits, which is below one such unit and reads
    // 0.
    EXPECT_EQ(stats.TransmitBitsPerSecond, 1000000000u);
    EXPECT_EQ(stats.TransmitMbps, 953u);
    EXPECT_EQ(stats.ReceiveBitsPerSecond, 500000u);
    EXPECT_EQ(stats.ReceiveMbps, 0u);
    EXPECT_EQ(stats.TotalMbps, 953u);
    EXPECT_EQ(stats.TotalBytesTransmitted, 625000000u);
    // No time passed since: nothing is computed and the total reads 0.
    node->DiagsStats.PreviousTimeStamp = ZelGetTimeStamp() + 1;
    // With the previous stamp one ahead of the present no rate can be formed. Only the total is
    // set to 0; TransmitMbps keeps the 953 of the last calculation.
    ASSERT_EQ(_DorvCalculateCurrentWireSpeed(node), ZEL_SUCCESS);
    EXPECT_EQ(stats.TotalMbps, 0u);
    EXPECT_EQ(stats.TransmitMbps, 953u);

    // Totals that fell back (a counter restarted under the node, or the
    // family's total of another queue) moved nothing in that second; the
    // next second is measured from the new totals.
    node->DiagsStats.PreviousTimeStamp = ZelGetTimeStamp();
    // Falls from 625000000 to 1000. Subtracting these unsigned totals directly would wrap to a
    // huge count, so the rates must be held at 0 instead.
    transmitted = 1000;
    received = 0;
    Clock().Advance(1000000000ull);
    ASSERT_EQ(_DorvCalculateCurrentWireSpeed(node), ZEL_SUCCESS);
    EXPECT_EQ(stats.TransmitBitsPerSecond, 0u);
    EXPECT_EQ(stats.ReceiveBitsPerSecond, 0u);
    EXPECT_EQ(stats.TotalMbps, 0u);
    transmitted += 125000000;
    Clock().Advance(1000000000ull);
    ASSERT_EQ(_DorvCalculateCurrentWireSpeed(node), ZEL_SUCCESS);
    // Proves that the baseline moved down to 1000. Against the old 625000000, the new total of
    // 125001000 would still look like a fall and give 0.
    EXPECT_EQ(stats.TransmitMbps, 953u);
}

} // namespace
