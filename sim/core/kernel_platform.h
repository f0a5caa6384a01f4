// The simulated kernel behind the OS layer's kernel-platform seam: system
// identification, the kernel driver's module file, its loading and removal,
// "/proc/devices", the device node and the kernel log. Tests change its
// fields to build the situations the OS layer's start must handle.
#ifndef ZKT_SIM_KERNEL_PLATFORM_H
#define ZKT_SIM_KERNEL_PLATFORM_H

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "os_platform.h"

namespace zkt::sim {

class SimulatedKernel final : public zel::os::KernelPlatform {
public:
    SimulatedKernel();

    // zel::os::KernelPlatform
    bool Identify(zel::os::SystemIdentity *identity) override;
    unsigned RealUserId() override;
    bool FileExists(const std::string &path) override;
    bool LoadedModules(std::vector<std::string> *lines) override;
    int InsertModule(const std::string &path) override;
    int ProbeModule(const std::string &name) override;
    int DeleteModule(const std::string &name, unsigned flags) override;
    bool CharacterDevices(std::vector<std::string> *lines) override;
    int MakeCharacterNode(const std::string &path, unsigned major, unsigned minor, unsigned mode) override;
    int RemoveFile(const std::string &path) override;
    bool KernelLog(std::string *text) override;

    // The module file where the OS layer looks for it (for the current
    // release and node name); InstallModule puts it there.
    std::string ModuleFilePath() const;
    void InstallModule() { files.insert(ModuleFilePath()); }
    void UninstallModule() { files.erase(ModuleFilePath()); }
    // Loads the module as if another program had (no device node yet).
    void LoadModule();

    // The device node opens only while the module is loaded and the node
    // carries the driver's major number.
    bool DriverNodeUsable() const;

    // The state of the simulated kernel; tests set these directly.
    zel::os::SystemIdentity identity;
    unsigned user_id = 0;
    std::set<std::string> files;
    bool module_loaded = false;
    bool node_exists = false;
    unsigned node_major = 0;
    unsigned driver_major = 240;
    std::string kernel_log = "Linux version (simulated)\n";
    bool kernel_log_readable = true;
    bool proc_devices_readable = true;
    // Errors the next operations answer (0: none).
    int insert_error = 0;
    int probe_error = 0;
    int delete_error = 0;
    int mknod_error = 0;
    int unlink_error = 0;
    // Counters that tests read.
    int load_count = 0;
    int unload_count = 0;

    // The version the installed module file carries; a loaded module reports it.
    std::string module_version = "1.2.0.15";

    // Told when the module goes in (with its version) or out (the simulated
    // driver takes on the version, and drops its state).
    std::function<void(const std::string &version)> on_load;
    std::function<void()> on_unload;
    // How many processes use the driver (the driver's reference counter).
    std::function<unsigned()> references;

private:
    bool Load();
};

} // namespace zkt::sim

#endif
