// Switch host interface queues on the simulated PEP: what a start programs
// (and a reset programs again), ring sizes from the amounts asked for, queues
// made current, bad queue numbers, disabling against a queue that will not
// stop, the transmit modes, descriptor types and resource methods, and the
// MAC address from the NVM and from the shared code.
#include <cstring>
#include <functional>

#include "../frame_echo_support.h"
#include "pn40r_txrx_test_support.h"
#include "../frame_echo_support.h"
#include "zel/adapters/module6/pn40r_nvm.h"
#include "zel_eeprom_calls.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module6/pn40r_nvm.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zkt::test;

class Pn40rQueues : public Pn40rTxRxTest {
protected:
    u64 Now() { return sim_->clock.Peek(); }
    void ExpectProgrammed();
};

// The queue set-up of a start: every transmit ring, receive queue 0 and the
// DGLORT maps.
void Pn40rQueues::ExpectProgrammed()
{
    zkt::sim::Pn40rModel &m = model();
    for (u32 q = 0; q < 128; q++) {
        SCOPED_TRACE(q);
        const pn40r_tx_queue *tx = _ZelPn40rTxQueue(handle_, q);
        ASSERT_NE(tx->ring, nullptr);
        EXPECT_EQ(tx->count, 32u);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 0)) | (u64)m.reg(PN40R_TX_REG(q, 1)) << 32, tx->ring_physical);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 2)), 32u * 16);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 0xC)), (q * 8) | 0x50000);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 0xE)), 1u);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 6)) & PN40R_TX_ENABLE, PN40R_TX_ENABLE);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 4)), 0u);
        EXPECT_EQ(m.reg(PN40R_TX_REG(q, 5)), 0u);
    }
    const pn40r_rx_queue *rx = _ZelPn40rRxQueue(handle_, 0);
    ASSERT_NE(rx->ring, nullptr);
    EXPECT_EQ(rx->count, 128u);
    EXPECT_EQ(rx->buffer_count, 128u);
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 2)), 128u * 32);
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 9)), 0x813Cu); // SRRCTL
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 7)), 0x301u);
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 4)), 0u);
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 5)), 127u);
    EXPECT_EQ(m.reg(PN40R_RX_REG(0, 6)) & 0xFD, 0xFDu);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(m.reg(PN40R_DGLORTMAP + i), 0xFFFF0000u);
    EXPECT_EQ(_ZelPn40rRxQueue(handle_, 1)->ring, nullptr) << "other receive queues wait";
    // Each receive descriptor holds its buffer's address twice.
    for (u32 j = 0; j < rx->count; j++) {
        u64 words[4] = {};
        ZelKtoUMemcpy(words, static_cast<u8 *>(rx->ring) + 32 * j, 32);
        EXPECT_EQ(words[0], rx->buffer_physical[j]);
        EXPECT_EQ(words[1], rx->buffer_physical[j]);
        EXPECT_EQ(words[2] | words[3], 0u);
    }
}

TEST_F(Pn40rQueues, StartProgramsEveryTransmitQueueAndReceiveQueue0)
{
    ExpectProgrammed();
    EXPECT_EQ(adapter().TxBufferPool.Count, 128u);
    EXPECT_EQ(adapter().TxBufferPool.BufferSize, 15360u);
    u32 size = 0;
    ASSERT_EQ(ZelGetMaxPacketSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 15360u);
}

