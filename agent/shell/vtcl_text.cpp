// The interpreter's text rules: writing and reading list texts, the number
// rule and the pattern rule.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vtcl.h"

namespace {

// Empty elements and elements holding a blank are braced; so are elements
// that begin with a brace or hold a double quote, which would otherwise not
// read back as they were written.
bool NeedsBraces(std::string_view element) {
    return element.empty() || element.find_first_of(" \"") != std::string_view::npos || element.front() == '{';
}

} // namespace

bool LAPPEND(std::string &list, std::string_view element, size_t limit) {
    size_t needed = element.size() + (list.empty() ? 0 : 1) + (NeedsBraces(element) ? 2 : 0);
    if (list.size() + needed > limit) return false;
    if (!list.empty()) list.push_back(' ');
    if (NeedsBraces(element)) {
        list.push_back('{');
        list.append(element);
        list.push_back('}');
    } else {
        list.append(element);
    }
    return true;
}

bool APPEND(std::string &text, std::string_view piece, size_t limit) {
    if (text.size() + piece.size() > limit) return false;
    text.append(piece);
    return true;
}

void vtclList(std::string &out, int count, char *const *words) {
    out.clear();
    for (int i = 0; i < count; i++) LAPPEND(out, words[i], VTCL_MAX_WORD_LIST);
}

bool vtclParseList(std::string_view &list, std::string &element) {
    if (list.empty()) return false;
    size_t n = list.size();
    size_t i = 0;
    int braces = 0;
    bool quoted = false;
    for (; i < n; i++) {
        char c = list[i];
        if (c == '{' && !quoted) {
            braces++;
        } else if (c == '}' && !quoted) {
            if (braces > 0) braces--;
        } else if (c == '"' && braces == 0) {
            if (quoted) {
                i++;  // a closing quote ends the element
                break;
            }
            quoted = true;
        } else if (c == ' ' && braces == 0 && !quoted) {
            break;
        }
    }
    std::string_view raw = list.substr(0, i);
    if (!raw.empty() && raw.front() == '{') {
        raw.remove_prefix(1);
        if (!raw.empty() && raw.front() == '"') raw.remove_prefix(1);
        if (!raw.empty() && raw.back() == '}') raw.remove_suffix(1);
    } else if (!raw.empty() && raw.front() == '"') {
        raw.remove_prefix(1);
        if (!raw.empty() && raw.back() == '"') raw.remove_suffix(1);
    }
    if (raw.size() > VTCL_MAX_ELEMENT) raw = raw.substr(0, VTCL_MAX_ELEMENT);
    element.assign(raw);
    while (i < n && list[i] == ' ') i++;
    list.remove_prefix(i);
    return true;
}

int vtclListLength(std::string_view list) {
    int count = 0;
    std::string element;
    while (vtclParseList(list, element)) count++;
    return count;
}

bool vtclIsInt(std::string_view text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

namespace {

bool IsTextBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsTextBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTextBlank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

// The whole text must be the number: a decimal number that fits 64 bits, or
// up to 16 hexadecimal digits (with an optional sign and "0x"), whose value
// is taken modulo 2^64. Blanks around it are allowed.
bool vtclToINT64(std::string_view text, s64 *value) {
    // The common case in one pass: up to 17 decimal digits with an optional
    // "-" and nothing around them, which cannot pass the 64-bit limit.
    if (!text.empty() && text.size() <= 18) {
        const bool negative = text[0] == '-';
        size_t i = negative ? 1 : 0;
        if (i < text.size()) {
            u64 number = 0;
            for (; i < text.size(); i++) {
                const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
                if (digit > 9) break;
                number = number * 10 + digit;
            }
            if (i == text.size()) {
                *value = static_cast<s64>(negative ? 0 - number : number);
                return true;
            }
        }
    }
    text = TrimBlanks(text);
    if (text.empty()) return false;
    if (vtclIsInt(text)) {
        bool negative = text[0] == '-';
        std::string_view digits = text.substr(negative ? 1 : 0);
        if (digits.empty()) return false;
        const u64 limit = negative ? (1ull << 63) : (1ull << 63) - 1;
        u64 number = 0;
        size_t i = 0;
        // Eighteen digits cannot pass the limit; only longer numbers are checked.
        for (const size_t safe = std::min<size_t>(digits.size(), 18); i < safe; i++) {
            number = number * 10 + static_cast<u64>(digits[i] - '0');
        }
        for (; i < digits.size(); i++) {
            u64 digit = static_cast<u64>(digits[i] - '0');
            if (number > (limit - digit) / 10) return false;
            number = number * 10 + digit;
        }
        *value = static_cast<s64>(negative ? 0 - number : number);
        return true;
    }
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return false;
    u64 number = 0;
    int significant = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0) return false;
        if (number != 0 || digit != 0) significant++;
        if (significant > 16) return false;
        number = number << 4 | static_cast<u64>(digit);
    }
    *value = static_cast<s64>(negative ? 0 - number : number);
    return true;
}

