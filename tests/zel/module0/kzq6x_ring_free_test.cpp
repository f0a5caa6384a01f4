// Freeing the gigabit port's transmit and receive rings while the unit that
// reaches them runs, after a stop, and over a unit control that cannot be
// read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_queue.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using zel::module0::PrivateOf;
using GbeRingFree = GbeAdapterTest;

// A unit's rings go only once the unit is stopped: the ring registers still
// point at them, and a running unit fetches descriptors and writes frames
// there. The free stops the unit first; a unit control that cannot be read
// does not show it stopped, so the free fails and the rings stay. A free
// after the adapter's stop works as ever.
TEST_F(GbeRingFree, TheUnitIsStoppedBeforeItsRingsGo)
{
    struct Side {
        const char *name;
        u32 control;
        STATUS_CODE (*free)(ADAPTER_HANDLE);
        STATUS_CODE (*unit)(ADAPTER_HANDLE, u8);
        std::function<const void *(KZQ6X_PRIVATE &)> ring;
    };
    const Side sides[] = {
        {"transmit", 0x0400, ZelFreeTransmitResources, ZelSetTransmitUnit, [](auto &b) -> const void * { return b.TxQueues[0].Ring; }},
        {"receive", 0x0100, ZelFreeReceiveResources, ZelSetReceiveUnit, [](auto &b) -> const void * { return b.RxQueues[0].Ring; }},
    };
    enum Before { kRunning, kStopped, kUnreadable };
    for (const Side &side : sides) {
        for (Before before : {kRunning, kStopped, kUnreadable}) {
            SCOPED_TRACE(testing::Message() << side.name << " " << before);
            ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
            ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
            ASSERT_EQ(side.unit(handle_, 1), ZEL_SUCCESS);
            ASSERT_NE(side.ring(*PrivateOf(&adapter())), nullptr);
            ASSERT_NE(regs().Peek(side.control) & 0x2u, 0u) << "the unit runs";
            if (before == kStopped) {
                ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
            }
            if (before == kUnreadable)
                model().injected_faults().FailRegisters(0, side.control, side.control + 3,
                                                        zkt::sim::Faults::Access::Read, 1);
            const STATUS_CODE status = side.free(handle_);
            model().injected_faults().Clear();
            if (before == kUnreadable) {
                EXPECT_NE(status, ZEL_SUCCESS);
                EXPECT_NE(side.ring(*PrivateOf(&adapter())), nullptr) << "the unit may still reach it";
            } else {
                EXPECT_EQ(status, ZEL_SUCCESS);
                EXPECT_EQ(side.ring(*PrivateOf(&adapter())), nullptr);
                EXPECT_EQ(regs().Peek(side.control) & 0x2u, 0u) << "stopped before its rings went";
            }
            Release();
        }
    }
}

} // namespace
} // namespace zkt::test
