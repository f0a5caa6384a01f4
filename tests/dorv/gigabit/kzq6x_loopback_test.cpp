// The gigabit family's loopback tests on the simulated gigabit ports: the
// preconfigured tests by id on every default port, the loopback engine's
// limits, a lost frame, a refused loopback mode (the JQ84's mPHY loopback
// with an mPHY that never answers among them), and the external loopback
// through a plug.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_test_support.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "traffic_test_support.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"

namespace {

_DORV_EVENT *g_stop_word = nullptr;

class Kzq6xLoopbackTest : public zkt::test::TrafficFixture {
protected:
    // The module's special-device flag: its preconfigured runs send 500
    // frames instead of 50000, which keeps a run of every port short.
    static void MarkSpecial(_ADAPTER_NODE *node)
    {
        zel::module0::HwOf(_ZelHandleToStructurePtr(node->AdapterHandle))->mac.special_platform = true;
    }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node->AdapterHandle, offset, &value);
        return value;
    }
    static _DORV_TXRX_PARAMETERS Short(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(nullptr, 0);
        p.PacketsToSend = packets;
        p.GenerateRandomPacketSize = 0;
        return p;
    }
};

TEST_F(Kzq6xLoopbackTest, PreconfiguredTestsPassOnEveryDefaultPort)
{
    StartHost();
    struct Port {
        DEVICE_LOCATION location;
        const char *name;
    } ports[] = {{Location(1, 0, 2), "gigabit port"},
                 {Location(2, 0, 0), "JQ80 fibre"},
                 // The JQ40 cuts sends to 128-byte units; the extended test's
                 // segmentation pass once lost the end of each segmented
                 // packet that way.
                 {Location(2, 0, 1), "JQ40 copper"},
                 {Location(0, 0x19, 0, 1), "chipset LAN"}};
    for (const Port &port : ports) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = OpenNode(port.location, DORV_INIT_TXRX);
        MarkSpecial(node);
        for (u32 id : {5u, 6u, 17u, 18u}) {
            SCOPED_TRACE(id);
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        }
    }
}

TEST_F(Kzq6xLoopbackTest, FullLoopbackTestRestoresThePacketBuffer)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    const u32 before = Register(node, 0x1000);
    ZelEnableDebugPrint(0x100000);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 17, &stop, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Register(node, 0x1000), before);
    const std::string log = DebugText();
    EXPECT_NE(log.find("Setting PBA to min for RX\n"), std::string::npos);
    EXPECT_NE(log.find("Setting PBA to max for RX\n"), std::string::npos);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 50000u);
}

TEST_F(Kzq6xLoopbackTest, FailedFirstPassSkipsTheSecondAndRestoresThePacketBuffer)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    const u32 before = Register(node, 0x1000);
    ZelEnableDebugPrint(0x100000);
    // Stopped from the progress callback while the first pass runs.
    _DORV_EVENT stop = 0;
    g_stop_word = &stop;
    const auto cancel = [](void *) { dorv::StoreStopWord(g_stop_word, 1); };
    EXPECT_NE(DorvPerformDiagnosticTest(node, cancel, 10, 17, &stop, nullptr, nullptr), ZEL_SUCCESS);
    const std::string log = DebugText();
    EXPECT_NE(log.find("Not running second pass because first pass failed"), std::string::npos);
    EXPECT_EQ(log.find("Setting PBA to max for RX\n"), std::string::npos);
    EXPECT_NE(log.find("Restoring original PBA value of"), std::string::npos);
    EXPECT_EQ(Register(node, 0x1000), before);
}

// Lines of a tshark run over a capture.
std::string Tshark(const std::string &pcap, const std::vector<std::string> &options, const std::string &out)
{
    std::vector<std::string> words = {"/usr/bin/tshark", "-r", pcap, "-o", "tcp.check_checksum:TRUE"};
    words.insert(words.end(), options.begin(), options.end());
    return zkt::test::ProgramOutput(words, out);
}

