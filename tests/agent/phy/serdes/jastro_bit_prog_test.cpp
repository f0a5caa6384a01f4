// The Jastro test programs against the simulated firmware: instruction words
// of every program checked against an independent packer, the clearing
// writes of a start, the parsers' tables, the PRBS and pattern set-ups, the
// bit-error test's refusals, the completion check and wait on the virtual
// clock, and the result read-outs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "jastro_bit_prog.h"
#include "jastro_cpi.h"
#include "jastro_test_support.h"
#include "os_platform.h"
#include "os_process.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::sim::JastroFirmwareModel;
using zkt::test::Set;

std::map<std::string, u32> PackedWords()
{
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/jastro_words.py";
    const std::string out = zkt::test::UniqueTempPath("jastro_words");
    std::map<std::string, u32> words;
    if (zel::os::RunProgram("/usr/bin/python3", {script, out}) != 0)
        return words;
    std::ifstream lines(out);
    std::string name;
    u32 word = 0;
    while (lines >> name >> std::hex >> word)
        words[name] = word;
    std::remove(out.c_str());
    return words;
}

class JastroBitProgTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    JastroBitProgTest() { adapter_.lane = 5; }
    const std::vector<u32> &Programs() const { return adapter_.firmware.Programs(); }
    zkt::test::JastroAdapter adapter_{&clock};
    JastroCPI cpi_{&adapter_};
    JastroBitProg prog_{&adapter_, &cpi_};
};

TEST_F(JastroBitProgTest, EveryProgramWordMatchesTheIndependentPacker)
{
    const std::map<std::string, u32> packed = PackedWords();
    ASSERT_FALSE(packed.empty()) << "the packer did not run";
    EXPECT_EQ(JastroBitProg::FormInstructionForDFXTest(0x182, 0, 3, 0, 0, 0, 0), packed.at("form"));
    const std::vector<std::pair<std::vector<const char *>, std::function<u32()>>> rows = {
        {{"ber-single"}, [&] { return prog_.BERTestSingleLane(); }},
        {{"ber-all"}, [&] { return prog_.BERTestAllLanes(); }},
        {{"counter-start"}, [&] { return prog_.BERCounterStart(); }},
        {{"counter-stop"}, [&] { return prog_.BERCounterStop(); }},
        {{"counter-clear"}, [&] { return prog_.BERCounterClear(); }},
        {{"ehm"}, [&] { return prog_.EHM12(); }},
        {{"restart-an"}, [&] { return prog_.RestartAn(false); }},
        {{"tx-enable"}, [&] { return prog_.SetTxEnable(2, true); }},
        {{"rx-to-tx"}, [&] { return prog_.SetRxToTxLoopback(2, true, "ignored"); }},
        {{"tx-to-rx"}, [&] { return prog_.SetTxToRxLoopback(2, true); }},
        {{"rx-prbs23"}, [&] { return prog_.SetRxPRBSConfig("PRBS23", true); }},
        {{"tx-prbs11"}, [&] { return prog_.SetTxPRBSConfig("PRBS11", "2", true); }},
        {{"tx-square8-a", "tx-square8-b"}, [&] { return prog_.SetTxPRBSConfig("SQUARE8", "2", true); }},
        {{"ber-ext"}, [&] { return prog_.BitErrorRate("EXT", "2", "2POWER20", "1E-6", "PRBS9", "25GS", false); }},
        {{"save-link"}, [&] { return prog_.RxSaveLinkState(2); }},
        {{"restore-link"}, [&] { return prog_.RxRestoreLinkState(2); }},
        {{"tx-disable"}, [&] { return prog_.TxEnableORDisable(false); }},
    };
    for (const auto &[names, run] : rows) {
        const size_t before = Programs().size();
        EXPECT_EQ(run(), 0u) << names[0];
        std::vector<u32> expected;
        for (const char *name : names)
            expected.push_back(packed.at(name));
        EXPECT_EQ(std::vector<u32>(Programs().begin() + before, Programs().end()), expected) << names[0];
        clock.Advance(1000000000ull); // let the program finish before the next
    }
}

TEST_F(JastroBitProgTest, StartClearsTheThreeRegistersFirst)
{
    ASSERT_EQ(prog_.ExecuteDFXTest(0x12345678u), 0u);
    std::vector<std::pair<u32, u32>> writes;
    for (const auto &a : adapter_.firmware.Log())
        if (a.write)
            writes.emplace_back(a.address, a.value);
    EXPECT_EQ(writes, (std::vector<std::pair<u32, u32>>{{JastroFirmwareModel::kCommand, 0},
                                                        {JastroFirmwareModel::kSummary, 0},
                                                        {JastroFirmwareModel::kStatus, 0},
                                                        {JastroFirmwareModel::kCommand, 0x92345678u}}));
}

