// The EEE test on the simulated JQ40 copper port in PHY loopback: the port
// rests in low-power idle while no frame passes and leaves it while traffic
// runs; the "eee-lpi" setting makes a port that never leaves idle (held) or
// never enters it (off).
#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"

#include "dorv_power_tests.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "traffic_test_support.h"
#include "zel_link_calls.h"
#include "sim/core/faults.h"

namespace zkt::test {
namespace {

class EeeTest : public TrafficFixture {
protected:
    // The JQ40 with the traffic operations as the family installs them.
    _ADAPTER_NODE *OpenPort(const std::string &settings = "")
    {
        _ADAPTER_NODE *node = OpenJq40(settings);
        node->TestTable.TestTransmitAndReceive = _DorvGenericTestTransmitAndReceive;
        node->TestTable.TransmitAndReceiveSamePacket = _DorvGenericTransmitAndReceiveSamePacket;
        return node;
    }
    static bool SupportOn(_ADAPTER_NODE *node)
    {
        for (u32 parameter = 1; parameter <= 3; parameter++) {
            u32 value = 0;
            if (ZelGetEeeParameter(node->AdapterHandle, parameter, &value) != ZEL_SUCCESS || value == 0)
                return false;
        }
        return true;
    }
};

TEST_F(EeeTest, IdleBeforeLeftDuringAndIdleAfterTraffic)
{
    const struct {
        const char *name;
        const char *setting;
        bool support_before;
        STATUS_CODE status;
        const char *line; // a line the run must print
        u64 least_ms, most_ms; // virtual time of the traffic's end from the test's start
    } rows[] = {
        {"idle left while frames flow", "", false, ZEL_SUCCESS, "DorvGenericTestEee: Forcing the EEE autoneg.\n", 2000,
         7000},
        {"support on before stays on", "", true, ZEL_SUCCESS, "DorvGenericTestEee: Restoring initial state of EEE support.\n",
         2000, 7000},
        {"never idle", "  setting eee-lpi off\n", true, 0xC86B8022u,
         "DorvGenericTestEee: Error, no LPI state before transmit.\n", 2000, 7000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.setting);
        ZelSetEeeSupport(node->AdapterHandle, row.support_before ? 1 : 0);
        ASSERT_EQ(SupportOn(node), row.support_before);
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        const u64 start = Clock().Peek();
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvGenericTestEee(node, nullptr, &stop), row.status);
        const std::string log = DebugText().substr(before);
        EXPECT_TRUE(Has(log, row.line)) << log;
        EXPECT_GE(MsSince(start), row.least_ms);
        EXPECT_LE(MsSince(start), row.most_ms);
        // The support state found at the start is back, and the stop word
        // the callback used is clear again.
        EXPECT_EQ(SupportOn(node), row.support_before);
        EXPECT_EQ(stop, 0u);
        TearDown();
    }
}

// The callback counts traffic time in its intervals: a link that never
// leaves idle is given up after 30 s (120 intervals of 250 ms are still
// allowed); a link out of idle ends the traffic at once. (Thirty virtual
// seconds of looped traffic would take minutes of processor time, so the
// limit is driven here through the callback.)
TEST_F(EeeTest, CallbackStopsTrafficOnLeavingIdleOrAfterThirtySeconds)
{
    const struct {
        const char *name;
        const char *setting;
        u32 calls;
        u32 stop;
        STATUS_CODE result;
    } rows[] = {
        {"idle held for 120 intervals", "  setting eee-lpi held\n", 120, 0, ZEL_SUCCESS},
        {"idle held past 30 s", "  setting eee-lpi held\n", 121, 1, 0xC86B8022u},
        {"idle left", "  setting eee-lpi off\n", 1, 1, ZEL_SUCCESS},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.setting);
        ZelSetEeeSupport(node->AdapterHandle, 1);
        node->CallbackInterval = 250;
        _DORV_EVENT stop = 0;
        STATUS_CODE result = ZEL_SUCCESS;
        _DORV_EEE_CALLBACK_RECORD record = {node, &stop, &result, 0, 0};
        for (u32 k = 0; k < row.calls; k++)
            _DorvEeeTestCallback(&record);
        EXPECT_EQ(stop, row.stop);
        EXPECT_EQ(record.StopRequested, row.stop);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(record.ElapsedMs, 250ull * row.calls);
        TearDown();
    }
}

// Two failures the test passed over. The support state noted first could
// not be read: it counted as off, and the test put support back off on a
// port where it had been on. The traffic could not be loaded (every read of
// the transmit tail failing): the link rested in idle before and after with
// nothing between, and the test passed without having seen it leave idle.
// The first now ends the test before it changes anything, the second is
// the test's answer; either way the support found is left on.
TEST_F(EeeTest, ASupportStateOrTrafficThatFailsIsTheAnswer)
{
    using zkt::sim::Faults;
    const struct {
        const char *name;
        u32 reg, count;
    } rows[] = {{"the support state's read", 0x0E30 /* EEE control */, 1},
                {"the traffic's tail reads", 0x3818, Faults::kEvery}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort();
        ZelSetEeeSupport(node->AdapterHandle, 1);
        ASSERT_TRUE(SupportOn(node));
        Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.FailRegisters(0, row.reg, row.reg + 3, Faults::Access::Read, row.count);
        _DORV_EVENT stop = 0;
        const STATUS_CODE status = _DorvGenericTestEee(node, nullptr, &stop);
        faults.Clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(status, 0xC86B8022u) << "not a missing idle state";
        EXPECT_TRUE(SupportOn(node));
        TearDown();
    }
}

// Traffic that cannot run (its frame buffer not had, its ring not loaded, a
// transmit the device never got) never takes the link out of idle, which
// rests in idle before and after all the same: a pass must have sent frames.
// Every heap allocation of the test fails once (the traffic's frame buffers
// among them).
TEST_F(EeeTest, TrafficThatCannotRunFailsTheTest)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    u32 traffic_failures = 0;
    bool reached = true;
    for (u64 nth = 1; reached; nth++) {
        SCOPED_TRACE("heap allocation #" + std::to_string(nth));
        _ADAPTER_NODE *node = OpenPort();
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        OperationFaults::FailNth(nth, OperationKind::Heap);
        const STATUS_CODE status = _DorvGenericTestEee(node, nullptr, &stop);
        reached = OperationFaults::Failed();
        OperationFaults::Stop();
        const std::string log = DebugText().substr(before);
        if (status == ZEL_SUCCESS) {
            EXPECT_GT(node->DiagsStats.PacketsSent, 0u) << log;
        }
        if (Has(log, "DorvGenericTestEee: Error, the traffic did not run"))
            traffic_failures++;
        TearDown();
    }
    EXPECT_GT(traffic_failures, 0u) << "no failure reached the traffic";
}

TEST_F(EeeTest, WithoutAStopWordTheCallbackStillEndsTheTraffic)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(_DorvGenericTestEee(node, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(_DorvGenericTestEee(nullptr, nullptr, nullptr), 1u);
}

} // namespace
} // namespace zkt::test
