// The gigabit loopback set-ups and clean-up over device control, extended
// control and link status registers the module cannot read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_loopback.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeLoopbackUnreadRegister = GbeAdapterTest;

constexpr u32 kCtrlAt = 0x0000;
constexpr u32 kStatusAt = 0x0008;
constexpr u32 kCtrlExtAt = 0x0018;
constexpr u32 kPcsControlAt = 0x4208;
constexpr u32 kPcsStatusAt = 0x420C;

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

} // namespace
} // namespace zkt::test
