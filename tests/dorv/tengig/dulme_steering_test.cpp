// Flow director (test 45) and receive-side coalescing (test 37) on the
// built-in host's 10-gigabit functions, the ZV59 port and the WQ70 (and on
// the WQ72 family's ports of the family's test host), through the
// dispatcher a tool user reaches them by: the filters the library makes
// for the test steer each frame to its queue, and the segments of three
// interleaved flows come back as three coalesced frames. Each test also
// fails where the port breaks what it checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dulme_port_support.h"
#include "dorv_tests.h"
#include "zel_debug.h"

namespace {

constexpr u32 kRsc = 37, kFlowDirector = 45;

class DulmeSteeringTest : public zkt::test::DulmePortFixture {
protected:
    // The built-in host's 10-gigabit functions, extra lines on one of them.
    void StartBuiltIn(u8 device = 0xFF, const std::string &lines = "")
    {
        std::string text = zkt::sim::DulmeDefaultTopology();
        if (device != 0xFF) {
            char head[40];
            snprintf(head, sizeof(head), "function 0002:00:%02x.0", device);
            const size_t at = text.find("  model dulme\n", text.find(head));
            text.insert(at + 14, lines);
        }
        StartHost(text);
    }
    std::string Run(_ADAPTER_NODE *node, u32 id, STATUS_CODE *status)
    {
        ZelEnableDebugPrint(0x800000 | 0x900000);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        *status = DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr);
        return DebugText().substr(before);
    }
    static bool Has(const std::string &log, const char *line) { return log.find(line) != std::string::npos; }
    static bool Listed(_ADAPTER_NODE *node, u32 id)
    {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
        EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        return std::find(ids, ids + count, id) != ids + count;
    }
};

TEST_F(DulmeSteeringTest, PassOnTheBuiltInPorts)
{
    const struct {
        const char *name;
        u8 device;
    } ports[] = {{"ZV59", 0}, {"WQ70", 1}};
    for (const auto &port : ports) {
        SCOPED_TRACE(port.name);
        StartBuiltIn();
        _ADAPTER_NODE *node = Open(port.device);
        for (u32 id : {kFlowDirector, kRsc}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(Listed(node, id));
            STATUS_CODE status = 1;
            const std::string log = Run(node, id, &status);
            EXPECT_EQ(status, ZEL_SUCCESS) << log.substr(0, 3000);
            if (id == kFlowDirector) {
                // 8191 filters: round 1 sends them all, round 2 twice as many.
                EXPECT_EQ(Count(log, "Packet received in queue"), 3u * 8191u);
                EXPECT_TRUE(Has(log, "Packet received in queue 127\n"));
                EXPECT_TRUE(Has(log, "Exiting Flow Director Offload test with status 0.\n"));
            } else {
                EXPECT_TRUE(Has(log, "RSC Offload: Sending packet segments. 9 Segments created\n")) << log;
                EXPECT_EQ(Count(log, "RSC Offload: Received RSC packet validated against source. PASS!\n"), 3u)
                    << log;
                // Each coalesced frame holds its flow's three segments.
                EXPECT_EQ(Count(log, "Descriptor value: 00000708'00060063\n"), 3u) << log;
            }
        }
        TearDown();
    }
}

// Broken in the port: the flow director's signature half of every stored
// hash reads 0, so no frame finds its filter and the first lands on queue
// 0; a receive queue whose coalescing bit does not stick hands every
// segment over alone.
TEST_F(DulmeSteeringTest, FailWhereThePortBreaksWhatTheyCheck)
{
    const struct {
        u32 id;
        const char *setting;
        STATUS_CODE status;
        const char *line;
        size_t lines;
    } rows[] = {
        {kFlowDirector, "stuck-bits 0xEE28:0xFFFF0000", 0xC86B7014u, "Received in default queue instead \n", 1},
        {kRsc, "stuck-bits 0x102C:0x1", 0xC86B7023u, "RSC Offload: Packet received was not an RSC packet.\n", 9},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        StartBuiltIn(0, std::string("  setting ") + row.setting + "\n");
        _ADAPTER_NODE *node = Open(0);
        STATUS_CODE status = 0;
        const std::string log = Run(node, row.id, &status);
        EXPECT_EQ(status, row.status) << log.substr(0, 3000);
        EXPECT_EQ(Count(log, row.line), row.lines) << log.substr(0, 3000);
        TearDown();
    }
}

// The WQ72 family's ports (on the family's test host) run the same tests
// from the same table rows: the flow director in signature mode beside the
// cloud filter mode those MACs also have, coalescing on their queue 0.
TEST_F(DulmeSteeringTest, PassOnTheWq72Family)
{
    for (const zkt::test::DulmePort &port : zkt::test::kDulmePorts) {
        if (port.mac < 0x30004)
            continue;
        SCOPED_TRACE(port.name);
        Start();
        _ADAPTER_NODE *node = Open(port.device);
        for (u32 id : {kFlowDirector, kRsc}) {
            SCOPED_TRACE(id);
            STATUS_CODE status = 1;
            const std::string log = Run(node, id, &status);
            EXPECT_EQ(status, ZEL_SUCCESS) << log.substr(0, 2000);
        }
        TearDown();
    }
}

} // namespace
