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
    const char *capabilities; // beyond power management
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
        text += std::string(f.capabilities) + "  model " + f.model + "\n" + f.settings;
    }
    return text;
}

} // namespace

// The adapter sits behind a PCI Express root port of its own, as on a
// real board: the family's PCIe link reports start from the port above.
std::string OzukDefaultTopology()
{
    static constexpr const char *kEndpoint = "  capability msi 1 64\n  capability pcie endpoint speed 4 width 16\n  extended aer\n";
    static const Function kFunctions[] = {
        {"0004:01:00.0", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 0", kEndpoint, OzukModel::kKind,
         "  setting pf 0\n"},
        {"0004:01:00.1", zel::ozuk::kDefaultAdapterId, "100-gigabit adapter, port 1", kEndpoint, OzukModel::kKind,
         "  setting pf 1\n"},
    };
    return std::string(R"(
function 0004:00:1c.0 bridge          # PCI Express root port of the 100-gigabit adapter
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 16
  extended secondary
)") + FunctionsText(kFunctions);
}

std::string OzukTraximTopology()
{
    static const Function kFunctions[] = {
        {"0004:00:01.0", zel::ozuk::kSimulatorId, "100-gigabit simulator model", "", OzukTraximModel::kKind, ""},
    };
    return FunctionsText(kFunctions);
}

} // namespace zkt::sim
