// The 100-gigabit functions of the built-in simulated host, on a segment of
// their own after every other device: the two ports of an adapter (PF 0 and
// PF 1) and the family's simulator-model function, with the IDs from the
// module's device data.
#include <stdio.h>

#include <string>

#include "sim/ozuk/ozuk_model.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace zkt::sim {

std::string OzukDefaultTopology()
{
    struct Function {
        const char *location;
        u16 device;
        const char *comment;
        const char *model;
        const char *settings;
    };
    static const Function kFunctions[] = {
        {"0004:00:00.0", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 0", OzukModel::kKind,
         "  setting pf 0\n"},
        {"0004:00:00.1", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 1", OzukModel::kKind,
         "  setting pf 1\n"},
        {"0004:00:01.0", zel::ozuk::kSimulatorId, "100-gigabit simulator model", OzukTraximModel::kKind, ""},
    };
    std::string text;
    for (const Function &f : kFunctions) {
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

} // namespace zkt::sim
