// The FreeBSD OS network driver pass-through against the stand-in: finding a
// function's driver and interface, the location check of the drivers that
// leave by detach, connection names, versions, stopping and starting, and
// NVM requests with their transaction bytes and error numbers.
#include "freebsd_netdriver_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

using FreeBsdNetDriverTest = FreeBsdNetTest;

TEST_F(FreeBsdNetDriverTest, FindsTheInterfaceAndNodeOfABoundFunction)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    char interface_name[16] = "", node[16] = "";
    ASSERT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, node), ZEL_SUCCESS);
    EXPECT_STREQ(interface_name, "pyrk0");
    EXPECT_STREQ(node, "pyrk.0");
    // The name the system variable gives wins over the default.
    host().sysctl_values["dev.pyrk.0.iface_name"] = "lan7";
    ASSERT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr), ZEL_SUCCESS);
    EXPECT_STREQ(interface_name, "lan7");
    // The variable names reach the sysctl tool as single arguments.
    EXPECT_TRUE(Ran(ProgramsRun(), "/sbin/sysctl dev.pyrk.0.iface_name"));
    char name[32] = "";
    ASSERT_EQ(_ZelOsSpecFindBaseDriverName(Location(1, 0, 0), name, sizeof(name)), ZEL_SUCCESS);
    EXPECT_STREQ(name, "pyrk");
}

TEST_F(FreeBsdNetDriverTest, LookupFailures)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    char interface_name[16] = "";
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr), 0xC86A2048u); // unbound
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(9, 0, 0), interface_name, nullptr), ZEL_PCI_INVALID_SLOT);
    char name[8];
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(Location(1, 0, 0), nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecFindBaseDriverName(Location(1, 0, 0), name, 0), ZEL_INVALID_PARAMETER);
    EXPECT_FALSE(_ZelIsBaseDriverAvailable(nullptr));
    ASSERT_EQ(_ZelDisconnectFromPciDriver(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr),
              ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

// The 40- and 100-gigabit drivers' location variable must name the function.
TEST_F(FreeBsdNetDriverTest, DetachingDriversCheckTheirLocation)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "dwq");
    char interface_name[16] = "";
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr), ZEL_SUCCESS);
    EXPECT_STREQ(interface_name, "dwq0");
    host().sysctl_values["dev.dwq.0.%location"] = "slot=0 function=0 dbsf=pci0:4:0:0";
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr), 0xC86A8023u);
    // An unreadable location reads as 0:0:0, which is not this function either.
    host().sysctl_values["dev.dwq.0.%location"] = "gone";
    EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(Location(1, 0, 0), interface_name, nullptr), 0xC86A8023u);
}

