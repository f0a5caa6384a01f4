// The Linux OS layer's part of an adapter open and release with an OS
// network driver present (a fake one): taking the device from it for an
// exclusive open and giving it back, which regions the release returns, the
// driverless connection, and virtual-function locations.
#include "../debug_capture_support.h"
#include "adapter_test_support.h"

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;

// A network driver bound to every device, with interface "eth7".
struct FakeNetworkDriver {
    static inline std::vector<std::string> calls;
    static inline STATUS_CODE stop_answer = ZEL_SUCCESS;
    static inline STATUS_CODE connect_answer = ZEL_SUCCESS;
    static inline STATUS_CODE start_answer = ZEL_SUCCESS;
    static inline bool bound = true;

    FakeNetworkDriver()
    {
        calls.clear();
        stop_answer = connect_answer = start_answer = ZEL_SUCCESS;
        bound = true;
        static const zel::os::BaseDriverOperations operations = {
            [](DEVICE_LOCATION, char *name, u64 size) {
                ZelStringCopySafe(name, size, "pyrk", 5);
                return ZEL_SUCCESS;
            },
            [](DEVICE_LOCATION, const char *, char *interface_name) {
                ZelStringCopySafe(interface_name, 16, "eth7", 5);
                return ZEL_SUCCESS;
            },
            [](const DEVICE_LOCATION *) { return (u8)1; },
            [](DEVICE_LOCATION, const char *) { return (u8)bound; },
            [](ADAPTER_STRUCTURE *) {
                calls.push_back("stop");
                return stop_answer;
            },
            [](ADAPTER_STRUCTURE *) {
                calls.push_back("start");
                return start_answer;
            },
            [](ADAPTER_STRUCTURE *adapter) {
                calls.push_back("connect");
                if (connect_answer == ZEL_SUCCESS)
                    adapter->BaseDriverDescriptor = 42;
                return connect_answer;
            },
            [](ADAPTER_STRUCTURE *adapter) {
                calls.push_back("disconnect");
                adapter->BaseDriverDescriptor = -1;
                return ZEL_SUCCESS;
            },
        };
        zel::os::SetBaseDriverOperations(&operations);
    }
    ~FakeNetworkDriver() { zel::os::SetBaseDriverOperations(nullptr); }
};

class OsAdapterTest : public AdapterTest {
protected:
    static DEVICE_CONTEXT *Context(ADAPTER_HANDLE handle)
    {
        return static_cast<DEVICE_CONTEXT *>(_ZelHandleToStructurePtr(handle)->DeviceContext);
    }
    FakeNetworkDriver driver_;
};

TEST_F(OsAdapterTest, AnExclusiveOpenTakesTheDeviceFromTheNetworkDriverAndTheReleaseGivesItBack)
{
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"stop"}));
    EXPECT_STREQ(Context(handle)->BaseDriverName, "pyrk");
    EXPECT_STREQ(Context(handle)->InterfaceName, "eth7");
    EXPECT_EQ(Context(handle)->ResourcesRequested, 1);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->BaseDriverFound, 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);
}

TEST_F(OsAdapterTest, RegionsTheBoundNetworkDriverKeepsAreNotGivenBack)
{
    // The driver refuses every return of regions, and the release says so.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 4, Failure::Status, ZEL_INVALID_PARAMETER);
    const std::string log = host_->scratch().file("debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_OS);
    ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
    const std::string refused = "Cannot release memory regions";

    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(0, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(Context(handle)->ResourcesRequested, 0);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(ReadFile(log).find(refused), std::string::npos) << "the release did not ask";
    EXPECT_TRUE(FakeNetworkDriver::calls.empty());

    FakeNetworkDriver::bound = false;
    handle = Open(0, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(Context(handle)->ResourcesRequested, 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_NE(ReadFile(log).find(refused), std::string::npos);
    ZelDebugPrintCloseFile();
}

TEST_F(OsAdapterTest, AFailureAfterTheDriverWasStoppedStartsItAgain)
{
    // Stopping fails: the mark is taken back, nothing to start.
    FakeNetworkDriver::stop_answer = 0xC86A8014;
    STATUS_CODE status;
    EXPECT_EQ(Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, 0xC86A8014u);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);

    // The regions cannot be claimed after the driver was stopped.
    FakeNetworkDriver::calls.clear();
    FakeNetworkDriver::stop_answer = ZEL_SUCCESS;
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 3, Failure::Status, ZEL_PCI_CONFIG_NOT_AVAILABLE, 1);
    EXPECT_EQ(Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);
    EXPECT_EQ(OpenCount(), 0u);
}

// The kernel driver does not make the in-use mark of an exclusive open (a
// driver without the request leaves the result at 0): the open is refused as
// for an adapter in use, before the network driver is touched, and leaves no
// entry; an open after it is not refused.
TEST_F(OsAdapterTest, AnExclusiveOpenTheDriverDoesNotMarkIsRefused)
{
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 2, Failure::Unimplemented, 0, 1);
    STATUS_CODE status;
    ADAPTER_HANDLE handle = (ADAPTER_HANDLE)0x1;
    const std::string log = CaptureDebug(ZEL_DEBUG_OS | ZEL_DEBUG_INIT, [&] {
        status = ZelInitializeAdapter(Port(0), nullptr, &handle, ZEL_INIT_STOP_BASE_DRIVER);
    });
    EXPECT_EQ(status, ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_NE(log.find("Adapter Can be used: NO\n"), std::string::npos);
    EXPECT_TRUE(FakeNetworkDriver::calls.empty());
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);

    handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 1);
}

