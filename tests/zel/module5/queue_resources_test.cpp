// Transmit and receive queue resources on a simulated 40-gigabit function:
// the start's queues and LAN HMC as the device finds them, ring sizes,
// 32-byte receive descriptors, enabling and disabling with the device's
// status bit, freeing with a queue that stays enabled, a queue short of memory
// for its arrays, the current-queue and
// control-structure questions with bad numbers, resource methods, moving
// receive resources, the maximum packet size and store-bad-packet.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_lan_hmc.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorQueues;

class UlvoQueueResourcesTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    }
    void Start() { ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); }
    ULVO_TX_QUEUE *Tx(u32 q) { return _ZelUlvoTxQueue(handle_, q); }
    ULVO_RX_QUEUE *Rx(u32 q) { return _ZelUlvoRxQueue(handle_, q); }
    // The LAN HMC sized and backed as a start leaves it, without the rest of
    // the start.
    void Hmc()
    {
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        ASSERT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_DIRECT_PREFERRED), ULVO_SUCCESS);
    }
    std::vector<u32> BufferIndexes(u32 q)
    {
        return std::vector<u32>(Tx(q)->buffer_of_descriptor, Tx(q)->buffer_of_descriptor + Tx(q)->descriptor_count);
    }
    zkt::sim::BrenmoorQueues &device() { return model().lan_queues(); }
};

TEST_F(UlvoQueueResourcesTest, StartSetsUpQueueZeroAndReleaseLeavesNothing)
{
    // The open's filter control: Ethertype and MAC/VLAN filters on, the
    // small hash table, no flow director.
    EXPECT_EQ(model().registers().Peek(0x1C0AC0) & 0xF0000u, 0xC0000u);
    Start();
    EXPECT_EQ(ZelGetTxQueueCount(handle_), 64u);
    ASSERT_NE(Tx(0)->ring, nullptr);
    EXPECT_EQ(Tx(0)->descriptor_count, 64u);
    EXPECT_EQ(Rx(0)->descriptor_count, 64u);
    EXPECT_EQ(Tx(1)->ring, nullptr) << "only queue 0 at start";
    EXPECT_TRUE(device().Enabled(true, 0));
    EXPECT_TRUE(device().Enabled(false, 0));
    EXPECT_EQ(device().enabled_count(), 2u);
    EXPECT_EQ(model().hmc().valid_segments(), 1u);

    // The device reads the same rings out of the contexts.
    zkt::sim::BrenmoorQueueContext tx, rx;
    ASSERT_TRUE(model().hmc().Context(1, 0, &tx));
    EXPECT_EQ(tx.ring, Tx(0)->ring_physical);
    EXPECT_EQ(tx.length, 64u);
    EXPECT_FALSE(tx.head_write_back);
    ASSERT_TRUE(model().hmc().Context(2, 0, &rx));
    EXPECT_EQ(rx.ring, Rx(0)->ring_physical);
    EXPECT_EQ(rx.length, 64u);
    EXPECT_EQ(rx.buffer_size, 9728u);
    EXPECT_FALSE(rx.wide);
    // Five 9728-byte buffers do not fit the 14-bit field: it holds its
    // largest value instead of the wrapped 15872.
    EXPECT_EQ(rx.largest_frame, 0x3FFFu);
    EXPECT_EQ(model().registers().Peek(BrenmoorQueues::kRxTail), 63u);
    EXPECT_EQ(model().registers().Peek(0x104000), _ZelUlvoGetPhysicalFunctionIndex(handle_) * 4 + 2);

    // Starting twice changes nothing; a stop disables the queues and gives
    // the LAN HMC back; release frees the rings.
    Start();
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    clock().Advance(BrenmoorQueues::kSettleNs);
    EXPECT_EQ(device().enabled_count(), 0u);
    EXPECT_EQ(model().hmc().valid_segments(), 0u);
    EXPECT_EQ(hw_->hmc.objects, nullptr);
    Start();
    EXPECT_EQ(model().hmc().valid_segments(), 1u);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    hw_ = nullptr;
    EXPECT_EQ(device().enabled_count(), 0u);
    EXPECT_EQ(model().hmc().valid_segments(), 0u);
}