TEST_F(FreeBsdNetDriverTest, ConnectionNameNeedsRoomForItsTerminator)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    char name[16] = "";
    u32 size = 6;
    EXPECT_EQ(ZelGetDeviceConnectionName(&at, name, &size), ZEL_SUCCESS);
    EXPECT_STREQ(name, "pyrk0");
    size = 5;
    EXPECT_EQ(ZelGetDeviceConnectionName(&at, name, &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ZelGetDeviceConnectionName(&at, name, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetDeviceConnectionName(nullptr, name, &size), ZEL_INVALID_PARAMETER);
}

TEST_F(FreeBsdNetDriverTest, VersionsById)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    const std::string version31 = "1.2.3-k-" + std::string(23, 'x');
    ASSERT_EQ(version31.size(), 31u);
    host().driver_version = version31;
    char buffer[40] = "";
    EXPECT_EQ(ZelGetBaseDriverVersionById(ZEL_BASE_DRIVER_ID_GIGABIT, buffer, 32), ZEL_SUCCESS);
    EXPECT_EQ(std::string(buffer), version31.substr(0, 30)); // the scan takes at most 30 characters
    host().driver_version = "7.8.9";
    EXPECT_EQ(ZelGetBaseDriverVersionById(ZEL_BASE_DRIVER_ID_GIGABIT, buffer, 6), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "7.8.9");
    EXPECT_EQ(ZelGetBaseDriverVersionById(ZEL_BASE_DRIVER_ID_GIGABIT, buffer, 5), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(buffer, "7.8.");
    // Without an iflib version the description gives it.
    host().sysctl_values["dev.pyrk.0.iflib.driver_version"] = "none";
    host().sysctl_values["dev.pyrk.0.%desc"] = "Gigabit Ethernet - 4.5.6";
    EXPECT_EQ(ZelGetBaseDriverVersionById(ZEL_BASE_DRIVER_ID_GIGABIT, buffer, sizeof(buffer)), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "4.5.6");
    struct Case {
        u32 id;
        u32 size;
        STATUS_CODE status;
    };
    for (const Case &c : {Case{ZEL_BASE_DRIVER_ID_10_GIGABIT, 32, 0xC86A2050u}, Case{7, 32, 0xC86A2050u},
                          Case{10, 32, 0xC86A2050u}, Case{2, 32, 1}, Case{11, 32, 1}, Case{0, 0, 1}}) {
        EXPECT_EQ(ZelGetBaseDriverVersionById(c.id, buffer, c.size), c.status) << c.id << " " << c.size;
    }
    EXPECT_EQ(ZelGetBaseDriverVersionById(0, nullptr, 32), ZEL_INVALID_PARAMETER);
}

TEST_F(FreeBsdNetDriverTest, VersionsByLocationAndAdapter)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    const DEVICE_LOCATION at = Location(1, 0, 0);
    char buffer[32] = "";
    ASSERT_EQ(ZelGetBaseDriverVersionByLocation(&at, buffer, sizeof(buffer)), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "3.2.1-k");
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&at, buffer, 7), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(buffer, "3.2.1-");
    host().sysctl_values["dev.pyrk.0.%desc"] = "no version here";
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&at, buffer, sizeof(buffer)), 0xC86A2050u);
    const DEVICE_LOCATION unbound = Location(9, 0, 0);
    EXPECT_EQ(ZelGetBaseDriverVersionByLocation(&unbound, buffer, sizeof(buffer)), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(ZelGetBaseDriverVersion(nullptr, buffer, sizeof(buffer)), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetBaseDriverCapabilities(at, buffer, sizeof(buffer)), ZEL_NOT_IMPLEMENTED);
}

// Stop and start: the driver request, then ifconfig for most drivers and
// devctl for the ones that leave by detach.
TEST_F(FreeBsdNetDriverTest, StopAndStartBringTheInterfaceDownAndUp)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    for (const StopStartCase &c : kStopStartCases) {
        SCOPED_TRACE(c.down);
        Bind(c);
        ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
        ProgramsRun();
        host().driver_commands.clear();
        EXPECT_FALSE(_ZelIsBaseDriverStopped(adapter));
        ASSERT_EQ(_ZelStopBaseDriver(adapter), ZEL_SUCCESS);
        EXPECT_TRUE(Ran(ProgramsRun(), c.down));
        ASSERT_EQ(host().driver_commands.size(), 1u);
        EXPECT_EQ(host().driver_commands[0].second, 1u);
        ASSERT_EQ(_ZelStartBaseDriver(adapter), ZEL_SUCCESS);
        EXPECT_TRUE(Ran(ProgramsRun(), c.up));
        EXPECT_FALSE(_ZelIsBaseDriverStopped(adapter));
        EXPECT_EQ(_ZelDisconnectFromBaseDriver(adapter), ZEL_SUCCESS);
    }
    // Stopped: ifconfig shows no UP flag.
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
    ASSERT_EQ(_ZelStopBaseDriver(adapter), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelIsBaseDriverStopped(adapter));
}

// A lookup that finds no function stops nothing (the adapter's location may
// name another device's interface otherwise).
TEST_F(FreeBsdNetDriverTest, StopWithoutAMatchingFunctionRunsNothing)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
    adapter->Location = Location(9, 0, 0);
    ProgramsRun();
    EXPECT_EQ(_ZelStopBaseDriver(adapter), ZEL_PCI_INVALID_SLOT);
    EXPECT_TRUE(ProgramsRun().empty());
    EXPECT_TRUE(host().driver_commands.empty());
}

