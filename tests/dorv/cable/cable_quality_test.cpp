// Cable diagnostics of the gigabit family's copper PHYs on the simulated
// host: one table of cables measured by each PHY kind (the M88 PHY of the
// ZV15 port, the JQ40's own PHY, the chipset LAN's Ekw PHYs of both makes
// and its Ysk PHY, the YKH8's Yorsk PHY and the tv3lan's 88EC022, all but
// the first through the test table's slot), the TDR tests' statuses and
// texts, and the copper PHY rule that picks the routines.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "tests/support/test_paths.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

enum class Kind { M88, Jq40, EkwSkarn, EkwLodric, Ysk, Yorsk, I88EC022 };

const char *NameOf(Kind kind)
{
    static const char *const kNames[] = {"M88", "JQ40", "Ekw Skarn", "Ekw Lodric", "Ysk", "Yorsk", "88EC022"};
    return kNames[(int)kind];
}

class CableQualityTest : public TrafficFixture {
protected:
    // The port of the kind with its cable set as the settings say.
    _ADAPTER_NODE *OpenKind(Kind kind, const std::string &settings)
    {
        std::string topology;
        DEVICE_LOCATION where = {};
        std::string anchor = "  setting firmware present\n";
        switch (kind) {
        case Kind::M88:
            topology = PortsTopology();
            anchor = "  setting phy-id 0x01410cc0\n";
            anchor_at_ = topology.rfind(anchor);
            where = Location(1, 0, 2);
            break;
        case Kind::Jq40:
            topology = zkt::sim::GigabitFamiliesTopology();
            anchor = "  setting phy-id 0x0e5a0db0\n";
            anchor_at_ = topology.find(anchor);
            where = Location(2, 0, 1);
            break;
        case Kind::Yorsk:
            // A YKH8 integrated LAN with the Yorsk PHY.
            topology = zkt::sim::ChipsetLanTopology(0x1230, "0x01410d50");
            anchor_at_ = topology.find(anchor);
            where = Location(0, 0x19, 0);
            break;
        case Kind::I88EC022: {
            // The tv3lan port of the older families' host.
            std::stringstream text;
            text << std::ifstream(std::string(ZKT_SOURCE_DIR) + "/tests/zel/oldmac/oldmac.topology").rdbuf();
            topology = text.str();
            anchor = "  setting phy-id 0x0E5A0D20\n";
            anchor_at_ = topology.find(anchor);
            where = Location(1, 0, 6);
            break;
        }
        default: {
            static const char *const kIds[] = {"0x0e5a0d60", "0x0e5a0d70", "0x0e5a0d90"};
            topology = zkt::sim::GigabitChipsetTopology();
            const size_t id = topology.find("  setting phy-id ");
            topology.replace(id, topology.find('\n', id) - id,
                             std::string("  setting phy-id ") + kIds[(int)kind - (int)Kind::EkwSkarn]);
            anchor_at_ = topology.find(anchor);
            where = Location(0, 0x19, 0, 1);
            break;
        }
        }
        topology.insert(anchor_at_ + anchor.size(), settings);
        StartHost(topology);
        return OpenNode(where, DORV_INIT_TXRX);
    }
    size_t anchor_at_ = 0;
};

struct CableCase {
    const char *name;
    const char *settings;
    Kind kind;
    STATUS_CODE status;
    u32 quality, cable_status, distance, faulty;
};

// Pair 1 open at 20 m and pair 3 short at 12 m; a test error on pair 0 and
// an open at 30 m on pair 2; pairs 0 and 2 mismatched at 40 and 50 m.
#define GOOD "  setting tdr-pairs good,good,good,good\n"
#define OPEN_SHORT "  setting tdr-pairs good,open@20,good,short@12\n"
#define ERROR_OPEN "  setting tdr-pairs error,good,open@30,good\n"
#define MISMATCH "  setting tdr-pairs mismatch@40,good,mismatch@50,good\n"
#define NEVER "  setting tdr-finish never\n"
constexpr STATUS_CODE kFail = DORV_CABLE_DIAGNOSTIC_FAILURE;