TEST_F(Pn40rQueues, AResetEndsWithTheQueuesProgrammedAgain)
{
    std::vector<u8> frame = PatternFrame(64, 2);
    ASSERT_EQ(ZelTransmitData(handle_, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
    for (u32 q = 0; q < 128; q++)
        model().SetReg(PN40R_TX_REG(q, 2), 0);
    model().SetReg(PN40R_RX_REG(0, 9), 0);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    ExpectProgrammed();
    EXPECT_EQ(Tx(0).next, 0u);
    EXPECT_EQ(FreePoolBuffers(), 128u);
}

TEST_F(Pn40rQueues, RingSizesFollowTheAmount)
{
    struct Case {
        u32 amount;
        STATUS_CODE status;
        u32 tx, rx; // 0: not allocated
    } cases[] = {
        {0, ZEL_SUCCESS, 32, 128},          {0xFFFFFFFF, ZEL_SUCCESS, 32, 128},
        {5, ZEL_SUCCESS, 8, 8},             {100, ZEL_SUCCESS, 104, 104},
        {0xFFFFFFF9, ZEL_RESOURCE_ALLOCATION_FAILED, 0, 0},
        {0xFFFFFFFE, ZEL_RESOURCE_ALLOCATION_FAILED, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
        ASSERT_EQ(_ZelPn40rFreeReceiveResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
        EXPECT_EQ(_ZelPn40rAllocateTransmitResourcesPerQueue(handle_, c.amount, 5), c.status);
        EXPECT_EQ(_ZelPn40rAllocateReceiveResourcesPerQueue(handle_, c.amount, 5), c.status);
        EXPECT_EQ(Tx(5).ring != nullptr, c.tx != 0);
        EXPECT_EQ(Rx(5).ring != nullptr, c.rx != 0);
        if (c.tx) {
            EXPECT_EQ(Tx(5).count, c.tx);
            EXPECT_EQ(Tx(5).buffer_indexes[c.tx - 1], ZEL_NO_TRANSMIT_BUFFER);
            EXPECT_NE(Tx(5).head_write_back, nullptr);
        } else {
            EXPECT_EQ(Tx(5).shadow, nullptr);
            EXPECT_EQ(Tx(5).buffer_indexes, nullptr);
        }
        EXPECT_EQ(Rx(5).buffer_count, c.rx);
        if (c.rx) {
            EXPECT_NE(Rx(5).buffers[c.rx - 1], nullptr);
        }
    }
    // Freeing twice is harmless.
    EXPECT_EQ(_ZelPn40rFreeReceiveResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPn40rFreeReceiveResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
}

TEST_F(Pn40rQueues, AReceiveQueueMadeCurrentIsAllocatedProgrammedAndEnabledOnce)
{
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_SUCCESS);
    ASSERT_NE(Rx(5).ring, nullptr);
    EXPECT_EQ(Rx(5).count, 128u);
    EXPECT_EQ(Rx(5).buffer_count, 128u);
    EXPECT_EQ(model().reg(PN40R_RX_REG(5, 5)), 127u);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 1);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 5u);
    void *ring = Rx(5).ring;
    // Disabled, then current again: enabled without a new ring.
    ASSERT_EQ(ZelDisableRxQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 0);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(Rx(5).ring, ring);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 1);
    u32 amount = 0;
    ASSERT_EQ(ZelGetRxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 128u);
}

// A queue made current whose register set-up was lost once answered
// success over a ring the hardware was never given, and since only a queue
// without a ring is set up, every later call left it so. The set-up's
// failure is the answer, the ring goes back (the queue disabled first when
// the enable got through), and the next call programs the queue.
TEST_F(Pn40rQueues, AQueueWhoseSetUpWasLostIsGivenBackAndSetUpNextTime)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *what;
        u8 transmit;
        u32 queue;
        u32 reg;
        u32 skip;
    } cases[] = {
        {"receive ring address", 0, 5, PN40R_RX_REG(5, 0), 0},
        {"receive tail written after the enable", 0, 6, PN40R_RX_REG(6, 5), 1},
        {"transmit ring address", 1, 7, PN40R_TX_REG(7, 0), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const u32 queue = c.queue;
        if (c.transmit) {
            ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, queue), ZEL_SUCCESS);
        }
        auto make_current = [&] {
            return c.transmit ? ZelSetCurrentTxQueue(handle_, queue) : ZelSetCurrentRxQueue(handle_, queue);
        };
        auto ring = [&] { return c.transmit ? Tx(queue).ring : Rx(queue).ring; };
        model().injected_faults().FailRegisters(0, c.reg * 4, c.reg * 4 + 3, Access::Write, 1, c.skip);
        EXPECT_NE(make_current(), ZEL_SUCCESS);
        EXPECT_EQ(ring(), nullptr);
        EXPECT_EQ(ZelIsQueueEnabled(handle_, queue, c.transmit), 0);
        ASSERT_EQ(make_current(), ZEL_SUCCESS);
        ASSERT_NE(ring(), nullptr);
        const u64 physical = c.transmit ? Tx(queue).ring_physical : Rx(queue).ring_physical;
        const u32 base = c.transmit ? PN40R_TX_REG(queue, 0) : PN40R_RX_REG(queue, 0);
        EXPECT_EQ(model().reg(base), (u32)physical);
        EXPECT_EQ(ZelIsQueueEnabled(handle_, queue, c.transmit), 1);
    }
}

