// Texts are read once and their parsed forms replayed: what a replay must
// still see (commands added, renamed or removed since the first reading, a
// text changed in place) and the bound on what is kept; and the number INCR
// keeps with a variable, which every later write must replace.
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
// bound: past it, texts are read for the one evaluation only, and the kept
// ones are dropped once no evaluation runs.
TEST_F(VtclParsedForms, KeptFormsStayWithinTheirBound) {
    const std::string padding(250, 'P');
    const std::string script = "SET N 0; FOR {SET I 0} {$I < 20000} {INCR I} {EVAL \"INCR N;# $I " + padding + "\"}; SET N";
    EXPECT_EQ(Run(script), "20000");
    ASSERT_NE(in->parseCache, nullptr);
    EXPECT_LE(in->parseCache->characters, vtclParseCache::kMaxCharacters + 2 * VTCL_MAX_SCRIPT);
    EXPECT_EQ(Run("SET N 0; INCR N 5"), "5");
    EXPECT_LT(in->parseCache->characters, vtclParseCache::kMaxCharacters);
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

} // namespace
