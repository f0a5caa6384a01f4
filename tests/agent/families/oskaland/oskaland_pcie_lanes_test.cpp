// The 100-gigabit adapter's PCIe lane commands behind a simulated root port:
// the transmit status from the LCB registers and the lane's SerDes with the
// presets of failed reads, the forced transmit FFE on one lane or all, the
// lane and access words of all five commands, and the eye-size scan's
// narrow-link answer, dwell words and ASPM change.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "oskaland_pcie_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

class OskalandPcieLanesTest : public OskalandRootedTest {
protected:
    void SetUp() override
    {
        OskalandRootedTest::SetUp();
        Root(4, 16, 3, 3, 8, 2);
    }
    sim::SbusChipModel &Chip() { return static_cast<sim::OzukModel *>(function_->model())->serdes().pcie(); }
    u32 Force(Words words) { return adapter_->PCIeSetTxffeForce(words); }
    boost::property_tree::ptree TxStatus(u16 lane)
    {
        std::string json;
        EXPECT_EQ(adapter_->PCIeTxGetStatus(Words{"L:" + std::to_string(lane)}, json), 0u);
        return ParseJson(json);
    }
    // The coefficients the lane's SerDes sends, as the status shows them.
    std::vector<int> Observed(u16 lane)
    {
        const auto tree = TxStatus(lane);
        return {tree.get<int>("OBSERVED-CM1"), tree.get<int>("OBSERVED-C0"), tree.get<int>("OBSERVED-C1")};
    }
    // Whether the PCIe chip saw an access to this SBus address.
    bool Touched(u32 sbus)
    {
        for (u32 access : Chip().Accesses())
            if ((access >> 8 & 0xFF) == sbus)
                return true;
        return false;
    }
};

TEST_F(OskalandPcieLanesTest, TransmitStatusKeysFromEachSource)
{
    // Partner: Gen3 FS 20 (synced), LF 8; Gen4 FS 30, LF 10 (both synced).
    Lcb(0xB9C, 1u << 31 | 10u << 24 | 1u << 23 | 30u << 16 | 8u << 8 | 1u << 7 | 20u);
    // Own: Gen3 FS 24, LF 6; Gen4 FS 40, LF 12.
    Lcb(0xBB0, 12u << 22 | 40u << 16 | 6u << 8 | 24u);
    // Lane 5's coefficients in space 1: CM1 17:12, C0 11:6, C1 5:0.
    const struct {
        u32 base, cm1, c0, c1;
    } kCoefficients[] = {{0x7C80, 1, 30, 2}, {0x7CC0, 3, 28, 4}, {0x6A00, 5, 26, 6}, {0x6A40, 7, 24, 8}};
    for (const auto &c : kCoefficients)
        Window().core().Poke(1, c.base + 4 * 5, c.cm1 << 12 | c.c0 << 6 | c.c1);
    ASSERT_EQ(Force({"L:5", "CM1:2", "C0:20", "C1:6"}), 0u);

    const auto tree = TxStatus(5);
    const std::vector<std::pair<std::string, std::string>> kExpected = {
        {"GEN3-PARTNER-LOW-FREQ", "8"},
        {"GEN3-PARTNER-FULL-SWING", "20"},
        {"GEN3-PARTNER-LOW-FREQ-LANES-SYNCED", "false"},
        {"GEN3-PARTNER-FULL-SWING-LANES-SYNCED", "true"},
        {"GEN4-PARTNER-LOW-FREQ", "10"},
        {"GEN4-PARTNER-FULL-SWING", "30"},
        {"GEN4-PARTNER-LOW-FREQ-LANES-SYNCED", "true"},
        {"GEN4-PARTNER-FULL-SWING-LANES-SYNCED", "true"},
        {"GEN3-LOW-FREQ", "6"},
        {"GEN3-FULL-SWING", "24"},
        {"GEN4-LOW-FREQ", "12"},
        {"GEN4-FULL-SWING", "40"},
        {"GEN3-NEGOTIATED-CM1", "1"},
        {"GEN3-NEGOTIATED-C0", "30"},
        {"GEN3-NEGOTIATED-C1", "2"},
        {"GEN3-PARTNER-CM1", "3"},
        {"GEN3-PARTNER-C0", "28"},
        {"GEN3-PARTNER-C1", "4"},
        {"GEN4-NEGOTIATED-CM1", "5"},
        {"GEN4-NEGOTIATED-C0", "26"},
        {"GEN4-NEGOTIATED-C1", "6"},
        {"GEN4-PARTNER-CM1", "7"},
        {"GEN4-PARTNER-C0", "24"},
        {"GEN4-PARTNER-C1", "8"},
        {"OBSERVED-CM1", "2"},
        {"OBSERVED-C0", "20"},
        {"OBSERVED-C1", "6"},
    };
    std::vector<std::string> keys;
    for (const auto &[key, value] : kExpected) {
        keys.push_back(key);
        EXPECT_EQ(tree.get<std::string>(key), value) << key;
    }
    EXPECT_EQ(TopKeys(tree), keys);
}

