// The VXLAN and NVGRE offload and filtering tests, and the FCoE test, on the
// test module's loopback stand-in for the 10-gigabit-only stages (checksum
// bits of tunnelled frames, tunnel filters, the FCoE redirector and FC CRC).
#include <gtest/gtest.h>

#include "dorv_offload_tests.h"
#include "sim/blocks/packets.h"
#include "sim/core/heap_shortage.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

using TestFn = STATUS_CODE (*)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *);

class LoopbackStandIn : public TrafficFixture {
protected:
    // The placeholder function at 01:00.0, opened through the test module
    // with the loopback stages and the stand-in family's tunnel filters.
    _ADAPTER_NODE *OpenStandIn(u32 mac_type = 0, bool no_udp_tunnels = false)
    {
        StartHost(PortsTopology());
        TestModule::loopback = true;
        LoopbackStages::no_udp_tunnels = no_udp_tunnels;
        DorvSeedRandomGenerator(7);
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0), DORV_INIT_TXRX);
        node->TestTable.ConfigureFiltersForTunneledPackets = [](_ADAPTER_NODE *, u32 kind, void *arguments) {
            return LoopbackStages::ConfigureTunnelFilters(kind, arguments);
        };
        node->TestTable.CleanUpFiltersForTunneledPackets = [](_ADAPTER_NODE *, u32 kind, void *arguments) {
            return LoopbackStages::CleanUpTunnelFilters(kind, arguments);
        };
        if (mac_type)
            _ZelHandleToStructurePtr(node->AdapterHandle)->MacType = mac_type;
        return node;
    }
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.PacketFormat = 0xFFFFFFFFFF060001ull;
        p.PacketSize = 200;
        p.AcceptBroadcastPackets = 1; // FCoE frames go to the broadcast address
        // Tunnel stacks take the option block's VLAN tag and GRE flags.
        p.VlanTagControl = 0x0005;
        p.GreFlagsWord = 0x2000;
        return p;
    }
    static const LoopbackStages::State &Stages() { return LoopbackStages::state; }
    // The layer-4 protocol of a frame sent: the inner one of a tunnel; 0
    // when the frame is not tunnelled.
    static u8 InnerProtocol(const zkt::sim::Frame &frame)
    {
        const u32 inner = LoopbackStages::InnerOffset(frame);
        if (!inner)
            return 0;
        return zkt::sim::ReadLayout(zkt::sim::Frame(frame.begin() + inner, frame.end())).protocol;
    }
};