TEST_F(FreeBsdNetDriverTest, ControlRequestsNeedASocket)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    EXPECT_EQ(_ZelOsSpecSendBaseDriverStartCommand(nullptr), ZEL_INVALID_DRIVER_HANDLE);
    ADAPTER_STRUCTURE *adapter = Adapter(Location(1, 0, 0));
    EXPECT_EQ(_ZelOsSpecSendBaseDriverStopCommand(adapter), ZEL_INVALID_DRIVER_HANDLE);
    EXPECT_EQ(_ZelStartBaseDriver(adapter), ZEL_INVALID_ADAPTER_HANDLE); // no OS context
    host().refuse_sockets = true;
    EXPECT_EQ(_ZelConnectToBaseDriver(adapter), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(adapter->BaseDriverDescriptor, -1);
    // Tools that report a missing driver count as done.
    EXPECT_EQ(_ZelOsSpecUpBaseDriver(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsSpecDownBaseDriver("nosuch0"), 0xC86A8014u);
    EXPECT_EQ(_ZelOsSpecUpBaseDriver("nosuch0"), 0xC86A8016u);
}

TEST_F(FreeBsdNetDriverTest, NvmReadsAndWritesReachTheDriver)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0), 0x10D3);
    const u8 data[4] = {1, 2, 3, 4};
    ASSERT_EQ(_ZelBaseDriverWriteFlash(adapter, 3, 0x7, 0, 0x40, data, 4), ZEL_SUCCESS);
    u8 back[4] = {};
    ASSERT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0x40, back, 4), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(back, data, 4), 0);
    u16 word = 0;
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(adapter, 0x20, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x0201);
    ASSERT_EQ(host().nvm_records.size(), 3u);
    // Write: module 0, single transfer, preservation bits 3 (of 7), device ID.
    EXPECT_EQ(host().nvm_records[0].command, 12u);
    EXPECT_EQ(host().nvm_records[0].config, 0x10D33300u);
    EXPECT_EQ(host().nvm_records[1].command, 11u);
    EXPECT_EQ(host().nvm_records[1].config, 0x10D30300u);
    EXPECT_EQ(host().nvm_records[2].offset, 0x40u);
    EXPECT_EQ(host().nvm_records[2].size, 2u);
    host().nvm_records.clear();
    // Firmware commands and answers, and erases.
    ASSERT_EQ(_ZelBaseDriverSendCommand(adapter, 0x12, data, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverReceiveDescriptor(adapter, 0, back, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverReceiveDescriptor(adapter, 0x12, back, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverEraseFlashModule(adapter, 0, 0x1000), ZEL_SUCCESS);
    // The whole operand is the offset word; only its low 16 bits choose the kind.
    ASSERT_EQ(_ZelBaseDriverReceiveDescriptor(adapter, 0x10000, back, 4), ZEL_SUCCESS);
    ASSERT_EQ(host().nvm_records.size(), 5u);
    EXPECT_EQ(host().nvm_records[4].config & 0xFFFF, 0xF00u);
    EXPECT_EQ(host().nvm_records[4].offset, 0x10000u);
    EXPECT_EQ(host().nvm_records[0].config & 0xFFFF, 0xF00u);
    EXPECT_EQ(host().nvm_records[0].offset, 0x12u);
    EXPECT_EQ(host().nvm_records[1].config & 0xFFFF, 0xF00u); // low 16 bits 0: a command
    EXPECT_EQ(host().nvm_records[2].config & 0xFFFF, 0xE00u);
    EXPECT_EQ(host().nvm_records[3].config & 0xFFFF, 0x400u);
    EXPECT_EQ(host().nvm_records[3].size, 0x1000u);
}

// The NVM record is the data and a header of 19 bytes: a length whose
// record does not fit a block size, or a heap that refuses the record, is
// answered as an allocation failure before anything reaches the driver or
// moves the transaction bytes.
TEST_F(FreeBsdNetDriverTest, NvmRecordsThatCannotBeHadAreRefused)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
    u8 back[4] = {};
    const u8 data[4] = {1, 2, 3, 4};
    for (u32 length : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFEDu}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(_ZelBaseDriverReadFlashEx(adapter, 0, 0, 0, back, length), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(_ZelBaseDriverWriteFlash(adapter, 0, 0, 0, 0, data, length), ZEL_RESOURCE_ALLOCATION_FAILED);
    }
    {
        zkt::sim::HeapShortage shortage(4 + 19);
        EXPECT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0, back, 4), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(_ZelBaseDriverWriteFlash(adapter, 3, 0, 0, 0, data, 4), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 2u);
    }
    EXPECT_TRUE(host().nvm_records.empty());
    EXPECT_EQ(Global_BaseDriverReadTransaction, 0);
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 0);
}

