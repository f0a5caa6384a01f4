// Evaluation: words and substitution, the adapter selector, unknown commands,
// limits, mode 0, the list text, the number rule and the pattern rule.
#include <cstdint>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

// A command that records how it was called.
struct Recorded {
    std::vector<std::string> words;
    std::string selector;
    bool hadSelector = false;
    int calls = 0;
} recorded;

int RecordCommand(vtclInterp *, int argc, char **argv, void *pd) {
    recorded.calls++;
    recorded.words.assign(argv, argv + argc);
    recorded.hadSelector = pd != nullptr;
    recorded.selector = pd ? static_cast<const char *>(pd) : "";
    return VTCL_OK;
}

class VtclEval : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        recorded = Recorded{};
        vtclRegisterCmd(in, "REC", RecordCommand, nullptr);
    }
};

TEST_F(VtclEval, NewlineAfterABlankContinuesTheCommand) {
    EXPECT_EQ(Eval("SET A 1 \nPUTS A"), VTCL_ERR);  // five words for SET
    EXPECT_EQ(in->result, "wrong # args: should be \"set varName ?newValue?\"");
    Run("SET A 1\nPUTS $A");
    EXPECT_EQ(Output(), "1\r\n");
}

TEST_F(VtclEval, TokensWrittenTogetherFormOneWord) {
    Run("SET A(1) MID; SET B X$A(1)Y[SET A(1)]");
    EXPECT_EQ(Var("B"), "XMIDYMID");
    Run("REC $ A");
    EXPECT_EQ(recorded.words, (std::vector<std::string>{"REC", "$", "A"}));
    Run("REC \"A B\"{C} {}");
    EXPECT_EQ(recorded.words, (std::vector<std::string>{"REC", "A B{C}", ""}));
}

TEST_F(VtclEval, ExpansionMakesListElementsWords) {
    Run("SET L {V 5}; SET {*}$L");
    EXPECT_EQ(Var("V"), "5");
    Run("REC {*}[SET L] X {*}{A B}");
    EXPECT_EQ(recorded.words, (std::vector<std::string>{"REC", "V", "5", "X", "A B"}));
    recorded.calls = 0;
    Run("{*}$L");
    EXPECT_EQ(recorded.calls, 0);
    EXPECT_EQ(Output(), "");
}

TEST_F(VtclEval, CommentsAndHashCommandWords) {
    Run("# REC 1\nREC 2");
    EXPECT_EQ(recorded.words, (std::vector<std::string>{"REC", "2"}));
    recorded.calls = 0;
    EXPECT_EQ(Eval("SET H #X; $H; REC 3"), VTCL_OK);
    EXPECT_EQ(recorded.calls, 0);
}

TEST_F(VtclEval, AdapterSelectorForms) {
    struct Case {
        const char *script;
        const char *name;
        bool hasSelector;
        const char *selector;
    } cases[] = {
        {"REC:3 0", "REC", true, "3"},
        {"REC: 0", "REC", false, ""},
        {"REC:12:X 0", "REC", true, "12"},
        {"REC 0", "REC", false, ""},
    };
    for (const Case &c : cases) {
        recorded = Recorded{};
        Run(c.script);
        ASSERT_EQ(recorded.calls, 1) << c.script;
        EXPECT_EQ(recorded.words[0], c.name) << c.script;
        EXPECT_EQ(recorded.hadSelector, c.hasSelector) << c.script;
        EXPECT_EQ(recorded.selector, c.selector) << c.script;
    }
    // Leading colons belong to the name.
    vtclRegisterCmd(in, "::REC", RecordCommand, nullptr);
    recorded = Recorded{};
    Run("::REC:2");
    EXPECT_EQ(recorded.words[0], "::REC");
    EXPECT_EQ(recorded.selector, "2");
    // A procedure keeps its own data: the selector is dropped.
    Run("PROC P {} {RETURN CALLED}");
    EXPECT_EQ(Run("P:3"), "CALLED");
}

