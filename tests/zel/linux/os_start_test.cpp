// The OS layer's start and stop on the simulated host: the start options,
// driver versions, the virtual-machine domain, module loading and the device
// node, the mapping decision, and the stop.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "os_linux_support.h"
#include "os_settings.h"

namespace zkt::test {
namespace {

using StartTest = SimulatedOsTest;

TEST_F(StartTest, DefaultHostStartsInKernelDriverModeAndStopsCleanly)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsDriverlessModeOs(), 0);
    EXPECT_EQ(ZelIsZktDriverConnected(), 1);
    EXPECT_TRUE(sim().kernel.module_loaded);
    EXPECT_TRUE(sim().kernel.node_exists); // made from the "/proc/devices" line
    EXPECT_EQ(sim().kernel.node_major, sim().kernel.driver_major);
    EXPECT_EQ(sim().driver.reference_count(), 1u);
    // The simulated driver reports an IOMMU: every access travels as a request.
    EXPECT_EQ(Global_OsVariables.UserSpaceMappingDisabled, 1);
    EXPECT_EQ(ZelCanMapMemoryToUserSpace(), 0);

    char version[ZEL_DRIVER_VERSION_SIZE] = {};
    ASSERT_EQ(ZelGetDriverVersion(version), ZEL_SUCCESS);
    EXPECT_STREQ(version, "1.2.0.15");
    u32 number = 0;
    EXPECT_EQ(_ZelGetDriverVersion(&number), ZEL_SUCCESS);
    EXPECT_EQ(number, 0x0102000Fu);

    EXPECT_EQ(ZelExitOs(), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsZktDriverConnected(), 0);
    EXPECT_FALSE(sim().kernel.module_loaded);
    EXPECT_FALSE(sim().kernel.node_exists);
    EXPECT_EQ(sim().driver.reference_count(), 0u);
}

TEST_F(StartTest, OptionMatrixWithoutTheModuleFile)
{
    struct Case {
        u8 driverless_only, fall_back, keep_version;
        STATUS_CODE expected;
        u8 driverless;
    };
    const Case cases[] = {
        {0, 0, 0, ZEL_DRIVER_NOT_INSTALLED, 0}, // nothing to fall back to
        {0, 1, 0, ZEL_SUCCESS, 1},              // ZelInitializeOs: driverless
        {1, 0, 0, ZEL_SUCCESS, 1},              // the driver is never tried
        {1, 1, 1, ZEL_SUCCESS, 1},
    };
    sim().kernel.UninstallModule();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << (int)c.driverless_only << (int)c.fall_back
                                        << (int)c.keep_version);
        EXPECT_EQ(Start(c.driverless_only, c.fall_back, c.keep_version), c.expected);
        if (c.expected == ZEL_SUCCESS) {
            EXPECT_EQ(_ZelIsDriverlessModeOs(), c.driverless);
            EXPECT_GT(Global_OsVariables.MemDescriptor, 0); // the memory device is open
        }
        EXPECT_EQ(ZelIsZktDriverConnected(), 0);
        EXPECT_EQ(ZelExitOs(), ZEL_SUCCESS);
    }
    EXPECT_EQ(sim().kernel.load_count, 0);
}

TEST_F(StartTest, ZelInitializeOsFallsBackToDriverless)
{
    sim().kernel.UninstallModule();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZelInitializeOs(), ZEL_SUCCESS);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Connection to ZKT driver failed - please reinstall it!\n"), std::string::npos);
    EXPECT_EQ(_ZelIsDriverlessModeOs(), 1);
}

