// The first 10-gigabit rings on the simulated controller: allocation sizes,
// the free count from head and tail, batches loaded and sent, receive into a
// short buffer, MAC loopback frames back byte for byte, frames on the wire
// read by tshark, and the refused oversized packet.
#include <cstring>

#include <errno.h>

#include "../debug_capture_support.h"
#include "../tshark_fields.h"
#include "sim/core/heap_shortage.h"
#include "zel/src/linux/library/driver_request.h"
#include "kzv5x_test_support.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;

using Kzv5xTraffic = Kzv5xHostTest;

std::vector<u8> Frame(size_t length, u8 seed)
{
    std::vector<u8> frame(length);
    for (size_t i = 0; i < length; i++)
        frame[i] = (u8)(seed + i * 7);
    return frame;
}

// Bytes of a DMA buffer or ring, through the core's copy.
std::vector<u8> Dma(const void *address, size_t length)
{
    std::vector<u8> bytes(length);
    ZelKtoUMemcpy(bytes.data(), address, length);
    return bytes;
}

u32 Dword(const std::vector<u8> &b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

class Kzv5xLooped : public Kzv5xHostTest {
protected:
    void Loop()
    {
        OpenStarted();
        LINK_SETTINGS settings = {};
        ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
        settings.LoopbackMode = 1;
        ASSERT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    }
};

TEST_F(Kzv5xTraffic, AllocationRoundsUpToEightAndKeepsTheRing)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    struct Case {
        u32 requested;
        u32 descriptors;
    } cases[] = {{10, 16}, {0, 64}, {0xFFFFFFFFu, 64}, {8, 8}, {1, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        ASSERT_EQ(ZelAllocateTransmitResources(handle_, c.requested, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateReceiveResources(handle_, c.requested, 0), ZEL_SUCCESS);
        u32 tx = 0, rx = 0;
        EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &tx), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetRxResourceAllocationAmount(handle_, &rx), ZEL_SUCCESS);
        EXPECT_EQ(tx, c.descriptors);
        EXPECT_EQ(rx, c.descriptors);
        EXPECT_EQ(hw().tx.BufferCount, c.descriptors);
        EXPECT_EQ(hw().rx.BufferCount, c.descriptors);
        for (u32 i = 0; i < c.descriptors; i++)
            EXPECT_NE(hw().tx.Buffers[i], nullptr);
        // A second allocation keeps the ring and its count.
        void *ring = hw().tx.Ring;
        ASSERT_EQ(ZelAllocateTransmitResources(handle_, 100, 0), ZEL_SUCCESS);
        EXPECT_EQ(hw().tx.Ring, ring);
        EXPECT_EQ(hw().tx.DescriptorCount, c.descriptors);
        ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
        EXPECT_EQ(hw().tx.Ring, nullptr);
        EXPECT_EQ(hw().rx.DescriptorCount, 0u);
    }
    TX_QUEUE_CONTROL control = {};
    EXPECT_EQ(ZelGetTxControlStructure(handle_, &control), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzv5xGetRxControlStructure(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

// A count whose ring or buffer arrays would not fit a block size must not
// wrap to small blocks that the buffer loop then writes past: either side
// answers an allocation failure and keeps no ring.
TEST_F(Kzv5xTraffic, CountsBeyondAnyBlockSizeFailWithNoRing)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const u32 counts[] = {0x10000000u, 0x20000008u, 0xFFFFFFF0u};
    for (u32 count : counts) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(ZelAllocateReceiveResources(handle_, count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(hw().tx.Ring, nullptr);
        EXPECT_EQ(hw().rx.Ring, nullptr);
        EXPECT_EQ(hw().tx.Buffers, nullptr);
        EXPECT_EQ(hw().rx.Buffers, nullptr);
        // Nor the refused count, which the allocation amounts would report.
        u32 tx_amount = 1, rx_amount = 1;
        EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &tx_amount), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetRxResourceAllocationAmount(handle_, &rx_amount), ZEL_SUCCESS);
        EXPECT_EQ(tx_amount, 0u);
        EXPECT_EQ(rx_amount, 0u);
    }
    ASSERT_EQ(ZelAllocateTransmitResources(handle_, 8, 0), ZEL_SUCCESS) << "a fitting count still gets its ring";
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
}

// The simulated driver finding no DMA block for the ring (the request
// succeeds, no block comes back) fails the start as a failed request does;
// the refusal is spent on that one block, so the next start has its rings.
TEST_F(Kzv5xTraffic, RefusedDmaBlockFailsTheStart)
{
    ASSERT_EQ(Open(0, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
    Model().injected_faults().RefuseAllocations(1);
    const std::string log = CaptureDebug(0x800, [&] { EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A2013u); });
    EXPECT_NE(log.find("ZelKzv5xStartAdapter failed to allocate TX resources\n"), std::string::npos) << log;
    EXPECT_EQ(hw().tx.Ring, nullptr);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_NE(hw().tx.Ring, nullptr);
}

// The host out of mappings for DMA storage part-way through a start (a
// block refused by the system, not by a fault on the function): the start
// fails as for any refused block and leaves nothing taken; once mappings can
// be had again it has its rings.
TEST_F(Kzv5xTraffic, AStartOutOfDmaMappingsFailsAndLeavesNothingTaken)
{
    ASSERT_EQ(Open(0, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
    const size_t blocks = sim_->memory.BlockCount();
    const u64 used = sim_->memory.used();
    sim_->memory.SetMappingLimit(sim_->memory.mappings());
    EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A2013u);
    EXPECT_EQ(hw().adapter_stopped, 1) << "not started";
    EXPECT_EQ(sim_->memory.BlockCount(), blocks);
    EXPECT_EQ(sim_->memory.used(), used);
    sim_->memory.SetMappingLimit(zkt::sim::DmaPagePool::kDefaultMappingLimit);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_NE(hw().tx.Ring, nullptr);
    EXPECT_NE(hw().rx.Ring, nullptr);
}

// Either side of the start without DMA memory for its ring or its last
// buffer: the start answers the failure and leaves the adapter stopped, a
// later start works, and the release gives every block back.
TEST_F(Kzv5xTraffic, EachRingSideRefusedFailsTheStartAndLeavesItStopped)
{
    const size_t blocks = sim_->memory.BlockCount();
    const u32 n = KZV5X_DEFAULT_DESCRIPTORS; // descriptors, and so buffers, of each ring
    const struct {
        const char *name;
        u32 spared; // DMA blocks let through before the refusal
    } cases[] = {
        {"transmit ring", 0},
        {"last transmit buffer", n},
        {"receive ring", n + 1},
        {"last receive buffer", 2 * n + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
        Model().injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A2013u);
        EXPECT_EQ(hw().adapter_stopped, 1) << "not started";
        Model().injected_faults().Clear();
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_NE(hw().tx.Ring, nullptr);
        EXPECT_NE(hw().rx.Ring, nullptr);
        Release();
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
    }
}

// DMA memory (driver request 10 of the adapter group) or the buffer arrays
// running out: the allocation answers 0xC86A2013, and a buffer that cannot
// be had takes everything allocated so far with it.
TEST_F(Kzv5xTraffic, AllocationFailuresFreeWhatWasTaken)
{
    ASSERT_EQ(Open(0, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
    using Failure = zkt::sim::SimulatedDriver::Failure;
    sim_->driver.InjectFailure(ZEL_GROUP_ADAPTER, 10, Failure::SystemCall, ENOMEM, 1);
    const std::string log = CaptureDebug(0x800, [&] { EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A2013u); });
    EXPECT_NE(log.find("ZelKzv5xStartAdapter failed to allocate TX resources\n"), std::string::npos) << log;
    EXPECT_EQ(hw().tx.Ring, nullptr);
    {
        zkt::sim::HeapShortage shortage(64 * 8); // the two arrays of a 64-descriptor ring
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, 64, 0), 0xC86A2013u);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_NE(hw().tx.Ring, nullptr); // the ring stays for the next try
    {
        // The first array had, the second not: the first goes back too (a
        // leak would fail the run under the sanitizer).
        zkt::sim::HeapShortage shortage(64 * 8, 1);
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, 64, 0), 0xC86A2013u);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_NE(hw().tx.Ring, nullptr);
    EXPECT_EQ(hw().tx.Buffers, nullptr);
    sim_->driver.InjectFailure(ZEL_GROUP_ADAPTER, 10, Failure::SystemCall, ENOMEM, 1);
    EXPECT_EQ(ZelAllocateTransmitResources(handle_, 64, 0), 0xC86A2013u);
    EXPECT_EQ(hw().tx.Ring, nullptr);
    EXPECT_EQ(hw().tx.Buffers, nullptr);
    EXPECT_EQ(hw().tx.BufferCount, 0u);
    sim_->driver.ClearFailures();
    // The failed start had initialised the hardware, which marks the adapter
    // running; the start still reported its failure, so the adapter is left
    // stopped and the next start sets the rings up (answering success over
    // an adapter without rings would hide the failure from every later call).
    EXPECT_EQ(hw().adapter_stopped, 1);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(hw().tx.BufferCount, 64u);
    EXPECT_EQ(hw().rx.BufferCount, 64u);
}

TEST_F(Kzv5xTraffic, RingSetUpProgramsTheController)
{
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    EXPECT_EQ(model.reg(DULM_TDLEN), 64u * 16);
    EXPECT_EQ(model.reg(DULM_RDLEN), 64u * 16);
    EXPECT_EQ(model.reg(DULM_RDT), 63u);
    EXPECT_EQ((u64)model.reg(DULM_TDBAL) | (u64)model.reg(DULM_TDBAH) << 32, hw().tx.RingPhysical);
    EXPECT_EQ(hw().tx.FreeCount, 64u);
    const std::vector<u8> first = Dma(hw().rx.Ring, 16);
    EXPECT_EQ((u64)Dword(first, 0) | (u64)Dword(first, 4) << 32, hw().rx.BufferPhysical[0]);
    DULM_TX_CONTROL *tx = nullptr;
    EXPECT_EQ(_ZelKzv5xAcquireTxControlPointer(handle_, &tx), ZEL_SUCCESS);
    EXPECT_EQ(tx, &hw().tx);
    EXPECT_EQ(_ZelKzv5xAcquireRxControlPointer(handle_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelKzv5xReleaseTxControlPointer(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(Kzv5xTraffic, FreeCountFromHeadAndTail)
{
    OpenStarted(); // the transmit unit stays off: the controller takes nothing
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        u32 head, tail, free;
        STATUS_CODE transmit;
    } cases[] = {
        {0, 0, 64, ZEL_SUCCESS},               // idle ring: all of it
        {2, 0, 2, ZEL_RESOURCE_UNAVAILABLE},   // two free are too few
        {3, 0, 3, ZEL_SUCCESS},
        {10, 60, 14, ZEL_SUCCESS},
    };
    std::vector<u8> frame = Frame(60, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head);
        model.SetReg(DULM_TDH, c.head);
        model.SetReg(DULM_TDT, c.tail);
        hw().tx.NextToUse = c.tail;
        u32 free = 0;
        EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free), ZEL_SUCCESS);
        EXPECT_EQ(free, c.free);
        EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 60, nullptr), c.transmit);
        EXPECT_EQ(hw().tx.FreeCount, c.free);
        EXPECT_EQ(model.reg(DULM_TDT), c.transmit == ZEL_SUCCESS ? (c.tail + 1) % 64 : c.tail);
    }
    EXPECT_EQ(_ZelKzv5xGetTransmitResourceCountOnQueue(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzv5xTraffic, DescriptorsBuiltForASinglePacket)
{
    OpenStarted();
    std::vector<u8> frame = Frame(100, 2);
    struct Case {
        const u8 *option;
        u32 command;
    };
    const u8 end = 1, more = 0;
    const Case cases[] = {{nullptr, 0x09100000u | 100}, {&end, 0x09100000u | 100}, {&more, 0x08100000u | 100}};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 100, const_cast<u8 *>(cases[i].option)), ZEL_SUCCESS);
        const std::vector<u8> slot = Dma(static_cast<u8 *>(hw().tx.Ring) + 16 * i, 16);
        EXPECT_EQ(Dword(slot, 8), cases[i].command) << i;
        EXPECT_EQ((u64)Dword(slot, 0) | (u64)Dword(slot, 4) << 32, hw().tx.BufferPhysical[i]);
        EXPECT_EQ(Dma(hw().tx.Buffers[i], 100), frame);
    }
    // A caller's descriptor without a data type goes to the ring as it is.
    ZEL_DESCRIPTOR descriptor = {};
    descriptor.Dword[0] = 0x1111;
    descriptor.Dword[2] = 0x00000040u;
    EXPECT_EQ(ZelTransmitDescriptor(handle_, &descriptor), ZEL_SUCCESS);
    const std::vector<u8> slot = Dma(static_cast<u8 *>(hw().tx.Ring) + 48, 16);
    EXPECT_EQ(Dword(slot, 0), 0x1111u);
    EXPECT_EQ(Dword(slot, 8), 0x40u);
    EXPECT_EQ(_ZelKzv5xTransmitDescriptorOnQueue(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

// A single packet longer than one ring buffer is refused before any copy:
// every buffer holds the adapter's maximum packet size, and copying more
// would write past buffer i into whatever follows it.
TEST_F(Kzv5xTraffic, OversizedSinglePacketIsRefusedBeforeAnyCopy)
{
    OpenStarted();
    std::vector<u8> frame = Frame(0x4001, 3);
    const std::vector<u8> before = Dma(hw().tx.Buffers[0], 0x4000);
    for (u32 length : {0x4001u, 0x100000u}) {
        SCOPED_TRACE(length);
        frame.resize(length);
        EXPECT_EQ(ZelTransmitData(handle_, frame.data(), length, nullptr), KZV5X_PACKET_TOO_LARGE);
        EXPECT_EQ(Dma(hw().tx.Buffers[0], 0x4000), before);
        EXPECT_EQ(Model().reg(DULM_TDT), 0u);
        EXPECT_EQ(hw().tx.NextToUse, 0u);
    }
    // The largest that fits goes.
    EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 0x4000, nullptr), ZEL_SUCCESS);
}

