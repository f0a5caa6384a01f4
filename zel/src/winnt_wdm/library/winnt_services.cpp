// The OS services of the Windows layer: heap and DMA memory, registers
// through the driver, port I/O off, time from the performance counter and
// delays, timers and threads as real threads, locks and atomics, debug
// output and system queries.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "os_platform.h"
#include "winnt_os.h"
#include "zel_debug.h"

using namespace zel::winnt;

namespace {

std::atomic<zel::os::HeapRefusal> g_refusal{nullptr};
std::atomic<u64> g_refused{0};

u64 g_ticks_per_millisecond = 0;
u64 g_ticks_per_microsecond = 0;

} // namespace

void zel::os::SetHeapRefusal(HeapRefusal refusal)
{
    g_refusal.store(refusal);
}

// Memory and mapping.

void *_ZelAllocateMemory(u32 size, const char * /*file*/, u32 /*line*/)
{
    const zel::os::HeapRefusal refusal = g_refusal.load(std::memory_order_relaxed);
    void *block = refusal && refusal(size) ? nullptr : calloc(1, size ? size : 1);
    if (!block)
        g_refused.fetch_add(1, std::memory_order_relaxed);
    return block;
}

u64 ZelGetRefusedAllocationCount(void)
{
    return g_refused.load(std::memory_order_relaxed);
}

void _ZelFreeMemory(void *pointer, const char * /*file*/, u32 /*line*/)
{
    if (pointer)
        free(pointer);
}

void *_ZelAllocateMemoryNonPagedPci(u64 /*device_reference*/, u32 count, u32 alignment, u64 *physical_address,
                                    const char * /*file*/, u32 /*line*/)
{
    u64 physical = 0;
    const u64 address = _ZelAllocateMemoryNonPagedExIoctl(count, alignment, Global_ZelProcessId, &physical);
    if (physical_address)
        *physical_address = physical;
    return (void *)(uintptr_t)address;
}

void _ZelFreeMemoryNonPagedPci(u64 /*device_reference*/, void *address)
{
    if (address)
        _ZelFreeMemoryNonPagedExIoctl((u64)(uintptr_t)address, Global_ZelProcessId);
}

void *_ZelAllocateMemoryNonPaged(u32 count, u32 alignment, u64 *physical_address, const char *file, u32 line)
{
    return _ZelAllocateMemoryNonPagedPci(0, count, alignment, physical_address, file, line);
}

void _ZelFreeMemoryNonPaged(void *address, const char * /*file*/, u32 /*line*/)
{
    _ZelFreeMemoryNonPagedPci(0, address);
}

void *ZelKMemset(void *destination, u8 fill, u64 length)
{
    if (destination)
        memset(destination, fill, length);
    return destination;
}

void *ZelKtoUMemcpy(void *destination, const void *source, u64 length)
{
    return ZelMemoryCopy(destination, source, length);
}

void *ZelKtoKMemcpy(void *destination, const void *source, u64 length)
{
    return ZelMemoryCopy(destination, source, length);
}

void *ZelUtoKMemcpy(void *destination, const void *source, u64 length)
{
    return ZelMemoryCopy(destination, source, length);
}

u64 ZelGetPhysicalMemoryAddress(void *address)
{
    return ZelGetPhysicalMemoryAddressExIoctl((u64)(uintptr_t)address);
}

STATUS_CODE ZelMmapAddress(void **address, u64 physical_address, u32 *length)
{
    if (!address)
        return 1;
    u64 mapped = 0;
    const STATUS_CODE status = ZelMmapAddressIoctl(&mapped, physical_address, length);
    *address = (void *)(uintptr_t)mapped;
    return status;
}

STATUS_CODE ZelUnmapAddress(void *address, u64 physical_address, u32 length)
{
    return ZelUnmapAddressIoctl((u64)(uintptr_t)address, physical_address, length);
}

u32 ZelGetMaximumContiguousAllocationSize(void)
{
    return ZEL_MAX_CONTIGUOUS_ALLOCATION;
}

