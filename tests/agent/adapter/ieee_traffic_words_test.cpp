// The words of the IEEE test-mode and traffic commands against a recording
// adapter on a simulated gigabit port and a recording library: the 52 test
// modes by adapter kind and selector, XX by kind, T1, SETPATTERN, TX and LBC
// words, and the transmit worker's start, warning and stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "family_test_modes.h"
#include "gigabit_port_support.h"
#include "traffic_library.h"
#include "vtcl.h"
#include "zel_os.h"

namespace {

using namespace zkt::test;
using Log = std::vector<std::string>;

Log g_log;

// The adapter's calls and the library's, in order.
class TrafficRecordingAdapter : public CZKTAdapter {
public:
    TrafficRecordingAdapter(u32 slot, ZEL_DEVICE *record) : CZKTAdapter(slot, record, kInitDefault) {}
    u32 getSpeedDuplex() override { return 0; }  // keeps the speed code a test sets
    u32 setSpeedDuplex(char *text, ModeType duplex) override
    {
        return Note("setSpeedDuplex(" + std::string(text) + "," + std::to_string(duplex) + ")");
    }
    u32 SetLinkMode(_tdHSSMode mode) override { return Note("SetLinkMode(" + std::to_string(mode) + ")"); }
    u32 setMDI(_IEEE_MDI_TYPE type) override { return Note("setMDI(" + std::to_string(type) + ")"); }
    u32 setANE(_IEEE_ANE choice) override { return Note("setANE(" + std::to_string(choice) + ")"); }
    u32 setForceLink(_IEEE_FORCE_LINK choice) override { return Note("setForceLink(" + std::to_string(choice) + ")"); }
    u32 setEee(u8 on) override { return Note("setEee(" + std::to_string(on) + ")"); }
    u32 execLBC(E_LBCSUBCOMMAND command, i32 index, i32 value) override
    {
        return Note("execLBC(" + std::to_string(command) + "," + std::to_string(index) + "," + std::to_string(value) +
                    ")");
    }

private:
    static u32 Note(const std::string &call)
    {
        g_log.push_back(call);
        return 0;
    }
};

// The two families that end test modes their own way.
class CopperAdapter : public TrafficRecordingAdapter, public CopperFamilyTestModes {
public:
    using TrafficRecordingAdapter::TrafficRecordingAdapter;
    u32 ResetTestModes(std::string text) override
    {
        g_log.push_back("ResetTestModes(" + text + ")");
        return 0;
    }
};
class FortyGigAdapter : public TrafficRecordingAdapter, public FortyGigFamilyTestBits {
public:
    using TrafficRecordingAdapter::TrafficRecordingAdapter;
    u32 DisableTestBits(_ADAPTER_NODE *) override
    {
        g_log.push_back("DisableTestBits");
        return 0;
    }
};

// The library's IEEE set-up records its setting in the settings, as the
// library does.
STATUS_CODE FakeSetup(_ADAPTER_NODE *, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    g_log.push_back("IeeeSetupTest(" + std::to_string(setting) + ")");
    settings->TestMode = setting;
    return 0;
}
STATUS_CODE FakeStop(_ADAPTER_NODE *)
{
    g_log.push_back("IeeeStopTest");
    return 0;
}
// SNIVA as a test double: logs its line.
int FakeSniva(vtclInterp *, int argc, char **argv, void *selector)
{
    std::string line = "SNIVA";
    if (selector)
        line += std::string(":") + static_cast<const char *>(selector);
    for (int i = 1; i < argc; i++)
        line += std::string(" ") + argv[i];
    g_log.push_back(line);
    return 0;
}

constexpr u32 kYskaPhyId = 0x03A1B4E0;

class IeeeWordsTest : public GigabitPortTest {
protected:
    void SetUp() override
    {
        g_log.clear();
        Traffic().ieeeSetupTest = FakeSetup;
        Traffic().ieeeStopTest = FakeStop;
    }
    void TearDown() override
    {
        Traffic() = DefaultTraffic();
        GigabitPortTest::TearDown();
    }
    // The port with a recording adapter of the kind in place of ADD's.
    template <class Adapter = TrafficRecordingAdapter> Adapter *StartPort()
    {
        StartAgent(GigabitPortHost());
        auto *adapter = new Adapter(1, adapterList->GetDevice(1));
        adapterList->AddAdapter(adapter);
        Run("SLEEP 3000");
        g_log.clear();
        return adapter;
    }
    Log Words(const std::string &line)
    {
        g_log.clear();
        Run(line);
        return g_log;
    }
};

// The test modes: word, setting and the branches its row has, written out
// from the table (Y: YSKA, M: MAC type 0x46, L: the LDRV step).
struct ModeRow {
    const char *word;
    u32 setting;
    const char *branches;
    const char *yskaMode;
};
const ModeRow kModes[] = {
    {"SA", 1, "", ""},         {"SB", 2, "", ""},          {"SC", 3, "", ""},         {"SD", 4, "", ""},
    {"SE", 5, "", ""},         {"SF", 6, "", ""},          {"SG", 7, "", ""},         {"SH", 8, "", ""},
    {"SI", 9, "", ""},         {"S1", 10, "Y", "100M1"},   {"S2", 11, "Y", "100M2"},  {"S3", 12, "Y", "100M3"},
    {"S4", 13, "Y", "100M4"},  {"S5", 14, "", ""},         {"G0", 15, "M", "G0"},     {"G1", 16, "YML", "G1"},
    {"G2", 17, "YML", "G2"},   {"G3", 18, "YML", "G3"},    {"G4", 19, "YML", "G4"},   {"XG1", 20, "YL", "XG1"},
    {"XG2", 21, "YL", "XG2"},  {"XG3", 22, "YL", "XG3"},   {"XG4DT1", 23, "YL", "XG4DT1"},
    {"XG4DT2", 24, "YL", "XG4DT2"}, {"XG4DT3", 25, "YL", "XG4DT3"}, {"XG4DT4", 26, "YL", "XG4DT4"},
    {"XG4DT5", 27, "YL", "XG4DT5"}, {"XG5", 28, "YL", "XG5"}, {"XG6", 29, "YL", "XG6"}, {"XG7", 30, "L", "XG7"},
    {"2P5G1", 31, "YM", "2P5G1"}, {"2P5G2", 32, "YM", "2P5G2"}, {"2P5G3", 33, "YM", "2P5G3"},
    {"2P5G4DT1", 34, "YM", "2P5G4DT1"}, {"2P5G4DT2", 35, "YM", "2P5G4DT2"}, {"2P5G4DT3", 36, "YM", "2P5G4DT3"},
    {"2P5G4DT4", 37, "YM", "2P5G4DT4"}, {"2P5G4DT5", 38, "YM", "2P5G4DT5"}, {"2P5G5", 39, "YM", "2P5G5"},
    {"2P5G6", 40, "YM", "2P5G6"}, {"2P5G7", 41, "M", "2P5G7"}, {"5G1", 42, "Y", "5G1"}, {"5G2", 43, "Y", "5G2"},
    {"5G3", 44, "Y", "5G3"},   {"5G4DT1", 45, "Y", "5G4DT1"}, {"5G4DT2", 46, "Y", "5G4DT2"},
    {"5G4DT3", 47, "Y", "5G4DT3"}, {"5G4DT4", 48, "Y", "5G4DT4"}, {"5G4DT5", 49, "Y", "5G4DT5"},
    {"5G5", 50, "Y", "5G5"},   {"5G6", 51, "Y", "5G6"},    {"5G7", 52, "", "5G7"},
};

bool Has(const ModeRow &row, char branch)
{
    return std::string(row.branches).find(branch) != std::string::npos;
}

TEST_F(IeeeWordsTest, EveryWordByAdapterKindAndSelector)
{
    ASSERT_EQ(std::size(kModes), 52u);
    TrafficRecordingAdapter *adapter = StartPort();
    vtclRegisterCmd(interp, "SNIVA", FakeSniva, nullptr);
    enum Kind { Other, Yska, Mac46 };
    for (const ModeRow &row : kModes) {
        for (Kind kind : {Other, Yska, Mac46}) {
            for (const char *selector : {"", ":1"}) {
                SCOPED_TRACE(std::string(row.word) + selector + " kind " + std::to_string(kind));
                adapter->phyId = kind == Yska ? kYskaPhyId : 0;
                adapter->macType = kind == Mac46 ? 0x46 : 0x10001;
                adapter->ieeeSettings.TestMode = 0;
                // The SNIVA line carries the word's selector: the branch was chosen
                // by the adapter the word named, so the line acts on that adapter
                // and not on whichever adapter is active.
                const std::string sniva = std::string("SNIVA") + (selector[0] ? ":1" : "") + " TX ";
                Log expected;
                if (kind == Yska && Has(row, 'Y')) {
                    expected = {sniva + "SET-IEEE-TEST-MODE PHY:YSKA MODE:" + row.yskaMode};
                } else if (kind == Mac46 && Has(row, 'M')) {
                    expected = {sniva + "SET-PATTERN P:" + row.word};
                } else {
                    if (Has(row, 'L'))
                        expected.push_back(sniva + "SET-PATTERN PHY:LDRV PAT:" + row.word);
                    expected.push_back("IeeeSetupTest(" + std::to_string(row.setting) + ")");
                }
                const std::string out = [&] {
                    g_log.clear();
                    return Run(std::string(row.word) + selector + " EXTRA WORDS");
                }();
                EXPECT_EQ(g_log, expected);
                EXPECT_EQ(out, "");
                // The YSKA branch records the setting itself; 0x46 records nothing.
                const u32 recorded = kind == Mac46 && Has(row, 'M') ? 0 : row.setting;
                EXPECT_EQ(adapter->ieeeSettings.TestMode, recorded);
                if (Has(row, 'L') && expected.size() == 2) {
                    EXPECT_EQ(adapter->ownPortMapping.externalPhyCode, 50u);
                }
            }
        }
    }
}

// With the real SNIVA the root's answer is visible: the gigabit port has no
// structured commands.
TEST_F(IeeeWordsTest, LdrvStepShowsTheStructuredAnswer)
{
    StartPort();
    const std::string out = Run("G1");
    EXPECT_NE(out.find("Error: Unable to identify system type."), std::string::npos) << out;
    EXPECT_EQ(g_log, Log{"IeeeSetupTest(16)"});
}

// On ADD's own adapter with the YSKA identifier (the simulated gigabit
// module does not open a port whose PHY reads as YSKA, so it is set after
// ADD) G1 goes through the YSKA line.
TEST_F(IeeeWordsTest, YskaPhyOnTheCommonAdapter)
{
    AddPort();
    CAdapter *adapter = Open(1);
    adapter->phyId = kYskaPhyId;
    vtclRegisterCmd(interp, "SNIVA", FakeSniva, nullptr);
    EXPECT_EQ(Words("G1"), Log{"SNIVA TX SET-IEEE-TEST-MODE PHY:YSKA MODE:G1"});
    EXPECT_EQ(adapter->ieeeSettings.TestMode, 16u);
    // ADD's adapter has no copper reset of its own: the library's stop.
    const u64 before = Clock().Peek();
    EXPECT_EQ(Words("XX"), Log{"IeeeStopTest"});
    EXPECT_GE(MsSince(before), 1000u);
    EXPECT_EQ(adapter->ieeeSettings.TestMode, 0u);
}

TEST_F(IeeeWordsTest, XxStopsByAdapterKind)
{
    struct Case {
        const char *word;
        u32 phyId;
        u64 macType;
        int family;  // 0 recording, 1 copper, 2 40-gigabit
        Log stop;
    };
    const Case cases[] = {
        {"XG4DT2", kYskaPhyId, 0x10001, 1, {"ResetTestModes(PHY:YSKA MODE:XG0)"}},
        {"2P5G5", kYskaPhyId, 0x10001, 1, {"ResetTestModes(PHY:YSKA MODE:2P5G0)"}},
        {"5G1", kYskaPhyId, 0x10001, 1, {"ResetTestModes(PHY:YSKA MODE:5G0)"}},
        {"S2", kYskaPhyId, 0x10001, 1, {"ResetTestModes(PHY:YSKA MODE:100M0)"}},
        // G0 has no YSKA name: the library's stop, never "MODE:NONE0".
        {"G0", kYskaPhyId, 0x10001, 1, {"IeeeStopTest"}},
        // The copper family shares MAC type 0x50001 with the 40-gigabit one.
        {"G1", kYskaPhyId, 0x50001, 1, {"ResetTestModes(PHY:YSKA MODE:G0)"}},
        {"SA", 0, 0x50001, 2, {"DisableTestBits"}},
        {"SA", 0, 0x50001, 0, {"IeeeStopTest"}},
        {"SA", 0, 0x10001, 0, {"IeeeStopTest"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " family " + std::to_string(c.family));
        CAdapter *adapter = c.family == 1   ? static_cast<CAdapter *>(StartPort<CopperAdapter>())
                            : c.family == 2 ? static_cast<CAdapter *>(StartPort<FortyGigAdapter>())
                                            : StartPort();
        vtclRegisterCmd(interp, "SNIVA", FakeSniva, nullptr);
        adapter->phyId = c.phyId;
        adapter->macType = c.macType;
        Run(c.word);
        ASSERT_NE(adapter->ieeeSettings.TestMode, 0u);
        adapter->txThreadRunning = true;
        const u64 before = Clock().Peek();
        EXPECT_EQ(Words("XX"), c.stop);
        EXPECT_GE(MsSince(before), 1000u) << "reset and one second";
        EXPECT_EQ(adapter->ieeeSettings.TestMode, 0u);
        EXPECT_EQ(adapter->ieeeSettings.TxRxState, 1u);
        EXPECT_FALSE(adapter->txThreadRunning);
        TearDown();
        SetUp();
    }
}

// Without a recorded test XX only stops traffic: no stop call, no reset,
// no wait.
TEST_F(IeeeWordsTest, XxWithoutATestOnlyStopsTraffic)
{
    TrafficRecordingAdapter *adapter = StartPort();
    vtclRegisterCmd(interp, "SNIVA", FakeSniva, nullptr);
    adapter->macType = 0x46;
    Run("G1");
    ASSERT_EQ(adapter->ieeeSettings.TestMode, 0u);
    adapter->ieeeSettings.TxRxState = 5;
    adapter->txThreadRunning = true;
    const u64 before = Clock().Peek();
    EXPECT_EQ(Words("XX"), Log{});
    EXPECT_LT(MsSince(before), 1000u);
    EXPECT_EQ(adapter->txStopEvent, 1u);
    EXPECT_EQ(adapter->ieeeSettings.TxRxState, 1u);
    EXPECT_FALSE(adapter->txThreadRunning);
}

// RESET ends the test mode the library set up before it resets the adapter.
TEST_F(IeeeWordsTest, ResetEndsTheTestMode)
{
    StartPort();
    Run("SA");
    EXPECT_EQ(Words("RESET"), Log{"IeeeStopTest"});
    EXPECT_EQ(capture_->Text(), "Adapter Reset Successfully.\r\n");
}

TEST_F(IeeeWordsTest, T1WordsCallTheSetters)
{
    TrafficRecordingAdapter *adapter = StartPort();
    struct Case {
        u32 speedCode;
        const char *line;
        Log calls;
    };
    const Case cases[] = {
        {0x80, "T1 MODE:KR4", {"setSpeedDuplex(10000,1)", "SetLinkMode(22)"}},
        {0x80, "T1 MODE:XYZ", {"setSpeedDuplex(10000,1)"}},
        {0x20, "T1 MODE:HALF SPEED:10 ANE:OFF", {"setANE(1)", "setSpeedDuplex(10,0)"}},
        {0x8, "T1 MODE:FULL SPEED:1234567890", {"setSpeedDuplex(,1)"}},
        {0x4, "T1 SPEED:1000 MODE:KR", {"setSpeedDuplex(1000,0)", "SetLinkMode(11)"}},
        {0x7, "T1 MDI:MDIX", {"setMDI(1)"}},
        {0x7, "T1 MDI:MDI", {"setMDI(3)"}},
        {0x7, "T1 FORCELINK:ON EEE:OFF ANE:ON", {"setForceLink(1)", "setEee(0)", "setANE(2)"}},
        {0x7, "T1 SRCADDR:1 XYZ:1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        adapter->ieeeSettings.SpeedDuplex = c.speedCode;
        g_log.clear();
        Run(c.line);
        EXPECT_EQ(g_log, c.calls);
    }
    // TX and TXRX words select transmit only.
    for (const char *line : {"T1 TX", "T1 TXRX"}) {
        adapter->ieeeSettings.TxRxState = 1;
        Run(line);
        EXPECT_EQ(adapter->ieeeSettings.TxRxState, 3u) << line;
    }
    // PACKETDATA: writes only a known word, and drops the packet for any.
    struct Data {
        const char *word;
        u32 kind;
    };
    for (const Data &d : {Data{"AAB", 9}, Data{"MARCHINGX", 0}, Data{"K28_5", 13}, Data{"aa", 6}}) {
        adapter->ieeeSettings.PacketData = 9;
        adapter->packetBuffer.reset(new u8[4]);
        Run(std::string("T1 PACKETDATA:") + d.word);
        EXPECT_EQ(adapter->ieeeSettings.PacketData, d.kind) << d.word;
        EXPECT_EQ(adapter->packetBuffer, nullptr) << d.word;
    }
    // SIZE:0 draws a size from 64 to 1581.
    for (int i = 0; i < 20; i++) {
        Run("T1 SIZE:0");
        EXPECT_GE(adapter->ieeeSettings.PacketSize, 64u);
        EXPECT_LE(adapter->ieeeSettings.PacketSize, 1581u);
    }
    // No parameter: the minimum-count error, nothing changed.
    adapter->ieeeSettings.PacketSize = 99;
    EXPECT_NE(Run("T1").find("Error"), std::string::npos);
    EXPECT_EQ(adapter->ieeeSettings.PacketSize, 99u);
}

TEST_F(IeeeWordsTest, SetPatternTxAndLbcWords)
{
    TrafficRecordingAdapter *adapter = StartPort();
    // SETPATTERN: only the first word counts, and the packet stays.
    struct Pattern {
        const char *line;
        u32 kind;
    };
    adapter->packetBuffer.reset(new u8[4]);
    for (const Pattern &p : {Pattern{"SETPATTERN 0880", 10}, Pattern{"SETPATTERN XYZ", 10},
                             Pattern{"SETPATTERN AA 55", 6}, Pattern{"SETPATTERN ACE53", 8}}) {
        EXPECT_EQ(Run(p.line), "") << p.line;
        EXPECT_EQ(adapter->ieeeSettings.PacketData, p.kind) << p.line;
    }
    EXPECT_NE(adapter->packetBuffer, nullptr);

    // TX's burst words: exactly one parameter.
    adapter->txBurstCount = 7;
    Run("TX BURST_MODE_ON EXTRA");
    EXPECT_EQ(adapter->txBurstCount, 7u);
    Run("XX");
    Run("TX BURST_MODE_ON");
    EXPECT_EQ(adapter->txBurstCount, 5000u);
    Run("XX");
    Run("TX BURST_MODE_OFF");
    EXPECT_EQ(adapter->txBurstCount, 0u);
    Run("XX");

    // LBC: its errors reach every channel; the call when the words pass.
    const std::string valid = "valid subcommands are: START, STOP, RESET, \r\nENABLE, DISABLE, THRESHOLD, STATUS\r\n";
    struct Lbc {
        const char *line;
        std::string out;
        Log calls;
    };
    const Lbc cases[] = {
        {"LBC", "Error: Missing subcommand; " + valid, {}},
        {"LBC start", "Error: Invalid subcommand; " + valid, {}},
        {"LBC ENABLE", "Error: Missing counter index; Valid syntax: LBC ENABLE|DISABLE <0,1,2,3>\r\n", {}},
        {"LBC ENABLE 4", "Error: Invalid counter index; Valid syntax: LBC ENABLE|DISABLE <0,1,2,3>\r\n", {}},
        {"LBC DISABLE 01", "Error: Invalid counter index; Valid syntax: LBC ENABLE|DISABLE <0,1,2,3>\r\n", {}},
        {"LBC THRESHOLD 2",
         "Error: Missing arguments; Valid syntax: LBC THRESHOLD <0,1,2,3> <16 bit integer value>\r\n", {}},
        {"LBC THRESHOLD 9 1",
         "Error: Invalid counter index; Valid syntax: LBC THRESHOLD <0,1,2,3> <16 bit integer value>\r\n", {}},
        {"LBC THRESHOLD 3 1FFFF", "", {"execLBC(5,3,131071)"}},
        {"LBC ENABLE 2", "", {"execLBC(3,2,-1)"}},
        {"LBC STATUS", "", {"execLBC(6,-1,-1)"}},
    };
    for (const Lbc &c : cases) {
        SCOPED_TRACE(c.line);
        g_log.clear();
        OutputCapture client(ALLPRI & ~(PRI_VERBOSE | PRI_ERROR), INTERFACE_TCP);
        vtclEval2(interp, c.line, 1);
        EXPECT_EQ(client.channel->All(), c.out);
        EXPECT_EQ(g_log, c.calls);
    }
}

TEST_F(IeeeWordsTest, LbcOnTheCommonAdapterSaysNothing)
{
    AddPort();
    EXPECT_EQ(Run("LBC STATUS"), "");
}

// A fake library test that runs until its stop word is 1, clearing it when
// it starts as the library does; a gate can hold it before that.
std::atomic<int> g_runs{0};
std::atomic<u64> g_packetsToSend{0};
std::promise<void> *g_gate = nullptr;
std::atomic<bool> g_started{false};
STATUS_CODE FakeTest(_ADAPTER_NODE *, LINK_SETTINGS *, u8 *, u16, u8 *, _DORV_EVENT *stop,
                     _DORV_TXRX_PARAMETERS parameters)
{
    g_runs++;
    g_packetsToSend = parameters.PacketsToSend;
    g_started = true;
    if (g_gate)
        g_gate->get_future().wait();
    std::atomic_ref<u32> word(*stop);
    word.store(0);
    while (word.load() != 1)
        std::this_thread::yield();
    return 0;
}

class TxWorkerTest : public IeeeWordsTest {
protected:
    void SetUp() override
    {
        IeeeWordsTest::SetUp();
        g_runs = 0;
        g_started = false;
        g_gate = nullptr;
        Traffic().testTransmitAndReceive = FakeTest;
    }
};

TEST_F(TxWorkerTest, StartWarningAndStops)
{
    TrafficRecordingAdapter *adapter = StartPort();
    Run("T1 COUNT:10");
    EXPECT_EQ(Run("TX"), "");
    while (!g_started)
        std::this_thread::yield();
    EXPECT_EQ(g_packetsToSend.load(), 10u);
    EXPECT_EQ(Run("TX"), "WARNING: TX Thread not created.\r\n");
    EXPECT_EQ(g_runs.load(), 1);
    // XX ends the worker and waits for it.
    Run("XX");
    EXPECT_EQ(adapter->txThread, nullptr);
    EXPECT_FALSE(adapter->txThreadRunning);

    // No packet count: no limit. DEL ends the worker with its adapter.
    Run("T1 COUNT:0");
    g_started = false;
    Run("TX");
    while (!g_started)
        std::this_thread::yield();
    EXPECT_EQ(g_packetsToSend.load(), 0xFFFFFFFFu);
    EXPECT_NE(Run("DEL").find(""), std::string::npos);
    EXPECT_EQ(Open(1), nullptr);
}

// A stop asked for before the library has cleared the stop word still ends
// the worker.
TEST_F(TxWorkerTest, KillBeforeTheTestStartsDoesNotHang)
{
    TrafficRecordingAdapter *adapter = StartPort();
    std::promise<void> gate;
    g_gate = &gate;
    Run("TX");
    while (!g_started)
        std::this_thread::yield();
    auto kill = std::async(std::launch::async, [&] { return adapter->KillTxThread(); });
    // The kill has set the stop word; the test now clears it and runs.
    while (std::atomic_ref<u32>(adapter->txStopEvent).load() != 1)
        std::this_thread::yield();
    gate.set_value();
    ASSERT_EQ(kill.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the kill hung";
    EXPECT_EQ(kill.get(), 0u);
    EXPECT_EQ(adapter->txThread, nullptr);
    g_gate = nullptr;
}

} // namespace
