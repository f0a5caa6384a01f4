// Variables, arrays, procedures and control flow: the procedure call with
// its frame, the condition test shared by IF, FOR and WHILE, and the
// commands SET, UNSET, GLOBAL, VARIABLE, UPLEVEL, ARRAY, PROC, APPLY,
// RENAME, RETURN, BREAK, CONTINUE, IF, FOR, WHILE, FOREACH, SWITCH, CATCH,
// ERROR, EVAL and EXIT.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vtcl_commands.h"
#include "vtcl_parser.h"
#include "vtcl_stop.h"

u8 printOutput = 1;

void DisablePrintOutput(u8 flag) { printOutput = flag ? 0 : 1; }

namespace {

// The parameter name at or after `i` in a parameter list (empty at its end),
// `i` moved past it.
std::string_view NextParameter(std::string_view params, size_t &i) {
    while (i < params.size() && params[i] == ' ') i++;
    size_t start = i;
    while (i < params.size() && params[i] != ' ') i++;
    return params.substr(start, i - start);
}

void ReadParameterNames(const vtclProcText &text) {
    std::string_view params = text.params;
    bool simple = true;
    for (size_t i = 0;;) {
        std::string_view name = NextParameter(params, i);
        if (name.empty()) break;
        bool last = params.find_first_not_of(' ', i) == std::string_view::npos;
        if ((last && name == "ARGS") || name.find('(') != std::string_view::npos || name.substr(0, 2) == "::" ||
            std::find(text.names.begin(), text.names.end(), name) != text.names.end()) {
            simple = false;
        }
        text.names.emplace_back(name);
    }
    text.simple = simple;
    text.namesRead = true;
}

void PopFrame(vtclInterp *in, vtclFrame *frame) {
    in->callframe = frame->parent;
    vtclFreeFrame(in, frame);
}

} // namespace

void vtclRetireText(vtclInterp *in, std::shared_ptr<const vtclProcText> text) {
    if (text && text->running > 0) in->retiredTexts.push_back(std::move(text));
}

namespace {

// Marks a procedure text as running for the length of a call; kept texts
// whose calls all ended are dropped after it.
struct RunningText {
    RunningText(vtclInterp *in, const vtclProcText *text) : in_(in), text_(text) { text_->running++; }
    ~RunningText() {
        if (--text_->running > 0 || in_->retiredTexts.empty()) return;
        std::vector<std::shared_ptr<const vtclProcText>> &kept = in_->retiredTexts;
        kept.erase(std::remove_if(kept.begin(), kept.end(), [](const auto &t) { return t->running == 0; }), kept.end());
    }
    vtclInterp *in_;
    const vtclProcText *text_;
};

} // namespace

namespace {

// Takes the procedure's kept frame back from the interpreter.
vtclFrame *UnkeepFrame(vtclInterp *in, const vtclProcText &text) {
    vtclFrame *frame = text.keptFrame->frame;
    in->keptFrameBytes -= text.keptFrame->bytes;
    in->keptFrameNodes.splice(in->keptFrameNodes.begin(), in->keptFrames, text.keptFrame);
    text.hasKeptFrame = false;
    text.keptIn = nullptr;
    return frame;
}

// Keeps the frame for the procedure's next call, most recent first; past the
// budget the frames kept longest ago are freed.
void KeepFrame(vtclInterp *in, const vtclProcText &text, vtclFrame *frame) {
    const size_t bytes = vtclFrameBytes(frame);
    if (bytes > in->budgets.procedureFrames) {
        vtclFreeFrame(in, frame);
        return;
    }
    if (in->keptFrameNodes.empty()) {
        in->keptFrames.emplace_front();
    } else {
        in->keptFrames.splice(in->keptFrames.begin(), in->keptFrameNodes, in->keptFrameNodes.begin());
    }
    in->keptFrames.front() = vtclKeptFrame{&text, frame, bytes};
    text.keptFrame = in->keptFrames.begin();
    text.hasKeptFrame = true;
    text.keptIn = in;
    in->keptFrameBytes += bytes;
    while (in->keptFrameBytes > in->budgets.procedureFrames) {
        const vtclProcText &oldest = *in->keptFrames.back().text;
        vtclFreeFrame(in, UnkeepFrame(in, oldest));
    }
}

} // namespace

vtclProcText::~vtclProcText() {
    if (!hasKeptFrame) return;
    vtclInterp *in = keptIn;
    vtclFreeFrame(in, UnkeepFrame(in, *this));
}

