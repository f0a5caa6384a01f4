// The 100-gigabit transmit and receive glue on a function opened for
// transmit and receive: ring sizes, queues set up on demand, receive
// descriptor types, freeing refusals, the completion queue, the transmit
// counts and bursts, confirmation, the receive status and lengths, the
// statistics block and the VSI's port settings.
#include <functional>

#include "../oversized_load_support.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_filters.h"
#include "zel/adapters/module7/ozuk_txrx.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

constexpr INIT_FLAGS kPathsFlags = 0x80000000;
constexpr u8 kFourQueues = 16;

class OzukTxRxPaths : public OzukHostTest {
protected:
    void OpenTxRx(u8 device = 0)
    {
        ASSERT_EQ(Open(device, kPathsFlags), ZEL_SUCCESS);
        device_ = device;
    }
    hw_100g *hw() { return &block().Hw; }
    zkt::sim::RegisterFile &regs() { return Model(device_).registers(); }
    OZUK_TX_QUEUE *tx(u32 q = 0) { return _ZelOzukTxQueue(handle_, q); }
    OZUK_RX_QUEUE *rx(u32 q = 0) { return _ZelOzukRxQueue(handle_, q); }
    // Queue 0's rings freed so that a test can size them anew.
    void FreeQueueZero()
    {
        ASSERT_EQ(_ZelOzukFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukDisableRxQueue(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukFreeReceiveResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
    }
    // A transmit ring of n descriptors known to the firmware on queue 0.
    void TxRing(u32 n)
    {
        ASSERT_EQ(_ZelOzukFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukAllocateTransmitResourcesPerQueue(handle_, n, 0, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukSetupTransmitStructuresPerQueue(handle_, 0), ZEL_SUCCESS);
    }
    ZEL_TX_BUFFER_ENTRY *pool() { return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter().TxBufferPool.Entries); }
    // Rings and buffers are device memory: reached through the OS layer's copies.
    std::vector<u8> Peek(const void *at, size_t bytes)
    {
        std::vector<u8> copy(bytes);
        ZelKtoUMemcpy(copy.data(), at, bytes);
        return copy;
    }
    u64 PeekQword(const void *at, size_t index)
    {
        u64 value = 0;
        ZelKtoUMemcpy(&value, static_cast<const u64 *>(at) + index, 8);
        return value;
    }
    void PokeQword(void *at, size_t index, u64 value) { ZelUtoKMemcpy(static_cast<u64 *>(at) + index, &value, 8); }
    // Writes a receive write-back into descriptor i of queue 0's ring.
    void WriteBack(u32 i, u64 q0, u64 q1)
    {
        const size_t at = 2 * (size_t)i * (rx()->descriptor_type ? 2 : 1);
        PokeQword(rx()->ring, at, q0);
        PokeQword(rx()->ring, at + 1, q1);
    }
    u8 device_ = 0;
};

TEST_F(OzukTxRxPaths, RingSizesRoundUpToEightWithTheirDefaults)
{
    OpenTxRx();
    FreeQueueZero();
    const struct {
        u32 request, tx, rx;
    } kCases[] = {{100, 104, 104}, {0, 128, 64}, {0xFFFFFFFF, 128, 64}, {8, 8, 8}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.request);
        ASSERT_EQ(_ZelOzukAllocateTransmitResourcesPerQueue(handle_, c.request, 0, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelOzukAllocateReceiveResourcesPerQueue(handle_, c.request, 0, 0), ZEL_SUCCESS);
        EXPECT_EQ(tx()->descriptor_count, c.tx);
        EXPECT_EQ(rx()->descriptor_count, c.rx);
        EXPECT_EQ(rx()->buffer_count, c.rx);
        FreeQueueZero();
        EXPECT_EQ(tx()->ring, nullptr);
        EXPECT_EQ(rx()->buffers, nullptr);
    }
}

// The start sets up only the receive queues that have rings (allocation gives
// queue 0 one), so a function with four receive queues opens at all.
TEST_F(OzukTxRxPaths, ANeverUsedCurrentReceiveQueueIsSetUpWith64)
{
    OpenTxRx(kFourQueues);
    ASSERT_EQ(ZelGetRxQueueCount(handle_), 4u);
    ASSERT_EQ(rx(2)->ring, nullptr);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 2u);
    EXPECT_EQ(rx(2)->descriptor_count, 64u);
    EXPECT_EQ(rx(2)->tail_value, 63u);
    EXPECT_TRUE(ZelIsQueueEnabled(handle_, 2, 0));
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 4), ZEL_INVALID_PARAMETER) << "beyond the count";
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 2u);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 3), ZEL_SUCCESS);
    EXPECT_EQ(tx(3)->descriptor_count, 128u);
    EXPECT_EQ(Model(kFourQueues).datapath().tx_queues().count(3), 1u);
}