size_t Lines(const std::string &text)
{
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

TEST_F(Kzq6xLoopbackTest, ExtendedTestOnTheWire)
{
    const std::string pcap = scratch_.file("extended.pcap");
    _ADAPTER_NODE *node = OpenLoopedPort("  setting pcap " + pcap + "\n");
    _DorvInitFuncPointers(node->DeviceLocation, node);
    MarkSpecial(node);
    ASSERT_NE(ZelGetOffloadCapabilities(node->AdapterHandle) & 0x2000, 0u) << "the port segments";
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 18, &stop, nullptr, nullptr), ZEL_SUCCESS);
    std::string error;
    ASSERT_TRUE(Model().Configure("pcap", scratch_.file("after.pcap"), &error)) << error; // closes the capture
    const std::string diagnostic = Tshark(pcap, {"-Y", "eth.type==0x8887", "-T", "fields", "-e", "frame.len"},
                                          scratch_.file("diagnostic.txt"));
    EXPECT_GE(Lines(diagnostic), 500u) << "the first pass's diagnostic frames";
    const std::string good = Tshark(pcap, {"-Y", "tcp.checksum.status==1", "-T", "fields", "-e", "frame.len"},
                                    scratch_.file("good.txt"));
    const std::string bad = Tshark(pcap, {"-Y", "tcp.checksum.status==0 || ip.checksum.status==0", "-T", "fields",
                                          "-e", "frame.len"},
                                   scratch_.file("bad.txt"));
    EXPECT_GT(Lines(good), 500u) << "the segmentation pass's TCP segments";
    EXPECT_EQ(Lines(bad), 0u) << bad;
}

TEST_F(Kzq6xLoopbackTest, SegmentationLoopbackAgreesWithThePortsSegmentation)
{
    // The TSO test's run (id 19: offload mode 0x2000, advanced descriptors,
    // the TCP format up to the largest packet) with 300 packets instead of
    // 50000: the lock-step transmit-offload variant compares every segment
    // the port cuts with the library's own cut byte for byte, and tshark
    // finds every segment's TCP checksum good.
    const std::string pcap = scratch_.file("tso.pcap");
    _ADAPTER_NODE *node = OpenLoopedPort("  setting pcap " + pcap + "\n");
    _DorvInitFuncPointers(node->DeviceLocation, node);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(nullptr, 0);
    p.PacketsToSend = 300;
    p.MinRandomPacketSize = 64;
    ZelGetMaxPacketSize(handle, &p.MaxRandomPacketSize);
    p.PacketFormat = 0xFFFFFFFFFF060001ull;
    p.DontResetAdapter = 1;
    ZelResetAdapter(handle);
    ASSERT_EQ(ZelSetOffloadMode(handle, 0x2000), ZEL_SUCCESS);
    ZelSetTxDescriptorType(handle, 1);
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvTestLoopback(node, nullptr, 0, nullptr, &stop, p), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    std::string error;
    ASSERT_TRUE(Model().Configure("pcap", scratch_.file("after.pcap"), &error)) << error; // closes the capture
    const std::string good = Tshark(pcap, {"-Y", "tcp.checksum.status==1", "-T", "fields", "-e", "tcp.len"},
                                    scratch_.file("good.txt"));
    const std::string bad = Tshark(pcap, {"-Y", "tcp.checksum.status==0", "-T", "fields", "-e", "frame.len"},
                                   scratch_.file("bad.txt"));
    EXPECT_GT(Lines(good), 300u) << "large packets are cut into several segments";
    EXPECT_EQ(Lines(bad), 0u) << bad;
}

TEST_F(Kzq6xLoopbackTest, RetryAndRoundLimits)
{
    const struct {
        u64 packets;
        u32 retries;
        u32 rounds;
    } rows[] = {{100000, 20, 20}, {10000, 3, 2}, {0xFFFFFFFF, 0xFFFFFFFFu / 5000, 1}, {4999, 3, 1}, {0, 3, 1}};
    for (const auto &row : rows) {
        EXPECT_EQ(_DorvKzq6xLoopbackRetryLimit(row.packets), row.retries) << row.packets;
        EXPECT_EQ(_DorvKzq6xLoopbackRoundLimit(row.packets), row.rounds) << row.packets;
    }
}

