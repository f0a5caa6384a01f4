// The real kernel-driver transport: the device file and its ioctl.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "os_platform.h"

namespace zel::os {
namespace {

class DeviceFileTransport final : public DriverTransport {
public:
    int Open(const char *path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int Ioctl(int descriptor, unsigned long group, void *record) override { return ::ioctl(descriptor, group, record); }
    int Close(int descriptor) override { return ::close(descriptor); }
};

} // namespace

DriverTransport &RealDriverTransport()
{
    static DeviceFileTransport transport;
    return transport;
}

} // namespace zel::os
