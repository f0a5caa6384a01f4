// The receive-side coalescing test through its public entry on the test
// module's loopback stand-in, which merges waiting TCP segments of a flow.
#include <gtest/gtest.h>

#include "dorv_steering_tests.h"
#include "dorv_tests.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

class RscStandIn : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenStandIn()
    {
        StartHost(PortsTopology());
        TestModule::loopback = true;
        DorvSeedRandomGenerator(7);
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0), DORV_INIT_TXRX);
        node->TestTable.TestRscOffload = [](_ADAPTER_NODE *n, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *s,
                                            _DORV_EVENT *stop) { return _DorvGenericTestRscOffload(n, p, s, stop); };
        return node;
    }
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        return RunEntryLogged(DorvTestRscOffload, node, status);
    }
};

TEST_F(RscStandIn, ThreeFlowsInterleavedComeBackMerged)
{
    _ADAPTER_NODE *node = OpenStandIn();
    STATUS_CODE status = 1;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    // 1800-byte packets, MSS 600: 3 segments a flow.
    EXPECT_TRUE(Has(log, "RSC Offload: Sending packet segments. 9 Segments created\n")) << log;
    EXPECT_EQ(Count(log, "RSC Offload: Received RSC packet validated against source. PASS!\n"), 3u) << log;
    EXPECT_TRUE(Has(log, "Exiting RSC Offload test with status 0.\n")) << log;
    const auto &sent = LoopbackStages::state.sent;
    ASSERT_EQ(sent.size(), 9u);
    // Interleaved: flow 0, 1, 2 in each round, told apart by source byte 29.
    for (u32 i = 0; i < 9; i++)
        EXPECT_EQ(sent[i][29], i % 3 + 2) << i;
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

TEST_F(RscStandIn, Failures)
{
    const struct {
        const char *name;
        bool *knob;
        STATUS_CODE status;
        const char *line;
        size_t lines; // how often the line is logged
    } rows[] = {
        // Every segment arrives alone; each is reported, the test goes on.
        {"not coalesced", &LoopbackStages::no_coalescing, 0xC86B7023u,
         "RSC Offload: Packet received was not an RSC packet.\n", 9},
        // The first merged packet matching no flow ends the test.
        {"merged wrong", &LoopbackStages::merge_spoiled, 0x486B701Au,
         "RSC Offload: Received RSC packet did not match source packet as expected.\n", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn();
        *row.knob = true;
        STATUS_CODE status = 0;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Count(log, row.line), row.lines) << log;
        TearDown();
    }
}

// The start sets the offload mode coalescing needs. When that set fails the
// test ends with its failure before any segment: a port left without
// coalescing proves nothing, even where a later set would have worked.
TEST_F(RscStandIn, AnOffloadModeTheStartCannotSetEndsTheTest)
{
    _ADAPTER_NODE *node = OpenStandIn();
    static u32 sets;
    sets = 0;
    ZEL_SET_SLOT(&_ZelHandleToStructurePtr(node->AdapterHandle)->Functions, SetOffloadMode,
                 [](ADAPTER_HANDLE, u32 mode) { return mode != 0 && sets++ == 0 ? 0xC86A0002u : ZEL_SUCCESS; });
    STATUS_CODE status = 0;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, 0xC86A0002u) << log;
    EXPECT_EQ(sets, 1u) << "the failing set is not tried again";
    EXPECT_TRUE(LoopbackStages::state.sent.empty());
}

// Merged packets are pending but none can be received: nothing has been
// judged, so the test does not pass. A bad packet (0x486B701A) ends the
// test at once; other receive failures let the next pending packet be tried.
TEST_F(RscStandIn, PendingPacketsThatCannotBeReceivedFail)
{
    static STATUS_CODE answer;
    static u32 receives;
    for (const STATUS_CODE failure : {0x486B701Au, 0xC86A2024u}) {
        SCOPED_TRACE(failure);
        _ADAPTER_NODE *node = OpenStandIn();
        answer = failure;
        receives = 0;
        ZEL_SET_SLOT(&_ZelHandleToStructurePtr(node->AdapterHandle)->Functions, ReceiveDataAndDescriptorOnQueue,
                     [](ADAPTER_HANDLE, u32, void *, u32 *, s32 *, void *) {
                         ++receives;
                         return answer;
                     });
        STATUS_CODE status = 0;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, failure) << log;
        EXPECT_EQ(receives, failure == 0x486B701Au ? 1u : 3u) << "three merged packets are pending";
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