TEST_F(StartTest, DriverlessOnlyNeverTouchesTheDriver)
{
    ASSERT_EQ(Start(1, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsDriverlessModeOs(), 1);
    EXPECT_EQ(sim().kernel.load_count, 0);
    EXPECT_EQ(sim().driver.request_count(), 0u);
}

TEST_F(StartTest, OldLoadedDriverIsReplacedUnlessTheVersionIsKept)
{
    struct Case {
        u8 keep_version;
        const char *installed;
        STATUS_CODE expected;
        const char *running;
        int loads, unloads;
    };
    const Case cases[] = {
        {0, "1.2.6.0", ZEL_SUCCESS, "1.2.6.0", 2, 1},            // unloaded, the installed one loaded
        {1, "1.2.6.0", ZEL_SUCCESS, "1.1.0.0", 1, 0},            // used unchanged
        {0, "1.1.9.9", ZEL_DRIVER_WRONG_VERSION, "1.1.9.9", 2, 1}, // the installed one is old too
        {0, "1.20", ZEL_SUCCESS, "1.20", 2, 1},                  // compared over the prefix only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.installed);
        TearDown();
        SetUp();
        zkt::sim::SimulatedKernel &kernel = sim().kernel;
        kernel.module_version = "1.1.0.0";
        kernel.LoadModule();
        ASSERT_EQ(_ZelMakeZktDriverNode(), ZEL_SUCCESS);
        kernel.module_version = c.installed;
        EXPECT_EQ(Start(0, 0, c.keep_version), c.expected);
        EXPECT_EQ(sim().driver.version_text, c.running);
        EXPECT_EQ(kernel.load_count, c.loads);
        EXPECT_EQ(kernel.unload_count, c.unloads);
    }
}

TEST_F(StartTest, VersionCheckAcceptsTheRequiredPrefix)
{
    const std::pair<const char *, u8> versions[] = {
        {"1.2.5.1", 1}, {"1.20", 1}, {"1.2", 1}, {"1.1.0.0", 0}, {"2.2.0.0", 0}, {"1.", 0}};
    sim().kernel.LoadModule();
    ASSERT_EQ(_ZelMakeZktDriverNode(), ZEL_SUCCESS);
    for (const auto &[text, correct] : versions) {
        sim().driver.version_text = text;
        EXPECT_EQ(_ZelIsZktDriverVersionCorrect(), correct) << text;
    }
    sim().driver.version_text = "";
    char version[ZEL_DRIVER_VERSION_SIZE];
    EXPECT_EQ(ZelGetDriverVersion(version), ZEL_DRIVER_CONNECTION_FAILED); // an empty text
}

TEST_F(StartTest, VirtualMachineDomainIsRefused)
{
    sim().driver.run_domain = ZEL_RUN_DOMAIN_GUEST;
    std::string output;
    EXPECT_EQ(Start(0, 0, 0, &output), ZEL_OS_INCORRECT_OS);
    EXPECT_NE(output.find("Virtual machine detected - it is not supported.\n"), std::string::npos);
    // The failed attempt keeps the connection it made.
    EXPECT_EQ(ZelIsZktDriverConnected(), 1);
    u8 guest = 0;
    EXPECT_EQ(ZelIsVirtualMachine(&guest), ZEL_SUCCESS);
    EXPECT_EQ(guest, 1);

    // With the fall-back option the start goes on driverless; the connection
    // stays for the services that test it.
    ASSERT_EQ(Start(0, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsDriverlessModeOs(), 1);
}

TEST_F(StartTest, RunDomainFailuresAreReported)
{
    s32 domain = -1;
    EXPECT_EQ(ZelGetOsRunDomain(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetOsRunDomain(&domain), ZEL_IOCTL_FAILED); // not connected
    u8 guest;
    EXPECT_EQ(ZelIsVirtualMachine(&guest), ZEL_DRIVER_NOT_CONNECTED);

    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 14, zkt::sim::SimulatedDriver::Failure::Unimplemented);
    std::string output;
    EXPECT_EQ(Start(0, 0, 0, &output), ZEL_IOCTL_FAILED); // the preset status
    EXPECT_NE(output.find("Cannot verify OS domain. Please try to reinstall ZKT driver\n"), std::string::npos);
}

TEST_F(StartTest, IncorrectMachineAndMissingRightsStopBeforeTheStateIsTouched)
{
    Global_OsVariables.Mappings[3].InUse = 1; // a marker the zeroing would clear
    sim().kernel.user_id = 1000;
    std::string output;
    EXPECT_EQ(Start(0, 1, 0, &output), ZEL_OS_ACCESS_DENIED);
    EXPECT_EQ(output, "Insufficient security to access the ZEL APIs\n");
    EXPECT_EQ(Global_OsVariables.Mappings[3].InUse, 1u);

    sim().kernel.user_id = 0;
    sim().kernel.identity.machine = "aarch64";
    EXPECT_EQ(Start(0, 1, 0, &output), ZEL_OS_INCORRECT_OS);
    EXPECT_EQ(output, "Attempt to Load on Incorrect OS\n");
    EXPECT_EQ(Global_OsVariables.Mappings[3].InUse, 1u);
}

TEST_F(StartTest, LoadingFailures)
{
    zkt::sim::SimulatedKernel &kernel = sim().kernel;
    // The module file loads by name when loading it from its file fails.
    kernel.insert_error = EPERM;
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_SUCCESS);
    EXPECT_TRUE(kernel.module_loaded);
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_SUCCESS);

    kernel.probe_error = ENOENT;
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_OS_LOAD_DRIVER_FAILED);
    EXPECT_FALSE(kernel.module_loaded);
    kernel.insert_error = kernel.probe_error = 0;

    // No " zel" line in "/proc/devices", or no node can be made.
    kernel.LoadModule();
    kernel.driver_major = 250;
    kernel.proc_devices_readable = false;
    EXPECT_EQ(_ZelMakeZktDriverNode(), ZEL_OS_LOAD_DRIVER_FAILED);
    kernel.proc_devices_readable = true;
    kernel.mknod_error = EPERM;
    EXPECT_EQ(_ZelMakeZktDriverNode(), ZEL_OS_LOAD_DRIVER_FAILED);
    kernel.mknod_error = 0;
    EXPECT_EQ(_ZelMakeZktDriverNode(), ZEL_SUCCESS);
    EXPECT_EQ(kernel.node_major, 250u);

    kernel.module_loaded = false; // the module's line is gone with it
    kernel.node_exists = false;
    EXPECT_EQ(_ZelMakeZktDriverNode(), ZEL_OS_LOAD_DRIVER_FAILED);
}