namespace {

// The spare frame of a simple procedure called with one word per parameter
// (none while another call of it holds it): the arguments replace the
// values of its entries, which keep their names and lookups.
vtclFrame *TakeSpareFrame(vtclInterp *in, const vtclProcText &text, int argc, char **argv) {
    if (!text.hasKeptFrame || static_cast<size_t>(argc - 1) != text.names.size()) return nullptr;
    vtclFrame *frame = UnkeepFrame(in, text);
    frame->parent = in->callframe;
    // The entries stand newest first: the last parameter leads.
    int word = argc - 1;
    for (vtclVarEntry *entry = frame->vars; entry; entry = entry->next, word--) {
        vtclAssignText(entry->value, argv[word]);
        s64 number = 0;
        entry->numberKnown = vtclKnownNumber(in, argv, word, &number);
        entry->number = number;
    }
    return frame;
}

// Whether the frame of a call that ended holds its parameters and nothing
// else, as they were made (no entry left, none was added, none names an
// array), so it may serve the next call.
bool OnlyParameters(const vtclProcText &text, const vtclFrame *frame) {
    if (!text.simple || frame->count != text.names.size() || frame->index) return false;
    size_t k = text.names.size();
    for (const vtclVarEntry *entry = frame->vars; entry; entry = entry->next) {
        if (k == 0 || !entry->hasValue || entry->ownedArray || entry->name != text.names[--k]) return false;
    }
    return k == 0;
}

void EndCall(vtclInterp *in, const vtclProcText &text, vtclFrame *frame) {
    in->callframe = frame->parent;
    if (!text.hasKeptFrame && in->budgets.procedureFrames > 0 && OnlyParameters(text, frame)) {
        vtclTrimSpare(frame->callText);
        frame->hasCallText = false;
        frame->callArgc = 0;
        frame->callArgv = nullptr;
        frame->parent = nullptr;
        KeepFrame(in, text, frame);
        return;
    }
    vtclFreeFrame(in, frame);
}

} // namespace

int vtclCallProc(vtclInterp *in, int argc, char **argv, void *pd) {
    // The definition stays alive even if the body redefines or removes it.
    const vtclProcText *text = static_cast<vtclProcedure *>(pd)->text.get();
    RunningText running(in, text);
    if (vtclCheckStop(in) != VTCL_OK) return VTCL_ERR;
    printOutput = 0;
    if (in->level >= VTCL_MAX_NESTING) {
        printOutput = 1;
        return vtclErr(in, "too many nested evaluations (infinite loop?)");
    }
    if (!text->namesRead) ReadParameterNames(*text);
    vtclFrame *frame = text->simple ? TakeSpareFrame(in, *text, argc, argv) : nullptr;
    int word = 1;
    bool even = true;
    std::string_view params = text->params;
    if (frame) {
        word = argc;
        params = {};
    } else {
        frame = vtclNewFrame(in, in->callframe);
    }
    in->callframe = frame;
    in->level++;

    // Parameter names are separated by blanks only.
    if (text->simple && word == 1) {
        // Plain names given once: each is new in the fresh frame.
        even = static_cast<size_t>(argc - 1) == text->names.size();
        for (size_t k = 0; even && k < text->names.size(); k++, word++) {
            vtclVarEntry *entry = vtclAddVariable(in, frame, text->names[k], argv[word]);
            s64 number = 0;
            if (vtclKnownNumber(in, argv, word, &number)) {
                entry->numberKnown = true;
                entry->number = number;
            }
        }
        params = {};
    }
    for (size_t i = 0;;) {
        std::string_view name = NextParameter(params, i);
        if (name.empty()) break;
        bool last = params.find_first_not_of(' ', i) == std::string_view::npos;
        if (last && name == "ARGS") {
            std::string rest;
            for (; word < argc; word++) LAPPEND(rest, argv[word]);
            vtclSetVar2(in, name, std::string_view(rest), 0);
            break;
        }
        if (word >= argc) {
            even = false;
            break;
        }
        // An argument known as a number stays known in its parameter.
        s64 number = 0;
        const bool known = vtclKnownNumber(in, argv, word, &number);
        vtclVarEntry *entry = vtclSetVarEntry(in, name, argv[word++]);
        if (known && entry) {
            entry->numberKnown = true;
            entry->number = number;
        }
    }
    if (!even || word < argc) {
        PopFrame(in, frame);
        in->level--;
        printOutput = 1;
        return vtclWrongArgs(in, argv[0]);
    }
    frame->callArgc = argc;
    frame->callArgv = argv;
    frame->hasCallText = true;
    int status = VTCL_OK;
    if (text->body.size() > VTCL_MAX_SCRIPT) {
        status = vtclEval2(in, std::string_view(text->body), 1);
    } else {
        if (!text->parsedBody) {
            auto parsed = std::make_shared<vtclParsedScript>();
            vtclParseScript(text->body, parsed.get());
            text->parsedBody = std::move(parsed);
        }
        // text is held for the call: a redefinition leaves this form in place.
        status = vtclEvalParsed(in, *text->parsedBody, nullptr);
    }
    EndCall(in, *text, frame);
    in->level--;
    printOutput = 1;
    return status == VTCL_RETURN ? VTCL_OK : status;
}

