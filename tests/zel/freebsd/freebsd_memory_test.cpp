// Device memory, ports and DMA memory on the FreeBSD stand-in: /dev/mem
// mappings of a gigabit port's BAR whose accesses reach the device model, the
// mapping table, the port window through /dev/io, and DMA memory with and
// without the kernel driver.
#include "../debug_capture_support.h"
#include "freebsd_test_support.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::test {
namespace {

class FreeBsdMemoryTest : public FreeBsdTest {
protected:
    // The gigabit port at 01:00.0 with memory and port decoding on, through
    // the layer's own configuration writes.
    zkt::sim::SimFunction &Port()
    {
        const DEVICE_LOCATION at = Location(1, 0, 0);
        u32 command = 0;
        EXPECT_EQ(_ZelOSReadPciConfig32(at, 1, &command), ZEL_SUCCESS);
        EXPECT_EQ(_ZelOSWritePciConfigVariable(at, 1, 0x1, command | 0x7), ZEL_SUCCESS);
        return *sim().Function("01:00.0");
    }
    u64 Bar0() { return Port().BarAddress(0); }
    // The status register as the device model answers the bus.
    u32 ModelStatus() { return (u32)sim().machine.ReadMemory(Bar0() + TAVO_STATUS, 4); }
};

TEST_F(FreeBsdMemoryTest, AnUnalignedMappingKeepsItsOffsetAndReachesTheModel)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const u64 status_physical = Bar0() + TAVO_STATUS;
    void *status = nullptr;
    u32 length = 4;
    ASSERT_EQ(ZelMmapAddress(&status, status_physical, &length), ZEL_SUCCESS);
    EXPECT_EQ((uintptr_t)status % 4096, status_physical % 4096);
    // The byte's own physical address: answering the page base for an
    // unaligned mapping would send a device to the wrong bytes.
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(status), status_physical);
    EXPECT_EQ(ZelReadRegister32(status), ModelStatus());
    EXPECT_NE(ZelReadRegister32(status) & TAVO_STATUS_LU, 0u);
    EXPECT_EQ(ZelUnmapAddress(status, status_physical, length), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(status), 0u);
    EXPECT_EQ(ZelUnmapAddress(status, status_physical, length), ZEL_INVALID_PARAMETER);
}

TEST_F(FreeBsdMemoryTest, WritesReachTheModelAndASelfClearingBitClears)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    void *registers = nullptr;
    u32 length = 0x20000;
    ASSERT_EQ(ZelMmapAddress(&registers, Bar0(), &length), ZEL_SUCCESS);
    u8 *base = (u8 *)registers;
    const u32 control = ZelReadRegister32(base + TAVO_CTRL);
    EXPECT_TRUE(ZelWriteRegister32(base + TAVO_CTRL, control | TAVO_CTRL_RST));
    EXPECT_EQ(ZelReadRegister32(base + TAVO_CTRL) & TAVO_CTRL_RST, 0u);
    EXPECT_EQ(ZelReadRegister16(base + TAVO_STATUS), (u16)ZelReadRegister32(base + TAVO_STATUS));
    EXPECT_EQ(ZelReadRegister8(base + TAVO_STATUS), (u8)ZelReadRegister32(base + TAVO_STATUS));
    EXPECT_EQ(ZelReadRegister32(nullptr), 0u);
    EXPECT_FALSE(ZelWriteRegister32(nullptr, 1));
}

TEST_F(FreeBsdMemoryTest, MappingTableEntries)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    void *first = nullptr;
    void *second = nullptr;
    u32 length = 4096;
    ASSERT_EQ(ZelMmapAddress(&first, Bar0(), &length), ZEL_SUCCESS);
    ASSERT_EQ(ZelMmapAddress(&second, Bar0(), &length), ZEL_SUCCESS);
    EXPECT_NE(first, second);
    EXPECT_EQ(Global_OsVariables.Mappings[0].InUse, 1u);
    EXPECT_EQ(Global_OsVariables.Mappings[1].InUse, 1u);
    EXPECT_EQ(ZelUnmapAddress(first, Bar0(), length), ZEL_SUCCESS);
    EXPECT_EQ(Global_OsVariables.Mappings[0].InUse, 0u);
    EXPECT_EQ(ZelReadRegister32((u8 *)second + TAVO_STATUS), ZelReadRegister32((u8 *)second + TAVO_STATUS));
    EXPECT_EQ(ZelUnmapAddress(second, Bar0(), length), ZEL_SUCCESS);

    EXPECT_EQ(ZelMmapAddress(&first, 0, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMmapAddress(nullptr, Bar0(), &length), ZEL_INVALID_PARAMETER);
    // A full table maps nothing.
    for (BSD_MAPPING_ENTRY &entry : Global_OsVariables.Mappings)
        entry.InUse = 1;
    first = nullptr;
    EXPECT_EQ(ZelMmapAddress(&first, Bar0(), &length), ZEL_OS_ADDRESS_NOT_MAPPED);
    EXPECT_EQ(first, nullptr);
}