TEST_F(OzukTxRxPaths, ThirtyTwoByteDescriptorsHalveTheRing)
{
    OpenTxRx(kFourQueues);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    for (u32 q : {0u, 1u}) {
        EXPECT_EQ(rx(q)->descriptor_type, 1u);
        EXPECT_EQ(rx(q)->tail_value, 31u) << q;
        EXPECT_EQ(regs().Peek(0x290000 + 4 * q), 31u);
    }
    EXPECT_EQ(rx(2)->ring, nullptr) << "a queue without a ring is only marked";
    EXPECT_EQ(rx(2)->descriptor_type, 1u);
    EXPECT_EQ(ZelGetRxDescriptorType(handle_), 1u);
    EXPECT_EQ(ZelSetRxDescriptorType(handle_, 2), ZEL_INVALID_PARAMETER);
}

// The device may still reach the ring and buffers of a queue that is
// enabled, or whose control register cannot be read to tell: neither is
// freed.
TEST_F(OzukTxRxPaths, AnEnabledReceiveQueueIsNotFreed)
{
    OpenTxRx();
    void *ring = rx()->ring;
    EXPECT_EQ(_ZelOzukFreeReceiveResourcesPerQueue(handle_, 0), 0xC86A1004u);
    EXPECT_EQ(rx()->ring, ring);
    EXPECT_NE(rx()->buffers, nullptr);
    ASSERT_EQ(_ZelOzukDisableRxQueue(handle_, 0), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, 0x120000, 0x120003, zkt::sim::Faults::Access::Read, 1, 0);
    EXPECT_NE(_ZelOzukFreeReceiveResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(rx()->ring, ring);
    EXPECT_NE(rx()->buffers, nullptr);
}

// The release's last step takes what the queues still hold whatever the
// device answers: the buffer pool and rings of an adapter the stop did not
// free (a start that failed part-way), and the host arrays of a receive queue
// whose disable write fails. Both leaked, and the agent then exited with 1.
TEST_F(OzukTxRxPaths, TheQueueRecordsGoWithWhatTheyHold)
{
    OpenTxRx();
    ASSERT_NE(pool(), nullptr);
    ASSERT_NE(rx()->buffers, nullptr);
    Model(0).injected_faults().FailRegisters(0, OZUK_QRX_CTRL(0), OZUK_QRX_CTRL(0),
                                             zkt::sim::Faults::Access::Write, zkt::sim::Faults::kEvery);
    _ZelOzukFreeTxRxControl(handle_);
    EXPECT_EQ(pool(), nullptr);
    EXPECT_EQ(rx(), nullptr);
    Model(0).injected_faults().Clear();
}

TEST_F(OzukTxRxPaths, CompletionQueueTakesTheFirstFreeIdAndBindsItToThePf)
{
    OpenTxRx();
    for (u32 n = 0; n < 4; n++)
        regs().Poke(0xF0800 + 4 * n, 0x1000 * (n + 1));
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 8, 1), ZEL_SUCCESS);
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle_);
    EXPECT_EQ(state->cq_id, 4u);
    EXPECT_EQ(regs().Peek(0xF2800 + 16), (hw()->pf_index & 7u) | 0x4000u);
    EXPECT_EQ(regs().Peek(0xF1800 + 16), 32u);
    EXPECT_EQ((u64)regs().Peek(0xF1000 + 16) << 32 | regs().Peek(0xF0800 + 16), state->cq_physical);
    EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, 1), 8u);
    ASSERT_EQ(_ZelOzukReleaseCompletionQueue(handle_), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0xF0800 + 16), 0u);
}

TEST_F(OzukTxRxPaths, NoFreeCompletionQueueChangesNothing)
{
    OpenTxRx();
    for (u32 n = 0; n < 512; n++)
        regs().Poke(0xF0800 + 4 * n, 1);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, 8, 1), 0xC86A2014u);
    EXPECT_EQ(adapter().TxResourceMethod, 0u) << "the method before";
    for (u32 n = 0; n < 512; n++)
        ASSERT_EQ(regs().Peek(0xF2800 + 4 * n), 0u);
    EXPECT_EQ(_ZelOzukTxRxState(handle_)->cq_initialized, 0);
}

// A completion queue that cannot be set up (its free-queue search cannot read
// a queue's address, or its ring gets no memory) fails the method change with
// that status: the method stays, no ring is held and the queue stays free.
TEST_F(OzukTxRxPaths, ACompletionQueueThatCannotBeSetUpLeavesTheMethod)
{
    OpenTxRx();
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    struct Case {
        const char *fault;
        std::function<void()> arm;
        STATUS_CODE status;
    } cases[] = {
        {"address read",
         [&] { Model(0).injected_faults().FailRegisters(0, 0xF0800, 0xF0803, zkt::sim::Faults::Access::Read); },
         0xC86A2014u},
        {"ring memory", [&] { Model(0).injected_faults().RefuseAllocations(1); }, ZEL_RESOURCE_ALLOCATION_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        const size_t blocks = memory.BlockCount();
        c.arm();
        EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, 8, 1), c.status);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(adapter().TxResourceMethod, 0u) << "the method before";
        EXPECT_EQ(_ZelOzukTxRxState(handle_)->cq_initialized, 0);
        EXPECT_EQ(memory.BlockCount(), blocks);
        EXPECT_EQ(regs().Peek(0xF0800) | regs().Peek(0xF1000) | regs().Peek(0xF1800), 0u);
    }
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 8, 1), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukTxRxState(handle_)->cq_id, 0u) << "the queue stayed free";
}

