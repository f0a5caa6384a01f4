// The gigabit family's TDR test on the JQ40 copper port: the MAC register the
// measurement clears bit 0 of for its run and puts back afterwards, and the
// measurement's start, without which the PHY still shows the last results.
#include <gtest/gtest.h>

#include <string>

#include "dorv.h"
#include "dorv_cable.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/core/simulation.h"

namespace {

class Kzq6xTdrTest : public zkt::test::Kzq6xPortFixture {};

// The measurement puts register 0x0E14 back from the value it read. A read
// that failed gave no value: the attempt writes nothing and has no result,
// and the next attempt measures, so the test passes with the register as it
// was, where the first attempt wrote 0 over it for good. (The family's TDR
// operation is run on its own: test 13 resets the port first.)
TEST_F(Kzq6xTdrTest, AnUnreadableMdicControlIsLeftAlone)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    constexpr u32 kMdicControl = 0x0E14;
    ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, kMdicControl, 0x5), ZEL_SUCCESS);
    ASSERT_EQ(_DorvKzq6xTdrTest(node, nullptr), ZEL_SUCCESS);
    const auto mdic = [&] {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(node->AdapterHandle, kMdicControl, &value), ZEL_SUCCESS);
        return value;
    };
    ASSERT_EQ(mdic(), 0x5u) << "a healthy run puts it back";
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    faults.FailRegisters(0, kMdicControl, kMdicControl, zkt::sim::Faults::Access::Read, 1);
    const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq6xTdrTest(node, nullptr), ZEL_SUCCESS); }, 0x100000);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kMdicControl), 0u);
    EXPECT_NE(log.find("TDR: MAC register 0x0E14 cannot be read, nothing measured."), std::string::npos) << log;
    EXPECT_EQ(mdic(), 0x5u);
}

// The PHY shows the results of its last measurement until it measures
// again, so a check whose start write was lost judged the last run's pairs
// and called the cable good with nothing measured. Every MDIC write the
// check makes after a good measurement is failed in turn: a run in which
// the PHY measured nothing (the start's page select or its write lost) must
// not pass; the others may (a lost PHY reset after the verdict).
TEST_F(Kzq6xTdrTest, ACheckWhoseStartIsLostDoesNotPassOnTheLastMeasurement)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    const zkt::sim::CableTdr &tdr = PortModel("02:00.1").phy().tdr();
    u16 words[4] = {};
    ASSERT_TRUE(_DorvJQ40PerformTdrCheck(node, words)) << "the good cable measured once";
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    constexpr u32 kMdic = 0x20;
    u32 unstarted = 0;
    for (u32 skip = 0;; skip++) {
        faults.FailRegisters(0, kMdic, kMdic, zkt::sim::Faults::Access::Write, 1, skip);
        const u32 measured = tdr.measurements();
        const bool passed = _DorvJQ40PerformTdrCheck(node, words);
        const bool reached = faults.RegisterFaultsLeft(0, kMdic) == 0;
        faults.Clear();
        if (!reached)
            break;
        if (tdr.measurements() == measured) {
            unstarted++;
            EXPECT_FALSE(passed) << "MDIC write " << skip << " lost: passed with nothing measured";
            EXPECT_EQ(words[0] | words[1] | words[2] | words[3], 0) << "no words of the last run";
        }
    }
    EXPECT_GT(unstarted, 0u) << "no lost write kept the measurement from starting";
    EXPECT_TRUE(_DorvJQ40PerformTdrCheck(node, words)) << "the next check measures";
}

} // namespace
