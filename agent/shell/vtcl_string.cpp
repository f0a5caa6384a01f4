// STRING and its subcommands: compare, equal, first, last, index, is int,
// length, match, range, reverse, tolower, toupper and the trims.
#include <algorithm>
#include <cctype>
#include <string>

#include "vtcl_commands.h"

namespace {

constexpr const char *kBadOption =
    "bad option '%s', must be compare, equal, first, index, is int, last, length, match, range, reverse, tolower, "
    "toupper, trim, trimleft, or trimright";

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

s64 Clamp(s64 value, s64 length) { return std::clamp<s64>(value, 0, length - 1); }

// FIRST and LAST: the position of needle in text at or after start. When
// there is none FIRST answers -1 and LAST the start minus one.
int Find(vtclInterp *in, int argc, char **argv, bool last) {
    if (argc != 4 && argc != 5) return vtclErr1(in, "usage: string %s substr str ?index?", argv[1]);
    const std::string_view needle = argv[2];
    const std::string_view text = argv[3];
    s64 start = 0;
    if (argc == 5 && vtclGetIndex(in, argv[4], static_cast<s64>(text.size()) - 1, &start) != VTCL_OK) return VTCL_ERR;
    start = std::max<s64>(start, 0);
    const s64 none = last ? start - 1 : -1;
    if (needle.empty() || start > static_cast<s64>(text.size())) return vtclSetIntResult(in, none);
    size_t at = last ? text.rfind(needle) : text.find(needle, static_cast<size_t>(start));
    if (at == std::string_view::npos || static_cast<s64>(at) < start) return vtclSetIntResult(in, none);
    return vtclSetIntResult(in, static_cast<s64>(at));
}

int Trim(vtclInterp *in, int argc, char **argv, bool left, bool right) {
    if (argc != 3 && argc != 4) return vtclUsage(in, "string trim?left|right? string ?chars?");
    std::string_view text = argv[2];
    const std::string_view chars = argc == 4 ? std::string_view(argv[3]) : std::string_view(" \t\n\r");
    if (left) {
        size_t from = text.find_first_not_of(chars);
        text = from == std::string_view::npos ? std::string_view() : text.substr(from);
    }
    if (right) {
        size_t to = text.find_last_not_of(chars);
        text = to == std::string_view::npos ? std::string_view() : text.substr(0, to + 1);
    }
    return vtclSetResult(in, text);
}

} // namespace

int vtcl_string(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return vtclUsage(in, "string option string ?arg..?");
    const std::string_view sub = argv[1];
    const std::string_view text = argv[2];
    const s64 length = static_cast<s64>(text.size());
    if (sub == "COMPARE") {
        if (argc != 4) return vtclUsage(in, "string compare s1 s2");
        int order = text.compare(argv[3]);
        return vtclSetIntResult(in, order < 0 ? -1 : order > 0 ? 1 : 0);
    }
    if (sub == "EQUAL") {
        if (argc != 4) return vtclUsage(in, "string equal s1 s2");
        return vtclSetResult(in, text == argv[3] ? "1" : "0");
    }
    if (sub == "FIRST") return Find(in, argc, argv, false);
    if (sub == "LAST") return Find(in, argc, argv, true);
    if (sub == "INDEX") {
        if (argc != 4) return vtclUsage(in, "string index string charIndex");
        s64 position = 0;
        if (vtclGetIndex(in, argv[3], length - 1, &position) != VTCL_OK) return VTCL_ERR;
        if (length == 0) return vtclSetResult(in, "");
        return vtclSetResult(in, text.substr(static_cast<size_t>(Clamp(position, length)), 1));
    }
    if (sub == "IS") {
        if (argc != 4 || std::string_view(argv[2]) != "INT") return vtclUsage(in, "string is int str");
        return vtclSetResult(in, vtclIsInt(argv[3]) ? "1" : "0");
    }
    if (sub == "LENGTH") {
        if (argc != 3) return vtclUsage(in, "string length string");
        return vtclSetIntResult(in, length);
    }
    if (sub == "MATCH") {
        if (argc == 4) return vtclSetResult(in, vtclMatch(argv[2], argv[3]) ? "1" : "0");
        if (argc == 5 && text == "-NOCASE") return vtclSetResult(in, vtclMatch(Upper(argv[3]), Upper(argv[4])) ? "1" : "0");
        return vtclErr(in, "usage: string match pat str");
    }
    if (sub == "RANGE") {
        if (argc != 5) return vtclUsage(in, "string range string first last");
        s64 first = 0;
        s64 last = 0;
        if (vtclGetIndex(in, argv[3], length - 1, &first) != VTCL_OK) return VTCL_ERR;
        if (vtclGetIndex(in, argv[4], length - 1, &last) != VTCL_OK) return VTCL_ERR;
        if (length == 0) return vtclSetResult(in, "");
        first = Clamp(first, length);
        last = Clamp(last, length);
        if (first > last) return vtclSetResult(in, "");
        return vtclSetResult(in, text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
    }
    if (sub == "REVERSE") {
        if (argc != 3) return vtclUsage(in, "string reverse str");
        return vtclSetResult(in, std::string(text.rbegin(), text.rend()));
    }
    if ((sub == "TOLOWER" || sub == "TOUPPER") && argc == 3) {
        std::string out(text);
        for (char &c : out) {
            unsigned char u = static_cast<unsigned char>(c);
            c = static_cast<char>(sub == "TOLOWER" ? std::tolower(u) : std::toupper(u));
        }
        return vtclSetResult(in, out);
    }
    if (sub == "TRIM") return Trim(in, argc, argv, true, true);
    if (sub == "TRIMLEFT") return Trim(in, argc, argv, true, false);
    if (sub == "TRIMRIGHT") return Trim(in, argc, argv, false, true);
    return vtclErr1(in, kBadOption, sub);
}
