// The 100-gigabit family's test fixture: a simulated host with one
// 100-gigabit function (OKL-C, model ozuk) at 00:05.0 with model settings,
// opened as a diagnostics node, and its model.
#ifndef ZKT_TESTS_DORV_OZUK_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_OZUK_PORT_SUPPORT_H

#include <cstdio>
#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/ozuk/ozuk_model.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace zkt::test {

class OzukPortFixture : public SimulatedHostFixture {
protected:
    // `settings`: further lines of the function (a capability, settings).
    _ADAPTER_NODE *OpenPort(const std::string &settings = "", u32 flags = DORV_INIT_TXRX)
    {
        char head[256];
        snprintf(head, sizeof(head),
                 "function 00:05.0\n  ids 0x%04x 0x1592 0x%04x 0x0001\n  class 0x020000\n  revision 0x01\n"
                 "  bar 0 mem64 32M\n  capability pm\n  model ozuk\n",
                 zel::ozuk::kVendorId, zel::ozuk::kVendorId);
        StartHost(head + settings);
        return OpenNode(Location(0, 5, 0), flags);
    }
    static zkt::sim::OzukModel &Model()
    {
        return *static_cast<zkt::sim::OzukModel *>(zkt::sim::Current()->Function("00:05.0")->model());
    }
};

} // namespace zkt::test

#endif
