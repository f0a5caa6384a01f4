// Opening and releasing adapters on the simulated host: the whole road from
// the bus scan through the module table and the OS layer to the device
// model, the table of open adapters (129th open, reuse of the lowest freed
// entry, double release), exclusive opens and in-use marks, the device record
// forms, and open failures that must leave nothing behind.
#include "adapter_test_support.h"
#if !defined(_WIN32)
#include "../debug_capture_support.h"
#include "sim/core/heap_shortage.h"
#endif

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;

TEST_F(AdapterTest, ScanOpenReadWriteRelease)
{
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    const DEVICE_LOCATION *port = nullptr;
    for (const DEVICE_LOCATION &location : locations) {
        if (ZelIsSupportedDeviceLocation(&location) && ZEL_LOCATION_FUNCTION(location) == 0) {
            port = &location; // the first: the placeholder comes before the later gigabit ports
            break;
        }
    }
    ASSERT_NE(port, nullptr) << "the test module claims the placeholder function";
    EXPECT_EQ(ZelGetDeviceFamily(port), module_->number());

    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(*port, nullptr, &handle, 0), ZEL_SUCCESS);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Global_ZelAdapters[0], handle);
    EXPECT_EQ(ZelGetMacType(handle), ZEL_MAC_TYPE_CODE(module_->number(), TestModule::kFamilyIndex));
    VENDOR_INFORMATION ids = {};
    ASSERT_EQ(ZelGetVendorInformation(handle, &ids), ZEL_SUCCESS);
    EXPECT_EQ(ids.VendorId, zkt::sim::kPlaceholderVendor);
    EXPECT_EQ(ids.DeviceId, TestModule::kDeviceId);
    EXPECT_EQ(ids.SubsystemId, 0x0001);
    EXPECT_EQ(ids.RevisionId, 0x01);

    // The status register's reset value comes from the device model.
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x80u);
    // A write reaches the model's register file, and reads back at every width.
    zkt::sim::RegisterFile *file =
        static_cast<zkt::sim::RegisterFileModel *>(sim().Function("01:00.0")->model())->Bar(0);
    ASSERT_EQ(ZelWriteMacRegister32(handle, 0x100, 0xA1B2C3D4), ZEL_SUCCESS);
    EXPECT_EQ(file->Peek(0x100), 0xA1B2C3D4u);
    u16 half = 0;
    u8 byte = 0;
    ASSERT_EQ(ZelReadMacRegister16(handle, 0x102, &half), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadMacRegister8(handle, 0x101, &byte), ZEL_SUCCESS);
    EXPECT_EQ(half, 0xA1B2);
    EXPECT_EQ(byte, 0xC3);
    ASSERT_EQ(ZelWriteMacRegister16(handle, 0x100, 0x5566), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacRegister8(handle, 0x103, 0x77), ZEL_SUCCESS);
    EXPECT_EQ(file->Peek(0x100), 0x77B25566u);

    // A register with behaviour: the event flags clear where a one is written.
    file->Poke(0xC8, 0xF0);
    ASSERT_EQ(ZelWriteMacRegister32(handle, 0xC8, 0x30), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadMacRegister32(handle, 0xC8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xC0u);

    // The reset bit clears itself after a millisecond of virtual time.
    const u64 before = host_->clock().Peek();
    EXPECT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(file->Peek(0x0) & 0x04000000u, 0u);
    EXPECT_GE(host_->clock().Peek() - before, 1000000u);

    u64 bus = 0;
    EXPECT_NE(ZelGetRegisterSetAddress(handle, &bus), nullptr);
    EXPECT_EQ(bus, sim().Function("01:00.0")->BarAddress(0));

    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(TestModule::releases, 1u);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(AdapterTest, TheOpenAfterAllEntriesAreTakenFailsAndTheLowestFreedEntryIsReused)
{
    std::vector<ADAPTER_HANDLE> handles;
    for (u32 i = 0; i < ZEL_ADAPTER_TABLE_SIZE; i++) {
        STATUS_CODE status;
        handles.push_back(Open(0, 0, &status));
        ASSERT_EQ(status, ZEL_SUCCESS) << "open " << i;
    }
    ADAPTER_HANDLE untouched = (ADAPTER_HANDLE)0x1234;
    EXPECT_EQ(ZelInitializeAdapter(Port(0), nullptr, &untouched, 0), ZEL_NO_SLOT_AVAILABLE);
    EXPECT_EQ(untouched, (ADAPTER_HANDLE)0x1234);
    EXPECT_EQ(OpenCount(), ZEL_ADAPTER_TABLE_SIZE);

    ASSERT_EQ(ZelReleaseAdapter(handles[70]), ZEL_SUCCESS);
    ASSERT_EQ(ZelReleaseAdapter(handles[5]), ZEL_SUCCESS);
    ADAPTER_HANDLE first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Global_ZelAdapters[5], first);
    ADAPTER_HANDLE second = Open(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Global_ZelAdapters[70], second);
    EXPECT_EQ(Open(), nullptr);
}

