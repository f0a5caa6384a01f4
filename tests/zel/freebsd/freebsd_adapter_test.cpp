// Adapter set-up and release of the FreeBSD layer against the stand-in: the
// kernel driver's in-use marks and resource claims, the OS network driver
// stopped and restarted, virtual functions left alone, the driverless
// request socket, and the kernel-side interrupt context.
#include "adapter_os.h"

#include <functional>

#include "../debug_capture_support.h"
#include "freebsd_netdriver_support.h"

namespace zkt::test {
namespace {

using FreeBsdAdapterTest = FreeBsdNetTest;

constexpr INIT_FLAGS kExclusive = 0x80000000u;
constexpr INIT_FLAGS kStopDriver = 0x10000000u;

BSD_DEVICE_CONTEXT *ContextOf(ADAPTER_STRUCTURE *adapter)
{
    return (BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
}

TEST_F(FreeBsdAdapterTest, ExclusiveOpenClaimsAndReleaseGivesBack)
{
    StartWithDriver();
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ADAPTER_STRUCTURE *adapter = Adapter(at, kExclusive);
    adapter->MacType = (MAC_TYPE_CODE)0x1234;
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kExclusive), ZEL_SUCCESS);
    BSD_DEVICE_CONTEXT *context = ContextOf(adapter);
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->InterfaceName, "pyrk0");
    EXPECT_STREQ(context->DriverNode, "pyrk.0");
    EXPECT_EQ(context->MarkedInUse, 1);
    EXPECT_EQ(context->KernelDeviceHandle, zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address()));
    EXPECT_NE(context->KernelContext, 0u);
    EXPECT_EQ(adapter->OsMode, 0u);
    EXPECT_EQ(adapter->BaseDriverDescriptor, -1);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 1);
    EXPECT_EQ(_ZelOsSpecGetAdapterOsContext(adapter), context);

    // After the module: the kernel context carries the interrupt line and MAC type.
    ASSERT_EQ(_ZelPostInitializeAdapterOs(adapter), ZEL_SUCCESS);
    BSD_KERNEL_CONTEXT kernel = {};
    ASSERT_NE(ZelKtoUMemcpyIoctl(&kernel, (void *)(uintptr_t)context->KernelContext, sizeof(kernel)), nullptr);
    u32 dword15 = 0;
    ASSERT_EQ(ZelReadPciConfig32(at, 15, &dword15), ZEL_SUCCESS);
    EXPECT_EQ(kernel.InterruptLine, dword15 & 0xFF);
    EXPECT_EQ(kernel.MacType, 0x1234u);
    EXPECT_EQ(_ZelHasInterruptOccurredOs(adapter), 0);

    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(adapter->DeviceContext, nullptr);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    u64 handle = 0;
    EXPECT_NE(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_SUCCESS); // nothing left claimed
    EXPECT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelReleaseAdapterOs(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
}

// Another process holds the adapter: its in-use mark refuses an exclusive open.
TEST_F(FreeBsdAdapterTest, ExclusiveOpenOfAnAdapterInUseIsRefused)
{
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ASSERT_EQ(_ZelMarkAdapterInUseIoctl(at, 1), 1); // the other process's mark
    for (INIT_FLAGS flags : {kExclusive, kStopDriver}) {
        ADAPTER_STRUCTURE *adapter = Adapter(at, flags);
        ZEL_DEVICE device = {};
        EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, flags), ZEL_ADAPTER_IN_USE) << flags;
        EXPECT_EQ(adapter->DeviceContext, nullptr);
    }
    // A shared open goes on beside it.
    ADAPTER_STRUCTURE *adapter = Adapter(at);
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    EXPECT_EQ(ContextOf(adapter)->MarkedInUse, 0);
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 1); // the other process's mark stays
}

TEST_F(FreeBsdAdapterTest, VirtualFunctionsAreNeverClaimed)
{
    StartWithDriver();
    DEVICE_LOCATION at = Location(1, 0, 0);
    at.VirtualFunction = 1;
    ADAPTER_STRUCTURE *adapter = Adapter(at);
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    EXPECT_EQ(ContextOf(adapter)->KernelDeviceHandle, 0u);
    u64 handle = 0;
    EXPECT_NE(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_SUCCESS); // nothing was claimed
    // Claimed by someone else, the release leaves the claim in place.
    ASSERT_EQ(_ZelOsDeviceResourceIoctl(3, at, &handle, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_SUCCESS);
}

TEST_F(FreeBsdAdapterTest, ResourcesAreCopiedWithoutGaps)
{
    std::string error;
    ASSERT_NE(zkt::sim::InstallFreeBsdTopology(R"(function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000

function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1

function 01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  bar 0 mem32 16K
  bar 2 io 32
  bar 5 mem32 4K
  interrupt 1 11
)",
                                               &error),
              nullptr)
        << error;
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ADAPTER_STRUCTURE *adapter = Adapter(at);
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    zkt::sim::SimFunction &function = *sim().Function("01:00.0");
    EXPECT_EQ((u32)device.ResourceCount, 3u); // packed record: compared as a value
    const u64 expected[3] = {function.BarAddress(0), function.BarAddress(2), function.BarAddress(5)};
    const u32 types[3] = {ZEL_RESOURCE_MEMORY, ZEL_RESOURCE_IO, ZEL_RESOURCE_MEMORY};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ((u64)device.Resources[i].Address, expected[i]) << i;
        EXPECT_EQ((u32)device.Resources[i].Type, types[i]) << i;
    }
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
}

