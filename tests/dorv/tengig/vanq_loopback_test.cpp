// The iWARP cluster family's loopback on the simulated board: PHY loopback
// through the engine to the broadcast address, five attempts on a PHY that
// never loops back, the preconfigured test with PHY and (absent) MAC
// loopback, and external loopback through a plug with its counts.
#include <cstring>

#include "vanq_port_support.h"
#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"

namespace {

using namespace zkt::test;
using VanqLoopback = VanqPortTest;

bool AllBroadcast(const std::vector<zkt::sim::Frame> &frames)
{
    for (const zkt::sim::Frame &frame : frames) {
        if (frame.size() < 6 || std::memcmp(frame.data(), "\xFF\xFF\xFF\xFF\xFF\xFF", 6) != 0)
            return false;
    }
    return !frames.empty();
}

TEST_F(VanqLoopback, PhyLoopbackSendsToTheBroadcastAddress)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestPhyLoopback(node, nullptr, 0, nullptr, &stop, Packets(50)), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 50u);
    EXPECT_EQ(node->DiagsStats.VerificationSuccess, 50u);
    EXPECT_EQ(Model().sent().size(), 50u);
    EXPECT_TRUE(AllBroadcast(Model().sent()));
    // The engine turned the units off again.
    EXPECT_EQ(Model().Indexed(0x2000) & 1, 0u);
    EXPECT_EQ(Model().Indexed(0x200C) & 1, 0u);
    // The port is given back without PHY loopback, as every test leaves
    // its own set-up: a port left looped would carry no traffic after the
    // test.
    EXPECT_FALSE(Model().PhyLoopback());
    EXPECT_EQ(_ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings.LoopbackMode, 0u);
}

// The SerDes port has no PHY to loop back in: each of the five attempts
// loses its first packet and resets the adapter for the next.
TEST_F(VanqLoopback, APortThatNeverLoopsBackFailsAfterFiveAttempts)
{
    _ADAPTER_NODE *node = OpenPort(0, "  setting phy-type 1\n");
    ASSERT_NE(node->TestTable.TestPhyLoopback, nullptr);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestPhyLoopback(node, nullptr, 0, nullptr, &stop, Packets(10)), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(Model().sent().size(), 5u);
}