const std::string &vtclCallText(vtclFrame *frame) {
    if (frame->callArgv) {
        vtclList(frame->callText, frame->callArgc, frame->callArgv);
        frame->callArgv = nullptr;
    }
    return frame->callText;
}

int vtclCondition(vtclInterp *in, const char *condition) {
    if (!condition) return vtclErr(in, "NULL condition");
    vtclPrepared prepared(in, condition);
    return prepared.Condition();
}

int vtclPrepared::Condition() {
    // The substituted words: three of them with a command in the middle run
    // that command with the outer two as its operands, never re-read as a script.
    int status = VTCL_OK;
    if (parsed_ && vtclQuickCondition(in_, *parsed_, &status)) return status;
    vtclFirstWords words;
    if (parsed_) {
        bool ran = false;
        status = vtclEvalCondition(in_, *parsed_, &words, &ran);
        if (ran) return status;
    } else {
        status = vtclSubstituteFirst(in_, text_, &words);
    }
    if (status != VTCL_OK) return status;
    if (words.count == 3) {
        vtclCommandEntry *entry = vtclGetCmd(in_, words.words[1]);
        if (entry) {
            char *argv[4] = {words.words[1].data(), words.words[0].data(), words.words[2].data(), nullptr};
            return vtclCallCommand(in_, entry, 3, argv, nullptr);
        }
    }
    std::string text = !text_.empty() && text_[0] == '!' ? "== 0 " + std::string(text_.substr(1))
                                                         : "!= 0 " + std::string(text_);
    return vtclEval2(in_, std::string_view(text), 1);
}

// The decimal number at the start of the result (after blanks and a sign) is
// not zero: it has a digit other than "0" (a number too large for its type
// reads as the largest one, still not zero).
bool vtclResultIsTrue(vtclInterp *in) {
    const std::string &text = in->result;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) i++;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        if (text[i] != '0') return true;
    }
    return false;
}

int vtcl_set(vtclInterp *in, int argc, char **argv, void *) {
    if (argc == 3) {
        s64 number = 0;
        const bool known = vtclKnownNumber(in, argv, 2, &number);
        vtclVarEntry *entry = vtclSetVarEntry(in, argv[1], argv[2]);
        if (!entry) return VTCL_ERR;
        if (known) {
            entry->numberKnown = true;
            entry->number = number;
        }
        // The value as it now stands in the variable (the same text).
        return vtclSetResult(in, entry->value);
    }
    if (argc != 2) return vtclUsage(in, "set varName ?newValue?");
    vtclVarEntry *entry = vtclGetVar2(in, argv[1], 0);
    if (!entry) return vtclErr1(in, "can't read \"%s\": no such variable", argv[1]);
    const std::string *value = vtclVarValue(in, entry);
    if (!value) return vtclErr1(in, "no value of '%s'\n", argv[1]);
    return vtclSetResult(in, *value);
}

int vtcl_unset(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "unset varName");
    vtclUnsetVar(in, argv[1]);
    return vtclSetResult(in, "");
}

int vtcl_global(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "global varName ?varName ...?");
    if (in->level == 0) return VTCL_OK;
    for (int i = 1; i < argc; i++) {
        if (vtclGetVar2(in, argv[i], 0)) return vtclErr1(in, "variable \"%s\" already exists", argv[i]);
        vtclSetVar2(in, argv[i], static_cast<const char *>(nullptr), 0);
    }
    return VTCL_OK;
}

