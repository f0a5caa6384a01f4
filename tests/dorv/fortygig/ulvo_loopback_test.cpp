// The 40-gigabit family's loopback tests on a simulated 40-gigabit function:
// the MAC, switch and PHY loopback tests through the dispatcher, the loop's
// restart limit, link settings read back after a test, the external
// loopback test over its speed order with a loopback plug (and a plug made
// for some speeds only), and modes the port refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dorv_internal.h"
#include "ulvo_port_support.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

class UlvoLoopbackTest : public UlvoPortFixture {};

// The opens the loopback tests run under: the fixture's own (the PF's admin
// queue), and the diagnostics tool's with the base driver left running,
// whose commands go out on the tools queue (the test's adapter reset leaves
// it disarmed).
const struct {
    const char *name;
    u32 flags;
} kOpens[] = {
    {"own admin queue", DORV_INIT_TXRX | 0x1000000u},
    {"base driver running", 0xFF000020u & ~ZEL_INIT_STOP_BASE_DRIVER},
};

u32 RunTest(_ADAPTER_NODE *node, u32 id, void *parameter = nullptr, char *text = nullptr)
{
    _DORV_EVENT stop = 0;
    return DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, parameter, text);
}

TEST_F(UlvoLoopbackTest, RestartLimitFollowsTheCount)
{
    const std::pair<u64, u32> cases[] = {{1, 3}, {19999, 3}, {20000, 4}, {100000, 20}};
    for (const auto &[count, limit] : cases)
        EXPECT_EQ(_DorvUlvoLoopbackRetryLimit(count), limit) << count;
}

TEST_F(UlvoLoopbackTest, LoopbackTestsPassAndRestoreTheLinkSettings)
{
    // The switch loopback frames go out on the main VSI and come back
    // through a VEB; the QSM PHY loops at its PMA (PHY) and PCS.
    const struct {
        const char *name;
        u32 id;
        u16 device;
        const char *settings;
    } rows[] = {
        {"MAC loopback", 5, kPlainDevice, ""},
        {"switch loopback", 56, kPlainDevice, ""},
        {"QSM PHY loopback", 6, 0x4E11, "ext-phy qsm"},
        {"QSM PCS PHY loopback", 65, 0x4E33, "ext-phy qsm"},
    };
    for (const auto &open : kOpens)
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(open.name) + ", " + row.name);
        _ADAPTER_NODE *node = OpenPort(row.device, row.settings, open.flags);
        LINK_SETTINGS before = {};
        before.Size = sizeof(before);
        ASSERT_EQ(ZelGetLinkSettings(node->AdapterHandle, &before), ZEL_SUCCESS);
        EXPECT_EQ(RunTest(node, row.id), ZEL_SUCCESS);
        EXPECT_GE(node->DiagsStats.PacketsReceived, 5000u) << "the loop aims at 5000 packets";
        LINK_SETTINGS after = {};
        after.Size = sizeof(after);
        ASSERT_EQ(ZelGetLinkSettings(node->AdapterHandle, &after), ZEL_SUCCESS);
        EXPECT_EQ(after.LoopbackMode, 0u);
        EXPECT_EQ(after.AutoNegAdvertisedSpeedDuplex, before.AutoNegAdvertisedSpeedDuplex);
        TearDown();
    }
}