// A queue made current again is enabled by setting its enable bit in its
// control register: a control register that cannot be read is left as it
// is and the call answers the failed read, where the enable bit alone was
// written over the queue's other settings.
TEST_F(Pn40rQueues, AnEnableThatCannotReadTheControlLeavesIt)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        u8 transmit;
        u32 queue, settings;
    } cases[] = {{1, 9, 0x0000003F}, {0, 5, 0x000000FC}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transmit ? "transmit" : "receive");
        auto make_current = [&] {
            return c.transmit ? ZelSetCurrentTxQueue(handle_, c.queue) : ZelSetCurrentRxQueue(handle_, c.queue);
        };
        const u32 reg = c.transmit ? PN40R_TX_REG(c.queue, 6) : PN40R_RX_REG(c.queue, 6);
        const u32 enable = c.transmit ? PN40R_TX_ENABLE : PN40R_RX_ENABLE;
        ASSERT_EQ(make_current(), ZEL_SUCCESS);
        model().SetReg(reg, c.settings);
        // The first read is the enable check's.
        model().injected_faults().FailRegisters(0, reg * 4, reg * 4 + 3, Access::Read, 1, 1);
        EXPECT_NE(make_current(), ZEL_SUCCESS);
        EXPECT_EQ(model().reg(reg), c.settings);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg * 4), 0u) << "the fault was not reached";
        model().injected_faults().Clear();
        EXPECT_EQ(make_current(), ZEL_SUCCESS);
        EXPECT_EQ(model().reg(reg), c.settings | enable);
    }
}

// A queue is disabled when its control register has been read and its
// enable bit seen clear: a control register that cannot be read, or a poll
// that cannot be read while the queue keeps running, is no disabled queue.
TEST_F(Pn40rQueues, ADisableThatCannotReadTheControlIsNoDisable)
{
    using Access = zkt::sim::Faults::Access;
    const u32 reg = PN40R_RX_REG(5, 6);
    struct Case {
        const char *what;
        u32 skip;
        u64 stop_delay;
    } cases[] = {{"control", 0, 0}, {"poll", 1, zkt::sim::Pn40rModel::kNever}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_SUCCESS);
        ASSERT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 1);
        model().SetQueueStopDelay(c.stop_delay);
        model().injected_faults().FailRegisters(0, reg * 4, reg * 4 + 3, Access::Read, 1, c.skip);
        EXPECT_NE(ZelDisableRxQueue(handle_, 5), ZEL_SUCCESS);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg * 4), 0u) << "the fault was not reached";
        model().injected_faults().Clear();
        model().SetQueueStopDelay(0);
        EXPECT_EQ(ZelDisableRxQueue(handle_, 5), ZEL_SUCCESS);
        EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 0);
    }
}

TEST_F(Pn40rQueues, QueueNumbersFrom128AreRefused)
{
    TX_QUEUE_CONTROL tx = {};
    RX_QUEUE_CONTROL rx = {};
    struct Case {
        const char *call;
        STATUS_CODE answer;
        STATUS_CODE expected;
    } cases[] = {
        {"current transmit queue", ZelSetCurrentTxQueue(handle_, 128), ZEL_INVALID_PARAMETER},
        {"current receive queue", ZelSetCurrentRxQueue(handle_, 128), ZEL_INVALID_ADAPTER_HANDLE},
        {"transmit record", ZelGetTxControlStructureForQueue(handle_, 128, &tx), ZEL_INVALID_PARAMETER},
        {"receive record", ZelGetRxControlStructureForQueue(handle_, 128, &rx), ZEL_INVALID_PARAMETER},
        {"disable transmit", _ZelPn40rDisableQueue(handle_, 128, 1), ZEL_INVALID_PARAMETER},
        {"disable receive", ZelDisableRxQueue(handle_, 200), ZEL_INVALID_PARAMETER},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.call;
    EXPECT_EQ(ZelGetCurrentTxQueue(handle_), 0u);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);
    // The copies of a queue that exists are the records themselves.
    ASSERT_EQ(ZelGetTxControlStructureForQueue(handle_, 127, &tx), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&tx, &Tx(127), sizeof(tx)), 0);
    ASSERT_EQ(ZelGetRxControlStructure(handle_, &rx), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&rx, &Rx(0), sizeof(rx)), 0);
}

