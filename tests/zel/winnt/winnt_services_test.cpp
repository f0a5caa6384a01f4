// The Windows layer's OS services: timers as real threads, delays and time
// stamps, strings and the environment, and what bad input gets.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "tests/zel/winnt/winnt_support.h"
#include "zel_debug.h"
#include "pci_os_road.h"
#include "sim/core/heap_shortage.h"
#include "zel_pci.h"

namespace zkt::test {
namespace {

void Count(void *context)
{
    ((std::atomic<u32> *)context)->fetch_add(1);
}

// A callback held inside until the test lets it go.
struct Held {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<u32> calls{0};
    ~Held() { CloseHandle(release); }
};

void Hold(void *context)
{
    Held *held = (Held *)context;
    held->calls++;
    WaitForSingleObject(held->release, INFINITE);
}

TEST_F(WinntTest, TimerSlots)
{
    std::atomic<u32> calls{0};
    // Long enough for a busy machine to end a thread within three intervals
    // (the intervals themselves pass on the virtual clock).
    u32 interval = 100;
    u32 ids[32];
    for (u32 i = 0; i < 32; i++) {
        ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &ids[i]), ZEL_SUCCESS);
        EXPECT_EQ(ids[i], i);
    }
    u32 id = 99;
    EXPECT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &id), ZEL_OS_TIMER_CALLBACK_FAILED) << "the 33rd";
    EXPECT_EQ(ZelUnregisterTimerCallback(31), ZEL_SUCCESS);
    EXPECT_EQ(ZelUnregisterTimerCallback(31), 1u) << "a slot not in use";
    EXPECT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 31u) << "the freed id is reused";
    for (u32 i = 0; i < 32; i++)
        EXPECT_EQ(ZelUnregisterTimerCallback(i), ZEL_SUCCESS);
}

TEST_F(WinntTest, TimerCallsItsCallback)
{
    std::atomic<u32> calls{0};
    u32 interval = 10;
    u32 id = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &id), ZEL_SUCCESS);
    // The thread waits on the virtual clock: calls come without real time.
    for (int spin = 0; spin < 1000000 && calls.load() < 3; spin++)
        SwitchToThread();
    EXPECT_GE(calls.load(), 3u);
    EXPECT_EQ(ZelUnregisterTimerCallback(id), ZEL_SUCCESS);
}

TEST_F(WinntTest, UnregisteringEndsWhileTheCallbackRuns)
{
    Held held;
    u32 interval = 20;
    u32 id = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(Hold, &interval, &held, &id), ZEL_SUCCESS);
    for (int spin = 0; spin < 1000000 && held.calls.load() == 0; spin++)
        SwitchToThread();
    ASSERT_EQ(held.calls.load(), 1u);
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(ZelUnregisterTimerCallback(id), ZEL_SUCCESS);
    EXPECT_LT(GetTickCount64() - before, 1000u) << "at most three intervals, not until the callback returns";

    // The thread still runs; its slot is not handed out until it ends, and
    // what it does after its unregistration reaches no slot.
    std::atomic<u32> calls{0};
    u32 other = 99;
    ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &other), ZEL_SUCCESS);
    EXPECT_NE(other, id);
    SetEvent(held.release);
    EXPECT_EQ(ZelUnregisterTimerCallback(other), ZEL_SUCCESS);
    u32 again = 99;
    for (int spin = 0; spin < 100000 && again != id; spin++) {
        if (again != 99)
            ZelUnregisterTimerCallback(again);
        SwitchToThread();
        ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &again), ZEL_SUCCESS);
    }
    EXPECT_EQ(again, id) << "reused once its thread ended";
    ZelUnregisterTimerCallback(again);
    EXPECT_EQ(held.calls.load(), 1u) << "the held callback was not called again";
}

