// Texts are read once and their parsed forms replayed: what a replay must
// still see (commands added, renamed or removed since the first reading, a
// text changed in place) and the bound on what is kept; the numbers kept with
// variables and words, which must give what their texts give; the variable
// lookups kept between passes; and the parsed words handed to commands.
#include <cstdlib>
#include <string>

#include "shell_test_support.h"
#include "vtcl_parser.h"

namespace {

class VtclParsedForms : public InterpreterTest {};

// The command a word named at the first pass is looked up again once the
// command table changed: a kept entry would run the renamed or freed command.
TEST_F(VtclParsedForms, ReplaysFollowCommandChanges) {
    RunCases({
        // F is renamed away and G takes its name: the second pass runs G.
        {"PROC F {} {RETURN 1}; PROC G {} {RETURN 2}; SET L {}\n"
         "FOREACH X {1 2} {LAPPEND L [F]; IF {$X == 1} {RENAME F H; RENAME G F}}; SET L",
         VTCL_OK, "1 2"},
        // F is removed after the first pass.
        {"PROC F {} {RETURN 1}; CATCH {FOREACH X {1 2} {F; RENAME F {}}} M; SET M", VTCL_OK,
         "invalid command name \"F\""},
        // The operator of a condition: "<" is renamed away and a procedure takes its name.
        {"SET L {}; FOREACH X {1 2} {IF {3 < 4} {LAPPEND L Y} ELSE {LAPPEND L N}; IF {$X == 1} {RENAME < OLD; PROC < {A B} {RETURN 0}}}; SET L",
         VTCL_OK, "Y N"},
        // The operator of a braced EXPR operand.
        {"SET L {}; FOREACH X {1 2} {LAPPEND L [EXPR {$X + 1}]; IF {$X == 1} {RENAME + PLUS; PROC + {A B} {RETURN 0}}}; SET L",
         VTCL_OK, "2 0"},
        // Only an operator that is one token is kept with it: "<$Y" is the word "<5".
        {"SET Y 5; PROC <5 {A B} {RETURN 0}; SET L {}\n"
         "FOREACH X {1 2} {IF {3 <$Y 4} {LAPPEND L Y} ELSE {LAPPEND L N}}; SET L",
         VTCL_OK, "N N"},
        // A word that named no command names the procedure defined since.
        {"SET L {}; FOREACH X {1 2} {LAPPEND L [CATCH {NEW}]; PROC NEW {} {}}; SET L", VTCL_OK, "1 0"},
    });
}

// The same storage holding another text is read anew.
TEST_F(VtclParsedForms, TextChangedInPlaceIsReadAgain) {
    std::string text = "SET A 1";
    ASSERT_EQ(vtclEval2(in, text.c_str(), 1), VTCL_OK);
    text[6] = '2';
    ASSERT_EQ(vtclEval2(in, text.c_str(), 1), VTCL_OK);
    EXPECT_EQ(Run("SET A"), "2");
}

// Commands run from a kept form still write the trace line of each call.
TEST_F(VtclParsedForms, TraceSeesEveryPassOfALoop) {
    in->trace = 1;
    testing::internal::CaptureStdout();
    Run("FOREACH X {1 2} {SET A $X}");
    in->trace = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "> 0: {SET A 1} -> {1}\n> 0: {SET A 2} -> {2}\n> 0: {FOREACH X {1 2} {SET A $X}} -> {}\n");
}

// A script that evaluates ever new texts keeps its parsed forms within the
// budget while it runs: the least recently used forms not in use make room.
TEST_F(VtclParsedForms, KeptFormsStayWithinTheirBound) {
    const std::string padding(250, 'P');
    const std::string script = "SET N 0; FOR {SET I 0} {$I < 20000} {INCR I} {EVAL \"INCR N;# $I " + padding + "\"}; SET N";
    EXPECT_EQ(Run(script), "20000");
    ASSERT_NE(in->parseCache, nullptr);
    EXPECT_LE(in->parseCache->scripts.bytes(), in->budgets.parsedScripts);
    EXPECT_GT(in->parseCache->scripts.size(), 100u);
}

// A frame's call text is written from the call's words when first asked for:
// the words must still be the call's after nested calls used the evaluator.
TEST_F(VtclParsedForms, CallTextAskedAfterNestedCalls) {
    Run("PROC R {N} {IF {$N > 0} {R [INCR N -1]}; SET N 9; INFO LEVEL 0}");
    EXPECT_EQ(Run("R 2"), "R 2");
    Run("PROC LIST2 {ARGS} {RETURN $ARGS}");
    Run("PROC Q {ARGS} {SET X [INFO LEVEL 0]; R 1; LIST2 $X [INFO LEVEL 0]}");
    EXPECT_EQ(Run("Q X {Y Z}"), "{Q X {Y Z}} {Q X {Y Z}}");
}

