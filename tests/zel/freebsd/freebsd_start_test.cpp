// Start-up and shut-down of the FreeBSD layer on the stand-in: the machine
// and user checks, kernel-driver and driverless modes, the device files and
// the messages, quiet or not.
#include <algorithm>

#include "freebsd_test_support.h"

namespace zkt::test {
namespace {

const char kReinstall[] = "Connection to ZKT driver failed - please reinstall it!";

class FreeBsdStartTest : public FreeBsdTest {
protected:
    bool Opened(const std::string &path)
    {
        return std::count(host().opened.begin(), host().opened.end(), path) > 0;
    }
    bool RanModuleTool()
    {
        for (const auto &argv : host().programs_run) {
            if (argv[0].find("kld") != std::string::npos)
                return true;
        }
        return false;
    }
    void ExpectThreeFilesOpen()
    {
        EXPECT_GT(Global_OsVariables.IoDescriptor, 0);
        EXPECT_GT(Global_OsVariables.MemDescriptor, 0);
        EXPECT_GT(Global_OsVariables.PciDescriptor, 0);
    }
};

TEST_F(FreeBsdStartTest, WithoutTheModuleFileFallsBackToDriverlessMode)
{
    host().UninstallModule();
    std::string said;
    ASSERT_EQ(Start(0x100, &said), ZEL_SUCCESS);
    EXPECT_NE(said.find(kReinstall), std::string::npos) << said;
    EXPECT_TRUE(_ZelIsDriverlessModeOs());
    EXPECT_FALSE(ZelIsZktDriverConnected());
    ExpectThreeFilesOpen();
    EXPECT_FALSE(Opened("/dev/zel"));
    // ZelInitializeOs is the same start.
    memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZelInitializeOs(), ZEL_SUCCESS);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(_ZelIsDriverlessModeOs());
}

TEST_F(FreeBsdStartTest, WithoutTheModuleFileAndNoFallBackOpensNothing)
{
    host().UninstallModule();
    std::string said;
    EXPECT_EQ(Start(0, &said), ZEL_DRIVER_NOT_INSTALLED);
    EXPECT_NE(said.find(kReinstall), std::string::npos);
    EXPECT_TRUE(host().opened.empty());
    EXPECT_EQ(Global_OsVariables.IoDescriptor, 0);
}

TEST_F(FreeBsdStartTest, ShutDownAfterAStartThatOpenedNothingClosesNothing)
{
    // A descriptor of 0 is a file never opened, not the process's standard
    // input: the shut-down closes none of the three and answers as for a
    // file already closed.
    host().UninstallModule();
    ASSERT_EQ(Start(0), ZEL_DRIVER_NOT_INSTALLED);
    ASSERT_EQ(Global_OsVariables.IoDescriptor, 0);
    EXPECT_EQ(ZelExitOs(), ZEL_INVALID_DRIVER_HANDLE);
    EXPECT_EQ(Global_OsVariables.IoDescriptor, 0);
    EXPECT_EQ(Global_OsVariables.MemDescriptor, 0);
    EXPECT_EQ(Global_OsVariables.PciDescriptor, 0);
}

TEST_F(FreeBsdStartTest, AModuleTheLoaderRefuses)
{
    host().module_loadable = false;
    EXPECT_EQ(Start(0), ZEL_OS_LOAD_DRIVER_FAILED);
    EXPECT_TRUE(host().opened.empty());
    EXPECT_EQ(Start(0x100), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelIsDriverlessModeOs());
}

TEST_F(FreeBsdStartTest, DriverlessFlagNeverTouchesTheKernelDriver)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelIsDriverlessModeOs());
    EXPECT_FALSE(Opened("/dev/zel"));
    EXPECT_FALSE(RanModuleTool());
    EXPECT_FALSE(sim().kernel.module_loaded);
    ExpectThreeFilesOpen();
}

TEST_F(FreeBsdStartTest, KernelDriverModeLoadsConnectsAndShutsDown)
{
    ASSERT_EQ(Start(0), ZEL_SUCCESS);
    EXPECT_FALSE(_ZelIsDriverlessModeOs());
    EXPECT_TRUE(sim().kernel.module_loaded);
    EXPECT_EQ(sim().driver.reference_count(), 1u);
    ExpectThreeFilesOpen();
    // The module file reaches the loader as one argument.
    const std::vector<std::string> load = {"/sbin/kldload", "/boot/kernel/ovkfreebsd.ko"};
    EXPECT_NE(std::find(host().programs_run.begin(), host().programs_run.end(), load), host().programs_run.end());

    // An adapter opened in forced driverless mode moves the process there for good.
    EXPECT_TRUE(ZelIsDriverlessPossible());
    _ZelForceDriverlessModeOs();
    EXPECT_TRUE(_ZelIsDriverlessModeOs());
    EXPECT_TRUE(ZelIsZktDriverConnected()); // the connection stays until shut-down

    EXPECT_EQ(ZelExitOs(), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsZktDriverConnected());
    EXPECT_FALSE(sim().kernel.module_loaded);
    EXPECT_EQ(Global_OsVariables.IoDescriptor, -1);
    EXPECT_EQ(Global_OsVariables.PciDescriptor, -1);
    // A second shut-down finds /dev/io and /dev/pci closed.
    EXPECT_EQ(ZelExitOs(), ZEL_INVALID_DRIVER_HANDLE);
}

