// Variables, arrays, procedures and control flow, with the operator, list and
// output commands they lean on.
#include <cstdlib>
#include <string>

#include "shell_test_support.h"

namespace {

int boomCalls = 0;
int Boom(vtclInterp *, int, char **, void *) {
    boomCalls++;
    return VTCL_OK;
}

u8 printSeen = 0;
int SeePrintOutput(vtclInterp *, int, char **, void *) {
    printSeen = printOutput;
    return VTCL_OK;
}

using VtclControl = InterpreterTest;

TEST_F(VtclControl, ForRunsItsBodyBeforeTheFirstTest) {
    Run("SET N 0; FOR {SET I 10} {$I < 3} {INCR I} {INCR N}");
    EXPECT_EQ(Var("N"), "1");
    EXPECT_EQ(Var("I"), "11");
    Run("SET N 0; FOR {SET I 0} {$I < 5} {INCR I} {INCR N}");
    EXPECT_EQ(Var("N"), "5");
    EXPECT_EQ(in->result, "0");  // the last condition result
}

TEST_F(VtclControl, BreakAndContinueEndOnlyTheirLoop) {
    Run("SET OUT {}\n"
        "FOREACH X {1 2 3} {IF {$X == 2} {BREAK}; LAPPEND OUT F$X}\n"
        "FOR {SET I 0} {$I < 4} {INCR I} {IF {$I == 1} {CONTINUE}; IF {$I == 3} {BREAK}; LAPPEND OUT R$I}\n"
        "SET J 0; WHILE {$J < 5} {INCR J; IF {$J == 2} {CONTINUE}; IF {$J == 4} {BREAK}; LAPPEND OUT W$J}\n"
        "LAPPEND OUT END");
    EXPECT_EQ(Var("OUT"), "F1 R0 R2 W1 W3 END");
}

TEST_F(VtclControl, ReturnInsideLoopBodies) {
    Run("PROC PF {} {FOR {SET I 0} {$I < 3} {INCR I} {RETURN EARLY}; RETURN LATE}");
    EXPECT_EQ(Run("PF"), "LATE");
    Run("PROC PE {} {FOREACH X {A B} {RETURN EARLY}; RETURN LATE}");
    EXPECT_EQ(Run("PE"), "LATE");
    Run("PROC PW {} {WHILE {1 == 1} {RETURN EARLY}; RETURN LATE}");
    EXPECT_EQ(Run("PW"), "EARLY");
}

TEST_F(VtclControl, ProcedureArguments) {
    Run("PROC P {A ARGS} {RETURN \"$A|$ARGS\"}");
    EXPECT_EQ(Run("P 1"), "1|");
    EXPECT_EQ(Run("P 1 2 {3 4}"), "1|2 {3 4}");
    EXPECT_EQ(Run("P", VTCL_ERR), "wrong # args for 'P'");
    Run("PROC Q {A B} {RETURN $B}");
    EXPECT_EQ(Run("Q 1", VTCL_ERR), "wrong # args for 'Q'");
    EXPECT_EQ(Run("Q 1 2 3", VTCL_ERR), "wrong # args for 'Q'");
    EXPECT_EQ(Run("APPLY {{X Y} {+ $X $Y}} 2 3"), "5");
    // A proc defined in one evaluation is called in the next; RETURN makes status 0.
    Run("PROC SQUARE {N} {RETURN [* $N $N]}");
    EXPECT_EQ(Run("SQUARE 7"), "49");
}

TEST_F(VtclControl, NestingLimitRestoresLevelAndFrame) {
    Run("PROC DEEP {N} {IF {$N > 0} {DEEP [- $N 1]} ELSE {RETURN BOTTOM}}");
    EXPECT_EQ(Run("DEEP 160"), "BOTTOM");  // 161 calls in progress at the bottom
    vtclFrame *frame = in->callframe;
    EXPECT_EQ(Run("DEEP 161", VTCL_ERR), "too many nested evaluations (infinite loop?)");
    EXPECT_EQ(in->level, 0);
    EXPECT_EQ(in->callframe, frame);
    EXPECT_EQ(in->callframe, in->globalFrame);
    Run("PROC FOREVER {} {FOREVER}");
    EXPECT_EQ(Run("FOREVER", VTCL_ERR), "too many nested evaluations (infinite loop?)");
    EXPECT_EQ(in->level, 0);
    EXPECT_EQ(Run("SET AFTER OK"), "OK");
}

TEST_F(VtclControl, PrintOutputIsClearedInsideProceduresAndRestored) {
    vtclRegisterCmd(in, "SEEPRINT", SeePrintOutput, nullptr);
    Run("PROC INNER {} {}; PROC OUTER {} {INNER; SEEPRINT}");
    printSeen = 9;
    Run("OUTER");
    EXPECT_EQ(printSeen, 1);  // prints again after the inner procedure returned
    Run("PROC ONLY {} {SEEPRINT}");
    Run("ONLY");
    EXPECT_EQ(printSeen, 0);
    EXPECT_EQ(printOutput, 1);
}

TEST_F(VtclControl, GlobalAndVariable) {
    Run("GLOBAL G");  // nothing at top level
    EXPECT_EQ(Var("G"), "<missing>");
    Run("SET G 1; PROC P {} {GLOBAL G; SET G 2; SET G(X) 3}");
    Run("SET G 1");
    EXPECT_EQ(Run("PROC P2 {} {SET L 1; GLOBAL L}; P2", VTCL_ERR), "variable \"L\" already exists");
    Run("PROC P3 {} {GLOBAL G; SET G 7}; P3");
    EXPECT_EQ(Var("G"), "7");
    Run("PROC P4 {} {VARIABLE V1 10 V2; SET V2 20}; P4");
    EXPECT_EQ(Var("V1"), "10");
    EXPECT_EQ(Var("V2"), "20");
    // An element set through a GLOBAL declaration lands in the global array.
    Run("PROC P5 {} {GLOBAL ARR; SET ARR(K) V}; P5");
    EXPECT_EQ(Run("SET ARR(K)"), "V");
    EXPECT_EQ(Run("PROC P6 {} {GLOBAL NOVALUE; SET NOVALUE}; P6", VTCL_ERR), "no value of 'NOVALUE'\n");
}

TEST_F(VtclControl, UnsetAndSetErrors) {
    Run("SET A 1; UNSET A");
    EXPECT_EQ(Run("SET A", VTCL_ERR), "can't read \"A\": no such variable");
    Run("UNSET NEVER");
    // Setting an element of a plain variable is refused instead of dropped.
    EXPECT_EQ(Run("SET S 5; SET S(X) 1", VTCL_ERR), "can't set \"S(X)\": variable isn't array");
    EXPECT_EQ(Run("SET T(X 1", VTCL_ERR), "can't set \"T(X\": missing close parenthesis");
}

TEST_F(VtclControl, ArraysAndTheirHandles) {
    Run("SET A(X) 1; SET A(Y) 2; SET A(Z) 3");
    EXPECT_EQ(Run("ARRAY SIZE A"), "3");
    EXPECT_EQ(Run("ARRAY EXISTS A"), "1");
    EXPECT_EQ(Run("LLENGTH [ARRAY NAMES A]"), "3");
    EXPECT_EQ(Run("ARRAY NAMES A X"), "X");
    EXPECT_EQ(Run("ARRAY GET A Y"), "Y 2");
    EXPECT_EQ(Run("ARRAY STATISTICS A"),
              "3 entries in table, 3 buckets\nnumber of buckets with 0 entries: 13\n"
              "number of buckets with 1 entries: 3\nnumber of buckets with 2 entries: 0\n"
              "number of buckets with 3 entries: 0\nnumber of buckets with 4 entries: 0\n"
              "number of buckets with 5 entries: 0\nnumber of buckets with 6 entries: 0\n"
              "number of buckets with 7 entries: 0\nnumber of buckets with 8 entries: 0\n"
              "number of buckets with 9 entries: 0\nnumber of buckets with 10 entries: 0");
    Run("ARRAY SET A {Y 20 W 4}");
    EXPECT_EQ(Run("SET A(Y)"), "20");
    EXPECT_EQ(Run("ARRAY SET A {ODD}", VTCL_ERR), "list must have even number of elements");
    EXPECT_EQ(Run("ARRAY SIZE NOSUCH"), "");
    EXPECT_EQ(Run("SET P 5; ARRAY SIZE P", VTCL_ERR), "expected pointer but got \"5\"");
    EXPECT_EQ(Run("ARRAY FOO A", VTCL_ERR), "bad subcommand FOO, must be: exists, get, set, size, or names");
    // A copied handle names the same array until the array's variable goes.
    Run("SET H $A; SET H(NEW) 9");
    EXPECT_EQ(Run("SET A(NEW)"), "9");
    Run("UNSET A");
    EXPECT_EQ(Run("SET H(NEW)", VTCL_ERR), "can't read \"H(NEW)\": no such variable");
    EXPECT_EQ(vtclHash("X"), 8);
}

TEST_F(VtclControl, ProcedureArraysAreReleasedWithTheirFrame) {
    Run("PROC FILL {} {FOR {SET I 0} {$I < 50} {INCR I} {SET T($I) $I}; RETURN [ARRAY SIZE T]}");
    size_t before = in->arrays.size();
    for (int i = 0; i < 20; i++) EXPECT_EQ(Run("FILL"), "50");
    EXPECT_EQ(in->arrays.size(), before);
}

TEST_F(VtclControl, EnvironmentFallbackOfElements) {
    setenv("VTCLTESTVAR", "FROMENV", 1);
    Run("SET A(X) 1");
    EXPECT_EQ(Run("SET A(VTCLTESTVAR)"), "FROMENV");
    EXPECT_EQ(Run("SET ::env(VTCLTESTVAR)"), "FROMENV");
    Run("SET A(VTCLTESTVAR) CHANGED");
    EXPECT_EQ(Run("SET ::env(VTCLTESTVAR)"), "CHANGED");
    unsetenv("VTCLTESTVAR");
}

TEST_F(VtclControl, Switch) {
    EXPECT_EQ(Run("SWITCH B A {SET R 1} B {SET R 2} DEFAULT {SET R 3}"), "2");
    EXPECT_EQ(Run("SWITCH Q {A {SET R 1} DEFAULT {SET R 3}}"), "3");
    EXPECT_EQ(Run("SWITCH A A - B {SET R FELL}"), "FELL");
    EXPECT_EQ(Run("SWITCH {SET R 1} X {SET R 1}"), "");  // a body equal to the string is not a pattern
    EXPECT_EQ(Run("SWITCH A A", VTCL_ERR), "switch: list must have an even number");
    EXPECT_EQ(Run("SWITCH A {A}", VTCL_ERR), "switch: list must have an even number");
}

TEST_F(VtclControl, CatchErrorEvalExitRename) {
    EXPECT_EQ(Run("CATCH {ERROR BAD} MSG"), "1");
    EXPECT_EQ(Var("MSG"), "BAD");
    EXPECT_EQ(Var("::errorInfo"), "BAD");
    EXPECT_EQ(Run("CATCH {SET X 1}"), "0");
    EXPECT_EQ(Run("EVAL SET Y 4"), "4");
    EXPECT_EQ(Run("EVAL {} SET Y 5"), "5");
    EXPECT_EQ(Run("EXIT", VTCL_ERR), "No Error!");
    Run("PROC OLD {} {RETURN O}; RENAME OLD NEW");
    EXPECT_EQ(Run("NEW"), "O");
    EXPECT_EQ(Run("RENAME OLD X", VTCL_ERR), "can't rename OLD: no such command");
    Run("RENAME NEW {}");
    EXPECT_EQ(Eval("NEW"), VTCL_ERR);
    EXPECT_EQ(Run("BREAK X", VTCL_ERR), "wrong # args for 'BREAK'");
}

TEST_F(VtclControl, ProcedureMayRedefineItselfWhileRunning) {
    Run("PROC SELF {} {PROC SELF {} {RETURN SECOND}; RENAME SELF {}; RETURN FIRST}");
    EXPECT_EQ(Run("SELF"), "FIRST");
}

TEST_F(VtclControl, UplevelRunsInTheCallersFrame) {
    Run("PROC SETUP {} {UPLEVEL 1 SET FROMPROC 1}; PROC OUTER {} {SETUP; RETURN $FROMPROC}");
    EXPECT_EQ(Run("OUTER"), "1");
    EXPECT_EQ(Var("FROMPROC"), "<missing>");
    Run("PROC TOP {} {UPLEVEL #0 {SET GLOBALSET 2}}; TOP");
    EXPECT_EQ(Var("GLOBALSET"), "2");
}

TEST_F(VtclControl, ConditionOperandsAreNotRunAsScript) {
    vtclRegisterCmd(in, "BOOM", Boom, nullptr);
    boomCalls = 0;
    // The operand is data: it is not a number, and it never runs.
    EXPECT_EQ(Run("SET X {[BOOM]}; IF {$X == 1} {SET R T} ELSE {SET R F}", VTCL_ERR),
              "expected integer but got \"[BOOM]\"");
    EXPECT_EQ(Var("R"), "<missing>");
    EXPECT_EQ(Run("SET Y {[BOOM]}; EXPR $Y + 1", VTCL_ERR), "expected integer but got \"[BOOM]\"");
    EXPECT_EQ(Run("SET Y {[BOOM] + 1}; EXPR $Y", VTCL_ERR), "expected integer but got \"[BOOM]\"");
    EXPECT_EQ(Run("SET Y {1 + 1; BOOM}; EXPR $Y", VTCL_ERR), "wrong # args: should be \"expr int1 op int2 ...\"");
    EXPECT_EQ(boomCalls, 0);
    Run("IF {!0} {SET R NOT}");
    EXPECT_EQ(Var("R"), "NOT");
    Run("SET Z 3; IF {$Z} {SET R TRUE}");
    EXPECT_EQ(Var("R"), "TRUE");
    EXPECT_EQ(Run("IF {A B C} {}", VTCL_ERR), "wrong # args for '!='");
    EXPECT_EQ(Run("FOREACH {} {1 2} {}", VTCL_ERR), "foreach varlist is empty");
}

TEST_F(VtclControl, ForeachWithSeveralNames) {
    Run("SET OUT {}; FOREACH {A B} {1 2 3} {LAPPEND OUT <$A,$B>}");
    EXPECT_EQ(Var("OUT"), "<1,2> <3,>");
    Run("SET OUT {}; FOREACH A {} {LAPPEND OUT X}");
    EXPECT_EQ(Var("OUT"), "");
}

TEST_F(VtclControl, Operators) {
    struct Case {
        const char *script;
        int status;
        const char *result;
    } cases[] = {
        {"+ 1 2 3", 0, "6"},        {"- 10 1 2", 0, "7"},        {"+ 1.5 1", 0, "2.500000"},
        {"+ 1 2.5", 0, "3.500000"}, {"+ 1 1 2.5", 1, "expected integer but got \"2.5\""}, {"/ 7 2", 0, "3"},
        {"/ 7 0", 1, "divide by zero"}, {"% 7 0", 0, "0"},                     {"< 1 2", 0, "1"},
        {"< 1.0 2", 0, "1.000000"}, {"&& 1 1.0", 0, "1.000000"}, {"EXPR 1 + 2 + 3", 0, "6"},
        {"EXPR 1 + 2 * 3", 1, "need equal operators"}, {"EXPR 5", 0, "5"},   {"EXPR {2 * 4}", 0, "8"},
        {"- 1.5 3", 0, "-1.500000"}, {"** 2 10", 0, "1024"},     {"** 2 0", 0, "1"},
        {"<< 1 65", 0, "2"},        {">> -8 1", 0, "-4"},        {"! 0 0", 0, "1"},
        {"== 1", 0, ""},            {"== 1 2 3", 1, "wrong # args for '=='"},
        {"- -9223372036854775808 1", 0, "9223372036854775807"},
        {"/ -9223372036854775808 -1", 0, "-9223372036854775808"},
    };
    for (const Case &c : cases) {
        in->result.clear();
        EXPECT_EQ(Eval(c.script), c.status) << c.script;
        EXPECT_EQ(in->result, c.result) << c.script;
    }
}

TEST_F(VtclControl, IncrAndLists) {
    Run("SET H 0x10; INCR H");
    EXPECT_EQ(Var("H"), "17");
    EXPECT_EQ(Run("INCR MISSING"), "0");
    EXPECT_EQ(Var("MISSING"), "<missing>");
    Run("SET W 2147483647; INCR W");
    EXPECT_EQ(Var("W"), "2147483648");
    Run("SET W 9223372036854775807; INCR W");
    EXPECT_EQ(Var("W"), "-9223372036854775808");
    Run("SET L {}; LAPPEND L A {B C} {}");
    EXPECT_EQ(Var("L"), "A {B C} {}");
    EXPECT_EQ(Run("LLENGTH $L"), "3");
    EXPECT_EQ(Run("LINDEX $L 1"), "B C");
    EXPECT_EQ(Run("LINDEX $L 9"), "");
}

TEST_F(VtclControl, PutsForms) {
    Run("PUTS HELLO; PUTS -NONEWLINE X; PUTS STDERR Y; PUTS -NONEWLINE STDOUT Z");
    EXPECT_EQ(Output(), "HELLO\r\nX\r\nY\r\nZ\r\n");
    EXPECT_EQ(Run("PUTS FOO X", VTCL_ERR), "expected pointer but got \"FOO\"");
    EXPECT_EQ(Run("PUTS A B C", VTCL_ERR), "usage: puts ?-nonewline? ?chan? string");
}

} // namespace
