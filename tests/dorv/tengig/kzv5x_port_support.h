// Fixture of the first 10-gigabit family tests: one simulated XPAK port
// (segment 6, function 00.0) with further settings, opened as a library
// node, its model and the module's record.
#ifndef ZKT_TESTS_DORV_TENGIG_KZV5X_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_TENGIG_KZV5X_PORT_SUPPORT_H

#include <cstdio>
#include <string>

#include "dorv_test_support.h"
#include "kzv5x_d.h"
#include "sim/core/simulation.h"
#include "sim/kzv5x/kzv5x_model.h"
#include "zel/adapters/module2/kzv5x.h"
#include "zel_debug.h"

namespace zkt::test {

// The init flag that has the flash identified at the open.
inline constexpr u32 kKzv5xFlash = 0x40000000u;

class Kzv5xPortTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPort(const std::string &settings = "", u32 init_flags = DORV_INIT_TXRX)
    {
        char head[200];
        std::snprintf(head, sizeof(head), "function 0006:00:00.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n",
                      zel::kzv5x::kVendorId, zel::kzv5x::kXpakDeviceId, zel::kzv5x::kVendorId);
        StartHost(std::string(head) + "  class 0x020000\n  bar 0 mem32 128K\n  bar 1 mem32 512K\n  bar 2 io 8\n" +
                  "  interrupt 1\n  model kzv5x\n" + settings);
        return OpenNode(Location(0, 0, 0, 6), init_flags);
    }
    static zkt::sim::Kzv5xModel &Model()
    {
        return *static_cast<zkt::sim::Kzv5xModel *>(zkt::sim::Current()->Function("0006:00:00.0")->model());
    }
    static dulm_hw &Hw(_ADAPTER_NODE *node) { return *zel::kzv5x::ValidHw(node->AdapterHandle); }
};

} // namespace zkt::test

#endif