TEST_F(FreeBsdMemoryTest, WithMappingSwitchedOffRegistersNeedTheDriver)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    EXPECT_TRUE(ZelCanMapMemoryToUserSpace());
    ZelDisableMapMemoryToUserSpace();
    EXPECT_FALSE(ZelCanMapMemoryToUserSpace());
    void *registers = nullptr;
    u32 length = 4096;
    EXPECT_EQ(ZelMmapAddress(&registers, Bar0(), &length), ZEL_DRIVER_NOT_CONNECTED);
    EXPECT_EQ(ZelReadRegister32((void *)0x1000), 0u);
    EXPECT_FALSE(ZelWriteRegister32((void *)0x1000, 1));
    EXPECT_EQ(ZelUnmapAddress((void *)0x1000, 0, 0), ZEL_DRIVER_NOT_LOADED);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress((void *)0x1000), 0u);
    EXPECT_EQ(ZelKMemset((void *)0x1000, 0, 4), nullptr);
}

TEST_F(FreeBsdMemoryTest, WithMappingSwitchedOffTheDriverMapsAndReads)
{
    EXPECT_FALSE(_ZelOsSpecIsMappingByZktDriverPossible());
    StartWithDriver();
    EXPECT_FALSE(_ZelOsSpecIsMappingByZktDriverPossible()); // the driver's device cannot be mapped
    ZelDisableMapMemoryToUserSpace();
    void *registers = nullptr;
    u32 length = 4096;
    ASSERT_EQ(ZelMmapAddress(&registers, Bar0() + TAVO_STATUS, &length), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadRegister32(registers), ModelStatus());
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(registers), Bar0() + TAVO_STATUS);
    EXPECT_EQ(ZelUnmapAddress(registers, Bar0() + TAVO_STATUS, length), ZEL_SUCCESS);
}

TEST_F(FreeBsdMemoryTest, PortsThroughTheIoDevice)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    EXPECT_TRUE(ZelOsSupportsIoMode());
    zkt::sim::SimFunction &port = Port();
    const u16 base = (u16)port.BarAddress(2);
    ASSERT_TRUE(ZelWritePort32(base, TAVO_STATUS));
    EXPECT_EQ(ZelReadPort32(base), TAVO_STATUS);
    EXPECT_EQ(ZelReadPort32(base + 4), ModelStatus());
    EXPECT_EQ(ZelReadPort16(base + 4), 0xFFFFu); // only 32-bit accesses decode: all ones, cut to 16 bits
    host().port_requests_fail = true;
    EXPECT_EQ(ZelReadPort32(base + 4), 0u);
    EXPECT_FALSE(ZelWritePort32(base, 0));
    EXPECT_EQ(_ZelOsInitIoPort(base), ZEL_SUCCESS);
}

TEST_F(FreeBsdMemoryTest, DmaMemoryFromTheKernelDriver)
{
    StartWithDriver();
    EXPECT_EQ(ZelGetMaximumContiguousAllocationSize(), 0x20000u);
    u64 physical = 0;
    u8 *block = (u8 *)ZelAllocateMemoryNonPaged(0x20000, 4096, &physical);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(physical, 0u);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(block), physical);
    // Process writes land in the simulated host's memory the device sees.
    memset(block, 0xA5, 64);
    EXPECT_EQ(sim().memory.Resolve(physical, 64)[63], 0xA5);
    u8 back[4] = {};
    EXPECT_EQ(ZelKtoUMemcpy(back, block, 4), back);
    EXPECT_EQ(ZelKMemset(block, 7, 4), block);
    EXPECT_EQ(ZelKtoUMemcpy(back, block, 4), back);
    EXPECT_EQ(back[3], 7);
    ZelFreeMemoryNonPaged(block);
    EXPECT_EQ(Global_OsVariables.Dma[0].InUse, 0u);
    EXPECT_EQ(Global_OsVariables.Mappings[0].InUse, 0u);
    // Refused requests ask the driver for nothing and take no entry.
    const u64 requests = sim().driver.request_count();
    EXPECT_EQ(ZelAllocateMemoryNonPaged(0x20001, 4096, &physical), nullptr);
    EXPECT_EQ(Global_OsVariables.Dma[0].InUse, 0u);
    for (BSD_DMA_ENTRY &entry : Global_OsVariables.Dma)
        entry.InUse = 1;
    EXPECT_EQ(ZelAllocateMemoryNonPaged(64, 64, &physical), nullptr);
    EXPECT_EQ(sim().driver.request_count(), requests);
    memset(Global_OsVariables.Dma, 0, sizeof(Global_OsVariables.Dma));
    ZelFreeMemoryNonPaged((void *)0x1234); // not in the table: nothing happens
    EXPECT_EQ(sim().driver.request_count(), requests);

    // Device DMA memory for a function the driver knows.
    const u64 device = zkt::sim::SimulatedDriver::DeviceReference(Port().address());
    void *device_block = _ZelAllocateMemoryNonPagedPci(device, 4096, 4096, &physical, __FILE__, __LINE__);
    ASSERT_NE(device_block, nullptr);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(device_block), physical);
    EXPECT_EQ(sim().memory.OwnerOf(physical), device);
    _ZelFreeMemoryNonPagedPci(device, device_block);
    EXPECT_EQ(Global_OsVariables.DeviceDma[0].InUse, 0u);
    const u64 sent = sim().driver.request_count();
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(device, 0x20001, 4096, &physical, __FILE__, __LINE__), nullptr);
    _ZelFreeMemoryNonPagedPci(device, (void *)0x1234);
    EXPECT_EQ(sim().driver.request_count(), sent);
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(0x1234, 4096, 4096, &physical, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(physical, 0u);
}