TEST_F(Pn40rQueues, DisablingWaitsForTheEnableBitAndGivesUpAfter21Reads)
{
    // Already disabled: nothing to wait for.
    ASSERT_EQ(_ZelPn40rDisableQueue(handle_, 7, 0), ZEL_SUCCESS);
    u64 before = Now();
    EXPECT_EQ(_ZelPn40rDisableQueue(handle_, 7, 0), ZEL_SUCCESS);
    EXPECT_LT(Now() - before, 5000000u);
    // A queue that never stops.
    model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
    before = Now();
    EXPECT_EQ(_ZelPn40rDisableQueue(handle_, 3, 1), PN40R_QUEUE_DISABLE_FAILED);
    EXPECT_GE(Now() - before, 105000000u);
    EXPECT_LT(Now() - before, 110000000u);
}

// A queue is reported stopped only on a control word read with its enable
// bit clear. A read that failed showed nothing: taken as 0 it reported a
// running queue disabled (and a queue whose set-up failed then had its ring
// freed while the hardware could still fetch from it).
TEST_F(Pn40rQueues, AControlWordThatCannotBeReadDoesNotShowTheQueueStopped)
{
    using Access = zkt::sim::Faults::Access;
    const u64 control = 4ull * PN40R_TX_REG(3, 6);
    model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
    const struct {
        const char *what;
        u32 skip;
        STATUS_CODE expected;
    } cases[] = {{"the first read", 0, ZEL_OS_IO_FAILURE}, {"a read while waiting", 1, PN40R_QUEUE_DISABLE_FAILED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model().injected_faults().FailRegisters(0, control, control, Access::Read, 1, c.skip);
        EXPECT_EQ(_ZelPn40rDisableQueue(handle_, 3, 1), c.expected);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, control), 0u) << "the fault was not reached";
        model().injected_faults().Clear();
        EXPECT_EQ(ZelIsQueueEnabled(handle_, 3, 1), 1) << "the queue still runs";
    }
}

TEST_F(Pn40rQueues, TransmitModes)
{
    const u32 enabled = model().reg(PN40R_TX_REG(2, 6));
    ASSERT_EQ(_ZelPn40rGetQueueTxMode(handle_, 2), 0u);
    // A control register past the register window cannot be read: mode 2,
    // and setting a mode there does nothing.
    EXPECT_EQ(_ZelPn40rGetQueueTxMode(handle_, 0x10000), 2u);
    EXPECT_EQ(_ZelPn40rSetQueueTxMode(handle_, 0x10000, 1), ZEL_SUCCESS);
    // The mode the queue already has writes nothing.
    ASSERT_EQ(_ZelPn40rSetQueueTxMode(handle_, 2, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_TX_REG(2, 6)), enabled);
    // The other one rewrites the register and leaves the queue disabled.
    ASSERT_EQ(_ZelPn40rSetQueueTxMode(handle_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_TX_REG(2, 6)), PN40R_TX_PUSH_MODE);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 2, 1), 0);
    // The adapter's mode applies to every queue at once.
    ASSERT_EQ(ZelSetTxMode(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxMode(handle_), 1u);
    ASSERT_EQ(_ZelPn40rSetTxModeInAllQueues(handle_, 1), ZEL_SUCCESS);
    for (u32 q = 0; q < 128; q++)
        EXPECT_EQ(_ZelPn40rGetQueueTxMode(handle_, q), 1u) << q;
    // Made current again, a queue is enabled in its mode.
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_TX_REG(9, 6)), PN40R_TX_PUSH_MODE | PN40R_TX_ENABLE);
}

