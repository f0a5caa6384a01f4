// The Odrin PHY's TDR: captures analysed one by one (dips, peaks, the
// near-end pulse, the thresholds a caller may set), eight verdicts combined
// into a pair's, the tables against a Python generation, and the whole
// measurement on a simulated YKH8 port (and a ZV11 with the other Odrin PHY)
// whose PHY sends its echo to the receive ring, checked against a Python
// model of the analysis run on the capture log; the capture log and register
// dump as files.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "tests/support/test_paths.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

constexpr STATUS_CODE kFail = DORV_CABLE_DIAGNOSTIC_FAILURE;

// A capture: sync byte, DC bytes and 251 samples at the level, then the
// given samples set.
std::vector<u8> Capture(s8 level, std::initializer_list<std::pair<u32, s32>> samples, u32 lead = 3)
{
    std::vector<u8> capture(lead, 0x11);
    capture.push_back(0x7F);
    capture.insert(capture.end(), 4, 0);
    capture.insert(capture.end(), 10, (u8)level);
    capture.insert(capture.end(), 4, 0);
    capture.insert(capture.end(), DORV_ODRIN_SAMPLES, (u8)level);
    for (const auto &[index, value] : samples)
        capture[lead + 19 + index] = (u8)(s8)value;
    return capture;
}

_DORV_ODRIN_CHANNEL_RESULT Analyse(const std::vector<u8> &capture, STATUS_CODE expected = ZEL_SUCCESS)
{
    _DORV_ODRIN_CHANNEL_RESULT channel = {};
    EXPECT_EQ(_DorvKzq6xOdrinTdrPostProcessing(&channel, (u32)capture.size(), capture.data()), expected);
    return channel;
}

class OdrinTdrTest : public TrafficFixture {
protected:
    void SetUp() override { _DorvKzq6xOdrinResetThresholds(); }
    void TearDown() override
    {
        _DorvKzq6xOdrinResetThresholds();
        _DorvCrevathCableDiagnosticsLogFileDisable();
        if (!cwd_.empty()) {
            EXPECT_EQ(chdir(cwd_.c_str()), 0);
        }
        cwd_.clear();
        TrafficFixture::TearDown();
    }
    // A YKH8 integrated LAN with the Odrin PHY and its cable.
    _ADAPTER_NODE *OpenOdrin(const std::string &settings = "")
    {
        StartHost(zkt::sim::ChipsetLanTopology(0x1230, "0x0e5a0d30") + settings);
        return OpenNode(Location(0, 0x19, 0), DORV_INIT_TXRX);
    }
    // The files the measurement writes land in the scratch folder.
    void WorkInScratch()
    {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        cwd_ = here;
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    }
    static u32 ReceiveControl()
    {
        return Model("00:19.0").registers().Peek(0x0100);
    }
    std::string cwd_;
};

