// Every public flash, link, power, transmit/receive, queue, statistics,
// offload, filter, virtualisation, time-sync and firmware call in one table:
// its answer to an invalid handle and on an adapter whose module filled
// nothing, the answer to the argument it refuses, and, with every slot
// filled by a recording operation, the slot it reaches and the arguments the
// slot receives (with the layer's own insertions: the current queue, the
// default completion wait, the module write position).
#include <utility>

#include "public_call_cases.h"

namespace zkt::test {
namespace {

using namespace public_calls;

// Every slot whose operation takes the handle first gets a recorder (the
// reserved slots have no signature; the open, the filler and the image type
// take no handle).
template <u32 Slot> void RecordIfTyped(ADAPTER_FUNCTION_TABLE *table)
{
    if constexpr (zel::core::kSlotHasSignature<Slot>) {
        if constexpr (requires { &Recorder<Slot, typename zel::core::SlotSignature<Slot>::Type>::Call; })
            Record<Slot>(table);
    }
}
// A pack expansion in a braced list, not a fold: a comma fold over the ~400
// slots nests one expression per slot, beyond clang's default nesting limit.
template <u32... Slots> void RecordEveryTypedSlot(ADAPTER_FUNCTION_TABLE *table, std::integer_sequence<u32, Slots...>)
{
    const int recorded[] = {(RecordIfTyped<Slots>(table), 0)...};
    (void)recorded;
}

class CallAnswers : public OpenAdapterTest {
protected:
    void SetUp() override
    {
        OpenAdapterTest::SetUp();
        adapter_->MaxPacketSize = 1514;
        memset(&g_fd, 0, sizeof(g_fd));
        memset(&g_tuple, 0, sizeof(g_tuple));
        memset(&g_ipsec, 0, sizeof(g_ipsec));
    }
    void FillEverySlot()
    {
        RecordEveryTypedSlot(table(), std::make_integer_sequence<u32, ZEL_FUNCTION_TABLE_SIZE>{});
        // A family with one queue each way and a flash that may be written.
        Recording::answers[ZEL_SLOT_GetTxQueueCount] = 1;
        Recording::answers[ZEL_SLOT_GetRxQueueCount] = 1;
        Recording::answers[ZEL_SLOT_GetFlashInfoStructure] = ZEL_SUCCESS;
    }
};

TEST_F(CallAnswers, EveryCallAnswersAnInvalidHandleAndAnEmptyTable)
{
    ADAPTER_STRUCTURE outside = *adapter_; // the same bytes, but not an open adapter
    const std::vector<Case> cases = AllCases();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr, false), c.invalid_handle);
        EXPECT_EQ(c.call(&outside, false), c.invalid_handle);
        EXPECT_EQ(c.call(handle_, false), c.empty_slot);
    }
    EXPECT_TRUE(Recording::calls.empty());
}

TEST_F(CallAnswers, FilledSlotsGetTheHandleAndTheArgumentsAndRefusedArgumentsNeverArrive)
{
    FillEverySlot();
    for (const Case &c : AllCases()) {
        SCOPED_TRACE(c.name);
        if (c.slot < ZEL_FUNCTION_TABLE_SIZE) {
            Recording::calls.clear();
            EXPECT_EQ(c.call(handle_, false), c.forwarded);
            ASSERT_FALSE(Recording::calls.empty());
            const Recorded &last = Recording::calls.back();
            EXPECT_EQ(last.slot, c.slot);
            EXPECT_EQ(last.handle, handle_);
            EXPECT_EQ(last.arguments, c.arguments);
        }
        if (c.refused) {
            Recording::calls.clear();
            EXPECT_EQ(c.call(handle_, true), *c.refused);
            if (c.slot < ZEL_FUNCTION_TABLE_SIZE) {
                EXPECT_FALSE(Recording::Reached(c.slot)) << "a refused argument never reaches the module";
            }
        }
    }
}

TEST_F(CallAnswers, CallsWithoutAnAdapterAnswerZero)
{
    EXPECT_EQ(ZelGetMultipleReceiveQueueConfig(), ZEL_SUCCESS);
    EXPECT_EQ(ZelConfigureMultipleReceiveQueues(), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
