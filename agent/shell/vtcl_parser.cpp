// The interpreter's tokenizer and the backslash replacement of plain words.
#include "vtcl_parser.h"
#include "vtcl_spares.h"

#include <algorithm>

namespace {

void Advance(vtclParser *p, size_t count) {
    p->pos += count;
    p->len -= count;
}

char At(const vtclParser *p, size_t offset = 0) { return p->text[p->pos + offset]; }

// The standard library's white space in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void EndToken(vtclParser *p, int type) {
    p->tokenLength = p->pos - p->start;
    p->type = type;
}

void ParseSeparator(vtclParser *p) {
    p->start = p->pos;
    while (p->len > 0) {
        char c = At(p);
        if (IsSpace(c)) {
            Advance(p, 1);
        } else if (c == '\\' && p->len >= 2 && At(p, 1) == '\n') {
            Advance(p, 1);
        } else {
            break;
        }
    }
    EndToken(p, VTCL_TOKEN_SEP);
}

void ParseEndOfCommand(vtclParser *p) {
    p->start = p->pos;
    while (p->len > 0 && (IsSpace(At(p)) || At(p) == ';')) Advance(p, 1);
    EndToken(p, VTCL_TOKEN_EOL);
}

void SkipComment(vtclParser *p) {
    while (p->len > 0) {
        char c = At(p);
        if (c == '\\' && p->len >= 2 && At(p, 1) == '\n') {
            Advance(p, 2);
        } else if (c == '\n') {
            break;
        } else {
            Advance(p, 1);
        }
    }
}

void ParseCommand(vtclParser *p) {
    Advance(p, 1);  // "["
    p->start = p->pos;
    int level = 1;
    int braces = 0;
    while (p->len > 0) {
        char c = At(p);
        if (c == '[' && braces == 0) {
            level++;
        } else if (c == ']' && braces == 0) {
            if (--level == 0) break;
        } else if (c == '\\') {
            if (p->len >= 2) Advance(p, 1);
        } else if (c == '{') {
            braces++;
        } else if (c == '}') {
            if (braces > 0) braces--;
        }
        Advance(p, 1);
    }
    EndToken(p, VTCL_TOKEN_CMD);
    if (p->len > 0 && At(p) == ']') Advance(p, 1);
}

void ParseBrace(vtclParser *p) {
    Advance(p, 1);  // "{"
    p->start = p->pos;
    int level = 1;
    for (;;) {
        if (p->len >= 2 && At(p) == '\\') {
            Advance(p, 2);
            continue;
        }
        if (p->len == 0) {
            EndToken(p, VTCL_TOKEN_STR);
            return;
        }
        char c = At(p);
        if (c == '}') {
            if (--level == 0) {
                EndToken(p, VTCL_TOKEN_STR);
                Advance(p, 1);
                return;
            }
        } else if (c == '{') {
            level++;
        }
        Advance(p, 1);
    }
}

// Reads plain word characters from the current position; the caller has set
// the token start.
void ParseWordText(vtclParser *p, int type) {
    while (p->len > 0) {
        char c = At(p);
        if (c == '\\') {
            p->backslash = true;
            if (p->len >= 2) Advance(p, 1);
        } else if (c == '$' || c == '[') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
            if (!p->insideQuotes) break;
        } else if (c == '"' && p->insideQuotes) {
            if (type == VTCL_TOKEN_STR) break;  // a literal "$" leaves the closing quote to the next word
            EndToken(p, type);
            Advance(p, 1);
            p->insideQuotes = false;
            return;
        }
        Advance(p, 1);
    }
    EndToken(p, type);
}

void ParseWord(vtclParser *p) {
    if (p->len > 2 && At(p) == '{' && At(p, 1) == '*' && At(p, 2) == '}') {
        p->expand = true;
        Advance(p, 3);
    }
    bool newWord = p->type == VTCL_TOKEN_SEP || p->type == VTCL_TOKEN_EOL || p->type == VTCL_TOKEN_STR;
    if (newWord && p->len > 0 && At(p) == '{') {
        ParseBrace(p);
        return;
    }
    if (newWord && p->len > 0 && At(p) == '"' && !p->insideQuotes) {
        p->insideQuotes = true;
        Advance(p, 1);
    }
    p->start = p->pos;
    ParseWordText(p, VTCL_TOKEN_ESC);
}

