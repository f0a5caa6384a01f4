// List commands over the list text format: LLENGTH, LINDEX, LRANGE, LINSERT,
// LREPLACE, LSET, LAPPEND, LSEARCH, LSORT with its internal command _L,
// SPLIT, JOIN, CONCAT, and the membership and equality tests IN, NI, EQ, NE.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command_checks.h"
#include "vtcl_commands.h"

std::vector<std::string> vtclListElements(std::string_view list) {
    std::vector<std::string> elements;
    std::string element;
    while (vtclParseList(list, element)) elements.push_back(element);
    return elements;
}

std::string vtclListText(const std::vector<std::string> &elements) {
    std::string list;
    for (const std::string &element : elements) LAPPEND(list, element);
    return list;
}

std::string vtclJoinWords(int count, char *const *words) {
    std::string text;
    for (int i = 0; i < count; i++) {
        text.append(words[i]);
        if (i + 1 < count && words[i][0] != '\0') text.push_back(' ');
    }
    return text;
}

namespace {

s64 LastIndex(const std::vector<std::string> &elements) { return static_cast<s64>(elements.size()) - 1; }

int SetList(vtclInterp *in, const std::vector<std::string> &elements) { return vtclSetResult(in, vtclListText(elements)); }

// Sorts the words: by byte comparison, or as 32-bit decimal integers, largest first
// or without repeats as the option says. An option that is none of these is
// sorted along with the words.
int SortWords(vtclInterp *in, std::string_view option, std::vector<std::string> words) {
    bool decreasing = option == "-DECREASING";
    bool integer = option == "-INTEGER";
    bool unique = option == "-UNIQUE";
    if (!option.empty() && !decreasing && !integer && !unique) words.emplace_back(option);
    if (integer) {
        // Every word is checked before any is compared, so a single bad
        // word is refused too.
        for (const std::string &word : words) {
            s32 value = 0;
            if (!StrictInt32(word.c_str(), &value)) return vtclErr1(in, "expected integer but got \"%s\"", word);
        }
        std::stable_sort(words.begin(), words.end(), [](const std::string &a, const std::string &b) {
            const char *texts[2] = {a.c_str(), b.c_str()};
            return qsort_cmp_int(&texts[0], &texts[1]) < 0;
        });
        return SetList(in, words);
    }
    if (decreasing) {
        std::stable_sort(words.begin(), words.end(), std::greater<>());
    } else {
        std::stable_sort(words.begin(), words.end());
    }
    if (unique) words.erase(std::unique(words.begin(), words.end()), words.end());
    return SetList(in, words);
}

} // namespace

int vtcl_llength(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "llength list");
    return vtclSetIntResult(in, vtclListLength(argv[1]));
}

int vtcl_lindex(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "lindex list index");
    std::vector<std::string> elements = vtclListElements(argv[1]);
    s64 index = 0;
    if (vtclGetIndex(in, argv[2], LastIndex(elements), &index) != VTCL_OK) return VTCL_ERR;
    // No element there: the result stays what the script's last command left.
    if (index < 0 || index > LastIndex(elements)) return VTCL_OK;
    return vtclSetResult(in, elements[static_cast<size_t>(index)]);
}

int vtcl_lrange(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 4) return vtclUsage(in, "lrange list first last");
    std::vector<std::string> elements = vtclListElements(argv[1]);
    s64 first = 0;
    s64 last = 0;
    if (vtclGetIndex(in, argv[2], LastIndex(elements), &first) != VTCL_OK) return VTCL_ERR;
    if (vtclGetIndex(in, argv[3], LastIndex(elements), &last) != VTCL_OK) return VTCL_ERR;
    first = std::max<s64>(first, 0);
    last = std::min(last, LastIndex(elements));
    std::string list;
    for (s64 i = first; i <= last; i++) LAPPEND(list, elements[static_cast<size_t>(i)]);
    return vtclSetResult(in, list);
}

int vtcl_linsert(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 4) return vtclUsage(in, "linsert list index element ?element ...?");
    std::vector<std::string> elements = vtclListElements(argv[1]);
    const s64 count = static_cast<s64>(elements.size());
    // "END" appends; a number must name a position inside the list.
    s64 index = count;
    const bool append = std::string_view(argv[2]) == "END";
    if (!append && vtclGetInt(in, argv[2], &index) != VTCL_OK) return VTCL_ERR;
    if (append || (index >= 0 && index < count)) elements.insert(elements.begin() + index, argv + 3, argv + argc);
    return SetList(in, elements);
}