// The driver's block whose mapping into the process is refused goes back to
// the driver: nothing is handed out, no table entry is taken, and the host's
// DMA memory holds no block nobody owns.
TEST_F(FreeBsdMemoryTest, ADmaBlockWhoseMappingIsRefusedIsGivenBack)
{
    StartWithDriver();
    const size_t blocks = sim().memory.BlockCount();
    sim().machine.injected_faults().RefuseMappings(1);
    u64 physical = 0x1234;
    EXPECT_EQ(ZelAllocateMemoryNonPaged(4096, 4096, &physical), nullptr);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
    EXPECT_EQ(Global_OsVariables.Dma[0].InUse, 0u);
    EXPECT_EQ(physical, 0x1234u) << "no address of a block that is gone";
    // The next request is served.
    void *block = ZelAllocateMemoryNonPaged(4096, 4096, &physical);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sim().memory.BlockCount(), blocks + 1);
    ZelFreeMemoryNonPaged(block);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);

    // The same for a device's block: refused on the function it is bound to.
    zkt::sim::SimFunction &port = Port();
    const u64 device = zkt::sim::SimulatedDriver::DeviceReference(port.address());
    port.model()->injected_faults().RefuseMappings(1);
    const std::string log = CaptureDebug(ZEL_DEBUG_OS, [&] {
        EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(device, 4096, 4096, &physical, __FILE__, __LINE__), nullptr);
    });
    EXPECT_NE(log.find("_ZelAllocateMemoryNonPagedPci: Mapping address 0x"), std::string::npos) << log;
    EXPECT_EQ(physical, 0u);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
    EXPECT_EQ(Global_OsVariables.DeviceDma[0].InUse, 0u);
}

// The copy into DMA memory always goes through the driver, also while the
// block is mapped into the process; the driver must reach the block through
// that mapped address (before, the copy failed and a transmit descriptor the
// module wrote this way never reached the device).
TEST_F(FreeBsdMemoryTest, CopiesIntoMappedDmaMemoryReachTheBlock)
{
    StartWithDriver();
    const u64 device = zkt::sim::SimulatedDriver::DeviceReference(Port().address());
    struct Case {
        const char *name;
        bool device_block;
    };
    for (const Case &c : {Case{"device DMA", true}, Case{"non-paged", false}}) {
        SCOPED_TRACE(c.name);
        u64 physical = 0;
        u8 *block = c.device_block ? (u8 *)_ZelAllocateMemoryNonPagedPci(device, 4096, 4096, &physical, __FILE__,
                                                                          __LINE__)
                                   : (u8 *)ZelAllocateMemoryNonPaged(4096, 4096, &physical);
        ASSERT_NE(block, nullptr);
        const u8 bytes[4] = {1, 2, 3, 4};
        const u64 sent = sim().driver.request_count();
        EXPECT_EQ(ZelUtoKMemcpy(block + 4092, bytes, 4), block + 4092);
        EXPECT_GT(sim().driver.request_count(), sent);
        EXPECT_EQ(memcmp(sim().memory.Resolve(physical + 4092, 4), bytes, 4), 0);
        if (c.device_block)
            _ZelFreeMemoryNonPagedPci(device, block);
        else
            ZelFreeMemoryNonPaged(block);
    }
}

TEST_F(FreeBsdMemoryTest, DriverlessModeHasNoDmaButMappedRegistersWork)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    u64 physical = 1;
    EXPECT_EQ(ZelAllocateMemoryNonPaged(4096, 4096, &physical), nullptr);
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(1, 4096, 4096, &physical, __FILE__, __LINE__), nullptr);
    u8 data[4] = {};
    EXPECT_EQ(ZelUtoKMemcpy(data, data, 4), nullptr);
    void *registers = nullptr;
    u32 length = 4096;
    ASSERT_EQ(ZelMmapAddress(&registers, Bar0(), &length), ZEL_SUCCESS);
    EXPECT_TRUE(ZelWriteRegister32((u8 *)registers + TAVO_CTRL, ZelReadRegister32((u8 *)registers + TAVO_CTRL)));
    EXPECT_NE(ZelReadRegister32((u8 *)registers + TAVO_STATUS), 0xFFFFFFFFu);
}

} // namespace
} // namespace zkt::test
