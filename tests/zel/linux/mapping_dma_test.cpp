// Device memory mapping, register access and DMA memory: the mapping table
// over a fake memory device, the mapping-disabled road through the simulated
// driver (with a register side effect seen after a virtual delay), and DMA
// blocks that the process writes and a device reads by bus address.
#include <errno.h>
#include <stdlib.h>

#include "os_linux_support.h"
#include "../debug_capture_support.h"

namespace zkt::test {
namespace {

// A memory device whose mappings are heap blocks, so loads and stores through
// the mapped road work.
class FakeMemoryDevice final : public zel::os::DriverTransport {
public:
    FakeMemoryDevice()
    {
        zel::os::SetDriverTransport(this);
        _ZelOsSpecInitializeGlobalPointers();
        Global_OsVariables.MemDescriptor = 9;
    }
    ~FakeMemoryDevice() override
    {
        _ZelOsSpecInitializeGlobalPointers();
        zel::os::SetDriverTransport(nullptr);
        for (auto &[address, length] : live)
            free(address);
    }
    int Open(const char *, int) override { return 9; }
    int Ioctl(int, unsigned long, void *) override { return -1; }
    int Close(int) override { return 0; }
    void *Map(int descriptor, size_t length, off_t offset) override
    {
        last_length = length;
        last_offset = offset;
        if (refuse || descriptor != 9) {
            errno = EPERM;
            return nullptr;
        }
        void *block = aligned_alloc(4096, (length + 4095) / 4096 * 4096);
        live[block] = length;
        return block;
    }
    int Unmap(void *address, size_t length) override
    {
        auto it = live.find(address);
        if (it == live.end() || it->second != length)
            return -1;
        free(address);
        live.erase(it);
        return 0;
    }

    std::map<void *, size_t> live;
    size_t last_length = 0;
    off_t last_offset = 0;
    bool refuse = false;
};

TEST(Mapping, CallerAddressIsBasePlusOffsetWithinThePage)
{
    FakeMemoryDevice device;
    void *address = nullptr;
    u32 length = 8;
    ASSERT_EQ(ZelMmapAddress(&address, 0x10000004ull, &length), ZEL_SUCCESS);
    EXPECT_EQ(device.last_length, 12u);
    EXPECT_EQ(device.last_offset, 0x10000000);
    ASSERT_EQ(device.live.size(), 1u);
    u8 *base = (u8 *)device.live.begin()->first;
    EXPECT_EQ(address, base + 4);
    const MAPPING_ENTRY &entry = Global_OsVariables.Mappings[0];
    EXPECT_EQ(entry.InUse, 1u);
    EXPECT_EQ(entry.PhysicalBase, 0x10000000u);
    EXPECT_EQ(entry.MappedLength, 12u);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(address), 0x10000000u);

    // Registers are plain loads and stores on the mapped road.
    EXPECT_EQ(ZelWriteRegister32(address, 0xDEADBEEF), 1);
    EXPECT_EQ(ZelReadRegister32(address), 0xDEADBEEFu);
    EXPECT_EQ(ZelReadRegister16(address), 0xBEEF);
    EXPECT_EQ(ZelReadRegister8((u8 *)address + 3), 0xDE);

