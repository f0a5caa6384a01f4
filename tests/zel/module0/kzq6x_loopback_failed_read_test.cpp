// The gigabit loopback set-ups over a device control register the module
// cannot read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_loopback.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeLoopbackFailedRead = GbeAdapterTest;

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

} // namespace
} // namespace zkt::test
