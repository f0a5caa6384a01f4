// The real road of the requests to the OS network drivers (a datagram socket
// and the interface requests on it), and the seam that lets a simulated one
// stand in its place.
#include <errno.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "ethtool_records.h"
#include "os_platform.h"

static_assert(sizeof(struct ifreq) == sizeof(ZEL_INTERFACE_REQUEST), "the interface request is the kernel's");
static_assert(SIOCETHTOOL == ZEL_SIOCETHTOOL && SIOCGIFFLAGS == ZEL_SIOCGIFFLAGS && SIOCSIFFLAGS == ZEL_SIOCSIFFLAGS,
              "socket request numbers");
static_assert(IFF_UP == ZEL_INTERFACE_FLAG_UP, "interface up flag");

namespace zel::os {
namespace {

class RealNetworkTransport final : public NetworkDriverTransport {
public:
    int Socket(int domain, int type, int protocol) override { return socket(domain, type | SOCK_CLOEXEC, protocol); }
    int Ioctl(int descriptor, unsigned long request, void *interface_request) override
    {
        int result;
        do {
            result = ioctl(descriptor, request, interface_request);
        } while (result < 0 && errno == EINTR);
        return result;
    }
    int Close(int descriptor) override { return close(descriptor); }
};

std::atomic<NetworkDriverTransport *> g_transport{nullptr};

} // namespace

NetworkDriverTransport &RealNetworkDriverTransport()
{
    static RealNetworkTransport transport;
    return transport;
}

NetworkDriverTransport &CurrentNetworkDriverTransport()
{
    NetworkDriverTransport *transport = g_transport.load(std::memory_order_acquire);
    return transport ? *transport : RealNetworkDriverTransport();
}

void SetNetworkDriverTransport(NetworkDriverTransport *transport)
{
    g_transport.store(transport, std::memory_order_release);
}

} // namespace zel::os
