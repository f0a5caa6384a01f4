// The generated large hosts and the VFs a topology enables at the start: the
// functions each host holds, where they sit, the plain VFs the machine places
// for a model without SR-IOV of its own and the gigabit model's own VFs; a
// bad "enabled" line is refused.
#include <gtest/gtest.h>

#include <set>

#include "sim/core/generated_host.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"

namespace zkt::sim {
namespace {

struct Census {
    u32 ports = 0;     // network functions with identities
    u32 vfs = 0;       // functions whose identity reads all ones
    u32 bridges = 0;
    std::set<u16> segments;
};

Census Count(Machine &machine)
{
    Census census;
    for (SimFunction *function : machine.Present()) {
        census.segments.insert(function->address().segment);
        if (function->is_bridge())
            census.bridges++;
        else if (function->ConfigRead(0x00, 4) == 0xFFFFFFFFu)
            census.vfs++;
        else if (function->ConfigRead(0x08, 4) >> 24 == 0x02)
            census.ports++;
    }
    return census;
}

TEST(GeneratedHost, HoldsItsFunctionsOverItsSegments)
{
    struct Case {
        GeneratedHost host;
        u32 ports, vfs, bridges;
        std::set<u16> segments;
    };
    GeneratedHost plain;
    plain.functions = 64;
    GeneratedHost spread;
    spread.functions = 40;
    spread.segments = {0, 1, 2};
    GeneratedHost virtual_functions;
    virtual_functions.functions = 256;
    virtual_functions.virtual_functions = true;
    const Case cases[] = {
        {plain, 64, 0, 16, {0}},
        // 14, 13 and 13 ports: 4 + 4 + 4 root ports.
        {spread, 40, 0, 12, {0, 1, 2}},
        // 118 gigabit ports and the two SR-IOV PFs; their root ports on top.
        {virtual_functions, 120, kGeneratedFortyGigabitVfs + kGeneratedGigabitVfs, 32, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.functions);
        Machine machine;
        std::string error;
        ASSERT_TRUE(BuildTopology(GeneratedHostTopology(c.host), "generated", machine, &error)) << error;
        VirtualClock clock;
        PhysicalMemory memory;
        machine.Attach(&clock, &memory, nullptr);
        const Census census = Count(machine);
        EXPECT_EQ(census.ports, c.ports);
        EXPECT_EQ(census.vfs, c.vfs);
        EXPECT_EQ(census.bridges, c.bridges);
        EXPECT_EQ(census.segments, c.segments);
        EXPECT_EQ(census.ports + census.vfs, c.host.functions);
    }
}

// A function without an SR-IOV model gets plain VFs at the first offset 0x80
// and stride 2 from its routing ID, reaching onto the next bus; the gigabit
// SR-IOV model makes its own eight.
TEST(GeneratedHost, VfsEnabledAtTheStart)
{
    GeneratedHost host;
    host.functions = 2 + kGeneratedFortyGigabitVfs + kGeneratedGigabitVfs;
    host.virtual_functions = true;
    std::string error;
    Simulation *sim = InstallTopology(GeneratedHostTopology(host), "generated", &error);
    ASSERT_NE(sim, nullptr) << error;
    // The 40-gigabit PF at 01:00.0: VF 0 at routing ID 0x180, VF 127 at 0x27e.
    SimFunction *pf = sim->Function("01:00.0");
    ASSERT_NE(pf, nullptr);
    const u16 cap = pf->config().FindExtendedCapability(kExtCapSriov);
    ASSERT_NE(cap, 0);
    EXPECT_EQ(pf->ConfigRead(cap + 0x10, 2), kGeneratedFortyGigabitVfs);
    EXPECT_EQ(pf->ConfigRead(cap + 0x08, 2) & 0x9u, 0x9u);
    for (const char *vf : {"01:10.0", "01:1f.6", "02:00.0", "02:0f.6"}) {
        SimFunction *function = sim->Function(vf);
        ASSERT_NE(function, nullptr) << vf;
        EXPECT_EQ(function->ConfigRead(0x00, 4), 0xFFFFFFFFu) << vf;
        EXPECT_EQ(function->ConfigRead(0x08, 4) >> 8, 0x020000u) << vf;
        EXPECT_EQ(function->model(), nullptr) << vf;
    }
    EXPECT_EQ(sim->Function("01:10.1"), nullptr);
    EXPECT_EQ(sim->Function("02:10.0"), nullptr);
    // The ZV16 at 03:00.0: its model's VFs, with their model behind them.
    u32 gigabit_vfs = 0;
    for (SimFunction *function : sim->machine.Present()) {
        if (function->address().bus == 3 && function->address().device != 0 && function->model())
            gigabit_vfs++;
    }
    EXPECT_EQ(gigabit_vfs, kGeneratedGigabitVfs);
    Uninstall();
}

TEST(GeneratedHost, ABadEnabledCountIsRefused)
{
    const std::string head = "function 00:00.0\n  ids 0x1e5a 0x0c00\n  class 0x020000\n";
    struct Case {
        const char *line;
        const char *problem;
    };
    const Case cases[] = {
        {"  extended sriov 8 0x1350 enabled 9\n", "enabled VF count 9 is out of range (at most 8)"},
        {"  extended sriov 8 0x1350 on 4\n", "after the VF device ID only \"enabled <count>\" may follow"},
        {"  extended sriov 8 0x1350 enabled\n", "after the VF device ID only \"enabled <count>\" may follow"},
    };
    for (const Case &c : cases) {
        Machine machine;
        std::string error;
        EXPECT_FALSE(BuildTopology(head + c.line, "host", machine, &error)) << c.line;
        EXPECT_EQ(error, std::string("host:4: ") + c.problem);
    }
}

} // namespace
} // namespace zkt::sim
