// The LTSSM logger over an LCB register map: the dictionary as a whole
// (read independently by Python), both conversions, the trigger words in
// both directions, the log-control word's checks and the log record texts
// with the speed carried from one record to the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "ltssm_logger.h"
#include "os_process.h"
#include "pcie_gen4_dictionary.h"
#include "sim/ozuk/ozuk_ltssm_logger.h"
#include "tests/support/test_paths.h"

namespace {

// LCB space 0 as a map, with a log of every access and one address that fails.
class LoggerLcbAdapter : public CAdapter {
public:
    // Each access is logged before the failure check, so a refused one appears in the log as well.
    // The failing address leaves both the map and the caller's value alone, and an address that
    // was never written reads as 0.
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode,
                       E_REGISTER_SPACE_PCIE_LCB space) override
    {
        EXPECT_EQ(static_cast<u32>(space), 0u);
        accesses.push_back({mode == PCIE_LCB_WRITE, address});
        if (address == failing)
            return 0xC86B8013u;
        if (mode == PCIE_LCB_WRITE)
            lcb[address] = value;
        else
            value = lcb[address];
        return 0;
    }
    // Tests preset and inspect registers here directly, which adds nothing to the access log.
    std::map<u32, u32> lcb;
    // Compared as a whole sequence, so it pins the order and direction of the accesses and not
    // just their result.
    std::vector<std::pair<bool, u32>> accesses; // (write, address)
    // Zero means no failure in these tests, since the registers they use start at 0xB08.
    u32 failing = 0;
};

LTSSM_STATE StateOfCodes(s16 main, s16 sub, s16 arc)
{
    LTSSM_STATE state;
    state.mainStateValue = main;
    state.subStateValue = sub;
    state.exitArcValue = arc;
    return state;
}

LTSSM_STATE StateOfNames(const char *main, const char *sub, const char *arc)
{
    LTSSM_STATE state;
    state.mainStateName = main;
    state.subStateName = sub;
    state.exitArcName = arc;
    // Presetting 7 makes a code the conversion forgot to write visible wherever -1 or another code
    // is expected.
    state.mainStateValue = state.subStateValue = state.exitArcValue = 7;
    return state;
}

// Builds a record as the log register holds it: sub-state in bits 3..0, main state from bit 4, arc
// from bit 10, count from bit 14, and the coarse time unit in bit 31. Arguments are not masked, so
// an arc above 15 or a count above 0x1FFFF would spill into the next field. Example: (4, 0, 3,
// 1000, false) is 0x40 | 0xC00 | 0xFA0000 = 0xFA0C40.
u32 LogRecordWord(u32 main, u32 sub, u32 arc, u32 count, bool unit512)
{
    return sub | main << 4 | arc << 10 | count << 14 | (unit512 ? 1u << 31 : 0u);
}

TEST(LTSSMLoggerTest, JoinedDictionaryIsTheWholeObject)
{
    // Order matters: the first piece opens the JSON object, the last closes it, and those between
    // end in a comma.
    const std::string joined = pcie_4_detect + pcie_4_polling + pcie_4_config + pcie_4_up + pcie_4_recovery +
                               pcie_4_loopback + pcie_4_hotreset + pcie_4_disabled + pcie_4_recequal + pcie_4_upl1;
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::string path = ::testing::TempDir() + "ltssm_dictionary_" + std::to_string(::getpid()) + ".json";
    {
        // The inner scope closes the stream, and so flushes it, before Python opens the file.
        std::ofstream file(path);
        file << joined;
    }
    const std::string out = path + ".out";
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/ltssm_dictionary_check.py";
    ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", {script, path, out}), 0);
    std::ifstream answer(out);
    std::string line;
    std::getline(answer, line);
    // The first number is the joined length, the sum of the ten piece lengths in the next test
    // (2469 + 2564 + ... + 1322 = 18865). A change to the dictionary text therefore has to be
    // carried into both tests.
    EXPECT_EQ(line, "18865 0 10 105 1616 DETECT POLLING CONFIG UP RECOVERY LOOPBACK HOTRESET DISABLED RECEQUAL UPL1");
    std::remove(path.c_str());
    std::remove(out.c_str());
}

