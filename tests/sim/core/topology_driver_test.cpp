// Topology files and their errors, the selection by ZKT_SIMULATION, and the
// simulated driver's answers to bad requests.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "driver_request.h"
#include "os_settings.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_model.h"
#include "tests/support/topology_cases.h"
#include "tests/support/test_paths.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace zkt::sim {
namespace {

const char kSmallTopology[] = R"(# two functions
function 00:01.0 bridge
  ids 0x1e5a 0x0001
  buses 0 2 3
function 0001:03:00.0       # another segment: the bridge does not lead there
  ids 0x1e5a 0x0002
)";

TEST(Topology, CustomTextBuildsTheMachine)
{
    std::string error;
    const std::string text = R"(
function 00:01.0 bridge
  ids 0x1e5a 0x0001
  class 0x060400
  buses 0 2 3
function 03:00.0
  ids 0x1e5a 0x0002 0x1e5a 0x0100
  bar 0 mem32 64K at 0xd0000000
  bar 1 io 16
  capability pcie endpoint speed 2 width 1
  capability raw 0x09 0x04 0xaa
  extended raw 0x000b 1 0x01 0x02 0x03 0x04
  model registers
  register 0 0x10 reset 0xcafe write 0xff
)";
    // The install parses the text, builds the machine and makes it the current simulation; the
    // name "custom" stands for a file name in errors. The pointers fetched from it are used only
    // before Uninstall.
    Simulation *sim = InstallTopology(text, "custom", &error);
    ASSERT_NE(sim, nullptr) << error;
    SimFunction *function = sim->Function("03:00.0");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->BarAddress(0), 0xD0000000ull);
    // The third and fourth values of the ids line land at 0x2C: subsystem vendor 0x1E5A in the low
    // half, subsystem device 0x0100 in the high half.
    EXPECT_EQ(function->ConfigRead(0x2C, 4), 0x01001E5Au);
    // Extended configuration space begins at 0x100, so the first extended capability has to sit
    // there.
    EXPECT_EQ(function->config().FindExtendedCapability(0x000B), 0x100);
    EXPECT_NE(function->config().FindCapability(0x09), 0);
    EXPECT_EQ(sim->machine.ReadMemory(0xD0000010, 4), 0xCAFEu);
    sim->machine.WriteMemory(0xD0000010, 4, 0x1234);
    // Only the bits of the write mask 0xff change: 0xCAFE keeps its high byte 0xCA and takes 0x34
    // from 0x1234, which gives 0xCA34.
    EXPECT_EQ(sim->machine.ReadMemory(0xD0000010, 4), 0xCA34u);
    Uninstall();
}