// Under the completion method a confirmation that cannot read the completion
// cache ends with the read's failure instead of polling on.
TEST_F(OzukTxRxPaths, AConfirmationThatCannotReadTheCacheFails)
{
    OpenTxRx();
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 8, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOzukFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_SUCCESS);
    std::vector<u8> frame(128, 0x5A);
    ASSERT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle_);
    regs().Poke(0xF2000 + 4 * state->cq_id, state->cq_generation ^ 1u); // a new completion
    const u32 cache = 0xF3800 + 4 * state->cq_id;
    Model(0).injected_faults().FailRegisters(0, cache, cache + 3, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(_ZelOzukConfirmTransmit(handle_, tx(), 1000, 0), ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
}

// A doorbell that never reached the device sends nothing: answered as
// success the caller would count a frame that never left. The write's
// failure is the answer, next to use stays, the pool buffer goes back, and
// the next frame goes from the same slot.
TEST_F(OzukTxRxPaths, ADoorbellThatWasNotWrittenSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    OpenTxRx();
    Model(0).datapath().SetMacLoopback(true);
    const u32 next = tx()->next_to_use;
    const u32 buffers = _ZelGetTransmitBufferCount(&adapter());
    const size_t sent = Model(0).datapath().sent().size();
    std::vector<u8> frame(128, 0x5B);
    Model(0).injected_faults().FailRegisters(0, OZUK_QTX_TAIL(0), OZUK_QTX_TAIL(0) + 3, Access::Write, 1);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), (u32)frame.size(), nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(tx()->next_to_use, next);
    EXPECT_EQ(_ZelGetTransmitBufferCount(&adapter()), buffers) << "the pool buffer given back";
    EXPECT_EQ(Model(0).datapath().sent().size(), sent);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(tx()->next_to_use, (next + 1) % tx()->descriptor_count);
    EXPECT_EQ(regs().Peek(OZUK_QTX_TAIL(0)), tx()->next_to_use);
}

// The same for a loaded burst: a lost doorbell answered success, so the
// caller counted a burst that never left; a head that could not be read was
// taken for 0, and a tail rung onto the real head would show the device an
// empty ring. Either failure is the answer, the tail stays, nothing goes
// out, and a transmit without data then sends the burst still loaded.
TEST_F(OzukTxRxPaths, ABurstWhoseHeadOrDoorbellIsNotReachedSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *step;
        u32 reg;
        Access access;
        u32 skip; // the load's free count reads the head first
    } kCases[] = {{"doorbell", OZUK_QTX_TAIL(0), Access::Write, 0}, {"head", OZUK_QTX_HEAD(0), Access::Read, 1}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.step);
        OpenTxRx();
        Model(0).datapath().SetMacLoopback(true);
        std::vector<u8> packets(4 * 128, 0x6C);
        const u32 next = tx()->next_to_use;
        const size_t sent = Model(0).datapath().sent().size();
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1, c.skip);
        u32 count = 8;
        EXPECT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 128, &count), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(tx()->next_to_use, next);
        EXPECT_EQ(regs().Peek(OZUK_QTX_TAIL(0)), next) << "the device's tail";
        EXPECT_EQ(Model(0).datapath().sent().size(), sent);
        count = 8;
        ASSERT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 8u);
        EXPECT_EQ(Model(0).datapath().sent().size(), sent + 8);
        EXPECT_EQ(regs().Peek(OZUK_QTX_TAIL(0)), (next + 8) % tx()->descriptor_count);
        Release();
    }
}

TEST_F(OzukTxRxPaths, CacheLookupByQueueAndGeneration)
{
    OpenTxRx();
    regs().Poke(0xF3800 + 0x800 * 0 + 4 * 7, 9);                                  // another queue
    regs().Poke(0xF3800 + 0x800 * 1 + 4 * 7, 3 | 0u << 15 | 5u << 16 | 1u << 29); // queue 3
    u32 index = 0, type = 0;
    EXPECT_EQ(_ZelOzukReadCompletionTypeFromCompletionQueue(handle_, 7, 3, 0, &index, &type), ZEL_SUCCESS);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(_ZelOzukReadCompletionTypeFromCompletionQueue(handle_, 7, 3, 1, &index, &type), 0xC86A2014u);
    index = type = 77;
    EXPECT_EQ(_ZelOzukReadCompletionTypeFromCompletionQueue(handle_, 7, 4, 0, &index, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 77u) << "no entry of the queue leaves the outputs";
    EXPECT_EQ(_ZelOzukReadCompletionTypeFromCompletionQueue(handle_, 7, 3, 2, &index, &type), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOzukReadCompletionQueueDescriptorFromCache(handle_, 512, 0, &index), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOzukReadCompletionQueueDescriptorFromCache(handle_, 7, 16, &index), ZEL_INVALID_PARAMETER);
}

// Every resource method the module offers moves traffic: method 1 counts
// from the head as method 0 does, and method 8 gives a real count.
TEST_F(OzukTxRxPaths, EveryOfferedResourceMethodTransmits)
{
    OpenTxRx();
    Model(0).datapath().SetMacLoopback(true);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 1), 9u);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 0), 1u);
    std::vector<u8> frame(128, 0x5A);
    for (u32 method : {1u, 8u, 0u}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, method, 1), ZEL_SUCCESS);
        // The queue's context names the completion queue once it is set up again.
        ASSERT_EQ(_ZelOzukFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_SUCCESS);
        u32 free = 0;
        ASSERT_EQ(ZelGetTransmitResourceCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
        EXPECT_GT(free, 100u);
        for (int i = 0; i < 3; i++) {
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 5, nullptr), ZEL_SUCCESS);
            u32 length = 256;
            std::vector<u8> received(length);
            ASSERT_EQ(ZelReceiveData(handle_, received.data(), &length, nullptr), ZEL_SUCCESS);
            EXPECT_EQ(length, 128u);
        }
    }
    // Every confirmed transmit gave its buffer back.
    u32 held = 0;
    for (u32 i = 0; i < adapter().TxBufferPool.Count; i++)
        held += pool()[i].ReferenceCount != 0;
    EXPECT_EQ(held, 0u);
}

