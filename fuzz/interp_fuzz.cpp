// Fuzzing harness of the agent's interpreter: the input is a script, run in
// a fresh interpreter with the agent's whole command set on the built-in
// simulated host. Output is dropped; the adapters a script opened are closed
// after it. Commands that would read or write a file by an absolute or
// parent path are refused (relative names land in the scratch folder), and
// the interpreter's evaluation budget bounds scripts that loop for ever.
#include <cstdint>
#include <cstring>
#include <string>

#include "adapter_list.h"
#include "agent_startup.h"
#include "fuzz/fuzz_support.h"
#include "io_controller.h"
#include "online_help.h"
#include "sim/core/simulation.h"
#include "vtcl.h"

namespace {

class DiscardChannel : public CInterface {
public:
    DiscardChannel()
    {
        mask = ALLPRI;
        type = INTERFACE_CONSOLE;
    }
    u32 GetCommand(char *, u32) override { return 0; }
    int SendCommand(const char *, u32, u8) override { return 0; }
    bool AddWaitDescriptors(std::vector<pollfd> &) override { return true; }
};

vtclCommandHandler g_files[4];
const char *const kFileCommands[] = {"OUTFILE", "SOURCE", "RUNTCL", "SOURCETCL"};

// Runs a file command only when none of its words names a path outside the
// scratch folder.
int GuardedFileCommand(vtclInterp *in, int argc, char **argv, void *pd)
{
    for (int i = 1; i < argc; i++)
        if (std::strchr(argv[i], '/') || std::strchr(argv[i], '\\') || std::strstr(argv[i], ".."))
            return vtclErr(in, "paths are refused here");
    for (size_t i = 0; i < std::size(kFileCommands); i++)
        if (std::strcmp(argv[0], kFileCommands[i]) == 0)
            return g_files[i](in, argc, argv, pd);
    return vtclErr(in, "unknown file command");
}

void StartAgent()
{
    fuzz::ScratchFolder();
    zkt::sim::Install();
    if (!Initialize())
        std::abort();
    adapterList = new AdapterList();
    onlineHelp = new COnlineHelp();
    interfaces = new IoController;
    interfaces->AddInterface(new DiscardChannel);
    ioInterfaceMask = 1;
    vtclInterp *probe = vtclCreateInterp();
    for (size_t i = 0; i < std::size(kFileCommands); i++) {
        vtclCommandEntry *entry = vtclGetCmd(probe, kFileCommands[i]);
        if (entry)
            g_files[i] = entry->handler;
    }
    vtclDeleteInterp(probe);
}

} // namespace

// Start-up (the simulated host, the OS layer, the device list) happens once,
// before the first input, and is not timed as part of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartAgent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The agent upper-cases every line before the interpreter sees it.
    std::string script(reinterpret_cast<const char *>(data), size);
    for (char &c : script)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    interp = vtclCreateInterp();
    for (size_t i = 0; i < std::size(kFileCommands); i++)
        if (g_files[i])
            vtclRegisterCmd(interp, kFileCommands[i], GuardedFileCommand, nullptr);
    interp->evalBudget = 20000;
    vtclEval2(interp, script.c_str(), 1);
    vtclDeleteInterp(interp);
    interp = nullptr;
    adapterList->RemoveAll();
    return 0;
}
