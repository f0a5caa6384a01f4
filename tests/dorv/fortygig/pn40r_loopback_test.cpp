// The switch host interface family's loopback tests on a simulated PEP in
// switch loopback: the loop and the switch (WPC) loopback test, a mode the
// PEP cannot take, the preconfigured test through the public loopback test,
// the push-mode switch loopback and the IPv4 checksum receive check.
#include <gtest/gtest.h>

#include <cstring>

#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "dorv_txrx_tests.h"
#include "pn40r_port_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class Pn40rLoopbackTest : public Pn40rPortFixture {
protected:
    static _DORV_TXRX_PARAMETERS Packets(u64 count)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = count;
        p.PacketSize = 200;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.PacketVerifyPercentage = 100;
        p.ClearStatsCounts = 1;
        p.VerifyReceiveData = 1;
        return p;
    }
    static u32 LoopbackMode(_ADAPTER_NODE *node)
    {
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelGetLinkState(node->AdapterHandle, &state);
        return state.LoopbackMode;
    }
};

// The switch loopback test carries every packet back; the link is left
// without loopback and the units off.
TEST_F(Pn40rLoopbackTest, SwitchLoopbackCarriesThePackets)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 0;
    std::string log;
    STATUS_CODE status = 0;
    log = Logged([&] { status = DorvTestSwitchLoopback(node, nullptr, 0, nullptr, &stop, Packets(40)); }, 0xB10000);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(node->DiagsStats.PacketsSent, 40u);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 40u);
    EXPECT_TRUE(Has(log, "Entering _DorvPn40rTestLoopback\n")) << log;
    EXPECT_TRUE(Has(log, "Entering _DorvPn40rLoopback\n"));
    EXPECT_EQ(LoopbackMode(node), 0u);
}

// A lost packet restarts the adapter and the run goes on from the packets
// received (the sent count set back to them), up to three restarts; a
// packet lost at once ends the run. Every way out reads the statistics.
TEST_F(Pn40rLoopbackTest, LoopRestartsAfterALostPacket)
{
    const struct {
        const char *name;
        const char *settings;
        u64 packets;
        STATUS_CODE status;
        const char *line;
        bool restarted;
    } rows[] = {
        {"the fifth packet lost", "  setting loopback-lose 5\n", 40, ZEL_SUCCESS,
         "_DorvPn40rLoopback resetting and continuing. Packets Sent: 5\n", true},
        {"the first packet lost", "  setting loopback-lose 1\n", 40, DORV_PACKET_NOT_RECEIVED, nullptr, false},
        // The fourth restart is one more than a run of 40 packets allows.
        {"a packet lost after each of four restarts",
         "  setting loopback-lose 5\n  setting loopback-lose 10\n  setting loopback-lose 15\n"
         "  setting loopback-lose 20\n",
         40, DORV_PACKET_NOT_RECEIVED, "_DorvPn40rLoopback - too many times a packet was expected and not received.\n",
         true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.settings);
        _DORV_TXRX_PARAMETERS p = Packets(row.packets);
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(node->AdapterHandle, &settings);
        settings.LoopbackMode = PN40R_D_LOOPBACK_SWITCH;
        ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
        _DORV_EVENT stop = 0;
        STATUS_CODE status = 0;
        const std::string log = Logged([&] { status = _DorvPn40rLoopback(node, &p, &settings, 0, nullptr, &stop); });
        EXPECT_EQ(status, row.status);
        if (row.line) {
            EXPECT_TRUE(Has(log, row.line)) << log;
        }
        EXPECT_EQ(Has(log, "resetting and continuing"), row.restarted);
        if (row.status == ZEL_SUCCESS) {
            EXPECT_GE(node->DiagsStats.PacketsSent, row.packets);
            EXPECT_EQ(node->DiagsStats.PacketsReceived, node->DiagsStats.PacketsSent);
        }
        EXPECT_EQ(std::memcmp(node->HardwareStats, &Family(node).stats, PN40R_D_STATISTICS_BYTES), 0)
            << "the statistics read at the end";
        TearDown();
    }
}