TEST_F(OzukTxRxPaths, FewerThanFourFreeDescriptorsRefuseATransmit)
{
    OpenTxRx();
    // Head 13 with the tail at 0: 13 free, 3 after the reserve of 10.
    regs().Poke(0xE0000, 13);
    const std::vector<u8> before = Peek(tx()->ring, 16 * 128);
    u8 descriptor[16] = {};
    descriptor[8] = 0x30;
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, descriptor), 0xC86A2014u);
    EXPECT_EQ(Peek(tx()->ring, 16 * 128), before);
    EXPECT_EQ(regs().Peek(0x2C0000), 0u);
    EXPECT_EQ(tx()->free_descriptors, 3u);
}

TEST_F(OzukTxRxPaths, HeadCountsWithTheReserveOfTen)
{
    OpenTxRx();
    TxRing(64);
    const struct {
        u32 head, tail, reported;
    } kCases[] = {{5, 5, 54}, {10, 5, 0}, {20, 5, 5}, {5, 10, 49}, {64, 0, 0}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.head);
        regs().Poke(0xE0000, c.head);
        tx()->next_to_use = c.tail;
        u32 count = 99;
        ASSERT_EQ(_ZelOzukGetTransmitDescriptorCountOnQueueWb(handle_, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, c.reported);
    }
}

// A transmit head that could not be read was taken for 0: with the ring
// wrapped (head 20, next to use 5) the slots 20 to 63 still in flight were
// counted free and their pool buffers given back. The count now answers the
// read's failure, counts nothing free and gives nothing back, under head
// write-back and under the completion method, which counts from the head too.
TEST_F(OzukTxRxPaths, AHeadThatCannotBeReadCountsNothingSent)
{
    OpenTxRx();
    TxRing(64);
    const struct {
        const char *name;
        u32 method; // 0: left as opened
        STATUS_CODE (*count)(ADAPTER_HANDLE, u32, u32 *);
    } rows[] = {
        {"head write-back", 0, _ZelOzukGetTransmitDescriptorCountOnQueueWb},
        {"completion queue", 8, _ZelOzukGetTransmitDescriptorCountOnQueueCq},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.method) {
            ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, row.method, 1), ZEL_SUCCESS);
        }
        regs().Poke(0xE0000, 20);
        tx()->next_to_use = 5;
        for (u32 i = 20; i < 64; i++)
            tx()->buffer_index[i] = 0;
        pool()[0].ReferenceCount = 44;
        Model(0).injected_faults().FailRegisters(0, 0xE0000, 0xE0003, zkt::sim::Faults::Access::Read, 1);
        u32 count = 99;
        EXPECT_EQ(row.count(handle_, 0, &count), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(pool()[0].ReferenceCount, 44u) << "no buffer of a descriptor in flight given back";
        EXPECT_EQ(tx()->buffer_index[63], 0u);
        ASSERT_EQ(row.count(handle_, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 5u) << "head 20, next to use 5: 15 free, 5 after the reserve";
        for (u32 i = 20; i < 64; i++)
            tx()->buffer_index[i] = OZUK_NO_BUFFER;
        pool()[0].ReferenceCount = 0;
    }
}

TEST_F(OzukTxRxPaths, ALoadWhoseBufferListDoesNotFitABlockIsAnAllocationFailure)
{
    OpenTxRx();
    TxRing(32);
    zkt::test::ExpectOversizedLoadsRefused(handle_);
}

TEST_F(OzukTxRxPaths, TenPacketsLoadedIntoThirtyTwoDescriptorsShareTheirBuffers)
{
    OpenTxRx();
    TxRing(32);
    std::vector<u8> packets(10 * 64);
    for (size_t i = 0; i < packets.size(); i++)
        packets[i] = (u8)(i / 64);
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 32u);
    std::map<u32, u32> uses;
    const u64 *cache = static_cast<const u64 *>(tx()->cache);
    for (u32 i = 0; i < 32; i++) {
        const u32 buffer = tx()->buffer_index[i];
        uses[buffer]++;
        EXPECT_EQ(cache[2 * i], pool()[buffer].PhysicalAddress);
        EXPECT_EQ(cache[2 * i + 1], 0x30ull | 64ull << 34);
        EXPECT_EQ(Peek(pool()[buffer].VirtualAddress, 1)[0], i % 10);
    }
    ASSERT_EQ(uses.size(), 10u);
    for (const auto &[buffer, n] : uses)
        EXPECT_EQ(pool()[buffer].ReferenceCount, n) << "buffer " << buffer;
    EXPECT_EQ(regs().Peek(0x2C0000), 0u) << "loading rings no doorbell";
}

