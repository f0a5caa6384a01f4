// The FreeBSD stand-in's device files, mappings, programs and time; the PCI
// and port requests are in freebsd_standin_bus.cpp.
#include "sim/freebsd/freebsd_standin.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <memory>

#include "driver_request.h"
#include "freebsd_records.h"
#include "freebsd_settings.h"

namespace zkt::sim {

namespace {

int Refuse(int error)
{
    errno = error;
    return -1;
}

// The simulated driver's descriptor of /dev/zel, opened on first need.
bool OpenDriver(SimulatedDriver &driver, int *descriptor)
{
    if (*descriptor > 0)
        return true;
    *descriptor = driver.Open(zel::freebsd::Settings().driver_device.c_str(), 0);
    return *descriptor > 0;
}

} // namespace

FreeBsdStandIn::FreeBsdStandIn(Simulation &simulation) : sim_(simulation) {}

FreeBsdStandIn::~FreeBsdStandIn()
{
    for (auto &[base, mapping] : mappings_) {
        if (mapping.device)
            munmap((void *)base, mapping.length);
    }
}

int FreeBsdStandIn::Open(const char *path, int /*flags*/)
{
    if (!path)
        return Refuse(EFAULT);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const zel::freebsd::BsdSettings &settings = zel::freebsd::Settings();
    const std::string name = path;
    if (missing_files.count(name))
        return Refuse(ENOENT);
    File file{Kind::Io, -1};
    if (name == settings.driver_device) {
        file.kind = Kind::Driver;
        file.driver_descriptor = sim_.driver.Open(path, 0);
        if (file.driver_descriptor < 0)
            return -1; // errno from the driver: no module, no node
    } else if (name == settings.io_device) {
        file.kind = Kind::Io;
    } else if (name == settings.mem_device) {
        file.kind = Kind::Memory;
    } else if (name == settings.pci_device) {
        file.kind = Kind::Pci;
    } else {
        return Refuse(ENOENT);
    }
    const int descriptor = next_descriptor_++;
    files_[descriptor] = file;
    opened.push_back(name);
    return descriptor;
}

int FreeBsdStandIn::Close(int descriptor)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = files_.find(descriptor);
    if (it == files_.end())
        return Refuse(EBADF);
    if (it->second.kind == Kind::Driver)
        sim_.driver.Close(it->second.driver_descriptor);
    files_.erase(it);
    return 0;
}

int FreeBsdStandIn::Ioctl(int descriptor, unsigned long request, void *record)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = files_.find(descriptor);
    if (it == files_.end())
        return Refuse(EBADF);
    if (!record)
        return Refuse(EFAULT);
    switch (it->second.kind) {
    case Kind::Driver:
        return DriverRequest(it->second, request, record);
    case Kind::Io:
        return request == BSD_IODEV_PIO ? PortRequest(record) : Refuse(ENOTTY);
    case Kind::Pci:
        return PciRequest(request, record);
    case Kind::Socket:
        return DriverSpecificRequest(request, record);
    case Kind::Memory:
        break;
    }
    return Refuse(ENOTTY);
}

// The FreeBSD groups 0 to 3 are the simulated driver's groups 0x801 to 0x804.
// One payload differs: freeing device DMA memory carries only the device
// handle and the kernel address.
int FreeBsdStandIn::DriverRequest(const File &file, unsigned long request, void *record)
{
    if (request < ZEL_BSD_REQUEST_CODE(0) || request > ZEL_BSD_REQUEST_CODE(3))
        return Refuse(ENOTTY);
    const u32 group = (u32)(request - ZEL_BSD_REQUEST_CODE(0));
    DRIVER_REQUEST &block = *(DRIVER_REQUEST *)record;
    u64 size;
    memcpy(&size, (u8 *)record + 8, sizeof(size));
    if (size > ZEL_DRIVER_PAYLOAD_SIZE)
        return Refuse(EINVAL);
    if (group == 3 && block.FunctionId == 11 && size == 16) {
        auto full = std::make_unique<DRIVER_REQUEST>();
        zel::os::PrepareRequest(*full, 11, 32);
        const u64 kernel = zel::os::GetField<u64>(block, 8);
        zel::os::PutField<u64>(*full, 0, zel::os::GetField<u64>(block, 0));
        zel::os::PutField<u64>(*full, 8, kernel);
        zel::os::PutField<u64>(*full, 16, kernel >= PhysicalMemory::kDirectMapBase
                                               ? kernel - PhysicalMemory::kDirectMapBase
                                               : 0);
        return sim_.driver.Ioctl(file.driver_descriptor, ZEL_GROUP_OS + group, full.get());
    }
    if (group == 0)
        KernelViewOfCopy(record);
    return sim_.driver.Ioctl(file.driver_descriptor, ZEL_GROUP_OS + group, record);
}

