// The flow-director test on the test module's loopback stand-in, which
// steers frames by the stored flow-director filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorv_steering_tests.h"
#include "sim/blocks/packets.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kFlowDirectorMode = 0x2000000;

class FlowDirectorStandIn : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenStandIn()
    {
        StartHost(PortsTopology());
        TestModule::loopback = true;
        // The fixed seed makes whatever is drawn from the generator the same in every run.
        DorvSeedRandomGenerator(7);
        return OpenNode(Location(1, 0, 0), DORV_INIT_TXRX);
    }
    static _DORV_TXRX_PARAMETERS Parameters()
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.PacketSize = 200;
        p.EnableOffloads = kFlowDirectorMode;
        return p;
    }
    static const LoopbackStages::State &Stages() { return LoopbackStages::state; }
    // The port is read from the wire bytes, high byte first: 0x01 then 0x02 gives 258.
    static u16 DestinationPort(const zkt::sim::Frame &f)
    {
        const zkt::sim::FrameLayout layout = zkt::sim::ReadLayout(f);
        return (u16)(f[layout.l4_offset + 2] << 8 | f[layout.l4_offset + 3]);
    }
};

TEST_F(FlowDirectorStandIn, FiltersMadeForTheTest)
{
    _ADAPTER_NODE *node = OpenStandIn();
    LoopbackStages::fd_filters = 10;
    // Both vectors need one entry for each of the ten filters, because the records are handed only
    // a pointer and no length.
    std::vector<ZEL_FD_FILTER> table(10);
    ZEL_FD_PARAMETERS record = {};
    record.Filters = table.data();
    ASSERT_EQ(_DorvConfigureFDFiltersForTest(node, &record), ZEL_SUCCESS);
    ZEL_FD_PARAMETERS stored = {};
    std::vector<ZEL_FD_FILTER> back(10);
    stored.Filters = back.data();
    ASSERT_EQ(ZelGetFDParams(node->AdapterHandle, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.EnabledTypes, 7u);
    EXPECT_EQ(stored.Flags, 1u);
    EXPECT_EQ(stored.DefaultFilterQueue, 0u);
    // Eight receive queues: filter 7 wraps to queue 0, filter 9 to 2.
    const struct {
        // Filter j carries j + 1 as VLAN, destination port and source address, j + 257 as source
        // port and destination address, the low bit of j as type, and queue (j + 1) % 8.
        u32 j;
        u16 vlan, source_port, destination_port;
        u32 source, destination;
        u8 type, queue;
    } rows[] = {{0, 1, 257, 1, 1, 257, 0, 1}, {1, 2, 258, 2, 2, 258, 1, 2}, {7, 8, 264, 8, 8, 264, 1, 0},
                {9, 10, 266, 10, 10, 266, 1, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.j);
        const ZEL_FD_FILTER &f = back[row.j];
        EXPECT_EQ(f.VlanId, row.vlan);
        EXPECT_EQ(f.SourcePort, row.source_port);
        EXPECT_EQ(f.DestinationPort, row.destination_port);
        EXPECT_EQ(f.SourceAddress[0], row.source);
        EXPECT_EQ(f.DestinationAddress[0], row.destination);
        EXPECT_EQ(f.Type, 0x0800);
        EXPECT_EQ(f.Layer4Type, row.type);
        EXPECT_EQ(f.Queue, row.queue);
        EXPECT_EQ(f.Valid, 1u);
    }
}

TEST_F(FlowDirectorStandIn, RoundOneTableRoundTwoInterleavesBuiltInFilters)
{
    _ADAPTER_NODE *node = OpenStandIn();
    _DORV_TXRX_PARAMETERS p = Parameters();
    // Starts as a failure, so a success seen below must have come from the run.
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestFlowDirectorOffload, node, &p, &status, 0x800000);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "Exiting Flow Director Offload test with status 0.\n")) << log;
    // n = 6: round 1 sends the 6 table filters, round 2 twelve packets.
    ASSERT_EQ(Stages().sent.size(), 18u);
    // With six filters the queues are 1 to 6, never the default queue 0, so a frame that matched
    // no filter cannot look like a hit.
    for (u32 k = 0; k < 6; k++) {
        EXPECT_EQ(DestinationPort(Stages().sent[k]), k + 1) << k;
        EXPECT_EQ(Stages().steered[k], (k + 1) % 8) << k;
    }
    for (u32 c = 0; c < 12; c++) {
        const u32 k = 6 + c;
        // Even packets belong to the table: c = 10 is frame 16, with port 6 and queue 6. Odd ones
        // carry ports above the table's and stay on queue 0.
        if (c % 2 == 0) {
            EXPECT_EQ(DestinationPort(Stages().sent[k]), c / 2 + 1) << c;
            EXPECT_EQ(Stages().steered[k], (c / 2 + 1) % 8) << c;
        } else {
            EXPECT_GT(DestinationPort(Stages().sent[k]), 6u) << "a built-in filter's packet, " << c;
            EXPECT_EQ(Stages().steered[k], 0u) << c;
        }
    }
}

// A packet found on the default queue instead of its filter's still
// misses (round 1 ends there, round 2 never runs). An adapter that reports
// no flow-director filter sends no packet, so the test says it did not run
// instead of passing.
TEST_F(FlowDirectorStandIn, FailuresAndRefusals)
{
    const struct {
        const char *name;
        int unsteered; // the table filter whose frames stay on queue 0, or -1
        u32 filters;
        STATUS_CODE status;
        std::vector<std::string> lines;
        // Filter 2 steers the third packet, so three frames have gone out when the miss ends the
        // run.
        size_t sent;
    } rows[] = {
        {"a packet on the default queue", 2, 6, 0xC86B7014u,
         {"Missed count 1, Packet count 4 \n", "Received in default queue instead \n"}, 3},
        {"no filter", -1, 0, 0xC86B8014u, {"No flow director filter to test.\n"}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn();
        LoopbackStages::fd_unsteered = row.unsteered;
        LoopbackStages::fd_filters = row.filters;
        _DORV_TXRX_PARAMETERS p = Parameters();
        // Starts as success, so the expected failure must come from the run.
        STATUS_CODE status = 0;
        const std::string log = RunLogged(_DorvGenericTestFlowDirectorOffload, node, &p, &status, 0x800000);
        EXPECT_EQ(status, row.status) << log;
        for (const std::string &line : row.lines)
            EXPECT_TRUE(Has(log, line)) << line << log;
        EXPECT_EQ(Stages().sent.size(), row.sent);
        // The next row starts its own host, so this one is closed here; googletest calls TearDown
        // once more after the last row.
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