TEST_F(OzukTxRxPaths, ABurstEndingBehindTheHeadStopsOneShort)
{
    OpenTxRx();
    TxRing(32);
    std::vector<u8> packets(64, 1);
    // Tail 1, head 0: a whole ring less two ends at 31, just behind the head.
    tx()->next_to_use = 1;
    regs().Poke(0xE0000, 0);
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), 64, 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 30u);
    EXPECT_EQ(tx()->next_to_use, 30u);
    EXPECT_EQ(regs().Peek(0x2C0000), 30u);
}

TEST_F(OzukTxRxPaths, ConfirmationWithNoPollsChecksOnce)
{
    OpenTxRx();
    tx()->next_to_use = 5;
    PokeQword(tx()->ring, 2 * 4 + 1, 0x30);
    EXPECT_EQ(_ZelOzukConfirmTransmit(handle_, tx(), 0, 0), 0xC86A2024u);
    PokeQword(tx()->ring, 2 * 4 + 1, 0x3F);
    EXPECT_EQ(_ZelOzukConfirmTransmit(handle_, tx(), 0, 0), ZEL_SUCCESS);
}

TEST_F(OzukTxRxPaths, ReceiveStatusAndLengths)
{
    OpenTxRx();
    const u32 packet = 1514;
    ZelKMemset(rx()->buffers[0], 0xAB, packet);
    ZelKMemset(rx()->buffers[1], 0xCD, packet);
    // Done without end of packet: status 0, the buffer still delivered.
    WriteBack(0, 0, 0x1ull | (u64)packet << 38);
    // Done, end of packet, a VLAN tag and two status bits.
    WriteBack(1, 0x0123ull << 16, 0x7ull | 1ull << 19 | 1ull << 23 | (u64)packet << 38);
    const struct {
        u32 caller, length;
        s32 status;
        u8 fill;
    } kCases[] = {{64, 64, 0, 0xAB}, {4096, 1514, 0x01230000 | 0x20 | 1, 0xCD}}; // the tag covers bits 16-31
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.caller);
        std::vector<u8> buffer(4096, 0);
        u32 length = c.caller;
        s32 status = -1;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &status), ZEL_SUCCESS);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(buffer[length - 1], c.fill);
        EXPECT_EQ(buffer[length], 0) << "nothing beyond the length";
    }
    u32 length = 64;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, nullptr, &length, nullptr), ZEL_RESOURCE_UNAVAILABLE)
        << "the next descriptor is not done";
}

TEST_F(OzukTxRxPaths, GiveBackAtTheLastDescriptorWraps)
{
    OpenTxRx();
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOzukGiveRxDescToHardware(handle_, 0, 31), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x290000), 31u);
    EXPECT_EQ(rx()->next_to_clean, 0u);
    EXPECT_EQ(PeekQword(rx()->ring, 4 * 31), rx()->buffer_physical[62]);
    EXPECT_EQ(PeekQword(rx()->ring, 4 * 31 + 1), rx()->buffer_physical[62]);
    EXPECT_EQ(PeekQword(rx()->ring, 4 * 31 + 2) | PeekQword(rx()->ring, 4 * 31 + 3), 0u);
}

TEST_F(OzukTxRxPaths, CountingStopsAtTheRingSize)
{
    OpenTxRx();
    for (u32 i = 0; i < 64; i++)
        WriteBack(i, 0, 0x3ull | 60ull << 38);
    rx()->next_to_clean = 17;
    u32 count = 0;
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 64u);
    WriteBack(20, 0, 0);
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
}

TEST_F(OzukTxRxPaths, StatisticsBufferAndPlaces)
{
    OpenTxRx();
    u8 small[807];
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, small, sizeof(small)), 0xC86A0002u);
    // Port 1 and VSI 3.
    const u16 vsi = hw()->fw_vsi_num;
    EXPECT_EQ(_ZelOzukGetLanPort(handle_), 0u);
    regs().Poke(0x1D2400, 0xFFFFFFF9); // LAN port 1 in bits 0-2
    hw()->fw_vsi_num = 3;
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    regs().Poke(0x380000 + 8, 5);
    regs().Poke(0x380000 + 12, 1);
    regs().Poke(0x312000 + 12, 7);
    regs().Poke(0x3B0000 + 8192 * 2 + 24, 9);
    u64 stats[OZUK_STAT_COUNT] = {};
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, stats, sizeof(stats)), ZEL_SUCCESS);
    EXPECT_EQ(stats[0], 0x100000005ull);
    EXPECT_EQ(stats[98], 7u);
    EXPECT_EQ(stats[89], 9u);
    // A LAN port that cannot be read gives port 0's counters to no one: the
    // port's counters keep their last values, the VSI's still move.
    regs().Poke(0x380000, 0x77);
    regs().Poke(0x312000 + 12, 8);
    Model(device_).injected_faults().FailRegisters(0, 0x1D2400, 0x1D2400, zkt::sim::Faults::Access::Read,
                                                   zkt::sim::Faults::kEvery);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, stats, sizeof(stats)), ZEL_SUCCESS);
    Model(device_).injected_faults().Clear();
    EXPECT_EQ(stats[0], 0x100000005ull);
    EXPECT_EQ(stats[98], 8u);
    hw()->fw_vsi_num = vsi;
}

