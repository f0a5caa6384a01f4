// The gigabit loopback set-ups and clean-up, the serial flash line switches,
// the link queries and the LED blinks over device control, extended control,
// flash access, link status and LED registers the module cannot read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_flash.h"
#include "zel/adapters/module0/kzq6x_loopback.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeLoopbackUnreadRegister = GbeAdapterTest;
using GbeFlashLinesUnreadRegister = GbeAdapterTest;
using GbeLinkUnreadRegister = GbeAdapterTest;
using GbeLedUnreadRegister = GbeAdapterTest;

constexpr u32 kCtrlAt = 0x0000;
constexpr u32 kStatusAt = 0x0008;
constexpr u32 kCtrlExtAt = 0x0018;
constexpr u32 kPcsControlAt = 0x4208;
constexpr u32 kPcsStatusAt = 0x420C;
constexpr u32 kFlashAccessAt = 0x001C;

// Device control and extended control are written over the values read
// (loopback bits set, or extended control put back as read); one that cannot
// be read keeps its reset and link settings. A link status that cannot be
// read is not a link seen down: the link is not forced up and the loss of
// signal is not inverted. The watched bits of the watched register are the
// ones the faulty path changes.
TEST_F(GbeLoopbackUnreadRegister, ASetUpChangesNothingOnARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 code;
        tavo_media_type media;
        u32 failing;
        u32 watched;
        u32 bits; // of the watched register that must keep their value
        std::function<u8(ADAPTER_STRUCTURE *)> call;
    };
    const auto mac = [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetMacLoopback(a); };
    const auto serdes = [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetSerdesLoopback(a); };
    const auto clear = [](ADAPTER_STRUCTURE *a) {
        LINK_SETTINGS settings{};
        settings.LoopbackMode = ZEL_LOOPBACK_MODE_NONE;
        u32 *saved = PrivateOf(a)->SavedExtendedControl;
        PrivateOf(a)->SavedExtendedControl = nullptr;
        const u8 result = _ZelKzq6xSetLoopbackMode(a, &settings);
        PrivateOf(a)->SavedExtendedControl = saved;
        return result;
    };
    const Case cases[] = {
        {"MAC loopback, copper", 61, tavo_media_type_copper, kCtrlAt, kCtrlAt, ~0u, mac},
        {"MAC loopback, fibre", 20, tavo_media_type_fiber, kCtrlAt, kCtrlAt, ~0u, mac},
        {"integrated PHY loopback at 100", 61, tavo_media_type_copper, kCtrlAt, kCtrlAt, ~0u,
         [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetIntegratedM88PhyLoopback(a, 100); }},
        {"integrated PHY loopback at 1000 on SerDes", 61, tavo_media_type_internal_serdes, kCtrlAt,
         kCtrlAt, ~0u, [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetIntegratedM88PhyLoopback(a, 1000); }},
        {"loopback clean-up without a saved value", 40, tavo_media_type_fiber, kCtrlExtAt,
         kCtrlExtAt, ~0u, clear},
        {"transceiver loopback on code 20: status", 20, tavo_media_type_fiber, kStatusAt, kCtrlAt,
         0x80, serdes},
        {"transceiver loopback on code 61: PCS status", 61, tavo_media_type_internal_serdes, kPcsStatusAt,
         kPcsControlAt, 0x3D, serdes},
        {"transceiver loopback on code 64: PCS status", 64, tavo_media_type_internal_serdes, kPcsStatusAt,
         kCtrlAt, 0x80, serdes},
        {"ZGQ PHY loopback on fibre: status", 61, tavo_media_type_fiber, kStatusAt, kCtrlAt, 0xC0,
         [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetZgqPhyLoopback(a, 100); }},
        {"integrated PHY loopback at 1000 on fibre: status", 61, tavo_media_type_fiber, kStatusAt,
         kCtrlAt, 0xC0, [](ADAPTER_STRUCTURE *a) { return _ZelKzq6xSetIntegratedM88PhyLoopback(a, 1000); }},
    };
    constexpr u32 kBefore = 0x00440800u; // no forced link, no inverted loss of signal
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AsCode as(adapter(), c.code);
        const tavo_media_type own_media = hw().phy.media_type;
        hw().phy.media_type = c.media;
        regs().Poke(c.watched, kBefore);
        model().injected_faults().FailRegisters(0, c.failing, c.failing + 3, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(c.call(&adapter()), 1);
        model().injected_faults().Clear();
        hw().phy.media_type = own_media;
        EXPECT_EQ(regs().Peek(c.watched) & c.bits, kBefore & c.bits);
    }
}