TEST_F(FreeBsdAdapterTest, DriverlessOpenWithAndWithoutTheSocket)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ZEL_DEVICE device = {};
    // No driver bound: the lookup's failure is the answer.
    ADAPTER_STRUCTURE *adapter = Adapter(at);
    EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), 0xC86A2048u);
    EXPECT_EQ(adapter->DeviceContext, nullptr);
    Bind("01:00.0", "pyrk");
    adapter = Adapter(at);
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter->OsMode, 1u);
    EXPECT_GE(adapter->BaseDriverDescriptor, 0);
    EXPECT_EQ(_ZelPostInitializeAdapterOs(adapter), ZEL_SUCCESS);
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(adapter->BaseDriverDescriptor, -1);
    host().refuse_sockets = true;
    for (INIT_FLAGS flags : {0x8u, 0x800u}) {
        adapter = Adapter(at, flags);
        EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, flags), ZEL_DRIVER_CONNECTION_FAILED) << flags;
        EXPECT_EQ(adapter->DeviceContext, nullptr);
    }
    adapter = Adapter(at);
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter->OsMode, 3u);
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
}

TEST_F(FreeBsdAdapterTest, StopDriverFlagStopsAndRestartsTheOsDriver)
{
    StartWithDriver();
    for (const StopStartCase &c : kStopStartCases) {
        SCOPED_TRACE(c.down);
        Bind(c);
        const DEVICE_LOCATION at = Location(1, 0, 0);
        ADAPTER_STRUCTURE *adapter = Adapter(at, kStopDriver);
        ZEL_DEVICE device = {};
        ProgramsRun();
        ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kStopDriver), ZEL_SUCCESS);
        EXPECT_TRUE(Ran(ProgramsRun(), c.down));
        ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
        EXPECT_TRUE(Ran(ProgramsRun(), c.up));
        // An open that fails after the stop starts the driver again: the
        // access layer releases only opens that succeeded, so the port would
        // otherwise stay down (or detached) after the tool ends.
        sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 3, zkt::sim::SimulatedDriver::Failure::Status, 0xC86A4003u, 1);
        EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kStopDriver), 0xC86A4003u);
        const std::vector<std::string> ran = ProgramsRun();
        EXPECT_TRUE(Ran(ran, c.down));
        EXPECT_TRUE(Ran(ran, c.up));
        EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    }
    // Unmarking fails (the kernel driver is gone); the driver still restarts.
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ADAPTER_STRUCTURE *adapter = Adapter(at, kStopDriver);
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kStopDriver), ZEL_SUCCESS);
    ProgramsRun();
    const s32 descriptor = Global_OsVariables.ZelDescriptor;
    Global_OsVariables.ZelDescriptor = -1;
    EXPECT_NE(_ZelReleaseAdapterOs(adapter), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_TRUE(Ran(ProgramsRun(), "/sbin/ifconfig pyrk0 up"));
    Global_OsVariables.ZelDescriptor = descriptor;
}

// The OS driver's restart does not wipe out an earlier failure of the
// release: resources the kernel driver kept are still reported, and a
// restart that fails is reported in their place.
TEST_F(FreeBsdAdapterTest, ReleaseKeepsTheResourceFailureThroughTheRestart)
{
    StartWithDriver();
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    struct Case {
        bool restart_fails;
        STATUS_CODE answer;
    };
    for (const Case &c : {Case{false, 0xC86A4003u}, Case{true, 0xC86A8016u}}) {
        SCOPED_TRACE(c.restart_fails);
        ADAPTER_STRUCTURE *adapter = Adapter(at, kStopDriver);
        ZEL_DEVICE device = {};
        ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kStopDriver), ZEL_SUCCESS);
        sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 4, zkt::sim::SimulatedDriver::Failure::Status, 0xC86A4003u, 1);
        if (c.restart_fails)
            host().failing_commands.insert("/sbin/ifconfig pyrk0 up");
        ProgramsRun();
        EXPECT_EQ(_ZelReleaseAdapterOs(adapter), c.answer);
        EXPECT_TRUE(Ran(ProgramsRun(), "/sbin/ifconfig pyrk0 up"));
        host().failing_commands.clear();
        // What the kernel driver kept is given back for the next round.
        u64 handle = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
        _ZelOsDeviceResourceIoctl(4, at, &handle, nullptr);
    }
}

