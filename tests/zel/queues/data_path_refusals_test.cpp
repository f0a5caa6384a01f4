// The gigabit module's data-path refusals: a queue without a ring, a pool with
// no free buffer, a corrupt tail register and a tail write that failed each
// answer their status and leave the ring and the pool as they were.
#include "queue_test_support.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

// Every transmit and receive call refuses a queue whose ring is not laid yet
// (the adapter was opened but not started) with "resource unavailable".
TEST_F(QueueTest, DataCallsRefuseAQueueWithoutARing)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    std::vector<u8> frame = Frame(64, 1);
    u32 count = 4;
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), 64, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_RESOURCE_UNAVAILABLE);
    u32 free = 7;
    EXPECT_EQ(ZelGetTransmitResourceCountOnQueue(handle_, 0, &free), ZEL_RESOURCE_UNAVAILABLE);
    std::vector<u8> buffer(2048);
    u32 size = (u32)buffer.size();
    s32 status = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &size, &status), ZEL_RESOURCE_UNAVAILABLE);
    u32 ready = 7;
    EXPECT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &ready), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ready, 0u);
    EXPECT_EQ(ZelGiveCurrentRxResourceBackToHw(handle_, 0), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(dma().sent_count(), 0u);
}

// With every pool buffer taken, a packet transmit and a preload find no free
// resource: nothing is written into the ring and the tail stays.
TEST_F(QueueTest, TransmitCallsRefuseAnEmptyPool)
{
    OpenLooped();
    std::vector<u32> taken;
    for (u32 index; (index = _ZelGetNextAvailableTransmitBuffer(&adapter(), 0)) != ZEL_NO_TRANSMIT_BUFFER;)
        taken.push_back(index);
    ASSERT_FALSE(taken.empty());
    const u32 next = tx(0).NextToUse;
    std::vector<u8> frame = Frame(64, 1);
    u32 count = 4;
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), 64, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, frame.data(), 64, 64, &count), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, frame.data(), 64, 64, &count), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(tx(0).NextToUse, next);
    for (u32 k = 0; k < tx(0).DescriptorCount; k++)
        EXPECT_EQ(tx(0).BufferIndexes[k], ZEL_NO_TRANSMIT_BUFFER) << k;
    EXPECT_EQ(dma().sent_count(), 0u);
    for (u32 index : taken)
        _ZelReleaseTransmitBufferAt(&adapter(), &index, 0);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), 64, nullptr), ZEL_SUCCESS);
}

// A tail write that never reached the controller sends nothing: answered as
// success the caller would count a frame that never left. The write's
// failure is the answer, next to use stays, and the next transmit sends one
// frame from that slot.
TEST_F(QueueTest, ATailThatWasNotWrittenSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    OpenLooped();
    const u32 next = tx(0).NextToUse;
    const u32 tail = tx(0).TailRegister;
    std::vector<u8> frame = Frame(64, 1);
    model().injected_faults().FailRegisters(0, tail, tail + 3, Access::Write, 1);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), 64, nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(tx(0).NextToUse, next);
    EXPECT_EQ(regs().Peek(tail), next);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), 64, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(tx(0).NextToUse, (next + 1) % tx(0).DescriptorCount);
    EXPECT_EQ(regs().Peek(tail), tx(0).NextToUse);
}

// A blast transmit that reads a tail past the ring reports a hardware
// failure and arms nothing: no frame leaves and next to use stays.
TEST_F(QueueTest, BlastTransmitRefusesATailPastTheRing)
{
    OpenLooped();
    std::vector<u8> frame = Frame(64, 1);
    u32 count = 4;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, frame.data(), 64, 64, &count), ZEL_SUCCESS);
    const u32 next = tx(0).NextToUse;
    regs().Poke(tx(0).TailRegister, tx(0).DescriptorCount);
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(tx(0).NextToUse, next);
    EXPECT_EQ(dma().sent_count(), 0u);
}

} // namespace
} // namespace zkt::test
