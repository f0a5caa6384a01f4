// The VMDq and traffic-class arbiter tests on the simulated gigabit port in
// MAC loopback: as a ZV15 (four pools of one queue, pools numbered in the
// receive addresses) and as a ZV16 (eight pools of two queues, one bit per
// pool; the traffic classes), with pool layouts and class counts of our own
// for the edge cases and the port's data-path faults for the failures.
#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"

#include "dorv_queue_tests.h"
#include "dorv_tests.h"
#include "function_table.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

struct PoolLayout {
    u32 pools, per_pool;
    u8 stride;
};
PoolLayout g_layout = {};
u32 g_classes = 0;

class VmdqTest : public TrafficFixture {
protected:
    _ADAPTER_NODE *Prepared(_ADAPTER_NODE *node)
    {
        node->TestTable.SetupVMDqForTest = _DorvGenericSetupVMDqForTest;
        return node;
    }
    static _DORV_TXRX_PARAMETERS Parameters()
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.PacketFormat = 0xFFFFFFFFFF190001ull;
        p.DontResetAdapter = 0; // as the entry point has it
        return p;
    }
    std::string Run(STATUS_CODE (*test)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *,
                                        _ADAPTER_NODE *),
                    _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        _DORV_TXRX_PARAMETERS p = Parameters();
        LINK_SETTINGS settings = LoopbackSettings(1);
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        *status = test(node, &p, &settings, nullptr, node);
        return DebugText().substr(before);
    }
    // The pool layout the port reports, replaced by g_layout.
    static void ReportLayout(_ADAPTER_NODE *node, PoolLayout layout)
    {
        g_layout = layout;
        FunctionsOf(node)->Slot[ZEL_SLOT_GetNoOfVmdqPoolsSupported] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
            +[](ADAPTER_HANDLE, u32 *pools, u32 *per_pool, u8 *stride) -> STATUS_CODE {
                *pools = g_layout.pools;
                *per_pool = g_layout.per_pool;
                *stride = g_layout.stride;
                return ZEL_SUCCESS;
            });
    }
};

TEST_F(VmdqTest, ExpectedQueueOfAPoolAddress)
{
    const struct {
        _DORV_VMDQ_POOLS pools;
        u32 address, queue;
    } rows[] = {
        // Four pools of one queue without stride: address n on queue n mod 4.
        {{4, 1, 0}, 0, 0}, {{4, 1, 0}, 5, 1}, {{4, 1, 0}, 15, 3},
        // With the stride flag pool p starts at p x queues per pool.
        {{4, 2, 1}, 3, 6}, {{4, 2, 1}, 7, 6}, {{8, 2, 0}, 3, 3}, {{8, 2, 0}, 11, 3},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_DorvVmdqExpectedQueue(&row.pools, row.address), row.queue)
            << row.pools.Pools << " pools, " << row.pools.QueuesPerPool << " per pool, address " << row.address;
}

TEST_F(VmdqTest, EveryPacketLandsOnItsPoolsQueue)
{
    const struct {
        const char *name;
        bool zv16;
        u32 pools;
    } rows[] = {
        {"ZV15: four pools numbered in the addresses", false, 4},
        {"ZV16: eight pools, one bit each", true, 8},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Prepared(row.zv16 ? OpenZv16() : OpenLoopedPort());
        u32 pools = 0, per_pool = 0;
        u8 stride = 0;
        ZelGetNoOfVmdqPoolsSupported(node->AdapterHandle, &pools, &per_pool, &stride);
        ASSERT_EQ(pools, row.pools);
        const u64 sent = Engine().sent_count();
        STATUS_CODE status = 1;
        const std::string log = Run(_DorvGenericTestVMDqSupportInHw, node, &status);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_TRUE(Has(log, "VMDq support test passed.\n")) << log;
        EXPECT_EQ(Engine().sent_count() - sent, 256u);
        // Torn down: classification off and the contexts gone.
        EXPECT_EQ(Model().registers().Peek(0x5818) & 7u, 0u);
        EXPECT_EQ(node->ThreadContexts, nullptr);
        TearDown();
    }
}

