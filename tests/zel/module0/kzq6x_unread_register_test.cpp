// The gigabit loopback set-ups and clean-up, the serial flash line switches,
// the link queries, the LED blinks, the jumbo-frame work-around and PHY
// set-up, the security offload set-ups, the packet buffer sizes, the
// firmware queries and the flash and PHY access queries over device control,
// extended control, flash access, link status, LED, security, buffer size,
// firmware and manageability registers the module cannot read, and the time
// stamps and the receive ready count over halves, heads and tails it cannot
// read.
#include <cstring>
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_flash.h"
#include "zel_flash.h"
#include "zel/adapters/module0/kzq6x_loopback.h"
#include "zel/adapters/module0/kzq6x_offload.h"
#include "zel/adapters/module0/kzq6x_otp.h"
#include "zel/adapters/module0/kzq6x_queue.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeLoopbackUnreadRegister = GbeAdapterTest;
using GbeFlashLinesUnreadRegister = GbeAdapterTest;
using GbeLinkUnreadRegister = GbeAdapterTest;
using GbeLedUnreadRegister = GbeAdapterTest;
using GbeSecurityUnreadRegister = GbeAdapterTest;
using GbeExtendedControlUnreadRegister = GbeAdapterTest;
using GbeFifoUnreadRegister = GbeAdapterTest;
using GbeFirmwareUnreadRegister = GbeAdapterTest;
using GbeAccessUnreadRegister = GbeAdapterTest;
using GbeTimesyncUnreadRegister = GbeAdapterTest;
using GbeReceiveUnreadRegister = GbeAdapterTest;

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

// The shared line primitives set or clear one pin in the register as read:
// a pin register that could not be read had the pin alone written, its
// other bits (the family's own) dropped. It is now left as it was.
TEST_F(GbeFlashLinesUnreadRegister, APinLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const struct {
        const char *what;
        void (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"chip select high", [](ADAPTER_HANDLE h) { _ZelSerialFlashSetCS(h, 1); }},
        {"data in low", [](ADAPTER_HANDLE h) { _ZelSerialFlashSetSI(h, 0); }},
        {"clock raised", _ZelSerialFlashRaiseClock},
    };
    constexpr u32 kBefore = 0x01800C98u;
    const ZEL_FLASH_INFORMATION own = adapter().Flash;
    AsCode as(adapter(), 61);
    _ZelKzq6xSerialFlashDetectRegisters(handle_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const u32 pins = adapter().Flash.BitBangControlRegister;
        regs().Poke(pins, kBefore);
        model().injected_faults().FailRegisters(0, pins, pins + 3, zkt::sim::Faults::Access::Read, 1);
        c.call(handle_);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, pins), 0u) << "the fault was not reached";
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(pins), kBefore);
    }
    adapter().Flash = own;
}