// The read and write transaction bytes are separate.
TEST_F(FreeBsdNetDriverTest, TransactionBytes)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
    const u8 data[2] = {0xAA, 0x55};
    u8 back[2];
    ASSERT_EQ(_ZelBaseDriverWriteFlash(adapter, 0, 0, 0, 0, data, 2), ZEL_SUCCESS); // opens a write transaction
    EXPECT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0, back, 2), ZEL_SUCCESS);
    EXPECT_EQ(_ZelBaseDriverWriteFlash(adapter, 3, 0, 0, 0, data, 2), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(_ZelBaseDriverReadFlashEx(adapter, 0, 0, 0, back, 2), ZEL_SUCCESS); // opens a read transaction
    EXPECT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0, back, 2), ZEL_INVALID_PARAMETER);
    // A failed first write closes its transaction: the next write starts anew.
    Global_BaseDriverWriteTransaction = 0;
    host().driver_request_errors.push_back(EIO);
    EXPECT_NE(_ZelBaseDriverWriteFlash(adapter, 0, 0, 0, 0, data, 2), ZEL_SUCCESS);
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 0);
    host().nvm_records.clear();
    ASSERT_EQ(_ZelBaseDriverWriteFlash(adapter, 0, 0, 0, 0, data, 2), ZEL_SUCCESS);
    EXPECT_EQ(host().nvm_records.back().config & 0xF00, 0x100u);
}

TEST_F(FreeBsdNetDriverTest, ErrorNumbersBecomeStatuses)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    Bind("01:00.0", "pyrk");
    ADAPTER_STRUCTURE *adapter = ConnectedAdapter(Location(1, 0, 0));
    struct Case {
        int error;
        STATUS_CODE read;
        STATUS_CODE write;
    };
    for (const Case &c : {Case{EPERM, 0xC86A2035u, 0xC86A2035u}, Case{EACCES, 0xC86A2035u, 0xC86A2035u},
                          Case{ESRCH, ZEL_NOT_IMPLEMENTED, ZEL_NOT_IMPLEMENTED},
                          Case{EBADF, ZEL_INVALID_DRIVER_HANDLE, ZEL_INVALID_DRIVER_HANDLE},
                          Case{ENOTTY, ZEL_INVALID_DRIVER_HANDLE, ZEL_INVALID_DRIVER_HANDLE},
                          Case{ENOMEM, ZEL_NOT_ENOUGH_SPACE, ZEL_NOT_ENOUGH_SPACE},
                          Case{EFAULT, 0xC86A2052u, 0xC86A2051u}, Case{EBUSY, 0xC86A2045u, 0xC86A2045u},
                          Case{EAGAIN, 0xC86A2045u, 0xC86A2045u}, Case{EINVAL, 1, 1},
                          Case{EIO, ZEL_PCI_IO_DRIVER_CALL_FAILED, ZEL_PCI_IO_DRIVER_CALL_FAILED}}) {
        u8 byte = 0;
        host().driver_request_errors.push_back(c.error);
        EXPECT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0, &byte, 1), c.read) << c.error;
        host().driver_request_errors.push_back(c.error);
        EXPECT_EQ(_ZelBaseDriverWriteFlash(adapter, 3, 0, 0, 0, &byte, 1), c.write) << c.error;
    }
    // Stop requests fall back to "cannot be unloaded".
    host().driver_request_errors.push_back(EFAULT);
    EXPECT_EQ(_ZelOsSpecSendBaseDriverStopCommand(adapter), 0xC86A8014u);
    adapter->BaseDriverDescriptor = -1;
    u8 byte;
    EXPECT_EQ(_ZelBaseDriverReadFlash(adapter, 0, 0, &byte, 1), ZEL_INVALID_DRIVER_HANDLE);
}

} // namespace
} // namespace zkt::test