TEST_F(Kzq6xLoopbackTest, LostFrameRestartsAndRefusedModeSendsNothing)
{
    _ADAPTER_NODE *node = OpenLoopedPort("  setting drop-frame 3\n");
    _DorvInitFuncPointers(node->DeviceLocation, node); // the family's own table again
    ZelEnableDebugPrint(0x100000 | 0x900000);
    _DORV_EVENT stop = 0;
    // 10000 frames allow two rounds: the lost frame is sent again in the
    // second. With 20 frames there is one round, and the loss ends the test.
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, Short(10000)), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find("_DorvKzq6xLoopback resetting and continuing. Packets Sent: 3\n"), std::string::npos);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 10000u);
    std::string error;
    ASSERT_TRUE(Model().Configure("drop-frame", "3", &error)) << error;
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, Short(20)), DORV_PACKET_NOT_RECEIVED);
    // A copper port has no transceiver loopback: the link keeps mode 0.
    Engine().ClearSentFrames();
    const u64 sent = Engine().sent_count();
    _DORV_TXRX_PARAMETERS p = Short(20);
    EXPECT_EQ(_DorvKzq6xTestTransceiverLoopback(node, &p, nullptr, 0, nullptr, &stop), KZQ6X_LOOPBACK_MODE_NOT_SET);
    EXPECT_EQ(Engine().sent_count(), sent) << "no frame is sent";
    EXPECT_NE(DebugText().find("Asked for loopback mode 3 got 0\n"), std::string::npos);
}

// The JQ84's mPHY loopback through the engine: an mPHY that answers loops
// the frames back; one that never finishes an access makes the module refuse

// The basic statistics in the library's order, which the tool prints by
// position: good transmits (the fourth word) before good receives (the
// fifth).
TEST_F(Kzq6xLoopbackTest, BasicStatisticsGiveGoodTransmitsBeforeGoodReceives)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DorvInitFuncPointers(node->DeviceLocation, node);
    Model().registers().Poke(0x4080, 3); // good packets transmitted
    Model().registers().Poke(0x4074, 2); // good packets received
    u64 basic[7] = {};
    ASSERT_EQ(DorvGetBasicHwStats(node, basic), ZEL_SUCCESS);
    EXPECT_EQ(basic[3], 3u) << "good packets transmitted";
    EXPECT_EQ(basic[4], 2u) << "good packets received";
}

// One lost frame is sent again after a restart, but a loss that goes on
// (every second frame) outlasts the restarts and fails the test; once the
// loss ends the port passes again.
TEST_F(Kzq6xLoopbackTest, SustainedLossFailsWhereOneLostFrameIsSentAgain)
{
    _ADAPTER_NODE *node = OpenLoopedPort("  setting drop-every 2\n");
    _DorvInitFuncPointers(node->DeviceLocation, node);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, Short(10000)), DORV_PACKET_NOT_RECEIVED);
    EXPECT_LT(node->DiagsStats.PacketsReceived, 10u);
    std::string error;
    EXPECT_FALSE(Model().Configure("drop-every", "two", &error));
    ASSERT_TRUE(Model().Configure("drop-every", "0", &error)) << error;
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, Short(200)), ZEL_SUCCESS);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 200u);
}

