// The gigabit loopback set-ups, the link mode switch, the flash write switch
// and erase and the older families' transmit tuning over
// control registers the module cannot read, and the queue, receive-side
// scaling, 5-tuple filter, security offload and time sync bit changes and
// the target-time update over registers it cannot read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_flash.h"
#include "zel/adapters/module0/kzq6x_loopback.h"
#include "zel/adapters/module0/kzq6x_offload.h"
#include "zel/adapters/module0/kzq6x_queue.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeLoopbackFailedRead = GbeAdapterTest;
using GbeLinkModeFailedRead = GbeAdapterTest;

// Runs the open port's routines as another family's (by its MAC type code);
// the port's own code is put back at the end.
class GbeOtherFamilyTest : public GbeAdapterTest {
protected:
    void UseCode(u32 code)
    {
        if (!own_)
            own_ = adapter().MacType;
        adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, code);
    }
    void TearDown() override
    {
        if (own_)
            adapter().MacType = own_;
        GbeAdapterTest::TearDown();
    }

private:
    u32 own_ = 0;
};
using GbeTuningFailedRead = GbeOtherFamilyTest;
using GbeFlashFailedRead = GbeOtherFamilyTest;
using GbeFeatureFailedRead = GbeAdapterTest;
using GbeLedFailedRead = GbeOtherFamilyTest;

constexpr u32 kDeviceControl = 0x0000;

// The loopback set-ups change the speed, force and link bits of device
// control over the value read. When that read fails, device control keeps
// its other bits (its link and reset settings) instead of being written as
// the loopback bits over 0. (The transceiver set-up's link test then sets
// the loss-of-signal inversion over the value it reads.)
TEST_F(GbeLoopbackFailedRead, ASetUpLeavesDeviceControlItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        std::function<u8(ADAPTER_STRUCTURE *)> call;
        u32 later; // bits a later step, with device control read, sets
    };
    const Case cases[] = {
        {"transceiver loopback", [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetSerdesLoopback(a); }, 0x80},
        {"ZGQ PHY loopback at 100", [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetZgqPhyLoopback(a, 100); }, 0},
        {"ZFQ PHY loopback at 10", [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetZfqPhyLoopback(a, 10); }, 0},
    };
    constexpr u32 kBefore = 0x00440808u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(kDeviceControl, kBefore);
        model().injected_faults().FailRegisters(0, kDeviceControl, kDeviceControl + 3, zkt::sim::Faults::Access::Read, 1);
        (void)c.call(&adapter());
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(kDeviceControl), kBefore | c.later);
    }
}

// The tuning sets a few bits of the transmit queue, arbitration and device
// control registers over the values read. A register that cannot be read
// keeps all its bits rather than being written as the tuning bits over 0,
// which would switch off the queue or drop the link settings.
TEST_F(GbeTuningFailedRead, TuningLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 code;
        u32 reg;
    };
    const Case cases[] = {
        {"code 20: second arbitration", 20, 0x3940},
        {"code 30: extended device control", 30, TAVO_CTRL_EXT},
        {"code 30: device control", 30, TAVO_CTRL},
        {"code 40: second queue control", 40, 0x3928},
        {"code 50: queue control", 50, 0x3828},
        {"code 50: arbitration", 50, 0x3840},
        {"code 50: extended device control", 50, TAVO_CTRL_EXT},
    };
    // Every bit the tuning switches is the opposite of what a write over 0
    // would leave, next to bits it does not touch.
    constexpr u32 kBefore = 0x20810808u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseCode(c.code);
        regs().Poke(c.reg, kBefore);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1);
        _ZelKzq6xInitializeChickenBits(handle_);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), kBefore);
    }
}

// Setting the link mode writes extended device control (and on the newer
// families device control, the copper/fibre switch and PCS control) over
// the values read, and chooses bits by the EEPROM presence bit. A register
// that cannot be read ends the call with the read's failure and leaves
// extended device control as it was, for every mode.
TEST_F(GbeLinkModeFailedRead, ARegisterThatCannotBeReadEndsTheSwitch)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const u32 read_first[] = {TAVO_CTRL_EXT, 0x0034, TAVO_PCS_LCTL, TAVO_CTRL, TAVO_EECD};
    constexpr u32 kBefore = 0x00C00408u;
    for (LINK_MODE mode : {2u, 3u, 4u, 9u}) {
        for (u32 reg : read_first) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", register 0x" << std::hex << reg);
            regs().Poke(TAVO_CTRL_EXT, kBefore);
            const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, reg);
            ASSERT_NE(failed, ZEL_SUCCESS);
            EXPECT_EQ(_ZelKzq6xSetLinkMode(handle_, mode), failed);
            model().injected_faults().Clear();
            EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), kBefore);
        }
    }
}