void ParseVariable(vtclParser *p) {
    Advance(p, 1);  // "$"
    if (p->len > 0 && At(p) == '{') {
        Advance(p, 1);
        p->start = p->pos;
        while (p->len > 0 && At(p) != '}') Advance(p, 1);
        EndToken(p, VTCL_TOKEN_VAR);
        if (p->len > 0) Advance(p, 1);
        return;
    }
    p->start = p->pos;
    if (p->len >= 2 && At(p) == ':' && At(p, 1) == ':') Advance(p, 2);
    // The name runs over letters, digits, "_" and an element reference in
    // parentheses, which ends it.
    bool sawParen = false;
    while (p->len > 0) {
        char c = At(p);
        if (c == '(') {
            sawParen = true;
        } else if (c == ')' && sawParen) {
            Advance(p, 1);
            break;
        } else if (!IsNameChar(c) && c != ')') {
            break;
        }
        Advance(p, 1);
    }
    if (!sawParen && p->pos > p->start && p->text[p->pos - 1] == ')') {
        p->pos--;
        p->len++;
    }
    if (p->pos > p->start) {
        EndToken(p, VTCL_TOKEN_VAR);
        return;
    }
    // No name follows: the dollar sign and the word text after it are literal.
    p->start = p->pos - 1;
    ParseWordText(p, VTCL_TOKEN_STR);
}

} // namespace

void vtclGetToken(vtclParser *p) {
    p->backslash = false;
    for (;;) {
        if (p->len == 0) {
            p->start = p->pos;
            p->tokenLength = 0;
            p->type = (p->type == VTCL_TOKEN_EOL || p->type == VTCL_TOKEN_EOF) ? VTCL_TOKEN_EOF : VTCL_TOKEN_EOL;
            return;
        }
        char c = At(p);
        if (!p->insideQuotes) {
            if (c == ' ' || c == '\t') return ParseSeparator(p);
            if (c == '\n' || c == '\r' || c == ';') return ParseEndOfCommand(p);
            if (c == '#' && p->type == VTCL_TOKEN_EOL) {
                SkipComment(p);
                continue;
            }
        }
        if (c == '$') return ParseVariable(p);
        if (c == '[') return ParseCommand(p);
        return ParseWord(p);
    }
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Text reaching the interpreter is upper-cased, so the letter sequences are
// recognised in either case.
void vtclEscape(std::string &text) {
    size_t in = 0;
    size_t out = 0;
    const size_t n = text.size();
    while (in < n) {
        char c = text[in];
        if (c != '\\') {
            text[out++] = c;
            in++;
            continue;
        }
        if (in + 1 >= n) {  // backslash at the end
            in++;
            continue;
        }
        char next = text[in + 1];
        if (next == '\n') {
            in += 2;
            while (in < n && IsSpace(text[in])) in++;
            continue;
        }
        switch (next) {
        case 'n':
        case 'N':
            text[out++] = '\n';
            in += 2;
            continue;
        case 'r':
        case 'R':
            text[out++] = '\r';
            in += 2;
            continue;
        case 't':
        case 'T':
            text[out++] = '\t';
            in += 2;
            continue;
        case 'x':
        case 'X':
            if (in + 3 < n && HexValue(text[in + 2]) >= 0 && HexValue(text[in + 3]) >= 0) {
                text[out++] = static_cast<char>(HexValue(text[in + 2]) * 16 + HexValue(text[in + 3]));
                in += 4;
                continue;
            }
            break;
        default:
            break;
        }
        text[out++] = next;
        in += 2;
    }
    text.resize(out);
}

static void ParseTokens(std::string_view script, vtclParsedScript *parsed);

// The most tokens made room for before a script is read; a longer one grows
// from there.
constexpr size_t kFirstTokens = 64;

size_t vtclFootprint(const vtclParsedScript &parsed) {
    size_t size = sizeof(parsed) + parsed.tokens.capacity() * sizeof(vtclParsedToken);
    for (const vtclParsedToken &token : parsed.tokens) size += vtclHeapBytes(token.value);
    return size;
}

size_t vtclFootprint(const vtclParsedExpression &parsed) {
    size_t size = sizeof(parsed) + parsed.words.capacity() * sizeof(vtclParsedExpression::Word);
    for (const auto &word : parsed.words) size += vtclHeapBytes(word.text);
    return size;
}
namespace {
void MarkLiteralCommands(vtclParsedScript *parsed);
} // namespace

bool vtclDecimalNumber(std::string_view text, std::int64_t *value) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (text.size() <= first || text.size() > 18) return false;
    std::uint64_t number = 0;
    for (size_t i = first; i < text.size(); i++) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
        if (digit > 9) return false;
        number = number * 10 + digit;
    }
    *value = static_cast<std::int64_t>(negative ? 0 - number : number);
    return true;
}

