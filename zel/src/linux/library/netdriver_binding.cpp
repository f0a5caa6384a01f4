// Taking a device from its OS network driver and giving it back: the
// driver's bind and unbind files with a bounded poll for the result, the
// interface's up flag set through the socket (no outside program), and the
// stop and start an exclusive adapter open and its release use.
#include <errno.h>
#include <string.h>

#include <string>

#include "device_context.h"
#include "netdriver.h"
#include "netdriver_internal.h"
#include "os_adapter.h"
#include "os_platform.h"
#include "zel_debug.h"

using namespace zel::os;

namespace {

constexpr u32 kOs = ZEL_DEBUG_OS;
constexpr u32 kPollChecks = 20;
constexpr u32 kPollIntervalMs = 500;

DEVICE_CONTEXT *ContextOf(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<DEVICE_CONTEXT *>(adapter->DeviceContext);
}

// Writes the device's address into the driver's bind or unbind file; 0 or
// the OS error number.
int WriteDriverFile(const std::string &driver, const char *file, const std::string &address)
{
    std::unique_ptr<SysfsFile> opened = CurrentSysfs().Open("bus/pci/drivers/" + driver + "/" + file, true);
    if (!opened)
        return errno ? errno : ENOENT;
    errno = 0;
    const long written = opened->WriteAt(0, address.data(), address.size());
    if (written == (long)address.size())
        return 0;
    return errno ? errno : EIO;
}

// Checks at once and after each wait until the binding is as wanted.
bool PollBinding(DEVICE_LOCATION location, const char *name, bool bound)
{
    for (u32 check = 0; check < kPollChecks; check++) {
        if ((_ZelIsBaseDriverBinded(location, name) != 0) == bound)
            return true;
        ZelDelayMilliseconds(kPollIntervalMs);
    }
    return false;
}

// The interface's flags through the socket; 0 or the OS error number.
int ReadInterfaceFlags(int descriptor, const char *interface_name, s16 *flags)
{
    ZEL_INTERFACE_REQUEST record = {};
    const int error = SendInterfaceRequest(descriptor, interface_name, ZEL_SIOCGIFFLAGS, &record);
    *flags = record.Flags;
    return error;
}

// Brings the interface up or down as "ifconfig <name> up|down" does.
STATUS_CODE SetInterfaceUp(const char *function, const char *interface_name, bool up, STATUS_CODE failure_code)
{
    if (!interface_name)
        return ZEL_INVALID_PARAMETER;
    const std::string command = std::string("ifconfig ") + interface_name + (up ? " up" : " down");
    Socket socket;
    int error = socket.open() ? 0 : (errno ? errno : EIO);
    s16 flags = 0;
    if (error == 0)
        error = ReadInterfaceFlags(socket.descriptor(), interface_name, &flags);
    if (error == 0 && ((flags & ZEL_INTERFACE_FLAG_UP) != 0) != up) {
        ZEL_INTERFACE_REQUEST record = {};
        record.Flags = up ? (s16)(flags | ZEL_INTERFACE_FLAG_UP) : (s16)(flags & ~ZEL_INTERFACE_FLAG_UP);
        error = SendInterfaceRequest(socket.descriptor(), interface_name, ZEL_SIOCSIFFLAGS, &record);
    }
    if (error == 0)
        return ZEL_SUCCESS;
    // An interface that does not exist is down already; it cannot be brought up.
    if (!up && (error == ENODEV || error == ENXIO)) {
        ZelMaskedDebugPrint(kOs,
                            "%s: up driver FAILED (Command %s), but errno is ENOENT - no such file or directory. "
                            "Driver does not exist\n",
                            function, command.c_str());
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kOs, "%s: Error while command execution (status returned: %#x,errno: %d), command: %s\n",
                        function, failure_code, error, command.c_str());
    return failure_code;
}

} // namespace

STATUS_CODE _ZelOsSpecBindBaseDriver(DEVICE_LOCATION location, const char *driver_name)
{
    if (!driver_name || !*driver_name) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecBindBaseDriver: BaseDriverName is NULL or empty!\n");
        return ZEL_INVALID_PARAMETER;
    }
    const std::string address = PciAddressText(location);
    if (_ZelIsBaseDriverBinded(location, driver_name)) {
        ZelMaskedDebugPrint(kOs,
                            "_ZelOsSpecBindBaseDriver: Base driver '%s' is binded with '%s' - there is no need to bind "
                            "it!\n",
                            driver_name, address.c_str());
        return ZEL_SUCCESS;
    }
    const int error = WriteDriverFile(driver_name, "bind", address);
    if (error != 0)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecBindBaseDriver: Cannot bind base driver named '%s' for '%s' device - errno "
                                 "= %d\n",
                            driver_name, address.c_str(), error);
    if (PollBinding(location, driver_name, true))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kOs, "_ZelOsSpecBindBaseDriver: Cannot bind base driver named '%s' for '%s' device - timeout\n",
                        driver_name, address.c_str());
    return ZEL_BASE_DRIVER_CANNOT_LOAD;
}

