// The interpreter's tokenizer: reads a script text token by token (words,
// braced words, bracketed commands, variable references, separators and
// command ends), and the backslash replacement of plain words.
#ifndef AGENT_SHELL_VTCL_PARSER_H
#define AGENT_SHELL_VTCL_PARSER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A script text read once into its token sequence (up to, without, the end
// of script), kept and replayed while the same text is evaluated again.
struct vtclParsedScript;
// Blanks between words are not kept: what they decide (where a word begins,
// where "{*}" takes effect) is written into each token's action.
enum vtclTokenAction : unsigned char {
    VTCL_ACTION_WORD,    // begins a word
    VTCL_ACTION_SKIP,    // an empty word after "{*}": no word, the expansion stays pending
    VTCL_ACTION_EXPAND,  // its value's list elements become words (after a first word)
    VTCL_ACTION_JOIN,    // continues the word before (begins one when there is none)
};
struct vtclParsedToken {
    int type = VTCL_TOKEN_EOL;  // any but VTCL_TOKEN_SEP
    vtclTokenAction action = VTCL_ACTION_WORD;
    std::string value;  // the token text, backslash sequences replaced in plain words
    // A literal that is a decimal number: its value, read once.
    bool numberKnown = false;
    bool plainName = false;  // a variable name without an element reference
    std::int64_t number = 0;
    // A plain first word: the command entry it named, valid while the
    // interpreter's command epoch is unchanged.
    mutable void *command = nullptr;
    mutable unsigned long long epoch = 0;
    // A bracketed command: its own parsed form, read on first use.
    mutable std::unique_ptr<vtclParsedScript> script;
    // The first token of a command whose words are each one literal token
    // without a NUL: how many, and (written at the first call) the words
    // ready to be passed as they are.
    int literalWords = 0;
    mutable std::shared_ptr<void> literalCall;
};
struct vtclParsedScript {
    std::vector<vtclParsedToken> tokens;
};
void vtclParseScript(std::string_view script, vtclParsedScript *parsed);

// A braced EXPR operand read once: its list elements, each a literal or the
// name of the variable whose value stands there.
struct vtclParsedExpression {
    struct Word {
        bool variable = false;
        std::string text;
        bool numberKnown = false;  // a literal decimal number, read once
        std::int64_t number = 0;
        bool plainName = false;  // a variable named without an element reference
    };
    std::vector<Word> words;
    // The command a literal second word names, valid while the
    // interpreter's command epoch is unchanged.
    mutable void *command = nullptr;
    mutable unsigned long long epoch = 0;
};

// Parsed forms keyed by their text. Entries are dropped all at once when the
// cache grows past its bound, and only while no evaluation runs.
struct vtclParseCache {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }  // hashes kept, as vtclNameHash
    };
    template <typename T>
    using Map = std::unordered_map<std::string, std::unique_ptr<T>, Hash, std::equal_to<>>;
    static constexpr size_t kMaxCharacters = 4u << 20;
    Map<vtclParsedScript> scripts;
    Map<vtclParsedExpression> expressions;
    size_t characters = 0;  // bytes the kept texts and forms take, roughly
    int holds = 0;          // prepared scripts in use outside an evaluation
    // The expression found last: the same text again is found without hashing.
    const std::string *lastExpressionText = nullptr;
    const vtclParsedExpression *lastExpression = nullptr;

    bool Full() const { return characters > kMaxCharacters; }
    void Clear() {
        lastExpressionText = nullptr;
        lastExpression = nullptr;
        scripts.clear();
        expressions.clear();
        characters = 0;
    }
};

// The parsed form of a script or of a braced EXPR operand for this
// interpreter, read on first use (the form stays valid for the evaluation
// that asked for it; *scratch holds it when the cache may not grow).
struct vtclInterp;
struct vtclFirstWords;
const vtclParsedScript *vtclScriptFor(vtclInterp *interp, std::string_view script,
                                      std::unique_ptr<vtclParsedScript> *scratch);
const vtclParsedExpression *vtclExpressionFor(vtclInterp *interp, std::string_view text,
                                              std::unique_ptr<vtclParsedExpression> *scratch);
void vtclParseExpression(std::string_view text, vtclParsedExpression *parsed);
// Evaluates a parsed form as vtclEval2 (mode 1) or vtclSubstituteFirst
// (first given) evaluates its text.
int vtclEvalParsed(vtclInterp *interp, const vtclParsedScript &parsed, vtclFirstWords *first);
// Substitutes the words of a condition's first command as vtclEvalParsed
// with first given; when they are three and the middle one names an operator
// command, runs it at once with the outer two as its operands (*ran set).
int vtclEvalCondition(vtclInterp *interp, const vtclParsedScript &parsed, vtclFirstWords *first, bool *ran);
// A condition "A OP B" whose operands are decimal numbers already (literals,
// or variables known as numbers) and whose operator is an operator command:
// its status, without substituting words (false: evaluate it as above).
bool vtclQuickCondition(vtclInterp *interp, const vtclParsedScript &parsed, int *status);
// True when the text is a decimal number (an optional "-" and up to 17
// digits): *value is then its value, as the number rule reads it.
bool vtclDecimalNumber(std::string_view text, std::int64_t *value);

#endif