TEST(LTSSMLoggerTest, EachMainStateInItsOwnPiece)
{
    const struct {
        const std::string *piece;
        size_t length;
        const char *start;
    } pieces[] = {
        {&pcie_4_detect, 2469, "{\"0\":{\"name\":\"DETECT\","}, {&pcie_4_polling, 2564, "\"1\":{\"name\":\"POLLING\","},
        {&pcie_4_config, 2297, "\"2\":{\"name\":\"CONFIG\","}, {&pcie_4_up, 1848, "\"3\":{\"name\":\"UP\","},
        {&pcie_4_recovery, 2606, "\"4\":{\"name\":\"RECOVERY\","},
        {&pcie_4_loopback, 1946, "\"5\":{\"name\":\"LOOPBACK\","},
        {&pcie_4_hotreset, 1022, "\"6\":{\"name\":\"HOTRESET\","},
        {&pcie_4_disabled, 888, "\"7\":{\"name\":\"DISABLED\","},
        {&pcie_4_recequal, 1903, "\"8\":{\"name\":\"RECEQUAL\","}, {&pcie_4_upl1, 1322, "\"9\":{\"name\":\"UPL1\","},
    };
    for (const auto &p : pieces) {
        EXPECT_EQ(p.piece->size(), p.length) << p.start;
        // rfind with position 0 can match at the very start only, which makes this a prefix test.
        EXPECT_EQ(p.piece->rfind(p.start, 0), 0u) << p.start;
        // Only the last piece ends in the closing brace; a comma missing elsewhere would break the
        // joined text.
        EXPECT_EQ(p.piece->back(), p.piece == &pcie_4_upl1 ? '}' : ',') << p.start;
    }
}

TEST(LTSSMLoggerTest, CodesToNames)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    // Three outcomes are kept apart. A negative code gives NONE for its level and the levels
    // below, as in 4/-1/3. A main or sub-state code the dictionary lacks gives FAILED. An arc code
    // without an entry falls back to its number as text, so 12/0/4 ends in "4" although neither
    // state was found.
    const struct {
        s16 main, sub, arc;
        const char *mainName, *subName, *arcName;
    } cases[] = {
        {4, 0, 3, "RECOVERY", "REC_COMPLETE", "RLCK_G3"},
        {0, 0, 1, "DETECT", "DET_QUIET_RST", "DEF"},
        {0, 0, 13, "DETECT", "DET_QUIET_RST", "13"},
        {8, 8, 5, "RECEQUAL", "REQ_MEVA_PRELCK", "2RUN"},
        {3, 1, 5, "UP", "UP_UNDEF_1", "5"},      // a sub-state without arcs
        {3, 9, 2, "UP", "FAILED", "2"},          // an absent sub-state
        {12, 0, 4, "FAILED", "FAILED", "4"},     // no main state 12
        {10, 0, 0, "FAILED", "FAILED", "0"},
        {9, 6, 1, "UPL1", "UPL1_EXIT", "DEF"},
        {4, 3, -1, "RECOVERY", "REC_IDLE", "NONE"},
        {4, -1, 3, "RECOVERY", "NONE", "NONE"},
        {-1, 3, 3, "NONE", "NONE", "NONE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.main) + "/" + std::to_string(c.sub) + "/" + std::to_string(c.arc));
        LTSSM_STATE state = StateOfCodes(c.main, c.sub, c.arc);
        logger.LTSSMBinarytoString(state);
        EXPECT_EQ(state.mainStateName, c.mainName);
        EXPECT_EQ(state.subStateName, c.subName);
        EXPECT_EQ(state.exitArcName, c.arcName);
    }
    // Conversion works from the dictionary alone and must not touch the device.
    EXPECT_TRUE(adapter.accesses.empty());
}