u8 ZelCanMapMemoryToUserSpace(void)
{
    return 0;
}

void ZelDisableMapMemoryToUserSpace(void) {}
void ZelEnableMapMemoryToUserSpace(void) {}

u64 _ZelFindEfiRsdPtrStructureTable(void)
{
    return 0;
}

u64 ZelGetPhysicalMemorySize(void)
{
    return CurrentIdentity().PhysicalMemoryBytes();
}

// Registers and ports.

u8 ZelReadRegister8(void *address)
{
    return address ? ZelReadRegister8Ioctl((u64)(uintptr_t)address) : 0;
}

u16 ZelReadRegister16(void *address)
{
    return address ? ZelReadRegister16Ioctl((u64)(uintptr_t)address) : 0;
}

u32 ZelReadRegister32(void *address)
{
    return address ? ZelReadRegister32Ioctl((u64)(uintptr_t)address) : 0;
}

// A register read the driver failed reports so, as a failed write does.
u8 ZelReadRegister8Checked(void *address, u8 *value)
{
    *value = 0;
    return address ? ZelReadRegister8IoctlChecked((u64)(uintptr_t)address, value) : 0;
}

u8 ZelReadRegister16Checked(void *address, u16 *value)
{
    *value = 0;
    return address ? ZelReadRegister16IoctlChecked((u64)(uintptr_t)address, value) : 0;
}

u8 ZelReadRegister32Checked(void *address, u32 *value)
{
    *value = 0;
    return address ? ZelReadRegister32IoctlChecked((u64)(uintptr_t)address, value) : 0;
}

u8 ZelWriteRegister8(void *address, u8 value)
{
    return address ? ZelWriteRegister8Ioctl((u64)(uintptr_t)address, value) : 1;
}

u8 ZelWriteRegister16(void *address, u16 value)
{
    return address ? ZelWriteRegister16Ioctl((u64)(uintptr_t)address, value) : 1;
}

u8 ZelWriteRegister32(void *address, u32 value)
{
    return address ? ZelWriteRegister32Ioctl((u64)(uintptr_t)address, value) : 1;
}

u8 ZelOsSupportsIoMode(void)
{
    return 0;
}

u8 ZelReadPort8(u16) { return 0; }
u16 ZelReadPort16(u16) { return 0; }
u32 ZelReadPort32(u16) { return 0; }
// No port is read here: the checked reads answer the failure with a 0.
u8 ZelReadPort8Checked(u16, u8 *value) { return (u8)(*value = 0); }
u8 ZelReadPort16Checked(u16, u16 *value) { return (u8)(*value = 0); }
u8 ZelReadPort32Checked(u16, u32 *value) { return (u8)(*value = 0); }
u8 ZelWritePort8(u16, u8) { return 0; }
u8 ZelWritePort16(u16, u16) { return 0; }
u8 ZelWritePort32(u16, u32) { return 0; }

STATUS_CODE _ZelOsInitIoPort(u32)
{
    return ZEL_SUCCESS;
}

// Time and delays.

u64 ZelGetTimeStamp(void)
{
    return CurrentClock().Counter();
}

u64 ZelGetTimeStampsPerMillisecond(void)
{
    if (!g_ticks_per_millisecond)
        g_ticks_per_millisecond = CurrentClock().Frequency() / 1000;
    return g_ticks_per_millisecond;
}

u64 ZelGetTimeStampsPerMicrosecond(void)
{
    // Taken from the counter's frequency: a measurement across driver delays
    // gives 0 when no driver is open (the delays then return at once).
    if (!g_ticks_per_microsecond)
        g_ticks_per_microsecond = CurrentClock().Frequency() / 1000000;
    return g_ticks_per_microsecond;
}

void ZelDelayMicroseconds(u32 count)
{
    // The driver waits; while it is not open the clock does, so that the
    // start's pauses between its tries are kept.
    if (DriverOpen())
        ZelDelayMicrosecondsIoctl(count);
    else
        CurrentClock().Wait(count);
}

