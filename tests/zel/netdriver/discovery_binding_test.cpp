// Finding the OS network driver of a device and its interface through sysfs
// and the driver's own answers, the interface name given to callers, binding
// and unbinding with the bounded poll (virtual time), the interface's up flag,
// and the exclusive adapter open that takes the device from the driver and
// gives it back, also when the open fails.
#include <errno.h>
#include <string.h>

#include "netdriver_test_support.h"

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;

// A transport that answers every driver-information request with one bus address.
class BusInfoTransport final : public zel::os::NetworkDriverTransport {
public:
    explicit BusInfoTransport(const char *bus_info)
        : bus_info_(bus_info), previous_(&zel::os::CurrentNetworkDriverTransport())
    {
        zel::os::SetNetworkDriverTransport(this);
    }
    ~BusInfoTransport() override { zel::os::SetNetworkDriverTransport(previous_); }
    int Socket(int, int, int) override { return 5; }
    int Ioctl(int, unsigned long, void *request) override
    {
        auto *info = static_cast<ZEL_DRIVER_INFO *>(static_cast<ZEL_INTERFACE_REQUEST *>(request)->Data);
        strncpy(info->BusInfo, bus_info_, sizeof(info->BusInfo) - 1);
        return 0;
    }
    int Close(int) override { return 0; }

private:
    const char *bus_info_;
    zel::os::NetworkDriverTransport *previous_;
};

TEST_F(NetDriverTest, TheDriverDirectoryThatListsTheDeviceNamesItsDriver)
{
    char name[ZEL_BASE_DRIVER_NAME_SIZE] = {};
    ASSERT_EQ(_ZelOsSpecFindBaseDriverName(Port(0), name, sizeof(name)), ZEL_SUCCESS);
    EXPECT_STREQ(name, kDriver);

    // Another driver's directory listing a longer address that begins with
    // this one's is not a match: names are compared whole.
    zkt::sim::SimFunction *port1 = sim().machine.Find(Address(1));
    port1->SetOsDriver("ozuk");
    DEVICE_LOCATION location = Port(0);
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, name, sizeof(name)), ZEL_SUCCESS);
    EXPECT_STREQ(name, kDriver);

    // A device no driver has bound, a name that does not fit, bad arguments.
    port1->SetOsDriver("");
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(Port(1), name, sizeof(name)), ZEL_UNKNOWN_BASE_DRIVER);
    EXPECT_EQ(_ZelIsBaseDriverAvailable(&location), 1);
    DEVICE_LOCATION unbound = Port(1);
    EXPECT_EQ(_ZelIsBaseDriverAvailable(&unbound), 0);
    EXPECT_EQ(_ZelIsBaseDriverAvailable(nullptr), 0);
    char small[4];
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, small, 4), ZEL_NOT_ENOUGH_SPACE) << "no room for the terminator";
    EXPECT_STREQ(small, "pyr");
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, name, 0), ZEL_INVALID_PARAMETER);

    // Without the drivers directory nothing can be found.
    sim().host_sysfs.Hide("bus/pci/drivers");
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, name, sizeof(name)), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

TEST_F(NetDriverTest, BindingIsSeenInTheModuleOrTheDriverDirectory)
{
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), kDriver), 1);
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), "ozuk"), 0);
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), nullptr), 0);
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), ""), 0);
    // A driver whose module directory does not show it (another module name,
    // built in) is still seen bound through its own directory.
    sim().host_sysfs.Hide("module/pyrk");
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), kDriver), 1);
    sim().host_sysfs.Hide("bus/pci/drivers/pyrk/0000:01:00.0");
    EXPECT_EQ(_ZelIsBaseDriverBinded(Port(0), kDriver), 0);
}

