// The FreeBSD stand-in's OS network drivers: the interfaces of the functions
// bound to a driver, their system variables (interface name, location,
// description, iflib version), the ifconfig, devctl and sysctl programs that
// read and change them, and the driver-specific requests on a request socket
// (start, stop, and NVM reads and writes into the function's NVM image from
// its nvm_base up; below it, 4-byte accesses reach the function's registers).
#include <errno.h>
#include <string.h>

#include <algorithm>

#include "freebsd_adapter.h"
#include "freebsd_records.h"
#include "freebsd_settings.h"
#include "sim/freebsd/freebsd_standin.h"

namespace zkt::sim {

namespace {

// Derives the interfaces afresh from the functions present in the simulated machine whenever they
// are needed, and answers commands and driver requests against that list. What the commands change
// is kept beside it, in sets of detached and down interface names, so a detached interface stays
// in the derived list and ifconfig and driver requests have to look it up in the set. A variable
// set by a test can rename an interface, and commands and requests must then use the new name.
// Programs report through exit codes, socket requests through -1 and errno.
int Fail(int error)
{
    errno = error;
    return -1;
}

} // namespace

int FreeBsdStandIn::DatagramSocket()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (refuse_sockets)
        return Fail(EMFILE);
    const int descriptor = next_descriptor_++;
    files_[descriptor] = File{Kind::Socket, -1};
    return descriptor;
}

std::vector<FreeBsdStandIn::BoundFunction> FreeBsdStandIn::BoundFunctions()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<BoundFunction> bound;
    std::map<std::string, unsigned> units;
    for (SimFunction *function : sim_.machine.Present()) {
        const std::string &driver = function->os_driver();
        if (driver.empty())
            continue;
        // Units count from 0 for each driver in the order Present() gives: two functions bound to
        // ix become ix.0 and ix.1, and if the first one leaves, the other becomes ix.0. Unbound
        // functions use up no number.
        const unsigned unit = units[driver]++;
        const std::string node = driver + "." + std::to_string(unit);
        // Setting dev.ix.1.iface_name to lan0 renames that interface; otherwise its name is driver
        // and unit without the dot, ix1.
        auto named = sysctl_values.find("dev." + node + ".iface_name");
        bound.push_back({node, named != sysctl_values.end() ? named->second : driver + std::to_string(unit), function});
    }
    return bound;
}

// The system variables of the bound drivers, then those tests set (which win).
std::map<std::string, std::string> FreeBsdStandIn::Variables()
{
    std::map<std::string, std::string> values;
    for (const BoundFunction &bound : BoundFunctions()) {
        const PciAddress &at = bound.function->address();
        const std::string prefix = "dev." + bound.node + ".";
        values[prefix + "iface_name"] = bound.interface_name;
        // Device 3, function 0 on bus 1 of segment 0 gives slot=3 function=0 dbsf=pci0:1:3:0.
        // devctl attach compares its argument with the same pci form.
        values[prefix + "%location"] = "slot=" + std::to_string(at.device) + " function=" + std::to_string(at.function) +
                                       " dbsf=pci" + std::to_string(at.segment) + ":" + std::to_string(at.bus) + ":" +
                                       std::to_string(at.device) + ":" + std::to_string(at.function);
        values[prefix + "%desc"] = "Ethernet Connection - " + driver_version;
        values[prefix + "iflib.driver_version"] = driver_version;
    }
    for (const auto &[name, value] : sysctl_values)
        values[name] = value;
    return values;
}

// Returns -2 for a program other than these three, otherwise an exit code: 0 when done, 1 when
// refused. argv must not be empty, since its first word picks the program.
int FreeBsdStandIn::RunNetworkProgram(const std::vector<std::string> &argv, std::string *output)
{
    const zel::freebsd::BsdSettings &settings = zel::freebsd::Settings();
    auto say = [output](const std::string &text) {
        if (output)
            *output += text;
    };
    const std::string &program = argv[0];
    if (program != settings.sysctl && program != settings.ifconfig && program != settings.devctl)
        return -2;
    std::string line;
    for (const std::string &word : argv)
        line += (line.empty() ? "" : " ") + word;
    // The whole command line, its words joined by single spaces, must match an entry. Such a
    // command fails before it prints or changes anything.
    if (failing_commands.count(line))
        return 1;
    if (program == settings.sysctl) {
        const std::map<std::string, std::string> values = Variables();
        if (argv.size() == 2 && argv[1] == "-a") {
            for (const auto &[name, value] : values)
                say(name + ": " + value + "\n");
            return 0;
        }
        if (argv.size() != 2 || !values.count(argv[1]))
            return 1;
        say(argv[1] + ": " + values.at(argv[1]) + "\n");
        return 0;
    }
    const bool ifconfig = program == settings.ifconfig;
    std::vector<BoundFunction> bound = BoundFunctions();
    auto find = [&bound](const std::string &name) {
        return std::find_if(bound.begin(), bound.end(), [&name](const BoundFunction &b) { return b.interface_name == name; });
    };
    if (ifconfig) {
        if (argv.size() < 2 || argv.size() > 3)
            return 1;
        auto it = find(argv[1]);
        // Detaching leaves the function in the bound list, so the set must be asked too; without
        // that, a detached interface would still answer.
        if (it == bound.end() || detached.count(argv[1]))
            return 1;
        if (argv.size() == 2) {
            // An interface is up unless its name is in the set, so a new one starts up.
            const bool up = !down_interfaces.count(argv[1]);
            say(argv[1] + (up ? ": flags=8843<UP,BROADCAST,RUNNING,SIMPLEX,MULTICAST> metric 0 mtu 1500\n"
                              : ": flags=8802<BROADCAST,SIMPLEX,MULTICAST> metric 0 mtu 1500\n"));
            return 0;
        }
        if (argv[2] == "up")
            down_interfaces.erase(argv[1]);
        else if (argv[2] == "down")
            down_interfaces.insert(argv[1]);
        else
            return 1;
        return 0;
    }
    // devctl detach <interface> | attach pci<domain>:<bus>:<device>:<function>
    if (argv.size() != 3)
        return 1;
    if (argv[1] == "detach") {
        if (find(argv[2]) == bound.end() || detached.count(argv[2]))
            return 1;
        detached.insert(argv[2]);
        return 0;
    }
    if (argv[1] == "attach") {
        // Attach names the function by its address. The list still holds detached functions, which
        // is what lets the match find one.
        for (const BoundFunction &b : bound) {
            const PciAddress &at = b.function->address();
            const std::string name = "pci" + std::to_string(at.segment) + ":" + std::to_string(at.bus) + ":" +
                                     std::to_string(at.device) + ":" + std::to_string(at.function);
            if (name == argv[2])
                return detached.erase(b.interface_name) ? 0 : 1;
        }
    }
    return 1;
}