TEST_F(VtclEval, UnknownCommands) {
    EXPECT_EQ(Eval("NOPE 1"), VTCL_ERR);
    EXPECT_EQ(in->result, "invalid command name \"NOPE\"");
    EXPECT_EQ(Output(), "Error: NOPE is an invalid command!\r\n");
    EXPECT_EQ(Var("::errorInfo"), "invalid command name \"NOPE\"");
    // Inside brackets: the outer command stops, the message appears once.
    EXPECT_EQ(Eval("REC [NOPE]; REC 2"), VTCL_ERR);
    EXPECT_EQ(Output(), "Error: NOPE is an invalid command!\r\n");
    EXPECT_EQ(recorded.calls, 0);
    // An empty command word ends the script quietly, like a "#" word: status
    // 0, no message, and nothing after it runs (here, inside a CATCH).
    Output();
    EXPECT_EQ(Eval("SET E {}; $E; REC 3"), VTCL_OK);
    EXPECT_EQ(recorded.calls, 0);
    EXPECT_EQ(Eval("CATCH {$E; REC 4} M"), VTCL_OK);
    EXPECT_EQ(in->result, "0");
    EXPECT_EQ(Var("M"), "");
    EXPECT_EQ(recorded.calls, 0);
    EXPECT_EQ(Output(), "");
    // A command named UNKNOWN receives the words.
    Run("PROC UNKNOWN ARGS {RETURN \"GOT $ARGS\"}");
    EXPECT_EQ(Run("NOPE 1 2"), "GOT NOPE 1 2");
}

TEST_F(VtclEval, ScriptAndNestingLimits) {
    std::string script = "SET A 1;" + std::string(VTCL_MAX_SCRIPT - 8, ' ');
    ASSERT_EQ(script.size(), VTCL_MAX_SCRIPT);
    Run(script);
    EXPECT_EQ(Var("A"), "1");
    EXPECT_EQ(Eval("SET B 1;" + std::string(VTCL_MAX_SCRIPT - 7, ' ')), VTCL_ERR);
    EXPECT_EQ(Output(), "Error: Command input has exceeded buffer size of 65535.\r\n");
    EXPECT_EQ(Var("B"), "<missing>");

    // Deep bracket and body nesting ends in an error, not a stack overflow.
    for (const std::string &deep : {std::string(60000, '['), std::string(30000, '[') + std::string(30000, ']'),
                                    [] {
                                        std::string s;
                                        for (int i = 0; i < 5000; i++) s += "IF 1 {";
                                        return s + std::string(5000, '}');
                                    }()}) {
        EXPECT_EQ(Eval(deep), VTCL_ERR);
        EXPECT_EQ(in->result, "too many nested evaluations (infinite loop?)");
        EXPECT_EQ(in->evalDepth, 0);
    }
    Run("SET C [SET D [SET E 3]]");
    EXPECT_EQ(Var("C"), "3");
}

TEST_F(VtclEval, ModeZeroSubstitutesTheFirstCommandOnly) {
    Run("SET X {A B}");
    EXPECT_EQ(vtclEval2(in, "$X [SET X] C; NOPE", 0), VTCL_OK);
    EXPECT_EQ(in->result, "{A B} {A B} C");
    EXPECT_EQ(Output(), "");
}

TEST_F(VtclEval, MissingVariable) {
    EXPECT_EQ(Eval("REC $NOPE"), VTCL_ERR);
    EXPECT_EQ(in->result, "can't read \"NOPE\": no such variable");
    EXPECT_EQ(recorded.calls, 0);
}

TEST_F(VtclEval, TraceWritesAfterEachCommand) {
    in->trace = 1;
    testing::internal::CaptureStdout();
    Run("SET A 5");
    in->trace = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "> 0: {SET A 5} -> {5}\n");
}

TEST(VtclWithoutInterpreter, OnlyReportsUnknownCommands) {
    EXPECT_EQ(vtclEval2(nullptr, "SET A 1", 1), VTCL_ERR);
    EXPECT_EQ(vtclEval2(nullptr, "SET A $B", 1), VTCL_OK);
    EXPECT_EQ(vtclEval2(nullptr, "SET A 1", 0), VTCL_OK);
}