// The start leaves PXE mode through the shared code's own step: a slow
// (emulation) platform only sets bit 0 of the PXE control register, others
// ask the firmware and then write the register whole.
TEST_F(UlvoQueueResourcesTest, StartLeavesPxeModeByThePlatform)
{
    const struct {
        const char *name;
        u16 device;
        bool command;
        u32 register_after;
    } rows[] = {
        {"plain device", kSecondGeneration, true, 0x1},
        {"slow platform", 0x4E15, false, 0x6 | 0x1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Build("", row.device);
        ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
        model().registers().Poke(0x12A500, 0x6);
        const size_t before = pf_queue().log().size();
        Start();
        bool sent = false;
        for (size_t i = before; i < pf_queue().log().size(); i++)
            sent = sent || zkt::sim::DescGet16(pf_queue().log()[i].written, 2) == 0x0110;
        EXPECT_EQ(sent, row.command);
        EXPECT_EQ(model().registers().Peek(0x12A500), row.register_after);
    }
}

TEST_F(UlvoQueueResourcesTest, RingSizes)
{
    Hmc();
    struct Case {
        bool transmit;
        u32 asked;
        u32 descriptors;
    };
    // Transmit rings grow to multiples of 32; receive rings of up to 32 keep
    // their size; 0 and 0xFFFFFFFF mean 64.
    const Case cases[] = {{true, 100, 128}, {true, 0, 64}, {true, 0xFFFFFFFF, 64}, {true, 32, 32},
                          {false, 10, 10},  {false, 33, 64}, {false, 32, 32},     {false, 0, 64}};
    u32 queue = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.transmit ? "tx " : "rx ") << c.asked);
        if (c.transmit) {
            ASSERT_EQ(_ZelUlvoAllocateTransmitResourcesPerQueue(handle_, c.asked, queue), ZEL_SUCCESS);
            EXPECT_EQ(Tx(queue)->descriptor_count, c.descriptors);
            ASSERT_NE(Tx(queue)->head, nullptr);
            ASSERT_EQ(_ZelUlvoSetupTransmitStructuresPerQueue(handle_, Tx(queue), queue), ZEL_SUCCESS);
            EXPECT_EQ(BufferIndexes(queue), std::vector<u32>(c.descriptors, 0xFFFFFFFFu));
            EXPECT_EQ(Tx(queue)->resources, c.descriptors);
        } else {
            ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, c.asked, queue), ZEL_SUCCESS);
            EXPECT_EQ(Rx(queue)->descriptor_count, c.descriptors);
            EXPECT_EQ(Rx(queue)->buffer_count, c.descriptors);
        }
        queue++;
    }
    // The set-up of a queue without a ring.
    EXPECT_EQ(_ZelUlvoSetupTransmitStructuresPerQueue(handle_, Tx(20), 20), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, 20), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    for (u32 q = 1; q < queue; q++) {
        EXPECT_EQ(Tx(q)->ring, nullptr);
        EXPECT_EQ(Rx(q)->ring, nullptr);
        EXPECT_EQ(Rx(q)->buffers, nullptr);
    }
}

TEST_F(UlvoQueueResourcesTest, WideReceiveDescriptorsAndHeadWriteBack)
{
    Hmc();
    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 64, 3), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, 3), ZEL_SUCCESS);
    // Switching every queue to 32-byte descriptors sets the allocated one up
    // again: 32 descriptors of two slots, the tail at 31.
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Rx(3)->tail_value, 31u);
    EXPECT_EQ(model().registers().Peek(BrenmoorQueues::kRxTail + 12), 31u);
    zkt::sim::BrenmoorQueueContext rx;
    ASSERT_TRUE(model().hmc().Context(2, 3, &rx));
    EXPECT_EQ(rx.length, 32u);
    EXPECT_TRUE(rx.wide);
    EXPECT_EQ(ZelSetRxDescriptorType(handle_, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetRxDescriptorType(handle_), 1u);

    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, ULVO_RESOURCE_HEAD_WB, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAllocateTransmitResourcesPerQueue(handle_, 64, 2), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoSetupTransmitStructuresPerQueue(handle_, Tx(2), 2), ZEL_SUCCESS);
    zkt::sim::BrenmoorQueueContext tx;
    ASSERT_TRUE(model().hmc().Context(1, 2, &tx));
    EXPECT_TRUE(tx.head_write_back);
    EXPECT_EQ(tx.head_address, Tx(2)->head_physical);

    // Methods: 1 and 4 for transmit, 1 for receive; 4 only for transmit.
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 1), 5u);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 0), 1u);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, ULVO_RESOURCE_HEAD_WB, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, 2, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, ULVO_RESOURCE_DESCRIPTOR_WB, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
}

