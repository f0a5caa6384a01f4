// The 100-gigabit functions of the simulated hosts, on a segment of their own
// after every other device, with the IDs from the module's device data: the
// two ports of an adapter (PF 0 and PF 1) on the built-in host, and the
// family's simulator-model function on a machine of its own (the tool cannot
// test it: its start answers "not implemented", so a reset of an adapter
// opened to start fails).
#include <stdio.h>

#include <string>

#include "sim/ozuk/ozuk_model.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace zkt::sim {

namespace {

struct Function {
    const char *location;
    u16 device;
    const char *comment;
    const char *model;
    const char *settings;
};

template <size_t N> std::string FunctionsText(const Function (&functions)[N])
{
    std::string text;
    for (const Function &f : functions) {
        char ids[64];
        snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::ozuk::kVendorId, f.device,
                 zel::ozuk::kVendorId);
        text += std::string("\nfunction ") + f.location + "                 # " + f.comment + "\n";
        text += std::string("  ids ") + ids + "\n";
        text += "  class 0x020000\n  revision 0x01\n  bar 0 mem64 32M\n  capability pm\n";
        text += std::string("  model ") + f.model + "\n" + f.settings;
    }
    return text;
}

} // namespace

std::string OzukDefaultTopology()
{
    static const Function kFunctions[] = {
        {"0004:00:00.0", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 0", OzukModel::kKind,
         "  setting pf 0\n"},
        {"0004:00:00.1", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 1", OzukModel::kKind,
         "  setting pf 1\n"},
    };
    return FunctionsText(kFunctions);
}

std::string OzukTraximTopology()
{
    static const Function kFunctions[] = {
        {"0004:00:01.0", zel::ozuk::kSimulatorId, "100-gigabit simulator model", OzukTraximModel::kKind, ""},
    };
    return FunctionsText(kFunctions);
}

} // namespace zkt::sim