// A tail write that never reached the controller sends nothing: answered as
// success the caller would count a frame that never left, and the next
// transmit would send both. The write's failure is the answer and the slot
// stays the next to use.
TEST_F(Kzv5xTraffic, ATailThatWasNotWrittenSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    OpenStarted();
    std::vector<u8> frame = Frame(60, 4);
    Model().injected_faults().FailRegisters(0, DULM_TDT, DULM_TDT + 3, Access::Write, 1);
    EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 60, nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(hw().tx.NextToUse, 0u);
    EXPECT_EQ(Model().reg(DULM_TDT), 0u);
    EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 60, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(hw().tx.NextToUse, 1u);
    EXPECT_EQ(Model().reg(DULM_TDT), 1u);
}

// The batch load and send place their descriptors and move the tail from the
// head and tail the device holds. A read of either that the OS layer could
// not make would read as slot 0 (a load over the wrong descriptors, a count
// of free ones made up), and a tail write that did not reach the device
// sends nothing: each failure is the answer, no packet counts as loaded or
// sent, and the tail stays where it was.
TEST_F(Kzv5xTraffic, BatchLoadAndSendAnswerAHeadOrTailAccessThatFailed)
{
    using Access = zkt::sim::Faults::Access;
    // Which access fails, and whether it is the load's (else the send's).
    struct Case { const char *name; u32 reg; Access access; bool load; };
    const Case cases[] = {
        {"tail read of the load", DULM_TDT, Access::Read, true},
        {"head read of the load", DULM_TDH, Access::Read, true},
        {"tail write of the send", DULM_TDT, Access::Write, false},
    };
    const std::vector<u8> packet = Frame(64, 0x21);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStarted();
        // Three packets sent first move the tail off slot 0, where a failed
        // read would put it.
        u32 count = 3;
        ASSERT_EQ(ZelTransmitPackets(handle_, 0, const_cast<u8 *>(packet.data()), 64, 64, &count), ZEL_SUCCESS);
        ASSERT_EQ(Model().reg(DULM_TDT), 3u);
        Model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1);
        count = 4;
        EXPECT_EQ(ZelTransmitPackets(handle_, 0, const_cast<u8 *>(packet.data()), 64, 64, &count), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(Model().reg(DULM_TDT), 3u);
        EXPECT_EQ(hw().tx.NextToUse, 3u);
        if (!c.load) {
            // The packets are loaded all the same; the next send moves the
            // tail over them.
            count = 4;
            EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 64, &count), ZEL_SUCCESS);
            EXPECT_EQ(Model().reg(DULM_TDT), 7u);
        }
        ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
    }
}

