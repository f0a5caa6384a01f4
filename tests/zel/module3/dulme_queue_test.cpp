// The 10-gigabit data path end to end against the model's DMA engine:
// frames through MAC loopback on each MAC kind counted in the statistics,
// the statistics readers' rules, the LED blink and the part number text.
#include <string.h>

#include <algorithm>
#include <vector>

#include "dulme_queue_support.h"
#include "zel_phy_calls.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace dulme_queue {

TEST_F(DulmeQueueTest, FramesComeBackThroughMacLoopbackOnEachMac)
{
    for (u8 device : {u8{0}, u8{1}, u8{3}}) {
        SCOPED_TRACE(device);
        OpenWithTraffic(device);
        MacLoopback();
        ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
        constexpr u32 kFrames = 40;
        for (u32 i = 0; i < kFrames; i++)
            ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(60 + 37 * i, (u8)(i + 3)))) << "frame " << i;
        const std::vector<u64> block = Statistics();
        // Good packets received and transmitted, total received and transmitted.
        for (u32 counter : {58u, 61u, 80u, 81u})
            EXPECT_EQ(block[counter], kFrames) << "counter " << counter;
        EXPECT_EQ(block[91], kFrames) << "queue 0 received";
        EXPECT_EQ(block[107], kFrames) << "queue 0 transmitted";
        EXPECT_EQ(Statistics(), block) << "a read without traffic adds nothing";
        Release();
    }
}

// A tail write that never reached the controller sends nothing: answered as
// success the caller would count a frame that never left. The write's
// failure is the answer, next to use stays, and the next frame goes.
TEST_F(DulmeQueueTest, ATailThatWasNotWrittenSendsNothingAndSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    OpenWithTraffic(0);
    MacLoopback();
    const TX_QUEUE_CONTROL before = Tx(0);
    const u32 tail = Reg(0, before.TailRegister);
    std::vector<u8> frame = PatternFrame(64, 9);
    Model(0).injected_faults().FailRegisters(0, before.TailRegister, before.TailRegister + 3, Access::Write, 1);
    EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 64, nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(Tx(0).NextToUse, before.NextToUse);
    EXPECT_EQ(Reg(0, before.TailRegister), tail);
    EXPECT_TRUE(FrameComesBack(handle_, frame));
}

// A start whose ring memory was refused leaves the adapter stopped: the next
// start takes the rings again and the adapter carries frames, where it
// answered success at once for an adapter without rings.
TEST_F(DulmeQueueTest, AStartWithoutItsRingsIsTakenUpByTheNextStart)
{
    ASSERT_EQ(Open(0, kTxRx), ZEL_SUCCESS);
    Model(0).injected_faults().RefuseAllocations(1);
    EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
    Model(0).injected_faults().RefuseAllocations(zkt::sim::Faults::kEvery);
    EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS) << "the second start takes the rings again";
    Model(0).injected_faults().Clear();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_NE(Tx(0).Ring, nullptr);
    EXPECT_NE(Rx(0).Ring, nullptr);
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
}

// The receive unit is switched in the receive control as read: one that
// could not be read is not written from nothing (its filter and mode bits
// would be cleared), and the failure is the answer.
TEST_F(DulmeQueueTest, TheReceiveUnitLeavesAControlItCouldNotRead)
{
    constexpr u32 kReceiveControl = 0x3000;
    OpenWithTraffic(0);
    for (u8 on : {1, 0}) {
        SCOPED_TRACE((int)on);
        Model(0).registers().Poke(kReceiveControl, 0x302u | (on ? 0u : 1u));
        const u32 kept = Model(0).registers().Peek(kReceiveControl);
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(0).injected_faults(), handle_, kReceiveControl);
        EXPECT_EQ(ZelSetReceiveUnit(handle_, on), failed);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kReceiveControl), 0u);
        EXPECT_EQ(Model(0).registers().Peek(kReceiveControl), kept);
    }
}

// Counted by head and tail, a ring whose head or tail register could not be
// read counts nothing: counted from 0 the transmit side would hand back the
// buffers of slots the hardware may still read, the receive side would show
// descriptors ready that were never written. The failure is the answer.
TEST_F(DulmeQueueTest, ARingRegisterItCouldNotReadCountsNothing)
{
    for (bool transmit : {true, false}) {
        for (bool head : {true, false}) {
            SCOPED_TRACE(testing::Message() << (transmit ? "transmit " : "receive ") << (head ? "head" : "tail"));
            OpenWithTraffic(0);
            adapter().TxResourceMethod = ZEL_RESOURCE_METHOD_HEAD_TAIL;
            adapter().RxResourceMethod = ZEL_RESOURCE_METHOD_HEAD_TAIL;
            const u32 reg = transmit ? (head ? Tx(0).HeadRegister : Tx(0).TailRegister)
                                     : (head ? Rx(0).HeadRegister : Rx(0).TailRegister);
            const u32 before = transmit ? Tx(0).FreeCount : Rx(0).ReadyCount;
            const STATUS_CODE failed = ArmFailedRegisterRead(Model(0).injected_faults(), handle_, reg);
            u32 count = 0xDEAD;
            EXPECT_EQ(transmit ? _ZelDulmeGetTransmitDescriptorCountOnQueue(handle_, 0, &count)
                               : _ZelDulmeGetReceiveResourceCountOnQueue(handle_, 0, &count),
                      failed);
            EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, reg), 0u);
            EXPECT_EQ(count, 0xDEADu);
            EXPECT_EQ(transmit ? Tx(0).FreeCount : Rx(0).ReadyCount, before);
            Release();
        }
    }
}