TEST_F(Pn40rQueues, UnitsSwitchTheirQueues)
{
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 1, 0u);
    for (u32 q = 0; q < 128; q++)
        ASSERT_EQ(ZelIsQueueEnabled(handle_, q, 1), 0) << q;
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 1, 1u);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 0, 1), 1) << "the current queue comes back";
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 1, 1), 0);
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 0x10, 0u);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 0, 0), 0);
    model().SetReg(PN40R_RX_REG(0, 5), 3);
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 0x10, 0x10u);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 0, 0), 1);
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 5)), 127u);
}

// A unit is switched by changing its bit in the unit control, which also
// holds the DMA settings: a unit control that cannot be read is left as it
// is and the call answers the failed read, where the unit's bit alone was
// written over the rest.
TEST_F(Pn40rQueues, AUnitControlThatCannotBeReadIsLeftAsItIs)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        u8 transmit, enable;
        u32 before, after;
    } cases[] = {
        {1, 0, 0x4808111, 0x4808110},
        {1, 1, 0x4808110, 0x4808111},
        {0, 0, 0x4808111, 0x4808101},
        {0, 1, 0x4808101, 0x4808111},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.transmit ? "transmit" : "receive") + (c.enable ? " on" : " off"));
        auto set = [&] {
            return c.transmit ? ZelSetTransmitUnit(handle_, c.enable) : ZelSetReceiveUnit(handle_, c.enable);
        };
        model().SetReg(PN40R_UNIT_CONTROL, c.before);
        model().injected_faults().FailRegisters(0, PN40R_UNIT_CONTROL * 4, PN40R_UNIT_CONTROL * 4 + 3, Access::Read);
        EXPECT_NE(set(), ZEL_SUCCESS);
        EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL), c.before);
        model().injected_faults().Clear();
        EXPECT_EQ(set(), ZEL_SUCCESS);
        EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL), c.after);
    }
}

// A unit is switched whatever its queues did, but it does not answer
// success for a state it did not reach: a queue that will not stop fails the
// unit's disable, and a current queue whose ring cannot be had fails its
// enable. A transmit ring that cannot be had fails its queue's allocation as
// the receive side's does (it left the queue without a ring and answered
// success).
TEST_F(Pn40rQueues, AUnitThatCannotReachItsQueuesSaysSo)
{
    model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 0), PN40R_QUEUE_DISABLE_FAILED);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 1, 0u);
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 0), PN40R_QUEUE_DISABLE_FAILED);
    EXPECT_EQ(model().reg(PN40R_UNIT_CONTROL) & 0x10, 0u);
    model().SetQueueStopDelay(0);

    zkt::sim::PhysicalMemory &memory = sim_->memory;
    const u64 budget = 512ull << 20;
    ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, 0), ZEL_SUCCESS);
    memory.SetBudget(memory.used());
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(Tx(0).ring, nullptr);
    EXPECT_EQ(Tx(0).buffer_indexes, nullptr);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_RESOURCE_ALLOCATION_FAILED);
    // A queue left without a ring is not enabled: the hardware would take
    // whatever its ring registers last held for a ring.
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 0);
    memory.SetBudget(budget);
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 5, 0), 1);
}