TEST_F(NetDriverTest, TheInterfaceComesFromTheDriverDirectoryTheNetClassOrAGuess)
{
    char name[ZEL_INTERFACE_NAME_SIZE];
    const size_t sockets = netdrivers().open_sockets();
    ASSERT_EQ(_ZelOsSpecFindInterfaceName(Port(1), kDriver, name), ZEL_SUCCESS);
    EXPECT_EQ(name, Interface(1));

    // Without the driver's "net" directory every interface of the net class
    // is asked for its bus address until one matches.
    sim().host_sysfs.Hide("bus/pci/drivers/pyrk/0000:01:00.1/net");
    netdrivers().NameInterface(Address(1), "enp1s0f1");
    memset(name, 'x', sizeof(name));
    ASSERT_EQ(_ZelOsSpecFindInterfaceNameFromSysFs(Port(1), kDriver, name), ZEL_SUCCESS);
    EXPECT_STREQ(name, "enp1s0f1");

    // Without the net class the "eth<n>" names are tried.
    sim().host_sysfs.Hide("class/net");
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameFromSysFs(Port(1), kDriver, name), ZEL_INTERFACE_NAME_NOT_FOUND);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(_ZelOsSpecFindInterfaceName(Port(1), kDriver, name), ZEL_UNKNOWN_BASE_DRIVER) << "not an eth name";
    netdrivers().NameInterface(Address(1), "eth9");
    ASSERT_EQ(_ZelOsSpecFindInterfaceName(Port(1), kDriver, name), ZEL_SUCCESS);
    EXPECT_STREQ(name, "eth9");
    EXPECT_EQ(_ZelOsSpecFindInterfaceName(Port(1), kDriver, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecGuessInterfaceName(Port(1), nullptr, nullptr), ZEL_STATUS_NOT_SET);
    EXPECT_EQ(netdrivers().open_sockets(), sockets) << "every request socket is closed";
}

TEST_F(NetDriverTest, TheDriversBusAddressGivesTheLocation)
{
    struct Case {
        const char *bus_info;
        STATUS_CODE status;
        u8 segment, bus, device, function;
    };
    const Case cases[] = {
        {"0000:3b:00.1", ZEL_SUCCESS, 0, 0x3B, 0, 1},
        {"0002:81:1f.7", ZEL_SUCCESS, 2, 0x81, 31, 7},
        {"0003", ZEL_SUCCESS, 3, 0, 0, 0}, // fields not found stay 0
        {"", ZEL_PCI_INVALID_SLOT, 0xEE, 0xEE, 0, 0},
        {"virtual", ZEL_PCI_INVALID_SLOT, 0xEE, 0xEE, 0, 0},
    };
    for (const Case &c : cases) {
        BusInfoTransport transport(c.bus_info);
        DEVICE_LOCATION location = {};
        location.Bus = location.Segment = 0xEE;
        location.Tag = 0x1234; // the other bytes are left as they were
        EXPECT_EQ(_ZelOsSpecGetDeviceLocationFromInterfaceName("eth0", &location), c.status) << c.bus_info;
        EXPECT_EQ(location.Segment, c.segment) << c.bus_info;
        EXPECT_EQ(location.Bus, c.bus) << c.bus_info;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(ZEL_LOCATION_DEVICE(location), c.device) << c.bus_info;
            EXPECT_EQ(ZEL_LOCATION_FUNCTION(location), c.function) << c.bus_info;
        }
        EXPECT_EQ(location.Tag, 0x1234u);
    }
    DEVICE_LOCATION location = {};
    EXPECT_EQ(_ZelOsSpecGetDeviceLocationFromInterfaceName("", &location), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecGetDeviceLocationFromInterfaceName(nullptr, &location), ZEL_INVALID_PARAMETER);
    netdrivers().refuse_sockets = true;
    EXPECT_EQ(_ZelOsSpecGetDeviceLocationFromInterfaceName("eth0", &location), ZEL_DRIVER_CONNECTION_FAILED);
}

TEST_F(NetDriverTest, TheConnectionNameIsCutOnlyWithNotEnoughSpace)
{
    netdrivers().NameInterface(Address(0), "eth10");
    const DEVICE_LOCATION location = Port(0);
    char name[16] = {};
    u32 size = 3;
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, name, &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(name, "et");
    size = 5; // the name's length leaves no room for its end
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, name, &size), ZEL_NOT_ENOUGH_SPACE);
    size = 6;
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, name, &size), ZEL_SUCCESS);
    EXPECT_STREQ(name, "eth10");
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, nullptr, &size), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, name, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetDeviceConnectionName(nullptr, name, &size), ZEL_INVALID_PARAMETER);
    sim().machine.Find(Address(0))->SetOsDriver("");
    EXPECT_EQ(ZelGetDeviceConnectionName(&location, name, &size), ZEL_UNKNOWN_BASE_DRIVER);
}