void ZelDelayMilliseconds(u32 count)
{
    ZelDelayMicroseconds(count * 1000u);
}

u32 ZelDelayMillisecondsUnless(u32 count, u8 (*stop)(void))
{
    if (!stop) {
        ZelDelayMilliseconds(count);
        return count;
    }
    // A wait that can be stopped goes in pieces, each one delay, so that the
    // stop test is asked every tenth of a second; the pieces add up to the
    // whole count.
    constexpr u32 kPieceMs = 100;
    u32 done = 0;
    while (done < count && !stop()) {
        const u32 piece = count - done < kPieceMs ? count - done : kPieceMs;
        ZelDelayMicroseconds(piece * 1000u);
        done += piece;
    }
    return done;
}

// Timers: 32 slots, each a real thread calling its callback every interval.

namespace {

constexpr u32 kTimerSlots = 32;

// What a timer's thread uses: its own record, released by whichever of the
// thread and the unregistration is the last to let go, so a thread outliving
// its unregistration never reaches the slot.
struct TimerRun {
    std::atomic<u32> references{2};
    std::atomic<u8> running{1};
    void (*callback)(void *);
    void *context;
    u32 interval;
};

struct ZEL_TIMER_SLOT {
    u8 InUse;
    HANDLE Thread;
    TimerRun *Run;
    u32 Interval;
    void *Context;
    void (*Callback)(void *);
    // The thread of a previous registration that had not ended when it was
    // unregistered: the slot is not reused before it ends.
    HANDLE Lingering;
};

ZEL_TIMER_SLOT Global_ZelTimerSlots[kTimerSlots];

void Release(TimerRun *run)
{
    if (run->references.fetch_sub(1) == 1)
        delete run;
}

DWORD WINAPI _ZelTimerCallbackThread(void *parameter)
{
    TimerRun *run = (TimerRun *)parameter;
    while (run->running.load()) {
        CurrentClock().Wait((u64)run->interval * 1000);
        run->callback(run->context);
    }
    Release(run);
    return 0;
}

bool SlotFree(ZEL_TIMER_SLOT &slot)
{
    if (slot.InUse)
        return false;
    if (slot.Lingering) {
        if (WaitForSingleObject(slot.Lingering, 0) != WAIT_OBJECT_0)
            return false;
        CloseHandle(slot.Lingering);
        slot.Lingering = nullptr;
    }
    return true;
}

} // namespace

void zel::winnt::ClearTimerSlots()
{
    for (ZEL_TIMER_SLOT &slot : Global_ZelTimerSlots) {
        HANDLE lingering = slot.Lingering;
        if (slot.InUse) {
            // A timer left registered: its thread is told to stop and ends
            // on its own record; the slot waits for it like any other.
            slot.Run->running.store(0);
            Release(slot.Run);
            if (lingering)
                CloseHandle(lingering);
            lingering = slot.Thread;
        } else if (lingering && WaitForSingleObject(lingering, 0) == WAIT_OBJECT_0) {
            CloseHandle(lingering);
            lingering = nullptr;
        }
        memset(&slot, 0, sizeof(slot));
        slot.Lingering = lingering;
    }
}