// A counter that wrapped since the clear reads the distance it moved, not
// its value plus the base.
TEST_F(OzukTxRxPaths, ACounterBelowItsBaseReadsTheModularDifference)
{
    OpenTxRx();
    u64 counter = 0;
    regs().Poke(0x380100, 100);
    _ZelOzukComputeStat(handle_, 0x380100, 0, &counter, 150);
    EXPECT_EQ(counter, 0xFFFFFFCEull);
    regs().Poke(0x380104, 0);
    _ZelOzukComputeStat(handle_, 0x380100, 0x380104, &counter, 150);
    EXPECT_EQ(counter, (u64)-50);
    _ZelOzukComputeStat(handle_, 0x380100, 0, &counter, 40);
    EXPECT_EQ(counter, 60u);
}

// A counter that cannot be read keeps its last value: its zeros below the
// base read as a wrap, nearly the counter's whole width.
TEST_F(OzukTxRxPaths, ACounterThatCannotBeReadKeepsItsValue)
{
    OpenTxRx();
    regs().Poke(0x380100, 200);
    regs().Poke(0x380104, 1);
    const u64 last = (1ull << 32) + 50;
    for (const u32 failing : {0x380100u, 0x380104u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << failing);
        u64 counter = last;
        Model(device_).injected_faults().FailRegisters(0, failing, failing, zkt::sim::Faults::Access::Read, 1);
        _ZelOzukComputeStat(handle_, 0x380100, 0x380104, &counter, 150);
        Model(device_).injected_faults().Clear();
        EXPECT_EQ(counter, last);
        _ZelOzukComputeStat(handle_, 0x380100, 0x380104, &counter, 150);
        EXPECT_EQ(counter, last) << "read again, the same change since the base";
    }
}

TEST_F(OzukTxRxPaths, PromiscuousModesFollowTheFlags)
{
    OpenTxRx();
    const struct {
        u8 start;
        u32 flags;
        u8 modes;
    } kCases[] = {{0x0F, 0, 0}, {0, 5, 0x33}, {0x33, 7, 0x3F}, {0x3F, 2, 0x0C}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.flags);
        u8 now = 0;
        u16 vid = 0;
        ASSERT_EQ(ozuk_get_vsi_promisc(hw(), hw()->fw_vsi_num, &now, &vid), OZUK_SUCCESS);
        if (now) {
            ASSERT_EQ(ozuk_clear_vsi_promisc(hw(), hw()->fw_vsi_num, now, 0), OZUK_SUCCESS);
        }
        if (c.start) {
            ASSERT_EQ(ozuk_set_vsi_promisc(hw(), hw()->fw_vsi_num, c.start, 0), OZUK_SUCCESS);
        }
        ASSERT_EQ(ZelSetPromiscuousMode(handle_, c.flags), ZEL_SUCCESS);
        ASSERT_EQ(ozuk_get_vsi_promisc(hw(), hw()->fw_vsi_num, &now, &vid), OZUK_SUCCESS);
        EXPECT_EQ(now, c.modes);
    }
}