TEST_F(JastroBitProgTest, ParsersFollowTheirTables)
{
    using Parser = std::function<u32(const std::string &, u16 *)>;
    const Parser pattern = [&](const std::string &t, u16 *c) { return prog_.GetDFXPattern(t, c); };
    const Parser speed = [&](const std::string &t, u16 *c) { return prog_.GetSpeed(t, c); };
    const Parser symbol = [&](const std::string &t, u16 *c) { return prog_.GetSymbol(t, c); };
    const Parser type = [&](const std::string &t, u16 *c) { return prog_.GetBERTestType(t, c); };
    auto mode = [&](u16 testType) {
        return Parser([&, testType](const std::string &t, u16 *c) { return prog_.GetMode(testType, t, c); });
    };
    const struct {
        const char *what;
        Parser parse;
        std::string text;
        u32 status;
        u16 code;
    } cases[] = {
        {"pattern", pattern, "PRBS7", 0, 7},        {"pattern", pattern, "PRBS 31", 0, 3},
        {"pattern", pattern, "PRBS", 1, 0},         {"pattern", pattern, "PRBS5", 1, 0},
        {"pattern", pattern, "prbs7", 1, 0},        {"pattern", pattern, "SQUARE8", 0, 19},
        {"pattern", pattern, "SQUARE3", 1, 0},      {"pattern", pattern, "ONESXYZ", 0, 20},
        {"pattern", pattern, "ZEROS", 0, 21},       {"pattern", pattern, "", 1, 0},
        {"speed", speed, "1G-BOOST", 0, 2},         {"speed", speed, "100G", 0, 9},
        {"speed", speed, "", 1, 0},                 {"speed", speed, "10G", 1, 0},
        {"symbol", symbol, "2POWER40", 0, 10},      {"symbol", symbol, "2POWER13", 0, 2},
        {"symbol", symbol, "2POWER11", 1, 0},       {"symbol", symbol, "2POWER", 1, 0},
        {"type", type, "EXT", 0, 0x181},            {"type", type, "INT", 0, 0x190},
        {"type", type, "MANUAL", 0, 0x124},         {"type", type, "manual", 1, 0},
        {"mode 0x84", mode(0x84), "SQUARE4", 0, 0}, {"mode 0x84", mode(0x84), "SQUARE8", 0, 1},
        {"mode 0x84", mode(0x84), "SQUARE", 1, 0},  {"mode 0x181", mode(0x181), "1E-12", 0, 0},
        {"mode 0x182", mode(0x182), "1E-9", 0, 7},  {"mode 0x190", mode(0x190), "1E-3", 0, 1},
        {"mode 0x85", mode(0x85), "NONE", 0, 0},    {"mode 0x85", mode(0x85), "", 1, 0},
        {"mode 0x380", mode(0x380), "Sorted", 0, 1}, {"mode 0x380", mode(0x380), "Class", 0, 0},
        {"mode 0x111", mode(0x111), "1E-5", 1, 0},  {"mode 0x124", mode(0x124), "NONE", 1, 0},
        // Any number: one past 32 or 64 bits is another number, never wrapped
        // onto a known one (2^32 + 5 and 2^32 + 8).
        {"mode 0x181", mode(0x181), "1E-4294967296", 0, 0},
        {"mode 0x181", mode(0x181), "1E-4294967301", 0, 0},
        {"mode 0x190", mode(0x190), "1E-123456789012345678901234567890", 0, 0},
        {"mode 0x84", mode(0x84), "SQUARE4294967304", 0, 0},
        {"mode 0x84", mode(0x84), "SQUARE99999999999999999999999", 0, 0},
        {"mode 0x84", mode(0x84), "SQUARE 8", 0, 1},  {"mode 0x182", mode(0x182), "1E- 7X", 0, 5},
        {"mode 0x182", mode(0x182), "1E-", 1, 0},     {"mode 0x182", mode(0x182), "1E-X7", 1, 0},
    };
    for (const auto &c : cases) {
        u16 code = 0x5A;
        EXPECT_EQ(c.parse(c.text, &code), c.status) << c.what << " '" << c.text << "'";
        EXPECT_EQ(code, c.code) << c.what << " '" << c.text << "'";
    }
    u16 lane = 0x5A;
    EXPECT_EQ(prog_.GetTxPort("3", &lane), 0u);
    EXPECT_EQ(lane, 5u); // the adapter's lane of port 3
    EXPECT_EQ(prog_.GetTxPort("x3", &lane), 1u);
    EXPECT_EQ(prog_.GetTxPort("99999999999", &lane), 1u);
}

