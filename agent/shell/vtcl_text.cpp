// The interpreter's text rules: writing and reading list texts, the number
// rule and the pattern rule.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "vtcl.h"

namespace {

bool NeedsBraces(std::string_view element) {
    return element.empty() || element.find(' ') != std::string_view::npos;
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

bool vtclToINT64(std::string_view text, s64 *value) {
    if (vtclIsInt(text)) {
        bool negative = !text.empty() && text[0] == '-';
        u64 number = 0;  // wraps on overflow instead of being undefined
        for (size_t i = negative ? 1 : 0; i < text.size(); i++) number = number * 10 + static_cast<u64>(text[i] - '0');
        *value = static_cast<s64>(negative ? 0 - number : number);
        return true;
    }
    char buffer[64];
    if (text.size() >= sizeof(buffer)) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    unsigned long number = 0;
    if (std::sscanf(buffer, "%lx", &number) != 1) return false;
    *value = static_cast<s64>(number);
    return true;
}

s64 vtclToINT64(std::string_view text) {
    s64 value = 0;
    vtclToINT64(text, &value);
    return value;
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
