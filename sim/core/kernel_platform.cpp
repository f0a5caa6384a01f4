// The simulated kernel's module management.
#include "sim/core/kernel_platform.h"

#include <errno.h>
#include <fcntl.h>

#include "os_settings.h"

namespace zkt::sim {

// Plays a Linux kernel from plain member fields. Module loading, the device node and the /proc
// listings share a few flags, so each call sees what earlier calls left behind. The operations
// that return an integer give an errno value, or 0 for success, and a preset error field is
// returned before any state changes. The constructor fills in the identity before it installs the
// module file, because the file's path is derived from that identity.
SimulatedKernel::SimulatedKernel()
{
    identity.release = "6.1.0-zkt-sim";
    identity.node = "zkt-sim";
    identity.machine = "x86_64";
    InstallModule();
}

bool SimulatedKernel::Identify(zel::os::SystemIdentity *out)
{
    *out = identity;
    return true;
}

unsigned SimulatedKernel::RealUserId()
{
    return user_id;
}

bool SimulatedKernel::FileExists(const std::string &path)
{
    return files.count(path) != 0;
}

std::string SimulatedKernel::ModuleFilePath() const
{
    return zel::os::DriverModuleFilePath(identity);
}

bool SimulatedKernel::LoadedModules(std::vector<std::string> *lines)
{
    lines->clear();
    lines->push_back("ext4 1003520 1 - Live 0x0000000000000000");
    lines->push_back("crc16 16384 1 ext4, Live 0x0000000000000000");
    if (module_loaded)
        lines->push_back(zel::os::Settings().driver_module_name + " 65536 " +
                         std::to_string(references ? references() : 0) + " - Live 0x0000000000000000");
    return true;
}

// InsertModule, ProbeModule and LoadModule all load through here. False means the module was
// already in, and then neither the counter nor on_load is touched again.
bool SimulatedKernel::Load()
{
    if (module_loaded)
        return false;
    module_loaded = true;
    load_count++;
    if (on_load)
        on_load(module_version);
    return true;
}

void SimulatedKernel::LoadModule()
{
    Load();
}

int SimulatedKernel::InsertModule(const std::string &path)
{
    if (insert_error)
        return insert_error;
    if (!FileExists(path))
        return ENOENT;
    return Load() ? 0 : EEXIST;
}

int SimulatedKernel::ProbeModule(const std::string &name)
{
    if (probe_error)
        return probe_error;
    // Any installed file satisfies a probe, even one stored under another release's path, whereas
    // InsertModule needs the exact path it is given.
    if (name != zel::os::Settings().driver_module_name || files.empty())
        return ENOENT;
    // The result is dropped on purpose: probing a module that is already loaded succeeds, where
    // InsertModule answers EEXIST.
    Load();
    return 0;
}

int SimulatedKernel::DeleteModule(const std::string &name, unsigned flags)
{
    if (delete_error)
        return delete_error;
    if (!module_loaded || name != zel::os::Settings().driver_module_name)
        return ENOENT;
    // Without the forcing flag a module in use stays.
    if ((flags & O_TRUNC) == 0 && references && references() > 0)
        return EBUSY;
    // The flag drops before on_unload runs, so a callback that looks at the kernel finds the
    // module gone. The device node stays behind.
    module_loaded = false;
    unload_count++;
    if (on_unload)
        on_unload();
    return 0;
}

bool SimulatedKernel::CharacterDevices(std::vector<std::string> *lines)
{
    if (!proc_devices_readable)
        return false;
    lines->clear();
    lines->push_back("Character devices:");
    lines->push_back("  1 mem");
    lines->push_back("  4 tty");
    lines->push_back("  5 /dev/tty");
    if (module_loaded)
        lines->push_back(std::to_string(driver_major) + zel::os::Settings().driver_proc_devices_name);
    lines->push_back("");
    lines->push_back("Block devices:");
    lines->push_back("  8 sd");
    return true;
}

int SimulatedKernel::MakeCharacterNode(const std::string &path, unsigned major, unsigned /*minor*/,
                                       unsigned /*mode*/)
{
    if (mknod_error)
        return mknod_error;
    if (path != zel::os::Settings().driver_device)
        return EACCES;
    if (node_exists)
        return EEXIST;
    node_exists = true;
    node_major = major;
    return 0;
}

int SimulatedKernel::RemoveFile(const std::string &path)
{
    if (unlink_error)
        return unlink_error;
    if (path == zel::os::Settings().driver_device && node_exists) {
        node_exists = false;
        return 0;
    }
    return ENOENT;
}

bool SimulatedKernel::KernelLog(std::string *text)
{
    if (!kernel_log_readable)
        return false;
    *text = kernel_log;
    return true;
}

// A node keeps the major number it was made with. One made with 240 stops being usable when
// driver_major changes, until it is removed and made again.
bool SimulatedKernel::DriverNodeUsable() const
{
    return module_loaded && node_exists && node_major == driver_major;
}

} // namespace zkt::sim