// The driver runs a request in the calling process, so the copies and fills
// reach DMA memory also through the process's /dev/mem mapping of it (the
// library hands the mapped address to the copy into DMA memory, which always
// goes through the driver). The simulated driver knows DMA memory by its
// kernel address only: the DMA side of such a request is given as that.
void FreeBsdStandIn::KernelViewOfCopy(void *record)
{
    DRIVER_REQUEST &block = *(DRIVER_REQUEST *)record;
    struct DmaSide {
        u32 function;
        u32 offset;
    };
    // Fill (48): destination; kernel to process (49): source; kernel to
    // kernel (50): both; process to kernel (51): destination.
    static constexpr DmaSide kDmaSides[] = {{48, 8}, {49, 0}, {50, 0}, {50, 8}, {51, 8}};
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u64 length = zel::os::GetField<u64>(block, 16);
    for (const DmaSide &side : kDmaSides) {
        if (block.FunctionId != side.function)
            continue;
        u64 physical;
        if (!MappedPhysical((uintptr_t)zel::os::GetField<u64>(block, side.offset), length, false, &physical))
            continue;
        zel::os::PutField<u64>(block, side.offset, PhysicalMemory::KernelAddress(physical));
    }
}

void *FreeBsdStandIn::Map(int descriptor, size_t length, off_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = files_.find(descriptor);
    if (it == files_.end()) {
        errno = EBADF;
        return nullptr;
    }
    if (it->second.kind != Kind::Memory || length == 0 || offset < 0 || offset % kPageSize != 0) {
        errno = it->second.kind == Kind::Memory ? EINVAL : ENODEV;
        return nullptr;
    }
    if (sim_.driver.MappingRefused((u64)offset)) {
        errno = ENOMEM;
        return nullptr;
    }
    // DMA memory is real memory of the simulated host.
    if (u8 *host = sim_.memory.Resolve((u64)offset, length)) {
        mappings_[(uintptr_t)host] = Mapping{(u64)offset, length, false};
        return host;
    }
    // Anything else is device memory: a reserved range that no instruction
    // may touch, reached only through the loads and stores of the seam.
    void *range = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
        return nullptr;
    mappings_[(uintptr_t)range] = Mapping{(u64)offset, length, true};
    return range;
}

int FreeBsdStandIn::Unmap(void *address, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = mappings_.find((uintptr_t)address);
    if (it == mappings_.end() || length != it->second.length)
        return Refuse(EINVAL);
    if (it->second.device)
        munmap(address, length);
    mappings_.erase(it);
    return 0;
}

bool FreeBsdStandIn::MappedPhysical(uintptr_t at, u64 length, bool device, u64 *physical)
{
    auto it = mappings_.upper_bound(at);
    if (it == mappings_.begin())
        return false;
    --it;
    const u64 offset = at - it->first;
    if (it->second.device != device || offset >= it->second.length || length > it->second.length - offset)
        return false;
    *physical = it->second.physical + offset;
    return true;
}

bool FreeBsdStandIn::DevicePhysical(const volatile void *address, unsigned width, u64 *physical)
{
    return MappedPhysical((uintptr_t)address, width, true, physical);
}

u64 FreeBsdStandIn::Load(const volatile void *address, unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u64 physical;
    if (DevicePhysical(address, width, &physical))
        return sim_.machine.ReadMemory(physical, width);
    // Process memory (DMA memory mapped through /dev/mem).
    u64 value = 0;
    memcpy(&value, (const void *)address, width);
    return value;
}

void FreeBsdStandIn::Store(volatile void *address, unsigned width, u64 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u64 physical;
    if (DevicePhysical(address, width, &physical)) {
        sim_.machine.WriteMemory(physical, width, value);
        return;
    }
    memcpy((void *)address, &value, width);
}

bool FreeBsdStandIn::MachineType(std::string *type)
{
    if (!machine_type_readable)
        return false;
    *type = machine_type;
    return true;
}

void FreeBsdStandIn::LoadModule()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimulatedKernel &kernel = sim_.kernel;
    kernel.node_exists = true;
    kernel.node_major = kernel.driver_major;
    kernel.LoadModule();
}

void FreeBsdStandIn::Unload()
{
    SimulatedKernel &kernel = sim_.kernel;
    kernel.module_loaded = false;
    kernel.node_exists = false;
    kernel.unload_count++;
    if (kernel.on_unload)
        kernel.on_unload();
}

void FreeBsdStandIn::HoldReferences(unsigned count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int descriptor = -1;
    if (!OpenDriver(sim_.driver, &descriptor))
        return;
    for (unsigned i = 0; i < count; i++) {
        DRIVER_REQUEST request;
        zel::os::PrepareRequest(request, 6, 4);
        sim_.driver.Ioctl(descriptor, ZEL_GROUP_ADAPTER, &request);
    }
    sim_.driver.Close(descriptor);
}