// INCR reads back the number it wrote unless the variable was written since.
TEST_F(VtclParsedForms, IncrementedNumbersFollowLaterWrites) {
    RunCases({
        {"SET N 5; INCR N; SET N 10; INCR N", VTCL_OK, "11"},
        {"SET A(X) 1; INCR A(X); SET A(X) 10; INCR A(X)", VTCL_OK, "11"},
        {"SET B(X) 1; INCR B(X); ARRAY SET B {X 20}; INCR B(X)", VTCL_OK, "21"},
        {"SET M 1; INCR M; FOREACH M {30} {}; INCR M", VTCL_OK, "31"},
        {"SET K 1; INCR K; SCAN 40 %D K; INCR K", VTCL_OK, "41"},
        {"SET J 1; INCR J; SET J X; INCR J", VTCL_ERR, "expected integer but got \"X\""},
    });
}

// A number read once (a literal, a variable SET or INCR wrote, a procedure
// argument) must give what its text gives: a decimal text only stands for
// its number, so hexadecimal and floating operands still choose their own
// reading, and the text itself is kept as written.
TEST_F(VtclParsedForms, NumbersReadOnceGiveWhatTheirTextsGive) {
    RunCases({
        {"SET X 007; INCR X", VTCL_OK, "8"},
        {"SET X 007; SET Y $X; SET Y", VTCL_OK, "007"},
        {"SET X 5; EXPR {$X + 1.5}", VTCL_OK, "6.500000"},
        {"SET X 0X10; INCR X", VTCL_OK, "17"},
        {"SET X 0XE; EXPR {$X + 1}", VTCL_OK, "15.000000"},
        {"SET X 10; IF {$X < 9.5} {SET R Y} ELSE {SET R N}", VTCL_OK, "N"},
        {"SET X -5; EXPR {$X * -2}", VTCL_OK, "10"},
        {"SET Z 0; EXPR {5 / $Z}", VTCL_ERR, "divide by zero"},
        {"SET Z 0; IF {5 % $Z} {SET R Y} ELSE {SET R N}", VTCL_OK, "N"},
        {"SET X 3; IF {$X & 1} {SET R ODD} ELSE {SET R EVEN}", VTCL_OK, "ODD"},
        {"SET X 12345678901234567890; CATCH {INCR X} M; SET M", VTCL_OK, "expected integer but got \"12345678901234567890\""},
        {"SET L {}; FOR {SET I 0} {$I < [LLENGTH {A B C}]} {INCR I} {LAPPEND L $I}; SET L", VTCL_OK, "0 1 2"},
        {"SET X 2; SET W $X$X; EXPR {$W + 1}", VTCL_OK, "23"},
        // Procedure arguments: repeated and global parameter names, counts.
        {"PROC P {A} {EXPR {$A / 2}}; P 7", VTCL_OK, "3"},
        {"PROC P2 {A} {EXPR {$A / 2.0}}; P2 7", VTCL_OK, "3.500000"},
        {"PROC D {A A} {RETURN $A}; D 1 2", VTCL_OK, "2"},
        {"PROC G {::GV} {RETURN 1}; G 5; SET GV", VTCL_OK, "5"},
        {"PROC W {A B} {}; W 1", VTCL_ERR, "wrong # args for 'W'"},
        {"W 1 2 3", VTCL_ERR, "wrong # args for 'W'"},
        {"SET GN 1; PROC GP {} {GLOBAL GN; INCR GN; SET GN}; GP; GP", VTCL_OK, "3"},
    });
}

// A procedure redefined by its innermost call: the outer calls of the old
// definition still run on to their end, then the new one answers.
TEST_F(VtclParsedForms, OuterCallsOutliveARedefinition) {
    Run("PROC R {N} {IF {$N > 0} {R [EXPR {$N - 1}]; RETURN \"OUT$N\"}; PROC R {N} {RETURN NEW}; RETURN IN}");
    EXPECT_EQ(Run("R 2"), "OUT2");
    EXPECT_EQ(Run("R 5"), "NEW");
    EXPECT_TRUE(in->retiredTexts.empty());
}

