// The Windows stand-in over the simulated host.
#include "sim/windows/windows_standin.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "os_platform.h"

namespace zkt::sim {

namespace {

// The manager and the one service have fixed handles, so later calls check a handle by comparing
// it, with nothing to allocate or free. Zero is what a refused open or create returns.
constexpr zel::winnt::Handle kManager = 0x10;
constexpr zel::winnt::Handle kService = 0x20;
constexpr u32 kErrorAccessDenied = 5;
constexpr u32 kErrorServiceExists = 1073;
constexpr u32 kErrorServiceAlreadyRunning = 1056;
constexpr u32 kErrorServiceDoesNotExist = 1060;
constexpr u32 kErrorServiceNotActive = 1062;
constexpr u32 kErrorDriverBlocked = 1275;
constexpr const char *kDevice = "\\\\.\\ZEL_1_4";

// A version resource of the stand-in: the two file-version words.
struct VersionBlock {
    u32 most;
    u32 least;
};

// All four numbers must be there; "1.4.0" fails and leaves the block untouched.
bool ParseVersion(const std::string &text, VersionBlock *block)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return false;
    // The mask keeps a minor number above 65535 from spilling into the major half.
    block->most = a << 16 | (b & 0xFFFF);
    block->least = c << 16 | (d & 0xFFFF);
    return true;
}

std::unique_ptr<WindowsStandIn> g_standin;

} // namespace

WindowsStandIn::WindowsStandIn(Simulation &simulation) : sim_(simulation), lan_(simulation)
{
    // StartKernelService accepts only a path that is a key of this map, so this entry is what lets
    // the driver start at all.
    driver_files[DriverFile()] = "1.4.0.11";
    for (SimFunction *function : sim_.machine.Present()) {
        const PciAddress &at = function->address();
        char text[96];
        if (at.segment != 0)
            snprintf(text, sizeof(text), "PCI segment %u, bus %u, device %u, function %u", at.segment, at.bus,
                     at.device, at.function);
        else
            snprintf(text, sizeof(text), "PCI bus %u, device %u, function %u", at.bus, at.device, at.function);
        // Elements follow the order of Present() at construction, and their position is the index
        // the device list is read by.
        listed.push_back({"PCI\\" + InstanceIdOf(*function), text});
    }
}

WindowsStandIn::~WindowsStandIn()
{
    // Each function has its own key, removed whole. The resource map key is shared, so only the
    // values seeded there are deleted.
    for (const std::string &key : seeded_keys_)
        DeleteRegistryTree(key);
    for (const std::string &name : seeded_map_values_)
        DeleteRegistryValue(kResourceMap, name);
}

// Lays out a CM_RESOURCE_LIST: a count, then per full descriptor a 16-byte header and 20 bytes for
// each partial. One full descriptor with two partials takes 4 + 16 + 40 = 60 bytes.
std::vector<u8> ResourceListBytes(const std::vector<std::vector<ResourceDescriptor>> &full_descriptors)
{
    std::vector<u8> bytes;
    auto put = [&bytes](const void *data, size_t size) {
        bytes.insert(bytes.end(), (const u8 *)data, (const u8 *)data + size);
    };
    const u32 count = (u32)full_descriptors.size();
    put(&count, 4);
    for (const std::vector<ResourceDescriptor> &full : full_descriptors) {
        const u32 interface_type = 5, bus = 0, partials = (u32)full.size(); // PCI bus
        const u16 version = 1, revision = 1;
        put(&interface_type, 4);
        put(&bus, 4);
        put(&version, 2);
        put(&revision, 2);
        put(&partials, 4);
        for (const ResourceDescriptor &partial : full) {
            // Bytes not set below, such as the flags at offset 2, stay zero.
            u8 descriptor[20] = {};
            descriptor[0] = partial.type;
            descriptor[1] = 1; // device exclusive
            // Type 2 is an interrupt. Its eight-byte affinity, as on 64-bit Windows, starts at
            // offset 12 and ends the 20 bytes exactly; the other types put a start address at
            // offset 4.
            if (partial.type == 2) {
                memcpy(descriptor + 4, &partial.level, 4);
                memcpy(descriptor + 8, &partial.vector, 4);
                memcpy(descriptor + 12, &partial.affinity, 8);
            } else {
                memcpy(descriptor + 4, &partial.start, 8);
            }
            put(descriptor, sizeof(descriptor));
        }
    }
    return bytes;
}