// The link mode is the two mode bits of extended control, the pause time
// the flow-control timer, and a fibre port's link the link bit of the
// device status. A register that cannot be read answers no mode, not
// copper's 0, and its read's failure, not a pause time of 0 or a link state
// (which shows the link down).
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
    model().injected_faults().Clear();

    const tavo_media_type own_media = hw().phy.media_type;
    hw().phy.media_type = tavo_media_type_fiber;
    regs().Poke(kStatusAt, 0x2); // link up
    LINK_STATE state{};
    ASSERT_EQ(_ZelKzq6xGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    ASSERT_EQ(ArmFailedRegisterRead(model().injected_faults(), handle_, kStatusAt), failed);
    EXPECT_EQ(_ZelKzq6xGetLinkState(handle_, &state), failed);
    EXPECT_EQ(state.LinkEstablished, 0);
    model().injected_faults().Clear();
    hw().phy.media_type = own_media;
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

// The security set-ups write their control registers over the values read:
// the MACsec transmit and receive controls, and the IPsec receive table's
// control (its occupancy, then the entry's mode and valid bits). A control
// that cannot be read is not written; the IPsec set-up answers the failed
// read, as it does for a transmit entry it cannot save before removing it.
// (The MACsec set-up answers 0 whatever it met.)
TEST_F(GbeSecurityUnreadRegister, ASetUpLeavesAControlItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    constexpr u32 kSaBytes = 56, kRemoveByte = 52;
    alignas(u32) u8 table[2 * kSaBytes] = {};
    ZEL_IPSEC_PARAMETERS &ipsec = adapter().IpSec;
    const ZEL_IPSEC_PARAMETERS own_ipsec = ipsec;
    const u32 own_capacity = adapter().Offload.IpSecCapacity;
    const auto ipsec_setup = [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupIpSecOffload(h, 0, 1); };
    const auto macsec_setup = [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupMacSecOffload(h, 0, 1); };
    struct Case {
        const char *what;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
        u8 remove;
        u32 failing;
        u32 skip; // reads of it before the one that fails (the busy poll)
        u32 watched;
        bool answers; // the set-up answers the failed read
    };
    const Case cases[] = {
        {"MACsec transmit control", macsec_setup, 0, 0xB004, 0, 0xB004, false},
        {"MACsec receive control", macsec_setup, 0, 0xB304, 0, 0xB304, false},
        {"IPsec receive table occupancy", ipsec_setup, 0, 0xB408, 0, 0xB408, true},
        {"IPsec receive entry control", ipsec_setup, 0, 0xB408, 2, 0xB408, true},
        {"IPsec transmit entry to remove", ipsec_setup, 1, 0xB454, 0, 0xB460, true},
    };
    constexpr u32 kBefore = 0x00000314u; // three entries, mode bits set, not busy
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AsCode as(adapter(), 62);
        memset(table, 0, sizeof(table));
        const u32 key = 0x11223344u;
        memcpy(table, &key, sizeof(key));
        table[kRemoveByte] = c.remove;
        ipsec.SecurityAssociations = table;
        memset(ipsec.Flags, 0, sizeof(ipsec.Flags));
        adapter().Offload.IpSecCapacity = 2;
        regs().Poke(c.watched, kBefore);
        if (c.remove) { // the transmit key words show the selected entry: entry 0's
            ASSERT_EQ(ZelWriteMacRegister32(handle_, 0xB450, 0), ZEL_SUCCESS);
            ASSERT_EQ(ZelWriteMacRegister32(handle_, c.watched, kBefore), ZEL_SUCCESS);
        }
        zkt::sim::Faults &faults = model().injected_faults();
        const STATUS_CODE failed = ArmFailedRegisterRead(faults, handle_, c.failing);
        ASSERT_NE(failed, ZEL_SUCCESS);
        faults.Clear();
        faults.FailRegisters(0, c.failing, c.failing + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        const STATUS_CODE status = c.call(handle_);
        faults.Clear();
        ipsec = own_ipsec;
        adapter().Offload.IpSecCapacity = own_capacity;
        EXPECT_EQ(status, c.answers ? failed : ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(c.watched), kBefore);
    }
}

// The jumbo-frame work-around marks the receive addresses valid and switches
// a bit of extended control, and the PHY set-up for a port that does not
// transmit switches its I2C bit, each over the value read. A register that
// cannot be read is left as it is (no all-zero address made valid, no
// extended control written as one bit over 0); the answers stay 0.
TEST_F(GbeExtendedControlUnreadRegister, ABitSwitchLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ASSERT_GT(ZelGetNumberOfRarEntries(handle_), 0u);
    ASSERT_FALSE(tavo_sgmii_active_zv15(&hw())); // the I2C bit is cleared
    constexpr u32 kFirstAddressHighAt = 0x5404;
    const auto jumbo_on = [](ADAPTER_HANDLE h) { return _ZelWkh2ConfigureJumboFrames(h, 1); };
    const auto jumbo_off = [](ADAPTER_HANDLE h) { return _ZelWkh2ConfigureJumboFrames(h, 0); };
    const auto phy_setup = [](ADAPTER_HANDLE h) {
        _ZelKzq6xInitPhyWithoutReset(_ZelHandleToStructurePtr(h));
        return STATUS_CODE{ZEL_SUCCESS};
    };
    // Each register before as the switch would change it: address not
    // valid, the jumbo bit clear for on and set for off, the I2C bit set.
    const struct {
        const char *what;
        u32 reg;
        u32 before;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"jumbo work-around on: first address", kFirstAddressHighAt, 0x00001234u, jumbo_on},
        {"jumbo work-around on: extended control", kCtrlExtAt, 0x00400200u, jumbo_on},
        {"jumbo work-around off: extended control", kCtrlExtAt, 0x00401200u, jumbo_off},
        {"PHY set-up without reset", kCtrlExtAt, 0x02401200u, phy_setup},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, c.before);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg), ZEL_SUCCESS);
        EXPECT_EQ(c.call(handle_), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), c.before);
    }
}