// A count of free descriptors that could not be read is the send's answer
// when it sends what an earlier load left.
TEST_F(Kzv5xTraffic, ASendOfLoadedPacketsAnswersAFreeCountThatFailed)
{
    using Access = zkt::sim::Faults::Access;
    OpenStarted();
    const std::vector<u8> packet = Frame(64, 0x31);
    u32 count = 4;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, const_cast<u8 *>(packet.data()), 64, 64, &count), ZEL_SUCCESS);
    Model().injected_faults().FailRegisters(0, DULM_TDH, DULM_TDH + 3, Access::Read, 1);
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 64, &count), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Model().reg(DULM_TDT), 0u);
}

// Arrays that could not be had leave the ring without buffers (the ring is
// kept for the next try); a load then has nowhere to copy the packets and is
// refused, instead of copying through the missing buffer array.
TEST_F(Kzv5xTraffic, ALoadOnARingWithoutBuffersIsRefused)
{
    ASSERT_EQ(Open(0, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
    {
        zkt::sim::HeapShortage shortage(64 * 8); // the two arrays of a 64-descriptor ring
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, 64, 0), 0xC86A2013u);
    }
    ASSERT_NE(hw().tx.Ring, nullptr);
    ASSERT_EQ(hw().tx.Buffers, nullptr);
    const std::vector<u8> packet = Frame(64, 0x11);
    u32 count = 4;
    EXPECT_EQ(ZelLoadPackets(handle_, 0, const_cast<u8 *>(packet.data()), 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(count, 0u);
    count = 4;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, const_cast<u8 *>(packet.data()), 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(Model().reg(DULM_TDT), 0u);
}

TEST_F(Kzv5xTraffic, LoadAndSendBatches)
{
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    // Three packets in the buffer, five wanted: 0, 1, 2, 0, 1.
    std::vector<u8> packets;
    for (u8 p = 0; p < 3; p++) {
        const std::vector<u8> one = Frame(64, (u8)(0x40 * p));
        packets.insert(packets.end(), one.begin(), one.end());
    }
    u32 count = 5;
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 5u);
    const u32 order[] = {0, 1, 2, 0, 1};
    for (u32 i = 0; i < 5; i++) {
        EXPECT_EQ(Dma(hw().tx.Buffers[i], 64), Frame(64, (u8)(0x40 * order[i]))) << i;
        const std::vector<u8> slot = Dma(static_cast<u8 *>(hw().tx.Ring) + 16 * i, 16);
        EXPECT_EQ(Dword(slot, 8), 0x09100000u | 64);
    }
    EXPECT_EQ(model.reg(DULM_TDT), 0u); // loading does not move the tail
    // Sending as many as the ring holds sends one fewer.
    count = 64;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 63u);
    EXPECT_EQ(model.reg(DULM_TDT), 63u);
    EXPECT_EQ(hw().tx.NextToUse, 63u);
    // The controller sends them once the transmit unit is on.
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(model.sent().size(), 63u);
    EXPECT_EQ(model.sent()[3], Frame(64, 0));
    EXPECT_EQ(model.reg(DULM_TDH), 63u);
    // Packets loaded earlier (no buffer): the ring is free again, ten go.
    count = 10;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(model.reg(DULM_TDT), 9u);
    ASSERT_EQ(model.sent().size(), 73u);
    // Descriptors 63, 0, 1 ... as the 64-packet load left them: packet i % 3.
    EXPECT_EQ(model.sent()[64], Frame(64, 0));
    EXPECT_EQ(model.sent()[65], Frame(64, 0x40));
}