// Builds one full descriptor: the BARs in use in index order, then the interrupt if there is one.
// A function with neither still gets a valid list with zero partials.
std::vector<u8> WindowsStandIn::ResourcesOf(SimFunction &function)
{
    std::vector<ResourceDescriptor> partials;
    for (int index = 0; index < 6; index++) {
        const BarSpec &bar = function.bar(index);
        if (bar.kind == BarKind::None)
            continue;
        ResourceDescriptor descriptor;
        // The resource types are 1 for a port range and 3 for memory.
        descriptor.type = bar.kind == BarKind::Io ? 1 : 3;
        descriptor.start = function.BarAddress(index);
        partials.push_back(descriptor);
    }
    const u32 line = function.ConfigRead(0x3C, 1);
    if (line != 0 && line != 0xFF) {
        ResourceDescriptor interrupt;
        interrupt.type = 2;
        interrupt.level = interrupt.vector = line;
        interrupt.affinity = 0xFF;
        partials.push_back(interrupt);
    }
    return ResourceListBytes({partials});
}

void WindowsStandIn::SeedRegistry()
{
    unsigned entry = 0;
    for (SimFunction *function : sim_.machine.Present()) {
        const std::string key = std::string(kEnumPci) + InstanceIdOf(*function);
        char ids[256];
        const u32 vendor = function->ConfigRead(0, 2), device = function->ConfigRead(2, 2);
        // The dword at offset 8 holds the revision in its low byte and the class above it:
        // 0x030000A1 gives class 0x030000, listed as CC_030000 and, shifted once more, as CC_0300.
        const u32 class_code = function->ConfigRead(8, 4) >> 8;
        // Each %c with 0 writes the null that ends one string of the list. The returned length
        // counts these nulls, so it has to be used for the copy; strlen would stop after the first
        // ID.
        const int length = snprintf(ids, sizeof(ids),
                                    "PCI\\VEN_%04X&DEV_%04X&REV_%02X%cPCI\\VEN_%04X&DEV_%04X%c"
                                    "PCI\\VEN_%04X&CC_%06X%cPCI\\CC_%06X%cPCI\\CC_%04X%c",
                                    vendor, device, function->ConfigRead(8, 1), 0, vendor, device, 0, vendor,
                                    class_code, 0, class_code, 0, class_code >> 8, 0);
        std::vector<u8> multi(ids, ids + length);
        // A REG_MULTI_SZ ends with one more null after the last string's own.
        multi.push_back(0);
        WriteRegistryValue(key, "CompatibleIDs", multi, 7 /* REG_MULTI_SZ */);
        const std::vector<u8> resources = ResourcesOf(*function);
        // A bound function has an allocated configuration under Control; an unbound one has only
        // the boot configuration under LogConf.
        if (!function->os_driver().empty())
            WriteRegistryValue(key + "\\Control", "AllocConfig", resources, 8 /* REG_RESOURCE_LIST */);
        else
            WriteRegistryValue(key + "\\LogConf", "BootConfig", resources, 8);
        seeded_keys_.push_back(key);
        char name[64];
        // The number counts the present functions, so the first is NTPNP_PCI0000 and the second
        // NTPNP_PCI0001.
        snprintf(name, sizeof(name), "\\Device\\NTPNP_PCI%04u", entry++);
        // Raw and translated values get the same bytes: the simulated bus and system addresses do
        // not differ.
        WriteRegistryValue(kResourceMap, std::string(name) + ".Raw", resources, 8);
        WriteRegistryValue(kResourceMap, std::string(name) + ".Translated", resources, 8);
        seeded_map_values_.push_back(std::string(name) + ".Raw");
        seeded_map_values_.push_back(std::string(name) + ".Translated");
        if (!function->os_driver().empty())
            lan_.Attach(*function, function->os_driver());
    }
}

// The device manager's list: one list at a time, its elements the listed
// functions in order.
constexpr zel::winnt::Handle kDeviceList = 0x30;