TEST_F(UlvoLoopbackTest, LinkStateShowsTheLoopbackMode)
{
    const struct {
        u32 mode;
        u16 device;
        const char *settings;
    } rows[] = {
        {1, kPlainDevice, ""}, {6, kPlainDevice, ""}, {2, 0x4E11, "ext-phy qsm"}, {7, 0x4E11, "ext-phy qsm"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        _ADAPTER_NODE *node = OpenPort(row.device, row.settings);
        ADAPTER_HANDLE handle = node->AdapterHandle;
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ASSERT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
        // What the module's link reset answers is its own affair here; the
        // model's state is what the tests rely on.
        settings.LoopbackMode = row.mode;
        ZelResetLink(handle, &settings, nullptr);
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ASSERT_EQ(ZelGetLinkState(handle, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LoopbackMode, row.mode);
        EXPECT_TRUE(Model().LoopedBack());
        settings.LoopbackMode = 0;
        ZelResetLink(handle, &settings, nullptr);
        EXPECT_FALSE(Model().LoopedBack());
        TearDown();
    }
}

TEST_F(UlvoLoopbackTest, NoProgressSinceTheRestartEndsTheLoop)
{
    // The first packet is lost: one packet went out since the start, so the
    // loop gives up at once instead of restarting.
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const u64 before = Model().datapath().sent().size();
    Model().datapath().LoseFrame(before + 1);
    ZelEnableDebugPrint(0x10000);
    EXPECT_EQ(RunTest(node, 5), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(Model().datapath().sent().size() - before, 1u);
    // The loop names itself as the family's loop.
    EXPECT_NE(DebugText().find("Entering _DorvUlvoLoopback\n"), std::string::npos) << DebugText();
}

TEST_F(UlvoLoopbackTest, ModeWrappersForceTheLoopAndWriteTheModeBack)
{
    // A stopped run: every wrapper still forces the loop's fields and leaves
    // the caller's settings with loopback mode 0.
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    for (auto wrapper : {_DorvUlvoTestMacLoopback, _DorvUlvoTestPhyLoopback, _DorvUlvoTestTransceiverLoopback,
                         _DorvUlvoTestVsiLoopback, _DorvUlvoTestPcsPhyLoopback}) {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = 100000;
        p.ContinueOnMissingPacket = 1;
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(node->AdapterHandle, &settings);
        _DORV_EVENT stop = 1;
        wrapper(node, &p, &settings, 0, nullptr, &stop);
        EXPECT_EQ(settings.LoopbackMode, 0u);
        EXPECT_EQ(p.PacketsToSend, 5000u);
        EXPECT_EQ(p.ContinueOnMissingPacket, 0);
        EXPECT_EQ(p.AcceptBroadcastPackets, 1);
    }
}

TEST_F(UlvoLoopbackTest, ExternalLoopbackOverTheSpeedOrder)
{
    struct Row {
        const char *name;
        u16 device;
        ULVO_EXTERNAL_LOOPBACK_COUNTS counts;
        STATUS_CODE result;
        std::vector<const char *> ran, not_ran;
    };
    ULVO_EXTERNAL_LOOPBACK_COUNTS every = {};
    every.Packets100M = every.Packets1G = every.Packets10G = every.Packets40G = 50;
    ULVO_EXTERNAL_LOOPBACK_COUNTS only_100m = {};
    only_100m.Packets100M = 50;
    ULVO_EXTERNAL_LOOPBACK_COUNTS none = {};
    none.Packets25G = 50; // a count this family does not read
    const Row rows[] = {
        {"BASE-T B: 10 Gb/s whatever it can do", 0x4E0F, every, ZEL_SUCCESS, {"@ 10000Mbps"}, {"@ 40000Mbps", "@ 1000Mbps"}},
        {"only a speed the port cannot do", kPlainDevice, only_100m, ZEL_INVALID_PARAMETER, {}, {"Performing Ext."}},
        {"no count this family reads", kPlainDevice, none, ZEL_INVALID_PARAMETER,
         {"Incorrect number of packets set for all supported speeds"}, {"Performing Ext."}},
    };
    for (const auto &open : kOpens)
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(open.name) + ", " + row.name);
        _ADAPTER_NODE *node = OpenPort(row.device, "cable loopback", open.flags);
        ZelEnableDebugPrint(0x910000);
        char text[ULVO_EXTERNAL_MESSAGE_BYTES] = "old text";
        ULVO_EXTERNAL_LOOPBACK_COUNTS counts = row.counts;
        const size_t earlier = DebugText().size(); // the log goes on across rows
        EXPECT_EQ(RunTest(node, 8, &counts, text), row.result);
        const std::string debug = DebugText().substr(earlier);
        for (const char *line : row.ran)
            EXPECT_NE(debug.find(line), std::string::npos) << line;
        for (const char *line : row.not_ran)
            EXPECT_EQ(debug.find(line), std::string::npos) << line;
        // Every failed run closes with its error line, also one in which no
        // speed ran.
        if (row.result == ZEL_INVALID_PARAMETER) {
            EXPECT_NE(debug.find(std::string("ExternalLoopback test error: ") +
                                 ZelGetStatusCodeDescription(ZEL_INVALID_PARAMETER)),
                      std::string::npos);
        }
        LINK_SETTINGS after = {};
        after.Size = sizeof(after);
        ZelGetLinkSettings(node->AdapterHandle, &after);
        EXPECT_EQ(after.LoopbackMode, 0u);
        TearDown();
    }
}

TEST_F(UlvoLoopbackTest, ExternalLoopbackWithoutCountsAnswers1)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    char text[ULVO_EXTERNAL_MESSAGE_BYTES] = {};
    ZelEnableDebugPrint(0x900000);
    const size_t earlier = DebugText().size();
    EXPECT_EQ(_DorvUlvoExternalLoopbackTest(node, nullptr, text, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_NE(DebugText().find(std::string("ExternalLoopback test error: ") +
                                   ZelGetStatusCodeDescription(ZEL_INVALID_PARAMETER) + "\n",
                               earlier),
              std::string::npos);
    EXPECT_EQ(_DorvUlvoExternalLoopbackTest(nullptr, nullptr, text, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvUlvoLoopback(nullptr, nullptr, nullptr, 0, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

// A stop word set before the first speed: that speed reports the
// cancellation (whatever its lock-step answered), its line goes into the
// caller's message and no later speed runs.
TEST_F(UlvoLoopbackTest, ExternalLoopbackCancelledByTheCaller)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "cable loopback");
    ULVO_EXTERNAL_LOOPBACK_COUNTS counts = {};
    counts.Packets10G = counts.Packets40G = 50;
    char text[ULVO_EXTERNAL_MESSAGE_BYTES] = "old text";
    ZelEnableDebugPrint(0x910000);
    const size_t earlier = DebugText().size();
    _DORV_EVENT stop = 1;
    EXPECT_EQ(_DorvUlvoExternalLoopbackTest(node, &counts, text, &stop), DORV_EXTERNAL_LOOPBACK_STOPPED);
    EXPECT_STREQ(text, "External Loopback Test cancelled by user during 10000Mbps test.\n");
    const std::string debug = DebugText().substr(earlier);
    EXPECT_NE(debug.find("ExternalLoopback @ 10000Mbps cancelled by user.\n"), std::string::npos);
    EXPECT_EQ(debug.find("@ 40000Mbps"), std::string::npos);
    LINK_SETTINGS after = {};
    after.Size = sizeof(after);
    ZelGetLinkSettings(node->AdapterHandle, &after);
    EXPECT_EQ(after.LoopbackMode, 0u);
}

TEST_F(UlvoLoopbackTest, SpeedsInMessages)
{
    const std::pair<u32, u32> cases[] = {{0x200, 40000}, {0x4000, 100000}, {0x2000, 50000}, {0x1000, 25000},
                                         {0x80, 10000},  {0x800, 5000},     {0x400, 2500},   {0x20, 1000},
                                         {0x08, 100},    {0x04, 100},       {0x100, 0},      {0x280, 40000}};
    for (const auto &[bit, mbps] : cases)
        EXPECT_EQ(_DorvUlvoSpeedMbps(bit), mbps) << bit;
}

// The plug carries frames back only at its speeds: the first speed it does
// not carry ends the test with its message.
TEST_F(UlvoLoopbackTest, ExternalLoopbackRunsAtTheSpeedsThePlugCarries)
{
    ULVO_EXTERNAL_LOOPBACK_COUNTS both = {};
    both.Packets10G = both.Packets40G = 50;
    struct Row {
        const char *plug;
        STATUS_CODE result;
        const char *message; // the caller's message after the run
        std::vector<const char *> ran, not_ran;
    } rows[] = {
        {"all", ZEL_SUCCESS, "", {"@ 10000Mbps", "@ 40000Mbps"}, {}},
        {"10g,40g", ZEL_SUCCESS, "", {"@ 10000Mbps", "@ 40000Mbps"}, {}},
        {"40g", DORV_PACKET_NOT_RECEIVED, "External Loopback Test failed loopback at 10000Mbps.\n",
         {"@ 10000Mbps", "attempt 5 of 5"}, {"@ 40000Mbps"}},
        {"10g,1g", DORV_PACKET_NOT_RECEIVED, "External Loopback Test failed loopback at 40000Mbps.\n",
         {"@ 10000Mbps", "@ 40000Mbps"}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.plug);
        // The link model brings the link up at the speed each run asks for.
        _ADAPTER_NODE *node = OpenPort(
            kPlainDevice, std::string("cable loopback\nlink-up-delay 1\nloopback-plug-speeds ") + row.plug);
        ZelEnableDebugPrint(0x910000);
        const size_t earlier = DebugText().size();
        char text[ULVO_EXTERNAL_MESSAGE_BYTES] = "old text";
        ULVO_EXTERNAL_LOOPBACK_COUNTS counts = both;
        EXPECT_EQ(RunTest(node, 8, &counts, text), row.result);
        EXPECT_STREQ(text, row.message);
        const std::string debug = DebugText().substr(earlier);
        for (const char *line : row.ran)
            EXPECT_NE(debug.find(line), std::string::npos) << line;
        for (const char *line : row.not_ran)
            EXPECT_EQ(debug.find(line), std::string::npos) << line;
        LINK_SETTINGS after = {};
        after.Size = sizeof(after);
        ZelGetLinkSettings(node->AdapterHandle, &after);
        EXPECT_EQ(after.LoopbackMode, 0u);
        TearDown();
    }
}

TEST_F(UlvoLoopbackTest, ARefusedModeFailsItsTestAndLeavesTheOthers)
{
    struct Row {
        const char *name;
        u16 device;
        const char *settings;
        u32 id;
        bool passes;
    } rows[] = {
        {"MAC refused: the MAC loopback test", kPlainDevice, "refuse-loopback mac", 5, false},
        {"MAC refused: switch loopback still loops", kPlainDevice, "refuse-loopback mac", 56, true},
        {"switch refused", kPlainDevice, "refuse-loopback switch", 56, false},
        {"switch refused: MAC loopback still loops", kPlainDevice, "refuse-loopback switch", 5, true},
        {"PHY refused on a QSM port", 0x4E11, "ext-phy qsm\nrefuse-loopback phy", 6, false},
        {"PCS refused on a QSM port", 0x4E33, "ext-phy qsm\nrefuse-loopback pcs", 65, false},
        {"PHY refused: the PCS test still loops", 0x4E33, "ext-phy qsm\nrefuse-loopback phy", 65, true},
        {"none refused", 0x4E11, "ext-phy qsm\nrefuse-loopback none", 6, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.device, row.settings);
        const u32 result = RunTest(node, row.id);
        if (row.passes)
            EXPECT_EQ(result, ZEL_SUCCESS);
        else
            EXPECT_NE(result, ZEL_SUCCESS);
        EXPECT_FALSE(Model().LoopedBack()) << "no mode is left on";
        TearDown();
    }
}

TEST_F(UlvoLoopbackTest, TheFirmwareAnswersARefusedSetLoopbackCommand)
{
    // The MAC mode reaches the firmware's set-loopback command: refused, the
    // link state never shows the mode.
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "refuse-loopback mac,external");
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ASSERT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
    settings.LoopbackMode = 1;
    ZelResetLink(handle, &settings, nullptr);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ASSERT_EQ(ZelGetLinkState(handle, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LoopbackMode, 0u);
    EXPECT_FALSE(Model().LoopedBack());
    std::string error;
    for (const char *refused : {"", "mac,loud", "40G"})
        EXPECT_FALSE(Model().Configure("refuse-loopback", refused, &error)) << refused;
    EXPECT_FALSE(Model().Configure("loopback-plug-speeds", "100g", &error));
}

} // namespace
} // namespace zkt::test
