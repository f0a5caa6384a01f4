// Operators, EXPR, INCR, the numeric commands and the time commands: tables
// of scripts with status and result, numbers that do not read, 64-bit
// wrapping, EXPR operands that look like script text, and CLOCK TS on the
// simulated host's clock after days of uptime.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "shell_test_support.h"
#include "sim/core/simulation.h"
#include "vtcl_commands.h"

namespace {

using VtclMathTime = InterpreterTest;

// The text with every digit replaced by 9, to compare against a shape.
std::string Shape(std::string text) {
    for (char &c : text) {
        if (c >= '0' && c <= '9') c = '9';
    }
    return text;
}

bool AllDigits(const std::string &text) { return !text.empty() && Shape(text) == std::string(text.size(), '9'); }

int timed_runs = 0;
int CountTimedRuns(vtclInterp *interp, int, char **, void *) {
    timed_runs++;
    return vtclSetResult(interp, "1");
}

TEST_F(VtclMathTime, OperatorsInIntegerAndFloatingMode) {
    RunCases({
        {"+ 1", 0, ""},
        {"- 10 1 2", 0, "7"},
        {"* 2 3 4", 0, "24"},
        {"+ FF 1", 0, "256"},
        {"+ 0X10 1", 0, "17"},
        {"+ 0XFE 1", 0, "255.000000"},
        {"+ 1.5 FE", 0, "255.500000"},
        {"- 1.5 3", 0, "-1.500000"},
        {"/ 7 2", 0, "3"},
        {"/ -7 2", 0, "-3"},
        {"/ 7.0 2", 0, "3.500000"},
        {"/ 7 0", 1, "divide by zero"},
        {"/ 8 2 2", 1, "divide by zero"},
        {"% 7 3", 0, "1"},
        {"% -7 3", 0, "-1"},
        // The integer remainder by 0 or over three operands is 0, not an error.
        {"% 7 0", 0, "0"},
        {"% 7 3 2", 0, "0"},
        {"% -7 0", 0, "0"},
        {"% 7.5 2", 0, "1.500000"},
        {"% 7.5 0", 1, "divide by zero"},
        {"** 2 10", 0, "1024"},
        {"** 2 -1", 0, "1"},
        {"** 2.0 2.5", 0, "8.000000"},
        {"** 2 64", 0, "0"},
        {"== 5 5", 0, "1"},
        {"!= 5 5", 0, "0"},
        {">= 0X10 16", 0, "1"},
        {"<= 1.0 2", 0, "1.000000"},
        {"> 2 1 0", 1, "wrong # args for '>'"},
        {"&& 1 2 3", 0, "1"},
        {"&& 1 0 3", 0, "0"},
        {"|| 0 0 1", 0, "1"},
        {"|| 0.0 0", 0, "0.000000"},
        {"! 0 X", 0, "1"},
        {"! 5 0", 0, "0"},
        {"! 0.0 0", 0, "1.000000"},
        {"& 0XFE 0XFF", 0, "254"},
        {"| 1 2", 0, "3"},
        {"<< 1 4", 0, "16"},
        {">> -16 2", 0, "-4"},
        {"& 1.5 1", 1, "expected integer but got \"1.5\""},
        {"+ 9223372036854775807 1", 0, "-9223372036854775808"},
        {"* 4294967296 4294967296", 0, "0"},
        {"% -9223372036854775808 -1", 0, "0"},
        {"+ 12XYZ 1", 1, "expected integer but got \"12XYZ\""},
        {"+ 1 12XYZ 1", 1, "expected integer but got \"12XYZ\""},
        {"+ 1.5 X", 1, "expected floating-point number but got \"X\""},
        {"== ABC ABD", 0, "0"},
        {"== ABC DEF", 0, "0.000000"},  // the E of DEF chooses floating mode
        {"== NO NO", 1, "expected integer but got \"NO\""},
    });
}

TEST_F(VtclMathTime, ExprRearrangesWithoutEvaluatingAgain) {
    vtclRegisterCmd(in, "BOOM", CountTimedRuns, nullptr);
    timed_runs = 0;
    Run("SET A 5; SET B 7");
    RunCases({
        {"EXPR 1 + 2 + 3", 0, "6"},
        {"EXPR 1 + 2 * 3", 1, "need equal operators"},
        {"EXPR 5", 0, "5"},
        {"EXPR", 1, "wrong # args: should be \"expr int1 op int2 ...\""},
        {"EXPR 1 +", 1, "wrong # args: should be \"expr int1 op int2 ...\""},
        {"EXPR {2 * 4}", 0, "8"},
        {"EXPR {$A + $B}", 0, "12"},
        {"EXPR {${A} < 6}", 0, "1"},
        {"EXPR {$NOPE + 1}", 1, "can't read \"NOPE\": no such variable"},
        {"EXPR $A + $B", 0, "12"},
        {"EXPR {[BOOM] + 1}", 1, "expected integer but got \"[BOOM]\""},
        {"EXPR {1 + 2; + BOOM}", 1, "expected integer but got \"2;\""},
        {"EXPR 1 NOSUCH 2", 1, "invalid command name \"NOSUCH\""},
        {"EXPR {{1 + 2}}", 0, "1 + 2"},
    });
    EXPECT_EQ(timed_runs, 0);
    EXPECT_EQ(Output(), "Error: NOSUCH is an invalid command!\r\n");
}

TEST_F(VtclMathTime, IncrNumbersAndFormats) {
    Run("SET H 0x10; SET D 5; SET F 1.5");
    RunCases({
        {"INCR H", 0, "17"},
        {"INCR D -10", 0, "-5"},
        {"INCR D FF", 0, "250"},
        {"INCR F", 1, "expected integer but got \"1.5\""},
        {"INCR D 1.5", 1, "expected integer but got \"1.5\""},
        {"INCR MISSING", 0, "0"},
        {"ABS -5", 0, "5"},
        {"ABS 0X10", 0, "16"},
        {"ABS -9223372036854775808", 0, "-9223372036854775808"},
        {"ABS 1.5", 1, "expected integer but got \"1.5\""},
        {"ABS", 1, "wrong # args: should be \"abs int\""},
        {"HEX 255", 0, "0xff"},
        {"HEX FF", 0, "0xff"},
        {"HEX -1", 0, "0xffffffff"},
        {"HEX 12ABC", 0, "0x12abc"},
        {"EXP 0", 0, "1.000000"},
        {"FLOOR -1.5", 0, "-2.000000"},
        {"LOG10 1000", 0, "3.000000"},
        {"LOG10", 0, "0.000000"},
        {"FLOOR X", 1, "expected floating-point number but got \"X\""},
        {"FMOD 7 2", 0, "1.000000"},
        {"POW 2 10", 0, "1024.000000"},
        {"POW 0 0", 0, "1.000000"},
        {"POW 2", 0, "0.000000"},
        {"SCAN A %C", 0, "65"},
        {"SCAN 17 %O", 0, "15"},
        {"SCAN FF %X", 0, "255"},
        {"SCAN -12 %D", 0, "-12"},
        // The number is read up to its first other character; a text that
        // does not begin with one, or a number past 32 bits, does not read.
        {"SCAN 12XYZ %D", 0, "12"},
        {"SCAN 178 %O", 0, "15"},
        {"SCAN FFZ %X", 0, "255"},
        {"SCAN XYZ %D", 1, "bad format %D"},
        {"SCAN 99999999999 %D", 1, "bad format %D"},
        {"SCAN 17 %Q", 1, "bad format %Q"},
        {"SCAN 17 D", 1, "bad format D"},
        {"SCAN 42 %D V", 0, "1"},
        {"FORMAT %S%S%N X", 0, ""},
        // FORMAT does nothing, the result included.
        {"SET Y 7; FORMAT %S X", 0, "7"},
        {"RAND 1", 0, "0"},
        {"RAND X", 1, "expected integer but got \"X\""},
    });
    EXPECT_EQ(Var("MISSING"), "<missing>");
    EXPECT_EQ(Var("V"), "42");
    for (int i = 0; i < 50; i++) {
        int value = std::atoi(Run("RAND 6").c_str());
        EXPECT_TRUE(value >= 0 && value < 6) << value;
    }
}

TEST_F(VtclMathTime, ClockCommands) {
    const char *savedTz = std::getenv("TZ");
    std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    RunCases({
        {"CLOCK FORMAT 0", 0, "Thu Jan 01 00:00:00 1970"},
        {"CLOCK FORMAT 86400 -FORMAT %Y-%m-%d", 0, "1970-01-02"},
        {"CLOCK FORMAT 0X10 -FORMAT %S", 0, "16"},
        {"CLOCK FORMAT", 1, "usage: clock format $t ?-format $fmt?"},
        {"CLOCK FORMAT 0 -FORMAT", 1, "usage: clock format $t ?-format $fmt?"},
        {"CLOCK FORMAT 0 -OTHER %Y", 1, "usage: clock format $t ?-format $fmt?"},
        {"CLOCK FORMAT 1.5", 1, "expected integer but got \"1.5\""},
        {"CLOCK SECONDS X", 1, "wrong # args: should be \"clock seconds\""},
        {"CLOCK", 1, "wrong # args: should be \"clock clicks|format|seconds ?arg..?\""},
        {"CLOCK WEEKS", 1, "usage: clock clicks|format|seconds .."},
    });
    if (savedTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    const long long before = static_cast<long long>(std::time(nullptr));
    const long long seconds = std::atoll(Run("CLOCK SECONDS").c_str());
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, before + 5);
    EXPECT_EQ(Shape(Run("CLOCK DATE")), "99/99/99");
    EXPECT_EQ(Shape(Run("CLOCK TIME")), "99:99:99");
    EXPECT_TRUE(AllDigits(Run("CLOCK CLICKS")));
    EXPECT_EQ(Run("SET ::CLOCKS_PER_SEC"), "1000000");
}

TEST_F(VtclMathTime, ClockTsKeepsCountingAfterDaysOfUptime) {
    zkt::sim::Simulation &simulation = zkt::sim::Install();
    const unsigned long long first = std::stoull(Run("CLOCK TS"));
    const unsigned long long fiveDays = 5ull * 24 * 3600 * 1000000000ull;
    simulation.clock.Advance(fiveDays);
    const unsigned long long later = std::stoull(Run("CLOCK TS"));
    // Counted in 64 bits the product time stamp x 1000000 would have wrapped long before.
    EXPECT_NEAR(static_cast<double>(later - first), static_cast<double>(fiveDays), fiveDays * 1e-4);
    Run("TIMESTAMP");
    for (const char *name : {"TIMESTAMP", "TIMESTAMPPERMS"}) {
        std::string value = Var(name);
        size_t dot = value.find('.');
        ASSERT_NE(dot, std::string::npos) << value;
        EXPECT_TRUE(AllDigits(value.substr(0, dot)) && AllDigits(value.substr(dot + 1))) << value;
        EXPECT_EQ(value.size() - dot - 1, 6u) << value;
    }
    zkt::sim::Uninstall();
}

TEST_F(VtclMathTime, TimeRunsTheScriptCountTimes) {
    Run("SET N 0");
    EXPECT_EQ(Run("TIME {INCR N} 0"), "0 clicks per iteration");
    EXPECT_EQ(Var("N"), "0");
    std::string timed = Run("TIME {INCR N} 3");
    ASSERT_NE(timed.find(' '), std::string::npos);
    EXPECT_TRUE(AllDigits(timed.substr(0, timed.find(' ')))) << timed;
    EXPECT_EQ(timed.substr(timed.find(' ')), " clicks per iteration");
    EXPECT_EQ(Var("N"), "3");
    Run("TIME {INCR N}");
    EXPECT_EQ(Var("N"), "4");
    EXPECT_EQ(Run("TIME {INCR N; ERROR STOP} 5", VTCL_ERR), "STOP");
    EXPECT_EQ(Var("N"), "5");
    EXPECT_EQ(Run("TIME {INCR N} X", VTCL_ERR), "expected integer but got \"X\"");
    EXPECT_EQ(Run("TIME", VTCL_ERR), "wrong # args: should be \"time command ?count?\"");
}

} // namespace