TEST_F(VanqLoopback, TheModeGoesIntoTheCallersSettings)
{
    _ADAPTER_NODE *node = OpenPort();
    LINK_SETTINGS settings = _ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings;
    _DORV_EVENT stop = 0;
    _DORV_TXRX_PARAMETERS p = Packets(5);
    EXPECT_EQ(_DorvVanqTestPhyLoopback(node, &p, &settings, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(settings.LoopbackMode, 2u);
    EXPECT_EQ(_DorvVanqTestLoopback(nullptr, &p, &settings, 0, nullptr, &stop, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvVanqLoopback(node, &p, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

// The PHY flag runs PHY loopback; any other flag the MAC loopback the
// family does not have. Either way the link comes back without loopback.
TEST_F(VanqLoopback, PreconfiguredRunsPhyLoopbackOrTheAbsentMacLoopback)
{
    struct Case {
        u8 flag;
        STATUS_CODE status;
        const char *line;
    } cases[] = {
        {1, ZEL_SUCCESS, "Running PHY loopback\n"},
        {0, ZEL_NOT_IMPLEMENTED, "Running MAC loopback\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        _ADAPTER_NODE *node = OpenPort();
        _DORV_EVENT stop = 0;
        STATUS_CODE status = 0;
        const std::string log =
            Logged([&] { status = DORV_CALL_SLOT(node, PreconfiguredLoopbackTest, c.flag, &stop); });
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(Has(log, "_DorvVanqPreconfiguredLoopbackTest\n"));
        EXPECT_TRUE(Has(log, c.line));
        char returned[64];
        std::snprintf(returned, sizeof(returned), "Loopback function returned %08x\n", c.status);
        EXPECT_TRUE(Has(log, returned));
        EXPECT_FALSE(Model().PhyLoopback());
        EXPECT_EQ(_ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings.LoopbackMode, 0u);
        TearDown();
    }
}

// The preconfigured record's random sizes stay within 64 to 1024 bytes.
TEST_F(VanqLoopback, PreconfiguredSizesStayWithinTheFamilysRange)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DORV_CALL_SLOT(node, PreconfiguredLoopbackTest, 1, &stop), ZEL_SUCCESS);
    size_t smallest = 100000, largest = 0;
    for (const zkt::sim::Frame &frame : Model().sent()) {
        smallest = std::min(smallest, frame.size());
        largest = std::max(largest, frame.size());
    }
    EXPECT_GE(smallest, 60u);
    EXPECT_LE(largest, 1024u);
    EXPECT_GT(largest, 900u);
    EXPECT_TRUE(AllBroadcast(Model().sent()));
}

// The tests the port lists run through the dispatcher: the EEPROM test and
// both loopback ids through the preconfigured PHY loopback.
TEST_F(VanqLoopback, TheListedTestsPassThroughTheDispatcher)
{
    _ADAPTER_NODE *node = OpenPort();
    for (u32 id : {1u, 6u, 17u}) {
        SCOPED_TRACE(id);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
    }
}

class VanqExternal : public VanqPortTest {
protected:
    // The SerDes port (kind 1), with or without a loopback plug.
    _ADAPTER_NODE *OpenSerdes(bool plug)
    {
        return OpenPort(0, std::string("  setting phy-type 1\n") + (plug ? "  setting cable loopback\n" : ""));
    }
    static VANQ_EXTERNAL_LOOPBACK_COUNTS Counts(u32 one_gig, u32 ten_gig = 0)
    {
        VANQ_EXTERNAL_LOOPBACK_COUNTS counts = {};
        counts.Packets1G = one_gig;
        counts.Packets10G = ten_gig;
        return counts;
    }
};

TEST_F(VanqExternal, ThePlugReturnsThePacketsOfTheOneGigabitCount)
{
    _ADAPTER_NODE *node = OpenSerdes(true);
    ASSERT_NE(node->TestTable.ExternalLoopbackTest, nullptr);
    VANQ_EXTERNAL_LOOPBACK_COUNTS counts = Counts(40);
    char message[200] = "old text";
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 1;
    const std::string log = Logged([&] { status = DorvTestExternalLoopback(node, &counts, message, &stop); });
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_STREQ(message, "");
    EXPECT_TRUE(Has(log, "External loopback at 10Gig running.\n"));
    EXPECT_TRUE(Has(log, "Performing Ext. Loopback @ 1000Mbps ...\n"));
    EXPECT_EQ(node->DiagsStats.VerificationSuccess, 40u);
    EXPECT_EQ(Model().sent().size(), 40u);
    EXPECT_TRUE(AllBroadcast(Model().sent()));
    // The plug's settings forced no speed; the saved ones came back without
    // loopback.
    EXPECT_EQ(_ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings.LoopbackMode, 0u);
    EXPECT_EQ(Record(node).CurrentLoopbackMode, 0u);
}

TEST_F(VanqExternal, TestEightRunsThroughTheDispatcher)
{
    _ADAPTER_NODE *node = OpenSerdes(true);
    VANQ_EXTERNAL_LOOPBACK_COUNTS counts = Counts(25);
    char message[200] = {};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 8, &stop, &counts, message), ZEL_SUCCESS);
    EXPECT_EQ(Model().sent().size(), 25u);
}

// The family takes its count from the 1 Gb/s field only.
TEST_F(VanqExternal, CountsWithoutTheOneGigabitCountAnswerOne)
{
    _ADAPTER_NODE *node = OpenSerdes(true);
    struct Case {
        const char *name;
        VANQ_EXTERNAL_LOOPBACK_COUNTS counts;
    } cases[] = {
        {"only 10 Gb/s", Counts(0, 100)},
        {"none", Counts(0)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        _DORV_EVENT stop = 0;
        STATUS_CODE status = 0;
        const std::string log =
            Logged([&] { status = DORV_CALL_SLOT(node, ExternalLoopbackTest, &c.counts, nullptr, &stop); });
        EXPECT_EQ(status, ZEL_INVALID_PARAMETER);
        EXPECT_TRUE(Has(log, "Incorrect number of packets set for all supported speeds"));
        EXPECT_TRUE(Model().sent().empty());
    }
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DORV_CALL_SLOT(node, ExternalLoopbackTest, nullptr, nullptr, &stop), ZEL_INVALID_PARAMETER);
    VANQ_EXTERNAL_LOOPBACK_COUNTS counts = Counts(5);
    EXPECT_EQ(_DorvVanqExternalLoopbackTest(nullptr, &counts, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(VanqExternal, WithoutAPlugEveryAttemptLosesItsPacket)
{
    _ADAPTER_NODE *node = OpenSerdes(false);
    VANQ_EXTERNAL_LOOPBACK_COUNTS counts = Counts(10);
    char message[200] = {};
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    const std::string log =
        Logged([&] { status = DORV_CALL_SLOT(node, ExternalLoopbackTest, &counts, message, &stop); });
    EXPECT_EQ(status, DORV_PACKET_NOT_RECEIVED);
    EXPECT_STREQ(message, "External Loopback Test failed loopback at 1000Mbps.\n");
    EXPECT_EQ(Count(log, "attempt "), 5u);
    EXPECT_TRUE(Has(log, "External loopback at 10Gig failed. Quitting\n"));
}

} // namespace
