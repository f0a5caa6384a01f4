// A topology that starts from a machine ("machine <name>" as its first
// line): the machine's functions with the settings the topology adds to
// them, new functions beside them, and the errors: a name no machine has,
// the line anywhere but first, a path (never read, even where a file is),
// and lines other than settings on the machine's functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "tests/support/test_paths.h"

namespace zkt::sim {
namespace {

size_t FunctionsOf(const std::string &name)
{
    std::string text, origin, error;
    EXPECT_TRUE(MachineByName(name, &text, &origin)) << name;
    Machine machine;
    EXPECT_TRUE(BuildTopology(text, origin, machine, &error)) << error;
    return machine.Functions().size();
}

TEST(TopologyMachineLine, TheBuiltInHostTakesTheFaultsAddedToIt)
{
    std::string error;
    Simulation *sim = InstallTopology("# faults on the built-in host\n"
                                      "\n"
                                      "machine default\n"
                                      "driver-version 1.2.0.9\n"
                                      "function 01:00.0\n"
                                      "  setting fault-read 0:0x2808:2\n"
                                      "  setting fault-link 0:6000:2000\n"
                                      "function 0002:00:00.1\n"
                                      "  setting link-partner 10g\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(sim->machine.Functions().size(), FunctionsOf("default")) << "the host's functions, none added";
    EXPECT_EQ(sim->kernel.module_version, "1.2.0.9") << "host lines follow the machine's";
    Faults &faults = sim->Function("01:00.0")->model()->injected_faults();
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x2808), 2u);
    EXPECT_EQ(sim->Function("01:00.1")->model()->injected_faults().RegisterFaultsLeft(0, 0x2808), 0u)
        << "only the function named takes the fault";
    // The drop counts from the host's start, when the virtual clock read
    // what it reads now.
    const u64 start = sim->clock.Peek();
    EXPECT_FALSE(faults.LinkDropped(0, start + 5999000000ull));
    EXPECT_TRUE(faults.LinkDropped(0, start + 6000000000ull));
    EXPECT_FALSE(faults.LinkDropped(0, start + 8000000000ull));
    Uninstall();
}

// A bridge has no model: it takes faults of its configuration space, kept
// by the function itself, and no other setting.
TEST(TopologyMachineLine, ABridgeTakesConfigurationSpaceFaults)
{
    std::string error;
    Simulation *sim = InstallTopology("machine default\n"
                                      "function 00:1c.0 bridge\n"
                                      "  setting fault-read config:0x70-0x73:2\n"
                                      "  setting fault-write config:0x80@5000\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    SimFunction *port = sim->Function("00:1c.0");
    ASSERT_EQ(port->model(), nullptr);
    EXPECT_EQ(port->injected_faults().RegisterFaultsLeft(Faults::kConfigSpace, 0x72), 2u);
    EXPECT_EQ(port->injected_faults().RegisterFaultsLeft(Faults::kConfigSpace, 0x80), 1u);
    Uninstall();
    for (const char *line : {"  setting fault-read 0:0x10\n", "  setting fault-link 0:1000:10\n",
                             "  setting link-partner 10g\n", "  setting fault-read\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(InstallTopology(std::string("machine default\nfunction 00:1c.0 bridge\n") + line, "t", &error), nullptr);
        EXPECT_EQ(error.rfind("t:3: \"setting\" before the function's \"model\" line (a function without a model", 0),
                  0u)
            << error;
    }
}

// A named machine with a function of the topology's own beside its own.
TEST(TopologyMachineLine, ANamedMachineTakesNewFunctions)
{
    std::string error;
    Simulation *sim = InstallTopology("machine tirhaven\n"
                                      "function 0009:00:00.0\n"
                                      "  ids 0x1e5a 0x12d1\n"
                                      "  model gigabit\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(sim->machine.Functions().size(), FunctionsOf("tirhaven") + 1);
    ASSERT_NE(sim->Function("0003:01:00.0"), nullptr);
    ASSERT_NE(sim->Function("0009:00:00.0"), nullptr);
    EXPECT_EQ(sim->Function("0009:00:00.0")->model()->Kind(), "gigabit");
    Uninstall();
}

// The machine's functions whose model gives their BARs get them as ever when
// the topology ends on a setting for one of them: the model's own BAR lines
// are no lines the topology adds to that function.
TEST(TopologyMachineLine, TheMachinesFunctionsKeepTheirModelsBars)
{
    std::string error;
    Simulation *sim = InstallTopology("machine kzv5x\n"
                                      "function 0006:00:03.0\n"
                                      "  setting fault-read 0:0x8:1\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    for (const char *location : {"0006:00:00.0", "0006:00:03.0"}) {
        SCOPED_TRACE(location);
        EXPECT_NE(sim->Function(location)->BarAddress(0), 0u);
        EXPECT_NE(sim->Function(location)->BarAddress(1), 0u);
    }
    EXPECT_EQ(sim->Function("0006:00:03.0")->model()->injected_faults().RegisterFaultsLeft(0, 0x8), 1u);
    Uninstall();
}

TEST(TopologyMachineLine, ErrorsNameTheLineAndTheProblem)
{
    struct Case {
        const char *text;
        std::string error;
    };
    const Case cases[] = {
        {"machine nosuch\n", "t:1: no machine is named \"nosuch\" (the machines: " + MachineNames() + ")"},
        // Names are matched as they stand, like ZKT_SIMULATION's.
        {"machine Default\n", "t:1: no machine is named \"Default\""},
        {"machine\n", "t:1: \"machine\" takes one machine's name"},
        {"machine default tirhaven\n", "t:1: \"machine\" takes one machine's name"},
        {"driver-version 1.2\nmachine default\n", "t:2: \"machine\" is the first line of a topology"},
        {"function 00:00.0\n  ids 0x1 0x2\nmachine default\n", "t:3: \"machine\" is the first line of a topology"},
        {"machine default\nmachine tirhaven\n", "t:2: \"machine\" is the first line of a topology"},
        // The machine's functions take settings, nothing that reshapes them.
        {"machine default\nfunction 01:00.0\n  ids 0x1e5a 0x1234\n",
         "t:3: function 0000:01:00.0 is machine \"default\"'s: only \"setting\" lines add to it"},
        {"machine default\nfunction 01:00.0\n  setting fault-read 0:0x10\n  bar 0 mem32 4K\n",
         "t:4: function 0000:01:00.0 is machine \"default\"'s: only \"setting\" lines add to it"},
        {"machine default\nfunction 01:00.0 bridge\n", "t:2: function 0000:01:00.0 of machine \"default\" is no bridge"},
        {"machine default\nfunction 00:1c.0\n", "t:2: function 0000:00:1c.0 of machine \"default\" is a bridge"},
        {"machine default\nfunction 01:00.0\n  setting warp 9\n", "t:3: model \"gigabit\" has no setting \"warp\""},
        {"machine default\nfunction 01:00.0\n  setting fault-link 0:1000\n", "t:3: fault-link is port:after:duration"},
        // A function of the topology's own is declared once, as ever.
        {"machine default\nfunction 0009:00:00.0\n  ids 0x1 0x2\nfunction 0009:00:00.0\n",
         "t:4: function 0009:00:00.0 is declared twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(InstallTopology(c.text, "t", &error), nullptr);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
        EXPECT_EQ(Current(), nullptr); // never a half-built machine
    }
}

// A machine is named, never read: a path on the line is refused without a
// look at the disk, even when it names a good topology file, absolute or
// beside the topology that names it.
TEST(TopologyMachineLine, APathIsNoMachineAndIsNotRead)
{
    const std::string folder = zkt::test::UniqueTempPath("machine_line");
    std::filesystem::create_directories(folder);
    const std::string good = "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n";
    std::ofstream(folder + "/base.topology") << good;
    std::ofstream(folder + "/tirhaven") << good;
    const std::string cases[] = {folder + "/base.topology", "base.topology", "./base.topology", "tirhaven"};
    for (const std::string &name : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/host.topology";
        std::ofstream(path) << "machine " << name << "\n";
        std::string error;
        Simulation *sim = InstallTopologyFile(path, &error);
        if (name == "tirhaven") {
            // A machine's name: the built-in machine, not the file of that name.
            ASSERT_NE(sim, nullptr) << error;
            EXPECT_NE(sim->Function("0003:01:00.0"), nullptr);
            EXPECT_EQ(sim->Function("00:19.0"), nullptr);
            Uninstall();
        } else {
            EXPECT_EQ(sim, nullptr);
            EXPECT_EQ(error, path + ":1: no machine is named \"" + name + "\" (the machines: " + MachineNames() + ")");
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zkt::sim
