// The VXLAN and NVGRE offload and filtering tests (ids 57-60) on the
// simulated WQ72 functions through their entry points: inner and outer
// checksums inserted on transmit and flagged on receive, tunnelled frames
// steered to queue 1 by the cloud-mode flow-director filter. Each test also
// fails where the simulated port breaks what it checks, the frames on the
// wire are read back by tshark, and the cloud filter's tenant id, tunnel
// type and inner address are matched as the module programs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../zel/adapters/module3/dulme_offload_setups.h"
#include "../zel/tshark_fields.h"
#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dulme_port_support.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"

namespace {

using Entry = STATUS_CODE (*)(_ADAPTER_NODE *, void *, _DORV_EVENT *);
using zkt::sim::Frame;

struct TunnelTest {
    const char *name;
    u32 id;
    Entry entry;
    bool filtering;
    bool nvgre;
};
constexpr TunnelTest kTunnelTests[] = {
    {"NVGRE filtering", 57, DorvTestNvgreFiltering, true, true},
    {"NVGRE offload", 58, DorvTestNvgreOffload, false, true},
    {"VXLAN filtering", 59, DorvTestVxlanFiltering, true, false},
    {"VXLAN offload", 60, DorvTestVxlanOffload, false, false},
};

constexpr u8 kWq72 = 3, kWq72EmX = 4;
constexpr u16 kVxlanPort = 1023;


// A tunnelled TCP frame: outer Ethernet / IPv4 / UDP to the VXLAN port with
// a VXLAN header carrying the VNI, or IPv4 GRE (key bit, protocol 0x6558)
// carrying the key; behind it the inner Ethernet frame to the inner address
// with IPv4 / TCP. No tunnel at all with tenant ~0.
Frame TunnelFrame(bool nvgre, u32 tenant, u8 inner_first, u16 port = kVxlanPort)
{
    Frame f = {0x02, 0x5a, 0x1e, 0x2a, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00};
    auto add = [&f](std::initializer_list<u8> bytes) { f.insert(f.end(), bytes); };
    auto ipv4 = [&](u8 protocol) { add({0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, protocol, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2}); };
    if (tenant == ~0u) {
        ipv4(6);
    } else {
        ipv4(nvgre ? 47 : 17);
        if (nvgre)
            add({0x20, 0x00, 0x65, 0x58, (u8)(tenant >> 24), (u8)(tenant >> 16), (u8)(tenant >> 8), (u8)tenant});
        else
            add({0x12, 0x34, (u8)(port >> 8), (u8)port, 0, 0, 0, 0, 0x08, 0, 0, 0, (u8)(tenant >> 16),
                 (u8)(tenant >> 8), (u8)tenant, 0});
        add({inner_first, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0x09, 0x08, 0x00});
        ipv4(6);
    }
    add({0x04, 0x01, 0x00, 0x17, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x10, 0x80, 0, 0, 0, 0, 0});
    f.resize(f.size() + 32);
    const size_t length = f.size() - 14;
    f[16] = (u8)(length >> 8);
    f[17] = (u8)length;
    if (tenant != ~0u) {
        const size_t inner_ip = f.size() - 32 - 20 - 20, inner_length = f.size() - inner_ip;
        f[inner_ip + 2] = (u8)(inner_length >> 8);
        f[inner_ip + 3] = (u8)inner_length;
    }
    return f;
}

class DulmeTunnelTest : public zkt::test::DulmePortFixture {
protected:
    std::string Run(Entry entry, _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        ZelEnableDebugPrint(0x900000);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        *status = entry(node, nullptr, &stop);
        return DebugText().substr(before);
    }
    static bool Has(const std::string &log, const char *line) { return log.find(line) != std::string::npos; }
    // Programs one cloud filter through the module as the tunnel set-up
    // does (every other entry removed), turns the flow director on and
    // registers the VXLAN port.
    static void ProgramCloudFilter(_ADAPTER_NODE *node, DULME_FD_FILTER first)
    {
        ADAPTER_HANDLE handle = node->AdapterHandle;
        std::vector<DULME_FD_FILTER> entries(ZelGetFilterCount(handle, ZEL_FILTER_KIND_FLOW_DIRECTOR));
        ASSERT_FALSE(entries.empty());
        for (DULME_FD_FILTER &entry : entries)
            entry.Action = 1;
        first.FlowKind = 13;
        first.ModeWord = DULME_FD_CLOUD_MODE;
        entries[0] = first;
        ZEL_FD_PARAMETERS record = {};
        record.Filters = reinterpret_cast<ZEL_FD_FILTER *>(entries.data());
        record.Mode = DULME_FD_PERFECT_MODE;
        record.Flags = DULME_FD_REINITIALISE;
        ASSERT_EQ(ZelSetFDParams(handle, &record, 1), ZEL_SUCCESS);
        ZelSetOffloadMode(handle, 0);
        ASSERT_EQ(ZelSetOffloadMode(handle, 0x2000000), ZEL_SUCCESS);
        ASSERT_EQ(_ZelConfigureVxlanUdpPort(handle, kVxlanPort), ZEL_SUCCESS);
    }
};

// From the WQ72 on (the WQ72em_a with the external 10GBASE-T PHY its device
// ID carries, whose loopback state the module reads from that PHY) all four
// answer 0 through their entry points and list themselves as supported; the
// earlier MACs leave the slots empty.
TEST_F(DulmeTunnelTest, AnswerZeroFromTheWq72On)
{
    Start();
    for (const zkt::test::DulmePort &port : zkt::test::kDulmePorts) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = Open(port.device);
        u32 ids[128] = {};
        u32 count = 128;
        ASSERT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        const std::vector<u32> listed(ids, ids + count);
        const bool wq72 = port.mac >= 0x30004;
        for (const TunnelTest &test : kTunnelTests) {
            SCOPED_TRACE(test.name);
            EXPECT_EQ(std::count(listed.begin(), listed.end(), test.id), wq72 ? 1 : 0);
            STATUS_CODE status = 1;
            const std::string log = Run(test.entry, node, &status);
            EXPECT_EQ(status, wq72 ? ZEL_SUCCESS : 0xC86A0003u) << log.substr(0, 2000);
        }
    }
}

