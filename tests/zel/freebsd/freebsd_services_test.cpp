// Time, timers, locks, threads and the other services of the FreeBSD layer on
// the stand-in's virtual clock.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "freebsd_test_support.h"

namespace zkt::test {
namespace {

class FreeBsdServicesTest : public FreeBsdTest {
protected:
    void SetUp() override
    {
        FreeBsdTest::SetUp();
        _ZelResetOsLogFile();
    }
    void TearDown() override
    {
        _ZelResetOsLogFile();
        FreeBsdTest::TearDown();
    }
};

struct Calls {
    int count = 0;
    u64 stamp = 0;
};

void Count(void *context)
{
    Calls *calls = static_cast<Calls *>(context);
    calls->count++;
    // Callbacks run outside signal context (they print and read keys), so
    // they may call into the layer.
    calls->stamp = ZelGetTimeStamp();
}

TEST_F(FreeBsdServicesTest, TimerSlotsOnTheVirtualClock)
{
    Calls first, second, third;
    u32 interval = 1500;
    u32 handle = 99;
    ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &first, &handle), ZEL_SUCCESS);
    EXPECT_EQ(handle, 0u);
    const BSD_TIMER_SLOT &slot = Global_OsVariables.Timers[0];
    EXPECT_EQ(slot.Interval.Seconds, 1u);
    EXPECT_EQ(slot.Interval.Microseconds, 500000u);
    EXPECT_EQ(slot.FirstExpiry.Seconds, 1u);
    EXPECT_EQ(slot.FirstExpiry.Microseconds, 500000u);
    EXPECT_EQ(host().timer_first_us, 1500000u);
    EXPECT_EQ(host().timer_interval_us, 1500000u);

    ZelDelayMilliseconds(1499);
    EXPECT_EQ(first.count, 0);
    ZelDelayMilliseconds(2);
    EXPECT_EQ(first.count, 1);
    ZelDelayMilliseconds(3000);
    EXPECT_EQ(first.count, 3);

    u32 second_handle = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(Count, &interval, &second, &second_handle), ZEL_SUCCESS);
    EXPECT_EQ(second_handle, 1u);
    u32 third_handle = 0;
    EXPECT_EQ(ZelRegisterTimerCallback(Count, &interval, &third, &third_handle), ZEL_OS_TIMER_CALLBACK_FAILED);

    // Unregistering waits (500,000 us / 1000 + 11) times 1 ms and stops the timer.
    const unsigned sleeps = host().sleeps;
    ASSERT_EQ(ZelUnregisterTimerCallback(0), ZEL_SUCCESS);
    EXPECT_EQ(host().sleeps - sleeps, 511u);
    const int calls = first.count + second.count;
    ZelDelayMilliseconds(5000);
    EXPECT_EQ(first.count + second.count, calls);
    EXPECT_EQ(ZelUnregisterTimerCallback(0), ZEL_OS_TIMER_CALLBACK_FAILED);
    EXPECT_EQ(ZelUnregisterTimerCallback(1), ZEL_SUCCESS);
    EXPECT_EQ(ZelUnregisterTimerCallback(1), ZEL_OS_TIMER_CALLBACK_FAILED);
    EXPECT_EQ(ZelRegisterTimerCallback(nullptr, &interval, &first, &handle), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelRegisterTimerCallback(Count, nullptr, &first, &handle), ZEL_INVALID_PARAMETER);
    // A timer that cannot be armed leaves its slot free.
    host().timer_fails = true;
    EXPECT_EQ(ZelRegisterTimerCallback(Count, &interval, &first, &handle), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Global_OsVariables.Timers[0].Callback, nullptr);
}

TEST_F(FreeBsdServicesTest, StampsDelaysAndRates)
{
    const u64 before = ZelGetTimeStamp();
    ZelDelayMicroseconds(250);
    const u64 after = ZelGetTimeStamp();
    EXPECT_GE(after - before, 250000u);
    EXPECT_LT(after - before, 260000u);
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    const unsigned sleeps = host().sleeps;
    EXPECT_EQ(ZelGetTimeStampsPerMillisecond(), per_ms); // measured once
    EXPECT_EQ(host().sleeps, sleeps);
    EXPECT_GE(per_ms, 1000000u);
    EXPECT_GE(ZelGetTimeStampsPerMicrosecond(), 1000u);
}