TEST_F(NetDriverTest, UnbindAndBindThroughTheDriverFiles)
{
    EXPECT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(0), "");
    EXPECT_EQ(Interface(0), "") << "the interface goes with the driver";
    EXPECT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), kDriver), ZEL_SUCCESS) << "nothing to unbind";
    const std::string before = Interface(1);
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(0), kDriver);
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_SUCCESS) << "bound already";
    EXPECT_EQ(Interface(1), before);
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), ""), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(NetDriverTest, BindAndUnbindPollAboutTenSecondsOfVirtualTime)
{
    // A driver that takes its time is waited for.
    ASSERT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    netdrivers().Driver(kDriver)->bind_delay_ns = 1200 * kMillisecond;
    u64 start = Now();
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    EXPECT_GE(Now() - start, 1200 * kMillisecond);
    EXPECT_LT(Now() - start, 2000 * kMillisecond);

    // One that refuses the device: the poll gives up after 20 checks and a last wait.
    ASSERT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    netdrivers().Driver(kDriver)->refuse_bind = true;
    start = Now();
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_BASE_DRIVER_CANNOT_LOAD);
    EXPECT_GE(Now() - start, 10000 * kMillisecond);
    EXPECT_LT(Now() - start, 10500 * kMillisecond);

    // A driver directory without its bind file: nothing is bound, and the
    // failed write is no success either.
    netdrivers().Driver(kDriver)->refuse_bind = false;
    sim().host_sysfs.Hide("bus/pci/drivers/pyrk/bind");
    start = Now();
    EXPECT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_BASE_DRIVER_CANNOT_LOAD);
    EXPECT_GE(Now() - start, 10000 * kMillisecond);
    EXPECT_EQ(BoundDriver(0), "");
    sim().host_sysfs.ClearHidden();

    // One that keeps the device.
    ASSERT_EQ(_ZelOsSpecBindBaseDriver(Port(0), kDriver), ZEL_SUCCESS);
    netdrivers().Driver(kDriver)->refuse_unbind = true;
    start = Now();
    EXPECT_EQ(_ZelOsSpecUnbindBaseDriver(Port(0), kDriver), ZEL_BASE_DRIVER_CANNOT_UNLOAD);
    EXPECT_GE(Now() - start, 10000 * kMillisecond);
}

TEST_F(NetDriverTest, InterfacesGoUpAndDownThroughTheirFlags)
{
    const std::string name = Interface(0);
    ASSERT_TRUE(netdrivers().IsUp(name));
    EXPECT_EQ(_ZelOsSpecDownBaseDriver(name.c_str()), ZEL_SUCCESS);
    EXPECT_FALSE(netdrivers().IsUp(name));
    EXPECT_EQ(_ZelOsSpecUpBaseDriver(name.c_str()), ZEL_SUCCESS);
    EXPECT_TRUE(netdrivers().IsUp(name));
    EXPECT_EQ(_ZelOsSpecReloadBaseDriver(name.c_str()), ZEL_SUCCESS);
    EXPECT_TRUE(netdrivers().IsUp(name));
    // A missing interface is down already, but it cannot be brought up: no
    // missing tool or interface ever counts as an "up".
    EXPECT_EQ(_ZelOsSpecDownBaseDriver("eth77"), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOsSpecUpBaseDriver("eth77"), ZEL_BASE_DRIVER_CANNOT_LOAD);
    EXPECT_EQ(_ZelOsSpecReloadBaseDriver("eth77"), ZEL_BASE_DRIVER_CANNOT_LOAD);
    EXPECT_EQ(_ZelOsSpecUpBaseDriver(nullptr), ZEL_INVALID_PARAMETER);
    netdrivers().refuse_sockets = true;
    EXPECT_EQ(_ZelOsSpecDownBaseDriver(name.c_str()), ZEL_BASE_DRIVER_CANNOT_UNLOAD);
}

