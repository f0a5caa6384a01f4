// Tokenizer and backslash replacement of the interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtcl_parser.h"

namespace {

std::string Tokens(const std::string &script) {
    static const char *const kNames[] = {"ESC", "STR", "CMD", "VAR", "SEP", "EOL", "EOF"};
    vtclParser parser(script);
    std::string out;
    for (int guard = 0; guard < 1000; guard++) {
        vtclGetToken(&parser);
        if (!out.empty()) out += " ";
        out += kNames[parser.type];
        if (parser.type != VTCL_TOKEN_SEP && parser.type != VTCL_TOKEN_EOL && parser.type != VTCL_TOKEN_EOF) {
            out += "(" + std::string(parser.Token()) + ")";
        }
        if (parser.expand) out += "*";
        if (parser.type == VTCL_TOKEN_EOF) break;
    }
    return out;
}

TEST(VtclTokenizer, TokenSequences) {
    struct Case {
        const char *script;
        const char *tokens;
    } cases[] = {
        {"SET A 1", "ESC(SET) SEP ESC(A) SEP ESC(1) EOL EOF"},
        {"", "EOF"},
        {"PUTS {A {B} C}", "ESC(PUTS) SEP STR(A {B} C) EOL EOF"},
        {"{A}{B}", "STR(A) STR(B) EOL EOF"},
        {"PUTS [A [B] {]}]X", "ESC(PUTS) SEP CMD(A [B] {]}) ESC(X) EOL EOF"},
        {"X$A(B)Y", "ESC(X) VAR(A(B)) ESC(Y) EOL EOF"},
        {"$A(B)(C)", "VAR(A(B)) ESC((C)) EOL EOF"},
        {"$X))", "VAR(X)) ESC()) EOL EOF"},
        {"($X)", "ESC(() VAR(X) ESC()) EOL EOF"},
        {"$ A", "STR($) SEP ESC(A) EOL EOF"},
        {"$+X", "STR($+X) EOL EOF"},
        {"${A B}$::C", "VAR(A B) VAR(::C) EOL EOF"},
        {"\"A B\"C", "ESC(A B) ESC(C) EOL EOF"},
        {"\"A $X B\"", "ESC(A ) VAR(X) ESC( B) EOL EOF"},
        {"\"A $ B\" C", "ESC(A ) STR($ B) ESC() SEP ESC(C) EOL EOF"},
        {"A;B\r\nC", "ESC(A) EOL ESC(B) EOL ESC(C) EOL EOF"},
        {"# NOTE\nA", "EOL ESC(A) EOL EOF"},
        {"# NOTE \\\n STILL\nA", "EOL ESC(A) EOL EOF"},
        {"A # NOT A COMMENT", "ESC(A) SEP ESC(#) SEP ESC(NOT) SEP ESC(A) SEP ESC(COMMENT) EOL EOF"},
        {"A 1 \nB", "ESC(A) SEP ESC(1) SEP ESC(B) EOL EOF"},
        {"A \\\nB", "ESC(A) SEP ESC(B) EOL EOF"},
        {"A\\ B", "ESC(A\\ B) EOL EOF"},
        {"{*}$L", "ESC()* VAR(L)* EOL* EOF*"},
        {"[A", "CMD(A) EOL EOF"},
        {"[A\\", "CMD(A\\) EOL EOF"},
        {"{A", "STR(A) EOL EOF"},
        {"{A\\}B}", "STR(A\\}B) EOL EOF"},
    };
    for (const Case &c : cases) EXPECT_EQ(Tokens(c.script), c.tokens) << c.script;
}

TEST(VtclTokenizer, ThousandsOfOpeningBracketsEndAtTheText) {
    std::string script(20000, '[');
    vtclParser parser(script);
    vtclGetToken(&parser);
    EXPECT_EQ(parser.type, VTCL_TOKEN_CMD);
    EXPECT_EQ(parser.Token().size(), script.size() - 1);
}

TEST(VtclEscape, Replacements) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"A\\nB", "A\nB"},   {"A\\NB", "A\nB"},     {"\\r\\t", "\r\t"},    {"\\\\", "\\"},
        {"\\x41\\X42", "AB"}, {"\\x4", "x4"},        {"\\xZZ", "xZZ"},      {"\\q", "q"},
        {"A\\", "A"},         {"A\\\n   B", "AB"},   {"NONE", "NONE"},
    };
    for (const Case &c : cases) {
        std::string text = c.in;
        vtclEscape(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

} // namespace