// Confirmed by head write-back, a transmit is done when the word the
// hardware writes equals the tail register. A tail that could not be read
// was once taken as 0 and so matched a head still at 0: the transmit was
// confirmed and its buffer handed back while the hardware had not sent it.
// It now matches nothing and the poll times out.
TEST_F(DulmeQueueTest, AnUnreadTailConfirmsNoTransmit)
{
    OpenWithTraffic(0);
    adapter().TxResourceMethod = ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK;
    ASSERT_NE(Tx(0).HeadWriteBack, nullptr);
    const u32 zero = 0;
    ZelUtoKMemcpy(Tx(0).HeadWriteBack, &zero, 4);
    Poke(0, Tx(0).TailRegister, 5); // five descriptors the hardware has not taken
    Model(0).injected_faults().FailRegisters(0, Tx(0).TailRegister, Tx(0).TailRegister + 3,
                                             zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(_ZelDulmeConfirmTransmit(handle_, 0, 3), DULME_TRANSMIT_TIMED_OUT);
    Model(0).injected_faults().Clear();
    Release();
}

// A ring register the start could not reach leaves its queue pointing where
// it did before: answered as success, frames would go to or come from memory
// that is not the ring. The failed access is the start's answer, and the
// next start lays the rings.
TEST_F(DulmeQueueTest, ARingRegisterTheStartCannotReachFailsTheStart)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u8 kWq70 = 1;
    const struct {
        const char *name;
        u32 offset;
        Access access;
    } cases[] = {
        {"transmit ring base", 0x6000, Access::Write},
        {"transmit ring length", 0x6008, Access::Write},
        {"transmit tail", 0x6018, Access::Write},
        {"receive queue control read", 0x1028, Access::Read},
        {"receive ring base", 0x1000, Access::Write},
        {"receive tail", 0x1018, Access::Write},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(Open(kWq70, kTxRx), ZEL_SUCCESS) << c.name;
        Model(kWq70).injected_faults().FailRegisters(0, c.offset, c.offset + 3, c.access, 1);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(Model(kWq70).injected_faults().RegisterFaultsLeft(0, c.offset), 0u) << c.name;
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(Reg(kWq70, 0x6000), (u32)Tx(0).RingPhysicalAddress) << c.name;
        EXPECT_EQ(Reg(kWq70, 0x1000), (u32)Rx(0).RingPhysicalAddress) << c.name;
        EXPECT_EQ(Reg(kWq70, 0x1018), Rx(0).DescriptorCount - 1) << c.name;
        Release();
    }
}

// The packet totals an update could not read were answered as updated: the
// failed read is the answer and adds nothing, and the next update adds the
// count the register kept.
TEST_F(DulmeQueueTest, APacketTotalThatCannotBeReadIsNoUpdate)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u8 kWq70 = 1;
    const struct {
        const char *name;
        u32 offset, counter;
    } cases[] = {{"transmitted", 0x40D4, 81}, {"received", 0x40D0, 80}};
    for (const auto &c : cases) {
        OpenWithTraffic(kWq70);
        MacLoopback();
        ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS) << c.name;
        ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(64, 5))) << c.name;
        Model(kWq70).injected_faults().FailRegisters(0, c.offset, c.offset + 3, Access::Read, 1);
        EXPECT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(Statistics()[c.counter], 1u) << c.name;
        Release();
    }
}

