// The versions of the OS network drivers: what a driver reports for an
// adapter's interface, a driver module's version by base-driver id (the
// loaded module's entry, else the built-in list or the module file of the
// running kernel), the environment block's lines, and the scan of a program's
// output where a missing program is never an answer.
#include <fstream>

#include "netdriver_test_support.h"

namespace zkt::test {
namespace {

TEST_F(NetDriverTest, AnAdapterOrALocationGivesItsDriversVersion)
{
    netdrivers().Driver(kDriver)->version = "7.1.4-k";
    ADAPTER_HANDLE handle = OpenDriverless(0);
    char version[32] = {};
    ASSERT_EQ(ZelGetBaseDriverVersion(handle, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_STREQ(version, "7.1.4-k");
    EXPECT_EQ(ZelGetBaseDriverVersion(handle, version, 7), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(version, "7.1.4-");
    EXPECT_EQ(ZelGetBaseDriverVersion(handle, nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetBaseDriverVersion(nullptr, version, 8), ZEL_INVALID_ADAPTER_HANDLE);

    const DEVICE_LOCATION location = Port(1);
    ASSERT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_STREQ(version, "7.1.4-k");
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, 4), ZEL_NOT_ENOUGH_SPACE);
    // No socket to ask the driver through, then an empty answer.
    netdrivers().refuse_sockets = true;
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_DRIVER_CONNECTION_FAILED);
    netdrivers().refuse_sockets = false;
    netdrivers().Driver(kDriver)->version = "";
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_DRIVER_CONNECTION_FAILED);
    netdrivers().Driver(kDriver)->answers_ethtool = false;
    EXPECT_EQ(ZelGetBaseDriverVersion(handle, version, sizeof(version)), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_DRIVER_CONNECTION_FAILED);
}

TEST_F(NetDriverTest, ModuleVersionsById)
{
    ScratchDir modules;
    zel::os::Settings().modules_directory = modules.path().string();
    const std::filesystem::path kernel = modules.path() / "6.1.0-zkt-sim";
    std::filesystem::create_directories(kernel / "kernel/drivers/net");
    {
        std::ofstream dep(kernel / "modules.dep");
        dep << "kernel/drivers/net/other.ko:\nkernel/drivers/net/dulme.ko: kernel/drivers/net/other.ko\n"
               "kernel/drivers/net/ozuk.ko.xz:\n";
        std::ofstream ko(kernel / "kernel/drivers/net/dulme.ko", std::ios::binary);
        ko << std::string("\x7f" "ELF\0srcversion=ABCDEF\0version=5.19.6-k\0license=GPL\0", 50);
        std::ofstream builtin(kernel / "modules.builtin.modinfo", std::ios::binary);
        builtin << std::string("ulvo.license=GPL\0ulvo.version=2.22.8\0", 37);
    }
    netdrivers().Driver("dulme")->module_version = "";
    netdrivers().Driver("ulvo")->module_version = "";
    netdrivers().Driver("ozuk")->module_version = "";
    netdrivers().Driver("pyrk")->module_version = "3.2.1-NAPI";

    char version[32] = {};
    struct Case {
        u32 id;
        STATUS_CODE status;
        const char *version;
    };
    const Case cases[] = {
        {0, ZEL_SUCCESS, "3.2.1-NAPI"},  // the loaded module's entry
        {1, ZEL_SUCCESS, "5.19.6-k"},    // the module file, not its "srcversion"
        {3, ZEL_SUCCESS, "2.22.8"},      // built into the kernel
        {5, 0xC86A2050, ""},             // a compressed module file cannot be read here
        {2, 1, ""},  {4, 1, ""},  {6, 1, ""},  {11, 1, ""},
        {7, 0xC86A2050, ""}, {8, 0xC86A2050, ""}, {9, 0xC86A2050, ""}, {10, 0xC86A2050, ""},
    };
    for (const Case &c : cases) {
        memset(version, 0, sizeof(version));
        EXPECT_EQ(ZelGetBaseDriverVersionById(c.id, version, sizeof(version)), c.status) << "id " << c.id;
        EXPECT_STREQ(version, c.version) << "id " << c.id;
    }
    EXPECT_EQ(ZelGetBaseDriverVersionById(0, version, 5), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(version, "3.2.");
    EXPECT_EQ(_ZelOsSpecGetBaseDriverVersionViaCommand("", version, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecGetBaseDriverVersionViaCommand("pyrk", nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecGetBaseDriverVersionViaCommand("pyrk", version, 0), ZEL_INVALID_PARAMETER);
    zel::os::Settings().modules_directory = "/lib/modules";
}

TEST_F(NetDriverTest, TheEnvironmentBlockShowsTheNetworkDriversVersions)
{
    netdrivers().Driver("ozuk")->module_version = "";
    const std::string log = host_->scratch().file("debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_OS);
    {
        ScopedEnv mask("ZKT_DEBUG_LOG", nullptr);
        ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
        ZelDebugPrintCloseFile();
    }
    std::string text = ReadFile(log);
    EXPECT_NE(text.find("     PYRK       Version   : 1.0.0-sim"), std::string::npos) << text;
    EXPECT_NE(text.find("     ULVO      Version   : 1.0.0-sim"), std::string::npos);
    EXPECT_NE(text.find("     OZUK       Version   : Base driver not found"), std::string::npos);
    EXPECT_EQ(text.find("-ENS"), std::string::npos) << "only on the hypervisor's OS types";
    EXPECT_EQ(text.find("Legacy"), std::string::npos) << "only with the environment's mask";
    {
        ScopedEnv mask("ZKT_DEBUG_LOG", "0x00004000");
        std::filesystem::remove(log);
        ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
        ZelDebugPrintCloseFile();
    }
    text = ReadFile(log);
    EXPECT_NE(text.find("     Legacy drivers not available\n"), std::string::npos) << text;
}

TEST(ScanResponseOfCommand, ScansTheOutputOfAProgramThatRan)
{
    char version[32] = {};
    const char *const echo[] = {"/bin/echo", "version:", "5.1.2-k", nullptr};
    ASSERT_EQ(_ZelScanResponseOfCommand(echo, 0xC86A2050, "%*s %30s", version), ZEL_SUCCESS);
    EXPECT_STREQ(version, "5.1.2-k");
    // A program that is not there, one named without a path, one that says nothing.
    const char *const missing[] = {"/nonexistent/sbin/modinfo", "pyrk", nullptr};
    EXPECT_EQ(_ZelScanResponseOfCommand(missing, 0xC86A2050, "%30s", version), 0xC86A2050u);
    const char *const relative[] = {"echo", "1.0", nullptr};
    EXPECT_EQ(_ZelScanResponseOfCommand(relative, 0xC86A2050, "%30s", version), 0xC86A2050u);
    const char *const silent[] = {"/bin/true", nullptr};
    EXPECT_EQ(_ZelScanResponseOfCommand(silent, 0xC86A2050, "%30s", version), 0xC86A2050u);
    EXPECT_EQ(_ZelScanResponseOfCommand(nullptr, 0xC86A2050, "%30s", version), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelScanResponseOfCommand(echo, 0xC86A2050, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
