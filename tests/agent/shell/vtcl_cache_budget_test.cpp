// The interpreter over a long life: every cache it keeps between commands
// stays within its budget however many distinct texts it is given, the
// caches change no result, and one deep or long line costs memory in
// proportion to its length while it runs and gives it back when it ends.
#include <algorithm>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "shell_test_support.h"
#include "vtcl_parser.h"

namespace {

// Nested commands, quoted words inside bracketed commands inside quoted
// words, as a client may send them.
std::string NestedQuotes(int depth, const std::string &inner) {
    std::string text;
    for (int i = 0; i < depth; i++) text += "\"[STRING LENGTH ";
    text += inner;
    for (int i = 0; i < depth; i++) text += "]\"";
    return text;
}

std::string Repeat(const std::string &piece, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += piece;
    return text;
}

// Every so many rounds of the assorted stream, each shape gives its worst
// case (a large array of long values, a deep quoted line, deep braces)
// instead of its short form: often enough to push every cache past its
// budget with large entries again and again, seldom enough that the
// stream's time goes to its many distinct short texts.
constexpr int kShapes = 13;
constexpr int kWorstCaseRounds = 300;

bool WorstCase(int i) { return (i / kShapes) % kWorstCaseRounds == 0; }

// The i-th text of an assorted stream: mostly short distinct lines, with
// procedures, arrays, lists, long strings, errors and deep lines among them.
std::string AssortedText(int i) {
    const std::string n = std::to_string(i);
    switch (i % kShapes) {
    case 0: return "EXPR " + n + " + 1";
    case 1: return "SET V" + std::to_string(i % 300) + " [+ " + n + " 1]";
    case 2:
        return "PROC P" + std::to_string(i % 400) + " {A B} {RETURN [EXPR {$A + $B}]}; P" + std::to_string(i % 400) +
               " " + n + " 2";
    case 3: return "PROC R {N} {IF {$N > 0} {R [INCR N -1]}; RETURN $N}; R " + std::to_string(i % 6);
    case 4: return "FOREACH X {1 2 " + n + "} {SET Y $X}; SET Y";
    case 5: return "SET L {}; FOR {SET I 0} {$I < " + std::to_string(i % 20) + "} {INCR I} {LAPPEND L $I" + n + "}; LLENGTH $L";
    case 6: return "SET S [STRING RANGE $LONG 0 " + std::to_string(i % 4000) + "]$S; STRING LENGTH $S";
    case 7: return "CATCH {NOSUCH" + n + "} M; SET M";
    case 8: return "EVAL {SET Q" + std::to_string(i % 100) + " [EXPR " + n + " * 2]}";
    case 9: return "SET W " + n + "; WHILE {$W > " + std::to_string(i - 3) + "} {INCR W -1}; SET W";
    case 10:
        if (WorstCase(i)) {
            // A large array of long values, released by the next one.
            return "FOR {SET I 0} {$I < 1000} {INCR I} {SET ARR($I) $LONG$I}; SET N [ARRAY SIZE ARR]; UNSET ARR; SET N";
        }
        return "ARRAY SET B" + std::to_string(i % 50) + " {K" + n + " " + n + "}; ARRAY SIZE B" + std::to_string(i % 50);
    case 11:
        if (WorstCase(i)) return "SET D " + NestedQuotes(300, "X" + n);
        return "SET E \"[STRING LENGTH \"[STRING TOUPPER a" + n + "]\"]\"";
    default:
        if (WorstCase(i)) return "CATCH {" + Repeat("EVAL {", 60) + "SET F " + n + Repeat("}", 60) + "}";
        return "IF {" + n + " > 5} {SET G " + n + "} ELSE {SET G 0}";
    }
}

// A text of 4096 characters in LONG.
const char kLongText[] = "SET LONG X; FOR {SET I 0} {$I < 12} {INCR I} {SET LONG $LONG$LONG}; STRING LENGTH $LONG";

class VtclCacheBudgets : public InterpreterTest {
protected:
    void ExpectWithinBudgets(const vtclInterp *interp, const std::string &after) {
        const vtclCacheBytes bytes = vtclCachedBytes(const_cast<vtclInterp *>(interp));
        const vtclCacheBudgets &budget = interp->budgets;
        EXPECT_LE(bytes.parsedScripts, budget.parsedScripts) << after;
        EXPECT_LE(bytes.parsedExpressions, budget.parsedExpressions) << after;
        EXPECT_LE(bytes.procedureFrames, budget.procedureFrames) << after;
        EXPECT_LE(bytes.freedFrames, budget.freedFrames) << after;
        EXPECT_LE(bytes.freedVariables, budget.freedVariables) << after;
        EXPECT_LE(bytes.arrayBlocks, budget.arrayBlocks) << after;
        EXPECT_LE(bytes.arrayTables, budget.arrayTables) << after;
        EXPECT_LE(bytes.wordBuffers, budget.wordBuffers) << after;
    }
};

// One interpreter fed 100,000 distinct texts keeps every cache within its
// budget, and gives each text the status and result an interpreter without
// caches gives. Budgets a fraction of the real ones make every cache drop
// entries many times over in the run; each cache keeps its own count, so
// the budgets are looked at after every text.
TEST_F(VtclCacheBudgets, DistinctTextsKeepEveryCacheWithinBudgetAndChangeNoResult) {
    constexpr int kTexts = 100000;
    vtclCacheBudgets small;
    small.parsedScripts = 64 << 10;
    small.parsedExpressions = 16 << 10;
    small.procedureFrames = 8 << 10;
    small.freedFrames = 4 << 10;
    small.freedVariables = 8 << 10;
    small.arrayBlocks = 128 << 10;
    small.arrayTables = 32 << 10;
    small.wordBuffers = 16 << 10;
    in->budgets = small;
    vtclInterp *plain = vtclCreateInterp();
    plain->budgets = vtclCacheBudgets{0, 0, 0, 0, 0, 0, 0, 0};
    size_t mostScripts = 0;
    size_t mostBlocks = 0;
    size_t mostFrames = 0;
    EXPECT_EQ(Run(kLongText), "4096");
    interp = plain;
    vtclEval2(plain, kLongText, 1);
    interp = in;
    for (int i = 0; i < kTexts; i++) {
        const std::string text = AssortedText(i);
        interp = in;
        const int status = vtclEval2(in, text, 1);
        interp = plain;
        const int plainStatus = vtclEval2(plain, text, 1);
        interp = in;
        ASSERT_EQ(status, plainStatus) << text;
        ASSERT_EQ(in->result, plain->result) << text;
        ExpectWithinBudgets(in, text);
        if (in->parseCache) mostScripts = std::max(mostScripts, in->parseCache->scripts.bytes());
        mostBlocks = std::max(mostBlocks, in->spareBlocks.size());
        mostFrames = std::max(mostFrames, in->keptFrameBytes);
        if (HasFailure()) break;
    }
    ExpectWithinBudgets(in, "the end");
    // The caches were used (and filled), not bypassed.
    EXPECT_GT(mostScripts, small.parsedScripts / 2);
    EXPECT_GT(mostFrames, small.procedureFrames / 2);
    EXPECT_GT(mostBlocks, 0u);
    // Without budgets nothing is kept.
    const vtclCacheBytes none = vtclCachedBytes(plain);
    EXPECT_EQ(none.parsedScripts + none.procedureFrames + none.freedFrames + none.freedVariables + none.arrayBlocks +
                  none.arrayTables + none.wordBuffers,
              0u);
    vtclDeleteInterp(plain);
}

// The real budgets hold too, and add up to the few megabytes they claim.
TEST_F(VtclCacheBudgets, RealBudgetsHoldAfterLargeWork) {
    const vtclCacheBudgets &b = in->budgets;
    EXPECT_LE(b.parsedScripts + b.parsedExpressions + b.procedureFrames + b.freedFrames + b.freedVariables +
                  b.arrayBlocks + b.arrayTables + b.wordBuffers,
              size_t{8} << 20);
    // Arrays far larger than the array budget, procedures by the thousand,
    // long variable values released into the pools.
    EXPECT_EQ(Run("FOR {SET K 0} {$K < 3} {INCR K} {CATCH {UNSET A}; FOR {SET I 0} {$I < 40000} {INCR I} {SET A($I) $I}}; "
                  "ARRAY SIZE A"),
              "40000");
    EXPECT_EQ(Run("UNSET A; FOR {SET I 0} {$I < 3000} {INCR I} {PROC F$I {X} {RETURN $X}; F$I $I}; F2999 7"), "7");
    EXPECT_EQ(Run(kLongText), "4096");
    EXPECT_EQ(Run("PROC G {} {SET V $::LONG$::LONG$::LONG$::LONG; STRING LENGTH $V}; G"), "16384");
    ExpectWithinBudgets(in, "large work");
    // A released array's long element values are not kept with its blocks.
    Run("FOR {SET I 0} {$I < 640} {INCR I} {SET H($I) $LONG}; UNSET H");
    EXPECT_GT(in->spareBlocks.size(), 10u);
    EXPECT_EQ(in->spareBlocks.bytes(), in->spareBlocks.size() * 64 * sizeof(vtclVarEntry));
    ExpectWithinBudgets(in, "long elements");
}

// A procedure whose kept frame went (other procedures took the budget) and
// one redefined or removed while its frame is kept still run as they should.
TEST_F(VtclCacheBudgets, ProceduresOutliveTheirKeptFrames) {
    in->budgets.procedureFrames = 2048;
    RunCases({
        {"PROC A {X} {RETURN $X}; A 1; FOR {SET I 0} {$I < 200} {INCR I} {PROC B$I {Y} {RETURN $Y}; B$I $I}; A 2", VTCL_OK,
         "2"},
        {"PROC C {X} {RETURN $X}; C 1; PROC C {X Y} {RETURN $X$Y}; C 3 4", VTCL_OK, "34"},
        {"PROC D {X} {RETURN $X}; D 1; RENAME D {}; CATCH {D 2}", VTCL_OK, "1"},
        {"APPLY {{X} {RETURN $X}} 5", VTCL_OK, "5"},
    });
    EXPECT_LE(in->keptFrameBytes, in->budgets.procedureFrames);
    EXPECT_LE(in->keptFrames.size(), 2048 / sizeof(vtclFrame));
}

// The memory a line takes while it runs (the peak of the live bytes above
// where they stood) and what it leaves behind once it ended.
struct LineCost {
    size_t peak = 0;
    size_t left = 0;
};

LineCost CostOf(vtclInterp *in, const std::string &line) {
    const size_t before = allocation_counter::LiveBytes();
    allocation_counter::ResetPeak();
    vtclEval2(in, line, 1);
    LineCost cost;
    cost.peak = allocation_counter::PeakBytes() - before;
    const size_t after = allocation_counter::LiveBytes();
    cost.left = after > before ? after - before : 0;
    return cost;
}

// Deep lines of every shape cost a few megabytes at most while they run,
// in proportion to their length (twice the depth, about twice the peak;
// they cost the square of their depth when each level kept a copy of the
// text inside it), and leave little behind: their forms are not kept.
TEST_F(VtclCacheBudgets, DeepLinesCostInProportionToTheirLength) {
    struct Shape {
        const char *name;
        std::string (*line)(int depth);
        int depth;
    };
    const Shape shapes[] = {
        {"quoted PUTS", [](int d) { return "SET A " + Repeat("\"[PUTS ", d) + "X" + Repeat("]\"", d); }, 3000},
        {"nested EVAL", [](int d) { return "CATCH {" + Repeat("[EVAL ", d) + "SET B 1" + Repeat("]", d) + "}"; }, 8000},
        {"braced EVAL", [](int d) { return "CATCH {" + Repeat("EVAL {", d) + "SET C 1" + Repeat("}", d) + "}"; }, 5000},
        {"braced IF", [](int d) { return "CATCH {" + Repeat("IF 1 {", d) + "SET E 1" + Repeat("}", d) + "}"; }, 5000},
    };
    for (const Shape &shape : shapes) {
        const std::string full = shape.line(shape.depth);
        const std::string half = shape.line(shape.depth / 2);
        ASSERT_LE(full.size(), VTCL_MAX_SCRIPT) << shape.name;
        CostOf(in, shape.line(10));  // the interpreter's own first-use storage
        Output();
        const LineCost halfCost = CostOf(in, half);
        const LineCost fullCost = CostOf(in, full);
        Output();
        EXPECT_LT(fullCost.peak, size_t{6} << 20) << shape.name << ": " << full.size() << " characters";
        EXPECT_LT(fullCost.peak, 3 * halfCost.peak + (size_t{256} << 10)) << shape.name;
        EXPECT_LT(fullCost.left, size_t{512} << 10) << shape.name;
        ExpectWithinBudgets(in, shape.name);
    }
    // The same line sent again is still answered (its form was not kept).
    EXPECT_EQ(Run("SET A " + Repeat("\"[STRING LENGTH ", 900) + "X" + Repeat("]\"", 900)), "1");
}

} // namespace