TEST(Topology, ErrorsNameTheLineAndTheProblem)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // Lines count from 1 after the source name "t". What is wrong on a line is named at that line,
    // while something a function lacks, such as its ids or buses, can only be known once the
    // function ends and is named at its function line. Two of the limits: device 0x20 is 32, past
    // the highest device number 31, and offset 0x1000 is the first byte after a 4K BAR.
    const Case cases[] = {
        {"ids 0x1 0x2\n", "t:1: \"ids\" before any \"function\" line"},
        {"function 00:00.0\n  frobnicate 1\n", "t:2: unknown directive \"frobnicate\""},
        {"function 00:20.0\n", "t:1: bad location \"00:20.0\""},
        {"function 00:00.0\n  ids 0x1 0x2\nfunction 00:00.0\n", "t:3: function 0000:00:00.0 is declared twice"},
        {"function 00:00.0\n  ids 0xffff 0x2\n", "t:2: vendor ID 0x0000 and 0xFFFF mean no function"},
        {"function 00:00.0\n  ids 0x10000 0x2\n", "t:2: vendor ID 0x10000 is out of range"},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 3000\n", "t:3: BAR size must be a power of two"},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 0 rom 4K\n", "t:3: unknown BAR kind \"rom\""},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 5 mem64 4K\n", "t:3: a 64-bit BAR needs the next BAR"},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 4K\n  register 0 0x10\n",
         "t:4: \"register\" before the function's \"model\" line"},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 4K\n  model registers\n  register 0 0x1000\n",
         "t:5: register offset 0x1000 is not a dword inside BAR 0"},
        {"function 00:00.0\n  ids 0x1 0x2\n  model registers\n  register 2 0x0\n", "t:4: the function has no BAR 2"},
        {"function 00:00.0\n  ids 0x1 0x2\n  model warp-drive\n",
         "t:3: unknown device model \"warp-drive\" (known: registers, gigabit, gigabit-sriov, flash-port,"},
        {"function 00:00.0\n  ids 0x1 0x2\n  model gigabit\n  setting warp 9\n",
         "t:4: model \"gigabit\" has no setting \"warp\" (known: nvm, mac-address, pba,"},
        {"driver-version 1.2\nfunction 00:00.0\n  ids 0x1 0x2\n  driver-version 1.3\n",
         "t:4: \"driver-version\" belongs before the first \"function\" line"},
        {"function 00:00.0\n  ids 0x1 0x2\n  model registers\n  setting image x.bin\n",
         "t:4: model \"registers\" has no setting \"image\" (it takes none)"},
        {"function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 4K\n  model registers\n  register 0 0 self-clear 1 5 "
         "years\n",
         "t:5: \"self-clear\" needs a mask and a delay"},
        {"function 00:00.0\n  ids 0x1 0x2\n  capability pcie endpoint slot 3\n",
         "t:3: only root and downstream ports have a slot"},
        {"function 00:00.0\n  ids 0x1 0x2\n  buses 0 1 1\n", "t:3: \"buses\" belongs to a bridge"},
        {"function 00:01.0 bridge\n  ids 0x1 0x2\n  buses 0 3 2\n", "t:3: bridge buses must satisfy"},
        {"function 00:01.0 bridge\n  ids 0x1 0x2\n", "t:1: bridge 0000:00:01.0 has no \"buses\" line"},
        {"function 00:00.0\n  class 0x020000\n", "t:1: function 0000:00:00.0 has no \"ids\" line"},
        {"function 02:00.0\n  ids 0x1 0x2\n", "t:1: function 0000:02:00.0 is on bus 2, which no bridge leads to"},
        {kSmallTopology, "t:5: function 0001:03:00.0 is on bus 3, which no bridge leads to"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(InstallTopology(c.text, "t", &error), nullptr) << c.text;
        // Finding the text at position 0 makes this a check of the beginning only, so the lists of
        // known models and settings may grow without changing the cases.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
        EXPECT_EQ(Current(), nullptr); // never a half-built machine
    }
}