STATUS_CODE ZelRegisterTimerCallback(void (*callback)(void *context), u32 *period_ms, void *context, u32 *id)
{
    STATUS_CODE status = ZEL_OS_TIMER_CALLBACK_FAILED;
    u32 index = 0;
    while (index < kTimerSlots && !SlotFree(Global_ZelTimerSlots[index]))
        index++;
    if (!period_ms || !id || !callback) {
        status = 1;
    } else if (index < kTimerSlots) {
        ZEL_TIMER_SLOT &slot = Global_ZelTimerSlots[index];
        TimerRun *run = new TimerRun;
        run->callback = callback;
        run->context = context;
        run->interval = *period_ms;
        slot.Interval = *period_ms;
        slot.InUse = 1;
        slot.Callback = callback;
        slot.Context = context;
        slot.Run = run;
        slot.Thread = CreateThread(nullptr, 0, _ZelTimerCallbackThread, run, 0, nullptr);
        if (!slot.Thread) {
            delete run;
            memset(&slot, 0, sizeof(slot));
        } else {
            *id = index;
            status = ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(0x4000, "Callback registration return code: %x\n", status);
    return status;
}

STATUS_CODE ZelUnregisterTimerCallback(u32 id)
{
    if (id >= kTimerSlots || !Global_ZelTimerSlots[id].InUse)
        return 1;
    ZEL_TIMER_SLOT &slot = Global_ZelTimerSlots[id];
    slot.Run->running.store(0);
    const DWORD waited = WaitForSingleObject(slot.Thread, slot.Interval * 3);
    Release(slot.Run);
    HANDLE lingering = nullptr;
    if (waited == WAIT_OBJECT_0)
        CloseHandle(slot.Thread);
    else
        lingering = slot.Thread;
    memset(&slot, 0, sizeof(slot));
    slot.Lingering = lingering;
    return ZEL_SUCCESS;
}

// Threads.

namespace {

struct ThreadStart {
    void (*function)(void *);
    void *context;
};

DWORD WINAPI ThreadEntry(void *parameter)
{
    ThreadStart start = *(ThreadStart *)parameter;
    delete (ThreadStart *)parameter;
    start.function(start.context);
    return 0;
}

} // namespace

STATUS_CODE ZelCreateThread(void (*function)(void *context), void *context, ZEL_THREAD *thread)
{
    if (!function || !thread)
        return 1;
    ThreadStart *start = new ThreadStart{function, context};
    DWORD thread_id = 0;
    HANDLE handle = CreateThread(nullptr, 0, ThreadEntry, start, 0, &thread_id);
    if (!handle) {
        delete start;
        return 1;
    }
    thread->Handle = handle;
    thread->ThreadId = thread_id;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelTerminateThread(ZEL_THREAD *thread)
{
    if (!thread || !TerminateThread((HANDLE)thread->Handle, 0))
        return ZEL_RESOURCE_UNAVAILABLE;
    return ZEL_SUCCESS;
}

u8 ZelIsThreadRunning(ZEL_THREAD *thread)
{
    if (!thread)
        return 0;
    DWORD code = 0;
    return GetExitCodeThread((HANDLE)thread->Handle, &code) && code == STILL_ACTIVE ? 1 : 0;
}

void _ZelOsSpecThreadHandler(ZEL_THREAD *) {}

// Locks and atomics.

void ZelInitializeSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock)
        return;
    lock->Lock = 0;
    lock->Initialized = 1;
    lock->Held = 0;
}

STATUS_CODE ZelAcquireSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock || !lock->Initialized)
        return ZEL_SUCCESS;
    while (InterlockedCompareExchange((volatile LONG *)&lock->Lock, 1, 0) == 1)
        ZelDelayMicroseconds(1);
    lock->Held = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelReleaseSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock || !lock->Initialized || !lock->Held)
        return ZEL_SUCCESS;
    lock->Held = 0;
    lock->Lock = 0;
    return ZEL_SUCCESS;
}

void ZelFreeSpinLock(ZEL_SPIN_LOCK *lock)
{
    if (!lock || !lock->Initialized)
        return;
    lock->Lock = 0;
    lock->Held = 0;
    lock->Initialized = 0;
}

u32 ZelAtomicIncrement32(volatile u32 *address)
{
    return address ? (u32)InterlockedIncrement((volatile LONG *)address) : 0;
}

u32 ZelAtomicDecrement32(volatile u32 *address)
{
    return address ? (u32)InterlockedDecrement((volatile LONG *)address) : 0;
}

u32 ZelAtomicTestSet32(volatile u32 *address, u32 first_value, u32 second_value)
{
    return address ? (u32)InterlockedCompareExchange((volatile LONG *)address, (LONG)second_value, (LONG)first_value)
                   : 0;
}

