// Selecting the simulated host: ZKT_SIMULATION=default (the built-in machine),
// traxim (the 100-gigabit simulator model's machine), the name of a machine
// of sim/machines/ (named_machines.h) or the path of a topology file. Programs call InstallFromEnvironment() before
// they start the OS layer; unset, the real platform stays in place. Installing
// puts the virtual clock, the simulated kernel driver, the simulated kernel and
// its device file system behind the OS layer's seams.
#ifndef ZKT_SIM_SIMULATION_H
#define ZKT_SIM_SIMULATION_H

#include <memory>
#include <string>
#include <vector>

#include "sim/blocks/responder_station.h"
#include "sim/core/bios_memory.h"
#include "sim/core/kernel_driver.h"
#include "sim/core/kernel_platform.h"
#include "sim/core/machine.h"
#include "sim/core/netdriver_host.h"
#include "sim/core/netdriver_sysfs.h"
#include "sim/core/physical_memory.h"
#include "sim/core/sysfs.h"
#include "sim/core/virtual_clock.h"
#include "sim/jtag/jtag_host.h"

namespace zkt::sim {

struct Simulation {
    Simulation();
    Simulation(const Simulation &) = delete;
    Simulation &operator=(const Simulation &) = delete;

    // Declared in this order: what uses the clock goes before it.
    VirtualClock clock;
    PhysicalMemory memory;
    Machine machine;
    SimulatedKernel kernel;
    SimulatedDriver driver;
    SimulatedSysfs sysfs;
    // The OS network drivers, the firmware's memory and files, and the whole
    // device file system the OS layer sees (sysfs with their parts on top).
    NetDriverHost netdrivers;
    SimulatedFirmware firmware;
    HostSysfs host_sysfs;
    // The USB-JTAG cables and their boards (topology lines "jtag-cable").
    jtag::JtagHost jtag;
    // The responder stations on cables (topology lines "responder"), the
    // first at 02:52:45:53:50:01, the next one up; last, so that they leave
    // their cables before the ports go.
    std::vector<std::unique_ptr<ResponderStation>> responders;

    // The function at a location, null for an empty slot.
    SimFunction *Function(const std::string &location);
};

// The running simulation, or null on the real platform.
Simulation *Current();

// Installs the simulated host when ZKT_SIMULATION asks for it. False (with the
// reason in *error) when the variable names a machine that cannot be built.
bool InstallFromEnvironment(std::string *error);

// Installs the built-in machine (tests); Uninstall() restores the real platform.
Simulation &Install();
// Installs the machine of PlaceholderTopology() (tests).
Simulation &InstallPlaceholderHost();
// Installs the machine of a topology text or file; null (nothing installed,
// the reason in *error) when it cannot be built.
Simulation *InstallTopology(const std::string &text, const std::string &origin, std::string *error,
                            const std::string &base_directory = "");
Simulation *InstallTopologyFile(const std::string &path, std::string *error);
void Uninstall();
// Installs what a ZKT_SIMULATION value names: default, traxim, a named
// machine (a plain name of letters, digits, '-' and '_') or, for any other
// value, the topology file of that path; null (nothing installed, the reason
// after "ZKT_SIMULATION: " in *error) when it names nothing or cannot be built.
Simulation *InstallSelection(const std::string &selection, std::string *error);

} // namespace zkt::sim

#endif