TEST_F(NetDriverTest, AnExclusiveOpenTakesTheDeviceAndTheReleaseGivesItBack)
{
    const std::string interface_name = Interface(0);
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_STREQ(Context(handle)->BaseDriverName, kDriver);
    EXPECT_EQ(Context(handle)->InterfaceName, interface_name);
    EXPECT_EQ(BoundDriver(0), "") << "the driver gave the device up";
    EXPECT_EQ(_ZelIsBaseDriverStopped(_ZelHandleToStructurePtr(handle)), 1);
    EXPECT_EQ(Context(handle)->InUse, 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(0), kDriver) << "and has it back";

    // An interface whose driver is not bound is brought down and up instead.
    handle = Open(1, 0, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    EXPECT_EQ(_ZelIsBaseDriverStopped(adapter), 0);
    strcpy(Context(handle)->BaseDriverName, "ozuk");
    EXPECT_EQ(_ZelStopBaseDriver(adapter), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsBaseDriverStopped(adapter), 1);
    EXPECT_EQ(BoundDriver(1), kDriver);
    EXPECT_EQ(_ZelStopBaseDriver(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelStartBaseDriver(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelIsBaseDriverStopped(nullptr), 0);
}

// Regions the kernel driver kept are reported by the release, also when the
// host's driver takes its device back without trouble.
TEST_F(NetDriverTest, TheReleaseReportsKeptRegionsThroughTheRestart)
{
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 4, Failure::Status, ZEL_PCI_CONFIG_NOT_AVAILABLE, 1);
    EXPECT_EQ(_ZelReleaseAdapterOs(_ZelHandleToStructurePtr(handle)), ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(BoundDriver(0), kDriver) << "the driver has its device back";
    ZelReleaseAdapter(handle);
}

TEST_F(NetDriverTest, AFailedExclusiveOpenUnmarksTheAdapterAndBindsTheDriverAgain)
{
    // The open fails after it took the device: claiming the regions fails.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 3, Failure::Status, ZEL_PCI_CONFIG_NOT_AVAILABLE, 1);
    STATUS_CODE status = 0;
    EXPECT_EQ(Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status), nullptr);
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(0), kDriver) << "the host's interface is back";
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0) << "the adapter is not left marked";

    // The family module's open fails after the OS layer took the device.
    TestModule::open_failure = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(BoundDriver(0), kDriver);
    EXPECT_EQ(_ZelIsAdapterInUse(Port(0)), 0);
    TestModule::open_failure = ZEL_SUCCESS;
    ADAPTER_HANDLE handle = Open(0, ZEL_INIT_STOP_BASE_DRIVER, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << "a later exclusive open is not refused";
    ZelReleaseAdapter(handle);
}

TEST_F(NetDriverTest, TheDriverlessConnectionIsOneSocketPerAdapter)
{
    const size_t sockets = netdrivers().open_sockets();
    ADAPTER_HANDLE handle = OpenDriverless(0);
    ASSERT_NE(handle, nullptr);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    EXPECT_EQ(adapter->OsMode, ZEL_OS_MODE_DRIVERLESS);
    EXPECT_GT(adapter->BaseDriverDescriptor, 0);
    EXPECT_EQ(netdrivers().open_sockets(), sockets + 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(netdrivers().open_sockets(), sockets);

    // A device no network driver has: no connection, the open goes on alone.
    sim().machine.Find(Address(1))->SetOsDriver("");
    handle = OpenDriverless(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->OsMode, ZEL_OS_MODE_DRIVERLESS_ALONE);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->BaseDriverDescriptor, -1);
    ZelReleaseAdapter(handle);
    STATUS_CODE status = 0;
    EXPECT_EQ(Open(1, ZEL_INIT_REQUIRE_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(_ZelConnectToBaseDriver(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelDisconnectFromBaseDriver(nullptr), ZEL_INVALID_ADAPTER_HANDLE);

    // The driver is there but no socket can be had: an open that needs the
    // connection fails with it, any other goes on alone, with no socket.
    netdrivers().refuse_sockets = true;
    EXPECT_EQ(Open(0, ZEL_INIT_REQUIRE_BASE_DRIVER, &status), nullptr);
    EXPECT_EQ(status, ZEL_DRIVER_CONNECTION_FAILED);
    handle = OpenDriverless(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->OsMode, ZEL_OS_MODE_DRIVERLESS_ALONE);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->BaseDriverDescriptor, -1);
    EXPECT_EQ(netdrivers().open_sockets(), sockets);
    ZelReleaseAdapter(handle);
    netdrivers().refuse_sockets = false;
}

TEST(SimulatedNetworkDriver, ATopologyDriverLineBindsIt)
{
    std::string error;
    zkt::sim::Simulation *sim = zkt::sim::InstallTopology(R"(
function 00:00.0
  ids 0x1e5a 0x0c00
  class 0x060000
function 00:19.0                      # a network function the gigabit driver owns
  ids 0x1e5a 0x0f02
  class 0x020000
  bar 0 mem32 128K
  model registers
  driver pyrk
)", "test", &error);
    ASSERT_NE(sim, nullptr) << error;
    ASSERT_EQ(sim->netdrivers.Served().size(), 1u);
    DEVICE_LOCATION location = {};
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
    char name[ZEL_BASE_DRIVER_NAME_SIZE] = {};
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(location, name, sizeof(name)), ZEL_SUCCESS);
    EXPECT_STREQ(name, "pyrk");
    char version[32] = {};
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_STREQ(version, "1.0.0-sim");
    EXPECT_TRUE(sim->netdrivers.IsUp("eth0"));
    zkt::sim::Uninstall();
}

} // namespace
} // namespace zkt::test
