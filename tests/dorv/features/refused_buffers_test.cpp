// The feature tests on the simulated JQ80 port when their 16 KiB packet
// buffers cannot be had: each ends with its own allocation status before
// any traffic, and none passes.
#include <gtest/gtest.h>

#include <functional>

#include "dorv_filter_tests.h"
#include "dorv_offload_tests.h"
#include "dorv_steering_tests.h"
#include "dorv_traffic.h"
#include "function_table.h"
#include "sim/core/heap_shortage.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using RefusedBuffers = TrafficFixture;
// The tests' own types differ in their link-settings pointer and the peer
// of the wake-up test; each row calls its test as its type asks.
using RefusedBufferTest =
    std::function<STATUS_CODE(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, _DORV_EVENT *)>;

TEST_F(RefusedBuffers, EveryFeatureTestFailsWithItsAllocationStatus)
{
    const struct {
        const char *name;
        RefusedBufferTest test;
        STATUS_CODE status;
        const char *line; // the test's own line, or null
        void (*prepare)(_ADAPTER_NODE *) = nullptr;
    } rows[] = {
        {"receive checksum", _DorvGenericTestRxChecksumOffload, 0xC86A0002u, nullptr},
        {"transmit checksum", _DorvGenericTestTxChecksumOffload, 0xC86B7012u, "Can't allocate Tx or Rx packet buffer.\n"},
        {"wake-up filters",
         [](_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop) {
             return _DorvGenericTestWakeUpFilters(node, p, settings, stop, nullptr);
         },
         0xC86A2013u, nullptr},
        {"5-tuple", _DorvGenericTestTupleOffload, 0xC86A0002u, nullptr},
        {"RSS", _DorvGenericTestRssOffload, 0xC86A0002u, "Can't allocate memory for Tx or/and Rx buffer\n"},
        {"MACsec", _DorvGenericTestMacSecOffload, 0xC86A0002u, nullptr},
        // This port has no flow-director filter of its own (a test without
        // one does not run): it reports four.
        {"flow director", _DorvGenericTestFlowDirectorOffload, 0xC86A0002u, nullptr,
         [](_ADAPTER_NODE *node) {
             FunctionsOf(node)->Slot[ZEL_SLOT_GetFilterCount] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
                 +[](ADAPTER_HANDLE, u32 kind) -> u32 { return kind == ZEL_FILTER_KIND_FLOW_DIRECTOR ? 4u : 0u; });
         }},
        {"SCTP transmit CRC", _DorvGenericTestSctpTxCrcOffload, 0xC86A0002u, nullptr},
        {"IPsec", _DorvGenericTestIpSecOffload, 0xC86A0002u, nullptr},
        {"BCN transmit", _DorvGenericTestBcnTx, 0xC86A0002u, " _DorvGenericTestBcnTx: Memory allocation error \n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80();
        if (row.prepare)
            row.prepare(node);
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        STATUS_CODE status = 0;
        std::string log;
        u32 refused = 0;
        {
            zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES);
            log = RunLogged(row.test, node, &p, &status, 0x900000);
            refused = shortage.refused();
        }
        EXPECT_GT(refused, 0u) << "the shortage was reached";
        EXPECT_EQ(status, row.status) << log;
        if (row.line) {
            EXPECT_TRUE(Has(log, row.line)) << log;
        }
        EXPECT_EQ(Model("02:00.0").dma().sent_count(), 0u) << "no traffic without buffers";
        TearDown();
    }
}

u32 g_stops = 0;
ZEL_SLOT_FUNCTION g_stop_adapter = nullptr;

// The SCTP tests started the adapter before their buffers were asked for;
// without them they still leave it stopped, as every other way out does.
TEST_F(RefusedBuffers, TheSctpTestsStopTheAdapterTheyStarted)
{
    for (const auto test : {_DorvGenericTestSctpRxCrcOffload, _DorvGenericTestSctpTxCrcOffload}) {
        _ADAPTER_NODE *node = OpenJq80();
        ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
        g_stop_adapter = table->Slot[ZEL_SLOT_StopAdapter];
        g_stops = 0;
        ZEL_SET_SLOT(table, StopAdapter, [](ADAPTER_HANDLE h) {
            g_stops++;
            return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE)>(g_stop_adapter)(h);
        });
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        STATUS_CODE status = 0;
        std::string log;
        {
            zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES);
            log = RunLogged(test, node, &p, &status, 0x900000);
        }
        EXPECT_EQ(status, 0xC86A0002u) << log;
        EXPECT_EQ(g_stops, 1u);
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