TEST(LTSSMLoggerTest, NamesToCodes)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    // Lookup goes level by level and is case-sensitive; a level that is not found gets -1, and so
    // do those below it. Arcs are matched by number, so the arc name that the opposite conversion
    // produces does not convert back: TO_RLK_PTO gives -1 where "2" gives 2. The text "name",
    // itself a key in the dictionary's objects, must not pass for an arc.
    const struct {
        const char *main, *sub, *arc;
        s16 mainCode, subCode, arcCode;
    } cases[] = {
        {"RECOVERY", "REC_IDLE", "2", 4, 3, 2},
        {"RECOVERY", "REC_IDLE", "TO_RLK_PTO", 4, 3, -1}, // arcs are named by their code
        {"UPL1", "UPL1_L1P0", "15", 9, 1, 15},
        {"UP", "UP_UNDEF_15", "1", 3, 15, -1},
        {"UP", "NONE", "3", 3, -1, -1},
        {"UP", "REC_IDLE", "3", 3, -1, -1},   // a sub-state of another main state
        {"recovery", "REC_IDLE", "2", -1, -1, -1},
        {"NONE", "REC_IDLE", "2", -1, -1, -1},
        {"DISABLED", "DIS_EXIT", "1", 7, -1, -1},
        {"CONFIG", "CFG_IDLE", "NONE", 2, 5, -1},
        {"CONFIG", "CFG_IDLE", "name", 2, 5, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.main) + "/" + c.sub + "/" + c.arc);
        LTSSM_STATE state = StateOfNames(c.main, c.sub, c.arc);
        logger.LTSSMStringtoBinary(state);
        EXPECT_EQ(state.mainStateValue, c.mainCode);
        EXPECT_EQ(state.subStateValue, c.subCode);
        EXPECT_EQ(state.exitArcValue, c.arcCode);
    }
}

TEST(LTSSMLoggerTest, StartTriggerWords)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    // Any main state with its code unset: the mask alone, nothing in 11:8.
    LTSSM_STATUS any;
    any.anyMainState = true;
    // A nonzero stop word shows that setting the start trigger reads it and keeps its other bits.
    adapter.lcb[0xB18 + 8] = 0x5;
    ASSERT_EQ(logger.SetStartTrigger(any, 2), 0u);
    // Trigger index n uses start word 0xB08 + 4n and stop word 0xB18 + 4n, here 0xB10 and 0xB20.
    // The mask 0x3C00000 is bits 25..22.
    EXPECT_EQ(adapter.lcb[0xB08 + 8], 0x3C00000u);
    EXPECT_EQ(adapter.lcb[0xB18 + 8], 0x80000005u); // the stop trigger's bit 31 set, the rest kept
    EXPECT_EQ(adapter.accesses, (std::vector<std::pair<bool, u32>>{{true, 0xB10}, {false, 0xB20}, {true, 0xB20}}));

    LTSSM_STATUS full;
    full.logEnabled = full.triggered = full.triggerEnabled = true;
    full.state = StateOfCodes(4, 6, 3);
    full.anySubState = full.anyExitArc = true;
    ASSERT_EQ(logger.SetStartTrigger(full, 0), 0u);
    // The codes 6 and 3 are written even though both "any" masks are set, which is why the read
    // below can return them. The word comes to 0xF03CC46D.
    const u32 word = 1u | 4u | 8u | 6u << 4 | 4u << 8 | 3u << 14 | 0x3C0000u | 0xF0000000u;
    EXPECT_EQ(adapter.lcb[0xB08], word);

    LTSSM_STATUS read;
    ASSERT_EQ(logger.GetStartTrigger(read, 0), 0u);
    EXPECT_TRUE(read.logEnabled && read.triggered && read.triggerEnabled);
    EXPECT_TRUE(read.anySubState && read.anyExitArc);
    EXPECT_FALSE(read.anyMainState);
    EXPECT_EQ(read.state.mainStateName, "RECOVERY");
    EXPECT_EQ(read.state.subStateName, "NONE"); // any sub-state: named NONE, code kept
    EXPECT_EQ(read.state.exitArcName, "NONE");
    EXPECT_EQ(read.state.subStateValue, 6);
    EXPECT_EQ(read.state.exitArcValue, 3);

    // A single bit of a mask reads as "any".
    adapter.lcb[0xB08 + 12] = 4u << 8 | 1u << 22;
    ASSERT_EQ(logger.GetStartTrigger(read, 3), 0u);
    EXPECT_TRUE(read.anyMainState);
    EXPECT_EQ(read.state.mainStateName, "NONE");
    // The code survives in the result although the name is replaced by NONE, so a caller must look
    // at anyMainState before trusting the value.
    EXPECT_EQ(read.state.mainStateValue, 4);

    // A failure after the start word leaves it written and the stop word as it was.
    adapter.failing = 0xB18 + 4;
    adapter.lcb[0xB18 + 4] = 0;
    // The error of the failed access is handed back unchanged. Failing 0xB1C stops the call at its
    // read of the stop word, after the start word at 0xB0C went out.
    EXPECT_EQ(logger.SetStartTrigger(full, 1), 0xC86B8013u);
    EXPECT_EQ(adapter.lcb[0xB08 + 4], word);
    EXPECT_EQ(adapter.lcb[0xB18 + 4], 0u);
}

