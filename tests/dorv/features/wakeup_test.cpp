// The wake-up filter test on the simulated JQ80 port in MAC loopback (the
// port's wake-up logic sees the looped-back packets), with wake-up status
// answers of our own for its failures; and the spanning-tree detector with
// a bridge on the cable that sends a BPDU at a set virtual time.
#include <gtest/gtest.h>

#include "dorv_filter_tests.h"
#include "dorv_tests.h"
#include "function_table.h"
#include "traffic_test_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

u32 g_wake_status = 0;

class WakeUpAndBpdu : public TrafficFixture {
protected:
    static _DORV_TXRX_PARAMETERS Parameters()
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.AcceptBroadcastPackets = 1; // two of the three packets are broadcast
        return p;
    }
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        _DORV_TXRX_PARAMETERS p = Parameters();
        return RunLogged(_DorvGenericTestWakeUpFilters, node, &p, status);
    }
};

TEST_F(WakeUpAndBpdu, WakeUpEventsOfTheThreePackets)
{
    _ADAPTER_NODE *node = OpenJq80();
    STATUS_CODE status = 1;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    for (const char *line : {"DorvTestWakeUpFilters: Filter check for MAG / MC / BC passed!\n",
                             "DorvTestWakeUpFilters: Filter check for MAG / EX passed!\n",
                             "DorvTestWakeUpFilters: Filter check for BC / MC passed!\n"})
        EXPECT_TRUE(Has(log, line)) << line;
}

TEST_F(WakeUpAndBpdu, WakeUpStatusJudgedPerPhase)
{
    const struct {
        const char *name;
        u32 events;
        const char *fail_line;
    } rows[] = {
        // The magic bit alone passes phases 0 and 1; the plain packet must
        // not cause it.
        {"magic alone", 0x02, "DorvTestWakeUpFilters: Error, filter check fail for BC / MC.\n"},
        {"magic and directed on a broadcast", 0x06, "DorvTestWakeUpFilters: Error, filter check fail for MAG / MC / BC.\n"},
        // No event at all is no pass.
        {"nothing", 0x00, "DorvTestWakeUpFilters: Error, filter check fail for MAG / MC / BC.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80();
        g_wake_status = row.events;
        FunctionsOf(node)->Slot[ZEL_SLOT_GetWakeUpStatus] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
            +[](ADAPTER_HANDLE, u32 *status) -> STATUS_CODE {
                *status = g_wake_status;
                return ZEL_SUCCESS;
            });
        STATUS_CODE status = 0;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, 0xC86B8020u);
        EXPECT_TRUE(Has(log, row.fail_line)) << log;
        TearDown();
    }
}

TEST_F(WakeUpAndBpdu, SpanningTreeDetector)
{
    const struct {
        const char *name;
        std::string settings;
        u32 timeout_ms;
        u64 stop_after_ms; // 0: nobody stops it
        u8 found;
        u64 least_ms, most_ms; // virtual time of the watch (the reset before it takes about 1 s)
    } rows[] = {
        // The BPDU's time counts from the port's start, a little before the
        // watch starts.
        {"a BPDU at 10 s", "  setting bpdu-after-ms 10000\n", 0, 0, 1, 9500, 11500},
        {"nothing on the wire for 90 s", "", 0, 0, 0, 90000, 91500},
        {"a shorter watch", "  setting bpdu-after-ms 10000\n", 3000, 0, 0, 3000, 4500},
        {"stopped at 5 s", "  setting bpdu-after-ms 10000\n", 0, 5000, 0, 5000, 6500},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80(row.settings);
        _DORV_EVENT stop = 0;
        if (row.stop_after_ms)
            Clock().ScheduleAfter(row.stop_after_ms * 1000000, [&stop] { stop = 1; });
        u8 found = 7;
        const u64 start = Clock().Peek();
        EXPECT_EQ(DorvTestForSpanningTree(node, row.timeout_ms, &found, &stop), ZEL_SUCCESS);
        EXPECT_EQ(found, row.found);
        EXPECT_GE(MsSince(start), row.least_ms);
        EXPECT_LE(MsSince(start), row.most_ms);
        TearDown();
    }
    u8 found = 0;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestForSpanningTree(nullptr, 0, &found, &stop), 1u);
}

} // namespace
} // namespace zkt::test
