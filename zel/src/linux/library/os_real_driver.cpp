// The real kernel-driver transport: the device file and its ioctl.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "os_platform.h"

namespace zel::os {
namespace {

class DeviceFileTransport final : public DriverTransport {
public:
    int Open(const char *path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int Ioctl(int descriptor, unsigned long group, void *record) override { return ::ioctl(descriptor, group, record); }
    int Close(int descriptor) override { return ::close(descriptor); }
    void *Map(int descriptor, size_t length, off_t offset) override
    {
        void *address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
        return address == MAP_FAILED ? nullptr : address;
    }
    int Unmap(void *address, size_t length) override { return ::munmap(address, length); }
};

} // namespace

DriverTransport &RealDriverTransport()
{
    static DeviceFileTransport transport;
    return transport;
}

} // namespace zel::os