zel::winnt::Handle WindowsStandIn::OpenPciList()
{
    return device_list_fails ? zel::winnt::kClosedHandle : kDeviceList;
}

// InstanceId and LocationInformation call this first, which keeps their indexing of listed in
// range. The first false index also ends an enumeration.
bool WindowsStandIn::HasElement(zel::winnt::Handle list, u32 index)
{
    return list == kDeviceList && index < listed.size();
}

namespace {

// The size includes the terminating null, so a five-character text needs six bytes. A buffer too
// small is left untouched, never cut short.
bool CopyText(const std::string &text, char *buffer, u32 size)
{
    if (text.size() + 1 > size)
        return false;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

bool WindowsStandIn::InstanceId(zel::winnt::Handle list, u32 index, char *buffer, u32 size)
{
    return HasElement(list, index) && listed[index].id_readable && CopyText(listed[index].instance_id, buffer, size);
}

bool WindowsStandIn::LocationInformation(zel::winnt::Handle list, u32 index, char *buffer, u32 size)
{
    return HasElement(list, index) && listed[index].location_readable &&
           CopyText(listed[index].location, buffer, size);
}

void WindowsStandIn::DestroyList(zel::winnt::Handle) {}

// Copies the service state into the simulated kernel. Call it after each change of
// service_running, with mutex_ held, or the module and its node disagree with the service.
void WindowsStandIn::SyncDriverLoad()
{
    sim_.kernel.module_loaded = service_running;
    sim_.kernel.node_exists = service_running;
}

zel::winnt::Handle WindowsStandIn::Open(const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!path || strcmp(path, kDevice) != 0 || !service_running)
        return zel::winnt::kClosedHandle;
    // A countdown that only otherwise valid opens use up: set to 2, the next two fail and the
    // third succeeds.
    if (failing_opens > 0) {
        failing_opens--;
        return zel::winnt::kClosedHandle;
    }
    // The value moves on with each open, so a closed handle is not given to the next caller.
    const zel::winnt::Handle handle = next_handle_;
    next_handle_ += 4;
    open_devices_[handle] = 1;
    device_opens++;
    // Paired with DropClient in Close; the driver's client count follows the open handles.
    sim_.driver.AddClient();
    return handle;
}

bool WindowsStandIn::Control(zel::winnt::Handle device, u32 code, void *record, u32 length)
{
    {
        // The lock covers only the handle lookup. It is released before the driver runs, so a
        // control call does not hold up the other methods.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!open_devices_.count(device))
            return false;
    }
    return sim_.driver.Control(code, record, length) == 0;
}

bool WindowsStandIn::Close(zel::winnt::Handle device)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unknown or already closed handle erases nothing and returns before DropClient, so a
    // double close cannot lower the client count twice.
    if (!open_devices_.erase(device))
        return false;
    sim_.driver.DropClient();
    return true;
}

zel::winnt::Handle WindowsStandIn::OpenManager(u32 access)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Calls are recorded before any check, here and in the other service methods, so refused ones
    // show up too.
    service_calls.push_back("open manager");
    manager_access.push_back(access);
    if (!administrator) {
        last_error_ = kErrorAccessDenied;
        return 0;
    }
    return kManager;
}

zel::winnt::Handle WindowsStandIn::CreateKernelService(zel::winnt::Handle manager, const char *name, const char *,
                                                       const char *driver_path, u32 access)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back(std::string("create ") + (name ? name : ""));
    service_access.push_back(access);
    if (manager != kManager || create_fails) {
        last_error_ = kErrorAccessDenied;
        return 0;
    }
    if (service_exists) {
        last_error_ = kErrorServiceExists;
        return 0;
    }
    // Creating only stores the path. Whether the driver file exists is first checked at the start.
    service_exists = true;
    service_path = driver_path ? driver_path : "";
    return kService;
}

// The name is recorded but not compared: there is one service, and any name opens it.
zel::winnt::Handle WindowsStandIn::OpenKernelService(zel::winnt::Handle manager, const char *name, u32 access)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back(std::string("open ") + (name ? name : ""));
    service_access.push_back(access);
    if (manager != kManager || !service_exists) {
        last_error_ = kErrorServiceDoesNotExist;
        return 0;
    }
    return kService;
}

