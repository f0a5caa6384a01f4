// The FreeBSD stand-in: the FreeBSD layer's host seam answered by the
// simulated host. /dev/pci lists and reaches the simulated PCI functions,
// /dev/io their ports, /dev/mem maps their BARs (every access reaches the
// device model) and DMA memory, /dev/zel hands the request blocks to the
// simulated kernel driver; the kernel-module tools change the module's state,
// other programs are recorded and not started, and time, sleeps and the
// interval timer run on the virtual clock.
#ifndef ZKT_SIM_FREEBSD_STANDIN_H
#define ZKT_SIM_FREEBSD_STANDIN_H

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "freebsd_host.h"
#include "sim/core/simulation.h"

namespace zkt::sim {

class FreeBsdStandIn final : public zel::freebsd::Host {
public:
    explicit FreeBsdStandIn(Simulation &simulation);
    ~FreeBsdStandIn() override;
    FreeBsdStandIn(const FreeBsdStandIn &) = delete;
    FreeBsdStandIn &operator=(const FreeBsdStandIn &) = delete;

    // zel::freebsd::Host
    int Open(const char *path, int flags) override;
    int Close(int descriptor) override;
    int Ioctl(int descriptor, unsigned long request, void *record) override;
    void *Map(int descriptor, size_t length, off_t offset) override;
    int Unmap(void *address, size_t length) override;
    long PageSize() override { return kPageSize; }
    int DatagramSocket() override;
    u8 Load8(const volatile void *address) override { return (u8)Load(address, 1); }
    u16 Load16(const volatile void *address) override { return (u16)Load(address, 2); }
    u32 Load32(const volatile void *address) override { return (u32)Load(address, 4); }
    void Store8(volatile void *address, u8 value) override { Store(address, 1, value); }
    void Store16(volatile void *address, u16 value) override { Store(address, 2, value); }
    void Store32(volatile void *address, u32 value) override { Store(address, 4, value); }
    bool MachineType(std::string *type) override;
    unsigned RealUserId() override { return user_id; }
    int Run(const std::vector<std::string> &argv, std::string *output) override;
    int RunFollowed(const std::vector<std::string> &argv,
                    const std::function<void(const std::string &line)> &on_line) override;
    bool Sysctl(const std::string &name, std::string *value) override;
    bool Now(bool monotonic, u64 *nanoseconds) override;
    void Sleep(u64 microseconds) override;
    bool SetIntervalTimer(u64 first_us, u64 interval_us, std::function<void()> handler) override;

    // The module: its file under /boot/kernel, loading as another program
    // would, and references that other processes hold.
    void InstallModule() { module_file_present = true; }
    void UninstallModule() { module_file_present = false; }
    void LoadModule();
    void HoldReferences(unsigned count);

    static constexpr long kPageSize = 4096;

    // State that tests set.
    std::string machine_type = "amd64"; // what "uname -m" prints
    bool machine_type_readable = true;
    unsigned user_id = 0;
    bool module_file_present = true;
    bool module_loadable = true; // false: the loader refuses the file
    std::set<std::string> missing_files; // device files that do not open
    std::map<std::string, std::string> sysctl_values;
    std::string system_log; // what "tail -f /var/log/messages" shows
    bool list_changed = false; // while set, listings answer "list changed"
    bool port_requests_fail = false;
    bool timer_fails = false;
    bool refuse_sockets = false; // request sockets fail with EMFILE
    // OS errors the next driver-specific requests answer, in order.
    std::deque<int> driver_request_errors;

    // The OS network drivers' side: each function bound to a driver has an
    // interface (the driver's name and unit, unless the sysctl store names
    // another), up until ifconfig takes it down, gone while devctl has
    // detached it; the version shown in its description and iflib variables.
    std::string driver_version = "3.2.1-k";
    std::set<std::string> down_interfaces;
    std::set<std::string> detached; // interface names
    // Command lines (words joined by spaces) of these programs that fail.
    std::set<std::string> failing_commands;
    // What the drivers received: start and stop requests per interface, and
    // the NVM record headers.
    std::vector<std::pair<std::string, u64>> driver_commands;
    struct NvmRecord {
        u32 command, config, offset, size;
    };
    std::vector<NvmRecord> nvm_records;
    // The driver node ("pyrk.0"), interface and function of each bound one.
    struct BoundFunction {
        std::string node;
        std::string interface_name;
        SimFunction *function;
    };
    std::vector<BoundFunction> BoundFunctions();

    // What tests read.
    std::vector<std::vector<std::string>> programs_run;
    std::vector<std::string> opened; // device files, in order of opening
    u64 timer_first_us = 0;
    u64 timer_interval_us = 0;
    unsigned timer_arms = 0;
    u64 slept_us = 0;
    unsigned sleeps = 0;

private:
    enum class Kind { Driver, Io, Memory, Pci, Socket };
    struct File {
        Kind kind;
        int driver_descriptor; // the simulated driver's descriptor of /dev/zel
    };
    struct Mapping {
        u64 physical;
        size_t length;
        bool device; // a reserved range whose accesses go to the machine
    };

    u64 Load(const volatile void *address, unsigned width);
    void Store(volatile void *address, unsigned width, u64 value);
    // The physical address of a device mapping's byte; false when the address
    // is in none.
    bool DevicePhysical(const volatile void *address, unsigned width, u64 *physical);
    // The physical address of a byte range inside one device (or one DMA)
    // mapping; false when it is in none.
    bool MappedPhysical(uintptr_t at, u64 length, bool device, u64 *physical);
    void KernelViewOfCopy(void *record);
    int DriverRequest(const File &file, unsigned long request, void *record);
    int PortRequest(void *record);
    int PciRequest(unsigned long request, void *record);
    int ListFunctions(void *record);
    int DriverSpecificRequest(unsigned long request, void *record);
    // The programs of the OS network drivers' side; -2 for another program.
    int RunNetworkProgram(const std::vector<std::string> &argv, std::string *output);
    std::map<std::string, std::string> Variables();
    void Unload();

    Simulation &sim_;
    std::recursive_mutex mutex_;
    std::map<int, File> files_;
    int next_descriptor_ = 3;
    std::map<uintptr_t, Mapping> mappings_;
    u32 generation_ = 1;
};

// Installs the simulated host (the built-in machine, or a topology file named
// by ZKT_SIMULATION) with the FreeBSD stand-in in front of it; null when the
// machine cannot be built. UninstallFreeBsd restores the real host.
FreeBsdStandIn *InstallFreeBsd(std::string *error = nullptr);
FreeBsdStandIn *InstallFreeBsdTopology(const std::string &text, std::string *error);
FreeBsdStandIn *CurrentFreeBsd();
void UninstallFreeBsd();
// For programs: installs the stand-in when ZKT_SIMULATION is set and not
// empty; false (the reason on standard error) when that fails.
bool InstallFreeBsdWhenSelected();

} // namespace zkt::sim

#endif
