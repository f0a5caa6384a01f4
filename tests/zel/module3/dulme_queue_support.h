// Fixture of the 10-gigabit data-path tests: a function opened for traffic
// with its units on, MAC loopback, the statistics block and copies of the
// queue records.
#ifndef ZKT_TESTS_ZEL_MODULE3_DULME_QUEUE_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE3_DULME_QUEUE_SUPPORT_H

#include <vector>

#include "../frame_echo_support.h"
#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_queue.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_queue {

constexpr INIT_FLAGS kTxRx = 0x80000000u;

class DulmeQueueTest : public DulmeHostTest {
protected:
    void OpenWithTraffic(u8 device)
    {
        ASSERT_EQ(Open(device, kTxRx), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    }
    void MacLoopback()
    {
        LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
        s.LoopbackMode = 1;
        ASSERT_EQ(ZelResetLink(handle_, &s, nullptr), ZEL_SUCCESS);
    }
    std::vector<u64> Statistics()
    {
        std::vector<u64> block(200);
        EXPECT_EQ(ZelGetAdapterStatistics(handle_, block.data(), 1600), ZEL_SUCCESS);
        return block;
    }
    static ZEL_DESCRIPTOR At(void *ring, u32 index)
    {
        ZEL_DESCRIPTOR d = {};
        _ZelFetchGenericDescriptor(zel::dulme::DescriptorAt(ring, index), &d, 0, 0);
        return d;
    }
    static void Put(void *ring, u32 index, ZEL_DESCRIPTOR d)
    {
        _ZelReturnGenericDescriptor(zel::dulme::DescriptorAt(ring, index), &d, 0, 0);
    }
    u32 Reg(u8 device, u32 offset) { return Model(device).registers().Peek(offset); }
    void Poke(u8 device, u32 offset, u32 value) { Model(device).registers().Poke(offset, value); }
    TX_QUEUE_CONTROL Tx(u32 queue)
    {
        TX_QUEUE_CONTROL control = {};
        EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, queue, &control), ZEL_SUCCESS);
        return control;
    }
    RX_QUEUE_CONTROL Rx(u32 queue)
    {
        RX_QUEUE_CONTROL control = {};
        EXPECT_EQ(ZelGetRxControlStructureForQueue(handle_, queue, &control), ZEL_SUCCESS);
        return control;
    }
};

// A row of the failed-read tables: a call and the register whose read it
// is to meet failing.
struct UnreadRegisterCase {
    const char *name;
    u32 reg;
    STATUS_CODE (*call)(ADAPTER_HANDLE);
};

} // namespace dulme_queue
} // namespace zkt::test

#endif