// What each test checks, broken in the port: inner checksums the transmit
// path leaves alone are flagged by the receiver (the offload tests' second
// pass fails); a tenant id or tunnel type the filter's masks no longer
// ignore is not matched, so tunnelled frames stay on queue 0.
TEST_F(DulmeTunnelTest, FailWhereThePortBreaksWhatTheyCheck)
{
    const struct {
        const char *setting;
        const TunnelTest &test;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        {"inner-checksum-insertion off", kTunnelTests[3], 0x486B701Au,
         "Tx offload failed - checksum corruption detected."},
        {"inner-checksum-insertion off", kTunnelTests[1], 0x486B701Au,
         "Tx offload failed - checksum corruption detected."},
        // The filter holds tenant id 0; the frames carry VNI 1 or key 0x100.
        {"stuck-bits 0xEE74:0xF000", kTunnelTests[2], 0xC86B7014u, "Received in default queue instead."},
        {"stuck-bits 0xEE74:0xF000", kTunnelTests[0], 0xC86B7014u, "Received in default queue instead."},
        // The filter's tunnel flag is 0 (VXLAN): NVGRE frames miss, VXLAN ones still match.
        {"stuck-bits 0xEE74:0x0800", kTunnelTests[0], 0xC86B7014u, "Received in default queue instead."},
        {"stuck-bits 0xEE74:0x0800", kTunnelTests[2], ZEL_SUCCESS, "Packet received in queue 1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.test.name) + " with " + row.setting);
        Start(kWq72, std::string("  setting ") + row.setting + "\n");
        _ADAPTER_NODE *node = Open(kWq72);
        STATUS_CODE status = 1;
        const std::string log = Run(row.test.entry, node, &status);
        EXPECT_EQ(status, row.status);
        EXPECT_TRUE(Has(log, row.line)) << log.substr(0, 2000);
        TearDown();
    }
}

// The cloud filter as the module writes it from an entry: a zero tenant
// id, tunnel type or inner-address byte is not compared, a set one is.
TEST_F(DulmeTunnelTest, CloudFilterMatchesTenantTunnelTypeAndInnerAddress)
{
    Start();
    _ADAPTER_NODE *node = Open(kWq72);
    constexpr u32 kPlain = ~0u;
    const struct {
        const char *what;
        u32 tenant;      // the filter's
        u16 tunnel_type; // the filter's: 0 any, 1 NVGRE only
        u8 inner_byte;   // the filter's first inner-address byte (0: any)
        bool nvgre;      // the frame's
        u32 frame_tenant;
        u8 frame_inner;
        u16 port;
        bool matched;
    } rows[] = {
        {"any tunnel: VXLAN", 0, 0, 0, false, 1, 0x02, kVxlanPort, true},
        {"any tunnel: NVGRE", 0, 0, 0, true, 0x100, 0x02, kVxlanPort, true},
        {"any tunnel: a plain frame", 0, 0, 0, false, kPlain, 0, kVxlanPort, false},
        {"any tunnel: UDP to another port", 0, 0, 0, false, 1, 0x02, 4789, false},
        {"VNI 7: VNI 7", 7, 0, 0, false, 7, 0x02, kVxlanPort, true},
        {"VNI 7: a wrong VNI", 7, 0, 0, false, 8, 0x02, kVxlanPort, false},
        {"tenant 7: NVGRE key 7", 7, 0, 0, true, 7, 0x02, kVxlanPort, true},
        {"NVGRE only: NVGRE", 0, 1, 0, true, 0x100, 0x02, kVxlanPort, true},
        {"NVGRE only: VXLAN", 0, 1, 0, false, 0x100, 0x02, kVxlanPort, false},
        {"inner 04:00:00:00:00:00: that address", 0, 0, 0x04, false, 1, 0x04, kVxlanPort, true},
        {"inner 04:00:00:00:00:00: another", 0, 0, 0x04, false, 1, 0x06, kVxlanPort, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        DULME_FD_FILTER filter = {};
        filter.TenantId = row.tenant;
        filter.TunnelType = row.tunnel_type;
        filter.InnerMacByte = row.inner_byte;
        filter.Queue = 5;
        ProgramCloudFilter(node, filter);
        const zkt::sim::DulmeFdir::Steer steer =
            Model(kWq72).fdir().Match(TunnelFrame(row.nvgre, row.frame_tenant, row.frame_inner, row.port));
        EXPECT_EQ(steer.matched, row.matched);
        if (row.matched) {
            EXPECT_EQ(steer.queue, 5u);
        }
    }
    ZelSetOffloadMode(node->AdapterHandle, 0);
}

// tshark reads the frames the offload tests send as VXLAN (VNI 1) and NVGRE
// (key 0x100) tunnels; in the transmit pass every outer and inner IPv4, TCP
// and UDP checksum the port inserted is right.
TEST_F(DulmeTunnelTest, FramesOnTheWireAreWellFormedTunnels)
{
    if (access(zkt::test::kTshark, X_OK) != 0)
        GTEST_SKIP() << "tshark is not installed";
    for (const TunnelTest &test : {kTunnelTests[3], kTunnelTests[1]}) {
        SCOPED_TRACE(test.name);
        zkt::test::ScratchDir scratch;
        const std::string capture = scratch.file("port.pcap");
        Start(kWq72, "  setting pcap " + capture + "\n");
        _ADAPTER_NODE *node = Open(kWq72);
        STATUS_CODE status = 1;
        Run(test.entry, node, &status);
        ASSERT_EQ(status, ZEL_SUCCESS);
        const std::vector<std::string> lines =
            zkt::test::TsharkFields(capture,
                                    {"vxlan.vni", "gre.key", "ip.checksum.status", "tcp.checksum.status",
                                     "udp.checksum.status", "eth.dst"},
                                    {"udp.port==1023,vxlan"});
        ASSERT_GE(lines.size(), 200u);
        // The transmit pass: the last 100 frames.
        for (size_t i = lines.size() - 100; i < lines.size(); i++) {
            SCOPED_TRACE(lines[i]);
            std::vector<std::string> f = zkt::test::Split(lines[i]);
            f.resize(6);
            EXPECT_EQ(f[0], test.nvgre ? "" : "1");
            EXPECT_EQ(f[1], test.nvgre ? "0x00000100" : "");
            EXPECT_EQ(f[2], "1,1") << "outer and inner IPv4 header checksums";
            EXPECT_EQ(f[3].find_first_not_of("1,"), std::string::npos) << "TCP";
            EXPECT_EQ(f[4].find_first_not_of("12,"), std::string::npos) << "UDP (2: none sent)";
        }
        TearDown();
    }
}

} // namespace