TEST_F(JastroBitProgTest, PrbsSetUpsStartTheirPrograms)
{
    EXPECT_EQ(prog_.SetRxPRBSConfig("SQUARE8", true), 1u); // fixed patterns are transmit-only
    EXPECT_EQ(prog_.SetRxPRBSConfig("PRBS", true), 1u);
    EXPECT_TRUE(adapter_.firmware.Log().empty());
    ASSERT_EQ(prog_.SetRxPRBSConfig("PRBS7", false), 0u);
    EXPECT_EQ(Programs().back() >> 14 & 7, 7u);
    clock.Advance(1000000000ull);

    // ONES without enable: only the PRBS program, with code 0.
    adapter_.firmware.ClearLog();
    const size_t before = Programs().size();
    ASSERT_EQ(prog_.SetTxPRBSConfig("ONES", "1", false), 0u);
    ASSERT_EQ(Programs().size(), before + 1);
    EXPECT_EQ(Programs().back(), 0x80000000u | 0x126u << 21 | 5u << 11);
    // With enable the fixed-pattern program follows with 4 in bits 2:0.
    ASSERT_EQ(prog_.SetTxPRBSConfig("ONES", "1", true), 0u);
    EXPECT_EQ(Programs().back(), 0x80000000u | 0x84u << 21 | 5u << 11 | 4u);
}

TEST_F(JastroBitProgTest, BitErrorTestRefusals)
{
    EXPECT_EQ(prog_.BitErrorRate("MANUAL", "1", "2POWER20", "NONE", "PRBS7", "1G", false), 1u);
    EXPECT_EQ(prog_.BitErrorRate("EXT", "1", "2POWER20", "NONE", "PRBS7", "2G", false), 1u);
    EXPECT_EQ(prog_.BitErrorRate("EXT", "one", "2POWER20", "NONE", "PRBS7", "1G", false), 1u);
    EXPECT_TRUE(adapter_.firmware.Programs().empty());
    adapter_.firmware.Poke(JastroFirmwareModel::kStatus, 0x40000000u);
    EXPECT_EQ(prog_.BitErrorRate("INT", "", "2POWER20", "1E-6", "PRBS7", "1G", true), 0xC86B8001u);
    EXPECT_TRUE(adapter_.firmware.Programs().empty());
    adapter_.firmware.Poke(JastroFirmwareModel::kStatus, 0xC0000000u);
    ASSERT_EQ(prog_.BitErrorRate("INT", "", "2POWER20", "1E-6", "PRBS7", "1G", true), 0u);
    EXPECT_EQ(Programs().back() >> 17 & 0xF, 5u); // internal: the transmit lane is the lane
}

// A value wider than its field would spill toward the start bit and start
// another program; such a start answers 1 before anything is written. (A
// lane past the last is no lane of the port's, answered below.)
TEST_F(JastroBitProgTest, WideFieldIsRefusedBeforeAnyWrite)
{
    // The speed code 9 of "100G" and the symbol code 10 of 2^40 in their
    // three bits.
    EXPECT_EQ(prog_.BitErrorRate("EXT", "2", "2POWER20", "1E-6", "PRBS9", "100G", false), 1u);
    EXPECT_EQ(prog_.BitErrorRate("EXT", "2", "2POWER40", "1E-6", "PRBS9", "25GS", false), 1u);
    for (const auto &access : adapter_.firmware.Log())
        EXPECT_FALSE(access.write) << std::hex << access.address;
    adapter_.lane = 7;
    EXPECT_EQ(prog_.BERCounterStart(), 0u);
}

// A port without a lane of its own (255 when no mapping was found) has no
// counter block in the DRAM (lane x 0x800 would be cut by the 16-bit DRAM
// address into another region) nor a lane group of running counters: its
// read-outs touch nothing and answer not implemented with zeros, rather
// than another region's words passed off as the port's counts.
TEST_F(JastroBitProgTest, NoLaneOfItsOwnReadsNoCounter)
{
    for (u32 lane : {8u, 255u}) {
        SCOPED_TRACE(lane);
        adapter_.lane = lane;
        adapter_.firmware.ClearLog();
        u64 first = 5, second = 5, symbols = 5, errors = 5;
        u32 ttl = 5;
        EXPECT_EQ(prog_.GetSymbolCountErrorCount(&first, &second), 0xC86A0003u);
        EXPECT_EQ(prog_.GetSymbolCountErrorCountRealTime(&symbols, &errors), 0xC86A0003u);
        EXPECT_EQ(prog_.ReadTTLFromDram(&ttl), 0xC86A0003u);
        EXPECT_EQ(first | second | symbols | errors | ttl, 0u);
        EXPECT_TRUE(adapter_.firmware.Log().empty());
    }
}

