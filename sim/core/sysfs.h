// The simulated kernel device file system behind the OS layer's sysfs seam:
// the PCI device directory of the machine's present functions with their
// configuration files (read and written through the bus, so masks and
// write-one-to-clear bits apply), enable files, identity files and driver
// links, and the slot directory of the ports with a slot. Tests can hide a
// path to see how the OS layer copes without it.
#ifndef ZKT_SIM_SYSFS_H
#define ZKT_SIM_SYSFS_H

#include <mutex>
#include <set>
#include <string>

#include "os_platform.h"
#include "sim/core/machine.h"

namespace zkt::sim {

// A read-only text file of the simulated tree (sizes are reported as sysfs
// does for its attributes: a page).
class SysfsTextFile final : public zel::os::SysfsFile {
public:
    explicit SysfsTextFile(std::string text) : text_(std::move(text)) {}
    bool Size(u64 *size) override;
    long ReadAt(u64 offset, void *buffer, size_t length) override;
    long WriteAt(u64 offset, const void *data, size_t length) override;

private:
    std::string text_;
};

class SimulatedSysfs final : public zel::os::Sysfs {
public:
    explicit SimulatedSysfs(Machine &machine) : machine_(machine) {}

    bool List(const std::string &path, std::vector<std::string> *names) override;
    std::unique_ptr<zel::os::SysfsFile> Open(const std::string &path, bool write) override;
    bool Accessible(const std::string &path, bool write) override;

    // A hidden path (file or directory) cannot be listed, opened or accessed.
    void Hide(const std::string &path);
    void ClearHidden();
    // Counts of file opens, for tests that check how often the tree is read.
    u64 open_count() const { return opens_; }

private:
    enum class Node { None, Directory, Config, Enable, Text, SlotAddress };
    struct Resolved {
        Node node = Node::None;
        SimFunction *function = nullptr;
        std::string text; // a text file's content
        bool writable = false;
    };
    Resolved Resolve(const std::string &path);
    bool Hidden(const std::string &path);

    Machine &machine_;
    std::mutex mutex_;
    std::set<std::string> hidden_;
    u64 opens_ = 0;
};

} // namespace zkt::sim

#endif
