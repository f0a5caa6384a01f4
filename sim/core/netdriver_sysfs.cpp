// The simulated host's device file system with the network drivers' and the
// firmware's parts on top of the PCI device tree.
#include "sim/core/netdriver_sysfs.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

namespace zkt::sim {

namespace {

std::vector<std::string> Split(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string> &parts, size_t from)
{
    std::string path;
    for (size_t i = from; i < parts.size(); i++)
        path += (path.empty() ? "" : "/") + parts[i];
    return path;
}

// A driver's bind or unbind file: a device address written to it.
class DriverFile final : public zel::os::SysfsFile {
public:
    DriverFile(NetDriverHost &drivers, std::string driver, bool bind)
        : drivers_(drivers), driver_(std::move(driver)), bind_(bind)
    {
    }
    bool Size(u64 *size) override
    {
        *size = 4096;
        return true;
    }
    long ReadAt(u64, void *, size_t) override
    {
        errno = EACCES;
        return -1;
    }
    long WriteAt(u64, const void *data, size_t length) override
    {
        std::string address((const char *)data, length);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\0'))
            address.pop_back();
        const int error = bind_ ? drivers_.Bind(driver_, address) : drivers_.Unbind(driver_, address);
        if (error) {
            errno = error;
            return -1;
        }
        return (long)length;
    }

private:
    NetDriverHost &drivers_;
    std::string driver_;
    bool bind_;
};

} // namespace

void HostSysfs::Hide(const std::string &path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hidden_.insert(path);
    }
    devices_.Hide(path);
}

void HostSysfs::ClearHidden()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hidden_.clear();
    }
    devices_.ClearHidden();
}

bool HostSysfs::Hidden(const std::string &path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string &hidden : hidden_) {
        if (path == hidden || (path.size() > hidden.size() && path.compare(0, hidden.size(), hidden) == 0 &&
                               path[hidden.size()] == '/'))
            return true;
    }
    return false;
}