TEST_F(Kzv5xTraffic, ReceiveIntoAShortBufferGivesTheDescriptorBack)
{
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    u8 buffer[2000] = {};
    u32 length = sizeof(buffer);
    s32 end = 5;
    EXPECT_EQ(ZelReceiveData(handle_, buffer, &length, &end), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(end, 0);
    const std::vector<u8> frame = Frame(1514, 4);
    for (int i = 0; i < 3; i++)
        model.InjectFrame(frame);
    u32 ready = 0;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 3u);
    EXPECT_EQ(hw().rx.ReadyCount, 3u);
    length = 64;
    u8 descriptor[16] = {};
    EXPECT_EQ(ZelReceiveDataAndDescriptor(handle_, buffer, &length, &end, descriptor), ZEL_SUCCESS);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 64), std::vector<u8>(frame.begin(), frame.begin() + 64));
    EXPECT_EQ(buffer[64], 0);
    EXPECT_EQ(model.reg(DULM_RDT), 0u);
    EXPECT_EQ(hw().rx.NextToCheck, 1u);
    const std::vector<u8> slot = Dma(hw().rx.Ring, 16);
    EXPECT_EQ(Dword(slot, 8), 0u);
    EXPECT_EQ(Dword(slot, 12), 0u);
    // A full-sized buffer takes the whole frame with its length.
    length = sizeof(buffer);
    EXPECT_EQ(ZelReceiveData(handle_, buffer, &length, &end), ZEL_SUCCESS);
    EXPECT_EQ(length, 1514u);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 1514), frame);
    EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(_ZelKzv5xGetReceiveResourceCountOnQueue(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

// A receive copies no more than one buffer holds, even when the descriptor
// gives a longer length (its field takes up to 65,535) and the caller's
// buffer has room for it: the bytes past a DMA buffer are not the frame's.
TEST_F(Kzv5xTraffic, ReceiveCopiesNoMoreThanTheBufferHolds)
{
    OpenStarted();
    std::vector<u8> slot = Dma(hw().rx.Ring, 16);
    slot[8] = 0xFF;
    slot[9] = 0xFF;
    slot[12] = 0x03; // done, end of packet
    ZelUtoKMemcpy(hw().rx.Ring, slot.data(), slot.size());
    std::vector<u8> buffer(0x10000);
    u32 length = (u32)buffer.size();
    s32 end = 0;
    EXPECT_EQ(ZelReceiveData(handle_, buffer.data(), &length, &end), ZEL_SUCCESS);
    EXPECT_EQ(length, adapter().MaxPacketSize);
}

TEST_F(Kzv5xTraffic, ConfirmWithoutWaitsTimesOutAfterQueueing)
{
    OpenStarted();
    std::vector<u8> frame = Frame(64, 5);
    EXPECT_EQ(_ZelKzv5xTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(), 64, 0, nullptr),
              KZV5X_TRANSMIT_TIMED_OUT);
    EXPECT_EQ(Model().reg(DULM_TDT), 1u);
    // The unit off: the controller never sets the done bit.
    EXPECT_EQ(_ZelKzv5xTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(), 64, 10, nullptr),
              KZV5X_TRANSMIT_TIMED_OUT);
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 64, 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model().sent().size(), 3u);
}

