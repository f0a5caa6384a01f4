// List, string and introspection commands of the interpreter: tables of
// scripts with their status and result, LSORT and SUBST on data that looks
// like script text, and INFO on frames and procedures.
#include <string>
#include <vector>

#include "shell_test_support.h"
#include "vtcl_commands.h"

namespace {

using VtclListString = InterpreterTest;

int runs = 0;
int CountRuns(vtclInterp *interp, int, char **, void *) {
    runs++;
    return vtclSetResult(interp, "RAN");
}

TEST_F(VtclListString, ListCommands) {
    RunCases({
        {"LRANGE {A B C} 1 END", 0, "B C"},
        {"LRANGE {A B C} -5 0", 0, "A"},
        {"LRANGE {A B C} 2 1", 0, ""},
        {"LRANGE {A {B C} D} 1 1", 0, "{B C}"},
        {"LREPLACE {A B C} 0 END X", 0, "X"},
        {"LREPLACE {A B C} 1 1 X Y", 0, "A X Y C"},
        {"LREPLACE {A B C} 1 1", 0, "A C"},
        {"LREPLACE {A B C} 5 7 X", 0, "A B C"},
        {"LINSERT {A B} 2 X", 0, "A B"},
        {"LINSERT {A B} END X {Y Z}", 0, "A B X {Y Z}"},
        {"LINSERT {A B} 0 X", 0, "X A B"},
        {"LINSERT {A B} -1 X", 0, "A B"},
        {"LINDEX {A B C} END", 0, "C"},
        {"LINDEX {A B C} 9", 0, ""},
        // An index past the list leaves the result of the command before.
        {"SET Y 7; LINDEX {A B C} 9", 0, "7"},
        {"SET Y 7; LINDEX {A B C} -1", 0, "7"},
        {"LINDEX {A B C} 1.5", 1, "expected integer but got \"1.5\""},
        {"LINDEX {A B C} 12XYZ", 1, "expected integer but got \"12XYZ\""},
        {"LSEARCH {AB CD EF} C*", 0, "1"},
        {"LSEARCH {AB CD EF} *F", 0, "2"},
        {"LSEARCH {AB CD EF} X", 0, "-1"},
        {"SPLIT A,B,,C ,", 0, "A B {} C"},
        {"SPLIT AB {}", 0, "A B"},
        {"SPLIT {A B}", 0, "A B"},
        {"SPLIT {A:B;C} {:;}", 0, "A B C"},
        {"JOIN {A B C} -", 0, "A-B-C"},
        {"JOIN {A {B C}}", 0, "A B C"},
        {"CONCAT A {} B", 0, "A B"},
        {"CONCAT", 0, ""},
        {"IN B {A B C}", 0, "1"},
        {"NI B {A B C}", 0, "0"},
        {"IN {B C} {A {B C}}", 0, "1"},
        {"EQ ABC ABC", 0, "1"},
        {"NE ABC ABC", 0, "0"},
        {"EQ 1 01", 0, "0"},
        {"LLENGTH {A {B C} {}}", 0, "3"},
        {"LRANGE {A}", 1, "wrong # args: should be \"lrange list first last\""},
        {"IN A", 1, "wrong # args: should be \"in|ni element list\""},
    });
}

TEST_F(VtclListString, LsetChangesTheVariable) {
    Run("SET L {A B C}");
    EXPECT_EQ(Run("LSET L 1 {X Y}"), "A {X Y} C");
    EXPECT_EQ(Var("L"), "A {X Y} C");
    EXPECT_EQ(Run("LSET L 3 Z"), "A {X Y} C");  // one past the end changes nothing
    EXPECT_EQ(Run("LSET L 4 Z", VTCL_ERR), "list index out of range");
    EXPECT_EQ(Run("LSET L -1 Z", VTCL_ERR), "list index out of range");
    EXPECT_EQ(Run("LSET NOPE 0 Z", VTCL_ERR), "can't read \"NOPE\": no such variable");
    Run("PROC P {} {GLOBAL G; LSET G 0 Q}");
    EXPECT_EQ(Run("P", VTCL_ERR), "no variable G");
    Run("SET G {A B}; P");
    EXPECT_EQ(Var("G"), "Q B");
}

TEST_F(VtclListString, LsortSortsParsedElementsWithoutRunningThem) {
    vtclRegisterCmd(in, "BOOM", CountRuns, nullptr);
    runs = 0;
    RunCases({
        {"LSORT {B A C}", 0, "A B C"},
        {"LSORT -DECREASING {B A C}", 0, "C B A"},
        {"LSORT -UNIQUE {B A B}", 0, "A B"},
        {"LSORT -INTEGER {10 9 -3 +2}", 0, "-3 +2 9 10"},
        {"LSORT -INTEGER {10 X}", 1, "expected integer but got \"X\""},
        {"LSORT -INTEGER {0X10 1}", 1, "expected integer but got \"0X10\""},
        {"LSORT -INTEGER {2147483647 -2147483648 +0 -0}", 0, "-2147483648 +0 -0 2147483647"},
        {"LSORT -INTEGER {-2147483649 1}", 1, "expected integer but got \"-2147483649\""},
        {"LSORT -INTEGER {X}", 1, "expected integer but got \"X\""},
        {"LSORT -INTEGER {{ 7} 1}", 1, "expected integer but got \" 7\""},
        {"LSORT {{B C} A}", 0, "A {B C}"},
        {"LSORT {}", 0, ""},
        {"LSORT -DECREASING {}", 0, ""},
        {"LSORT -FOO {B A}", 0, "-FOO A B"},
        // List data that looks like script text or an option stays data.
        {"LSORT {[BOOM] $X ;BOOM B}", 0, "$X ;BOOM B [BOOM]"},
        {"LSORT {-DECREASING B A}", 0, "-DECREASING A B"},
        {"_L -DECREASING B A C", 0, "C B A"},
        {"_L B A", 0, "A B"},
        {"_L", 0, ""},
        {"LSORT", 1, "wrong # args: should be \"lsort ?-decreasing|-integer|-unique? list\""},
    });
    EXPECT_EQ(runs, 0);
}

TEST_F(VtclListString, StringForms) {
    RunCases({
        {"STRING RANGE ABCDEF 0 2", 0, "ABC"},
        {"STRING RANGE ABCDEF 2 END", 0, "CDEF"},
        {"STRING RANGE ABCDEF -3 99", 0, "ABCDEF"},
        {"STRING RANGE ABCDEF 4 1", 0, ""},
        {"STRING RANGE {} 0 1", 0, ""},
        {"STRING FIRST C ABCABC", 0, "2"},
        {"STRING FIRST C ABCABC 3", 0, "5"},
        {"STRING FIRST C ABCABC 9", 0, "-1"},
        {"STRING FIRST X ABC", 0, "-1"},
        {"STRING LAST C ABCABC", 0, "5"},
        {"STRING LAST C ABCABC 3", 0, "5"},
        // LAST without an occurrence at or after the start answers the start minus one.
        {"STRING LAST A ABCABC 4", 0, "3"},
        {"STRING LAST X ABCABC", 0, "-1"},
        {"STRING FIRST C", 1, "usage: string FIRST substr str ?index?"},
        {"STRING INDEX ABC 7", 0, "C"},
        {"STRING INDEX ABC -1", 0, "A"},
        {"STRING INDEX ABC END", 0, "C"},
        {"STRING INDEX {} 0", 0, ""},
        {"STRING IS INT -12", 0, "1"},
        {"STRING IS INT {}", 0, "1"},
        {"STRING IS INT 1.5", 0, "0"},
        {"STRING IS INT 0X10", 0, "0"},
        {"STRING IS DOUBLE 1", 1, "wrong # args: should be \"string is int str\""},
        {"STRING LENGTH {A B}", 0, "3"},
        {"STRING MATCH A* ABC", 0, "1"},
        {"STRING MATCH ?B? ABC", 0, "1"},
        {"STRING MATCH -NOCASE A* abc", 0, "1"},
        {"STRING MATCH A", 1, "usage: string match pat str"},
        {"STRING COMPARE A B", 0, "-1"},
        {"STRING COMPARE B A", 0, "1"},
        {"STRING COMPARE A A", 0, "0"},
        {"STRING EQUAL A A", 0, "1"},
        {"STRING EQUAL A B", 0, "0"},
        {"STRING REVERSE ABC", 0, "CBA"},
        {"STRING TOLOWER ABC", 0, "abc"},
        {"STRING TOUPPER abc", 0, "ABC"},
        {"STRING TOLOWER A B", 1,
         "bad option 'TOLOWER', must be compare, equal, first, index, is int, last, length, match, range, reverse, "
         "tolower, toupper, trim, trimleft, or trimright"},
        {"STRING TRIM {  AB  }", 0, "AB"},
        {"STRING TRIMLEFT XXABXX X", 0, "ABXX"},
        {"STRING TRIMRIGHT XXABXX X", 0, "XXAB"},
        {"STRING TRIM XXX X", 0, ""},
        {"STRING LENGTH", 1, "wrong # args: should be \"string option string ?arg..?\""},
        {"STRING REPEAT A 2", 1,
         "bad option 'REPEAT', must be compare, equal, first, index, is int, last, length, match, range, reverse, "
         "tolower, toupper, trim, trimleft, or trimright"},
    });
}

TEST_F(VtclListString, InfoLooksAtTheInterpreter) {
    Run("SET A1 1; SET A2 2");
    EXPECT_EQ(Run("INFO VARS A*"), "A2 A1");
    EXPECT_EQ(Run("INFO EXISTS A1"), "1");
    EXPECT_EQ(Run("INFO EXISTS NOPE"), "0");
    EXPECT_EQ(Run("INFO EXISTS ::A1"), "1");
    EXPECT_EQ(Run("INFO LEVEL"), "0");
    EXPECT_EQ(Run("INFO LEVEL 0"), "");
    EXPECT_EQ(Run("INFO LEVEL 1", VTCL_ERR), "unsupported level 1");
    EXPECT_EQ(Run("INFO PATCHLEVEL"), "0.1.22");
    EXPECT_EQ(Run("INFO PA"), "0.1.22");
    EXPECT_EQ(Run("INFO SCRIPT"), "");
    Run("PROC SHOW {X ARGS} {GLOBAL A1; SET L [INFO LEVEL]; RETURN [LIST2 $L [INFO LEVEL 0] [INFO VARS] [INFO GLOBALS A?]]}");
    Run("PROC LIST2 {ARGS} {RETURN $ARGS}");
    EXPECT_EQ(Run("SHOW 5 {Y Z}"), "1 {SHOW 5 {Y Z}} {L A1 ARGS X} {A2 A1}");
    EXPECT_EQ(Run("INFO ARGS SHOW"), "X ARGS");
    EXPECT_EQ(Run("INFO BODY LIST2"), "RETURN $ARGS");
    EXPECT_EQ(Run("INFO BODY SET", VTCL_ERR), "\"SET\" isn't a procedure");
    // A name that is no command at all is no error: the result stays as it was.
    EXPECT_EQ(Run("SET Y 7; INFO BODY NOSUCH"), "7");
    EXPECT_EQ(Run("SET Y 8; INFO ARGS NOSUCH"), "8");
    EXPECT_EQ(Run("INFO ARGS", VTCL_ERR), "usage: info ARGS procname");
    EXPECT_EQ(Run("INFO PROCS"), "LIST2 SHOW");
    // Commands newest first: procedures, then the table from its end back to the first operator
    // (the procedure SHOW took the place of the registered SHOW command).
    std::string commands = Run("INFO COMMANDS");
    EXPECT_EQ(commands.substr(0, 13), "LIST2 SETPHY ");
    EXPECT_EQ(commands.substr(commands.size() - 4), " - +");
    EXPECT_LT(commands.find("SETINTERFACE"), commands.find("OUTFILE"));
    EXPECT_EQ(Run("INFO COMMANDS LS*"), "LSORT LSET LSEARCH");
    EXPECT_EQ(Run("INFO NOPE", VTCL_ERR),
              "bad option NOPE, must be: args, body, commands, exists, globals, level, patchlevel, procs, script, or vars");
    EXPECT_EQ(Run("INFO", VTCL_ERR),
              "wrong # args: should be \"info args|body|commands|exists|globals|level|patchlevel|procs|script|vars\"");
}

TEST_F(VtclListString, SubstTakesTheFirstCommandAndTraceSwitches) {
    vtclRegisterCmd(in, "BOOM", CountRuns, nullptr);
    runs = 0;
    Run("SET A {X Y}");
    EXPECT_EQ(Run("SUBST {$A [BOOM]; BOOM}"), "{X Y} RAN");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Run("SUBST", VTCL_ERR), "wrong # args: should be \"subst string\"");
    Run("TRACE ADD");
    EXPECT_NE(in->trace, 0u);
    Run("TRACE REMOVE EXECUTION * ENTER X");
    EXPECT_EQ(in->trace, 0u);
    EXPECT_EQ(Run("TRACE FOO", VTCL_ERR), "Bad option FOO, must be add, or remove");
    EXPECT_EQ(Run("TRACE ADD X", VTCL_ERR), "wrong # args: should be \"trace add|remove ?execution * mode cmd?\"");
}

TEST_F(VtclListString, ListTextsRoundTrip) {
    // Elements with blanks, empty elements, braces and backslash sequences.
    Run("SET L {}; LAPPEND L {A B} {} {{C}} \"D\\tE\" F\\ G");
    EXPECT_EQ(Run("LLENGTH $L"), "5");
    EXPECT_EQ(Run("LINDEX $L 0"), "A B");
    EXPECT_EQ(Run("LINDEX $L 1"), "");
    EXPECT_EQ(Run("LINDEX $L 2"), "{C}");
    EXPECT_EQ(Run("LINDEX $L 3"), "D\tE");
    EXPECT_EQ(Run("LINDEX $L 4"), "F G");
    Run("SET M {}; FOREACH E $L {LAPPEND M $E}");
    EXPECT_EQ(Var("M"), Var("L"));
    EXPECT_EQ(Run("JOIN [SPLIT A/B/C /] /"), "A/B/C");
}

} // namespace