const CableCase kCables[] = {
    // A good cable on every kind.
    {"good", GOOD, Kind::M88, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::Jq40, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::EkwSkarn, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::EkwLodric, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::Ysk, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::Yorsk, 0, 9, 0, 0, 0},
    {"good", GOOD, Kind::I88EC022, 0, 9, 0, 0, 0},
    // The nearest fault decides on the word-reporting PHYs; on the chipset
    // PHYs the last faulty pair does (the Lodric PHY reports open and short
    // alike; the Ekw Skarn PHY counts the short as degraded, the open as 0).
    {"open and short", OPEN_SHORT, Kind::M88, 0, 0, 1, 12, 2},
    {"open and short", OPEN_SHORT, Kind::Jq40, 0, 0, 1, 12, 2},
    {"open and short", OPEN_SHORT, Kind::EkwSkarn, 0, 0, 1, 12, 2},
    {"open and short", OPEN_SHORT, Kind::EkwLodric, 0, 0, 2, 12, 2},
    // The Ysk PHY tells a short apart; it must not read as a good cable.
    {"open and short", OPEN_SHORT, Kind::Ysk, 0, 0, 1, 12, 2},
    {"open and short", OPEN_SHORT, Kind::Yorsk, 0, 0, 1, 12, 2},
    {"open and short", OPEN_SHORT, Kind::I88EC022, 0, 0, 1, 12, 2},
    // A test error before any fault fails the measurement; the open behind
    // it is not looked at on the word-reporting PHYs.
    {"error then open", ERROR_OPEN, Kind::M88, kFail, 0, 3, 0, 1},
    {"error then open", ERROR_OPEN, Kind::Jq40, kFail, 0, 3, 0, 1},
    {"error then open", ERROR_OPEN, Kind::I88EC022, kFail, 0, 3, 0, 1},
    // The Yorsk PHY has no test error per pair: the open decides.
    {"error then open", ERROR_OPEN, Kind::Yorsk, 0, 0, 2, 30, 1},
    // The Ekw Skarn PHY retries the invalid pair and gives up before
    // measuring the others.
    {"error then open", ERROR_OPEN, Kind::EkwSkarn, kFail, 9, 0, 0, 0},
    {"error then open", ERROR_OPEN, Kind::EkwLodric, kFail, 0, 2, 30, 1},
    {"error then open", ERROR_OPEN, Kind::Ysk, kFail, 0, 2, 30, 1},
    // Two mismatched pairs: degraded on the Lodric PHY, an invalid code on
    // the JQ40, nothing the others can see.
    {"two mismatches", MISMATCH, Kind::EkwLodric, 0, 5, 4, 50, 2},
    {"two mismatches", MISMATCH, Kind::Jq40, kFail, 0, 3, 40, 1},
    {"two mismatches", MISMATCH, Kind::Ysk, 0, 9, 0, 0, 0},
    // A measurement that never finishes is no good cable.
    {"never finishes", NEVER, Kind::M88, kFail, 0, 3, 300, 0},
    {"never finishes", NEVER, Kind::Jq40, kFail, 0, 3, 300, 0},
    {"never finishes", NEVER, Kind::EkwSkarn, kFail, 9, 0, 0, 0},
    {"never finishes", NEVER, Kind::EkwLodric, kFail, 9, 0, 0, 0},
    {"never finishes", NEVER, Kind::Ysk, kFail, 9, 0, 0, 0},
    // These two fail before the record or the quality is touched.
    {"never finishes", NEVER, Kind::Yorsk, kFail, 0xFFFF, 0, 300, 0},
    {"never finishes", NEVER, Kind::I88EC022, kFail, 0xFFFF, 0, 300, 0},
    {"invalid data", "  setting tdr-finish invalid\n", Kind::Yorsk, kFail, 0xFFFF, 0, 300, 0},
};

