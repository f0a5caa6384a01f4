// The Windows layer's start and exit on the stand-in: the start's answers
// and lines, the OS codes, the service's life cycle and the driver file's
// version checks, and the debug settings it takes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "tests/zel/winnt/winnt_support.h"
#include "zel_debug.h"

namespace zkt::test {
namespace {

using zkt::sim::WindowsStandIn;

bool Called(const WindowsStandIn &host, const std::string &call)
{
    return std::find(host.service_calls.begin(), host.service_calls.end(), call) != host.service_calls.end();
}

struct StartCase {
    const char *name;
    void (*arrange)(WindowsStandIn &host);
    STATUS_CODE status;
    const char *line;       // printed on standard output ("" none)
    bool touches_services;  // whether the service manager is asked at all
};

const StartCase kStartCases[] = {
    {"started", [](WindowsStandIn &) {}, ZEL_SUCCESS, "", true},
    {"not administrator", [](WindowsStandIn &h) { h.administrator = false; }, ZEL_OS_ACCESS_DENIED,
     "\nInsufficient privileges. Please run this program from the Administrator account\n", false},
    {"NT 4", [](WindowsStandIn &h) { h.os_major = 4; }, ZEL_OS_INCORRECT_OS,
     "\nThis program was built for a different version of Windows\n", false},
    {"version unreadable", [](WindowsStandIn &h) { h.os_version_readable = false; }, ZEL_OS_INCORRECT_OS,
     "\nThis program was built for a different version of Windows\n", false},
    // The service is created but its driver does not start: no device.
    {"no device", [](WindowsStandIn &h) { h.start_fails = true; }, ZEL_DRIVER_CONNECTION_FAILED,
     "\nUnable to load the driver. Please close all other applications and try again\n", true},
    // No driver file: the service manager is not touched, the device not found.
    {"no driver file", [](WindowsStandIn &h) { h.driver_files.clear(); }, ZEL_DRIVER_CONNECTION_FAILED,
     "\nUnable to load the driver. Please close all other applications and try again\n", false},
};

TEST_F(WinntUnstartedTest, StartAnswersAndLines)
{
    for (const StartCase &c : kStartCases) {
        SCOPED_TRACE(c.name);
        zkt::sim::UninstallWindows();
        host = zkt::sim::InstallWindows();
        ASSERT_NE(host, nullptr);
        port = std::make_unique<RecordingPort>(*host);
        zel::winnt::SetDriverPort(port.get());
        c.arrange(*host);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ZelInitializeOsEx(), c.status);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (*c.line)
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        EXPECT_EQ(!host->service_calls.empty(), c.touches_services);
        EXPECT_EQ(ZelIsZktDriverConnected(), c.status == ZEL_SUCCESS ? 1 : 0);
        ZelExitOs();
    }
}

struct OsCase {
    u32 platform, major, minor;
    u16 architecture;
    u32 code;
    bool supported;
};

TEST_F(WinntUnstartedTest, OsTypeCodes)
{
    const OsCase cases[] = {
        {2, 10, 0, 9, 12, true},  {2, 6, 1, 10, 12, true}, {2, 5, 2, 6, 11, false}, {2, 5, 1, 0, 10, true},
        {2, 5, 0, 9, 9, true},    {2, 3, 51, 0, 9, true},  {2, 4, 0, 0, 8, false},  {1, 4, 10, 0, 6, false},
        {3, 10, 0, 9, 0, false},
    };
    for (const OsCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor << " arch " << c.architecture);
        host->os_platform = c.platform;
        host->os_major = c.major;
        host->os_minor = c.minor;
        host->architecture = c.architecture;
        u32 code = 0xEE;
        EXPECT_EQ(ZelIsTargetOperatingSystem(&code), c.supported ? 1 : 0);
        EXPECT_EQ(code, c.code);
    }
    // A version that cannot be read stores no code.
    host->os_version_readable = false;
    u32 code = 0xEE;
    EXPECT_EQ(ZelIsTargetOperatingSystem(&code), 0);
    EXPECT_EQ(code, 0xEEu);
}

TEST_F(WinntUnstartedTest, MismatchedDriverFileCreatesNothing)
{
    host->driver_files[host->DriverFile()] = "1.5.0.0";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZelInitializeOsEx(), ZEL_DRIVER_CONNECTION_FAILED);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nDriver Mismatch Error - please reinstall the driver.\nDriver version is v1.5.0.0 - expected "
                       "v1.4.0.11\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(host->service_calls.empty());
    EXPECT_FALSE(host->service_exists);
}

