// Every request wrapper of the Windows layer in one table: the id and size
// it sends, the fields at their offsets, whether the record was cleared,
// and what it answers with the driver's handle closed (its presets).
#include <gtest/gtest.h>

#include <functional>

#include "tests/zel/winnt/winnt_support.h"

namespace zkt::test {
namespace {

struct Field {
    u32 offset;
    u32 width;
    u64 value;
};

struct WrapperCase {
    const char *name;
    u32 group;
    u64 id;
    u64 size;
    bool cleared;
    std::vector<Field> fields;          // what the wrapper writes (presets too)
    std::function<u64()> call;          // the wrapper's answer
    u64 closed;                          // the answer with the handle closed
};

u64 Field64(const SentRecord &record, const Field &field)
{
    u64 value = 0;
    if (field.offset + field.width <= record.payload.size())
        memcpy(&value, record.payload.data() + field.offset, field.width);
    return value;
}

DEVICE_LOCATION Location()
{
    DEVICE_LOCATION location = {};
    location.Bus = 0x21;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(3, 1);
    location.Segment = 2;
    return location;
}

std::vector<WrapperCase> Cases()
{
    static u32 version;
    static u64 mapped;
    static u32 length;
    static u32 value;
    static u8 header[256];
    static DEVICE_LOCATION list[4];
    static u16 count;
    const u64 process = 0x77;
    return {
        {"version", ZEL_GROUP_OS, 0, 8, false, {{0, 4, ZEL_DRIVER_WRONG_VERSION}},
         [] { return (u64)_ZelGetDriverVersion(&version); }, ZEL_IOCTL_FAILED},
        {"port read 16", ZEL_GROUP_OS, 2, 16, false, {{0, 2, 0}, {8, 8, 0x3F8}},
         [] { return (u64)ZelReadPort16Ioctl(0x3F8); }, 0},
        {"port write 32", ZEL_GROUP_OS, 9, 24, false, {{0, 1, 0}, {8, 8, 0xCF8}, {16, 4, 0x80000000}},
         [] { return (u64)ZelWritePort32Ioctl(0xCF8, 0x80000000); }, 0},
        {"register read 8", ZEL_GROUP_OS, 13, 16, false, {{8, 8, 0x1000}}, [] { return (u64)ZelReadRegister8Ioctl(0x1000); }, 0},
        {"register read 32", ZEL_GROUP_OS, 15, 16, false, {{8, 8, 0x1008}}, [] { return (u64)ZelReadRegister32Ioctl(0x1008); }, 0},
        {"register write 16", ZEL_GROUP_OS, 20, 24, false, {{8, 8, 0x1010}, {16, 2, 0xBEEF}},
         [] { return (u64)ZelWriteRegister16Ioctl(0x1010, 0xBEEF); }, 0},
        {"map", ZEL_GROUP_OS, 25, 40, true, {{0, 4, 1}, {16, 8, 0xFE000000}, {24, 4, 0x20000}},
         [] {
             length = 0x20000;
             return (u64)ZelMmapAddressIoctl(&mapped, 0xFE000000, &length);
         },
         1},
        {"unmap", ZEL_GROUP_OS, 26, 40, true, {{0, 4, 1}, {8, 8, 0x5000}, {16, 8, 0xFE000000}, {24, 4, 0x1000}},
         [] { return (u64)ZelUnmapAddressIoctl(0x5000, 0xFE000000, 0x1000); }, 1},
        {"time stamp", ZEL_GROUP_OS, 27, 8, false, {{0, 8, 0}}, [] { return ZelGetTimeStampIoctl(); }, 0},
        {"delay", ZEL_GROUP_OS, 36, 4, false, {{0, 4, 250}}, [] { ZelDelayMicrosecondsIoctl(250); return (u64)0; }, 0},
        {"physical", ZEL_GROUP_OS, 37, 24, false, {{0, 8, 0}, {8, 8, 0x9000}, {16, 8, 0}},
         [] { return ZelGetPhysicalMemoryAddressIoctl(0x9000); }, 0},
        {"allocate", ZEL_GROUP_OS, 38, 32, false, {{0, 8, 0}, {8, 4, 4096}, {12, 4, 64}, {16, 8, 0}},
         [] { return _ZelAllocateMemoryNonPagedIoctl(4096, 64, nullptr); }, 0},
        {"free", ZEL_GROUP_OS, 39, 16, false, {{0, 8, 0xABC000}}, [] { _ZelFreeMemoryNonPagedIoctl(0xABC000); return (u64)0; }, 0},
        {"increment", ZEL_GROUP_OS, 40, 16, false, {{0, 4, 0}, {8, 8, 0x4000}}, [] { return (u64)ZelAtomicIncrement32Ioctl(0x4000); }, 0},
        {"test and set", ZEL_GROUP_OS, 42, 24, false, {{8, 8, 0x4000}, {16, 4, 5}, {20, 4, 6}},
         [] { return (u64)ZelAtomicTestSet32Ioctl(0x4000, 5, 6); }, 0},
        {"debug print", ZEL_GROUP_OS, 47, 204, false, {{0, 4, ZEL_OS_DEBUG_PRINT_FAILED}, {4, 4, 0x6c6c6568}},
         [] { return (u64)ZelDebugPrintIoctl("hello"); }, ZEL_OS_DEBUG_PRINT_FAILED},
        {"memset", ZEL_GROUP_OS, 48, 24, false, {{0, 4, 0xAA}, {8, 8, 0x7000}, {16, 8, 64}},
         [] { return ZelKMemsetIoctl(0x7000, 0xAA, 64); }, 0x7000},
        {"copy to user", ZEL_GROUP_OS, 49, 24, false, {{0, 8, 0x8000}, {8, 8, 0x7000}, {16, 8, 32}},
         [] { return ZelKtoUMemcpyIoctl(0x7000, 0x8000, 32); }, 0x7000},
        {"driver debug output", ZEL_GROUP_OS, 54, 1, false, {{0, 1, 1}}, [] { _ZelEnableDebugPrintIoctl(1); return (u64)0; }, 0},
        {"allocate in process", ZEL_GROUP_OS, 55, 32, false, {{8, 4, 8192}, {12, 4, 4096}, {24, 8, 0x77}},
         [process] { return _ZelAllocateMemoryNonPagedExIoctl(8192, 4096, process, nullptr); }, 0},
        {"free in process", ZEL_GROUP_OS, 56, 16, false, {{0, 8, 0xD000}, {8, 8, 0x77}},
         [process] { _ZelFreeMemoryNonPagedExIoctl(0xD000, process); return (u64)0; }, 0},
        {"map in process", ZEL_GROUP_OS, 57, 40, true, {{0, 4, 1}, {16, 8, 0xFE000000}, {24, 4, 0x1000}, {32, 8, 0x77}},
         [process] {
             length = 0x1000;
             return (u64)ZelMmapAddressExIoctl(&mapped, 0xFE000000, &length, process);
         },
         1},
        {"physical, no process", ZEL_GROUP_OS, 59, 24, false, {{8, 8, 0x9000}, {16, 8, 0}},
         [] { return ZelGetPhysicalMemoryAddressExIoctl(0x9000); }, 0},
        {"device count", ZEL_GROUP_PCI, 1, 2, false, {{0, 2, 0}}, [] { return (u64)_ZelReadPciDeviceCountIoctl(); }, 0},
        {"device list of 300", ZEL_GROUP_PCI, 2, ZEL_DRIVER_PAYLOAD_SIZE, true, {{0, 4, 0}, {4, 2, 255}},
         [] {
             count = 300;
             return (u64)_ZelReadPciDeviceIoctl(list, &count);
         },
         ZEL_IOCTL_FAILED},
        {"header", ZEL_GROUP_PCI, 3, 536, false, {{0, 4, 0}, {8, 4, 0x02002321}, {272, 4, 9}},
         [] { return (u64)_ZelFillPciConfigSpecIoctl(Location(), header, 9); }, ZEL_IOCTL_FAILED},
        {"config read", ZEL_GROUP_PCI, 4, 280, false, {{0, 4, 0}, {8, 4, 0x02002321}, {272, 4, 0x41}, {276, 4, 0}},
         [] { return (u64)_ZelOSReadPciConfig32Ioctl(Location(), 0x41, &value); }, ZEL_IOCTL_FAILED},
        {"config write", ZEL_GROUP_PCI, 5, 280, false, {{8, 4, 0x02002321}, {272, 4, 0x10}, {276, 4, 0xCAFE}},
         [] { return (u64)_ZelOSWritePciConfig32Ioctl(Location(), 0x10, 0xCAFE); }, ZEL_IOCTL_FAILED},
        {"config write masked", ZEL_GROUP_PCI, 6, 288, false,
         {{8, 4, 0x02002321}, {272, 4, 0x10}, {276, 1, 0x6}, {280, 4, 0x1234}},
         [] { return (u64)_ZelOSWritePciConfigVariableIoctl(Location(), 0x10, 0x6, 0x1234); }, ZEL_IOCTL_FAILED},
        {"permit", ZEL_GROUP_PCI, 7, 272, false, {{0, 4, ZEL_IOCTL_FAILED}, {8, 4, 0x02002321}},
         [] { return (u64)_ZelEnablePciDeviceIoctl(Location()); }, ZEL_IOCTL_FAILED},
        {"device context", ZEL_GROUP_ADAPTER, 3, 8, false, {{0, 8, 0}}, [] { return _ZelCreateDeviceContextIoctl(); }, 0},
        {"client count", ZEL_GROUP_ADAPTER, 6, 4, false, {{0, 4, 0}}, [] { return (u64)_ZelGetZktDriverReferenceCounterIoctl(); }, 0},
        {"mark in use", ZEL_GROUP_ADAPTER, 7, 272, false, {{0, 4, 0x02002321}, {264, 1, 0}, {265, 1, 1}},
         [] { return (u64)_ZelMarkAdapterInUseIoctl(Location(), 1); }, 0},
        {"in-use query", ZEL_GROUP_ADAPTER, 8, 272, false, {{0, 4, 0x02002321}, {264, 1, 0}},
         [] { return (u64)_ZelIsAdapterInUse(Location()); }, 0},
    };
}

TEST_F(WinntTest, EveryWrapperSendsItsRecord)
{
    // The stand-in refuses the records (as a driver that does not know them
    // would), so the fields seen are the wrapper's own.
    port->refuse = true;
    for (const WrapperCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        port->records.clear();
        c.call();
        ASSERT_EQ(port->records.size(), 1u);
        const SentRecord &sent = port->records[0];
        EXPECT_EQ(sent.group, c.group);
        EXPECT_EQ(sent.id, c.id);
        EXPECT_EQ(sent.size, c.size);
        EXPECT_EQ(sent.length, 16 + c.size);
        for (const Field &field : c.fields)
            EXPECT_EQ(Field64(sent, field), field.value) << "at " << field.offset;
        if (c.cleared) {
            EXPECT_TRUE(sent.rest_zero) << "a cleared record is zero past its payload";
        }
    }
}

TEST_F(WinntTest, ClosedHandleGivesThePresets)
{
    ZelExitOs();
    for (const WrapperCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        port->records.clear();
        EXPECT_EQ(c.call(), c.closed);
        EXPECT_TRUE(port->records.empty()) << "nothing is sent while the handle is closed";
    }
}

TEST_F(WinntTest, DeviceListAsksForAtMost255)
{
    DEVICE_LOCATION list[300];
    u16 count = 300;
    ASSERT_EQ(_ZelReadPciDeviceIoctl(list, &count), ZEL_SUCCESS);
    EXPECT_EQ(FieldOf<u16>(port->Of(ZEL_GROUP_PCI, 2).back(), 4), 255);
    EXPECT_EQ(count, sim().machine.Present().size());
    for (u16 i = 0; i < count; i++) {
        EXPECT_EQ(list[i].Tag, ZEL_LOCATION_TAG);
        EXPECT_EQ(strncmp(list[i].InstanceId, "VEN_", 4), 0) << list[i].InstanceId;
    }
}

TEST_F(WinntTest, ProcessAddressesOfDmaMemory)
{
    u64 physical = 0;
    void *block = ZelAllocateMemoryNonPaged(8192, 4096, &physical);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(physical, 0u);
    // The block is this process's memory: fills and copies are plain.
    ZelKMemset(block, 0x5A, 8192);
    EXPECT_EQ(((u8 *)block)[8191], 0x5A);
    EXPECT_EQ(FieldOf<u64>(port->Of(ZEL_GROUP_OS, 55).back(), 24), host->process_id);
    ZelFreeMemoryNonPaged(block);
    EXPECT_EQ(FieldOf<u64>(port->Of(ZEL_GROUP_OS, 56).back(), 8), host->process_id);
}

TEST_F(WinntTest, DriverManagementEntries)
{
    char text[32] = {};
    sim().driver.SetVersion("1.4.0.11");
    EXPECT_EQ(ZelGetZktDriverVersionFromDriver(text, sizeof(text)), ZEL_SUCCESS);
    EXPECT_STREQ(text, "11.0.4.1") << "the version bytes in order of address";
    EXPECT_EQ(_ZelEnableZktDriverLogs(), ZEL_SUCCESS);
    EXPECT_TRUE(sim().driver.logs_enabled());
    EXPECT_EQ(_ZelDisableZktDriverLogs(), ZEL_SUCCESS);
    EXPECT_FALSE(sim().driver.logs_enabled());
    ZelExitOs();
    EXPECT_EQ(_ZelEnableZktDriverLogs(), ZEL_DRIVER_NOT_CONNECTED);
    EXPECT_EQ(ZelGetZktDriverVersionFromDriver(text, sizeof(text)), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelCloseZktDriver(), ZEL_INVALID_DRIVER_HANDLE) << "closing twice changes nothing";
}

} // namespace
} // namespace zkt::test