TEST_F(StartTest, ConnectionRetriesThroughReloadAndNode)
{
    // A node with a wrong major number: the first connection fails, a reload
    // makes a node that works.
    zkt::sim::SimulatedKernel &kernel = sim().kernel;
    kernel.LoadModule();
    kernel.node_exists = true;
    kernel.node_major = 7;
    EXPECT_EQ(Start(0, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(kernel.node_major, kernel.driver_major);
    EXPECT_EQ(kernel.unload_count, 1);
    EXPECT_EQ(kernel.load_count, 2);

    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_RESOURCE_UNAVAILABLE); // already connected
}

TEST_F(StartTest, ExitLeavesADriverThatOthersUse)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    // A second process holds a reference.
    zel::os::DriverTransport &transport = zel::os::CurrentDriverTransport();
    const int other = transport.Open("/dev/zel", O_RDONLY);
    DRIVER_REQUEST request;
    zel::os::PrepareRequest(request, 6, 4);
    ASSERT_EQ(transport.Ioctl(other, ZEL_GROUP_ADAPTER, &request), 0);
    transport.Close(other);

    EXPECT_EQ(ZelExitOs(), ZEL_DRIVER_IN_USE);
    EXPECT_TRUE(sim().kernel.module_loaded);
    EXPECT_EQ(ZelIsZktDriverConnected(), 0);
    EXPECT_EQ(sim().driver.reference_count(), 1u);
}

TEST_F(StartTest, DriverlessExitLeavesTheLoadedDriverAlone)
{
    sim().kernel.LoadModule();
    ASSERT_EQ(_ZelMakeZktDriverNode(), ZEL_SUCCESS);
    ASSERT_EQ(Start(1, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelExitOs(), ZEL_SUCCESS);
    EXPECT_TRUE(sim().kernel.module_loaded);
    EXPECT_EQ(sim().kernel.unload_count, 0);
    EXPECT_EQ(Global_OsVariables.MemDescriptor, -1);
}

TEST_F(StartTest, UnloadReportsNodeAndModuleFailures)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    sim().kernel.unlink_error = EACCES;
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_OS_UNLOAD_DRIVER_FAILED); // the module still goes
    EXPECT_FALSE(sim().kernel.module_loaded);

    sim().kernel.unlink_error = 0;
    sim().kernel.LoadModule();
    sim().kernel.delete_error = EBUSY;
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_OS_UNLOAD_DRIVER_FAILED);
    EXPECT_TRUE(sim().kernel.module_loaded);
    sim().kernel.delete_error = 0;
}