// A lookup kept from one pass is used again only while the frame lost no
// variable: an unset one is missing at the next pass, and a procedure's
// frame, made anew for each call, never sees its predecessor's variables.
TEST_F(VtclParsedForms, KeptLookupsFollowUnsetAndNewFrames) {
    RunCases({
        {"SET V 1; SET L {}; FOREACH K {1 2} {LAPPEND L [CATCH {SET V} M]; CATCH {UNSET V}}; SET L", VTCL_OK, "0 1"},
        {"SET U 1; UNSET U; SET U 2; INCR U", VTCL_OK, "3"},
        {"PROC F {N} {IF {$N > 0} {SET M [F [EXPR {$N - 1}]]; RETURN [EXPR {$N + $M}]}; RETURN 0}; F 4", VTCL_OK, "10"},
        {"PROC H {N} {IF {$N == 1} {SET ONLY 1}; CATCH {SET ONLY} M; RETURN $M}; H 1; H 2", VTCL_OK,
         "can't read \"ONLY\": no such variable"},
    });
}

// A procedure's frame that held only its parameters serves its next call:
// that call sees its own arguments (numbers known for them included), its
// own call text, and nothing the earlier call left; a frame whose variables
// changed is not kept.
TEST_F(VtclParsedForms, KeptFramesServeOnlyTheirOwnCall) {
    RunCases({
        {"PROC P {A B} {RETURN \"$A-$B\"}; SET L {}; FOREACH K {1 2 3} {LAPPEND L [P X$K Y$K]}; SET L", VTCL_OK,
         "X1-Y1 X2-Y2 X3-Y3"},
        // The number known for 5 (and its increment) is not kept for the text 0X10.
        {"PROC D {A} {INCR A; RETURN $A}; SET L [D 5]; LAPPEND L [D 0X10]; LAPPEND L [D 7]", VTCL_OK, "6 17 8"},
        // A parameter unset and set again stands first: the next call still
        // gives each parameter its own argument.
        {"PROC Q {A B} {IF {$A == 1} {UNSET A; SET A 9}; RETURN \"$A $B\"}; SET L {}\n"
         "FOREACH K {1 2 3} {LAPPEND L [Q $K B$K]}; SET L",
         VTCL_OK, "{9 B1} {2 B2} {3 B3}"},
        {"PROC C {A} {INFO LEVEL 0}; C 1; C 2", VTCL_OK, "C 2"},
        {"PROC G {N} {IF {$N == 2} {CATCH {SET N(1) X} M; RETURN $M}; RETURN $N}; G 1; G 2", VTCL_OK,
         "can't set \"N(1)\": variable isn't array"},
        {"PROC W {A} {RETURN $A}; CATCH {W} M; LAPPEND M [W 1]; CATCH {W 1 2} E; LAPPEND M $E", VTCL_OK,
         "wrong # args for 'W' 1 {wrong # args for 'W'}"},
    });
}

// RETURN, SET and INCR whose last word is a bracketed command take its
// result where it stands: the same values and errors as the words would give.
TEST_F(VtclParsedForms, BracketedLastWordsGiveWhatTheWordsGive) {
    RunCases({
        {"PROC R {} {RETURN [EXPR {4 * 5}]}; R", VTCL_OK, "20"},
        {"SET X [EXPR {1 + 2}]; SET A(1) [EXPR {2 * 3}]; SET Y \"$X [SET A(1)]\"", VTCL_OK, "3 6"},
        {"SET T 1; INCR T [EXPR {2 + 3}]", VTCL_OK, "6"},
        {"SET V 1; CATCH {SET V(1) [EXPR {1 + 1}]} M; SET M", VTCL_OK, "can't set \"V(1)\": variable isn't array"},
        {"CATCH {INCR NONE [SET Q 5]}", VTCL_OK, "0"},
    });
    EXPECT_EQ(Run("SET T 1; CATCH {INCR T [SET Q XYZ]} M; SET M"), Run("SET T 1; SET W XYZ; CATCH {INCR T $W} M; SET M"));
    EXPECT_EQ(Run("SET T"), "1");
}

// The storage a released array leaves is taken by the next ones: none of
// its elements shows through, and every new one is reachable.
TEST_F(VtclParsedForms, ReleasedArraysLeaveNoElements) {
    EXPECT_EQ(Run("FOREACH R {1 2 3} {CATCH {UNSET A}; FOR {SET I 0} {$I < 200} {INCR I} {SET A($I) $R$I}}\n"
                  "SET S \"[ARRAY SIZE A] [SET A(0)] [SET A(199)]\""),
              "200 30 3199");
    EXPECT_EQ(Run("UNSET A; SET A(X) 1; SET A(Y) 2; SET S \"[ARRAY SIZE A] [ARRAY NAMES A] [CATCH {SET A(17)}]\""),
              "2 X Y 1");
}