// The flash write switch changes the write bits of EECD over the value
// read, and the erases clear them for the erase and put EECD back after.
// An EECD that cannot be read is left as it is: the switch still answers
// success, and an erase, the protected flash trial and its shadow RAM
// commit start nothing and answer the failed read.
TEST_F(GbeFlashFailedRead, AnEecdThatCannotBeReadIsLeftAlone)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 code;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
        bool answers_failure;
    };
    const Case cases[] = {
        {"flash writes on", 61, _ZelKzq6xEnableFlashWrites, false},
        {"flash writes off", 61, _ZelKzq6xDisableFlashWrites, false},
        {"erase through the access register", 61, _ZelKzq6xRegisterSetEraseFlashImage, true},
        {"erase on code 30", 30, _ZelKzq6xBramilEraseFlashImage, true},
        {"flash trial on code 30", 30,
         [](ADAPTER_HANDLE h) {
             u32 size = 0;
             u16 id = 0;
             return _ZelKzq6xGetBramilFlashIdAndSize(h, &size, &id);
         },
         true},
        {"shadow RAM commit on code 30", 30,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xFillAndCommitShadowRam(h, 0x60, 0x20, 4096, 0); }, true},
    };
    constexpr u32 kBefore = 0x02000128u; // writes enabled, flash unprotected
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseCode(c.code);
        regs().Poke(KZQ6X_EECD, kBefore);
        regs().Poke(KZQ6X_FLA, 0);
        const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, KZQ6X_EECD);
        ASSERT_NE(failed, ZEL_SUCCESS);
        EXPECT_EQ(c.call(handle_), c.answers_failure ? failed : ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(KZQ6X_EECD), kBefore);
        EXPECT_EQ(regs().Peek(KZQ6X_FLA), 0u) << "no erase started";
    }
}

// The queue, receive-side scaling, 5-tuple filter, security offload and time
// sync set-ups change a few bits of their registers over the values read. A
// register that cannot be read keeps its other bits instead of being written
// as the new bits over 0; a routine whose answer is not fixed at success
// answers the failed read. The system time is not written without the timer
// control read, which stops the timer for the write and restarts it as it
// was, and the clock rate adjustments do not move an increment they cannot
// read from 0 (which would all but stop the clock).
TEST_F(GbeFeatureFailedRead, ABitChangeLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const auto tuple_filter = [](ADAPTER_HANDLE h) {
        ADAPTER_STRUCTURE *a = _ZelHandleToStructurePtr(h);
        ZEL_TUPLE_FILTER filter{};
        filter.DestinationPort = 80;
        filter.Queue = 1;
        const ZEL_TUPLE_PARAMETERS own = a->Offload.Tuple;
        const u32 own_capacity = a->Offload.TupleCapacity;
        a->Offload.Tuple = {};
        a->Offload.Tuple.Filters = &filter;
        a->Offload.TupleCapacity = 1;
        // The port's own table has no tuple filters: one for the call.
        ZEL_SLOT_FUNCTION &count = a->Functions.Slot[ZEL_SLOT_GetFilterCount];
        const ZEL_SLOT_FUNCTION own_count = count;
        u32 (*one)(ADAPTER_HANDLE, u32) = [](ADAPTER_HANDLE, u32) { return 1u; };
        count = reinterpret_cast<ZEL_SLOT_FUNCTION>(one);
        const STATUS_CODE status = _ZelKzq6xSetupTupleFilters(h, 1);
        count = own_count;
        a->Offload.Tuple = own;
        a->Offload.TupleCapacity = own_capacity;
        return status;
    };
    struct Case {
        const char *what;
        u32 reg;
        std::function<STATUS_CODE(ADAPTER_HANDLE)> call;
        bool answers; // the routine answers the failed read
    };
    const Case cases[] = {
        {"receive queue 0 disable", 0x2828, [](ADAPTER_HANDLE h) { return _ZelKzq6xDisableRxQueue(h, 0); }, true},
        {"transmit queue 0 select", 0x3828, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetCurrentTxQueue(h, 0); }, true},
        {"descriptor cache read", 0x25FC,
         [](ADAPTER_HANDLE h) {
             u32 value = 0;
             return _ZelKzq6xReadDescriptorCache32(h, 0, &value);
         },
         true},
        {"target time clock set-up", 0xB640,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xTimesyncSetupTargetTimeClock(h, 1); }, true},
        {"system time set", 0xB640, [](ADAPTER_HANDLE h) { return _ZelKzq6xTimesyncSetSystemTime(h, 0x1234ull); },
         false},
        {"receive-side scaling off", 0x5000, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupRss(h, 0); }, false},
        {"tuple filter disabled: port filter", 0x5A80,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xDisableTupleFilter(h, 0); }, false},
        {"tuple filter programmed: queue filter", 0x59E0, tuple_filter, false},
        {"tuple filter programmed: port filter", 0x5A80, tuple_filter, false},
        {"clock rate adjustment", 0xB608,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xTimesyncAdjustForClockRateError(h, 1000, 10); }, false},
        {"clock rate adjustment, newer family", 0xB608,
         [](ADAPTER_HANDLE h) { return _ZelKZV20TimesyncAdjustForClockRateError(h, 1000, 10); }, true},
        {"security offload enable bits", 0xB430,
         [](ADAPTER_HANDLE h) {
             _ZelKzq6xIpSecSetEnableBit(h, 1, 1);
             return ZEL_SUCCESS;
         },
         false},
    };
    constexpr u32 kBefore = 0x02002000u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, kBefore);
        const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        const STATUS_CODE status = c.call(handle_);
        model().injected_faults().Clear();
        if (c.answers) {
            EXPECT_EQ(status, failed);
        }
        EXPECT_EQ(regs().Peek(c.reg), kBefore);
    }
}

