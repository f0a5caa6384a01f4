// The Windows stand-in: the Windows layer's seams answered by the simulated
// host. The driver port hands each record in-process to the simulated kernel
// driver's Windows dialect; the service manager keeps one kernel-driver
// service whose start loads the driver (or fails, on demand) and counts the
// other processes that hold the device; the identity answers the version,
// processor, rights and registry settings tests set; the firmware tables are
// the simulated host's ACPI tables; time runs on the virtual clock.
#ifndef ZKT_SIM_WINDOWS_STANDIN_H
#define ZKT_SIM_WINDOWS_STANDIN_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/simulation.h"
#include "sim/windows/lan_driver_standin.h"
#include "winnt_host.h"

namespace zkt::sim {

// One partial descriptor of a resource list: I/O ports (1), interrupt (2)
// or memory (3); start for ports and memory, level, vector and affinity for
// an interrupt.
struct ResourceDescriptor {
    u8 type = 3;
    u64 start = 0;
    u32 level = 0;
    u32 vector = 0;
    u64 affinity = 0;
};
// A resource list in the registry's layout (count of full descriptors, each
// with its partial descriptors).
std::vector<u8> ResourceListBytes(const std::vector<std::vector<ResourceDescriptor>> &full_descriptors);

// A PCI function in the device manager's list.
struct ListedDevice {
    std::string instance_id; // "PCI\\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr\\..."
    std::string location;    // "PCI bus b, device d, function f"
    bool id_readable = true;
    bool location_readable = true;
};

// The registry of the private prefix below HKEY_LOCAL_MACHINE, written for
// real (REG_BINARY data unless a type is given); false when it cannot be.
bool WriteRegistryValue(const std::string &key, const std::string &name, const std::vector<u8> &data,
                        u32 type = 3);
void DeleteRegistryTree(const std::string &key);
void DeleteRegistryValue(const std::string &key, const std::string &name);

class WindowsStandIn final : public zel::winnt::DriverPort,
                             public zel::winnt::DeviceManager,
                             public zel::winnt::ServiceManager,
                             public zel::winnt::SystemIdentity,
                             public zel::winnt::FirmwareTables,
                             public zel::winnt::Clock {
public:
    explicit WindowsStandIn(Simulation &simulation);
    ~WindowsStandIn() override;
    WindowsStandIn(const WindowsStandIn &) = delete;
    WindowsStandIn &operator=(const WindowsStandIn &) = delete;

    // DriverPort
    zel::winnt::Handle Open(const char *path) override;
    bool Control(zel::winnt::Handle device, u32 code, void *record, u32 length) override;
    bool Close(zel::winnt::Handle device) override;

    // DeviceManager
    zel::winnt::Handle OpenPciList() override;
    bool HasElement(zel::winnt::Handle list, u32 index) override;
    bool InstanceId(zel::winnt::Handle list, u32 index, char *buffer, u32 size) override;
    bool LocationInformation(zel::winnt::Handle list, u32 index, char *buffer, u32 size) override;
    void DestroyList(zel::winnt::Handle list) override;

    // The registry's view of the simulated machine: for each present
    // function its Enum\PCI key (compatible IDs with the class code, the
    // allocated configuration when an OS driver is bound to it, else the boot
    // configuration) and its entry in the PnP resource map. Written when the
    // stand-in is installed and removed with it.
    static constexpr const char *kEnumPci = "System\\CurrentControlSet\\Enum\\PCI\\";
    static constexpr const char *kResourceMap = "Hardware\\Resourcemap\\PnP Manager\\PnpManager";
    void SeedRegistry();
    // A key or resource-map value a test wrote, removed with the seeded ones.
    void Seeded(const std::string &key) { seeded_keys_.push_back(key); }
    void SeededMapValue(const std::string &name) { seeded_map_values_.push_back(name); }
    // The LAN driver of every function with a bound OS driver (attached when
    // the registry is seeded; a test attaches more).
    LanDriverStandIn &lan() { return lan_; }
    // The instance ID (without "PCI\\") the stand-in gives a function.
    static std::string InstanceIdOf(SimFunction &function) { return SimulatedDriver::InstanceId(function); }
    // The function's BARs and interrupt as one full descriptor.
    static std::vector<u8> ResourcesOf(SimFunction &function);

    // ServiceManager
    zel::winnt::Handle OpenManager(u32 access) override;
    zel::winnt::Handle CreateKernelService(zel::winnt::Handle manager, const char *name, const char *display_name,
                                           const char *driver_path, u32 access) override;
    zel::winnt::Handle OpenKernelService(zel::winnt::Handle manager, const char *name, u32 access) override;
    bool StartKernelService(zel::winnt::Handle service) override;
    bool StopKernelService(zel::winnt::Handle service) override;
    bool DeleteKernelService(zel::winnt::Handle service) override;
    void CloseServiceHandle(zel::winnt::Handle handle) override;
    u32 LastError() override { return last_error_; }
    u32 VersionResourceSize(const char *path) override;
    bool ReadVersionResource(const char *path, void *block, u32 size) override;
    bool FixedFileVersion(const void *block, u32 *most, u32 *least) override;

    // SystemIdentity
    bool Version(u32 *major, u32 *minor, u32 *platform, u32 *error) override;
    u16 ProcessorArchitecture() override { return architecture; }
    bool IsAdministrator() override { return administrator; }
    zel::winnt::AdminGroup AdministratorsGroup() override { return admin_group; }
    std::string SystemDirectory() override { return system_directory; }
    u64 ProcessId() override { return process_id; }
    bool RegistryDword(const char *key, const char *name, u32 *value) override;
    bool ProcessorInformation(void *buffer, u32 *length, u32 *error) override;
    u64 PhysicalMemoryBytes() override { return physical_memory; }
    bool Reboot() override;
    // Another process opens the driver's device (as a second agent would).
    void AddOtherClient() { sim_.driver.AddClient(); }

    // FirmwareTables
    u32 AcpiTable(u32 signature, void *buffer, u32 size) override;

    // Clock
    u64 Counter() override;
    u64 Frequency() override { return kFrequency; }
    void Wait(u64 microseconds) override;

    // The counter runs at 10 MHz of virtual time.
    static constexpr u64 kFrequency = 10000000;
    // The driver file of the 64-bit build on x64, below the system folder.
    std::string DriverFile() const { return system_directory + "\\Drivers\\ovksw64e.sys"; }

    // State that tests set.
    std::vector<ListedDevice> listed;  // the device manager's list, in order
    bool device_list_fails = false;    // no list is made
    bool os_version_readable = true;
    u32 os_major = 10, os_minor = 0, os_platform = 2;
    u16 architecture = 9; // x64
    bool administrator = true;
    zel::winnt::AdminGroup admin_group = zel::winnt::AdminGroup::EnabledMember;
    std::string system_directory = "C:\\Windows\\system32";
    u64 process_id = 4242;
    // Processor cores of one group, with the logical processors of each;
    // the package entry that spans them all is listed too.
    std::vector<u32> cores = {2, 2, 2, 2};
    bool processor_information_fails = false;
    u64 physical_memory = 16ull << 30;
    // Driver files and their file versions ("1.4.0.11"); a file missing here
    // has no version resource.
    std::map<std::string, std::string> driver_files;
    bool service_exists = false;
    bool service_running = false;
    std::string service_path;          // the driver file the service was created with
    bool start_fails = false;          // the driver does not start (error 1275)
    bool create_fails = false;         // the service cannot be created (access denied)
    unsigned failing_opens = 0;        // the next opens of the device that fail
    std::map<std::string, u32> registry; // "key\\name" -> value
    bool mcfg_present = true;
    std::vector<u8> mcfg_override;     // a table in place of the host's, when not empty

    // What tests read.
    std::vector<std::string> service_calls; // "open manager", "create", "start", ...
    std::vector<u32> manager_access, service_access;
    unsigned reboots = 0;
    unsigned device_opens = 0;

private:
    Simulation &sim_;
    LanDriverStandIn lan_;
    std::recursive_mutex mutex_;
    std::map<zel::winnt::Handle, int> open_devices_;
    zel::winnt::Handle next_handle_ = 0x100;
    u32 last_error_ = 0;
    std::vector<std::string> seeded_keys_;
    std::vector<std::string> seeded_map_values_;
    void SyncDriverLoad();
};

// Installs the simulated host (the built-in machine, or the topology file
// ZKT_SIMULATION names) with the Windows stand-in behind the layer's seams;
// null when the machine cannot be built. UninstallWindows restores the real
// system.
WindowsStandIn *InstallWindows(std::string *error = nullptr);
// The stand-in over a simulation already installed (the placeholder host of
// the access layer's tests, for one); UninstallWindows removes both.
WindowsStandIn *InstallWindowsOver(Simulation &simulation);
WindowsStandIn *CurrentWindows();
void UninstallWindows();

} // namespace zkt::sim

#endif