TEST_F(AdapterTest, ReleasedNullAndForgedHandlesAreRefusedWithoutTouchingMemory)
{
    ADAPTER_HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_INVALID_ADAPTER_HANDLE);

    // A structure that looks like an open adapter in every field, but was
    // never handed out: every slot would fail the test if it were reached.
    ADAPTER_STRUCTURE forged = {};
    forged.Validity = _ZelCountValidationMagicNumber(&forged);
    for (ZEL_SLOT_FUNCTION &slot : forged.Functions.Slot)
        slot = [] { ADD_FAILURE() << "a forged handle reached a slot"; };

    // The released handle points at freed memory: a read of it would be
    // reported by the address sanitizer.
    for (ADAPTER_HANDLE bad : {(ADAPTER_HANDLE) nullptr, handle, (ADAPTER_HANDLE)&forged, (ADAPTER_HANDLE)0x10}) {
        u32 value = 0;
        DEVICE_LOCATION location;
        EXPECT_EQ(_ZelIsHandleValidFunc(bad, __FILE__, __LINE__), 0);
        EXPECT_EQ(ZelReadMacRegister32(bad, 0x8, &value), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWriteMacRegister32(bad, 0x8, 1), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelStartAdapter(bad), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelResetAdapter(bad), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelGetAdapterLocation(bad, &location), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelGetMacType(bad), 0u);
        EXPECT_EQ(ZelGetAdapterAppContext(bad), nullptr);
        EXPECT_EQ(ZelIsPciCsrSupported(bad), 0);
        ZelSetSkipFifoPartitionOnReset(bad, 1);
        ZelSetAdapterAppContext(bad, &value);
        EXPECT_EQ(ZelMarkAdapterNotInUse(bad), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelReleaseAdapter(bad), ZEL_INVALID_ADAPTER_HANDLE);
    }
    EXPECT_EQ(forged.SkipFifoPartition, 0u);
    EXPECT_EQ(forged.AppContext, nullptr);
}