TEST_F(CableQualityTest, EachPhyKindMeasuresTheTableOfCables)
{
    for (const CableCase &c : kCables) {
        SCOPED_TRACE(std::string(NameOf(c.kind)) + ", " + c.name);
        _ADAPTER_NODE *node = OpenKind(c.kind, c.settings);
        u32 quality = 0xFFFF;
        _DORV_CABLE_QUALITY_RESULT result = {};
        // The M88 PHY sits on a ZV15 port, which gets no slot; the others
        // run through the table the filler gave them.
        const STATUS_CODE status = c.kind == Kind::M88 ? _DorvKzq6xM88GetCableQuality(node, &quality, &result)
                                                       : DorvGetCableQuality(node, &quality, &result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(result.Status, c.cable_status);
        EXPECT_EQ(result.Distance, c.distance);
        EXPECT_EQ(result.FaultyPairs, c.faulty);
        TearDown();
    }
}

// A PHY whose registers cannot be read (every MDIC read fails) gives no
// measurement: a failed read answers 0, which every kind took for a finished
// measurement and good pairs, so such a PHY used to pass as a good cable.
// (The Lodric and Ysk PHYs take the same road; their standby wait, ten
// thousand polls of a register that cannot be read, would keep the test
// busy for minutes.)
TEST_F(CableQualityTest, APhyThatCannotBeReadIsNoGoodCable)
{
    const struct {
        Kind kind;
        const char *function;
    } kKinds[] = {
        {Kind::M88, "01:00.2"}, {Kind::Jq40, "02:00.1"},    {Kind::EkwSkarn, "0001:00:19.0"},
        {Kind::Yorsk, "00:19.0"}, {Kind::I88EC022, "01:00.6"},
    };
    for (const auto &k : kKinds) {
        SCOPED_TRACE(NameOf(k.kind));
        _ADAPTER_NODE *node = OpenKind(k.kind, GOOD);
        zkt::sim::Faults &faults = zkt::sim::Current()->Function(k.function)->model()->injected_faults();
        constexpr u32 kMdic = 0x20;
        faults.FailRegisters(0, kMdic, kMdic, zkt::sim::Faults::Access::Read, 0xFFFFFFFFu);
        u32 quality = 0xFFFF;
        _DORV_CABLE_QUALITY_RESULT result = {};
        const STATUS_CODE status = k.kind == Kind::M88 ? _DorvKzq6xM88GetCableQuality(node, &quality, &result)
                                                       : DorvGetCableQuality(node, &quality, &result);
        EXPECT_LT(faults.RegisterFaultsLeft(0, kMdic), 0xFFFFFFFFu) << "the fault was not reached";
        EXPECT_EQ(status, kFail);
        faults.Clear(); // disarmed for the close
        TearDown();
    }
}

TEST_F(CableQualityTest, PairDistancesFollowEachKindsEncoding)
{
    _ADAPTER_NODE *node = OpenKind(Kind::Jq40, "  setting tdr-pairs short@3,open@20,good,short@175\n");
    u32 quality = 9;
    _DORV_CABLE_QUALITY_RESULT result = {};
    ASSERT_EQ(DorvGetCableQuality(node, &quality, &result), ZEL_SUCCESS);
    const u32 expected[4][2] = {{1, 3}, {2, 20}, {0, 0}, {1, 175}};
    for (u32 k = 0; k < 4; k++) {
        EXPECT_EQ(result.Pairs[k].PairStatus, expected[k][0]) << "pair " << k;
        EXPECT_EQ(result.Pairs[k].PairDistance, expected[k][1]) << "pair " << k;
    }
    EXPECT_EQ(result.FaultyPairs, 3u);
    EXPECT_EQ(result.Distance, 3u);
}

TEST_F(CableQualityTest, DistanceFormulas)
{
    // count x 0.8018 less 28.751 or 8.751, never below 0.
    const struct {
        u16 word;
        u32 m88, yorsk;
    } kCases[] = {{30, 0, 15}, {0, 0, 0}, {36, 0, 20}, {51, 12, 32}, {0x60FF, 175, 195}};
    for (const auto &c : kCases) {
        EXPECT_EQ(_DorvCableM88Metres(c.word), c.m88) << c.word;
        EXPECT_EQ(_DorvCableYorskMetres(c.word), c.yorsk) << c.word;
    }
}

TEST_F(CableQualityTest, TdrTestTextsAndStatuses)
{
    // Through the JQ40's TDR slot: the cable's status as a line.
    const struct {
        const char *settings;
        STATUS_CODE status;
        const char *text;
    } kJq40Cases[] = {
        {GOOD, 0, ""},
        {"  setting tdr-pairs good,good,open@30,good\n", kFail, " Cable is OPEN\n"},
        {"  setting tdr-pairs good,short@7,good,good\n", kFail, " Cable is SHORT\n"},
        {ERROR_OPEN, kFail, " Cable TEST ERROR\n"},
    };
    for (const auto &c : kJq40Cases) {
        SCOPED_TRACE(c.settings);
        _ADAPTER_NODE *node = OpenKind(Kind::Jq40, c.settings);
        char message[DORV_TDR_MESSAGE_BYTES];
        std::memset(message, 'x', sizeof(message));
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvTestTdr(node, message, &stop), c.status);
        EXPECT_STREQ(message, c.text);
        TearDown();
    }
}