TEST_F(UlvoQueueResourcesTest, EnableDisableAndAQueueThatStaysOn)
{
    Hmc();
    auto &r = model().registers();
    const u32 global = _ZelUlvoGetQueueGlobalIndex(handle_, 5);
    ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 5, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(BrenmoorQueues::kPreDisable + 4 * (global / 128)) & 0x800007FFu, 0x80000000u | global % 128);
    EXPECT_TRUE(ZelIsQueueEnabled(handle_, 5, 1));
    // Enabled already: nothing is written, except on an emulation device.
    r.Poke(BrenmoorQueues::kPreDisable, 0);
    ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 5, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(BrenmoorQueues::kPreDisable), 0u);
    hw_->slow_platform = true;
    ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 5, 1, nullptr), ZEL_SUCCESS);
    EXPECT_NE(r.Peek(BrenmoorQueues::kPreDisable), 0u);
    hw_->slow_platform = false;
    ASSERT_EQ(_ZelUlvoDisableQueue(handle_, 5, 1, nullptr), ZEL_SUCCESS);
    EXPECT_FALSE(device().Enabled(true, 5));
    EXPECT_EQ(r.Peek(BrenmoorQueues::kPreDisable) & 0x40000000u, 0x40000000u);
    // The same operations through the VF operations table's queue entries.
    ASSERT_EQ(_ZelEnableQueue(handle_, 7, 0, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(device().Enabled(false, 7));
    ASSERT_EQ(_ZelDisableQueue(handle_, 7, 0, nullptr), ZEL_SUCCESS);
    EXPECT_FALSE(device().Enabled(false, 7));
    // A queue that never follows its request.
    device().Hold(true, 6, true);
    EXPECT_EQ(_ZelUlvoEnableQueue(handle_, 6, 1, nullptr), ULVO_STATUS_QUEUE_ENABLE_FAILED);
    device().Hold(true, 6, false);

    // Freeing the receive queues when queue 1 cannot be disabled: 0xC86A1004,
    // queue 1 kept, the others freed.
    for (u32 q : {0u, 1u, 2u}) {
        ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 32, q), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, q), ZEL_SUCCESS);
    }
    device().Hold(false, 1, true);
    EXPECT_EQ(_ZelUlvoFreeReceiveResourcesPerQueue(handle_, 1), ULVO_STATUS_QUEUE_DISABLE_FAILED) << "still enabled";
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ULVO_STATUS_QUEUE_DISABLE_FAILED);
    EXPECT_EQ(Rx(0)->ring, nullptr);
    EXPECT_NE(Rx(1)->ring, nullptr);
    EXPECT_EQ(Rx(2)->ring, nullptr);
    device().Hold(false, 1, false);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Rx(1)->ring, nullptr);
}

// The disable's first step reads the queue's status and answers success at
// once when it shows the queue off. A read that failed showed every queue
// off: the disable answered success over a queue still running. The read's
// failure is the answer and the next disable turns the queue off.
TEST_F(UlvoQueueResourcesTest, AQueueWhoseStatusCannotBeReadIsNotReportedOff)
{
    Hmc();
    for (const bool transmit : {true, false}) {
        SCOPED_TRACE(transmit ? "transmit" : "receive");
        const u32 reg = transmit ? ULVO_QTX_ENA(7) : ULVO_QRX_ENA(7);
        ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 7, transmit, nullptr), ZEL_SUCCESS);
        model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
        EXPECT_NE(_ZelUlvoDisableQueue(handle_, 7, transmit, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
        EXPECT_TRUE(device().Enabled(transmit, 7));
        ASSERT_EQ(_ZelUlvoDisableQueue(handle_, 7, transmit, nullptr), ZEL_SUCCESS);
        EXPECT_FALSE(device().Enabled(transmit, 7));
    }
}