// The target-time update lays the next multiple of the target period after
// the system time, unless the enabled target is already within a period of
// it or the pin level does not fit that multiple. Each of those comes from a
// register; one that cannot be read lays no target: target time and
// auxiliary control keep their values. In each case the value an unread
// register would give as 0 calls for a new target, the real one does not.
TEST_F(GbeFeatureFailedRead, ATargetUpdateLaysNoTargetOnARegisterItCannotRead)
{
    SetDeviceId(0x12F1); // a family with time sync: the update takes the time through its slot
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    constexpr u32 kAux = 0xB640, kTargetLow = 0xB644, kTargetHigh = 0xB648;
    constexpr u32 kTimeLow = 0xB600;
    constexpr u32 kPinHigh = 1u << 18;
    constexpr u32 kHeld = 1u << 31; // the timer stands at the time set
    TIMESYNC_PARAMETERS &timesync = adapter().TimeSync;
    timesync.SystemTimerResolution = {1, 0};
    timesync.TargetClockPeriod = {1000, 0}; // ticks
    const struct {
        const char *what;
        u32 failing;
        u32 aux;                   // bit 0: a target is enabled (bit 31 holds the timer)
        u32 target_low, target_high;
        u32 now_low, now_high;     // system time
        u32 control;               // device control
    } cases[] = {
        // An enabled target 900 ticks ahead.
        {"auxiliary control", kAux, kHeld | 1, 1500, 0, 600, 0, kPinHigh},
        {"target time, low half", kTargetLow, kHeld | 1, 1500, 0, 600, 0, kPinHigh},
        {"target time, high half", kTargetHigh, kHeld | 1, 1500, 1, 600, 1, 0},
        {"system time", kTimeLow, kHeld | 1, 1500, 0, 600, 0, kPinHigh},
        // No target; the second multiple, whose pin level is low, is next.
        {"device control", kDeviceControl, kHeld, 0, 0, 1000, 0, kPinHigh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(kAux, c.aux);
        regs().Poke(kTargetLow, c.target_low);
        regs().Poke(kTargetHigh, c.target_high);
        const u64 now = (u64)c.now_high << 32 | c.now_low;
        ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, now), ZEL_SUCCESS);
        u64 read_back = 0;
        ASSERT_EQ(_ZelKzq6xTimesyncGetSystemTime(handle_, &read_back), ZEL_SUCCESS);
        ASSERT_EQ(read_back, now);
        regs().Poke(kDeviceControl, c.control);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, c.failing), ZEL_SUCCESS);
        EXPECT_EQ(_ZelKzq6xUpdateTargetTimeClock(handle_), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(kTargetLow), c.target_low);
        EXPECT_EQ(regs().Peek(kTargetHigh), c.target_high);
        EXPECT_EQ(regs().Peek(kAux), c.aux);
    }
}

// The LED toggle of the family that drives its LED bits directly sets or
// clears them over the LED control read. An LED control that cannot be read
// keeps the other LEDs' modes; the toggle still answers success.
TEST_F(GbeLedFailedRead, AToggleLeavesAnLedControlItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    UseCode(31);
    constexpr u32 kLedControlRegister = 0x0E00;
    constexpr u32 kBefore = 0x07068302u;
    for (u8 on : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "on " << (int)on);
        regs().Poke(kLedControlRegister, kBefore);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, kLedControlRegister), ZEL_SUCCESS);
        EXPECT_EQ(_ZelKzq6xToggleAdapterLed(handle_, on), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(kLedControlRegister), kBefore);
    }
}

} // namespace
} // namespace zkt::test
