// The interpreter's tokenizer: reads a script text token by token (words,
// braced words, bracketed commands, variable references, separators and
// command ends), and the backslash replacement of plain words.
#ifndef AGENT_SHELL_VTCL_PARSER_H
#define AGENT_SHELL_VTCL_PARSER_H

#include <string>
#include <string_view>

enum vtclTokenType : int {
    VTCL_TOKEN_ESC = 0,  // plain word text (backslash sequences replaced)
    VTCL_TOKEN_STR = 1,  // literal text: braced word, lone dollar sign
    VTCL_TOKEN_CMD = 2,  // bracketed command
    VTCL_TOKEN_VAR = 3,  // variable name
    VTCL_TOKEN_SEP = 4,  // blanks between words
    VTCL_TOKEN_EOL = 5,  // end of command
    VTCL_TOKEN_EOF = 6,  // end of script
};

struct vtclParser {
    const char *text = nullptr;
    size_t pos = 0;
    size_t len = 0;          // remaining characters from pos
    size_t start = 0;        // token start
    size_t tokenLength = 0;  // token characters from start
    int type = VTCL_TOKEN_EOL;
    bool insideQuotes = false;
    bool expand = false;
    bool backslash = false;  // the token holds a backslash (plain words)

    explicit vtclParser(std::string_view script) : text(script.data()), len(script.size()) {}
    std::string_view Token() const { return std::string_view(text + start, tokenLength); }
};

// Reads the next token into the parser.
void vtclGetToken(vtclParser *parser);

// Backslash replacement in place.
void vtclEscape(std::string &text);

#endif
