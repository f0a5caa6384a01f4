// Interrupts, MSI-X and device DMA memory on the simulated host: causes a
// device model raises seen through the interrupt calls, MSI-X messages
// landing in DMA memory, the pending bit of a masked vector, the table-size
// checks of the MSI-X calls, the capability queries' empty-slot answers and
// the bookkeeping messages of the device DMA allocation.
#include <string.h>

#include "adapter_os.h"
#include "generic_family.h"
#include "sim/core/interrupt_delivery.h"

namespace zkt::test {
namespace {

constexpr u32 kBusMaster = 0x4;
constexpr u32 kMsixEnable = 0x80000000u; // message control bit 15 in the capability's first dword
constexpr u32 kMsixFunctionMask = 0x40000000u;

class InterruptTest : public GenericFamilyTest {
protected:
    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        ASSERT_NE(handle_, nullptr);
        function_ = sim().Function("01:00.2");
        causes_ = zkt::sim::AttachInterruptCauses(sim(), *function_);
        ASSERT_NE(causes_, nullptr);
    }

    void SetCommand(u32 bits)
    {
        u32 command = 0;
        ASSERT_EQ(ZelReadPciConfig32(Gigabit(), 1, &command), ZEL_SUCCESS);
        ASSERT_EQ(ZelWritePciConfig32(Gigabit(), 1, (command & 0xFFFF) | bits), ZEL_SUCCESS);
    }

    // Turns MSI-X on (and the function mask as asked) through configuration space.
    void EnableMsix(bool function_mask = false)
    {
        u32 offset = 0;
        u8 present = 0;
        u64 table = 0;
        u32 table_offset = 0, mask = 0;
        ASSERT_EQ(ZelGetMsiXCapabilities(handle_, &mask, &table, &table_offset, &offset, &present), ZEL_SUCCESS);
        ASSERT_EQ(present, 1);
        u32 header = 0;
        ASSERT_EQ(ZelReadPciExConfig32(Gigabit(), offset / 4, &header), ZEL_SUCCESS);
        header |= kMsixEnable;
        header = function_mask ? header | kMsixFunctionMask : header & ~kMsixFunctionMask;
        ASSERT_EQ(ZelWritePciExConfig32(Gigabit(), offset / 4, header), ZEL_SUCCESS);
    }

    // Programs vector v of the table: message address, data and its mask.
    void Program(u32 vector, u64 address, u32 data, bool masked)
    {
        ASSERT_EQ(ZelWriteMsixMemory32(handle_, vector * 4 + 0, (u32)address), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMsixMemory32(handle_, vector * 4 + 1, (u32)(address >> 32)), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMsixMemory32(handle_, vector * 4 + 2, data), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteMsixMemory32(handle_, vector * 4 + 3, masked ? 1 : 0), ZEL_SUCCESS);
    }

    static u32 Peek(void *block)
    {
        u32 value = 0;
        ZelKtoUMemcpy(&value, block, sizeof(value));
        return value;
    }

    ADAPTER_HANDLE handle_ = nullptr;
    zkt::sim::SimFunction *function_ = nullptr;
    std::shared_ptr<zkt::sim::InterruptCauses> causes_;
};

TEST_F(InterruptTest, ACauseTheModelRaisesIsSeenThroughTheInterruptCalls)
{
    ASSERT_EQ(ZelInitializeInterrupts(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 0);

    // Masked causes stay in the cause register without an interrupt.
    causes_->Raise(0x4);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 0);

    // Enabling interrupts lets the waiting cause through; the cause register
    // shows it once and clears when read.
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 1);
    u32 cause = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, GenericFamily::kCause, &cause), ZEL_SUCCESS);
    EXPECT_EQ(cause, 0x4u);
    ASSERT_EQ(ZelReadMacRegister32(handle_, GenericFamily::kCause, &cause), ZEL_SUCCESS);
    EXPECT_EQ(cause, 0u);

    // Software can raise a cause through the cause-set register too.
    ASSERT_EQ(ZelWriteMacRegister32(handle_, GenericFamily::kCauseSet, 0x10), ZEL_SUCCESS);
    EXPECT_EQ(causes_->signals(), 2u);
    ASSERT_EQ(ZelUninitializeInterrupts(handle_), ZEL_SUCCESS);

    // The command register's interrupt-disable bit silences the legacy line.
    ASSERT_EQ(ZelInitializeInterrupts(handle_), ZEL_SUCCESS);
    SetCommand(0x400);
    causes_->Raise(0x1);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 0);
    EXPECT_EQ(ZelUninitializeInterrupts(handle_), ZEL_SUCCESS);
}