int vtcl_variable(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "variable ?name value...? name ?value?");
    int status = VTCL_OK;
    int i = 1;
    while (i < argc) {
        char globalWord[] = "GLOBAL";
        char *globalArgv[3] = {globalWord, argv[i], nullptr};
        status = vtcl_global(in, 2, globalArgv, nullptr);
        if (status != VTCL_OK) return status;
        if (i + 1 < argc) {
            vtclSetVar2(in, argv[i], argv[i + 1], 1);
            i += 2;
        } else {
            i++;
        }
    }
    return status;
}

int vtcl_uplevel(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return vtclUsage(in, "uplevel level command ?arg...?");
    vtclFrame *saved = in->callframe;
    vtclFrame *target = saved;
    if (std::strcmp(argv[1], "#0") == 0) {
        target = in->globalFrame;
    } else {
        s64 levels = 0;
        if (vtclGetInt(in, argv[1], &levels) != VTCL_OK) return VTCL_ERR;
        for (s64 k = 0; k < levels && target->parent; k++) target = target->parent;
    }
    std::string script = vtclJoinWords(argc - 2, argv + 2);
    in->callframe = target;
    int status = vtclEval2(in, std::string_view(script), 1);
    in->callframe = saved;
    return status;
}

int vtcl_array(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return vtclUsage(in, "array exists|get|names|set|size|statistics arrayName ?arg ...?");
    const std::string *value = vtclVarValue(in, vtclGetVar2(in, argv[2], 0));
    if (!value) return VTCL_OK;
    vtclArray *array = vtclArrFromHandle(in, *value);
    if (!array) return vtclErr1(in, "expected pointer but got \"%s\"", *value);
    std::string_view sub = argv[1];
    if (sub == "EXISTS") return vtclSetResult(in, "1");
    if (sub == "SIZE") return vtclSetIntResult(in, array->count);
    if (sub == "SET") {
        if (argc != 4) return vtclUsage(in, "array set arrayName list");
        std::string list = argv[3];
        std::string_view rest = list;
        std::string name;
        std::string element;
        while (vtclParseList(rest, name)) {
            if (!vtclParseList(rest, element)) return vtclErr(in, "list must have even number of elements");
            vtclArrSet(array, name, element);
        }
        return vtclSetResult(in, "");
    }
    if (sub == "GET" || sub == "NAMES") {
        std::string list;
        vtclArrGet(array, argc > 3 ? argv[3] : "*", list, sub == "GET" ? 2 : 1);
        return vtclSetResult(in, list);
    }
    if (sub == "STATISTICS") {
        if (argc != 3) return vtclUsage(in, "array statistics arrname");
        std::string text;
        vtclArrStat(array, text);
        return vtclSetResult(in, text);
    }
    return vtclErr1(in, "bad subcommand %s, must be: exists, get, set, size, or names", sub);
}

int vtcl_proc(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 4) return vtclUsage(in, "proc name args body");
    auto text = std::make_shared<vtclProcText>();
    text->params = argv[2];
    text->body = argv[3];
    vtclCommandEntry *entry = vtclGetCmd(in, argv[1]);
    if (entry && entry->handler == vtclCallProc) {
        std::shared_ptr<const vtclProcText> &current = static_cast<vtclProcedure *>(entry->privdata)->text;
        vtclRetireText(in, std::move(current));
        current = std::move(text);
    } else if (entry) {
        entry->handler = vtclCallProc;
        entry->privdata = new vtclProcedure{std::move(text)};
    } else {
        vtclRegisterCmd(in, argv[1], vtclCallProc, new vtclProcedure{std::move(text)});
    }
    return VTCL_OK;
}

int vtcl_apply(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "apply {argl body} ?arg ...?");
    std::string_view lambda = argv[1];
    vtclProcText text;
    vtclParseList(lambda, text.params);
    vtclParseList(lambda, text.body);
    vtclProcedure procedure{std::make_shared<const vtclProcText>(std::move(text))};
    return vtclCallProc(in, argc - 1, argv + 1, &procedure);
}

int vtcl_rename(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "rename oldName newName");
    if (vtclRenameCmd(in, argv[1], argv[2]) != 0) return vtclErr1(in, "can't rename %s: no such command", argv[1]);
    return vtclSetResult(in, "");
}

int vtcl_return(vtclInterp *in, int argc, char **argv, void *) {
    if (argc > 2) return vtclUsage(in, "return ?result?");
    vtclSetResult(in, argc == 2 ? argv[1] : "");
    return VTCL_RETURN;
}

int vtcl_break(vtclInterp *in, int argc, char **argv, void *) {
    return argc != 1 ? vtclWrongArgs(in, argv[0]) : VTCL_BREAK;
}