TEST_F(VmdqTest, FailuresAndRefusals)
{
    const struct {
        const char *name;
        const char *fault; // "drop-frame" value, or null
        PoolLayout layout; // pools 0: the port's own
        STATUS_CODE status;
        u64 sent;
        const char *line;
    } rows[] = {
        {"a packet lost", "40", {}, 0x486B701Au, 40,
         "Packet was not received or bad packet on expected queue in VMDq test.\n"},
        // The port puts pool 1's packet on queue 1, the layout says queue 2.
        {"a queue other than the layout's", nullptr, {4, 2, 1}, 0x486B701Au, 2,
         "Packet was not received or bad packet on expected queue in VMDq test.\n"},
        // No pool: refused before any traffic (the arithmetic divides by it).
        {"no pool", nullptr, {0, 1, 0}, 1, 0, "VMDq set-up reported no pool or no receive address.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Prepared(OpenLoopedPort());
        if (row.layout.pools || row.layout.per_pool)
            ReportLayout(node, row.layout);
        if (row.fault)
            Fault("drop-frame", row.fault);
        const u64 sent = Engine().sent_count();
        STATUS_CODE status = 0;
        const std::string log = Run(_DorvGenericTestVMDqSupportInHw, node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Engine().sent_count() - sent, row.sent);
        EXPECT_TRUE(Has(log, row.line)) << log;
        TearDown();
    }
    _ADAPTER_NODE *node = OpenLoopedPort();
    u32 count = 0;
    EXPECT_EQ(_DorvSetupVMDqForTest(node, &count, nullptr, nullptr, nullptr, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvSetupVMDqForTest(nullptr, &count, nullptr, nullptr, nullptr, 1), 1u);
}

// The pools' thread contexts hold the address each pool's queue takes; the
// receive accepts any packet without them, so a test whose contexts could
// not be had once passed every pool unjudged. Each heap allocation of the
// test is refused in turn until it is one of the contexts': the test then
// ends as for a buffer it could not have, before a packet.
TEST_F(VmdqTest, ContextsThatCannotBeHadEndTheTestBeforeAPacket)
{
    using zkt::sim::OperationFaults;
    bool reached = false;
    for (u64 nth = 1; nth < 400 && !reached; nth++) {
        _ADAPTER_NODE *node = Prepared(OpenLoopedPort());
        const u64 sent = Engine().sent_count();
        OperationFaults::FailNth(nth, zkt::sim::OperationKind::Heap);
        STATUS_CODE status = 0;
        const std::string log = Run(_DorvGenericTestVMDqSupportInHw, node, &status);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed) << "no heap allocation left to refuse";
        if (Has(log, "Can't allocate the pools' thread contexts for the VMDq test.\n")) {
            reached = true;
            EXPECT_EQ(status, 0xC86A0002u) << log;
            EXPECT_EQ(Engine().sent_count() - sent, 0u);
            EXPECT_EQ(node->ThreadContexts, nullptr);
        }
        TearDown();
    }
    EXPECT_TRUE(reached) << "no refused allocation was the contexts'";
}

TEST_F(VmdqTest, TrafficClassesOnTheirQueues)
{
    const struct {
        const char *name;
        int classes; // -1: the port's own (two)
        const char *fault_key, *fault;
        STATUS_CODE status;
        u64 sent;
    } rows[] = {
        {"two classes, 500 rounds", -1, nullptr, nullptr, ZEL_SUCCESS, 1000},
        {"no class: 500 empty rounds", 0, nullptr, nullptr, ZEL_SUCCESS, 0},
        {"a packet lost", -1, "drop-frame", "7", 0x486B701Au, 7},
        // The first class's packet comes back not the test's: the round
        // fails with it, though the second class's packet passes after it
        // (the round does not answer only its last class).
        {"the first class's packet mangled", -1, "corrupt-frame", "1:0", 0x486B701Au, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenZv16();
        if (row.classes >= 0) {
            g_classes = (u32)row.classes;
            FunctionsOf(node)->Slot[ZEL_SLOT_SetHwDceArbiterConfiguration] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
                +[](ADAPTER_HANDLE, u8, void *classes) -> STATUS_CODE {
                    *static_cast<u32 *>(classes) = g_classes;
                    return ZEL_SUCCESS;
                });
        }
        if (row.fault)
            Fault(row.fault_key, row.fault);
        const u64 sent = Engine().sent_count();
        STATUS_CODE status = 1;
        const std::string log = Run(_DorvGenericTestDceArbiters, node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Engine().sent_count() - sent, row.sent);
        if (row.fault && std::string(row.fault_key) == "drop-frame") {
            EXPECT_TRUE(Has(log, "Packet was not received on expected queue in DCE arbiter test.\n")) << log;
        }
        TearDown();
    }
}

u32 g_dce_stops = 0, g_dce_offs = 0;
ZEL_SLOT_FUNCTION g_dce_stop_adapter = nullptr;

// Arbiters that cannot be turned on end the test with that failure, and the
// adapter the test started is stopped and the arbiters left off as on every
// other way out.
TEST_F(VmdqTest, ArbitersThatCannotBeTurnedOnEndTheTestUndone)
{
    _ADAPTER_NODE *node = OpenZv16();
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_dce_stops = g_dce_offs = 0;
    g_dce_stop_adapter = table->Slot[ZEL_SLOT_StopAdapter];
    ZEL_SET_SLOT(table, StopAdapter, [](ADAPTER_HANDLE h) {
        g_dce_stops++;
        return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE)>(g_dce_stop_adapter)(h);
    });
    table->Slot[ZEL_SLOT_SetHwDceArbiterConfiguration] =
        reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u8 enable, void *) -> STATUS_CODE {
            if (enable == 1)
                return 0xC86A0003u;
            g_dce_offs++;
            return ZEL_SUCCESS;
        });
    const u64 sent = Engine().sent_count();
    STATUS_CODE status = 0;
    const std::string log = Run(_DorvGenericTestDceArbiters, node, &status);
    EXPECT_EQ(status, 0xC86A0003u) << log;
    EXPECT_EQ(Engine().sent_count(), sent);
    EXPECT_EQ(g_dce_stops, 1u);
    EXPECT_EQ(g_dce_offs, 1u);
}

} // namespace
} // namespace zkt::test