// The fault settings of a function: good lines arm its faults (each counts
// down as its requests come, a link drop counts from the host's start), bad
// ones are refused with the form they must take.
TEST(Topology, FaultSettingsArmTheFunctionsFaultsOrAreRefused)
{
    const std::string head = "function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 64K\n  model registers\n";
    std::string error;
    Simulation *sim = InstallTopology(head +
                                          "  setting fault-read 0:0x10-0x1F:2\n"
                                          "  setting fault-write 0:0x20\n"
                                          "  setting fault-command firmware:0x0701:5:3\n"
                                          "  setting fault-command admin:0x0704:9:1:2\n"
                                          "  setting fault-event firmware:0x0702:2\n"
                                          "  setting fault-event firmware:0x0703\n"
                                          "  setting fault-allocation 2\n"
                                          "  setting fault-mapping 0:1\n"
                                          "  setting fault-link 0:50:200\n"
                                          "  setting fault-read config:0x40-0x43:2\n"
                                          "  setting fault-read 0:0x30:3@100\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    // The settings lines and the direct calls below work on this one object. Each successful Take
    // call uses up a count, so the order of the checks matters throughout the test.
    Faults &faults = sim->Function("00:00.0")->model()->injected_faults();
    // Offset 0x1C lies inside 0x10-0x1F. Asking how many are left spends none, so both faults are
    // still there for the reads that follow.
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x1C), 2u);
    EXPECT_FALSE(faults.TakeRegister(0, 0x1C, true)) << "a read fault lets writes pass";
    EXPECT_TRUE(faults.TakeRegister(0, 0x1C, false));
    // The count of 2 belongs to the range as a whole: one read at 0x1C and one at 0x10 use it up.
    EXPECT_TRUE(faults.TakeRegister(0, 0x10, false));
    EXPECT_FALSE(faults.TakeRegister(0, 0x10, false)) << "spent";
    EXPECT_FALSE(faults.TakeRegister(0, 0x20, false));
    EXPECT_TRUE(faults.TakeRegister(0, 0x20, true));
    u32 status = 0;
    // The same opcode on another queue does not match and spends nothing, as the three firmware
    // commands after it show.
    EXPECT_FALSE(faults.TakeCommand("admin", 0x0701, &status));
    for (int i = 0; i < 3; i++) {
        // Each taken fault also hands back the status the command must answer with, here 5 from
        // the settings line.
        EXPECT_TRUE(faults.TakeCommand("firmware", 0x0701, &status));
        EXPECT_EQ(status, 5u);
    }
    EXPECT_FALSE(faults.TakeCommand("firmware", 0x0701, &status));
    // The line's fifth field spares that many commands first.
    EXPECT_FALSE(faults.TakeCommand("admin", 0x0704, &status));
    // The line admin:0x0704:9:1:2 means status 9, once, after two spared commands, so the third
    // command gets it and the fourth passes.
    EXPECT_FALSE(faults.TakeCommand("admin", 0x0704, &status));
    EXPECT_TRUE(faults.TakeCommand("admin", 0x0704, &status));
    EXPECT_EQ(status, 9u);
    EXPECT_FALSE(faults.TakeCommand("admin", 0x0704, &status));
    // A spared fault lets its first commands through, then answers.
    faults.AnswerCommand("firmware", 0x0702, 7, 1, 2);
    EXPECT_FALSE(faults.TakeCommand("firmware", 0x0702, &status));
    EXPECT_FALSE(faults.TakeCommand("firmware", 0x0702, &status));
    EXPECT_TRUE(faults.TakeCommand("firmware", 0x0702, &status));
    EXPECT_EQ(status, 7u);
    EXPECT_FALSE(faults.TakeCommand("firmware", 0x0702, &status));
    // An event fault withholds the events of its opcode only, as many as its
    // count; a command fault of the same opcode spent nothing of it.
    EXPECT_FALSE(faults.TakeEvent("firmware", 0x0701));
    EXPECT_TRUE(faults.TakeEvent("firmware", 0x0702));
    EXPECT_TRUE(faults.TakeEvent("firmware", 0x0702));
    EXPECT_FALSE(faults.TakeEvent("firmware", 0x0702));
    // The settings line for this opcode gives no count, which means one event.
    EXPECT_TRUE(faults.TakeEvent("firmware", 0x0703));
    EXPECT_FALSE(faults.TakeEvent("firmware", 0x0703));
    // The last two arguments are the count and the number spared: the first event passes, the
    // second is withheld, the third passes.
    faults.WithholdEvents("firmware", 0x0707, 1, 1);
    EXPECT_FALSE(faults.TakeEvent("firmware", 0x0707)) << "spared";
    EXPECT_TRUE(faults.TakeEvent("firmware", 0x0707));
    EXPECT_FALSE(faults.TakeEvent("firmware", 0x0707));
    // These calls pass no time, and the line asked for two refusals without a delay, so the third
    // allocation succeeds.
    EXPECT_TRUE(faults.TakeAllocation());
    EXPECT_TRUE(faults.TakeAllocation());
    EXPECT_FALSE(faults.TakeAllocation());
    EXPECT_FALSE(faults.TakeMapping(1)) << "another BAR";
    EXPECT_TRUE(faults.TakeMapping(0));
    EXPECT_FALSE(faults.TakeMapping(0));
    // A spared mapping fault lets its first mappings of the BAR through.
    faults.RefuseMappings(1, 0, 2);
    EXPECT_FALSE(faults.TakeMapping(1)) << "another BAR spends nothing";
    EXPECT_FALSE(faults.TakeMapping(0));
    EXPECT_FALSE(faults.TakeMapping(0));
    EXPECT_TRUE(faults.TakeMapping(0));
    EXPECT_FALSE(faults.TakeMapping(0));
    // Times handed to the faults are absolute values of the simulated clock, so the delays of the
    // settings lines are added to this reading. One millisecond is 1000000 clock units.
    const u64 start = sim->clock.Peek();
    const u64 ms = 1000000;
    EXPECT_FALSE(faults.LinkDropped(0, start + 49 * ms));
    EXPECT_FALSE(faults.LinkDropped(1, start + 100 * ms)) << "another port";
    EXPECT_TRUE(faults.LinkDropped(0, start + 50 * ms));
    EXPECT_TRUE(faults.LinkDropped(0, start + 249 * ms));
    // Asking at or after the end removes the drop for good, so a later question about an earlier
    // time finds the link up. Times therefore have to be asked in rising order.
    EXPECT_FALSE(faults.LinkDropped(0, start + 250 * ms));
    EXPECT_FALSE(faults.LinkDropped(0, start + 100 * ms)) << "cleared once past";
    // The configuration space is a BAR of its own; a timed fault catches only
    // the accesses from its time past the host's start on.
    EXPECT_FALSE(faults.TakeRegister(0, 0x40, false));
    // Offset 0x42 is inside config:0x40-0x43; the same space is named by this constant where a BAR
    // number would stand, so BAR 0 at a like offset is not hit.
    EXPECT_TRUE(faults.TakeRegister(Faults::kConfigSpace, 0x42, false));
    EXPECT_FALSE(faults.TakeRegister(0, 0x30, false, start + 99 * ms)) << "not armed yet";
    EXPECT_TRUE(faults.TakeRegister(0, 0x30, false, start + 100 * ms));
    EXPECT_TRUE(faults.TakeRegister(0, 0x30, false)) << "a caller without a clock takes it as armed";
    Uninstall();

    struct Case {
        const char *line, *error;
    };
    // Each line breaks one part of the form that its error spells out: a BAR past 5, a range that
    // ends before it begins, a count or duration of 0, a missing or extra field, a delay that is
    // no number, an opcode past 16 bits, or a queue the fault does not serve. A bad value gets the
    // whole form, an unknown name the list of known settings.
    const Case cases[] = {
        {"fault-read 6:0x10", "t:5: fault-read is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)"},
        {"fault-write 0:0x20-0x10",
         "t:5: fault-write is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)"},
        {"fault-access 0:0x10:0", "t:5: fault-access is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)"},
        {"fault-read 0", "t:5: fault-read is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)"},
        {"fault-read 0:0x10@soon",
         "t:5: fault-read is bar:first[-last][:count][@after] (bar 0-5 or config, after in ms)"},
        {"fault-command mailbox:1:5", "t:5: fault-command is queue:opcode:status[:count[:spared]] (queue admin, firmware or control)"},
        {"fault-command admin:1", "t:5: fault-command is queue:opcode:status[:count[:spared]] (queue admin, firmware or control)"},
        {"fault-command admin:1:5:1:0:3", "t:5: fault-command is queue:opcode:status[:count[:spared]] (queue admin, firmware or control)"},
        {"fault-command admin:1:5:0:2", "t:5: fault-command is queue:opcode:status[:count[:spared]] (queue admin, firmware or control)"},
        {"fault-event admin:0x0702", "t:5: fault-event is queue:opcode[:count] (queue firmware)"},
        {"fault-event firmware", "t:5: fault-event is queue:opcode[:count] (queue firmware)"},
        {"fault-event firmware:0x10000", "t:5: fault-event is queue:opcode[:count] (queue firmware)"},
        {"fault-event firmware:0x0702:0", "t:5: fault-event is queue:opcode[:count] (queue firmware)"},
        {"fault-allocation 0", "t:5: fault-allocation is count[@after] (after in ms)"},
        {"fault-allocation many", "t:5: fault-allocation is count[@after] (after in ms)"},
        {"fault-allocation 2@soon", "t:5: fault-allocation is count[@after] (after in ms)"},
        {"fault-mapping 6:1", "t:5: fault-mapping is [bar:]count"},
        {"fault-mapping 0:", "t:5: fault-mapping is [bar:]count"},
        {"fault-link 0:10", "t:5: fault-link is port:after:duration (milliseconds, duration 1 to 3600000)"},
        {"fault-link 0:10:0", "t:5: fault-link is port:after:duration (milliseconds, duration 1 to 3600000)"},
        {"fault-connection 3", "t:5: fault-connection is a remote-access server's fault; a function serves no "
                               "connections"},
        {"fault-timeout 3", "t:5: no fault setting \"fault-timeout\" (known: fault-read, fault-write, fault-access, "
                            "fault-command, fault-event, fault-allocation, fault-mapping, fault-connection, "
                            "fault-link)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(InstallTopology(head + "  setting " + c.line + "\n", "t", &error), nullptr);
        // The whole message is compared here, unlike the topology errors above, so rewording a
        // form or adding a fault setting means changing these cases too.
        EXPECT_EQ(error, c.error);
    }
}