// Past the status read, the disable clears the request over the register
// as read and polls the status until it clears. A clear whose read failed
// wrote the register over zeros and answered success; a poll whose read
// failed counted as the queue off, so a queue that stayed on was reported
// off. The clear's failed read is the answer with nothing written; a failed
// poll is read again, and a queue still on after the polls fails the disable.
TEST_F(UlvoQueueResourcesTest, ADisableWhoseLaterReadsFailDoesNotReportTheQueueOff)
{
    Hmc();
    const struct {
        const char *name;
        u32 skip; // reads of the enable register let through first
        bool stays_on;
        STATUS_CODE expected;
    } rows[] = {
        {"the clear's read", 1, false, ZEL_HARDWARE_FAILURE},
        {"the first poll, the queue staying on", 2, true, ULVO_STATUS_QUEUE_DISABLE_FAILED},
    };
    for (const auto &row : rows) {
        for (const bool transmit : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (transmit ? ", transmit" : ", receive"));
            const u32 reg = transmit ? ULVO_QTX_ENA(7) : ULVO_QRX_ENA(7);
            ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 7, transmit, nullptr), ZEL_SUCCESS);
            const u32 before = model().registers().Peek(reg);
            device().Hold(transmit, 7, row.stays_on);
            model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read, 1, row.skip);
            EXPECT_EQ(_ZelUlvoDisableQueue(handle_, 7, transmit, nullptr), row.expected);
            EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
            EXPECT_TRUE(device().Enabled(transmit, 7));
            if (!row.stays_on) {
                EXPECT_EQ(model().registers().Peek(reg), before) << "nothing written over a register not read";
            }
            device().Hold(transmit, 7, false);
            ASSERT_EQ(_ZelUlvoDisableQueue(handle_, 7, transmit, nullptr), ZEL_SUCCESS);
            EXPECT_FALSE(device().Enabled(transmit, 7));
        }
    }
}

// Enabling and disabling change bits of registers they read first: the
// pre-disable register holds 128 queues' bits, the enable register more
// than the request, the bad-packet register more than its flag. A read
// that failed was taken as zeros and written back over them, and the call
// answered success. The read's failure is the answer, the register keeps
// what it held and the queue stays as it was.
TEST_F(UlvoQueueResourcesTest, AStepWhoseRegisterCannotBeReadWritesNothing)
{
    Hmc();
    const u32 pre = BrenmoorQueues::kPreDisable + 4 * (_ZelUlvoGetQueueGlobalIndex(handle_, 5) / 128);
    const struct {
        const char *name;
        bool transmit, start_on;
        u32 reg, skip;
        STATUS_CODE (*call)(ADAPTER_HANDLE, bool);
    } rows[] = {
        {"enable: the pre-disable register", true, false, pre, 0,
         [](ADAPTER_HANDLE h, bool tx) { return _ZelUlvoEnableQueue(h, 5, tx, nullptr); }},
        {"enable: the request's read, transmit", true, false, ULVO_QTX_ENA(5), 1,
         [](ADAPTER_HANDLE h, bool tx) { return _ZelUlvoEnableQueue(h, 5, tx, nullptr); }},
        {"enable: the request's read, receive", false, false, ULVO_QRX_ENA(5), 1,
         [](ADAPTER_HANDLE h, bool tx) { return _ZelUlvoEnableQueue(h, 5, tx, nullptr); }},
        {"disable: the pre-disable register", true, true, pre, 0,
         [](ADAPTER_HANDLE h, bool tx) { return _ZelUlvoDisableQueue(h, 5, tx, nullptr); }},
        {"store bad packets", false, false, ULVO_STORE_BAD_PACKETS, 0,
         [](ADAPTER_HANDLE h, bool) { return ZelSetStoreBadPacket(h, 1); }},
    };
    auto &r = model().registers();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.start_on) {
            ASSERT_EQ(_ZelUlvoEnableQueue(handle_, 5, row.transmit, nullptr), ZEL_SUCCESS);
        }
        r.Poke(pre, 0x00ABC000u);
        r.Poke(ULVO_STORE_BAD_PACKETS, 0x1FF | 0x200);
        const u32 before = r.Peek(row.reg);
        model().injected_faults().FailRegisters(0, row.reg, row.reg, zkt::sim::Faults::Access::Read, 1, row.skip);
        EXPECT_EQ(row.call(handle_, row.transmit), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, row.reg), 0u) << "the read was not reached";
        EXPECT_EQ(r.Peek(row.reg), before);
        EXPECT_EQ(device().Enabled(row.transmit, 5), row.start_on);
        if (row.start_on) {
            ASSERT_EQ(_ZelUlvoDisableQueue(handle_, 5, row.transmit, nullptr), ZEL_SUCCESS);
        }
    }
}

