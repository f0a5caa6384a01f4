// Closing every open adapter (SQ, the agent's end) while the 40-gigabit
// adapter's transmit worker runs: the worker is stopped and joined before
// the adapter is destroyed, as DEL does. The family's destructor runs first
// and shuts its admin queue down, and only the common adapter's destructor
// after it joins the worker: a worker still asking the link state through
// that queue read the freed queue (found by the sweep over TX).
#include <gtest/gtest.h>

#include "../brenmoor_family_support.h"

namespace zkt::test {
namespace {

// The family adapter, noting whether its worker still ran when the family's
// own destructor began.
class WatchedBrenmoor : public Adapter_Brenmoor {
public:
    WatchedBrenmoor(u32 slot, ZEL_DEVICE *record, bool *workerAlive)
        : Adapter_Brenmoor(slot, record, 0xFF000000u), workerAlive_(workerAlive)
    {
    }
    ~WatchedBrenmoor() override { *workerAlive_ = txThread != nullptr; }

private:
    bool *workerAlive_;
};

class BrenmoorCloseWhileSendingTest : public BrenmoorFamilyTest {};

TEST_F(BrenmoorCloseWhileSendingTest, ClosingAllJoinsTheWorkerBeforeTheFamilyGoes)
{
    ASSERT_NO_FATAL_FAILURE(StartHostOnly({}));
    bool workerAlive = true;
    auto *adapter = new WatchedBrenmoor(2, adapterList->GetDevice(2), &workerAlive);
    adapterList->AddAdapter(adapter);
    adapter->ThreadedTransmit();
    ASSERT_TRUE(adapter->txThreadRunning);
    adapterList->RemoveAll();
    EXPECT_EQ(adapterList->openCount, 0u);
    EXPECT_FALSE(workerAlive);
}

} // namespace
} // namespace zkt::test
