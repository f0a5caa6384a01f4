// List commands over the list text format: LLENGTH, LINDEX and LAPPEND.
#include "vtcl_commands.h"

int vtcl_llength(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "llength list");
    return vtclSetIntResult(in, vtclListLength(argv[1]));
}

int vtcl_lindex(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3) return vtclUsage(in, "lindex list index");
    s32 index = static_cast<s32>(vtclToINT64(argv[2]));
    if (index < 0) return VTCL_OK;
    std::string_view rest = argv[1];
    std::string element;
    for (s32 i = 0; vtclParseList(rest, element); i++) {
        if (i == index) return vtclSetResult(in, element);
    }
    return VTCL_OK;
}

int vtcl_lappend(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "lappend varName ?value value ...?");
    const std::string *current = vtclVarValue(in, vtclGetVar2(in, argv[1], 0));
    std::string list = current ? *current : std::string();
    for (int i = 2; i < argc; i++) LAPPEND(list, argv[i]);
    if (vtclSetVar2(in, argv[1], std::string_view(list), 0) != VTCL_OK) return VTCL_ERR;
    return vtclSetResult(in, list);
}