// A register that could not be read holds nothing known: a disable that
// cannot read the queue's control does not answer the queue stopped (its
// ring would be freed under a running queue), and an enable or a unit
// switch does not write back a value built over the failed read, which
// would clear the register's other bits (a queue's push mode, the other
// unit's enable). The failed read is the answer.
TEST_F(Pn40rQueues, ARegisterThatCannotBeReadIsNotTakenForZero)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(_ZelPn40rSetQueueTxMode(handle_, 4, 1), ZEL_SUCCESS); // push mode, disabled
    struct Case {
        const char *what;
        u32 reg;
        u32 skip;       // reads let through before the one that fails
        bool unchanged; // the register keeps its value
        std::function<STATUS_CODE()> call;
    } cases[] = {
        {"transmit queue disable", PN40R_TX_REG(3, 6), 0, true, [&] { return _ZelPn40rDisableQueue(handle_, 3, 1); }},
        // The last of the 21 reads after the enable bit was cleared.
        {"transmit disable poll", PN40R_TX_REG(5, 6), 21, false, [&] {
             model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
             const STATUS_CODE status = _ZelPn40rDisableQueue(handle_, 5, 1);
             model().SetQueueStopDelay(0);
             return status;
         }},
        {"receive queue disable", PN40R_RX_REG(0, 6), 0, true, [&] { return ZelDisableRxQueue(handle_, 0); }},
        {"transmit queue enable", PN40R_TX_REG(4, 6), 1, true, [&] { return ZelSetCurrentTxQueue(handle_, 4); }},
        {"transmit unit", PN40R_UNIT_CONTROL, 0, true, [&] { return ZelSetTransmitUnit(handle_, 1); }},
        {"receive unit", PN40R_UNIT_CONTROL, 0, true, [&] { return ZelSetReceiveUnit(handle_, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const u32 before = model().reg(c.reg);
        model().injected_faults().FailRegisters(0, c.reg * 4, c.reg * 4 + 3, Access::Read, 1, c.skip);
        EXPECT_EQ(c.call(), ZEL_OS_IO_FAILURE);
        if (c.unchanged) {
            EXPECT_EQ(model().reg(c.reg), before) << "nothing written over the failed read";
        }
    }
}

// Freeing the transmit side frees every queue; one early queue that would
// not stop is the answer although the later queues stop.
TEST_F(Pn40rQueues, FreeingTheTransmitSideAnswersAQueueThatWouldNotStop)
{
    for (u32 q = 3; q < 128; q++)
        ASSERT_EQ(_ZelPn40rDisableQueue(handle_, q, 1), ZEL_SUCCESS) << q;
    model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
    EXPECT_EQ(ZelFreeTransmitResources(handle_), PN40R_QUEUE_DISABLE_FAILED);
    model().SetQueueStopDelay(0);
    for (u32 q : {0u, 2u, 127u})
        EXPECT_EQ(Tx(q).ring, nullptr) << q;
    EXPECT_EQ(adapter().TxBufferPool.Count, 0u);
}

// Freeing the receive side stops each queue before its ring and buffers
// go: the queue's ring registers still point at them, and a running queue
// would write the next frame into freed memory. A queue that will not stop
// (or whose control cannot be read) keeps them and fails the free; a queue
// stopped beforehand is freed as ever.
TEST_F(Pn40rQueues, FreeingTheReceiveSideStopsEachQueueBeforeItsRingGoes)
{
    using Access = zkt::sim::Faults::Access;
    const u32 control = PN40R_RX_REG(0, 6);
    const std::function<void()> nothing = [] {};
    const std::function<void()> stop = [&] { ASSERT_EQ(ZelDisableRxQueue(handle_, 0), ZEL_SUCCESS); };
    const std::function<void()> never_stop = [&] { model().SetQueueStopDelay(zkt::sim::Pn40rModel::kNever); };
    const std::function<void()> unreadable = [&] {
        model().injected_faults().FailRegisters(0, control * 4, control * 4 + 3, Access::Read, 1);
    };
    // Each case: what comes before the free, and whether the free is
    // refused with the ring kept.
    const std::pair<const std::function<void()> *, bool> cases[] = {
        {&nothing, false}, {&stop, false}, {&never_stop, true}, {&unreadable, true}};
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        const auto &[before, kept] = cases[i];
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 0), ZEL_SUCCESS);
        ASSERT_NE(model().reg(control) & PN40R_RX_ENABLE, 0u);
        (*before)();
        const STATUS_CODE status = ZelFreeReceiveResources(handle_);
        model().SetQueueStopDelay(0);
        model().injected_faults().Clear();
        EXPECT_EQ(status == ZEL_SUCCESS, !kept) << status;
        EXPECT_EQ(Rx(0).ring != nullptr, kept) << "the hardware may still write to a running queue's ring";
        EXPECT_EQ(Rx(0).buffers != nullptr, kept);
        if (!kept) {
            EXPECT_EQ(model().reg(control) & PN40R_RX_ENABLE, 0u) << "stopped before the ring went";
            continue;
        }
        ASSERT_EQ(ZelDisableRxQueue(handle_, 0), ZEL_SUCCESS);
        EXPECT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS) << "freed once stopped";
        EXPECT_EQ(Rx(0).ring, nullptr);
    }
}