TEST_F(FreeBsdStartTest, RefusedMachinesAndUsers)
{
    struct Case {
        const char *machine; // null: "uname -m" cannot run
        unsigned user;
        STATUS_CODE answer;
        const char *line;
    };
    const Case cases[] = {
        {"amd64x", 0, ZEL_OS_INCORRECT_OS, "Attempt to Load on Incorrect OS"},
        {"i386", 0, ZEL_OS_INCORRECT_OS, "Attempt to Load on Incorrect OS"},
        {nullptr, 0, ZEL_OS_INCORRECT_OS, "Attempt to Load on Incorrect OS"},
        {"amd64", 1001, ZEL_OS_ACCESS_DENIED, "Insufficient security to access the ZEL APIs"},
    };
    for (const Case &c : cases) {
        host().machine_type_readable = c.machine != nullptr;
        host().machine_type = c.machine ? c.machine : "";
        host().user_id = c.user;
        for (u32 quiet : {0u, 0x01000000u}) {
            std::string said;
            EXPECT_EQ(Start(quiet | 0x100, &said), c.answer) << (c.machine ? c.machine : "none");
            EXPECT_EQ(said.find(c.line) != std::string::npos, quiet == 0) << said;
        }
        EXPECT_TRUE(host().opened.empty());
    }
    u32 type = 0;
    host().machine_type_readable = true;
    host().machine_type = "i386";
    EXPECT_FALSE(ZelIsTargetOperatingSystem(&type));
    host().machine_type = "amd64";
    EXPECT_TRUE(ZelIsTargetOperatingSystem(&type));
    EXPECT_EQ(type, 15u);
}

TEST_F(FreeBsdStartTest, QuietHidesOnlyTheTwoRefusals)
{
    host().UninstallModule();
    std::string said;
    ASSERT_EQ(Start(0x01000100, &said), ZEL_SUCCESS);
    EXPECT_NE(said.find(kReinstall), std::string::npos);
    EXPECT_EQ(Global_QuietInitialization, 1);
}

TEST_F(FreeBsdStartTest, ADeviceFileThatCannotOpenStopsTheStart)
{
    host().missing_files.insert("/dev/mem");
    std::string said;
    EXPECT_EQ(Start(0x1, &said), ZEL_OS_ACCESS_DENIED);
    EXPECT_NE(said.find("Cannot connect to /dev/mem device."), std::string::npos);
    EXPECT_TRUE(Opened("/dev/io"));
    EXPECT_FALSE(Opened("/dev/pci")); // not tried after /dev/mem
}

TEST_F(FreeBsdStartTest, CommandsRunWithoutAShell)
{
    // A program that exits 1 answers exactly the caller's failure status.
    const char *missing[] = {"/bin/ls", "/boot/kernel/none.ko", nullptr};
    EXPECT_EQ(_ZelSilentCommand(missing, 0x12345678u), 0x12345678u);
    EXPECT_EQ(_ZelSilentCommand(nullptr, 7), ZEL_INVALID_PARAMETER);
    // A name with shell syntax stays one argument.
    const char *odd[] = {"/bin/ls", "x; reboot", nullptr};
    EXPECT_EQ(_ZelSilentCommand(odd, 9), 9u);
    EXPECT_EQ(host().programs_run.back(), (std::vector<std::string>{"/bin/ls", "x; reboot"}));
    EXPECT_STREQ(_ZelGetCurrentShell(), "/bin/sh");
    // Scanned text lands in a bounded field.
    const char *stat[] = {"/sbin/kldstat", nullptr};
    char word[4] = {};
    EXPECT_EQ(_ZelScanResponseOfCommand(stat, 5, "%3s", word), ZEL_SUCCESS);
    EXPECT_STREQ(word, "Id");
    const char *unknown[] = {"/usr/bin/none", nullptr};
    EXPECT_EQ(_ZelScanResponseOfCommand(unknown, 5, "%3s", word), 5u);
    // Clearing the screen and rebooting are recorded, not done.
    _ZelClearScreen();
    EXPECT_EQ(ZelRebootSystem(), ZEL_SUCCESS);
    EXPECT_EQ(host().programs_run.back(), std::vector<std::string>{"/sbin/reboot"});
}

} // namespace
} // namespace zkt::test
