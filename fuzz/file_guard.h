// The file commands as the harnesses hand them to input: each refuses a word
// naming a path outside the scratch folder (a path separator or a parent
// step), so relative names land in the scratch folder.
#ifndef FUZZ_FILE_GUARD_H
#define FUZZ_FILE_GUARD_H

#include <cstring>
#include <iterator>

#include "vtcl.h"

namespace fuzz {

inline const char *const kFileCommands[] = {"OUTFILE", "SOURCE", "RUNTCL", "SOURCETCL"};

// The interpreter's own handlers of the file commands, read once.
inline vtclCommandHandler *FileHandlers()
{
    static vtclCommandHandler handlers[std::size(kFileCommands)] = {};
    return handlers;
}

inline int GuardedFileCommand(vtclInterp *in, int argc, char **argv, void *pd)
{
    for (int i = 1; i < argc; i++)
        if (std::strchr(argv[i], '/') || std::strchr(argv[i], '\\') || std::strstr(argv[i], ".."))
            return vtclErr(in, "paths are refused here");
    for (size_t i = 0; i < std::size(kFileCommands); i++)
        if (std::strcmp(argv[0], kFileCommands[i]) == 0 && FileHandlers()[i])
            return FileHandlers()[i](in, argc, argv, pd);
    return vtclErr(in, "unknown file command");
}

// Reads the handlers from a fresh interpreter.
inline void ReadFileHandlers()
{
    vtclInterp *probe = vtclCreateInterp();
    for (size_t i = 0; i < std::size(kFileCommands); i++) {
        vtclCommandEntry *entry = vtclGetCmd(probe, kFileCommands[i]);
        FileHandlers()[i] = entry ? entry->handler : nullptr;
    }
    vtclDeleteInterp(probe);
}

// Puts the guarded commands in the interpreter's table.
inline void GuardFileCommands(vtclInterp *in)
{
    for (size_t i = 0; i < std::size(kFileCommands); i++)
        if (FileHandlers()[i])
            vtclRegisterCmd(in, kFileCommands[i], GuardedFileCommand, nullptr);
}

} // namespace fuzz

#endif