TEST(LTSSMLoggerTest, StopTriggerWords)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    LTSSM_STATUS status;
    status.triggered = status.triggerEnabled = true;
    status.state = StateOfCodes(1, 13, 2);
    status.anyMainState = true;
    ASSERT_EQ(logger.SetStopTrigger(status, 3, true), 0u);
    // The stop word is laid out differently from the start word: enable in bit 0, sub-state from
    // bit 1, main state from bit 5, arc from bit 11, and bit 29 from the last argument. Here it is
    // 0xA078103B.
    const u32 word = 1u << 31 | 1u << 29 | 1u | 13u << 1 | 1u << 5 | 2u << 11 | 0x780000u;
    EXPECT_EQ(adapter.lcb[0xB24], word);
    // One plain write, with no read before it: whatever the stop word held is replaced.
    EXPECT_EQ(adapter.accesses, (std::vector<std::pair<bool, u32>>{{true, 0xB24}}));

    adapter.lcb[0xB24] = (word & ~0x780000u) | 1u << 30 | 0x8000u; // any sub-state, bit 30
    LTSSM_STATUS read;
    // Set beforehand because the stop word carries no log-enable flag; the call has to leave this
    // field alone.
    read.logEnabled = true;
    bool bit29 = false, bit30 = false;
    ASSERT_EQ(logger.GetStopTrigger(read, 3, bit29, bit30), 0u);
    EXPECT_TRUE(bit29 && bit30 && read.triggered && read.triggerEnabled);
    EXPECT_TRUE(read.logEnabled); // left as it was
    EXPECT_TRUE(read.anySubState);
    EXPECT_FALSE(read.anyMainState || read.anyExitArc);
    EXPECT_EQ(read.state.mainStateName, "POLLING");
    EXPECT_EQ(read.state.subStateName, "NONE");
    // The arc is still looked up under the kept sub-state code 13, although that sub-state is
    // itself shown as NONE.
    EXPECT_EQ(read.state.exitArcName, "G3");
    EXPECT_EQ(read.state.subStateValue, 13);
}

// Valid are trigger indexes 0 to 3, records 0 to 63 and selectors 0 to 3. Anything else answers 1
// before the first register access, so a refused call cannot leave a half-written setup.
TEST(LTSSMLoggerTest, OutOfRangeArgumentsTouchNothing)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    LTSSM_STATUS status;
    bool a = false, b = false;
    EXPECT_EQ(logger.GetStartTrigger(status, 4), 1u);
    EXPECT_EQ(logger.GetStopTrigger(status, 4, a, b), 1u);
    EXPECT_EQ(logger.SetStartTrigger(status, 4), 1u);
    EXPECT_EQ(logger.SetStopTrigger(status, 0xFFFF, false), 1u);
    const struct {
        s16 record, selector;
    } refused[] = {{64, 0}, {5, 4}, {-1, 0}, {5, -1}};
    for (const auto &c : refused)
        EXPECT_EQ(logger.SetLog(true, c.record, c.selector), 1u) << c.record << " " << c.selector;
    EXPECT_TRUE(adapter.accesses.empty());

    ASSERT_EQ(logger.SetLog(true, 5, 2), 0u);
    // The selector sits from bit 16, the enable in bit 15 and the record in the low bits: 2 << 16
    // | 1 << 15 | 5 = 0x28005. With the enable off, 3 << 16 | 63 = 0x3003F.
    EXPECT_EQ(adapter.lcb[0xB40], 0x28005u);
    ASSERT_EQ(logger.SetLog(false, 63, 3), 0u);
    EXPECT_EQ(adapter.lcb[0xB40], 0x3003Fu);
    EXPECT_EQ(adapter.accesses, (std::vector<std::pair<bool, u32>>{{true, 0xB40}, {true, 0xB40}}));
}

