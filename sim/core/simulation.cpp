// Building a simulation from a topology and putting it behind the seams.
#include "sim/core/simulation.h"

#include <ctype.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "sim/core/bios_tables.h"
#include "sim/core/clock_start.h"
#include "sim/core/named_machines.h"
#include "sim/core/state_report.h"
#include "sim/core/topology.h"

namespace zkt::sim {

// Owns the one active simulation and connects it to the zel::os seams. The install functions end
// in InstallTopology, which builds a complete machine first and only then lets Activate remove the
// old simulation and point the seams at the new one, so a failed build leaves the old one running.
// Uninstall clears the seams before destroying the object they point into. InstallFromEnvironment
// picks a machine from ZKT_SIMULATION and also starts the state report.
static std::unique_ptr<Simulation> g_simulation;

Simulation::Simulation()
    : driver(clock, memory, machine, kernel), sysfs(machine), netdrivers(machine, clock),
      host_sysfs(sysfs, netdrivers, firmware)
{
    bios::InstallDefaultFirmware(firmware);
    // These callbacks keep the kernel's module and the driver in step. They capture this, so the
    // object must stay at one address, which the owning unique_ptr ensures.
    kernel.on_load = [this](const std::string &version) { driver.SetVersion(version); };
    kernel.on_unload = [this] { driver.DropState(); };
    kernel.references = [this] { return driver.reference_count(); };
}

// Null means either that the text is not a valid address or that no function is there.
SimFunction *Simulation::Function(const std::string &location)
{
    PciAddress address;
    return PciAddress::Parse(location, &address) ? machine.Find(address) : nullptr;
}

Simulation *Current()
{
    return g_simulation.get();
}

static Simulation &Activate(std::unique_ptr<Simulation> simulation)
{
    // The old simulation has to go first: run after the seams are set, this would clear the new
    // pointers.
    Uninstall();
    g_simulation = std::move(simulation);
    Simulation &sim = *g_simulation;
    // The interrupt callback holds a reference to the simulation, which stays valid until
    // Uninstall destroys it.
    sim.machine.Attach(&sim.clock, &sim.memory, [&sim](SimFunction &function) { sim.driver.RaiseInterrupt(function); });
#if !defined(_WIN32)
    // The Linux layer's seams; the Windows layer's are the stand-in's
    // (sim/windows/), installed over this simulation.
    zel::os::SetClock(&sim.clock);
    zel::os::SetDriverTransport(&sim.driver);
    zel::os::SetKernelPlatform(&sim.kernel);
    zel::os::SetSysfs(&sim.host_sysfs);
    zel::os::SetNetworkDriverTransport(&sim.netdrivers);
    zel::os::SetFirmwareMemory(&sim.firmware);
#endif
    return sim;
}

Simulation *InstallTopology(const std::string &text, const std::string &origin, std::string *error,
                            const std::string &base_directory)
{
    auto simulation = std::make_unique<Simulation>();
    HostSettings host;
    host.jtag = &simulation->jtag;
    if (!ClockStartFromEnvironment(&host.clock_start_ns, error))
        return nullptr;
    if (!BuildTopology(text, origin, simulation->machine, error, base_directory, &host))
        return nullptr; // never a half-built machine
    // The kernel's module and the driver get the same version, so they agree from the start.
    simulation->kernel.module_version = host.driver_version;
    simulation->driver.SetVersion(host.driver_version);
    simulation->clock.StartAt(host.clock_start_ns);
    simulation->clock.SetReadStep(host.clock_read_step_ns);
    simulation->machine.SetConfigDumpPath(host.config_dump);
    Simulation &sim = Activate(std::move(simulation));
    // Plugged in once the machine it replaces has left its cables.
    for (const ResponderLine &line : host.responders) {
        // The last byte numbers the stations from 1, which tells their addresses apart: the first
        // ends in 1, the second in 2.
        const std::array<u8, 6> address = {0x02, 0x52, 0x45, 0x53, 0x50, (u8)(sim.responders.size() + 1)};
        sim.responders.push_back(std::make_unique<ResponderStation>(sim.clock, line, address));
    }
    return &sim;
}

Simulation *InstallTopologyFile(const std::string &path, std::string *error)
{
    std::ifstream file(path);
    if (!file) {
        if (error)
            *error = path + ": cannot read the topology file";
        return nullptr;
    }
    std::stringstream text;
    text << file.rdbuf();
    const size_t slash = path.rfind('/');
    // The file's directory becomes the base directory: "lab/two.topology" gives "lab", and a bare
    // "two.topology" gives ".".
    return InstallTopology(text.str(), path, error, slash == std::string::npos ? "." : path.substr(0, slash));
}

// Replaces whatever is installed. Callers get a reference and need no failure check, since a
// failure ends the process.
Simulation &Install()
{
    std::string error;
    Simulation *simulation = InstallTopology(DefaultTopology(), "default topology", &error);
    if (!simulation)
        abort(); // the built-in topology is checked by the tests
    return *simulation;
}

Simulation &InstallPlaceholderHost()
{
    std::string error;
    Simulation *simulation = InstallTopology(PlaceholderTopology(), "placeholder topology", &error);
    if (!simulation)
        abort();
    return *simulation;
}

void Uninstall()
{
    // Runs even with nothing installed, and before the simulation the report was started on is
    // destroyed.
    StopStateReport();
    if (!g_simulation)
        return;
#if !defined(_WIN32)
    zel::os::SetFirmwareMemory(nullptr);
    zel::os::SetNetworkDriverTransport(nullptr);
    zel::os::SetSysfs(nullptr);
    zel::os::SetKernelPlatform(nullptr);
    zel::os::SetDriverTransport(nullptr);
    zel::os::SetClock(nullptr);
#endif
    // Pointers and references from Current or the install functions are invalid from here on.
    g_simulation.reset();
}

// A plain name: letters, digits, '-' and '_', nothing a path could be made of.
static bool PlainName(const std::string &selection)
{
    for (char c : selection) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    // An empty text is not a name, so InstallSelection treats it as a path.
    return !selection.empty();
}

// Chooses between a machine name and a file path by the characters alone: "lab-2" is a name, while
// "./lab" and "lab.topology" are paths. The reason is gathered locally, so *error is written only
// on failure.
Simulation *InstallSelection(const std::string &selection, std::string *error)
{
    std::string reason;
    Simulation *simulation = nullptr;
    if (PlainName(selection)) {
        // A name never reaches the file system: it is looked up among the machines.
        std::string text, origin;
        if (!MachineByName(selection, &text, &origin))
            reason = "no machine is named \"" + selection + "\" (the machines: " + MachineNames() +
                     "; a topology file is named by a path with a '/' or a '.')";
        else
            simulation = InstallTopology(text, origin, &reason);
    } else {
        simulation = InstallTopologyFile(selection, &reason);
        const size_t slash = selection.rfind('/');
        std::string base = selection.substr(slash == std::string::npos ? 0 : slash + 1);
        // Strips the nine-character suffix only if something is left before it: "dir/lab.topology"
        // gives "lab".
        if (base.size() > 9 && base.compare(base.size() - 9, 9, ".topology") == 0)
            base.resize(base.size() - 9);
        // The hint appears only when the file can't be opened and a machine has that name; a file
        // that opens but fails to build keeps its own reason.
        if (!simulation && !std::ifstream(selection) && FindNamedMachine(base))
            reason += "; the machine of that name is selected by its name alone: ZKT_SIMULATION=" + base;
    }
    if (!simulation && error)
        *error = "ZKT_SIMULATION: " + reason;
    return simulation;
}

bool InstallFromEnvironment(std::string *error)
{
    const char *selection = getenv("ZKT_SIMULATION");
    // Unset or empty counts as success with nothing installed, so true doesn't mean that a
    // simulation exists.
    if (!selection || !*selection)
        return true;
    Simulation *simulation = InstallSelection(selection, error);
    // The report starts after installing, because installing goes through Uninstall, which stops
    // it.
    if (simulation)
        StartStateReportFromEnvironment(*simulation);
    return simulation != nullptr;
}

} // namespace zkt::sim