// What a topology leaves out of a function of a model comes from the model
// (a network class, its BARs and capabilities, the PHY of a board of the
// device ID); what the defaults cannot fill is an error naming the line.
// A function of a model without its register BAR was a crash of both programs.
// Allocations an adapter's open makes would spend a plain count before the
// test after it asks for any: a timed fault is left for the allocations from
// its time past the host's start on.
TEST(Topology, TimedAllocationFaultsRefuseOnlyFromTheirTime)
{
    std::string error;
    Simulation *sim = InstallTopology("function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 64K\n  model registers\n"
                                      "  setting fault-allocation 2@100\n",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    Faults &faults = sim->Function("00:00.0")->model()->injected_faults();
    const u64 start = sim->clock.Peek();
    const u64 ms = 1000000;
    // The part @100 arms the fault 100 ms after the host's start. Two early allocations pass and
    // leave the count at 2, so the two allocations from 100 ms on are both refused.
    EXPECT_FALSE(faults.TakeAllocation(start + 99 * ms)) << "not armed yet";
    EXPECT_FALSE(faults.TakeAllocation(start + 99 * ms)) << "an early allocation spends nothing";
    EXPECT_TRUE(faults.TakeAllocation(start + 100 * ms));
    EXPECT_TRUE(faults.TakeAllocation(start + 150 * ms));
    EXPECT_FALSE(faults.TakeAllocation(start + 150 * ms)) << "spent";
    Uninstall();
}

TEST(Topology, IncompleteFunctionsGetTheModelsDefaultsOrAnError)
{
    for (const zkt::test::TopologyInputCase &c : zkt::test::kTopologyInputCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        Simulation *sim = InstallTopology(c.text, "t", &error);
        // A case with an error text must be refused, and its text holds what follows the source
        // name, starting with the line number. A case without one must build a working function.
        if (c.error) {
            EXPECT_EQ(sim, nullptr);
            EXPECT_EQ(error.rfind(std::string("t:") + c.error, 0), 0u) << "got: " << error;
            EXPECT_EQ(Current(), nullptr);
            continue;
        }
        ASSERT_NE(sim, nullptr) << error;
        SimFunction *function = sim->Function("00:19.0");
        ASSERT_NE(function, nullptr);
        // The dword at 0x08 has the revision in its low byte and the class in the upper 24 bits,
        // so the shift leaves the class alone.
        EXPECT_EQ(function->ConfigRead(0x08, 4) >> 8, 0x020000u) << "an Ethernet controller";
        EXPECT_EQ(function->bar(0).kind, BarKind::Memory32);
        EXPECT_EQ(function->bar(0).size, 128u * 1024);
        // The cast is not checked at run time. An accepted case added to the shared table has to
        // give 00:19.0 a model of this type, or this line reads a wrong object.
        EXPECT_EQ(static_cast<GigabitModel *>(function->model())->phy().id(), 0x01410CC0u) << "a ZV15 board's PHY";
        Uninstall();
    }
}

TEST(Topology, SelectionByTheEnvironment)
{
    // A path of its own keeps test runs side by side from overwriting each other's topology.
    const std::string path = zkt::test::UniqueTempPath("zkt-topology.txt");
    {
        std::ofstream file(path);
        file << "function 00:00.0\n  ids 0x1e5a 0x0001\n  bar 0 mem32 4K\n  bar 1 mem32 5K\n";
    }
    setenv("ZKT_SIMULATION", path.c_str(), 1);
    std::string error;
    EXPECT_FALSE(InstallFromEnvironment(&error));
    // The message leads with the variable, then the path, the line and the problem, so that a user
    // sees which setting to correct.
    EXPECT_EQ(error, "ZKT_SIMULATION: " + path + ":4: BAR size must be a power of two");
    EXPECT_EQ(Current(), nullptr);

    setenv("ZKT_SIMULATION", "/nonexistent/topology", 1);
    EXPECT_FALSE(InstallFromEnvironment(&error));
    EXPECT_NE(error.find("cannot read the topology file"), std::string::npos);

    {
        std::ofstream file(path);
        file << "function 00:00.0\n  ids 0x1e5a 0x0001\n";
    }
    // The path is the same as in the first attempt, but the file now holds a good topology: it is
    // read afresh at each install.
    setenv("ZKT_SIMULATION", path.c_str(), 1);
    EXPECT_TRUE(InstallFromEnvironment(&error));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->machine.Functions().size(), 1u);

    // This value and the next one name built-in machines and not files. Each install replaces the
    // machine before it, so no pointer into the earlier one may be kept across the call.
    setenv("ZKT_SIMULATION", "default", 1);
    EXPECT_TRUE(InstallFromEnvironment(&error));
    EXPECT_EQ(Current()->machine.Functions().size(), 21u);
    EXPECT_EQ(Current()->Function("0004:00:01.0"), nullptr) << "the simulator model has a machine of its own";

    setenv("ZKT_SIMULATION", "traxim", 1);
    EXPECT_TRUE(InstallFromEnvironment(&error));
    ASSERT_EQ(Current()->machine.Functions().size(), 1u);
    ASSERT_NE(Current()->Function("0004:00:01.0"), nullptr);
    // The device ID is the upper half of the first dword, hence the two-byte read at 0x02.
    EXPECT_EQ(Current()->Function("0004:00:01.0")->ConfigRead(0x02, 2), zel::ozuk::kSimulatorId);
    unsetenv("ZKT_SIMULATION");
    Uninstall();
    // True means that nothing went wrong, not that a simulation is running: callers have to ask
    // Current() to tell the two apart.
    EXPECT_TRUE(InstallFromEnvironment(&error)); // unset: the real platform
    EXPECT_EQ(Current(), nullptr);
    remove(path.c_str());
}

