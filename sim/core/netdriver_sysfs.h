// The simulated host's whole device file system: the PCI device and slot
// tree of SimulatedSysfs, and on top of it what the network drivers and the
// firmware show: the PCI driver directories with their bind and unbind files
// and the devices each driver has bound (with the interface below "net"),
// the net class of interfaces, the driver modules ("module/<name>" with the
// version and the bound devices) and the firmware's files ("firmware/...").
#ifndef ZKT_SIM_NETDRIVER_SYSFS_H
#define ZKT_SIM_NETDRIVER_SYSFS_H

#include <mutex>
#include <set>
#include <string>

#include "os_platform.h"
#include "sim/core/bios_memory.h"
#include "sim/core/netdriver_host.h"
#include "sim/core/sysfs.h"

namespace zkt::sim {

class HostSysfs final : public zel::os::Sysfs {
public:
    HostSysfs(SimulatedSysfs &devices, NetDriverHost &drivers, SimulatedFirmware &firmware)
        : devices_(devices), drivers_(drivers), firmware_(firmware)
    {
    }

    bool List(const std::string &path, std::vector<std::string> *names) override;
    std::unique_ptr<zel::os::SysfsFile> Open(const std::string &path, bool write) override;
    bool Accessible(const std::string &path, bool write) override;

    // A hidden path (file or directory, and what lies below it) is gone.
    void Hide(const std::string &path);
    void ClearHidden();

private:
    enum class Node { Other, None, Directory, BindFile, UnbindFile, Text };
    struct Resolved {
        Node node = Node::Other; // Other: the device tree's path
        std::string driver;      // bind and unbind files
        std::string text;        // a text file's content
        std::vector<std::string> entries;
    };
    Resolved Resolve(const std::string &path);
    bool Hidden(const std::string &path);

    SimulatedSysfs &devices_;
    NetDriverHost &drivers_;
    SimulatedFirmware &firmware_;
    std::mutex mutex_;
    std::set<std::string> hidden_;
};

} // namespace zkt::sim

#endif