// The switch hands the port's receive queues only the frames its rules let
// through: with the start's promiscuous modes and default-VSI rules taken
// away, a frame for another station is dropped; a promiscuous mode of its
// address class, the receive default-VSI rule or a MAC filter for its
// address brings it back, and each leaves the other classes dropped.
TEST_F(OzukTxRxPaths, SwitchRulesDecideWhichFramesThePortDelivers)
{
    OpenTxRx();
    const u16 vsi = hw()->fw_vsi_num;
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 0), ZEL_SUCCESS);
    ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, false, OZUK_FLTR_TX), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, false, OZUK_FLTR_RX), OZUK_SUCCESS);
    const std::vector<u8> kUnicast = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}, kOther = {0x00, 0x1B, 0x21, 0, 0, 1},
                          kMulticast = {0x01, 0x00, 0x5E, 0, 0, 1}, kBroadcast(6, 0xFF);
    auto frame = [](const std::vector<u8> &to) {
        std::vector<u8> f(64, 0x5A);
        std::copy(to.begin(), to.end(), f.begin());
        f[12] = 0x08;
        f[13] = 0x00;
        return f;
    };
    enum Rule { kNone, kPromiscUnicast, kPromiscMulticast, kPromiscBroadcast, kDefaultRx, kDefaultTx, kMacFilter };
    const struct {
        Rule rule;
        bool unicast, other, multicast, broadcast;
    } kCases[] = {
        {kNone, false, false, false, false},
        {kPromiscUnicast, true, true, false, false},
        {kPromiscMulticast, false, false, true, false},
        {kPromiscBroadcast, false, false, false, true},
        {kDefaultRx, true, true, true, true},
        {kDefaultTx, false, false, false, false}, // the transmit default rule steers what the VSI sends
        {kMacFilter, true, false, false, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.rule);
        ozuk_filter_request request = {};
        request.filter.lookup_type = OZUK_SW_LKUP_MAC;
        request.filter.source_id = OZUK_SRC_ID_VSI;
        request.filter.vsi_handle = vsi;
        memcpy(request.filter.l_data.mac_addr, kUnicast.data(), 6);
        ozuk_list list;
        ozuk_list_init_head(&list);
        ozuk_list_add(&request.list_entry, &list);
        switch (c.rule) {
        case kPromiscUnicast: ASSERT_EQ(ZelSetPromiscuousMode(handle_, 1), ZEL_SUCCESS); break;
        case kPromiscMulticast: ASSERT_EQ(ZelSetPromiscuousMode(handle_, 2), ZEL_SUCCESS); break;
        case kPromiscBroadcast: ASSERT_EQ(ZelSetPromiscuousMode(handle_, 4), ZEL_SUCCESS); break;
        case kDefaultRx: ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, true, OZUK_FLTR_RX), OZUK_SUCCESS); break;
        case kDefaultTx: ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, true, OZUK_FLTR_TX), OZUK_SUCCESS); break;
        case kMacFilter: ASSERT_EQ(ozuk_add_mac(hw(), &list), OZUK_SUCCESS); break;
        case kNone: break;
        }
        auto &path = Model(0).datapath();
        EXPECT_EQ(path.Inject(frame(kUnicast)), c.unicast);
        EXPECT_EQ(path.Inject(frame(kOther)), c.other);
        EXPECT_EQ(path.Inject(frame(kMulticast)), c.multicast);
        EXPECT_EQ(path.Inject(frame(kBroadcast)), c.broadcast);
        // Back to no rule for the next case.
        ASSERT_EQ(ZelSetPromiscuousMode(handle_, 0), ZEL_SUCCESS);
        if (c.rule == kDefaultRx) {
            ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, false, OZUK_FLTR_RX), OZUK_SUCCESS);
        }
        if (c.rule == kDefaultTx) {
            ASSERT_EQ(ozuk_cfg_dflt_vsi(hw()->port_info, vsi, false, OZUK_FLTR_TX), OZUK_SUCCESS);
        }
        if (c.rule == kMacFilter) {
            ASSERT_EQ(ozuk_remove_mac(hw(), &list), OZUK_SUCCESS);
        }
    }
}

TEST_F(OzukTxRxPaths, PxeAndDefaultLinkSettings)
{
    OpenTxRx();
    regs().Poke(0x2941F8, 0);
    EXPECT_EQ(_ZelOzukSetPxeMode(handle_, 1), 0xC86A0007u);
    EXPECT_EQ(regs().Peek(0x2941F8), 0u);
    EXPECT_EQ(_ZelOzukSetPxeMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x2941F8), 1u);

    // The firmware's PHY capabilities: byte 16 bit 4 is autonegotiation.
    auto caps = [&](u8 byte16) {
        for (auto &port : Model(0).firmware().link.ports)
            port.caps = byte16;
    };
    LINK_SETTINGS settings = {};
    caps(0x13);
    ASSERT_EQ(_ZelOzukSetDefaultLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    caps(0x03);
    memset(&settings, 0xEE, sizeof(settings));
    ASSERT_EQ(_ZelOzukSetDefaultLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.AutoNegEnabled, 0);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, settings.ForcedSpeedDuplex);
    EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 0u);
    EXPECT_EQ(settings.LoopbackMode, 0u);
    EXPECT_EQ(settings.WaitForAutoNeg, 1);
    EXPECT_EQ(SentTo(0, 0x0600).back()[18], 2) << "report mode 2";
}

} // namespace

namespace {

using OzukTxRxReset = OzukTxRxPaths;

TEST_F(OzukTxRxReset, AResetStartsTheDataPathAgainWithCurrentQueuesZero)
{
    OpenTxRx(kFourQueues);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 2), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 1), ZEL_SUCCESS);
    const u32 resets = Model(kFourQueues).pf_resets();
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(kFourQueues).pf_resets(), resets + 1);
    EXPECT_EQ(ZelGetCurrentTxQueue(handle_), 0u);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);
    EXPECT_EQ(block().Started, 1);
    EXPECT_TRUE(ZelIsQueueEnabled(handle_, 0, 0));
    EXPECT_EQ(Model(kFourQueues).datapath().tx_queues().count(0), 1u);
    // Traffic moves again.
    Model(kFourQueues).datapath().SetMacLoopback(true);
    std::vector<u8> frame(100, 0x11);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 5, nullptr), ZEL_SUCCESS);
    u32 length = 200;
    std::vector<u8> back(length);
    ASSERT_EQ(ZelReceiveData(handle_, back.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(length, 100u);
}

} // namespace