TEST(LTSSMLoggerTest, LogRecordsCarryTheSpeed)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    using Texts = std::list<std::string>;
    // Each step reads one record with the speed left by the step before.
    const struct {
        // All ones marks an empty record: it yields no texts and leaves the speed as it was.
        u32 record;
        float speedIn;
        // Five texts per record: main state, sub-state, arc, duration, speed. In these cases a
        // count is worth 1 ns, or 2 ns at 16 GT/S, and 256 times that with bit 31 set. So 5000
        // coarse counts are 1.280ms at 8 GT/S and 2.560ms at 16 GT/S. A speed of 0 prints as
        // "UNKNOWN " with its trailing space.
        Texts texts;
        // A speed-change arc updates the speed before the duration is worked out:
        // REC_WAIT_FOR_GEN_TRANS with G4 enters at 8, leaves at 16, and its 1000 counts already
        // read 2.000us.
        float speedOut;
    } steps[] = {
        {0xFFFFFFFFu, 5.0f, {}, 5.0f},
        {LogRecordWord(4, 0, 3, 1000, false), 0.0f, {"RECOVERY", "REC_COMPLETE", "RLCK_G3", "1.000us", "8 GT/S"}, 8.0f},
        {LogRecordWord(3, 0, 0, 5000, true), 8.0f, {"UP", "UP_L0", "0", "1.280ms", "8 GT/S"}, 8.0f},
        {LogRecordWord(3, 0, 0, 5000, true), 16.0f, {"UP", "UP_L0", "0", "2.560ms", "16 GT/S"}, 16.0f},
        {LogRecordWord(3, 0, 0, 100, false), 0.0f, {"UP", "UP_L0", "0", "100.000ns", "UNKNOWN "}, 0.0f},
        {LogRecordWord(3, 1, 5, 1, false), 2.5f, {"UP", "UP_UNDEF_1", "5", "1.000ns", "2.5 GT/S"}, 2.5f},
        {LogRecordWord(12, 0, 4, 0, false), 5.0f, {"FAILED", "FAILED", "4", "0.000ns", "5 GT/S"}, 5.0f},
        {LogRecordWord(4, 6, 4, 1000, false), 8.0f, {"RECOVERY", "REC_WAIT_FOR_GEN_TRANS", "G4", "2.000us", "16 GT/S"}, 16.0f},
        {LogRecordWord(1, 4, 4, 1000, false), 16.0f, {"POLLING", "POL_COMP_G2_ENTRY", "RCG2", "1.000us", "5 GT/S"}, 5.0f},
        {LogRecordWord(5, 8, 1, 0x1FFFF, true), 0.0f, {"LOOPBACK", "LB_SPEED_CHANGE", "G1", "33.554ms", "2.5 GT/S"}, 2.5f},
        // A G-ending arc outside the speed-change states changes nothing.
        {LogRecordWord(3, 0, 5, 10, false), 8.0f, {"UP", "UP_L0", "G3RTRN", "10.000ns", "8 GT/S"}, 8.0f},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.record);
        adapter.lcb[0xB44] = s.record;
        // The entry already in the list shows that GetLog appends and does not clear what the
        // caller collected.
        Texts texts{"earlier"};
        float speed = s.speedIn;
        ASSERT_EQ(logger.GetLog(texts, speed), 0u);
        Texts expected{"earlier"};
        expected.insert(expected.end(), s.texts.begin(), s.texts.end());
        EXPECT_EQ(texts, expected);
        // Exact comparison is fine here, as 2.5, 5, 8 and 16 have exact float representations.
        EXPECT_EQ(speed, s.speedOut);
    }
}

