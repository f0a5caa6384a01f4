// The rest of the OS-layer interface on Windows: the OS network driver's
// operations (none on Windows; the LAN driver's binding is windevice_i), firmware
// memory and files (the tables come from the firmware-table interface), and
// the device file system the Linux layer has (none here).
#include <string.h>

#include "adapter_os.h"
#include "netdriver.h"
#include "os_platform.h"
#include "pci_os_road.h"
#include "winnt_os.h"
#include "zel_bios.h"
#include "zel_debug.h"

namespace {

STATUS_CODE WinntHooksNotImplemented(const char *name)
{
    ZelMaskedDebugPrint(0x4000, "%s: Function not implemented\n", name);
    return ZEL_NOT_IMPLEMENTED;
}

// Windows has no kernel device file system: nothing lists or opens.
class NoSysfs final : public zel::os::Sysfs {
public:
    bool List(const std::string &, std::vector<std::string> *) override { return false; }
    std::unique_ptr<zel::os::SysfsFile> Open(const std::string &, bool) override { return nullptr; }
    bool Accessible(const std::string &, bool) override { return false; }
};

} // namespace

zel::os::Sysfs &zel::os::CurrentSysfs()
{
    static NoSysfs none;
    return none;
}

// The OS network driver: without effect on Windows.
#define ZEL_WINNT_NO_BASE_DRIVER(name, ...)                                                                            \
    STATUS_CODE name(__VA_ARGS__)                                                                                      \
    {                                                                                                                  \
        return WinntHooksNotImplemented(#name);                                                                                  \
    }

ZEL_WINNT_NO_BASE_DRIVER(ZelGetBaseDriverVersion, ADAPTER_HANDLE, char *, u32)
ZEL_WINNT_NO_BASE_DRIVER(ZelGetBaseDriverVersionById, u32, char *, u32)
ZEL_WINNT_NO_BASE_DRIVER(ZelGetBaseDriverVersionByLocation, const DEVICE_LOCATION *, char *, u32)
ZEL_WINNT_NO_BASE_DRIVER(ZelGetBaseDriverCapabilities, DEVICE_LOCATION, void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelConnectToBaseDriver, ADAPTER_STRUCTURE *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelDisconnectFromBaseDriver, ADAPTER_STRUCTURE *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelStopBaseDriver, ADAPTER_STRUCTURE *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelStartBaseDriver, ADAPTER_STRUCTURE *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadEeprom16, ADAPTER_HANDLE, u32, u16 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteEeprom16, ADAPTER_HANDLE, u32, u32, const u16 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlash, ADAPTER_HANDLE, u8, u32, void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverEraseFlashModule, ADAPTER_HANDLE, u8, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReceiveDescriptor, ADAPTER_HANDLE, u32, void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlash8, ADAPTER_HANDLE, u32, u8 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlash16, ADAPTER_HANDLE, u32, u16 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlash32, ADAPTER_HANDLE, u32, u32 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash8, ADAPTER_HANDLE, u32, u8)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash16, ADAPTER_HANDLE, u32, u16)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash32, ADAPTER_HANDLE, u32, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadRegister32, ADAPTER_HANDLE, u32, u32 *)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteRegister32, ADAPTER_HANDLE, u32, u32)

u8 _ZelIsBaseDriverAvailable(const DEVICE_LOCATION *)
{
    WinntHooksNotImplemented("_ZelIsBaseDriverAvailable");
    return 0;
}

u8 _ZelIsBaseDriverStopped(ADAPTER_STRUCTURE *)
{
    WinntHooksNotImplemented("_ZelIsBaseDriverStopped");
    return 0;
}

u8 _ZelBaseDriverWriteTransactionOpen(void)
{
    return 0; // no driver requests, no transactions
}
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash, ADAPTER_HANDLE, u32, u32, u8, u32, const void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlashEx, ADAPTER_HANDLE, u32, u8, u32, void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverSendCommand, ADAPTER_HANDLE, u32, const void *, u32)
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverReadFlashImage, ADAPTER_HANDLE, u8 *, u32 *, void (*)(u32))
ZEL_WINNT_NO_BASE_DRIVER(_ZelBaseDriverVerifyFlash, ADAPTER_HANDLE, const u8 *, u32, u32 *, void (*)(u32))

// Firmware memory and files: Windows shows neither; the ACPI tables come
// from the firmware-table interface (winnt_pci.cpp).
const void *_ZelMapFirmwareMemory(u64, u32)
{
    return nullptr;
}

void _ZelUnmapFirmwareMemory(const void *, u32) {}

u8 _ZelOsShowsAcpiTables(void)
{
    return 0;
}

STATUS_CODE _ZelReadOsFirmwareFile(const char *, u8 *, u32 *)
{
    return ZEL_NO_SUCH_FILE;
}

const char *_ZelIbftOemId(void)
{
    return nullptr;
}