// Queue memory the host refuses fails the allocation with 0xC86A2013 and
// frees the whole queue, so no half-built ring is left for a transmit or a
// receive to use, and the next allocation builds the queue afresh.
TEST_F(DulmeQueueTest, RefusedQueueMemoryLeavesNoHalfBuiltQueue)
{
    ASSERT_EQ(Open(0, kTxRx), ZEL_SUCCESS);
    constexpr u32 kPool = 16; // the transmit-buffer pool comes first, one block a buffer
    struct Case {
        const char *name;
        bool transmit;
        u32 spared;
    } cases[] = {
        {"receive ring", false, 0},
        {"a receive buffer", false, 5},
        {"transmit ring", true, kPool},
        {"transmit head write-back", true, kPool + 1},
    };
    for (const Case &c : cases) {
        auto allocate = [&] {
            return c.transmit ? ZelAllocateTransmitResources(handle_, 16, 0)
                              : ZelAllocateReceiveResources(handle_, 16, 0);
        };
        Model(0).injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(allocate(), ZEL_RESOURCE_ALLOCATION_FAILED) << c.name;
        Model(0).injected_faults().Clear();
        if (c.transmit) {
            const TX_QUEUE_CONTROL tx = Tx(0);
            EXPECT_EQ(tx.Ring, nullptr) << c.name;
            EXPECT_EQ(tx.HeadWriteBack, nullptr) << c.name;
            EXPECT_EQ(tx.BufferIndexes, nullptr) << c.name;
        } else {
            const RX_QUEUE_CONTROL rx = Rx(0);
            EXPECT_EQ(rx.Ring, nullptr) << c.name;
            EXPECT_EQ(rx.Buffers, nullptr) << c.name;
            EXPECT_EQ(rx.BufferCount, 0u) << c.name;
        }
        ASSERT_EQ(allocate(), ZEL_SUCCESS) << c.name;
        EXPECT_NE(c.transmit ? Tx(0).Ring : Rx(0).Ring, nullptr) << c.name;
        EXPECT_EQ(c.transmit ? ZelFreeTransmitResources(handle_) : ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    }
}

TEST_F(DulmeQueueTest, StatisticsRefuseAShortBufferAndCopyNothing)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    std::vector<u8> buffer(1600, 0xA5);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, buffer.data(), 1599), 0xC86A0002u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), 1600);
}

// ZV58: counter 4 is the sum of the eight missed counters, taken from the
// good-packets total only while that total is at least the sum; counter 60
// loses the broadcast count the same way.
TEST_F(DulmeQueueTest, Zv58SubtractsMissedPacketsFromGoodPackets)
{
    ASSERT_EQ(Open(2), ZEL_SUCCESS);
    auto &r = Model(2).registers();
    const struct Round {
        u32 missed0, missed7, good, broadcast, multicast;
        u64 counter4, counter58, counter60;
    } rounds[] = {
        {3, 2, 10, 1, 4, 5, 5, 3}, // 10 - 5 and 4 - 1
        {4, 4, 2, 9, 6, 13, 7, 0}, // 5 + 2 is below the sum 8: kept; 3 + 6 is not below 9: taken
    };
    for (const Round &round : rounds) {
        r.Poke(0x3FA0, round.missed0);
        r.Poke(0x3FBC, round.missed7);
        r.Poke(0x4074, round.good);
        r.Poke(0x4078, round.broadcast);
        r.Poke(0x407C, round.multicast);
        const std::vector<u64> block = Statistics();
        EXPECT_EQ(block[4], round.counter4);
        EXPECT_EQ(block[58], round.counter58);
        EXPECT_EQ(block[60], round.counter60);
    }
}

TEST_F(DulmeQueueTest, BlinkOnWq70TogglesLed2InVirtualTimeAndRestores)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    Model(1).registers().Poke(0x200, 0x00000504);
    const u64 start = Now();
    const size_t mark = Model(1).led_writes().size();
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 1, 250), ZEL_SUCCESS);
    auto writes = Model(1).led_writes();
    writes.erase(writes.begin(), writes.begin() + (long)mark);
    ASSERT_GE(writes.size(), 6u);
    EXPECT_EQ(writes.front().second, 0x0000054Eu) << "blink mode in LED 0's field";
    // Four toggles 250 ms apart, on first, then off, then the saved value.
    for (size_t i = 1; i <= 4; i++) {
        EXPECT_EQ((writes[i].second >> 16) & 0xFF, i % 2 ? 0x0Eu : 0x0Fu) << "toggle " << i;
        if (i > 1) {
            // 250 ms of waiting, plus the register accesses' own virtual time.
            const u64 gap = writes[i].first - writes[i - 1].first;
            EXPECT_GE(gap, 250000000ull) << "toggle " << i;
            EXPECT_LT(gap, 251000000ull) << "toggle " << i;
        }
    }
    EXPECT_EQ(writes.back().second, 0x00000504u) << "restored";
    EXPECT_GE(Now() - start, 1000000000ull);

    // No time: only off and the restore.
    const size_t again = Model(1).led_writes().size();
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 0, 250), ZEL_SUCCESS);
    writes = Model(1).led_writes();
    ASSERT_EQ(writes.size() - again, 3u) << "mode, off, restore";
    EXPECT_EQ((writes[again + 1].second >> 16) & 0xFF, 0x0Fu);
    EXPECT_EQ(writes.back().second, 0x00000504u);
}