int vtcl_continue(vtclInterp *in, int argc, char **argv, void *) {
    return argc != 1 ? vtclWrongArgs(in, argv[0]) : VTCL_CONTINUE;
}

int vtcl_if(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3 && argc != 5) return vtclUsage(in, "if test script1 ?else script2?");
    int status = vtclCondition(in, argv[1]);
    if (status != VTCL_OK) return status;
    if (vtclResultIsTrue(in)) return vtclEval2(in, std::string_view(argv[2]), 1);
    if (argc == 5) return vtclEval2(in, std::string_view(argv[4]), 1);
    return vtclSetResult(in, "");
}

// The body runs once before the condition is first tested.
int vtcl_for(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 5) return vtclUsage(in, "for start test next command");
    int status = vtclEval2(in, std::string_view(argv[1]), 1);
    if (status != VTCL_OK) return status;
    vtclPrepared body(in, argv[4]);
    vtclPrepared next(in, argv[3]);
    vtclPrepared test(in, argv[2]);
    for (;;) {
        if (vtclCheckStop(in) != VTCL_OK) return VTCL_ERR;
        status = body.Eval();
        if (status == VTCL_BREAK) return VTCL_OK;
        if (status == VTCL_ERR) return status;
        status = next.Eval();
        if (status != VTCL_OK) return status;
        status = test.Condition();
        if (status != VTCL_OK) return status;
        if (!vtclResultIsTrue(in)) return VTCL_OK;
    }
}

int vtcl_while(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "while test command");
    vtclPrepared test(in, argv[1]);
    vtclPrepared body(in, argv[2]);
    for (;;) {
        if (vtclCheckStop(in) != VTCL_OK) return VTCL_ERR;
        int status = test.Condition();
        if (status != VTCL_OK) return status;
        if (!vtclResultIsTrue(in)) break;
        status = body.Eval();
        if (status == VTCL_OK || status == VTCL_CONTINUE) continue;
        if (status == VTCL_BREAK) break;
        return status;
    }
    return vtclSetResult(in, "");
}

int vtcl_foreach(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 4) return vtclUsage(in, "foreach varList list ?varList list ...? command");
    std::vector<std::string> names = vtclListElements(argv[1]);
    if (names.empty()) return vtclErr(in, "foreach varlist is empty");
    std::string list = argv[2];
    std::string_view rest = list;
    std::string element;
    vtclPrepared body(in, argv[argc - 1]);
    while (!rest.empty()) {
        if (vtclCheckStop(in) != VTCL_OK) return VTCL_ERR;
        for (const std::string &name : names) {
            if (!vtclParseList(rest, element)) element.clear();
            vtclSetVar2(in, name, std::string_view(element), 0);
        }
        int status = body.Eval();
        if (status == VTCL_ERR) return status;
        if (status == VTCL_BREAK) break;
    }
    return vtclSetResult(in, "");
}

int vtcl_switch(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return vtclUsage(in, "switch string pattern body ... ?default body?");
    std::vector<std::string> items;
    if (argc == 3) {
        items = vtclListElements(argv[2]);
    } else {
        for (int i = 2; i < argc; i++) items.emplace_back(argv[i]);
    }
    if (items.size() % 2 != 0) return vtclErr(in, "switch: list must have an even number");
    std::string_view subject = argv[1];
    for (size_t i = 0; i < items.size(); i += 2) {
        if (items[i] != subject && items[i] != "DEFAULT") continue;
        size_t chosen = i;
        while (chosen < items.size() && items[chosen + 1] == "-") chosen += 2;
        if (chosen >= items.size()) break;
        std::string body = items[chosen + 1];
        return vtclEval2(in, std::string_view(body), 1);
    }
    return vtclSetResult(in, "");
}

int vtcl_catch(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "catch command ?varName?");
    int status = vtclEval2(in, std::string_view(argv[1]), 1);
    if (argc == 3) vtclSetVar2(in, argv[2], std::string_view(in->result), 0);
    return vtclSetIntResult(in, status);
}

int vtcl_error(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "error message");
    return vtclErr(in, argv[1]);
}

int vtcl_eval(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "eval arg ?arg ...?");
    if (argc == 2) return vtclEval2(in, std::string_view(argv[1]), 1);
    std::string script = vtclJoinWords(argc - 1, argv + 1);
    return vtclEval2(in, std::string_view(script), 1);
}

int vtcl_exit(vtclInterp *in, int, char **, void *) { return vtclErr(in, "No Error!"); }
