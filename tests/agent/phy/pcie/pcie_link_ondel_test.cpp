// The Ondel PHY's PCIe link component over a link-control-block register
// map: the error lists with the first error marked, the receivers and
// equalisation phases, the width sequence (and its refusal before any write),
// ASPM on both sides in their order, counters and clears, and a failing
// access ending an operation.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "pcie_link_ondel.h"

namespace {

// The adapter's link-control-block window as a register map with a log of
// writes, and the upstream port's dword 4 as one word.
class LcbAdapter : public CAdapter {
public:
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode) override
    {
        if (failing == address)
            return 0xC86B8013u;
        if (mode == PCIE_LCB_READ) {
            value = lcb[address];
        } else {
            lcb[address] = value;
            writes.push_back({address, value});
        }
        return 0;
    }

    std::map<u32, u32> lcb;
    std::vector<std::pair<u32, u32>> writes;
    u32 failing = 0;
};

class PCIeLinkOndelTest : public ::testing::Test {
protected:
    LcbAdapter adapter_;
    PCIeLinkOndel link_{&adapter_};
};

TEST_F(PCIeLinkOndelTest, ErrorListsMarkTheFirstError)
{
    const struct {
        const char *name;
        u32 first_register, first, errors_register, errors;
        std::list<std::string> expected;
    } cases[] = {
        {"LTSSM first 26", 0x7184, 26u << 27, 0x7180, 3u << 26, {"*EQSEVASYNC_TO*", "EQSEVA_TO"}},
        {"LTSSM first 30", 0x7184, 30u << 27, 0x7180, 1u | 1u << 29, {"SPEEDCHANGEFAIL", "EQMEVAL_TO"}},
        {"framing first 11", 0x71EC, 0, 0x71EC, 1u | 1u << 11 | 11u << 27, {"RDOK", "*FCRC*"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        adapter_.lcb.clear();
        adapter_.lcb[c.first_register] = c.first;
        adapter_.lcb[c.errors_register] |= c.errors;
        std::list<std::string> names;
        if (c.errors_register == 0x7180)
            ASSERT_EQ(link_.GetLTSSMErrorInfo(names), 0u);
        else
            ASSERT_EQ(link_.GetFramingErrorInfo(names), 0u);
        EXPECT_EQ(names, c.expected);
    }
    adapter_.lcb[0x3104] = 1u << 4 | 1u << 24 | 1u << 3;
    adapter_.lcb[0x3110] = 1u << 0 | 1u << 15;
    std::list<std::string> aer{"kept"};
    ASSERT_EQ(link_.GetAERUncorrectableErrorInfo(aer), 0u);
    ASSERT_EQ(link_.GetAERCorrectableErrorInfo(aer), 0u);
    EXPECT_EQ(aer, (std::list<std::string>{"kept", "DATA-LINK-PROTOCOL-ERROR", "ATOMIC-EGRESS-BLOCKED-ERROR",
                                           "RECEIVER-ERROR", "HEADER-LOG-OVERFLOW-ERROR"}));
}

TEST_F(PCIeLinkOndelTest, ReceiversPhasesAndFields)
{
    adapter_.lcb[0x7168] = 0xFF05;    // lanes 0 and 2; bits 15:8 are not lanes
    adapter_.lcb[0x3070] = 0x001A0000; // bits 17, 19, 20: phases 0, 2, 3
    adapter_.lcb[0x7068] = 0x1FE4;    // link number 0xFF, reversed
    adapter_.lcb[0x3940] = 0x1F << 11;
    adapter_.lcb[0x3320] = 0xFFFF;
    adapter_.lcb[0x3324] = 0xFFFF0000u;
    std::list<int> lanes, phases;
    ASSERT_EQ(link_.GetReceiversDetected(lanes), 0u);
    EXPECT_EQ(lanes, (std::list<int>{0, 2}));
    ASSERT_EQ(link_.GetGen3PhasesCompletionInfo(phases), 0u);
    EXPECT_EQ(phases, (std::list<int>{0, 2, 3}));
    int number = 0, crc = 0;
    bool reversed = false;
    float ack = 0;
    u16 rx_detect = 0;
    EXPECT_EQ(link_.GetLinkNumber(number), 0u);
    EXPECT_EQ(number, 0xFF);
    EXPECT_EQ(link_.GetLaneReverseStatus(reversed), 0u);
    EXPECT_TRUE(reversed);
    EXPECT_EQ(link_.GetLinkACKTimer(ack), 0u);
    EXPECT_EQ(ack, 31.0f);
    EXPECT_EQ(link_.GetCRCError(crc), 0u);
    EXPECT_EQ(crc, 0x7FFF);
    EXPECT_EQ(link_.GetRecoveryRXDetectStatus(rx_detect), 0u);
    EXPECT_EQ(rx_detect, 0x7FFF);
    // The clears write their fixed words in their order.
    adapter_.writes.clear();
    EXPECT_EQ(link_.ClearCRCError(), 0u);
    EXPECT_EQ(link_.ClearRecoveryRXDetectStatus(), 0u);
    EXPECT_EQ(link_.ClearAERErrors(), 0u);
    EXPECT_EQ(link_.ClearPhyLogicErrors(), 0u);
    EXPECT_EQ(adapter_.writes, (std::vector<std::pair<u32, u32>>{{0x3320, 0xFFFF},
                                                                  {0x3324, 0xFFFF0000u},
                                                                  {0x3110, 0xFFFFFFFFu},
                                                                  {0x3104, 0xFFFFFFFFu},
                                                                  {0x7180, 0xFFFFFFFFu},
                                                                  {0x71EC, 0xFFFFFFFFu}}));
    // Not on this PHY.
    int retimers = 0;
    EXPECT_EQ(link_.GetRetimerDetection(retimers), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(link_.GetGen4PhasesCompletionInfo(phases), ZEL_NOT_IMPLEMENTED);
}

// A list whose register cannot be read is handed back as it came: the
// report ends with the status instead of showing no receivers, no phases or
// no errors as if read.
TEST_F(PCIeLinkOndelTest, AnUnreadableRegisterLeavesItsListAsItCame)
{
    adapter_.lcb[0x7168] = 0xFF;
    adapter_.lcb[0x3070] = 0xFFFFFFFFu;
    adapter_.lcb[0x7180] = 0xFFFFFFFFu;
    const struct {
        const char *what;
        u32 failing;
    } cases[] = {{"receivers", 0x7168}, {"Gen3 phases", 0x3070}, {"first LTSSM error", 0x7184}, {"LTSSM errors", 0x7180}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        adapter_.failing = c.failing;
        std::list<int> lanes{99}, phases{99};
        std::list<std::string> errors{"kept"};
        const u32 status = c.failing == 0x7168   ? link_.GetReceiversDetected(lanes)
                           : c.failing == 0x3070 ? link_.GetGen3PhasesCompletionInfo(phases)
                                                 : link_.GetLTSSMErrorInfo(errors);
        EXPECT_EQ(status, 0xC86B8013u);
        EXPECT_EQ(lanes, std::list<int>{99});
        EXPECT_EQ(phases, std::list<int>{99});
        EXPECT_EQ(errors, std::list<std::string>{"kept"});
    }
}

TEST_F(PCIeLinkOndelTest, WidthSequenceAndItsRefusal)
{
    ASSERT_EQ(link_.SetPCIeLinkWidth(4), 0u);
    EXPECT_EQ(adapter_.writes, (std::vector<std::pair<u32, u32>>{{0x70B8, 0x80}, {0x70B8, 0x88}, {0x70B8, 0x89},
                                                                  {0x70B8, 0x09}}));
    // Other widths are refused before the override bit is set, so the core
    // is never left in the middle of a width change.
    adapter_.writes.clear();
    for (u32 width : {2u, 16u, 0u})
        EXPECT_EQ(link_.SetPCIeLinkWidth(width), 1u) << width;
    EXPECT_TRUE(adapter_.writes.empty());
    // A failing access ends the sequence with its status.
    adapter_.failing = 0x70B8;
    EXPECT_EQ(link_.SetPCIeLinkWidth(8), 0xC86B8013u);
}

TEST_F(PCIeLinkOndelTest, LeakyBucketCountingAndReplayTimer)
{
    adapter_.lcb[0x7148] = 0x80000001u;
    bool enabled = true;
    ASSERT_EQ(link_.GetLBErrCountStatus(enabled), 0u);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(link_.SetLBErrCountStatus(true), 0u);
    EXPECT_EQ(adapter_.lcb[0x7148], 1u);
    ASSERT_EQ(link_.SetLBErrCountStatus(false), 0u);
    EXPECT_EQ(adapter_.lcb[0x7148], 0x80000001u);
    // The replay timer is written even when its read fails.
    adapter_.failing = 0x3988;
    float timer = 9;
    EXPECT_EQ(link_.GetReplayTimer(timer), 0xC86B8013u);
    EXPECT_EQ(timer, 0.0f);
    std::list<std::string> triggers, reached;
    EXPECT_EQ(link_.GetLBStatus(triggers, reached), ZEL_NOT_IMPLEMENTED);
}

TEST_F(PCIeLinkOndelTest, AspmStatesOtherThanDisabledOrL1AreRefused)
{
    for (const char *state : {"L0S", "L0S-AND-L1", "l1", ""})
        EXPECT_EQ(link_.SetPCIeLinkASPMState(state), 1u) << state;
    EXPECT_TRUE(adapter_.writes.empty());
    // Without an upstream bridge the adapter side of "DISABLED" is written
    // first and the bridge's refusal (1) ends it.
    adapter_.lcb[0x3050] = 3;
    EXPECT_EQ(link_.SetPCIeLinkASPMState("DISABLED"), 1u);
    EXPECT_EQ(adapter_.writes, (std::vector<std::pair<u32, u32>>{{0x3050, 0}}));
    // "L1" starts at the upstream port, so nothing of the adapter is written.
    adapter_.writes.clear();
    EXPECT_EQ(link_.SetPCIeLinkASPMState("L1"), 1u);
    EXPECT_TRUE(adapter_.writes.empty());
}

} // namespace