STATUS_CODE _ZelOsSpecUnbindBaseDriver(DEVICE_LOCATION location, const char *driver_name)
{
    if (!driver_name || !*driver_name) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecUnbindBaseDriver: BaseDriverName is NULL or empty!\n");
        return ZEL_INVALID_PARAMETER;
    }
    const std::string address = PciAddressText(location);
    if (!_ZelIsBaseDriverBinded(location, driver_name)) {
        ZelMaskedDebugPrint(kOs,
                            "_ZelOsSpecUnbindBaseDriver: Base driver '%s' is not binded with '%s' - there is no need to "
                            "unbind it!\n",
                            driver_name, address.c_str());
        return ZEL_SUCCESS;
    }
    const int error = WriteDriverFile(driver_name, "unbind", address);
    if (error != 0)
        ZelMaskedDebugPrint(kOs,
                            "_ZelOsSpecUnbindBaseDriver: Cannot unbind base driver named '%s' for '%s' device - errno "
                            "= %d\n",
                            driver_name, address.c_str(), error);
    if (PollBinding(location, driver_name, false))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kOs,
                        "_ZelOsSpecUnbindBaseDriver: Cannot unbind base driver named '%s' for '%s' device - timeout\n",
                        driver_name, address.c_str());
    return ZEL_BASE_DRIVER_CANNOT_UNLOAD;
}

STATUS_CODE _ZelOsSpecUpBaseDriver(const char *interface_name)
{
    return SetInterfaceUp("_ZelOsSpecUpBaseDriver", interface_name, true, ZEL_BASE_DRIVER_CANNOT_LOAD);
}

STATUS_CODE _ZelOsSpecDownBaseDriver(const char *interface_name)
{
    return SetInterfaceUp("_ZelOsSpecDownBaseDriver", interface_name, false, ZEL_BASE_DRIVER_CANNOT_UNLOAD);
}

STATUS_CODE _ZelOsSpecReloadBaseDriver(const char *interface_name)
{
    const char *shown = interface_name ? interface_name : "";
    if (_ZelOsSpecUpBaseDriver(interface_name) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecReloadBaseDriver: cannot up interface named '%s'\n", shown);
    if (_ZelOsSpecDownBaseDriver(interface_name) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecReloadBaseDriver: cannot down interface named '%s'\n", shown);
    const STATUS_CODE status = _ZelOsSpecUpBaseDriver(interface_name);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecReloadBaseDriver: cannot up 2nd time interface named '%s'\n", shown);
    return status;
}

STATUS_CODE _ZelStopBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context) {
        ZelMaskedDebugPrint(kOs, "_ZelStopBaseDriver: Device Context is NULL!\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    STATUS_CODE status;
    if (_ZelIsBaseDriverBinded(adapter->Location, context->BaseDriverName)) {
        status = _ZelOsSpecUnbindBaseDriver(adapter->Location, context->BaseDriverName);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOs, "_ZelStopBaseDriver: Cannot unbind base driver (Base driver name - '%s'\n",
                                context->BaseDriverName);
    } else {
        status = _ZelOsSpecDownBaseDriver(context->InterfaceName);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOs, "_ZelStopBaseDriver: Cannot down interface named '%s'\n", context->InterfaceName);
    }
    return status;
}

STATUS_CODE _ZelStartBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context) {
        ZelMaskedDebugPrint(kOs, "_ZelStartBaseDriver: Device Context is NULL!\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    STATUS_CODE status = ZEL_STATUS_NOT_SET;
    if (!_ZelIsBaseDriverBinded(adapter->Location, context->BaseDriverName)) {
        status = _ZelOsSpecBindBaseDriver(adapter->Location, context->BaseDriverName);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOs, "_ZelStartBaseDriver: Cannot bind base driver named '%s'\n",
                                context->BaseDriverName);
    }
    if (!_ZelIsBaseDriverBinded(adapter->Location, context->BaseDriverName)) {
        ZelMaskedDebugPrint(kOs, "_ZelStartBaseDriver: Base driver still is not binded - try to reload it\n");
        status = _ZelOsSpecReloadBaseDriver(context->InterfaceName);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOs, "_ZelStartBaseDriver: Canont reload interface %s\n", context->InterfaceName);
    }
    return _ZelIsBaseDriverBinded(adapter->Location, context->BaseDriverName) ? ZEL_SUCCESS : status;
}

u8 _ZelIsBaseDriverStopped(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverStopped: ERROR - adapter handle is not correct\n");
        return 0;
    }
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context) {
        ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverStopped: Device Context is NULL!\n");
        return 0;
    }
    if (!context->InterfaceName[0]) {
        ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverStopped: Interface name is empty!\n");
        return 0;
    }
    Socket socket;
    s16 flags = 0;
    if (!socket.open() || ReadInterfaceFlags(socket.descriptor(), context->InterfaceName, &flags) != 0)
        return 1; // an interface that cannot be asked is not running
    return (flags & ZEL_INTERFACE_FLAG_UP) ? 0 : 1;
}

namespace zel::os {

const BaseDriverOperations &OsNetworkDriver()
{
    static const BaseDriverOperations operations = {
        _ZelOsSpecFindBaseDriverName, _ZelOsSpecFindInterfaceName, _ZelIsBaseDriverAvailable, _ZelIsBaseDriverBinded,
        _ZelStopBaseDriver,           _ZelStartBaseDriver,         _ZelConnectToBaseDriver,   _ZelDisconnectFromBaseDriver,
    };
    return operations;
}

} // namespace zel::os