// The simulated driver, loaded and reached through its transport directly.
class DriverRequests : public ::testing::Test {
protected:
    // The order matters: the device node is made with the major number that the loaded module has,
    // and the descriptor can only be opened once both exist.
    void SetUp() override
    {
        sim_ = &Install();
        sim_->kernel.LoadModule();
        sim_->kernel.MakeCharacterNode(zel::os::Settings().driver_device, sim_->kernel.driver_major, 0, 0600);
        descriptor_ = sim_->driver.Open("/dev/zel", O_RDWR);
        ASSERT_GT(descriptor_, 0);
    }
    // This runs after a failed assertion too, so one test's simulation does not reach the next.
    void TearDown() override { Uninstall(); }

    // Fills in the two header fields and leaves the payload to the caller. A result of -1 with
    // errno means the call itself was refused; 0 means the driver handled the request, whose own
    // status then stands at payload offset 0. Clearing errno first keeps an old error from being
    // taken for a new one.
    int Send(u32 group, u64 function, u32 size, DRIVER_REQUEST &request)
    {
        request.FunctionId = function;
        request.PayloadSize = size;
        errno = 0;
        return sim_->driver.Ioctl(descriptor_, group, &request);
    }

    // Points to the installed simulation, which belongs to Install and Uninstall and not to the
    // fixture.
    Simulation *sim_ = nullptr;
    int descriptor_ = -1;
};