s64 vtclToINT64(std::string_view text) {
    s64 value = 0;
    vtclToINT64(text, &value);
    return value;
}

int vtclGetInt(vtclInterp *interp, std::string_view text, s64 *value) {
    if (vtclToINT64(text, value)) return VTCL_OK;
    return vtclErr1(interp, "expected integer but got \"%s\"", text);
}

int vtclGetInt32(vtclInterp *interp, std::string_view text, s32 *value) {
    s64 wide = 0;
    if (vtclGetInt(interp, text, &wide) != VTCL_OK) return VTCL_ERR;
    if (wide < INT32_MIN || wide > INT32_MAX) return vtclErr1(interp, "integer value too large to represent: \"%s\"", text);
    *value = static_cast<s32>(wide);
    return VTCL_OK;
}

int vtclGetIndex(vtclInterp *interp, std::string_view text, s64 last, s64 *index) {
    if (TrimBlanks(text) == "END") {
        *index = last;
        return VTCL_OK;
    }
    return vtclGetInt(interp, text, index);
}

bool vtclToDouble(std::string_view text, double *value) {
    std::string_view trimmed = TrimBlanks(text);
    if (!trimmed.empty()) {
        std::string copy(trimmed);
        char *end = nullptr;
        double number = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str() + copy.size()) {
            *value = number;
            return true;
        }
    }
    // A hexadecimal integer without "0x" reads by the number rule.
    s64 integer = 0;
    if (!vtclToINT64(text, &integer)) return false;
    *value = static_cast<double>(integer);
    return true;
}

int vtclGetDouble(vtclInterp *interp, std::string_view text, double *value) {
    if (vtclToDouble(text, value)) return VTCL_OK;
    return vtclErr1(interp, "expected floating-point number but got \"%s\"", text);
}

bool vtclWildEq(std::string_view pattern, std::string_view text, size_t length) {
    if (pattern.size() < length || text.size() < length) return false;
    for (size_t i = 0; i < length; i++) {
        if (pattern[i] != '?' && pattern[i] != text[i]) return false;
    }
    return true;
}

bool vtclMatch(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    bool head = pattern.front() == '*';
    bool tail = pattern.back() == '*';
    if (head && tail) {
        if (pattern.size() <= 2) return true;
        return text.find(pattern.substr(1, pattern.size() - 2)) != std::string_view::npos;
    }
    if (head) {
        std::string_view rest = pattern.substr(1);
        if (text.size() < rest.size()) return false;
        return vtclWildEq(rest, text.substr(text.size() - rest.size()), rest.size());
    }
    if (tail) {
        std::string_view rest = pattern.substr(0, pattern.size() - 1);
        return text.size() >= rest.size() && vtclWildEq(rest, text, rest.size());
    }
    return text.size() == pattern.size() && vtclWildEq(pattern, text, pattern.size());
}
