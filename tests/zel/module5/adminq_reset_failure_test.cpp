// An admin queue whose set-up fails inside a reset or an open of the
// 40-gigabit function on the built-in host: the failure reaches the caller,
// and whatever the adapter does next (starts that cannot finish without the
// queue), its release gives back every DMA block the host handed out.
#include <gtest/gtest.h>

#include "../topology_test_support.h"
#include "sim/core/operation_faults.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;

constexpr INIT_FLAGS kTrafficFlags = 0xFF000020u; // queues and loopback traffic, as a diagnostics node opens
constexpr STATUS_CODE kQueueStartFailed = 0xC86A0A00u;

class UlvoAdminQueueSetUpFailure : public TopologyHostTest {
protected:
    void SetUp() override { StartHostWith([](std::string *) { return &zkt::sim::Install(); }); }
    void TearDown() override
    {
        OperationFaults::Stop();
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    STATUS_CODE Open()
    {
        DEVICE_LOCATION location = {};
        location.Segment = 5;
        location.Bus = 1;
        handle_ = nullptr;
        const STATUS_CODE status = ZelInitializeAdapter(location, nullptr, &handle_, kTrafficFlags);
        if (status != ZEL_SUCCESS)
            handle_ = nullptr;
        return status;
    }
    void Release()
    {
        ZelReleaseAdapter(handle_);
        handle_ = nullptr;
    }
    size_t Blocks() { return sim_->memory.BlockCount(); }

    ADAPTER_HANDLE handle_ = nullptr;
};

// Each allocation of the queue's set-up in a reset fails in turn (the rings,
// their buffers, the details and buffer-record arrays). The reset answers the
// queue's failure; a caller going on regardless (a diagnostics test ignores
// the reset's status) starts the adapter twice, each start failing where it
// needs the queue. The first start once kept the LAN HMC it had built, the
// second sized it again over it and counted a second reference on its
// backing block, and the release then left that block behind.
TEST_F(UlvoAdminQueueSetUpFailure, AResetWhoseQueueSetUpFailsLeavesNothingAfterTheRelease)
{
    const size_t before = Blocks();
    for (const OperationKind kind : {OperationKind::DmaAllocation, OperationKind::Heap}) {
        u64 swept = 0;
        for (u64 k = 1;; k++) {
            SCOPED_TRACE(testing::Message() << zkt::sim::OperationKindName(kind) << " " << k);
            ASSERT_EQ(Open(), ZEL_SUCCESS);
            OperationFaults::FailNth(k, kind);
            const STATUS_CODE reset = ZelResetAdapter(handle_);
            OperationFaults::Stop();
            if (!OperationFaults::Failed() || reset != kQueueStartFailed) {
                Release(); // past the queue's set-up
                break;
            }
            swept++;
            EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
            EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
            Release();
            EXPECT_EQ(Blocks(), before);
        }
        // Two rings of 32 buffers each on the DMA side; the send ring's
        // details and both buffer-record arrays on the heap.
        EXPECT_GE(swept, kind == OperationKind::DmaAllocation ? 66u : 3u);
    }
    // Without a fault the same reset, two starts and a release.
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    Release();
    EXPECT_EQ(Blocks(), before);
}

// Every DMA allocation of the open fails in turn, those of the queue's
// set-up among them: an open that fails gives back what it took, and one
// that goes on gives it back at its release.
TEST_F(UlvoAdminQueueSetUpFailure, AnOpenWhoseAllocationFailsLeavesNothing)
{
    const size_t before = Blocks();
    OperationFaults::Count();
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 allocations = OperationFaults::Counted(OperationKind::DmaAllocation);
    Release();
    ASSERT_GE(allocations, 66u);
    u64 refused = 0;
    for (u64 k = 1; k <= allocations; k++) {
        SCOPED_TRACE(k);
        OperationFaults::FailNth(k, OperationKind::DmaAllocation);
        const STATUS_CODE opened = Open();
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        if (opened != ZEL_SUCCESS)
            refused++;
        else
            Release();
        EXPECT_EQ(Blocks(), before);
    }
    EXPECT_GE(refused, 66u) << "every ring and buffer of the queue fails the open";
}

} // namespace
} // namespace zkt::test