TEST_F(Pn40rQueues, DescriptorTypesAndResourceMethods)
{
    EXPECT_EQ(ZelSetRxDescriptorType(handle_, 0), ZEL_INVALID_PARAMETER);
    // A queue whose type is not 1 is set up again.
    Rx(0).descriptor_type = 0;
    model().SetReg(PN40R_RX_REG(0, 9), 0);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Rx(0).descriptor_type, 1u);
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 9)), 0x813Cu);
    EXPECT_EQ(ZelGetRxDescriptorType(handle_), 1u);

    // A ring the device did not take again is not a ring laid for the new
    // type: the failed register write is the answer.
    Rx(0).descriptor_type = 0;
    auto &faults = model().injected_faults();
    const u32 base = PN40R_RX_REG(0, 0) * 4;
    faults.FailRegisters(0, base, base + 3, zkt::sim::Faults::Access::Write);
    EXPECT_NE(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, base), 0u) << "the fault was not reached";

    struct Case {
        u32 method;
        u8 transmit;
        STATUS_CODE expected;
    } cases[] = {{0, 1, ZEL_SUCCESS}, {1, 0, ZEL_SUCCESS}, {2, 1, ZEL_SUCCESS},
                 {4, 1, ZEL_SUCCESS}, {4, 0, ZEL_INVALID_PARAMETER}, {3, 1, ZEL_INVALID_PARAMETER}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const u32 before = ZelGetCurrentResourceMethod(handle_, c.transmit);
        EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, c.method, c.transmit), c.expected);
        EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, c.transmit), c.expected == ZEL_SUCCESS ? c.method : before);
    }
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 1), 7u);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 0), 3u);
}

TEST_F(Pn40rQueues, TheSharedCodesMacAddressOrAStandIn)
{
    struct Case {
        const char *setting;
        u8 expected[6];
    } cases[] = {
        {"02:5a:1e:64:00:07", {0x02, 0x5A, 0x1E, 0x64, 0x00, 0x07}},
        {"01:00:5e:00:00:01", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"00:00:00:00:00:00", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        ASSERT_TRUE(model().Configure("mac-address", c.setting, &error)) << error;
        u8 mac[6] = {};
        ASSERT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
        EXPECT_EQ(memcmp(mac, c.expected, 6), 0);
        EXPECT_EQ(memcmp(Family(kPf).hw.current_mac, c.expected, 6), 0);
    }
}

TEST_F(Pn40rQueues, TheNvmMacAddressOfAPep)
{
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_SUCCESS);
    auto &store = model().flash().store();
    const u32 base = 0x1000;
    store.Poke(13, 0x00);
    store.Poke(14, 0x10);
    store.Poke(15, 0x00);
    // PEP 2: the high part at base + 24, the low part at base + 28.
    const u8 words[8] = {0x00, 0xA3, 0xA4, 0xA5, 0xA0, 0xA1, 0xA2, 0x00};
    for (u32 i = 0; i < 8; i++)
        store.Poke(base + 24 + i, words[i]);
    struct Case {
        u8 pep;
        u32 pointer;
        STATUS_CODE expected;
    } cases[] = {{2, base, ZEL_SUCCESS}, {PN40R_NO_PEP, base, ZEL_FLASH_READ_FAILED}, {2, 0, PN40R_FLASH_REGION_EMPTY}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pep);
        Family(kPf).pep_number = c.pep;
        store.Poke(14, (u8)(c.pointer >> 8));
        u8 mac[6] = {};
        EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), c.expected);
        if (c.expected == ZEL_SUCCESS) {
            const u8 expected[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
            EXPECT_EQ(memcmp(mac, expected, 6), 0);
        }
    }
    // A flash that cannot be read (another owner keeps its lock).
    Family(kPf).pep_number = 2;
    store.Poke(14, 0x10);
    model().flash().SetLockHeld(true);
    u8 mac[6] = {};
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_FLASH_READ_FAILED);
    model().flash().SetLockHeld(false);
}

} // namespace

