// Fixture of the 100-megabit family tests: one simulated 100-megabit port
// (segment 5, function 00.0) of a given revision with further settings,
// opened as a library node, and its model.
#ifndef ZKT_TESTS_DORV_HUNDREDMEG_KZQ7X_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_HUNDREDMEG_KZQ7X_PORT_SUPPORT_H

#include <cstdio>
#include <string>

#include "dorv_test_support.h"
#include "kzq7x_d.h"
#include "sim/core/simulation.h"
#include "sim/kzq7x/kzq7x_model.h"
#include "zel/adapters/module1/kzq7x.h"
#include "zel_debug.h"

namespace zkt::test {

class Kzq7xPortTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPort(u8 revision = 0x08, const std::string &settings = "", u32 init_flags = DORV_INIT_TXRX)
    {
        char head[200];
        std::snprintf(head, sizeof(head),
                      "function 0005:00:00.0\n  ids 0x%04x 0x7A21 0x%04x 0x0001\n  revision 0x%02x\n",
                      zel::kzq7x::kVendorId, zel::kzq7x::kVendorId, revision);
        StartHost(std::string(head) + "  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n  bar 2 mem32 128K\n" +
                  "  model kzq7x\n" + settings);
        return OpenNode(Location(0, 0, 0, 5), init_flags);
    }
    static zkt::sim::Kzq7xModel &Model()
    {
        return *static_cast<zkt::sim::Kzq7xModel *>(zkt::sim::Current()->Function("0005:00:00.0")->model());
    }
    static KZQ7X_ADAPTER_DATA &Record(_ADAPTER_NODE *node)
    {
        return *zel::kzq7x::PrivateOf(_ZelHandleToStructurePtr(node->AdapterHandle));
    }
    // A traffic record of a few fixed-size packets.
    static _DORV_TXRX_PARAMETERS Packets(u64 count)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = count;
        p.PacketSize = 200;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.ClearStatsCounts = 1;
        p.VerifyReceiveData = 1;
        return p;
    }
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

} // namespace zkt::test

#endif