// The ZV20 family's buffer sizes are codes, and code 0 is a size (36 KiB of
// receive, 20 KiB of transmit buffer). A size register that cannot be read
// gives no buffer, 0, rather than the size of code 0.
TEST_F(GbeFifoUnreadRegister, AZv20SizeThatCannotBeReadIsNoBuffer)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const struct {
        const char *what;
        u32 reg;
        u32 (*size)(ADAPTER_HANDLE);
        u32 code0_bytes;
    } cases[] = {
        {"receive", 0x2404, _ZelZV20GetRxFifoSize, 36 * 1024},
        {"transmit", 0x3404, _ZelZV20GetTxFifoSize, 20 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, 0);
        ASSERT_EQ(c.size(handle_), c.code0_bytes);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg), ZEL_SUCCESS);
        EXPECT_EQ(c.size(handle_), 0u);
        model().injected_faults().Clear();
    }
}

// The firmware status is the valid bit of the firmware register, the ULT
// data two registers' halves, and the older parts' configured flash the size
// field of EECD and the chip's opcode. A register that cannot be
// read answers its read's failure, not a corrupted firmware, a value with a
// half of 0 or the chip a field of 0 names.
TEST_F(GbeFirmwareUnreadRegister, AQueryAnswersARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    AsCode as(adapter(), 64);
    const auto firmware = [](ADAPTER_HANDLE h) {
        u32 status = 0;
        return _ZelJQ40GetFirmwareStatus(h, &status);
    };
    const auto ult = [](ADAPTER_HANDLE h) {
        ZEL_ULT_DATA data{};
        return _ZelKzq6xGetUltData(h, &data);
    };
    const auto configured_flash = [](ADAPTER_HANDLE h) {
        u32 size = 0;
        u16 id = 0;
        return _ZelKzq6xGetConfiguredBramilFlashIdAndSize(h, &size, &id);
    };
    const struct {
        const char *what;
        u32 reg;
        STATUS_CODE (*query)(ADAPTER_HANDLE);
    } cases[] = {
        {"firmware status", 0x5B54, firmware},
        {"ULT low half", 0x5B7C, ult},
        {"ULT high half", 0x5B80, ult},
        {"configured flash: EECD", 0x0010, configured_flash},
        {"configured flash: opcodes", KZQ6X_FLOP, configured_flash},
    };
    regs().Poke(0x5B54, 0x8000); // valid
    regs().Poke(0x5B7C, 0x00000020u);
    regs().Poke(0x5B80, 0x00000001u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        EXPECT_EQ(c.query(handle_), failed);
        model().injected_faults().Clear();
    }
}

// The flash programming mode is told by the flash present bit of EECD and
// the secured bit of the flash access register, and a PHY reset is blocked
// by a bit of manageability control. A register that cannot be read tells
// of no flash to program (not an unsecured one) and of a blocked reset (the
// PHY is not reset behind the firmware's back).
TEST_F(GbeAccessUnreadRegister, AnUnreadRegisterGrantsNoAccess)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const INIT_FLAGS own_flags = adapter().InitFlags;
    adapter().InitFlags |= KZQ6X_FLAG_PHY_RESET_BLOCK_CHECK;
    ASSERT_TRUE(model().Configure("flash", "yes", nullptr)); // EECD tells of a flash
    regs().Poke(kFlashAccessAt, 0); // not secured
    regs().Poke(0x5B54, 0x8000); // firmware valid
    regs().Poke(0x5820, 0); // reset not blocked
    const struct {
        const char *what;
        u32 reg;
        u32 (*query)(ADAPTER_HANDLE);
        u32 readable, unread;
    } cases[] = {
        {"programming mode: EECD", 0x0010, _ZelJQ40GetFlashProgrammingMode, 1, 2},
        {"programming mode: flash access", kFlashAccessAt, _ZelJQ40GetFlashProgrammingMode, 1, 2},
        {"PHY reset blocked", 0x5820, [](ADAPTER_HANDLE h) { return (u32)_ZelKzq6xCheckIfPhyResetIsBlocked(h); }, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.query(handle_), c.readable);
        ASSERT_NE(ArmFailedRegisterRead(model().injected_faults(), handle_, c.reg), ZEL_SUCCESS);
        EXPECT_EQ(c.query(handle_), c.unread);
        model().injected_faults().Clear();
    }
    adapter().InitFlags = own_flags;
    model().Configure("flash", "no", nullptr);
}