TEST_F(OskalandPcieLanesTest, FailedTransmitReadsShowTheirPresets)
{
    // The window sticks once the partner's word is read: every later LCB
    // read times out, the SerDes still answers.
    Lcb(0xB9C, 20u);
    ASSERT_EQ(Force({"L:0", "CM1:3", "C0:12", "C1:9"}), 0u);
    Window().SetStuckAddress(0xB9C);
    const auto tree = TxStatus(0);
    EXPECT_EQ(tree.get<std::string>("GEN3-PARTNER-FULL-SWING"), "20");
    for (const char *key : {"GEN3-LOW-FREQ", "GEN3-FULL-SWING", "GEN4-LOW-FREQ", "GEN4-FULL-SWING"})
        EXPECT_EQ(tree.get<std::string>(key), "4294967295") << key;
    for (const char *key : {"GEN3-NEGOTIATED-CM1", "GEN3-PARTNER-C0", "GEN4-NEGOTIATED-C1", "GEN4-PARTNER-C1"})
        EXPECT_EQ(tree.get<std::string>(key), "32767") << key;
    EXPECT_EQ(tree.get<int>("OBSERVED-C0"), 12);

    // A failed partner read ends the command without a result.
    std::string json;
    EXPECT_NE(adapter_->PCIeTxGetStatus(Words{"L:0"}, json), 0u);
    EXPECT_TRUE(json.empty());
}

TEST_F(OskalandPcieLanesTest, LaneAndAccessWordsOfEveryCommand)
{
    using Run = std::function<u32(Words)>;
    std::string json;
    const std::vector<std::pair<const char *, Run>> kCommands = {
        {"RX GET-STATUS", [&](Words w) { return adapter_->PCIeRxGetStatus(w, json); }},
        {"RX GET-VOM", [&](Words w) { return adapter_->PCIeRxGetVOM(w, json); }},
        {"RX GET-EYE", [&](Words w) { return adapter_->PCIeRxGetEye(w, json); }},
        {"TX GET-STATUS", [&](Words w) { return adapter_->PCIeTxGetStatus(w, json); }},
        {"TXFFE FORCE", [&](Words w) {
             w.insert(w.end(), {"CM1:1", "C0:1", "C1:1"});
             return adapter_->PCIeSetTxffeForce(w);
         }},
    };
    for (const char *bad : {"L:16", "L:-1", "L:", "L:1:2", "L:70000", "L:1A"}) {
        for (const auto &[name, run] : kCommands) {
            Chip().ClearAccesses();
            json.clear();
            EXPECT_EQ(run({bad}), 1u) << name << " " << bad;
            EXPECT_TRUE(json.empty()) << name << " " << bad;
            EXPECT_TRUE(Chip().Accesses().empty()) << name << " " << bad;
        }
    }
    for (const auto &[name, run] : kCommands)
        EXPECT_EQ(run({}), 1u) << name << ": no words";

    // Lane 15 is SerDes 31.
    Chip().ClearAccesses();
    EXPECT_EQ(kCommands[3].second({"L:15"}), 0u);
    EXPECT_TRUE(Touched(31));
    EXPECT_FALSE(Touched(29));

    // The transmit commands take "A:" words; the status takes nothing else.
    const struct {
        Words words;
        u32 tx, force;
    } kTransmit[] = {
        {{"A:HOST", "L:0"}, 0, 0},
        {{"L:0", "A:JTAG"}, kNotImplemented, kNotImplemented},
        {{"A:JTAG", "L:99"}, kNotImplemented, kNotImplemented},
        {{"L:99", "A:JTAG"}, 1, 1},
        {{"L:0", "A:X"}, 1, 1},
        {{"L:0", "A:HOST:X"}, 1, 1},
        {{"L:0", "GEN:3"}, 1, 0},
        {{"L:0", ""}, 1, 0},
        {{"A:HOST"}, 1, 1},
    };
    for (const auto &c : kTransmit) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(kCommands[3].second(c.words), c.tx);
        EXPECT_EQ(kCommands[4].second(c.words), c.force);
    }
    // The receive status skips the words it does not take.
    EXPECT_EQ(kCommands[0].second({"L:0", "GEN:3", ""}), 0u);
}

