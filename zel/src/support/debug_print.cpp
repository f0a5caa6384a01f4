// Debug printing: the masks and the mask stack, the debug log chosen by the
// application, the library log "ZKTSDK.LOG", and the environment block.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "netdriver.h"
#include "zel_debug.h"
#include "zel_os.h"

const ZEL_DEBUG_CLASS Global_DebugClasses[ZEL_DEBUG_CLASS_COUNT] = {
    {0x1, "Application Prints"},     {0x2, "MAC Register Reads"},     {0x4, "MAC Register Writes"},
    {0x8, "Transmit Setup Flow"},    {0x10, "Receive Setup Flow"},    {0x20, "TX/RX Looping Flow"},
    {0x40, "Shared Code"},           {0x80, "PHY Register Reads"},    {0x100, "PHY Register Writes"},
    {0x200, "Initialization Flow"},  {0x400, "Adapter Release Flow"}, {0x800, "Adapter Reset Flow"},
    {0x1000, "Link Reset Flow"},     {0x2000, "Get Link Flow"},       {0x4000, "OS Specific Trace"},
    {0x8000, "App Function Trace"},  {0x10000, "SDK Function Trace"}, {0x20000, "Kernel Level Debug"},
    {0x40000, "EEPROM Access Flow"}, {0x80000, "Flash Access Flow"},  {0x100000, "Diagnostic Test Debug"},
    {0x200000, "Memory Allocation Debug"}, {0x400000, "Bus Scan Flow"}, {0x800000, "Diagnostic Failures"},
    {0x1000000, "Timesync SV Test Logs"},  {0x80000000, "Reserved For User"},
};

u32 Global_DebugPrintMask;
u32 Global_SdkDebugPrintMask;
static u32 Global_DebugMaskStack[ZEL_DEBUG_STACK_DEPTH];
static u32 Global_DebugMaskStackIndex;
static FILE *Global_DebugFilePointer;
u8 Global_FileDebugPrintEnabled;
static FILE *Global_SdkDebugFilePointer;
u8 Global_SdkDebugPrintEnabled;
u8 Global_DebugPrintToSyslog;
static ZEL_SPIN_LOCK Global_DebugSyncSpinLock;
static u64 TimeStampStart;

static const char kOpeningLine[] = "-------------Opening debuglog file-------------\n";
static const char kClosingLine[] = "-------------Closing debuglog file-------------\n";

enum { kLineBufferSize = 550, kMessageLimit = 500 };

// The print lock is initialised once: re-initialising a mutex that another
// thread may hold would break it.
static void InitializePrintLock()
{
    static std::once_flag once;
    std::call_once(once, [] { ZelInitializeSpinLock(&Global_DebugSyncSpinLock); });
}