TEST_F(AdapterTest, EmptyAndReservedSlotsAnswerNotImplemented)
{
    ADAPTER_HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    const ADAPTER_FUNCTION_TABLE &table = _ZelHandleToStructurePtr(handle)->Functions;
    for (u32 reserved : {180u, 181u, 182u, 220u, 221u, 222u})
        EXPECT_EQ(table.Slot[reserved], nullptr) << reserved;
    // The test module fills no stop, indexed-register or alternate-RAM slot.
    u32 value = 0;
    EXPECT_EQ(ZelStopAdapter(handle), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelReadIndexedMacRegister32(handle, 0, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelIsControlQSupported(handle), 0);
    EXPECT_EQ(_ZelGetOriginalETrackIdOffset(handle, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelPreserveFeatureConfig(handle, nullptr, 0), ZEL_NOT_IMPLEMENTED);
}

TEST_F(AdapterTest, ExclusiveOpensMarkTheAdapterAndRefuseAMarkedOne)
{
    const DEVICE_LOCATION port = Port(0);
    STATUS_CODE status;
    ADAPTER_HANDLE exclusive = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 1);

    ADAPTER_HANDLE second = (ADAPTER_HANDLE)0x1;
    EXPECT_EQ(ZelInitializeAdapter(port, nullptr, &second, ZEL_INIT_TXRX), ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 1) << "the refused open leaves the first open's mark";

    // A shared open neither asks nor marks.
    ADAPTER_HANDLE shared = Open(0, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    ASSERT_EQ(ZelReleaseAdapter(shared), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 1);

    ASSERT_EQ(ZelReleaseAdapter(exclusive), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 0);
    exclusive = Open(0, ZEL_INIT_TXRX, &status);
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(ZelMarkAdapterNotInUse(exclusive), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 0);
    ASSERT_EQ(ZelReleaseAdapter(exclusive), ZEL_SUCCESS);
}

TEST_F(AdapterTest, AnAdapterMarkedByAnotherProcessOpensOnlyShared)
{
    const DEVICE_LOCATION port = Port(1);
    ASSERT_EQ(_ZelMarkAdapterInUseIoctl(port, 1), 1);
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(1, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 1) << "a release takes back only its own mark";
    EXPECT_EQ(Open(1, ZEL_INIT_TXRX, &status), nullptr);
    EXPECT_EQ(status, ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(AdapterTest, AFailedExclusiveOpenLeavesNoMarkAndNoEntry)
{
    const DEVICE_LOCATION port = Port(0);
    // The device's regions cannot be claimed, after the mark was made.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 3, Failure::Status, ZEL_PCI_CONFIG_NOT_AVAILABLE, 1);
    STATUS_CODE status;
    ADAPTER_HANDLE handle = (ADAPTER_HANDLE)0x1;
    status = ZelInitializeAdapter(port, nullptr, &handle, ZEL_INIT_TXRX);
    EXPECT_EQ(status, ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(_ZelIsAdapterInUse(port), 0);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(TestModule::opens, 0u);

    handle = Open(0, ZEL_INIT_TXRX, &status);
    EXPECT_EQ(status, ZEL_SUCCESS);
}

TEST_F(AdapterTest, FailedAllocationsAndFailedModuleOpensFreeTheEntry)
{
    // The kernel driver has no memory for the adapter's shared record.
    sim().driver.InjectFailure(ZEL_GROUP_OS, 38, Failure::Unimplemented, 0, 1);
    STATUS_CODE status;
    ADAPTER_HANDLE handle = (ADAPTER_HANDLE)0x1;
    status = ZelInitializeAdapter(Port(0), nullptr, &handle, ZEL_INIT_TXRX);
    EXPECT_EQ(status, ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);

    // The module fails after it filled its table: its release runs, and the
    // OS layer's work is undone (the exclusive mark included).
    TestModule::open_failure = ZEL_RESOURCE_ALLOCATION_FAILED;
    handle = (ADAPTER_HANDLE)0x1;
    status = ZelInitializeAdapter(Port(0), nullptr, &handle, ZEL_INIT_TXRX);
    EXPECT_EQ(status, ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(TestModule::opens, 1u);
    EXPECT_EQ(TestModule::releases, 1u);
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);

    TestModule::open_failure = ZEL_SUCCESS;
    handle = Open(0, ZEL_INIT_TXRX, &status);
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(Global_ZelAdapters[0], handle);
}

#if !defined(_WIN32)
// The Linux OS layer's device record is one of the allocations.
// The process runs out of heap at the structure's operations table or at the
// OS layer's device record: the open fails with what it ran out of, and the
// entry it was filling is free again (a lost entry would count against the
// 128 opens for good), so the next open takes it.
TEST_F(AdapterTest, HeapShortagesDuringTheOpenGiveTheEntryBack)
{
    const struct {
        const char *what;
        u32 size;
        STATUS_CODE expected;
        const char *message;
    } cases[] = {
        {"operations table", (u32)sizeof(VF_OPERATIONS_TABLE), ZEL_NO_SLOT_AVAILABLE,
         "Internal memory structures full"},
        {"device context", (u32)sizeof(DEVICE_CONTEXT), ZEL_RESOURCE_ALLOCATION_FAILED,
         "ERROR: Memory allocation for DeviceContext failed.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        STATUS_CODE status = ZEL_SUCCESS;
        ADAPTER_HANDLE handle = (ADAPTER_HANDLE)0x1;
        u32 refused = 0;
        const std::string log = CaptureDebug(ZEL_DEBUG_ALL, [&] {
            zkt::sim::HeapShortage shortage(c.size);
            status = ZelInitializeAdapter(Port(0), nullptr, &handle, ZEL_INIT_TXRX);
            refused = shortage.refused();
        });
        EXPECT_EQ(refused, 1u);
        EXPECT_EQ(status, c.expected);
        EXPECT_NE(log.find(c.message), std::string::npos);
        EXPECT_EQ(OpenCount(), 0u);
        EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);

        handle = Open(0, ZEL_INIT_TXRX, &status);
        ASSERT_EQ(status, ZEL_SUCCESS);
        EXPECT_EQ(Global_ZelAdapters[0], handle);
        ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    }
}
#endif

TEST_F(AdapterTest, AModuleWithTheWrongValidityCodeIsNeverAskedToOpen)
{
    TestModule::validity_offset = 1;
    STATUS_CODE status;
    EXPECT_EQ(Open(0, 0, &status), nullptr);
    EXPECT_EQ(status, ZEL_MODULE_NOT_VALID);
    EXPECT_EQ(TestModule::opens, 0u);
    EXPECT_EQ(OpenCount(), 0u);
    const DEVICE_LOCATION port = Port(0);
    EXPECT_EQ(ZelIsAdaptersModuleValid(&port), 0);
    TestModule::validity_offset = 0;
    EXPECT_EQ(ZelIsAdaptersModuleValid(&port), 1);
}

TEST_F(AdapterTest, OpensThatStopEarly)
{
    ADAPTER_HANDLE handle = nullptr;
    // No place for the handle.
    EXPECT_EQ(ZelInitializeAdapter(Port(0), nullptr, nullptr, 0), ZEL_INVALID_PARAMETER);
    // A device no module claims: the host bridge.
    EXPECT_EQ(ZelInitializeAdapter(Location(0, 0, 0), nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
    // A location that is not on the bus.
    EXPECT_EQ(ZelInitializeAdapter(Location(7, 3, 0), nullptr, &handle, 0), ZEL_PCI_NOT_VALID_SLOT);
    // Transmit and receive are refused in driverless mode, before any entry is taken.
    _ZelForceDriverlessModeOs();
    EXPECT_EQ(ZelInitializeAdapter(Port(0), nullptr, &handle, ZEL_INIT_TXRX), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(AdapterTest, NullZelDeviceAndPciDeviceRecordsGiveTheSameAdapter)
{
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(Port(1), &device), ZEL_SUCCESS);
    PCI_DEVICE header = {};
    ASSERT_EQ(ZelGetPciDeviceInformation(Port(1), &header, 16), ZEL_SUCCESS);
    for (void *record : {(void *)nullptr, (void *)&device, (void *)&header}) {
        ADAPTER_HANDLE handle = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(Port(1), record, &handle, 0), ZEL_SUCCESS);
        const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        EXPECT_EQ(adapter->VendorId, zkt::sim::kPlaceholderVendor);
        EXPECT_EQ(adapter->DeviceId, TestModule::kDeviceId);
        EXPECT_EQ(adapter->SubsystemVendorId, zkt::sim::kPlaceholderVendor);
        EXPECT_EQ(adapter->SubsystemId, 0x0001);
        EXPECT_EQ(adapter->RevisionId, 0x01);
        EXPECT_EQ(ZelGetLanPort(handle), 1u) << "the function number when the module has no LAN-port slot";
        // The open's starting state.
        EXPECT_EQ(adapter->LinkSettings.Size, 36u);
        EXPECT_EQ(adapter->LinkSettings.AutoNegAdvertisedSpeedDuplex, 0xFFFFu);
        EXPECT_EQ(adapter->LinkSettings.ForcedSpeedDuplex, 0xFFFFu);
        EXPECT_EQ(adapter->LinkSettings.LoopbackMode, 0xFFFFu);
        EXPECT_EQ(adapter->OsMode, ZEL_OS_MODE_ZKT_DRIVER);
        EXPECT_EQ(adapter->BaseDriverDescriptor, -1);
        EXPECT_EQ(_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__), 1);
        ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    }
}

TEST_F(AdapterTest, MemoryResourcesOwnedElsewhereAreRefusedOnlyWhenAsked)
{
    // The simulated memory device cannot map device memory: the OS layer
    // takes the register window as owned by another driver.
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(0, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->MemoryBarExclusive, 1);
    EXPECT_EQ(Open(0, ZEL_INIT_REFUSE_EXCLUSIVE_BAR, &status), nullptr);
    EXPECT_EQ(status, ZEL_PCI_RESOURCES_EXCLUSIVE);
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_NE(Open(0, ZEL_INIT_REFUSE_EXCLUSIVE_BAR | ZEL_INIT_FORCE_DRIVERLESS, &status), nullptr);
    EXPECT_EQ(status, ZEL_SUCCESS);
}

TEST_F(AdapterTest, ForcedDriverlessOpenGoesOnWithoutTheNetworkDriver)
{
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_FORCE_DRIVERLESS, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(ZelIsDriverlessMode(), 1);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->OsMode, ZEL_OS_MODE_DRIVERLESS_ALONE);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x80u);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    // An open that needs the network driver fails without it.
    EXPECT_EQ(Open(0, ZEL_INIT_REQUIRE_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(OpenCount(), 0u);
}

// The Linux layer's own device context and its kernel-side record.
#if !defined(_WIN32)
TEST_F(AdapterTest, InterruptsAndDeviceDmaMemoryOfAnOpenAdapter)
{
    ADAPTER_HANDLE handle = Open(1);
    ASSERT_NE(handle, nullptr);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const auto *context = static_cast<DEVICE_CONTEXT *>(adapter->DeviceContext);
    ASSERT_NE(context, nullptr);

    // The shared record the driver reads: interrupt line and MAC type.
    KERNEL_MODE_CONTEXT shared = {};
    ZelKtoUMemcpyIoctl(&shared, context->KernelModeContext, sizeof(shared));
    EXPECT_EQ(shared.InterruptLine, 11u);
    EXPECT_EQ(shared.MacType, (u32)adapter->MacType);
    EXPECT_EQ(shared.FamilyPrivate, (u64)(uintptr_t)adapter->FamilyPrivate);

    EXPECT_EQ(_ZelHasInterruptOccurredOs(adapter), 0);
    ASSERT_EQ(_ZelInitializeInterruptsOs(adapter), ZEL_SUCCESS);
    sim().driver.RaiseInterrupt(*sim().Function("01:00.1"));
    EXPECT_EQ(_ZelHasInterruptOccurredOs(adapter), 1);
    EXPECT_EQ(_ZelUninitializeInterruptsOs(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUninitializeInterruptsOs(adapter), ZEL_INVALID_PARAMETER);

    u64 physical = 0;
    void *block = _ZelAllocateMemoryNonPagedOs(adapter, 4096, 0, &physical);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(physical, 0u);
    const u32 pattern = 0x600DF00D;
    ZelUtoKMemcpy(block, &pattern, sizeof(pattern));
    u32 seen = 0;
    sim().memory.Read(physical, &seen, sizeof(seen));
    EXPECT_EQ(seen, pattern);
    _ZelFreeMemoryNonPagedOs(adapter, block);

    EXPECT_EQ(_ZelInitializeInterruptsOs(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelHasInterruptOccurredOs(nullptr), 0);
    EXPECT_EQ(_ZelAllocateMemoryNonPagedOs(nullptr, 16, 0, nullptr), nullptr);
}
#endif

TEST_F(AdapterTest, CommandRegisterSetUpWritesOnlyWhatIsMissing)
{
    zkt::sim::SimFunction *function = sim().Function("01:00.1");
    function->ConfigWrite(0x04, 2, 0);
    const DEVICE_LOCATION port = Port(1);
    EXPECT_EQ(_ZelSetUpCommandRegister(&port, 0), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x04, 2), 0x6u) << "memory space and bus master";
    EXPECT_EQ(_ZelSetUpCommandRegister(&port, 1), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x04, 2), 0x7u);
    // Nothing missing: one read and no write.
    const u64 before = sim().driver.request_count();
    EXPECT_EQ(_ZelSetUpCommandRegister(&port, 1), ZEL_SUCCESS);
    EXPECT_EQ(sim().driver.request_count() - before, 1u);
    EXPECT_EQ(_ZelSetUpCommandRegister(nullptr, 1), ZEL_INVALID_PARAMETER);

    // The status word's error bits (write one to clear) are left as they were.
    function->ConfigWrite(0x04, 2, 0);
    function->config().Set(0x06, 2, 0xA010);
    EXPECT_EQ(_ZelSetUpCommandRegister(&port, 0), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x04, 4), 0xA0100006u);
}

} // namespace
} // namespace zkt::test