bool WindowsStandIn::StartKernelService(zel::winnt::Handle service)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back("start");
    if (service != kService || !service_exists) {
        last_error_ = kErrorServiceDoesNotExist;
        return false;
    }
    if (service_running) {
        last_error_ = kErrorServiceAlreadyRunning;
        return false;
    }
    // The path must match a key of driver_files exactly as it was given at creation.
    if (start_fails || !driver_files.count(service_path)) {
        last_error_ = kErrorDriverBlocked;
        return false;
    }
    service_running = true;
    SyncDriverLoad();
    return true;
}

bool WindowsStandIn::StopKernelService(zel::winnt::Handle service)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back("stop");
    if (service != kService || !service_running) {
        last_error_ = kErrorServiceNotActive;
        return false;
    }
    service_running = false;
    SyncDriverLoad();
    return true;
}

bool WindowsStandIn::DeleteKernelService(zel::winnt::Handle service)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back("delete");
    if (service != kService || !service_exists) {
        last_error_ = kErrorServiceDoesNotExist;
        return false;
    }
    // Deleting does not stop the driver. service_running stays as it was, so a running driver can
    // still be opened, and StopKernelService still works on it.
    service_exists = false;
    service_path.clear();
    return true;
}

void WindowsStandIn::CloseServiceHandle(zel::winnt::Handle handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    service_calls.push_back(handle == kManager ? "close manager" : "close service");
}

u32 WindowsStandIn::VersionResourceSize(const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Zero means no version resource. The text is not parsed here, so a malformed version still
    // has a size and fails only in ReadVersionResource.
    return path && driver_files.count(path) ? (u32)sizeof(VersionBlock) : 0;
}

bool WindowsStandIn::ReadVersionResource(const char *path, void *block, u32 size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = path ? driver_files.find(path) : driver_files.end();
    VersionBlock version;
    if (it == driver_files.end() || size < sizeof(version) || !ParseVersion(it->second, &version))
        return false;
    memcpy(block, &version, sizeof(version));
    return true;
}

bool WindowsStandIn::FixedFileVersion(const void *block, u32 *most, u32 *least)
{
    VersionBlock version;
    // Copied rather than cast, since the caller's block may not be aligned. It must hold the eight
    // bytes ReadVersionResource wrote; no size is passed to check.
    memcpy(&version, block, sizeof(version));
    *most = version.most;
    *least = version.least;
    return true;
}

bool WindowsStandIn::Version(u32 *major, u32 *minor, u32 *platform, u32 *error)
{
    if (!os_version_readable) {
        *error = 87;
        return false;
    }
    *major = os_major;
    *minor = os_minor;
    *platform = os_platform;
    return true;
}

bool WindowsStandIn::RegistryDword(const char *key, const char *name, u32 *value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = registry.find(std::string(key ? key : "") + "\\" + (name ? name : ""));
    if (it == registry.end())
        return false;
    *value = it->second;
    return true;
}

// Answers in the 32-byte entries of GetLogicalProcessorInformation, one per core and one for the
// package. Cores {2, 2} give masks 0x3, 0xC and 0xF, 96 bytes in all.
bool WindowsStandIn::ProcessorInformation(void *buffer, u32 *length, u32 *error)
{
    constexpr u32 kEntryBytes = 32;
    std::vector<u8> entries;
    u64 all = 0;
    // Runs on across the cores, so no two share a bit. The thread counts may total at most 64, the
    // width of the mask.
    u32 next = 0;
    auto add = [&entries](u64 mask, u32 relationship) {
        u8 entry[kEntryBytes] = {};
        memcpy(entry, &mask, 8);
        memcpy(entry + 8, &relationship, 4);
        entries.insert(entries.end(), entry, entry + kEntryBytes);
    };
    for (u32 threads : cores) {
        u64 mask = 0;
        for (u32 t = 0; t < threads; t++)
            mask |= 1ull << next++;
        all |= mask;
        add(mask, 0); // a processor core
    }
    add(all, 3); // the package
    if (processor_information_fails) {
        *error = 5;
        return false;
    }
    // Supports the usual two calls: the first, with no buffer or a short one, gets error 122 and
    // the size needed, the second gets the data.
    if (!buffer || *length < entries.size()) {
        *length = (u32)entries.size();
        *error = 122;
        return false;
    }
    memcpy(buffer, entries.data(), entries.size());
    *length = (u32)entries.size();
    *error = 0;
    return true;
}