TEST_F(Kzv5xLooped, MacLoopbackFramesComeBackByteForByte)
{
    Loop();
    zkt::sim::Kzv5xModel &model = Model();
    for (u32 length : {64u, 1514u, 60u}) {
        SCOPED_TRACE(length);
        std::vector<u8> frame = Frame(length, (u8)length);
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), length, 10, nullptr), ZEL_SUCCESS);
        std::vector<u8> back(2048, 0);
        u32 size = (u32)back.size();
        s32 end = 0;
        ASSERT_EQ(ZelReceiveData(handle_, back.data(), &size, &end), ZEL_SUCCESS);
        back.resize(size);
        EXPECT_EQ(back, frame);
    }
    EXPECT_TRUE(model.sent().empty()); // nothing left for the wire
    // A packet in two descriptors arrives as one frame.
    const u8 more = 0;
    std::vector<u8> head = Frame(40, 1), tail = Frame(30, 2);
    ASSERT_EQ(ZelTransmitData(handle_, head.data(), 40, const_cast<u8 *>(&more)), ZEL_SUCCESS);
    ASSERT_EQ(ZelTransmitData(handle_, tail.data(), 30, nullptr), ZEL_SUCCESS);
    std::vector<u8> back(2048, 0);
    u32 size = (u32)back.size();
    s32 end = 0;
    ASSERT_EQ(ZelReceiveData(handle_, back.data(), &size, &end), ZEL_SUCCESS);
    back.resize(size);
    head.insert(head.end(), tail.begin(), tail.end());
    EXPECT_EQ(back, head);
    std::vector<u64> counters(DULM_COUNTER_VIEW, 0);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, counters.data(), 336), ZEL_SUCCESS);
    EXPECT_EQ(counters[17], 4u); // transmitted packets
    EXPECT_EQ(counters[0], 4u);  // received packets
    EXPECT_EQ(counters[25], 64u + 1514 + 60 + 70); // transmitted bytes
    EXPECT_EQ(counters[8], 64u + 1514 + 60 + 70);
}