int vtcl_lreplace(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 4) return vtclUsage(in, "lreplace list first last ?element element ...?");
    std::vector<std::string> elements = vtclListElements(argv[1]);
    s64 first = 0;
    s64 last = 0;
    if (vtclGetIndex(in, argv[2], LastIndex(elements), &first) != VTCL_OK) return VTCL_ERR;
    if (vtclGetIndex(in, argv[3], LastIndex(elements), &last) != VTCL_OK) return VTCL_ERR;
    const s64 low = std::max<s64>(first, 0);
    const s64 high = std::min(last, LastIndex(elements));
    if (low > high) return SetList(in, elements);
    elements.erase(elements.begin() + low, elements.begin() + high + 1);
    elements.insert(elements.begin() + low, argv + 4, argv + argc);
    return SetList(in, elements);
}

int vtcl_lset(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 4) return vtclUsage(in, "lset listVar index value");
    vtclVarEntry *entry = vtclGetVar2(in, argv[1], 0);
    if (!entry) return vtclErr1(in, "can't read \"%s\": no such variable", argv[1]);
    vtclVarEntry *holder = vtclVarHolder(in, entry);
    if (!holder) return vtclErr1(in, "no variable %s", argv[1]);
    std::vector<std::string> elements = vtclListElements(holder->value);
    const s64 count = static_cast<s64>(elements.size());
    s64 index = 0;
    if (vtclGetIndex(in, argv[2], count - 1, &index) != VTCL_OK) return VTCL_ERR;
    if (index < 0 || index > count) return vtclErr(in, "list index out of range");
    if (index < count) elements[static_cast<size_t>(index)] = argv[3];
    std::string list = vtclListText(elements);
    vtclAssignVar(in, holder, list);
    return vtclSetResult(in, list);
}

int vtcl_lappend(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "lappend varName ?value value ...?");
    const std::string *current = vtclVarValue(in, vtclGetVar2(in, argv[1], 0));
    std::string list = current ? *current : std::string();
    for (int i = 2; i < argc; i++) LAPPEND(list, argv[i]);
    if (vtclSetVar2(in, argv[1], std::string_view(list), 0) != VTCL_OK) return VTCL_ERR;
    return vtclSetResult(in, list);
}

int vtcl_lsearch(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "lsearch list pattern");
    std::string_view rest = argv[1];
    std::string element;
    for (s64 i = 0; vtclParseList(rest, element); i++) {
        if (vtclMatch(argv[2], element)) return vtclSetIntResult(in, i);
    }
    return vtclSetResult(in, "-1");
}

// The list argument is read as list data: its elements are sorted, never
// evaluated, and an element that looks like an option stays an element.
int vtcl_lsort(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "lsort ?-decreasing|-integer|-unique? list");
    return SortWords(in, argc == 3 ? argv[1] : "", vtclListElements(argv[argc - 1]));
}

// _L ?option? word ...: sorts its own words.
int vtclLsort(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclSetResult(in, "");
    if (argc > 2 && argv[1][0] == '-') return SortWords(in, argv[1], std::vector<std::string>(argv + 2, argv + argc));
    return SortWords(in, "", std::vector<std::string>(argv + 1, argv + argc));
}

int vtcl_split(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "split string ?splitChars?");
    const std::string_view text = argv[1];
    const std::string_view chars = argc == 3 ? std::string_view(argv[2]) : std::string_view(" ");
    std::string list;
    if (chars.empty()) {
        for (char c : text) LAPPEND(list, std::string_view(&c, 1));
        return vtclSetResult(in, list);
    }
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (chars.find(text[i]) == std::string_view::npos) continue;
        LAPPEND(list, text.substr(start, i - start));
        start = i + 1;
    }
    LAPPEND(list, text.substr(start));
    return vtclSetResult(in, list);
}

int vtcl_join(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "join list ?joinString?");
    const std::string_view separator = argc == 3 ? std::string_view(argv[2]) : std::string_view(" ");
    std::string_view rest = argv[1];
    std::string element;
    std::string text;
    for (bool first = true; vtclParseList(rest, element); first = false) {
        if (!first) text.append(separator);
        text.append(element);
    }
    return vtclSetResult(in, text);
}

int vtcl_concat(vtclInterp *in, int argc, char **argv, void *) {
    return vtclSetResult(in, vtclJoinWords(argc - 1, argv + 1));
}

// IN and NI: whether an element of the list equals the text exactly.
int vtcl_InNi(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "in|ni element list");
    std::string_view rest = argv[2];
    std::string element;
    bool found = false;
    while (!found && vtclParseList(rest, element)) found = element == argv[1];
    const bool negated = std::strcmp(argv[0], "NI") == 0;
    return vtclSetResult(in, found != negated ? "1" : "0");
}

// EQ and NE: text equality.
int vtcl_EqNe(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "eq|ne str1 str2");
    const bool equal = std::strcmp(argv[1], argv[2]) == 0;
    const bool negated = std::strcmp(argv[0], "NE") == 0;
    return vtclSetResult(in, equal != negated ? "1" : "0");
}