// The network driver taken for an exclusive open cannot be started again:
// the OS layer's release answers that failure and says so in the log; the
// adapter release still frees everything and takes the mark back (it passes
// no release status on).
TEST_F(OsAdapterTest, AReleaseWhoseNetworkDriverCannotStartSaysSo)
{
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    FakeNetworkDriver::start_answer = 0xC86A8016u;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    // The OS layer's part alone: its answer is the failed start.
    const std::string log = CaptureDebug(ZEL_DEBUG_OS, [&] { status = _ZelReleaseAdapterOs(adapter); });
    EXPECT_EQ(status, 0xC86A8016u);
    EXPECT_NE(log.find("_ZelOsSpecReleaseAdapterInZktMode: Starting base driver failed! Status = 0xc86a8016"),
              std::string::npos);
    EXPECT_EQ(adapter->DeviceContext, nullptr);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"stop", "start"}));

    // The whole release, of a second exclusive open.
    handle = Open(1, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(1)), 0);
}

TEST_F(OsAdapterTest, DriverlessOpenConnectsToTheNetworkDriver)
{
    _ZelForceDriverlessModeOs();
    STATUS_CODE status;
    ADAPTER_HANDLE handle = Open(1, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->OsMode, ZEL_OS_MODE_DRIVERLESS);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"connect", "disconnect"}));

    // A device the file system cannot enable: the connection is not kept.
    FakeNetworkDriver::calls.clear();
    DEVICE_LOCATION missing = Port(1);
    ZEL_DEVICE device = {};
    ADAPTER_STRUCTURE *adapter = nullptr;
    ASSERT_EQ(_ZelFindAvailableAdapterStructure(&missing, &adapter), ZEL_SUCCESS);
    adapter->Validity = _ZelCountValidationMagicNumber(adapter);
    missing.Bus = 9;
    EXPECT_NE(_ZelInitializeAdapterOs(missing, &device, adapter, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter->DeviceContext, nullptr);
    EXPECT_EQ(FakeNetworkDriver::calls, (std::vector<std::string>{"connect", "disconnect"}));
    ZelReleaseAdapter(adapter);
}

// The regions of a virtual function the access layer made are never its
// own to claim; the open only has the driver list them for the device
// reference, so the function's DMA memory still comes from the driver, and
// the release has nothing to give back.
TEST_F(OsAdapterTest, AVirtualFunctionLocationClaimsNoRegionsAndKeepsTheNetworkDriver)
{
    DEVICE_LOCATION function = Port(1);
    function.Tag = ZEL_LOCATION_TAG;
    function.VirtualFunction = 1;
    function.ModuleNumber = (u16)module_->number(); // a virtual function the test module serves
    // A give-back the driver refuses shows in the release's log.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 4, Failure::Status, ZEL_INVALID_PARAMETER);
    ADAPTER_HANDLE handle = nullptr;
    STATUS_CODE status = 1;
    std::string log = CaptureDebug(ZEL_DEBUG_OS | ZEL_DEBUG_INIT, [&] {
        status = ZelInitializeAdapter(function, nullptr, &handle, ZEL_INIT_STOP_BASE_DRIVER);
    });
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(log.find("Request pci memory regions.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Get pci memory regions.\n"), std::string::npos) << log;
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->InitFlags, ZEL_INIT_STOP_BASE_DRIVER);
    EXPECT_EQ(Context(handle)->ResourcesRequested, 0);
    EXPECT_EQ(Context(handle)->KernelDeviceReference, sim::SimulatedDriver::DeviceReference(sim::PciAddress{0, 1, 0, 1}));
    EXPECT_EQ(Context(handle)->InUse, 0) << "without the take-over bit the open is not exclusive";
    EXPECT_TRUE(FakeNetworkDriver::calls.empty());

    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(handle, 4096, 4096, &physical);
    EXPECT_NE(block, nullptr);
    EXPECT_NE(physical, 0u);
    ZelFreeDeviceDmaMemory(handle, block);

    log = CaptureDebug(ZEL_DEBUG_OS | ZEL_DEBUG_INIT, [&] { EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS); });
    EXPECT_EQ(log.find("Cannot release memory regions"), std::string::npos) << log;
}

TEST_F(OsAdapterTest, TheOsLayerRefusesAStructureItDidNotValidateAndAMissingRecord)
{
    ADAPTER_STRUCTURE stray = {};
    ZEL_DEVICE device = {};
    EXPECT_EQ(_ZelInitializeAdapterOs(Port(0), &device, &stray, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelInitializeAdapterOs(Port(0), &device, nullptr, 0), ZEL_INVALID_PARAMETER);
    stray.Validity = _ZelCountValidationMagicNumber(&stray);
    EXPECT_EQ(_ZelInitializeAdapterOs(Port(0), nullptr, &stray, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(stray.DeviceContext, nullptr);
    EXPECT_EQ(_ZelReleaseAdapterOs(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelReleaseAdapterOs(&stray), ZEL_INVALID_ADAPTER_HANDLE);
}

} // namespace
} // namespace zkt::test
