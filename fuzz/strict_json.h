// A strict JSON checker for the harnesses: the grammar of RFC 8259 with
// nothing added (no NaN, no trailing commas, no control characters in
// strings), valid UTF-8, and no key twice in one object.
#ifndef FUZZ_STRICT_JSON_H
#define FUZZ_STRICT_JSON_H

#include <set>
#include <string>
#include <string_view>

namespace fuzz {

// Checks JSON by recursive descent over one string view, building no tree. Check makes a private
// parser whose methods share a single cursor: each consumes what it recognises and returns true,
// and the first false travels straight up, leaving the cursor wherever it stopped. Value picks the
// production from the next character, and Object and Array call back into Value one level deeper.
// White space is skipped by the callers around a value, not by the scalar readers.
class StrictJson {
public:
    // True when text is one JSON value with only white space around it.
    static bool Check(std::string_view text)
    {
        StrictJson p(text);
        p.Blank();
        if (!p.Value(0))
            return false;
        p.Blank();
        // Anything left over fails here: "1 2" stops at 2 of 3 characters.
        return p.at_ == text.size();
    }

private:
    explicit StrictJson(std::string_view text) : s_(text) {}

    bool More() const { return at_ < s_.size(); }
    // The NUL at the end of the text matches no character the callers test for, so they need no
    // bounds check of their own; a real NUL byte is refused the same way.
    char Peek() const { return More() ? s_[at_] : '\0'; }
    void Blank()
    {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            at_++;
    }
    bool Literal(std::string_view word)
    {
        // substr clips at the end of the text, so a cut-off "tru" compares unequal instead of
        // reading past it.
        if (s_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    bool Value(int depth)
    {
        // Bounds the recursion, and so the stack: the outermost value has depth 0, and a value
        // inside 201 nested arrays would have depth 201 and is refused.
        if (depth > 200)
            return false;
        switch (Peek()) {
        case '{': return Object(depth);
        case '[': return Array(depth);
        case '"': {
            std::string ignored;
            return String(&ignored);
        }
        case 't': return Literal("true");
        case 'f': return Literal("false");
        case 'n': return Literal("null");
        // Also takes the end of the text and stray characters, which fail in Number for want of a
        // digit.
        default: return Number();
        }
    }
    bool Object(int depth)
    {
        at_++;
        Blank();
        std::set<std::string> keys;
        if (Peek() == '}') {
            at_++;
            return true;
        }
        for (;;) {
            Blank();
            std::string key;
            // The quote is tested first because String skips its opening character unseen. A
            // failed insert means the key is already in this object; nested objects have sets of
            // their own.
            if (Peek() != '"' || !String(&key) || !keys.insert(key).second)
                return false;
            Blank();
            if (Peek() != ':')
                return false;
            at_++;
            Blank();
            if (!Value(depth + 1))
                return false;
            Blank();
            if (Peek() == ',') {
                at_++;
                // Another key must follow the comma, so "{"a":1,}" fails at the brace.
                continue;
            }
            if (Peek() != '}')
                return false;
            at_++;
            return true;
        }
    }
    bool Array(int depth)
    {
        at_++;
        Blank();
        if (Peek() == ']') {
            at_++;
            return true;
        }
        for (;;) {
            Blank();
            if (!Value(depth + 1))
                return false;
            Blank();
            if (Peek() == ',') {
                at_++;
                continue;
            }
            if (Peek() != ']')
                return false;
            at_++;
            return true;
        }
    }
    static bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    // One UTF-8 sequence starting at at_ (its first byte at or above 0x80).
    bool Utf8()
    {
        const unsigned char c = static_cast<unsigned char>(s_[at_]);
        int extra = 0;
        unsigned value = 0;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte sequences need no
        // shortest-form test below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (at_ + extra >= s_.size())
            return false;
        for (int i = 1; i <= extra; i++) {
            const unsigned char n = static_cast<unsigned char>(s_[at_ + i]);
            if ((n & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
            value = value << 6 | (n & 0x3F);
        }
        // Shortest form, no surrogates, at most U+10FFFF.
        if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        at_ += extra + 1;
        return true;
    }
    bool String(std::string *out)
    {
        at_++;
        while (More()) {
            // Unsigned, so that bytes from 0x80 up do not compare as negative and fall under the
            // control-character test.
            const unsigned char c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                at_++;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                at_++;
                if (!More())
                    return false;
                const char e = s_[at_];
                if (e == 'u') {
                    // The cursor is on the 'u', so the last hex digit is at at_ + 4 and must lie
                    // inside the text.
                    if (at_ + 4 >= s_.size())
                        return false;
                    for (int i = 1; i <= 4; i++)
                        if (!Hex(s_[at_ + i]))
                            return false;
                    out->append(s_.substr(at_ - 1, 6));
                    at_ += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                    return false;
                out->push_back('\\');
                out->push_back(e);
                at_++;
                continue;
            }
            if (c >= 0x80) {
                const size_t start = at_;
                if (!Utf8())
                    return false;
                out->append(s_.substr(start, at_ - start));
                continue;
            }
            out->push_back(static_cast<char>(c));
            at_++;
        }
        // The text ended before a closing quote.
        return false;
    }
    bool Digits()
    {
        const size_t start = at_;
        while (More() && Peek() >= '0' && Peek() <= '9')
            at_++;
        return at_ > start;
    }
    bool Number()
    {
        if (Peek() == '-')
            at_++;
        // A leading zero stands alone: for "01" the reader stops after the 0, and the caller then
        // refuses the 1.
        if (Peek() == '0') {
            at_++;
        } else if (!Digits()) {
            return false;
        }
        if (Peek() == '.') {
            at_++;
            if (!Digits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            at_++;
            if (Peek() == '+' || Peek() == '-')
                at_++;
            if (!Digits())
                return false;
        }
        return true;
    }

    // Not owned: the caller's text must outlive the parser, which lives only during Check.
    std::string_view s_;
    size_t at_ = 0;
};

} // namespace fuzz

#endif