// Modes.

u8 ZelIsDriverlessPossible(void)
{
    return 0;
}

u8 _ZelIsDriverlessModeOs(void)
{
    return 0;
}

void _ZelForceDriverlessModeOs(void) {}

STATUS_CODE ZelIsVirtualMachine(u8 *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE ZelGetOsRunDomain(s32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE ZelInitializeZktDriverMode(u8)
{
    ZelMaskedDebugPrint(0x4000, "%s: Function not implemented\n", "ZelInitializeZktDriverMode");
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE ZelInitializeDriverlessMode(void)
{
    ZelMaskedDebugPrint(0x4000, "%s: Function not implemented\n", "ZelInitializeDriverlessMode");
    return ZEL_NOT_IMPLEMENTED;
}

// Debug output, screen, system.

STATUS_CODE _ZelDebugPrintToDebugger(char *line)
{
    if (line)
        OutputDebugStringA(line);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelDebugPrintSupport(u32 *supported)
{
    if (supported)
        *supported = 11;
    return ZEL_SUCCESS;
}

void _ZelEnableDebugPrint(void)
{
    _ZelEnableDebugPrintIoctl(1);
}

STATUS_CODE _ZelClearScreen(void)
{
    // Through the console, not the command processor.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info))
        return 1;
    const DWORD cells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y;
    DWORD written = 0;
    const COORD origin = {0, 0};
    FillConsoleOutputCharacterA(output, ' ', cells, origin, &written);
    FillConsoleOutputAttribute(output, info.wAttributes, cells, origin, &written);
    SetConsoleCursorPosition(output, origin);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelRebootSystem(void)
{
    return CurrentIdentity().Reboot() ? ZEL_SUCCESS : 1;
}

// The number of set bits of a processor mask.
static u32 _ZelCountSetBits(u64 mask)
{
    u32 count = 0;
    for (; mask; mask &= mask - 1)
        count++;
    return count;
}

u32 ZelGetLogicalCpuCount(void)
{
    constexpr u32 kInsufficientBuffer = 122;
    constexpr u32 kEntryBytes = 32; // processor mask, relationship, union
    SystemIdentity &identity = CurrentIdentity();
    u32 length = 0, error = 0;
    if (identity.ProcessorInformation(nullptr, &length, &error) || error != kInsufficientBuffer) {
        ZelDebugPrint("ZelGetLogicalCpuCount: Error, unknown error when execute GetLogicalProcessorInformation "
                      "function: %lu\n",
                      (unsigned long)error);
        return 1;
    }
    if (length == 0) {
        ZelDebugPrint("ZelGetLogicalCpuCount: Error, buffer length returned by the function is 0!\n");
        return 1;
    }
    u8 *entries = (u8 *)ZelAllocateMemory(length);
    if (!entries) {
        ZelDebugPrint("ZelGetLogicalCpuCount: Error, cannot allocate memory!\n");
        return 1;
    }
    u32 count = 1;
    if (!identity.ProcessorInformation(entries, &length, &error)) {
        ZelDebugPrint("ZelGetLogicalCpuCount: Error, unknown error when execute GetLogicalProcessorInformation "
                      "function: %lu\n",
                      (unsigned long)error);
    } else {
        count = 0;
        for (u32 at = 0; at + kEntryBytes <= length; at += kEntryBytes) {
            u64 mask;
            u32 relationship;
            memcpy(&mask, entries + at, 8);
            memcpy(&relationship, entries + at + 8, 4);
            if (relationship == 0) // a processor core
                count += _ZelCountSetBits(mask);
        }
    }
    ZelFreeMemory(entries);
    return count;
}

u8 ZelIsNanoServer(void)
{
    u32 value = 0;
    return CurrentIdentity().RegistryDword("Software\\Microsoft\\Windows NT\\CurrentVersion\\Server\\ServerLevels",
                                           "NanoServer", &value) &&
                   (value & 0xFF) == 1
               ? 1
               : 0;
}
