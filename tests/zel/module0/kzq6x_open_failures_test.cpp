// The gigabit module's open when memory runs out: each block the open asks
// for, refused in turn, fails the open with the allocation status, and a
// failed open leaves nothing behind that keeps the next open from working.
#include "kzq6x_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeOpenFailures = GbeAdapterTest;

TEST_F(GbeOpenFailures, EachRefusedBlockFailsTheOpenAndTheNextOpenWorks)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const u32 tx_queues = PrivateOf(&adapter())->TxQueueCount;
    const u32 rx_queues = PrivateOf(&adapter())->RxQueueCount;
    Release();
    const struct {
        const char *name;
        u32 size;
    } cases[] = {
        {"private block", (u32)sizeof(KZQ6X_PRIVATE)},
        {"transmit queue records", tx_queues * (u32)sizeof(TX_QUEUE_CONTROL)},
        {"receive queue records", rx_queues * (u32)sizeof(RX_QUEUE_CONTROL)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            zkt::sim::HeapShortage shortage(c.size);
            EXPECT_EQ(Open(), ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_EQ(handle_, nullptr) << "no handle for a failed open";
        handle_ = nullptr;
        ASSERT_EQ(Open(), ZEL_SUCCESS);
        Release();
    }
}

} // namespace
} // namespace zkt::test