// The blink changes and restores the LED control over its value as read. A
// control that could not be read is neither changed nor restored: written
// from nothing and restored to nothing, the other LEDs' modes would be lost.
TEST_F(DulmeQueueTest, BlinkLeavesAnLedControlItCouldNotReadAlone)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    Model(1).registers().Poke(0x200, 0x00000504);
    const STATUS_CODE failed = ArmFailedRegisterRead(Model(1).injected_faults(), handle_, 0x200);
    ASSERT_NE(failed, ZEL_SUCCESS);
    const size_t mark = Model(1).led_writes().size();
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 0, 250), ZEL_SUCCESS) << "the answer is the last toggle's";
    EXPECT_EQ(Model(1).injected_faults().RegisterFaultsLeft(0, 0x200), 0u);
    auto writes = Model(1).led_writes();
    writes.erase(writes.begin(), writes.begin() + (long)mark);
    ASSERT_EQ(writes.size(), 1u) << "the switch-off only";
    EXPECT_EQ(writes[0].second & 0xFFFFu, 0x0504u);
    EXPECT_EQ(Model(1).registers().Peek(0x200) & 0xFFFFu, 0x0504u);
}

TEST_F(DulmeQueueTest, PartNumberTextTooSmallTellsTheSizeNeeded)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    char text[32] = {};
    u32 length = 10;
    EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), 0xC86A0002u);
    EXPECT_EQ(length, 11u);
    length = sizeof(text);
    EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
    EXPECT_EQ(strlen(text), 10u);
}

// A part-number word the EEPROM does not give: both readers answer that the
// EEPROM could not be read.
TEST_F(DulmeQueueTest, AnUnreadablePartNumberIsAnEepromReadFailure)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    // The first EEPROM access sets the parameters that send reads to the read
    // register, whose failures the model makes.
    u32 number = 0;
    ASSERT_EQ(ZelReadPartNumber(handle_, &number), ZEL_SUCCESS);
    for (u32 word : {0x15u, 0x16u}) {
        Model(0).nvm().SetFailingRead(word, true);
        EXPECT_EQ(ZelReadPartNumber(handle_, &number), 0xC86A2029u) << word;
        char text[32] = {};
        u32 length = sizeof(text);
        EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), 0xC86A2029u) << word;
        Model(0).nvm().SetFailingRead(word, false);
    }
}

} // namespace dulme_queue
} // namespace zkt::test
namespace zkt::test {
namespace dulme_queue {

// A WQ72EM_x port with the external Nerida PHY (device ID 0x2A63).
class DulmeNeridaBlinkTest : public DulmeHostTest {
protected:
    static constexpr u8 kDevice = 10;
    void SetUp() override
    {
        StartHostFromText(DulmeTestTopology() +
                          "\nfunction 0002:00:0a.0\n  ids 0x1e5a 0x2a63 0x1e5a 0x0001\n  class 0x020000\n"
                          "  revision 0x01\n" + kBars256K +
                          "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  model dulme\n  setting phy aq\n");
    }
};

// The PHY's LED register is switched off for the blink and given back after.
TEST_F(DulmeNeridaBlinkTest, BlinkSavesAndRestoresThePhyLedRegister)
{
    ASSERT_EQ(Open(kDevice), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 30, 0xC430, 0x5A5A), ZEL_SUCCESS);
    const u32 led_control = Model(kDevice).registers().Peek(0x200);
    for (u32 seconds : {0u, 1u}) {
        SCOPED_TRACE(seconds);
        ASSERT_EQ(ZelBlinkAdapterLed(handle_, seconds, 250), ZEL_SUCCESS);
        EXPECT_EQ(Model(kDevice).phy().Peek(30, 0xC430), 0x5A5A);
        EXPECT_EQ(Model(kDevice).registers().Peek(0x200), led_control);
    }
}

// A PHY LED register that could not be read is not switched off, nor
// "restored" to 0 after the blink.
TEST_F(DulmeNeridaBlinkTest, AnUnreadPhyLedRegisterIsLeftAlone)
{
    ASSERT_EQ(Open(kDevice), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 30, 0xC430, 0x5A5A), ZEL_SUCCESS);
    constexpr u32 kMsrwd = 0x4260;
    Model(kDevice).injected_faults().FailRegisters(0, kMsrwd, kMsrwd + 3, zkt::sim::Faults::Access::Read);
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 0, 250), ZEL_SUCCESS);
    EXPECT_EQ(Model(kDevice).injected_faults().RegisterFaultsLeft(0, kMsrwd), 0u);
    EXPECT_EQ(Model(kDevice).phy().Peek(30, 0xC430), 0x5A5A);
}

} // namespace dulme_queue
} // namespace zkt::test