TEST_F(InterruptTest, AnMsixVectorsMessageLandsInDmaMemory)
{
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(handle_, 64, 0, &physical);
    ASSERT_NE(block, nullptr);
    SetCommand(kBusMaster);
    EnableMsix();
    Program(0, physical, 0xA0, false);
    Program(1, physical + 4, 0xB1, false);
    causes_->Route(0x2, 1);
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);

    causes_->Raise(0x1);
    EXPECT_EQ(Peek(block), 0xA0u);
    causes_->Raise(0x2);
    EXPECT_EQ(Peek(static_cast<u8 *>(block) + 4), 0xB1u);

    // A message to the processor's window reaches the kernel driver's handler.
    ASSERT_EQ(ZelInitializeInterrupts(handle_), ZEL_SUCCESS);
    Program(0, zkt::sim::kInterruptMessageBase, 0x41, false);
    causes_->Raise(0x1);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 1);
    ZelUninitializeInterrupts(handle_);
    ZelFreeDeviceDmaMemory(handle_, block);
}

TEST_F(InterruptTest, AMaskedVectorWaitsInItsPendingBitUntilUnmasked)
{
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(handle_, 64, 0, &physical);
    ASSERT_NE(block, nullptr);
    SetCommand(kBusMaster);
    EnableMsix();
    Program(0, physical, 0x77, true);
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);

    causes_->Raise(0x1);
    EXPECT_EQ(Peek(block), 0u);
    const zkt::sim::MsixLayout msix = zkt::sim::MsixLayoutOf(*function_);
    EXPECT_EQ(function_->model()->Read(msix.pba_bar, msix.pba_offset, 4) & 1, 1u);

    // Unmasking sends it and clears the pending bit.
    ASSERT_EQ(ZelWriteMsixMemory32(handle_, 3, 0), ZEL_SUCCESS);
    EXPECT_EQ(Peek(block), 0x77u);
    EXPECT_EQ(function_->model()->Read(msix.pba_bar, msix.pba_offset, 4) & 1, 0u);

    // Without bus mastering no message is written.
    ZelUtoKMemcpy(block, "\0\0\0\0", 4);
    SetCommand(0);
    u32 command = 0;
    ZelReadPciConfig32(Gigabit(), 1, &command);
    ZelWritePciConfig32(Gigabit(), 1, command & ~kBusMaster & 0xFFFF);
    causes_->Raise(0x1);
    EXPECT_EQ(Peek(block), 0u);
    ZelFreeDeviceDmaMemory(handle_, block);
}

TEST_F(InterruptTest, AnMsiMessageLandsInDmaMemoryWhenMsixIsOff)
{
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(handle_, 64, 0, &physical);
    ASSERT_NE(block, nullptr);
    SetCommand(kBusMaster);
    u32 offset = 0;
    u8 present = 0;
    ASSERT_EQ(ZelGetMsiCapabilities(handle_, &offset, &present), ZEL_SUCCESS);
    ASSERT_EQ(present, 1);
    // A 64-bit MSI capability: address, upper address, data; then enable.
    ASSERT_EQ(ZelWritePciExConfig32(Gigabit(), offset / 4 + 1, (u32)physical + 8), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePciExConfig32(Gigabit(), offset / 4 + 2, (u32)(physical >> 32)), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePciExConfig32(Gigabit(), offset / 4 + 3, 0x4321), ZEL_SUCCESS);
    u32 header = 0;
    ASSERT_EQ(ZelReadPciExConfig32(Gigabit(), offset / 4, &header), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePciExConfig32(Gigabit(), offset / 4, header | 0x10000), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);

    causes_->Raise(0x8);
    EXPECT_EQ(Peek(static_cast<u8 *>(block) + 8), 0x4321u);
    ZelFreeDeviceDmaMemory(handle_, block);
}

