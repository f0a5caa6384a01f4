// A small look at what the access layer does so far: the status-code texts,
// the link-mode names, a debug trace on the installed clock, and the OS layer
// in kernel-driver mode reading configuration space and a register of a
// simulated function.
#include <stdio.h>

#include <string>

#include "os_driver.h"
#include "sim/core/simulation.h"
#include "zel_debug.h"
#include "zel_link_mode.h"
#include "zel_os.h"

namespace {

void ShowStatusCodes()
{
    printf("Status codes:\n");
    const u32 codes[] = {ZEL_SUCCESS, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED, ZEL_INVALID_ADAPTER_HANDLE,
                         ZEL_ADAPTER_IN_USE, 0xC86B7021u, 0xC86C0002u, 0xFFFFFFFFu};
    for (u32 code : codes) {
        const char *text = ZelGetStatusCodeDescription(code);
        printf("  0x%08X  %s\n", code, text ? text : "(no text)");
    }
}

void ShowLinkModes()
{
    printf("\nLink modes:\n");
#define SHOW(name, value, text)                                                                                        \
    ZEL_LINK_MODE(name);                                                                                               \
    printf("  %2u  \"%s\"\n", (u32)value, ZelGetLinkModeString(value));
    ZEL_LINK_MODES(SHOW)
#undef SHOW
}

int ShowDebugTrace()
{
    const char *log_path = "/tmp/zkt-demo.log";
    remove(log_path);
    ZelEnableDebugPrint(ZEL_DEBUG_INIT);
    if (ZelDebugPrintOpenFile(log_path) != ZEL_SUCCESS) {
        fprintf(stderr, "Cannot open %s\n", log_path);
        return 1;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "first message\n");
    ZelDelayMilliseconds(1500);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "second message, 1.5 s later\n");
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "not shown: class 0x2 is off\n");
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);

    printf("\nDebug log %s (mask 0x200):\n", log_path);
    FILE *log = fopen(log_path, "r");
    char line[600];
    while (log && fgets(line, sizeof(line), log))
        fputs(line, stdout);
    if (log)
        fclose(log);
    return 0;
}

// Starts the OS layer, reads the driver version, the first configuration
// dword and a register of the first network function, and stops again.
int ShowOsLayer()
{
    printf("\nOS layer:\n");
    ZEL_OS_START_OPTIONS options = {0, 0, 0};
    const STATUS_CODE status = ZelInitializeOsEx(options);
    if (status != ZEL_SUCCESS) {
        const char *text = ZelGetStatusCodeDescription(status);
        printf("  ZelInitializeOsEx failed: 0x%08X %s\n", status, text ? text : "");
        return 1;
    }
    printf("  started in %s mode\n", _ZelIsDriverlessModeOs() ? "driverless" : "kernel-driver");
    char version[ZEL_DRIVER_VERSION_SIZE] = {};
    if (ZelGetDriverVersion(version) == ZEL_SUCCESS)
        printf("  kernel driver version %s\n", version);

    u16 count = 16;
    DEVICE_LOCATION locations[16] = {};
    if (_ZelReadPciDeviceIoctl(locations, &count) == ZEL_SUCCESS) {
        for (u16 i = 0; i < count; i++) {
            const DEVICE_LOCATION &location = locations[i];
            u32 ids = 0, class_code = 0;
            _ZelOSReadPciConfig32Ioctl(location, 0, &ids);
            _ZelOSReadPciConfig32Ioctl(location, 2, &class_code);
            printf("  %02x:%02x.%x  vendor 0x%04x device 0x%04x class 0x%06x\n", location.Bus,
                   ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location), ids & 0xFFFF, ids >> 16,
                   class_code >> 8);
            if ((class_code >> 24) != 0x02)
                continue;
            u32 bar0 = 0, bar1 = 0;
            _ZelOSReadPciConfig32Ioctl(location, 4, &bar0);
            _ZelOSReadPciConfig32Ioctl(location, 5, &bar1);
            const u64 physical = ((u64)bar1 << 32) | (bar0 & ~0xFu);
            void *registers = nullptr;
            u32 length = 0x20000;
            if (ZelMmapAddress(&registers, physical, &length) != ZEL_SUCCESS)
                continue;
            ZelWriteRegister32((u8 *)registers + 0x10, 0x12345678);
            printf("      BAR 0 at 0x%llx: status register 0x%08x, scratch register 0x%08x\n",
                   (unsigned long long)physical, ZelReadRegister32((u8 *)registers + 0x8),
                   ZelReadRegister32((u8 *)registers + 0x10));
            ZelUnmapAddress(registers, physical, length);
        }
    }
    const STATUS_CODE stopped = ZelExitOs();
    printf("  stopped: 0x%08X\n", stopped);
    return 0;
}

} // namespace

int main()
{
    std::string error;
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    printf("Running on the %s host.\n\n", zkt::sim::Current() ? "simulated" : "real");
    ShowStatusCodes();
    ShowLinkModes();
    if (ShowDebugTrace() != 0)
        return 1;
    return ShowOsLayer();
}
