// The real back ends under wine: wine's own service manager, version
// resources made with windres, the registry and the process token.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winnt_os.h"
#include "zel_debug.h"

namespace zkt::test {
namespace {

// The driver file the layer installs on this machine (64-bit Windows, x64).
std::string DriverFile()
{
    return zel::winnt::CurrentIdentity().SystemDirectory() + "\\Drivers\\ovksw64e.sys";
}

bool ServiceExists()
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return false;
    SC_HANDLE service = OpenServiceA(manager, "ZEL", SERVICE_QUERY_STATUS);
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return service != nullptr;
}

class WinntRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zel::winnt::IsUserAdmin()) << "wine's processes are administrators";
        zel::winnt::StopAndRemoveService();
    }
    void TearDown() override
    {
        zel::winnt::StopAndRemoveService();
        DeleteFileA(DriverFile().c_str());
    }
    static bool Install(const char *version)
    {
        return CopyFileA((std::string(version) + ".sys").c_str(), DriverFile().c_str(), FALSE) != 0;
    }
};

TEST_F(WinntRealTest, MismatchedDriverFileTouchesNoService)
{
    ASSERT_TRUE(Install("winnt_driver_1_5_0_0"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(zel::winnt::InstallAndStartService());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Driver version is v1.5.0.0 - expected v1.4.0.11"), std::string::npos) << out;
    EXPECT_FALSE(ServiceExists());
}

TEST_F(WinntRealTest, ServiceThatDoesNotStartIsCreatedOnceMoreAndRemoved)
{
    ASSERT_TRUE(Install("winnt_driver_1_4_0_11"));
    ZelEnableDebugPrint(0x4000);
    ASSERT_EQ(ZelDebugPrintOpenFile("winnt_service_log.txt"), ZEL_SUCCESS);
    // The file is no driver: wine's service manager creates the service but
    // cannot start it, so it is stopped, deleted and created once more.
    EXPECT_FALSE(zel::winnt::InstallAndStartService());
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);
    std::string out;
    if (FILE *log = fopen("winnt_service_log.txt", "r")) {
        char line[512];
        while (fgets(line, sizeof(line), log))
            out += line;
        fclose(log);
    }
    remove("winnt_service_log.txt");
    EXPECT_NE(out.find("Service failed to start"), std::string::npos) << out;
    EXPECT_EQ(out.find("Couldnt create the service the 2nd time either"), std::string::npos) << out;
    EXPECT_TRUE(ServiceExists()) << "the second creation stands";
    zel::winnt::StopAndRemoveService();
    EXPECT_FALSE(ServiceExists());
}

TEST_F(WinntRealTest, FileVersionOfTheResource)
{
    ASSERT_TRUE(Install("winnt_driver_1_4_0_11"));
    char text[ZEL_DRIVER_VERSION_SIZE] = {};
    EXPECT_EQ(ZelGetDriverVersion(text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "1.4.0.11");
    EXPECT_EQ(_ZelIsZktDriverVersionCorrect(), 1);
    EXPECT_EQ(ZelIsZktDriverInstalled(), 1);
}

TEST(WinntRealIdentity, DebugPrintSettingInTheRegistry)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\SDK", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD mask = 0x4000;
    ASSERT_EQ(RegSetValueExA(key, "DebugPrint", 0, REG_DWORD, (const BYTE *)&mask, sizeof(mask)), ERROR_SUCCESS);
    RegCloseKey(key);
    u32 value = 0;
    EXPECT_TRUE(zel::winnt::CurrentIdentity().RegistryDword("Software\\Corvane\\SDK", "DebugPrint", &value));
    EXPECT_EQ(value, mask);
    // The start takes it. No driver runs under wine: the real device does
    // not open and the start says so.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZelInitializeOsEx(), ZEL_DRIVER_CONNECTION_FAILED);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nUnable to load the driver. Please close all other applications and try again\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), mask);
    ZelEnableDebugPrint(0);
    ZelExitOs();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\SDK");
    EXPECT_FALSE(zel::winnt::CurrentIdentity().RegistryDword("Software\\Corvane\\SDK", "DebugPrint", &value));
}

TEST(WinntRealIdentity, WineRunsAsAdministratorOnX64)
{
    EXPECT_EQ(ZelCheckSecurity(), ZEL_SUCCESS);
    u32 code = 0;
    EXPECT_EQ(ZelIsTargetOperatingSystem(&code), 1);
    EXPECT_EQ(code, 12u);
    EXPECT_GE(ZelGetLogicalCpuCount(), 1u);
}

} // namespace
} // namespace zkt::test
