// The simulated machine's description: a topology text (the built-in default
// or a file named by ZKT_SIMULATION) turned into functions, BARs,
// capabilities and device models.
#ifndef ZKT_SIM_TOPOLOGY_H
#define ZKT_SIM_TOPOLOGY_H

#include <string>
#include <vector>

#include "sim/blocks/responder_station.h"
#include "sim/core/clock_start.h"
#include "sim/core/machine.h"
#include "sim/jtag/jtag_host.h"

namespace zkt::sim {

// The vendor ID of the built-in placeholder functions.
constexpr u16 kPlaceholderVendor = 0x1E5A;

// The built-in machine: a host bridge; in slot 1 a three-port gigabit
// adapter; in slot 2 a JQ80 fibre port and a JQ40 copper port; in slot 3 two
// placeholder functions no module claims; and a chipset LAN function on
// segment 1.
const std::string &DefaultTopology();

// The machine ZKT_SIMULATION=traxim names: the 100-gigabit family's
// simulator-model function alone, the one function the agent opens but the
// diagnostics tool cannot test.
const std::string &TraximTopology();

// The machine the access layer's and the programs' tests run on: the built-in
// machine with slot 1's first two functions the placeholders (the functions
// the tests' own module claims) and its third the gigabit port; no slot 3.
const std::string &PlaceholderTopology();

// The topology of a machine chosen by name: default, traxim or one of the
// named machines (named_machines.h), with the name its errors go under;
// false for any other name. A name is only looked up, never read from the
// disk.
bool MachineByName(const std::string &name, std::string *text, std::string *origin);
// The names MachineByName knows, for messages: "default, traxim, bypass, ...".
std::string MachineNames();

// What a topology says of the host beyond its PCI functions.
struct HostSettings {
    std::string driver_version = "1.2.0.15"; // what the simulated kernel driver reports
    u64 clock_read_step_ns = 1;               // how far each reading of the virtual time moves it
    u64 clock_start_ns = kDefaultClockStartNs; // where the virtual clock stands at the start
    std::string config_dump;                  // the file of every function's configuration, kept current
    jtag::JtagHost *jtag = nullptr;           // takes the USB-JTAG cable lines (sim/jtag/jtag_host.h)
    std::vector<ResponderLine> responders;    // the responder stations on cables, in their lines' order
};

// Builds the machine from a topology text; origin names the text in errors
// ("<origin>:<line>: <problem>"). Relative paths in the text (dump files) are
// taken from base_directory when one is given; host, when given, gets the
// host-wide lines. On failure the machine must be thrown away.
bool BuildTopology(const std::string &text, const std::string &origin, Machine &machine, std::string *error,
                   const std::string &base_directory = "", HostSettings *host = nullptr);

} // namespace zkt::sim

#endif
