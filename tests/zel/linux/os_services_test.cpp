// OS-layer services: delays and time stamps on the virtual clock, bounded
// strings, files and environment, locks, the periodic timer and "threads".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "os_variables.h"
#include "../zel_test_support.h"

using zkt::test::ScopedEnv;

namespace {

class OsServices : public testing::Test {
protected:
    zkt::test::VirtualHost host_;
};

TEST_F(OsServices, TenSecondDelayCostsNoRealTimeAndMovesTimeStamps)
{
    const auto wall_start = std::chrono::steady_clock::now();
    const u64 before = ZelGetTimeStamp();
    ZelDelayMilliseconds(10000);
    const u64 after = ZelGetTimeStamp();
    EXPECT_GE(after - before, 10000000000ull);
    EXPECT_LT(after - before, 10000000000ull + 100000000ull); // the per-call overhead is tiny
    EXPECT_LT(std::chrono::steady_clock::now() - wall_start, std::chrono::seconds(2));
}

TEST_F(OsServices, DelayEdgeCases)
{
    u64 before = host_.clock().Peek();
    ZelDelayMilliseconds(0);
    EXPECT_EQ(host_.clock().Peek(), before); // the clock is not even read

    before = ZelGetTimeStamp();
    ZelDelayMicroseconds(0);
    EXPECT_GT(ZelGetTimeStamp(), before);

    // count * 1000 wraps in 32 bits: 5 s asked, about 0.7 s waited.
    before = ZelGetTimeStamp();
    ZelDelayMicroseconds(5000000);
    const u64 waited = ZelGetTimeStamp() - before;
    EXPECT_GE(waited, 705032704ull);
    EXPECT_LT(waited, 705032704ull + 1000ull);
}

TEST_F(OsServices, TickRatesOfTheNanosecondTimeStamp)
{
    EXPECT_EQ(ZelGetTimeStampsPerMillisecond(), 1000000ull);
    EXPECT_EQ(ZelGetTimeStampsPerMicrosecond(), 1000ull);
}

TEST(OsRealClock, DelayWaitsOnTheMonotonicClock)
{
    const u64 before = ZelGetTimeStamp();
    ZelDelayMicroseconds(200);
    EXPECT_GT(ZelGetTimeStamp() - before, 200000ull);
}

TEST(OsStrings, CopySafeCases)
{
    char small[8];
    memset(small, 'x', sizeof(small));
    EXPECT_EQ(ZelStringCopySafe(small, 8, "abcdefghij", 11), small);
    EXPECT_STREQ(small, "abcdefg");

    char big[16];
    memset(big, 'x', sizeof(big));
    ZelStringCopySafe(big, 16, "abcdefghij", 3);
    EXPECT_EQ(std::string(big, 16), "abcxxxxxxxxxxxxx");

    EXPECT_EQ(ZelStringCopySafe(big, 16, "abc", 0), nullptr);
    EXPECT_EQ(ZelStringCopySafe(big, 0, "abc", 4), nullptr);
    EXPECT_EQ(ZelStringCopySafe(nullptr, 16, "abc", 4), nullptr);
    EXPECT_EQ(ZelStringCopySafe(big, 16, nullptr, 4), nullptr);

    ZelStringCopySafe(big, 16, "ab", 6); // short source: zero bytes up to count
    EXPECT_EQ(std::string(big, 7), std::string("ab\0\0\0\0x", 7));
}

TEST(OsStrings, ConcatenateNeverPassesTheDestination)
{
    char text[10] = "abc";
    EXPECT_EQ(ZelStringConcatenateSafe(text, sizeof(text), "defghijkl", 100), text);
    EXPECT_STREQ(text, "abcdefghi");
    char other[10] = "abc";
    ZelStringConcatenateSafe(other, sizeof(other), "defgh", 2);
    EXPECT_STREQ(other, "abcde");
    EXPECT_EQ(ZelStringConcatenateSafe(other, sizeof(other), "x", 0), nullptr);
}

TEST(OsStrings, FormattingAndScanning)
{
    char buffer[8];
    EXPECT_EQ(ZelPrintStringFormattedSafe(buffer, sizeof(buffer), "%s-%d", "value", 1234), 10);
    EXPECT_STREQ(buffer, "value-1");
    EXPECT_EQ(ZelPrintStringFormattedSafe(nullptr, 8, "x"), -1);
    EXPECT_EQ(ZelPrintStringFormattedSafe(buffer, 0, "x"), -1);

    unsigned value = 0;
    EXPECT_EQ(ZelScanFormattedString("0x1f", "%x", &value), 1);
    EXPECT_EQ(value, 0x1Fu);
    EXPECT_EQ(ZelScanFormattedString(nullptr, "%x", &value), -1);
}

// The argument-list printers as a caller with its own variable arguments
// reaches them.
int SafeThroughList(char *buffer, u64 size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = _ZelVPrintStringFormattedSafe(buffer, size, format, args);
    va_end(args);
    return result;
}

int UnboundedThroughList(char *buffer, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = _ZelVPrintStringFormatted(buffer, format, args);
    va_end(args);
    return result;
}

TEST(OsStrings, ArgumentListPrinters)
{
    // Size 8 and a longer text: seven characters and the terminating zero,
    // nothing past them; the answer is the full length.
    char buffer[12];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(SafeThroughList(buffer, 8, "%s-%d", "value", 1234), 10);
    EXPECT_STREQ(buffer, "value-1");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(SafeThroughList(nullptr, 8, "x"), -1);
    EXPECT_EQ(SafeThroughList(buffer, 8, nullptr), -1);

    EXPECT_EQ(UnboundedThroughList(buffer, "%s-%d", "value", 1234), 10);
    EXPECT_STREQ(buffer, "value-1234");
    EXPECT_EQ(UnboundedThroughList(nullptr, "x"), -1);
    EXPECT_EQ(UnboundedThroughList(buffer, nullptr), -1);
}

TEST(OsEnvironment, CopiedOnlyWhenItFits)
{
    ScopedEnv env("ZKT_TEST_VALUE", "abcd");
    for (u64 size : {5u, 6u}) {
        char destination[8] = "zzzzzzz";
        EXPECT_STREQ(ZelGetEnvironmentVariable("ZKT_TEST_VALUE", destination, size), "abcd");
        EXPECT_STREQ(destination, "abcd");
    }
    char destination[8] = "zzzzzzz";
    EXPECT_STREQ(ZelGetEnvironmentVariable("ZKT_TEST_VALUE", destination, 4), "abcd");
    EXPECT_STREQ(destination, "zzzzzzz");
    EXPECT_EQ(ZelGetEnvironmentVariable("ZKT_TEST_UNSET_VALUE", destination, 8), nullptr);
}

TEST(OsFiles, OpenRefusesDirectoriesAndCreatesMissingFiles)
{
    zkt::test::ScratchDir scratch;
    EXPECT_EQ(ZelOpenFile(scratch.path().c_str(), "r"), nullptr);
    const std::string path = scratch.file("new.txt");
    FILE *file = ZelOpenFile(path.c_str(), "a");
    ASSERT_NE(file, nullptr);
    fputs("12 ab", file);
    EXPECT_EQ(ZelCloseFile(file), 0);

    file = ZelOpenFile(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    int number = 0;
    char word[8] = {};
    EXPECT_EQ(ZelScanFormattedFile(file, "%d %7s", &number, word), 2u);
    EXPECT_EQ(number, 12);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(ZelScanFormattedFile(nullptr, "%d", &number), 0u);
    ZelCloseFile(file);
}

TEST_F(OsServices, TimerRegistrationsShareTheFirstSlot)
{
    std::vector<int> calls;
    auto first = [](void *context) { static_cast<std::vector<int> *>(context)->push_back(1); };
    auto second = [](void *context) { static_cast<std::vector<int> *>(context)->push_back(2); };
    u32 period = 100, id = 99;
    ASSERT_EQ(ZelRegisterTimerCallback(first, &period, &calls, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0u);
    ZelDelayMilliseconds(350);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));

    period = 50;
    ASSERT_EQ(ZelRegisterTimerCallback(second, &period, &calls, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0u);
    calls.clear();
    ZelDelayMilliseconds(120);
    EXPECT_EQ(calls, (std::vector<int>{2, 2}));

    EXPECT_EQ(ZelUnregisterTimerCallback(5), ZEL_OS_TIMER_CALLBACK_FAILED);
    const u64 before = ZelGetTimeStamp();
    EXPECT_EQ(ZelUnregisterTimerCallback(0), ZEL_SUCCESS);
    EXPECT_GE(ZelGetTimeStamp() - before, 61000000ull); // 50 ms period: waits 50 + 11 ms
    calls.clear();
    ZelDelayMilliseconds(1000);
    EXPECT_TRUE(calls.empty());
}

TEST_F(OsServices, TimerRegistrationChecksItsArguments)
{
    u32 period = 10, id = 0;
    auto callback = [](void *) {};
    EXPECT_EQ(ZelRegisterTimerCallback(nullptr, &period, nullptr, &id), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelRegisterTimerCallback(callback, nullptr, nullptr, &id), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelRegisterTimerCallback(callback, &period, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST(OsRealClock, PeriodicTimerRunsOnItsOwnThread)
{
    static std::atomic<int> calls{0};
    calls = 0;
    u32 period = 1, id = 0;
    ASSERT_EQ(ZelRegisterTimerCallback([](void *) { calls++; }, &period, nullptr, &id), ZEL_SUCCESS);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls < 3 && std::chrono::steady_clock::now() < deadline)
        ZelDelayMicroseconds(100);
    EXPECT_GE(calls.load(), 3);
    EXPECT_EQ(ZelUnregisterTimerCallback(id), ZEL_SUCCESS);
    const int after_stop = calls;
    ZelDelayMilliseconds(5);
    EXPECT_EQ(calls.load(), after_stop);
}

TEST(OsThreads, CreateRunsTheFunctionAtOnce)
{
    int ran = 0;
    ZEL_THREAD thread{};
    EXPECT_EQ(ZelCreateThread([](void *context) { ++*static_cast<int *>(context); }, &ran, &thread), ZEL_SUCCESS);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ZelIsThreadRunning(&thread), 0);
    EXPECT_EQ(ZelCreateThread(nullptr, &ran, &thread), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelCreateThread([](void *) {}, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTerminateThread(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelIsThreadRunning(nullptr), 0);
}

TEST_F(OsServices, LockMisuseIsReportedNotDeadlocked)
{
    ZelEnableDebugPrint(ZEL_DEBUG_KERNEL);
    ZEL_SPIN_LOCK lock;
    ZelInitializeSpinLock(&lock);
    EXPECT_EQ(ZelAcquireSpinLock(&lock), ZEL_SUCCESS);
    EXPECT_EQ(ZelAcquireSpinLock(&lock), ZEL_SUCCESS); // error-checking: reported, not blocked
    EXPECT_EQ(ZelReleaseSpinLock(&lock), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseSpinLock(&lock), ZEL_SUCCESS);
    ZelFreeSpinLock(&lock);
    const std::string log = host_.os_log();
    EXPECT_NE(log.find("Error while locking mutex: "), std::string::npos);
    EXPECT_NE(log.find("Error while release mutex: "), std::string::npos);
}

TEST_F(OsServices, DmaCopiesWithoutTheKernelDriver)
{
    ZelEnableDebugPrint(ZEL_DEBUG_OS);
    char source[4] = "abc", destination[4] = {};
    Global_OsVariables.UserSpaceMappingDisabled = 0;
    EXPECT_EQ(ZelKtoUMemcpy(destination, source, 4), destination);
    EXPECT_STREQ(destination, "abc");
    EXPECT_EQ(ZelKMemset(destination, 'z', 3), destination);
    EXPECT_STREQ(destination, "zzz");

    EXPECT_EQ(ZelUtoKMemcpy(destination, source, 4), nullptr);
    Global_OsVariables.UserSpaceMappingDisabled = 1;
    EXPECT_EQ(ZelKtoKMemcpy(destination, source, 4), nullptr);
    Global_OsVariables.UserSpaceMappingDisabled = 0;
    EXPECT_NE(host_.os_log().find("ZelUtoKMemcpy: ZKT driver is not connected \n"), std::string::npos);
    EXPECT_NE(host_.os_log().find("ZelKtoKMemcpy: Mapping to user space is disabled, but ZKT driver is not connected\n"),
              std::string::npos);

    volatile u32 word = 5;
    EXPECT_EQ(ZelAtomicIncrement32(&word), 0u); // only the kernel driver performs atomics
    EXPECT_EQ(word, 5u);
}

TEST(OsSystem, QueriesOfThisMachine)
{
    u32 type = 0;
    EXPECT_EQ(ZelIsTargetOperatingSystem(&type), 1); // CI runs on x86-64
    EXPECT_EQ(type, 16u);
    EXPECT_GE(ZelGetLogicalCpuCount(), 1u);
    u32 supported = 0;
    EXPECT_EQ(ZelDebugPrintSupport(&supported), ZEL_SUCCESS);
    EXPECT_EQ(supported, 0x1Bu);
    EXPECT_EQ(ZelGetMaximumContiguousAllocationSize(), 0x20000u);
    EXPECT_EQ(ZelIsDriverlessPossible(), 1);
}

TEST(OsSystem, AllocationIsZeroFilled)
{
    auto *block = static_cast<unsigned char *>(ZelAllocateMemory(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(block[i], 0);
    ZelFreeMemory(block);
    ZelFreeMemory(nullptr);
}

// An array whose size wraps in 32 bits would be a small block that its
// caller then fills past the end: such a size is refused, never truncated.
TEST(OsSystem, ArraySizesThatDoNotFitABlockAreRefused)
{
    struct Case {
        u32 count, record;
        bool fits;
        u32 bytes;
    } cases[] = {
        {0, 24, true, 0},
        {4, 24, true, 96},
        {0xFFFFFFFFu, 1, true, 0xFFFFFFFFu},
        {0x55555555u, 3, true, 0xFFFFFFFFu},
        {0x0AAAAAABu, 24, false, 0}, // would wrap to 8 bytes
        {0x80000000u, 2, false, 0},  // would wrap to 0 bytes
        {0xFFFFFFFFu, 0xFFFFFFFFu, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.record);
        u32 bytes = 0x5A5A5A5Au;
        EXPECT_EQ(ZelArrayBytes(c.count, c.record, &bytes), c.fits ? 1 : 0);
        EXPECT_EQ(bytes, c.fits ? c.bytes : 0x5A5A5A5Au);
        if (!c.fits) {
            EXPECT_EQ(ZelAllocateArray(c.count, c.record), nullptr);
        }
    }
    void *block = ZelAllocateArray(4, 24);
    EXPECT_NE(block, nullptr);
    ZelFreeMemory(block);
}

TEST(OsSystem, SecurityCheckNeedsTheAdministrator)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to compare both answers";
    EXPECT_EQ(ZelCheckSecurity(), ZEL_SUCCESS);
    const pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0)
            _exit(2);
        _exit(ZelCheckSecurity() == ZEL_OS_ACCESS_DENIED ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
