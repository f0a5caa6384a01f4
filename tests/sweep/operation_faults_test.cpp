// The simulated host's count of lower operations and its failing of the
// N-th: counts by kind, the one failure answered as that kind fails, and
// nothing counted or failed once stopped.
#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"
#include "tests/zel/topology_test_support.h"
#include "tests/support/device_location.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;

// The built-in host with its first gigabit port opened.
class OperationFaultsTest : public TopologyHostTest {
protected:
    // Only the simulation and the open happen here; no counting is armed, so the open's own
    // operations never enter a test's figures.
    void SetUp() override
    {
        StartHostWith([](std::string *) { return &zkt::sim::Install(); });
        ASSERT_EQ(ZelInitializeAdapter(DeviceAt(1, 0, 0), nullptr, &handle_, 0), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        // The counter is static state that outlives a test body. An ASSERT can leave a test while
        // a failure is still armed, and the release below could then take it.
        OperationFaults::Stop();
        // TearDown also runs after a failed SetUp, and the handle is still null if the open never
        // filled it. The host stops last because the release still works on it.
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    zkt::sim::Simulation &sim() { return *sim_; }
    // The tests rely on one call making exactly one register read: two calls count as 2.
    STATUS_CODE ReadStatus(u32 *value) { return ZelReadMacRegister32(handle_, 8, value); }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(OperationFaultsTest, CountsEachKindAndKeepsTheSites)
{
    OperationFaults::Count(true);
    u32 value = 0;
    ASSERT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    ASSERT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    void *block = _ZelAllocateMemory(24, __FILE__, __LINE__);
    // The free adds nothing to the count: two reads and one allocation make the 3 expected below.
    _ZelFreeMemory(block, __FILE__, __LINE__);
    OperationFaults::Stop();
    EXPECT_EQ(OperationFaults::Counted(OperationKind::RegisterRead), 2u);
    EXPECT_EQ(OperationFaults::Counted(OperationKind::RegisterWrite), 0u);
    EXPECT_EQ(OperationFaults::Counted(OperationKind::Heap), 1u);
    EXPECT_EQ(OperationFaults::CountedOfAll(), 3u);
    const auto sites = OperationFaults::Sites();
    // Sites come in the order the operations were made: 0 and 1 are the reads, 2 the allocation.
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].kind, OperationKind::RegisterRead);
    EXPECT_EQ(sites[2].kind, OperationKind::Heap);
    EXPECT_GT(sites[0].depth, 3) << "the stack of each operation is kept";
    EXPECT_FALSE(OperationFaults::Failed());

    ASSERT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    EXPECT_EQ(OperationFaults::CountedOfAll(), 3u) << "nothing counted once stopped";

    // Kept from the second operation on: all three counted, two kept.
    OperationFaults::Count(true, 2);
    ASSERT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    ASSERT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    block = _ZelAllocateMemory(24, __FILE__, __LINE__);
    _ZelFreeMemory(block, __FILE__, __LINE__);
    OperationFaults::Stop();
    // 3 and not 6: a new Count starts from zero. The first read is counted but has no site, so
    // later[0] is the second read.
    EXPECT_EQ(OperationFaults::CountedOfAll(), 3u);
    const auto later = OperationFaults::Sites();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].kind, OperationKind::RegisterRead);
    EXPECT_EQ(later[1].kind, OperationKind::Heap);
}

TEST_F(OperationFaultsTest, FailsTheNthOperationOfItsKindAsThatKindFails)
{
    u32 value = 0;
    // N counts within the kind: the first read passes, the allocation does not advance the count,
    // the second read fails and the third passes.
    OperationFaults::FailNth(2, OperationKind::RegisterRead);
    EXPECT_EQ(ReadStatus(&value), ZEL_SUCCESS);
    void *block = _ZelAllocateMemory(24, __FILE__, __LINE__);
    EXPECT_NE(block, nullptr) << "another kind is only counted";
    _ZelFreeMemory(block, __FILE__, __LINE__);
    EXPECT_NE(ReadStatus(&value), ZEL_SUCCESS) << "the second read fails as a refused register does";
    EXPECT_EQ(ReadStatus(&value), ZEL_SUCCESS) << "one failure only";
    OperationKind kind{};
    ASSERT_TRUE(OperationFaults::Failed(&kind));
    EXPECT_EQ(kind, OperationKind::RegisterRead);
    EXPECT_GT(OperationFaults::FailedSite().depth, 3);
    OperationFaults::Stop();

    // Each case makes two operations, a read and then an allocation, so a failure armed for the
    // third is never reached.
    const struct {
        const char *name;
        u64 nth;
        bool heap_null, read_fails;
    } cases[] = {
        {"the first of any kind: the read", 1, false, true},
        {"the second of any kind: the heap block", 2, true, false},
        {"past the call", 3, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Arming again also clears the previous outcome: the last case expects Failed() to be
        // false right after a case that left it true.
        OperationFaults::FailNthOfAny(c.nth);
        EXPECT_EQ(ReadStatus(&value) != ZEL_SUCCESS, c.read_fails);
        void *heap = _ZelAllocateMemory(24, __FILE__, __LINE__);
        EXPECT_EQ(heap == nullptr, c.heap_null);
        // In the second case this free is handed the null block.
        _ZelFreeMemory(heap, __FILE__, __LINE__);
        OperationFaults::Stop();
        // The outcome is still readable after Stop.
        EXPECT_EQ(OperationFaults::Failed(), c.heap_null || c.read_fails);
    }
}

TEST_F(OperationFaultsTest, RefusesTheDmaBlockAndTheMapping)
{
    // Taken before arming, so that the refused allocation can be shown to leave no block behind.
    const size_t blocks = sim().memory.BlockCount();
    OperationFaults::FailNth(1, OperationKind::DmaAllocation);
    u64 reference = 0, physical = 0;
    // Made while armed, yet it must succeed: only a DMA allocation can take this failure.
    ASSERT_EQ(_ZelGetKernelDeviceReference(DeviceAt(1, 0, 0), &reference), ZEL_SUCCESS);
    EXPECT_EQ(_ZelAllocateMemoryNonPagedPci(reference, 4096, 4096, &physical, __FILE__, __LINE__), nullptr)
        << "the block is refused as a driver without memory refuses it";
    OperationFaults::Stop();
    EXPECT_TRUE(OperationFaults::Failed());
    EXPECT_EQ(sim().memory.BlockCount(), blocks);

    OperationFaults::FailNth(1, OperationKind::Mapping);
    void *mapped = nullptr;
    u32 length = 4096;
    EXPECT_NE(ZelMmapAddress(&mapped, 0xF0000000ull, &length), ZEL_SUCCESS);
    OperationFaults::Stop();
    // The status alone could come from another refusal; this shows that the armed failure was the
    // one met.
    EXPECT_TRUE(OperationFaults::Failed());
}

} // namespace
} // namespace zkt::test