TEST_F(DriverRequests, BadRequestsGetErrorsNeverACrash)
{
    DRIVER_REQUEST request = {};
    struct Case {
        const char *name;
        u32 group;
        u64 function;
        u32 size;
        int error;
    };
    // EINVAL answers a request of the wrong shape, and also the free of an unknown block; EFAULT
    // answers a well-formed request whose address leads nowhere. The ID 0x100000000 | 15 would
    // become the valid function 15 if it were cut to 32 bits, and so shows that it is not.
    const Case cases[] = {
        {"unknown function", ZEL_GROUP_OS, 99, 16, EINVAL},
        {"function id above 32 bits", ZEL_GROUP_OS, 0x100000000ull | 15, 16, EINVAL},
        {"unknown group", 0x805, 1, 16, EINVAL},
        {"short register read", ZEL_GROUP_OS, 15, 8, EINVAL},
        {"short configuration read", ZEL_GROUP_PCI, 4, 24, EINVAL},
        {"short device list", ZEL_GROUP_PCI, 2, 4087, EINVAL},
        {"payload larger than the record", ZEL_GROUP_OS, 27, 5000, EINVAL},
        {"register at an unmapped address", ZEL_GROUP_OS, 15, 16, EFAULT},
        {"copy from an unknown block", ZEL_GROUP_OS, 49, 24, EFAULT},
        {"atomic on an unknown block", ZEL_GROUP_OS, 40, 16, EFAULT},
        {"free of an unknown block", ZEL_GROUP_OS, 39, 16, EINVAL},
    };
    for (const Case &c : cases) {
        // The record is shared by all cases, so it is cleared and filled alike each time. A
        // register read takes its address from offset 8, where 0x4000 is mapped by nobody.
        memset(&request, 0, sizeof(request));
        zel::os::PutField<u64>(request, 0, 0xFFFF888000000000ull + 0x10);
        zel::os::PutField<u64>(request, 8, 0x4000);
        zel::os::PutField<u64>(request, 16, 64);
        EXPECT_EQ(Send(c.group, c.function, c.size, request), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    EXPECT_EQ(sim_->driver.Ioctl(descriptor_, ZEL_GROUP_OS, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    // No open call returned this descriptor, so it is refused before the request matters.
    EXPECT_EQ(sim_->driver.Ioctl(4242, ZEL_GROUP_OS, &request), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(DriverRequests, OutOfRangeOffsetsGetTheErrorStatus)
{
    DRIVER_REQUEST request = {};
    DEVICE_LOCATION nic = {};
    // The other fields stay 0, which makes the location 0000:01:00.0.
    nic.Bus = 1;
    zel::os::PutLocation(request, 8, nic);
    zel::os::PutField<u32>(request, 24, 1024); // dword index past 4 KiB
    // Index 1024 times 4 bytes is 4096, the first byte after the configuration space. The call
    // still returns 0, because a bad offset is reported in the status field and not through errno.
    ASSERT_EQ(Send(ZEL_GROUP_PCI, 4, 32, request), 0);
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(zel::os::GetField<u32>(request, 28), 0u);
    // The location written at offset 8 is still in the record, so only the index changes for this
    // request.
    zel::os::PutField<u32>(request, 24, 0xFFFFFFFF);
    ASSERT_EQ(Send(ZEL_GROUP_PCI, 6, 40, request), 0);
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), ZEL_INVALID_PARAMETER);
    zel::os::PutField<u32>(request, 24, 4096); // byte offset
    ASSERT_EQ(Send(ZEL_GROUP_ADAPTER, 12, 32, request), 0);
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), ZEL_INVALID_PARAMETER);

    // A mapping, then a register just past it.
    memset(&request, 0, sizeof(request));
    const u64 bar = sim_->Function("01:00.1")->BarAddress(3); // the last 32-bit BAR
    // The mapping of 0x20 bytes begins 16 bytes before offset 0x4000, where the BAR ends, so half
    // of it lies inside the BAR and half beyond.
    zel::os::PutField<u64>(request, 16, bar + 0x3FF0);
    zel::os::PutField<u32>(request, 24, 0x20);
    ASSERT_EQ(Send(ZEL_GROUP_OS, 25, 40, request), 0);
    const u64 mapped = zel::os::GetField<u64>(request, 8);
    memset(&request, 0, sizeof(request));
    // Offset 0xC is the last dword inside the BAR (0x3FF0 + 0xC = 0x3FFC); 0x10 below is the first
    // one after it.
    zel::os::PutField<u64>(request, 8, mapped + 0xC);
    EXPECT_EQ(Send(ZEL_GROUP_OS, 15, 16, request), 0);
    zel::os::PutField<u64>(request, 8, mapped + 0x10);
    // Inside the driver's mapping, outside the BAR: nothing decodes it.
    EXPECT_EQ(Send(ZEL_GROUP_OS, 15, 16, request), 0);
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), 0xFFFFFFFFu);
    // Even with the mapping widened to whole 4 KiB pages, 0x2000 further on is outside it, so this
    // is a failed call and not a read of all ones.
    zel::os::PutField<u64>(request, 8, mapped + 0x2000);
    EXPECT_EQ(Send(ZEL_GROUP_OS, 15, 16, request), -1); // past the mapping
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(DriverRequests, InjectedFailuresAndStaleDescriptors)
{
    using Failure = SimulatedDriver::Failure;
    DRIVER_REQUEST request = {};
    // A failure of kind Status lets the call return 0 and puts the given value in the status
    // field. The last argument limits it to one request.
    sim_->driver.InjectFailure(ZEL_GROUP_ADAPTER, 14, Failure::Status, 0xC86A2019u, 1);
    ASSERT_EQ(Send(ZEL_GROUP_ADAPTER, 14, 8, request), 0);
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), 0xC86A2019u);
    ASSERT_EQ(Send(ZEL_GROUP_ADAPTER, 14, 8, request), 0); // only once
    EXPECT_EQ(zel::os::GetField<u32>(request, 0), 0u);

    // This kind fails the call itself, so the value given is an errno and the caller gets no
    // status to read.
    sim_->driver.InjectFailure(ZEL_GROUP_OS, 27, Failure::SystemCall, EIO);
    EXPECT_EQ(Send(ZEL_GROUP_OS, 27, 8, request), -1);
    EXPECT_EQ(errno, EIO);
    sim_->driver.ClearFailures();
    EXPECT_EQ(Send(ZEL_GROUP_OS, 27, 8, request), 0);

    // The module goes away under an open descriptor.
    sim_->kernel.DeleteModule(zel::os::Settings().driver_module_name, O_NONBLOCK | O_TRUNC);
    // O_TRUNC forced the module out although a descriptor was open. The old descriptor is still
    // known, so the answer is ENODEV and not EBADF, and new opens fail as well.
    EXPECT_EQ(Send(ZEL_GROUP_OS, 27, 8, request), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(sim_->driver.Open("/dev/zel", O_RDWR), -1);
    EXPECT_EQ(sim_->driver.Open("/dev/other", O_RDWR), -1);
}

TEST_F(DriverRequests, ModuleInUseIsNotRemovedWithoutForce)
{
    DRIVER_REQUEST request = {};
    ASSERT_EQ(Send(ZEL_GROUP_ADAPTER, 6, 4, request), 0);
    // The descriptor opened in SetUp keeps the module in use, and without O_TRUNC nothing forces
    // it out. The error is the return value here, not errno.
    EXPECT_EQ(sim_->kernel.DeleteModule(zel::os::Settings().driver_module_name, O_NONBLOCK), EBUSY);
    std::vector<std::string> lines;
    sim_->kernel.LoadedModules(&lines);
    // The line has the module's name, its size and its use count: the 1 is the open descriptor,
    // and the line's presence shows that the module stayed loaded.
    EXPECT_EQ(lines.back().rfind(zel::os::Settings().driver_module_name + " 65536 1 ", 0), 0u);
}

} // namespace
} // namespace zkt::sim