namespace {

struct PrintLock {
    PrintLock()
    {
        InitializePrintLock();
        ZelAcquireSpinLock(&Global_DebugSyncSpinLock);
    }
    ~PrintLock() { ZelReleaseSpinLock(&Global_DebugSyncSpinLock); }
};

// Writes a finished line to the debug log file, or else to the debugger output.
void EmitLine(char *line)
{
    if (Global_FileDebugPrintEnabled == 1) {
        if (Global_DebugFilePointer) {
            fputs(line, Global_DebugFilePointer);
            fflush(Global_DebugFilePointer);
        }
    } else {
        _ZelDebugPrintToDebugger(line);
    }
}

void WriteToFile(FILE *file, const char *text)
{
    if (file) {
        fputs(text, file);
        fflush(file);
    }
}

STATUS_CODE VMaskedPrint(u32 mask, const char *format, va_list args)
{
    const u64 ticks_per_ms = ZelGetTimeStampsPerMillisecond();
    PrintLock lock;

    char line[kLineBufferSize];
    int prefix;
    if (ticks_per_ms != 0) {
        const u64 stamp = ZelGetTimeStamp();
        u64 elapsed = 0;
        if (TimeStampStart == 0)
            TimeStampStart = stamp;
        else
            elapsed = (stamp - TimeStampStart) / ticks_per_ms;
        prefix = snprintf(line, sizeof(line), "%08x:%05d: ", mask, (int)(u16)elapsed);
    } else {
        prefix = snprintf(line, sizeof(line), "%08x: ", mask);
    }
    vsnprintf(line + prefix, kMessageLimit + 1, format, args);

    const char *sdk_copy = nullptr;
    char copy[kLineBufferSize];
    if (Global_SdkDebugPrintEnabled && Global_SdkDebugFilePointer) {
        memcpy(copy, line, sizeof(copy));
        sdk_copy = copy; // the system-log road may change the line
    }
    EmitLine(line);
    if (sdk_copy)
        WriteToFile(Global_SdkDebugFilePointer, sdk_copy);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE ZelMaskedDebugPrint(u32 mask, const char *format, ...)
{
    if ((mask & Global_DebugPrintMask) == 0 && (mask & Global_SdkDebugPrintMask) == 0)
        return ZEL_SUCCESS;
    va_list args;
    va_start(args, format);
    VMaskedPrint(mask, format, args);
    va_end(args);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelMaskedDebugPrintWithTrackFunction(u32 mask, const char *function, u32 line, const char *format, ...)
{
    if ((mask & Global_DebugPrintMask) == 0 && (mask & Global_SdkDebugPrintMask) == 0)
        return ZEL_SUCCESS;
    char message[kLineBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    return ZelMaskedDebugPrint(mask, "%s:%d: %s", function ? function : "", (int)line, message);
}

STATUS_CODE ZelDebugPrint(const char *format, ...)
{
    if ((Global_DebugPrintMask & ZEL_DEBUG_APPLICATION) == 0)
        return ZEL_SUCCESS;
    PrintLock lock;
    char line[kMessageLimit];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    EmitLine(line);
    return ZEL_SUCCESS;
}

void ZelEnableDebugPrint(u32 mask)
{
    Global_DebugPrintMask = mask;
    Global_DebugMaskStack[Global_DebugMaskStackIndex] = mask;
    Global_DebugMaskStackIndex = 0;
    if (mask & ZEL_DEBUG_KERNEL)
        _ZelEnableDebugPrint();
    InitializePrintLock();
}

void _ZelEnableSdkDebugPrint(u32 mask)
{
    Global_SdkDebugPrintMask = mask;
    if (mask & ZEL_DEBUG_KERNEL)
        _ZelEnableDebugPrint();
    Global_SdkDebugPrintEnabled = 1;
    InitializePrintLock();
}

u32 ZelGetCurrentDebugPrintMask(void)
{
    return Global_DebugPrintMask;
}

STATUS_CODE ZelDebugPrintPushMask(u32 mask)
{
    if (Global_DebugMaskStackIndex >= ZEL_DEBUG_STACK_DEPTH - 1)
        return ZEL_OS_DEBUG_STACK_FULL;
    Global_DebugMaskStackIndex++;
    Global_DebugMaskStack[Global_DebugMaskStackIndex] = mask;
    Global_DebugPrintMask = mask;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelDebugPrintCheckAndPushMask(u32 check_mask, u32 new_mask, u32 *depth, u8 combine)
{
    if (!depth)
        return ZEL_INVALID_PARAMETER;
    if ((Global_DebugMaskStack[Global_DebugMaskStackIndex] & check_mask) != check_mask)
        return ZEL_SUCCESS;
    const STATUS_CODE status = ZelDebugPrintPushMask(combine == 1 ? (new_mask | Global_DebugPrintMask) : new_mask);
    *depth = Global_DebugMaskStackIndex;
    return status;
}

u32 ZelDebugPrintPopMask(void)
{
    const u32 before = Global_DebugPrintMask;
    if (Global_DebugMaskStackIndex > 0) {
        Global_DebugMaskStackIndex--;
        Global_DebugPrintMask = Global_DebugMaskStack[Global_DebugMaskStackIndex];
    }
    return before;
}

u32 ZelDebugPrintCheckAndPopMask(u32 check_mask, u32 depth)
{
    if (depth >= ZEL_DEBUG_STACK_DEPTH || Global_DebugMaskStackIndex < depth)
        return 0;
    if ((Global_DebugMaskStack[depth] & check_mask) != check_mask)
        return 0;
    return ZelDebugPrintPopMask();
}

void ZelSendDebuggerMessagesToSyslog(u8 on)
{
    Global_DebugPrintToSyslog = on;
}

u8 ZelIsDebugFileOpen(void)
{
    return Global_DebugFilePointer ? 1 : 0;
}

STATUS_CODE ZelDebugPrintOpenFile(const char *path)
{
    if (!path || Global_DebugFilePointer)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (Global_SdkDebugPrintEnabled) {
        _ZelSdkDebugPrintCloseFile();
        Global_SdkDebugPrintEnabled = 0;
        Global_SdkDebugPrintMask = 0;
    }
    Global_DebugFilePointer = _ZelOpenLogFile(path);
    if (!Global_DebugFilePointer)
        return ZEL_RESOURCE_UNAVAILABLE;
    Global_FileDebugPrintEnabled = 1;
    WriteToFile(Global_DebugFilePointer, kOpeningLine);
    _ZelDebugPrintEnvInfo();
    return ZEL_SUCCESS;
}

STATUS_CODE ZelDebugPrintCloseFile(void)
{
    if (Global_DebugFilePointer) {
        WriteToFile(Global_DebugFilePointer, kClosingLine);
        fclose(Global_DebugFilePointer);
        Global_DebugFilePointer = nullptr;
    }
    Global_FileDebugPrintEnabled = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSdkDebugPrintOpenFile(void)
{
    if (Global_SdkDebugFilePointer)
        return ZEL_RESOURCE_UNAVAILABLE;
    Global_SdkDebugFilePointer = _ZelOpenLogFile(ZEL_SDK_LOG_FILE);
    if (!Global_SdkDebugFilePointer)
        return ZEL_RESOURCE_UNAVAILABLE;
    WriteToFile(Global_SdkDebugFilePointer, kOpeningLine);
    _ZelDebugPrintEnvInfo();
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSdkDebugPrintCloseFile(void)
{
    if (Global_SdkDebugFilePointer) {
        WriteToFile(Global_SdkDebugFilePointer, kClosingLine);
        fclose(Global_SdkDebugFilePointer);
        Global_SdkDebugFilePointer = nullptr;
    }
    return ZEL_SUCCESS;
}

u8 _ZelCheckSystemVariableForDebugMask(u32 *mask)
{
    char buffer[100] = {};
    const char *value = ZelGetEnvironmentVariable("ZKT_DEBUG_LOG", buffer, sizeof(buffer));
    if (!value)
        return 0;
    u32 parsed = 0;
    bool valid = strlen(value) == 10 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    if (valid) {
        for (int i = 2; i < 10; i++) {
            const char c = value[i];
            u32 digit = 0; // anything but a hex digit counts as zero
            if (c >= '0' && c <= '9')
                digit = (u32)(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = (u32)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = (u32)(c - 'A' + 10);
            parsed = (parsed << 4) | digit;
        }
        valid = parsed != 0;
    }
    if (!valid) {
        char message[] = "Env. variable debug mask incorrect, '0xXXXXXXXX' hexadecimal format should be used!\n";
        _ZelDebugPrintToDebugger(message);
        return 0;
    }
    if (mask)
        *mask = parsed;
    return 1;
}

u8 _ZelCheckSystemVariableForSysLog(void)
{
    char buffer[100] = {};
    const char *value = ZelGetEnvironmentVariable("ZKT_DEBUG_SYSLOG", buffer, sizeof(buffer));
    return value && (strcmp(value, "TRUE") == 0 || strcmp(value, "true") == 0) ? 1 : 0;
}

void _ZelEnableDebugPrintFromEnvironment(void)
{
    u32 mask = 0;
    if (!_ZelCheckSystemVariableForDebugMask(&mask))
        return;
    if (_ZelCheckSystemVariableForSysLog()) {
        Global_SdkDebugPrintMask = mask;
        Global_DebugPrintToSyslog = 1;
    } else {
        // Enabled before the file opens, so the environment block lands in it.
        _ZelEnableSdkDebugPrint(mask);
        // A log left open by an earlier start of the OS layer is no failure.
        if (_ZelSdkDebugPrintOpenFile() != ZEL_SUCCESS && !Global_SdkDebugFilePointer)
            fprintf(stderr, "Cannot open the library log %s; its lines go to the OS layer's log.\n",
                    ZEL_SDK_LOG_FILE);
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Debug print enabled by system variable\n");
}

void _ZelResetDebugPrintState(void)
{
    ZelDebugPrintCloseFile();
    _ZelSdkDebugPrintCloseFile();
    Global_DebugPrintMask = 0;
    Global_SdkDebugPrintMask = 0;
    Global_SdkDebugPrintEnabled = 0;
    Global_DebugPrintToSyslog = 0;
    memset(Global_DebugMaskStack, 0, sizeof(Global_DebugMaskStack));
    Global_DebugMaskStackIndex = 0;
    TimeStampStart = 0;
}

const char *_ZelGetOsTypeName(u32 type)
{
    static const char *const names[] = {
        "Unknown        ", "DOS            ", "EFI32          ", "EFI64          ", "LINUX32        ",
        "WIN3XX         ", "WIN9X          ", "OS2            ", "WINNT4         ", "WIN2K          ",
        "WINXP32        ", "WINXP64        ", "WINXP64E       ", "LINUX64        ", "FREEBSD32      ",
        "FREEBSD64e     ", "LINUX64E       ", "ESXI32         ", "ESXI64E        ", "NWS            ",
        "EFI64E         ", "LINUXPPC       ", "LINUXPPC64     ", "COUNT          ", "SOLARIS_X86    ",
        "SOLARIS_64E    ", "SOLARIS_SPARC32", "SOLARIS_SPARC64",
    };
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : names[0];
}

void _ZelDebugPrintEnvInfo(void)
{
    const u32 all = ZEL_DEBUG_ALL;
    ZelMaskedDebugPrint(all, "=========== ENVIRONMENTAL INFO ===========\n");
    ZelMaskedDebugPrint(all, "     SDK mask            : 0x%08X                  \n", Global_SdkDebugPrintMask);
    ZelMaskedDebugPrint(all, "     DBG mask            : 0x%08X                  \n", Global_DebugPrintMask);
    u32 os_type = 0;
    const u8 correct = ZelIsTargetOperatingSystem(&os_type);
    ZelMaskedDebugPrint(all, "     OS Type             : %s (%s)                 \n", _ZelGetOsTypeName(os_type),
                        correct ? "CORRECT" : "INCORRECT");
    const u8 loaded = ZelIsZktDriverLoaded();
    ZelMaskedDebugPrint(all, "     ZKT Driver           : %s, %s, %s              \n",
                        ZelIsZktDriverInstalled() ? "INSTALLED" : "NOT INSTALLED", loaded ? "LOADED" : "NOT LOADED",
                        ZelIsZktDriverConnected() ? "CONNECTED" : "NOT CONNECTED");
    ZelMaskedDebugPrint(all, "     Expected ZKT driver version  : %d.%d.x.x       \n", ZEL_DRIVER_VERSION_MAJOR,
                        ZEL_DRIVER_VERSION_MINOR);
    if (loaded) {
        char version[ZEL_DRIVER_VERSION_SIZE] = {};
        const STATUS_CODE status = ZelGetDriverVersion(version);
        const char *text = status == ZEL_SUCCESS ? version : ZelGetStatusCodeDescription(status);
        ZelMaskedDebugPrint(all, "     ZKT driver version : %s (%s)                   \n", text ? text : "",
                            _ZelIsZktDriverVersionCorrect() ? "CORRECT" : "INCORRECT");
    }
    // The OS network drivers' versions: the text, or why there is none.
    struct BaseDriverLine {
        u32 id;
        const char *format;
    };
    auto print_version = [&](const BaseDriverLine &line) {
        char version[64] = {};
        const STATUS_CODE status = ZelGetBaseDriverVersionById(line.id, version, sizeof(version));
        const char *reason = ZelGetStatusCodeDescription(status);
        ZelMaskedDebugPrint(all, line.format, status == ZEL_SUCCESS ? version : reason ? reason : "");
        return status == ZEL_SUCCESS;
    };
    static const BaseDriverLine kDrivers[] = {
        {ZEL_BASE_DRIVER_ID_40_GIGABIT, "     ULVO      Version   : %s                      \n"},
        {ZEL_BASE_DRIVER_ID_10_GIGABIT, "     DULME     Version   : %s                      \n"},
        {ZEL_BASE_DRIVER_ID_GIGABIT, "     PYRK       Version   : %s                      \n"},
        {ZEL_BASE_DRIVER_ID_100_GIGABIT, "     OZUK       Version   : %s                      \n"},
    };
    static const BaseDriverLine kHypervisorDrivers[] = {
        {ZEL_BASE_DRIVER_ID_40_GIGABIT_ENS, "     ULVO-ENS  Version   : %s                      \n"},
        {ZEL_BASE_DRIVER_ID_10_GIGABIT_ENS, "     DULME-ENS Version   : %s                      \n"},
    };
    static const BaseDriverLine kLegacyDrivers[] = {
        {ZEL_BASE_DRIVER_ID_LEGACY_40_GIGABIT, "     ULVO  Legacy Version: %s                      \n"},
        {ZEL_BASE_DRIVER_ID_LEGACY_10_GIGABIT, "     DULME Legacy Version: %s                      \n"},
        {ZEL_BASE_DRIVER_ID_LEGACY_GIGABIT, "     PYRK   Legacy Version: %s                      \n"},
        {ZEL_BASE_DRIVER_ID_LEGACY_100_GIGABIT, "     OZUK   Legacy Version: %s                      \n"},
    };
    for (const BaseDriverLine &line : kDrivers)
        print_version(line);
    if (os_type == 17 || os_type == 18) {
        for (const BaseDriverLine &line : kHypervisorDrivers)
            print_version(line);
    }
    u32 mask = 0;
    if (_ZelCheckSystemVariableForDebugMask(&mask)) {
        bool any = false;
        for (const BaseDriverLine &line : kLegacyDrivers) {
            char version[64] = {};
            any = ZelGetBaseDriverVersionById(line.id, version, sizeof(version)) == ZEL_SUCCESS || any;
        }
        if (any) {
            for (const BaseDriverLine &line : kLegacyDrivers)
                print_version(line);
        } else {
            ZelMaskedDebugPrint(all, "     Legacy drivers not available\n");
        }
    }
    ZelMaskedDebugPrint(all, "==========================================\n");
}
