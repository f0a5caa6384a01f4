// The 100-gigabit adapter's LTSSM logger commands against the simulated
// logger: trigger words written for state and manual triggers, the words
// refused before the logger is touched, the status read back, the clear
// sequence and the log's records with their durations and carried speed.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;
constexpr u32 kNotImplemented = 0xC86A0003u;
constexpr u32 kStart = 0xB08, kStop = 0xB18;

// A log record word: sub-state 3:0, main state 7:4, exit arc 13:10, count
// 30:14, 512 ns units when coarse.
u32 Record(u32 main, u32 sub, u32 arc, u32 count, bool coarse = false)
{
    return (coarse ? 1u << 31 : 0) | count << 14 | arc << 10 | main << 4 | sub;
}

class OskalandLtssmLoggerTest : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
    }
    sim::OzukLtssmLogger &Logger() { return Model(0).lcb().logger(); }
    u32 SetTrigger(Words words) { return adapter_->LTSSMLoggerSetTrigger(words); }
    std::string Status()
    {
        Words words;
        std::string json;
        EXPECT_EQ(adapter_->LTSSMLoggerGetStatus(words, json), 0u);
        return json;
    }
    u32 GetLog(Words words, std::string &json) { return adapter_->LTSSMLoggerGetLog(words, json); }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandLtssmLoggerTest, StateTriggersWriteCodesAndAnyMasks)
{
    const struct {
        Words words;
        u32 address, word;
    } kCases[] = {
        // DETECT is main state 0: only its "any" masks for sub-state and arc,
        // log and trigger enabled.
        {{"MANUAL:FALSE", "T:START", "MAIN:DETECT"}, kStart, 0xF03C0009u},
        // RECOVERY (4), REC_IDLE (3), arc 2; a skipped word and a repeated
        // main word (the later counts).
        {{"XYZ", "MAIN:UP", "MANUAL:FALSE", "T:START", "MAIN:RECOVERY", "SUB:REC_IDLE", "ARC:2"},
         kStart, 2u << 14 | 4u << 8 | 3u << 4 | 0x9u},
        // The stop trigger: enabled, UP (3) in 8:5, sub and arc masks, no log bit.
        {{"A:HOST", "T:STOP", "MANUAL:FALSE", "MAIN:UP"}, kStop, 0x1E078000u | 3u << 5 | 1u},
        // Manual start: log enabled and triggered, nothing to compare.
        {{"MANUAL:TRUE", "T:START", "MAIN:NOSUCH"}, kStart, 0x5u},
        // Manual stop: the start trigger triggered with the log off.
        {{"MANUAL:TRUE", "T:STOP"}, kStart, 0x4u},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(SetTrigger(c.words), 0u);
        EXPECT_EQ(Logger().Read(c.address), c.word);
    }
}

TEST_F(OskalandLtssmLoggerTest, RefusedWordsTouchNoTrigger)
{
    const struct {
        Words words;
        u32 status;
    } kCases[] = {
        {{"MANUAL:FALSE", "T:START", "MAIN:DETECT", "ARC:DEF"}, 1},      // arc without sub-state
        {{"MANUAL:FALSE", "T:START", "MAIN:NOSUCH"}, 1},                  // not in the dictionary
        {{"MANUAL:FALSE", "T:START", "MAIN:RECOVERY", "SUB:DET_QUIET"}, 1}, // another main state's
        {{"MANUAL:FALSE", "T:START", "MAIN:RECOVERY", "SUB:REC_IDLE", "ARC:99"}, 1},
        {{"MANUAL:FALSE", "T:START"}, 1},
        {{"MANUAL:FALSE", "T:START", "MAIN:"}, 1},
        {{"MANUAL:TRUE"}, 1},
        {{"T:START"}, 1},
        {{"MANUAL:YES", "T:START"}, 1},
        {{"MANUAL:TRUE", "T:MIDDLE"}, 1},
        {{"MANUAL:TRUE:X", "T:START"}, 1},
        {{"MANUAL:TRUE", "T:START", "A:HOST:X"}, 1},
        {{"MANUAL:TRUE", "T:START", "A:X"}, 1},
        {{"MANUAL:TRUE", "T:START", "A:JTAG"}, kNotImplemented},
        {{}, 1},
    };
    const u32 before = Logger().Read(kStart);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.words.empty() ? "no words" : c.words.back());
        EXPECT_EQ(SetTrigger(c.words), c.status);
        EXPECT_EQ(Logger().Read(kStart), before);
    }
    // The reading commands take the same access words and skip others.
    for (const auto &[word, status] : std::vector<std::pair<std::string, u32>>{
             {"A:JTAG", kNotImplemented}, {"A:HOST:X", 1}, {"A:", 1}, {"XYZ", 0}, {"", 0}}) {
        SCOPED_TRACE(word);
        std::string json;
        Words words = {word};
        EXPECT_EQ(adapter_->LTSSMLoggerGetStatus(words, json), status);
        EXPECT_EQ(json.empty(), status != 0);
        json.clear();
        EXPECT_EQ(GetLog({word}, json), status);
        EXPECT_EQ(json.empty(), status != 0);
    }
    std::string json;
    EXPECT_EQ(GetLog({"INC:SOMETIMES"}, json), 1u);
    EXPECT_EQ(GetLog({"INC:AUTO:X"}, json), 1u);
    EXPECT_TRUE(json.empty());
}