TEST_F(WinntTest, StartClearsTheTimerSlots)
{
    std::atomic<u32> calls{0};
    u32 interval = 100;
    u32 id = 99;
    ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &id), ZEL_SUCCESS);
    ZelExitOs();
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_EQ(ZelUnregisterTimerCallback(id), 1u) << "the slot was cleared and its thread told to stop";
    u32 again = 99;
    for (int spin = 0; spin < 100000 && again != id; spin++) {
        if (again != 99)
            ZelUnregisterTimerCallback(again);
        SwitchToThread();
        ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &calls, &again), ZEL_SUCCESS);
    }
    EXPECT_EQ(again, id) << "handed out again once the old thread ended";
    ZelUnregisterTimerCallback(again);
}

TEST_F(WinntTest, TicksAndDelaysWithoutTheDriver)
{
    ZelExitOs();
    // Taken from the counter's frequency, not measured across driver delays
    // that return at once without a driver.
    EXPECT_EQ(ZelGetTimeStampsPerMicrosecond(), zkt::sim::WindowsStandIn::kFrequency / 1000000);
    EXPECT_EQ(ZelGetTimeStampsPerMillisecond(), zkt::sim::WindowsStandIn::kFrequency / 1000);
    // The start's pauses between its tries wait on the clock then.
    u64 before = 0, after = 0;
    sim().clock.Now(&before);
    port->records.clear();
    ZelDelayMilliseconds(500);
    sim().clock.Now(&after);
    EXPECT_GE(after - before, 500000000u);
    EXPECT_TRUE(port->records.empty());
    // With the driver the delay is one request, however long.
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    port->records.clear();
    ZelDelayMilliseconds(500);
    ASSERT_EQ(port->records.size(), 1u);
    EXPECT_EQ(FieldOf<u32>(port->records[0], 0), 500000u);
}

// A key source for the stop test: down from the given ask on.
int g_asks = 0;
int g_downFrom = 0;
u8 KeyDown()
{
    return ++g_asks >= g_downFrom ? 1 : 0;
}

TEST_F(WinntTest, DelaysThatCanBeStoppedGoInPieces)
{
    port->records.clear();
    EXPECT_EQ(ZelDelayMillisecondsUnless(1050, nullptr), 1050u);
    ASSERT_EQ(port->records.size(), 1u) << "without a stop test: one delay";
    // The whole count in tenths of a second, the rest last; asked before each.
    port->records.clear();
    g_asks = 0;
    g_downFrom = 1000;
    EXPECT_EQ(ZelDelayMillisecondsUnless(1050, KeyDown), 1050u);
    ASSERT_EQ(port->records.size(), 11u);
    EXPECT_EQ(FieldOf<u32>(port->records[0], 0), 100000u);
    EXPECT_EQ(FieldOf<u32>(port->records[10], 0), 50000u);
    EXPECT_EQ(g_asks, 11);
    // The key comes at the fourth ask: three pieces ran.
    port->records.clear();
    g_asks = 0;
    g_downFrom = 4;
    EXPECT_EQ(ZelDelayMillisecondsUnless(4294967295u, KeyDown), 300u);
    EXPECT_EQ(port->records.size(), 3u);
}

TEST_F(WinntTest, PortsAreOff)
{
    port->records.clear();
    EXPECT_EQ(ZelReadPort32(0xCF8), 0u);
    EXPECT_EQ(ZelWritePort8(0x80, 1), 0);
    EXPECT_EQ(ZelOsSupportsIoMode(), 0);
    EXPECT_TRUE(port->records.empty());
}