// Counters a caller did not clear (ClearStatsCounts 0) already stand near or
// past the count. A restart after a lost frame that brings PacketsSent to the
// count ends the run with the lost frame's status, not a pass; and a run
// whose counters already stand past the count still loops its frames before
// it can pass, where it once passed at once with nothing sent.
TEST_F(Kzq6xLoopbackTest, CountersLeftOverTheCountNeitherHideALossNorPassUnsent)
{
    const struct {
        const char *name;
        const char *settings;
        u64 packets, sent, received;
        STATUS_CODE result;
        u64 frames; // on the wire
    } rows[] = {
        // Two rounds allowed; the frame lost in the first, and the restart's
        // count (the 10004 that came back) is past the 10000 asked.
        {"loss restarted past the count", "  setting drop-frame 15\n", 10000, 9990, 9990, DORV_PACKET_NOT_RECEIVED, 15},
        {"counters already past the count", "", 20, 30, 0, ZEL_SUCCESS, 20},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenLoopedPort(row.settings);
        _DorvInitFuncPointers(node->DeviceLocation, node);
        _DORV_EVENT stop = 0;
        _DORV_TXRX_PARAMETERS p = Short(row.packets);
        p.ClearStatsCounts = 0;
        node->DiagsStats.PacketsSent = row.sent;
        node->DiagsStats.PacketsReceived = row.received;
        Engine().ClearSentFrames();
        const u64 before = Engine().sent_count();
        EXPECT_EQ(_DorvKzq6xTestMacLoopback(node, &p, nullptr, 0, nullptr, &stop), row.result);
        EXPECT_EQ(Engine().sent_count() - before, row.frames);
        TearDown();
    }
}

// the mode (it records none), so the engine stops before its first frame.
TEST_F(Kzq6xLoopbackTest, MphyLoopbackAndItsRefusal)
{
    const struct {
        const char *mphy;
        STATUS_CODE result;
        bool frames_sent;
    } cases[] = {{"yes", ZEL_SUCCESS, true}, {"busy", KZQ6X_LOOPBACK_MODE_NOT_SET, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mphy);
        StartHost(zkt::test::Jq40PortAs("0x1311", std::string("  setting mphy ") + c.mphy + "\n"));
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        ZelEnableDebugPrint(0x900000);
        _DORV_TXRX_PARAMETERS p = Short(20);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvKzq6xTestLoopback(node, &p, nullptr, 0, nullptr, &stop, 5), c.result);
        EXPECT_EQ(!Model("02:00.1").dma().SentFrames().empty(), c.frames_sent);
        EXPECT_EQ(node->DiagsStats.PacketsSent != 0, c.frames_sent);
        if (!c.frames_sent) {
            EXPECT_NE(DebugText().find("Asked for loopback mode 5 got 0\n"), std::string::npos);
        }
        TearDown();
    }
}

TEST_F(Kzq6xLoopbackTest, RevisionZeroJq40SendsFixedFramesOnQueueZero)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    _ZelHandleToStructurePtr(node->AdapterHandle)->RevisionId = 0;
    _DORV_TXRX_PARAMETERS p = Short(10);
    p.GenerateRandomPacketSize = 1;
    p.TxQueueNumber = 3;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvKzq6xTestMacLoopback(node, &p, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(p.TxQueueNumber, 0u);
    EXPECT_EQ(p.PacketSize, 1024u);
    EXPECT_EQ(p.BytesPerTransmit, 2048u);
    EXPECT_EQ(p.GenerateRandomPacketSize, 0);
    for (const auto &frame : Model("02:00.1").dma().SentFrames())
        EXPECT_EQ(frame.size(), 1024u);
}

TEST_F(Kzq6xLoopbackTest, ExternalLoopbackWithAndWithoutThePlug)
{
    for (const bool plugged : {true, false}) {
        SCOPED_TRACE(plugged);
        _ADAPTER_NODE *node = OpenLoopedPort(plugged ? "  setting cable loopback\n" : "  setting link down\n");
        _DorvInitFuncPointers(node->DeviceLocation, node);
        LINK_SETTINGS before = {};
        before.Size = sizeof(before);
        ZelGetLinkSettings(node->AdapterHandle, &before);
        KZQ6X_EXTERNAL_LOOPBACK_REQUEST request = {100, 100, 100, 0};
        char text[256] = "old text";
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, 8, nullptr, &request, text);
        if (plugged) {
            EXPECT_EQ(status, ZEL_SUCCESS);
            EXPECT_STREQ(text, "");
        } else {
            EXPECT_EQ(status, DORV_NO_LINK);
            EXPECT_STREQ(text, "External Loopback Test failed loopback at 10Mbps.\n");
        }
        LINK_SETTINGS after = {};
        after.Size = sizeof(after);
        ZelGetLinkSettings(node->AdapterHandle, &after);
        EXPECT_EQ(after.AutoNegEnabled, before.AutoNegEnabled);
        EXPECT_EQ(after.ForcedSpeedDuplex, before.ForcedSpeedDuplex);
        EXPECT_EQ(after.LoopbackMode, 0u);
        TearDown();
    }
}