// Freeing one receive queue refuses a queue still on. A status read that
// failed showed the queue off, and the free gave back the ring and buffers
// of a queue the device could still fill. The read's failure is the answer,
// nothing is freed, and a free after the queue is turned off gives it back.
TEST_F(UlvoQueueResourcesTest, AQueueWhoseStatusCannotBeReadIsNotFreed)
{
    Hmc();
    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 32, 5), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, 5), ZEL_SUCCESS);
    ASSERT_TRUE(device().Enabled(false, 5));
    const u32 reg = ULVO_QRX_ENA(5);
    model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ZelReleaseReceiveResourcesPerQueue(handle_, 5), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
    EXPECT_NE(Rx(5)->ring, nullptr) << "the ring of a running queue is kept";
    EXPECT_NE(Rx(5)->buffers, nullptr);
    ASSERT_EQ(ZelDisableRxQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseReceiveResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(Rx(5)->ring, nullptr);
    EXPECT_EQ(Rx(5)->buffers, nullptr);
}

// The transmit free has the same guard: its status read that failed showed
// the queue off, and freeing every transmit queue gave back the ring and
// head memory of a queue the device still ran. The ring stays while the
// status cannot be read and goes once the queue is seen off.
TEST_F(UlvoQueueResourcesTest, ATransmitQueueWhoseStatusCannotBeReadIsNotFreed)
{
    Hmc();
    ASSERT_EQ(_ZelUlvoAllocateTransmitResourcesPerQueue(handle_, 32, 5), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoSetupTransmitStructuresPerQueue(handle_, Tx(5), 5), ZEL_SUCCESS);
    ASSERT_TRUE(device().Enabled(true, 5));
    const u32 reg = ULVO_QTX_ENA(5);
    model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(_ZelUlvoFreeTransmitResourcesPerQueue(handle_, 5), ZEL_HARDWARE_FAILURE);
    ZelFreeTransmitResources(handle_);
    EXPECT_TRUE(device().Enabled(true, 5));
    EXPECT_NE(Tx(5)->ring, nullptr) << "the ring of a running queue is kept";
    EXPECT_NE(Tx(5)->head, nullptr);
    model().injected_faults().Clear();
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_FALSE(device().Enabled(true, 5));
    EXPECT_EQ(Tx(5)->ring, nullptr);
    EXPECT_EQ(Tx(5)->head, nullptr);
}

// Queues that stay on when the release disables them keep their rings, which
// the device may still reach, but their host arrays go with the queue
// records: they leaked (the sanitizer's leak report fails this program).
TEST_F(UlvoQueueResourcesTest, ReleaseFreesTheRecordsOfQueuesThatStayOn)
{
    Start();
    ASSERT_NE(Tx(0)->buffer_of_descriptor, nullptr);
    ASSERT_NE(Rx(0)->buffers, nullptr);
    // Every register write fails, as the agent met it: nothing turns the
    // queues off.
    model().injected_faults().FailRegisters(0, 0x0, 0xFFFFFFF, zkt::sim::Faults::Access::Write,
                                            zkt::sim::Faults::kEvery);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    hw_ = nullptr;
    EXPECT_TRUE(device().Enabled(true, 0));
    EXPECT_TRUE(device().Enabled(false, 0));
    model().injected_faults().Clear();
}

TEST_F(UlvoQueueResourcesTest, QuestionsAndBadNumbers)
{
    Hmc();
    TX_QUEUE_CONTROL tx;
    RX_QUEUE_CONTROL rx;
    u32 amount = 7;
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 64, &tx), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetRxControlStructureForQueue(handle_, 64, &rx), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 64), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 64), ZEL_INVALID_PARAMETER);
    // Selecting a queue allocates, sets up and enables it.
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 9), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetCurrentTxQueue(handle_), 9u);
    EXPECT_TRUE(device().Enabled(true, 9));
    EXPECT_TRUE(device().Enabled(false, 9));
    ASSERT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 64u);
    ASSERT_EQ(ZelGetTxControlStructure(handle_, &tx), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&tx, Tx(9), sizeof(tx)), 0) << "the record is copied whole";
    ASSERT_EQ(ZelGetRxControlStructure(handle_, &rx), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&rx, Rx(9), sizeof(rx)), 0);

    // The maximum packet size: the port's frame less the CRC; store-bad-packet.
    u32 largest = 0;
    ASSERT_EQ(ZelGetMaxPacketSize(handle_, &largest), ZEL_SUCCESS);
    EXPECT_EQ(largest, 9724u);
    auto &r = model().registers();
    r.Poke(ULVO_STORE_BAD_PACKETS, 0x1FF | 0x200);
    EXPECT_EQ(ZelSetStoreBadPacket(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(ULVO_STORE_BAD_PACKETS), 0x80000200u);
    EXPECT_EQ(ZelSetStoreBadPacket(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(ULVO_STORE_BAD_PACKETS), 0x200u);
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    // Without queue records the amounts are 0 and unavailable.
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle_);
    void *saved = interface->tx_control;
    interface->tx_control = nullptr;
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(amount, 0u);
    interface->tx_control = saved;
}