namespace {

using OzukTxRxBadInput = OzukTxRxPaths;

TEST_F(OzukTxRxBadInput, RefusalsBeforeAnythingIsWritten)
{
    OpenTxRx();
    Model(0).datapath().SetMacLoopback(true);
    std::vector<u8> big(9729, 0x42);
    const size_t sent = Model(0).datapath().sent().size();
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 0, big.data(), (u32)big.size(), nullptr), ZEL_RESOURCE_UNAVAILABLE)
        << "longer than a pool buffer";
    u32 count = 4;
    EXPECT_NE(ZelLoadPackets(handle_, 0, big.data(), (u32)big.size(), (u32)big.size(), &count), ZEL_SUCCESS);
    EXPECT_NE(ZelTransmitDataOnQueue(handle_, 1, big.data(), 64, nullptr), ZEL_SUCCESS) << "queue 1 of 1";
    u32 length = 64;
    EXPECT_NE(ZelReceiveDataOnQueue(handle_, 1, big.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).datapath().sent().size(), sent);
    EXPECT_EQ(regs().Peek(0x2C0000), 0u) << "no doorbell";

    // A ring that is gone.
    ASSERT_EQ(_ZelOzukFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukTransmitDataAndDescriptorOnQueue(handle_, 0, big.data(), 64, nullptr, big.data()),
              ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(_ZelOzukSetupTransmitStructuresPerQueue(handle_, 0), ZEL_INVALID_PARAMETER);
    u32 amount = 0;
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
}

// A frame larger than the receive buffers is dropped by the simulated
// device, and the receive copy never goes past the caller's length.
TEST_F(OzukTxRxBadInput, ReceiveCopiesStayInsideTheCallersBuffer)
{
    OpenTxRx();
    Model(0).datapath().SetMacLoopback(true);
    std::vector<u8> frame(9000, 0x33);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 5, nullptr), ZEL_SUCCESS);
    std::vector<u8> buffer(128, 0);
    u32 length = 100;
    ASSERT_EQ(ZelReceiveData(handle_, buffer.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(buffer[99], 0x33);
    EXPECT_EQ(buffer[100], 0);
    const u32 dropped = Model(0).datapath().dropped();
    EXPECT_FALSE(Model(0).datapath().Inject(std::vector<u8>(9800, 1)));
    EXPECT_EQ(Model(0).datapath().dropped(), dropped + 1);
}

// Switching a receive queue reads its control word, writes it back with the
// request bit, and polls for the status bit to follow. A control word that
// could not be read was written back as 0 around the request bit and the
// start (the reset's restart among them) answered success; now that read's
// failure is the switch's. A poll that cannot be read once passed for a
// disabled queue while the device still had it enabled; now it is polled
// again and the disable ends only when the device shows it.
TEST_F(OzukTxRxPaths, AControlWordThatCannotBeReadSwitchesNoReceiveQueue)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kControl = 0x120000;
    OpenTxRx();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_NE(regs().Peek(kControl) & 4, 0u);
    // The disable's first poll (after its read-modify-write) fails.
    Model(0).injected_faults().FailRegisters(0, kControl, kControl, Access::Read, 1, 1);
    EXPECT_EQ(_ZelOzukDisableRxQueue(handle_, 0), ZEL_SUCCESS);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(regs().Peek(kControl) & 4, 0u) << "the disable waited for the device";
    ZelStopAdapter(handle_);
    // The enable's read-modify-write read fails: the start fails with it.
    Model(0).injected_faults().FailRegisters(0, kControl, kControl, Access::Read, 1);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(regs().Peek(kControl) & 1, 0u) << "no request written from a word never read";
    ZelStopAdapter(handle_);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << "the next start enables the queue";
    EXPECT_NE(regs().Peek(kControl) & 4, 0u);
}

} // namespace

namespace {
// A descriptor count whose ring would not fit a block size must not wrap to a
// small ring that laying it then runs past: the allocation fails, and the
// queue keeps neither a ring nor the refused count that the allocation
// amounts would report and the packet loops size by.
TEST_F(OzukTxRxPaths, CountsBeyondAnyBlockSizeFailWithNoRing)
{
    OpenTxRx();
    FreeQueueZero();
    for (u32 count : {0x10000008u, 0x20000000u, 0xFFFFFFF9u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(_ZelOzukAllocateTransmitResourcesPerQueue(handle_, count, 0, 0), 0xC86A2013u);
        EXPECT_EQ(_ZelOzukAllocateReceiveResourcesPerQueue(handle_, count, 0, 0), 0xC86A2013u);
        EXPECT_EQ(tx()->ring, nullptr);
        EXPECT_EQ(rx()->ring, nullptr);
        EXPECT_EQ(rx()->buffers, nullptr);
        u32 tx_amount = 1, rx_amount = 1;
        EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &tx_amount), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetRxResourceAllocationAmount(handle_, &rx_amount), ZEL_SUCCESS);
        EXPECT_EQ(tx_amount, 0u);
        EXPECT_EQ(rx_amount, 0u);
    }
    ASSERT_EQ(_ZelOzukAllocateTransmitResourcesPerQueue(handle_, 16, 0, 0), ZEL_SUCCESS) << "a fitting count still gets its ring";
}
} // namespace