TEST_F(Kzq6xLoopbackTest, ExternalLoopbackCancelledFromTheCallback)
{
    _ADAPTER_NODE *node = OpenLoopedPort("  setting cable loopback\n");
    _DorvInitFuncPointers(node->DeviceLocation, node);
    _DORV_EVENT stop = 0;
    g_stop_word = &stop;
    KZQ6X_EXTERNAL_LOOPBACK_REQUEST request = {100000, 100, 100, 0};
    char text[256] = "";
    const auto cancel = [](void *) { dorv::StoreStopWord(g_stop_word, 1); };
    EXPECT_EQ(DorvPerformDiagnosticTest(node, cancel, 10, 8, &stop, &request, text), KZQ6X_OPERATOR_TERMINATION);
    EXPECT_STREQ(text, "External Loopback Test cancelled by user during 10Mbps test.\n");
    LINK_SETTINGS after = {};
    after.Size = sizeof(after);
    ZelGetLinkSettings(node->AdapterHandle, &after);
    EXPECT_EQ(after.LoopbackMode, 0u);
}

TEST_F(Kzq6xLoopbackTest, Jq63RunsTheFourthSpeed)
{
    std::string text = zkt::sim::PlaceholderTopology();
    const size_t at = text.find("function 02:00.1");
    const std::string model = "  model gigabit-zv15\n";
    text.insert(text.find(model, at) + model.size(), "  setting cable loopback\n");
    text.replace(text.find("0x1321", at), 6, "0x1341"); // the JQ40 port as a JQ63
    StartHost(text);
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ASSERT_EQ(node->TestTable.ExternalLoopbackTest, _DorvJQ63ExternalLoopbackTest);
    ZelEnableDebugPrint(0x100000);
    KZQ6X_EXTERNAL_LOOPBACK_REQUEST request = {0, 0, 0, 50};
    char line[80] = "";
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 8, nullptr, &request, line), ZEL_SUCCESS);
    const std::string log = DebugText();
    EXPECT_NE(log.find("External loopback at 2500mbit running.\n"), std::string::npos);
    EXPECT_NE(log.find("External loopback at 1000mbit requested 0 packets - skipping.\n"), std::string::npos);
    EXPECT_EQ(_DorvKzq6xExternalLoopbackTest(node, &request, line, nullptr), ZEL_INVALID_PARAMETER)
        << "the three-speed form sees no packets";
}

TEST_F(Kzq6xLoopbackTest, ExternalLoopbackBadRequests)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DorvInitFuncPointers(node->DeviceLocation, node);
    ZelEnableDebugPrint(0x810000);
    KZQ6X_EXTERNAL_LOOPBACK_REQUEST none = {0, 0, 0, 5};
    char text[80] = "";
    EXPECT_EQ(_DorvKzq6xExternalLoopbackTest(node, &none, text, nullptr), ZEL_INVALID_PARAMETER)
        << "the 2500 Mb/s count is the JQ63's only";
    EXPECT_NE(DebugText().find("Incorrect number of packets set for all supported speeds"), std::string::npos);
    EXPECT_EQ(_DorvKzq6xExternalLoopbackTest(node, nullptr, text, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvKzq6xExternalLoopbackTest(nullptr, &none, text, nullptr), ZEL_INVALID_PARAMETER);
    for (u32 speed : {0u, 2500u, 40u})
        EXPECT_EQ(_DorvKzq6xSetupExternalLoopback(node, speed, nullptr), ZEL_NOT_IMPLEMENTED) << speed;
    EXPECT_EQ(_DorvKzq6xSetupExternalLoopback(node, 100, nullptr), ZEL_SUCCESS);
}

} // namespace