TEST_F(OdrinTdrTest, OneCaptureAnalysed)
{
    const double *L = DORV_ODRIN_TDR_LENGTH_TABLE;
    const struct {
        const char *name;
        std::vector<u8> capture;
        s32 status, distance, index;
    } kCases[] = {
        {"flat", Capture(2, {}), DorvOdrinGood, 0, 0},
        {"open peak at sample 51", Capture(0, {{51, 110}}), DorvOdrinOpen, 40, 51},
        {"short dip at sample 15", Capture(0, {{15, -120}}), DorvOdrinShort, 10, 15},
        // A peak within the open threshold is no problem.
        {"small peak", Capture(0, {{51, 60}}), DorvOdrinGood, 0, 0},
        // A dip of -126 is a short whatever the threshold (75% of -13 there).
        {"deep dip far out", Capture(0, {{240, -126}}), DorvOdrinShort, (s32)L[240], 240},
        // Three equal peak samples: the middle one.
        {"three equal peaks", Capture(0, {{60, 100}, {61, 100}, {62, 100}}), DorvOdrinOpen, (s32)L[61], 61},
        // Two equal peak samples: halfway between them.
        {"two equal peaks", Capture(0, {{60, 100}, {61, 100}}), DorvOdrinOpen, (s32)((L[60] + L[61]) / 2), 60},
        // Equal samples at 249 and 250: the window ends there, so the two
        // count as a pair (reading a sample past it would be a fault).
        {"equal peaks at the window's end", Capture(0, {{249, 100}, {250, 100}}), DorvOdrinOpen,
         (s32)((L[249] + L[250]) / 2), 249},
        {"peak at the last sample", Capture(0, {{250, 100}}), DorvOdrinOpen, (s32)L[250], 250},
        // A near-end pulse past threshold 0: open at the largest sample.
        {"near-end pulse", Capture(0, {{0, 50}, {1, 60}, {2, 45}, {3, 40}, {4, 30}}), DorvOdrinOpen, (s32)L[1], 1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        const _DORV_ODRIN_CHANNEL_RESULT channel = Analyse(c.capture);
        EXPECT_EQ(channel.Status, c.status);
        EXPECT_EQ(channel.Distance, c.distance);
        if (c.status != DorvOdrinGood) {
            EXPECT_EQ(channel.SampleIndex, c.index);
        }
    }
    // Weighted peak: (100 x L[70] + 3 x L[69] + 1 x L[71]) / 104.
    const _DORV_ODRIN_CHANNEL_RESULT weighted = Analyse(Capture(0, {{69, 3}, {70, 100}, {71, 1}}));
    EXPECT_EQ(weighted.Distance, (s32)((100 * L[70] + 3 * L[69] + 1 * L[71]) / 104));
    EXPECT_EQ(weighted.MaxSampleValue, 100);
    EXPECT_EQ(weighted.ThresholdToPass, (s32)(0.75 * DORV_ODRIN_TDR_OPEN_TABLE[70]));
}

TEST_F(OdrinTdrTest, BadCapturesAreRefused)
{
    std::vector<u8> no_sync(400, 0x01);
    Analyse(no_sync, kFail);
    std::vector<u8> short_tail = Capture(0, {});
    short_tail.pop_back(); // 269 bytes from the sync on
    Analyse(short_tail, kFail);
    Analyse(Capture(-101, {}), kFail);
    Analyse(Capture(101, {}), kFail);
    Analyse(Capture(100, {}));
}

TEST_F(OdrinTdrTest, CallersThresholdsStayUntilReset)
{
    u32 values[6] = {};
    _DorvZQ6xOdrinTdrGetIndividualThresholds(values);
    EXPECT_EQ(std::vector<u32>(values, values + 6), (std::vector<u32>{200, 400, 60, 100, 75, 75}));
    // An open threshold of 50% makes a peak of 60 at sample 51 an open.
    const u32 mine[6] = {200, 1, 2, 3, 75, 50};
    _DorvZQ6xOdrinTdrSetIndividualThresholds(mine);
    EXPECT_EQ(Analyse(Capture(0, {{51, 60}})).Status, DorvOdrinOpen);
    _DorvZQ6xOdrinTdrGetIndividualThresholds(values);
    EXPECT_EQ(std::vector<u32>(values, values + 6), std::vector<u32>(mine, mine + 6)) << "kept after an analysis";
    // Null sets the defaults but still counts as the caller's.
    _DorvZQ6xOdrinTdrSetIndividualThresholds(nullptr);
    EXPECT_EQ(Analyse(Capture(0, {{51, 60}})).Status, DorvOdrinGood);
    _DorvKzq6xOdrinResetThresholds();
    EXPECT_EQ(Analyse(Capture(0, {{51, 60}})).Status, DorvOdrinGood);
}

TEST_F(OdrinTdrTest, EightVerdictsMakeThePairs)
{
    using C = _DORV_ODRIN_CHANNEL_RESULT;
    auto channels = [](std::initializer_list<std::pair<s32, s32>> verdicts) {
        std::vector<C> out;
        for (const auto &[status, distance] : verdicts)
            out.push_back(C{distance, status, 0, 0, 0, 0, 0});
        return out;
    };
    constexpr s32 G = DorvOdrinGood, O = DorvOdrinOpen, S = DorvOdrinShort;
    const struct {
        const char *name;
        std::vector<C> channels;
        s32 status, distance;
    } kCases[] = {
        {"eight opens at 40 m", channels({{O, 40}, {O, 40}, {O, 40}, {O, 40}, {O, 40}, {O, 40}, {O, 40}, {O, 40}}), O,
         40},
        // The mean is 20 m: every verdict is more than 14 m from it.
        {"four opens and four goods", channels({{O, 40}, {O, 40}, {O, 40}, {O, 40}, {G, 0}, {G, 0}, {G, 0}, {G, 0}}),
         DorvOdrinUndetermined, 0},
        // Open needs at most one good verdict.
        {"four opens, three goods, a short",
         channels({{O, 12}, {O, 12}, {O, 13}, {O, 12}, {G, 12}, {G, 12}, {G, 12}, {S, 12}}), DorvOdrinUndetermined, 0},
        {"five shorts with outliers far away",
         channels({{S, 10}, {S, 11}, {S, 10}, {S, 12}, {S, 10}, {O, 60}, {O, 60}, {G, 0}}), S, 10},
        {"goods", channels({{G, 0}, {G, 0}, {G, 0}, {G, 0}, {G, 0}, {G, 0}, {G, 0}, {S, 0}}), G, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _DORV_ODRIN_PAIR_RESULT pair = {7, 7};
        _DorvKzq6xOdrinTdrGetAverageResults(c.channels.data(), &pair);
        EXPECT_EQ(pair.Status, c.status);
        EXPECT_EQ(pair.Distance, c.distance);
    }
}

TEST_F(OdrinTdrTest, TablesMatchAPythonGeneration)
{
    const std::string text = ProgramOutput(
        {"/usr/bin/python3", std::string(ZKT_SOURCE_DIR) + "/tests/dorv/odrin_model.py", "tables"},
        scratch_.file("tables.txt"));
    std::istringstream lines(text);
    u32 sample = 0;
    double length = 0, shorts = 0, opens = 0;
    while (lines >> length >> shorts >> opens) {
        ASSERT_LT(sample, DORV_ODRIN_SAMPLES);
        EXPECT_NEAR(DORV_ODRIN_TDR_LENGTH_TABLE[sample], length, 1e-9) << sample;
        EXPECT_EQ(DORV_ODRIN_TDR_SHORT_TABLE[sample], shorts) << sample;
        EXPECT_EQ(DORV_ODRIN_TDR_OPEN_TABLE[sample], opens) << sample;
        sample++;
    }
    EXPECT_EQ(sample, DORV_ODRIN_SAMPLES);
    EXPECT_NEAR(DORV_ODRIN_TDR_LENGTH_TABLE[8], 5.0, 1e-9);
    EXPECT_NEAR(DORV_ODRIN_TDR_LENGTH_TABLE[100], 79.9, 1e-9);
    EXPECT_NEAR(DORV_ODRIN_TDR_LENGTH_TABLE[250], 202.1, 1e-9);
}

TEST_F(OdrinTdrTest, MeasuresTheSimulatedCable)
{
    const struct {
        const char *settings;
        STATUS_CODE status;
        u32 quality, cable_status, distance, faulty;
    } kCables[] = {
        {"  setting tdr-pairs good,good,good,good\n", 0, 9, 0, 0, 0},
        {"  setting tdr-pairs good,good,open@40,good\n", 0, 0, 2, 40, 1},
        {"  setting tdr-pairs good,short@10,good,good\n", 0, 0, 1, 10, 1},
        // The nearer fault decides; a mismatch stays within the threshold.
        {"  setting tdr-pairs open@60,short@25,mismatch@30,good\n", 0, 0, 1, 25, 2},
        // The link never drops: every pair fails, the cable is undetermined.
        {"  setting odrin-link stays-up\n", kFail, 0, 3, 0, 4},
        // Pair 0 never gives a usable capture: the open on pair 1 still
        // decides the cable, but the measurement failed, and that status is
        // kept although the later pairs measure well.
        {"  setting tdr-pairs error,open@40,good,good\n", kFail, 0, 2, 40, 2},
    };
    for (const auto &c : kCables) {
        SCOPED_TRACE(c.settings);
        _ADAPTER_NODE *node = OpenOdrin(c.settings);
        const u32 receive_control = ReceiveControl();
        u32 quality = 0xFFFF;
        _DORV_CABLE_QUALITY_RESULT result = {};
        EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), c.status);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(result.Status, c.cable_status);
        EXPECT_EQ(result.Distance, c.distance);
        EXPECT_EQ(result.FaultyPairs, c.faulty);
        // The capture's receive bits are put back, and the PHY was reset
        // out of its TDR set-up: a PHY left capturing its own echo would
        // leave the port without a link until the caller reset it.
        EXPECT_EQ(ReceiveControl() & 0x801C, receive_control & 0x801C);
        EXPECT_FALSE(Model("00:19.0").phy().odrin_tdr_set_up());
        TearDown();
    }
}

