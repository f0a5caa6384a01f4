// Fixture of the iWARP cluster family tests: the simulated two-port board
// (segment 6, device 0) with further settings, one of its ports opened as a
// library node, its model and queue engine, and the module's record.
#ifndef ZKT_TESTS_DORV_TENGIG_VANQ_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_TENGIG_VANQ_PORT_SUPPORT_H

#include <cstdio>
#include <string>

#include "../../zel/module4/vanq_test_support.h"
#include "dorv_test_support.h"
#include "sim/vanq/vanq_engine.h"
#include "vanq_d.h"
#include "zel_debug.h"

namespace zkt::test {

// Opened for traffic with the PHY set up: the board's 10-gigabit PHY is
// found and loops back.
inline constexpr u32 kVanqTraffic = DORV_INIT_TXRX | 0x20000000u;
inline constexpr u32 kVanqFlash = 0x40000000u;

class VanqPortTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPort(u32 port = 0, const std::string &settings = "", u32 init_flags = kVanqTraffic)
    {
        StartHost(VanqBoardText(settings));
        return OpenNode(At(port), init_flags);
    }
    static DEVICE_LOCATION At(u32 port) { return Location(0, 0, (u8)port, 6); }
    static zkt::sim::VanqModel &Model(u32 port = 0)
    {
        char address[32];
        std::snprintf(address, sizeof(address), "0006:00:00.%u", port);
        return *static_cast<zkt::sim::VanqModel *>(zkt::sim::Current()->Function(address)->model());
    }
    static zkt::sim::VanqEngine &Engine(u32 port = 0)
    {
        return *static_cast<zkt::sim::VanqEngine *>(Model(port).engines());
    }
    static VANQ_ADAPTER &Record(_ADAPTER_NODE *node)
    {
        return *zel::vanq::PrivateOf(_ZelHandleToStructurePtr(node->AdapterHandle));
    }
    // A traffic record of fixed-size packets; the family's packets go to
    // the broadcast address.
    static _DORV_TXRX_PARAMETERS Packets(u64 count, u32 size = 1008)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = count;
        p.PacketSize = size;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.ClearStatsCounts = 1;
        p.VerifyReceiveData = 1;
        p.AcceptBroadcastPackets = 1;
        return p;
    }
    // Runs a test with the test, error, parameter and transmit lines on; the
    // lines this run printed.
    template <typename F> std::string Logged(F run, u32 mask = 0x910018)
    {
        ZelEnableDebugPrint(mask);
        const size_t before = DebugText().size();
        run();
        return DebugText().substr(before);
    }
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

} // namespace zkt::test

#endif
