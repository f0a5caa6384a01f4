// The kernel driver's module on the FreeBSD stand-in: version check,
// reference counting across processes, connection and the driver's logging.
#include "freebsd_test_support.h"

namespace zkt::test {
namespace {

using FreeBsdModuleTest = FreeBsdTest;

TEST_F(FreeBsdModuleTest, VersionsThatBeginWithOnePointTwoAreAccepted)
{
    const struct {
        const char *version;
        bool accepted;
    } cases[] = {{"1.2", true}, {"1.2.7", true}, {"1.20", true}, {"1.1", false}, {"2.2", false}, {"1.", false}};
    for (const auto &c : cases) {
        sim().kernel.module_version = c.version;
        host().LoadModule();
        EXPECT_EQ(_ZelIsZktDriverVersionCorrect() != 0, c.accepted) << c.version;
        char version[ZEL_DRIVER_VERSION_SIZE] = {};
        ASSERT_EQ(ZelGetDriverVersion(version), ZEL_SUCCESS);
        EXPECT_STREQ(version, c.version);
        EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_SUCCESS);
    }
    char version[ZEL_DRIVER_VERSION_SIZE];
    EXPECT_EQ(ZelGetDriverVersion(version), ZEL_DRIVER_NOT_LOADED);
}

TEST_F(FreeBsdModuleTest, AWrongVersionIsRefusedUnlessAnyVersionIsAccepted)
{
    sim().kernel.module_version = "2.2";
    EXPECT_EQ(Start(0), ZEL_DRIVER_WRONG_VERSION);
    EXPECT_EQ(sim().kernel.load_count, 1);
    memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    EXPECT_EQ(Start(0x10000), ZEL_SUCCESS); // byte 2: any version
    EXPECT_TRUE(ZelIsZktDriverConnected());
}

TEST_F(FreeBsdModuleTest, UnloadWhileAnotherProcessHoldsAReference)
{
    StartWithDriver();
    host().HoldReferences(1);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 2);
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_DRIVER_IN_USE);
    EXPECT_TRUE(ZelIsZktDriverLoaded());
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 1);
}

TEST_F(FreeBsdModuleTest, ConnectingTwiceCountsOnce)
{
    StartWithDriver();
    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(sim().driver.reference_count(), 1u);
    EXPECT_EQ(_ZelDisconnectFromZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(Global_OsVariables.ZelDescriptor, -1);
    EXPECT_EQ(sim().driver.reference_count(), 0u);
    EXPECT_EQ(_ZelDisconnectFromZktDriver(), ZEL_SUCCESS); // not connected: nothing to do
}

TEST_F(FreeBsdModuleTest, ModuleStatesAndTheirAnswers)
{
    EXPECT_TRUE(ZelIsZktDriverInstalled());
    EXPECT_FALSE(ZelIsZktDriverLoaded());
    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_DRIVER_NOT_LOADED);
    EXPECT_EQ(_ZelIncrementZktDriverReferenceCounter(), ZEL_DRIVER_NOT_LOADED);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), -1);
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_SUCCESS);
    EXPECT_TRUE(ZelIsZktDriverLoaded());
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_OS_LOAD_DRIVER_FAILED); // the loader refuses a loaded module
    EXPECT_EQ(_ZelReloadZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(sim().kernel.unload_count, 1);
    host().UninstallModule();
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelLoadZktDriver(), ZEL_DRIVER_NOT_INSTALLED);
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_DRIVER_CONNECTION_FAILED); // no count to read
    EXPECT_EQ(ZelGetZktDriverVersionFromService(nullptr), ZEL_NOT_IMPLEMENTED);
}

// The module's own requests refused by the driver: each operation answers
// its failure instead of a count, a version or a connection it did not get.
// A connection whose reference the driver refused is no connection: the
// descriptor is given back, so the next connect takes a reference of its own
// and the shut-down does not drop another process's reference and unload the
// module under it.
TEST_F(FreeBsdModuleTest, AConnectionWithoutItsReferenceIsNotKept)
{
    host().LoadModule();
    host().HoldReferences(1);
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 6, zkt::sim::SimulatedDriver::Failure::SystemCall, EIO, 1);
    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_FALSE(ZelIsZktDriverConnected());
    ASSERT_EQ(_ZelConnectToZktDriver(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 2);
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_DRIVER_IN_USE);
    EXPECT_TRUE(ZelIsZktDriverLoaded());
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), 1);
}

TEST_F(FreeBsdModuleTest, RefusedModuleRequestsAnswerTheirFailures)
{
    using Failure = zkt::sim::SimulatedDriver::Failure;
    host().LoadModule();
    char version[ZEL_DRIVER_VERSION_SIZE] = {};

    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 6, Failure::SystemCall, EIO, 1);
    EXPECT_EQ(_ZelConnectToZktDriver(), ZEL_DRIVER_CONNECTION_FAILED) << "the count was not raised";
    EXPECT_EQ(sim().driver.reference_count(), 0u);

    ASSERT_EQ(_ZelConnectToZktDriver(), ZEL_SUCCESS);
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 7, Failure::SystemCall, EIO, 1);
    EXPECT_EQ(_ZelDisconnectFromZktDriver(), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(Global_OsVariables.ZelDescriptor, -1) << "the descriptor is closed all the same";

    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 5, Failure::SystemCall, EIO, 2);
    EXPECT_EQ(_ZelGetZktDriverReferenceCounter(), -1);
    EXPECT_EQ(_ZelUnloadZktDriver(), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_TRUE(ZelIsZktDriverLoaded()) << "no unload without a count";

    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 9, Failure::SystemCall, EIO, 2);
    EXPECT_EQ(ZelGetDriverVersion(version), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_FALSE(_ZelIsZktDriverVersionCorrect());
    // A driver that leaves the version text empty.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 9, Failure::Unimplemented, 0, 1);
    EXPECT_EQ(ZelGetDriverVersion(version), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(ZelGetDriverVersion(version), ZEL_SUCCESS);
}

TEST_F(FreeBsdModuleTest, DriverLogsNeedTheConnection)
{
    const struct {
        STATUS_CODE (*call)(void);
        bool on;
    } switches[] = {{_ZelEnableZktDriverLogs, true}, {_ZelDisableZktDriverLogs, false}};
    for (const auto &s : switches)
        EXPECT_EQ(s.call(), ZEL_DRIVER_NOT_CONNECTED);
    StartWithDriver();
    for (const auto &s : switches) {
        EXPECT_EQ(s.call(), ZEL_SUCCESS);
        EXPECT_EQ(sim().driver.logs_enabled(), s.on);
    }
    sim().driver.InjectFailure(ZEL_GROUP_OS, 54, zkt::sim::SimulatedDriver::Failure::SystemCall, EIO);
    for (const auto &s : switches)
        EXPECT_EQ(s.call(), ZEL_DRIVER_CONNECTION_FAILED);
}

TEST_F(FreeBsdModuleTest, PrintedDriverLogsAreTheDriversLines)
{
    host().system_log = "kernel: em0: link up\novkfreebsd: loaded\nsshd: login\novkfreebsd: adapter 01:00.0 claimed\n";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(_ZelPrintZktDriverLogs(), ZEL_SUCCESS);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ovkfreebsd: loaded\novkfreebsd: adapter 01:00.0 claimed\n");
}

} // namespace
} // namespace zkt::test