// The module's queue-less forms work on the family's one queue: frames they
// send come back through the public receive calls, frames the public calls
// send come back through them, and their counts are the public ones.
// A ring goes only once its unit is stopped: the ring registers still point
// at it, and a running unit fetches descriptors and writes frames there. The
// free stops the unit first; a unit control that cannot be read does not
// show it stopped, so the ring stays and the free fails. A free after the
// adapter's stop works as ever.
TEST_F(Kzv5xLooped, AUnitIsStoppedBeforeItsRingGoes)
{
    for (u32 control : {DULM_TCTL, DULM_RCTL}) {
        const bool transmit = control == DULM_TCTL;
        for (int before : {0, 1, 2}) { // running, stopped, control unreadable
            SCOPED_TRACE(testing::Message() << (transmit ? "transmit " : "receive ") << before);
            Loop();
            auto ring = [&] { return transmit ? hw().tx.Ring : hw().rx.Ring; };
            ASSERT_NE(Model().reg(control) & 0x2u, 0u) << "the unit runs";
            if (before == 1) {
                ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
            }
            if (before == 2)
                Model().injected_faults().FailRegisters(0, control, control + 3, zkt::sim::Faults::Access::Read, 1);
            const STATUS_CODE status = transmit ? ZelFreeTransmitResources(handle_) : ZelFreeReceiveResources(handle_);
            Model().injected_faults().Clear();
            const bool kept = before == 2;
            EXPECT_EQ(status == ZEL_SUCCESS, !kept) << status;
            EXPECT_EQ(ring() != nullptr, kept) << "a unit that may still reach its ring keeps it";
            if (!kept) {
                EXPECT_EQ(Model().reg(control) & 0x2u, 0u) << "stopped before its ring went";
            }
            Release();
        }
    }
}

