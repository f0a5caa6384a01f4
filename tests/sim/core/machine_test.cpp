// The simulated machine: register files and their side effects, BAR sizing
// and capability lists in configuration space, bridge windows and address
// decoding, DMA memory by bus address.
#include <gtest/gtest.h>

#include "sim/core/physical_memory.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"

namespace zkt::sim {
namespace {

TEST(RegisterFile, MasksClearsAndReset)
{
    VirtualClock clock;
    RegisterFile file(0x100);
    file.SetClock(&clock);
    RegisterSpec status{.offset = 0x08, .reset = 0x80, .write_mask = 0};
    RegisterSpec cause{.offset = 0x10, .write_mask = 0, .read_to_clear = 0xFFFF};
    RegisterSpec events{.offset = 0x14, .write_one_to_clear = 0xFF};
    RegisterSpec control{.offset = 0x18, .reset = 0x1, .write_mask = 0x0000FFFF, .self_clear = 0x8000,
                         .self_clear_ns = 5000};
    RegisterSpec kick{.offset = 0x1C, .self_clear = 0x1};
    for (const RegisterSpec &spec : {status, cause, events, control, kick})
        ASSERT_TRUE(file.Define(spec, nullptr));

    EXPECT_EQ(file.Read32(0x08), 0x80u);
    file.Write32(0x08, 0xFFFFFFFF);
    EXPECT_EQ(file.Read32(0x08), 0x80u); // read-only

    file.Poke(0x10, 0x12345678);
    EXPECT_EQ(file.Read(0x12, 2), 0x1234u); // the upper half is not read-to-clear
    EXPECT_EQ(file.Read32(0x10), 0x12345678u);
    EXPECT_EQ(file.Read32(0x10), 0x12340000u);

    file.Poke(0x14, 0xFF00FF);
    file.Write32(0x14, 0x0F000F);
    EXPECT_EQ(file.Read32(0x14), 0x0F00F0u); // only the low byte clears by ones

    file.Write32(0x18, 0xFFFF8001);
    EXPECT_EQ(file.Read32(0x18), 0x8001u); // upper half not writable
    clock.Advance(4000);
    EXPECT_EQ(file.Read32(0x18), 0x8001u);
    clock.Advance(2000);
    EXPECT_EQ(file.Read32(0x18), 0x0001u);

    file.Write32(0x1C, 0x3);
    EXPECT_EQ(file.Read32(0x1C), 0x2u); // no delay: cleared at once

    // Plain storage at undeclared offsets, split accesses, the end of the file.
    file.Write(0x42, 1, 0xAB);
    file.Write(0x43, 2, 0xCDEF); // crosses into the next register
    EXPECT_EQ(file.Read32(0x40), 0xEFAB0000u);
    EXPECT_EQ(file.Read32(0x44), 0x000000CDu);
    file.Write(0x48, 8, 0x1122334455667788ull);
    EXPECT_EQ(file.Read(0x48, 8), 0x1122334455667788ull);
    EXPECT_EQ(file.Read32(0x100), 0xFFFFFFFFu);
    EXPECT_EQ(file.Read(0xFE, 4), 0xFFFF0000u);
    file.Write32(0x200, 1); // ignored

    file.Reset();
    EXPECT_EQ(file.Read32(0x40), 0u);
    EXPECT_EQ(file.Read32(0x18), 0x1u);

    std::string error;
    EXPECT_FALSE(file.Define(RegisterSpec{.offset = 0x102}, &error));
    EXPECT_NE(error.find("not a dword inside the BAR"), std::string::npos);
}

TEST(RegisterFile, HooksSeeReadsAndWrites)
{
    RegisterFile file(0x10);
    u32 written = 0;
    file.OnWrite(0x4, [&](u64, u32, u32 after) { written = after; });
    file.OnRead(0x8, [](u64, u32 value) { return value | 0x100; });
    file.Write32(0x4, 0x77);
    EXPECT_EQ(written, 0x77u);
    EXPECT_EQ(file.Read32(0x8), 0x100u);
}

// Registers are kept in pages of 4 KiB and, far out, by offset: stores on
// either side of a page boundary and past the paged range stay apart, a
// reset takes plain storage back to 0 and defined registers to their reset
// values everywhere, and hooks outlive the reset.
TEST(RegisterFile, StoresAcrossPagesAndFarOffsetsStayApartAndReset)
{
    const u64 far = 1ull << 30; // past the paged range, reachable by Peek and Poke
    RegisterFile file(0x3000);
    ASSERT_TRUE(file.Define(RegisterSpec{.offset = 0x1000, .reset = 0xA5}, nullptr));
    u32 hooked = 0;
    file.OnWrite(0x2FFC, [&](u64, u32, u32 after) { hooked = after; });
    file.Write32(0x0FFC, 0x11);
    file.Write32(0x1000, 0x22);
    file.Write32(0x2FFC, 0x33);
    file.Poke(far, 0x44);
    file.Poke(far + 0x1000, 0x55);
    EXPECT_EQ(file.Read32(0x0FFC), 0x11u);
    EXPECT_EQ(file.Read32(0x1000), 0x22u);
    EXPECT_EQ(file.Read32(0x1FFC), 0u) << "never stored";
    EXPECT_EQ(file.Peek(0x2FFE), 0x33u) << "the dword of a byte offset";
    EXPECT_EQ(file.Peek(far), 0x44u);
    EXPECT_EQ(file.Peek(far + 0x1000), 0x55u);
    EXPECT_EQ(file.Peek(far + 4), 0u);
    EXPECT_EQ(hooked, 0x33u);

    file.Reset();
    EXPECT_EQ(file.Read32(0x0FFC), 0u);
    EXPECT_EQ(file.Read32(0x1000), 0xA5u);
    EXPECT_EQ(file.Peek(far), 0u);
    file.Write32(0x2FFC, 0x66);
    EXPECT_EQ(hooked, 0x66u) << "the hook stays through a reset";
}

// A model that keeps state derived from a watched range works it out again
// when the count moved: every store that can change a register in the
// range moves it, stores elsewhere and plain reads do not. A missed store
// would leave the model acting on a stale table.
TEST(RegisterFile, WatchedStoresCountEveryChangeInTheRange)
{
    VirtualClock clock;
    RegisterFile file(0x100);
    file.SetClock(&clock);
    ASSERT_TRUE(file.Define(RegisterSpec{.offset = 0x20, .read_to_clear = 0xF}, nullptr));
    ASSERT_TRUE(file.Define(RegisterSpec{.offset = 0x24, .self_clear = 0x1, .self_clear_ns = 100}, nullptr));
    file.Watch(0x20, 0x2F);
    file.Watch(0x20, 0x2F); // the same range once
    u64 count = file.WatchedStores();
    const auto moved = [&] {
        const u64 now = file.WatchedStores();
        const bool changed = now != count;
        count = now;
        return changed;
    };
    file.Write32(0x10, 1);
    file.Poke(0x30, 1);
    EXPECT_FALSE(moved()) << "stores outside the range";
    EXPECT_EQ(file.Read32(0x28), 0u);
    EXPECT_EQ(file.Read32(0x20), 0u); // read-to-clear with nothing to clear
    EXPECT_FALSE(moved()) << "reads that change nothing";

    file.Write32(0x28, 0x80000000u);
    EXPECT_TRUE(moved()) << "a write";
    file.Write(0x2B, 1, 0);
    EXPECT_TRUE(moved()) << "a byte write into the range";
    file.Poke(0x2C, 5);
    EXPECT_TRUE(moved()) << "a poke";
    file.Poke(0x20, 0x3);
    EXPECT_TRUE(moved());
    EXPECT_EQ(file.Read32(0x20), 0x3u);
    EXPECT_TRUE(moved()) << "a read that clears";
    file.Write32(0x24, 0x1);
    EXPECT_TRUE(moved());
    clock.Advance(200);
    EXPECT_EQ(file.Peek(0x24), 0u);
    EXPECT_TRUE(moved()) << "a self-clear on the clock";
    file.Add(0x2C, 1);
    EXPECT_TRUE(moved()) << "a counter's step";
    file.Add64(0x28, 1);
    EXPECT_TRUE(moved()) << "a 64-bit counter's step";
    file.Reset();
    EXPECT_TRUE(moved()) << "a reset";

    // With a second range, a store between the two is in neither.
    file.Watch(0x80, 0x8F);
    count = file.WatchedStores();
    file.Poke(0x50, 1);
    file.Add(0x90, 1);
    EXPECT_FALSE(moved()) << "stores between and past the ranges";
    file.Add(0x8C, 1);
    EXPECT_TRUE(moved()) << "a step in the second range";
}

// Counters step as Poke(Peek() + amount) would: from 0 when never stored,
// wrapping at 32 bits, and a 64-bit pair carrying into its high register.
TEST(RegisterFile, CountersStepAndCarry)
{
    RegisterFile file(0x100);
    ASSERT_TRUE(file.Define(RegisterSpec{.offset = 0x10, .write_mask = 0}, nullptr));
    file.Add(0x10, 3);
    EXPECT_EQ(file.Peek(0x10), 3u) << "a counter steps past its write mask, as a poke does";
    file.Add(0x20, 7);
    EXPECT_EQ(file.Peek(0x20), 7u) << "never stored before";
    file.Poke(0x24, 0xFFFFFFFEu);
    file.Add(0x24, 3);
    EXPECT_EQ(file.Peek(0x24), 1u) << "wraps at 32 bits";

    file.Poke(0x40, 0xFFFFFFF0u);
    file.Poke(0x44, 0x1);
    file.Add64(0x40, 0x20);
    EXPECT_EQ(file.Peek(0x40), 0x10u);
    EXPECT_EQ(file.Peek(0x44), 0x2u) << "the carry reaches the high register";
    file.Add64(0x48, 0x100000005ull);
    EXPECT_EQ(file.Peek(0x48), 0x5u);
    EXPECT_EQ(file.Peek(0x4C), 0x1u) << "an amount past 32 bits";
}

SimFunction *AddEndpoint(Machine &machine, PciAddress at)
{
    SimFunction *function = machine.AddFunction(at, false, nullptr);
    function->SetIds(0x1E5A, 0x1234, 0x1E5A, 0x0001);
    return function;
}

TEST(ConfigSpace, BarSizingAsSoftwareProbesIt)
{
    Machine machine;
    SimFunction *function = AddEndpoint(machine, PciAddress{0, 1, 0, 0});
    ASSERT_TRUE(function->SetBar(0, BarSpec{BarKind::Memory64, 0x20000, true}, nullptr));
    ASSERT_TRUE(function->SetBar(2, BarSpec{BarKind::Io, 32}, nullptr));
    ASSERT_TRUE(function->SetBar(3, BarSpec{BarKind::Memory32, 0x4000}, nullptr));
    machine.AssignResources();

    struct Probe {
        u32 offset;
        u32 sized; // what all ones read back as
    };
    const Probe probes[] = {
        {0x10, 0xFFFE0000u | 0xC}, // 128 KiB, 64-bit, prefetchable
        {0x14, 0xFFFFFFFFu},       // upper half
        {0x18, 0xFFFFFFE0u | 0x1}, // 32 ports
        {0x1C, 0xFFFFC000u},       // 16 KiB
        {0x20, 0x0},               // no BAR
    };
    for (const Probe &probe : probes) {
        SCOPED_TRACE(probe.offset);
        const u32 saved = function->ConfigRead(probe.offset, 4);
        function->ConfigWrite(probe.offset, 4, 0xFFFFFFFF);
        EXPECT_EQ(function->ConfigRead(probe.offset, 4), probe.sized);
        function->ConfigWrite(probe.offset, 4, saved);
        EXPECT_EQ(function->ConfigRead(probe.offset, 4), saved);
    }
    EXPECT_EQ(function->BarAddress(0), 0x4000000000ull);
    EXPECT_EQ(function->BarAddress(3), kMemory32Base);

    // Moving a BAR moves what decodes it.
    Machine::Target target;
    EXPECT_TRUE(machine.DecodeMemory(kMemory32Base + 0x10, 4, &target));
    function->ConfigWrite(0x1C, 4, 0xE1000000);
    EXPECT_FALSE(machine.DecodeMemory(kMemory32Base + 0x10, 4, &target));
    ASSERT_TRUE(machine.DecodeMemory(0xE1000010, 4, &target));
    EXPECT_EQ(target.bar, 3);
    EXPECT_EQ(target.offset, 0x10u);
    EXPECT_FALSE(machine.DecodeMemory(0xE1003FFE, 4, &target)); // runs past the end
    function->ConfigWrite(0x04, 2, 0x0); // memory decoding off
    EXPECT_FALSE(machine.DecodeMemory(0xE1000010, 4, &target));
}

TEST(ConfigSpace, BarDeclarationsAreChecked)
{
    Machine machine;
    SimFunction *function = AddEndpoint(machine, PciAddress{0, 1, 0, 0});
    SimFunction *bridge = machine.AddFunction(PciAddress{0, 0, 1, 0}, true, nullptr);
    struct Case {
        SimFunction *function;
        int index;
        BarSpec spec;
        const char *problem;
    };
    ASSERT_TRUE(function->SetBar(4, BarSpec{BarKind::Memory64, 0x1000}, nullptr));
    const Case cases[] = {
        {function, 6, {BarKind::Memory32, 0x1000}, "does not exist"},
        {bridge, 2, {BarKind::Memory32, 0x1000}, "does not exist"},
        {function, 5, {BarKind::Memory32, 0x1000}, "upper half"},
        {function, 4, {BarKind::Memory32, 0x1000}, "declared twice"},
        {function, 0, {BarKind::Memory32, 0x1800}, "power of two"},
        {function, 0, {BarKind::Io, 512}, "4 to 256"},
        {function, 0, {BarKind::Memory32, 8}, "16 bytes or more"},
        {function, 0, {BarKind::Memory32, 0x1000, false, 0x1800}, "aligned"},
        {function, 3, {BarKind::Memory64, 0x1000}, "taken"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(c.function->SetBar(c.index, c.spec, &error)) << c.problem;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(ConfigSpace, CapabilityListsWalkInOrder)
{
    ConfigSpace config;
    const u8 pm = AddPowerManagement(config);
    const u8 msi = AddMsi(config, 4, true);
    const u8 msix = AddMsiX(config, 16, 3, 0, 3, 0x800);
    PcieOptions options;
    options.type = PcieType::RootPort;
    options.slot = 5;
    const u8 pcie = AddPciExpress(config, options);
    const u16 aer = AddAer(config);
    const u16 serial = AddSerialNumber(config, 0x1122334455667788ull);

    EXPECT_TRUE(config.Get(0x06, 2) & 0x10);
    std::vector<u8> walk;
    for (u8 at = (u8)config.Get(0x34, 1); at; at = (u8)config.Get(at + 1, 1))
        walk.push_back(at);
    EXPECT_EQ(walk, (std::vector<u8>{pm, msi, msix, pcie}));
    EXPECT_EQ(config.FindCapability(kCapMsiX), msix);
    EXPECT_EQ(config.Get(msix + 2, 2) & 0x7FF, 15u);
    EXPECT_EQ(config.FindCapability(0x03), 0); // none
    EXPECT_EQ(aer, 0x100);
    EXPECT_EQ(config.Get(aer, 4) >> 20, serial);
    EXPECT_EQ(config.FindExtendedCapability(kExtCapSerialNumber), serial);
    EXPECT_EQ(config.Get(serial + 4, 4), 0x55667788u);

    // Slot registers: physical slot number, presence, write-one-to-clear status.
    EXPECT_EQ(config.Get(pcie + 0x02, 2) & 0x1F0, 0x140u);
    EXPECT_EQ(config.Get(pcie + 0x14, 4) >> 19, 5u);
    config.Set(pcie + 0x1A, 2, 0x0048);
    config.Write(pcie + 0x1A, 2, 0x0008);
    EXPECT_EQ(config.Get(pcie + 0x1A, 2), 0x0040u);
    // Read-only fields ignore writes; writable ones take them.
    config.Write(0x00, 4, 0);
    config.Write(pcie + 0x18, 2, 0x0100);
    EXPECT_EQ(config.Get(pcie + 0x18, 2), 0x0100u);
}

// The knobs for a missing capability and a list that loops: unlinking the
// first, a middle and the last entry of each list, then loops that end only
// at the walk's bound.
TEST(ConfigSpace, UnlinkedAndLoopingCapabilities)
{
    const auto build = [](ConfigSpace &config, u8 *caps, u16 *ext) {
        caps[0] = AddPowerManagement(config);
        caps[1] = AddMsi(config, 4, true);
        PcieOptions options;
        options.type = PcieType::RootPort;
        caps[2] = AddPciExpress(config, options);
        ext[0] = AddAer(config);
        ext[1] = AddSerialNumber(config, 1);
        ext[2] = AddSecondaryPcie(config);
    };
    const u8 classicIds[] = {kCapPowerManagement, kCapMsi, kCapPciExpress};
    const u16 extendedIds[] = {kExtCapAer, kExtCapSerialNumber, kExtCapSecondaryPcie};
    for (int gone = 0; gone < 3; gone++) {
        ConfigSpace config;
        u8 caps[3];
        u16 ext[3];
        build(config, caps, ext);
        ASSERT_TRUE(config.UnlinkCapability(classicIds[gone]));
        ASSERT_TRUE(config.UnlinkExtendedCapability(extendedIds[gone]));
        EXPECT_FALSE(config.UnlinkCapability(classicIds[gone])) << gone;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(config.FindCapability(classicIds[i]), i == gone ? 0 : caps[i]) << gone << " " << i;
            EXPECT_EQ(config.FindExtendedCapability(extendedIds[i]), i == gone ? 0 : ext[i]) << gone << " " << i;
        }
    }

    ConfigSpace config;
    u8 caps[3];
    u16 ext[3];
    build(config, caps, ext);
    ASSERT_TRUE(config.LoopCapabilities());
    ASSERT_TRUE(config.LoopExtendedCapabilities());
    EXPECT_EQ(config.Get(caps[2] + 1, 1), caps[0]);
    EXPECT_EQ(config.Get(ext[2], 4) >> 20, 0x100u);
    // Still found; an absent one ends at the walk's bound.
    EXPECT_EQ(config.FindCapability(kCapPciExpress), caps[2]);
    EXPECT_EQ(config.FindCapability(0x03), 0);
    EXPECT_EQ(config.FindExtendedCapability(kExtCapAri), 0);
    ConfigSpace empty;
    EXPECT_FALSE(empty.LoopCapabilities());
    EXPECT_FALSE(empty.LoopExtendedCapabilities());
}

TEST(Machine, DefaultTopology)
{
    Simulation &sim = Install();
    std::vector<std::string> locations;
    for (SimFunction *function : sim.machine.Functions())
        locations.push_back(function->address().ToString());
    EXPECT_EQ(locations, (std::vector<std::string>{"0000:00:00.0", "0000:00:1c.0", "0000:00:1d.0", "0000:00:1e.0",
                                                   "0000:01:00.0", "0000:01:00.1", "0000:01:00.2", "0000:02:00.0",
                                                   "0000:02:00.1", "0000:03:00.0", "0000:03:00.1", "0001:00:19.0",
                                                   "0002:00:00.0", "0002:00:00.1", "0002:00:01.0", "0004:00:1c.0",
                                                   "0004:01:00.0", "0004:01:00.1", "0005:00:1c.0", "0005:01:00.0",
                                                   "0005:01:00.1"}));

    SimFunction *port = sim.Function("00:1c.0");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->ConfigRead(0x0E, 1), 0x01u);
    EXPECT_EQ(port->ConfigRead(0x18, 4) & 0xFFFFFF, 0x010100u);
    const u8 pcie = port->config().FindCapability(kCapPciExpress);
    EXPECT_EQ(port->ConfigRead(pcie + 0x14, 4) >> 19, 1u); // slot 1

    // The root port's windows cover the functions behind it.
    SimFunction *nic = sim.Function("01:00.0");
    EXPECT_EQ(nic->ConfigRead(0x0E, 1), 0x80u); // multi-function
    const u64 memory_base = (u64)(port->ConfigRead(0x20, 2) & 0xFFF0) << 16;
    const u64 memory_limit = ((u64)(port->ConfigRead(0x22, 2) & 0xFFF0) << 16) | 0xFFFFF;
    EXPECT_LE(memory_base, nic->BarAddress(0));
    EXPECT_LE(memory_base, nic->BarAddress(3));
    EXPECT_GE(memory_limit, sim.Function("01:00.2")->BarAddress(3));
    // The placeholders sit behind the root port of slot 3, and their 64-bit
    // prefetchable BARs inside its prefetchable window.
    SimFunction *slot3 = sim.Function("00:1e.0");
    ASSERT_NE(slot3, nullptr);
    EXPECT_EQ(slot3->ConfigRead(0x18, 4) & 0xFFFFFF, 0x030300u);
    const u64 prefetch_base =
        ((u64)slot3->ConfigRead(0x28, 4) << 32) | ((u64)(slot3->ConfigRead(0x24, 2) & 0xFFF0) << 16);
    EXPECT_LE(prefetch_base, sim.Function("03:00.0")->BarAddress(0));
    EXPECT_EQ(nic->ConfigRead(0x3C, 1), 11u);
    Uninstall();
}

TEST(Machine, AccessesOutsideEveryBarAnswerAllOnes)
{
    Simulation &sim = Install();
    EXPECT_EQ(sim.machine.ReadMemory(0x12345000, 4), 0xFFFFFFFFu);
    EXPECT_EQ(sim.machine.ReadMemory(0x12345000, 8), ~0ull);
    sim.machine.WriteMemory(0x12345000, 4, 0); // dropped
    EXPECT_EQ(sim.machine.ReadPort(0x60, 1), 0xFFu);
    Uninstall();
}

TEST(PhysicalMemory, BlocksResolveOnlyInsideThemselves)
{
    PhysicalMemory memory;
    const u64 first = memory.Allocate(100, 0x10000);
    const u64 second = memory.Allocate(4096);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first % 0x10000, 0u);
    EXPECT_GT(second, first + 4096); // a guard page between blocks
    EXPECT_NE(memory.Resolve(first + 99, 1), nullptr);
    EXPECT_EQ(memory.Resolve(first + 99, 2), nullptr);
    EXPECT_EQ(memory.Resolve(first + 100, 1), nullptr);
    EXPECT_EQ(memory.Resolve(first - 1, 1), nullptr);
    EXPECT_EQ(memory.BusFromKernel(PhysicalMemory::KernelAddress(first) + 10), first + 10);
    EXPECT_EQ(memory.BusFromKernel(0x1000), 0u);
    EXPECT_EQ(memory.BusFromHost(memory.Resolve(second + 8, 1)), second + 8);
    EXPECT_EQ(memory.Allocate(0), 0u);
    EXPECT_EQ(memory.Allocate(PhysicalMemory::kMaxBlock + 1), 0u);
    memory.SetBudget(8192);
    EXPECT_EQ(memory.Allocate(4096), 0u); // over the budget
    EXPECT_TRUE(memory.Free(first));
    EXPECT_FALSE(memory.Free(first));
    EXPECT_EQ(memory.Resolve(first, 1), nullptr);
}

} // namespace
} // namespace zkt::sim