// Nor does it have a lane to name in a program word: every program on the
// port's lane (or on a port's, which this family answers with the same
// lane) answers not implemented and starts nothing, where the lane did not
// fit its field and the program was refused as a word error. A program on
// no lane still runs.
TEST_F(JastroBitProgTest, NoLaneOfItsOwnStartsNoProgramOnALane)
{
    const std::pair<const char *, std::function<u32()>> programs[] = {
        {"ber-single", [&] { return prog_.BERTestSingleLane(); }},
        {"counter-start", [&] { return prog_.BERCounterStart(); }},
        {"counter-stop", [&] { return prog_.BERCounterStop(); }},
        {"counter-clear", [&] { return prog_.BERCounterClear(); }},
        {"ehm", [&] { return prog_.EHM12(); }},
        {"restart-an", [&] { return prog_.RestartAn(true); }},
        {"tx-enable", [&] { return prog_.SetTxEnable(2, true); }},
        {"rx-to-tx", [&] { return prog_.SetRxToTxLoopback(2, true, "ignored"); }},
        {"tx-to-rx", [&] { return prog_.SetTxToRxLoopback(2, true); }},
        {"rx-prbs23", [&] { return prog_.SetRxPRBSConfig("PRBS23", true); }},
        {"tx-prbs11", [&] { return prog_.SetTxPRBSConfig("PRBS11", "2", true); }},
        {"tx-square8", [&] { return prog_.SetTxPRBSConfig("SQUARE8", "2", true); }},
        {"ber-ext", [&] { return prog_.BitErrorRate("EXT", "2", "2POWER20", "1E-6", "PRBS9", "25GS", false); }},
        {"save-link", [&] { return prog_.RxSaveLinkState(2); }},
        {"restore-link", [&] { return prog_.RxRestoreLinkState(2); }},
        {"tx-disable", [&] { return prog_.TxEnableORDisable(false); }},
    };
    for (u32 lane : {8u, 255u}) {
        adapter_.lane = lane;
        for (const auto &[name, run] : programs) {
            SCOPED_TRACE(std::string(name) + ", lane " + std::to_string(lane));
            const size_t before = Programs().size();
            EXPECT_EQ(run(), 0xC86A0003u);
            EXPECT_EQ(Programs().size(), before) << "no program started";
        }
    }
    EXPECT_EQ(prog_.SetRxPRBSConfig("PRBS5", true), 1u) << "a word error is still one";
    EXPECT_EQ(prog_.BERTestAllLanes(), 0u);
}

TEST_F(JastroBitProgTest, CompletionCheckAndWaitOnTheVirtualClock)
{
    adapter_.firmware.Poke(JastroFirmwareModel::kStatus, 0x40000000u);
    u64 start = clock.Peek();
    EXPECT_FALSE(prog_.isBitProgComplete());
    EXPECT_EQ(ElapsedMs(start), 750u);
    EXPECT_EQ(adapter_.firmware.Log().size(), 5u); // five status reads

    Set(adapter_.firmware, "program-never-completes", "1");
    start = clock.Peek();
    EXPECT_EQ(prog_.SetTxToRxLoopback(1, true), 0xC86B8008u);
    EXPECT_EQ(ElapsedMs(start), 2250u);

    // A program of 100 ms: in progress at 0 and 50 ms, done at 150 ms.
    Set(adapter_.firmware, "program-never-completes", "0");
    start = clock.Peek();
    EXPECT_EQ(prog_.SetTxToRxLoopback(1, true), 0u);
    EXPECT_EQ(ElapsedMs(start), 300u);
    // A failed program still counts as complete.
    Set(adapter_.firmware, "program-fails", "1");
    EXPECT_EQ(prog_.SetTxEnable(1, false), 0u);
}