TEST_F(LoopbackStandIn, TunnelOffloadBothPasses)
{
    const struct {
        const char *name;
        TestFn test;
        bool no_udp_tunnels;
        const char *exit_line;
    } rows[] = {
        {"VXLAN", _DorvGenericTestVxlanOffload, false, "Exiting VXLAN offload test with status 0.\n"},
        // Without UDP-tunnel operations the VXLAN port alone marks the tunnel.
        {"VXLAN, no UDP tunnels", _DorvGenericTestVxlanOffload, true, "Exiting VXLAN offload test with status 0.\n"},
        {"NVGRE", _DorvGenericTestNvgreOffload, false, "Exiting NVGRE offload test with status 0.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn(0, row.no_udp_tunnels);
        _DORV_TXRX_PARAMETERS p = Parameters(15);
        STATUS_CODE status = 1;
        const std::string log = RunLogged(row.test, node, &p, &status, 0x900000);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_TRUE(Has(log, row.exit_line)) << log;
        ASSERT_EQ(Stages().sent.size(), 30u) << "two passes of 15";
        // Packet k: inner TCP when k mod 5 is 0, else SCTP unless k mod 3 is 0.
        for (u32 k : {0u, 1u, 3u, 5u, 6u, 10u})
            EXPECT_EQ(InnerProtocol(Stages().sent[k]), k % 5 == 0 ? 6 : k % 3 != 0 ? 132 : 17) << k;
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
        EXPECT_EQ(p.PacketFormat, 0xFFFFFFFFFF060001ull);
        TearDown();
    }
}

TEST_F(LoopbackStandIn, TunnelOffloadPassZeroWantsBothErrorBits)
{
    _ADAPTER_NODE *node = OpenStandIn();
    LoopbackStages::one_error_bit = true;
    _DORV_TXRX_PARAMETERS p = Parameters(15);
    STATUS_CODE status = 0;
    const std::string log = RunLogged(_DorvGenericTestVxlanOffload, node, &p, &status, 0x900000);
    EXPECT_EQ(status, 0x486B701Au);
    EXPECT_TRUE(Has(log, "Rx offload failed - no checksum corruption detected.\n")) << log;
    EXPECT_EQ(Stages().sent.size(), 1u);
}

TEST_F(LoopbackStandIn, TunnelFilteringSteersTunnelsToQueueOne)
{
    const struct {
        const char *name;
        TestFn test;
        const char *start_line;
    } rows[] = {
        {"VXLAN", _DorvGenericTestVxlanFiltering, "Starting VXLAN filtering test\n"},
        {"NVGRE", _DorvGenericTestNvgreFiltering, "Starting NVGRE filtering test\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn();
        _DORV_TXRX_PARAMETERS p = Parameters(15);
        STATUS_CODE status = 1;
        const std::string log = RunLogged(row.test, node, &p, &status, 0x900000);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_TRUE(Has(log, row.start_line));
        ASSERT_EQ(Stages().sent.size(), 15u);
        // Packets 0, 7, 14 inner TCP; 5 inner UDP; 3 inner SCTP; 1, 2, 4 plain.
        const struct {
            u32 j;
            u8 protocol;
            u32 queue;
        } packets[] = {{0, 6, 1}, {7, 6, 1}, {14, 6, 1}, {5, 17, 1}, {3, 132, 1}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
        for (const auto &packet : packets) {
            EXPECT_EQ(InnerProtocol(Stages().sent[packet.j]), packet.protocol) << packet.j;
            EXPECT_EQ(Stages().steered[packet.j], packet.queue) << packet.j;
        }
        EXPECT_FALSE(Stages().tunnel_filters) << "the filters are cleaned up";
        TearDown();
    }
}

TEST_F(LoopbackStandIn, TunnelOnTheDefaultQueueFails)
{
    _ADAPTER_NODE *node = OpenStandIn();
    LoopbackStages::misroute = true;
    _DORV_TXRX_PARAMETERS p = Parameters(15);
    STATUS_CODE status = 0;
    const std::string log = RunLogged(_DorvGenericTestVxlanFiltering, node, &p, &status, 0x900000);
    EXPECT_EQ(status, 0xC86B7014u);
    const size_t nothing = log.find("No packet received in VXLAN filtering test.\n");
    ASSERT_NE(nothing, std::string::npos) << log;
    EXPECT_NE(log.find("Received in default queue instead.\n", nothing), std::string::npos) << log;
    EXPECT_EQ(Stages().sent.size(), 1u) << "packet 0 is tunnelled";
}

// Each form sends up to 1000 frames; a caller's smaller packet count
// shortens the run to that many frames a form, so a short run (20 here)
// still goes through both forms and both modes.
TEST_F(LoopbackStandIn, FcoeModesByMacType)
{
    const struct {
        const char *name;
        u32 mac_type;
        bool refuse_default;
        bool legacy_line, default_line;
        u32 switches;
        u32 frames;
    } rows[] = {
        {"0x30004: default mode only", 0x30004, false, false, false, 0, 40},
        {"0x30003: legacy, then default", 0x30003, false, true, true, 2, 80},
        {"0x30003 without the default mode", 0x30003, true, true, false, 2, 40},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn(row.mac_type);
        LoopbackStages::legacy_answer_fails = row.refuse_default;
        _DORV_TXRX_PARAMETERS p = Parameters(20);
        STATUS_CODE status = 1;
        const std::string log = RunLogged(_DorvGenericTestFcoeTxRxFeatures, node, &p, &status, 0x900000);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_EQ(Has(log, "Testing FCoE in LEGACY mode."), row.legacy_line);
        EXPECT_EQ(Has(log, "Testing FCoE in default mode."), row.default_line);
        EXPECT_EQ(Stages().legacy_switches, row.switches);
        ASSERT_EQ(Stages().sent.size(), row.frames);
        EXPECT_EQ(Stages().steered[13], 6u) << "frame 13 on queue 13 mod 7";
        EXPECT_FALSE(Stages().fcoe_filtering) << "filtering is off again";
        TearDown();
    }
}

TEST_F(LoopbackStandIn, FcoeFailures)
{
    const struct {
        const char *name;
        bool misroute, spoiled;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        {"redirector off", true, false, 0xC86B7014u, "FCoE Redirector did not forward to correct queue"},
        {"FC CRC spoiled", false, true, 0x486B701Au, "Fcoe Crc does not match.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenStandIn(0x30004);
        LoopbackStages::misroute = row.misroute;
        LoopbackStages::fc_crc_spoiled = row.spoiled;
        _DORV_TXRX_PARAMETERS p = Parameters(20);
        STATUS_CODE status = 0;
        const std::string log = RunLogged(_DorvGenericTestFcoeTxRxFeatures, node, &p, &status, 0x900000);
        EXPECT_EQ(status, row.status);
        EXPECT_TRUE(Has(log, row.line)) << log;
        TearDown();
    }
    // Without its buffers the test sends nothing and does not pass as if
    // every frame had come back; filtering is turned off again.
    _ADAPTER_NODE *node = OpenStandIn(0x30004);
    _DORV_TXRX_PARAMETERS p = Parameters(20);
    STATUS_CODE status = 0;
    {
        zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES, 2);
        RunLogged(_DorvGenericTestFcoeTxRxFeatures, node, &p, &status, 0x900000);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(status, 0xC86A0002u);
    EXPECT_TRUE(Stages().sent.empty());
    EXPECT_FALSE(Stages().fcoe_filtering);
}

} // namespace
} // namespace zkt::test