TEST_F(OskalandPcieLanesTest, ForceChecksTheCoefficientBudget)
{
    const struct {
        Words words;
        u32 status;
        std::vector<int> observed; // on lane 1 afterwards
    } kCases[] = {
        {{"L:1", "CM1:15", "C0:10", "C1:7"}, 0, {15, 10, 7}}, // sum 32
        {{"L:1", "CM1:15", "C0:10", "C1:8"}, 1, {15, 10, 7}}, // sum 33
        {{"L:1", "CM1:0", "C0:32", "C1:0"}, 1, {15, 10, 7}},
        {{"L:1", "CM1:16", "C0:0", "C1:0"}, 1, {15, 10, 7}},
        {{"L:1", "CM1:1", "C0:2"}, 1, {15, 10, 7}},
        {{"L:1", "CM1:1", "C0:-2", "C1:0"}, 1, {15, 10, 7}},
        {{"L:1", "CX:9", "CM1:1", "C0:2", "C1:3", "PHY:X"}, 0, {1, 2, 3}}, // other words ignored
        {{"L:1", "CM1:9", "C0:2", "C1:3", "CM1:4"}, 0, {4, 2, 3}},       // the later word counts
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(Force(c.words), c.status);
        EXPECT_EQ(Observed(1), c.observed);
    }
}

TEST_F(OskalandPcieLanesTest, ForceOnAllLanesStopsAtTheFirstFailure)
{
    // Lane 3 (SerDes 7) refuses every command.
    std::string error;
    ASSERT_TRUE(Chip().Configure("fail-address", "7", &error)) << error;
    for (const char *lane : {"L:2", "L:4"})
        ASSERT_EQ(Force({lane, "CM1:1", "C0:1", "C1:1"}), 0u);
    EXPECT_NE(Force({"L:ALL", "CM1:4", "C0:20", "C1:8"}), 0u);
    EXPECT_EQ(Observed(0), (std::vector<int>{4, 20, 8}));
    EXPECT_EQ(Observed(2), (std::vector<int>{4, 20, 8}));
    EXPECT_EQ(Observed(4), (std::vector<int>{1, 1, 1})) << "not reached";
}

TEST_F(OskalandPcieLanesTest, EyeSizeOnANarrowLinkAndItsDwellWords)
{
    Root(4, 16, 3, 3, 2, 2); // x2 at 8 GT/s, L1
    Lcb(0x50, 2);
    std::string json;
    ASSERT_EQ(adapter_->PCIeRxGetVOM(Words{"L:3"}, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("EYE-HEIGHT"), "NA");
    EXPECT_EQ(ParseJson(json).get<std::string>("EYE-WIDTH"), "NA");
    EXPECT_EQ(RootValue(4) & 3, 2u) << "ASPM untouched past the width";
    EXPECT_EQ(LcbValue(0x50) & 3, 2u);

    const struct {
        Words words;
        u32 status;
    } kCases[] = {
        {{"L:1", "MIN-DWELL:1E7", "MAX-DWELL:1E6"}, 1},
        {{"L:1", "MIN-DWELL:1E11"}, 1},
        {{"L:1", "MAX-DWELL:1E5"}, 1},
        {{"L:1", "MIN-DWELL:1E7", "MAX-DWELL:1E7"}, 0},
        {{"L:1", "X-RES:96"}, 0}, // no word of the size scan
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.back());
        json.clear();
        EXPECT_EQ(adapter_->PCIeRxGetVOM(c.words, json), c.status);
        if (c.status == 0) {
            const auto tree = ParseJson(json);
            EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"EYE-HEIGHT", "EYE-WIDTH"}));
            EXPECT_GT(tree.get<u32>("EYE-HEIGHT"), 0u);
        }
    }
    // The scan switched ASPM off on both ends and left it off.
    EXPECT_EQ(RootValue(4) & 3, 0u);
    EXPECT_EQ(LcbValue(0x50) & 3, 0u);
}

} // namespace
} // namespace zkt::test
