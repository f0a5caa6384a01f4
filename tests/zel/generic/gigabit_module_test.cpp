// The generic calls on the simulated gigabit port opened by the gigabit
// module itself: its branding string, a cause its device model raises seen
// through the interrupt calls after the module enabled interrupts, and a
// transmit-buffer pool of DMA buffers created, used and freed.
#include <string.h>

#include "../linux/os_linux_support.h"
#include "public_call.h"
#include "sim/blocks/interrupt_causes.h"
#include "zel_branding.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

class GigabitModuleTest : public SimulatedOsTest {
protected:
    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelInitializeAdapter(Location(1, 0, 2), nullptr, &handle_, 0), ZEL_SUCCESS);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        SimulatedOsTest::TearDown();
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(GigabitModuleTest, BrandingInterruptsAndTheBufferPool)
{
    char name[64];
    u32 length = sizeof(name);
    ASSERT_EQ(ZelGetAdapterBrandingString(handle_, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");

    // Interrupts: the module's mask registers, the model's cause, the OS layer's context.
    auto causes = zkt::sim::AttachInterruptCauses(sim(), *sim().Function("01:00.2"));
    ASSERT_NE(causes, nullptr);
    ASSERT_EQ(ZelInitializeInterrupts(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetInterrupts(handle_, 0), ZEL_SUCCESS);
    causes->Raise(0x4);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 0);
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasInterruptOccurred(handle_), 1);
    EXPECT_EQ(ZelUninitializeInterrupts(handle_), ZEL_SUCCESS);

    // The pool: buffers the device reads at their bus addresses.
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter, 16, 2048, 0), ZEL_SUCCESS);
    const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, 0);
    ASSERT_EQ(index, 0u);
    const auto &entry = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries)[index];
    const char packet[] = "test frame";
    ZelUtoKMemcpy(entry.VirtualAddress, packet, sizeof(packet));
    char seen[sizeof(packet)] = {};
    ASSERT_TRUE(sim().memory.Read(entry.PhysicalAddress, seen, sizeof(seen)));
    EXPECT_STREQ(seen, packet);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter), 15u);
    u32 held = index;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter, &held, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter), 16u);
    const size_t blocks = sim().memory.BlockCount();
    EXPECT_EQ(_ZelFreeTransmitBuffers(adapter), ZEL_SUCCESS);
    EXPECT_EQ(sim().memory.BlockCount(), blocks - 16);
}

} // namespace
} // namespace zkt::test