HostSysfs::Resolved HostSysfs::Resolve(const std::string &path)
{
    Resolved resolved;
    const std::vector<std::string> parts = Split(path);
    if (Hidden(Join(parts, 0))) {
        resolved.node = Node::None;
        return resolved;
    }
    auto directory = [&](std::vector<std::string> entries) {
        resolved.node = Node::Directory;
        resolved.entries = std::move(entries);
        return resolved;
    };
    auto text = [&](std::string content) {
        resolved.node = Node::Text;
        resolved.text = std::move(content);
        return resolved;
    };
    resolved.node = Node::None;
    const size_t n = parts.size();
    // The PCI driver directories.
    auto known_driver = [&](const std::string &name) { return drivers_.Driver(name) != nullptr; };
    auto bound_addresses = [&](const std::string &name) {
        std::vector<std::string> addresses;
        for (SimFunction *function : drivers_.BoundTo(name))
            addresses.push_back(function->address().ToString());
        return addresses;
    };
    auto driver_directory = [&](const std::string &name, size_t at) -> Resolved {
        // parts[at] is the first part below the driver's directory.
        if (n == at) {
            std::vector<std::string> entries = {"bind", "unbind", "new_id", "remove_id", "uevent", "module"};
            for (const std::string &address : bound_addresses(name))
                entries.push_back(address);
            return directory(entries);
        }
        const std::string &entry = parts[at];
        if (n == at + 1 && (entry == "bind" || entry == "unbind")) {
            resolved.node = entry == "bind" ? Node::BindFile : Node::UnbindFile;
            resolved.driver = name;
            return resolved;
        }
        if (n == at + 1 && (entry == "new_id" || entry == "remove_id" || entry == "uevent"))
            return text("");
        const std::vector<std::string> bound = bound_addresses(name);
        if (std::find(bound.begin(), bound.end(), entry) == bound.end())
            return resolved;
        PciAddress address;
        PciAddress::Parse(entry, &address);
        const std::string interface_name = drivers_.InterfaceOf(address);
        if (n == at + 1) {
            std::vector<std::string> entries;
            devices_.List("bus/pci/devices/" + entry, &entries);
            entries.push_back("net");
            return directory(entries);
        }
        if (parts[at + 1] == "net") {
            if (n == at + 2)
                return directory({interface_name});
            if (parts[at + 2] == interface_name && n == at + 3)
                return directory({"operstate"});
            return resolved;
        }
        resolved.node = Node::Other;
        resolved.text = "bus/pci/devices/" + entry + "/" + Join(parts, at + 1);
        return resolved;
    };

    if (n == 0) {
        std::vector<std::string> entries;
        devices_.List("", &entries);
        for (const char *extra : {"class", "module", "firmware"})
            entries.push_back(extra);
        return directory(entries);
    }
    if (n >= 3 && parts[0] == "bus" && parts[1] == "pci" && parts[2] == "drivers") {
        if (n == 3)
            return directory(drivers_.DriverNames());
        return known_driver(parts[3]) ? driver_directory(parts[3], 4) : resolved;
    }
    if (parts[0] == "class") {
        if (n == 1)
            return directory({"net"});
        if (parts[1] != "net")
            return resolved;
        std::vector<std::string> interfaces = drivers_.Interfaces();
        interfaces.push_back("lo");
        if (n == 2)
            return directory(interfaces);
        if (std::find(interfaces.begin(), interfaces.end(), parts[2]) == interfaces.end())
            return resolved;
        if (n == 3)
            return directory({"operstate"});
        if (n == 4 && parts[3] == "operstate")
            return text(parts[2] == "lo" || drivers_.IsUp(parts[2]) ? "up\n" : "down\n");
        return resolved;
    }
    if (parts[0] == "module") {
        if (n == 1)
            return directory(drivers_.DriverNames());
        SimNetDriver *driver = drivers_.Driver(parts[1]);
        if (!driver)
            return resolved;
        if (n == 2) {
            std::vector<std::string> entries = {"drivers"};
            if (!driver->module_version.empty())
                entries.push_back("version");
            return directory(entries);
        }
        if (n == 3 && parts[2] == "version" && !driver->module_version.empty())
            return text(driver->module_version + "\n");
        if (parts[2] != "drivers")
            return resolved;
        if (n == 3)
            return directory({"pci:" + driver->name});
        return parts[3] == "pci:" + driver->name ? driver_directory(driver->name, 4) : resolved;
    }
    if (parts[0] == "firmware") {
        const std::string name = Join(parts, 1);
        std::string content;
        if (firmware_.File(name, &content))
            return text(content);
        std::vector<std::string> entries;
        if (firmware_.ListFiles(name, &entries))
            return directory(entries);
        return resolved;
    }
    resolved.node = Node::Other;
    resolved.text = path;
    return resolved;
}

bool HostSysfs::List(const std::string &path, std::vector<std::string> *names)
{
    const Resolved resolved = Resolve(path);
    if (resolved.node == Node::Other)
        return devices_.List(resolved.text, names);
    if (resolved.node != Node::Directory)
        return false;
    names->clear();
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += "/";
    for (const std::string &entry : resolved.entries) {
        if (!entry.empty() && !Hidden(prefix + entry))
            names->push_back(entry);
    }
    return true;
}

std::unique_ptr<zel::os::SysfsFile> HostSysfs::Open(const std::string &path, bool write)
{
    const Resolved resolved = Resolve(path);
    switch (resolved.node) {
    case Node::Other:
        return devices_.Open(resolved.text, write);
    case Node::BindFile:
    case Node::UnbindFile:
        return std::make_unique<DriverFile>(drivers_, resolved.driver, resolved.node == Node::BindFile);
    case Node::Text:
        if (write)
            break;
        return std::make_unique<SysfsTextFile>(resolved.text);
    case Node::Directory:
    case Node::None:
        break;
    }
    errno = ENOENT;
    return nullptr;
}

bool HostSysfs::Accessible(const std::string &path, bool write)
{
    const Resolved resolved = Resolve(path);
    switch (resolved.node) {
    case Node::Other:
        return devices_.Accessible(resolved.text, write);
    case Node::BindFile:
    case Node::UnbindFile:
        return true;
    case Node::Text:
    case Node::Directory:
        return !write;
    case Node::None:
        break;
    }
    return false;
}

} // namespace zkt::sim