namespace {

// Returns its word, then changes it in place, as a command may.
int ChangesItsWord(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return VTCL_ERR;
    vtclSetResult(in, argv[1]);
    argv[1][0] = 'Z';
    return VTCL_OK;
}

} // namespace

// Literal words are handed as parsed only to commands that keep them: one
// that changes its words gets copies, so the next pass sees the text again.
TEST_F(VtclParsedForms, ChangedWordsLeaveTheParsedFormAlone) {
    vtclRegisterCmd(in, "CHANGE1", ChangesItsWord, nullptr);
    EXPECT_EQ(Run("SET L {}; FOREACH K {1 2 3} {LAPPEND L [CHANGE1 ABC]}; SET L"), "ABC ABC ABC");
    EXPECT_EQ(Run("SET L {}; FOREACH K {1 2} {CHANGE1 ABC; LAPPEND L [CHANGE1 ABC]}; SET L"), "ABC ABC");
}

// The shortcuts of conditions, operators and literal commands are not taken
// while tracing: every call still writes its line.
TEST_F(VtclParsedForms, TraceSeesOperatorCallsOfConditions) {
    in->trace = 1;
    testing::internal::CaptureStdout();
    Run("FOR {SET I 0} {$I < 2} {INCR I} {SET J [EXPR {$I + 1}]}");
    in->trace = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "> 0: {SET I 0} -> {0}\n"
              "> 0: {+ 0 1} -> {1}\n> 0: {EXPR {$I + 1}} -> {1}\n> 0: {SET J 1} -> {1}\n"
              "> 0: {INCR I} -> {1}\n> 0: {< 1 2} -> {1}\n"
              "> 0: {+ 1 1} -> {2}\n> 0: {EXPR {$I + 1}} -> {2}\n> 0: {SET J 2} -> {2}\n"
              "> 0: {INCR I} -> {2}\n> 0: {< 2 2} -> {0}\n"
              "> 0: {FOR {SET I 0} {$I < 2} {INCR I} {SET J [EXPR {$I + 1}]}} -> {0}\n");
}

// Each evaluation the shortcuts stand for still counts against the budget.
TEST_F(VtclParsedForms, ShortcutsCountAgainstTheBudget) {
    struct Loop {
        const char *script;
        long long evaluations;  // the script, FOR's start, and per pass body, brackets, next and test
    };
    for (const Loop &loop : {Loop{"FOR {SET I 0} {$I < 3} {INCR I} {SET J $I}", 11},
                             Loop{"FOR {SET I 0} {$I < 3} {INCR I} {SET J [EXPR {$I + 1}]}", 14}}) {
        Run(loop.script);
        for (long long budget : {loop.evaluations, loop.evaluations - 1}) {
            in->evalBudget = budget;
            EXPECT_EQ(Eval(loop.script), budget == loop.evaluations ? VTCL_OK : VTCL_ERR) << loop.script << budget;
            EXPECT_EQ(in->evalBudget, 0) << loop.script << budget;
        }
        in->evalBudget = -1;
    }
}

// Many elements: the element table grows and keeps every one reachable.
TEST_F(VtclParsedForms, ManyElementsStayReachable) {
    EXPECT_EQ(Run("FOR {SET I 0} {$I < 300} {INCR I} {SET A($I) [EXPR {$I * 3}]}\n"
                  "SET S 0; FOR {SET I 299} {$I >= 0} {INCR I -1} {INCR S [SET A($I)]}; SET R \"[ARRAY SIZE A] $S\""),
              "300 134550");
}

// The environment stands in for a missing element within one evaluation
// after other misses, and a name it gained since the last evaluation is
// found in the next.
TEST_F(VtclParsedForms, EnvironmentStandInWithinAndAcrossEvaluations) {
    setenv("~VTCLFIRST", "TILDE", 1);
    EXPECT_EQ(Run("SET E(1) X; FOREACH K {2 3} {CATCH {SET E($K)}}; SET E(~VTCLFIRST)"), "TILDE");
    EXPECT_EQ(Run("CATCH {SET E(^VTCLLATER)} M; SET M"), "can't read \"E(^VTCLLATER)\": no such variable");
    setenv("^VTCLLATER", "CARET", 1);
    EXPECT_EQ(Run("FOREACH K {4 5} {CATCH {SET E($K)}}; SET E(^VTCLLATER)"), "CARET");
    unsetenv("~VTCLFIRST");
    unsetenv("^VTCLLATER");
}

} // namespace