TEST_F(WinntTest, StringsStayInTheirBuffers)
{
    char small[10];
    memset(small, '#', sizeof(small));
    EXPECT_EQ(ZelStringCopySafe(small, sizeof(small), "abcdefghijklmnopqrst", 20), small);
    EXPECT_STREQ(small, "abcdefghi") << "9 characters and a terminator";

    u8 destination[12];
    memset(destination, 0xEE, sizeof(destination));
    const u8 source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ZelMemoryCopySafe(destination, 8, source, 10), nullptr) << "10 bytes into 8";
    EXPECT_EQ(destination[0], 0xEE);
    EXPECT_EQ(ZelMemoryCopySafe(destination, 8, source, 8), destination);
    EXPECT_EQ(destination[8], 0xEE) << "nothing past the destination's size";

    char joined[8] = "abc";
    EXPECT_EQ(ZelStringConcatenateSafe(joined, sizeof(joined), "defghijk", 8), joined);
    EXPECT_STREQ(joined, "abcdefg");

    char formatted[6];
    EXPECT_EQ(ZelPrintStringFormattedSafe(formatted, sizeof(formatted), "%s", "abcdefgh"), 5);
    EXPECT_STREQ(formatted, "abcde");
    EXPECT_EQ(ZelPrintStringFormattedSafe(nullptr, 6, "%s", "x"), -1);

    char text[] = "a,b;c";
    EXPECT_STREQ(ZelSplitStringIntoTokens(text, ",;"), "a");
    EXPECT_STREQ(ZelSplitStringIntoTokens(nullptr, ",;"), "b");
    EXPECT_STREQ(ZelSplitStringIntoTokens(nullptr, ",;"), "c");
    EXPECT_EQ(ZelSplitStringIntoTokens(nullptr, ",;"), nullptr);
}

TEST_F(WinntTest, EnvironmentValues)
{
    char buffer[16];
    ASSERT_TRUE(SetEnvironmentVariableA("ZKT_WINNT_VALUE", "on"));
    EXPECT_STREQ(ZelGetEnvironmentVariable("ZKT_WINNT_VALUE", buffer, sizeof(buffer)), "on");
    EXPECT_STREQ(buffer, "on");
    EXPECT_EQ(ZelGetEnvironmentVariable("ZKT_WINNT_MISSING", buffer, sizeof(buffer)), nullptr);
    // Values that do not fit the layer's buffer are refused whole.
    for (size_t length : {32766u, 32767u, 40000u}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'v');
        if (!SetEnvironmentVariableA("ZKT_WINNT_LONG", value.c_str()) ||
            GetEnvironmentVariableA("ZKT_WINNT_LONG", nullptr, 0) != length + 1)
            continue; // the system does not keep such a value whole itself
        const char *read = ZelGetEnvironmentVariable("ZKT_WINNT_LONG", buffer, sizeof(buffer));
        if (length < 32767)
            EXPECT_NE(read, nullptr);
        else
            EXPECT_EQ(read, nullptr);
        EXPECT_EQ(buffer[0], 'o') << "the caller's buffer is untouched when the value does not fit it";
    }
    SetEnvironmentVariableA("ZKT_WINNT_LONG", nullptr);
}