bool WindowsStandIn::Reboot()
{
    reboots++;
    return true;
}

u32 WindowsStandIn::AcpiTable(u32 signature, void *buffer, u32 size)
{
    // The signature's low byte is its first character: 0x4746434D reads "MCFG".
    char name[5] = {(char)signature, (char)(signature >> 8), (char)(signature >> 16), (char)(signature >> 24), 0};
    std::string table;
    // An override wins even when mcfg_present is false.
    if (strcmp(name, "MCFG") == 0 && !mcfg_override.empty())
        table.assign(mcfg_override.begin(), mcfg_override.end());
    else if (strcmp(name, "MCFG") == 0 && !mcfg_present)
        return 0;
    else if (!sim_.firmware.File(std::string("acpi/tables/") + name, &table))
        return 0;
    // Without a buffer the answer is the size needed. A buffer too small gets 0 and no partial
    // table.
    if (!buffer)
        return (u32)table.size();
    if (size < table.size())
        return 0;
    memcpy(buffer, table.data(), table.size());
    return (u32)table.size();
}

u64 WindowsStandIn::Counter()
{
    u64 now = 0;
    sim_.clock.Now(&now);
    // Turns nanoseconds into ticks. kFrequency must not exceed one billion, or the divisor becomes
    // zero, and the ticks are exact only if it divides one billion evenly.
    return now / (1000000000ull / kFrequency);
}

void WindowsStandIn::Wait(u64 microseconds)
{
    // The clock counts nanoseconds and is the one Counter reads, so a wait of 5 microseconds moves
    // it on by 5000.
    sim_.clock.Advance(microseconds * 1000);
}

WindowsStandIn *InstallWindows(std::string *error)
{
    // Has to come first: it also uninstalls the former simulation, and after the selection below
    // it would remove the new one.
    UninstallWindows();
    std::string reason;
    Simulation *simulation = nullptr;
    const char *selection = getenv("ZKT_SIMULATION");
    if (selection && *selection)
        simulation = InstallSelection(selection, &reason);
    else
        simulation = &Install();
    if (!simulation) {
        if (error)
            *error = reason;
        return nullptr;
    }
    WindowsStandIn *standin = InstallWindowsOver(*simulation);
    // The installed kernel driver's file version, for runs of a program.
    const char *version = getenv("ZKT_SIM_DRIVER_VERSION");
    // Replaces the version the constructor set, so it can only follow the installation.
    if (version && *version)
        standin->driver_files[standin->DriverFile()] = version;
    return standin;
}

WindowsStandIn *InstallWindowsOver(Simulation &simulation)
{
    g_standin = std::make_unique<WindowsStandIn>(simulation);
    g_standin->SeedRegistry();
    zel::winnt::SetDriverPort(g_standin.get());
    zel::winnt::SetDeviceManager(g_standin.get());
    zel::winnt::SetServiceManager(g_standin.get());
    zel::winnt::SetIdentity(g_standin.get());
    zel::winnt::SetFirmwareTables(g_standin.get());
    zel::winnt::SetClock(g_standin.get());
    zel::winnt::SetLanClassDevices(&g_standin->lan());
    zel::winnt::SetNetworkDevices(&g_standin->lan());
    zel::winnt::SetWmiMethods(&g_standin->lan());
    return g_standin.get();
}

WindowsStandIn *CurrentWindows()
{
    return g_standin.get();
}

void UninstallWindows()
{
    if (!g_standin)
        return;
    zel::winnt::SetWmiMethods(nullptr);
    zel::winnt::SetNetworkDevices(nullptr);
    zel::winnt::SetLanClassDevices(nullptr);
    zel::winnt::SetClock(nullptr);
    zel::winnt::SetFirmwareTables(nullptr);
    zel::winnt::SetIdentity(nullptr);
    zel::winnt::SetServiceManager(nullptr);
    zel::winnt::SetDeviceManager(nullptr);
    zel::winnt::SetDriverPort(nullptr);
    g_standin.reset();
    Uninstall();
}

} // namespace zkt::sim