// The maximum packet size is refreshed from the frame register at each
// question. A read that failed gave a size of 0, stored in the adapter: the
// loopback tests' random sizes collapsed and every packet load was refused as
// too large until the next question. The size known before is kept.
TEST_F(UlvoQueueResourcesTest, AFrameSizeThatCannotBeReadKeepsTheSizeKnown)
{
    Start();
    u32 largest = 0;
    ASSERT_EQ(ZelGetMaxPacketSize(handle_, &largest), ZEL_SUCCESS);
    ASSERT_EQ(largest, 9724u);
    model().injected_faults().FailRegisters(0, ULVO_MAX_FRAME, ULVO_MAX_FRAME, zkt::sim::Faults::Access::Read, 1);
    largest = 0;
    EXPECT_EQ(ZelGetMaxPacketSize(handle_, &largest), ZEL_SUCCESS);
    EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, ULVO_MAX_FRAME), 0u) << "the read was not reached";
    EXPECT_EQ(largest, 9724u);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->MaxPacketSize, 9724u);
}

// A queue selected whose ring cannot be had is not enabled without one: the
// selection answers the allocation's failure (it used to answer the enable's
// success over a queue with no ring), and the next selection sets it up.
TEST_F(UlvoQueueResourcesTest, AQueueSelectedWhoseRingCannotBeHadFailsAndStaysOff)
{
    Hmc();
    for (const bool transmit : {true, false}) {
        SCOPED_TRACE(transmit ? "transmit" : "receive");
        auto select = [&] { return transmit ? ZelSetCurrentTxQueue(handle_, 9) : ZelSetCurrentRxQueue(handle_, 9); };
        auto ring = [&] { return transmit ? (void *)Tx(9)->ring : (void *)Rx(9)->ring; };
        model().injected_faults().RefuseAllocations(1);
        EXPECT_EQ(select(), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(ring(), nullptr);
        EXPECT_FALSE(device().Enabled(transmit, 9));
        ASSERT_EQ(select(), ZEL_SUCCESS);
        EXPECT_NE(ring(), nullptr);
        EXPECT_TRUE(device().Enabled(transmit, 9));
    }
}

TEST_F(UlvoQueueResourcesTest, AQueueThatCannotGetItsArraysIsLeftFullyFreed)
{
    // Each host array of a queue refused in turn (96 descriptors, so the
    // sizes are the arrays' own): 0xC86A2013, no ring left behind, and the
    // queue allocates afterwards.
    constexpr u32 kCount = 96;
    struct Case {
        const char *name;
        bool transmit;
        u32 size, spared;
    };
    const Case cases[] = {
        {"prepared descriptors", true, kCount * 16, 0},
        {"buffer of each descriptor", true, kCount * 4, 0},
        {"completed descriptors", false, kCount * 16, 0},
        {"buffer addresses", false, kCount * 8, 0},
        {"buffers", false, kCount * 8, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto allocate = [&] {
            return c.transmit ? _ZelUlvoAllocateTransmitResourcesPerQueue(handle_, kCount, 1)
                              : _ZelUlvoAllocateReceiveResourcesPerQueue(handle_, kCount, 1);
        };
        {
            zkt::sim::HeapShortage shortage(c.size, c.spared);
            EXPECT_EQ(allocate(), ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_EQ(c.transmit ? Tx(1)->ring : Rx(1)->ring, nullptr);
        EXPECT_EQ(c.transmit ? (void *)Tx(1)->prepared : (void *)Rx(1)->buffers, nullptr);
        // Nor the refused count, which the allocation amount would report.
        EXPECT_EQ(c.transmit ? Tx(1)->descriptor_count : Rx(1)->descriptor_count, 0u);
        ASSERT_EQ(allocate(), ZEL_SUCCESS);
        c.transmit ? _ZelUlvoFreeTransmitResourcesPerQueue(handle_, 1) : _ZelUlvoFreeReceiveResourcesPerQueue(handle_, 1);
    }
    // A count whose arrays would not fit a 32-bit size is refused the same
    // way rather than getting a ring too small for it.
    EXPECT_EQ(_ZelUlvoAllocateTransmitResourcesPerQueue(handle_, 0x10000000, 1), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(Tx(1)->ring, nullptr);
    EXPECT_EQ(Tx(1)->descriptor_count, 0u);
    EXPECT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 0x10000000, 1), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(Rx(1)->ring, nullptr);
    EXPECT_EQ(Rx(1)->descriptor_count, 0u);
}

TEST_F(UlvoQueueResourcesTest, TransmitPoolShortOfDmaMemory)
{
    // The transmit buffer pool refused at its first buffer fails the
    // allocation before queue 0 is touched; a pool that got some of its
    // buffers is kept and queue 0 allocated.
    struct Case {
        u32 spared;
        STATUS_CODE status;
        bool ring;
    };
    for (const Case &c : {Case{0, ZEL_RESOURCE_ALLOCATION_FAILED, false}, Case{40, ZEL_SUCCESS, true}}) {
        SCOPED_TRACE(c.spared);
        model().injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, 0xFFFFFFFF, 0), c.status);
        model().injected_faults().Clear();
        EXPECT_EQ(Tx(0)->ring != nullptr, c.ring);
        EXPECT_EQ(_ZelGetTransmitBufferCount(_ZelHandleToStructurePtr(handle_)), c.spared);
        ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    }
}

TEST_F(UlvoQueueResourcesTest, MovingReceiveResources)
{
    Hmc();
    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 32, 0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 64, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    // A target without a ring takes the source's record, its buffers
    // cleared; the source is empty.
    void *ring = Rx(0)->ring;
    const u8 stale[4] = {1, 2, 3, 4};
    ZelUtoKMemcpy(Rx(0)->buffers[0], stale, sizeof(stale));
    ASSERT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 4, 0), ZEL_SUCCESS);
    EXPECT_EQ(Rx(4)->ring, ring);
    EXPECT_EQ(Rx(0)->ring, nullptr);
    u8 now[4] = {9, 9, 9, 9};
    ZelKtoUMemcpy(now, Rx(4)->buffers[0], sizeof(now));
    EXPECT_EQ(std::vector<u8>(now, now + 4), std::vector<u8>(4, 0));
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 4u);
    EXPECT_TRUE(device().Enabled(false, 4));
    // A source with fewer buffers than the target takes is refused (it
    // would read past the source's arrays); the target is freed.
    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 10, 5), ZEL_SUCCESS);
    EXPECT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 4, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(Rx(4)->ring, nullptr);
    EXPECT_NE(Rx(5)->ring, nullptr);
    // Enough buffers: they move, the source is emptied.
    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 10, 6), ZEL_SUCCESS);
    void *buffer = Rx(5)->buffers[0];
    ASSERT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 6, 5), ZEL_SUCCESS);
    EXPECT_EQ(Rx(6)->buffers[0], buffer);
    EXPECT_EQ(Rx(5)->ring, nullptr);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
}