    EXPECT_EQ(ZelUnmapAddress(base, 0, 0), ZEL_INVALID_PARAMETER); // the base is not what the caller holds
    EXPECT_EQ(ZelUnmapAddress(address, 0, 0), ZEL_SUCCESS);
    EXPECT_TRUE(device.live.empty());
    EXPECT_EQ(ZelUnmapAddress(address, 0, 0), ZEL_INVALID_PARAMETER);
}

TEST(Mapping, BadArgumentsRefusalAndNullRegisters)
{
    FakeMemoryDevice device;
    void *address = (void *)1;
    u32 length = 4;
    EXPECT_EQ(ZelMmapAddress(nullptr, 0x1000, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMmapAddress(&address, 0, &length), ZEL_INVALID_PARAMETER);
    device.refuse = true;
    EXPECT_EQ(ZelMmapAddress(&address, 0x1000, &length), ZEL_OS_MAPPING_FAILED);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(Global_OsVariables.Mappings[0].InUse, 0u);

    EXPECT_EQ(ZelReadRegister32(nullptr), 0u); // no memory touched
    EXPECT_EQ(ZelWriteRegister32(nullptr, 1), 0);
    EXPECT_EQ(ZelCanMapMemoryToUserSpace(), 1);
    ZelDisableMapMemoryToUserSpace();
    EXPECT_EQ(ZelCanMapMemoryToUserSpace(), 0);
    ZelEnableMapMemoryToUserSpace();
    EXPECT_EQ(ZelCanMapMemoryToUserSpace(), 1);
}

TEST(Mapping, FullTableAnswersAddressNotMapped)
{
    FakeMemoryDevice device;
    for (u32 i = 0; i + 1 < ZEL_MAPPING_TABLE_SIZE; i++)
        Global_OsVariables.Mappings[i].InUse = 1;
    void *address = nullptr;
    u32 length = 16;
    ASSERT_EQ(ZelMmapAddress(&address, 0x20000000, &length), ZEL_SUCCESS); // the last free entry
    EXPECT_EQ(Global_OsVariables.Mappings[ZEL_MAPPING_TABLE_SIZE - 1].InUse, 1u);
    EXPECT_EQ(ZelMmapAddress(&address, 0x30000000, &length), ZEL_OS_ADDRESS_NOT_MAPPED);
}

TEST(Mapping, ExclusiveResourceCheck)
{
    FakeMemoryDevice device;
    EXPECT_EQ(_ZelIsResourceExclusive(0xF0000000ull), 0);
    EXPECT_TRUE(device.live.empty()); // the probe mapping is gone again
    device.refuse = true;
    EXPECT_EQ(_ZelIsResourceExclusive(0xF0000000ull), 1);

    ZEL_DEVICE record = {};
    record.Tag = ZEL_DEVICE_TAG;
    record.ResourceCount = 2;
    record.Resources[0].Type = ZEL_RESOURCE_IO;
    record.Resources[0].Address = 0x2000;
    u8 exclusive = 0;
    EXPECT_EQ(_ZelIsMemoryBarExclusive(&record, &exclusive), ZEL_OS_NO_PCI_RESOURCES);
    record.Resources[1].Type = ZEL_RESOURCE_MEMORY;
    record.Resources[1].Address = 0xF0000000ull;
    EXPECT_EQ(_ZelIsMemoryBarExclusive(&record, &exclusive), ZEL_SUCCESS);
    EXPECT_EQ(exclusive, 1);
    EXPECT_EQ(_ZelIsMemoryBarExclusive(nullptr, &exclusive), ZEL_INVALID_PARAMETER);
}

TEST(Mapping, DisabledWithoutTheDriverReachesNothing)
{
    FakeMemoryDevice device;
    ZelDisableMapMemoryToUserSpace();
    void *address = nullptr;
    u32 length = 4;
    EXPECT_EQ(ZelMmapAddress(&address, 0x1000, &length), ZEL_DRIVER_NOT_CONNECTED);
    EXPECT_EQ(ZelUnmapAddress((void *)0x1000, 0x1000, 4), ZEL_DRIVER_NOT_LOADED);
    EXPECT_EQ(ZelReadRegister32((void *)0x1000), 0u);
    EXPECT_EQ(ZelWriteRegister32((void *)0x1000, 1), 0);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress((void *)0x1000), 0u);
    EXPECT_EQ(_ZelAllocateMemoryNonPaged(24, 0, nullptr, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(device.live.empty());
}

using SimulatedRegisters = SimulatedOsTest;

TEST_F(SimulatedRegisters, SelfClearingBitSeenAfterAVirtualDelay)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    zkt::sim::SimFunction *nic = sim().Function("01:00.0");
    const u64 bar = nic->BarAddress(0);
    u8 *registers = nullptr;
    u32 length = 0x20000;
    ASSERT_EQ(ZelMmapAddress((void **)&registers, bar + 0x10, &length), ZEL_SUCCESS);
    registers -= 0x10;
    // The driver's address: not the process's memory.
    EXPECT_GE((u64)(uintptr_t)registers, zkt::sim::SimulatedDriver::kMappingBase);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(registers + 0x10), bar + 0x10);

    const u64 start = host_->clock().Peek();
    ASSERT_EQ(ZelWriteRegister32(registers + 0x0, 0x04000001), 1); // the reset bit clears itself after 1 ms
    EXPECT_EQ(ZelReadRegister32(registers + 0x0), 0x04000001u);
    ZelDelayMicroseconds(500);
    EXPECT_EQ(ZelReadRegister32(registers + 0x0), 0x04000001u);
    ZelDelayMicroseconds(600);
    EXPECT_EQ(ZelReadRegister32(registers + 0x0), 0x00000001u);
    EXPECT_LT(host_->clock().Peek() - start, 2000000u); // a few microseconds of register time on top

    // Read-to-clear, write-one-to-clear and read-only registers.
    auto *file = static_cast<zkt::sim::RegisterFileModel *>(nic->model())->Bar(0);
    file->Poke(0xC0, 0x5);
    EXPECT_EQ(ZelReadRegister32(registers + 0xC0), 0x5u);
    EXPECT_EQ(ZelReadRegister32(registers + 0xC0), 0x0u);
    file->Poke(0xC8, 0xF0);
    ZelWriteRegister32(registers + 0xC8, 0x30);
    EXPECT_EQ(ZelReadRegister32(registers + 0xC8), 0xC0u);
    ZelWriteRegister8(registers + 0x8, 0x7F);
    EXPECT_EQ(ZelReadRegister8(registers + 0x8), 0x80);
    ZelWriteRegister16(registers + 0x22, 0xABCD);
    EXPECT_EQ(ZelReadRegister32(registers + 0x20), 0xABCD0000u);

    // Each access costs virtual time, so polling loops see time pass.
    const u64 before = host_->clock().Peek();
    for (int i = 0; i < 10; i++)
        ZelReadRegister32(registers + 0x8);
    EXPECT_GE(host_->clock().Peek() - before, 10 * sim().driver.register_access_ns);

    EXPECT_EQ(ZelUnmapAddress(registers + 0x10, bar + 0x10, length), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadRegister32(registers + 0x8), 0u); // unmapped: the driver refuses, the preset answers
}

using SimulatedDma = SimulatedOsTest;

TEST_F(SimulatedDma, DeviceBlockWrittenByTheProcessIsReadByBusAddress)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const u64 reference = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
    u64 bus = 0;
    void *block = _ZelAllocateMemoryNonPagedPci(reference, 4096, 4096, &bus, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(bus, 0u);
    EXPECT_EQ(bus % 4096, 0u);
    EXPECT_EQ(Global_OsVariables.PciDmaBlocks[0].ReturnedAddress, (u64)(uintptr_t)block); // the kernel address

    const char pattern[] = "descriptor ring entry";
    ASSERT_EQ(ZelUtoKMemcpy((u8 *)block + 64, pattern, sizeof(pattern)), (u8 *)block + 64);
    char seen[sizeof(pattern)] = {};
    ASSERT_TRUE(sim().memory.Read(bus + 64, seen, sizeof(seen))); // as a device model reads it
    EXPECT_STREQ(seen, pattern);

    // The device writes back; the process reads through the driver.
    const u32 status = 0x1;
    ASSERT_TRUE(sim().memory.Write(bus + 8, &status, 4));
    u32 copy = 0;
    ASSERT_EQ(ZelKtoUMemcpy(&copy, (u8 *)block + 8, 4), &copy);
    EXPECT_EQ(copy, 1u);
    EXPECT_EQ(ZelKMemset((u8 *)block + 16, 0xAA, 16), (u8 *)block + 16);
    u8 byte = 0;
    sim().memory.Read(bus + 31, &byte, 1);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(ZelAtomicIncrement32((volatile u32 *)((u8 *)block + 8)), 2u);
    EXPECT_EQ(ZelAtomicTestSet32((volatile u32 *)((u8 *)block + 8), 2, 7), 2u);
    ZelKtoUMemcpy(&copy, (u8 *)block + 8, 4);
    EXPECT_EQ(copy, 7u);
    EXPECT_EQ(ZelGetPhysicalMemoryAddress(block), bus);

    const size_t blocks = sim().memory.BlockCount();
    _ZelFreeMemoryNonPagedPci(reference, block);
    EXPECT_EQ(sim().memory.BlockCount(), blocks - 1);
    EXPECT_EQ(Global_OsVariables.PciDmaBlocks[0].InUse, 0u);
}

// Blocks up to 64 MiB are asked of the driver (the iWARP engine's direct
// 2-MB segments and largest event queues need that much; the layer used to
// stop at 128 KiB); a larger request is refused before the driver is asked.
TEST_F(SimulatedDma, SizeLimitIsCheckedBeforeTheDriverIsAsked)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const u64 reference = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.1")->address());
    const std::string refused = CaptureDebug(ZEL_DEBUG_OS, [&] {
        const u64 requests = sim().driver.request_count();
        EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(reference, 0x4000001, 0, nullptr, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(_ZelAllocateMemoryNonPaged(0x4000001, 0, nullptr, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(sim().driver.request_count(), requests);
    });
    EXPECT_NE(refused.find("_ZelAllocateMemoryNonPagedPci: 67108865 bytes is more than the largest DMA block "
                           "(67108864 bytes)"),
              std::string::npos)
        << refused;
    EXPECT_EQ(ZelGetMaximumContiguousAllocationSize(), 0x20000u) << "rings and buffers keep their sizing";
    for (u32 count : {0x20001u, 0x200000u, 0x4000000u}) {
        u64 bus = 0;
        auto *largest = (u8 *)_ZelAllocateMemoryNonPagedPci(reference, count, 4096, &bus, __FILE__, __LINE__);
        ASSERT_NE(largest, nullptr) << count;
        EXPECT_EQ(sim().memory.SizeOf(bus), count);
        u8 last = 0x5A;
        ASSERT_EQ(ZelUtoKMemcpy(largest + count - 1, &last, 1), largest + count - 1);
        last = 0;
        ASSERT_TRUE(sim().memory.Read(bus + count - 1, &last, 1)) << "one piece: the device reaches the last byte";
        EXPECT_EQ(last, 0x5A);
        _ZelFreeMemoryNonPagedPci(reference, largest);
    }
    // An unknown device reference gets no block; the entry stays free.
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(0x1234, 64, 0, nullptr, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(Global_OsVariables.PciDmaBlocks[0].InUse, 0u);
}

// A kernel that cannot hand out a block that large refuses it: the caller
// gets null, no table entry and no block stay behind, and smaller blocks are
// still served.
TEST_F(SimulatedDma, BlocksTheKernelCannotGiveInOnePieceAreRefusedCleanly)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const u64 reference = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
    sim().driver.largest_dma_block = 0x100000;
    const size_t blocks = sim().memory.BlockCount();
    for (bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "mapped into the process" : "reached through the driver");
        if (mapped)
            ZelEnableMapMemoryToUserSpace();
        u64 physical = 1;
        EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(reference, 0x200000, 0, &physical, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(physical, 1u) << "nothing written for a refused block";
        if (mapped) {
            EXPECT_EQ(_ZelAllocateMemoryNonPaged(0x200000, 0, &physical, __FILE__, __LINE__), nullptr);
        }
        EXPECT_EQ(sim().memory.BlockCount(), blocks);
        EXPECT_EQ(Global_OsVariables.PciDmaBlocks[0].InUse, 0u);
        EXPECT_EQ(Global_OsVariables.DmaBlocks[0].InUse, 0u);
        void *granted = _ZelAllocateMemoryNonPagedPci(reference, 0x100000, 0, nullptr, __FILE__, __LINE__);
        EXPECT_NE(granted, nullptr);
        _ZelFreeMemoryNonPagedPci(reference, granted);
        EXPECT_EQ(sim().memory.BlockCount(), blocks);
    }
}

// The driver's block whose mapping into the process is refused goes back to
// the driver: nothing handed out, no entry taken, no block left behind.
TEST_F(SimulatedDma, ABlockWhoseMappingIsRefusedIsGivenBack)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ZelEnableMapMemoryToUserSpace();
    const size_t blocks = sim().memory.BlockCount();
    sim().machine.injected_faults().RefuseMappings(1);
    u64 physical = 1;
    EXPECT_EQ(_ZelAllocateMemoryNonPaged(256, 0, &physical, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(physical, 1u);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
    EXPECT_EQ(Global_OsVariables.DmaBlocks[0].InUse, 0u);
    void *block = _ZelAllocateMemoryNonPaged(256, 0, &physical, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr) << "the next one is served";
    _ZelFreeMemoryNonPaged(block, __FILE__, __LINE__);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
}

TEST_F(SimulatedDma, BlocksWithoutADeviceAreHeapWhenMappingIsDisabled)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelCanMapMemoryToUserSpace(), 0);
    u8 *block = (u8 *)_ZelAllocateMemoryNonPaged(24, 0, nullptr, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    block[23] = 1; // plain process memory
    _ZelFreeMemoryNonPaged(block, __FILE__, __LINE__); // freed as heap (the sanitizer checks the pairing)
    u64 physical = 0;
    EXPECT_EQ(_ZelAllocateMemoryNonPaged(24, 0, &physical, __FILE__, __LINE__), nullptr);
}

TEST_F(SimulatedDma, MappedRoadMapsDriverBlocksIntoTheProcess)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ZelEnableMapMemoryToUserSpace(); // as a module does to reach flash by registers
    u64 bus = 0;
    u8 *block = (u8 *)_ZelAllocateMemoryNonPaged(256, 0, &bus, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    block[5] = 0x5A; // a direct store
    u8 byte = 0;
    sim().memory.Read(bus + 5, &byte, 1);
    EXPECT_EQ(byte, 0x5A);
    const size_t blocks = sim().memory.BlockCount();
    _ZelFreeMemoryNonPaged(block, __FILE__, __LINE__);
    EXPECT_EQ(sim().memory.BlockCount(), blocks - 1);
    EXPECT_EQ(Global_OsVariables.DmaBlocks[0].InUse, 0u);

    // A driver block from before mapping was disabled is still freed by the driver.
    block = (u8 *)_ZelAllocateMemoryNonPaged(256, 0, nullptr, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    ZelDisableMapMemoryToUserSpace();
    _ZelFreeMemoryNonPaged(block, __FILE__, __LINE__);
    EXPECT_EQ(sim().memory.BlockCount(), blocks - 1);
}

TEST_F(SimulatedDma, FailedMappingGivesTheDeviceBlockBack)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ZelEnableMapMemoryToUserSpace();
    zel::os::CurrentDriverTransport().Close(Global_OsVariables.MemDescriptor);
    Global_OsVariables.MemDescriptor = -1; // no memory device
    const u64 reference = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
    const size_t blocks = sim().memory.BlockCount();
    u64 physical = 1;
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(reference, 512, 0, &physical, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(physical, 0u);
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
    EXPECT_EQ(Global_OsVariables.PciDmaBlocks[0].InUse, 0u);
}

} // namespace
} // namespace zkt::test