TEST_F(CableQualityTest, Kzq60TdrTestListsFaultyPairsWithinItsBuffer)
{
    _ADAPTER_NODE *node = OpenKind(Kind::M88, "  setting tdr-pairs good,good,open@30,good\n");
    char message[DORV_TDR_MESSAGE_BYTES + 8];
    std::memset(message, 'x', sizeof(message));
    EXPECT_EQ(_DorvKZQ60TdrTest(node, message, nullptr), DORV_CABLE_NOT_FOUND);
    // Pair 2's word: open with the count of 30 m.
    const std::string full = "TDR Test located problems on pair(s):\n   Pair 2 - Open [0x404A]\n"
                             "Connection test failed to locate valid CAT-5 cable.\n";
    EXPECT_EQ(std::string(message), full.substr(0, DORV_TDR_MESSAGE_BYTES - 1));
    EXPECT_EQ(message[DORV_TDR_MESSAGE_BYTES], 'x') << "nothing written past the buffer";
    TearDown();

    // A fault on pair 0 or 1 only, with good pairs left, lets the test pass.
    node = OpenKind(Kind::M88, "  setting tdr-pairs short@9,good,good,good\n");
    EXPECT_EQ(_DorvKZQ60TdrTest(node, message, nullptr), ZEL_SUCCESS);
    EXPECT_NE(std::string(message).find("   Pair 0 - Short [0x"), std::string::npos);
    TearDown();

    // The stop word set: cancelled.
    node = OpenKind(Kind::M88, GOOD);
    _DORV_EVENT stop = 1;
    EXPECT_EQ(_DorvKZQ60TdrTest(node, message, &stop), DORV_CABLE_OPERATOR_TERMINATION);
    EXPECT_STREQ(message, "Connection test cancelled by user.\n");
    TearDown();

    // A measurement that never finishes leaves no word to judge: it fails
    // (the words are all zero, which would read as four good pairs).
    node = OpenKind(Kind::M88, NEVER);
    EXPECT_EQ(_DorvKZQ60TdrTest(node, message, nullptr), kFail);
    EXPECT_STREQ(message, " Cable TEST ERROR\n");
}