TEST(VtclListText, WritingAndReading) {
    std::string list;
    const std::vector<std::string> written = {"A B", "C", "", "{D}", "E\"F", "{G"};
    for (const std::string &element : written) LAPPEND(list, element);
    EXPECT_EQ(list, "{A B} C {} {{D}} {E\"F} {{G}");
    std::string_view back = list;
    std::string element;
    for (const std::string &expected : std::vector<std::string>(written.begin(), written.end() - 1)) {
        ASSERT_TRUE(vtclParseList(back, element));
        EXPECT_EQ(element, expected);
    }
    struct Case {
        const char *list;
        std::vector<std::string> elements;
    } cases[] = {
        {"{A B} C", {"A B", "C"}},
        {"A  B ", {"A", "B"}},
        {" A", {"", "A"}},
        {"\"A B\" C", {"A B", "C"}},
        {"{A {B C}} D", {"A {B C}", "D"}},
        {"A\tB\nC", {"A\tB\nC"}},
        {"{}", {""}},
        {"", {}},
    };
    for (const Case &c : cases) {
        std::string_view rest = c.list;
        std::vector<std::string> elements;
        while (vtclParseList(rest, element)) elements.push_back(element);
        EXPECT_EQ(elements, c.elements) << c.list;
        EXPECT_EQ(vtclListLength(c.list), static_cast<int>(c.elements.size()));
    }
}

TEST(VtclListText, LimitsLeaveOutWholeElements) {
    std::string list(4090, 'X');
    EXPECT_FALSE(LAPPEND(list, "ABCDEF"));
    EXPECT_EQ(list.size(), 4090u);
    EXPECT_TRUE(LAPPEND(list, "ABCD"));
    EXPECT_EQ(list.size(), 4095u);
    std::string longElement(5000, 'Y');
    std::string_view rest = longElement;
    std::string element;
    ASSERT_TRUE(vtclParseList(rest, element));
    EXPECT_EQ(element.size(), VTCL_MAX_ELEMENT);
}

TEST(VtclNumbers, TheNumberRule) {
    struct Case {
        const char *text;
        bool reads;
        s64 value;
    } cases[] = {
        {"17", true, 17},        {"-17", true, -17},     {"0X10", true, 16}, {"10A", true, 0x10A},
        {"FF", true, 255},       {"12ABC", true, 0x12ABC}, {" 12 ", true, 12}, {"-0X10", true, -16},
        {"FFFFFFFFFFFFFFFF", true, -1}, {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775807", true, INT64_MAX},
        // Texts that are not entirely a number do not read.
        {"-", false, 99},        {"", false, 99},        {"ZZ", false, 99},  {"12XYZ", false, 99},
        {"1.5", false, 99},      {"0X", false, 99},      {"1 2", false, 99}, {"9223372036854775808", false, 99},
        {"99999999999999999999", false, 99}, {"10000000000000000F", false, 99},
    };
    for (const Case &c : cases) {
        s64 value = 99;
        EXPECT_EQ(vtclToINT64(c.text, &value), c.reads) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_TRUE(vtclIsInt("-12"));
    EXPECT_FALSE(vtclIsInt("1.5"));
}

TEST(VtclPatterns, ThePatternRule) {
    struct Case {
        const char *pattern;
        const char *text;
        bool match;
    } cases[] = {
        {"", "", true},        {"", "A", false},      {"*", "ANY", true},     {"**", "", true},
        {"*B*", "ABC", true},  {"*?*", "ABC", false}, {"*C", "ABC", true},    {"*?C", "ABC", true},
        {"A*", "ABC", true},   {"A?*", "A", false},   {"A?C", "ABC", true},   {"A*C", "ABC", false},
        {"A*C", "A*C", true},  {"ABC", "ABCD", false},
    };
    for (const Case &c : cases) EXPECT_EQ(vtclMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// A bound on the evaluations a script may start ends a script that loops for
// ever with an error, however it loops; without one nothing is bounded.
TEST_F(VtclEval, EvaluationBudgetEndsEndlessScripts) {
    const char *const scripts[] = {
        "WHILE 1 {}",
        "FOR {SET I 0} 1 {INCR I} {}",
        "PROC F {} {F}; CATCH {F}; WHILE 1 {CATCH {SET X 1}}",
        "WHILE {[SET X 1]} {CONTINUE}",
    };
    for (const char *script : scripts) {
        in->evalBudget = 1000;
        EXPECT_EQ(Eval(script), VTCL_ERR) << script;
        EXPECT_EQ(in->result, "evaluation budget exhausted") << script;
        EXPECT_EQ(in->evalBudget, 0) << script;
    }
    in->evalBudget = -1;
    EXPECT_EQ(Run("SET N 0; WHILE {$N < 5000} {INCR N}; SET N"), "5000");
}

} // namespace
