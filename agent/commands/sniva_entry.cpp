// SNIVA: the entry into the structured command tree. Each call builds the
// tree's root for the selected adapter, hands it the words after the command
// word, prints what the tree answered (results, then errors) and frees it.
#include <string>

#include "adapter_commands.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "function_info.h"
#include "sniva_command.h"

int vexaCommandSniva(vtclInterp *interp, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    if (FoundError(argv, argc, handle, GetAdapterNode(handle), ""))
        return 0;
    CFunctionInfo record;
    SnivaCommand root("SNIVA", "Sniva module", &record, nullptr, selector, interp);
    CommandWords words(argv + 1, argv + argc);
    root.Execute(words);
    record.PrintResults(10);
    record.PrintError();
    return 0;
}