TEST_F(CableQualityTest, MissingArgumentsAnswerOne)
{
    _ADAPTER_NODE *node = OpenKind(Kind::Jq40, GOOD);
    u32 quality = 0;
    _DORV_CABLE_QUALITY_RESULT result = {};
    using Routine = STATUS_CODE (*)(_ADAPTER_NODE *, u32 *, _DORV_CABLE_QUALITY_RESULT *);
    for (Routine routine : {_DorvKzq6xM88GetCableQuality, _DorvKzq6x88EC022GetCableQuality, _DorvYorskGetCableQuality,
                            _DorvEkwSkarnGetCableQuality, _DorvEkwLodricGetCableQuality, _DorvKzq6xOdrinGetCableQuality}) {
        EXPECT_EQ(routine(nullptr, &quality, &result), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(routine(node, nullptr, &result), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(routine(node, &quality, nullptr), ZEL_INVALID_PARAMETER);
    }
    EXPECT_EQ(DorvGetCableQuality(node, &quality, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvKzq6xTdrTest(nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvKZQ60TdrTest(nullptr, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Model("02:00.1").phy().tdr().measurements(), 0u) << "no measurement was started";
}

TEST_F(CableQualityTest, CopperPhyRulePicksTheRoutines)
{
    // Rows with the same label must get the same routine (PHY type 7 the
    // fast-Ethernet one), rows with different labels different ones; "-"
    // installs nothing.
    const struct {
        u32 mac, phy;
        bool copper;
        const char *quality;
        bool kzq60_test;
    } kRows[] = {
        {61, 4, true, "odrin", false},       {40, 6, true, "odrin", false},     {7, 2, true, "m88", true},
        {8, 5, true, "m88", true},           {30, 9, true, "m88", true},        {40, 5, true, "88ec022", false},
        {50, 8, true, "yorsk", false},       {55, 9, true, "ekw", false},       {57, 10, true, "lodric", false},
        {57, 12, true, "lodric", false},     {64, 13, true, "lodric", false},   {61, 7, true, "fe", false},
        {61, 2, true, "-", false},           {68, 15, true, "m88", false},      {67, 4, true, "m88", false},
        {70, 9, true, "m88", false},         {68, 15, false, "-", false},       {7, 2, false, "-", false},
    };
    std::vector<std::pair<std::string, DorvGetCableQualitySlot>> seen;
    for (const auto &row : kRows) {
        SCOPED_TRACE(std::to_string(row.mac) + "/" + std::to_string(row.phy));
        _ADAPTER_NODE node = {};
        _DorvKzq6xInstallCableRoutines(&node, row.mac, row.phy, row.copper);
        if (std::string(row.quality) == "-") {
            EXPECT_EQ(node.TestTable.GetCableQuality, nullptr);
            EXPECT_EQ(node.TestTable.TdrTest, nullptr);
            continue;
        }
        ASSERT_NE(node.TestTable.GetCableQuality, nullptr);
        ASSERT_NE(node.TestTable.TdrTest, nullptr);
        EXPECT_EQ(node.TestTable.TdrTest == _DorvKZQ60TdrTest, row.kzq60_test);
        for (const auto &[label, slot] : seen)
            EXPECT_EQ(label == row.quality, slot == node.TestTable.GetCableQuality) << label << " vs " << row.quality;
        seen.emplace_back(row.quality, node.TestTable.GetCableQuality);
    }
}

// A measurement's start that is lost leaves the PHY with what its reset left
// (or its last run's results), and the checks read those as a finished
// measurement: zero words are good pairs. On a cable with an open and a
// short pair no run may pass, so every MDIC write each check makes is failed
// in turn: a run in which the PHY measured nothing must fail with no words,
// and a run that measured must still see a faulty pair.
TEST_F(CableQualityTest, ACheckWhoseStartIsLostDoesNotPassOnAFaultyCable)
{
    const struct {
        Kind kind;
        const char *function;
        bool (*check)(_ADAPTER_NODE *, u16 *);
    } kKinds[] = {
        {Kind::M88, "01:00.2", [](_ADAPTER_NODE *n, u16 *w) { return _DorvKZQ60PerformTdrCheck(n, w); }},
        {Kind::I88EC022, "01:00.6",
         [](_ADAPTER_NODE *n, u16 *w) {
             bool good = false;
             return _DorvI88EC022PerformTdrCheck(n, w, &good) && good;
         }},
        {Kind::Yorsk, "00:19.0",
         [](_ADAPTER_NODE *n, u16 *w) {
             bool good = false;
             return _DorvYorskPerformTdrCheck(n, w, &good) && good;
         }},
    };
    for (const auto &k : kKinds) {
        SCOPED_TRACE(NameOf(k.kind));
        _ADAPTER_NODE *node = OpenKind(k.kind, OPEN_SHORT);
        auto *model = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(k.function)->model());
        const zkt::sim::CableTdr &tdr = model->phy().tdr();
        zkt::sim::Faults &faults = model->injected_faults();
        constexpr u32 kMdic = 0x20;
        u16 words[4] = {};
        ASSERT_FALSE(k.check(node, words)) << "the faulty cable measured";
        u32 unstarted = 0;
        for (u32 skip = 0;; skip++) {
            faults.FailRegisters(0, kMdic, kMdic, zkt::sim::Faults::Access::Write, 1, skip);
            const u32 measured = tdr.measurements();
            std::memset(words, 0xFF, sizeof(words));
            const bool passed = k.check(node, words);
            const bool reached = faults.RegisterFaultsLeft(0, kMdic) == 0;
            faults.Clear();
            if (!reached)
                break;
            EXPECT_FALSE(passed) << "MDIC write " << skip << " lost: the faulty cable passed";
            if (tdr.measurements() == measured) {
                unstarted++;
                EXPECT_EQ(words[0] | words[1] | words[2] | words[3], 0) << "MDIC write " << skip << ": words kept";
            }
        }
        EXPECT_GT(unstarted, 0u) << "no lost write kept the measurement from starting";
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