TEST_F(OdrinTdrTest, TheOtherOdrinPhyOnAZv11)
{
    // PHY type 4 on the ZV11 copper port of the older families' host.
    std::stringstream text;
    text << std::ifstream(std::string(ZKT_SOURCE_DIR) + "/tests/zel/oldmac/oldmac.topology").rdbuf();
    std::string topology = text.str();
    const std::string anchor = "  setting phy-id 0x0E5A0D10\n";
    const size_t port = topology.find("function 01:00.4");
    topology.insert(topology.find(anchor, port) + anchor.size(), "  setting tdr-pairs good,good,good,short@30\n");
    StartHost(topology);
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 4), DORV_INIT_TXRX);
    u32 quality = 0xFFFF;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), ZEL_SUCCESS);
    EXPECT_EQ(quality, 0u);
    EXPECT_EQ(result.Status, (u32)DorvCableShort);
    EXPECT_EQ(result.Distance, 30u);
    EXPECT_EQ(result.Pairs[3].PairStatus, (u32)DorvCableShort);
}

TEST_F(OdrinTdrTest, PairsAndTheLinkThatStaysUp)
{
    _ADAPTER_NODE *node = OpenOdrin("  setting odrin-link stays-up\n");
    _DORV_ODRIN_PAIR_RESULT pairs[4] = {};
    EXPECT_EQ(_DorvKzq6xOdrinTdr(node, pairs, 0), DORV_CABLE_LINK_STILL_UP);
    // A pair number past 3 is refused before anything is written.
    pairs[3] = {5, 5};
    EXPECT_EQ(_DorvKzq6xOdrinTdr(node, pairs, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(pairs[3].Status, 5);
    // The pulse routine itself only receives for such a pair: no pulse.
    std::vector<u8> buffer(DORV_ODRIN_CAPTURE_BYTES);
    u32 length = (u32)buffer.size();
    Model("00:19.0").phy().ClearWriteLog();
    EXPECT_EQ(_DorvKzq6xOdrinTdrPulseAndExtractData(node, 4, &length, buffer.data()), ZEL_SUCCESS);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Model("00:19.0").phy().PeekOdrin(0x00B9), 0) << "the pulse register was not written";
    TearDown();

    // One pair measured: its eight captures in the store.
    node = OpenOdrin("  setting tdr-pairs good,open@40,good,good\n");
    EXPECT_EQ(_DorvKzq6xOdrinTdr(node, pairs, 1), ZEL_SUCCESS);
    EXPECT_EQ(pairs[1].Status, DorvOdrinOpen);
    EXPECT_EQ(pairs[1].Distance, 40);
    u32 count = 0, status[32] = {}, distance[32] = {}, index[32] = {}, max[32] = {}, min[32] = {}, threshold[32] = {};
    _DorvKzq6xOdrinTdrGetAllIndividualChannelResults(&count, status, distance, index, max, min, threshold);
    EXPECT_EQ(count, 8u);
    for (u32 i = 8; i < 16; i++) {
        EXPECT_EQ(status[i], (u32)DorvOdrinOpen) << i;
        EXPECT_EQ(distance[i], 40u) << i;
        EXPECT_EQ(index[i], 51u) << i;
        EXPECT_EQ(max[i], 110u) << i;
    }
}

TEST_F(OdrinTdrTest, CaptureLogAgreesWithAPythonModel)
{
    WorkInScratch();
    _ADAPTER_NODE *node = OpenOdrin("  setting tdr-pairs short@12,open@40,good,open@90\n"
                                    "  setting odrin-dc 3\n  setting odrin-noise 4\n");
    _DorvCrevathCableDiagnosticsLogFileEnable();
    EXPECT_TRUE(_DorvCrevathCableDiagnosticsLogFileStatus());
    u32 quality = 0;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), ZEL_SUCCESS);
    EXPECT_EQ(result.Status, (u32)DorvCableShort);
    EXPECT_EQ(result.Distance, 12u);

    struct stat info = {};
    ASSERT_EQ(stat("GcdRxPac.hex", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text =
        ProgramOutput({"/usr/bin/python3", std::string(ZKT_SOURCE_DIR) + "/tests/dorv/odrin_model.py", "analyse",
                       scratch_.file("GcdRxPac.hex")},
                      scratch_.file("model.txt"));
    u32 count = 0, status[32] = {}, distance[32] = {};
    _DorvKzq6xOdrinTdrGetAllIndividualChannelResults(&count, status, distance, nullptr, nullptr, nullptr, nullptr);
    std::istringstream lines(text);
    u32 verdict = 0, metres = 0, i = 0;
    while (lines >> verdict >> metres) {
        ASSERT_LT(i, 32u);
        EXPECT_EQ(verdict, status[i]) << "capture " << i;
        EXPECT_EQ(metres, distance[i]) << "capture " << i;
        i++;
    }
    EXPECT_EQ(i, 32u) << "eight captures a pair in the log";
}

TEST_F(OdrinTdrTest, FilesAreNotWrittenThroughLinks)
{
    WorkInScratch();
    _ADAPTER_NODE *node = OpenOdrin();
    std::ofstream(scratch_.file("target")) << "keep";
    ASSERT_EQ(symlink(scratch_.file("target").c_str(), "GcdRxPac.hex"), 0);
    ASSERT_EQ(symlink(scratch_.file("target").c_str(), "RegDump.txt"), 0);
    _DorvCrevathCableDiagnosticsLogFileEnable();
    _DORV_ODRIN_PAIR_RESULT pairs[4] = {};
    EXPECT_EQ(_DorvKzq6xOdrinTdr(node, pairs, 0), kFail);
    EXPECT_EQ(_DorvKzq6xOdrinPrintOutRegisters(&node->AdapterHandle), kFail);
    std::stringstream kept;
    kept << std::ifstream(scratch_.file("target")).rdbuf();
    EXPECT_EQ(kept.str(), "keep");

    // A dump file that cannot be opened is a failure rather than a silent
    // nothing. Without the link: one line a register, created for its owner
    // only.
    ASSERT_EQ(unlink("RegDump.txt"), 0);
    EXPECT_EQ(_DorvKzq6xOdrinPrintOutRegisters(&node->AdapterHandle), ZEL_SUCCESS);
    EXPECT_EQ(_DorvKzq6xOdrinPrintOutRegisters(nullptr), ZEL_INVALID_PARAMETER);
    std::ifstream dump("RegDump.txt");
    std::string line, first;
    u32 lines = 0;
    while (std::getline(dump, line)) {
        if (lines++ == 0)
            first = line;
    }
    EXPECT_EQ(lines, 28u);
    EXPECT_EQ(first.rfind("reg 0x0000 value: 0x", 0), 0u) << first;
    struct stat info = {};
    ASSERT_EQ(stat("RegDump.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(OdrinTdrTest, ImpedanceMismatchQuality)
{
    const struct {
        u32 pairs;
        STATUS_CODE status;
        u32 quality;
    } kCases[] = {{0, kFail, 77}, {1, 0, 6}, {2, 0, 5}, {3, 0, 4}, {4, 0, 3}, {5, kFail, 77}};
    for (const auto &c : kCases) {
        u32 quality = 77;
        EXPECT_EQ(_DorvKZQ64xWhatIsTheImpedenceMismatchQuality(c.pairs, &quality), c.status) << c.pairs;
        EXPECT_EQ(quality, c.quality) << c.pairs;
    }
}

} // namespace
} // namespace zkt::test