TEST_F(InterruptTest, MsixTableAccessIsCheckedAgainstTheTableSize)
{
    const u32 size = ZelGetMsixMemorySize(handle_);
    ASSERT_EQ(size, 10u * 16); // the gigabit port's table has ten entries
    u32 value = 0;
    EXPECT_EQ(ZelReadMsixMemory32(handle_, size / 4, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteMsixMemory32(handle_, size / 4, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteMsixMemory32(handle_, size / 4 - 1, 0x5A5A), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMsixMemory32(handle_, size / 4 - 1, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x5A5Au);
    EXPECT_EQ(ZelReadMsixMemory32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadMsixMemory32(nullptr, 0, &value), ZEL_INVALID_ADAPTER_HANDLE);

    // A family without a table: both accesses answer 0xC86A0003 and never
    // reach the slots.
    ADAPTER_FUNCTION_TABLE *table = &GenericFamily::Adapter(handle_)->Functions;
    table->Slot[ZEL_SLOT_GetMsixMemorySize] = nullptr;
    EXPECT_EQ(ZelReadMsixMemory32(handle_, 0, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelWriteMsixMemory32(handle_, 0, 0), ZEL_NOT_IMPLEMENTED);

    // The generic accesses refuse an adapter whose table is not mapped.
    GenericFamily::Adapter(handle_)->MsixTable = nullptr;
    EXPECT_EQ(_ZelGenericReadMsixMemory32(handle_, 0, &value), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(_ZelGenericWriteMsixMemory32(handle_, 0, 0), ZEL_FEATURE_NOT_ENABLED);
}

// A table read the driver refused is the read's failure, not a word: the
// interrupt tests save the table with these reads and write the words back
// over the vectors afterwards.
TEST_F(InterruptTest, AnMsixTableReadThatFailsIsItsFailure)
{
    const zkt::sim::MsixLayout msix = zkt::sim::MsixLayoutOf(*function_);
    ASSERT_EQ(ZelWriteMsixMemory32(handle_, 2, 0x1234), ZEL_SUCCESS);
    function_->model()->injected_faults().FailRegisters(msix.table_bar, msix.table_offset + 8, msix.table_offset + 8,
                                                         zkt::sim::Faults::Access::Read);
    u32 value = 0xFFFF;
    EXPECT_NE(ZelReadMsixMemory32(handle_, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMsixMemory32(handle_, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234u);
}

TEST_F(InterruptTest, CapabilityQueriesAndTheirEmptySlots)
{
    u32 offset = 0xFF;
    u8 present = 0;
    ASSERT_EQ(ZelGetMsiCapabilities(handle_, &offset, &present), ZEL_SUCCESS);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(offset, (u32)function_->config().FindCapability(zkt::sim::kCapMsi));

    u32 mask = 0, table_offset = 0, capability = 0;
    u64 address = 0;
    ASSERT_EQ(ZelGetMsiXCapabilities(handle_, &mask, &address, &table_offset, &capability, &present), ZEL_SUCCESS);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(mask, GenericFamily::kMsixMask);
    EXPECT_EQ(address, function_->BarAddress(3));
    EXPECT_EQ(table_offset, 0u);

    EXPECT_EQ(ZelGetMsiCapabilities(handle_, nullptr, &present), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetMsiCapabilities(nullptr, &offset, &present), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelGetMsiXCapabilities(nullptr, &mask, &address, &table_offset, &capability, &present),
              ZEL_INVALID_PARAMETER);

    ADAPTER_FUNCTION_TABLE *table = &GenericFamily::Adapter(handle_)->Functions;
    table->Slot[ZEL_SLOT_GetMsiCapabilities] = nullptr;
    table->Slot[ZEL_SLOT_GetMsiXCapabilities] = nullptr;
    table->Slot[ZEL_SLOT_GetAdapterMsiXInterruptMask] = nullptr;
    EXPECT_EQ(ZelGetMsiCapabilities(handle_, &offset, &present), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(present, 0);
    present = 1;
    EXPECT_EQ(ZelGetMsiXCapabilities(handle_, &mask, &address, &table_offset, &capability, &present),
              ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(mask | address | table_offset | capability | present, 0u);
    EXPECT_EQ(ZelGetAdapterMsiXInterruptMask(handle_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelGetAdapterMsiXInterruptMask(nullptr), 0u);
    EXPECT_EQ(ZelSetInterrupts(nullptr, 1), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelGetMsixMemorySize(nullptr), 0u);
    EXPECT_EQ(ZelInitializeInterrupts(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelUninitializeInterrupts(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelHasInterruptOccurred(nullptr), 0);
}

TEST_F(InterruptTest, DeviceDmaAllocationsAnnounceEachCallerLineOnce)
{
    zel::generic::ResetDmaCallerLine();
    void *blocks[3] = {};
    u64 physical = 0;
    const std::string text = DebugOutput(ZEL_DEBUG_MEMORY, [&] {
        for (int i = 0; i < 2; i++)
            blocks[i] = _ZelAllocateDeviceDmaMemory(handle_, 128, 0, nullptr, "ring.c", 10);
        blocks[2] = _ZelAllocateDeviceDmaMemory(handle_, 256, 0, &physical, "ring.c", 20);
        _ZelFreeDeviceDmaMemory(handle_, nullptr, "ring.c", 30);
    });
    size_t count = 0;
    for (size_t at = text.find("called from"); at != std::string::npos; at = text.find("called from", at + 1))
        count++;
    EXPECT_EQ(count, 2u) << text;
    EXPECT_NE(text.find("Device DMA memory allocation called from file ring.c line 20\n"), std::string::npos);
    EXPECT_NE(text.find("bytes: 256, Alignment: 0"), std::string::npos);
    EXPECT_EQ(text.find("Freeing"), std::string::npos);
    EXPECT_NE(physical, 0u);
    for (void *block : blocks) {
        ASSERT_NE(block, nullptr);
        _ZelFreeDeviceDmaMemory(handle_, block, "ring.c", 40);
    }

    // Past the DMA limit (64 MiB): a null result and the failure message.
    const std::string failed = DebugOutput(ZEL_DEBUG_MEMORY, [&] {
        EXPECT_EQ(_ZelAllocateDeviceDmaMemory(handle_, (64u << 20) + 1, 0, nullptr, "ring.c", 50), nullptr);
    });
    EXPECT_NE(failed.find("Allocation failed\n"), std::string::npos);
    EXPECT_EQ(_ZelAllocateDeviceDmaMemory(nullptr, 16, 0, nullptr, "ring.c", 60), nullptr);
}

} // namespace
} // namespace zkt::test