TEST_F(WinntUnstartedTest, DriverStillRunningFromAnEarlierStartIsUsed)
{
    // The file was replaced by another version, but the right driver runs.
    host->service_exists = true;
    host->service_running = true;
    host->service_path = host->DriverFile();
    sim().kernel.module_loaded = true;
    host->driver_files[host->DriverFile()] = "1.5.0.0";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(WinntUnstartedTest, ServiceLifeCycleWithOtherClients)
{
    // An already-running service counts as started.
    host->service_exists = true;
    host->service_running = true;
    host->service_path = host->DriverFile();
    sim().kernel.module_loaded = true;
    host->AddOtherClient();
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_TRUE(Called(*host, "create ZEL"));
    EXPECT_TRUE(Called(*host, "open ZEL"));
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 2u);

    // The second client closes nothing of the service; its own handle is
    // closed all the same, so the next open does not leak it.
    host->service_calls.clear();
    EXPECT_EQ(_ZelCloseZktDriver(), ZEL_INVALID_DRIVER_HANDLE);
    EXPECT_FALSE(Called(*host, "delete"));
    EXPECT_TRUE(host->service_running);
    EXPECT_EQ(ZelIsZktDriverConnected(), 0);
    EXPECT_EQ(sim().driver.reference_count(), 1u) << "the handle was closed";

    // The other client goes away; the last one removes the service.
    sim().driver.DropClient();
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 1u);
    EXPECT_EQ(_ZelCloseZktDriver(), ZEL_SUCCESS);
    EXPECT_TRUE(Called(*host, "stop"));
    EXPECT_TRUE(Called(*host, "delete"));
    EXPECT_FALSE(host->service_exists);
}

TEST_F(WinntUnstartedTest, ServiceOfAnotherDriverFileIsCreatedOnceMore)
{
    host->service_exists = true;
    host->service_path = "C:\\old\\ovksw64e.sys"; // not a driver file the host has
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    const std::vector<std::string> expected = {"open manager", "create ZEL", "open ZEL", "start", "stop", "delete",
                                               "close service", "create ZEL", "start", "close service",
                                               "close manager"};
    EXPECT_EQ(host->service_calls, expected);
    EXPECT_EQ(host->service_path, host->DriverFile());
}

TEST_F(WinntUnstartedTest, ServiceManagerAskedForLeastRights)
{
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    ZelExitOs();
    constexpr u32 kAllManagerAccess = 0xF003F, kAllServiceAccess = 0xF01FF;
    ASSERT_FALSE(host->manager_access.empty());
    for (u32 access : host->manager_access)
        EXPECT_NE(access, kAllManagerAccess);
    for (u32 access : host->service_access)
        EXPECT_NE(access, kAllServiceAccess);
}

TEST_F(WinntUnstartedTest, DriverVersionChecks)
{
    struct {
        const char *file_version;
        u8 correct;
    } cases[] = {{"1.4.0.11", 1}, {"1.4.2.0", 1}, {"1.5.0.0", 0},
                 // Major and minor are numbers: 1.40 is not 1.4.
                 {"1.40.0.0", 0}, {"0.4.0.0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file_version);
        host->driver_files[host->DriverFile()] = c.file_version;
        EXPECT_EQ(_ZelIsZktDriverVersionCorrect(), c.correct);
        char text[ZEL_DRIVER_VERSION_SIZE] = {};
        EXPECT_EQ(ZelGetDriverVersion(text), ZEL_SUCCESS);
        EXPECT_STREQ(text, c.file_version);
    }
    host->driver_files.clear();
    char text[ZEL_DRIVER_VERSION_SIZE] = {};
    EXPECT_EQ(ZelGetDriverVersion(text), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(ZelIsZktDriverInstalled(), 0);
}

// The settings are read before the driver is opened; a mask with the
// driver-output bit asks the driver for its output once it is open.
TEST_F(WinntUnstartedTest, DebugPrintSettingEnablesItsMask)
{
    struct {
        const char *name;
        u32 setting;
        bool from_environment; // ZKT_DEBUG_LOG rather than the registry
        bool driver_output;    // the driver's own debug output switched on
    } cases[] = {{"registry", 0x4000, false, false},
                 {"registry, driver output", ZEL_DEBUG_KERNEL, false, true},
                 {"environment, driver output", ZEL_DEBUG_KERNEL, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char text[16];
        snprintf(text, sizeof(text), "0x%08X", c.setting);
        SetEnvironmentVariableA("ZKT_DEBUG_LOG", c.from_environment ? text : nullptr);
        host->registry["Software\\Corvane\\SDK\\DebugPrint"] = c.from_environment ? 0 : c.setting;
        ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetCurrentDebugPrintMask(), c.setting);
        EXPECT_EQ(sim().driver.logs_enabled(), c.driver_output);
        ZelEnableDebugPrint(0);
        _ZelDisableZktDriverLogs();
        ZelExitOs();
    }
    SetEnvironmentVariableA("ZKT_DEBUG_LOG", nullptr);
    // Absent or 0: no debug output.
    host->registry["Software\\Corvane\\SDK\\DebugPrint"] = 0;
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0u);
    EXPECT_FALSE(sim().driver.logs_enabled());
}

TEST_F(WinntUnstartedTest, NotAdministratorCallsNoService)
{
    host->administrator = false;
    EXPECT_EQ(_ZelOpenZktDriver(), ZEL_OS_ACCESS_DENIED);
    EXPECT_TRUE(host->service_calls.empty());
    EXPECT_EQ(host->device_opens, 0u);
}

} // namespace
} // namespace zkt::test