TEST_F(JastroBitProgTest, ResultReadOuts)
{
    adapter_.firmware.Poke(JastroFirmwareModel::kSummary, 0x1FF00000u);
    bool pass = false;
    s32 margin = 0;
    ASSERT_EQ(prog_.GetEHMResult(&pass, &margin), 0u);
    EXPECT_TRUE(pass);
    EXPECT_EQ(margin, -1);
    adapter_.firmware.failing = {JastroFirmwareModel::kSummary};
    EXPECT_EQ(prog_.GetEHMResult(&pass, &margin), 1u);
    EXPECT_FALSE(pass);
    EXPECT_EQ(margin, 0);
    adapter_.firmware.failing.clear();

    // Lane 5's block: counters at 0x2800 + 0x4038 and 0x4040, TTL at 0x4060.
    adapter_.firmware.PokeDram(0x6838, 0x00000010u);
    adapter_.firmware.PokeDram(0x683C, 0x00000001u);
    adapter_.firmware.PokeDram(0x6840, 0xFFFFFFFFu);
    adapter_.firmware.PokeDram(0x6844, 0x00000002u);
    adapter_.firmware.PokeDram(0x6860, 1234u);
    u64 first = 0, second = 0;
    ASSERT_EQ(prog_.GetSymbolCountErrorCount(&first, &second), 0u);
    EXPECT_EQ(first, 0x100000010ull);
    EXPECT_EQ(second, 0x2FFFFFFFFull);
    u32 ttl = 0;
    ASSERT_EQ(prog_.ReadTTLFromDram(&ttl), 0u);
    EXPECT_EQ(ttl, 1234u);

    // Running counters of lanes 4 and up, high word first.
    adapter_.firmware.Poke(0x1126B0, 7);
    adapter_.firmware.Poke(0x1126B4, 1);
    adapter_.firmware.Poke(0x1126A4, 3);
    ASSERT_EQ(prog_.GetSymbolCountErrorCountRealTime(&first, &second), 0u);
    EXPECT_EQ(first, 0x100000007ull);
    EXPECT_EQ(second, 3u);
}

// A counter half that could not be read counts as 0 and its status comes
// back: read as success, a lost counter would pass for a clean bit-error
// test (zero errors, ratio zero).
TEST_F(JastroBitProgTest, CounterReadOutsPassOnAFailedHalf)
{
    adapter_.firmware.PokeDram(0x6838, 0x10u);
    adapter_.firmware.PokeDram(0x683C, 1u);
    const struct {
        const char *name;
        const char *muteCode; // DRAM half the firmware never answers
        u32 status;
    } dram[] = {
        {"upper halves", "0xF5", 0xC86B8001u},
        {"lower halves", "0xF4", 0xC86B8001u},
    };
    for (const auto &c : dram) {
        Set(adapter_.firmware, "cpi-mute-code", c.muteCode);
        u64 first = 5, second = 5;
        EXPECT_EQ(prog_.GetSymbolCountErrorCount(&first, &second), c.status) << c.name;
        EXPECT_EQ(first, 0u) << c.name;
        EXPECT_EQ(second, 0u) << c.name;
        u64 word = 5;
        EXPECT_EQ(prog_.Read64BitsFromDram(0x6838, 0x683C, &word), c.status) << c.name;
        EXPECT_EQ(word, 0u) << c.name;
    }
    Set(adapter_.firmware, "cpi-mute-code", "0");

    // Running counters of lane 5: a failing high or low word of either.
    adapter_.firmware.Poke(0x1126B0, 7);
    adapter_.firmware.Poke(0x1126A4, 3);
    const struct {
        u32 failing;
        u64 symbols, errors;
    } running[] = {
        {0x1126B4, 7, 3},
        {0x1126B0, 0, 3},
        {0x1126A8, 7, 3},
        {0x1126A4, 7, 0},
    };
    for (const auto &c : running) {
        adapter_.firmware.failing = {c.failing};
        u64 symbols = 5, errors = 5;
        EXPECT_EQ(prog_.GetSymbolCountErrorCountRealTime(&symbols, &errors), 1u) << std::hex << c.failing;
        EXPECT_EQ(symbols, c.symbols) << std::hex << c.failing;
        EXPECT_EQ(errors, c.errors) << std::hex << c.failing;
    }
    adapter_.firmware.failing.clear();
}

TEST_F(JastroBitProgTest, VersionsAreTheRegisterBytes)
{
    Set(adapter_.firmware, "version", "0x01020304");
    Set(adapter_.firmware, "release-date", "0x140C0A19");
    std::string date, phy, bitProg, cpi, calibrations;
    ASSERT_EQ(prog_.getVersions(date, phy, bitProg, cpi, calibrations), 0u);
    EXPECT_EQ(std::vector<std::string>({date, phy, bitProg, cpi, calibrations}),
              (std::vector<std::string>{"20-12-10-25", "1", "2", "3", "4"}));
    adapter_.firmware.failing = {JastroFirmwareModel::kReleaseDate};
    EXPECT_EQ(prog_.getVersions(date, phy, bitProg, cpi, calibrations), 1u);
    EXPECT_EQ(date, "0-0-0-0");
    EXPECT_EQ(phy, "1");
}

} // namespace