// A receive queue the device would not turn on is not a queue ready for
// traffic: laying the rings again for a new descriptor type, or moving
// receive resources onto it, answers the failed set-up, where it once
// answered success and the frames went missing on a queue that never ran.
TEST_F(UlvoQueueResourcesTest, AReceiveQueueTheDeviceDidNotTakeIsNotReportedReady)
{
    Hmc();
    // Each row readies its queues and holds the named queue off just before
    // the call.
    auto hold = [this](u32 queue) { device().Hold(false, queue, true); };
    const struct {
        const char *name;
        u32 queue; // the queue that will not turn on
        std::function<STATUS_CODE()> run;
    } rows[] = {
        {"receive rings laid for a new type", 3,
         [&] {
             EXPECT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 64, 3), ZEL_SUCCESS);
             EXPECT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, 3), ZEL_SUCCESS);
             EXPECT_EQ(ZelDisableRxQueue(handle_, 3), ZEL_SUCCESS);
             hold(3);
             return ZelSetRxDescriptorType(handle_, 1);
         }},
        {"resources moved onto a queue without a ring", 4,
         [&] {
             EXPECT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 32, 0), ZEL_SUCCESS);
             hold(4);
             return ZelMoveAndSetupRxResourcesToQueue(handle_, 4, 0);
         }},
        {"buffers moved onto a queue with a ring", 6,
         [&] {
             EXPECT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 10, 5), ZEL_SUCCESS);
             EXPECT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 10, 6), ZEL_SUCCESS);
             hold(6);
             return ZelMoveAndSetupRxResourcesToQueue(handle_, 6, 5);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(), ULVO_STATUS_QUEUE_ENABLE_FAILED);
        EXPECT_FALSE(device().Enabled(false, row.queue));
        device().Hold(false, row.queue, false);
    }
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
}

