// The gigabit family's device-test fixtures: a simulated gigabit port of a
// chosen device ID added to PortsTopology's machine, its model, and a test
// run through the library's dispatcher.
#ifndef ZKT_TESTS_DORV_KZQ6X_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_KZQ6X_PORT_SUPPORT_H

#include <stdio.h>

#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace zkt::test {

class Kzq6xPortFixture : public SimulatedHostFixture {
protected:
    static zkt::sim::GigabitModel &PortModel(const char *function)
    {
        return *static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(function)->model());
    }
    // A gigabit port of the given device ID at 01:00.<function>, with extra
    // setting lines, for PortsTopology's machine.
    static std::string Port(int function, u16 device_id, const std::string &settings = "",
                            const std::string &model = "gigabit-zv15")
    {
        char ids[64];
        snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::gbe::kVendorId, device_id,
                 zel::gbe::kVendorId);
        return "\nfunction 01:00." + std::to_string(function) + "\n  ids " + ids +
               "\n  class 0x020000\n  revision 0x01\n  interrupt 1 11\n  bar 0 mem32 128K\n  bar 2 io 32\n"
               "  bar 3 mem32 16K\n  capability pm\n  capability msi 1 64\n  capability msix 10 3 0x0 3 0x2000\n"
               "  capability pcie endpoint speed 1 width 1\n  model " +
               model + "\n  setting nvm spi16\n" + settings;
    }
};


// The JQ40 port of the default machine (02:00.1) under another device ID,
// with more settings.
inline std::string Jq40PortAs(const char *device_id, const std::string &settings = "")
{
    std::string text = zkt::sim::PlaceholderTopology();
    const size_t at = text.find("function 02:00.1");
    const std::string model = "  model gigabit-zv15\n";
    text.insert(text.find(model, at) + model.size(), settings);
    text.replace(text.find("0x1321", at), 6, device_id);
    return text;
}

inline u32 RunTest(_ADAPTER_NODE *node, u32 id)
{
    return DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr);
}

} // namespace zkt::test

#endif
