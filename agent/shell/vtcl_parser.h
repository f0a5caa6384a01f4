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
    // The token text, backslash sequences replaced in plain words; empty for
    // a bracketed command, whose text is only read where it stands (in the
    // text the form was read from): a copy at each level of nested
    // commands would make a deep line cost the square of its depth.
    std::string value;
    std::string_view commandText;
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
// The bytes of a kept form, which grow as the forms of its bracketed
// commands are read: counted in the form's entry and its cache's total.
struct vtclFormAccount {
    size_t bytes = 0;
    size_t *total = nullptr;
    void Add(size_t more) {
        bytes += more;
        if (total) *total += more;
    }
};
// A form refers to the text it was read from, which must outlive it unchanged.
struct vtclParsedScript {
    std::vector<vtclParsedToken> tokens;
    vtclFormAccount *account = nullptr;  // where forms read from it later count (null: nowhere)
};
void vtclParseScript(std::string_view script, vtclParsedScript *parsed);
// The bytes a form takes (without its bracketed commands' forms), and those
// of an expression's form.
size_t vtclFootprint(const vtclParsedScript &parsed);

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

size_t vtclFootprint(const vtclParsedExpression &parsed);

// Parsed forms keyed by their text, counted in bytes, the least recently
// used dropped past the budget. A form in use (pinned) stays until it is
// let go.
template <typename T> class vtclFormCache {
public:
    struct Entry {
        std::unique_ptr<T> form;
        vtclFormAccount account;
        int pins = 0;
        const std::string *text = nullptr;
        Entry *newer = nullptr;
        Entry *older = nullptr;
    };
    vtclFormCache() = default;
    vtclFormCache(const vtclFormCache &) = delete;
    vtclFormCache &operator=(const vtclFormCache &) = delete;
    // The entry of that text, made the most recently used; or null.
    Entry *Find(std::string_view text) {
        if (recent_ && *recent_->text == text) return recent_;
        auto found = map_.find(text);
        if (found == map_.end()) return nullptr;
        Entry *entry = &found->second;
        Unlink(entry);
        Link(entry);
        recent_ = entry;
        return entry;
    }
    // A new entry for the text (not in the cache), its form to be read from
    // the entry's own copy of the text.
    Entry *Add(std::string_view text) {
        auto added = map_.try_emplace(std::string(text)).first;
        Entry *entry = &added->second;
        entry->text = &added->first;
        entry->form = std::make_unique<T>();
        entry->account.total = &bytes_;
        Link(entry);
        recent_ = entry;
        return entry;
    }
    // Drops the least recently used entries not in use until the cache is
    // within budget.
    void Trim(size_t budget) {
        for (Entry *entry = oldest_; entry && bytes_ > budget;) {
            Entry *newer = entry->newer;
            if (entry->pins == 0) Drop(entry);
            entry = newer;
        }
    }
    void Clear() { Trim(0); }
    void Remove(Entry *entry) { Drop(entry); }
    size_t bytes() const { return bytes_; }
    size_t size() const { return map_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }  // hashes kept, as vtclNameHash
    };
    void Link(Entry *entry) {
        entry->older = newest_;
        entry->newer = nullptr;
        if (newest_) newest_->newer = entry;
        newest_ = entry;
        if (!oldest_) oldest_ = entry;
    }
    void Unlink(Entry *entry) {
        (entry->older ? entry->older->newer : oldest_) = entry->newer;
        (entry->newer ? entry->newer->older : newest_) = entry->older;
    }
    void Drop(Entry *entry) {
        Unlink(entry);
        if (recent_ == entry) recent_ = nullptr;
        bytes_ -= entry->account.bytes;
        const std::string *text = entry->text;
        map_.erase(map_.find(std::string_view(*text)));
    }
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> map_;
    Entry *newest_ = nullptr;
    Entry *oldest_ = nullptr;
    Entry *recent_ = nullptr;  // found last: the same text again is found without hashing
    size_t bytes_ = 0;
};

struct vtclParseCache {
    vtclFormCache<vtclParsedScript> scripts;
    vtclFormCache<vtclParsedExpression> expressions;
};

// A parsed form held for one use: read for that use only (scratch), or a
// kept one pinned until the hold ends.
template <typename T> struct vtclFormHold {
    std::unique_ptr<T> scratch;
    int *pins = nullptr;
    vtclFormHold() = default;
    vtclFormHold(const vtclFormHold &) = delete;
    vtclFormHold &operator=(const vtclFormHold &) = delete;
    ~vtclFormHold() {
        if (pins) --*pins;
    }
};

// The parsed form of a script or of a braced EXPR operand for this
// interpreter, read on first use and held by hold for the evaluation that
// asked for it.
struct vtclInterp;
struct vtclFirstWords;
const vtclParsedScript *vtclScriptFor(vtclInterp *interp, std::string_view script, vtclFormHold<vtclParsedScript> *hold);
const vtclParsedExpression *vtclExpressionFor(vtclInterp *interp, std::string_view text,
                                              vtclFormHold<vtclParsedExpression> *hold);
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