TEST_F(WinntTest, BadInput)
{
    u32 interval = 5, id = 0, value = 0;
    u64 address = 0;
    u16 count = 1;
    const DEVICE_LOCATION location = LocationOf(*Gigabit());
    port->records.clear();
    EXPECT_EQ(ZelRegisterTimerCallback(Count, nullptr, nullptr, &id), 1u);
    EXPECT_EQ(ZelRegisterTimerCallback(Count, &interval, nullptr, nullptr), 1u);
    EXPECT_EQ(ZelUnregisterTimerCallback(32), 1u);
    EXPECT_EQ(ZelUnregisterTimerCallback(0xFFFFFFFFu), 1u);
    EXPECT_EQ(ZelCreateThread(nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(ZelMmapAddress(nullptr, 0x1000, &interval), 1u);
    EXPECT_EQ(ZelMmapAddressIoctl(&address, 0x1000, nullptr), 1u);
    EXPECT_EQ(ZelUnmapAddressIoctl(0, 0x1000, 4), 1u);
    EXPECT_EQ(_ZelGetDriverVersion(nullptr), 1u);
    EXPECT_EQ(_ZelReadPciDeviceIoctl(nullptr, &count), 1u);
    EXPECT_EQ(_ZelOSReadPciConfig32(location, 0, nullptr), 1u);
    EXPECT_EQ(_ZelFillPciConfigSpecIoctl(location, nullptr, 0), 1u);
    EXPECT_EQ(ZelWriteRegister32(nullptr, 1), 1);
    EXPECT_EQ(ZelReadRegister32(nullptr), 0u);
    EXPECT_TRUE(port->records.empty()) << "nothing is sent for bad input";
    EXPECT_EQ(ZelReadPciConfig32(location, 64, &value), 1u) << "the conventional space ends at dword 63";
    EXPECT_EQ(ZelTerminateThread(nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ZelIsThreadRunning(nullptr), 0);
    EXPECT_EQ(ZelAtomicIncrement32(nullptr), 0u);
    ZelInitializeSpinLock(nullptr);
}

TEST_F(WinntTest, LocksAndAtomics)
{
    ZEL_SPIN_LOCK lock;
    memset(&lock, 0xFF, sizeof(lock));
    ZelInitializeSpinLock(&lock);
    EXPECT_EQ(lock.Lock, 0u);
    EXPECT_EQ(ZelAcquireSpinLock(&lock), ZEL_SUCCESS);
    EXPECT_EQ(lock.Lock, 1u);
    EXPECT_EQ(lock.Held, 1);
    EXPECT_EQ(ZelReleaseSpinLock(&lock), ZEL_SUCCESS);
    EXPECT_EQ(lock.Lock, 0u);
    ZelFreeSpinLock(&lock);
    EXPECT_EQ(lock.Initialized, 0);
    volatile u32 word = 7;
    EXPECT_EQ(ZelAtomicIncrement32(&word), 8u);
    EXPECT_EQ(ZelAtomicDecrement32(&word), 7u);
    EXPECT_EQ(ZelAtomicTestSet32(&word, 7, 9), 7u);
    EXPECT_EQ(word, 9u);
}

void Quick(void *context)
{
    ((std::atomic<u32> *)context)->store(1);
}

TEST_F(WinntTest, Threads)
{
    std::atomic<u32> ran{0};
    ZEL_THREAD thread = {};
    ASSERT_EQ(ZelCreateThread(Quick, &ran, &thread), ZEL_SUCCESS);
    WaitForSingleObject((HANDLE)thread.Handle, INFINITE);
    EXPECT_EQ(ran.load(), 1u);
    EXPECT_EQ(ZelIsThreadRunning(&thread), 0);
    CloseHandle((HANDLE)thread.Handle);
}

TEST_F(WinntTest, SystemQueries)
{
    u32 outputs = 0;
    EXPECT_EQ(ZelDebugPrintSupport(&outputs), ZEL_SUCCESS);
    EXPECT_EQ(outputs, 11u);
    struct {
        std::vector<u32> cores;
        u32 count;
    } cpus[] = {{{2, 2, 2, 2}, 8}, {std::vector<u32>(20, 2), 40}, {{1}, 1}, {{}, 0}};
    for (const auto &c : cpus) {
        host->cores = c.cores;
        EXPECT_EQ(ZelGetLogicalCpuCount(), c.count) << "the package entry is not counted";
    }
    host->processor_information_fails = true;
    EXPECT_EQ(ZelGetLogicalCpuCount(), 1u);
    host->processor_information_fails = false;
    host->cores = {2, 2};
    {
        zkt::sim::HeapShortage shortage(3 * 32);
        EXPECT_EQ(ZelGetLogicalCpuCount(), 1u) << "the entries cannot be allocated";
    }
    EXPECT_EQ(ZelGetMaximumContiguousAllocationSize(), 0x20000u);
    EXPECT_EQ(ZelCanMapMemoryToUserSpace(), 0);
    EXPECT_EQ(ZelIsDriverlessPossible(), 0);
    u8 vm = 0;
    EXPECT_EQ(ZelIsVirtualMachine(&vm), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelCheckSecurity(), ZEL_SUCCESS);
    host->admin_group = zel::winnt::AdminGroup::NoMemory;
    EXPECT_EQ(ZelCheckSecurity(), ZEL_RESOURCE_ALLOCATION_FAILED);
    host->admin_group = zel::winnt::AdminGroup::NotEnabled;
    EXPECT_EQ(ZelCheckSecurity(), ZEL_OS_ACCESS_DENIED);
    // The reboot is asked of the identity seam; no test runs the real one.
    EXPECT_EQ(ZelRebootSystem(), ZEL_SUCCESS);
    EXPECT_EQ(host->reboots, 1u);
}

} // namespace
} // namespace zkt::test