// A target without a ring is refused a source that has no buffers to give,
// or lacks one of them: nothing moves, the current receive queue stays, and
// the source keeps its memory. (Taking the empty record would make a queue
// without a ring the one that receives, under a success.)
TEST_F(UlvoQueueResourcesTest, AMoveOntoAQueueWithoutARingNeedsTheSourcesBuffers)
{
    Hmc();
    EXPECT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 4, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);
    EXPECT_EQ(Rx(4)->ring, nullptr);
    EXPECT_EQ(Rx(4)->buffer_count, 0u);
    EXPECT_FALSE(device().Enabled(false, 4));

    ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 10, 5), ZEL_SUCCESS);
    void *const ring = Rx(5)->ring;
    void *const missing = Rx(5)->buffers[3];
    Rx(5)->buffers[3] = nullptr;
    EXPECT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 4, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
    Rx(5)->buffers[3] = missing;
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);
    EXPECT_EQ(Rx(4)->ring, nullptr);
    EXPECT_EQ(Rx(5)->ring, ring) << "the source keeps its ring";
    EXPECT_EQ(Rx(5)->buffer_count, 10u);
    EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
}

// A start the device refuses at one of its steps answers that step's status
// with its line and leaves the adapter stopped: the next start, with nothing
// refused, runs every step again and brings queue 0 up. (A failed start that
// left the adapter marked started would have the agent's next start answer
// success at once for an adapter without queues.)
TEST_F(UlvoQueueResourcesTest, ARefusedStartStepIsTheAnswerAndTheNextStartWorks)
{
    struct Case {
        const char *name;
        INIT_FLAGS flags;
        u16 refused;      // the admin queue opcode the firmware refuses, 0 none
        bool no_dma;      // the transmit buffer pool refused
        STATUS_CODE status;
        const char *said;
    };
    const Case cases[] = {
        {"transmit pool refused", 0x80000000, 0, true, ZEL_RESOURCE_ALLOCATION_FAILED,
         "_ZelUlvoStartAdapter: Error - failed to allocate TX resources 0x"},
        {"MAC configuration refused", 0x80000000, 0x0603, false, 0xC86A0A02u,
         "Error - failed to set mac config (SC "},
        {"link events refused", 0x80000000, 0x0613, false, 0xC86A0A02u,
         "_ZelUlvoStartAdapter: Error - could not enable Link Events (SC "},
        {"loopback VSI unread", 0x81000000, 0x0212, false, 0xC86A0A02u,
         "_ZelUlvoStartAdapter: Error - failed to setup VSI loopback (SC "},
        {"loopback VSI not updated", 0x81000000, 0x0211, false, 0xC86A0A02u,
         "_ZelUlvoStartAdapter: Error - failed to setup VSI loopback (SC "},
        {"port parameters refused", 0x81000000, 0x0203, false, 0xC86A0A02u,
         "_ZelUlvoStartAdapter: Error - failed to setup default port behavior (SC "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Reopen(c.flags), ZEL_SUCCESS);
        if (c.refused)
            firmware().SetReturnCode(c.refused, 13);
        if (c.no_dma)
            model().injected_faults().RefuseAllocations(1, 0);
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] { status = ZelStartAdapter(handle_); });
        model().injected_faults().Clear();
        if (c.refused)
            firmware().SetReturnCode(c.refused, 0);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(_ZelUlvoInterfaceFromHandle(handle_)->adapter_stopped) << "the failed start leaves it stopped";

        Start();
        ASSERT_NE(Tx(0)->ring, nullptr);
        EXPECT_TRUE(device().Enabled(true, 0));
        EXPECT_TRUE(device().Enabled(false, 0));
        EXPECT_EQ(model().hmc().valid_segments(), 1u);
        EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        clock().Advance(BrenmoorQueues::kSettleNs);
    }
}

} // namespace
} // namespace zkt::test
