// The one seam between the FreeBSD OS layer and the system below it: the
// device files (/dev/zel, /dev/io, /dev/mem, /dev/pci) with their requests and
// mappings, the request socket of the OS network drivers, loads and stores at mapped device memory, the machine type and user
// id, programs run by absolute path, sysctl values, the clock, sleeps and the
// process's one interval timer. The real host makes the FreeBSD calls; a
// stand-in host (the simulated host) can be installed before the layer starts.
#ifndef ZEL_FREEBSD_HOST_H
#define ZEL_FREEBSD_HOST_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zel::freebsd {

class Host {
public:
    virtual ~Host() = default;

    // Device files. Open answers a descriptor greater than 0, or -1 with errno.
    virtual int Open(const char *path, int flags) = 0;
    virtual int Close(int descriptor) = 0;
    // One request on a descriptor; the record is read and written in place.
    virtual int Ioctl(int descriptor, unsigned long request, void *record) = 0;
    // Maps length bytes at the page-aligned file offset, readable, writable
    // and shared; null with errno on failure.
    virtual void *Map(int descriptor, size_t length, off_t offset) = 0;
    virtual int Unmap(void *address, size_t length) = 0;
    virtual long PageSize() = 0;
    // An IPv4 datagram socket for requests to OS network interfaces (Close
    // and Ioctl serve it); -1 with errno on failure.
    virtual int DatagramSocket() = 0;

    // One volatile access of its width at mapped device memory.
    virtual u8 Load8(const volatile void *address) = 0;
    virtual u16 Load16(const volatile void *address) = 0;
    virtual u32 Load32(const volatile void *address) = 0;
    virtual void Store8(volatile void *address, u8 value) = 0;
    virtual void Store16(volatile void *address, u16 value) = 0;
    virtual void Store32(volatile void *address, u32 value) = 0;

    // The machine type (what "uname -m" prints); false when it cannot be read.
    virtual bool MachineType(std::string *type) = 0;
    virtual unsigned RealUserId() = 0;
    // Runs a program by absolute path with its argument vector (argv[0] the
    // path), no shell. With output null the output is discarded, else it is
    // collected. The exit status, or -1 when the program cannot be started.
    virtual int Run(const std::vector<std::string> &argv, std::string *output) = 0;
    // Runs a program as Run does and hands over its output line by line while
    // it runs (for programs that follow a log until interrupted).
    virtual int RunFollowed(const std::vector<std::string> &argv,
                            const std::function<void(const std::string &line)> &on_line) = 0;
    // A sysctl value as text; false when the name is unknown.
    virtual bool Sysctl(const std::string &name, std::string *value) = 0;

    // Nanoseconds of the monotonic clock, or of the real-time clock when
    // monotonic is false; false when that clock cannot be read.
    virtual bool Now(bool monotonic, u64 *nanoseconds) = 0;
    virtual void Sleep(u64 microseconds) = 0;
    // Arms the process's one interval timer (first expiry and interval in
    // microseconds; 0 and 0 disarm it). The handler runs outside signal
    // context. False when the timer cannot be armed.
    virtual bool SetIntervalTimer(u64 first_us, u64 interval_us, std::function<void()> handler) = 0;
};

// The host of the running system: the FreeBSD calls on FreeBSD; elsewhere a
// host that has none of the devices and programs.
Host &RealHost();
Host &CurrentHost();
// Installs a host for the whole process; nullptr restores the real one.
void SetHost(Host *host);

} // namespace zel::freebsd

#endif