TEST_F(Kzv5xLooped, QueueLessFormsServeTheOneQueue)
{
    Loop();
    struct Case {
        const char *name;
        STATUS_CODE (*send)(ADAPTER_HANDLE, std::vector<u8> &);
        STATUS_CODE (*receive)(ADAPTER_HANDLE, std::vector<u8> &);
    };
    const Case cases[] = {
        {"module sends, public receives",
         [](ADAPTER_HANDLE h, std::vector<u8> &f) { return _ZelKzv5xTransmitData(h, f.data(), (u32)f.size(), nullptr); },
         [](ADAPTER_HANDLE h, std::vector<u8> &b) {
             u32 size = (u32)b.size();
             s32 end = 0;
             const STATUS_CODE status = ZelReceiveData(h, b.data(), &size, &end);
             b.resize(size);
             return status;
         }},
        {"module confirms, module receives with the descriptor",
         [](ADAPTER_HANDLE h, std::vector<u8> &f) {
             return _ZelKzv5xTransmitDataAndConfirm(h, f.data(), (u32)f.size(), 10, nullptr);
         },
         [](ADAPTER_HANDLE h, std::vector<u8> &b) {
             u32 size = (u32)b.size();
             s32 end = 0;
             u8 descriptor[16] = {};
             const STATUS_CODE status = _ZelKzv5xReceiveDataAndDescriptor(h, b.data(), &size, &end, descriptor);
             b.resize(size);
             return end == 1 ? status : ZEL_HARDWARE_FAILURE;
         }},
        {"module sends a descriptor, module receives",
         [](ADAPTER_HANDLE h, std::vector<u8> &f) {
             ZEL_DESCRIPTOR descriptor = {};
             descriptor.Dword[2] = 0x09100000u;
             return _ZelKzv5xTransmitDataAndDescriptor(h, f.data(), (u32)f.size(), nullptr, &descriptor);
         },
         [](ADAPTER_HANDLE h, std::vector<u8> &b) {
             u32 size = (u32)b.size();
             const STATUS_CODE status = _ZelKzv5xReceiveData(h, b.data(), &size, nullptr);
             b.resize(size);
             return status;
         }},
        {"public sends, module receives",
         [](ADAPTER_HANDLE h, std::vector<u8> &f) { return ZelTransmitData(h, f.data(), (u32)f.size(), nullptr); },
         [](ADAPTER_HANDLE h, std::vector<u8> &b) {
             u32 size = (u32)b.size();
             const STATUS_CODE status = _ZelKzv5xReceiveData(h, b.data(), &size, nullptr);
             b.resize(size);
             return status;
         }},
    };
    u8 seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> frame = Frame(100, seed++);
        ASSERT_EQ(c.send(handle_, frame), ZEL_SUCCESS);
        u32 ready = 0, ready_public = 0;
        ASSERT_EQ(_ZelKzv5xGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &ready_public), ZEL_SUCCESS);
        EXPECT_EQ(ready, 1u);
        EXPECT_EQ(ready_public, ready);
        std::vector<u8> back(2048, 0);
        ASSERT_EQ(c.receive(handle_, back), ZEL_SUCCESS);
        EXPECT_EQ(back, frame);
        u32 free = 0, free_public = 0;
        ASSERT_EQ(_ZelKzv5xGetTransmitResourceCount(handle_, &free), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetTransmitResourceCount(handle_, &free_public), ZEL_SUCCESS);
        EXPECT_EQ(free, free_public);
        EXPECT_EQ(free, 64u) << "the controller took the frame";
    }
    // A descriptor without a data type goes to the ring as it is, at the
    // slot the public calls' frames left next.
    ZEL_DESCRIPTOR descriptor = {};
    descriptor.Dword[0] = 0x2222;
    ASSERT_EQ(_ZelKzv5xTransmitDescriptor(handle_, &descriptor), ZEL_SUCCESS);
    EXPECT_EQ(Dword(Dma(static_cast<u8 *>(hw().tx.Ring) + 16 * 4, 16), 0), 0x2222u);
    EXPECT_EQ(hw().tx.NextToUse, 5u);
    // Nothing more to receive, and a bad handle, as the queue forms answer.
    u8 buffer[64];
    u32 length = sizeof(buffer);
    EXPECT_EQ(_ZelKzv5xReceiveData(handle_, buffer, &length, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(_ZelKzv5xGetTransmitResourceCount(nullptr, &length), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelKzv5xGetReceiveResourceCount(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzv5xTraffic, FramesOnTheWireAreReadByTshark)
{
    OpenStarted();
    const std::string path = scratch_.file("sent.pcap");
    std::string error;
    ASSERT_TRUE(Model().Configure("pcap", path, &error)) << error;
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    // A UDP datagram from 10.0.0.1 to 10.0.0.2, port 4000 to 5000.
    std::vector<u8> frame = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x02, 0x02, 0x5A, 0x1E, 0x5B, 0x00, 0x01, 0x08, 0x00};
    const u8 ip[] = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 17, 0x66, 0xCE, 10, 0, 0, 1, 10, 0, 0, 2};
    const u8 udp[] = {0x0F, 0xA0, 0x13, 0x88, 0, 8, 0, 0};
    frame.insert(frame.end(), ip, ip + sizeof(ip));
    frame.insert(frame.end(), udp, udp + sizeof(udp));
    frame.resize(60, 0);
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(Model().sent().size(), 2u);
    EXPECT_EQ(Model().sent()[0], frame);
    const std::vector<std::string> lines =
        TsharkFields(path, {"frame.len", "eth.src", "ip.src", "ip.dst", "udp.dstport", "ip.checksum.status"});
    // Status 1: tshark found the IPv4 header checksum good.
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> expected = {"60", "02:5a:1e:5b:00:01", "10.0.0.1", "10.0.0.2", "5000", "1"};
    EXPECT_EQ(Split(lines[0]), expected);
}

TEST_F(Kzv5xTraffic, BadHandleAndMissingArguments)
{
    OpenStarted();
    u8 data[64] = {};
    u32 count = 1;
    struct Case {
        const char *name;
        STATUS_CODE status;
        STATUS_CODE expected;
    } cases[] = {
        {"transmit", _ZelKzv5xTransmitDataOnQueue(nullptr, 0, data, 64, nullptr), ZEL_INVALID_ADAPTER_HANDLE},
        {"receive", _ZelKzv5xReceiveDataOnQueue(nullptr, 0, data, &count, nullptr), ZEL_INVALID_ADAPTER_HANDLE},
        {"load", _ZelKzv5xLoadPackets(nullptr, 0, data, 64, 64, &count), ZEL_INVALID_ADAPTER_HANDLE},
        {"send", _ZelKzv5xTransmitPackets(handle_, 0, nullptr, 0, 64, nullptr), ZEL_INVALID_PARAMETER},
        {"amount", _ZelKzv5xGetTxResourceAllocationAmount(handle_, nullptr), ZEL_INVALID_PARAMETER},
        {"allocate", _ZelKzv5xAllocateTransmitResources(nullptr, 8, 0), ZEL_INVALID_ADAPTER_HANDLE},
        {"free", _ZelKzv5xFreeReceiveResources(nullptr), ZEL_SUCCESS},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status, c.expected) << c.name;
}

} // namespace