void vtclParseScript(std::string_view script, vtclParsedScript *parsed) {
    ParseTokens(script, parsed);
    if (parsed->tokens.capacity() > parsed->tokens.size() + parsed->tokens.size() / 4) parsed->tokens.shrink_to_fit();
    MarkLiteralCommands(parsed);
}

static void ParseTokens(std::string_view script, vtclParsedScript *parsed) {
    parsed->tokens.clear();
    // About one token in three characters: room for a short script's tokens
    // at once instead of growing the vector four or five times (a guess
    // over by more than a quarter is given back by the caller).
    parsed->tokens.reserve(std::min<size_t>(script.size() / 3 + 2, kFirstTokens));
    vtclParser p(script);
    int prev = VTCL_TOKEN_EOL;
    bool expand = false;  // a "{*}" not yet taken up by a word
    for (;;) {
        p.expand = false;
        vtclGetToken(&p);
        if (p.type == VTCL_TOKEN_EOF) return;
        expand = expand || p.expand;
        const int type = p.type;
        if (type == VTCL_TOKEN_SEP) {
            prev = type;
            continue;
        }
        vtclParsedToken &token = parsed->tokens.emplace_back();
        token.type = type;
        if (type == VTCL_TOKEN_EOL) {
            prev = type;
            continue;
        }
        if (type == VTCL_TOKEN_CMD) {
            token.commandText = p.Token();
        } else {
            token.value.assign(p.Token());
        }
        if (type == VTCL_TOKEN_ESC && p.backslash) vtclEscape(token.value);
        if (type == VTCL_TOKEN_ESC || type == VTCL_TOKEN_STR) token.numberKnown = vtclDecimalNumber(token.value, &token.number);
        if (type == VTCL_TOKEN_VAR) token.plainName = token.value.find('(') == std::string::npos;
        if (prev == VTCL_TOKEN_SEP || prev == VTCL_TOKEN_EOL) {
            if (type == VTCL_TOKEN_ESC && token.value.empty() && expand) {
                token.action = VTCL_ACTION_SKIP;
            } else {
                token.action = VTCL_ACTION_WORD;
                expand = false;
            }
        } else if (expand) {
            token.action = VTCL_ACTION_EXPAND;
            expand = false;
        } else {
            token.action = VTCL_ACTION_JOIN;
        }
        prev = type;
    }
}

namespace {

// Marks the commands whose words are each one literal token.
void MarkLiteralCommands(vtclParsedScript *parsed) {
    std::vector<vtclParsedToken> &tokens = parsed->tokens;
    size_t start = 0;
    bool literal = true;
    for (size_t i = 0; i < tokens.size(); i++) {
        const vtclParsedToken &token = tokens[i];
        if (token.type == VTCL_TOKEN_EOL) {
            if (literal && i > start) tokens[start].literalWords = static_cast<int>(i - start);
            start = i + 1;
            literal = true;
            continue;
        }
        if ((token.type != VTCL_TOKEN_ESC && token.type != VTCL_TOKEN_STR) || token.action != VTCL_ACTION_WORD ||
            token.value.find('\0') != std::string::npos) {
            literal = false;
        }
    }
}

} // namespace