// The serial flash line switches set and clear the pin bits of device and
// extended control (code 7) or the request bit of the flash access register
// over the values read. A register that cannot be read keeps its bits: the
// switch on writes neither control register, and asks for no flash access.
TEST_F(GbeFlashLinesUnreadRegister, ASwitchLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 code;
        void (*call)(ADAPTER_HANDLE);
        u32 failing;
        u32 skip; // reads of it before the switch's own (the lines set idle)
        u32 watched;
        u32 bits; // of the watched register that must keep their value
    };
    const auto on = _ZelKzq6xSerialFlashEnableBitInterface;
    const auto off = _ZelKzq6xSerialFlashDisableBitInterface;
    const Case cases[] = {
        {"code 7 on, device control unread", 7, on, kCtrlAt, 1, kCtrlAt, ~0u},
        {"code 7 on, device control unread: extended control", 7, on, kCtrlAt, 1, kCtrlExtAt, ~0u},
        {"code 7 on, extended control unread", 7, on, kCtrlExtAt, 2, kCtrlAt, ~0u},
        {"code 7 off, device control unread", 7, off, kCtrlAt, 1, kCtrlAt, ~0u},
        {"code 7 off, extended control unread", 7, off, kCtrlExtAt, 2, kCtrlExtAt, 0x10},
        {"access requested", 61, on, kFlashAccessAt, 0, kFlashAccessAt, ~0u},
        {"access given back", 61, off, kFlashAccessAt, 0, kFlashAccessAt, ~0u},
    };
    // Pins idle (chip select high, clock and data-in low), next to bits the
    // switches do not own; before the switch on the pin and request bits are
    // all off, before the switch off all on.
    constexpr u32 kSwitchedOff = 0x01400098u, kSwitchedOn = 0x01800C98u;
    const ZEL_FLASH_INFORMATION own = adapter().Flash;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AsCode as(adapter(), c.code);
        _ZelKzq6xSerialFlashDetectRegisters(handle_); // the code's pin registers
        const u32 before = c.call == on ? kSwitchedOff : kSwitchedOn;
        regs().Poke(c.watched, before);
        model().injected_faults().FailRegisters(0, c.failing, c.failing + 3, zkt::sim::Faults::Access::Read, 1,
                                                c.skip);
        c.call(handle_);
        model().injected_faults().Clear();
        adapter().Flash = own;
        EXPECT_EQ(regs().Peek(c.watched) & c.bits, before & c.bits);
    }
}

// The link mode is the two mode bits of extended control and the pause time
// the flow-control timer. A register that cannot be read answers no mode,
// not copper's 0, and its read's failure, not a pause time of 0.
TEST_F(GbeLinkUnreadRegister, AQueryAnswersARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    AsCode as(adapter(), 64);
    regs().Poke(kCtrlExtAt, 0x00C00000u);
    ASSERT_EQ(_ZelKzq6xGetLinkMode(handle_), ZEL_LINK_MODE(SERDES));
    ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, kCtrlExtAt), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xGetLinkMode(handle_), ZEL_LINK_MODE(UNKNOWN));
    model().injected_faults().Clear();

    constexpr u32 kPauseTimerAt = 0x0170;
    const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, kPauseTimerAt);
    ASSERT_NE(failed, ZEL_SUCCESS);
    u32 pause_time = 0;
    EXPECT_EQ(_ZelKzq6xGetFlowControlPauseTime(handle_, &pause_time), failed);
}

// A blink saves the LED control (and on code 67 the LED routing) and puts it
// back at the end. One that cannot be saved is not blinked and not put back
// as 0, which would leave every LED of the port in mode 0; the answers stay
// those of the blinks.
TEST_F(GbeLedUnreadRegister, ABlinkLeavesAnLedRegisterItCannotSave)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    constexpr u32 kLedControlAt = 0x0E00, kLedRoutingAt = 0x8130;
    struct Case {
        const char *what;
        u32 code;
        u32 reg;
        STATUS_CODE (*blink)(ADAPTER_HANDLE, u32, u32);
        u32 seconds;
        STATUS_CODE answer;
    };
    const Case cases[] = {
        {"blink", 61, kLedControlAt, _ZelKzq6xBlinkAdapterLed, 1, ZEL_SUCCESS},
        {"blink of no time", 61, kLedControlAt, _ZelKzq6xBlinkAdapterLed, 0, ZEL_INVALID_PARAMETER},
        {"blink of code 31", 31, kLedControlAt, _ZelKzq6xBlinkAdapterLed, 1, ZEL_SUCCESS},
        {"count on four LEDs", 64, kLedControlAt, _ZelJQ80BlinkAdapterLeds, 0, ZEL_SUCCESS},
        {"code 67: LED control", 67, kLedControlAt, _ZelJQ80BlinkAdapterLeds, 0, ZEL_SUCCESS},
        {"code 67: LED routing", 67, kLedRoutingAt, _ZelJQ80BlinkAdapterLeds, 0, ZEL_SUCCESS},
    };
    constexpr u32 kBefore = 0x07068302u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AsCode as(adapter(), c.code);
        regs().Poke(c.reg, kBefore);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg), ZEL_SUCCESS);
        EXPECT_EQ(c.blink(handle_, c.seconds, 500), c.answer);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), kBefore);
    }
}

} // namespace
} // namespace zkt::test