TEST(LTSSMLoggerTest, GetLogStopsARunningLoggerFirst)
{
    LoggerLcbAdapter adapter;
    LTSSMLoggerOKL logger(&adapter);
    adapter.lcb[0xB08] = 0x3C0000Du;
    adapter.lcb[0xB44] = LogRecordWord(3, 0, 0, 1, false);
    std::list<std::string> texts;
    float speed = 8.0f;
    ASSERT_EQ(logger.GetLog(texts, speed), 0u);
    // Just bit 0, the log enable, is cleared; the trigger flags and masks in the same word are
    // kept.
    EXPECT_EQ(adapter.lcb[0xB08], 0x3C0000Cu);
    EXPECT_EQ(adapter.accesses, (std::vector<std::pair<bool, u32>>{{false, 0xB08}, {true, 0xB08}, {false, 0xB44}}));

    // A stopped logger is only read; a failing record read appends nothing.
    adapter.accesses.clear();
    adapter.failing = 0xB44;
    texts.clear();
    // The start word in the map is already stopped from the first call, so no write comes before
    // the failing read.
    EXPECT_EQ(logger.GetLog(texts, speed), 0xC86B8013u);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(adapter.accesses, (std::vector<std::pair<bool, u32>>{{false, 0xB08}, {false, 0xB44}}));
}