namespace {

using namespace zkt::test;

TEST_F(Pn40rQueues, AllocationFailuresLeaveTheQueueUnallocated)
{
    // Device memory for the ring and three receive buffers only.
    zkt::sim::PhysicalMemory &memory = sim_->memory;
    const u64 budget = 512ull << 20;
    memory.SetBudget(memory.used() + 4096 + 3 * 16384);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
    memory.SetBudget(budget);
    EXPECT_EQ(Rx(5).ring, nullptr);
    EXPECT_EQ(Rx(5).buffers, nullptr);
    EXPECT_EQ(Rx(5).buffer_count, 0u);
    EXPECT_EQ(Rx(5).shadow, nullptr);
    // The buffer-index array of a 1,000-descriptor transmit ring.
    ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, 5), ZEL_SUCCESS);
    {
        zkt::sim::HeapShortage shortage(1000 * sizeof(u32));
        EXPECT_EQ(_ZelPn40rAllocateTransmitResourcesPerQueue(handle_, 1000, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(Tx(5).ring, nullptr);
    EXPECT_EQ(Tx(5).shadow, nullptr);
    EXPECT_EQ(Tx(5).head_write_back, nullptr);
    // The receive buffers' address arrays.
    {
        zkt::sim::HeapShortage shortage(PN40R_DEFAULT_RX_DESCRIPTORS * sizeof(u64));
        EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(Rx(5).ring, nullptr);
    EXPECT_EQ(Rx(5).buffers, nullptr);
    EXPECT_EQ(Rx(5).shadow, nullptr);
    // Afterwards the queue comes up as any other.
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(Tx(5).count, 32u);
}

} // namespace

namespace {

using namespace zkt::test;

class Pn40rQueueRelease : public Pn40rHostTest {};

// An adapter opened without transmit/receive has no queues to free: both
// frees answer that the resource is unavailable.
TEST_F(Pn40rQueueRelease, FreeingQueuesThatWereNeverMadeAnswersUnavailable)
{
    ADAPTER_HANDLE handle = Open(kPf);
    EXPECT_EQ(ZelFreeTransmitResources(handle), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(ZelFreeReceiveResources(handle), ZEL_RESOURCE_UNAVAILABLE);
}

TEST_F(Pn40rQueueRelease, ReleaseGivesBackEveryRingAndBuffer)
{
    const size_t blocks = sim_->memory.BlockCount();
    open_flags_ = ZEL_INIT_TXRX;
    ADAPTER_HANDLE handle = Open(kPf);
    ASSERT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle, 9), ZEL_SUCCESS);
    std::vector<u8> frame = PatternFrame(64, 4);
    ASSERT_EQ(ZelTransmitData(handle, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
    // 128 rings with their head words, two receive rings of 128 buffers,
    // the pool's 128 buffers.
    EXPECT_GE(sim_->memory.BlockCount(), blocks + 2 * 128 + 2 * 129 + 128);
    handles_.erase(kPf);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(sim_->memory.BlockCount(), blocks);
}

} // namespace

namespace {

using namespace zkt::test;

TEST_F(Pn40rQueues, AllocatingEveryQueueStopsAtTheFirstFailure)
{
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().TxBufferPool.Count, 0u);
    EXPECT_EQ(Tx(0).ring, nullptr);
    {
        // The fourth queue's buffer-index array cannot be had.
        zkt::sim::HeapShortage shortage(1000 * sizeof(u32), 3);
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, 1000, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    }
    EXPECT_EQ(adapter().TxBufferPool.Count, 1000u) << "the amount sizes the pool too";
    for (u32 q = 0; q < 3; q++)
        EXPECT_EQ(Tx(q).count, 1000u) << q;
    EXPECT_EQ(Tx(3).ring, nullptr);
    EXPECT_EQ(Tx(4).ring, nullptr) << "no queue after the failing one";
}

} // namespace