// The access layer releases only opens that succeeded, so a failed exclusive
// open must give its mark back, or the adapter stays in use for good.
TEST_F(FreeBsdAdapterTest, AFailedExclusiveOpenGivesItsMarkBack)
{
    StartWithDriver();
    Bind("01:00.0", "pyrk");
    host().failing_commands.insert("/sbin/ifconfig pyrk0 down");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ADAPTER_STRUCTURE *adapter = Adapter(at, kStopDriver);
    ZEL_DEVICE device = {};
    EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kStopDriver), 0xC86A8014u);
    EXPECT_EQ(adapter->DeviceContext, nullptr);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
}

// An open with the kernel driver that fails part way: no DMA block for the
// kernel context, the driver refusing the resource claim, the device record
// unreadable after the claim. The status is the open's answer, and nothing
// is left: no context, no in-use mark, no kernel block, no claimed resources.
TEST_F(FreeBsdAdapterTest, AnOpenThatFailsPartWayLeavesNothingBehind)
{
    StartWithDriver();
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    struct Case {
        const char *name;
        std::function<void()> arm;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"kernel context", [&] { sim().machine.injected_faults().RefuseAllocations(1); }, ZEL_RESOURCE_ALLOCATION_FAILED,
         "ERROR: Memory allocation for KernelModeContext failed.\n"},
        {"resource claim",
         [&] {
             sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 3, zkt::sim::SimulatedDriver::Failure::Status, 0xC86A4003u, 1);
         },
         0xC86A4003u, "Failed for request resource.\n"},
        {"device record",
         [&] {
             sim().Function("01:00.0")->injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0, 3,
                                                                         zkt::sim::Faults::Access::Read);
         },
         0xC86A4003u, "_ZelOsSpecInitializeAdapterWithZktDriver: Cannot fill device structure\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ADAPTER_STRUCTURE *adapter = Adapter(at, kExclusive);
        ZEL_DEVICE device = {};
        const size_t blocks = sim().memory.BlockCount();
        c.arm();
        const std::string log =
            CaptureDebug(ZEL_DEBUG_OS, [&] { EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, kExclusive), c.status); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(adapter->DeviceContext, nullptr);
        EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
        EXPECT_EQ(sim().memory.BlockCount(), blocks);
        // The PCI resources are not kept: the kernel driver has none to give back.
        u64 handle = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
        EXPECT_EQ(_ZelOsDeviceResourceIoctl(4, at, &handle, nullptr), ZEL_INVALID_PARAMETER);
    }
}

TEST_F(FreeBsdAdapterTest, InvalidRecordsAndModeIndependentAnswers)
{
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ZEL_DEVICE device = {};
    ADAPTER_STRUCTURE forged = {};
    EXPECT_EQ(_ZelInitializeAdapterOs(at, &device, &forged, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelInitializeAdapterOs(at, nullptr, Adapter(at), 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecGetAdapterOsContext(&forged), nullptr);
    EXPECT_EQ(_ZelOsSpecGetAdapterOsContext(Adapter(at)), nullptr);
    u8 exclusive = 7;
    EXPECT_EQ(_ZelIsMemoryBarExclusive(&device, &exclusive), 0xC86A0007u);
    EXPECT_EQ(_ZelHasInterruptOccurredOs(nullptr), 0);
    EXPECT_EQ(_ZelPostInitializeAdapterOs(&forged), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(FreeBsdAdapterTest, InterruptsGoThroughTheKernelContext)
{
    StartWithDriver();
    const DEVICE_LOCATION at = Location(1, 0, 0);
    ADAPTER_STRUCTURE *adapter = Adapter(at);
    ZEL_DEVICE device = {};
    ASSERT_EQ(_ZelInitializeAdapterOs(at, &device, adapter, 0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPostInitializeAdapterOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelInitializeInterruptsOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUninitializeInterruptsOs(adapter), ZEL_SUCCESS);
    // The kernel driver sets the flag in the kernel context; the read sees it.
    const u8 raised = 1;
    ASSERT_NE(ZelUtoKMemcpy((u8 *)(uintptr_t)ContextOf(adapter)->KernelContext + 4, &raised, 1), nullptr);
    EXPECT_EQ(_ZelHasInterruptOccurredOs(adapter), 1);
    ASSERT_EQ(_ZelReleaseAdapterOs(adapter), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
