// The simulated device file system: path resolution, listings and the
// configuration, enable and text files.
#include "sim/core/sysfs.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <sstream>

namespace zkt::sim {

namespace {

// Empty pieces are dropped, so leading, trailing and doubled slashes make no difference:
// "/bus//pci/" gives {"bus", "pci"}, while "" and "/" give no parts at all, which Resolve() takes
// as the root.
std::vector<std::string> Split(const std::string &path)
{
    std::vector<std::string> parts;
    std::stringstream stream(path);
    for (std::string part; std::getline(stream, part, '/');) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// The format must take exactly one unsigned value and bring its own newline, since the result is a
// whole file's content.
std::string Hex(const char *format, u32 value)
{
    char text[32];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// Accesses of the configuration file: split into aligned pieces as the
// kernel makes them, so each register sees the width it would.
class ConfigFile final : public zel::os::SysfsFile {
public:
    // The file keeps the address, not the function, and looks the function up again at each
    // access, so one that goes or loses power after the open gives an error instead of a stale
    // pointer. The mutex is the one of the SimulatedSysfs that opened the file; that object must
    // outlive it.
    ConfigFile(Machine &machine, PciAddress address, std::mutex &mutex)
        : machine_(machine), address_(address), mutex_(mutex)
    {
    }
    bool Size(u64 *size) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimFunction *function = Function();
        if (!function)
            return false;
        *size = function->config_size();
        return true;
    }
    long ReadAt(u64 offset, void *buffer, size_t length) override
    {
        return Transfer(offset, (u8 *)buffer, length, false);
    }
    long WriteAt(u64 offset, const void *data, size_t length) override
    {
        // Casting the const away is sound because Transfer() only reads from the buffer when its
        // write flag is set.
        return Transfer(offset, (u8 *)const_cast<void *>(data), length, true);
    }

private:
    SimFunction *Function()
    {
        // A function without power counts as absent. The caller holds mutex_.
        SimFunction *function = machine_.Find(address_);
        return function && function->powered() ? function : nullptr;
    }
    // Returns the bytes moved: fewer than asked for at the end of the configuration space, 0 from
    // its end on, and -1 with ENODEV when the function is gone.
    long Transfer(u64 offset, u8 *bytes, size_t length, bool write)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimFunction *function = Function();
        if (!function) {
            errno = ENODEV;
            return -1;
        }
        const u64 size = function->config_size();
        if (offset >= size)
            return 0;
        // The check above keeps the subtraction from wrapping. With 256 bytes of space, 4 bytes
        // asked for at offset 254 become 2.
        const size_t count = (size_t)std::min<u64>(length, size - offset);
        size_t done = 0;
        while (done < count) {
            const u32 at = (u32)(offset + done);
            // Takes the widest piece that is both aligned and still wanted. Seven bytes from
            // offset 1 go as a byte at 1, a word at 2 and a dword at 4.
            unsigned width = 1;
            if (at % 4 == 0 && count - done >= 4)
                width = 4;
            else if (at % 2 == 0 && count - done >= 2)
                width = 2;
            if (write) {
                // Cleared first because a narrow piece fills only some of its bytes; on a
                // little-endian host these are the low ones, as configuration space orders them.
                u32 value = 0;
                memcpy(&value, bytes + done, width);
                function->ConfigWrite(at, width, value);
            } else {
                const u32 value = function->ConfigRead(at, width);
                memcpy(bytes + done, &value, width);
            }
            done += width;
        }
        return (long)done;
    }

    Machine &machine_;
    PciAddress address_;
    std::mutex &mutex_;
};

// The enable file: "1" enables the decoding of the function's BARs, "0"
// stops it; reading tells whether it is on.
class EnableFile final : public zel::os::SysfsFile {
public:
    EnableFile(Machine &machine, PciAddress address, std::mutex &mutex)
        : machine_(machine), address_(address), mutex_(mutex)
    {
    }
    bool Size(u64 *size) override
    {
        *size = 4096;
        return true;
    }
    long ReadAt(u64 offset, void *buffer, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimFunction *function = machine_.Find(address_);
        if (!function || !function->powered())
            return -1;
        // Bits 0 and 1 of the Command register switch I/O and memory decoding; either one set
        // reads as "1".
        const std::string text = (function->ConfigRead(0x04, 2) & 0x3) ? "1\n" : "0\n";
        if (offset >= text.size())
            return 0;
        const size_t count = std::min(length, text.size() - (size_t)offset);
        memcpy(buffer, text.data() + offset, count);
        return (long)count;
    }
    // The offset is ignored and only the first character counts, so "1\n" works like "1". The full
    // length is returned, so the caller sees no short write to continue.
    long WriteAt(u64 /*offset*/, const void *data, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimFunction *function = machine_.Find(address_);
        if (!function || !function->powered() || length == 0) {
            errno = EINVAL;
            return -1;
        }
        const char choice = *(const char *)data;
        if (choice != '0' && choice != '1') {
            errno = EINVAL;
            return -1;
        }
        // The register is read first so that its other bits survive. "0" clears the low three
        // bits, which are I/O decoding, memory decoding and bus mastering: 0x0107 is written back
        // as 0x0100.
        const u32 command = function->ConfigRead(0x04, 2);
        function->ConfigWrite(0x04, 2, choice == '1' ? command | function->DecodeEnableBits() : command & ~0x7u);
        return (long)length;
    }

private:
    Machine &machine_;
    PciAddress address_;
    std::mutex &mutex_;
};

} // namespace

bool SysfsTextFile::Size(u64 *size)
{
    *size = 4096;
    return true;
}

long SysfsTextFile::ReadAt(u64 offset, void *buffer, size_t length)
{
    if (offset >= text_.size())
        return 0;
    const size_t count = std::min(length, text_.size() - (size_t)offset);
    memcpy(buffer, text_.data() + offset, count);
    return (long)count;
}

// Open() already refuses to open these files for writing, so this answers a write through a file
// opened for reading.
long SysfsTextFile::WriteAt(u64, const void *, size_t)
{
    errno = EACCES;
    return -1;
}

// Paths are compared as text: give the path as callers spell it and without a trailing slash, or
// nothing below it matches. Files that are already open keep working, as only List(), Open() and
// Accessible() look at the hidden set.
void SimulatedSysfs::Hide(const std::string &path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hidden_.insert(path);
}

void SimulatedSysfs::ClearHidden()
{
    std::lock_guard<std::mutex> lock(mutex_);
    hidden_.clear();
}

// The caller holds mutex_.
bool SimulatedSysfs::Hidden(const std::string &path)
{
    // A hidden directory hides what lies below it.
    for (const std::string &hidden : hidden_) {
        // The character after the prefix must be a slash, so hiding slot directory "1" leaves "10"
        // visible.
        if (path == hidden || (path.size() > hidden.size() && path.compare(0, hidden.size(), hidden) == 0 &&
                               path[hidden.size()] == '/'))
            return true;
    }
    return false;
}

// Turns a path into a node, with the function and the text where it has them. Whatever is not
// recognised stays Node::None, the default, so each early return means "no such path". The caller
// holds mutex_, which is not recursive, so nothing here may take it again.
SimulatedSysfs::Resolved SimulatedSysfs::Resolve(const std::string &path)
{
    Resolved resolved;
    if (Hidden(path))
        return resolved;
    const std::vector<std::string> parts = Split(path);
    // Covers the root, "bus" and "bus/pci"; the parts that are there must match, the others are
    // not looked at.
    if (parts.size() <= 2) {
        if ((parts.size() < 1 || parts[0] == "bus") && (parts.size() < 2 || parts[1] == "pci"))
            resolved.node = Node::Directory;
        return resolved;
    }
    if (parts[0] != "bus" || parts[1] != "pci")
        return resolved;
    if (parts[2] == "devices") {
        if (parts.size() == 3) {
            resolved.node = Node::Directory;
            return resolved;
        }
        PciAddress address;
        // PciAddress::Parse() takes more than one spelling, as the segment may be left out.
        // Comparing with ToString() admits only the name that List() gives.
        if (!PciAddress::Parse(parts[3], &address) || parts[3] != address.ToString())
            return resolved;
        SimFunction *function = machine_.Find(address);
        if (!function || !function->powered())
            return resolved;
        resolved.function = function;
        if (parts.size() == 4) {
            resolved.node = Node::Directory;
            return resolved;
        }
        const std::string &name = parts[4];
        if (parts.size() > 5)
            return resolved;
        ConfigSpace &config = function->config();
        if (name == "config") {
            resolved.node = Node::Config;
            resolved.writable = true;
        } else if (name == "enable") {
            resolved.node = Node::Enable;
            resolved.writable = true;
        } else if (name == "driver") {
            // Without a bound OS driver the name does not exist; with one it lists as an empty
            // directory.
            if (!function->os_driver().empty())
                resolved.node = Node::Directory;
        } else {
            static const std::pair<const char *, std::pair<u32, unsigned>> fields[] = {
                {"vendor", {0x00, 2}},           {"device", {0x02, 2}},
                {"subsystem_vendor", {0x2C, 2}}, {"subsystem_device", {0x2E, 2}},
                {"revision", {0x08, 1}},
            };
            for (const auto &[field, place] : fields) {
                if (name == field) {
                    resolved.node = Node::Text;
                    resolved.text = Hex(place.second == 2 ? "0x%04x\n" : "0x%02x\n",
                                        config.Get(place.first, place.second));
                }
            }
            if (name == "class") {
                resolved.node = Node::Text;
                // The dword at 0x08 holds the revision in its low byte and the class code above
                // it, so 0x02000001 reads as "0x020000".
                resolved.text = Hex("0x%06x\n", config.Get(0x08, 4) >> 8);
            }
        }
        return resolved;
    }
    if (parts[2] == "slots") {
        if (parts.size() == 3) {
            resolved.node = Node::Directory;
            return resolved;
        }
        for (SimFunction *bridge : machine_.Present()) {
            const u8 slot = bridge->SlotCapability();
            // The Slot Capabilities register lies 0x14 into the PCI Express capability and keeps
            // the slot number in bits 31:19, so 0x00080000 is slot 1. If two ports carry the same
            // number, the first one present answers.
            if (!slot || std::to_string(bridge->config().Get(slot + 0x14, 4) >> 19) != parts[3])
                continue;
            if (parts.size() == 4) {
                resolved.node = Node::Directory;
            } else if (parts.size() == 5 && parts[4] == "address") {
                char text[32];
                // A slot names a device, so no function number follows: a port in segment 0 with
                // secondary bus 1 gives "0000:01:00".
                snprintf(text, sizeof(text), "%04x:%02x:00\n", bridge->address().segment, bridge->secondary_bus());
                resolved.node = Node::SlotAddress;
                resolved.text = text;
            }
            return resolved;
        }
    }
    return resolved;
}

// *names is left as it was when the path is no directory, and is replaced otherwise.
bool SimulatedSysfs::List(const std::string &path, std::vector<std::string> *names)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Resolved resolved = Resolve(path);
    if (resolved.node != Node::Directory)
        return false;
    names->clear();
    const std::vector<std::string> parts = Split(path);
    if (parts.size() < 2) {
        names->push_back(parts.empty() ? "bus" : "pci");
    } else if (parts.size() == 2) {
        *names = {"devices", "slots", "drivers"};
    } else if (parts[2] == "devices" && parts.size() == 3) {
        for (SimFunction *function : machine_.Present())
            names->push_back(function->address().ToString());
    } else if (parts[2] == "devices" && parts.size() == 4) {
        *names = {"config", "enable", "vendor", "device", "subsystem_vendor", "subsystem_device", "class",
                  "revision", "driver_override"};
        if (!resolved.function->os_driver().empty())
            names->push_back("driver");
    } else if (parts[2] == "slots" && parts.size() == 3) {
        for (SimFunction *bridge : machine_.Present()) {
            if (const u8 slot = bridge->SlotCapability())
                names->push_back(std::to_string(bridge->config().Get(slot + 0x14, 4) >> 19));
        }
    } else if (parts[2] == "slots" && parts.size() == 4) {
        *names = {"address"};
    }
    // Names that are hidden are not listed.
    std::string prefix = path;
    // The prefix keeps the caller's spelling because Hidden() compares text.
    if (!prefix.empty() && prefix.back() != '/')
        prefix += "/";
    names->erase(std::remove_if(names->begin(), names->end(),
                                [&](const std::string &name) { return Hidden(prefix + name); }),
                 names->end());
    return true;
}

std::unique_ptr<zel::os::SysfsFile> SimulatedSysfs::Open(const std::string &path, bool write)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts each call, including those that find nothing.
    opens_++;
    const Resolved resolved = Resolve(path);
    if (write && !resolved.writable)
        return nullptr;
    switch (resolved.node) {
    case Node::Config:
        // The lock taken here ends with this call. The file gets the mutex by reference and takes
        // it itself for each access.
        return std::make_unique<ConfigFile>(machine_, resolved.function->address(), mutex_);
    case Node::Enable:
        return std::make_unique<EnableFile>(machine_, resolved.function->address(), mutex_);
    case Node::Text:
    case Node::SlotAddress:
        // The text is made at the open, so a later configuration change shows only in a file
        // opened after it.
        return std::make_unique<SysfsTextFile>(resolved.text);
    case Node::Directory:
    case Node::None:
        break;
    }
    return nullptr;
}

// Resolves the path as Open() does but does not add to the open count.
bool SimulatedSysfs::Accessible(const std::string &path, bool write)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Resolved resolved = Resolve(path);
    if (resolved.node == Node::None)
        return false;
    return !write || resolved.writable;
}

} // namespace zkt::sim