TEST(LTSSMLoggerTest, TheBaseIsNotImplemented)
{
    LoggerLcbAdapter adapter;
    LTSSMLogger base(&adapter);
    LTSSM_STATUS status;
    bool a = false, b = false;
    std::list<std::string> texts;
    float speed = 0;
    EXPECT_EQ(base.GetStartTrigger(status, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetStopTrigger(status, 0, a, b), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SetStartTrigger(status, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SetStopTrigger(status, 0, false), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SetLog(true, 0, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetLog(texts, speed), ZEL_NOT_IMPLEMENTED);
    LTSSM_STATE state = StateOfCodes(4, 0, 3);
    base.LTSSMBinarytoString(state);
    // The codes 4/0/3 would name RECOVERY in the derived logger; the base conversion leaves the
    // name at NONE.
    EXPECT_EQ(state.mainStateName, "NONE");
    EXPECT_EQ(base.GetCurrentAdapter(), &adapter);
    EXPECT_TRUE(adapter.accesses.empty());
}

// LCB space 0 routed to the simulated device's logger.
class SimulatedLoggerAdapter : public CAdapter {
public:
    // Refuses other spaces and addresses the model does not hold, so a stray access surfaces as an
    // error status in the component's answer.
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode,
                       E_REGISTER_SPACE_PCIE_LCB space) override
    {
        if (static_cast<u32>(space) != 0 || !zkt::sim::OzukLtssmLogger::Holds(address))
            return ZEL_HARDWARE_FAILURE;
        if (mode == PCIE_LCB_WRITE)
            logger.Write(address, value);
        else
            value = logger.Read(address);
        return 0;
    }
    // Public so the test can walk the state machine and count records without going through the
    // registers.
    zkt::sim::OzukLtssmLogger logger;
};

TEST(LTSSMLoggerTest, TriggeredLogOnTheSimulatedDevice)
{
    SimulatedLoggerAdapter adapter;
    LTSSMLoggerOKL component(&adapter);
    // Start at RECOVERY/REC_COMPLETE on any arc, stop at UP/UP_L0 on any arc.
    LTSSM_STATUS start;
    start.logEnabled = start.triggerEnabled = true;
    start.state = StateOfNames("RECOVERY", "REC_COMPLETE", "NONE");
    // The arc "NONE" converts to -1, so the any-arc flag set next is what makes the trigger match
    // whichever arc is taken.
    component.LTSSMStringtoBinary(start.state);
    start.anyExitArc = true;
    LTSSM_STATUS stop;
    stop.triggerEnabled = true;
    stop.state = StateOfNames("UP", "UP_L0", "NONE");
    component.LTSSMStringtoBinary(stop.state);
    stop.anyExitArc = true;
    // The stop trigger goes first so that it is in place when the start word switches logging on.
    // SetStartTrigger then changes bit 31 of the stop word and keeps the rest.
    ASSERT_EQ(component.SetStopTrigger(stop, 0, false), 0u);
    ASSERT_EQ(component.SetStartTrigger(start, 0), 0u);
    // The machine trains, changes speed in recovery, reaches L0 and goes on.
    adapter.logger.Walk({
        LogRecordWord(0, 2, 1, 50, false),   // DETECT/DET_QUIET: before the start trigger
        LogRecordWord(4, 0, 3, 1000, false), // RECOVERY/REC_COMPLETE/RLCK_G3: starts the log
        LogRecordWord(4, 3, 10, 20, false),  // RECOVERY/REC_IDLE/UPL0
        LogRecordWord(3, 0, 0, 5000, true),  // UP/UP_L0: stops the log
        LogRecordWord(3, 5, 1, 7, false),    // after the stop
    });
    // Both the record that fires the start trigger and the one that fires the stop trigger are
    // kept, with the one between them.
    EXPECT_EQ(adapter.logger.recorded(), 3u);

    LTSSM_STATUS startRead;
    ASSERT_EQ(component.GetStartTrigger(startRead, 0), 0u);
    EXPECT_TRUE(startRead.triggered && startRead.triggerEnabled);
    EXPECT_FALSE(startRead.logEnabled); // the stop trigger ended the log
    EXPECT_EQ(startRead.state.mainStateName, "RECOVERY");
    EXPECT_EQ(startRead.state.subStateName, "REC_COMPLETE");
    LTSSM_STATUS stopRead;
    // Preset to true so that the false answers below must have been written by the call.
    bool bit29 = true, bit30 = true;
    ASSERT_EQ(component.GetStopTrigger(stopRead, 0, bit29, bit30), 0u);
    EXPECT_TRUE(stopRead.triggered);
    EXPECT_EQ(stopRead.state.subStateName, "UP_L0");
    EXPECT_FALSE(bit29 || bit30);

    std::list<std::string> texts;
    float speed = 0;
    // Read as GET-LOG does, record 63 first: the logger keeps its newest
    // record at 0, so this goes oldest first and the speed carries forward.
    for (s16 record = 63; record >= 0; --record) {
        // SetLog has to come before each GetLog: it selects which record the next read of the log
        // register returns. Records 63 down to 3 are empty here and append nothing.
        ASSERT_EQ(component.SetLog(true, record, 0), 0u);
        ASSERT_EQ(component.GetLog(texts, speed), 0u);
    }
    // The starting speed of 0 never shows, because the oldest record's RLCK_G3 arc sets 8 GT/S
    // before its own text is made. The two later records inherit it, giving 5000 * 256 ns =
    // 1.280ms for the last.
    EXPECT_EQ(texts, (std::list<std::string>{"RECOVERY", "REC_COMPLETE", "RLCK_G3", "1.000us", "8 GT/S",
                                             "RECOVERY", "REC_IDLE", "UPL0", "20.000ns", "8 GT/S",
                                             "UP", "UP_L0", "0", "1.280ms", "8 GT/S"}));

    // Arming the start trigger again clears the stop trigger's fired bit; switching
    // the log on starts an empty log.
    ASSERT_EQ(component.SetStartTrigger(start, 0), 0u);
    ASSERT_EQ(component.GetStopTrigger(stopRead, 0, bit29, bit30), 0u);
    // In the plain map the same call left bit 31 set in the stop word; on the simulated device
    // writing that bit resets the fired flag.
    EXPECT_FALSE(stopRead.triggered);
    EXPECT_EQ(adapter.logger.recorded(), 0u);
    ASSERT_EQ(component.SetLog(true, 0, 0), 0u);
    texts.clear();
    ASSERT_EQ(component.GetLog(texts, speed), 0u);
    // Record 0 held the UP/UP_L0 entry a moment ago, so an empty answer confirms that the old log
    // is gone.
    EXPECT_TRUE(texts.empty());
}

} // namespace
