// Looking at the interpreter itself: INFO (variables, commands, procedures,
// level, patch level, script path), SUBST, and TRACE, which switches command
// tracing on and off.
#include <string>

#include "vtcl_commands.h"

namespace {

constexpr const char *kPatchLevel = "0.1.22";

void ListVariables(vtclFrame *frame, std::string_view pattern, std::string &list) {
    for (vtclVarEntry *entry = frame->vars; entry; entry = entry->next) {
        if (vtclMatch(pattern, entry->name)) LAPPEND(list, entry->name);
    }
}

void ListCommands(vtclInterp *in, std::string_view pattern, bool procsOnly, std::string &list) {
    for (vtclCommandEntry *entry = in->commands; entry; entry = entry->next) {
        if (procsOnly && entry->handler != vtclCallProc) continue;
        if (vtclMatch(pattern, entry->name)) LAPPEND(list, entry->name);
    }
}

const vtclProcText *ProcedureText(vtclCommandEntry *entry) {
    if (!entry || entry->handler != vtclCallProc || !entry->privdata) return nullptr;
    return static_cast<vtclProcedure *>(entry->privdata)->text.get();
}

} // namespace

int vtcl_info(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) {
        return vtclUsage(in, "info args|body|commands|exists|globals|level|patchlevel|procs|script|vars");
    }
    const std::string_view sub = argv[1];
    const std::string_view pattern = argc == 3 ? std::string_view(argv[2]) : std::string_view("*");
    std::string list;
    if (sub == "VARS" || sub == "GLOBALS") {
        ListVariables(sub == "VARS" ? in->callframe : in->globalFrame, pattern, list);
        return vtclSetResult(in, list);
    }
    if (sub == "COMMANDS" || sub == "PROCS") {
        ListCommands(in, pattern, sub == "PROCS", list);
        return vtclSetResult(in, list);
    }
    if (sub == "ARGS" || sub == "BODY") {
        if (argc != 3) return vtclErr1(in, "usage: info %s procname", sub);
        vtclCommandEntry *entry = vtclGetCmd(in, argv[2]);
        // No command of that name: the result stays what it was.
        if (!entry) return VTCL_OK;
        const vtclProcText *text = ProcedureText(entry);
        if (!text) return vtclErr1(in, "\"%s\" isn't a procedure", argv[2]);
        return vtclSetResult(in, sub == "ARGS" ? text->params : text->body);
    }
    if (sub == "EXISTS") {
        if (argc != 3) return vtclErr(in, "usage: info exists varName");
        return vtclSetResult(in, vtclVarValue(in, vtclGetVar2(in, argv[2], 0)) ? "1" : "0");
    }
    if (sub == "LEVEL") {
        if (argc == 2) return vtclSetIntResult(in, in->level);
        s64 level = 0;
        if (vtclGetInt(in, argv[2], &level) != VTCL_OK) return VTCL_ERR;
        if (level != 0) return vtclErr1(in, "unsupported level %s", argv[2]);
        return vtclSetResult(in, in->callframe->hasCallText ? vtclCallText(in->callframe) : std::string());
    }
    if (sub == "PATCHLEVEL" || sub == "PA") return vtclSetResult(in, kPatchLevel);
    if (sub == "SCRIPT") {
        const std::string *path = vtclVarValue(in, vtclGetVar2(in, "::_script_", 1));
        return vtclSetResult(in, path ? *path : std::string());
    }
    return vtclErr1(in, "bad option %s, must be: args, body, commands, exists, globals, level, patchlevel, procs, script, or vars",
                    sub);
}

// The words of the text's first command, substituted, as a list.
int vtcl_subst(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "subst string");
    const std::string text = argv[1];
    return vtclEval2(in, std::string_view(text), 0);
}

int vtcl_trace(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 6) return vtclUsage(in, "trace add|remove ?execution * mode cmd?");
    const std::string_view sub = argv[1];
    if (sub == "ADD") {
        in->trace = 1;
    } else if (sub == "REMOVE") {
        in->trace = 0;
    } else {
        return vtclErr1(in, "Bad option %s, must be add, or remove", sub);
    }
    return vtclSetResult(in, "");
}
