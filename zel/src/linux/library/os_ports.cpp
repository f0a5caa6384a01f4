// Port I/O: through the kernel driver when it is connected, else with the
// processor's port instructions after the OS granted the ports.
#include <sys/io.h>

#include "driver_request.h"
#include "zel_os.h"

u8 ZelOsSupportsIoMode(void)
{
    return 1;
}

STATUS_CODE _ZelOsInitIoPort(u32 base_port)
{
    if (zel::os::DriverConnected())
        return ZEL_SUCCESS;
    if (ioperm(base_port & 0xFFFF, 8, 1) != 0)
        return ZEL_OS_NO_PCI_RESOURCES;
    return ZEL_SUCCESS;
}

namespace {

template <typename T> T ReadPortRequest(u64 function, u16 port)
{
    DRIVER_REQUEST request;
    zel::os::PrepareRequest(request, function, 16);
    zel::os::PutField<u16>(request, 8, port);
    zel::os::SendDriverRequest(ZEL_GROUP_OS, request);
    return zel::os::GetField<T>(request, 0);
}

template <typename T> u8 WritePortRequest(u64 function, u16 port, T value)
{
    DRIVER_REQUEST request;
    zel::os::PrepareRequest(request, function, 16);
    zel::os::PutField<u16>(request, 2, port);
    zel::os::PutField<T>(request, 8, value);
    zel::os::SendDriverRequest(ZEL_GROUP_OS, request);
    return zel::os::GetField<u8>(request, 0);
}

} // namespace

u8 ZelReadPort8(u16 port)
{
    return zel::os::DriverConnected() ? ReadPortRequest<u8>(1, port) : inb(port);
}

u16 ZelReadPort16(u16 port)
{
    return zel::os::DriverConnected() ? ReadPortRequest<u16>(2, port) : inw(port);
}

u32 ZelReadPort32(u16 port)
{
    return zel::os::DriverConnected() ? ReadPortRequest<u32>(3, port) : inl(port);
}

u8 ZelWritePort8(u16 port, u8 value)
{
    if (zel::os::DriverConnected())
        return WritePortRequest<u8>(7, port, value);
    outb(value, port);
    return 1;
}

u8 ZelWritePort16(u16 port, u16 value)
{
    if (zel::os::DriverConnected())
        return WritePortRequest<u16>(8, port, value);
    outw(value, port);
    return 1;
}

u8 ZelWritePort32(u16 port, u32 value)
{
    if (zel::os::DriverConnected())
        return WritePortRequest<u32>(9, port, value);
    outl(value, port);
    return 1;
}