namespace {

using namespace zkt::test;

// Two ports on one cable and a port with a loopback plug.
class Kzv5xCabled : public Kzv5xHostTest {
protected:
    void SetUp() override
    {
        std::string text = Kzv5xTestTopology();
        for (u8 device : {14, 15})
            text += Kzv5xFunctionText({device, kVendorId, kXpakDeviceId, true, "  setting cable wire\n"});
        text += Kzv5xFunctionText({16, kVendorId, kXpakDeviceId, true, "  setting cable loopback\n"});
        StartHostFromText(text);
    }
    ADAPTER_HANDLE OpenForTraffic(u8 device)
    {
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(At(device), nullptr, &handle, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
        EXPECT_EQ(ZelSetTransmitUnit(handle, 1), ZEL_SUCCESS);
        EXPECT_EQ(ZelSetReceiveUnit(handle, 1), ZEL_SUCCESS);
        return handle;
    }
    static std::vector<u8> Received(ADAPTER_HANDLE handle)
    {
        std::vector<u8> back(2048, 0);
        u32 size = (u32)back.size();
        s32 end = 0;
        if (ZelReceiveData(handle, back.data(), &size, &end) != ZEL_SUCCESS)
            return {};
        back.resize(size);
        return back;
    }
};

TEST_F(Kzv5xCabled, FramesCrossTheCableAndComeBackThroughThePlug)
{
    ADAPTER_HANDLE a = OpenForTraffic(14);
    ADAPTER_HANDLE b = OpenForTraffic(15);
    std::vector<u8> frame(128);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (u8)(i * 5);
    ASSERT_EQ(ZelTransmitDataAndConfirm(a, frame.data(), 128, 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Received(b), frame);
    EXPECT_TRUE(Received(a).empty()); // not back to the sender
    // Without link the frame goes nowhere.
    Model(14).SetLink(false, false);
    ASSERT_EQ(ZelTransmitDataAndConfirm(a, frame.data(), 128, 10, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(Received(b).empty());
    EXPECT_EQ(Model(14).sent().size(), 2u);
    // The plug sends the frame back to its own port.
    handle_ = OpenForTraffic(16);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 128, 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Received(handle_), frame);
    EXPECT_EQ(ZelReleaseAdapter(a), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(b), ZEL_SUCCESS);
}

} // namespace