TEST_F(OskalandLtssmLoggerTest, StatusShowsBothTriggersByName)
{
    ASSERT_EQ(SetTrigger({"MANUAL:FALSE", "T:START", "MAIN:DETECT"}), 0u);
    ASSERT_EQ(SetTrigger({"MANUAL:FALSE", "T:STOP", "MAIN:RECOVERY", "SUB:REC_IDLE", "ARC:2"}), 0u);
    const auto tree = ParseJson(Status());
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{
                                 "LOG-ENABLED", "START-TRIGGER-ENABLED", "START-TRIGGERED", "START-TRIGGER-MAIN-STATE",
                                 "START-TRIGGER-SUB-STATE", "START-TRIGGER-EXIT-ARC", "STOP-TRIGGER-ENABLED",
                                 "STOP-TRIGGERED", "STOP-TRIGGER-MAIN-STATE", "STOP-TRIGGER-SUB-STATE",
                                 "STOP-TRIGGER-EXIT-ARC"}));
    EXPECT_EQ(tree.get<std::string>("LOG-ENABLED"), "true");
    EXPECT_EQ(tree.get<std::string>("START-TRIGGER-ENABLED"), "true");
    EXPECT_EQ(tree.get<std::string>("START-TRIGGERED"), "false");
    EXPECT_EQ(tree.get<std::string>("START-TRIGGER-MAIN-STATE"), "DETECT");
    EXPECT_EQ(tree.get<std::string>("START-TRIGGER-SUB-STATE"), "NONE");
    EXPECT_EQ(tree.get<std::string>("START-TRIGGER-EXIT-ARC"), "NONE");
    EXPECT_EQ(tree.get<std::string>("STOP-TRIGGER-ENABLED"), "true");
    EXPECT_EQ(tree.get<std::string>("STOP-TRIGGER-MAIN-STATE"), "RECOVERY");
    EXPECT_EQ(tree.get<std::string>("STOP-TRIGGER-SUB-STATE"), "REC_IDLE");
    EXPECT_EQ(tree.get<std::string>("STOP-TRIGGER-EXIT-ARC"), "TO_RLK_PTO");

    // The stop trigger fires on its state, which the status shows.
    Logger().Walk({Record(0, 0, 1, 1), Record(4, 3, 2, 10)});
    EXPECT_EQ(ParseJson(Status()).get<std::string>("STOP-TRIGGERED"), "true");
}

TEST_F(OskalandLtssmLoggerTest, LogRecordsCarryTheSpeedInReadingOrder)
{
    std::string json;
    ASSERT_EQ(GetLog({}, json), 0u);
    EXPECT_EQ(json, "{\r\n}") << "an empty log";

    ASSERT_EQ(SetTrigger({"MANUAL:TRUE", "T:START"}), 0u);
    // One fine unit in DET_QUIET_RST, the change to Gen4, then UP_L0 for
    // 4000 coarse units. Record 0 is the newest: the oldest (record 2) is
    // read first, at no known speed yet.
    Logger().Walk({Record(0, 0, 1, 1), Record(4, 6, 4, 4096), Record(3, 0, 0, 4000, true)});
    json.clear();
    ASSERT_EQ(GetLog({"INC:MAN"}, json), 0u);
    const auto tree = ParseJson(json);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"RECORD-2", "RECORD-1", "RECORD-0"}));
    EXPECT_EQ(Texts(tree.get_child("RECORD-2")),
              (std::vector<std::string>{"DETECT", "DET_QUIET_RST", "DEF", "1.000ns", "UNKNOWN "}));
    EXPECT_EQ(Texts(tree.get_child("RECORD-1")),
              (std::vector<std::string>{"RECOVERY", "REC_WAIT_FOR_GEN_TRANS", "G4", "8.192us", "16 GT/S"}));
    EXPECT_EQ(Texts(tree.get_child("RECORD-0")),
              (std::vector<std::string>{"UP", "UP_L0", "0", "2.048ms", "16 GT/S"}));
    EXPECT_EQ(Logger().Read(kStart) & 1u, 0u) << "reading stops the log";

    // Auto-increment: the logger hands the records out from 0 (the
    // newest), the keys still count down from 63.
    json.clear();
    ASSERT_EQ(GetLog({"INC:AUTO"}, json), 0u);
    const auto automatic = ParseJson(json);
    EXPECT_EQ(TopKeys(automatic), (std::vector<std::string>{"RECORD-63", "RECORD-62", "RECORD-61"}));
    EXPECT_EQ(Texts(automatic.get_child("RECORD-63")).at(1), "UP_L0");
    EXPECT_EQ(Texts(automatic.get_child("RECORD-61")).at(1), "DET_QUIET_RST");
}

TEST_F(OskalandLtssmLoggerTest, ClearLogEmptiesTheLogAndLeavesItOff)
{
    ASSERT_EQ(SetTrigger({"MANUAL:TRUE", "T:START"}), 0u);
    Logger().Walk({Record(0, 0, 1, 1), Record(3, 0, 0, 2)});
    ASSERT_EQ(Logger().recorded(), 2u);
    Words ignored = {"WHATEVER:1"};
    EXPECT_EQ(adapter_->LTSSMLoggerClearLog(ignored), 0u);
    EXPECT_EQ(Logger().recorded(), 0u);
    EXPECT_EQ(Logger().Read(kStart), 0x4u) << "triggered, log off";
    std::string json;
    ASSERT_EQ(GetLog({}, json), 0u);
    EXPECT_EQ(json, "{\r\n}");

    // A broken window ends the clear and the reads with its status.
    Model(0).lcb().SetStuckAddress(kStart);
    EXPECT_NE(adapter_->LTSSMLoggerClearLog(ignored), 0u);
    json.clear();
    EXPECT_NE(GetLog({}, json), 0u);
    EXPECT_TRUE(json.empty());
}

} // namespace
} // namespace zkt::test