TEST_F(StartTest, ExitBeforeAnyStartClosesNothing)
{
    // The zeroed state holds descriptor 0, which is standard input, not a device.
    EXPECT_EQ(Global_OsVariables.MemDescriptor, 0);
    EXPECT_EQ(ZelExitOs(), ZEL_SUCCESS);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST_F(StartTest, MappingDecision)
{
    struct Case {
        const char *release;
        u32 iommu_answer;
        const char *kernel_log;
        u8 disabled;
    };
    const std::string banner = zel::os::Settings().iommu_banner;
    const Case cases[] = {
        {"3.10.0-xen", 0, "", 1},                 // old Xen kernel
        {"2.6.18-Xen", 0, "", 1},
        {"4.4.0-xen", 0, "", 0},                  // newer Xen: the driver map is tried (and fails here)
        {"6.1.0", 1, "", 1},                      // the driver reports an IOMMU
        {"6.1.0", 0, "", 0},
        {"6.1.0", 2, "", 0},                      // cannot tell: the kernel log decides
        {"6.1.0", 2, banner.c_str(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << " answer " << c.iommu_answer << " log " << c.kernel_log);
        TearDown();
        SetUp();
        sim().kernel.identity.release = c.release;
        sim().kernel.InstallModule();
        sim().driver.iommu_answer = c.iommu_answer;
        sim().kernel.kernel_log = std::string("boot\n") + c.kernel_log + "\n";
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        EXPECT_EQ(Global_OsVariables.UserSpaceMappingDisabled, c.disabled);
        // The driver cannot map, so "/dev/mem" is the memory device.
        EXPECT_NE(Global_OsVariables.MemDescriptor, Global_OsVariables.ZktDriverDescriptor);
        EXPECT_GT(Global_OsVariables.MemDescriptor, 0);
    }
}

TEST_F(StartTest, UnreadableKernelLogCountsAsIommu)
{
    sim().kernel.kernel_log_readable = false;
    EXPECT_EQ(_ZelIsIommuEnabled(), 1); // no connection: the log decides
    sim().kernel.kernel_log_readable = true;
    EXPECT_EQ(_ZelIsIommuEnabled(), 0);
}

TEST_F(StartTest, DriverLogSwitch)
{
    EXPECT_EQ(_ZelEnableZktDriverLogs(), ZEL_DRIVER_NOT_CONNECTED);
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelEnableZktDriverLogs(), ZEL_SUCCESS);
    EXPECT_TRUE(sim().driver.logs_enabled());
    EXPECT_EQ(_ZelDisableZktDriverLogs(), ZEL_SUCCESS);
    EXPECT_FALSE(sim().driver.logs_enabled());
    sim().driver.InjectFailure(ZEL_GROUP_OS, 54, zkt::sim::SimulatedDriver::Failure::SystemCall, EIO);
    EXPECT_EQ(_ZelEnableZktDriverLogs(), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(ZelGetZktDriverVersionFromService(nullptr), ZEL_NOT_IMPLEMENTED);
}

TEST_F(StartTest, ReferenceCounterFailuresFailTheConnection)
{
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 6, zkt::sim::SimulatedDriver::Failure::SystemCall, EIO);
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_DRIVER_CONNECTION_FAILED);
    // No reference, no connection: a descriptor kept without its reference
    // would let the shut-down drop another process's reference.
    EXPECT_EQ(ZelIsZktDriverConnected(), 0);
    EXPECT_NE(Start(0, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 0);
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 5, zkt::sim::SimulatedDriver::Failure::SystemCall, EIO);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), -1);
}

TEST_F(StartTest, LibraryLogFromTheEnvironmentShowsTheDriverState)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(host_->scratch().path().c_str()), 0);
    {
        ScopedEnv mask("ZKT_DEBUG_LOG", "0x00004000");
        ScopedEnv syslog("ZKT_DEBUG_SYSLOG", nullptr);
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        _ZelDebugPrintEnvInfo(); // once more, now that the driver is connected
    }
    const std::string log = ReadFile(host_->scratch().file(ZEL_SDK_LOG_FILE));
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_NE(log.find("ZKT Driver           : INSTALLED, NOT LOADED, NOT CONNECTED"), std::string::npos) << log;
    EXPECT_NE(log.find("ZKT Driver           : INSTALLED, LOADED, CONNECTED"), std::string::npos) << log;
    EXPECT_NE(log.find("Expected ZKT driver version  : 1.2.x.x"), std::string::npos);
    EXPECT_NE(log.find("ZKT driver version : 1.2.0.15 (CORRECT)"), std::string::npos);
    EXPECT_NE(log.find("Debug print enabled by system variable"), std::string::npos);
    EXPECT_NE(log.find("ZelInitializeOsEx: ZKT driver mode initialized"), std::string::npos);
}

TEST(StartSilentCommand, RunsOnlyAbsoluteProgramsWithoutAShell)
{
    const char *const ok[] = {"/bin/true", nullptr};
    const char *const fails[] = {"/bin/false", nullptr};
    const char *const relative[] = {"true", nullptr};
    const char *const injected[] = {"/bin/true; touch /tmp/zkt-never", nullptr};
    EXPECT_EQ(_ZelSilentCommand(ok, 0xC86A8017u), ZEL_SUCCESS);
    EXPECT_EQ(_ZelSilentCommand(fails, 0xC86A8017u), 0xC86A8017u);
    EXPECT_EQ(_ZelSilentCommand(relative, 0xC86A8017u), 0xC86A8017u);
    EXPECT_EQ(_ZelSilentCommand(injected, 0xC86A8017u), 0xC86A8017u);
    EXPECT_NE(access("/tmp/zkt-never", F_OK), 0);
    EXPECT_EQ(_ZelSilentCommand(nullptr, 0xC86A8017u), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