int FreeBsdStandIn::DriverSpecificRequest(unsigned long request, void *record)
{
    if (request != ZEL_BSD_SIOCGDRVSPEC && request != ZEL_BSD_SIOCSDRVSPEC)
        return Fail(ENOTTY);
    const BSD_DRIVER_REQUEST &call = *(const BSD_DRIVER_REQUEST *)record;
    // The name field need not hold a terminating null when it is full, so the array size bounds
    // the length.
    const std::string name(call.InterfaceName, strnlen(call.InterfaceName, sizeof(call.InterfaceName)));
    SimFunction *function = nullptr;
    for (const BoundFunction &b : BoundFunctions()) {
        if (b.interface_name == name && !detached.count(name))
            function = b.function;
    }
    if (!function)
        return Fail(ENXIO);
    // Injected errors are used up one a request, and only by requests that name an attached
    // interface.
    if (!driver_request_errors.empty()) {
        const int error = driver_request_errors.front();
        driver_request_errors.pop_front();
        return Fail(error);
    }
    if (call.Command == ZEL_BSD_DRIVER_START || call.Command == ZEL_BSD_DRIVER_STOP) {
        // Start and stop are recorded and change nothing in the model; either request code is
        // accepted for them.
        driver_commands.push_back({name, call.Command});
        return 0;
    }
    if (call.Command != ZEL_BSD_DRIVER_NVM || call.Length != ZEL_BSD_NVM_REQUEST_LENGTH || !call.Data)
        return Fail(EINVAL);
    BSD_NVM_RECORD &nvm = *(BSD_NVM_RECORD *)call.Data;
    // Recorded before the checks below, so a refused access shows in the list too.
    nvm_records.push_back({nvm.Command, nvm.Config, nvm.Offset, nvm.DataSize});
    const bool read = nvm.Command == ZEL_BSD_NVM_READ;
    // A read must come through the get request, while a write is taken through either one.
    if ((read && request != ZEL_BSD_SIOCGDRVSPEC) || (!read && nvm.Command != ZEL_BSD_NVM_WRITE))
        return Fail(EINVAL);
    const u32 transaction = nvm.Config & 0xF00;
    if (transaction == 0xE00 || transaction == 0xF00 || transaction == 0x400)
        return 0; // firmware commands and erases: taken, nothing to model
    zkt::sim::SimNvm &space = sim_.netdrivers.Nvm(function->address());
    // The bytes to read or write follow the record directly in the same buffer.
    u8 *data = (u8 *)(&nvm + 1);
    if ((nvm.Config & 0xFF) != 0)
        return Fail(EINVAL);
    if (nvm.Offset < space.nvm_base) {
        // Registers: whole double words of BAR 0.
        DeviceModel *model = function->model();
        if (nvm.DataSize != 4 || nvm.Offset % 4 || !model)
            return Fail(EINVAL);
        u32 value = 0;
        if (read) {
            value = (u32)model->Read(0, nvm.Offset, 4);
            memcpy(data, &value, 4);
        } else {
            memcpy(&value, data, 4);
            model->Write(0, nvm.Offset, 4, value);
        }
        return 0;
    }
    std::vector<u8> &image = space.image;
    // Image offsets count from nvm_base: with a base of 0x10000, offset 0x10010 is byte 0x10. The
    // sum below is 64 bits wide, so a huge DataSize cannot wrap past the size check.
    const u64 at = (u64)nvm.Offset - space.nvm_base;
    if (at + nvm.DataSize > image.size())
        return Fail(EINVAL);
    if (read)
        memcpy(data, image.data() + at, nvm.DataSize);
    else
        memcpy(image.data() + at, data, nvm.DataSize);
    return 0;
}

} // namespace zkt::sim
