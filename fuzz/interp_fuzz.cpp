// Fuzzing harness of the agent's interpreter: the input is a script, run in
// a fresh interpreter with the agent's whole command set on the built-in
// simulated host. Output is dropped; the adapters a script opened are closed
// after it. Commands that would read or write a file by an absolute or
// parent path are refused (relative names land in the scratch folder), and
// the interpreter's evaluation budget bounds scripts that loop for ever.
//
// With ZKT_FUZZ_CARRY=1 the harness keeps one interpreter across inputs, as
// the agent keeps its one across lines: its caches, spare storage and kept
// forms carry over, so that memory the interpreter keeps growing from input
// to input shows (run it with libFuzzer's -rss_limit_mb). What a script
// asks the interpreter to hold (its global variables and procedures) is
// dropped after it and the command table restored, as a user of the agent
// would do between scripts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "adapter_list.h"
#include "agent_startup.h"
#include "fuzz/file_guard.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_channel.h"
#include "io_controller.h"
#include "online_help.h"
#include "sim/core/simulation.h"
#include "vtcl.h"

namespace {

bool g_carry = false;
std::set<std::string> g_startCommands;
std::set<std::string> g_startVariables;

void StartAgent()
{
    fuzz::ScratchFolder();
    zkt::sim::Install();
    if (!Initialize())
        std::abort();
    adapterList = new AdapterList();
    onlineHelp = new COnlineHelp();
    interfaces = new IoController;
    interfaces->AddInterface(new fuzz::OutputChannel(false));
    ioInterfaceMask = 1;
    fuzz::ReadFileHandlers();
}

// Start-up (the simulated host, the OS layer, the device list) happens once,
// before the first input, and is not timed as part of one.
// The interpreter as the harness hands it to a script: the agent's command
// set with the file commands guarded, and the evaluation budget.
void Prepare(vtclInterp *in, bool restoreCore)
{
    if (restoreCore)
        vtclRegisterCoreCmds(in);
    fuzz::GuardFileCommands(in);
    in->evalBudget = 20000;
}

// What the last script left in the carried interpreter: commands it added
// or renamed away, procedures over built-in names, global variables.
void DropScriptState(vtclInterp *in)
{
    std::vector<std::string> added;
    for (vtclCommandEntry *e = in->commands; e; e = e->next)
        if (!g_startCommands.count(e->name))
            added.push_back(e->name);
    for (const std::string &name : added)
        vtclRemoveCmd(in, name);
    std::vector<std::string> variables;
    for (vtclVarEntry *v = in->globalFrame->vars; v; v = v->next)
        if (!g_startVariables.count(v->name))
            variables.push_back(v->name);
    for (const std::string &name : variables)
        vtclUnsetVar(in, name);
    in->trace = 0;
    Prepare(in, true);
}

} // namespace

// Start-up (the simulated host, the OS layer, the device list) happens once,
// before the first input, and is not timed as part of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartAgent();
    const char *carry = std::getenv("ZKT_FUZZ_CARRY");
    g_carry = carry && std::strcmp(carry, "1") == 0;
    if (g_carry) {
        interp = vtclCreateInterp();
        Prepare(interp, false);
        for (vtclCommandEntry *e = interp->commands; e; e = e->next)
            g_startCommands.insert(e->name);
        for (vtclVarEntry *v = interp->globalFrame->vars; v; v = v->next)
            g_startVariables.insert(v->name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The agent upper-cases every line before the interpreter sees it.
    std::string script(reinterpret_cast<const char *>(data), size);
    for (char &c : script)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!g_carry) {
        interp = vtclCreateInterp();
        Prepare(interp, false);
    }
    vtclEval2(interp, script.c_str(), 1);
    if (g_carry) {
        DropScriptState(interp);
    } else {
        vtclDeleteInterp(interp);
        interp = nullptr;
    }
    adapterList->RemoveAll();
    return 0;
}
