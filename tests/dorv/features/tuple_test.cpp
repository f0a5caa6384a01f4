// The 5-tuple test on the simulated JQ80 port in MAC loopback: the family's
// eight filters steer their packets by destination port to their queues,
// the built-in filters' packets stay on the queue map's queue, and a frame
// put on another queue fails the test.
#include <gtest/gtest.h>

#include "dorv_steering_tests.h"
#include "dorv_tests.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kTupleOffload = 0x4000000;

using TupleTest = TrafficFixture;

TEST_F(TupleTest, ExpectedQueue)
{
    ZEL_TUPLE_PARAMETERS record = {};
    record.QueueMap[1] = 5;
    const struct {
        u8 protocol, mask, queue;
        u32 selector, expected;
    } rows[] = {
        {1, 3, 2, 0, 2},  // a table filter: its own queue
        {1, 15, 2, 0, 5}, // compare mask 15 (protocol alone): the queue map's entry for its protocol
        {1, 0x1F, 2, 0, 2},
        {1, 3, 2, 1, 5},  // a built-in filter: always the queue map
        {0, 3, 2, 1, 0},
    };
    for (const auto &row : rows) {
        ZEL_TUPLE_FILTER filter = {};
        filter.Protocol = row.protocol;
        filter.Priority = 15; // the priority plays no part
        filter.Flags = row.mask;
        filter.Queue = row.queue;
        EXPECT_EQ(_DorvTupleExpectedQueue(&record, &filter, row.selector), row.expected)
            << (int)row.protocol << " " << (int)row.mask << " " << row.selector;
    }
}

TEST_F(TupleTest, EveryFilterOnItsQueue)
{
    _ADAPTER_NODE *node = OpenJq80();
    ASSERT_NE(node->TestTable.TestTupleOffload, nullptr);
    STATUS_CODE status = 1;
    // The public entry, through the test the family installs.
    const std::string log = RunEntryLogged(DorvTestTupleOffload, node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "Starting 5 Tuple Filter Support in HW test\n")) << log;
    EXPECT_TRUE(Has(log, "Exiting 5 tuple Offload test with status 0.\n")) << log;
    // Eight table filters on queues j mod 8 (the port's 8 receive queues),
    // eight built-in ones on queue 0.
    EXPECT_EQ(Count(log, "Packet received in queue"), 16u) << log;
    for (u32 q = 1; q < 8; q++)
        EXPECT_TRUE(Has(log, "Packet received in queue " + std::to_string(q) + "\n")) << q;
}

TEST_F(TupleTest, Failures)
{
    const struct {
        const char *name;
        const char *misroute; // "misroute-frame" value, or null
        bool no_entry;
        STATUS_CODE status;
        const char *corrupt = nullptr; // "corrupt-frame" value, or null
    } rows[] = {
        {"a frame on another queue", "3:6", false, DORV_PACKET_NOT_RECEIVED},
        {"no family filter entry", nullptr, true, 0xC86A0003u},
        // The third frame arrives addressed to nobody: the packets after it
        // still run and pass, the test fails all the same.
        {"a frame spoiled on the way", nullptr, false, DORV_VALIDATION_FAILED, "3:0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80();
        if (row.misroute) {
            std::string error;
            ASSERT_TRUE(Model("02:00.0").Configure("misroute-frame", row.misroute, &error)) << error;
        }
        if (row.corrupt) {
            std::string error;
            ASSERT_TRUE(Model("02:00.0").Configure("corrupt-frame", row.corrupt, &error)) << error;
        }
        if (row.no_entry)
            node->TestTable.ConfigureTupleFiltersForTest = nullptr;
        STATUS_CODE status = 0;
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.EnableOffloads = kTupleOffload;
        const std::string log = RunLogged(_DorvGenericTestTupleOffload, node, &p, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(p.EnableOffloads, row.no_entry ? kTupleOffload : 0u);
        if (row.misroute) {
            EXPECT_TRUE(Has(log, "No packet received in 5 Tuple offload test.\n")) << log;
        }
        if (row.corrupt) {
            EXPECT_EQ(Count(log, "Packet received in queue"), 15u) << "the other packets ran; " << log;
        }
        TearDown();
    }
}

// A port that reports no 5-tuple filter: no packet would go out, so the
// test says it did not run instead of passing, and asks nothing of the
// family's filter set-up.
TEST_F(TupleTest, NoFilterIsNoPass)
{
    _ADAPTER_NODE *node = OpenJq80();
    FunctionsOf(node)->Slot[ZEL_SLOT_GetFilterCount] =
        reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u32) -> u32 { return 0; });
    node->TestTable.ConfigureTupleFiltersForTest = [](_ADAPTER_NODE *, void *) -> STATUS_CODE {
        ADD_FAILURE() << "the family's filters are not asked for";
        return ZEL_SUCCESS;
    };
    const u64 sent = Model("02:00.0").dma().sent_count();
    STATUS_CODE status = 0;
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    p.EnableOffloads = kTupleOffload;
    const std::string log = RunLogged(_DorvGenericTestTupleOffload, node, &p, &status);
    EXPECT_EQ(status, 0xC86B8014u) << log;
    EXPECT_TRUE(Has(log, "No 5 tuple filter to test.\n")) << log;
    EXPECT_EQ(Model("02:00.0").dma().sent_count(), sent);
}

} // namespace
} // namespace zkt::test
