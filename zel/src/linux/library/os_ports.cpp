// Port I/O: through the kernel driver when it is connected, else with the
// processor's port instructions after the OS granted the ports.
#include <sys/io.h>

#include "driver_request.h"
#include "os_driver.h"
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

u8 ZelReadPort8(u16 port)
{
    return zel::os::DriverConnected() ? ZelReadPort8Ioctl(port) : inb(port);
}

u16 ZelReadPort16(u16 port)
{
    return zel::os::DriverConnected() ? ZelReadPort16Ioctl(port) : inw(port);
}

u32 ZelReadPort32(u16 port)
{
    return zel::os::DriverConnected() ? ZelReadPort32Ioctl(port) : inl(port);
}

u8 ZelReadPort8Checked(u16 port, u8 *value)
{
    if (zel::os::DriverConnected())
        return ZelReadPort8IoctlChecked(port, value);
    *value = inb(port);
    return 1;
}

u8 ZelReadPort16Checked(u16 port, u16 *value)
{
    if (zel::os::DriverConnected())
        return ZelReadPort16IoctlChecked(port, value);
    *value = inw(port);
    return 1;
}

u8 ZelReadPort32Checked(u16 port, u32 *value)
{
    if (zel::os::DriverConnected())
        return ZelReadPort32IoctlChecked(port, value);
    *value = inl(port);
    return 1;
}

u8 ZelWritePort8(u16 port, u8 value)
{
    if (zel::os::DriverConnected())
        return ZelWritePort8Ioctl(port, value);
    outb(value, port);
    return 1;
}

u8 ZelWritePort16(u16 port, u16 value)
{
    if (zel::os::DriverConnected())
        return ZelWritePort16Ioctl(port, value);
    outw(value, port);
    return 1;
}

u8 ZelWritePort32(u16 port, u32 value)
{
    if (zel::os::DriverConnected())
        return ZelWritePort32Ioctl(port, value);
    outl(value, port);
    return 1;
}
