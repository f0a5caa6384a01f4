// The seams between the Linux OS layer and the platform below it. Each seam has
// a real implementation; another one (a simulated host, a test fixture) can be
// installed in its place before the OS layer starts. Nothing above the OS layer
// sees these interfaces.
#ifndef ZEL_OS_PLATFORM_H
#define ZEL_OS_PLATFORM_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zel::os {

// Time source for time stamps, delays and the periodic timer.
class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds of a monotonic clock; false when no clock can be read.
    virtual bool Now(u64 *nanoseconds) = 0;
    // Returns once Now() reads later than the deadline. The real clock spins;
    // a virtual clock moves its time forward.
    virtual void WaitUntilAfter(u64 deadline_ns) = 0;
    // Starts the process's single periodic timer (replacing a running one):
    // callback first after first_ns, then every period_ns. Never runs the
    // callback in signal context. False when the timer cannot be armed.
    virtual bool StartPeriodic(u64 first_ns, u64 period_ns, std::function<void()> callback) = 0;
    // Stops the periodic timer; the callback does not start again afterwards.
    virtual bool StopPeriodic() = 0;
    // Runs delay() count times in a row and answers how many ran: fewer when
    // stop (when given), asked before each one, answers non-zero. The real
    // clock runs every one; a virtual clock may pass at once the delays in
    // which nothing of its own falls due, ending where they would have.
    virtual u32 RepeatDelay(u32 count, const std::function<void()> &delay, u8 (*stop)(void))
    {
        u32 done = 0;
        for (; done < count && !(stop && stop()); done++)
            delay();
        return done;
    }
};

// The device files of the kernel driver and of the memory device: open, one
// request record per call, mapping, close. The real transport is
// open/ioctl/mmap/munmap/close on the files.
class DriverTransport {
public:
    virtual ~DriverTransport() = default;
    // A descriptor greater than 0, or -1 with errno set.
    virtual int Open(const char *path, int flags) = 0;
    // Sends one request record in place; the driver writes its answers into it.
    virtual int Ioctl(int descriptor, unsigned long group, void *record) = 0;
    virtual int Close(int descriptor) = 0;
    // Maps length bytes of the file at the page-aligned offset, readable,
    // writable and shared; null with errno set on failure.
    virtual void *Map(int descriptor, size_t length, off_t offset) = 0;
    virtual int Unmap(void *address, size_t length) = 0;
};

// What the OS layer learns from the system identification.
struct SystemIdentity {
    std::string release; // kernel release
    std::string node;    // node (host) name
    std::string machine; // machine name, "x86_64" on the target
};

// The running kernel: identification, the kernel driver's module (file,
// loaded-module list, load and removal), character device nodes, and the
// kernel log. The real one uses system calls and the kernel's files; no
// command interpreter is involved. Results that are ints are 0 or an errno value.
class KernelPlatform {
public:
    virtual ~KernelPlatform() = default;
    virtual bool Identify(SystemIdentity *identity) = 0;
    virtual unsigned RealUserId() = 0;
    virtual bool FileExists(const std::string &path) = 0;
    // The loaded-module list, one module a line.
    virtual bool LoadedModules(std::vector<std::string> *lines) = 0;
    // Loads a module from its file; the module name loads it by name with the
    // system's module loader, finding the file itself.
    virtual int InsertModule(const std::string &path) = 0;
    virtual int ProbeModule(const std::string &name) = 0;
    // Removes a loaded module (flags of the removal system call).
    virtual int DeleteModule(const std::string &name, unsigned flags) = 0;
    // The lines of "/proc/devices".
    virtual bool CharacterDevices(std::vector<std::string> *lines) = 0;
    virtual int MakeCharacterNode(const std::string &path, unsigned major, unsigned minor, unsigned mode) = 0;
    virtual int RemoveFile(const std::string &path) = 0;
    // The kernel's message buffer as text.
    virtual bool KernelLog(std::string *text) = 0;
};

// One open file of the kernel's device file system.
class SysfsFile {
public:
    virtual ~SysfsFile() = default;
    // The file's size as the file system reports it; false when unknown.
    virtual bool Size(u64 *size) = 0;
    // Bytes moved at the offset (fewer at the end of the file), or -1.
    virtual long ReadAt(u64 offset, void *buffer, size_t length) = 0;
    virtual long WriteAt(u64 offset, const void *data, size_t length) = 0;
};

// The kernel's device file system (sysfs). Paths are relative to its root,
// for example "bus/pci/devices/0000:01:00.0/config". The real one works on the
// files below the root setting (Settings().sysfs_root), never creating one.
class Sysfs {
public:
    virtual ~Sysfs() = default;
    // A directory's entry names in directory order; false when it cannot be opened.
    virtual bool List(const std::string &path, std::vector<std::string> *names) = 0;
    // Opens an existing file for reading or for writing; null when it cannot.
    virtual std::unique_ptr<SysfsFile> Open(const std::string &path, bool write) = 0;
    // Whether the file can be opened for reading, and for writing when asked.
    virtual bool Accessible(const std::string &path, bool write) = 0;
};

// Requests to the OS network drivers: a datagram socket and the interface
// requests sent on it (the driver's ethtool requests, the interface flags).
// The real one is socket/ioctl/close.
class NetworkDriverTransport {
public:
    virtual ~NetworkDriverTransport() = default;
    // A descriptor greater than 0, or -1 with errno set.
    virtual int Socket(int domain, int type, int protocol) = 0;
    // One interface request record (16-byte interface name, then its
    // argument) sent on the socket: 0, or -1 with errno set.
    virtual int Ioctl(int descriptor, unsigned long request, void *interface_request) = 0;
    virtual int Close(int descriptor) = 0;
};

// The physical memory that holds the platform firmware's tables, mapped for
// reading only. The real one maps the memory device read-only.
class FirmwareMemory {
public:
    virtual ~FirmwareMemory() = default;
    // [physical, physical + length) readable from the address answered; null
    // with errno set when the range cannot be mapped.
    virtual const void *Map(u64 physical, u64 length) = 0;
    virtual void Unmap(const void *address, u64 length) = 0;
};

Clock &RealClock();
Clock &CurrentClock();
// Installs a clock for the whole process; nullptr restores the real one.
void SetClock(Clock *clock);

DriverTransport &RealDriverTransport();
DriverTransport &CurrentDriverTransport();
void SetDriverTransport(DriverTransport *transport);

KernelPlatform &RealKernelPlatform();
KernelPlatform &CurrentKernelPlatform();
void SetKernelPlatform(KernelPlatform *platform);

Sysfs &RealSysfs();
Sysfs &CurrentSysfs();
void SetSysfs(Sysfs *sysfs);

NetworkDriverTransport &RealNetworkDriverTransport();
NetworkDriverTransport &CurrentNetworkDriverTransport();
void SetNetworkDriverTransport(NetworkDriverTransport *transport);

// Heap allocations the platform refuses: the refusal is asked with each
// allocation's size and answers true to make it fail as if memory were
// short. The real platform refuses none; a simulated host installs one to
// make a shortage on demand. nullptr refuses none again.
using HeapRefusal = bool (*)(u32 size);
void SetHeapRefusal(HeapRefusal refusal);

FirmwareMemory &RealFirmwareMemory();
FirmwareMemory &CurrentFirmwareMemory();
void SetFirmwareMemory(FirmwareMemory *memory);

} // namespace zel::os

#endif