// A latched time stamp is read low half, then high half (which releases the
// latch). A half that cannot be read makes no stamp: its failure is the
// answer and the stamp 0, not a stamp with that half 0.
TEST_F(GbeTimesyncUnreadRegister, AStampHalfItCannotReadIsNoStamp)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const struct {
        const char *what;
        u32 control, failing;
        STATUS_CODE (*get)(ADAPTER_HANDLE, u64 *);
    } cases[] = {
        {"transmit, low half", 0xB614, 0xB618, _ZelKzq6xTimesyncGetTxPacketTimestamp},
        {"transmit, high half", 0xB614, 0xB61C, _ZelKzq6xTimesyncGetTxPacketTimestamp},
        {"receive, low half", 0xB620, 0xB624, _ZelKzq6xTimesyncGetRxPacketTimestamp},
        {"receive, high half", 0xB620, 0xB628, _ZelKzq6xTimesyncGetRxPacketTimestamp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto latch = [&] {
            regs().Poke(c.control, 1); // a stamp is latched
            regs().Poke(c.control + 4, 0x11111111u);
            regs().Poke(c.control + 8, 0x22u);
        };
        latch();
        u64 stamp = 0;
        ASSERT_EQ(c.get(handle_, &stamp), ZEL_SUCCESS);
        ASSERT_EQ(stamp, 0x2211111111ull);
        latch();
        const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, c.failing);
        ASSERT_NE(failed, ZEL_SUCCESS);
        stamp = 1;
        EXPECT_EQ(c.get(handle_, &stamp), failed);
        model().injected_faults().Clear();
        EXPECT_EQ(stamp, 0u);
    }
}

// With the head/tail method the ready descriptors are those between the
// tail the host gave back and the head the port reached. A head or tail
// that cannot be read counts none ready (as 0 both, the whole ring would be)
// and its failure is the answer.
TEST_F(GbeReceiveUnreadRegister, AReadyCountAnswersAHeadOrTailItCannotRead)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const RX_QUEUE_CONTROL &ring = PrivateOf(&adapter())->RxQueues[0];
    ASSERT_GT(ring.DescriptorCount, 5u);
    const u32 own_method = adapter().RxResourceMethod;
    adapter().RxResourceMethod = ZEL_RESOURCE_METHOD_HEAD_TAIL;
    for (const u32 failing : {ring.HeadRegister, ring.TailRegister}) {
        SCOPED_TRACE(failing);
        regs().Poke(ring.HeadRegister, 5);
        regs().Poke(ring.TailRegister, 2);
        u32 ready = 0;
        ASSERT_EQ(_ZelKzq6xGetReceiveResourceCountOnQueue(handle_, 0, &ready), ZEL_SUCCESS);
        ASSERT_EQ(ready, 3u);
        const STATUS_CODE failed = ArmFailedRegisterRead(model().injected_faults(), handle_, failing);
        ASSERT_NE(failed, ZEL_SUCCESS);
        EXPECT_EQ(_ZelKzq6xGetReceiveResourceCountOnQueue(handle_, 0, &ready), failed);
        model().injected_faults().Clear();
        EXPECT_EQ(ready, 0u);
        EXPECT_EQ(ring.ReadyCount, 0u);
    }
    adapter().RxResourceMethod = own_method;
}

} // namespace
} // namespace zkt::test
