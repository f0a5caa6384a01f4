// Helpers shared by the OS layer's network-driver files: sysfs paths as the
// messages show them, text copies that never call a cut text a success, the
// request socket and the interface requests sent on it.
#ifndef ZEL_NETDRIVER_INTERNAL_H
#define ZEL_NETDRIVER_INTERNAL_H

#include <string>
#include <vector>

#include "ethtool_records.h"
#include "zel_device.h"
#include "zel_status.h"

namespace zel::os {

// The full path of a sysfs path below the root setting, for messages.
std::string SysfsShown(const std::string &path);
bool ListDirectory(const std::string &path, std::vector<std::string> *names);
bool DirectoryExists(const std::string &path);
const char *StatusText(STATUS_CODE status);

// Copies the text with its terminator; ZEL_NOT_ENOUGH_SPACE (with what fits
// copied) when the buffer has no room for both.
STATUS_CODE CopyText(char *buffer, u64 size, const std::string &text);

bool SameLocation(const DEVICE_LOCATION &a, const DEVICE_LOCATION &b);

// A datagram socket of the IPv4 family for interface requests, closed when
// it goes out of scope unless released.
class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    bool open() const { return descriptor_ > 0; }
    int descriptor() const { return descriptor_; }
    int release()
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

private:
    int descriptor_;
};

// One interface request on the socket; 0, or the OS error number.
int SendInterfaceRequest(int descriptor, const char *interface_name, unsigned long request,
                         ZEL_INTERFACE_REQUEST *record);
// An ethtool request whose record the driver reads and fills in place.
int SendEthtool(int descriptor, const char *interface_name, void *command);
// ethtool command 3 on an open socket; the texts always end inside their fields.
int QueryDriverInfo(int descriptor, const char *interface_name, ZEL_DRIVER_INFO *info);

} // namespace zel::os

#endif
