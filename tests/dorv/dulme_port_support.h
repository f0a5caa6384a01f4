// The 10-gigabit family's test fixture: the simulated host with one function
// of every personality on segment 2, extra setting lines on one function,
// opening a function as a diagnostics node, its model, and readers of the
// model's register write log.
#ifndef ZKT_TESTS_DORV_DULME_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_DULME_PORT_SUPPORT_H

#include <fstream>
#include <sstream>
#include <string>

#include "../zel/module3/dulme_test_support.h"
#include "dorv.h"
#include "dorv_test_support.h"
#include "dulme_d.h"

namespace zkt::test {

class DulmePortFixture : public SimulatedHostFixture {
protected:
    static constexpr u32 kNvm = 0x20000000;
    static constexpr u8 kZv58Device = 2;
    // The module reaches the ZV58's MSI-X table in its third memory
    // resource (BAR 4), so its capability names that BAR.
    static std::string Topology()
    {
        std::string text = DulmeTestTopology();
        const size_t function = text.find("function 0002:00:02.0");
        const size_t at = text.find("  capability msix 64 3 0x0 3 0x2000\n", function);
        text.replace(at, 36, "  capability msix 64 4 0x0 4 0x2000\n");
        return text;
    }
    static int MsixTableBar(u8 device) { return device == kZv58Device ? 4 : 3; }
    // The test host with extra lines (settings, capabilities) on one function.
    void Start(u8 device = 0xFF, const std::string &lines = "")
    {
        std::string text = Topology();
        if (device != 0xFF) {
            char head[40];
            snprintf(head, sizeof(head), "function 0002:00:%02x.0", device);
            const size_t at = text.find("  model dulme\n", text.find(head));
            text.insert(at + 14, lines);
        }
        StartHost(text);
    }
    _ADAPTER_NODE *Open(u8 device, u32 flags = DORV_INIT_TXRX | kNvm)
    {
        return OpenNode(Location(0, device, 0, 2), flags);
    }
    static zkt::sim::DulmeModel &Model(u8 device)
    {
        char address[32];
        snprintf(address, sizeof(address), "0002:00:%02x.0", device);
        return *static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function(address)->model());
    }
    // The values the write log holds for one register, in order.
    static std::string WritesTo(const std::string &log, u32 offset)
    {
        char key[16];
        snprintf(key, sizeof(key), "%05x ", offset);
        std::istringstream in(log);
        std::string line, values;
        while (std::getline(in, line)) {
            if (line.rfind(key, 0) == 0)
                values += line.substr(6) + " ";
        }
        return values;
    }
    static std::string Slurp(const std::string &path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The functions of the test host by MAC type (device numbers on segment 2).
struct DulmePort {
    const char *name;
    u8 device;
    u32 mac;
};
inline constexpr DulmePort kDulmePorts[] = {
    {"ZV58", 2, 0x30001},     {"ZV59", 0, 0x30002},     {"WQ70", 1, 0x30003},
    {"WQ72", 3, 0x30004},     {"WQ72em_x", 4, 0x30005}, {"WQ72em_a", 5, 0x30006},
};

} // namespace zkt::test

#endif
