// The FreeBSD layer's own kernel-driver requests (interrupts, in-use marks,
// PCI resources) against the simulated kernel driver behind the stand-in.
#include "freebsd_test_support.h"

namespace zkt::test {
namespace {

using FreeBsdRequestsTest = FreeBsdTest;

TEST_F(FreeBsdRequestsTest, WithoutTheDriverEveryRequestAnswersItsPresets)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION at = Location(1, 0, 0);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(at, 1), 0);
    u64 handle = 77;
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(3, at, &handle, nullptr), 1u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(_ZelInitializeInterruptsIoctl((void *)0x1000), 1u);
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(5, at, &handle, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(FreeBsdRequestsTest, InUseMarks)
{
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 1);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(at, 1), 1);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 1);
    EXPECT_EQ(_ZelIsAdapterInUse(Location(1, 0, 0)), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(at, 0), 1);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(Location(9, 0, 0), 1), 0); // no such function
}

TEST_F(FreeBsdRequestsTest, ResourcesAreClaimedReportedAndReleased)
{
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 0);
    zkt::sim::SimFunction &port = *sim().Function("01:00.0");
    ZEL_DEVICE_RESOURCE resources[ZEL_OS_RESOURCE_COUNT] = {};
    u64 handle = 0;
    ASSERT_EQ(_ZelOsDeviceResourceIoctl(3, at, &handle, resources), ZEL_SUCCESS);
    EXPECT_EQ(handle, zkt::sim::SimulatedDriver::DeviceReference(port.address()));
    EXPECT_EQ((u32)resources[0].Type, ZEL_RESOURCE_MEMORY);
    EXPECT_EQ((u64)resources[0].Address, port.BarAddress(0)); // packed records: compared as values
    EXPECT_EQ((u32)resources[2].Type, ZEL_RESOURCE_IO);
    EXPECT_EQ((u64)resources[2].Address, port.BarAddress(2));
    u64 reported = 0;
    ZEL_DEVICE_RESOURCE again[ZEL_OS_RESOURCE_COUNT] = {};
    ASSERT_EQ(_ZelOsDeviceResourceIoctl(8, at, &reported, again), ZEL_SUCCESS);
    EXPECT_EQ(reported, handle);
    EXPECT_EQ((u64)again[3].Address, (u64)resources[3].Address);
    // The release sends the handle; a second release finds nothing claimed.
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_SUCCESS);
    EXPECT_NE(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(3, Location(9, 0, 0), &handle, nullptr), ZEL_PCI_NOT_VALID_SLOT);
}

TEST_F(FreeBsdRequestsTest, InterruptContextsRegisterAndRelease)
{
    StartWithDriver();
    ZelDisableMapMemoryToUserSpace(); // the context is the driver's memory: its kernel address
    void *context = ZelAllocateMemoryNonPaged(24, 8, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(_ZelInitializeInterruptsIoctl(context), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUninitializeInterruptsIoctl(context), ZEL_SUCCESS);
    EXPECT_NE(_ZelUninitializeInterruptsIoctl(context), ZEL_SUCCESS);
    ZelFreeMemoryNonPaged(context);
}

} // namespace
} // namespace zkt::test