TEST_F(FreeBsdServicesTest, ThreadsRunOnTheCallersThread)
{
    struct Seen {
        int calls = 0;
        u8 running = 1;
        ZEL_THREAD *thread = nullptr;
    } seen;
    ZEL_THREAD thread = {};
    seen.thread = &thread;
    auto body = [](void *context) {
        Seen *s = static_cast<Seen *>(context);
        s->calls++;
        s->running = ZelIsThreadRunning(s->thread);
    };
    ASSERT_EQ(ZelCreateThread(body, &seen, &thread), ZEL_SUCCESS);
    EXPECT_EQ(seen.calls, 1); // done when the call returns
    EXPECT_FALSE(ZelIsThreadRunning(&thread));
    EXPECT_EQ(ZelCreateThread(nullptr, &seen, &thread), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTerminateThread(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTerminateThread(&thread), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsThreadRunning(nullptr));
}

TEST_F(FreeBsdServicesTest, LocksAndAtomics)
{
    EXPECT_EQ(ZelAcquireSpinLock(nullptr), ZEL_INVALID_PARAMETER);
    ZEL_SPIN_LOCK lock;
    ZelInitializeSpinLock(&lock);
    EXPECT_EQ(ZelAcquireSpinLock(&lock), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseSpinLock(&lock), ZEL_SUCCESS);
    ZelFreeSpinLock(&lock);
    // Without the kernel driver the atomics are done here: leaving them to a
    // driver that is not there would answer nothing and change nothing.
    volatile u32 word = 41;
    EXPECT_EQ(ZelAtomicIncrement32(&word), 42u);
    EXPECT_EQ(ZelAtomicDecrement32(&word), 41u);
    EXPECT_EQ(word, 41u);
    // With it, the driver performs them on DMA memory.
    StartWithDriver();
    ZelDisableMapMemoryToUserSpace(); // DMA memory stays the driver's: kernel addresses
    u64 physical = 0;
    void *kernel = ZelAllocateMemoryNonPaged(64, 64, &physical);
    ASSERT_NE(kernel, nullptr);
    volatile u32 *counter = (volatile u32 *)kernel;
    EXPECT_EQ(ZelAtomicIncrement32(counter), 1u);
    EXPECT_EQ(ZelAtomicIncrement32(counter), 2u);
    EXPECT_EQ(ZelAtomicDecrement32(counter), 1u);
    u32 value = 0;
    memcpy(&value, sim().memory.Resolve(physical, 4), 4);
    EXPECT_EQ(value, 1u);
    ZelFreeMemoryNonPaged(kernel);
}

TEST_F(FreeBsdServicesTest, FilesAndTheDriversLog)
{
    const std::string directory = UniqueTempPath("freebsd-dir");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    EXPECT_EQ(ZelOpenFile(directory.c_str(), "r"), nullptr);
    const std::string created = UniqueTempPath("freebsd-new");
    FILE *file = ZelOpenFile(created.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ZelCloseFile(file);
    EXPECT_EQ(access(created.c_str(), F_OK), 0);

    char line[] = "a debugger line\n";
    ASSERT_EQ(_ZelDebugPrintToDebugger(line), ZEL_SUCCESS);
    // The layer's own debug lines go there too while the OS mask is on.
    ZelEnableDebugPrint(ZEL_DEBUG_OS);
    host().machine_type = "i386";
    EXPECT_EQ(Start(0x100), ZEL_OS_INCORRECT_OS);
    ZelEnableDebugPrint(0);
    std::stringstream text;
    text << std::ifstream(zel::freebsd::Settings().log_file).rdbuf();
    EXPECT_EQ(text.str().rfind("a debugger line\n", 0), 0u) << text.str();
    _ZelEnableDebugPrint();
    std::stringstream after;
    after << std::ifstream(zel::freebsd::Settings().log_file).rdbuf();
    EXPECT_NE(after.str().find("--- Enabled Debug Print ---"), std::string::npos);
    EXPECT_NE(text.str().find("Attempt to Load on Incorrect OS\n"), std::string::npos) << text.str();
    // A log path that is a directory cannot take lines.
    _ZelResetOsLogFile();
    zel::freebsd::Settings().log_file = directory;
    EXPECT_EQ(_ZelDebugPrintToDebugger(line), ZEL_OS_DEBUG_PRINT_FAILED);
    u32 outputs = 0;
    EXPECT_EQ(ZelDebugPrintSupport(&outputs), ZEL_SUCCESS);
    EXPECT_EQ(outputs, 0xBu);
    EXPECT_GE(ZelGetLogicalCpuCount(), 1u);
    unlink(created.c_str());
    rmdir(directory.c_str());
}

} // namespace
} // namespace zkt::test