// A mode the PEP does not take leaves the link state without it: the loop
// answers before any traffic.
TEST_F(Pn40rLoopbackTest, AModeThePepCannotTakeFailsTheLoop)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_TXRX_PARAMETERS p = Packets(10);
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    settings.LoopbackMode = 1; // MAC loopback
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = _DorvPn40rLoopback(node, &p, &settings, 0, nullptr, &stop); });
    EXPECT_EQ(status, PN40R_D_LOOPBACK_STATE_FAILED);
    EXPECT_TRUE(Has(log, "Failing loopbackmode because loopback state could not be established\n")) << log;
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(_DorvPn40rLoopback(node, nullptr, &settings, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

// The preconfigured test runs the public loopback test in the node's
// preferred mode, the switch loopback, and leaves the link without it.
TEST_F(Pn40rLoopbackTest, PreconfiguredLoopbackRunsTheSwitchLoopback)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = DorvPreconfiguredMacLoopbackTest(node, &stop); }, 0xB10000);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "Entering _DorvPn40rPerformPreconfiguredLoopbackTest\n")) << log;
    EXPECT_TRUE(Has(log, "Entering _DorvPn40rTestLoopback\n"));
    EXPECT_GE(node->DiagsStats.PacketsSent, 50000u);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    EXPECT_EQ(LoopbackMode(node), 0u);
}

// Push mode: the run in push mode with the switch loopback, then the
// transmit mode and the link as they were. A missing node or stop word, or
// one that already asks to stop, answers 1 with only the closing line.
TEST_F(Pn40rLoopbackTest, PushModeSwitchLoopback)
{
    _ADAPTER_NODE *node = OpenPort();
    const u32 mode = ZelGetTxMode(node->AdapterHandle);
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    std::string log = Logged([&] { status = DorvTestPushMode(node, &stop); });
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "Using generic preconfigured Switch loopback\n"));
    EXPECT_TRUE(Has(log, "\nPush Mode Switch Loopback Test Beginning\n"));
    EXPECT_TRUE(Has(log, "Push Mode Switch Loopback Test ending returning 00000000 - "));
    EXPECT_GE(node->DiagsStats.PacketsSent, 50000u);
    EXPECT_EQ(ZelGetTxMode(node->AdapterHandle), mode);
    EXPECT_EQ(LoopbackMode(node), 0u);

    const std::string closing = std::string("Push Mode Switch Loopback Test ending returning 00000001 - ") +
                                _DorvLookupStatusCodeString(1, nullptr) + "\n";
    const struct {
        const char *name;
        _ADAPTER_NODE *node;
        bool stop_word;
    } rows[] = {{"stop word already 1", node, true}, {"no stop word", node, false}, {"no node", nullptr, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        stop = 1;
        log = Logged([&] { status = _DorvPn40rTestPushMode(row.node, row.stop_word ? &stop : nullptr); });
        EXPECT_EQ(status, ZEL_INVALID_PARAMETER);
        EXPECT_EQ(log, closing);
    }
}

// A frame the switch carries back altered is a verification error: push
// mode answers 0x486B701A and still leaves the transmit mode and the link as
// they were.
TEST_F(Pn40rLoopbackTest, PushModeAnswersACorruptedFrame)
{
    _ADAPTER_NODE *node = OpenPort("  setting loopback-corrupt 7\n");
    const u32 mode = ZelGetTxMode(node->AdapterHandle);
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = DorvTestPushMode(node, &stop); });
    EXPECT_EQ(status, DORV_VALIDATION_FAILED) << log;
    EXPECT_EQ(status, 0x486B701Au);
    EXPECT_TRUE(Has(log, std::string("Push Mode Switch Loopback Test ending returning 486b701a - ") +
                             _DorvLookupStatusCodeString(DORV_VALIDATION_FAILED, nullptr) + "\n"))
        << log;
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 1u);
    EXPECT_LT(node->DiagsStats.PacketsSent, 50000u);
    EXPECT_EQ(ZelGetTxMode(node->AdapterHandle), mode);
    EXPECT_EQ(LoopbackMode(node), 0u);
}

// The receive check reads the write-back's status word: an IPv4 frame's
// header checksum is checked, and a wrong one marked.
TEST_F(Pn40rLoopbackTest, ReceiveChecksumOffloadOverTheSwitchLoopback)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = DorvTestRxChecksumOffload(node, nullptr, &stop); });
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_FALSE(Has(log, "failed to set IPCS"));
    // Without the receive buffer no frame is read.
    _DORV_TXRX_PARAMETERS p = Packets(1);
    u8 good = 0xEE;
    {
        zkt::sim::HeapShortage shortage(16384);
        EXPECT_EQ(_DorvPn40rReceiveAndCheckIpv4Checksum(node, &p, &stop, &good), DORV_PACKET_NOT_RECEIVED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(good, 0xEE);
    EXPECT_EQ(_DorvPn40rReceiveAndCheckIpv4Checksum(node, &p, &stop, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
