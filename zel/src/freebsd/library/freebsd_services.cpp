// Other OS services on FreeBSD: locks, atomics, the processor count, the
// kernel driver's log file as the debugger output, screen clearing, reboot and
// the firmware tables (none). The synchronous "threads" are the Linux layer's
// os_threads.cpp.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_debug.h"
#include "zel_os.h"

using zel::freebsd::DriverConnectedNow;
using zel::freebsd::RunProgram;
using zel::freebsd::Settings;

void ZelInitializeSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return;
    const int error = pthread_mutex_init(lock, nullptr);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while initialize mutex: %s", strerror(error));
}

STATUS_CODE ZelAcquireSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return ZEL_INVALID_PARAMETER;
    return pthread_mutex_lock(lock) == 0 ? ZEL_SUCCESS : ZEL_OS_SPINLOCK_FAILURE;
}

STATUS_CODE ZelReleaseSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return ZEL_INVALID_PARAMETER;
    const int error = pthread_mutex_unlock(lock);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while release mutex: %s", strerror(error));
    return ZEL_SUCCESS;
}

void ZelFreeSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return;
    const int error = pthread_mutex_destroy(lock);
    if (error != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Error while destroying mutex: %s", strerror(error));
}

// The kernel driver performs them when connected; without it they are done
// here, atomically, so that callers still get their result.
u32 ZelAtomicIncrement32(volatile u32 *address)
{
    if (DriverConnectedNow())
        return ZelAtomicIncrement32Ioctl(address);
    if (!address)
        return 0;
    return __atomic_add_fetch(address, 1u, __ATOMIC_SEQ_CST);
}

u32 ZelAtomicDecrement32(volatile u32 *address)
{
    if (DriverConnectedNow())
        return ZelAtomicDecrement32Ioctl(address);
    if (!address)
        return 0;
    return __atomic_sub_fetch(address, 1u, __ATOMIC_SEQ_CST);
}

u32 ZelAtomicTestSet32(volatile u32 *address, u32 first_value, u32 second_value)
{
    if (DriverConnectedNow())
        return ZelAtomicTestSet32Ioctl(address, first_value, second_value);
    if (!address)
        return 0;
    u32 expected = first_value;
    __atomic_compare_exchange_n(address, &expected, second_value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

u32 ZelGetLogicalCpuCount(void)
{
    static const u32 count = [] {
        const long configured = sysconf(_SC_NPROCESSORS_CONF);
        return configured < 1 ? 1u : (u32)configured;
    }();
    return count;
}

namespace {

std::mutex g_log_mutex;
FILE *g_log_file;

// The kernel driver's log file, opened at first use and kept open; null when
// it is a directory, cannot be examined or cannot be opened.
FILE *DriverLogFile()
{
    if (g_log_file)
        return g_log_file;
    const std::string &path = Settings().log_file;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return nullptr;
    } else if (errno != ENOENT) {
        return nullptr;
    }
    g_log_file = _ZelOpenLogFile(path.c_str());
    if (g_log_file) {
        static char buffer[1024];
        setvbuf(g_log_file, buffer, _IOLBF, sizeof(buffer));
    }
    return g_log_file;
}

} // namespace

STATUS_CODE _ZelDebugPrintToDebugger(char *line)
{
    if (!line)
        return ZEL_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_log_mutex);
    FILE *log = DriverLogFile();
    if (!log || fputs(line, log) < 0)
        return ZEL_OS_DEBUG_PRINT_FAILED;
    return ZEL_SUCCESS;
}

void _ZelEnableDebugPrint(void)
{
    if (Global_FileDebugPrintEnabled != 0)
        return;
    // Appended here rather than by a shell's echo and redirection.
    std::lock_guard<std::mutex> guard(g_log_mutex);
    if (FILE *log = DriverLogFile()) {
        fputs("--- Enabled Debug Print ---\n", log);
        fflush(log);
    }
}

void _ZelResetOsLogFile(void)
{
    std::lock_guard<std::mutex> guard(g_log_mutex);
    if (g_log_file)
        fclose(g_log_file);
    g_log_file = nullptr;
}

STATUS_CODE ZelDebugPrintSupport(u32 *supported)
{
    if (supported)
        *supported = 0xB;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelClearScreen(void)
{
    RunProgram({Settings().clear}, nullptr);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelRebootSystem(void)
{
    return RunProgram({Settings().reboot}, nullptr) == 0 ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}

u64 _ZelFindEfiRsdPtrStructureTable(void)
{
    return 0;
}