// Programs: the module tools act on the module, "echo $0" names the shell,
// "clear" prints its erase sequence, the rest is recorded only. Nothing is started.
int FreeBsdStandIn::Run(const std::vector<std::string> &argv, std::string *output)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (argv.empty())
        return -1;
    programs_run.push_back(argv);
    const int network = RunNetworkProgram(argv, output);
    if (network != -2)
        return network;
    const zel::freebsd::BsdSettings &settings = zel::freebsd::Settings();
    SimulatedKernel &kernel = sim_.kernel;
    const std::string &program = argv[0];
    auto say = [output](const std::string &text) {
        if (output)
            *output += text;
    };
    if (program == settings.kldstat) {
        say("Id Refs Address                Size Name\n 1   10 0xffffffff80200000  1f3e2c8 kernel\n");
        if (kernel.module_loaded)
            say(" 5    1 0xffffffff82a00000     3000 " + settings.module_name + "\n");
        return 0;
    }
    if (program == settings.ls)
        return argv.size() == 2 && argv[1] == settings.ModuleFile() && module_file_present ? 0 : 1;
    if (program == settings.kldload) {
        if (argv.size() != 2 || argv[1] != settings.ModuleFile() || !module_file_present || !module_loadable ||
            kernel.module_loaded)
            return 1;
        LoadModule();
        return 0;
    }
    if (program == settings.kldunload) {
        if (argv.size() != 2 || argv[1] != settings.module_name || !kernel.module_loaded)
            return 1;
        Unload();
        return 0;
    }
    if (program == settings.shell && argv.size() == 3 && argv[1] == "-c" && argv[2] == "echo $0") {
        say("sh\n");
        return 0;
    }
    if (program == settings.clear) {
        // What the program prints on a terminal: home, then erase the display.
        say("\033[H\033[2J");
        return 0;
    }
    if (program == settings.reboot)
        return 0;
    if (program == settings.tail && argv.size() == 3 && argv[1] == "-f" && argv[2] == "/var/log/messages") {
        say(system_log);
        return 0; // the log ends here: as if interrupted
    }
    return -1; // not a program of this host
}

int FreeBsdStandIn::RunFollowed(const std::vector<std::string> &argv,
                                const std::function<void(const std::string &line)> &on_line)
{
    std::string output;
    const int status = Run(argv, &output);
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        on_line(output.substr(at, end - at));
        at = end + 1;
    }
    return status;
}

bool FreeBsdStandIn::Sysctl(const std::string &name, std::string *value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = sysctl_values.find(name);
    if (it == sysctl_values.end())
        return false;
    *value = it->second;
    return true;
}

bool FreeBsdStandIn::Now(bool /*monotonic*/, u64 *nanoseconds)
{
    return sim_.clock.Now(nanoseconds);
}

void FreeBsdStandIn::Sleep(u64 microseconds)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        sleeps++;
        slept_us += microseconds;
    }
    sim_.clock.Advance(microseconds * 1000);
}

bool FreeBsdStandIn::SetIntervalTimer(u64 first_us, u64 interval_us, std::function<void()> handler)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (timer_fails)
            return false;
        timer_first_us = first_us;
        timer_interval_us = interval_us;
        timer_arms++;
    }
    if (first_us == 0 && interval_us == 0)
        return sim_.clock.StopPeriodic();
    return sim_.clock.StartPeriodic(first_us * 1000, interval_us * 1000, std::move(handler));
}

static std::unique_ptr<FreeBsdStandIn> g_standin;

static FreeBsdStandIn *Front(Simulation *simulation)
{
    if (!simulation)
        return nullptr;
    zel::freebsd::SetHost(nullptr);
    g_standin = std::make_unique<FreeBsdStandIn>(*simulation);
    zel::freebsd::SetHost(g_standin.get());
    return g_standin.get();
}

FreeBsdStandIn *InstallFreeBsd(std::string *error)
{
    UninstallFreeBsd();
    const char *selection = getenv("ZKT_SIMULATION");
    if (!selection || !*selection)
        return Front(&Install());
    return Front(InstallSelection(selection, error));
}

FreeBsdStandIn *InstallFreeBsdTopology(const std::string &text, std::string *error)
{
    UninstallFreeBsd();
    return Front(InstallTopology(text, "topology", error));
}

FreeBsdStandIn *CurrentFreeBsd()
{
    return g_standin.get();
}

void UninstallFreeBsd()
{
    zel::freebsd::SetHost(nullptr);
    g_standin.reset();
    Uninstall();
}

bool InstallFreeBsdWhenSelected()
{
    const char *selection = getenv("ZKT_SIMULATION");
    if (!selection || !*selection)
        return true;
    std::string error;
    if (InstallFreeBsd(&error))
        return true;
    fprintf(stderr, "%s\n", error.c_str());
    return false;
}

} // namespace zkt::sim
